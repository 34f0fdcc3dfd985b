// Placing runs in the tree: implied parents, closing and re-opening of misnested elements,
// extra end tags and invalid markup.

#include "foundation/U16Bridge.h"
#include "runmodel/HTMLGenerator.h"
#include "runmodel/HTMLParser.h"
#include "runmodel/HTMLParserContext.h"
#include "runmodel/NestingChecker.h"
#include "runmodel/Run.h"
#include "runmodel/RunFactory.h"
#include "runmodel/RunModelIds.h"
#include "runmodel/RunPosition.h"

#include <algorithm>
#include <charconv>
#include <cstring>
#include <iterator>
#include <utility>

namespace
{
constexpr std::int64_t kKeepEndTag = 389;
constexpr std::int64_t kLineNumber = 391;
constexpr std::int64_t kXmlDummyTag = 410;
constexpr std::int64_t kLayoutTable = 390;
constexpr std::int64_t kLayoutCell = 412;
constexpr std::int64_t kTrailerAdded = 402;

bool IsStructuralTag(KERNO_TAG_ID t)
{
    return t == tagid::HTML || t == tagid::HEAD || t == tagid::BODY;
}

std::u16string Trimmed(std::u16string_view s)
{
    std::size_t b = 0, e = s.size();
    while (b < e && (s[b] == u' ' || s[b] == u'\t' || s[b] == u'\r' || s[b] == u'\n'))
        ++b;
    while (e > b && (s[e - 1] == u' ' || s[e - 1] == u'\t' || s[e - 1] == u'\r' || s[e - 1] == u'\n'))
        --e;
    return std::u16string(s.substr(b, e - b));
}

bool IsAncestorOrSelf(const Run* ancestor, const Run* run)
{
    for (const Run* r = run; r; r = r->m_parent)
        if (r == ancestor)
            return true;
    return false;
}

KERNO_TAG_ID StopTag(const char16_t* name)
{
    return LookupTagId(name, false);
}

// Whether the element is one whose block may collapse when it closes (CollapseCheck); the
// tag decides for most runs, without a look at the properties.
inline bool MayCollapse(const Run* run)
{
    if (!run->IsTagRun())
        return false;
    switch (run->GetTagId())
    {
    case tagid::P:
    case tagid::H1:
    case tagid::H2:
    case tagid::H3:
    case tagid::H4:
    case tagid::H5:
    case tagid::H6:
    case tagid::PRE:
    case tagid::BLOCKQUOTE:
    case tagid::TD:
    case tagid::TH:
    case tagid::DT:
    case tagid::DD:
    case tagid::CAPTION:
        return true;
    case tagid::FONT:
        return run->m_parent && run->m_parent->GetTagId() == tagid::TD && run->m_parent->IsTagRun();
    default:
        return false;
    }
}

// Unit-by-unit equality, enough for short names.
bool SameUnits(std::u16string_view a, std::u16string_view b)
{
    if (a.size() != b.size())
        return false;
    for (std::size_t i = 0; i < a.size(); ++i)
        if (a[i] != b[i])
            return false;
    return true;
}
} // namespace

// ---- small helpers ----------------------------------------------------------------------

void HTMLParserContext::SetProp(Run* run, std::int64_t key, std::u16string_view value)
{
    SetTranslatedValueString(run->m_props, key, value);
}

void HTMLParserContext::RemoveProp(Run* run, std::int64_t key)
{
    TranslatedValueList::Remove(run->m_props, key);
}

inline std::uint32_t HTMLParserContext::TagFlags(KERNO_TAG_ID tag)
{
    ValidTagInfo scratch;
    const ValidTagInfo* info = m_table.GetTagInfo(tag, &scratch);
    return info ? info->flags : 0;
}

inline bool HTMLParserContext::HasOptionalEnd(const Run* run)
{
    return run->IsTagRun() && (TagFlags(run->GetTagId()) & tagflag::OptionalEnd);
}

bool HTMLParserContext::IsTransparent(const Run* run)
{
    return run->IsTagRun() && (TagFlags(run->GetTagId()) & tagflag::Transparent);
}

inline bool HTMLParserContext::IsUndefined(KERNO_TAG_ID tag)
{
    return m_table.IsUndefinedTag(tag);
}

bool HTMLParserContext::IsNamedAnchor(const Run* run) const
{
    return run->IsTagRun() && run->GetTagId() == tagid::A &&
           (run->GetAttribute(attrid::NAME, nullptr) || run->GetAttribute(attrid::ID, nullptr));
}

bool HTMLParserContext::IsFormattingTag(KERNO_TAG_ID tag) const
{
    switch (tag)
    {
    case tagid::TT:
    case tagid::I:
    case tagid::B:
    case tagid::U:
    case tagid::S:
    case tagid::STRIKE:
    case tagid::BIG:
    case tagid::SMALL:
    case tagid::SUB:
    case tagid::SUP:
    case tagid::EM:
    case tagid::STRONG:
    case tagid::DFN:
    case tagid::CODE:
    case tagid::SAMP:
    case tagid::KBD:
    case tagid::VAR:
    case tagid::CITE:
    case tagid::SPAN:
    case tagid::ACRONYM:
    case tagid::ABBR:
    case tagid::INS:
    case tagid::DEL:
    case tagid::Q:
    case tagid::BDO:
    case tagid::FONT:
        return true;
    default:
        return false;
    }
}

bool HTMLParserContext::IsOpen(const Run* run) const
{
    if (!run || run == m_root)
        return false;
    for (const Run* r = m_insertion; r && r != m_root; r = r->m_parent)
        if (r == run)
            return true;
    return false;
}

bool HTMLParserContext::IsImpliedOpen(const Run* run) const
{
    return std::find(m_implied.begin(), m_implied.end(), run) != m_implied.end();
}

int HTMLParserContext::ClosePriority(const Run* run)
{
    KERNO_TAG_ID tag = run->GetTagId();
    if (IsNamedAnchor(run))
        return 10000;
    if (m_table.IsLibraryTag(tag))
        return 0;
    if (IsUndefined(tag))
        return 999999;
    if (tag == tagid::A)
        return 1;
    if (IsFormattingTag(tag))
        return 0;
    if (tag == tagid::CENTER)
        return 2;
    int rank = m_table.GetSiblingGroup(tag);
    return rank > 0 ? 10000 + rank : 10000;
}

int HTMLParserContext::CompareClose(const Run* a, const Run* b)
{
    auto structural = [](const Run* r) {
        KERNO_TAG_ID t = r->GetTagId();
        return IsStructuralTag(t) || t == tagid::LXTEMPLATE_EDITABLE || t == tagid::LXTINSTANCE_EDITABLE;
    };
    if (structural(a))
        return structural(b) ? 0 : 1;
    if (structural(b))
        return -1;
    bool la = HasTagLibraryDetail(a->GetTagId(), true), lb = HasTagLibraryDetail(b->GetTagId(), true);
    if (la != lb)
        return la ? 1 : -1;
    static const KERNO_TAG_ID invisible = LookupTagId(u"lx:invisible", false);
    if (a->GetTagId() == invisible)
        return 1;
    if (b->GetTagId() == invisible)
        return -1;
    int pa = ClosePriority(a), pb = ClosePriority(b);
    return pa > pb ? 1 : pa < pb ? -1 : 0;
}

void HTMLParserContext::ResetCheckerAt(Run* list)
{
    m_insertion = static_cast<RunList*>(list);
    m_checker->Reset(RunPosition(list, kOffsetInsideEnd), m_rootTag, m_nestingOption);
}

void HTMLParserContext::MoveChildrenAfter(Run* e)
{
    while (Run* c = Run::PlainLastChild(e))
    {
        Run::Unlink(c);
        Run::InsertAfter(c, e);
    }
}

void HTMLParserContext::Discard(Run* run)
{
    Run::UnlinkIfLinked(run);
    RunList::AppendChild(m_discard.get(), run);
    auto drop = [run](std::vector<Run*>& v) { v.erase(std::remove(v.begin(), v.end(), run), v.end()); };
    drop(m_implied);
    drop(m_reopened);
    drop(m_undefinedEmpty);
    drop(m_awaited);
    if (run == m_body)
        m_body = nullptr;
    if (run == m_head)
        m_head = nullptr;
    if (run == m_html)
        m_html = nullptr;
}

void HTMLParserContext::MarkRewritten(int warning, std::u16string_view a, std::u16string_view b)
{
    m_rewritten = true;
    if (settings.warnRewrite && warning)
        Log(warning, a, b);
}

