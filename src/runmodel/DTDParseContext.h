#pragma once

#include "runmodel/IHTMLParserContext.h"

#include <string>

class IParserSourceFile;
class ParserSource;

// Runs the tokenizer over a document only to find its DOCTYPE declaration (the text between
// "<!" and ">"), or failing that the schema location of an XML document.
class DTDParseContext : public IHTMLParserContext
{
public:
    explicit DTDParseContext(EntityCodec* codec = nullptr);
    ~DTDParseContext() override;

    bool ReadDeclarationFromText(std::u16string& text, const std::u16string& document);
    bool ReadDeclarationFromReader(std::u16string& text, IParserSourceFile& reader);

    int GetCodePage() override;
    BOOL BeginStartTag(const char16_t*) override { return 0; }
    BOOL EndStartTag(const char16_t*) override { return 0; }
    BOOL BeginEndTag(const char16_t*) override { return 0; }
    BOOL EndEndTag(const char16_t*) override { return 0; }
    BOOL AbortStartTag(const char16_t*, BOOL) override { return 0; }
    BOOL SetAttribute(const char16_t*, const char16_t*, const char16_t*, const char16_t*) override
    {
        return 0;
    }
    BOOL EmptyAttributeValue(const char16_t*) override { return 0; }
    BOOL AddInvalidTag(const char16_t*) override { return 0; }
    BOOL SetStartTagTrailer(const char16_t*) override { return 0; }
    BOOL AddEntityText(const char16_t*, const char16_t*, int) override { return 0; }
    char16_t AddChar(char16_t ch) override { return ch; }
    BOOL FlushText() override { return 1; }
    BOOL AddDirective(int kind, const char16_t* text, int length, BOOL unclosed) override;
    int Report(const char*, const char16_t*) override { return 0; }

private:
    static char16_t ReadFromSource(void* self);
    void Run(ParserSource* source);
    static std::u16string SchemaLocation(const std::u16string& head);

    std::u16string m_captured;
    ParserSource* m_source = nullptr;
};
