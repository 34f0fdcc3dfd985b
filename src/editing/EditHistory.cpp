#include "editing/EditHistory.h"

#include "runmodel/RunFactory.h"

#include <algorithm>
#include <new>

namespace
{
constexpr int kStepsPerBlock = 19;
constexpr int kRecordsPerBlock = 12;

std::int32_t g_lastSerial = -1;

// Child indices from the root down to the run; empty when the run is not under the root.
// A run's path only changes when runs in front of it or of its ancestors change, which
// the records saved after it have undone by the time it is needed again.
RunPath PathFromRoot(Run* root, const Run* run)
{
    RunPath path;
    const Run* r = run;
    for (; r && r != root; r = r->m_parent)
    {
        std::int32_t index = 0;
        for (Run* c = Run::PlainPrevSibling(r); c; c = Run::PlainPrevSibling(c))
            ++index;
        path.push_back(index);
    }
    if (r != root || !root)
        return {RunPath::value_type(-1)};
    std::reverse(path.begin(), path.end());
    return path;
}

Run* RunAtPath(Run* root, const RunPath& path)
{
    Run* r = root;
    for (std::int32_t index : path)
    {
        if (!r || index < 0)
            return nullptr;
        Run* c = Run::PlainFirstChild(r);
        for (std::int32_t i = 0; c && i < index; ++i)
            c = Run::PlainNextSibling(c);
        r = c;
    }
    return r;
}

Run* OutermostAncestor(Run* run)
{
    while (run && run->m_parent)
        run = run->m_parent;
    return run;
}

std::int64_t CountChildren(const Run* list)
{
    std::int64_t n = 0;
    for (Run* c = Run::PlainFirstChild(list); c; c = Run::PlainNextSibling(c))
        ++n;
    return n;
}

Run* ChildAt(const Run* list, std::int64_t index)
{
    if (index < 0)
        return nullptr;
    Run* c = Run::PlainFirstChild(list);
    for (std::int64_t i = 0; c && i < index; ++i)
        c = Run::PlainNextSibling(c);
    return c;
}

std::int64_t IndexAmongSiblings(const Run* run)
{
    std::int64_t n = 0;
    for (Run* c = Run::PlainPrevSibling(run); c; c = Run::PlainPrevSibling(c))
        ++n;
    return n;
}

// Root first, the run last; empty when the run is null.
void BuildPath(Run* run, std::vector<Run*>& path)
{
    path.clear();
    for (Run* r = run; r; r = r->m_parent)
        path.push_back(r);
    std::reverse(path.begin(), path.end());
}

// A position on a list run other than just before or after it lies among its children.
bool LiesInside(const RunPosition& pos)
{
    return pos.run && pos.run->IsListRun() && pos.offset != 0 && pos.offset != -1;
}

bool SamePoint(const RunPosition& a, const RunPosition& b)
{
    if (!a.run || !b.run)
        return a.run == b.run && a.offset == b.offset;
    return a.IsSamePoint(b);
}
} // namespace

// ---- SavedSelection -------------------------------------------------------------------

void SavedSelection::Save(const RunRange& range, Run* root)
{
    Clear();
    if (range.kind == 0 || !range.start.run || !range.end.run || !root)
        return;
    startPath = PathFromRoot(root, range.start.run);
    endPath = PathFromRoot(root, range.end.run);
    if ((!startPath.empty() && startPath.front() < 0) || (!endPath.empty() && endPath.front() < 0))
    {
        Clear();
        return;
    }
    kind = range.kind;
    startOffset = range.start.offset;
    endOffset = range.end.offset;
    if (range.start.run == range.end.run)
        itemSelection = GetEditingServices().SaveItemSelection(range.start.run);
}

bool SavedSelection::Restore(RunRange& range, Run* root) const
{
    range = RunRange();
    if (kind == 0 || !root)
        return false;
    Run* start = RunAtPath(root, startPath);
    Run* end = RunAtPath(root, endPath);
    if (!start || !end)
        return false;
    range.Set(start, startOffset, end, endOffset, kind);
    return true;
}

void SavedSelection::CopyFrom(const SavedSelection& other)
{
    if (this == &other)
        return;
    kind = other.kind;
    startPath = other.startPath;
    startOffset = other.startOffset;
    endPath = other.endPath;
    endOffset = other.endOffset;
    itemSelection.reset();
    if (other.itemSelection)
        itemSelection = GetEditingServices().CopyItemSelection(*other.itemSelection);
}

void SavedSelection::Clear()
{
    kind = 0;
    startPath.clear();
    endPath.clear();
    startOffset = endOffset = 0;
    itemSelection.reset();
}

// ---- EditStep -------------------------------------------------------------------------

bool EditStep::IsEmpty() const
{
    if (m_records.empty())
        return !m_extraData;
    for (const EditOpRecord* r : m_records)
        if (!r->m_marker)
            return false;
    return true;
}

void EditHistory::StepList::PushFront(EditStep* step)
{
    step->m_prev = nullptr;
    step->m_next = head;
    if (head)
        head->m_prev = step;
    else
        tail = step;
    head = step;
    ++count;
}

EditStep* EditHistory::StepList::PopFront()
{
    EditStep* step = head;
    if (!step)
        return nullptr;
    head = step->m_next;
    if (head)
        head->m_prev = nullptr;
    else
        tail = nullptr;
    step->m_next = step->m_prev = nullptr;
    --count;
    return step;
}

