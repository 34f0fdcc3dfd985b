#pragma once
// Reads the extension data files of the Configuration folder (server behaviours, data
// sources, formats, colouring and print settings) into a tree of extension-data nodes.
// The extension layer owns the node class; it grows its tree through ExtDataBuilder.

#include "runmodel/IHTMLParserContext.h"
#include "runmodel/TagIds.h"

#include <string>

class ExtData;
class ZVFile;

class ExtDataBuilder
{
public:
    virtual ~ExtDataBuilder() = default;
    // Each answers the new node (null when it cannot be made), added to `parent`.
    virtual ExtData* AddElement(ExtData* parent, KERNO_TAG_ID tagId) = 0;
    virtual ExtData* AddAttribute(ExtData* parent, KERNO_ATTR_ID attrId, const std::u16string& value) = 0;
    virtual ExtData* AddComment(ExtData* parent, const std::u16string& text) = 0;
    virtual void AppendText(ExtData* node, const std::u16string& text) = 0;
    virtual void MarkClosed(ExtData* node) = 0;
    virtual void MarkCData(ExtData* node) = 0;
    virtual ExtData* GetParent(ExtData* node) = 0;
};

class EDMParserContext : public IHTMLParserContext
{
public:
    EDMParserContext(ExtData* root, ExtDataBuilder& builder);
    ~EDMParserContext() override;

    int ParseFile(ZVFile& file);
    int ParseString(const std::u16string& text);

    BOOL ReservedQuery() override { return m_inCData; }
    int GetCodePage() override { return 0; }
    BOOL BeginStartTag(const char16_t* name) override;
    BOOL EndStartTag(const char16_t* trailer) override;
    BOOL BeginEndTag(const char16_t* name) override;
    BOOL AbortStartTag(const char16_t*, BOOL) override { return 0; }
    BOOL SetAttribute(const char16_t* name, const char16_t* value, const char16_t* sourceText,
                      const char16_t* sourceValue) override;
    BOOL EmptyAttributeValue(const char16_t*) override { return 0; }
    BOOL AddInvalidTag(const char16_t*) override { return 0; }
    BOOL EarlyEndOfFile(const char16_t*) override { return 0; }
    BOOL SetStartTagTrailer(const char16_t*) override { return 0; }
    BOOL BeginText() override;
    BOOL FlushText() override;
    char16_t AddChar(char16_t ch) override;
    BOOL AddEntityText(const char16_t*, const char16_t*, int) override { return 0; }
    BOOL AddDirective(int kind, const char16_t* text, int length, BOOL unclosed) override;
    BOOL EndOfInput() override;
    int Report(const char*, const char16_t*) override { return 0; }
    BOOL BeginCData() override;
    BOOL EndCData() override;
    IKernoDoc* GetDocument() override { return nullptr; }

private:
    static char16_t ReadFromBuffer(void* self);
    int run();

    std::u16string m_buffer;
    bool m_hasBuffer = false;
    std::int32_t m_index = 0;
    std::int32_t m_unitsRead = 0;
    std::int32_t m_bufferLength = 0;
    int m_inCData = 0;
    ExtData* m_current = nullptr;
    std::u16string m_text;
    ExtDataBuilder& m_builder;
};