Run* HTMLParserContext::MakeImpliedRun(KERNO_TAG_ID tag)
{
    std::uint32_t flags = TagFlags(tag);
    Run* run;
    if ((flags & tagflag::Empty) || ((flags & tagflag::PassThrough) && !(flags & tagflag::FromTagLibrary)))
        run = m_factory.CreateEmptyTag(static_cast<std::uint16_t>(tag), nullptr, nullptr, false);
    else
        run = m_factory.CreateTag(static_cast<std::uint16_t>(tag), nullptr, nullptr);
    if (!run)
        return nullptr;
    NoteMadeRun(run);
    SetRecurringProp(run, attrid::OMIT_START_TAG, u"1");
    SetRecurringProp(run, attrid::OMIT_END_TAG, u"1");
    if (m_xmlDummyBody)
        SetProp(run, kXmlDummyTag, u"1");
    return run;
}

Run* HTMLParserContext::FindOpenHrefAnchor(Run* run)
{
    if (!run->IsTagRun() || run->GetTagId() != tagid::A)
        return nullptr;
    static const std::int64_t href = static_cast<std::int64_t>(LookupAttrId(u"HREF", false, true));
    if (!run->GetAttribute(href, nullptr))
        return nullptr;
    for (Run* r = m_insertion; r && r != m_root; r = r->m_parent)
        if (r->IsTagRun() && r->GetTagId() == tagid::A && r->GetAttribute(href, nullptr))
            return r;
    return nullptr;
}

// ---- insertion --------------------------------------------------------------------------

int HTMLParserContext::InsertRun(Run* run, int repair)
{
    const KERNO_TAG_ID runTag = run->IsElement() ? run->GetTagId() : 0;
    // Most runs of an HTML page are allowed where they stand: with no XML structure to supply
    // and no link to check for, the steps below come to appending them.
    if (!xmlSyntax && runTag != tagid::A &&
        m_checker->IsChildAllowed(static_cast<std::int64_t>(GetRunContentTagId(run))))
    {
        // Text opens nothing: with no queue waiting, appending it is linking it.
        if (run->m_kind == kRunText && !QueueWaits())
        {
            RunList::AppendChild(m_insertion, run);
            return 1;
        }
        return AppendRun(run);
    }
    return PlaceRun(run, repair);
}

int HTMLParserContext::PlaceRun(Run* run, int repair)
{
    const KERNO_TAG_ID runTag = run->IsElement() ? run->GetTagId() : 0;
    // 1. XML documents get a dummy BODY around their content.
    if (!m_body && xmlSyntax && !(run->IsTagRun() && runTag == tagid::BODY))
    {
        xmlSyntax = 0;
        m_xmlDummyBody = true;
        if (Run* body = MakeImpliedRun(tagid::BODY))
            if (!InsertRun(body, 1))
                m_factory.FreeRun(body);
        xmlSyntax = 1;
    }
    const std::int64_t ct = static_cast<std::int64_t>(GetRunContentTagId(run));
    bool admissible = true;

    // 3. A link inside a link.
    if (Run* outer = runTag == tagid::A ? FindOpenHrefAnchor(run) : nullptr)
    {
        bool closed = false;
        if (settings.fixInvalidNesting)
        {
            int reason = 0;
            Run* awaited = nullptr;
            if (CloseTo(outer, &reason, false, false, &awaited) && !IsOpen(outer))
            {
                RemoveProp(outer, attrid::OMIT_END_TAG);
                closed = true;
            }
        }
        admissible = closed;
    }
    // 4.
    if (m_body && xmlSyntax && run->IsTagRun() && IsStructuralTag(runTag))
        admissible = false;

    // 5. The implied parent.
    ValidTagInfo implied;
    bool haveImplied = false;
    if (admissible && !m_checker->IsChildAllowed(ct) && !xmlSyntax)
        haveImplied = m_checker->FindImpliedTag(ct, &implied, tagflag::ImpliedStart);
    else
    {
        if (admissible)
            return AppendRun(run);
        InvalidFromRun(run, 3, nullptr);
        Discard(run);
        return 1;
    }

    if (haveImplied)
    {
        const std::int64_t impliedTag = static_cast<std::int64_t>(implied.tagId);
        // 6a. Suppressed in this pass: remember that it was needed.
        // Once the page has its BODY, content after it is not a reason for a second pass.
        if (std::find(m_suppressed.begin(), m_suppressed.end(), impliedTag) != m_suppressed.end() &&
            !(impliedTag == tagid::BODY && m_body))
        {
            m_needed.push_back(impliedTag);
            return AppendRun(run);
        }
        // 6b. Content after the BODY end tag.
        // The implied HTML that text after the HTML end tag asks for is that BODY too.
        const bool reentersBody =
            impliedTag == tagid::BODY ||
            (impliedTag == tagid::HTML && !(run->IsTagRun() && IsStructuralTag(runTag)));
        if (reentersBody && m_body && m_body->m_parent && !IsOpen(m_body))
        {
            if (m_host->GetDocumentTypeId() == u"XSLT-fragment")
                return AppendRun(run);
            if (settings.fixInvalidNesting)
            {
                if (settings.warnInvalidMarkup && settings.warnRewrite)
                    for (Run* e = m_body; e && e != m_root; e = e->m_parent)
                        if (e->IsTagRun() && !HasProp(e, attrid::OMIT_END_TAG))
                            Log(9309, u"</" + std::u16string(GetTagName(e->GetTagId())) + u">");
                m_rewritten = true;
                ResetCheckerAt(m_body);
                return AppendRun(run);
            }
            Run* former = m_insertion;
            for (Run* e = m_body; e && e != m_root && e != former; e = e->m_parent)
            {
                if (!e->IsTagRun() || HasProp(e, attrid::OMIT_END_TAG))
                    continue;
                std::u16string name = GetTagName(e->GetTagId());
                if (const char16_t* written = e->GetProperty(attrid::ORIG_END_TAG_NAME))
                    name = written;
                std::u16string text = u"</" + name;
                if (const char16_t* trailer = e->GetProperty(attrid::END_TAG_TRAILER))
                    text += trailer;
                // The end tag moves into the text as it came: with its '>' only if it had one.
                static const std::int64_t unclosedKey =
                    static_cast<std::int64_t>(LookupAttrId(u"zvunclosed_end_tag", false, true));
                if (!HasProp(e, unclosedKey))
                    text += u">";
                RemoveProp(e, unclosedKey);
                RunInvalidMarkup* inv = m_factory.CreateInvalidMarkup();
                inv->m_reason = 6;
                inv->SetText(text);
                inv->SetDisplayText(text);
                inv->m_tagId = static_cast<std::uint16_t>(e->GetTagId());
                RunList::AppendChild(static_cast<RunList*>(m_body), inv);
                SetProp(e, attrid::OMIT_END_TAG, u"1");
                RemoveProp(e, kKeepEndTag);
                while (Run* next = Run::PlainNextSibling(e))
                {
                    Run::Unlink(next);
                    RunList::AppendChild(static_cast<RunList*>(m_body), next);
                }
            }
            ResetCheckerAt(IsAncestorOrSelf(m_body, former) ? former : m_body);
            return AppendRun(run);
        }
        // 6c. Lift transparent and template elements into the implied structure.
        if (IsStructuralTag(static_cast<KERNO_TAG_ID>(impliedTag)))
        {
            Run* e = nullptr;
            for (Run* r = m_insertion; r && r != m_root && r->IsTagRun(); r = r->m_parent)
            {
                KERNO_TAG_ID t = r->GetTagId();
                if (IsXslRootTagId(t))
                    break;
                if (r->IsTemplateRegionTag() || IsUndefined(t) || IsTransparent(r))
                    e = r;
                else
                    break;
            }
            if (e && e->m_parent)
            {
                Run* former = m_insertion;
                Run* parent = e->m_parent;
                Run::Unlink(e);
                ResetCheckerAt(parent);
                bool made = InsertImpliedParent(implied) != 0;
                RunList::AppendChild(m_insertion, e);
                ResetCheckerAt(former);
                if (made)
                    return AppendRun(run);
            }
        }
        // 6d.
        if (InsertImpliedParent(implied))
            return AppendRun(run);
    }

    // 7a. A second HTML, HEAD or BODY merges into the first.
    if (settings.fixInvalidNesting && run->IsTagRun() && IsStructuralTag(runTag))
    {
        Run* same = nullptr;
        for (Run* r = m_insertion; r && r != m_root; r = r->m_parent)
            if (r->IsTagRun() && r->GetTagId() == runTag)
            {
                same = r;
                break;
            }
        if (!same)
            same = runTag == tagid::BODY ? m_body : runTag == tagid::HEAD ? m_head : m_html;
        if (same && same->m_parent)
        {
            AttrList::Merge(same->m_attrs, run->m_attrs);
            TranslatedValueList::Merge(same->m_props, run->m_props);
            RemoveProp(same, attrid::OMIT_START_TAG);
            RemoveProp(same, attrid::OMIT_END_TAG);
            std::u16string name = GetTagName(runTag);
            MarkRewritten(9312, name, name);
            m_implied.erase(std::remove(m_implied.begin(), m_implied.end(), same), m_implied.end());
            Discard(run);
            return 1;
        }
    }

    // 7b. A template instance or template written after an explicit HEAD encloses that HEAD.
    if (run->IsTagRun() && (runTag == tagid::LXTINSTANCE_FILEINSTANCE || runTag == tagid::LX_TEMPLATE))
    {
        Run* head = nullptr;
        for (Run* r = m_insertion; r && r != m_root; r = r->m_parent)
            if (r->IsTagRun() && r->GetTagId() == tagid::HEAD && !HasProp(r, attrid::OMIT_START_TAG))
            {
                head = r;
                break;
            }
        if (head && head->m_parent)
        {
            RunList* parent = head->m_parent;
            Run::Unlink(head);
            RunList::AppendChild(parent, run);
            RunList::AppendChild(static_cast<RunList*>(run), head);
            ResetCheckerAt(m_insertion);
            m_rewritten = true;
            if (settings.warnRewrite)
            {
                std::u16string text = u"The template markup ";
                text += GetTagName(runTag);
                text += u" stands outside ";
                text += GetTagName(tagid::HEAD);
                Report(nullptr, text.c_str());
            }
            return 1;
        }
    }

    // 8. Close what stands in the way.
    if (!repair)
    {
        InvalidFromRun(run, 3, nullptr);
        Discard(run);
        return 1;
    }
    static const KERNO_TAG_ID stopSet[] = {
        tagid::HTML,   tagid::FRAMESET, tagid::BODY, tagid::LAYER,       tagid::ILAYER,
        tagid::SELECT, tagid::TEXTAREA, tagid::MAP,  StopTag(u"APPLET"), tagid::OBJECT,
        tagid::SCRIPT, tagid::STYLE,    282,         tagid::CUSTOMOBJ};
    std::vector<Run*> taken;
    bool success = false;
    ValidTagInfo scratch;
    // Without an implied tag nothing above changed the open elements: the first look would
    // answer no again, as step 5 did.
    bool knownRefused = !haveImplied;
    for (;;)
    {
        if (!knownRefused &&
            (m_checker->IsChildAllowed(ct) || m_checker->FindImpliedTag(ct, &scratch, tagflag::ImpliedStart)))
        {
            success = !taken.empty();
            break;
        }
        knownRefused = false;
        Run* inner = m_checker->InnermostOpen();
        if (!inner || inner == m_root || !IsOpen(inner) ||
            (inner->IsTagRun() &&
             std::find(std::begin(stopSet), std::end(stopSet), inner->GetTagId()) != std::end(stopSet)))
            break;
        taken.push_back(m_checker->PopOpenTag());
    }
    for (auto it = taken.rbegin(); it != taken.rend(); ++it)
        m_checker->PushOpenTag(*it);
    if (!success)
    {
        InvalidFromRun(run, 3, nullptr);
        Discard(run);
        return 1;
    }
    Run* target = taken.back();
    bool othersTransparent = true;
    for (std::size_t i = 0; i + 1 < taken.size(); ++i)
        othersTransparent &= IsTransparent(taken[i]);
    bool closed = true;
    if (HasOptionalEnd(target) && othersTransparent)
    {
        if (taken.size() > 1)
        {
            Run* former = m_insertion;
            Run* inside = taken[taken.size() - 2];
            Run::Unlink(inside);
            ResetCheckerAt(target);
            CloseCurrent(1, true);
            Run::InsertAfter(inside, target);
            ResetCheckerAt(former);
        }
        else
            CloseCurrent(1, true);
    }
    else
    {
        int reason = 0;
        Run* awaited = nullptr;
        closed = CloseTo(target, &reason, false, false, &awaited) != 0;
    }
    if (!closed)
    {
        InvalidFromRun(run, 3, nullptr);
        Discard(run);
        return 1;
    }
    if (!m_checker->IsChildAllowed(ct) && m_checker->FindImpliedTag(ct, &implied, tagflag::ImpliedStart))
    {
        std::int64_t t = static_cast<std::int64_t>(implied.tagId);
        if (std::find(m_suppressed.begin(), m_suppressed.end(), t) != m_suppressed.end())
            m_needed.push_back(t);
        else
            InsertImpliedParent(implied);
    }
    return AppendRun(run);
}

