// Source offsets and run positions: the generator runs without output and counts the
// characters it would write, stopping where the offsets or the carets are met.

#include "runmodel/HTMLGenerator.h"
#include "runmodel/NestingChecker.h"
#include "runmodel/RunModelIds.h"
#include "runmodel/TagRules.h"

#include <climits>
#include <utility>

namespace
{
// Rows of the tag table without a named constant.
constexpr std::uint16_t kAPPLET = 10, kSERVER = 233, kTREECONTROL = 166, kXQUELLOR = 282, kFRAMESET = 92;
constexpr std::uint16_t kCOL = 47, kCOLGROUP = 48, kTBODY = 257, kTFOOT = 261, kTHEAD = 263;
// The content id of text in the nesting rules.
constexpr std::int64_t kTextContent = 284;

bool IsAtomicElement(const Run* run)
{
    if (!run || !run->IsElement())
        return false;
    switch (run->m_tagId)
    {
    case kAPPLET:
    case tagid::EMBED:
    case tagid::OBJECT:
    case tagid::SCRIPT:
    case tagid::SELECT:
    case kTREECONTROL:
    case kSERVER:
    case tagid::STYLE:
    case tagid::TEXTAREA:
    case tagid::LIBITEM:
    case kXQUELLOR:
        return true;
    case tagid::A:
        return run->GetAttribute(attrid::NAME, nullptr) || run->GetAttribute(attrid::ID, nullptr);
    default:
        return false;
    }
}

bool IsInside(const Run* run, const Run* ancestor)
{
    for (const Run* r = run; r; r = Run::GetParent(r))
        if (r == ancestor)
            return true;
    return false;
}

// Whether the element encloses the position (a position on its own edges is outside).
bool Encloses(const Run* element, const RunPosition& pos)
{
    if (pos.run == element)
        return element->IsListRun() && pos.offset != 0 && pos.offset != -1;
    return pos.run && IsInside(Run::GetParent(pos.run), element);
}

// -1 a before b, 0 same, 1 after; 0 as well when they cannot be compared.
int Order(const RunPosition& a, const RunPosition& b)
{
    PositionComparer cmp;
    int order = 0;
    return ComparePositions(cmp, a, b, order) ? order : 0;
}

Run* FindFirstTag(Run* root, std::uint16_t tagId)
{
    return root && root->IsListRun() ? FindRunWithTag(ContentRange(root), tagId) : nullptr;
}

// Walks a range and stops at the first run the design view shows.
class HGInvisibleScanner : public SmallTOCRunScanner
{
public:
    explicit HGInvisibleScanner(std::uint32_t flags) : m_flags(flags) {}
    int ScanText(RunScanner*, Run* run, int, int, void*) override
    {
        return run->IsWhiteSpaceText() ? kWalkContinue : kWalkStop;
    }
    int ScanDirective(RunScanner*, Run* run, int, int, void*) override
    {
        const std::uint32_t shows = run->m_tagId == 0 ? 0x8 : 0x1000;
        return m_flags & shows ? kWalkStop : kWalkContinue;
    }
    int ScanEmptyTag(RunScanner*, Run* run, int, int, void*) override
    {
        static const KERNO_TAG_ID ibObject = LookupTagId(u"IBOBJECT", false);
        if (run->m_tagId == tagid::BR)
            return m_flags & 0x80 ? kWalkStop : kWalkContinue;
        if (run->m_tagId == ibObject)
            return m_flags & 0x400 ? kWalkStop : kWalkContinue;
        if (run->m_tagId == tagid::INPUT)
        {
            const char16_t* type = run->GetAttribute(attrid::TYPE, u"");
            std::u16string lower;
            for (const char16_t* c = type; *c; ++c)
                lower += FoldNameChar(*c);
            return lower == u"hidden" && !(m_flags & 0x40) ? kWalkContinue : kWalkStop;
        }
        return kWalkStop;
    }
    int ScanInvalidMarkup(RunScanner*, Run*, int, int, void*) override { return kWalkStop; }
    int ScanObject(RunScanner*, Run*, int, int, void*) override { return kWalkStop; }
    int ScanTag(RunScanner*, Run* run, int, int phase, void*) override
    {
        if (phase != 0)
            return kWalkContinue;
        std::uint32_t shows = 0;
        if (run->m_tagId == tagid::A && IsAtomicElement(run))
            shows = 0x1;
        else if (run->m_tagId == tagid::SCRIPT || run->m_tagId == kSERVER)
            shows = 0x2;
        else if (run->m_tagId == tagid::STYLE)
            shows = 0x4;
        else
            return kWalkContinue;
        return m_flags & shows ? kWalkStop : kWalkSkipChildren;
    }

private:
    std::uint32_t m_flags;
};

bool IsLockTag(const Run* r, std::uint16_t id)
{
    return r && r->IsElement() && r->m_tagId == id;
}

RunPosition AfterLastChild(Run* root)
{
    if (Run* last = Run::GetLastChild(root))
        return RunPosition(last, -1);
    return RunPosition(root, kOffsetInsideEnd);
}

Run* EnclosingTag(const RunPosition& pos, std::int64_t tag)
{
    const std::int64_t set[] = {tag, -1};
    return pos.run ? Run::FindEnclosingTagInSetOfPosition(pos, set, false) : nullptr;
}

bool IsTableRowOrTable(const Run* r)
{
    return r && r->IsTagRun() && (r->m_tagId == tagid::TR || r->m_tagId == tagid::TABLE);
}

bool TextAllowedAt(NestingChecker& checker, const RunPosition& pos)
{
    checker.Reset(pos, 0, false);
    return checker.IsChildAllowed(kTextContent);
}

// Finds the tag runs of a range, objects skipped whole, inside which the nesting rules
// allow text; TR and TABLE never qualify. Stops at the first one unless told to go on.
class TextHolderFinder : public SmallTOCRunScanner
{
public:
    TextHolderFinder(NestingChecker& checker, const RunPosition& caret, bool first)
        : m_checker(checker), m_caret(caret), m_first(first)
    {}
    int ScanObject(RunScanner*, Run*, int, int phase, void*) override
    {
        return phase == 0 ? kWalkSkipChildren : kWalkContinue;
    }
    int ScanTag(RunScanner*, Run* run, int, int phase, void*) override
    {
        if (phase != 0 || IsTableRowOrTable(run) || Encloses(run, m_caret))
            return kWalkContinue;
        if (!TextAllowedAt(m_checker, RunPosition(run, kOffsetInsideStart)))
            return kWalkContinue;
        found = run;
        return m_first ? kWalkStop : kWalkContinue;
    }
    Run* found = nullptr;

private:
    NestingChecker& m_checker;
    RunPosition m_caret;
    bool m_first;
};

bool IsTablePart(const Run* r)
{
    if (!r || !r->IsElement())
        return false;
    switch (r->m_tagId)
    {
    case tagid::TH:
    case tagid::TD:
    case tagid::CAPTION:
    case kCOL:
    case kCOLGROUP:
    case kTHEAD:
    case kTBODY:
    case kTFOOT:
        return true;
    default:
        return false;
    }
}

// The innermost TH, TD, CAPTION, COL, COLGROUP, THEAD, TBODY or TFOOT around a position.
Run* InnermostTablePart(const RunPosition& pos)
{
    if (pos.run && IsTablePart(pos.run) && Encloses(pos.run, pos))
        return pos.run;
    for (Run* r = pos.run ? Run::GetParent(pos.run) : nullptr; r; r = Run::GetParent(r))
        if (IsTablePart(r))
            return r;
    return nullptr;
}
} // namespace

