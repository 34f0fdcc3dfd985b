#include "runmodel/SimpleParser.h"

#include "runmodel/DocEncodingParseContext.h"
#include "runmodel/EntityCodec.h"
#include "runmodel/HTMLParser.h"
#include "runmodel/RunModelIds.h"

#include <algorithm>
#include <cwctype>

namespace
{
bool isSpace(char16_t c)
{
    return c == u' ' || c == u'\t' || c == u'\r' || c == u'\n' || c == u'\f';
}

bool equalNoCase(const std::u16string& a, const std::u16string& b)
{
    if (a.size() != b.size())
        return false;
    for (size_t i = 0; i < a.size(); ++i)
        if (std::towlower(a[i]) != std::towlower(b[i]))
            return false;
    return true;
}

bool startsWith(const std::u16string& s, const char16_t* prefix)
{
    return s.rfind(prefix, 0) == 0;
}

bool isRawContentTag(KERNO_TAG_ID id)
{
    return id == tagid::SCRIPT || id == tagid::STYLE;
}

const char16_t* failureTextId(int result)
{
    switch (result)
    {
    case -1:
        return u"templates/parse/eof";
    case -2:
        return u"templates/parse/unspecified";
    case -3:
        return u"templates/parse/overflow";
    case -4:
        return u"templates/parse/memory";
    case -5:
        return u"templates/parse/preprocess";
    case -6:
        return u"templates/parse/postprocess";
    default:
        return u"templates/parse/unknown";
    }
}
} // namespace

SimpleParser::SimpleParser(EntityCodec* codecIn, bool xmlMode)
    : IHTMLParserContext(codecIn), m_xmlMode(xmlMode)
{
    SetCurrentHandler(&SimpleParser::ReadFromSource, this);
}

SimpleParser::~SimpleParser() = default;

bool SimpleParser::RunSimpleParse(SimpleParser& parser, const std::u16string& text,
                                  const std::u16string& sourceName, bool flag)
{
    if (text.size() >= static_cast<size_t>(INT32_MAX))
        return false;
    parser.m_source = &text;
    parser.m_readIndex = 0;
    parser.m_sourceLength = static_cast<int>(text.size());
    parser.m_sourceName = sourceName;
    parser.m_charactersRead = 0;
    parser.m_line = 1;
    parser.m_lineStart = 0;
    parser.m_previous = 0;
    if (flag)
        parser.m_callerFlag = true;
    const bool result = parser.Parse(text);
    parser.m_source = nullptr;
    return result;
}

char16_t SimpleParser::ReadFromSource(void* self)
{
    auto* p = static_cast<SimpleParser*>(self);
    if (!p->m_source || p->m_readIndex >= p->m_sourceLength)
        return kEndOfInput;
    const char16_t c = (*p->m_source)[p->m_readIndex++];
    ++p->m_charactersRead;
    if (c == u'\r' || c == u'\n')
    {
        p->m_lineStart = p->m_charactersRead;
        if (!(c == u'\n' && p->m_previous == u'\r'))
            ++p->m_line;
    }
    p->m_previous = c;
    return c;
}

void SimpleParser::EncodingFound(int)
{}

bool SimpleParser::AfterParse()
{
    return true;
}

bool SimpleParser::Parse(const std::u16string& text)
{
    m_rawDepth = 0;
    m_currentTag = 0;
    {
        DocEncodingParseContext encoding(codec);
        bool declared = false;
        const int codePage = encoding.DetectTextCodePage(text, declared);
        if (codec)
            codec->SetCodePage(codePage);
        EncodingFound(codePage);
    }
    int result = 0;
    {
        m_parsing = true;
        HTMLParser tokenizer(this, HTMLParser::LockAwareDeclarations);
        m_tokenizer = &tokenizer;
        result = tokenizer.Parse();
        m_tokenizer = nullptr;
        m_parsing = false;
    }
    if (result == 0)
    {
        if (!AfterParse())
            return false;
        if (!m_scopeIds.empty())
        {
            CString message;
            FormatLocalizedString(message, u"templates/error/unbalanced tag", m_scopeNames.back().c_str());
            Report(std::u16string(message.GetString()), m_scopeLines.back());
            return false;
        }
        return true;
    }
    if (!m_messageReported)
        ReportById(failureTextId(result));
    return false;
}