int HTMLParserContext::AppendRun(Run* run)
{
    if (QueueWaits() && run->m_kind != kRunDirective && !run->IsWhiteSpaceText())
        FlushDeferred(nullptr);
    RunList::AppendChild(m_insertion, run);
    if (run->m_kind == kRunEmptyTag)
    {
        if (IsUndefined(run->GetTagId()))
            m_undefinedEmpty.push_back(run);
        if (run->GetTagId() == tagid::LX_TOGGLEVISIBILITY)
            m_sawToggle = true;
    }
    else if (run->IsTagRun())
    {
        // Looked for inline first: few start tags keep a trailer.
        const char16_t* trailer = run->HasProperty(attrid::START_TAG_TRAILER)
                                      ? run->GetProperty(attrid::START_TAG_TRAILER)
                                      : nullptr;
        if (trailer)
        {
            std::u16string t = Trimmed(trailer);
            if (!t.empty() && t.front() == u'/' && Trimmed(std::u16string_view(t).substr(1)).empty())
            {
                SetProp(run, attrid::OMIT_END_TAG, u"1");
                CollapseCheck(run);
                return 1;
            }
        }
        m_insertion = static_cast<RunList*>(run);
        m_checker->PushOpenTag(run);
        switch (run->GetTagId())
        {
        case tagid::HEAD:
            m_head = run;
            break;
        case tagid::BODY:
            m_body = run;
            break;
        case tagid::HTML:
            m_html = run;
            break;
        case tagid::SCRIPT: {
            char digits[24];
            const auto written = std::to_chars(std::begin(digits), std::end(digits), m_line);
            SetProp(run, kLineNumber, zv::Widen(std::string_view(digits, written.ptr - digits)));
            break;
        }
        default:
            break;
        }
    }
    else if (run->m_kind == kRunObject)
    {
        m_insertion = static_cast<RunList*>(run);
        m_checker->PushOpenTag(run);
    }
    return 1;
}

int HTMLParserContext::InsertImpliedParent(const ValidTagInfo& record)
{
    Run* run = MakeImpliedRun(record.tagId);
    if (!run)
        return 0;
    if (!InsertRun(run, 1) || !run->m_parent || run->m_kind == kRunRecycled)
    {
        if (!run->m_parent)
            m_factory.FreeRun(run);
        return 0;
    }
    m_implied.push_back(run);
    KERNO_TAG_ID tag = run->GetTagId();
    if (run->IsTagRun() && (tag == tagid::HEAD || tag == tagid::BODY))
    {
        // Climb only while the element is the first child: moving runs past an earlier sibling
        // (a HEAD before the BODY) would reorder the page.
        Run* outer = run;
        while (!Run::PlainPrevSibling(outer) && outer->m_parent && outer->m_parent != m_root &&
               HasProp(outer->m_parent, attrid::OMIT_START_TAG) &&
               HasProp(outer->m_parent, attrid::OMIT_END_TAG))
            outer = outer->m_parent;
        while (Run* prev = Run::PlainPrevSibling(outer))
        {
            bool move = prev->IsWhiteSpaceText() || (prev->IsElement() && IsUndefined(prev->GetTagId()));
            if (!move || IsOpen(prev))
                break;
            Run::Unlink(prev);
            RunList::InsertFirstChild(static_cast<RunList*>(run), prev);
        }
    }
    return 1;
}

// ---- closing ----------------------------------------------------------------------------

void HTMLParserContext::CollapseCheck(Run* run)
{
    if (!MayCollapse(run))
        return;
    // The children are only read until the last test: most blocks have content and end the
    // look there, before the property list is walked.
    Run* nbsp = nullptr;
    int entities = 0;
    for (Run* c = Run::PlainFirstChild(run); c; c = Run::PlainNextSibling(c))
    {
        // White space written as a reference ("&#13;") is still white: the writer would
        // otherwise see a blank block and add a filler the page never had.
        // (IsWhiteAfter(0) is true for a white-space run and stops at the first non-white unit.)
        if (c->m_kind == kRunText && static_cast<RunText*>(c)->IsWhiteAfter(0))
            continue;
        // Only a text run may stand for an entity; any other ends the look at once (as does
        // plain text, seen inline).
        const char16_t* name = c->m_kind == kRunText && c->HasProperty(attrid::TEXT_ENTITY_NAME)
                                   ? c->GetProperty(attrid::TEXT_ENTITY_NAME)
                                   : nullptr;
        if (!name)
            return;
        using namespace std::string_view_literals; // lengths known when compiled
        const std::u16string_view n = name;
        if (n == u"&nbsp;"sv || n == u"&nbsp"sv)
        {
            nbsp = c;
            ++entities;
            continue;
        }
        return;
    }
    if (entities > 1 || HasProp(run, attrid::OMIT_END_TAG))
        return;
    if (nbsp)
    {
        std::u16string name = nbsp->GetProperty(attrid::TEXT_ENTITY_NAME);
        Run::Unlink(nbsp);
        m_factory.FreeRun(nbsp);
        SetProp(run, attrid::DBL_BYTE_NBSP, name);
    }
    else
        SetProp(run, attrid::PARA_COLLAPSIBLE, u"1");
}

