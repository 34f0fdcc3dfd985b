// What the tokenizer's content events build: start tags with their attributes, text, entity
// text, processing instructions, CDATA, and the comments, declarations and server markup
// that become directives or the program's own comment elements.

#include "foundation/DocumentEncodings.h"
#include "runmodel/DocTypeContext.h"
#include "runmodel/DocumentTypeDeclarationProfile.h"
#include "runmodel/EntityCodec.h"
#include "runmodel/HTMLParser.h"
#include "runmodel/HTMLParserContext.h"
#include "runmodel/IEConditional.h"
#include "runmodel/NestingChecker.h"
#include "runmodel/Run.h"
#include "runmodel/RunFactory.h"
#include "runmodel/RunModelIds.h"

#include <algorithm>
#include <array>

using namespace std::string_view_literals;

namespace
{
constexpr std::int64_t kEmitWithoutEncoding = 383;
constexpr std::int64_t kGenObjSubruns = 385;
constexpr std::int64_t kLayoutTable = 390;
constexpr std::int64_t kLayoutCell = 412;
constexpr std::int64_t kTrailerAdded = 402;
constexpr std::int64_t kUnclosedDirective = 404;
constexpr std::int64_t kXmlCDataTag = 408;

bool IsSpace(char16_t c)
{
    return c == u' ' || c == u'\t' || c == u'\r' || c == u'\n' || c == u'\f';
}

bool StartsNoCase(std::u16string_view s, std::u16string_view prefix)
{
    if (s.size() < prefix.size())
        return false;
    for (std::size_t i = 0; i < prefix.size(); ++i)
        if (FoldNameChar(s[i]) != FoldNameChar(prefix[i]))
            return false;
    return true;
}

bool EqualsNoCase(std::u16string_view a, std::u16string_view b)
{
    return a.size() == b.size() && StartsNoCase(a, b);
}

std::size_t FindNoCase(std::u16string_view s, std::u16string_view w)
{
    for (std::size_t i = 0; i + w.size() <= s.size(); ++i)
        if (StartsNoCase(s.substr(i), w))
            return i;
    return std::u16string_view::npos;
}

bool OnlySpace(std::u16string_view s)
{
    return std::all_of(s.begin(), s.end(), IsSpace);
}

struct CommentElement
{
    const char16_t* opening;
    const char16_t* element;
    const char16_t* attribute; // SRC or NAME; null reads every pair
    const char16_t* closing;   // null: no closing comment
    bool acceptHash;
};

constexpr CommentElement kCommentElements[] = {
    {u"#BeginTemplate", u"LX:TEMPLATE", u"SRC", u"#EndTemplate", false},
    {u"#BeginEditable", u"LX:EDITABLE", u"NAME", u"#EndEditable", false},
    {u"TemplateBeginEditable", u"LXTemplate:Editable", nullptr, u"TemplateEndEditable", true},
    {u"TemplateBeginRepeat", u"LXTemplate:Repeat", nullptr, u"TemplateEndRepeat", true},
    {u"TemplateBeginPassthroughRepeat", u"LXTemplate:PassthroughRepeat", nullptr,
     u"TemplateEndPassthroughRepeat", true},
    {u"TemplateBeginIf", u"LXTemplate:If", nullptr, u"TemplateEndIf", true},
    {u"TemplateBeginPassthroughIf", u"LXTemplate:PassthroughIf", nullptr, u"TemplateEndPassthroughIf", true},
    {u"TemplateBeginMultipleIf", u"LXTemplate:MultipleIf", nullptr, u"TemplateEndMultipleIf", true},
    {u"TemplateBeginPassthroughMultipleIf", u"LXTemplate:PassthroughMultipleIf", nullptr,
     u"TemplateEndPassthroughMultipleIf", true},
    {u"TemplateBeginIfClause", u"LXTemplate:IfClause", nullptr, u"TemplateEndIfClause", true},
    {u"TemplateBeginPassthroughIfClause", u"LXTemplate:PassthroughIfClause", nullptr,
     u"TemplateEndPassthroughIfClause", true},
    {u"TemplateParam", u"LXTemplate:Param", nullptr, nullptr, true},
    {u"TemplateExpr", u"LXTemplate:Expr", nullptr, nullptr, true},
    {u"TemplatePassthroughExpr", u"LXTemplate:PassthroughExpr", nullptr, nullptr, true},
    {u"TemplateInfo", u"LXTemplate:Info", nullptr, nullptr, true},
    {u"InstanceBeginEditable", u"LXTInstance:Editable", nullptr, u"InstanceEndEditable", true},
    {u"InstanceBeginRepeat", u"LXTInstance:Repeat", nullptr, u"InstanceEndRepeat", true},
    {u"InstanceBeginRepeatEntry", u"LXTInstance:RepeatEntry", nullptr, u"InstanceEndRepeatEntry", true},
    {u"InstanceBegin", u"LXTInstance:FileInstance", nullptr, u"InstanceEnd", true},
    {u"InstanceParam", u"LXTInstance:Param", nullptr, nullptr, true},
};

// The names of the table as views, measured once rather than at every comment.
struct CommentElementNames
{
    std::u16string_view opening;
    std::u16string_view closing;
};

constexpr auto kCommentElementNames = [] {
    std::array<CommentElementNames, std::size(kCommentElements)> names{};
    for (std::size_t i = 0; i < names.size(); ++i)
        names[i] = {kCommentElements[i].opening,
                    kCommentElements[i].closing ? kCommentElements[i].closing : std::u16string_view{}};
    return names;
}();

// No comment element's name is shorter: a shorter keyword, as in most comments, names none.
constexpr std::size_t kShortestCommentElementName = [] {
    std::size_t shortest = std::u16string_view::npos;
    for (const CommentElementNames& names : kCommentElementNames)
    {
        shortest = std::min(shortest, names.opening.size());
        if (!names.closing.empty())
            shortest = std::min(shortest, names.closing.size());
    }
    return shortest;
}();

// One name="value" or "value" pair; position moves past it.
bool ParseQuotedPair(std::u16string_view text, std::size_t& pos, std::u16string& source, std::u16string& name,
                     std::u16string& value)
{
    source.clear();
    name.clear();
    value.clear();
    std::size_t start = pos, p = pos;
    while (p < text.size() && IsSpace(text[p]))
        ++p;
    if (p < text.size() && text[p] != u'"' && text[p] != u'\'' && text[p] != u'-')
    {
        std::size_t n = p;
        while (p < text.size() && text[p] != u'=' && !IsSpace(text[p]))
            ++p;
        if (p >= text.size() || text[p] != u'=')
            return false;
        name = text.substr(n, p - n);
        ++p;
    }
    if (p >= text.size() || (text[p] != u'"' && text[p] != u'\''))
    {
        name.clear();
        return false;
    }
    char16_t quote = text[p];
    source = text.substr(start, p + 1 - start);
    std::size_t close = text.find(quote, p + 1);
    if (close == std::u16string_view::npos)
    {
        source.clear();
        name.clear();
        return false;
    }
    value = text.substr(p + 1, close - p - 1);
    pos = close + 1;
    return true;
}
} // namespace

