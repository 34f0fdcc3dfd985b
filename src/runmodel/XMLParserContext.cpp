#include "runmodel/XMLParserContext.h"

#include "foundation/DocumentEncodings.h"
#include "foundation/U16Bridge.h"
#include "foundation/ZVFileWrapper.h"
#include "runmodel/EntityCodec.h"
#include "runmodel/HTMLParser.h"
#include "runmodel/IntlStringsParserContext.h"
#include "runmodel/Run.h"
#include "runmodel/RunFactory.h"
#include "runmodel/RunModelIds.h"
#include "runmodel/TagIds.h"

namespace
{
constexpr std::int64_t kEmitWithoutEncoding = 383;
constexpr std::int64_t kUnclosedDirective = 404;
constexpr std::uint16_t kContentModelAny = 283;
// The first pass marks the place of the DOCTYPE with an empty text run of this subtype; it holds
// no text of the page.
constexpr std::uint16_t kTextDoctypePlaceholder = 3;

std::int64_t EntityInternalKey()
{
    static const std::int64_t key = LookupAttrId(u"{TEXT-ENTITY-INTERNAL}", false, true);
    return key;
}

bool IsEntityRun(const Run* run)
{
    return run && run->IsTextRun() && run->GetTagId() == kTextEntity;
}

bool IsDoctypePlaceholder(const Run* run)
{
    return run && run->IsTextRun() && run->GetTagId() == kTextDoctypePlaceholder &&
           static_cast<const RunText*>(run)->GetLength() == 0;
}

bool IsPlainTextRun(const Run* run)
{
    return run && run->IsTextRun() && run->GetTagId() != kTextEntity && !IsDoctypePlaceholder(run);
}

bool IsElementRun(const Run* run)
{
    return run && (run->m_kind == kRunTag || run->m_kind == kRunEmptyTag);
}

// A processing instruction's text without its "<?" and "?>" when it was handed over with them.
std::u16string_view StripInstructionDelimiters(std::u16string_view text)
{
    if (text.substr(0, 2) != u"<?")
        return text;
    text.remove_prefix(2);
    if (const std::size_t end = text.find(u"?>"); end != std::u16string_view::npos)
        text = text.substr(0, end);
    return text;
}
} // namespace

XMLParserContext::XMLParserContext(IHTMLParseNameProfile* profile, TagInfoTable* table, EntityCodec* codec,
                                   IKernoRunFactory& factory, IHTMLParseHost* host, int serverModelFlag,
                                   DocTypeContext* docType, IKernoDoc* document)
    : HTMLParserContext(profile, table, codec, factory, host, serverModelFlag, docType, document),
      m_runFactory(factory), m_entityCodec(codec)
{
    xmlSyntax = 1;
    acceptUnclosedPI = 1;
}

XMLParserContext::~XMLParserContext()
{
    m_openElements.Free();
    if (m_pendingRun && !m_pendingRun->m_parent)
        m_runFactory.FreeRun(m_pendingRun);
}

KERNO_TAG_ID XMLParserContext::XmlCDataTagId()
{
    static const KERNO_TAG_ID id = LookupTagId(u"XMLCDATA", false);
    return id;
}

bool XMLParserContext::MatchesEntityRun(const Run* run, const char16_t* reference,
                                        bool* needsSemicolonAllowance)
{
    if (needsSemicolonAllowance)
        *needsSemicolonAllowance = false;
    if (!IsEntityRun(run) || !reference)
        return false;
    const char16_t* name = run->GetProperty(attrid::TEXT_ENTITY_NAME);
    if (!name)
        return false;
    std::u16string_view a(name), b(reference);
    if (!a.empty() && a.front() == u'&')
        a.remove_prefix(1);
    if (!b.empty() && b.front() == u'&')
        b.remove_prefix(1);
    if (a == b)
        return true;
    const bool allowed = (a.size() == b.size() + 1 && a.back() == u';' && a.substr(0, b.size()) == b) ||
                         (b.size() == a.size() + 1 && b.back() == u';' && b.substr(0, a.size()) == a);
    if (allowed && needsSemicolonAllowance)
        *needsSemicolonAllowance = true;
    return allowed;
}

// ---- entry points ------------------------------------------------------------------------

