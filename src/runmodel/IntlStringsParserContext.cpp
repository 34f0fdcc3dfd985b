#include "runmodel/IntlStringsParserContext.h"

#include "foundation/LocalizedText.h"
#include "runmodel/TagIds.h"

#include <unordered_map>

namespace
{
std::u16string DefaultLocalizer(const std::u16string& key)
{
    CString text;
    if (!GetLocalizedString(text, key.c_str()))
        return std::u16string();
    return std::u16string(text.GetString());
}

IntlStringsParserContext::Localizer g_localizer = &DefaultLocalizer;

std::u16string Lowered(const char16_t* s)
{
    std::u16string out;
    for (; s && *s; ++s)
        out.push_back(FoldNameChar(*s));
    return out;
}

bool EqualsFolded(const char16_t* a, const char16_t* b)
{
    return a && Lowered(a) == Lowered(b);
}

constexpr char16_t kNamespace[] = u"xmlns:lxstring";
constexpr char16_t kElement[] = u"lxstring:loadstring";
constexpr char16_t kPrefix[] = u"lxstring:";
constexpr std::size_t kPrefixLength = 9;
} // namespace

IntlStringsParserContext::IntlStringsParserContext(IHTMLParserContext* inner)
    : IHTMLParserContext(inner ? inner->codec : nullptr), m_inner(inner)
{
    if (!m_inner || m_inner->destroyed)
    {
        m_innerGone = true;
        return;
    }
    xmlSyntax = m_inner->xmlSyntax;
    SetCurrentHandler(m_inner->readChar, m_inner->readObject);
    m_inner->SetReaderChangedCallback(&IntlStringsParserContext::OnInnerReaderChanged, this);
}

IntlStringsParserContext::~IntlStringsParserContext()
{
    if (!m_innerGone)
        m_inner->ClearReaderChangedCallback();
}

void IntlStringsParserContext::SetLocalizer(Localizer localizer)
{
    g_localizer = localizer ? localizer : &DefaultLocalizer;
}

void IntlStringsParserContext::OnInnerReaderChanged(IHTMLParserContext* inner, void* data)
{
    auto* self = static_cast<IntlStringsParserContext*>(data);
    if (inner->destroyed)
    {
        self->m_innerGone = true;
        return;
    }
    if (self->m_state != Feeding)
        self->SetCurrentHandler(inner->readChar, inner->readObject);
}

void IntlStringsParserContext::Reset()
{
    m_key.clear();
    m_tagName.clear();
    m_defaultText.clear();
    m_localizedText.clear();
    m_readPosition = 0;
    m_state = Active;
}

void IntlStringsParserContext::Finish()
{
    m_state = Feeding;
    if (m_key.empty() && !m_defaultText.empty())
        m_key = m_defaultText;
    m_localizedText = g_localizer(m_key);
    if (m_localizedText.empty())
        m_localizedText = m_defaultText;
    m_readPosition = 0;
    SetCurrentHandler(&IntlStringsParserContext::Feed, this);
}

char16_t IntlStringsParserContext::Feed(void* data)
{
    auto* self = static_cast<IntlStringsParserContext*>(data);
    if (self->m_readPosition < self->m_localizedText.size())
        return self->m_localizedText[self->m_readPosition++];
    if (self->m_innerGone)
        return kEndOfInput;
    self->m_inner->Reserved29(); // the inserted text ended
    self->Reset();
    self->SetCurrentHandler(self->m_inner->readChar, self->m_inner->readObject);
    return self->m_inner->ReadChar();
}