// ---- queries ----------------------------------------------------------------------------

BOOL HTMLParserContext::IsRawTextContent()
{
    return (m_checker->CurrentFlags() & 0x1000) ? 1 : 0;
}

BOOL HTMLParserContext::IsEntityTextContent()
{
    return (m_checker->CurrentFlags() & 0x800) ? 1 : 0;
}

BOOL HTMLParserContext::IsScriptTextContent()
{
    return (m_checker->CurrentFlags() & 0x2000) ? 1 : 0;
}

BOOL HTMLParserContext::IsMarkupContent()
{
    std::uint32_t f = m_checker->CurrentFlags();
    if (f & 0x600)
        return 1;
    // Content no rule reads is read as markup rather than stopping the parse.
    return (f & 0x3800) ? 0 : 1;
}

BOOL HTMLParserContext::InServerExpressionContext()
{
    if (m_outputDepth > 0)
        return 1;
    return m_pendingName.size() > 2 && FoldNameChar(m_pendingName[0]) == u'g' &&
                   FoldNameChar(m_pendingName[1]) == u'q'
               ? 1
               : 0;
}

int HTMLParserContext::GetCodePage()
{
    return m_codec ? m_codec->GetCodePage() : m_codePage;
}

BOOL HTMLParserContext::HasEntityForChar(char16_t ch)
{
    return m_codec && m_codec->GetEntityForChar(ch) ? 1 : 0;
}

BOOL HTMLParserContext::LookupEntity(const char16_t* name, char16_t* ch, const char16_t** extra)
{
    if (ch)
        *ch = 0;
    if (extra)
        *extra = nullptr;
    const EntityCodec::Entry* entry = m_codec && name ? m_codec->LookupEntity(name) : nullptr;
    if (!entry)
        return 0;
    if (ch)
        *ch = static_cast<char16_t>(entry->code);
    if (extra)
        *extra = entry->name;
    return 1;
}

BOOL HTMLParserContext::MapCharCode(unsigned code, char16_t* ch)
{
    char16_t c = m_codec ? m_codec->MapNumericCharacter(code) : 0;
    if (ch)
        *ch = c;
    return c != 0;
}

void HTMLParserContext::SwitchCodePage(int codePage)
{
    if (codePage > 0 && codePage != m_codePage)
    {
        m_codePage = codePage;
        if (m_codec)
            m_codec->SetCodePage(codePage);
    }
}

// ---- start tags -------------------------------------------------------------------------

BOOL HTMLParserContext::BeginStartTag(const char16_t* name)
{
    SettleAbandonedStartTag();
    const char16_t* n = name ? name : u"";
    KERNO_TAG_ID tag = LookupTagId(n, false);
    m_rawTag = false;
    m_rawBuffer.clear();
    m_rawQuote = 0;
    const ValidTagInfo* info = m_table.GetTagInfo(tag, &m_scratchInfo);
    const std::uint32_t flags = info ? info->flags : 0;
    if ((flags & tagflag::Empty) || ((flags & tagflag::PassThrough) && !(flags & tagflag::FromTagLibrary)))
        m_pending = m_factory.CreateEmptyTag(static_cast<std::uint16_t>(tag), nullptr, nullptr, false);
    else
        m_pending = m_factory.CreateTag(static_cast<std::uint16_t>(tag), nullptr, nullptr);
    if (!m_pending)
        return 0;
    // Only tables and library items are noted.
    if (m_pending->m_tagId == tagid::TABLE || m_pending->m_tagId == tagid::LIBITEM)
        NoteMadeRun(m_pending);
    const std::u16string_view written = n;
    // Only a name starting "gq" is asked for again (InServerExpressionContext, by the same
    // test): others are not copied.
    if (written.size() > 2 && FoldNameChar(written[0]) == u'g' && FoldNameChar(written[1]) == u'q')
        m_pendingName = written;
    else
        m_pendingName.clear();
    RecordWrittenName(m_pending, tag, written, attrid::ORIG_START_TAG_NAME);
    if (EqualsNoCase(written, u"gqoutput"sv) || EqualsNoCase(written, u"gqmail"sv))
        ++m_outputDepth;
    else if (EqualsNoCase(written, u"lx:beginlock"sv))
        ++m_lockDepth;
    else if (EqualsNoCase(written, u"lx:endlock"sv))
        m_lockDepth = std::max(0, m_lockDepth - 1);
    else if (EqualsNoCase(written, u"object"sv))
        ++m_objectDepth;
    return 1;
}

