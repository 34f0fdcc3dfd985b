#include "runmodel/RunPosition.h"

#include "runmodel/RunModelIds.h"
#include "runmodel/RunScanner.h"

namespace
{
bool ValidKind(const Run* r)
{
    return r && r->m_kind >= kRunText && r->m_kind <= kRunEditOp;
}

std::int64_t TextLength(const Run* r)
{
    if (const RunText* t = AsRunText(r))
        return t->m_length;
    return 0;
}

int CompareUnsigned(std::int64_t a, std::int64_t b)
{
    auto ua = static_cast<std::uint64_t>(a);
    auto ub = static_cast<std::uint64_t>(b);
    return ua < ub ? -1 : (ua > ub ? 1 : 0);
}

// Compare two positions; a failed comparison counts as "same" and reports through ok.
int Order(PositionComparer& cmp, const RunPosition& a, const RunPosition& b, bool& ok)
{
    int order = 0;
    if (!ComparePositions(cmp, a, b, order))
        ok = false;
    return order;
}
} // namespace

// ---- offsets -------------------------------------------------------------------------

std::int64_t RunPosition::ResolveOffsetForward() const
{
    if (!ValidKind(run))
        return 0;
    if (run->m_kind == kRunText && offset == -1)
    {
        std::int64_t len = TextLength(run);
        return len > 0 ? len : -1;
    }
    if (run->IsListRun() && offset == kOffsetInsideEnd && !Run::GetFirstChild(run))
        return kOffsetInsideStart;
    return offset;
}

std::int64_t RunPosition::ResolveOffsetBackward() const
{
    if (!ValidKind(run))
        return -1;
    if (run->m_kind == kRunText)
    {
        std::int64_t len = TextLength(run);
        if (offset == 0 && len == 0)
            return -1;
        if (offset != -1 && offset >= len && len > 0)
            return -1;
        return offset;
    }
    if (run->IsListRun() && offset == kOffsetInsideStart && !Run::GetFirstChild(run))
        return kOffsetInsideEnd;
    if (run->m_kind == kRunDirective && offset > 0 &&
        offset == static_cast<std::int64_t>(static_cast<RunDirective*>(run)->m_text.size()))
        return -1;
    return offset;
}

void RunPosition::SetBeforeRun(Run* r)
{
    if (!r)
        return;
    if (Run* prev = Run::GetPrevSibling(r))
        Set(prev, prev->m_kind == kRunText ? TextLength(prev) : -1);
    else if (Run* parent = Run::GetParent(r))
        Set(parent, kOffsetInsideStart);
    else
        Set(r, 0);
}

void RunPosition::SetAfterRun(Run* r)
{
    if (!r)
        return;
    if (Run* next = Run::GetNextSibling(r))
        Set(next, 0);
    else if (Run* parent = Run::GetParent(r))
        Set(parent, kOffsetInsideEnd);
    else
        Set(r, -1);
}

void RunPosition::NormalizeBackward()
{
    if (!ValidKind(run))
        return;
    for (;;)
    {
        offset = ResolveOffsetForward();
        hint = -1;
        if (offset == 0)
        {
            if (!Run::GetPrevSibling(run) && !Run::GetParent(run))
                return;
            SetBeforeRun(run);
            continue;
        }
        if (run->IsListRun() && offset == kOffsetInsideEnd)
        {
            Set(Run::GetLastChild(run), -1);
            continue;
        }
        return;
    }
}

void RunPosition::NormalizeForward()
{
    if (!ValidKind(run))
        return;
    for (;;)
    {
        offset = ResolveOffsetBackward();
        hint = -1;
        if (offset == -1)
        {
            if (!Run::GetNextSibling(run) && !Run::GetParent(run))
                return;
            SetAfterRun(run);
            continue;
        }
        if (run->IsListRun() && offset == kOffsetInsideStart)
        {
            Set(Run::GetFirstChild(run), 0);
            continue;
        }
        return;
    }
}

void RunPosition::StepBackward()
{
    if (!run)
        return;
    if (run->IsListRun() && (offset == -1 || offset == kOffsetInsideEnd))
    {
        if (Run* last = Run::GetLastChild(run))
            Set(last, -1);
        else
            Set(run, kOffsetInsideStart);
        return;
    }
    SetBeforeRun(run);
}

