#pragma once

#include "runmodel/HTMLParser.h"

#include <string>

// Writes every event back as the markup it came from, so that a lost or doubled character
// shows as a difference from the input.
class TokenEchoContext : public IHTMLParserContext
{
public:
    explicit TokenEchoContext(const std::u16string& input) : m_input(input)
    {
        SetCurrentHandler(&TokenEchoContext::Read, this);
    }
    static char16_t Read(void* self)
    {
        auto* c = static_cast<TokenEchoContext*>(self);
        return c->m_pos < c->m_input.size() ? c->m_input[c->m_pos++] : kEndOfInput;
    }

    std::u16string out;
    HTMLParser* parser = nullptr;

    int GetCodePage() override { return 65001; }
    BOOL IsMarkupContent() override { return m_open != u"script"; }
    BOOL IsScriptTextContent() override { return m_open == u"script"; }
    BOOL LookupEntity(const char16_t* name, char16_t* ch, const char16_t** extra) override
    {
        if (std::u16string(name) != u"amp")
            return IHTMLParserContext::LookupEntity(name, ch, extra);
        *ch = u'&';
        *extra = u"amp";
        return 1;
    }
    BOOL BeginStartTag(const char16_t* name) override
    {
        out += u"<";
        out += name;
        m_pending = name;
        return 1;
    }
    BOOL EndStartTag(const char16_t* trailer) override
    {
        FlushQuote();
        out += trailer;
        out += u">";
        m_open = m_pending;
        return 1;
    }
    BOOL SetAttribute(const char16_t* name, const char16_t* value, const char16_t* source,
                      const char16_t* raw) override
    {
        FlushQuote();
        out += source;
        if (!name)
            return 1;
        out += (raw && *raw) ? raw : value;
        std::u16string s(source);
        // A value cut short has no closing quote: the tokenizer says so before the attribute
        // (EarlyEndOfFile) or after it (AbortStartTag with closeQuote).
        if (!s.empty() && (s.back() == u'"' || s.back() == u'\'') && !m_unclosedValue)
            m_closingQuote = s.back();
        m_unclosedValue = false;
        return 1;
    }
    void FlushQuote()
    {
        if (m_closingQuote)
            out.push_back(m_closingQuote);
        m_closingQuote = 0;
    }
    BOOL EarlyEndOfFile(const char16_t*) override
    {
        FlushQuote();
        m_unclosedValue = true;
        return m_keepGoing;
    }
    BOOL AbortStartTag(const char16_t* text, BOOL closeQuote) override
    {
        if (closeQuote)
            m_closingQuote = 0;
        FlushQuote();
        out += text;
        m_unclosedValue = false;
        return 1;
    }
    BOOL SetStartTagTrailer(const char16_t* text) override
    {
        FlushQuote();
        out += text;
        return 1;
    }
    BOOL BeginEndTag(const char16_t* name) override
    {
        out += u"</";
        out += name;
        m_open.clear();
        return 1;
    }
    BOOL EndEndTag(const char16_t* trailer) override
    {
        out += trailer;
        if (!parser->endTagCutShort)
            out += u">";
        return 1;
    }
    char16_t AddChar(char16_t ch) override
    {
        out.push_back(ch);
        return ch;
    }
    BOOL AddEntityText(const char16_t*, const char16_t* source, int) override
    {
        out += source;
        return 1;
    }
    BOOL AddInvalidTag(const char16_t* text) override
    {
        out += u"<";
        out += text;
        return 1;
    }
    BOOL AddDirective(int kind, const char16_t* text, int length, BOOL unclosed) override
    {
        std::u16string t = text ? std::u16string(text, length) : std::u16string();
        if (kind == 0)
            out += u"<!" + t + (unclosed ? u"" : u">");
        else if (kind == 2)
            out += u"<?" + t + (unclosed ? u"" : u"?>");
        else
            out += t;
        return 1;
    }
    BOOL AcceptUnclosedProcessingInstruction(const char16_t*) override { return acceptUnclosedPI; }
    int Report(const char*, const char16_t*) override { return 0; }
    BOOL BeginCData() override
    {
        if (xmlSyntax)
            out += u"<![CDATA[";
        return xmlSyntax;
    }
    BOOL EndCData() override
    {
        if (xmlSyntax)
            out += u"]]>";
        return xmlSyntax;
    }

    bool m_keepGoing = true;

private:
    std::u16string m_input;
    std::size_t m_pos = 0;
    std::u16string m_pending;
    std::u16string m_open;
    bool m_unclosedValue = false;
    char16_t m_closingQuote = 0;
};

// xml: read as an XML context reads (the XML source pass accepts unclosed instructions).
inline std::u16string EchoTokens(const std::u16string& input, int* code = nullptr, bool xml = false,
                                 unsigned options = 0)
{
    TokenEchoContext context(input);
    context.xmlSyntax = context.acceptUnclosedPI = xml ? 1 : 0;
    HTMLParser parser(&context, options);
    context.parser = &parser;
    int result = parser.Parse();
    if (code)
        *code = result;
    return context.out;
}
