#include "document/DocumentEditHistory.h"

#include "document/KernoDoc.h"
#include "editing/EditTypeTable.h"
#include "runmodel/Run.h"
#include "runmodel/RunFactory.h"

#include <algorithm>

unsigned IDocumentHistory::GetEditTypeFlags(int editType) const
{
    return ::GetEditTypeFlags(editType);
}

namespace
{
// A splice in one text run: the offset and the length of the removed text, four code
// units each, then the removed text, then the inserted one.
constexpr std::size_t kHeaderUnits = 8;

void PutNumber(std::u16string& out, std::uint64_t value)
{
    for (int i = 0; i < 4; ++i)
        out += static_cast<char16_t>((value >> (16 * i)) & 0xFFFF);
}

std::uint64_t GetNumber(std::u16string_view in)
{
    std::uint64_t value = 0;
    for (int i = 0; i < 4; ++i)
        value |= static_cast<std::uint64_t>(in[static_cast<std::size_t>(i)]) << (16 * i);
    return value;
}
} // namespace

DocumentEditHistory::DocumentEditHistory() : m_factory(RunFactoryCreateInstance(u"_document_text", 0x10000))
{
    m_root = m_factory->CreateList(kRunList, 0, nullptr, nullptr);
    m_slot = m_factory->CreateList(kRunList, 0, nullptr, nullptr);
    RunList::AppendChild(m_root, m_slot);
    FillSlot(SourceSplice{});
    m_history = std::make_unique<EditHistory>(m_factory.get());
}

DocumentEditHistory::~DocumentEditHistory()
{
    m_history.reset();
    m_factory->FreeRun(m_root);
}

RunRange DocumentEditHistory::WholeText() const
{
    RunRange range;
    range.Set(m_root, kOffsetInsideStart, m_root, kOffsetInsideStart, 1);
    return range;
}

Run* DocumentEditHistory::SlotRun() const
{
    return Run::PlainFirstChild(m_slot);
}

void DocumentEditHistory::FillSlot(const SourceSplice& splice)
{
    std::u16string encoded;
    encoded.reserve(kHeaderUnits + splice.removed.size() + splice.inserted.size());
    PutNumber(encoded, splice.offset);
    PutNumber(encoded, splice.removed.size());
    encoded += splice.removed;
    encoded += splice.inserted;
    RunText* run = m_factory->CreateText(u"");
    if (!run)
        return;
    run->InsertText(0, encoded.data(), static_cast<std::int64_t>(encoded.size()));
    while (Run* old = Run::PlainFirstChild(m_slot))
        m_factory->FreeRun(Run::Unlink(old));
    RunList::AppendChild(m_slot, run);
}

SourceSplice DocumentEditHistory::ReadSlot() const
{
    SourceSplice splice;
    const RunText* run = AsRunText(SlotRun());
    if (!run)
        return splice;
    const std::u16string_view text = run->GetTextView();
    if (text.size() < kHeaderUnits)
        return splice;
    splice.offset = static_cast<std::size_t>(GetNumber(text));
    const std::size_t removed = std::min<std::size_t>(static_cast<std::size_t>(GetNumber(text.substr(4))),
                                                      text.size() - kHeaderUnits);
    splice.removed.assign(text.substr(kHeaderUnits, removed));
    splice.inserted.assign(text.substr(kHeaderUnits + removed));
    return splice;
}

bool DocumentEditHistory::ApplyToDocument(KernoDoc& doc, const SourceSplice& splice, bool reverse)
{
    return doc.ApplySplice(splice, reverse);
}

int DocumentEditHistory::GetStepCount() const
{
    // The open step counts: a suspended edit commits it, and resuming compares the counts
    // to learn whether anything came in between.
    return m_history->GetUndoCount() + (m_history->GetOpenDescriptor() ? 1 : 0);
}

void DocumentEditHistory::OpenStep(const EditDescriptor& descriptor, bool resuming)
{
    m_history->OpenStep(WholeText(), descriptor, WholeText(), resuming);
}

void DocumentEditHistory::AddNestedDescriptor(const EditDescriptor& descriptor, bool resuming)
{
    // Through BeginStep, so that the history counts the level it closes later.
    m_history->BeginStep(WholeText(), descriptor, WholeText(), resuming);
}

void DocumentEditHistory::CloseNested(bool suspending)
{
    m_history->EndStep(suspending);
}

void DocumentEditHistory::CloseStep(bool suspending)
{
    m_history->EndStep(suspending);
}

const EditDescriptor* DocumentEditHistory::GetOpenDescriptor() const
{
    return m_history->GetOpenDescriptor();
}

