#pragma once

#include "runmodel/IHTMLParserContext.h"

#include <string>

// Stands between the tokenizer and a parser context and replaces localised-string markup of
// pages that declare "xmlns:lxstring": a "lxstring:loadstring" element becomes the text of its
// key (fed back to the tokenizer, so it may hold markup), and an attribute "lxstring:name"
// becomes "name" with the text of the key it held. Every other event goes to the inner context.
class IntlStringsParserContext : public IHTMLParserContext
{
public:
    explicit IntlStringsParserContext(IHTMLParserContext* inner);
    ~IntlStringsParserContext() override;

    void Reset();
    void Finish();
    bool IsInsideObject() const { return m_objectDepth > 0; }
    int State() const { return m_state; }

    // Looks a key up in the localised-string store; tests may put a table of their own here.
    using Localizer = std::u16string (*)(const std::u16string& key);
    static void SetLocalizer(Localizer localizer);

    BOOL IsRawTextContent() override;
    BOOL IsEntityTextContent() override;
    BOOL IsScriptTextContent() override;
    BOOL IsMarkupContent() override;
    BOOL ReservedQuery() override;
    BOOL InServerExpressionContext() override;
    BOOL InLockedRegion() override;
    BOOL InObjectElement() override;
    BOOL AllowsConditionalComments() override;
    int GetCodePage() override;
    BOOL HasEntityForChar(char16_t ch) override;
    BOOL LookupEntity(const char16_t* name, char16_t* ch, const char16_t** extra) override;
    BOOL MapCharCode(unsigned code, char16_t* ch) override;
    BOOL BeginStartTag(const char16_t* name) override;
    BOOL EndStartTag(const char16_t* trailer) override;
    BOOL BeginEndTag(const char16_t* name) override;
    BOOL EndEndTag(const char16_t* trailer) override;
    BOOL AbortStartTag(const char16_t* text, BOOL closeQuote) override;
    BOOL SetAttribute(const char16_t* name, const char16_t* value, const char16_t* sourceText,
                      const char16_t* sourceValue) override;
    BOOL EmptyAttributeValue(const char16_t* sourceText) override;
    BOOL AddInvalidTag(const char16_t* text) override;
    BOOL EarlyEndOfFile(const char16_t* attributeName) override;
    BOOL SetStartTagTrailer(const char16_t* text) override;
    BOOL BeginText() override;
    BOOL FlushText() override;
    char16_t AddChar(char16_t ch) override;
    BOOL AddEntityText(const char16_t* text, const char16_t* entitySource, int length) override;
    BOOL AddDirective(int kind, const char16_t* text, int length, BOOL unclosed) override;
    BOOL AcceptUnclosedProcessingInstruction(const char16_t* text) override;
    BOOL EndOfInput() override;
    int Report(const char* function, const char16_t* message) override;
    BOOL AddProcessingInstruction(const char16_t* text) override;
    BOOL ReservedEvent35() override;
    BOOL BeginCData() override;
    BOOL EndCData() override;
    IKernoDoc* GetDocument() override;

private:
    enum
    {
        Passive = 0,
        Initial = 1,
        Active = 2,
        InElementTag = 3,
        CollectingText = 4,
        Closing = 5,
        Feeding = 6,
    };

    static void OnInnerReaderChanged(IHTMLParserContext* inner, void* self);
    static char16_t Feed(void* self);
    bool Forwarding() const { return m_state <= Active || m_state == Feeding; }

    std::u16string m_key;
    std::u16string m_tagName;
    std::u16string m_defaultText;
    std::u16string m_localizedText;
    std::size_t m_readPosition = 0;
    int m_inCData = 0;
    int m_objectDepth = 0;
    IHTMLParserContext* m_inner;
    bool m_innerGone = false;
    int m_state = Initial;
};

// Windows character-set ids and code pages.
int CharsetToCodePage(int charset);
int CodePageToCharset(int codePage);
// Quotes the names of a font family list that need it and joins them with ", ".
void FormatFontFamilyList(std::u16string& text, bool singleQuotes, bool cjkInterface);
void AddShortcutTranslation(const std::u16string& name, const std::u16string& translated);
const std::u16string* FindShortcutTranslation(const std::u16string& name);
const std::u16string* FindShortcutName(const std::u16string& translated);
void ClearShortcutTranslations();
