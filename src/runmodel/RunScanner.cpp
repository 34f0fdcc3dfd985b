#include "runmodel/RunScanner.h"

#include "runmodel/RunModelIds.h"
#include "runmodel/TagIds.h"

#include <unordered_map>

namespace
{
bool AnyCallback(const RunScanner* s)
{
    for (RunScanCallback cb : s->m_callbacks)
        if (cb)
            return true;
    return false;
}

int CallFor(RunScanner* s, Run* x, int phase)
{
    int kind = x->m_kind;
    RunScanCallback cb = kind < 8 ? s->m_callbacks[kind] : nullptr;
    return cb ? cb(s, x, kind, phase, s->m_userData) : kWalkContinue;
}

bool ValidKind(const Run* r)
{
    return r && r->m_kind >= kRunText && r->m_kind <= kRunEditOp;
}

bool RangeIsWalkable(const RunRange& r)
{
    if (!ValidKind(r.start.run) || !ValidKind(r.end.run) || (r.kind != 1 && r.kind != 2))
        return false;
    if (r.start.run == r.end.run && r.end.offset >= 0 && r.end.offset < r.start.offset)
        return false;
    return true;
}
} // namespace

int WalkRunRange(RunScanner* s, const RunRange& range, void* userData)
{
    if (!RangeIsWalkable(range))
        return 1;
    Run* A = range.start.run;
    Run* B = range.end.run;
    std::int64_t a = range.start.offset;
    std::int64_t b = range.end.offset;
    s->m_userData = userData;
    if (A->m_kind > kRunObject)
        return 2;
    bool entering = true;
    Run* x = A;
    if (a == -1)
    {
        if (A == B)
            return 0;
        if (!A->m_parent && !Run::GetParent(A))
            return 1;
        if (Run* n = Run::GetNextSibling(A))
            x = n;
        else
        {
            x = Run::GetParent(A);
            entering = false;
        }
    }
    else if (A->IsListRun() && a == kOffsetInsideStart)
    {
        if (A == B && b == kOffsetInsideStart)
            return 0;
        if (Run* first = Run::GetFirstChild(A))
            x = first;
        else
            entering = false;
    }
    else if (A->IsListRun() && a != 0)
    {
        entering = false;
    }
    if (!AnyCallback(s))
        return 2;
    for (;;)
    {
        if (entering)
        {
            bool last = false;
            if (x == B)
            {
                if (b == 0)
                    return 0;
                if (x->IsLeafRun() || b == kOffsetInsideStart)
                    last = true;
            }
            int code = CallFor(s, x, 0);
            if (code == kWalkStop)
                return 2;
            if (code == kWalkRestart)
            {
                if (!AnyCallback(s))
                    return 2;
                continue;
            }
            if (last)
                return 0;
            if (x->IsListRun())
            {
                Run* first = code == kWalkSkipChildren ? nullptr : Run::GetFirstChild(x);
                if (first)
                    x = first;
                else
                    entering = false;
                continue;
            }
            if (Run* n = Run::GetNextSibling(x))
            {
                x = n;
                continue;
            }
            Run* p = Run::GetParent(x);
            if (!p)
                return 1;
            x = p;
            entering = false;
            continue;
        }
        bool last = false;
        if (x == B)
        {
            if (b != -1)
                return 0;
            last = true;
        }
        int code = CallFor(s, x, 1);
        if (code == kWalkStop)
            return 2;
        if (code == kWalkRestart)
        {
            if (!AnyCallback(s))
                return 2;
            continue;
        }
        if (last)
            return 0;
        if (Run* n = Run::GetNextSibling(x))
        {
            x = n;
            entering = true;
            continue;
        }
        Run* p = Run::GetParent(x);
        if (!p)
            return 1;
        x = p;
    }
}

