#pragma once
// Comparison of a freshly parsed run tree (B) with the current one (A), the list of
// changes that turns A into B, and its application. Unchanged runs keep their objects,
// so view items, script data and live-view data survive a re-parse.

#include "runmodel/RunPosition.h"

#include <cstdint>
#include <set>
#include <string>
#include <vector>

class IKernoRunFactory;

// What the comparison and the replacement need of the document.
class IRunTreeDiffDocument
{
public:
    virtual ~IRunTreeDiffDocument() = default;
    virtual IKernoRunFactory* GetRunFactory() = 0;
    virtual bool HasLockedRegionManager() const { return false; }
    // True when a change to this run makes the document replace the whole changed range.
    virtual bool WantsWholeRange(Run*) { return false; }
    // Directive texts compared after the document's server-markup conversion.
    virtual bool DirectivesEqual(const std::u16string& a, const std::u16string& b) { return a == b; }
    virtual void BeginFormatterRange(const RunRange&) {}
    virtual void EndFormatterRange() {}
    virtual void Synchronize() {}
    virtual bool SuppressesSynchronize() const { return false; }
    virtual void WillChangeRange(const RunRange&) {}
    virtual void DidChangeRange(const RunRange&) {}
    virtual void RaiseNesting() {}
    virtual void LowerNesting() {}
};

struct DiffItem
{
    Run* run = nullptr;
    std::int32_t key = 0;  // negative hash while unmatched, else the partner's index
    std::int32_t link = 0; // enter/leave items of a list run point at each other
    std::int32_t phase = 0;
    std::u16string text;
};

enum RunDiffChangeKind
{
    kDiffInsert = 1,
    kDiffDelete = 2,
    kDiffAttributes = 3,
    kDiffContent = 4,
    kDiffSourceRange = 5,
};

// The document's related files (style sheets, scripts a page refers to).
class IRelatedFilesModel
{
public:
    virtual ~IRelatedFilesModel() = default;
    virtual bool RangeChangesReference(const RunRange& range) = 0;
};

struct RunDiffChange
{
    Run* run = nullptr;
    Run* other = nullptr;
    RunPosition position;
    RunRange range;
    std::int32_t kind = 0;
    std::int32_t paired = 0;
    std::uint32_t groupSize = 0;
    std::uint32_t index = 0;

    static int InvolvesTags(const RunDiffChange& change, const std::int64_t* tagIds);
    static int AffectsRelatedFiles(const RunDiffChange& change, IRelatedFilesModel* model);
};

class RunTreeDiff
{
public:
    static constexpr int kBuckets = 8091;

    Run* oldRoot = nullptr;
    Run* newRoot = nullptr;
    std::int32_t countA = 0;
    std::int32_t countB = 0;
    std::vector<DiffItem> itemsA;
    std::vector<DiffItem> itemsB;
    std::vector<std::int32_t> bucketsA;
    std::vector<std::int32_t> bucketsB;
    std::set<int> matchedA; // indices of matched A items, for nearest-match look-ups
    // Tag ids of the elements of B: an implied empty element of A stays only when B has
    // no element of its kind, since B then lacks the implied structure altogether.
    std::vector<bool> tagsInB;

    static void Prepare(RunTreeDiff& ctx, Run* oldRoot, Run* newRoot);
    // 1 when the trees differ and the change list is not empty.
    static int Compare(RunTreeDiff& ctx, RunRange& changed, std::vector<RunDiffChange>& changes,
                       IRunTreeDiffDocument* doc);
    static void BuildChangeList(RunTreeDiff& ctx, const RunRange& changed,
                                std::vector<RunDiffChange>& changes, IRunTreeDiffDocument* doc);
    static int ApplyChanges(RunTreeDiff& ctx, const RunRange& changed, std::vector<RunDiffChange>& changes,
                            IRunTreeDiffDocument* doc);

    int FindMatchNear(int i, int low) const;
    void SetMatch(int i, int j);

private:
    void Hash(Run* root, std::vector<DiffItem>& items, std::vector<std::int32_t>& buckets,
              std::vector<bool>* tags);
    bool Matched(const DiffItem& item) const { return item.key >= 0; }
    bool IsList(const DiffItem& item) const { return item.run->IsListRun(); }
    void MatchUniqueLists();
    void MatchUniqueItems();
    void ExtendMatches();
    bool TryExtend(int i, int j);
    void UnmatchSplitLocks();
    void UnmatchOutOfPlace();
    void Unmatch(int i);
    int ComputeChangedRange(RunRange& range);
    void MarkUnchanged();
};

inline int ApplyRunDiff(RunTreeDiff& ctx, const RunRange& changed, std::vector<RunDiffChange>& changes,
                        IRunTreeDiffDocument* doc)
{
    return RunTreeDiff::ApplyChanges(ctx, changed, changes, doc);
}

std::int32_t HashDiffItem(Run* run, int phase, std::u16string& text);
int RunsHaveSameContent(const Run* a, const Run* b, const std::u16string& textA, const std::u16string& textB);
int RunsHaveSameAttributes(const Run* a, const Run* b);
void SwapRunAttributes(Run* newRun, Run* oldRun);
void SwapRunPlaces(Run* a, Run* b);
void RelinkSelectionSyncRunData(Run* run);
// The live-edit id written on copies: the run's address in hexadecimal; null unless it names a live run.
Run* LiveEditIdToRun(const char16_t* id);