void RunPosition::StepForward()
{
    if (!run)
        return;
    if (run->IsListRun() && (offset == 0 || offset == kOffsetInsideStart))
    {
        if (Run* first = Run::GetFirstChild(run))
            Set(first, 0);
        else
            Set(run, kOffsetInsideEnd);
        return;
    }
    SetAfterRun(run);
}

void RunPosition::SkipWhitespaceForward()
{
    if (!ValidKind(run))
        return;
    NormalizeForward();
    while (run && run->IsWhiteSpaceText() && (Run::GetNextSibling(run) || Run::GetParent(run)))
        SetAfterRun(run);
    if (RunText* t = AsRunText(run))
    {
        std::int64_t o = offset < 0 ? t->m_length : offset;
        while (o < t->m_length && IsCollapsibleWhiteSpace(t->m_text[o], t))
            ++o;
        offset = o;
    }
    NormalizeForward();
    while (run && run->IsWhiteSpaceText() && (Run::GetNextSibling(run) || Run::GetParent(run)))
        StepForward();
    hint = -1;
}

void RunPosition::SkipWhitespaceBackward()
{
    if (!ValidKind(run))
        return;
    NormalizeBackward();
    while (run && run->IsWhiteSpaceText() && (Run::GetPrevSibling(run) || Run::GetParent(run)))
        StepBackward();
    if (RunText* t = AsRunText(run))
    {
        std::int64_t o = offset < 0 ? t->m_length : offset;
        while (o > 0 && IsCollapsibleWhiteSpace(t->m_text[o - 1], t))
            --o;
        offset = o;
    }
    NormalizeBackward();
    while (run && run->IsWhiteSpaceText() && (Run::GetPrevSibling(run) || Run::GetParent(run)))
        StepBackward();
    hint = -1;
}

bool RunPosition::IsSamePoint(const RunPosition& other) const
{
    if (!ValidKind(run) || !ValidKind(other.run))
        return false;
    RunPosition a = *this;
    RunPosition b = other;
    a.NormalizeBackward();
    b.NormalizeBackward();
    return a.SameAs(b);
}

Run* RunPosition::Retarget(Run* p, Run* n)
{
    if (run == p)
    {
        if (n == p && offset == 0)
            SetBeforeRun(n);
        else if (n != p && (offset == -1 || offset == kOffsetInsideEnd))
            Set(n, offset);
    }
    return n;
}

Run* RunPosition::FollowMovedText(Run* p, Run* n, std::int64_t count, bool inclusive)
{
    if (run == p)
    {
        if (offset == -1)
            Set(n, -1);
        else if (offset > count || (inclusive && offset == count))
            Set(n, offset - count);
    }
    return n;
}

int RunPosition::GetDepthBelow(const RunPosition& pos, const Run* ancestor)
{
    Run* list = Run::GetContainingList(pos);
    int depth = 1;
    for (Run* r = list; r; r = Run::GetParent(r), ++depth)
        if (r == ancestor)
            return depth;
    return 0;
}

// ---- comparison -----------------------------------------------------------------------

PositionComparer::~PositionComparer() = default;

int ComparePositions(PositionComparer& cmp, const RunPosition& a, const RunPosition& b, int& order)
{
    if (a.run == b.run)
    {
        order = CompareUnsigned(a.offset, b.offset);
        return 1;
    }
    cmp.pathA.Clear();
    cmp.pathB.Clear();
    if (!RunPaths::PushAncestors(cmp.pathA, a.run, nullptr) ||
        !RunPaths::PushAncestors(cmp.pathB, b.run, nullptr))
        return 0;
    Run** ia = cmp.pathA.top;
    Run** ib = cmp.pathB.top;
    Run* common = nullptr;
    while (ia && ib && ia > cmp.pathA.begin && ib > cmp.pathB.begin && ia[-1] == ib[-1])
    {
        common = ia[-1];
        --ia;
        --ib;
    }
    Run* ra = ia && ia > cmp.pathA.begin ? ia[-1] : a.run;
    Run* rb = ib && ib > cmp.pathB.begin ? ib[-1] : b.run;
    std::int64_t oa = ra == a.run ? a.offset : 0x3FFFFFFF;
    std::int64_t ob = rb == b.run ? b.offset : 0x3FFFFFFF;
    if (ra == rb || !common)
    {
        order = CompareUnsigned(oa, ob);
        return 1;
    }
    for (Run* r = Run::GetNextSibling(ra); r; r = Run::GetNextSibling(r))
        if (r == rb)
        {
            order = -1;
            return 1;
        }
    order = 1;
    return 1;
}