BOOL SimpleParser::InServerExpressionContext()
{
    const char16_t* name = GetTagName(m_currentTag);
    const std::u16string n = name ? name : u"";
    return n.size() >= 3 && (n[0] == u'g' || n[0] == u'G') && (n[1] == u'q' || n[1] == u'Q');
}

int SimpleParser::GetCodePage()
{
    return codec ? codec->GetCodePage() : EntityCodec::GetDefaultCodePage();
}

BOOL SimpleParser::LookupEntity(const char16_t* name, char16_t* ch, const char16_t** extra)
{
    if (extra)
        *extra = nullptr;
    const EntityCodec::Entry* entry = codec && name ? codec->LookupEntity(name) : nullptr;
    if (ch)
        *ch = entry ? static_cast<char16_t>(entry->code) : 0;
    return entry ? 1 : 0;
}

BOOL SimpleParser::MapCharCode(unsigned code, char16_t* ch)
{
    const char16_t mapped = codec ? codec->MapNumericCharacter(code) : 0;
    if (ch)
        *ch = mapped;
    return mapped ? 1 : 0;
}

BOOL SimpleParser::BeginStartTag(const char16_t* name)
{
    m_currentTagName = name ? name : u"";
    m_currentTag = LookupTagId(m_currentTagName.c_str(), false);
    if (isRawContentTag(m_currentTag))
        ++m_rawDepth;
    if (m_currentTag == tagid::OBJECT)
        ++m_objectDepth;
    return 1;
}

BOOL SimpleParser::EndStartTag(const char16_t*)
{
    m_currentTag = 0;
    return 1;
}

BOOL SimpleParser::EndEndTag(const char16_t*)
{
    m_currentTag = 0;
    return 1;
}

BOOL SimpleParser::BeginEndTag(const char16_t* name)
{
    ClosePendingScope();
    m_currentTagName = name ? name : u"";
    m_currentTag = LookupTagId(m_currentTagName.c_str(), false);
    if (isRawContentTag(m_currentTag) && m_rawDepth > 0)
        --m_rawDepth;
    if (m_currentTag == tagid::OBJECT && m_objectDepth > 0)
        --m_objectDepth;
    return 1;
}

char16_t SimpleParser::AddChar(char16_t ch)
{
    ClosePendingScope();
    return ch;
}

BOOL SimpleParser::AddEntityText(const char16_t*, const char16_t*, int)
{
    ClosePendingScope();
    return 1;
}

void SimpleParser::PushScope(KERNO_TAG_ID tagId, const std::u16string& name, bool closePending)
{
    m_scopeIds.push_back(tagId);
    m_scopeLines.push_back(m_line);
    m_scopeNames.push_back(name);
    m_closePending = closePending;
}

bool SimpleParser::CloseScope(KERNO_TAG_ID tagId, const std::u16string& name)
{
    const size_t n = m_scopeIds.size();
    if (n >= 2 && m_closePending && tagId != m_scopeIds[n - 1] && tagId == m_scopeIds[n - 2])
    {
        m_scopeIds.pop_back();
        m_scopeLines.pop_back();
        m_scopeNames.pop_back();
    }
    m_closePending = false;
    if (!m_scopeIds.empty() && m_scopeIds.back() == tagId)
    {
        m_scopeIds.pop_back();
        m_scopeLines.pop_back();
        m_scopeNames.pop_back();
        return true;
    }
    if (!InScope(tagId))
        ReportById(u"templates/parse/unbalanced tag", name.c_str());
    else
        ReportById(u"templates/parse/early close", m_scopeNames.back().c_str(), m_scopeLines.back(),
                   name.c_str());
    return false;
}

void SimpleParser::ClosePendingScope()
{
    if (m_closePending && !m_scopeIds.empty())
    {
        const KERNO_TAG_ID id = m_scopeIds.back();
        const std::u16string name = m_scopeNames.back();
        CloseScope(id, name);
    }
}

bool SimpleParser::InScope(KERNO_TAG_ID tagId) const
{
    for (KERNO_TAG_ID id : m_scopeIds)
        if (id == tagId)
            return true;
    return false;
}

void SimpleParser::Report(const std::u16string& message, int line)
{
    m_messageReported = true;
    if (line >= 1)
    {
        ReportMessage(message, m_sourceName, line, -1, -1);
        return;
    }
    const int position = CurrentPosition();
    const int column = std::max(1, position - m_lineStart + 1);
    ReportMessage(message, m_sourceName, m_line, column, position);
}