void HTMLParserContext::ParseTranslatedValueAttribute(const char16_t* value, Run* run)
{
    // URL unescaping of %XX sequences.
    std::u16string v;
    for (const char16_t* p = value ? value : u""; *p; ++p)
    {
        auto hex = [](char16_t c) {
            return c >= u'0' && c <= u'9'   ? c - u'0'
                   : c >= u'a' && c <= u'f' ? c - u'a' + 10
                   : c >= u'A' && c <= u'F' ? c - u'A' + 10
                                            : -1;
        };
        if (p[0] == u'%' && p[1] && p[2] && hex(p[1]) >= 0 && hex(p[2]) >= 0)
        {
            v.push_back(static_cast<char16_t>(hex(p[1]) * 16 + hex(p[2])));
            p += 2;
        }
        else
            v.push_back(*p);
    }
    auto store = [&](std::u16string_view pair) {
        std::size_t eq = pair.find(u'=');
        if (eq == std::u16string_view::npos)
            return;
        std::u16string name(pair.substr(0, eq)), val(pair.substr(eq + 1));
        auto trim = [](std::u16string& s) {
            while (!s.empty() && IsSpace(s.front()))
                s.erase(s.begin());
            while (!s.empty() && IsSpace(s.back()))
                s.pop_back();
        };
        trim(name);
        trim(val);
        if (val.size() >= 2 && val.front() == u'"' && val.back() == u'"')
            val = val.substr(1, val.size() - 2);
        for (char16_t& c : name)
            c = FoldNameChar(c);
        if (name.empty())
            return;
        std::u16string key = u"LX_TA_" + name;
        SetProp(run, static_cast<std::int64_t>(LookupAttrId(key.c_str(), false, true)), val);
    };
    bool inQuote = false;
    std::size_t start = 0;
    for (std::size_t i = 0; i < v.size(); ++i)
    {
        if (v[i] == u'"')
            inQuote = !inQuote;
        else if (v[i] == u' ' && !inQuote)
        {
            store(std::u16string_view(v).substr(start, i - start));
            start = i + 1;
        }
    }
    if (start < v.size())
        store(std::u16string_view(v).substr(start));
}

BOOL HTMLParserContext::SetAttribute(const char16_t* name, const char16_t* value, const char16_t* sourceText,
                                     const char16_t* sourceValue)
{
    m_lastValueUnclosed = m_nextValueUnclosed;
    m_nextValueUnclosed = false;
    if (!m_pending)
        return 0;
    const char16_t* valueText = value ? value : u"";
    const std::u16string_view val = valueText;
    std::int64_t id = static_cast<std::int64_t>(LookupAttrId(name ? name : valueText, false, true));
    const bool translated =
        name && (name[0] | 0x20) == u'l' && NameStartsWithNoCase(name, u"lxTranslatedValue"sv);
    if (!m_rawTag && id > 0 && !translated && m_pending->m_attrs.block &&
        FindAttrValue(id, kNoAtom, m_pending->m_attrs.block) != kNoAtom)
    {
        if (settings.fixInvalidNesting)
        {
            MarkRewritten(9315, name ? name : val, DisplayName(m_pending->GetTagId(), false));
            return 1;
        }
        m_rawTag = true;
    }
    if (m_rawTag)
    {
        std::u16string_view src = sourceText ? sourceText : u"";
        if (m_rawQuote)
            m_rawBuffer += m_rawQuote;
        m_rawQuote = 0;
        m_rawBuffer += src;
        if (name)
        {
            m_rawBuffer += sourceValue && *sourceValue ? sourceValue : valueText;
            // The closing quote is written once it is known that the value was closed.
            if (!src.empty() && (src.back() == u'"' || src.back() == u'\''))
                m_rawQuote = src.back();
        }
        return 1;
    }
    if (id <= 0)
        return 0;
    // Entries already asked this pass are read without the call.
    const KERNO_TAG_ID pendingTag = m_pending->GetTagId();
    const std::uint32_t tagFormatFlags =
        pendingTag < kBuiltInTagCount && !m_canonicalTags.empty() && m_canonicalTags[pendingTag].known
            ? m_canonicalTags[pendingTag].flags
            : CanonicalTagName(pendingTag).flags;
    unsigned options = m_options;
    if ((options & kFixedAttrCase) && (tagFormatFlags & 0x20))
        options &= ~kFixedAttrCase;
    // The profile's spelling is asked for only where it decides something.
    auto canonicalName = [&]() -> const std::u16string& {
        const auto attr = static_cast<KERNO_ATTR_ID>(id);
        return attr < m_attrSpellings.size() && m_attrSpellings[attr].known ? m_attrSpellings[attr].name
                                                                            : CanonicalAttrName(attr);
    };
    bool recorded = sourceText != nullptr;
    const std::u16string_view src = sourceText ? sourceText : u"";
    if (recorded && name && !(tagFormatFlags & 0x20) && src.size() >= 3 && src[0] == u' ')
    {
        // A source of exactly ' name="' in the profile's spelling says nothing the writer would
        // not write itself. The source tells the name's length; the profile's spelling is
        // compared with the source's first, and the name, in place, only when they agree (a
        // shorter name stops the comparison at its terminator).
        const std::size_t n = src.size() - 3;
        const std::u16string_view spelled = src.substr(1, n);
        if (src[n + 1] == u'=' && src[n + 2] == u'"')
        {
            const std::u16string& c = canonicalName();
            if (c == spelled || ((options & kFixedAttrCase) && EqualsNoCase(c, spelled)))
            {
                std::size_t i = 0;
                while (i < n && spelled[i] == name[i])
                    ++i;
                if (i == n && !name[n])
                    recorded = false;
            }
        }
    }
    std::u16string_view stored = val;
    if (name)
    {
        if (recorded)
        {
            if (options & kFixedAttrCase)
            {
                std::u16string fixed(src);
                std::size_t at = 0;
                while (at < fixed.size() && IsSpace(fixed[at]))
                    ++at;
                std::u16string_view written = name;
                if (StartsNoCase(std::u16string_view(fixed).substr(at), written))
                    fixed.replace(at, written.size(), canonicalName());
                SetProp(m_pending, id, fixed);
            }
            else
                RecordAttrSource(m_pending, id, src);
        }
        if (translated)
            ParseTranslatedValueAttribute(valueText, m_pending);
    }
    else
    {
        if (recorded)
            RecordAttrSource(m_pending, id, src);
        if ((options & kFixedAttrCase) &&
            !(val.size() > 4 && val.substr(0, 2) == u"<%" && val.substr(val.size() - 2) == u"%>"))
            stored = canonicalName();
    }
    if (sourceValue && *sourceValue)
        return AttrList::SetStrings(m_pending->m_attrs, id, stored, sourceValue, true) ? 1 : 0;
    return AttrList::SetString(m_pending->m_attrs, id, stored) ? 1 : 0;
}