bool RunRange::IsPositionInside(PositionComparer& cmp, const RunRange& r, const RunPosition& p,
                                bool inclusive)
{
    bool ok = true;
    int s = Order(cmp, r.start, p, ok);
    int e = Order(cmp, p, r.end, ok);
    if (!ok)
        return false;
    return inclusive ? (s <= 0 && e <= 0) : (s < 0 && e < 0);
}

bool RunRange::Overlaps(PositionComparer& cmp, const RunRange& a, const RunRange& b)
{
    bool ok = true;
    bool result = Order(cmp, a.start, b.end, ok) < 0 && Order(cmp, a.end, b.start, ok) > 0;
    return ok && result;
}

int CompareRunRanges(PositionComparer& cmp, const RunRange& a, const RunRange& b, bool touching)
{
    if (a.kind == b.kind && a.start.SameAs(b.start) && a.end.SameAs(b.end))
        return kRangeEqual;
    bool ok = true;
    if (a.IsCollapsed())
    {
        if (Order(cmp, a.start, b.start, ok) == 0 && ok)
            return touching ? kRangeInside : kRangeBefore;
        if (Order(cmp, a.start, b.end, ok) == 0 && ok)
            return touching ? kRangeInside : kRangeAfter;
    }
    int s = Order(cmp, a.start, b.start, ok);
    int e = Order(cmp, a.end, b.end, ok);
    int code;
    if (s == 0)
        code = e < 0 ? (touching ? kRangeInside : kRangeOverlapsStart)
                     : (e > 0 ? (touching ? kRangeOverlapsEnd : kRangeContains) : kRangeEqual);
    else if (s > 0)
    {
        if (e < 0)
            code = kRangeInside;
        else if (e == 0)
            code = touching ? kRangeInside : kRangeOverlapsEnd;
        else
        {
            int x = Order(cmp, a.start, b.end, ok);
            code = x < 0 ? kRangeOverlapsEnd
                         : (x == 0 ? (touching ? kRangeOverlapsEnd : kRangeAfter) : kRangeAfter);
        }
    }
    else
    {
        int y = Order(cmp, a.end, b.start, ok);
        if (y < 0)
            code = kRangeBefore;
        else if (y == 0)
            code = touching ? kRangeOverlapsStart : kRangeBefore;
        else if (e < 0)
            code = kRangeOverlapsStart;
        else if (e == 0)
            code = touching ? kRangeOverlapsStart : kRangeContains;
        else
            code = kRangeContains;
    }
    return ok ? code : kRangeCompareFailed;
}

void RunRange::Merge(RunRange& target, const RunRange& other)
{
    PositionComparer cmp;
    switch (CompareRunRanges(cmp, target, other, false))
    {
    case kRangeInside:
        target = other;
        break;
    case kRangeBefore:
    case kRangeOverlapsStart:
        target.end = other.end;
        break;
    case kRangeAfter:
    case kRangeOverlapsEnd:
        target.start = other.start;
        break;
    default:
        break;
    }
}

void RunRange::Intersect(RunRange& out, const RunRange& a, const RunRange& b)
{
    PositionComparer cmp;
    switch (CompareRunRanges(cmp, a, b, false))
    {
    case kRangeContains:
        out = b;
        break;
    case kRangeBefore:
    case kRangeAfter:
        out = a;
        out.kind = 0;
        break;
    case kRangeOverlapsStart:
    case kRangeOverlapsEnd: {
        int order = 0;
        ComparePositions(cmp, a.start, b.start, order);
        RunPosition start = order >= 0 ? a.start : b.start;
        ComparePositions(cmp, a.end, b.end, order);
        RunPosition end = order <= 0 ? a.end : b.end;
        out.SetFromPositions(start, end, 2);
        break;
    }
    default:
        out = a;
        break;
    }
}

// ---- predicates ------------------------------------------------------------------------

bool RunRange::IsValid() const
{
    auto inTree = [](const Run* r) { return r && r->m_kind >= kRunText && r->m_kind <= kRunObject; };
    if (!inTree(start.run) || !inTree(end.run) || (kind != 1 && kind != 2))
        return false;
    return !(start.run == end.run && end.offset >= 0 && end.offset < start.offset);
}

void RunRange::GetOffsetsInRun(const Run* run, std::int64_t& outStart, std::int64_t& outLength) const
{
    outStart = start.run == run ? start.ResolveOffsetForward() : 0;
    outLength = end.run == run ? end.ResolveOffsetForward() - outStart : -1;
}