void DocumentEditHistory::SourceReplaced(std::u16string_view before, std::u16string_view after)
{
    if (before == after)
        return;
    // Inside a step the replacement is part of it; outside, the records describe a text
    // that is gone.
    if (!m_history->GetOpenDescriptor())
    {
        m_history->Clear();
        return;
    }
    // Only the stretch that differs is recorded.
    const std::size_t shorter = std::min(before.size(), after.size());
    const std::size_t head = static_cast<std::size_t>(
        std::mismatch(before.begin(), before.begin() + shorter, after.begin()).first - before.begin());
    std::size_t tail = 0;
    while (tail < shorter - head && before[before.size() - 1 - tail] == after[after.size() - 1 - tail])
        ++tail;
    SourceSplice splice;
    splice.offset = head;
    splice.removed.assign(before.substr(head, before.size() - head - tail));
    splice.inserted.assign(after.substr(head, after.size() - head - tail));
    RecordSplice(splice);
}

void DocumentEditHistory::RecordSplice(const SourceSplice& splice)
{
    // The marker keeps the record of this splice apart: the history would otherwise save
    // the slot only once per step.
    m_history->AddMarker();
    if (Run* slot = SlotRun())
    {
        RunRange range;
        range.SetWholeRuns(slot, slot);
        m_history->SaveAffectedRange(range);
    }
    FillSlot(splice);
}

bool DocumentEditHistory::CanUndo() const
{
    return m_history->CanUndo(true);
}

bool DocumentEditHistory::CanRedo() const
{
    return m_history->CanRedo(true);
}

bool DocumentEditHistory::Walk(KernoDoc& doc, bool redo)
{
    EditHistory& h = *m_history;
    bool ok = true;
    m_lastStepEditType = 0;
    for (;;)
    {
        // Hidden steps go together with the visible step below them.
        const bool hidden = redo ? h.RedoHeadIsEmpty() : h.UndoHeadIsEmpty();
        if (!(redo ? h.BeginRedo(WholeText()) : h.BeginUndo(WholeText())))
            return false;
        while (redo ? h.NextRedoRecord() : h.NextUndoRecord())
        {
            // Undo reverses the splice in the slot before the swap; redo repeats the one
            // the swap brings back. A marker has no range and swaps nothing.
            const bool swaps = h.GetResultRange().start.run != nullptr;
            const Run* before = SlotRun();
            const SourceSplice undone = swaps && !redo ? ReadSlot() : SourceSplice{};
            if (!(redo ? h.RedoRecord() : h.UndoRecord()))
                ok = false;
            if (!swaps || SlotRun() == before)
                continue;
            if (!ApplyToDocument(doc, redo ? ReadSlot() : undone, !redo))
                ok = false;
        }
        if (redo)
            h.EndRedo();
        else
            h.EndUndo();
        // The step just walked heads the other list now; the visible one comes last.
        if (const EditDescriptor* walked = redo ? h.GetNewestUndoDescriptor() : h.GetNewestRedoDescriptor())
            m_lastStepEditType = walked->GetEditType();
        if (!hidden || !(redo ? h.CanRedo(true) : h.CanUndo(true)))
            break;
    }
    return ok;
}

bool DocumentEditHistory::Undo(KernoDoc& doc)
{
    return Walk(doc, false);
}

bool DocumentEditHistory::Redo(KernoDoc& doc)
{
    return Walk(doc, true);
}

bool DocumentEditHistory::BeginRollback()
{
    return m_history->BeginRollback() != 0;
}

bool DocumentEditHistory::RollbackNextRecord(KernoDoc& doc)
{
    if (!m_history->HasRollbackRecord())
        return false;
    const Run* before = SlotRun();
    const SourceSplice undone = ReadSlot();
    if (!m_history->RollbackRecord())
        return false;
    if (SlotRun() != before)
        ApplyToDocument(doc, undone, true);
    return true;
}

void DocumentEditHistory::EndRollback()
{
    m_history->EndRollback();
}

int DocumentEditHistory::GetSuspendFlag() const
{
    return m_history->GetOpenDescriptor() ? 1 : 0;
}

void DocumentEditHistory::SetSavedPoint()
{
    m_history->MarkSaved();
}

bool DocumentEditHistory::IsAtSavedPoint() const
{
    return m_history->IsAtSavedState();
}

void DocumentEditHistory::DropSavedPoint()
{
    m_history->MarkSavedUnreachable();
}

void DocumentEditHistory::ClearAll()
{
    m_history->Clear();
}

void DocumentEditHistory::SetLimit(int limit)
{
    m_history->SetLimit(std::max(limit, 2));
}