void SimpleParser::ReportCaseOrOther(const std::u16string& expected, const std::u16string& found,
                                     const char16_t* otherId)
{
    if (equalNoCase(expected, found))
        ReportById(u"templates/error/miscapitalized tag", found.c_str());
    else
        ReportById(otherId);
}

int SimpleParser::CurrentPosition() const
{
    return m_charactersRead - (m_tokenizer ? m_tokenizer->PendingPushBack() : 0);
}

const std::u16string& SimpleParser::SourceText() const
{
    static const std::u16string empty;
    return m_source ? *m_source : empty;
}

int SimpleParser::OpenTagStart(const std::u16string& name) const
{
    return CurrentPosition() - static_cast<int>(name.size()) - 2;
}

void SimpleParser::EndTagSpan(int& start, int& end) const
{
    const std::u16string& s = SourceText();
    end = CurrentPosition();
    int white = 0;
    for (int i = end - 2; i >= 0 && i < static_cast<int>(s.size()) && isSpace(s[i]); --i)
        ++white;
    start = end - static_cast<int>(m_currentTagName.size()) - white - 3;
}

void SimpleParser::DirectiveSpan(int kind, int textLength, int& start, int& end) const
{
    end = CurrentPosition();
    start = end - textLength - (kind == 0 ? 3 : 0);
}

// From the current position: back over one ">", one "/" and white space.
int SimpleParser::attributeEnd() const
{
    const std::u16string& s = SourceText();
    int e = std::min(CurrentPosition(), static_cast<int>(s.size()));
    if (e > 0 && s[e - 1] == u'>')
        --e;
    if (e > 0 && s[e - 1] == u'/')
        --e;
    while (e > 0 && isSpace(s[e - 1]))
        --e;
    return e;
}

void SimpleParser::AttributeValueSpan(const std::u16string& value, int& start, int& end) const
{
    const std::u16string& s = SourceText();
    const int e = attributeEnd();
    start = end = e;
    if (value.empty() || e == 0)
        return;
    const char16_t last = s[e - 1];
    if (last == u'"' || last == u'\'')
    {
        const size_t open = e >= 2 ? s.rfind(last, static_cast<size_t>(e - 2)) : std::u16string::npos;
        if (open == std::u16string::npos)
            return;
        start = static_cast<int>(open) + 1;
        end = e - 1;
        return;
    }
    for (int i = e - 1; i >= 0 && !isSpace(s[i]); --i)
        if (s[i] == u'=')
        {
            start = i + 1;
            return;
        }
}

void SimpleParser::AttributeSpan(int& start, int& end) const
{
    const std::u16string& s = SourceText();
    end = attributeEnd();
    int i = end;
    if (i > 0 && (s[i - 1] == u'"' || s[i - 1] == u'\''))
    {
        const size_t open = i >= 2 ? s.rfind(s[i - 1], static_cast<size_t>(i - 2)) : std::u16string::npos;
        i = open == std::u16string::npos ? 0 : static_cast<int>(open);
    }
    while (i > 0 && !isSpace(s[i - 1]))
        --i;
    start = i;
}

std::u16string SimpleParser::SourceSlice(int start, int end) const
{
    const std::u16string& s = SourceText();
    start = std::clamp(start, 0, static_cast<int>(s.size()));
    end = std::clamp(end, start, static_cast<int>(s.size()));
    std::u16string slice = s.substr(start, end - start);
    if (!m_xmlMode)
        return slice;
    static const std::u16string open = u"<![CDATA[", close = u"]]>";
    size_t from = 0;
    for (;;)
    {
        const size_t o = slice.find(open, from);
        if (o == std::u16string::npos)
            break;
        const size_t c = slice.find(close, o + open.size());
        slice.erase(o, open.size());
        if (c == std::u16string::npos)
            break;
        slice.erase(c - open.size(), close.size());
        from = c - open.size();
    }
    return slice;
}

bool SimpleParser::TrailerEndsEmpty(const std::u16string& trailer)
{
    return !trailer.empty() && trailer.back() == u'/';
}

std::u16string SimpleParser::DisplayTagName(const std::u16string& name, bool endForm)
{
    const bool templateName = (name.size() > 10 && startsWith(name, u"LXTemp")) ||
                              (name.size() > 11 && startsWith(name, u"LXTIns"));
    if (!templateName)
        return name;
    return (endForm ? u"</" : u"<") + name + u">";
}