BOOL HTMLParserContext::SetStartTagTrailer(const char16_t* text)
{
    if (!m_pending)
        return 0;
    SetProp(m_pending, attrid::START_TAG_TRAILER, text ? text : u"");
    return 1;
}

BOOL HTMLParserContext::CloseStartTag(const char16_t* trailer, BOOL trailerEndsTag, BOOL closeQuote)
{
    if (!m_pending)
        return 0;
    Run* run = m_pending;
    m_pending = nullptr;
    m_pendingName.clear();
    m_inCloseStart = true;
    const std::u16string_view t = trailer ? trailer : u"";
    if (m_rawTag)
    {
        // A tag that cannot be stored as written stays in the page as invalid markup.
        m_rawTag = false;
        // An aborted tag whose last value was never closed gets no closing quote.
        if (m_rawQuote && !(trailerEndsTag && closeQuote))
            m_rawBuffer += m_rawQuote;
        m_rawQuote = 0;
        m_rawBuffer += t;
        std::u16string text = WriteStartTag(run);
        text.pop_back();
        text += m_rawBuffer;
        if (!trailerEndsTag)
            text += u">";
        m_rawBuffer.clear();
        InsertInvalidMarkupRun(text, 10, nullptr, run->GetTagId(), nullptr);
        m_factory.FreeRun(run);
        m_inCloseStart = false;
        return 1;
    }
    const KERNO_TAG_ID tag = run->GetTagId();
    const bool xmlEmpty = run->m_kind == kRunEmptyTag && tag != tagid::LX_BEGINLOCK &&
                          tag != tagid::LX_ENDLOCK && m_docType && m_docType->IsXmlSyntaxDocument() &&
                          ((m_options & kXmlEmptyTrailer) || settings.fixInvalidNesting);
    if (!t.empty() && (!OnlySpace(t) || !xmlEmpty))
        SetProp(run, attrid::START_TAG_TRAILER, t);
    if (xmlEmpty)
    {
        std::u16string have = run->GetProperty(attrid::START_TAG_TRAILER, u"");
        bool selfClosed = !have.empty() && have.back() == u'/';
        if (!selfClosed && !m_docType->IsHtmlDocument() && m_docType->languageKind != 5)
        {
            SetProp(run, attrid::START_TAG_TRAILER, u" /");
            SetProp(run, kTrailerAdded, u"true");
            m_rewritten = true;
            if (settings.warnRewrite && !(m_options & kXmlEmptyTrailer))
                Log(9320, DisplayName(tag, false));
        }
    }
    if (run->m_kind == kRunObject)
        m_host->AnnounceObject(run);
    if (!InsertRun(run, 1))
    {
        if (!run->m_parent)
            m_factory.FreeRun(run);
        m_inCloseStart = false;
        return 1;
    }
    if (run->m_parent && run->m_parent != m_discard.get() && run->IsElement())
    {
        if (tag != tagid::STYLE && !m_host->SkipsStyleData())
        {
            m_host->AttachStyleData(run);
            int positioned = m_host->RunPositioning(run);
            if (positioned == 1)
                SetProp(run, attrid::ABSOLUTELY_POSITIONED, u"1");
            else if (positioned == 2)
                SetProp(run, attrid::RELATIVELY_POSITIONED, u"1");
        }
        static const KERNO_TAG_ID meta = LookupTagId(u"META", false);
        if (tag == meta && !m_fragment && !m_charsetDecided)
        {
            static const std::int64_t httpEquiv = LookupAttrIdNoCase(u"HTTP-EQUIV", true);
            static const std::int64_t content = LookupAttrIdNoCase(u"CONTENT", true);
            static const std::int64_t charset = LookupAttrIdNoCase(u"CHARSET", true);
            const char16_t* equiv = run->GetAttribute(httpEquiv, nullptr);
            if (equiv && EqualsNoCase(equiv, u"Content-Type"))
            {
                m_charsetDecided = true;
                int codePage = m_codePage;
                CString name;
                int found = 0;
                const char16_t* c = run->GetAttribute(content, nullptr);
                if (c && GetCharSetRegistry().CodePageFromContentType(CString(c), name, found))
                    codePage = found;
                else if (const char16_t* cs = run->GetAttribute(charset, nullptr))
                {
                    if (GetCharSetRegistry().CodePageFromContentType(CString(u"charset=") + cs, name, found))
                        codePage = found;
                }
                SwitchCodePage(codePage);
            }
        }
    }
    m_inCloseStart = false;
    return 1;
}

