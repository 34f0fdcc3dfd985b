#pragma once
// A document's undo and redo lists. A step keeps, for every part of the run tree an
// edit changed, the runs as they were before, and where they stood (counted from both
// ends of the parent's children). Undo swaps those runs back and keeps the displaced
// ones, so the same records redo the step from the other list.

#include "editing/EditDescriptor.h"
#include "editing/EditingServices.h"
#include "runmodel/Run.h"
#include "runmodel/RunPosition.h"

#include <cstdint>
#include <memory>
#include <vector>

class IKernoRunFactory;
class KernoView;

// Where a run stands: the child index at each level from the tree root down.
using RunPath = std::vector<std::int32_t>;

// A selection kept by position, because undo and redo replace the runs themselves.
struct SavedSelection
{
    std::int32_t kind = 0; // 0: nothing saved
    RunPath startPath;
    std::int64_t startOffset = 0;
    RunPath endPath;
    std::int64_t endOffset = 0;
    std::unique_ptr<SavedItemSelection> itemSelection;

    void Save(const RunRange& range, Run* root);
    // The range in the current tree; false when a run cannot be found.
    bool Restore(RunRange& range, Run* root) const;
    void CopyFrom(const SavedSelection& other);
    void Clear();
};

// One saved span of a parent's children; its children are the runs of the other state.
class EditOpRecord : public EditOp
{
public:
    RunPath m_parentPath;           // where the parent stands below the tree root
    Run* m_parent = nullptr;        // resolved from the path when null
    std::int64_t m_before = 0;      // the parent's children in front of the span
    std::int64_t m_after = 0;       // and behind it
    std::int32_t m_marker = 0;      // holds no runs
    std::uint16_t m_recordKind = 0; // 0 finished; 1, 2 or 3 while the step is open
};

class EditStep
{
public:
    EditStep* m_next = nullptr; // towards older steps
    EditStep* m_prev = nullptr;
    SavedSelection m_selection;
    std::vector<EditOpRecord*> m_records; // oldest first; the newest is at the back
    EditDescriptor m_descriptor;
    std::unique_ptr<EditExtraData> m_extraData;

    bool IsEmpty() const;
};

class EditHistory
{
public:
    explicit EditHistory(IKernoRunFactory* runFactory);
    ~EditHistory();
    EditHistory(const EditHistory&) = delete;
    EditHistory& operator=(const EditHistory&) = delete;

    // ---- recording ----------------------------------------------------------------------
    // Opens, continues or merges a step; true when a step is open afterwards.
    bool BeginStep(const RunRange& affected, const EditDescriptor& descriptor, const RunRange& expected,
                   bool keepNested);
    bool BeginNestedDescriptor(const EditDescriptor& descriptor, bool skip);
    // Saves the runs of a range about to change; 0 when no step is open.
    int SaveAffectedRange(const RunRange& range);
    void AddMarker();
    // 0 when nothing was committed.
    int EndStep(bool keepNested);
    void EndNestedDescriptor(bool skip);
    int BeginCancel();
    bool CancelNextRecord();
    void CancelStep();
    void PrepareSourceStep(bool reuse, const RunRange& affected);
    void CommitSourceStep(std::unique_ptr<EditExtraData> extraData, bool clearRedo);
    void CommitPreparedStep(std::unique_ptr<EditExtraData> extraData);
    void DiscardPreparedStep();
    void BeginBatch();
    void EndBatch();
    void EnterGroup() { ++m_groupDepth; }
    void LeaveGroup() { --m_groupDepth; }
    void EnterNoMerge() { ++m_noMergeDepth; }
    void LeaveNoMerge() { --m_noMergeDepth; }
    void EnterNoFold() { ++m_noFoldDepth; }
    void LeaveNoFold() { --m_noFoldDepth; }

    // ---- undo and redo: begin, then next and swap while next answers true, then end -------
    bool BeginUndo(const RunRange& range);
    bool NextUndoRecord();
    bool UndoRecord();
    void EndUndo();
    bool BeginRedo(const RunRange& range);
    bool NextRedoRecord();
    bool RedoRecord();
    void EndRedo();
    // Hands the newest undo step's extra data to the caller.
    bool TakeExtraData(std::unique_ptr<EditExtraData>& out);