namespace
{
struct FindRunWalk : RunScanner
{
    const Run* target = nullptr;
    bool met = false;
    static int Callback(RunScanner* s, Run* run, int, int, void*)
    {
        auto* self = static_cast<FindRunWalk*>(s);
        if (run == self->target)
        {
            self->met = true;
            return kWalkStop;
        }
        return kWalkContinue;
    }
    FindRunWalk()
    {
        for (auto& cb : m_callbacks)
            cb = &Callback;
    }
};

struct FindTagWalk : RunScanner
{
    std::uint16_t tagId = 0;
    bool met = false;
    static int Callback(RunScanner* s, Run* run, int, int, void*)
    {
        auto* self = static_cast<FindTagWalk*>(s);
        if (run->m_tagId == self->tagId)
        {
            self->met = true;
            return kWalkStop;
        }
        return kWalkContinue;
    }
    FindTagWalk() { m_callbacks[kRunTag] = m_callbacks[kRunEmptyTag] = &Callback; }
};
} // namespace

bool RunRange::ContainsRun(const Run* run) const
{
    if (!start.run || !end.run || !run)
        return false;
    FindRunWalk walk;
    walk.target = run;
    WalkRunRange(&walk, *this, nullptr);
    return walk.met;
}

bool RunRange::ContainsTag(std::uint16_t tagId) const
{
    FindTagWalk walk;
    walk.tagId = tagId;
    WalkRunRange(&walk, *this, nullptr);
    return walk.met;
}

bool RunRange::ContainsPosition(const RunPosition& pos) const
{
    Run* r = pos.run;
    if (!r || r->m_kind < kRunText || r->m_kind > kRunObject)
        return false;
    struct Walk : RunScanner
    {
        const RunRange* range;
        RunPosition pos;
        bool inside = false;
        static int Callback(RunScanner* s, Run* run, int kind, int phase, void*)
        {
            auto* self = static_cast<Walk*>(s);
            if (run != self->pos.run)
                return kWalkContinue;
            const RunRange& rg = *self->range;
            std::int64_t o = self->pos.offset;
            if (run->IsLeafRun())
            {
                std::int64_t len = run->m_kind == kRunText ? static_cast<RunText*>(run)->m_length
                                   : AsRunVerbatim(run)
                                       ? static_cast<std::int64_t>(AsRunVerbatim(run)->m_text.size())
                                       : 0;
                std::int64_t from = rg.start.run == run ? rg.start.ResolveOffsetForward() : 0;
                std::int64_t to = rg.end.run == run ? rg.end.ResolveOffsetForward() : len;
                if (from < 0)
                    from = len;
                if (to < 0)
                    to = len;
                std::int64_t p = o < 0 ? len : o;
                self->inside = p >= from && p <= to;
                return kWalkStop;
            }
            if (phase == 0)
            {
                if (o == kOffsetInsideStart || (o == 0 && !(rg.start.run == run && rg.start.offset != 0)))
                {
                    self->inside = true;
                    return kWalkStop;
                }
                return kWalkContinue;
            }
            if (o == kOffsetInsideEnd || (o == -1 && !(rg.end.run == run && rg.end.offset != -1)))
                self->inside = true;
            return kWalkStop;
        }
    } walk;
    walk.range = this;
    walk.pos = pos;
    for (auto& cb : walk.m_callbacks)
        cb = &Walk::Callback;
    WalkRunRange(&walk, *this, nullptr);
    if (walk.inside)
        return true;
    return pos.SameAs(start) || pos.SameAs(end);
}

// ---- changes ---------------------------------------------------------------------------

void RunRange::DetachFromRun(Run* run)
{
    if (start.run == run)
        start.SetBeforeRun(run);
    if (end.run == run)
        end.SetAfterRun(run);
}

void RunRange::ExpandOverWhiteSpace()
{
    if (kind == 0 || !start.run || !end.run)
        return;
    if (IsCollapsed())
    {
        if (kind == 2)
        {
            end.NormalizeForward();
            while (end.run && end.run->IsWhiteSpaceText() && Run::GetParent(end.run))
                end.SetAfterRun(end.run);
            start = end;
        }
        else
        {
            start.NormalizeBackward();
            while (start.run && start.run->IsWhiteSpaceText() && Run::GetParent(start.run))
                start.StepBackward();
            end = start;
        }
        return;
    }
    start.NormalizeBackward();
    while (start.run && start.run->IsWhiteSpaceText() && Run::GetParent(start.run))
        start.SetBeforeRun(start.run);
    end.NormalizeForward();
    while (end.run && end.run->IsWhiteSpaceText() && Run::GetParent(end.run))
    {
        if (Run* next = Run::GetNextSibling(end.run))
            end.Set(next, 0);
        else
            end.Set(Run::GetParent(end.run), kOffsetInsideEnd);
    }
}