EditStep* EditHistory::StepList::PopBack()
{
    EditStep* step = tail;
    if (!step)
        return nullptr;
    tail = step->m_prev;
    if (tail)
        tail->m_next = nullptr;
    else
        head = nullptr;
    step->m_next = step->m_prev = nullptr;
    --count;
    return step;
}

// ---- life -----------------------------------------------------------------------------

EditHistory::EditHistory(IKernoRunFactory* runFactory) : m_runFactory(runFactory)
{}

EditHistory::~EditHistory()
{
    Clear();
    EditStep* loose[] = {m_openStep, m_undoSideStep, m_redoSideStep, m_preparedStep};
    for (size_t i = 0; i < std::size(loose); ++i)
    {
        EditStep* step = loose[i];
        if (!step)
            continue;
        for (size_t j = i + 1; j < std::size(loose); ++j)
            if (loose[j] == step)
                loose[j] = nullptr;
        ReleaseStep(step);
    }
}

std::int32_t EditHistory::NextSerial()
{
    return ++g_lastSerial;
}

// ---- pools ----------------------------------------------------------------------------

EditStep* EditHistory::MakeStep(const RunRange& range, const EditDescriptor& descriptor)
{
    if (m_freeSteps.empty())
    {
        try
        {
            m_stepBlocks.emplace_back(new EditStep[kStepsPerBlock]);
        }
        catch (const std::bad_alloc&)
        {
            return nullptr;
        }
        EditStep* block = m_stepBlocks.back().get();
        for (int i = kStepsPerBlock - 1; i >= 0; --i)
            m_freeSteps.push_back(&block[i]);
    }
    EditStep* step = m_freeSteps.back();
    m_freeSteps.pop_back();
    step->m_next = step->m_prev = nullptr;
    step->m_records.clear();
    step->m_extraData.reset();
    step->m_descriptor = descriptor;
    step->m_descriptor.SetDisplayState(2);
    step->m_selection.Save(range, m_treeRoot);
    if (!(GetEditTypeFlags(descriptor.GetEditType()) & kEditFlagKeepsArguments))
        step->m_descriptor.ResolveOptionalArguments();
    return step;
}

EditOpRecord* EditHistory::TakeRecord()
{
    if (m_freeRecords.empty())
    {
        try
        {
            m_recordBlocks.emplace_back(new EditOpRecord[kRecordsPerBlock]);
        }
        catch (const std::bad_alloc&)
        {
            return nullptr;
        }
        EditOpRecord* block = m_recordBlocks.back().get();
        for (int i = kRecordsPerBlock - 1; i >= 0; --i)
            m_freeRecords.push_back(&block[i]);
    }
    EditOpRecord* record = m_freeRecords.back();
    m_freeRecords.pop_back();
    record->m_parentPath.clear();
    record->m_parent = nullptr;
    record->m_before = record->m_after = 0;
    record->m_marker = 0;
    record->m_recordKind = 1;
    return record;
}

void EditHistory::ReleaseRecord(EditOpRecord* record)
{
    if (m_runFactory)
        m_runFactory->FreeChildren(record);
    record->m_parent = nullptr;
    m_freeRecords.push_back(record);
}

void EditHistory::ReleaseStep(EditStep* step)
{
    for (EditOpRecord* record : step->m_records)
        ReleaseRecord(record);
    step->m_records.clear();
    step->m_extraData.reset();
    step->m_descriptor = EditDescriptor();
    step->m_selection.Clear();
    step->m_next = step->m_prev = nullptr;
    m_freeSteps.push_back(step);
}

void EditHistory::ReleaseList(StepList& list)
{
    while (EditStep* step = list.PopFront())
        ReleaseStep(step);
}

void EditHistory::ReleaseTemporaryRecords(EditStep* step)
{
    auto& records = step->m_records;
    auto kept = std::stable_partition(records.begin(), records.end(),
                                      [](const EditOpRecord* r) { return r->m_recordKind == 0; });
    for (auto it = kept; it != records.end(); ++it)
        ReleaseRecord(*it);
    records.erase(kept, records.end());
}

void EditHistory::FinishRecords(EditStep* step)
{
    auto& records = step->m_records;
    for (auto it = records.begin(); it != records.end();)
    {
        EditOpRecord* r = *it;
        if (r->m_recordKind == 3)
        {
            ReleaseRecord(r);
            it = records.erase(it);
            continue;
        }
        r->m_recordKind = 0;
        // Undo and redo replace runs: from now on the parent is found by its place.
        r->m_parent = nullptr;
        ++it;
    }
}

void EditHistory::DropStep(EditStep* step)
{
    ReleaseTemporaryRecords(step);
    if (!step->m_records.empty())
    {
        m_undo.PushFront(step);
        Trim();
        return;
    }
    ReleaseStep(step);
}

void EditHistory::Trim()
{
    while (m_undo.count > m_limit)
    {
        EditStep* step = m_undo.PopBack();
        if (m_savedReachable)
        {
            if (--m_savedLength < 0)
            {
                if (step->IsEmpty() && m_skipEmptySteps)
                    m_savedLength = 0;
                else
                    m_savedReachable = 0;
            }
        }
        ReleaseStep(step);
        ++m_droppedCount;
    }
}