    // ---- queries -------------------------------------------------------------------------
    bool CanUndo(bool skipEmpty) const;
    bool CanRedo(bool skipEmpty) const;
    bool GetUndoDescriptor(EditDescriptor& out) const;
    bool GetRedoDescriptor(EditDescriptor& out) const;
    bool UndoHeadIsEmpty() const;
    bool RedoHeadIsEmpty() const;
    bool UndoHeadHasExtraData() const;
    bool RedoHeadHasExtraData() const;
    bool UndoHeadHasTextUndo() const;
    bool RedoHeadHasTextUndo() const;
    bool UndoHeadTextUndoIndex(std::int32_t& out) const;
    bool RedoHeadTextUndoIndex(std::int32_t& out) const;
    bool UndoHeadSerial(std::int32_t& out) const;
    EditDescriptor* GetOpenDescriptor() const;
    EditDescriptor* GetCurrentDescriptor() const;
    EditDescriptor* GetNewestUndoDescriptor() const;
    EditDescriptor* GetNewestRedoDescriptor() const;
    EditDescriptor* GetUndoSideDescriptor() const;
    EditDescriptor::EventBroadcaster* GetCurrentBroadcaster() const;
    bool OpenStepChangesRuns() const;
    std::int32_t StepNumber() const { return m_undo.count + m_droppedCount; }
    bool IsAtSavedState() const;
    KernoView* GetOwnerView() const;

    std::int32_t GetUndoCount() const { return m_undo.count; }
    std::int32_t GetRedoCount() const { return m_redo.count; }
    std::int32_t GetDroppedCount() const { return m_droppedCount; }
    std::int32_t GetLimit() const { return m_limit; }
    std::int32_t GetCurrentEditType() const { return m_currentEditType; }
    std::int32_t GetNestingDepth() const { return m_nestingDepth; }
    std::int32_t GetGroupDepth() const { return m_groupDepth; }
    bool IsInBatch() const { return m_batch != 0; }
    // The tree range of the record about to be swapped (empty for a marker).
    const RunRange& GetResultRange() const { return m_resultRange; }
    // The range to select after the last swap.
    const RunRange& GetAffectedRange() const { return m_affectedRange; }
    const SavedSelection& GetSelectionRecord() const { return m_selection; }
    const EditDescriptorArray& GetNestedDescriptors() const { return m_nestedDescriptors; }
    void SetNoTextUndo(bool on) { m_noTextUndo = on ? 1 : 0; }
    void SetNoSerial(bool on) { m_noSerial = on ? 1 : 0; }
    void SetSkipEmptySteps(bool on) { m_skipEmptySteps = on ? 1 : 0; }

    // ---- maintenance -------------------------------------------------------------------------
    void Clear();
    void ClearRedo();
    // Ignored below 2; lowering the limit trims at once.
    void SetLimit(std::int32_t limit);
    void MarkSaved();
    void MarkSavedUnreachable() { m_savedReachable = 0; }
    void ClearNestedDescriptors();
    // Brings the History panel's arrays up to date; true when anything changed.
    bool FillDescriptorArrays(EditDescriptorArray& undoArray, EditDescriptorArray& redoArray,
                              std::int32_t& droppedCount) const;