bool HTMLParserContext::CloseWithoutEndTag(Run* e, bool warn)
{
    if (!settings.fixInvalidNesting || e->GetTagId() == tagid::LIBITEM)
    {
        DemoteToInvalid(e, 5);
        if (std::find(m_awaited.begin(), m_awaited.end(), e) != m_awaited.end())
            FlushDeferred(e);
        return false;
    }
    std::u16string name = GetTagName(e->GetTagId());
    if (IsNamedAnchor(e) || e->GetTagId() == tagid::EMBED)
    {
        if (settings.warnRewrite)
            Log(e->GetTagId() == tagid::EMBED ? 9305 : 9306, name);
        MoveChildrenAfter(e);
    }
    else if (settings.warnRewrite && warn)
        Log(9308, name);
    m_rewritten = true;
    return true;
}

Run* HTMLParserContext::CloseCurrent(int kind, bool warn)
{
    Run* e = m_insertion;
    if (!e || e == m_root)
        return nullptr;
    if (!m_implied.empty() && m_implied.back() == e)
        m_implied.pop_back();
    else if (kind == 3)
        kind = 2;
    if (kind == 1 && (!HasOptionalEnd(e) || (settings.fragmentInsertion && m_fragment)) &&
        !HasProp(e, attrid::OMIT_END_TAG))
    {
        if (!CloseWithoutEndTag(e, warn))
            return nullptr;
        kind = 2;
    }
    if (kind == 1 || kind == 3)
    {
        if (!HasProp(e, kKeepEndTag))
        {
            if (HasProp(e, attrid::OMIT_START_TAG) && HasProp(e, attrid::OMIT_END_TAG))
                ; // an implied element keeps its omitted end tag
            else if (e->GetTagId() == tagid::P && settings.fixInvalidNesting)
                m_rewritten = true;
            else
                SetRecurringProp(e, attrid::OMIT_END_TAG, u"1"); // the held "1", not interned again
        }
    }
    else if (e->HasProperty(attrid::OMIT_END_TAG)) // inline: asked at every end tag
        RemoveProp(e, attrid::OMIT_END_TAG);
    m_checker->PopOpenTag();
    if (e->IsTagRun() && e->GetTagId() == tagid::STYLE && !m_host->SkipsStyleData())
    {
        m_host->AttachStyleData(e);
        if (e->GetStyleData())
            m_host->StyleSheetsChanged();
    }
    if (MayCollapse(e)) // the common answer without a call
        CollapseCheck(e);
    if (e->IsTagRun() && (e->GetTagId() == tagid::TD || e->GetTagId() == tagid::TH))
    {
        Run* table = Run::FindEnclosingTag(e, tagid::TABLE);
        if (table && HasProp(table, kLayoutTable))
        {
            RemoveProp(e, attrid::PARA_COLLAPSIBLE);
            SetProp(e, kLayoutCell, u"1");
        }
    }
    else if (e->IsTagRun() && e->GetTagId() == tagid::TABLE)
        RemoveProp(e, kLayoutTable);
    RunList* parent = e->m_parent;
    if (!m_reopened.empty() && m_reopened.back() == e)
    {
        m_reopened.pop_back();
        if (!Run::PlainFirstChild(e))
            Discard(e);
    }
    m_insertion = parent ? parent : m_root;
    // Elements are seldom awaited: an empty list is not searched.
    if (!m_awaited.empty() && std::find(m_awaited.begin(), m_awaited.end(), e) != m_awaited.end())
        FlushDeferred(e);
    return e;
}

void HTMLParserContext::DemoteToInvalid(Run* e, int reason)
{
    RunList* parent = e->m_parent;
    if (!parent)
        return;
    const bool innermost = e == m_insertion;
    const bool wasOpen = innermost || IsOpen(e);
    RunList* ip = innermost ? parent : m_insertion;
    Run* inv = InvalidFromRun(e, reason, e);
    Run* last = inv ? inv : e;
    while (Run* c = Run::PlainLastChild(e))
    {
        Run::Unlink(c);
        Run::InsertAfter(c, last);
    }
    Discard(e);
    if (innermost)
    {
        m_checker->PopOpenTag();
        m_insertion = ip;
    }
    else if (wasOpen)
        ResetCheckerAt(ip);
}

Run* HTMLParserContext::ShallowCopy(Run* run)
{
    Run* copy = nullptr;
    if (FAILED(m_factory.CloneRun(run, &copy, false, false)) || !copy)
        return nullptr;
    NoteMadeRun(copy);
    return copy;
}

bool HTMLParserContext::ReopenCopies(std::vector<Run*>& copies)
{
    bool ok = true;
    for (Run* kept : copies)
    {
        Run* copy = ok ? ShallowCopy(kept) : nullptr;
        if (!copy)
        {
            if (ok)
                Log(9314);
            ok = false;
        }
        else
        {
            RemoveProp(copy, attrid::ORIG_END_TAG_NAME);
            RemoveProp(copy, attrid::END_TAG_TRAILER);
            if (InsertRun(copy, 0) && copy->m_parent && copy->m_parent != m_discard.get())
            {
                if (HasProp(copy, attrid::OMIT_START_TAG) && HasProp(copy, attrid::OMIT_END_TAG))
                    m_implied.push_back(copy);
                if (m_insertion == copy)
                    m_reopened.push_back(copy);
            }
            else if (!copy->m_parent)
                m_factory.FreeRun(copy);
        }
        m_factory.FreeRun(kept);
    }
    copies.clear();
    return ok;
}

inline int HTMLParserContext::CloseTo(Run* obj, int* reason, bool isEndTag, bool mayDefer, Run** awaited)
{
    const bool fix = settings.fixInvalidNesting != 0;
    if (awaited)
        *awaited = nullptr;
    // Most end tags close the innermost element: nothing before step 5 below applies then, unless
    // end tags wait in the queue.
    if (obj && obj == m_insertion && obj != m_root && (fix || m_queue.empty() || !isEndTag))
    {
        if (isEndTag && IsStructuralTag(obj->GetTagId()))
            SetProp(obj, kKeepEndTag, u"1");
        return CloseCurrent(isEndTag ? 2 : 1, true) ? 1 : 0;
    }
    return CloseOuter(obj, reason, isEndTag, mayDefer, awaited);
}