void EditHistory::SetRootFrom(const RunRange& range)
{
    if (Run* root = OutermostAncestor(range.start.run))
        m_treeRoot = root;
}

void EditHistory::StampTextUndoIndex(EditDescriptor& descriptor)
{
    std::int32_t position = -1;
    if (GetEditingServices().GetTextUndoPosition(position))
        descriptor.SetTextUndoIndex(position);
}

void EditHistory::ClearRelatedRedo()
{
    std::vector<EditHistory*> related = GetEditingServices().GetRelatedHistories();
    if (std::find(related.begin(), related.end(), this) == related.end())
        return;
    for (EditHistory* other : related)
        if (other && other != this)
            other->ClearRedo();
}

// ---- recording ------------------------------------------------------------------------

bool EditHistory::BeginStep(const RunRange& affected, const EditDescriptor& descriptor,
                            const RunRange& expected, bool keepNested)
{
    const std::int32_t type = descriptor.GetEditType();
    EditStep* newest = m_undo.head;

    if (m_groupDepth > 0)
    {
        if (m_nestingDepth > 0)
        {
            ++m_nestingDepth;
            return m_openStep != nullptr;
        }
        SetRootFrom(affected);
        m_openStep = m_undo.PopFront();
        m_openRecordBase = m_openStep ? m_openStep->m_records.size() : 0;
        if (m_openStep)
            m_selection.Save(affected, m_treeRoot);
        ++m_nestingDepth;
        m_currentEditType = type;
    }
    else if (m_openStep)
    {
        BeginNestedDescriptor(descriptor, keepNested);
        ++m_nestingDepth;
    }
    else
    {
        SetRootFrom(affected);
        bool merge = false;
        if (newest)
        {
            const EditDescriptor& previous = newest->m_descriptor;
            if (type != ET_SCRIPT_CONTINUE || previous.IsSealed())
                merge = type == previous.GetEditType() && affected == expected && m_noMergeDepth == 0 &&
                        previous.CanMergeWith(descriptor);
            else
                merge = true;
        }

        if (m_preparedStep && m_nestingDepth == 0)
        {
            m_openStep = m_preparedStep;
            m_nestingDepth = 1;
            ReleaseTemporaryRecords(m_openStep);
            m_openRecordBase = m_openStep->m_records.size();
            m_currentEditType = m_openStep->m_descriptor.GetEditType();
            m_selection.Save(affected, m_treeRoot);
        }
        else if (merge)
        {
            ++m_nestingDepth;
            m_openStep = m_undo.PopFront();
            m_openRecordBase = m_openStep->m_records.size();
            m_descriptorBeforeMerge = m_openStep->m_descriptor;
            m_openStep->m_descriptor.MergeWith(descriptor);
            m_currentEditType = m_openStep->m_descriptor.GetEditType();
            m_selection.Save(affected, m_treeRoot);
        }
        else
        {
            if (newest &&
                (!SamePoint(affected.start, expected.start) || !SamePoint(affected.end, expected.end)))
                newest->m_descriptor.Seal();
            if (!keepNested)
                ClearNestedDescriptors();
            if (type == ET_DUMMY_FLUIDEDIT)
            {
                ++m_nestingDepth;
                m_currentEditType = ET_DUMMY_FLUIDEDIT;
            }
            else if (EditStep* step = MakeStep(affected, descriptor))
            {
                m_openStep = step;
                m_openRecordBase = 0;
                ++m_nestingDepth;
                m_currentEditType = type;
                m_selection.CopyFrom(step->m_selection);
            }
        }
    }

    if (m_openStep)
        StampTextUndoIndex(m_openStep->m_descriptor);
    return m_openStep != nullptr;
}

bool EditHistory::BeginNestedDescriptor(const EditDescriptor& descriptor, bool skip)
{
    if (!skip)
    {
        m_nestedDescriptors.Add(descriptor);
        m_nestedStepCounts.push_back(StepNumber());
    }
    return true;
}

void EditHistory::EndNestedDescriptor(bool skip)
{
    if (skip || m_nestedDescriptors.IsEmpty())
        return;
    const INT_PTR last = m_nestedDescriptors.GetSize() - 1;
    EditDescriptor nested = m_nestedDescriptors[last];
    const std::int32_t stepCount = m_nestedStepCounts.back();
    m_nestedDescriptors.RemoveAt(last);
    m_nestedStepCounts.pop_back();
    if (m_noFoldDepth != 0 || (StepNumber() == stepCount && !OpenStepChangesRuns()))
        return;

    EditDescriptor* parent = nullptr;
    if (!m_nestedDescriptors.IsEmpty())
        parent = &m_nestedDescriptors[m_nestedDescriptors.GetSize() - 1];
    else if (m_openStep)
        parent = &m_openStep->m_descriptor;
    if (!parent)
        return;

    if ((parent->GetEditTypeFlags() & kEditFlagRunsCommand) && !parent->HasScript())
    {
        parent->CopyKeepingBroadcaster(nested);
        parent->SetAbsorbing(1);
    }
    else if (parent->IsAbsorbing() && parent->HasScript())
    {
        parent->MergeWith(nested);
    }
    else if (parent->IsTakeOver())
    {
        parent->CopyKeepingBroadcaster(nested);
    }
    if (m_openStep)
        StampTextUndoIndex(m_openStep->m_descriptor);
}