bool HTMLGenerator::AllFound() const
{
    if (m_mode == kModeOffsetsToRange)
        return m_found[0].run && m_found[1].run;
    if (m_mode == kModeCaretsToOffsets && m_caretStarts && m_caretEnds)
    {
        for (std::size_t i = 0; i < m_caretStarts->size(); ++i)
            if ((*m_caretStarts)[i] == -1 || (*m_caretEnds)[i] == -1)
                return false;
        return true;
    }
    return false;
}

bool HTMLGenerator::MarkupTargetsBefore(Run* run, bool leaving)
{
    for (int i = 0; i < 2; ++i)
        if (!m_found[i].run && m_targets[i] == m_outputOffset)
            m_found[i].Set(run, leaving ? kOffsetInsideEnd : 0);
    return AllFound();
}

void HTMLGenerator::MarkupTargetsAfter(Run* run, bool leaving, std::int64_t startOffset, bool listRun)
{
    for (int i = 0; i < 2; ++i)
    {
        if (m_found[i].run)
            continue;
        if (m_targets[i] == startOffset)
            m_found[i].Set(run, leaving ? kOffsetInsideEnd : 0);
        else if (m_targets[i] > startOffset && m_targets[i] < m_outputOffset)
        {
            m_found[i].Set(run, listRun && !leaving ? kOffsetInsideStart : -1);
            m_insideMark[i] = 1;
        }
    }
}