int HTMLParserContext::CloseOuter(Run* obj, int* reason, bool isEndTag, bool mayDefer, Run** awaited)
{
    const bool fix = settings.fixInvalidNesting != 0;
    for (int guard = 0; guard < 1000000; ++guard)
    {
        if (!IsOpen(obj))
            return 0;
        const KERNO_TAG_ID objTag = obj->GetTagId();
        const bool objLibrary = m_table.IsLibraryTag(objTag);
        const bool objInline = IsFormattingTag(objTag) || objTag == tagid::A || objTag == tagid::CENTER;
        // Phase 1: close elements whose end tags may be left out.
        while (m_insertion != obj && m_insertion != m_root && m_insertion->IsTagRun())
        {
            Run* r = m_insertion;
            bool impliedInner = !m_implied.empty() && m_implied.back() == r;
            if (!impliedInner && !HasOptionalEnd(r))
                break;
            if (objLibrary && !m_table.IsLibraryTag(r->GetTagId()))
            {
                const char16_t* name = GetTagName(objTag);
                std::u16string_view n = name ? name : u"";
                if (n.size() < 4 || (FoldNameChar(n[0]) != u'x' || FoldNameChar(n[1]) != u's' ||
                                     FoldNameChar(n[2]) != u'l' || n[3] != u':'))
                {
                    if (fix && awaited)
                    {
                        *awaited = r;
                        return 0;
                    }
                    break;
                }
            }
            if (objInline)
                break;
            if (!CloseCurrent(1, true) && m_insertion == r)
                break;
        }
        // Phase 2.
        while (m_insertion != obj && m_insertion != m_root && m_insertion->GetTagId() == tagid::EMBED &&
               m_insertion->IsTagRun())
        {
            Run* r = m_insertion;
            if (!CloseCurrent(1, true) && m_insertion == r)
                break;
        }
        if (m_insertion == m_root || !IsOpen(obj))
            return 0;
        // 4.
        if (!fix && !m_queue.empty() && isEndTag)
        {
            bool inside = false;
            for (Run* q : m_queuedEndElements)
                inside |= IsAncestorOrSelf(q, obj);
            if (inside && !m_queueRunning)
            {
                FlushDeferred(nullptr);
                Run* again = nullptr;
                for (Run* r = m_insertion; r && r != m_root; r = r->m_parent)
                    if (r->IsTagRun() && r->GetTagId() == objTag)
                    {
                        again = r;
                        break;
                    }
                if (!again)
                    return 0;
                obj = again;
                continue;
            }
        }
        // 5.
        if (obj == m_insertion)
        {
            if (isEndTag && IsStructuralTag(objTag))
                SetProp(obj, kKeepEndTag, u"1");
            return CloseCurrent(isEndTag ? 2 : 1, true) ? 1 : 0;
        }
        // 6.
        if (IsImpliedOpen(obj) && isEndTag)
        {
            *reason = 0;
            return 0;
        }
        // 7.
        if (IsUndefined(objTag) && !objLibrary)
        {
            RunQueueIfAny();
            if (IsOpen(obj))
                DemoteToInvalid(obj, 1);
            return 0;
        }
        // 8. Without repairs: wait, or demote.
        if (!fix || IsImpliedOpen(obj))
        {
            if (mayDefer && !m_queueRunning)
            {
                Run* remembered = nullptr;
                for (Run* r = m_insertion; r && r != obj; r = r->m_parent)
                {
                    if (HasOptionalEnd(r))
                        remembered = r;
                    else if (std::find(m_queuedEndElements.begin(), m_queuedEndElements.end(), r) ==
                             m_queuedEndElements.end())
                    {
                        remembered = nullptr;
                        break;
                    }
                }
                if (remembered)
                {
                    if (std::find(m_awaited.begin(), m_awaited.end(), remembered) == m_awaited.end())
                    {
                        m_awaited.push_back(remembered);
                        if (awaited)
                            *awaited = remembered;
                        return 0;
                    }
                    if (IsAncestorOrSelf(m_awaited.back(), remembered))
                    {
                        if (awaited)
                            *awaited = m_awaited.back();
                        return 0;
                    }
                }
            }
            RunQueueIfAny();
            if (!IsOpen(obj))
                return 0;
            for (Run* r = m_insertion; r && r != obj; r = r->m_parent)
                if (CompareClose(r, obj) > 0)
                {
                    DemoteToInvalid(obj, m_table.IsLibraryTag(r->GetTagId()) ? 2 : 1);
                    return 0;
                }
            DemoteToInvalid(m_insertion, objLibrary ? 2 : 1);
            if (!IsOpen(obj))
                return 0;
            mayDefer = false;
            continue;
        }
        // 9. With repairs.
        std::u16string startName = GetTagName(objTag);
        std::u16string endName = u"/" + startName;
        if (IsNamedAnchor(obj) || objTag == tagid::EMBED)
        {
            MarkRewritten(objTag == tagid::EMBED ? 9305 : 9306, startName);
            RemoveProp(obj, attrid::OMIT_END_TAG);
            Run* inner = m_insertion;
            MoveChildrenAfter(obj);
            ResetCheckerAt(inner);
            return 1;
        }
        if (objTag == tagid::TABLE || objTag == tagid::TD || objTag == tagid::TH || objTag == tagid::TR ||
            IsStructuralTag(objTag))
        {
            while (m_insertion != obj && m_insertion != m_root)
            {
                Run* r = m_insertion;
                if (!CloseCurrent(1, true) && m_insertion == r)
                    return 0;
            }
            if (m_insertion != obj)
                return 0;
            if (isEndTag && IsStructuralTag(objTag))
                SetProp(obj, kKeepEndTag, u"1");
            CloseCurrent(isEndTag ? 2 : 1, true);
            return 1;
        }
        const int objPriority = ClosePriority(obj);
        auto simplyClosable = [&](Run* r) {
            int p = ClosePriority(r);
            return p < 10000 && objPriority >= p;
        };
        std::vector<Run*> copies;
        if (objPriority > 9999)
        {
            for (Run* r = m_insertion; r && r != obj;)
            {
                Run* up = r->m_parent;
                bool skip = simplyClosable(r) || IsNamedAnchor(r) || r->GetTagId() == tagid::EMBED ||
                            (HasOptionalEnd(r) && !objInline);
                if (!skip)
                {
                    if (CompareClose(r, obj) > 0)
                    {
                        DemoteToInvalid(obj, 1);
                        *reason = 1;
                        return 0;
                    }
                    DemoteToInvalid(r, 1);
                }
                r = up;
            }
            while (m_insertion != obj && m_insertion != m_root)
            {
                Run* r = m_insertion;
                if (IsNamedAnchor(r) || r->GetTagId() == tagid::EMBED)
                {
                    MarkRewritten(r->GetTagId() == tagid::EMBED ? 9305 : 9307, startName);
                    CloseCurrent(1, false);
                }
                else if (HasOptionalEnd(r) && !IsFormattingTag(r->GetTagId()))
                    CloseCurrent(1, false);
                else
                {
                    Run* copy = ShallowCopy(r);
                    if (!copy)
                    {
                        Log(9314);
                        return 0;
                    }
                    copies.push_back(copy);
                    CloseCurrent(1, false);
                    if (r->m_parent && !Run::PlainFirstChild(r))
                        Discard(r);
                }
                if (m_insertion == r)
                    return 0;
            }
            if (m_insertion != obj)
                return 0;
            CloseCurrent(isEndTag ? 2 : 1, true);
            std::reverse(copies.begin(), copies.end());
        }
        else
        {
            Run* optional = nullptr;
            for (Run* r = m_insertion; r && r != obj; r = r->m_parent)
                if (HasOptionalEnd(r))
                    optional = r;
            if (optional && mayDefer && !m_queueRunning)
            {
                m_awaited.push_back(optional);
                if (awaited)
                    *awaited = optional;
                return 0;
            }
            // The elements inside obj, outermost first.
            std::vector<Run*> chain;
            for (Run* r = m_insertion; r && r != obj; r = r->m_parent)
                chain.push_back(r);
            std::reverse(chain.begin(), chain.end());
            std::size_t moveFrom = chain.size();
            for (std::size_t i = 0; i < chain.size(); ++i)
                if (!simplyClosable(chain[i]))
                {
                    moveFrom = i;
                    break;
                }
            if (moveFrom < chain.size())
            {
                // Keep copies of obj and the simply closable elements around the moved one.
                for (std::size_t i = 0; i <= moveFrom; ++i)
                {
                    Run* src = i == 0 ? obj : chain[i - 1];
                    Run* copy = ShallowCopy(src);
                    if (!copy)
                    {
                        Log(9314);
                        for (Run* c : copies)
                            m_factory.FreeRun(c);
                        return 0;
                    }
                    copies.push_back(copy);
                }
                Run* moved = chain[moveFrom];
                Run* innermost = m_insertion;
                Run::Unlink(moved);
                Run::InsertAfter(moved, obj);
                // Close obj and the elements left inside it.
                ResetCheckerAt(moveFrom > 0 ? chain[moveFrom - 1] : obj);
                while (m_insertion != obj && m_insertion != m_root)
                {
                    Run* r = m_insertion;
                    CloseCurrent(1, false);
                    if (m_insertion == r)
                        return 0;
                }
                CloseCurrent(isEndTag ? 2 : 1, true);
                ResetCheckerAt(innermost);
                m_rewritten = true;
            }
            else
            {
                for (std::size_t i = 0; i < chain.size(); ++i)
                {
                    Run* copy = ShallowCopy(chain[i]);
                    if (!copy)
                    {
                        Log(9314);
                        for (Run* c : copies)
                            m_factory.FreeRun(c);
                        return 0;
                    }
                    copies.push_back(copy);
                }
                while (m_insertion != obj && m_insertion != m_root)
                {
                    Run* r = m_insertion;
                    CloseCurrent(1, false);
                    if (m_insertion == r)
                        return 0;
                }
                CloseCurrent(isEndTag ? 2 : 1, true);
            }
        }
        if (!ReopenCopies(copies))
            return 0;
        MarkRewritten(9318, startName, endName);
        return 1;
    }
    return 0;
}

// ---- end tags ---------------------------------------------------------------------------