int EditHistory::SpanTest(Run* parent, std::int64_t before, std::int64_t after)
{
    if (!m_openStep || m_openStep->m_records.size() <= m_openRecordBase)
        return 1;
    EditOpRecord* newest = nullptr;
    for (auto it = m_openStep->m_records.rbegin(); it != m_openStep->m_records.rend(); ++it)
        if ((*it)->m_recordKind != 3)
        {
            newest = *it;
            break;
        }
    if (!newest || newest->m_marker)
        return 1;
    Run* saved = ResolveParent(newest);
    if (!saved)
        return 1;
    const std::int64_t count = CountChildren(saved);
    if (newest->m_before + newest->m_after > count)
        return 1;

    if (saved == parent)
    {
        if (before >= newest->m_before && after >= newest->m_after)
            return 4;
        // Widen the saved span by copies of the neighbours: they have not changed since it was saved.
        std::vector<Run*> front;
        std::vector<Run*> back;
        bool failed = false;
        for (std::int64_t i = before; i < newest->m_before && !failed; ++i)
        {
            Run* copy = nullptr;
            if (FAILED(m_runFactory->CloneRun(ChildAt(saved, i), &copy, true, false)) || !copy)
                failed = true;
            else
                front.push_back(copy);
        }
        for (std::int64_t i = count - newest->m_after; i < count - after && !failed; ++i)
        {
            Run* copy = nullptr;
            if (FAILED(m_runFactory->CloneRun(ChildAt(saved, i), &copy, true, false)) || !copy)
                failed = true;
            else
                back.push_back(copy);
        }
        if (failed)
        {
            for (Run* r : front)
                m_runFactory->FreeRun(r);
            for (Run* r : back)
                m_runFactory->FreeRun(r);
            return 1;
        }
        for (auto it = front.rbegin(); it != front.rend(); ++it)
            RunList::InsertFirstChild(newest, *it);
        for (Run* r : back)
            RunList::AppendChild(newest, r);
        newest->m_before = std::min(before, newest->m_before);
        newest->m_after = std::min(after, newest->m_after);
        return 4;
    }

    // The new parent lies inside what the record already holds.
    Run* child = parent;
    while (child && child->m_parent != saved)
        child = child->m_parent;
    if (child)
    {
        const std::int64_t index = IndexAmongSiblings(child);
        if (index >= newest->m_before && index < count - newest->m_after)
            return 4;
    }
    return 1;
}

int EditHistory::SaveAffectedRange(const RunRange& range)
{
    if (!m_openStep || !range.start.run || !range.end.run)
        return 0;
    std::vector<Run*> startPath;
    std::vector<Run*> endPath;
    BuildPath(range.start.run, startPath);
    BuildPath(range.end.run, endPath);
    if (!m_treeRoot)
        m_treeRoot = startPath.front();
    if (startPath.front() != m_treeRoot || endPath.front() != m_treeRoot)
        return 0;

    size_t common = 0;
    while (common < startPath.size() && common < endPath.size() && startPath[common] == endPath[common])
        ++common;
    // The deepest common run that holds both ends among its children.
    std::int64_t depth = static_cast<std::int64_t>(common) - 1;
    if (depth == static_cast<std::int64_t>(startPath.size()) - 1 && !LiesInside(range.start))
        --depth;
    if (depth == static_cast<std::int64_t>(endPath.size()) - 1 && !LiesInside(range.end))
        --depth;
    if (depth < 0)
        return 0;
    Run* parent = startPath[depth];
    if (!parent->IsListRun())
        return 0;

    const std::int64_t count = CountChildren(parent);
    std::int64_t first = 0;
    std::int64_t last = count - 1;
    if (static_cast<size_t>(depth + 1) < startPath.size())
        first = IndexAmongSiblings(startPath[depth + 1]) - 1;
    else if (range.start.offset == kOffsetInsideEnd)
        first = count - 1;
    if (static_cast<size_t>(depth + 1) < endPath.size())
        last = IndexAmongSiblings(endPath[depth + 1]) + 1;
    else if (range.end.offset == kOffsetInsideStart)
        last = 0;
    first = std::max<std::int64_t>(first, 0);
    last = std::min<std::int64_t>(last, count - 1);
    if (first > last && count > 0)
        std::swap(first, last);
    const std::int64_t before = count > 0 ? first : 0;
    const std::int64_t after = count > 0 ? count - 1 - last : 0;

    if (SpanTest(parent, before, after) == 4)
    {
        m_openStep->m_records.back()->m_marker = 0;
        return 1;
    }

    EditOpRecord* record = TakeRecord();
    if (!record)
        return 0;
    for (Run* child = ChildAt(parent, before); child && count > 0; child = Run::PlainNextSibling(child))
    {
        Run* copy = nullptr;
        if (FAILED(m_runFactory->CloneRun(child, &copy, true, false)) || !copy)
        {
            ReleaseRecord(record);
            return 0;
        }
        RunList::AppendChild(record, copy);
        if (child == ChildAt(parent, count - 1 - after))
            break;
    }
    record->m_parentPath = PathFromRoot(m_treeRoot, parent);
    record->m_parent = parent;
    record->m_before = before;
    record->m_after = after;
    m_openStep->m_records.push_back(record);

    if (m_groupDepth > 0 && !m_preparedStep)
        m_openStep->m_extraData.reset();
    return 1;
}