int HTMLGenerator::TextTargets(Run* run, std::int64_t from, std::int64_t to)
{
    const RunText* text = AsRunText(run);
    const bool encoded = TextIsEncoded(run);
    const char16_t* entityName = EntityNameOf(run);
    for (int i = 0; i < 2; ++i)
    {
        if (m_found[i].run)
            continue;
        if (i == 1 && m_targets[1] == m_targets[0] && m_found[0].run)
        {
            m_found[1] = m_found[0];
            m_insideMark[1] = m_insideMark[0];
            continue;
        }
        const std::int64_t target = m_targets[i];
        if (target < m_outputOffset)
        {
            m_found[i].Set(run, 0);
            continue;
        }
        const std::int64_t diff = target - m_outputOffset;
        if (entityName)
        {
            const auto nameLength = static_cast<std::int64_t>(std::char_traits<char16_t>::length(entityName));
            if (diff == 0)
                m_found[i].Set(run, 0);
            else if (diff <= nameLength)
                m_found[i].Set(run, 1);
            continue;
        }
        std::int64_t sum = 0;
        std::int64_t k = from;
        while (sum < diff && k < to)
            sum += CharCost(text->m_text[k++], encoded);
        if (sum < diff)
            continue;
        if (sum > diff)
            m_insideMark[i] = 2;
        RunPosition pos(run, k);
        if (run->IsWhiteSpaceText())
        {
            // A caret in white space between elements belongs to the content beside it.
            if (k == text->GetLength())
            {
                Run* next = Run::GetNextSibling(run);
                if (next && next->IsInTreeKind())
                    pos.Set(next, 0);
            }
            else if (Run* prev = Run::GetPrevSibling(run); prev && prev->IsInTreeKind())
                pos.Set(prev, -1);
        }
        m_found[i] = pos;
    }
    return AllFound() ? kWalkStop : kWalkContinue;
}

int HTMLGenerator::CaretsAt(Run* run, std::int64_t offsetOnRun, std::int64_t outputOffset)
{
    if (!m_carets)
        return kWalkContinue;
    for (std::size_t i = 0; i < m_carets->size(); ++i)
    {
        const RunCaret& c = (*m_carets)[i];
        if (c.start.run == run && c.start.offset == offsetOnRun && (*m_caretStarts)[i] == -1)
            (*m_caretStarts)[i] = outputOffset;
        if (c.end.run == run && c.end.offset == offsetOnRun && (*m_caretEnds)[i] == -1)
            (*m_caretEnds)[i] = outputOffset;
    }
    return AllFound() ? kWalkStop : kWalkContinue;
}

int HTMLGenerator::CaretTextOffsets(Run* run, std::int64_t from, std::int64_t to)
{
    if (!m_carets)
        return kWalkContinue;
    const RunText* text = AsRunText(run);
    const bool encoded = TextIsEncoded(run);
    const char16_t* entityName = EntityNameOf(run);
    auto offsetOf = [&](std::int64_t positionOffset, std::int64_t& out) {
        if (entityName)
        {
            out = m_outputOffset +
                  (positionOffset == 0
                       ? 0
                       : static_cast<std::int64_t>(std::char_traits<char16_t>::length(entityName)));
            return true;
        }
        std::int64_t stop = positionOffset == -1 ? to : std::clamp<std::int64_t>(positionOffset, from, to);
        std::int64_t sum = m_outputOffset;
        for (std::int64_t k = from; k < stop; ++k)
            sum += CharCost(text->m_text[k], encoded);
        if (sum > 0xFFFFFFFFLL)
            return false;
        out = sum;
        return true;
    };
    for (std::size_t i = 0; i < m_carets->size(); ++i)
    {
        const RunCaret& c = (*m_carets)[i];
        if (c.start.run == run && (*m_caretStarts)[i] == -1 && !offsetOf(c.start.offset, (*m_caretStarts)[i]))
            return kWalkStop;
        if (c.end.run == run && (*m_caretEnds)[i] == -1 && !offsetOf(c.end.offset, (*m_caretEnds)[i]))
            return kWalkStop;
    }
    return AllFound() ? kWalkStop : kWalkContinue;
}