BOOL HTMLParserContext::AbortStartTag(const char16_t* text, BOOL closeQuote)
{
    if (m_rawTag)
        return CloseStartTag(text, 1, closeQuote);
    if (!closeQuote && settings.fixInvalidNesting)
        return 0;
    if (!m_pending)
        return 1;
    Run* run = m_pending;
    m_pending = nullptr;
    m_pendingName.clear();
    // The tag as written so far: its last attribute keeps only the quote it had.
    std::u16string written = WriteStartTag(run);
    written.pop_back(); // ">"
    const char16_t* trailerProp = run->GetProperty(attrid::START_TAG_TRAILER);
    if (!trailerProp || !*trailerProp)
    {
        const AttrTriple* cursor = run->m_attrs.block;
        std::int64_t id = 0, value = 0, source = 0, lastId = 0;
        while (cursor && AttrList::NextTriple(cursor, id, value, source))
            lastId = id;
        const char16_t* form = lastId ? run->GetProperty(lastId) : nullptr;
        bool quoted = form && *form &&
                      (std::u16string_view(form).back() == u'"' || std::u16string_view(form).back() == u'\'');
        if (!form && lastId)
            quoted = true;
        // A value closed by its quote keeps it, unless the tokenizer took that quote back.
        if (quoted && !closeQuote && !m_lastValueUnclosed)
            quoted = false;
        if (quoted && !written.empty())
            written.pop_back();
    }
    written += text ? text : u"";
    Discard(run);
    RunQueueIfAny();
    Run* inv = InsertInvalidMarkupRun(written, closeQuote ? 8 : 9, nullptr, run->GetTagId(), nullptr);
    return inv ? 1 : 0;
}

BOOL HTMLParserContext::EarlyEndOfFile(const char16_t* attributeName)
{
    m_nextValueUnclosed = true;
    m_rewritten = settings.fixInvalidNesting != 0;
    if (settings.fixInvalidNesting && settings.warnRewrite)
        Log(9304, attributeName ? attributeName : u"",
            m_pending ? DisplayName(m_pending->GetTagId(), false) : std::u16string());
    return settings.fixInvalidNesting ? 1 : 0;
}

// ---- text -------------------------------------------------------------------------------

BOOL HTMLParserContext::BeginText()
{
    SettleAbandonedStartTag();
    if (!m_pendingText)
        m_pendingText = m_factory.CreateText(nullptr);
    return m_pendingText ? 1 : 0;
}

char16_t HTMLParserContext::AddChar(char16_t ch)
{
    if (m_pending)
        SettleAbandonedStartTag();
    CopyHeldText();
    m_textBuffer.push_back(ch);
    if (!xmlSyntax && m_textBuffer.size() >= 2047 && !FlushTextBuffer())
        return kEndOfInput;
    return ch;
}

bool HTMLParserContext::FlushTextBuffer()
{
    const std::u16string_view buffered = WaitingText();
    if (buffered.empty())
        return true;
    m_heldText = {};
    RunText* text;
    bool ok;
    if (!m_pendingText)
    {
        // A new run takes the buffer at its exact size, as reserving and inserting below would.
        text = m_factory.CreateTextOfLength(buffered.data(), static_cast<std::int64_t>(buffered.size()));
        m_pendingText = text;
        m_textBuffer.clear();
        ok = text != nullptr;
        if (ok && text->GetLength() > 1024)
            return FlushText() != 0;
        return ok;
    }
    text = static_cast<RunText*>(m_pendingText);
    if (text && text->GetLength() == 0)
        text->ReserveExactCapacity(static_cast<std::int64_t>(buffered.size()));
    ok = text && text->InsertText(text->GetLength(), buffered.data(),
                                  static_cast<std::int64_t>(buffered.size())) >= 0;
    m_textBuffer.clear();
    if (ok && text->GetLength() > 1024)
        return FlushText() != 0;
    return ok;
}

// InsertRun's first step for a text, without its questions about elements: a text allowed where
// it stands, with no queue waiting, is only linked there. Inline in its callers below.
inline bool HTMLParserContext::LinkAllowedText(Run* run)
{
    if (xmlSyntax || QueueWaits() || !m_checker->IsChildAllowed(GetRunContentTagId(run)))
        return false;
    RunList::AppendChild(m_insertion, run);
    return true;
}