int WalkRunRangeBackward(RunScanner* s, const RunRange& range, void* userData)
{
    if (!RangeIsWalkable(range))
        return 1;
    Run* A = range.start.run;
    Run* B = range.end.run;
    std::int64_t a = range.start.offset;
    std::int64_t b = range.end.offset;
    s->m_userData = userData;
    if (A->m_kind > kRunObject)
        return 2;
    bool entering = true;
    Run* x = B;
    if (b == 0)
    {
        if (B == A)
            return 0;
        if (Run* p = Run::GetPrevSibling(B))
            x = p;
        else
        {
            x = Run::GetParent(B);
            if (!x)
                return 1;
            entering = false;
        }
    }
    else if (b == -1 || B->IsLeafRun())
    {}
    else if (b == kOffsetInsideEnd)
    {
        if (B == A && a == kOffsetInsideEnd)
            return 0;
        if (Run* last = Run::GetLastChild(B))
            x = last;
        else
            entering = false;
    }
    else
    {
        entering = false;
    }
    if (!AnyCallback(s))
        return 2;
    for (;;)
    {
        if (entering)
        {
            bool last = false;
            if (x == A)
            {
                if (a == -1)
                    return 0;
                if (x->IsLeafRun() || a == kOffsetInsideEnd)
                    last = true;
            }
            int code = CallFor(s, x, 0);
            if (code == kWalkStop)
                return 2;
            if (code == kWalkRestart)
            {
                if (!AnyCallback(s))
                    return 2;
                continue;
            }
            if (last)
                return 0;
            if (x->IsListRun())
            {
                Run* lastChild = code == kWalkSkipChildren ? nullptr : Run::GetLastChild(x);
                if (lastChild)
                    x = lastChild;
                else
                    entering = false;
                continue;
            }
            if (Run* p = Run::GetPrevSibling(x))
            {
                x = p;
                continue;
            }
            Run* parent = Run::GetParent(x);
            if (!parent)
                return 1;
            x = parent;
            entering = false;
            continue;
        }
        bool last = false;
        if (x == A)
        {
            if (a != 0)
                return 0;
            last = true;
        }
        int code = CallFor(s, x, 1);
        if (code == kWalkStop)
            return 2;
        if (code == kWalkRestart)
        {
            if (!AnyCallback(s))
                return 2;
            continue;
        }
        if (last)
            return 0;
        if (Run* p = Run::GetPrevSibling(x))
        {
            x = p;
            entering = true;
            continue;
        }
        Run* parent = Run::GetParent(x);
        if (!parent)
            return 1;
        x = parent;
    }
}

int RunScanner::ScanRange(RunScanner* scanner, const RunRange& range, void* userData)
{
    return WalkRunRangeBackward(scanner, range, userData);
}

// ---- scanner bases ---------------------------------------------------------------

SmallTOCRunScanner::SmallTOCRunScanner()
{
    for (RunScanCallback& cb : m_callbacks)
        cb = &Dispatch;
}

int SmallTOCRunScanner::Dispatch(RunScanner* scanner, Run* run, int kind, int phase, void* userData)
{
    auto* self = static_cast<SmallTOCRunScanner*>(scanner);
    void* own = self->m_ownUserData;
    switch (kind)
    {
    case 0:
        return self->ScanRecycled(scanner, run, kind, phase, own);
    case 1:
        return self->ScanText(scanner, run, kind, phase, own);
    case 2:
        return self->ScanDirective(scanner, run, kind, phase, own);
    case 3:
        return self->ScanEmptyTag(scanner, run, kind, phase, own);
    case 4:
        return self->ScanInvalidMarkup(scanner, run, kind, phase, own);
    case 5:
        return self->ScanList(scanner, run, kind, phase, own);
    case 6:
        return self->ScanTag(scanner, run, kind, phase, own);
    case 7:
        return self->ScanObject(scanner, run, kind, phase, own);
    default:
        return kWalkStop;
    }
}

int RunFinder::ScanRun(RunScanner*, Run* run, int, int, void*)
{
    if (run->m_tagId != m_tagId)
        return kWalkContinue;
    m_result = run;
    return kWalkStop;
}

Run* FindRunWithTag(const RunRange& range, std::uint16_t tagId)
{
    RunFinder finder(tagId);
    finder.Walk(range);
    return finder.m_result;
}

int HasTranslatedAttributesScanner::ScanRun(RunScanner*, Run* run, int, int, void*)
{
    if (AttrList::HasTranslatedAttrs(run->m_attrs))
    {
        m_found = true;
        return kWalkStop;
    }
    return kWalkContinue;
}

