#include "runmodel/RangeQueries.h"

#include "runmodel/RunModelIds.h"
#include "runmodel/RunQueries.h"
#include "runmodel/RunScanner.h"
#include "runmodel/TagIds.h"
#include "runmodel/TagRules.h"

namespace
{
bool IsInlineFormatting(const Run* r)
{
    return r && r->m_kind == kRunTag && IdListContains(r->m_tagId, tagsets::InlineFormattingTags());
}

bool IsTextContainer(const Run* r, TagInfoTable& tags)
{
    return r && r->m_kind == kRunTag &&
           IdListContains(r->m_tagId, tags.GetList(TagInfoTable::TextContainerTags));
}

Run* RaiseToTag(Run* r)
{
    while (r && r->m_kind != kRunTag && r->m_kind != kRunEmptyTag)
        r = Run::GetParent(r);
    return r;
}

bool IsAncestorOrSelf(const Run* ancestor, const Run* r)
{
    for (; r; r = Run::GetParent(r))
        if (r == ancestor)
            return true;
    return false;
}
} // namespace

namespace RangeQueries
{
int IsReversed(const RunRange& range)
{
    PositionComparer cmp;
    int order = 0;
    return ComparePositions(cmp, range.start, range.end, order) && order > 0 ? 1 : 0;
}

int SnapPairToSingleRun(RunPosition& start, RunPosition& end)
{
    RunPosition a = start, b = start, c = end, d = end;
    a.SkipWhitespaceBackward();
    b.SkipWhitespaceForward();
    c.SkipWhitespaceBackward();
    d.SkipWhitespaceForward();
    auto runOf = [](const RunPosition& p, std::int64_t offset) -> Run* {
        return p.run && p.run->m_kind != kRunText && p.offset == offset ? p.run : nullptr;
    };
    Run* ra = runOf(a, kOffsetInsideStart);
    Run* rb = runOf(b, 0);
    Run* rc = runOf(c, -1);
    Run* rd = runOf(d, kOffsetInsideEnd);
    if (rb && rb == rc)
    {
        start = b;
        end = c;
    }
    else if (ra && ra == rd)
    {
        start = a;
        end = d;
    }
    else if (rb && rb == rd)
    {
        start = b;
        end = d;
    }
    else if (ra && ra == rc)
    {
        start = a;
        end = c;
    }
    else
        return 0;
    return 1;
}

Run* CommonAncestor(const RunPosition& a, const RunPosition& b)
{
    if (!a.run || !b.run)
        return nullptr;
    if (a.run == b.run)
        return a.run;
    Run* la = Run::GetContainingList(a);
    Run* lb = Run::GetContainingList(b);
    if (!la || !lb)
        return nullptr;
    if (IsAncestorOrSelf(a.run, lb))
        return a.run;
    if (IsAncestorOrSelf(b.run, la))
        return b.run;
    for (Run* r = la; r; r = Run::GetParent(r))
        if (IsAncestorOrSelf(r, lb))
            return r;
    return nullptr;
}

Run* CommonEnclosingTag(const RunPosition& start, const RunPosition& end)
{
    Run* common = RaiseToTag(CommonAncestor(start, end));
    return common ? common : start.run;
}

Run* GetSelectedElement(const RunRange& range)
{
    if (range.kind == 0 || !range.start.run || !range.end.run)
        return nullptr;
    RunPosition s = range.start, e = range.end;
    Run* candidate;
    if (SnapPairToSingleRun(s, e))
    {
        Run* r = s.run;
        bool element = r->m_kind == kRunEmptyTag || (r->m_kind == kRunTag && r->m_tagId != tagid::BODY);
        candidate = element ? r : Run::GetContainingList(s);
    }
    else
    {
        candidate = Run::GetContainingList(range.start);
        if (!range.IsCollapsed())
        {
            candidate = CommonAncestor(range.start, range.end);
            if (candidate && !candidate->IsElement())
                candidate = Run::FindEnclosingTagRun(candidate) ? RaiseToTag(candidate) : candidate;
        }
    }
    if (candidate && candidate->m_kind == kRunObject)
        candidate = Run::FindEnclosingTagRun(candidate);
    if (!candidate || (candidate->m_kind == kRunList && !Run::GetParent(candidate)) ||
        candidate->m_tagId == 0)
        return nullptr;
    return candidate;
}

Run* GetEnclosingElement(const RunRange& range, TagInfoTable& tags)
{
    if (!range.start.run || !range.end.run)
        return nullptr;
    Run* result = nullptr;
    if (!range.IsCollapsed())
    {
        RunPosition s = range.start, e = range.end;
        if (s.run != e.run)
        {
            s.NormalizeForward();
            while (s.run && s.run->m_kind == kRunTag && s.offset == 0)
                s.StepForward();
            e.NormalizeBackward();
            while (e.run && e.run->m_kind == kRunTag && e.offset == -1)
                e.StepBackward();
        }
        bool sameTag = s.run == e.run && s.run && s.run->m_kind == kRunTag;
        bool locks =
            s.run && e.run && s.run->m_tagId == tagid::LX_BEGINLOCK && e.run->m_tagId == tagid::LX_ENDLOCK;
        if (locks && !RangeHasBlockTag(RunRange(s.run, 0, e.run, -1, 2), tags))
            result = CommonEnclosingTag(s, e);
        else if (sameTag || (s.run && s.run->m_kind == kRunEmptyTag))
            result = s.run;
        else
            result = CommonEnclosingTag(s, e);
    }
    else
    {
        Run* r = range.start.run;
        switch (r->m_kind)
        {
        case kRunEmptyTag:
            result = r;
            break;
        case kRunTag:
            result = range.start.offset == kOffsetInsideStart || range.start.offset == kOffsetInsideEnd
                         ? r
                         : Run::FindEnclosingTagRun(r);
            break;
        case kRunText:
        case kRunInvalidMarkup:
            result = Run::FindEnclosingTagRun(r);
            break;
        default:
            result = nullptr;
            break;
        }
    }
    while (result && result->m_kind == kRunTag && result->HasProperty(attrid::OMIT_START_TAG) &&
           result->HasProperty(attrid::OMIT_END_TAG))
        result = Run::FindEnclosingTagRun(result);
    return result;
}

int GetCoveredElement(const RunRange& range, Run*& out)
{
    out = nullptr;
    if (range.kind == 0 || !range.start.run || !range.end.run)
        return 0;
    RunPosition s = range.start, e = range.end;
    if (!range.IsCollapsed() && SnapPairToSingleRun(s, e) &&
        (s.run->m_kind == kRunTag || s.run->m_kind == kRunObject || s.run->m_kind == kRunEmptyTag))
    {
        out = s.run;
        return 1;
    }
    Run* list = Run::GetContainingList(range.start);
    Run* endList = Run::GetContainingList(range.end);
    while (list && endList && !IsAncestorOrSelf(list, endList))
        list = Run::GetParent(list);
    out = list;
    return 0;
}

int ExpandToBlocks(const RunRange& range, RunRange& out)
{
    auto blockOf = [](Run* r) {
        for (; r; r = Run::GetParent(r))
            if (Run::IsBlockElement(r, false))
                return r;
        return static_cast<Run*>(nullptr);
    };
    Run* a = blockOf(range.start.run);
    Run* b = blockOf(range.end.run);
    if (!a || !b)
        return 0;
    auto depth = [](Run* r) {
        int d = 0;
        for (Run* p = Run::GetParent(r); p; p = Run::GetParent(p))
            ++d;
        return d;
    };
    int x = depth(a), y = depth(b);
    while (x > y)
    {
        a = Run::GetParent(a);
        --x;
    }
    while (y > x)
    {
        b = Run::GetParent(b);
        --y;
    }
    while (a && b && Run::GetParent(a) != Run::GetParent(b))
    {
        a = Run::GetParent(a);
        b = Run::GetParent(b);
    }
    if (!a || !b)
        return 0;
    out.Set(a, 0, b, -1, 2);
    return 1;
}

int IsAtEndOfTextBlock(const RunPosition& pos, TagInfoTable& tags)
{
    RunPosition p = pos;
    p.SkipWhitespaceForward();
    while (p.run && p.offset == kOffsetInsideEnd && IsInlineFormatting(p.run))
    {
        p.SetAfterRun(p.run);
        p.SkipWhitespaceForward();
    }
    return p.run && p.offset == kOffsetInsideEnd && IsTextContainer(p.run, tags) ? 1 : 0;
}

int IsAtStartOfTextBlock(const RunPosition& pos, TagInfoTable& tags)
{
    RunPosition p = pos;
    p.SkipWhitespaceBackward();
    while (p.run && p.offset == kOffsetInsideStart && IsInlineFormatting(p.run))
    {
        p.SetBeforeRun(p.run);
        p.SkipWhitespaceBackward();
    }
    return p.run && p.offset == kOffsetInsideStart && IsTextContainer(p.run, tags) ? 1 : 0;
}

Run* FindEnclosingCell(const RunPosition& pos)
{
    for (Run* r = Run::GetContainingList(pos); r; r = Run::GetParent(r))
        if (r->m_kind == kRunTag && (r->m_tagId == tagid::TD || r->m_tagId == tagid::TH))
            return r;
    return nullptr;
}

Run* FindMergeableFontSibling(Run* run)
{
    if (!run || run->m_kind != kRunTag || run->m_tagId != tagid::FONT)
        return nullptr;
    for (Run* a = Run::GetParent(run); a; a = Run::GetParent(a))
    {
        if (Run::GetFirstChild(a) != Run::GetLastChild(a))
            return nullptr;
        if (Run* prev = Run::GetPrevSibling(a))
        {
            if (prev->m_kind == kRunTag && prev->m_tagId == run->m_tagId &&
                AttrList::EqualsIgnoringLiveEditId(prev->m_attrs.block, run->m_attrs.block))
                return prev;
            return nullptr;
        }
    }
    return nullptr;
}

void FindFirstContentPosition(RunPosition& out, const RunRange& range, TagInfoTable& tags)
{
    out = range.start;
    struct Walk : RunScanner
    {
        RunPosition* out;
        const RunRange* range;
        TagInfoTable* tags;
        static int Callback(RunScanner* s, Run* run, int kind, int phase, void*)
        {
            auto* w = static_cast<Walk*>(s);
            switch (kind)
            {
            case kRunText: {
                auto* t = static_cast<RunText*>(run);
                std::int64_t from = w->range->start.run == run ? w->range->start.ResolveOffsetForward() : 0;
                std::int64_t to =
                    w->range->end.run == run ? w->range->end.ResolveOffsetForward() : t->m_length;
                if (to <= from || t->CountNonWhite() == 0)
                    return kWalkContinue;
                if (w->range->start.run == run)
                    *w->out = w->range->start;
                else
                    w->out->Set(run, 0);
                return kWalkStop;
            }
            case kRunEmptyTag:
                w->out->Set(run, 0);
                return kWalkStop;
            case kRunTag:
                if (!IdListContains(run->m_tagId, w->tags->GetList(TagInfoTable::AtomicTags)))
                    return kWalkContinue;
                w->out->Set(run, phase == 0 ? 0 : -1);
                return kWalkStop;
            case kRunObject:
                w->out->Set(run, phase == 0 ? 0 : -1);
                return kWalkStop;
            default:
                return kWalkContinue;
            }
        }
    } walk;
    walk.out = &out;
    walk.range = &range;
    walk.tags = &tags;
    for (int k : {kRunText, kRunEmptyTag, kRunTag, kRunObject})
        walk.m_callbacks[k] = &Walk::Callback;
    WalkRunRange(&walk, range, nullptr);
}
namespace
{
bool HasValue(const Run* r, std::int64_t attr)
{
    if (!r || !attr)
        return false;
    const char16_t* v = r->GetAttribute(attr, nullptr);
    return v && *v;
}

// The attribute playing the part of CLASS on the element at a position; 0 when none.
std::int64_t ClassAttrAt(const Run* r)
{
    return r && r->IsElement() ? GetTagStyleAttrId(attrid::CLASS, r, attrid::CLASS) : 0;
}

bool IsFrameLike(const Run* r)
{
    using namespace tagid;
    if (!r || r->m_kind != kRunTag)
        return false;
    switch (r->m_tagId)
    {
    case BODY:
    case TABLE:
    case TD:
    case TH:
    case TR:
    case CAPTION:
        return true;
    default:
        return false;
    }
}

bool SameAtCanonicalPoints(const RunRange& a, const RunRange& b)
{
    return a.start.IsSamePoint(b.start) && a.end.IsSamePoint(b.end);
}

bool IsContentOf(const RunRange& r, const Run* list)
{
    return list && r.start.run == list && r.start.offset == kOffsetInsideStart && r.end.run == list &&
           r.end.offset == kOffsetInsideEnd;
}

bool IsXslText(const Run* r)
{
    const char16_t* name = r && r->IsElement() ? GetTagName(r->m_tagId) : nullptr;
    if (!name)
        return false;
    std::u16string_view expected = u"xsl:text";
    std::size_t i = 0;
    for (; name[i] && i < expected.size(); ++i)
        if (FoldNameChar(name[i]) != expected[i])
            return false;
    return !name[i] && i == expected.size();
}

// Steps from one end towards the other over inline content; where it has to stop, the
// point before (or, backward, after) the run it stopped at is the candidate.
struct AlignWalk : RunScanner
{
    RunPosition candidate;
    Run* targetList = nullptr;
    bool backward = false;
    bool aligned = false;