BOOL HTMLParserContext::BeginEndTag(const char16_t* name)
{
    m_pendingEndName.assign(name ? name : u"");
    const std::u16string_view n = m_pendingEndName;
    auto is = [n](std::u16string_view b) {
        std::u16string_view a = n;
        if (a.size() != b.size())
            return false;
        for (std::size_t i = 0; i < a.size(); ++i)
            if (FoldNameChar(a[i]) != b[i])
                return false;
        return true;
    };
    using namespace std::string_view_literals; // lengths known when compiled
    if ((is(u"gqoutput"sv) || is(u"gqmail"sv)) && m_outputDepth > 0)
        --m_outputDepth;
    if (is(u"object"sv) && m_objectDepth > 0)
        --m_objectDepth;
    m_pendingEndWritten.clear();
    m_hasPendingEnd = true;
    return 1;
}

BOOL HTMLParserContext::EndEndTag(const char16_t* trailer)
{
    // The name and trailer are read where they are: nothing below changes them, and the names
    // are cleared once the tag is closed.
    const std::u16string_view t = trailer ? trailer : u"";
    m_endCutShort = m_tokenizer && m_tokenizer->endTagCutShort;
    if (m_hasPendingEnd && !m_pendingEndName.empty())
    {
        KERNO_TAG_ID tag = EndTagId(m_pendingEndName);
        m_hasPendingEnd = false;
        UnwindTag(tag, m_pendingEndWritten.empty() ? m_pendingEndName : m_pendingEndWritten, t);
        m_pendingEndName.clear();
        m_pendingEndWritten.clear();
    }
    else
    {
        m_hasPendingEnd = false;
        m_pendingEndName.clear();
        InsertInvalidMarkupRun(u"</" + std::u16string(t) + (m_endCutShort ? u"" : u">"), 7, nullptr, 0,
                               nullptr);
        m_pendingEndWritten.clear();
    }
    m_endCutShort = false;
    return 1;
}

inline KERNO_TAG_ID HTMLParserContext::EndTagId(const std::u16string& name)
{
    // Length, first and last unit tell a page's few end tags apart; the spelling is compared.
    // (The factors keep the common one-letter and table tags in slots of their own.)
    const std::size_t hash = name.size() * 65 + name.front() * 31u + name.back() * 5u;
    EndNameSlot& slot = m_endNames[hash % std::size(m_endNames)];
    if (slot.tag != 0 && SameUnits(slot.name, name))
        return slot.tag;
    const KERNO_TAG_ID tag = LookupTagId(name.c_str(), false);
    if (tag > 0 && tag < kBuiltInTagCount)
    {
        slot.name = name;
        slot.tag = tag;
    }
    return tag;
}

// Inline: a written tag name is stored through it on most tags.
inline void HTMLParserContext::SetPropHeld(Run* run, std::int64_t key, std::u16string_view value,
                                           std::u16string& heldText, std::int64_t& heldAtom, bool valueHeld)
{
    if (!valueHeld && (heldAtom == kNoAtom || !SameUnits(heldText, value)))
    {
        ReleaseTranslatedValueAtom(heldAtom);
        heldAtom = InternTranslatedValue(value);
        heldText = value;
    }
    // A run just made (most stores here) has no list to search.
    if (heldAtom == kNoAtom || !(run->m_props.list ? SetTranslatedValueAtom(run->m_props, key, heldAtom)
                                                   : StartTranslatedValueList(run->m_props, key, heldAtom)))
        SetProp(run, key, value);
}

void HTMLParserContext::RecordWrittenName(Run* run, KERNO_TAG_ID tag, std::u16string_view written,
                                          std::int64_t key)
{
    // A built-in tag's entry, once asked, without the call. The entries are made all at once
    // (CanonicalTagName): there are none or one for every built-in tag.
    const bool asked = tag < kBuiltInTagCount && !m_canonicalTags.empty() && m_canonicalTags[tag].known;
    CanonicalName& canonical = asked ? m_canonicalTags[tag] : CanonicalTagName(tag);
    // A name written as the one a built-in tag's entry holds was recorded when it was held, and
    // the test below answers the same for it all through a pass: it is stored without the test.
    // (Other tags share one entry, whose spelling and flags change with the tag; a built-in one
    // not asked before holds nothing yet.)
    const bool held = asked && canonical.writtenAtom != kNoAtom && SameUnits(written, canonical.written);
    if (!held && !(canonical.flags & 0x20) &&
        ((m_options & kFixedTagCase) || SameUnits(written, canonical.name)))
        return;
    SetPropHeld(run, key, written, canonical.written, canonical.writtenAtom, held);
}

void HTMLParserContext::SetRecurringProp(Run* run, std::int64_t key, std::u16string_view value)
{
    // Short texts such as "&amp;", "&#8220;" and "1": the units just inside their ends and
    // their length spread them.
    const std::size_t n = value.size();
    const std::uint32_t inner = n > 2 ? value[1] : n ? value[0] : 0;
    const std::uint32_t innerLast = n > 2 ? value[n - 2] : n ? value[n - 1] : 0;
    const std::uint32_t mix = ((inner * 33 + innerLast) * 5 + static_cast<std::uint32_t>(n)) * 0x9E3779B1u;
    HeldValue& held = m_recurringValues[mix >> 26];
    SetPropHeld(run, key, value, held.text, held.atom);
}

void HTMLParserContext::ReleaseWrittenNameAtoms()
{
    for (CanonicalName& entry : m_canonicalTags)
    {
        ReleaseTranslatedValueAtom(entry.writtenAtom);
        entry.writtenAtom = kNoAtom;
    }
    ReleaseTranslatedValueAtom(m_canonicalOther.writtenAtom);
    m_canonicalOther.writtenAtom = kNoAtom;
    for (HeldValue& entry : m_recurringValues)
    {
        ReleaseTranslatedValueAtom(entry.atom);
        entry.atom = kNoAtom;
    }
    for (AttrSpelling& entry : m_attrSpellings)
    {
        ReleaseTranslatedValueAtom(entry.sourceAtom);
        entry.sourceAtom = kNoAtom;
    }
}

const std::u16string& HTMLParserContext::CanonicalAttrName(KERNO_ATTR_ID id)
{
    if (id >= kBuiltInAttrCount)
        return m_attrSpellingOther = m_profile->GetAttrName(id);
    AttrSpelling& entry = AttrSpellingOf(id);
    if (!entry.known)
    {
        entry.name = m_profile->GetAttrName(id);
        entry.known = true;
    }
    return entry.name;
}

void HTMLParserContext::RecordAttrSource(Run* run, std::int64_t id, std::u16string_view source)
{
    // A page writes most attributes the same way each time: the last source of a built-in
    // attribute keeps its atom, so repeating it stores the atom instead of interning the text.
    if (id <= 0 || id >= static_cast<std::int64_t>(kBuiltInAttrCount))
    {
        SetProp(run, id, source);
        return;
    }
    AttrSpelling& entry = AttrSpellingOf(static_cast<KERNO_ATTR_ID>(id));
    // Sources run longer than names: compared as bytes rather than unit by unit.
    if (entry.sourceAtom == kNoAtom || entry.source.size() != source.size() ||
        std::memcmp(entry.source.data(), source.data(), source.size() * sizeof(char16_t)) != 0)
    {
        ReleaseTranslatedValueAtom(entry.sourceAtom);
        entry.sourceAtom = InternTranslatedValue(source);
        entry.source = source;
    }
    if (entry.sourceAtom == kNoAtom || !SetTranslatedValueAtom(run->m_props, id, entry.sourceAtom))
        SetProp(run, id, source);
}

HTMLParserContext::CanonicalName& HTMLParserContext::CanonicalTagName(KERNO_TAG_ID tag)
{
    CanonicalName* entry = &m_canonicalOther;
    if (tag < kBuiltInTagCount)
    {
        if (m_canonicalTags.size() < kBuiltInTagCount)
            m_canonicalTags.resize(kBuiltInTagCount);
        entry = &m_canonicalTags[tag];
        if (entry->known)
            return *entry;
    }
    entry->flags = 0;
    entry->name = m_profile->GetTagName(tag, &entry->flags);
    entry->known = true;
    return *entry;
}

inline bool HTMLParserContext::HasEndTagMark(Run* e, std::int64_t unclosedKey)
{
    // Walks the list the way PairList::Find does.
    for (const PairEntry* p = e->m_props.list; p && p->key != kPairEnd;)
    {
        const std::int64_t key = p->key;
        if (key == kPairHidden)
            p += p->value + 1;
        else if (key == kPairContinue)
            p = reinterpret_cast<const PairEntry*>(p->value);
        else if (key == attrid::OMIT_END_TAG || key == attrid::ORIG_END_TAG_NAME ||
                 key == attrid::END_TAG_TRAILER || (unclosedKey >= 0 && key == unclosedKey))
            return true;
        else
            ++p;
    }
    return false;
}