int XMLParserContext::ParseText(const char16_t* text, int length, RunList* target, unsigned parseFlags,
                                unsigned options)
{
    m_parseFlags = parseFlags;
    if (!SetTextSource(text, length))
        return kNoSource;
    return BeginParse(target, options);
}

int XMLParserContext::ParseReader(ZVFileWrapper& reader, RunList* target, unsigned parseFlags,
                                  unsigned options)
{
    if (!reader.GetFile())
        return kNoSource;
    CString text;
    if (reader.ReadAllText(text) < 0)
        return kNoSource;
    return ParseText(text.GetString(), text.GetLength(), target, parseFlags, options);
}

// The options of an HTML parse have no part in the walk.
int XMLParserContext::BeginParse(RunList* target, unsigned)
{
    if (!target || target->m_kind < kRunList || !Run::GetFirstChild(target))
        return kUnusableTarget;
    m_documentCodePage = 65001;
    m_declaredCodePage = -1;
    m_declarationExamined = false;
    m_sawDirective = false;
    m_buffer.clear();
    m_buffer.reserve(512);
    if (m_pendingRun && !m_pendingRun->m_parent)
        m_runFactory.FreeRun(m_pendingRun);
    m_pendingRun = nullptr;
    m_walkRoot = target;
    m_current = target;
    m_openElements.Clear();
    m_elementEnded = m_movedOnce = m_suspended = m_rawAttributes = m_entityMatched = m_inStartTag = false;
    m_rawAttributeText.clear();
    m_elementsMatched = m_directivesMatched = 0;
    m_closedByEndTag = nullptr;

    const unsigned tokenizerOptions =
        m_parseFlags & (HTMLParser::LockAwareDeclarations | HTMLParser::NoLockEndInScript);
    int status = 0;
    if (m_parseFlags & kParseIntlStrings)
    {
        IntlStringsParserContext wrapper(this);
        HTMLParser tokenizer(&wrapper, tokenizerOptions);
        status = tokenizer.Parse();
    }
    else
    {
        HTMLParser tokenizer(this, tokenizerOptions);
        status = tokenizer.Parse();
    }
    return status < 0 ? status : 0;
}

// ---- the walk ----------------------------------------------------------------------------

void XMLParserContext::Advance()
{
    m_movedOnce = true;
    Run* run = m_current;
    if (!run)
        return;
    if (!m_elementEnded && run->IsListRun() && Run::GetFirstChild(run))
    {
        m_current = Run::GetFirstChild(run);
        return;
    }
    // The walk never leaves the run it was given: once past its last child it stays there.
    if (run == m_walkRoot)
    {
        m_elementEnded = true;
        return;
    }
    if (Run* next = Run::GetNextSibling(run))
    {
        m_current = next;
        m_elementEnded = false;
        return;
    }
    m_current = Run::GetParent(run);
    if (m_current == m_walkRoot)
        m_elementEnded = true;
}

bool XMLParserContext::IsInnermostOpen(const Run* run) const
{
    return run && m_openElements.Top() == run;
}

bool XMLParserContext::IsEntered(const Run* run) const
{
    if (!run || !run->IsListRun() || m_elementEnded)
        return false;
    return IsInnermostOpen(run) || (run == m_walkRoot && !m_movedOnce);
}

Run* XMLParserContext::NextCandidate() const
{
    if (!m_current)
        return nullptr;
    if (IsEntered(m_current))
        return Run::GetFirstChild(m_current);
    if (m_current == m_walkRoot)
        return nullptr;
    return Run::GetNextSibling(m_current);
}

void XMLParserContext::InsertAtWalk(Run* run)
{
    if (IsEntered(m_current))
        RunList::InsertFirstChild(static_cast<RunList*>(m_current), run);
    else if (m_current == m_walkRoot)
        RunList::AppendChild(m_walkRoot, run);
    else
        RunList::InsertChildAfter(Run::GetParent(m_current), run, m_current);
    m_current = run;
    m_elementEnded = false;
    m_movedOnce = true;
}

void XMLParserContext::SetProp(Run* run, std::int64_t key, std::u16string_view value)
{
    SetTranslatedValueString(run->m_props, key, value);
}

// ---- queries -------------------------------------------------------------------------------

BOOL XMLParserContext::IsRawTextContent()
{
    if (!m_current)
        return 0;
    if (IsInnermostOpen(m_current) && m_current->IsTagRun() && m_current->GetTagId() == XmlCDataTagId())
        return 1;
    return m_current->IsTextRun() && m_current->HasProperty(kEmitWithoutEncoding) ? 1 : 0;
}