bool HasTranslatedAttributes(const RunRange& range)
{
    HasTranslatedAttributesScanner scanner;
    scanner.Walk(range);
    return scanner.m_found;
}

// ---- collectors --------------------------------------------------------------------

namespace
{
bool IsInOrAtHead(Run* r)
{
    for (; r; r = Run::GetParent(r))
        if (r->IsElement() && r->m_tagId == tagid::HEAD)
            return true;
    return false;
}

int CollectTagCallback(RunScanner* s, Run* run, int kind, int phase, void*)
{
    auto* self = static_cast<CollectTagScanner*>(s);
    if (kind == kRunTag || kind == kRunEmptyTag)
    {
        if (phase != 0)
            return kWalkContinue;
        if (!self->IncludeHead(run, kind, phase) && run->m_tagId == tagid::HEAD)
            return kWalkSkipChildren;
        if (self->AcceptTag(run))
        {
            if (!self->m_result.Push(run))
                return kWalkStop;
            ++self->m_count;
        }
        return kWalkContinue;
    }
    bool accept = kind == kRunDirective ? self->AcceptDirective(run, kind, phase)
                                        : self->AcceptInvalidMarkup(run, kind, phase);
    if (accept)
    {
        if (!self->m_result.Push(run))
            return kWalkStop;
        ++self->m_count;
    }
    return kWalkContinue;
}

int CollectDynAttrCallback(RunScanner* s, Run* run, int, int phase, void*)
{
    auto* self = static_cast<CollectDynAttrScanner*>(s);
    if (phase == 0 && FindAttrValue(self->m_attrId, kNoAtom, run->m_attrs.block) != kNoAtom)
    {
        if (!self->m_result.Push(run))
            return kWalkStop;
        ++self->m_count;
    }
    return kWalkContinue;
}

int CollectObjectCallback(RunScanner* s, Run* run, int kind, int phase, void*)
{
    auto* self = static_cast<CollectObjectScanner*>(s);
    if (phase != 0)
        return kWalkContinue;
    if (kind == kRunTag &&
        (run->m_tagId == tagid::LX_TEMPLATE || run->m_tagId == tagid::LXTINSTANCE_FILEINSTANCE))
        self->m_templateRoot = run;
    if (run->m_tagId == tagid::LIBITEM || run->m_tagId == tagid::LX_LIBITEM)
    {
        if (self->AcceptObject(run, kind, phase) && !self->m_result.Push(run))
            return kWalkStop;
        return kWalkSkipChildren;
    }
    return kWalkContinue;
}
} // namespace

CollectTagScanner::CollectTagScanner()
{
    m_callbacks[kRunTag] = m_callbacks[kRunEmptyTag] = &CollectTagCallback;
    m_callbacks[kRunDirective] = m_callbacks[kRunInvalidMarkup] = &CollectTagCallback;
}

CollectTagScanner::~CollectTagScanner() = default;

void CollectTagScanner::CollectInRange(const RunRange& range)
{
    m_result.Clear();
    m_count = 0;
    if (!IncludeHead(range) && IsInOrAtHead(range.start.run) && IsInOrAtHead(range.end.run))
        return;
    WalkRunRange(this, range, this);
    m_result.Reverse();
}

CollectDynAttrScanner::CollectDynAttrScanner(const char16_t* attrName)
    : m_attrId(static_cast<std::int64_t>(LookupAttrId(attrName, false, true)))
{
    m_callbacks[kRunTag] = m_callbacks[kRunEmptyTag] = &CollectDynAttrCallback;
}

void CollectDynAttrScanner::CollectInRange(const RunRange& range)
{
    m_result.Clear();
    m_count = 0;
    WalkRunRange(this, range, this);
    m_result.Reverse();
}

CollectObjectScanner::CollectObjectScanner()
{
    m_callbacks[kRunTag] = m_callbacks[kRunObject] = &CollectObjectCallback;
}

CollectObjectScanner::~CollectObjectScanner() = default;

void CollectObjectScanner::CollectInRange(const RunRange& range)
{
    m_result.Clear();
    WalkRunRange(this, range, this);
    m_result.Reverse();
}