void EditHistory::AddMarker()
{
    if (!m_openStep)
        return;
    if (EditOpRecord* record = TakeRecord())
    {
        record->m_marker = 1;
        m_openStep->m_records.push_back(record);
    }
}

int EditHistory::EndStep(bool keepNested)
{
    if (!m_openStep)
    {
        if (m_groupDepth <= 0 && m_currentEditType != ET_DUMMY_FLUIDEDIT)
            return 0;
        if (m_nestingDepth > 0 && --m_nestingDepth == 0)
            m_currentEditType = 0;
        return 1;
    }
    if (--m_nestingDepth > 0)
    {
        EndNestedDescriptor(keepNested);
        return 1;
    }
    m_nestingDepth = 0;
    EditStep* step = m_openStep;
    FinishRecords(step);
    step->m_descriptor.SetAbsorbing(0);
    // A prepared step stays for its commit even without records.
    if (step->m_records.empty() && step != m_preparedStep)
    {
        m_openStep = nullptr;
        DropStep(step);
        m_currentEditType = 0;
        return 0;
    }
    if (m_savedReachable && m_undo.count < m_savedLength)
        m_savedReachable = 0;
    if (m_preparedStep)
    {
        m_openStep = nullptr;
        return 1;
    }
    const bool empty = step->IsEmpty();
    if (!empty)
        ClearRedo();
    if (GetEditingServices().IsUnifiedUndo() && !m_noSerial && m_groupDepth == 0)
    {
        step->m_descriptor.SetSerial(NextSerial());
        StampTextUndoIndex(step->m_descriptor);
        if (!empty)
            ClearRelatedRedo();
    }
    m_undo.PushFront(step);
    Trim();
    m_openStep = nullptr;
    m_currentEditType = 0;
    return 1;
}

// ---- cancelling ------------------------------------------------------------------------

int EditHistory::BeginCancel()
{
    if (m_nestingDepth > 0)
        --m_nestingDepth;
    if (m_nestingDepth != 0 || !m_openStep)
        return 0;
    // Only what this edit recorded is rolled back; a step it merged into keeps its own records.
    if (m_openStep->m_records.size() > m_openRecordBase)
    {
        m_currentEditType = ET_CANCEL_EDIT;
        m_undoSideStep = MakeStep(RunRange(), EditDescriptor(ET_CANCEL_EDIT));
        if (m_undoSideStep)
            return 1;
    }
    EditStep* step = m_openStep;
    m_openStep = nullptr;
    FinishRecords(step);
    if (step == m_preparedStep)
    {
        m_preparedStep = nullptr;
        m_preparedFromUndo = false;
    }
    DropStep(step);
    m_currentEditType = 0;
    return 0;
}

bool EditHistory::CancelNextRecord()
{
    if (!m_openStep || !m_undoSideStep || m_openStep->m_records.size() <= m_openRecordBase)
        return false;
    EditOpRecord* record = m_openStep->m_records.back();
    m_openStep->m_records.pop_back();
    if (!record->m_marker)
        SwapRecord(record);
    m_undoSideStep->m_records.push_back(record);
    if (m_openStep->m_records.size() <= m_openRecordBase)
        m_selection.Restore(m_affectedRange, m_treeRoot);
    else
        RecordRange(record, m_affectedRange);
    return true;
}

void EditHistory::CancelStep()
{
    if (m_undoSideStep)
    {
        ReleaseStep(m_undoSideStep);
        m_undoSideStep = nullptr;
    }
    if (EditStep* step = m_openStep)
    {
        m_openStep = nullptr;
        step->m_descriptor.Broadcast(EditDescriptor::kCancelled);
        FinishRecords(step);
        if (step != m_preparedStep)
        {
            // A step this edit merged into goes back as it was, script included.
            if (m_openRecordBase > 0)
                step->m_descriptor.CopyKeepingBroadcaster(m_descriptorBeforeMerge);
            DropStep(step);
        }
    }
    if (EditStep* prepared = m_preparedStep)
    {
        m_preparedStep = nullptr;
        // A source step reused from the undo list keeps its earlier edits.
        if (m_preparedFromUndo)
            DropStep(prepared);
        else
            ReleaseStep(prepared);
        m_preparedFromUndo = false;
    }
    m_nestingDepth = 0;
    m_currentEditType = 0;
}

// ---- source edits of the code view --------------------------------------------------------

void EditHistory::PrepareSourceStep(bool reuse, const RunRange& affected)
{
    DiscardPreparedStep();
    SetRootFrom(affected);
    m_preparedFromUndo = false;
    if (reuse && m_undo.head && m_undo.head->m_descriptor.GetEditType() == ET_EDIT_SOURCE)
    {
        m_preparedStep = m_undo.PopFront();
        m_preparedFromUndo = true;
        return;
    }
    m_preparedStep = MakeStep(affected, EditDescriptor(ET_EDIT_SOURCE));
}