BOOL XMLParserContext::HasEntityForChar(char16_t ch)
{
    return m_entityCodec && m_entityCodec->GetEntityForChar(ch) && !IsRawTextContent() ? 1 : 0;
}

BOOL XMLParserContext::MapCharCode(unsigned, char16_t* ch)
{
    if (ch)
        *ch = 0;
    return 0;
}

BOOL XMLParserContext::LookupEntity(const char16_t* name, char16_t* ch, const char16_t** extra)
{
    if (m_suspended || m_inStartTag)
        return HTMLParserContext::LookupEntity(name, ch, extra);
    if (ch)
        *ch = 0;
    if (extra)
        *extra = nullptr;
    if (!FlushText())
        return 0;
    if (!m_current)
        return 0;
    // Only an entity run for this very reference is taken: any other would leave the
    // tokenizer's placeholder character in the page.
    Run* candidate = NextCandidate();
    if (candidate && !candidate->HasProperty(EntityInternalKey()) &&
        MatchesEntityRun(candidate, name, nullptr))
    {
        m_current = candidate;
        m_elementEnded = false;
        m_movedOnce = true;
        m_entityMatched = true;
        if (extra)
            *extra = name;
        if (ch)
            *ch = 1;
        return 1;
    }
    return HTMLParserContext::LookupEntity(name, ch, extra);
}

// ---- elements ------------------------------------------------------------------------------

BOOL XMLParserContext::BeginStartTag(const char16_t*)
{
    if (m_suspended)
        return 1;
    m_entityMatched = false;
    m_rawAttributes = false;
    m_rawAttributeText.clear();
    m_tagTrailer.clear();
    Advance();
    m_elementEnded = false;
    m_inStartTag = true;
    // A start tag the tree has no element for: the two readings disagree from here on.
    if (!IsElementRun(m_current) || m_current == m_walkRoot)
        return 0;
    ++m_elementsMatched;
    if (m_current->IsTagRun())
        m_openElements.Push(m_current);
    return 1;
}

BOOL XMLParserContext::BeginEndTag(const char16_t*)
{
    if (m_suspended)
        return 1;
    m_entityMatched = false;
    m_elementEnded = true;
    m_closedByEndTag = nullptr;
    // The end tag closes the innermost open element, wherever the walk stands inside it.
    Run* top = m_openElements.Top();
    if (top && top->GetTagId() != XmlCDataTagId())
    {
        m_current = m_closedByEndTag = top;
        m_openElements.Pop();
        return 1;
    }
    if (!(m_current && m_current->IsTagRun() && IsInnermostOpen(m_current)))
        Advance();
    if (m_current && m_current->IsTagRun() && IsInnermostOpen(m_current))
        m_openElements.Pop();
    return 1;
}

BOOL XMLParserContext::EndEndTag(const char16_t* trailer)
{
    if (m_suspended || !trailer || !*trailer)
        return 1;
    // Only on the element the end tag closed: any other run would gain text the page lacks.
    if (m_closedByEndTag && m_closedByEndTag == m_current)
        SetProp(m_current, attrid::END_TAG_TRAILER, trailer);
    m_closedByEndTag = nullptr;
    return 1;
}

BOOL XMLParserContext::SetAttribute(const char16_t* name, const char16_t* value, const char16_t* sourceText,
                                    const char16_t* sourceValue)
{
    if (m_suspended)
        return 1;
    if (!IsElementRun(m_current))
        return 0;
    const std::int64_t id = name ? static_cast<std::int64_t>(LookupAttrId(name, true, true)) : 0;
    if (id > 0 && FindAttrValue(id, kNoAtom, m_current->m_attrs.block) != kNoAtom)
        m_rawAttributes = true;
    if (!m_rawAttributes)
    {
        if (id <= 0)
            return 1;
        if (sourceText)
            SetProp(m_current, id, sourceText);
        const std::u16string_view v = value ? value : u"";
        if (sourceValue && *sourceValue)
            return AttrList::SetStrings(m_current->m_attrs, id, v, sourceValue, true) ? 1 : 0;
        return AttrList::SetString(m_current->m_attrs, id, v) ? 1 : 0;
    }
    const std::u16string_view src = sourceText ? sourceText : u"";
    m_rawAttributeText += src;
    if (!name)
        return 1;
    m_rawAttributeText += sourceValue && *sourceValue ? sourceValue : (value ? value : u"");
    if (!src.empty() && (src.back() == u'"' || src.back() == u'\''))
        m_rawAttributeText += src.back();
    return 1;
}