namespace
{
inline std::int64_t UnclosedEndTagKey()
{
    static const std::int64_t key =
        static_cast<std::int64_t>(LookupAttrId(u"zvunclosed_end_tag", false, true));
    return key;
}
} // namespace

// Inline in UnwindTag, its only caller: usually a plain end tag closes an element that carries
// none of the marks, and only its written name is recorded.
inline void HTMLParserContext::ApplyEndTagMarks(Run* e, KERNO_TAG_ID tag, std::u16string_view written,
                                                std::u16string_view trailer)
{
    // One look at the list then stands for the removals, each of which would walk it to find nothing.
    if (!m_endCutShort && trailer.empty() && !HasEndTagMark(e, UnclosedEndTagKey()))
        RecordWrittenName(e, tag, written, attrid::ORIG_END_TAG_NAME);
    else
        ReplaceEndTagMarks(e, tag, written, trailer);
}

void HTMLParserContext::ReplaceEndTagMarks(Run* e, KERNO_TAG_ID tag, std::u16string_view written,
                                           std::u16string_view trailer)
{
    // The marks describe the end tag that closes the element now; one an earlier end tag left
    // (moved into the text when content followed it) must not be written with this one.
    const std::int64_t unclosedKey = UnclosedEndTagKey();
    RemoveProp(e, attrid::OMIT_END_TAG);
    RemoveProp(e, attrid::ORIG_END_TAG_NAME);
    RecordWrittenName(e, tag, written, attrid::ORIG_END_TAG_NAME);
    if (m_endCutShort)
        SetProp(e, unclosedKey, u"true");
    else
        RemoveProp(e, unclosedKey);
    if (!trailer.empty())
        SetProp(e, attrid::END_TAG_TRAILER, trailer);
    else
        RemoveProp(e, attrid::END_TAG_TRAILER);
}

int HTMLParserContext::UnwindTag(KERNO_TAG_ID tag, std::u16string_view written, std::u16string_view trailer)
{
    int reason = 0;
    bool reasonGiven = false;
    // 1. The end tag of an undefined tag turns its empty run into an element.
    if (IsUndefined(tag))
    {
        auto it = std::find_if(m_undefinedEmpty.rbegin(), m_undefinedEmpty.rend(),
                               [tag](Run* r) { return r->GetTagId() == tag; });
        if (it != m_undefinedEmpty.rend())
        {
            Run* empty = *it;
            std::u16string startTrailer = Trimmed(empty->GetProperty(attrid::START_TAG_TRAILER, u""));
            bool selfClosed =
                !startTrailer.empty() && startTrailer.back() == u'/' && !HasProp(empty, kTrailerAdded);
            if (!selfClosed)
            {
                m_undefinedEmpty.erase(std::next(it).base());
                RunList* parent = empty->m_parent;
                if (parent && (parent == m_root || IsOpen(parent)))
                {
                    RunTag* element = m_factory.CreateTag(static_cast<std::uint16_t>(tag), &empty->m_attrs,
                                                          &empty->m_props);
                    NoteMadeRun(element);
                    if (element)
                    {
                        if (std::u16string_view(element->GetProperty(attrid::START_TAG_TRAILER, u"")) ==
                            u" /")
                            RemoveProp(element, attrid::START_TAG_TRAILER);
                        Run::InsertAfter(element, empty);
                        Run::Unlink(empty);
                        m_factory.FreeRun(empty);
                        while (Run* next = Run::PlainNextSibling(element))
                        {
                            Run::Unlink(next);
                            RunList::AppendChild(element, next);
                        }
                        Run* inner = m_insertion == parent ? element : m_insertion;
                        ResetCheckerAt(inner);
                    }
                }
                else if (parent)
                {
                    InvalidFromRun(empty, 1, empty);
                    Run::Unlink(empty);
                    m_factory.FreeRun(empty);
                    reason = 1;
                    reasonGiven = true;
                }
            }
        }
    }
    // 2. An open element with this tag.
    Run* open = nullptr;
    for (Run* r = m_insertion; r && r != m_root; r = r->m_parent)
        if (r->IsTagRun() && r->GetTagId() == tag)
        {
            open = r;
            break;
        }
    if (open)
    {
        Run* awaited = nullptr;
        int closeReason = 0;
        int ok = CloseTo(open, &closeReason, true, true, &awaited);
        if (!ok && awaited)
        {
            DeferredRecord rec;
            rec.awaited = awaited;
            rec.element = open;
            rec.tag = tag;
            rec.written = written;
            rec.trailer = trailer;
            rec.cutShort = m_endCutShort;
            m_queue.push_back(std::move(rec));
            m_queuedEndElements.push_back(open);
            return 1;
        }
        if (ok && open->m_parent && open->m_parent != m_discard.get())
        {
            ApplyEndTagMarks(open, tag, written, trailer);
            return 1;
        }
        if (closeReason)
        {
            reason = closeReason;
            reasonGiven = true;
        }
    }
    else if (settings.fixInvalidNesting)
    {
        // 3. No open element.
        if (tag == tagid::HEAD || tag == tagid::BODY)
        {
            Run* element = tag == tagid::HEAD ? m_head : m_body;
            bool invalidStart = std::any_of(m_invalidRuns.begin(), m_invalidRuns.end(),
                                            [tag](Run* r) { return r->GetTagId() == tag; });
            if (element && element->m_parent && !invalidStart)
            {
                ApplyEndTagMarks(element, tag, written, trailer);
                SetProp(element, kKeepEndTag, u"1");
                RemoveProp(element, attrid::OMIT_END_TAG);
                const std::u16string name(written);
                MarkRewritten(9313, u"<" + name + u">", u"</" + name + u">");
                return 1;
            }
        }
        else if (tag == tagid::P)
        {
            RunTag* p = m_factory.CreateTag(tagid::P, nullptr, nullptr);
            if (p && InsertRun(p, 1) && p->m_parent && p->m_parent != m_discard.get())
            {
                MarkRewritten(9317);
                int r = 0;
                if (IsOpen(p) && CloseTo(p, &r, true, false, nullptr) && p->m_parent &&
                    p->m_parent != m_discard.get())
                {
                    ApplyEndTagMarks(p, tag, written, trailer);
                    return 1;
                }
            }
            else if (p && !p->m_parent)
                m_factory.FreeRun(p);
        }
    }
    // 4.
    if (!settings.fixInvalidNesting && !m_queue.empty())
        FlushDeferred(nullptr);
    // 5.
    if (!reasonGiven || reason == 0)
    {
        auto it = std::find_if(m_invalidRuns.rbegin(), m_invalidRuns.rend(),
                               [tag](Run* r) { return r->GetTagId() == tag; });
        if (it != m_invalidRuns.rend())
        {
            reason = static_cast<RunInvalidMarkup*>(*it)->m_reason;
            m_invalidRuns.erase(std::next(it).base());
        }
        if (reason == 0 && settings.throwAwayExtraEndTags)
            return 1;
    }
    // 6.
    m_lastInvalidEnd =
        InsertInvalidEndTag(tag, std::u16string(written).c_str(), std::u16string(trailer), reason, nullptr);
    return 1;
}

// ---- invalid markup -----------------------------------------------------------------------

std::u16string HTMLParserContext::DisplayName(KERNO_TAG_ID tag, bool endTag)
{
    switch (tag)
    {
    case tagid::LIBITEM:
        return endTag ? u"#EndLibraryItem" : u"#BeginLibraryItem";
    case tagid::LX_LIBITEM:
        return endTag ? u"#EndVariableLibraryItem" : u"#BeginVariableLibraryItem";
    case tagid::LX_TEMPLATE:
        return endTag ? u"#EndTemplate" : u"#BeginTemplate";
    case tagid::LX_EDITABLE:
        return endTag ? u"#EndEditable" : u"#BeginEditable";
    case tagid::CUSTOMOBJ:
        return endTag ? u"#EndCustomObject" : u"#BeginCustomObject";
    case 282:
        return endTag ? u"EndQuellor" : u"Quellor";
    case 284:
        return u"text content";
    default: {
        const char16_t* name = GetTagName(tag);
        return name ? name : u"";
    }
    }
}