    static int Callback(RunScanner* s, Run* run, int kind, int phase, void*)
    {
        auto* w = static_cast<AlignWalk*>(s);
        bool enter = phase == 0;
        w->candidate.Set(run, (enter != w->backward) ? 0 : -1);
        bool stop;
        switch (kind)
        {
        case kRunText:
            stop = static_cast<RunText*>(run)->CountNonWhite() > 0;
            break;
        case kRunTag:
            stop = !IsInlineFormatting(run);
            break;
        default:
            stop = true;
            break;
        }
        if (!stop)
            return kWalkContinue;
        if (Run::GetContainingList(w->candidate) == w->targetList)
            w->aligned = true;
        return kWalkStop;
    }

    AlignWalk()
    {
        for (int k = kRunText; k <= kRunObject; ++k)
            if (k != kRunList)
                m_callbacks[k] = &Callback;
    }
};
} // namespace

int FindStyleTarget(const RunRange& given, RunRange& out, TagInfoTable& tags)
{
    out = given;
    if (given.kind == 0 || !given.start.run || !given.end.run)
        return 0;
    auto whole = [](Run* r) { return RunRange(r, 0, r, -1, 2); };

    // Widen over collapsible white space, unless that lands on a tag that takes no class.
    RunRange r = given;
    r.start.SkipWhitespaceBackward();
    r.end.SkipWhitespaceForward();
    if ((!r.start.SameAs(given.start) || !r.end.SameAs(given.end)) && !ClassAttrAt(r.start.run))
        r = given;
    const RunRange widened = r;

    // Raise the ends out of lists inside the selected element.
    Run* selected = GetSelectedElement(r);
    if (selected)
    {
        while (r.start.run != selected && r.start.run && r.start.run->IsListRun() &&
               r.start.offset == kOffsetInsideStart && Run::GetParent(r.start.run) &&
               IsAncestorOrSelf(selected, Run::GetParent(r.start.run)))
            r.start.Set(r.start.run, 0);
        while (r.end.run != selected && r.end.run && r.end.run->IsListRun() &&
               r.end.offset == kOffsetInsideEnd && Run::GetParent(r.end.run) &&
               IsAncestorOrSelf(selected, Run::GetParent(r.end.run)))
            r.end.Set(r.end.run, -1);
    }

    RunRange beforeSnap = r;
    bool snapped = SnapPairToSingleRun(r.start, r.end) != 0;
    bool changedBySnap = snapped && (!r.start.SameAs(beforeSnap.start) || !r.end.SameAs(beforeSnap.end));
    if (changedBySnap && !ClassAttrAt(r.start.run) && beforeSnap.start.run == beforeSnap.end.run)
    {
        r = beforeSnap;
        snapped = false;
    }
    if (!SameAtCanonicalPoints(r, given) && !ClassAttrAt(r.start.run) && given.start.run == given.end.run)
        return 0;

    Run* x = snapped && r.start.run && r.start.run->IsElement() ? r.start.run : nullptr;
    if (x && (HasValue(x, ClassAttrAt(x)) || HasValue(x, attrid::ID) ||
              (x->m_kind == kRunEmptyTag && GetTagStyleAttrId(attrid::CLASS, x, -1) == -1) ||
              x->m_tagId == tagid::A))
    {
        out = whole(x);
        return 1;
    }
    if (selected && IsXslText(selected))
    {
        Run* only = Run::GetFirstChild(selected);
        bool single = only && only == Run::GetLastChild(selected) && only->m_kind == kRunTag &&
                      only->m_tagId == tagid::SPAN;
        out = whole(single ? only : selected);
        return 1;
    }
    Run* givenList = given.start.run;
    if (IsContentOf(given, givenList) && RunList::HasOnlyWhiteSpace(AsRunList(givenList)))
        return 0;
    if (!x)
        return 0;

    Run* target = x;
    bool plainOrFrame = x->m_tagId == tagid::SPAN || IsFrameLike(x) ||
                        (!Run::IsBlockElement(x, false) && !IsInlineFormatting(x));
    if (plainOrFrame)
    {
        if (SameAtCanonicalPoints(r, given))
            return 0;
        if (widened.start.run == widened.end.run && widened.start.offset == 0 && widened.end.offset == -1 &&
            widened.start.run->HasProperty(attrid::OMIT_START_TAG))
            return 0;
        if (given.IsCollapsed())
        {
            Run* list = widened.start.run;
            bool frameContent = IsContentOf(widened, list) &&
                                (IsFrameLike(list) || list->m_tagId == tagid::LXTINSTANCE_EDITABLE);
            if (frameContent)
                return 0;
        }
    }
    else
    {
        // Grow over inline formatting that is the only content of its parent.
        while (IsInlineFormatting(target) && target->m_tagId != tagid::FONT &&
               !HasValue(target, ClassAttrAt(target)))
        {
            Run* parent = Run::GetParent(target);
            if (!parent || parent->m_kind != kRunTag || IsFrameLike(parent) ||
                parent->m_tagId == tagid::SPAN || Run::IsBlockElement(parent, false) ||
                Run::GetFirstChild(parent) != target || Run::GetLastChild(parent) != target)
                break;
            target = parent;
        }
    }
    (void)tags;
    RunRange result = whole(target);
    if (SameAtCanonicalPoints(result, given))
        return 0;
    out = result;
    return 1;
}

int AlignEndsToSameList(RunRange& range, TagInfoTable&)
{
    Run* startList = Run::GetContainingList(range.start);
    Run* endList = Run::GetContainingList(range.end);
    if (startList == endList)
        return 1;
    RunPosition probe = range.start;
    probe.SkipWhitespaceForward();
    const RunText* t = AsRunText(probe.run);
    bool insideText = t && probe.offset > 0 && probe.offset < t->m_length;
    if (!insideText)
    {
        AlignWalk forward;
        forward.targetList = endList;
        WalkRunRange(&forward, range, nullptr);
        if (forward.aligned)
        {
            range.start = forward.candidate;
            return 1;
        }
    }
    AlignWalk backward;
    backward.targetList = startList;
    backward.backward = true;
    WalkRunRangeBackward(&backward, range, nullptr);
    if (backward.aligned)
    {
        range.end = backward.candidate;
        return 1;
    }
    return 0;
}

namespace
{
CharClassProvider g_charClasses = nullptr;

// Characters of one text run that lie inside [from, to) of a walk.
struct WordWalk : RunScanner
{
    const RunPosition* from;
    const RunPosition* to;
    RunPosition* out;
    unsigned* running;
    bool stopAtTags;
    bool backward;