BOOL HTMLParserContext::FlushText()
{
    // Most tags follow no text: nothing to write out.
    if (m_flushing || (!m_pendingText && m_heldText.empty() && m_textBuffer.empty()))
        return 1;
    Run* run;
    if (!m_pendingText)
    {
        // Waiting units alone (never none here) become their run at once: FlushTextBuffer would
        // only leave it pending for the lines below to take back.
        const std::u16string_view buffered = WaitingText();
        run = m_factory.CreateTextOfLength(buffered.data(), static_cast<std::int64_t>(buffered.size()));
        m_heldText = {};
        m_textBuffer.clear();
        if (!run)
            return 0;
    }
    else
    {
        if (!FlushTextBuffer())
            return 0;
        run = m_pendingText;
        m_pendingText = nullptr;
        if (!run)
            return 1;
        if (static_cast<RunText*>(run)->GetLength() == 0)
        {
            m_factory.FreeRun(run);
            return 1;
        }
    }
    std::u16string_view view = static_cast<RunText*>(run)->GetTextView();
    // The text's own test first: it spares most texts the question about the context. Script
    // and raw text in one flag test, as IsScriptTextContent and IsRawTextContent read them (the
    // XML context, which reads raw text otherwise, writes its texts out itself).
    if ((m_checker->CurrentFlags() & (tagflag::CharacterData | tagflag::ScriptData)) ||
        (view.size() > 3 && view.front() == u'#' && view.back() == u'#' && InServerExpressionContext()))
        SetRecurringProp(run, kEmitWithoutEncoding, u"1");
    m_flushing = true;
    if (QueueWaits() && run->IsWhiteSpaceText())
    {
        QueueRun(run);
        m_flushing = false;
        return 1;
    }
    RunQueueIfAny();
    if (!LinkAllowedText(run) && !InsertRun(run, 1) && !run->m_parent)
        m_factory.FreeRun(run);
    m_flushing = false;
    return 1;
}

BOOL HTMLParserContext::AddEntityText(const char16_t* text, const char16_t* entitySource, int length)
{
    SettleAbandonedStartTag();
    if (!FlushText())
        return 0;
    const char16_t* t = text ? text : u"";
    std::int64_t n = length >= 1 ? length : static_cast<std::int64_t>(std::char_traits<char16_t>::length(t));
    RunText* run = m_factory.CreateTextOfLength(t, n);
    if (!run)
        return 0;
    SetRecurringProp(run, attrid::TEXT_ENTITY_NAME, entitySource ? entitySource : u"");
    run->m_tagId = kTextEntity;
    int placed = LinkAllowedText(run) ? 1 : InsertRun(run, 1);
    if (!placed && !run->m_parent)
        m_factory.FreeRun(run);
    if (!placed)
        return 0;
    // The text after the entity gets its run when it comes (FlushTextBuffer): made now, it
    // would be freed unused whenever a tag follows.
    SettleAbandonedStartTag();
    return 1;
}

// ---- processing instructions and CDATA -------------------------------------------------------

bool HTMLParserContext::InsertDirectiveOrQueue(Run* run)
{
    if (QueueWaits())
    {
        QueueRun(run);
        return true;
    }
    if (!InsertRun(run, 1))
    {
        if (!run->m_parent)
            m_factory.FreeRun(run);
        return false;
    }
    return true;
}

BOOL HTMLParserContext::AddProcessingInstruction(const char16_t* text)
{
    SettleAbandonedStartTag();
    std::u16string_view t = text ? text : u"";
    if (StartsNoCase(t, u"xml") && (t.size() == 3 || IsSpace(t[3])) && !m_body && m_insertion &&
        !m_insertion->m_parent)
    {
        xmlSyntax = 1;
        InstallReader();
    }
    RunDirective* run = m_factory.CreateDirective();
    if (!run)
        return 0;
    run->m_tagId = 2;
    run->SetText(t);
    return InsertDirectiveOrQueue(run) ? 1 : 1;
}

BOOL HTMLParserContext::BeginCData()
{
    SettleAbandonedStartTag();
    if (!BeginStartTag(u"XMLCDATA"))
        return 0;
    SetProp(m_pending, kXmlCDataTag, u"1");
    return EndStartTag(u"");
}

BOOL HTMLParserContext::EndCData()
{
    m_lastInvalidEnd = nullptr;
    BeginEndTag(u"XMLCDATA");
    EndEndTag(u"");
    if (m_lastInvalidEnd)
    {
        auto* inv = static_cast<RunInvalidMarkup*>(m_lastInvalidEnd);
        inv->SetText(u"]]>");
        inv->SetDisplayText(u"]]>");
    }
    return 1;
}

// ---- directives ---------------------------------------------------------------------------