void EditHistory::CommitSourceStep(std::unique_ptr<EditExtraData> extraData, bool clearRedo)
{
    if (clearRedo)
        ClearRedo();
    EditStep* step = m_preparedStep;
    m_preparedStep = nullptr;
    m_preparedFromUndo = false;
    if (!step)
        return;
    if (m_openStep == step)
        m_openStep = nullptr;
    step->m_extraData = std::move(extraData);
    EditingServices& services = GetEditingServices();
    if (services.IsUnifiedUndo())
    {
        step->m_descriptor.SetSerial(NextSerial());
        std::int32_t position = -1;
        if (services.GetTextUndoPosition(position))
            step->m_descriptor.SetTextUndoIndex(position);
        if (clearRedo)
            ClearRelatedRedo();
    }
    step->m_descriptor.SetCarriesData(false);
    m_undo.PushFront(step);
    Trim();
}

void EditHistory::CommitPreparedStep(std::unique_ptr<EditExtraData> extraData)
{
    CommitSourceStep(std::move(extraData), false);
}

void EditHistory::DiscardPreparedStep()
{
    EditStep* step = m_preparedStep;
    const bool fromUndo = m_preparedFromUndo;
    m_preparedStep = nullptr;
    m_preparedFromUndo = false;
    if (!step)
        return;
    if (m_openStep == step)
        m_openStep = nullptr;
    // A step reused from the undo list goes back there: its earlier edits stay undoable.
    if (fromUndo)
    {
        ReleaseTemporaryRecords(step);
        m_undo.PushFront(step);
        Trim();
        return;
    }
    ReleaseStep(step);
}

void EditHistory::BeginBatch()
{
    m_batch = 1;
    m_batchSerial = NextSerial();
}

void EditHistory::EndBatch()
{
    m_batch = 0;
    m_batchSerial = -1;
}

// ---- swapping records -------------------------------------------------------------------

Run* EditHistory::ResolveParent(EditOpRecord* record)
{
    if (!record->m_parent)
        record->m_parent = RunAtPath(m_treeRoot, record->m_parentPath);
    Run* parent = record->m_parent;
    return parent && parent->IsListRun() ? parent : nullptr;
}

bool EditHistory::RecordRange(EditOpRecord* record, RunRange& out)
{
    out = RunRange();
    if (record->m_marker)
        return false;
    Run* parent = ResolveParent(record);
    if (!parent)
        return false;
    const std::int64_t count = CountChildren(parent);
    if (record->m_before + record->m_after > count)
        return false;
    if (record->m_before + record->m_after == count)
    {
        if (Run* previous = ChildAt(parent, record->m_before - 1))
            out.Set(previous, -1, previous, -1, 1);
        else
            out.Set(parent, kOffsetInsideStart, parent, kOffsetInsideStart, 1);
        return true;
    }
    out.SetWholeRuns(ChildAt(parent, record->m_before), ChildAt(parent, count - 1 - record->m_after));
    return true;
}

bool EditHistory::SwapRecord(EditOpRecord* record)
{
    Run* parent = ResolveParent(record);
    if (!parent)
        return false;
    RunList* list = static_cast<RunList*>(parent);
    const std::int64_t count = CountChildren(parent);
    if (record->m_before + record->m_after > count)
        return false;
    std::vector<Run*> current;
    Run* child = ChildAt(parent, record->m_before);
    for (std::int64_t i = record->m_before; i < count - record->m_after && child; ++i)
    {
        Run* next = Run::PlainNextSibling(child);
        current.push_back(Run::Unlink(child));
        child = next;
    }
    Run* after = ChildAt(parent, record->m_before - 1);
    while (Run* saved = Run::PlainFirstChild(record))
    {
        Run::Unlink(saved);
        RunList::InsertChildAfter(list, saved, after);
        after = saved;
    }
    for (Run* r : current)
        RunList::AppendChild(record, r);
    return true;
}

// ---- undo and redo -----------------------------------------------------------------------

bool EditHistory::BeginUndo(const RunRange& range)
{
    EditStep* step = m_undo.PopFront();
    if (!step)
        return false;
    m_currentEditType = step->m_descriptor.GetEditType();
    step->m_descriptor.MarkUndoneOnce();
    step->m_descriptor.Broadcast(EditDescriptor::kWillUndo);
    SetRootFrom(range);
    m_redoSideStep = MakeStep(range, step->m_descriptor);
    if (!m_redoSideStep)
    {
        m_undo.PushFront(step);
        Trim();
        m_currentEditType = 0;
        return false;
    }
    m_undoSideStep = step;
    return true;
}

bool EditHistory::NextUndoRecord()
{
    if (!m_undoSideStep || m_undoSideStep->m_records.empty())
        return false;
    RecordRange(m_undoSideStep->m_records.back(), m_resultRange);
    return true;
}

bool EditHistory::MoveRecord(EditStep* from, EditStep* to, bool)
{
    if (!from || !to || from->m_records.empty())
        return false;
    EditOpRecord* record = from->m_records.back();
    from->m_records.pop_back();
    if (!record->m_marker)
        SwapRecord(record);
    record->m_parent = nullptr;
    to->m_records.push_back(record);
    if (from->m_records.empty() || record->m_marker)
        from->m_selection.Restore(m_affectedRange, m_treeRoot);
    else
        RecordRange(record, m_affectedRange);
    return true;
}

bool EditHistory::UndoRecord()
{
    return MoveRecord(m_undoSideStep, m_redoSideStep, true);
}

