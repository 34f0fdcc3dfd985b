#pragma once
// A parser context for tokenizer tests: reads a string and writes every event into a trace,
// consecutive characters merged ("c:abc"), so that a test compares one line per input.

#include "runmodel/IHTMLParserContext.h"

#include <map>
#include <set>
#include <string>

namespace
{
std::string Narrow(const std::u16string& s)
{
    std::string out;
    for (char16_t c : s)
    {
        if (c < 128)
            out.push_back(static_cast<char>(c));
        else
            out += "\\u" + std::to_string(static_cast<unsigned>(c));
    }
    return out;
}

std::u16string Widen(const std::string& s)
{
    return std::u16string(s.begin(), s.end());
}

std::string N(const char16_t* s)
{
    return s ? Narrow(s) : std::string("(null)");
}

// Reads a string and writes every event into a trace; consecutive characters are merged.
class RecordingContext : public IHTMLParserContext
{
public:
    explicit RecordingContext(const std::u16string& input) : m_input(input)
    {
        SetCurrentHandler(&RecordingContext::Read, this);
    }

    static char16_t Read(void* self)
    {
        auto* c = static_cast<RecordingContext*>(self);
        return c->m_pos < c->m_input.size() ? c->m_input[c->m_pos++] : kEndOfInput;
    }

    std::string trace;
    std::set<char16_t> entityChars;
    std::map<std::u16string, char16_t> entities{
        {u"amp", u'&'}, {u"lt", u'<'}, {u"gt", u'>'}, {u"nbsp", 0xA0}};
    std::set<std::u16string> scriptTags{u"script"};
    std::set<std::u16string> rawTags{u"xmp"};
    std::set<std::u16string> entityTextTags{u"textarea"};
    BOOL cdata = 0;
    BOOL earlyEndAnswer = 1;
    BOOL serverExpressions = 0;
    BOOL lockedRegion = 0;
    int stopAtChar = -1;

    int GetCodePage() override { return 65001; }
    BOOL IsMarkupContent() override
    {
        return !IsScriptTextContent() && !IsRawTextContent() && !IsEntityTextContent();
    }
    BOOL IsScriptTextContent() override { return scriptTags.count(m_open) != 0; }
    BOOL IsRawTextContent() override { return rawTags.count(m_open) != 0; }
    BOOL IsEntityTextContent() override { return entityTextTags.count(m_open) != 0; }
    BOOL InServerExpressionContext() override { return serverExpressions; }
    BOOL InLockedRegion() override { return lockedRegion; }
    BOOL HasEntityForChar(char16_t ch) override { return entityChars.count(ch) != 0; }
    BOOL LookupEntity(const char16_t* name, char16_t* ch, const char16_t** extra) override
    {
        auto it = entities.find(name);
        if (it == entities.end())
            return IHTMLParserContext::LookupEntity(name, ch, extra);
        *ch = it->second;
        *extra = it->first.c_str();
        return 1;
    }
    BOOL BeginStartTag(const char16_t* name) override
    {
        Add("<" + N(name));
        m_pending = name;
        return 1;
    }
    BOOL EndStartTag(const char16_t* trailer) override
    {
        Add(">" + N(trailer));
        std::u16string lower;
        for (char16_t c : m_pending)
            lower.push_back(c >= u'A' && c <= u'Z' ? c + 32 : c);
        m_open = lower;
        return 1;
    }
    BOOL BeginEndTag(const char16_t* name) override
    {
        Add("</" + N(name));
        m_open.clear();
        return 1;
    }
    BOOL EndEndTag(const char16_t* trailer) override
    {
        Add("end(" + N(trailer) + ")");
        return 1;
    }
    BOOL AbortStartTag(const char16_t* text, BOOL closeQuote) override
    {
        Add("abort(" + N(text) + "," + std::to_string(closeQuote) + ")");
        return 1;
    }
    BOOL SetAttribute(const char16_t* name, const char16_t* value, const char16_t* source,
                      const char16_t* raw) override
    {
        std::string s = "@" + (name ? N(name) : std::string()) + "=" + N(value) + "{" + N(source) + "}";
        if (raw && *raw)
            s += "[" + N(raw) + "]";
        Add(s);
        return 1;
    }
    BOOL EmptyAttributeValue(const char16_t* source) override
    {
        Add("empty(" + N(source) + ")");
        return 1;
    }
    BOOL AddInvalidTag(const char16_t* text) override
    {
        Add("inv:" + N(text));
        return 1;
    }
    BOOL EarlyEndOfFile(const char16_t* name) override
    {
        Add("early(" + N(name) + ")");
        return earlyEndAnswer;
    }
    BOOL SetStartTagTrailer(const char16_t* text) override
    {
        Add("trailer(" + N(text) + ")");
        return 1;
    }
    BOOL FlushText() override
    {
        Add("F");
        return 1;
    }
    char16_t AddChar(char16_t ch) override
    {
        if (ch == stopAtChar)
            return 0xFFFF;
        if (!m_inChars)
        {
            Add("c:");
            m_inChars = true;
        }
        trace += Narrow(std::u16string(1, ch));
        return ch;
    }
    BOOL AddEntityText(const char16_t* text, const char16_t* source, int) override
    {
        Add("e:" + N(text) + "/" + N(source));
        return 1;
    }
    BOOL AddDirective(int kind, const char16_t* text, int length, BOOL unclosed) override
    {
        Add("d" + std::to_string(kind) + ":" + (text ? Narrow(std::u16string(text, length)) : "(null)") +
            (unclosed ? "!" : ""));
        return 1;
    }
    BOOL AcceptUnclosedProcessingInstruction(const char16_t* text) override
    {
        Add("pi?(" + N(text) + ")");
        return acceptUnclosedPI;
    }
    BOOL EndOfInput() override
    {
        Add("EOF");
        return 1;
    }
    int Report(const char*, const char16_t*) override { return 0; }
    BOOL BeginCData() override
    {
        Add("cdata");
        return cdata;
    }
    BOOL EndCData() override
    {
        Add("/cdata");
        return cdata;
    }

private:
    void Add(const std::string& event)
    {
        m_inChars = false;
        if (!trace.empty())
            trace += " | ";
        trace += event;
    }

    std::u16string m_input;
    std::size_t m_pos = 0;
    std::u16string m_pending;
    std::u16string m_open;
    bool m_inChars = false;
};

} // namespace