// ---- stray tags ----------------------------------------------------------------------

namespace
{
enum StrayDirection
{
    kStrayStart,
    kStrayEnd,
    kStrayUnreadable
};

StrayDirection StrayTagDirection(const std::u16string& text)
{
    std::size_t i = 0;
    auto isWhite = [](char16_t c) { return c == u' ' || c == u'\t' || c == u'\n' || c == u'\r'; };
    while (i < text.size() && isWhite(text[i]))
        ++i;
    if (i == text.size())
        return kStrayStart;
    if (text[i] != u'<')
        return kStrayUnreadable;
    for (++i; i < text.size(); ++i)
    {
        if (isWhite(text[i]))
            continue;
        if (text[i] == u'<')
            return kStrayUnreadable;
        return text[i] == u'/' ? kStrayEnd : kStrayStart;
    }
    return kStrayStart;
}

struct StrayWalk : RunScanner
{
    std::unordered_map<std::uint16_t, int> counts;
    const std::int64_t* ids = nullptr;
    bool tagLibraryOnly = false;
    bool onlyListed = false;
    bool backward = true;
    Run* found = nullptr;

    bool Counts(const Run* r) const
    {
        if (onlyListed)
            return IdListContains(r->m_tagId, ids);
        if (!tagLibraryOnly)
            return true;
        return HasTagLibraryDetail(r->m_tagId, false) || IdListContains(r->m_tagId, ids);
    }

    static int Callback(RunScanner* s, Run* run, int, int, void*)
    {
        auto* self = static_cast<StrayWalk*>(s);
        if (!self->Counts(run))
            return kWalkContinue;
        StrayDirection dir = StrayTagDirection(static_cast<RunInvalidMarkup*>(run)->m_text);
        if (dir == kStrayUnreadable)
            return kWalkStop;
        int& c = self->counts[run->m_tagId];
        c += dir == kStrayStart ? 1 : -1;
        if (self->backward ? (dir == kStrayStart && c == 1) : c == 0)
        {
            self->found = run;
            return kWalkStop;
        }
        return kWalkContinue;
    }

    StrayWalk() { m_callbacks[kRunInvalidMarkup] = &Callback; }
};

Run* RootOf(Run* r)
{
    while (Run* p = Run::GetParent(r))
        r = p;
    return r;
}

Run* MatchStray(StrayWalk& walk, Run* x, const RunRange& back, const RunRange& fwd)
{
    walk.backward = true;
    WalkRunRangeBackward(&walk, back, nullptr);
    Run* candidate = walk.found;
    if (!candidate)
        return nullptr;
    walk.found = nullptr;
    walk.backward = false;
    WalkRunRange(&walk, fwd, nullptr);
    return walk.found && walk.found->m_tagId == candidate->m_tagId ? candidate : nullptr;
}
} // namespace

Run* FindUnmatchedStrayTag(Run* x, const RunRange* range, const std::int64_t* ids, bool tagLibraryOnly)
{
    if (!x)
        return nullptr;
    Run* root = RootOf(x);
    StrayWalk walk;
    walk.ids = ids;
    walk.tagLibraryOnly = tagLibraryOnly;
    RunRange back(range ? range->start.run : root, range ? range->start.offset : kOffsetInsideStart, x, 0, 2);
    RunRange fwd(x, -1, range ? range->end.run : root, range ? range->end.offset : kOffsetInsideEnd, 2);
    return MatchStray(walk, x, back, fwd);
}

Run* FindUnmatchedStrayTagInSet(Run* x, const std::int64_t* ids)
{
    if (!x || !ids || *ids == -1)
        return nullptr;
    for (const std::int64_t* p = ids; *p != -1; ++p)
        for (const std::int64_t* q = p + 1; *q != -1; ++q)
            if (*p == *q)
                return nullptr;
    Run* root = RootOf(x);
    StrayWalk walk;
    walk.ids = ids;
    walk.onlyListed = true;
    RunRange back(root, kOffsetInsideStart, x, 0, 2);
    RunRange fwd(x, 0, root, kOffsetInsideEnd, 2);
    return MatchStray(walk, x, back, fwd);
}
