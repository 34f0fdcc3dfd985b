#pragma once
// The document's undo history. Until the run tree builder is attached the document's
// text is mirrored here as text runs, one per line, gathered in blocks of lines under
// one root, so that the undo history records and restores runs as it does for a page
// tree: a change saves only the lines it touches (or, when lines move between blocks,
// the blocks), and undo swaps them back and hands the document the text that differs.
// The blocks keep the cost of a keystroke well below the size of the page.

#include "document/IDocumentHistory.h"
#include "editing/EditHistory.h"

#include <memory>
#include <string>
#include <unordered_map>

class IKernoRunFactory;
class RunList;
class RunText;

class DocumentEditHistory : public IDocumentHistory
{
public:
    DocumentEditHistory();
    ~DocumentEditHistory() override;
    DocumentEditHistory(const DocumentEditHistory&) = delete;
    DocumentEditHistory& operator=(const DocumentEditHistory&) = delete;

    EditHistory& GetEditHistory() { return *m_history; }
    const EditHistory& GetEditHistory() const { return *m_history; }
    // The blocks of lines of the text as the history sees them.
    RunList* GetTextRoot() const { return m_root; }
    std::u16string GetTreeText() const;

    int GetStepCount() const override;
    void OpenStep(const EditDescriptor& descriptor, bool resuming) override;
    void AddNestedDescriptor(const EditDescriptor& descriptor, bool resuming) override;
    void CloseNested(bool suspending) override;
    void CloseStep(bool suspending) override;
    const EditDescriptor* GetOpenDescriptor() const override;
    void SourceReplaced(const std::u16string& source) override;
    void RecordSplice(const SourceSplice& splice) override;
    bool CanUndo() const override;
    bool CanRedo() const override;
    bool Undo(KernoDoc& doc) override;
    bool Redo(KernoDoc& doc) override;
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
    struct LineAt
    {
        Run* line = nullptr;
        Run* block = nullptr;
        std::size_t start = 0; // offset of the line in the text
    };

    RunRange WholeText() const;
    RunText* MakeLine(std::u16string_view text);
    RunList* MakeBlock();
    std::size_t BlockLength(Run* block);
    void RecountBlock(Run* block);
    // The line holding `offset`; with `orFinal`, the text's last line when `offset` is at
    // or past the end. Empty when there is none.
    LineAt FindLine(std::size_t offset, bool orFinal);
    // Replaces the lines the splice touches with lines of the new text.
    void ApplyToLines(const SourceSplice& splice);
    // Gives the document the stretch of its text that differs from the lines.
    bool SyncDocument(KernoDoc& doc);
    bool Walk(KernoDoc& doc, bool redo);

    std::unique_ptr<IKernoRunFactory> m_factory;
    RunList* m_root = nullptr;
    // Text length per block; undo replaces blocks by copies, so it is dropped then.
    std::unordered_map<const Run*, std::size_t> m_blockLengths;
    // The block the last look-up ended in and its offset in the text: typing finds its
    // line from there instead of walking every block before it. Dropped whenever blocks
    // before or at it may have changed.
    Run* m_hintBlock = nullptr;
    std::size_t m_hintStart = 0;
    // Holds clones made by the factory: destroyed before it.
    std::unique_ptr<EditHistory> m_history;
};
