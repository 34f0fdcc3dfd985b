#pragma once
// Points (RunPosition) and spans (RunRange) of a run tree. Offsets: 0 just before a
// run, -1 just after it, 1 / INT_MAX just inside the start / end of a list run, else a
// character index into a text or directive run.

#include "runmodel/Run.h"
#include "runmodel/RunPtrStack.h"

#include <cstdint>

struct RunPosition
{
    Run* run = nullptr;
    std::int64_t offset = 0;
    std::int64_t hint = -1;

    RunPosition() = default;
    RunPosition(Run* r, std::int64_t o, std::int64_t h = -1) : run(r), offset(o), hint(h) {}

    void Set(Run* r, std::int64_t o, std::int64_t h = -1)
    {
        run = r;
        offset = o;
        hint = h;
    }
    void SetOffset(std::int64_t o, std::int64_t h = -1)
    {
        offset = o;
        hint = h;
    }
    bool SameAs(const RunPosition& o) const { return run == o.run && offset == o.offset; }

    std::int64_t ResolveOffsetForward() const;
    std::int64_t ResolveOffsetBackward() const;
    void NormalizeBackward();
    void NormalizeForward();
    void SetBeforeRun(Run* r);
    void SetAfterRun(Run* r);
    void StepBackward();
    void StepForward();
    void SkipWhitespaceForward();
    void SkipWhitespaceBackward();
    bool IsSamePoint(const RunPosition& other) const;
    Run* Retarget(Run* p, Run* n);
    Run* FollowMovedText(Run* p, Run* n, std::int64_t count, bool inclusive);
    static int GetDepthBelow(const RunPosition& pos, const Run* ancestor);
};

// Scratch paths used while comparing positions.
class PositionComparer
{
public:
    PositionComparer() = default;
    ~PositionComparer();
    PositionComparer(const PositionComparer&) = delete;
    PositionComparer& operator=(const PositionComparer&) = delete;

    RunPtrStack pathA;
    RunPtrStack pathB;
};

// 1 on success, 0 when a path could not be built; order -1 a first, 0 same, 1 a last.
int ComparePositions(PositionComparer& cmp, const RunPosition& a, const RunPosition& b, int& order);

// Relation codes of two ranges.
enum RangeRelation
{
    kRangeContains = 0,
    kRangeInside = 1,
    kRangeEqual = 2,
    kRangeBefore = 3,
    kRangeAfter = 4,
    kRangeOverlapsStart = 5,
    kRangeOverlapsEnd = 6,
    kRangeCompareFailed = 7,
};

struct RunRange
{
    RunPosition start;
    RunPosition end;
    std::int32_t kind = 0;

    RunRange() = default;
    RunRange(Run* sr, std::int64_t so, Run* er, std::int64_t eo, std::int32_t k)
        : start(sr, so), end(er, eo), kind(k)
    {}

    void Set(Run* sr, std::int64_t so, Run* er, std::int64_t eo, std::int32_t k)
    {
        start.Set(sr, so);
        end.Set(er, eo);
        kind = k;
    }
    void SetFromPositions(const RunPosition& s, const RunPosition& e, std::int32_t k)
    {
        start = s;
        end = e;
        kind = k;
    }
    void SetWholeRuns(Run* first, Run* last) { Set(first, 0, last, -1, 2); }
    void SetStart(const RunPosition& p) { start = p; }
    void SetStart(Run* r, std::int64_t o) { start.Set(r, o); }
    void SetEnd(const RunPosition& p) { end = p; }
    void SetEnd(Run* r, std::int64_t o) { end.Set(r, o); }
    void SetKind(std::int32_t k) { kind = k; }

    bool operator==(const RunRange& o) const
    {
        return kind == o.kind && start.SameAs(o.start) && end.SameAs(o.end);
    }
    bool operator!=(const RunRange& o) const { return !(*this == o); }
    bool IsCollapsed() const { return kind != 0 && start.SameAs(end); }
    bool IsNonEmpty() const { return kind != 0 && !start.SameAs(end); }
    bool IsValid() const;
    void GetOffsetsInRun(const Run* run, std::int64_t& outStart, std::int64_t& outLength) const;
    bool ContainsRun(const Run* run) const;
    bool ContainsPosition(const RunPosition& pos) const;
    bool ContainsTag(std::uint16_t tagId) const;

    static bool IsPositionInside(PositionComparer& cmp, const RunRange& r, const RunPosition& p,
                                 bool inclusive);
    static bool Overlaps(PositionComparer& cmp, const RunRange& a, const RunRange& b);
    static void Merge(RunRange& target, const RunRange& other);
    static void Intersect(RunRange& out, const RunRange& a, const RunRange& b);
    void DetachFromRun(Run* run);
    void ExpandOverWhiteSpace();
    void SkipOmittedTags();
    // Moves ends that rest on a rendered run into its render sub-document; true when one moved.
    bool MapIntoRenderDocuments();
};

int CompareRunRanges(PositionComparer& cmp, const RunRange& a, const RunRange& b, bool touching);

// Path collection (nested-document aware); each returns 0 when the array cannot grow.
namespace RunPaths
{
int PushAncestors(RunPtrStack& s, const Run* run, const Run* stop);
int PushTagAncestors(RunPtrStack& s, const Run* run, const Run* stop);
int PushAncestorsOfPosition(RunPtrStack& s, const RunPosition& pos);
int PushTagsOfPosition(RunPtrStack& s, const RunPosition& pos);
int PushListsStartingAt(RunPtrStack& s, const RunPosition& pos);
int PushListsEndingAt(RunPtrStack& s, const RunPosition& pos);
} // namespace RunPaths