BOOL XMLParserContext::SetStartTagTrailer(const char16_t* text)
{
    if (m_suspended)
        return 1;
    if (!m_current)
        return 0;
    m_tagTrailer = text ? text : u"";
    SetProp(m_current, attrid::START_TAG_TRAILER, m_tagTrailer);
    return 1;
}

BOOL XMLParserContext::CloseStartTag(const char16_t* trailer, BOOL, BOOL closeQuote)
{
    if (m_suspended)
        return 1;
    m_inStartTag = false;
    if (!m_current)
        return 0;
    const std::u16string_view t = trailer ? trailer : u"";
    if (m_rawAttributes)
    {
        if (closeQuote && !m_rawAttributeText.empty() &&
            (m_rawAttributeText.back() == u'"' || m_rawAttributeText.back() == u'\''))
            m_rawAttributeText.pop_back();
        m_rawAttributeText += t;
        SetProp(m_current, attrid::START_TAG_TRAILER, m_rawAttributeText);
        m_tagTrailer = m_rawAttributeText;
        m_rawAttributes = false;
        m_rawAttributeText.clear();
        MatchElementForm();
        return 1;
    }
    if (!t.empty())
    {
        if (!IsElementRun(m_current))
            return 0;
        SetProp(m_current, attrid::START_TAG_TRAILER, t);
        m_tagTrailer = t;
    }
    MatchElementForm();
    return 1;
}

void XMLParserContext::MatchElementForm()
{
    if (!IsElementRun(m_current) || m_current == m_walkRoot)
        return;
    // The trailer may also have come through SetStartTagTrailer.
    std::u16string_view trailer = m_tagTrailer;
    while (!trailer.empty() && (trailer.back() == u' ' || trailer.back() == u'\t' ||
                                trailer.back() == u'\n' || trailer.back() == u'\r'))
        trailer.remove_suffix(1);
    const bool selfClosed = !trailer.empty() && trailer.back() == u'/';
    if (selfClosed && m_current->IsTagRun())
    {
        // "<a/>" has no end tag: the element the start tag entered ends with it. The validating
        // reader reports it as a start and an end, so the first pass made a tag run; an empty
        // element is an empty-tag run, as the HTML parser makes it.
        if (!IsInnermostOpen(m_current))
            return;
        m_openElements.Pop();
        m_elementEnded = true;
        if (!Run::GetFirstChild(m_current))
            m_current = ReplaceElementRun(m_current, true);
        return;
    }
    if (!selfClosed && m_current->m_kind == kRunEmptyTag)
    {
        // "<a></a>" read as an empty element: its end tag must find it open.
        m_current = ReplaceElementRun(m_current, false);
        m_openElements.Push(m_current);
        m_elementEnded = false;
    }
}

Run* XMLParserContext::ReplaceElementRun(Run* run, bool empty)
{
    RunList* parent = Run::GetParent(run);
    Run* replacement =
        empty ? static_cast<Run*>(
                    m_runFactory.CreateEmptyTag(run->m_tagId, &run->m_attrs, &run->m_props, false))
              : static_cast<Run*>(m_runFactory.CreateTag(run->m_tagId, &run->m_attrs, &run->m_props));
    if (!replacement || !parent)
    {
        if (replacement)
            m_runFactory.FreeRun(replacement);
        return run;
    }
    RunList::InsertChildAfter(parent, replacement, run);
    Run::Unlink(run);
    m_runFactory.FreeRun(run);
    return replacement;
}

BOOL XMLParserContext::BeginCData()
{
    if (m_suspended)
        return 1;
    m_entityMatched = false;
    Advance();
    m_elementEnded = false;
    if (m_current && m_current->IsTagRun() && m_current->GetTagId() == XmlCDataTagId() &&
        m_current != m_walkRoot)
        m_openElements.Push(m_current);
    return 1;
}