int HTMLParserContext::BeginCommentElement(const std::u16string& rest, const std::u16string& head,
                                           KERNO_TAG_ID element, const char16_t* closing,
                                           const char16_t* attribute)
{
    const char16_t* name = GetTagName(element);
    if (!BeginStartTag(name))
        return 0;
    SetProp(m_pending, attrid::ORIG_START_TAG_NAME, head);
    std::size_t pos = 0;
    std::u16string source, pairName, value;
    if (attribute)
    {
        std::size_t before = pos;
        if (ParseQuotedPair(rest, pos, source, pairName, value))
            SetAttribute(attribute, value.c_str(), source.c_str(), nullptr);
        else
            pos = before;
    }
    else
    {
        while (ParseQuotedPair(rest, pos, source, pairName, value))
        {
            std::u16string decoded;
            if (m_tokenizer)
                m_tokenizer->DecodeEntities(value.c_str(), decoded);
            else
            {
                decoded = value;
                const std::pair<const char16_t*, char16_t> kBasic[] = {
                    {u"&lt;", u'<'}, {u"&gt;", u'>'}, {u"&quot;", u'"'}, {u"&amp;", u'&'}};
                for (const auto& [entity, ch] : kBasic)
                    for (std::size_t at = decoded.find(entity); at != std::u16string::npos;
                         at = decoded.find(entity, at + 1))
                        decoded.replace(at, std::char_traits<char16_t>::length(entity), 1, ch);
            }
            const char16_t* attrName = pairName.empty() ? nullptr : pairName.c_str();
            if (decoded != value)
                SetAttribute(attrName, decoded.c_str(), source.c_str(), value.c_str());
            else
                SetAttribute(attrName, value.c_str(), source.c_str(), nullptr);
        }
    }
    if (closing)
    {
        SetProp(m_pending, kGenObjSubruns, u"1");
        SetProp(m_pending, attrid::ORIG_END_TAG_NAME, u"!-- " + std::u16string(closing));
        SetProp(m_pending, attrid::END_TAG_TRAILER, u" --");
    }
    return EndStartTag(rest.substr(pos).c_str());
}

int HTMLParserContext::EndCommentElement(const std::u16string& rest, const std::u16string& head,
                                         KERNO_TAG_ID element)
{
    BeginEndTag(GetTagName(element));
    m_pendingEndWritten = head;
    return EndEndTag(rest.c_str());
}

// The comment's text is read as the attributes of an IMG start tag.
int HTMLParserContext::BeginCustomObject(const std::u16string& rest, const std::u16string& head)
{
    std::size_t keep = rest.size();
    while (keep > 0 && rest[keep - 1] == u'-')
        --keep;
    while (keep > 0 && IsSpace(rest[keep - 1]))
        --keep;
    std::u16string text = u"<img" + rest.substr(0, keep) + u">";
    RunList scratch;
    HTMLParserContext inner(m_profile, &m_table, m_codec, m_factory, m_host, m_serverModelFlag, m_docType,
                            nullptr);
    inner.settings = settings;
    int result = inner.ParseTextEx(text.c_str(), static_cast<int>(text.size()), &scratch, tagid::BODY,
                                   m_flags, m_options, true, false, false);
    int answer = 0;
    Run* only = Run::PlainFirstChild(&scratch);
    if (result >= 0 && only && !Run::PlainNextSibling(only) && only->IsElement() &&
        BeginStartTag(GetTagName(tagid::CUSTOMOBJ)))
    {
        AttrList::Merge(m_pending->m_attrs, only->m_attrs);
        PairEntry* cursor = only->m_props.list;
        std::int64_t key = 0, atom = 0;
        while (TranslatedValueList::NextPair(cursor, key, atom))
            if ((key >= 2 && key <= 378) || key >= 0x10000)
                SetProp(m_pending, key, GetTranslatedAtomString(atom, u""));
        SetProp(m_pending, attrid::ORIG_START_TAG_NAME, head);
        SetProp(m_pending, attrid::ORIG_END_TAG_NAME, u"!-- #EndCustomObject");
        SetProp(m_pending, attrid::END_TAG_TRAILER, u" --");
        answer = EndStartTag(rest.substr(keep).c_str());
    }
    m_factory.FreeChildren(&scratch);
    return answer;
}