    // ---- the same operations under the names the document's edit driver uses -----------------
    bool OpenStep(const RunRange& begin, const EditDescriptor& descriptor, const RunRange& before,
                  bool resuming)
    {
        return BeginStep(begin, descriptor, before, resuming);
    }
    bool AddNestedDescriptor(const EditDescriptor& descriptor, bool resuming)
    {
        return BeginNestedDescriptor(descriptor, resuming);
    }
    int SaveRangeRuns(const RunRange& range) { return SaveAffectedRange(range); }
    int CloseStep(bool suspending) { return EndStep(suspending); }
    void CloseNested(bool suspending) { EndNestedDescriptor(suspending); }
    int BeginRollback() { return BeginCancel(); }
    bool RollbackRecord() { return CancelNextRecord(); }
    // A record of the cancelled edit is left to roll back.
    bool HasRollbackRecord() const
    {
        return m_openStep && m_undoSideStep && m_openStep->m_records.size() > m_openRecordBase;
    }
    void EndRollback() { CancelStep(); }
    void ClearAll() { Clear(); }
    std::int32_t GetStepCount() const { return GetUndoCount(); }
    bool HasUndoStep(bool skipInvisible) const { return CanUndo(skipInvisible); }
    bool HasRedoStep(bool skipInvisible) const { return CanRedo(skipInvisible); }
    bool GetVisibleUndoDescriptor(EditDescriptor& out) const { return GetUndoDescriptor(out); }
    bool GetVisibleRedoDescriptor(EditDescriptor& out) const { return GetRedoDescriptor(out); }
    EditDescriptor* GetLastUndoDescriptor() const { return GetNewestUndoDescriptor(); }
    EditDescriptor* GetCurrentStepDescriptor() const { return GetOpenDescriptor(); }
    bool SyncDescriptorArrays(EditDescriptorArray& undoArray, EditDescriptorArray& redoArray,
                              std::int32_t& position) const
    {
        return FillDescriptorArrays(undoArray, redoArray, position);
    }

    // The next serial of the process-wide counter shared by related documents.
    static std::int32_t NextSerial();

private:
    struct StepList
    {
        EditStep* head = nullptr; // newest
        EditStep* tail = nullptr; // oldest
        std::int32_t count = 0;
        void PushFront(EditStep* step);
        EditStep* PopFront();
        EditStep* PopBack();
    };

    EditStep* MakeStep(const RunRange& range, const EditDescriptor& descriptor);
    void ReleaseStep(EditStep* step);
    void ReleaseList(StepList& list);
    void ReleaseRecord(EditOpRecord* record);
    void DropStep(EditStep* step);
    void ReleaseTemporaryRecords(EditStep* step);
    void FinishRecords(EditStep* step);
    void Trim();
    EditOpRecord* TakeRecord();
    Run* ResolveParent(EditOpRecord* record);
    bool SwapRecord(EditOpRecord* record);
    bool RecordRange(EditOpRecord* record, RunRange& out);
    bool MoveRecord(EditStep* from, EditStep* to, bool forUndo);
    void StampTextUndoIndex(EditDescriptor& descriptor);
    void ClearRelatedRedo();
    void SetRootFrom(const RunRange& range);
    int SpanTest(Run* parent, std::int64_t before, std::int64_t after);
    static const EditStep* NewestNonEmpty(const StepList& list);

    StepList m_undo;
    StepList m_redo;
    IKernoRunFactory* m_runFactory;
    EditStep* m_openStep = nullptr;
    EditStep* m_undoSideStep = nullptr;
    EditStep* m_redoSideStep = nullptr;
    Run* m_treeRoot = nullptr;
    EditStep* m_preparedStep = nullptr;
    bool m_preparedFromUndo = false;
    size_t m_openRecordBase = 0; // records the open step had before this edit (merged steps)
    EditDescriptor m_descriptorBeforeMerge;
    std::int32_t m_limit = 500;
    std::int32_t m_droppedCount = 0;
    std::uint8_t m_batch = 0;
    std::int32_t m_batchSerial = -1;
    std::uint8_t m_noTextUndo = 0;
    std::int32_t m_savedLength = 0;
    std::uint32_t m_savedReachable = 1;
    std::uint32_t m_skipEmptySteps = 1;
    std::int32_t m_groupDepth = 0;
    std::int32_t m_noMergeDepth = 0;
    std::int32_t m_noFoldDepth = 0;
    std::int32_t m_nestingDepth = 0;
    std::int32_t m_currentEditType = 0;
    RunRange m_resultRange;
    RunRange m_affectedRange;
    SavedSelection m_selection;
    EditDescriptorArray m_nestedDescriptors;
    std::vector<std::int32_t> m_nestedStepCounts;
    std::vector<std::unique_ptr<EditStep[]>> m_stepBlocks;
    std::vector<EditStep*> m_freeSteps;
    std::vector<std::unique_ptr<EditOpRecord[]>> m_recordBlocks;
    std::vector<EditOpRecord*> m_freeRecords;
    std::uint8_t m_noSerial = 0;
};