// Queries: the inner context's answers, except while the element's default text is gathered.
BOOL IntlStringsParserContext::IsRawTextContent()
{
    if (m_state == CollectingText)
        return m_inCData;
    return !m_innerGone && m_inner->IsRawTextContent();
}
BOOL IntlStringsParserContext::IsEntityTextContent()
{
    if (m_state == CollectingText)
        return 0;
    return !m_innerGone && m_inner->IsEntityTextContent();
}
BOOL IntlStringsParserContext::IsScriptTextContent()
{
    if (m_state == CollectingText)
        return 0;
    return !m_innerGone && m_inner->IsScriptTextContent();
}
BOOL IntlStringsParserContext::IsMarkupContent()
{
    if (m_state == CollectingText)
        return 1;
    return !m_innerGone && m_inner->IsMarkupContent();
}
BOOL IntlStringsParserContext::ReservedQuery()
{
    if (m_state == CollectingText)
        return m_inCData;
    return !m_innerGone && m_inner->ReservedQuery();
}
BOOL IntlStringsParserContext::InServerExpressionContext()
{
    if (m_state == CollectingText)
        return 0;
    return !m_innerGone && m_inner->InServerExpressionContext();
}
BOOL IntlStringsParserContext::InLockedRegion()
{
    return !m_innerGone && m_inner->InLockedRegion();
}
BOOL IntlStringsParserContext::InObjectElement()
{
    return !m_innerGone && m_inner->InObjectElement();
}
BOOL IntlStringsParserContext::AllowsConditionalComments()
{
    return !m_innerGone && m_inner->AllowsConditionalComments();
}
int IntlStringsParserContext::GetCodePage()
{
    return m_innerGone ? 0 : m_inner->GetCodePage();
}
BOOL IntlStringsParserContext::HasEntityForChar(char16_t ch)
{
    return !m_innerGone && m_inner->HasEntityForChar(ch);
}
BOOL IntlStringsParserContext::LookupEntity(const char16_t* name, char16_t* ch, const char16_t** extra)
{
    if (m_innerGone)
        return IHTMLParserContext::LookupEntity(name, ch, extra);
    return m_inner->LookupEntity(name, ch, extra);
}
BOOL IntlStringsParserContext::MapCharCode(unsigned code, char16_t* ch)
{
    if (m_innerGone)
        return IHTMLParserContext::MapCharCode(code, ch);
    return m_inner->MapCharCode(code, ch);
}

BOOL IntlStringsParserContext::BeginStartTag(const char16_t* name)
{
    if (m_innerGone)
        return 0;
    if (EqualsFolded(name, u"object"))
        ++m_objectDepth;
    if (m_state == Active && EqualsFolded(name, kElement))
    {
        m_tagName = name;
        m_state = InElementTag;
        m_inner->Reserved28(); // the start tag was withdrawn
        return 1;
    }
    return Forwarding() ? m_inner->BeginStartTag(name) : 1;
}

BOOL IntlStringsParserContext::SetAttribute(const char16_t* name, const char16_t* value,
                                            const char16_t* sourceText, const char16_t* sourceValue)
{
    if (m_innerGone)
        return 0;
    switch (m_state)
    {
    case Passive:
    case Feeding:
        return m_inner->SetAttribute(name, value, sourceText, sourceValue);
    case Initial:
        if (EqualsFolded(name, kNamespace))
            m_state = Active;
        return m_inner->SetAttribute(name, value, sourceText, sourceValue);
    case InElementTag:
        if (EqualsFolded(name, u"id"))
            m_key = value ? value : u"";
        return 1;
    default:
        break;
    }
    const std::u16string lowered = Lowered(name);
    if (!name || lowered.compare(0, kPrefixLength, kPrefix) != 0)
        return m_inner->SetAttribute(name, value, sourceText, sourceValue);
    const std::u16string bare(name + kPrefixLength);
    std::u16string localized = g_localizer(value ? value : u"");
    if (localized.empty())
        localized = value ? value : u"";
    std::u16string source = sourceText ? sourceText : u"";
    std::size_t at = source.find(bare);
    if (at != std::u16string::npos && at >= kPrefixLength)
        source.erase(at - kPrefixLength, kPrefixLength);
    BOOL result = m_inner->SetAttribute(bare.c_str(), localized.c_str(), source.c_str(), u"");
    Reset();
    return result;
}

BOOL IntlStringsParserContext::EndStartTag(const char16_t* trailer)
{
    if (m_innerGone)
        return 0;
    const int before = m_state;
    BOOL result = 1;
    switch (m_state)
    {
    case Initial:
        m_state = Passive;
        result = m_inner->EndStartTag(trailer);
        break;
    case Passive:
    case Active:
    case Feeding:
        result = m_inner->EndStartTag(trailer);
        break;
    case InElementTag:
    case Closing:
        m_state = CollectingText;
        break;
    default:
        break;
    }
    if (before >= InElementTag && before <= Closing)
    {
        std::u16string t = trailer ? trailer : u"";
        std::size_t b = t.find_first_not_of(u" \t\r\n");
        std::size_t e = t.find_last_not_of(u" \t\r\n");
        if (b != std::u16string::npos && t.substr(b, e - b + 1) == u"/")
        {
            m_state = Closing;
            Finish();
        }
    }
    return result;
}