BOOL XMLParserContext::EndCData()
{
    if (m_suspended)
        return 1;
    m_entityMatched = false;
    m_elementEnded = true;
    Run* top = m_openElements.Top();
    if (top && top->GetTagId() == XmlCDataTagId())
    {
        m_current = top;
        m_openElements.Pop();
        return 1;
    }
    Advance();
    return 1;
}

void XMLParserContext::Reserved28()
{
    if (m_suspended)
        return;
    if (!m_current)
        return;
    m_rawAttributes = false;
    m_rawAttributeText.clear();
    m_tagTrailer.clear();
    Advance();
    m_elementEnded = false;
    if (m_current && m_current->IsTagRun() && m_current != m_walkRoot)
        m_openElements.Push(m_current);
    m_suspended = true;
}

void XMLParserContext::Reserved29()
{
    m_suspended = false;
    if (!m_current)
        return;
    if (!m_current->IsTagRun())
    {
        CloseStartTag(u"/", 0, 0);
        return;
    }
    CloseStartTag(nullptr, 0, 0);
    XMLParserContext::BeginEndTag(nullptr);
}

BOOL XMLParserContext::EndOfInput()
{
    m_elementEnded = false;
    return 1;
}

// ---- text ----------------------------------------------------------------------------------

BOOL XMLParserContext::BeginText()
{
    if (m_suspended)
        return 1;
    if (!m_pendingRun)
        m_pendingRun = m_runFactory.CreateText(nullptr);
    return m_pendingRun ? 1 : 0;
}

char16_t XMLParserContext::AddChar(char16_t ch)
{
    if (!m_suspended)
        m_buffer.push_back(ch);
    return ch;
}

bool XMLParserContext::FlushTextBuffer()
{
    if (m_buffer.empty())
        return true;
    if (!m_pendingRun)
        m_pendingRun = m_runFactory.CreateText(nullptr);
    RunText* text = AsRunText(m_pendingRun);
    const bool ok = text && text->InsertText(text->GetLength(), m_buffer.data(),
                                             static_cast<std::int64_t>(m_buffer.size())) >= 0;
    m_buffer.clear();
    return ok;
}

BOOL XMLParserContext::FlushText()
{
    if (m_suspended)
        return 1;
    if (!FlushTextBuffer())
        return 0;
    Run* run = m_pendingRun;
    m_pendingRun = nullptr;
    if (!run)
        return 1;
    if (IsRawTextContent() || IsScriptTextContent())
        SetProp(run, kEmitWithoutEncoding, u"1");
    if (AsRunText(run)->GetLength() == 0)
    {
        m_runFactory.FreeRun(run);
        return 1;
    }
    m_entityMatched = false;
    return MergeRun(run) ? 1 : 0;
}

bool XMLParserContext::MergeRun(Run* run)
{
    RunText* incoming = AsRunText(run);
    Run* c = m_current;
    if (!c || !incoming)
    {
        m_runFactory.FreeRun(run);
        return true;
    }
    const bool incomingIsEntity = IsEntityRun(run);
    // More text for the text run the walk stands on: the tokenizer handed one text over in parts.
    if (IsPlainTextRun(c) && !incomingIsEntity && !IsEntered(c))
    {
        RunText* target = AsRunText(c);
        target->InsertText(target->GetLength(), incoming->GetTextView().data(), incoming->GetLength());
        m_runFactory.FreeRun(run);
        return true;
    }
    Run* t = NextCandidate();
    const bool takesText =
        t && t->IsTextRun() &&
        (IsPlainTextRun(t) ||
         (incomingIsEntity && MatchesEntityRun(t, incoming->GetProperty(attrid::TEXT_ENTITY_NAME), nullptr)));
    if (takesText)
    {
        RunText* target = AsRunText(t);
        const std::u16string_view now = target->GetTextView();
        const std::u16string_view text = incoming->GetTextView();
        if (now.empty() || (!zv::EqualsNoCase(now, text) && !IsRawTextContent()))
        {
            target->DeleteText(0);
            target->InsertText(0, text.data(), static_cast<std::int64_t>(text.size()));
        }
        if (incomingIsEntity)
        {
            target->m_tagId = kTextEntity;
            TranslatedValueList::Merge(target->m_props, incoming->m_props);
        }
        m_runFactory.FreeRun(run);
        m_current = t;
        m_elementEnded = false;
        m_movedOnce = true;
        return true;
    }
    InsertAtWalk(run);
    return true;
}