std::u16string HTMLParserContext::WriteStartTag(const Run* run)
{
    if (run->m_kind == kRunText)
    {
        const char16_t* entity = run->GetProperty(attrid::TEXT_ENTITY_NAME);
        return entity && *entity ? std::u16string(entity)
                                 : std::u16string(static_cast<const RunText*>(run)->GetTextView());
    }
    if (!run->IsElement() && run->m_kind != kRunObject)
        return u"{unknown markup}";
    // A CDATA section is an element only inside the tree; its markup is the section's opening.
    if (run->HasProperty(genattr::XML_CDATA_TAG))
        return u"<![CDATA[";
    std::u16string out = u"<";
    const char16_t* written = run->GetProperty(attrid::ORIG_START_TAG_NAME);
    out += written ? written : DisplayName(run->GetTagId(), false);
    const AttrTriple* cursor = run->m_attrs.block;
    std::int64_t id = 0, value = 0, source = 0;
    while (cursor && AttrList::NextTriple(cursor, id, value, source))
    {
        const char16_t* form = run->GetProperty(id);
        const char16_t* text = GetAtomString(source != kNoAtom ? source : value, u"");
        if (form)
        {
            std::u16string_view f = form;
            out += f;
            // As the writer does: a bare attribute's recorded form already holds all of it.
            const char16_t last = f.empty() ? 0 : f.back();
            if (last == u'"' || last == u'\'' || last == u'=' || last == u' ' || last == u'\t' ||
                last == u'\n' || last == u'\r' || last == u'\f' || last == u'\v')
            {
                out += text;
                if (!f.empty() && (f.back() == u'"' || f.back() == u'\''))
                    out += f.back();
            }
        }
        else
        {
            const char16_t* name = GetAttrName(static_cast<KERNO_ATTR_ID>(id));
            out += u" ";
            out += name ? name : u"";
            out += u"=\"";
            out += text;
            out += u"\"";
        }
    }
    out += run->GetProperty(attrid::START_TAG_TRAILER, u"");
    out += u">";
    return out;
}

Run* HTMLParserContext::InsertInvalidMarkupRun(const std::u16string& text, int reason, Run* after,
                                               KERNO_TAG_ID tag, Run* source)
{
    if (source && HasProp(source, attrid::OMIT_START_TAG))
        return nullptr;
    if (!FlushText())
        return nullptr;
    RunInvalidMarkup* run = m_factory.CreateInvalidMarkup();
    if (!run)
        return nullptr;
    run->m_reason = reason;
    run->SetText(text);
    run->SetDisplayText(text);
    run->m_tagId = static_cast<std::uint16_t>(tag);
    RunQueueIfAny();
    if (after && after->m_parent)
        Run::InsertAfter(run, after);
    else
        RunList::AppendChild(m_insertion, run);
    if (settings.warnInvalidMarkup)
    {
        static const int kReasonTexts[] = {8604, 8610, 8610, 8609, 8608, 8611, 8603, 8605, 8607, 8606, 8602};
        int number = reason >= 0 && reason <= 10 ? kReasonTexts[reason] : 8612;
        Log(9311, WarningText(number), text, DisplayName(tag, false));
    }
    return run;
}

Run* HTMLParserContext::InsertInvalidEndTag(KERNO_TAG_ID tag, const char16_t* name,
                                            const std::u16string& trailer, int reason, Run* after)
{
    const bool asWritten = name && *name;
    std::u16string n = asWritten ? std::u16string(name) : DisplayName(tag, true);
    // A name as written came after "</" (comment-style ends bring their own "!"); only the
    // names made up here may lack the slash.
    bool letter = asWritten ? n[0] != u'!'
                            : !n.empty() && ((n[0] >= u'a' && n[0] <= u'z') ||
                                             (n[0] >= u'A' && n[0] <= u'Z') || n[0] == u'@' || n[0] > 0x7F);
    std::u16string text = (letter ? u"</" : u"<") + n + trailer;
    // An end tag cut short by the next tag had no '>': adding one would change the page.
    if (!m_endCutShort)
        text += u'>';
    return InsertInvalidMarkupRun(text, reason, after, tag, nullptr);
}

Run* HTMLParserContext::InvalidFromRun(Run* run, int reason, Run* after)
{
    if (HasProp(run, attrid::OMIT_START_TAG))
        return nullptr;
    std::u16string text = WriteStartTag(run);
    KERNO_TAG_ID tag = run->IsElement() || run->m_kind == kRunObject ? run->GetTagId() : 0;
    Run* inv = InsertInvalidMarkupRun(text, reason, after, tag, run);
    if (inv)
        m_invalidRuns.push_back(inv);
    return inv;
}

BOOL HTMLParserContext::AddInvalidTag(const char16_t* text)
{
    if (!FlushText())
        return 0;
    return InsertInvalidMarkupRun(u"<" + std::u16string(text ? text : u""), 7, nullptr, 0, nullptr) ? 1 : 0;
}

// ---- the deferred-unwind queue ------------------------------------------------------------

void HTMLParserContext::UnwindDeferred(const DeferredRecord& rec)
{
    const bool saved = m_endCutShort;
    m_endCutShort = rec.cutShort;
    UnwindTag(rec.tag, rec.written, rec.trailer);
    m_endCutShort = saved;
}

void HTMLParserContext::QueueRun(Run* run)
{
    DeferredRecord rec;
    rec.awaited = m_awaited.empty() ? nullptr : m_awaited.back();
    rec.run = run;
    m_queue.push_back(std::move(rec));
}

int HTMLParserContext::FlushDeferred(Run* awaited)
{
    if (m_queueRunning)
        return 1;
    bool all = awaited == nullptr;
    if (!settings.fixInvalidNesting && awaited && (m_awaited.empty() || m_awaited.back() != awaited))
        all = true;
    if (all)
        m_awaited.clear();
    else
        m_awaited.erase(std::remove(m_awaited.begin(), m_awaited.end(), awaited), m_awaited.end());
    std::vector<DeferredRecord> taken;
    std::vector<DeferredRecord> rest;
    for (DeferredRecord& rec : m_queue)
        (all || rec.awaited == awaited ? taken : rest).push_back(std::move(rec));
    m_queue = std::move(rest);
    m_queueRunning = true;
    int ok = 1;
    for (DeferredRecord& rec : taken)
    {
        if (!rec.run)
        {
            auto it = std::find(m_queuedEndElements.begin(), m_queuedEndElements.end(), rec.element);
            if (it != m_queuedEndElements.end())
                m_queuedEndElements.erase(it);
            UnwindDeferred(rec);
        }
        else if (!InsertRun(rec.run, 1))
        {
            if (!rec.run->m_parent)
                m_factory.FreeRun(rec.run);
            ok = 0;
        }
    }
    if (m_awaited.empty())
    {
        // Nothing waits any more: what is left is placed where the parse stands, never lost.
        std::vector<DeferredRecord> left = std::move(m_queue);
        m_queue.clear();
        m_queuedEndElements.clear();
        for (DeferredRecord& rec : left)
            if (rec.run && !InsertRun(rec.run, 1) && !rec.run->m_parent)
                m_factory.FreeRun(rec.run);
            else if (!rec.run)
                UnwindDeferred(rec);
    }
    m_queueRunning = false;
    return ok;
}

// Elements still open at the end whose end tags may not be left out become invalid markup.
// Working from the outermost in, each one hands over only the element inside it, so pages nested
// arbitrarily deep cost time in proportion to their size.
void HTMLParserContext::DemoteUnclosedElements()
{
    std::vector<Run*> chain; // innermost first
    for (Run* r = m_insertion; r && r != m_root; r = r->m_parent)
        chain.push_back(r);
    Run* innermost = m_root;
    bool demoted = false;
    for (auto it = chain.rbegin(); it != chain.rend(); ++it)
    {
        Run* e = *it;
        bool required = !HasProp(e, attrid::OMIT_END_TAG) &&
                        (!HasOptionalEnd(e) || (settings.fragmentInsertion && m_fragment));
        if (!required)
        {
            innermost = e;
            continue;
        }
        Run* inv = InvalidFromRun(e, 5, e);
        Run* last = inv ? inv : e;
        while (Run* c = Run::PlainLastChild(e))
        {
            Run::Unlink(c);
            Run::InsertAfter(c, last);
        }
        Discard(e);
        demoted = true;
    }
    if (demoted)
        ResetCheckerAt(innermost);
}

BOOL HTMLParserContext::EndOfInput()
{
    SettleAbandonedStartTag();
    BOOL flushed = FlushText();
    if (m_haltedAtFFFF)
        return flushed; // the driver reads on after the U+FFFF
    while (m_insertion != m_root && HasOptionalEnd(m_insertion))
    {
        Run* r = m_insertion;
        CloseCurrent(1, true);
        if (m_insertion == r)
            break;
    }
    RunQueueIfAny();
    if (!settings.fixInvalidNesting)
        DemoteUnclosedElements();
    while (m_insertion && m_insertion != m_root)
    {
        Run* r = m_insertion;
        CloseCurrent(1, true);
        if (m_insertion == r)
            break;
    }
    // Anything still waiting would be lost: place it now.
    m_awaited.clear();
    RunQueueIfAny();
    m_factory.FreeChildren(m_discard.get());
    m_undefinedEmpty.clear();
    m_implied.clear();
    m_reopened.clear();
    m_invalidRuns.clear();
    return flushed;
}