BOOL IntlStringsParserContext::BeginEndTag(const char16_t* name)
{
    if (m_innerGone)
        return 0;
    if (EqualsFolded(name, u"object") && m_objectDepth > 0)
        --m_objectDepth;
    if (Forwarding())
        return m_inner->BeginEndTag(name);
    if (m_state == InElementTag || m_state == CollectingText)
        m_state = Closing;
    return 1;
}

BOOL IntlStringsParserContext::EndEndTag(const char16_t* trailer)
{
    if (m_innerGone)
        return 0;
    if (Forwarding())
        return m_inner->EndEndTag(trailer);
    Finish();
    return 1;
}

char16_t IntlStringsParserContext::AddChar(char16_t ch)
{
    if (m_innerGone)
        return kEndOfInput;
    if (Forwarding())
        return m_inner->AddChar(ch);
    m_defaultText.push_back(ch);
    return ch;
}

BOOL IntlStringsParserContext::AddEntityText(const char16_t* text, const char16_t* entitySource, int length)
{
    if (m_innerGone)
        return 0;
    if (Forwarding())
        return m_inner->AddEntityText(text, entitySource, length);
    if (text)
        m_defaultText += text;
    return 1;
}

BOOL IntlStringsParserContext::AddDirective(int kind, const char16_t* text, int length, BOOL unclosed)
{
    if (m_innerGone)
        return 0;
    if ((m_state == Passive || m_state == Initial) && text && length > 0)
    {
        std::u16string lowered = Lowered(std::u16string(text, static_cast<std::size_t>(length)).c_str());
        if (lowered.find(kNamespace) != std::u16string::npos)
            m_state = Active;
    }
    return Forwarding() ? m_inner->AddDirective(kind, text, length, unclosed) : 1;
}

// The other content events: forwarded, or swallowed inside a localised-string element.
BOOL IntlStringsParserContext::AbortStartTag(const char16_t* text, BOOL closeQuote)
{
    return m_innerGone ? 0 : Forwarding() ? m_inner->AbortStartTag(text, closeQuote) : 1;
}
BOOL IntlStringsParserContext::EmptyAttributeValue(const char16_t* sourceText)
{
    return m_innerGone ? 0 : Forwarding() ? m_inner->EmptyAttributeValue(sourceText) : 1;
}
BOOL IntlStringsParserContext::AddInvalidTag(const char16_t* text)
{
    return m_innerGone ? 0 : Forwarding() ? m_inner->AddInvalidTag(text) : 1;
}
BOOL IntlStringsParserContext::EarlyEndOfFile(const char16_t* attributeName)
{
    return m_innerGone ? 0 : Forwarding() ? m_inner->EarlyEndOfFile(attributeName) : 1;
}
BOOL IntlStringsParserContext::SetStartTagTrailer(const char16_t* text)
{
    return m_innerGone ? 0 : Forwarding() ? m_inner->SetStartTagTrailer(text) : 1;
}
BOOL IntlStringsParserContext::BeginText()
{
    if (m_innerGone)
        return 0;
    if (m_state == InElementTag || m_state == Closing)
    {
        m_state = CollectingText;
        return 1;
    }
    return Forwarding() ? m_inner->BeginText() : 1;
}
BOOL IntlStringsParserContext::FlushText()
{
    return m_innerGone ? 0 : Forwarding() ? m_inner->FlushText() : 1;
}
BOOL IntlStringsParserContext::AcceptUnclosedProcessingInstruction(const char16_t* text)
{
    return m_innerGone ? 0 : Forwarding() ? m_inner->AcceptUnclosedProcessingInstruction(text) : 1;
}
BOOL IntlStringsParserContext::EndOfInput()
{
    return m_innerGone ? 0 : m_inner->EndOfInput();
}
int IntlStringsParserContext::Report(const char* function, const char16_t* message)
{
    return m_innerGone ? 0 : m_inner->Report(function, message);
}
BOOL IntlStringsParserContext::AddProcessingInstruction(const char16_t* text)
{
    return m_innerGone ? 0 : Forwarding() ? m_inner->AddProcessingInstruction(text) : 1;
}
BOOL IntlStringsParserContext::ReservedEvent35()
{
    return m_innerGone ? 0 : Forwarding() ? m_inner->ReservedEvent35() : 1;
}
BOOL IntlStringsParserContext::BeginCData()
{
    if (m_innerGone)
        return 0;
    m_inCData = 1;
    return Forwarding() ? m_inner->BeginCData() : 1;
}
BOOL IntlStringsParserContext::EndCData()
{
    if (m_innerGone)
        return 0;
    m_inCData = 0;
    return Forwarding() ? m_inner->EndCData() : 1;
}
IKernoDoc* IntlStringsParserContext::GetDocument()
{
    return m_innerGone ? nullptr : m_inner->GetDocument();
}