bool HTMLGenerator::SourceOffsetsToRunRange(std::int64_t startOffset, std::int64_t endOffset,
                                            RunRange& result, Run* root, int adjustKind, bool showInvisibles,
                                            bool selectWholeElements)
{
    if (!root || (!root->IsInTreeKind() && root->m_kind != kRunList))
        return false;
    m_file = nullptr;
    m_target = nullptr;
    m_mode = kModeOffsetsToRange;
    m_targets[0] = startOffset;
    m_targets[1] = endOffset;
    m_found[0] = m_found[1] = RunPosition();
    m_insideMark[0] = m_insideMark[1] = 0;
    RunRange whole = root->IsListRun() ? ContentRange(root) : WholeRunRange(root);
    RunGeneration(whole, 0);
    m_mode = kModeWrite;
    const std::int64_t total = m_outputOffset;
    if (m_found[0].run && !m_found[1].run && endOffset >= total)
        m_found[1] = AfterLastChild(root);
    else if (!m_found[0].run && !m_found[1].run && startOffset >= total && endOffset >= total)
        m_found[0] = m_found[1] = AfterLastChild(root);
    if (!m_found[0].run || !m_found[1].run)
        return false;
    // A selection made from its end backwards still starts before it ends.
    if (Order(m_found[0], m_found[1]) > 0)
    {
        std::swap(m_found[0], m_found[1]);
        std::swap(m_insideMark[0], m_insideMark[1]);
    }
    result.SetFromPositions(m_found[0], m_found[1], 2);
    if (adjustKind != 0)
        AdjustRange(result, root, adjustKind, showInvisibles, selectWholeElements);
    return true;
}

void HTMLGenerator::AdjustRange(RunRange& range, Run* root, int adjustKind, bool showInvisibles,
                                bool selectWhole)
{
    RunPosition& S = range.start;
    RunPosition& E = range.end;
    int markS = m_insideMark[0];
    int markE = m_insideMark[1];

    // 1. Ends that fell inside markup snap to the element's edges.
    if (markS == 1)
    {
        Run* run = S.run;
        if (run->m_kind == kRunTag && S.offset != -1 && !IsAtomicElement(run))
        {
            if (selectWhole)
            {
                bool within = E.run == run || Encloses(run, E);
                if (within && run->m_tagId != tagid::BODY && run->m_tagId != tagid::HEAD &&
                    run->m_tagId != tagid::HTML)
                {
                    S.Set(run, 0);
                    E.Set(run, -1);
                    markE = 0;
                }
            }
            else if (E.run == run && E.offset == -1 && markE == 1)
            {
                E.Set(run, kOffsetInsideEnd);
                markE = 0;
            }
            else if (Order(RunPosition(run, -1), E) > 0)
            {}
            else
                S.Set(run, 0);
        }
        else if (IsAtomicElement(run) || run->m_kind == kRunDirective || run->m_kind == kRunEmptyTag ||
                 run->m_kind == kRunInvalidMarkup || run->m_kind == kRunObject)
            S.Set(run, 0);
    }
    if (markE == 1)
    {
        Run* run = E.run;
        if (run->m_kind == kRunObject)
            E.Set(run, -1);
        else if (run->m_kind == kRunTag)
        {
            if (IsAtomicElement(run))
                E.Set(run, -1);
            else if (E.offset == kOffsetInsideStart)
            {
                if (!(S.run == run && S.offset == kOffsetInsideStart))
                    E.Set(run, 0);
            }
            else if (Order(S, RunPosition(run, 0)) < 0)
            {}
            else
                E.Set(run, kOffsetInsideEnd);
        }
    }

    // 2. A selection that starts inside an entity's expansion takes the whole character.
    if (markS == 2 && m_targets[0] != m_targets[1] && S.run && S.run->IsTextRun() && S.offset > 0)
        S.offset -= 1;

    // 3. Nothing inside an atomic element can be selected on its own.
    Run* outer = nullptr;
    for (Run* r = S.run; r; r = Run::GetParent(r))
        if (IsAtomicElement(r) && Encloses(r, S))
            outer = r;
    if (outer)
        S.Set(outer, 0);
    outer = nullptr;
    for (Run* r = E.run; r; r = Run::GetParent(r))
        if (IsAtomicElement(r) && Encloses(r, E))
            outer = r;
    if (outer)
        E.Set(outer, -1);

    // 4. A locked region is selected whole.
    if (m_sourceForm && (IsLockTag(S.run, tagid::LX_BEGINLOCK) || IsLockTag(S.run, tagid::LX_ENDLOCK)))
    {
        const bool caretOutside = S.SameAs(E) && ((S.run->m_tagId == tagid::LX_BEGINLOCK && S.offset == 0) ||
                                                  (S.run->m_tagId == tagid::LX_ENDLOCK && S.offset == -1));
        if (!caretOutside && S.run->m_tagId == tagid::LX_BEGINLOCK)
        {
            int depth = 0;
            for (Run* r = Run::GetNextSibling(S.run); r; r = Run::GetNextSibling(r))
            {
                if (IsLockTag(r, tagid::LX_BEGINLOCK))
                    ++depth;
                else if (IsLockTag(r, tagid::LX_ENDLOCK) && depth-- == 0)
                {
                    if (Order(E, RunPosition(r, -1)) <= 0)
                        E.Set(r, -1);
                    break;
                }
            }
        }
        else if (!caretOutside)
        {
            int depth = 0;
            for (Run* r = Run::GetPrevSibling(S.run); r; r = Run::GetPrevSibling(r))
            {
                if (IsLockTag(r, tagid::LX_ENDLOCK))
                    ++depth;
                else if (IsLockTag(r, tagid::LX_BEGINLOCK) && depth-- == 0)
                {
                    S.Set(r, 0);
                    break;
                }
            }
        }
    }

    // 5. A caret goes where text can be typed; 6. a selection does not straddle table cells or
    // table-like containers.
    Run* body = EnclosingTag(S, tagid::BODY);
    if (S.IsSamePoint(E) && body)
        PlaceCaret(range, body);
    else if (!IsExactlyOneLockedRegion(range))
        KeepOutOfTables(range);

    // 7. Keep the range inside BODY, or inside HEAD when it starts there.
    KeepInsideBodyOrHead(range, root, adjustKind);

    // 8. A selection of nothing the design view shows collapses to its end.
    std::uint32_t invisibles = 0;
    if (showInvisibles)
    {
        const auto& services = GetHTMLGeneratorServices();
        int show = services.preference ? services.preference(u"Invisibles Defaults", u"Show", 0) : 0;
        invisibles = static_cast<std::uint32_t>(show) | 0x80000000u;
    }
    if (!range.start.SameAs(range.end))
    {
        HGInvisibleScanner scanner(invisibles);
        if (scanner.Walk(range) == 0)
            range.start = range.end;
    }
}

