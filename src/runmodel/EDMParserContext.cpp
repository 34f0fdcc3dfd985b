#include "runmodel/EDMParserContext.h"

#include "foundation/ZVFile.h"
#include "runmodel/HTMLParser.h"
#include "runmodel/IntlStringsParserContext.h"

namespace
{
bool isSpace(char16_t c)
{
    return c == u' ' || c == u'\t' || c == u'\r' || c == u'\n' || c == u'\f' || c == u'\v';
}

std::u16string trimmed(const std::u16string& s)
{
    size_t b = 0, e = s.size();
    while (b < e && isSpace(s[b]))
        ++b;
    while (e > b && isSpace(s[e - 1]))
        --e;
    return s.substr(b, e - b);
}

// The tokenizer's option word for extension data.
constexpr unsigned kExtensionDataOptions = 2;
} // namespace

EDMParserContext::EDMParserContext(ExtData* root, ExtDataBuilder& builder)
    : m_current(root), m_builder(builder)
{
    SetCurrentHandler(&EDMParserContext::ReadFromBuffer, this);
}

EDMParserContext::~EDMParserContext() = default;

char16_t EDMParserContext::ReadFromBuffer(void* self)
{
    auto* c = static_cast<EDMParserContext*>(self);
    if (!c->m_hasBuffer || c->m_index >= c->m_bufferLength || c->m_buffer[c->m_index] == 0)
        return kEndOfInput;
    return c->m_buffer[c->m_index++];
}

int EDMParserContext::run()
{
    // The localisation step sees the events first and hands them on here.
    IntlStringsParserContext wrapper(this);
    HTMLParser parser(&wrapper, kExtensionDataOptions);
    return parser.Parse();
}

int EDMParserContext::ParseFile(ZVFile& file)
{
    if (!m_current)
        return HTMLParser::Stopped;
    CString text;
    file.ReadAllText(text, false);
    return ParseString(std::u16string(text.GetString(), static_cast<size_t>(text.GetLength())));
}

int EDMParserContext::ParseString(const std::u16string& text)
{
    if (!m_current)
        return HTMLParser::Stopped;
    if (text.size() >= static_cast<size_t>(INT32_MAX))
        return HTMLParser::Stopped;
    m_buffer = text;
    m_buffer.push_back(0);
    m_hasBuffer = true;
    m_index = 0;
    m_unitsRead = m_bufferLength = static_cast<std::int32_t>(text.size());
    return run();
}

BOOL EDMParserContext::BeginStartTag(const char16_t* name)
{
    ExtData* node = m_builder.AddElement(m_current, LookupTagId(name, false));
    if (!node)
        return 0;
    m_current = node;
    return 1;
}

BOOL EDMParserContext::EndStartTag(const char16_t* trailer)
{
    if (trimmed(trailer ? trailer : u"") == u"/")
    {
        m_builder.MarkClosed(m_current);
        if (ExtData* parent = m_builder.GetParent(m_current))
            m_current = parent;
    }
    return 1;
}

BOOL EDMParserContext::BeginEndTag(const char16_t*)
{
    // Any end tag closes the innermost open element.
    if (ExtData* parent = m_builder.GetParent(m_current))
        m_current = parent;
    return 1;
}

BOOL EDMParserContext::SetAttribute(const char16_t* name, const char16_t* value, const char16_t*,
                                    const char16_t*)
{
    const KERNO_ATTR_ID id = name ? LookupAttrId(name, false, true) : 0;
    return m_builder.AddAttribute(m_current, id, value ? value : u"") ? 1 : 0;
}

BOOL EDMParserContext::BeginText()
{
    m_text.clear();
    return 1;
}

BOOL EDMParserContext::FlushText()
{
    if (!m_inCData)
        m_text = trimmed(m_text);
    if (!m_text.empty())
    {
        m_builder.AppendText(m_current, m_text);
        m_text.clear();
    }
    return 1;
}

char16_t EDMParserContext::AddChar(char16_t ch)
{
    m_text.push_back(ch);
    return ch;
}

BOOL EDMParserContext::AddDirective(int kind, const char16_t* text, int length, BOOL)
{
    if (kind != 0)
        return 0;
    if (m_current)
        m_builder.AddComment(m_current,
                             text ? std::u16string(text, static_cast<size_t>(length)) : std::u16string());
    return 1;
}

BOOL EDMParserContext::EndOfInput()
{
    m_buffer.clear();
    m_buffer.shrink_to_fit();
    m_hasBuffer = false;
    m_index = 0;
    return 1;
}

BOOL EDMParserContext::BeginCData()
{
    m_inCData = 1;
    m_builder.MarkCData(m_current);
    return 1;
}

BOOL EDMParserContext::EndCData()
{
    m_inCData = 0;
    return 1;
}