int CharsetToCodePage(int charset)
{
    switch (charset)
    {
    case 1:
        return 1200;
    case 128:
        return 932;
    case 129:
        return 949;
    case 134:
        return 936;
    case 136:
        return 950;
    case 161:
        return 1253;
    case 162:
        return 1254;
    case 177:
        return 1255;
    case 178:
        return 1256;
    case 186:
        return 1257;
    case 204:
        return 1251;
    case 222:
        return 874;
    case 238:
        return 1250;
    default:
        return 1252;
    }
}

int CodePageToCharset(int codePage)
{
    switch (codePage)
    {
    case 874:
        return 222;
    case 932:
        return 128;
    case 936:
        return 134;
    case 949:
        return 129;
    case 950:
        return 136;
    case 1250:
        return 238;
    case 1251:
        return 204;
    case 1252:
        return 0;
    case 1253:
        return 161;
    case 1254:
        return 162;
    case 1255:
        return 177;
    case 1256:
        return 178;
    case 1257:
        return 186;
    default:
        return 1;
    }
}

void FormatFontFamilyList(std::u16string& text, bool singleQuotes, bool cjkInterface)
{
    auto isSpace = [](char16_t c) { return c == u' ' || c == u'\t' || c == u'\r' || c == u'\n'; };
    auto trim = [&](std::u16string s) {
        std::size_t b = 0, e = s.size();
        while (b < e && isSpace(s[b]))
            ++b;
        while (e > b && isSpace(s[e - 1]))
            --e;
        return s.substr(b, e - b);
    };
    const std::u16string all = trim(text);
    std::u16string out;
    std::size_t start = 0;
    while (true)
    {
        std::size_t comma = all.find(u',', start);
        std::u16string item =
            trim(all.substr(start, comma == std::u16string::npos ? std::u16string::npos : comma - start));
        bool quoted = item.find_first_of(u"\"'") != std::u16string::npos;
        bool needs = false;
        if (!item.empty() && !quoted)
        {
            for (char16_t c : item)
            {
                bool letter = (c >= u'a' && c <= u'z') || (c >= u'A' && c <= u'Z');
                if (cjkInterface ? (c > 128 || c == u' ') : !(letter || c == u'-'))
                    needs = true;
            }
        }
        if (!out.empty() || start > 0)
            out += u", ";
        if (needs)
        {
            const char16_t q = singleQuotes ? u'\'' : u'"';
            out += q + item + q;
        }
        else
            out += item;
        if (comma == std::u16string::npos)
            break;
        start = comma + 1;
    }
    text = out;
}

namespace
{
std::unordered_map<std::u16string, std::u16string>& ShortcutTranslations()
{
    static std::unordered_map<std::u16string, std::u16string> map;
    return map;
}
std::unordered_map<std::u16string, std::u16string>& ShortcutNames()
{
    static std::unordered_map<std::u16string, std::u16string> map;
    return map;
}
} // namespace

void AddShortcutTranslation(const std::u16string& name, const std::u16string& translated)
{
    ShortcutTranslations()[name] = translated;
    ShortcutNames()[translated] = name;
}

const std::u16string* FindShortcutTranslation(const std::u16string& name)
{
    auto it = ShortcutTranslations().find(name);
    return it == ShortcutTranslations().end() ? nullptr : &it->second;
}

const std::u16string* FindShortcutName(const std::u16string& translated)
{
    auto it = ShortcutNames().find(translated);
    return it == ShortcutNames().end() ? nullptr : &it->second;
}

void ClearShortcutTranslations()
{
    ShortcutTranslations().clear();
    ShortcutNames().clear();
}
