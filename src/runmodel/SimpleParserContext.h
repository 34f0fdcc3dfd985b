#pragma once
// The light parser context under the markup checker: it builds no runs and reports
// nothing itself, but keeps the stack of open elements with their tag-information flags
// so that it answers the tokenizer's content-model questions correctly. The checker
// derives from it and handles the events it checks.

#include "runmodel/DocTypeContext.h"
#include "runmodel/IHTMLParserContext.h"
#include "runmodel/TagIds.h"

#include <cstdint>
#include <string>
#include <vector>

class HTMLParser;
class TagInfoTable;
class ZVFile;

struct ScopeTag
{
    KERNO_TAG_ID tagId = 0;
    std::uint32_t flags = 0;
};

class SimpleParserContext : public IHTMLParserContext
{
public:
    SimpleParserContext(EntityCodec* codec, const DocTypeContext& documentType);
    ~SimpleParserContext() override;

    virtual bool Reserved() { return true; }
    int ParseFile(ZVFile& file, unsigned options);
    int ParseString(const std::u16string& text, unsigned options);

    BOOL IsRawTextContent() override { return (m_currentFlags & 0x1000) ? 1 : 0; }
    BOOL IsEntityTextContent() override { return (m_currentFlags & 0x800) ? 1 : 0; }
    BOOL IsScriptTextContent() override { return (m_currentFlags & 0x2000) ? 1 : 0; }
    BOOL IsMarkupContent() override { return (m_currentFlags & 0x600) ? 1 : 0; }
    BOOL InServerExpressionContext() override { return m_serverOutputDepth > 0; }
    int GetCodePage() override;
    BOOL LookupEntity(const char16_t* name, char16_t* ch, const char16_t** extra) override;
    BOOL MapCharCode(unsigned code, char16_t* ch) override;
    BOOL BeginStartTag(const char16_t* name) override;
    BOOL EndStartTag(const char16_t* trailer) override;
    BOOL BeginEndTag(const char16_t* name) override;
    BOOL EndEndTag(const char16_t* trailer) override;
    char16_t AddChar(char16_t ch) override { return ch; }
    int Report(const char*, const char16_t*) override { return 0; }

    int CurrentLine() const { return m_line; }
    const std::vector<ScopeTag>& Scopes() const { return m_scopes; }
    std::uint32_t CurrentFlags() const { return m_currentFlags; }
    const std::u16string& CurrentTagName() const { return m_currentTagName; }

private:
    static char16_t ReadFromSource(void* self);
    static bool governsContent(std::uint32_t flags);
    std::uint32_t flagsOf(KERNO_TAG_ID id);
    int run(unsigned options);

    HTMLParser* m_tokenizer = nullptr;
    TagInfoTable& m_tagInfo;
    int m_line = 1;
    std::u16string m_source;
    size_t m_readIndex = 0;
    DocTypeContext m_documentType;
    std::vector<ScopeTag> m_scopes;
    ScopeTag m_rootScope;
    std::uint32_t m_currentFlags = 0;
    int m_serverOutputDepth = 0;
    std::u16string m_currentTagName;
};