BOOL HTMLParserContext::AddDirective(int kind, const char16_t* text, int length, BOOL unclosed)
{
    using namespace std::string_view_literals;
    SettleAbandonedStartTag();
    // The caller's text stays put for the call: read in place, copied only where kept.
    const std::u16string_view t(text ? text : u"", text ? static_cast<std::size_t>(std::max(length, 0)) : 0);
    // A comment's text starts with "-", which starts none of the declarations looked for here.
    const bool mayDeclare = t.empty() || t[0] != u'-';
    bool xmlDeclaration = mayDeclare && (StartsNoCase(t, u"<?xml") || StartsNoCase(t, u"xml"));
    if (mayDeclare && !m_sawPhpXmlEcho && (StartsNoCase(t, u"<?php") || StartsNoCase(t, u"php")))
    {
        for (std::size_t at = FindNoCase(t, u"echo"); at != std::u16string_view::npos;
             at = FindNoCase(t.substr(at + 4), u"echo") == std::u16string_view::npos
                      ? std::u16string_view::npos
                      : at + 4 + FindNoCase(t.substr(at + 4), u"echo"))
        {
            std::size_t p = at + 4;
            while (p < t.size() && !IsSpace(t[p]))
                ++p;
            while (p < t.size() && IsSpace(t[p]))
                ++p;
            if (StartsNoCase(t.substr(p), u"\"<?xml"))
            {
                m_sawPhpXmlEcho = true;
                xmlDeclaration = true;
                break;
            }
        }
    }
    if (mayDeclare && StartsNoCase(t, u"DOCTYPE") && !xmlDeclaration)
    {
        if (m_docType && (settings.fixInvalidNesting || FindNoCase(t, u"html") != std::u16string_view::npos))
        {
            CString declaration(std::u16string(t).c_str());
            DeclarationProfileRef profile = FindDeclarationProfileForText(declaration);
            if (!profile)
            {
                auto made = std::make_shared<DocumentTypeDeclarationProfile>();
                if (made->InitFromDeclaration(declaration))
                    profile = made;
            }
            if (profile)
            {
                if (IsHtmlRootedProfile(profile.get()) && m_docType->languageKind != 5 &&
                    m_docType->languageKind != 6 && !m_docType->IsExtensionDocument())
                    m_docType->SetLanguageKind(0);
                m_docType->SetDeclarationProfile(profile);
            }
        }
        m_sawDoctype = true;
    }
    else if (xmlDeclaration && !m_fragment && !m_charsetDecided &&
             FindNoCase(t, u"encoding") != std::u16string_view::npos)
    {
        CString name;
        int codePage = 0;
        if (FindEncodingInXmlDeclaration(CString(std::u16string(t).c_str()), name, codePage))
        {
            m_charsetDecided = true;
            SwitchCodePage(codePage);
        }
    }

    if (kind == 0)
    {
        std::size_t p = 0;
        while (p < t.size() && (t[p] == u'-' || IsSpace(t[p])))
            ++p;
        std::size_t keyStart = p;
        if (p < t.size() && t[p] == u'#')
            ++p;
        while (p < t.size() && ((t[p] >= u'a' && t[p] <= u'z') || (t[p] >= u'A' && t[p] <= u'Z') ||
                                (t[p] >= u'0' && t[p] <= u'9')))
            ++p;
        const std::u16string_view keyword = t.substr(keyStart, p - keyStart);
        // Only the comments the program reads need the head and the rest as strings.
        auto head = [&] { return u"!" + std::u16string(t.substr(0, p)); };
        auto rest = [&] { return std::u16string(t.substr(p)); };
        const std::u16string_view bare = !keyword.empty() && keyword[0] == u'#' ? keyword.substr(1) : keyword;
        int handled = 0;
        bool matched = false;
        if (EqualsNoCase(keyword, u"#BeginLibraryItem"sv))
        {
            matched = true;
            handled = BeginCommentElement(rest(), head(), tagid::LIBITEM, u"#EndLibraryItem", u"SRC");
        }
        else if (EqualsNoCase(keyword, u"#EndLibraryItem"sv))
        {
            matched = true;
            handled = EndCommentElement(rest(), head(), tagid::LIBITEM);
        }
        else if (EqualsNoCase(keyword, u"#BeginCustomObject"sv))
        {
            matched = true;
            handled = BeginCustomObject(rest(), head());
        }
        else if (EqualsNoCase(keyword, u"#EndCustomObject"sv))
        {
            matched = true;
            handled = EndCommentElement(rest(), head(), tagid::CUSTOMOBJ);
        }
        else if (EqualsNoCase(keyword, u"Quellor"sv))
        {
            matched = true;
            if (BeginStartTag(GetTagName(282)))
            {
                SetProp(m_pending, attrid::ORIG_START_TAG_NAME, head());
                SetProp(m_pending, attrid::ORIG_END_TAG_NAME, u"!-- EndQuellor");
                SetProp(m_pending, attrid::END_TAG_TRAILER, u" --");
                handled = EndStartTag(rest().c_str());
            }
        }
        else if (EqualsNoCase(keyword, u"EndQuellor"sv))
        {
            matched = true;
            handled = EndCommentElement(rest(), head(), 282);
        }
        else if (EqualsNoCase(keyword, u"ZVLayoutEmptyCell"sv))
        {
            if (m_insertion->IsTagRun() &&
                (m_insertion->GetTagId() == tagid::TD || m_insertion->GetTagId() == tagid::TH))
            {
                SetProp(m_insertion, kLayoutCell, u"1");
                RemoveProp(m_insertion, attrid::PARA_COLLAPSIBLE);
                return 1;
            }
        }
        else if (EqualsNoCase(keyword, u"ZVLayoutDefaultTable"sv) ||
                 EqualsNoCase(keyword, u"ZVLayoutTable"sv))
        {
            if (m_insertion->IsTagRun() && m_insertion->GetTagId() == tagid::TABLE)
                SetProp(m_insertion, kLayoutTable, u"1");
        }
        else if (keyword.size() >= kShortestCommentElementName)
        {
            for (std::size_t i = 0; i < std::size(kCommentElements); ++i)
            {
                const CommentElement& c = kCommentElements[i];
                const CommentElementNames& names = kCommentElementNames[i];
                bool opening =
                    c.acceptHash ? EqualsNoCase(bare, names.opening) : EqualsNoCase(keyword, names.opening);
                bool closing = c.closing && (c.acceptHash ? EqualsNoCase(bare, names.closing)
                                                          : EqualsNoCase(keyword, names.closing));
                if (!opening && !closing)
                    continue;
                matched = true;
                KERNO_TAG_ID element = LookupTagId(c.element, true);
                handled = opening ? BeginCommentElement(rest(), head(), element, c.closing, c.attribute)
                                  : EndCommentElement(rest(), head(), element);
                break;
            }
        }
        (void)matched;
        if (handled)
            return 1;
    }

    RunDirective* run = m_factory.CreateDirective();
    if (!run)
        return 0;
    run->m_tagId = static_cast<std::uint16_t>(kind);
    run->SetText(t);
    if (run->GetText().size() != t.size())
    {
        m_factory.FreeRun(run);
        return 0;
    }
    if (unclosed)
    {
        SetProp(run, kUnclosedDirective, u"1");
        if (settings.fixInvalidNesting && settings.warnRewrite)
            Log(9319);
    }
    if (!InsertDirectiveOrQueue(run))
        return 1;
    // Conditional comments.
    if (const ConditionalCommentMark mark = ClassifyConditionalDirective(t); mark != kNotConditional)
    {
        SetProp(run, mark, u"1");
        m_host->SetHasConditionalComments();
    }
    return 1;
}