    static int Callback(RunScanner* s, Run* run, int kind, int, void*)
    {
        auto* w = static_cast<WordWalk*>(s);
        if (kind != kRunText)
        {
            if (!w->stopAtTags || (kind == kRunTag && IsInlineFormatting(run)))
                return kWalkContinue;
            return kWalkStop;
        }
        auto* t = static_cast<RunText*>(run);
        std::int64_t lo = w->from->run == run ? w->from->ResolveOffsetForward() : 0;
        std::int64_t hi = w->to->run == run ? w->to->ResolveOffsetForward() : t->m_length;
        if (lo < 0 || lo > t->m_length)
            lo = t->m_length;
        if (hi < 0 || hi > t->m_length)
            hi = t->m_length;
        if (!w->backward)
        {
            for (std::int64_t i = lo; i < hi; ++i)
            {
                if (CharClassBreak(t->m_text[i], 1, *w->running))
                    return kWalkStop;
                w->out->Set(run, i + 1);
            }
        }
        else
        {
            for (std::int64_t i = hi; i > lo; --i)
            {
                if (CharClassBreak(t->m_text[i - 1], 1, *w->running))
                    return kWalkStop;
                w->out->Set(run, i - 1);
            }
        }
        return kWalkContinue;
    }

    WordWalk()
    {
        for (int k = kRunText; k <= kRunObject; ++k)
            if (k != kRunList)
                m_callbacks[k] = &Callback;
    }
};
} // namespace

void SetCharClassProvider(CharClassProvider provider)
{
    g_charClasses = provider;
}

int CharClassBreak(char16_t c, int mode, unsigned& running)
{
    unsigned flags = g_charClasses ? g_charClasses(c, mode) : 0;
    unsigned cls;
    if ((flags & 0xC0) == 0xC0)
        cls = (running & 0xC0) ? running : 192;
    else if (flags & 0x40)
        cls = 64;
    else if (flags & 0x80)
        cls = 128;
    else if (flags & 0x100)
        cls = 256;
    else if (flags & 0x20)
        cls = 32;
    else if (flags & 0x03)
        cls = 1;
    else if (flags & 0x08)
        cls = 8;
    else
        cls = 0;
    if (c == u'\'' && running == 1)
        cls = 1;
    if (cls == 0)
    {
        running = 0;
        return 1;
    }
    int result = running != 0 && (running & cls) == 0 ? 1 : 0;
    running = cls;
    return result;
}

void FindWordExtent(const RunPosition& endLimit, const RunPosition& startLimit, const RunPosition& pos,
                    RunPosition& outStart, RunPosition& outEnd, bool stopAtTags)
{
    outStart = pos;
    outEnd = pos;
    unsigned running = 0;
    WordWalk forward;
    forward.from = &pos;
    forward.to = &endLimit;
    forward.out = &outEnd;
    forward.running = &running;
    forward.stopAtTags = stopAtTags;
    forward.backward = false;
    WalkRunRange(&forward, RunRange(pos.run, pos.offset, endLimit.run, endLimit.offset, 2), nullptr);
    // The backward sweep starts with the class of the first character after the position.
    unsigned backRunning = 0;
    if (const RunText* t = AsRunText(pos.run))
    {
        std::int64_t o = pos.ResolveOffsetForward();
        if (o >= 0 && o < t->m_length)
            CharClassBreak(t->m_text[o], 1, backRunning);
    }
    WordWalk backward;
    backward.from = &startLimit;
    backward.to = &pos;
    backward.out = &outStart;
    backward.running = &backRunning;
    backward.stopAtTags = stopAtTags;
    backward.backward = true;
    WalkRunRangeBackward(&backward, RunRange(startLimit.run, startLimit.offset, pos.run, pos.offset, 2),
                         nullptr);
}
} // namespace RangeQueries