bool HTMLGenerator::IsExactlyOneLockedRegion(const RunRange& range) const
{
    if (!m_sourceForm || range.start.offset != 0 || range.end.offset != -1 ||
        !IsLockTag(range.start.run, tagid::LX_BEGINLOCK) || !IsLockTag(range.end.run, tagid::LX_ENDLOCK))
        return false;
    int depth = 0;
    for (Run* r = Run::GetNextSibling(range.start.run); r; r = Run::GetNextSibling(r))
    {
        if (IsLockTag(r, tagid::LX_BEGINLOCK))
            ++depth;
        else if (IsLockTag(r, tagid::LX_ENDLOCK) && depth-- == 0)
            return r == range.end.run;
    }
    return false;
}

void HTMLGenerator::PlaceCaret(RunRange& range, Run* body)
{
    if (!m_tagTable)
        return;
    NestingChecker checker(*m_tagTable);
    const RunPosition caret = range.start;
    Run* container = Run::GetContainingList(caret);
    if (!IsTableRowOrTable(container) && TextAllowedAt(checker, caret))
        return;
    // The nearest place after the caret, else the nearest before it, both inside BODY: a
    // caret never leaves the page's body for its head.
    TextHolderFinder after(checker, caret, true);
    after.Walk(RunRange(caret.run, caret.offset, body, kOffsetInsideEnd, 2));
    if (after.found)
    {
        range.start.Set(after.found, kOffsetInsideStart);
        range.end = range.start;
        return;
    }
    TextHolderFinder before(checker, caret, false);
    before.Walk(RunRange(body, kOffsetInsideStart, caret.run, caret.offset, 2));
    if (before.found)
    {
        range.start.Set(before.found, kOffsetInsideEnd);
        range.end = range.start;
    }
}