void RunRange::SkipOmittedTags()
{
    if (start.SameAs(end))
        return;
    for (int guard = 0; guard < 100000 && !start.SameAs(end); ++guard)
    {
        Run* r = start.run;
        if (start.offset == 0 && r && r->HasProperty(attrid::OMIT_START_TAG))
            start.SetOffset(kOffsetInsideStart);
        else if (start.offset == kOffsetInsideEnd && r && r->HasProperty(attrid::OMIT_END_TAG))
            start.SetOffset(-1);
        else
            break;
        start.NormalizeForward();
    }
    for (int guard = 0; guard < 100000 && !start.SameAs(end); ++guard)
    {
        Run* r = end.run;
        if (end.offset == -1 && r && r->HasProperty(attrid::OMIT_END_TAG))
            end.SetOffset(kOffsetInsideEnd);
        else if (end.offset == kOffsetInsideStart && r && r->HasProperty(attrid::OMIT_START_TAG))
            end.SetOffset(0);
        else
            break;
        end.NormalizeBackward();
    }
}

bool RunRange::MapIntoRenderDocuments()
{
    StNestedDocumentMode nested(1);
    bool moved = false;
    auto renderRoot = [](Run* r) -> RunList* {
        for (; r; r = r->m_parent)
            if ((r->IsElement() && r->m_tagId == tagid::BODY) || r->GetRenderSubDoc())
                return r->GetRenderSubDoc();
        return nullptr;
    };
    for (int which = 0; which < 2; ++which)
    {
        RunPosition& p = which == 0 ? start : end;
        RunList* sub = renderRoot(p.run);
        if (!sub || sub == p.run || !sub->GetRenderHost())
            continue;
        Run* host = sub->GetRenderHost();
        Run* first = Run::PlainFirstChild(sub);
        Run* last = Run::PlainLastChild(sub);
        if (which == 0)
        {
            if (p.run == host && p.offset == -1)
                last ? p.Set(last, -1) : p.SetAfterRun(host);
            else
                first ? p.Set(first, 0) : p.SetBeforeRun(host);
        }
        else
        {
            if (p.run == host && p.offset == 0)
                first ? p.Set(first, 0) : p.SetBeforeRun(host);
            else
                last ? p.Set(last, -1) : p.SetAfterRun(host);
        }
        moved = true;
    }
    return moved;
}

// ---- paths -------------------------------------------------------------------------------

namespace RunPaths
{
int PushAncestors(RunPtrStack& s, const Run* run, const Run* stop)
{
    for (Run* p = run ? Run::GetParent(run) : nullptr; p && p != stop; p = Run::GetParent(p))
        if (!s.Push(p))
            return 0;
    return 1;
}

int PushTagAncestors(RunPtrStack& s, const Run* run, const Run* stop)
{
    for (Run* p = run ? Run::GetParent(run) : nullptr; p && p != stop; p = Run::GetParent(p))
        if (p->m_kind == kRunTag && !s.Push(p))
            return 0;
    return 1;
}

int PushAncestorsOfPosition(RunPtrStack& s, const RunPosition& pos)
{
    for (Run* p = Run::GetContainingList(pos); p; p = Run::GetParent(p))
        if (!s.Push(p))
            return 0;
    return 1;
}

int PushTagsOfPosition(RunPtrStack& s, const RunPosition& pos)
{
    for (Run* p = Run::GetContainingList(pos); p; p = Run::GetParent(p))
        if (p->m_kind == kRunTag && !s.Push(p))
            return 0;
    return 1;
}

int PushListsStartingAt(RunPtrStack& s, const RunPosition& pos)
{
    RunPosition p = pos;
    p.NormalizeForward();
    if (p.run && p.run->IsListRun() && p.offset == 0)
        return s.Push(p.run);
    return 1;
}

int PushListsEndingAt(RunPtrStack& s, const RunPosition& pos)
{
    RunPosition p = pos;
    p.NormalizeBackward();
    if (p.run && p.run->IsListRun() && p.offset == -1)
        return s.Push(p.run);
    return 1;
}
} // namespace RunPaths
