#pragma once
// Reads a document only as far as it takes to find its declared encoding (a META charset
// or an XML declaration); when nothing usable is declared, the detecting source decides.

#include "runmodel/IHTMLParserContext.h"
#include "runmodel/TagIds.h"

#include <functional>
#include <string>

class EcodingDetectParserSource;
class IParserSourceFile;

class DocEncodingParseContext : public IHTMLParserContext
{
public:
    explicit DocEncodingParseContext(EntityCodec* codec = nullptr);
    ~DocEncodingParseContext() override;

    int DetectFileCodePage(IParserSourceFile& file, bool& declared);
    int DetectTextCodePage(const std::u16string& text, bool& declared);

    BOOL IsScriptTextContent() override;
    // The tokenizer asks for markup first; script and style content must not be read as markup.
    BOOL IsMarkupContent() override { return m_scriptDepth > 0 ? 0 : 1; }
    BOOL InServerExpressionContext() override;
    int GetCodePage() override { return m_codePage; }
    BOOL BeginStartTag(const char16_t* name) override;
    BOOL EndStartTag(const char16_t*) override { return 1; }
    BOOL BeginEndTag(const char16_t* name) override;
    BOOL SetAttribute(const char16_t* name, const char16_t* value, const char16_t* sourceText,
                      const char16_t* sourceValue) override;
    char16_t AddChar(char16_t ch) override { return ch; }
    BOOL AddDirective(int kind, const char16_t* text, int length, BOOL unclosed) override;
    int Report(const char*, const char16_t*) override { return 0; }

    bool contentSniffing = false;
    bool detected = false;

    // The byte-content detector of the window layer: a code page for UTF-8 bytes, or -1.
    static void SetContentDetector(std::function<int(const std::string& utf8)> detector);

private:
    int DetectCodePage(EcodingDetectParserSource& source, bool& declared);
    static char16_t ReadFromSource(void* self);

    EcodingDetectParserSource* m_source = nullptr;
    int m_scriptDepth = 0;
    KERNO_TAG_ID m_lastStartTag = kInvalidTagId;
    int m_gqDepth = 0;
    int m_codePage = -1;
    bool m_declared = false;
};