BOOL XMLParserContext::AddEntityText(const char16_t* text, const char16_t* entitySource, int length)
{
    if (m_suspended)
        return 1;
    const bool matchedByLookup = m_entityMatched;
    if (!FlushText())
        return 0;
    Run* candidate = matchedByLookup ? m_current : NextCandidate();
    m_entityMatched = false;
    bool allowance = false;
    if (candidate && !candidate->HasProperty(EntityInternalKey()) &&
        MatchesEntityRun(candidate, entitySource, &allowance))
    {
        // Kept as written.
        if (allowance)
            SetProp(candidate, attrid::TEXT_ENTITY_NAME, entitySource);
        m_current = candidate;
        m_elementEnded = false;
        m_movedOnce = true;
        return BeginText();
    }
    RunText* run = m_runFactory.CreateText(nullptr);
    if (!run)
        return 0;
    const char16_t* t = text ? text : u"";
    const std::int64_t n =
        length >= 1 ? length : static_cast<std::int64_t>(std::char_traits<char16_t>::length(t));
    run->InsertText(0, t, n);
    SetProp(run, attrid::TEXT_ENTITY_NAME, entitySource ? entitySource : u"");
    run->m_tagId = kTextEntity;
    SetProp(run, EntityInternalKey(), u"1");
    if (!MergeRun(run))
        return 0;
    return BeginText();
}

// ---- directives ----------------------------------------------------------------------------

void XMLParserContext::ExamineDeclaration(std::u16string_view text)
{
    if (m_declarationExamined)
        return;
    m_declarationExamined = true;
    CString name;
    int codePage = 0;
    if (!FindEncodingInXmlDeclaration(CString(text), name, codePage) || codePage <= 0)
        return;
    m_declaredCodePage = codePage;
    if (m_entityCodec && codePage != m_documentCodePage)
        m_entityCodec->SetCodePage(codePage);
}

BOOL XMLParserContext::AddDirective(int kind, const char16_t* text, int length, BOOL unclosed)
{
    if (m_suspended)
        return 1;
    m_entityMatched = false;
    const std::u16string value(text ? text : u"", text && length > 0 ? static_cast<std::size_t>(length) : 0);
    const bool first = !m_sawDirective;
    m_sawDirective = true;

    Run* candidate = NextCandidate();
    RunDirective* existing = candidate && candidate->m_kind == kRunDirective && candidate->GetTagId() == kind
                                 ? static_cast<RunDirective*>(candidate)
                                 : nullptr;
    if (existing)
    {
        ++m_directivesMatched;
        if (first)
            ExamineDeclaration(value);
        const std::u16string_view compared = StripInstructionDelimiters(value);
        if (existing->GetText() != compared)
            existing->SetText(compared);
        m_current = existing;
        m_elementEnded = false;
        m_movedOnce = true;
        return 1;
    }

    if (first)
    {
        if (m_declaredCodePage == -1)
            m_declaredCodePage = 65001;
        m_declarationExamined = true;
    }
    RunDirective* run = m_runFactory.CreateDirective();
    if (!run)
        return 1;
    run->m_tagId = static_cast<std::uint16_t>(kind);
    run->SetText(value);
    if (run->GetText().size() != value.size())
    {
        m_runFactory.FreeRun(run);
        return 1;
    }
    if (unclosed)
    {
        SetProp(run, kUnclosedDirective, u"1");
        if (settings.warnRewrite)
            Report("HTMLParserContext::AddDirective()", WarningText(9319));
    }
    // The first pass marks the place of the DOCTYPE with an empty text run; the declaration as
    // written takes that place.
    if (IsDoctypePlaceholder(candidate))
    {
        RunList::InsertChildAfter(Run::GetParent(candidate), run, candidate);
        Run::Unlink(candidate);
        m_runFactory.FreeRun(candidate);
        m_current = run;
        m_elementEnded = false;
        m_movedOnce = true;
        return 1;
    }
    // Before the document element, inside the content-model pseudo element.
    if (m_current && IsElementRun(m_current) && m_current->GetTagId() == kContentModelAny &&
        !m_elementEnded && IsElementRun(candidate))
    {
        RunList::InsertFirstChild(static_cast<RunList*>(m_current), run);
        m_current = run;
        m_elementEnded = false;
        m_movedOnce = true;
        return 1;
    }
    InsertAtWalk(run);
    return 1;
}