void EditHistory::EndUndo()
{
    EditStep* undone = m_undoSideStep;
    EditStep* redoStep = m_redoSideStep;
    m_undoSideStep = m_redoSideStep = nullptr;
    if (undone)
    {
        undone->m_descriptor.Broadcast(EditDescriptor::kDidUndo);
        if (redoStep)
            redoStep->m_extraData = std::move(undone->m_extraData);
        ReleaseStep(undone);
    }
    if (redoStep)
    {
        if (!redoStep->m_records.empty())
        {
            if (GetEditingServices().IsUnifiedUndo())
            {
                redoStep->m_descriptor.SetSerial(NextSerial());
                StampTextUndoIndex(redoStep->m_descriptor);
            }
            m_redo.PushFront(redoStep);
        }
        else
        {
            ReleaseStep(redoStep);
        }
    }
    m_currentEditType = 0;
}

bool EditHistory::BeginRedo(const RunRange& range)
{
    EditStep* step = m_redo.PopFront();
    if (!step)
        return false;
    m_currentEditType = step->m_descriptor.GetEditType();
    step->m_descriptor.Broadcast(EditDescriptor::kWillRedo);
    SetRootFrom(range);
    m_undoSideStep = MakeStep(range, step->m_descriptor);
    if (!m_undoSideStep)
    {
        m_redo.PushFront(step);
        m_currentEditType = 0;
        return false;
    }
    m_redoSideStep = step;
    return true;
}

bool EditHistory::NextRedoRecord()
{
    if (!m_redoSideStep || m_redoSideStep->m_records.empty())
        return false;
    RecordRange(m_redoSideStep->m_records.back(), m_resultRange);
    return true;
}

bool EditHistory::RedoRecord()
{
    return MoveRecord(m_redoSideStep, m_undoSideStep, false);
}

void EditHistory::EndRedo()
{
    EditStep* redone = m_redoSideStep;
    EditStep* undoStep = m_undoSideStep;
    m_undoSideStep = m_redoSideStep = nullptr;
    if (redone)
    {
        redone->m_descriptor.Broadcast(EditDescriptor::kDidRedo);
        if (undoStep)
            undoStep->m_extraData = std::move(redone->m_extraData);
        ReleaseStep(redone);
    }
    if (undoStep)
    {
        if (GetEditingServices().IsUnifiedUndo())
        {
            undoStep->m_descriptor.SetSerial(NextSerial());
            StampTextUndoIndex(undoStep->m_descriptor);
        }
        m_undo.PushFront(undoStep);
        Trim();
    }
    m_currentEditType = 0;
}

bool EditHistory::TakeExtraData(std::unique_ptr<EditExtraData>& out)
{
    EditStep* step = m_undo.head;
    if (!step || !step->m_extraData)
        return false;
    out = std::move(step->m_extraData);
    step->m_descriptor.SetCarriesData(true);
    return true;
}

// ---- queries --------------------------------------------------------------------------------

const EditStep* EditHistory::NewestNonEmpty(const StepList& list)
{
    for (const EditStep* step = list.head; step; step = step->m_next)
        if (!step->IsEmpty())
            return step;
    return nullptr;
}

bool EditHistory::CanUndo(bool skipEmpty) const
{
    return skipEmpty ? NewestNonEmpty(m_undo) != nullptr : m_undo.head != nullptr;
}

bool EditHistory::CanRedo(bool skipEmpty) const
{
    return skipEmpty ? NewestNonEmpty(m_redo) != nullptr : m_redo.head != nullptr;
}

bool EditHistory::GetUndoDescriptor(EditDescriptor& out) const
{
    const EditStep* step = NewestNonEmpty(m_undo);
    if (!step)
        return false;
    out = step->m_descriptor;
    return true;
}

bool EditHistory::GetRedoDescriptor(EditDescriptor& out) const
{
    const EditStep* step = NewestNonEmpty(m_redo);
    if (!step)
        return false;
    out = step->m_descriptor;
    return true;
}

bool EditHistory::UndoHeadIsEmpty() const
{
    return m_undo.head && m_undo.head->IsEmpty();
}

bool EditHistory::RedoHeadIsEmpty() const
{
    return m_redo.head && m_redo.head->IsEmpty();
}

bool EditHistory::UndoHeadHasExtraData() const
{
    const EditStep* step = NewestNonEmpty(m_undo);
    return step && step->m_extraData;
}

bool EditHistory::RedoHeadHasExtraData() const
{
    const EditStep* step = NewestNonEmpty(m_redo);
    return step && step->m_extraData;
}

bool EditHistory::UndoHeadHasTextUndo() const
{
    return !m_noTextUndo && m_undo.head && m_undo.head->m_descriptor.GetTextUndoIndex() >= 0;
}

bool EditHistory::RedoHeadHasTextUndo() const
{
    return !m_noTextUndo && m_redo.head && m_redo.head->m_descriptor.GetTextUndoIndex() >= 0;
}

bool EditHistory::UndoHeadTextUndoIndex(std::int32_t& out) const
{
    out = m_undo.head ? m_undo.head->m_descriptor.GetTextUndoIndex() : -1;
    return m_undo.head != nullptr;
}

bool EditHistory::RedoHeadTextUndoIndex(std::int32_t& out) const
{
    out = m_redo.head ? m_redo.head->m_descriptor.GetTextUndoIndex() : -1;
    return m_redo.head != nullptr;
}

