#pragma once
// The document's undo history. Each change of the text is recorded as the splice itself:
// where it happened, the text it removed and the text it put there. The step machinery
// (merging, limits, saved point, rollback) is the run-based edit history's, kept over one
// slot run that holds the newest splice: recording a splice saves the slot as it was and
// puts the new splice in, so every record holds the splice before it, and undoing a record
// finds the splice to reverse in the slot. Nothing in undo or redo touches more of the
// document than the splice, and the document checks each one against its text before
// applying it.

#include "document/IDocumentHistory.h"
#include "editing/EditHistory.h"

#include <memory>
#include <string>

class IKernoRunFactory;
class RunList;

class DocumentEditHistory : public IDocumentHistory
{
public:
    DocumentEditHistory();
    ~DocumentEditHistory() override;
    DocumentEditHistory(const DocumentEditHistory&) = delete;
    DocumentEditHistory& operator=(const DocumentEditHistory&) = delete;

    EditHistory& GetEditHistory() { return *m_history; }
    const EditHistory& GetEditHistory() const { return *m_history; }
    int GetStepCount() const override;
    void OpenStep(const EditDescriptor& descriptor, bool resuming) override;
    void AddNestedDescriptor(const EditDescriptor& descriptor, bool resuming) override;
    void CloseNested(bool suspending) override;
    void CloseStep(bool suspending) override;
    const EditDescriptor* GetOpenDescriptor() const override;
    void SourceReplaced(std::u16string_view before, std::u16string_view after) override;
    void RecordSplice(const SourceSplice& splice) override;
    bool CanUndo() const override;
    bool CanRedo() const override;
    bool Undo(KernoDoc& doc) override;
    bool Redo(KernoDoc& doc) override;
    int GetLastStepEditType() const override { return m_lastStepEditType; }
    bool BeginRollback() override;
    bool RollbackNextRecord(KernoDoc& doc) override;
    void EndRollback() override;
    int GetSuspendFlag() const override;
    void SetSavedPoint() override;
    bool IsAtSavedPoint() const override;
    void DropSavedPoint() override;
    void ClearAll() override;
    void SetLimit(int limit) override;

private:
    RunRange WholeText() const;
    Run* SlotRun() const;
    // Puts `splice` in the slot in place of what it held.
    void FillSlot(const SourceSplice& splice);
    SourceSplice ReadSlot() const;
    // Hands the document a recorded splice, forwards or backwards, and follows it.
    bool ApplyToDocument(KernoDoc& doc, const SourceSplice& splice, bool reverse);
    bool Walk(KernoDoc& doc, bool redo);

    std::unique_ptr<IKernoRunFactory> m_factory;
    RunList* m_root = nullptr;
    RunList* m_slot = nullptr;
    // Holds clones made by the factory: destroyed before it.
    std::unique_ptr<EditHistory> m_history;
    int m_lastStepEditType = 0;
};