void HTMLGenerator::KeepOutOfTables(RunRange& range) const
{
    RunPosition& S = range.start;
    RunPosition& E = range.end;
    static const std::int64_t cells[] = {tagid::TD, tagid::TH, -1};
    Run* cellS = Run::FindEnclosingTagInSetOfPosition(S, cells, false);
    Run* cellE = Run::FindEnclosingTagInSetOfPosition(E, cells, false);
    if (cellS && !Encloses(cellS, E))
        E.Set(cellS, kOffsetInsideEnd);
    else if (cellE && !Encloses(cellE, S))
        S.Set(cellE, kOffsetInsideStart);
    auto isContainer = [](const Run* r) {
        return r->m_kind == kRunTag && (r->m_tagId == kFRAMESET || r->m_tagId == tagid::ILAYER ||
                                        r->m_tagId == tagid::LAYER || r->m_tagId == tagid::TABLE);
    };
    Run* moveStart = nullptr;
    for (Run* r = S.run; r; r = Run::GetParent(r))
        if (isContainer(r) && Encloses(r, S) && !Encloses(r, E))
            moveStart = r;
    Run* moveEnd = nullptr;
    for (Run* r = E.run; r; r = Run::GetParent(r))
        if (isContainer(r) && Encloses(r, E) && !Encloses(r, S))
            moveEnd = r;
    if (moveStart)
        S.Set(moveStart, 0);
    if (moveEnd)
        E.Set(moveEnd, -1);
    if (!m_wholeTables)
        return;
    Run* table = EnclosingTag(S, tagid::TABLE);
    if (!table)
        return;
    if (EnclosingTag(S, kTBODY) && EnclosingTag(E, kTBODY))
        return;
    Run* part = InnermostTablePart(S);
    if (part && IsInside(part, table) && Encloses(part, E))
        return;
    S.Set(table, 0);
    E.Set(table, -1);
}

void HTMLGenerator::KeepInsideBodyOrHead(RunRange& range, Run* root, int adjustKind)
{
    RunPosition& S = range.start;
    RunPosition& E = range.end;
    if (adjustKind == 2 || adjustKind == 3)
    {
        Run* head = adjustKind == 3 ? FindFirstTag(root, tagid::HEAD) : nullptr;
        if (head && Encloses(head, S))
        {
            if (!Encloses(head, E))
                E.Set(head, kOffsetInsideEnd);
            return;
        }
        Run* body = FindFirstTag(root, tagid::BODY);
        if (adjustKind == 3 && !(body && Encloses(body, S)))
        {
            if (!head)
                return;
            if (Order(S, RunPosition(head, kOffsetInsideStart)) < 0)
            {
                S.Set(head, kOffsetInsideStart);
                if (!Encloses(head, E))
                    E.Set(head, kOffsetInsideEnd);
                return;
            }
        }
        if (!body)
            return;
        if (!Encloses(body, S))
            S.Set(body, Order(S, RunPosition(body, kOffsetInsideStart)) < 0 ? kOffsetInsideStart
                                                                            : kOffsetInsideEnd);
        if (!Encloses(body, E))
            E.Set(body,
                  Order(E, RunPosition(body, kOffsetInsideEnd)) > 0 ? kOffsetInsideEnd : kOffsetInsideStart);
    }
}

bool HTMLGenerator::CaretsToSourceOffsets(const std::vector<RunCaret>& carets,
                                          std::vector<std::int64_t>& starts, std::vector<std::int64_t>& ends,
                                          bool countInsideLockedRegions)
{
    starts.assign(carets.size(), -1);
    ends.assign(carets.size(), -1);
    if (carets.empty() || !carets[0].start.run)
        return false;
    Run* root = carets[0].start.run;
    while (Run* parent = Run::GetParent(root))
        root = parent;
    m_file = nullptr;
    m_target = nullptr;
    m_mode = kModeCaretsToOffsets;
    m_carets = &carets;
    m_caretStarts = &starts;
    m_caretEnds = &ends;
    m_countInLocked = countInsideLockedRegions;
    RunRange whole = root->IsListRun() ? ContentRange(root) : WholeRunRange(root);
    bool walked = RunGeneration(whole, 0);
    // Positions on the root's own edges are met by no handler.
    for (std::size_t i = 0; i < carets.size(); ++i)
    {
        if (carets[i].start.run == root && carets[i].start.offset == kOffsetInsideStart && starts[i] == -1)
            starts[i] = 0;
        if (carets[i].end.run == root && carets[i].end.offset == kOffsetInsideEnd && ends[i] == -1)
            ends[i] = m_outputOffset;
    }
    bool all = AllFound();
    m_mode = kModeWrite;
    m_carets = nullptr;
    m_caretStarts = m_caretEnds = nullptr;
    return walked && all;
}

bool HTMLGenerator::CaretToSourceOffset(const RunCaret& caret, std::int64_t& start, std::int64_t& end)
{
    std::vector<RunCaret> carets{caret};
    std::vector<std::int64_t> starts, ends;
    if (!CaretsToSourceOffsets(carets, starts, ends, false))
        return false;
    start = starts[0];
    end = ends[0];
    return true;
}