bool EditHistory::UndoHeadSerial(std::int32_t& out) const
{
    out = m_undo.head ? m_undo.head->m_descriptor.GetSerial() : -1;
    return m_undo.head != nullptr;
}

EditDescriptor* EditHistory::GetOpenDescriptor() const
{
    return m_openStep ? &m_openStep->m_descriptor : nullptr;
}

EditDescriptor* EditHistory::GetCurrentDescriptor() const
{
    if (m_openStep)
        return &m_openStep->m_descriptor;
    return m_undo.head ? &m_undo.head->m_descriptor : nullptr;
}

EditDescriptor* EditHistory::GetNewestUndoDescriptor() const
{
    return m_undo.head ? &m_undo.head->m_descriptor : nullptr;
}

EditDescriptor* EditHistory::GetNewestRedoDescriptor() const
{
    return m_redo.head ? &m_redo.head->m_descriptor : nullptr;
}

EditDescriptor* EditHistory::GetUndoSideDescriptor() const
{
    return m_undoSideStep ? &m_undoSideStep->m_descriptor : nullptr;
}

EditDescriptor::EventBroadcaster* EditHistory::GetCurrentBroadcaster() const
{
    EditDescriptor* descriptor = GetCurrentDescriptor();
    return descriptor ? descriptor->GetBroadcaster() : nullptr;
}

bool EditHistory::OpenStepChangesRuns() const
{
    if (!m_openStep)
        return false;
    for (const EditOpRecord* r : m_openStep->m_records)
        if (!r->m_marker && r->m_recordKind <= 2)
            return true;
    return false;
}

bool EditHistory::IsAtSavedState() const
{
    if (!m_savedReachable)
        return false;
    if (!m_skipEmptySteps)
        return m_savedLength == m_undo.count;
    // Steps oldest first through the undo list, then on into the redo list.
    std::vector<const EditStep*> sequence;
    for (const EditStep* s = m_undo.tail; s; s = s->m_prev)
        sequence.push_back(s);
    for (const EditStep* s = m_redo.head; s; s = s->m_next)
        sequence.push_back(s);
    auto position = [&sequence](std::int32_t n) {
        if (n < 0 || static_cast<size_t>(n) > sequence.size())
            return static_cast<std::int64_t>(n);
        std::int64_t p = n;
        for (std::int32_t i = 0; i < n; ++i)
            if (sequence[i]->IsEmpty())
                --p;
        return p;
    };
    return position(m_savedLength) == position(m_undo.count);
}

KernoView* EditHistory::GetOwnerView() const
{
    return GetEditingServices().FindOwnerView(this);
}

// ---- maintenance --------------------------------------------------------------------------

void EditHistory::Clear()
{
    ReleaseList(m_undo);
    ReleaseList(m_redo);
}

void EditHistory::ClearRedo()
{
    ReleaseList(m_redo);
}

void EditHistory::SetLimit(std::int32_t limit)
{
    if (limit < 2)
        return;
    const bool lowered = limit < m_limit;
    m_limit = limit;
    if (lowered)
        Trim();
}

void EditHistory::MarkSaved()
{
    m_savedReachable = 1;
    m_savedLength = m_undo.count;
}

void EditHistory::ClearNestedDescriptors()
{
    m_nestedDescriptors.RemoveAll();
    m_nestedStepCounts.clear();
}

bool EditHistory::FillDescriptorArrays(EditDescriptorArray& undoArray, EditDescriptorArray& redoArray,
                                       std::int32_t& droppedCount) const
{
    bool changed = false;

    const INT_PTR oldLast = undoArray.GetSize() - 1;
    INT_PTR n = 0;
    for (const EditStep* s = m_undo.tail; s; s = s->m_prev, ++n)
    {
        if (n < undoArray.GetSize())
        {
            if (undoArray[n] != s->m_descriptor)
            {
                undoArray[n] = s->m_descriptor;
                changed = true;
            }
        }
        else
        {
            undoArray.Add(s->m_descriptor);
            changed = true;
        }
    }
    if (undoArray.GetSize() > n)
    {
        undoArray.RemoveAt(n, undoArray.GetSize() - n);
        changed = true;
    }
    if (oldLast >= 0 && oldLast < n - 1)
    {
        undoArray[oldLast].SetDisplayState(2);
        changed = true;
    }
    else if (n > 0 && n - 1 < oldLast)
    {
        undoArray[n - 1].SetDisplayState(2);
        changed = true;
    }

    const INT_PTR m = m_redo.count;
    if (redoArray.GetSize() < m)
    {
        redoArray.InsertAt(0, EditDescriptor(), m - redoArray.GetSize());
        changed = true;
    }
    else if (redoArray.GetSize() > m)
    {
        redoArray.RemoveAt(0, redoArray.GetSize() - m);
        changed = true;
    }
    // From the farthest step towards the next one, filling from the end.
    INT_PTR k = m - 1;
    for (const EditStep* s = m_redo.tail; s; s = s->m_prev, --k)
    {
        if (redoArray[k] != s->m_descriptor)
        {
            redoArray[k] = s->m_descriptor;
            changed = true;
        }
    }
    droppedCount = m_droppedCount;
    return changed;
}
