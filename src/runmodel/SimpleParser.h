#pragma once
// A parser context that builds no runs: it drives the HTML tokenizer over a text in
// memory, keeps its own line and column, tracks SCRIPT/STYLE and OBJECT nesting for the
// tokenizer, keeps a stack of open scopes for its subclasses, and turns failures into
// localised messages with a place. The template, instance and data parsers and the
// string-table reader derive from it.

#include "foundation/LocalizedFormat.h"
#include "runmodel/IHTMLParserContext.h"
#include "runmodel/TagIds.h"

#include <string>
#include <vector>

class HTMLParser;

class SimpleParser : public IHTMLParserContext
{
public:
    SimpleParser(EntityCodec* codec, bool xmlMode);
    ~SimpleParser() override;

    // Sets up the source and position counters, then Parse.
    static bool RunSimpleParse(SimpleParser& parser, const std::u16string& text,
                               const std::u16string& sourceName, bool flag);

    virtual bool Parse(const std::u16string& text);
    virtual void ReportMessage(const std::u16string& message, const std::u16string& sourceName, int line,
                               int column, int position) = 0;
    virtual void EncodingFound(int codePage);
    virtual bool AfterParse();

    // Tokenizer queries and events.
    BOOL IsScriptTextContent() override { return m_rawDepth > 0; }
    BOOL IsMarkupContent() override { return m_rawDepth == 0; }
    BOOL InObjectElement() override { return m_objectDepth > 0; }
    BOOL InServerExpressionContext() override;
    int GetCodePage() override;
    BOOL LookupEntity(const char16_t* name, char16_t* ch, const char16_t** extra) override;
    BOOL MapCharCode(unsigned code, char16_t* ch) override;
    BOOL BeginStartTag(const char16_t* name) override;
    BOOL EndStartTag(const char16_t* trailer) override;
    BOOL BeginEndTag(const char16_t* name) override;
    BOOL EndEndTag(const char16_t* trailer) override;
    BOOL SetAttribute(const char16_t*, const char16_t*, const char16_t*, const char16_t*) override
    {
        return 1;
    }
    char16_t AddChar(char16_t ch) override;
    BOOL AddEntityText(const char16_t* text, const char16_t* entitySource, int length) override;
    int Report(const char*, const char16_t*) override { return 0; }

    // Scopes.
    void PushScope(KERNO_TAG_ID tagId, const std::u16string& name, bool closePending);
    bool CloseScope(KERNO_TAG_ID tagId, const std::u16string& name);
    void ClosePendingScope();
    bool InScope(KERNO_TAG_ID tagId) const;
    size_t ScopeDepth() const { return m_scopeIds.size(); }

    // Messages: a line of 1 or more reports there; otherwise at the current place.
    void Report(const std::u16string& message, int line);
    template <typename... Args> void ReportById(const char16_t* id, const Args&... args)
    {
        CString text;
        FormatLocalizedString(text, id, args...);
        Report(std::u16string(text.GetString(), static_cast<size_t>(text.GetLength())), 0);
    }
    void ReportCaseOrOther(const std::u16string& expected, const std::u16string& found,
                           const char16_t* otherId);

    // Places in the source, from the current position.
    int CurrentPosition() const;
    int CurrentLine() const { return m_line; }
    const std::u16string& SourceText() const;
    int OpenTagStart(const std::u16string& name) const;
    void EndTagSpan(int& start, int& end) const;
    void DirectiveSpan(int kind, int textLength, int& start, int& end) const;
    void AttributeSpan(int& start, int& end) const;
    void AttributeValueSpan(const std::u16string& value, int& start, int& end) const;
    std::u16string SourceSlice(int start, int end) const;
    static bool TrailerEndsEmpty(const std::u16string& trailer);
    static std::u16string DisplayTagName(const std::u16string& name, bool endForm);

    const std::u16string& CurrentTagName() const { return m_currentTagName; }
    KERNO_TAG_ID CurrentTag() const { return m_currentTag; }
    bool CallerFlag() const { return m_callerFlag; }
    bool MessageReported() const { return m_messageReported; }

private:
    static char16_t ReadFromSource(void* self);
    int attributeEnd() const;

    bool m_xmlMode;
    KERNO_TAG_ID m_currentTag = 0;
    std::u16string m_currentTagName;
    int m_objectDepth = 0;
    bool m_callerFlag = false;
    const std::u16string* m_source = nullptr;
    int m_readIndex = 0;
    int m_sourceLength = 0;
    std::u16string m_sourceName;
    bool m_messageReported = false;
    int m_rawDepth = 0;
    int m_charactersRead = 0;
    int m_line = 1;
    int m_lineStart = 0;
    char16_t m_previous = 0;
    bool m_parsing = false;
    std::vector<KERNO_TAG_ID> m_scopeIds;
    std::vector<int> m_scopeLines;
    std::vector<std::u16string> m_scopeNames;
    bool m_closePending = false;
    HTMLParser* m_tokenizer = nullptr;
};
