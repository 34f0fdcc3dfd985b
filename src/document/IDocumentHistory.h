#pragma once
// What the document needs of its undo history. The edit bracket opens, extends and
// closes steps; source changes are recorded as splices so that undo gives back the
// exact previous text. NullDocumentHistory keeps nothing and is the default until a
// real history is given to the document.

#include <cstddef>
#include <string>

class KernoDoc;

// One change of the source text: `removed` at `offset` was replaced by `inserted`.
struct SourceSplice
{
    std::size_t offset = 0;
    std::u16string removed;
    std::u16string inserted;
};

class IDocumentHistory
{
public:
    virtual ~IDocumentHistory() = default;
    // Flags of the edit-type table row of a type (0x8, 0x80, 0x100, 0x200, 0x400...).
    virtual unsigned GetEditTypeFlags(int editType) const = 0;
    virtual int GetStepCount() const = 0;
    virtual void OpenStep(int editType, bool resuming) = 0;
    virtual void AddNestedDescriptor(int editType, bool resuming) = 0;
    virtual void CloseNested(bool suspending) = 0;
    virtual void CloseStep(bool suspending) = 0;
    // Edit type of the open step; 0 when none is open.
    virtual int GetCurrentStepEditType() const = 0;
    virtual void RecordSplice(const SourceSplice& splice) = 0;
    virtual bool CanUndo() const = 0;
    virtual bool CanRedo() const = 0;
    // Gives the document the splices of the step to undo (newest first, to be reversed)
    // or redo (in order); false when there is none.
    virtual bool Undo(KernoDoc& doc) = 0;
    virtual bool Redo(KernoDoc& doc) = 0;
    // Rolling back the open step when an edit is cancelled: begin answers whether there
    // is anything to roll back (only at the outermost level); each next call gives the
    // document the newest remaining record to reverse, false when none is left.
    virtual bool BeginRollback() = 0;
    virtual bool RollbackNextRecord(KernoDoc& doc) = 0;
    virtual void EndRollback() = 0;
    // A flag the history answers when an edit is suspended, read again on resumption.
    virtual int GetSuspendFlag() const = 0;
    virtual void SetSavedPoint() = 0;
    virtual void DropSavedPoint() = 0;
    virtual void ClearAll() = 0;
};

class NullDocumentHistory : public IDocumentHistory
{
public:
    unsigned GetEditTypeFlags(int editType) const override;
    int GetStepCount() const override { return 0; }
    void OpenStep(int, bool) override {}
    void AddNestedDescriptor(int, bool) override {}
    void CloseNested(bool) override {}
    void CloseStep(bool) override {}
    int GetCurrentStepEditType() const override { return 0; }
    void RecordSplice(const SourceSplice&) override {}
    bool CanUndo() const override { return false; }
    bool CanRedo() const override { return false; }
    bool Undo(KernoDoc&) override { return false; }
    bool Redo(KernoDoc&) override { return false; }
    bool BeginRollback() override { return false; }
    bool RollbackNextRecord(KernoDoc&) override { return false; }
    void EndRollback() override {}
    int GetSuspendFlag() const override { return 0; }
    void SetSavedPoint() override {}
    void DropSavedPoint() override {}
    void ClearAll() override {}
};
