#pragma once
// What the document needs of its undo history. The edit bracket opens, extends and
// closes steps; source changes are recorded as splices, each announced before the text
// changes, so that undo gives back the exact previous text. DocumentEditHistory is the
// real one; tests may put another in its place.

#include <cstddef>
#include <string>
#include <string_view>

class EditDescriptor;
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
    virtual unsigned GetEditTypeFlags(int editType) const;
    virtual int GetStepCount() const = 0;
    virtual void OpenStep(const EditDescriptor& descriptor, bool resuming) = 0;
    virtual void AddNestedDescriptor(const EditDescriptor& descriptor, bool resuming) = 0;
    virtual void CloseNested(bool suspending) = 0;
    virtual void CloseStep(bool suspending) = 0;
    // The descriptor of the open step; null when none is open.
    virtual const EditDescriptor* GetOpenDescriptor() const = 0;
    // The document's text was replaced outside any edit (a load or a parse): records made
    // for another text no longer apply. Told the text being replaced too, so that a history
    // need keep no copy of the text to record the replacement inside an open step.
    virtual void SourceReplaced(std::u16string_view /*before*/, std::u16string_view /*after*/) {}
    // Called just before the document applies the splice to its text.
    virtual void RecordSplice(const SourceSplice& splice) = 0;
    virtual bool CanUndo() const = 0;
    virtual bool CanRedo() const = 0;
    // Undoes or redoes the top step, hidden steps above it included, giving the document
    // each change to apply (KernoDoc::ApplySplice); false when a change could not be applied.
    virtual bool Undo(KernoDoc& doc) = 0;
    virtual bool Redo(KernoDoc& doc) = 0;
    // The edit type of the visible step the latest Undo or Redo went through; 0 when none.
    virtual int GetLastStepEditType() const { return 0; }
    // Rolling back the open step when an edit is cancelled: begin closes one level and
    // answers whether there is anything to roll back (only at the outermost level); each
    // next call gives the document the newest remaining change to reverse, false when
    // none is left.
    virtual bool BeginRollback() = 0;
    virtual bool RollbackNextRecord(KernoDoc& doc) = 0;
    virtual void EndRollback() = 0;
    // A flag the history answers when an edit is suspended, read again on resumption.
    virtual int GetSuspendFlag() const = 0;
    virtual void SetSavedPoint() = 0;
    virtual bool IsAtSavedPoint() const = 0;
    virtual void DropSavedPoint() = 0;
    virtual void ClearAll() = 0;
    // The most steps kept; below 2 counts as 2.
    virtual void SetLimit(int limit) = 0;
};
