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

DocumentEditHistory::DocumentEditHistory() : m_factory(RunFactoryCreateInstance(u"_document_text", 0x10000))
{
    m_root = m_factory->CreateList(kRunList, 0, nullptr, nullptr);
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

namespace
{
// Lines per block when blocks are made; a block that grows past the most is split.
constexpr std::int64_t kLinesPerBlock = 128;
constexpr std::int64_t kMostLinesPerBlock = 512;

std::int64_t CountLines(const Run* block)
{
    std::int64_t n = 0;
    for (Run* r = Run::PlainFirstChild(block); r; r = Run::PlainNextSibling(r))
        ++n;
    return n;
}

std::size_t LineLength(const Run* line)
{
    return static_cast<std::size_t>(AsRunText(line)->GetLength());
}

// The line after `line` in the text, across blocks.
Run* NextLine(Run* line, Run*& block)
{
    if (Run* next = Run::PlainNextSibling(line))
        return next;
    for (block = Run::PlainNextSibling(block); block; block = Run::PlainNextSibling(block))
        if (Run* first = Run::PlainFirstChild(block))
            return first;
    return nullptr;
}
} // namespace

std::u16string DocumentEditHistory::GetTreeText() const
{
    std::u16string text;
    for (Run* block = Run::PlainFirstChild(m_root); block; block = Run::PlainNextSibling(block))
        for (Run* r = Run::PlainFirstChild(block); r; r = Run::PlainNextSibling(r))
            if (const RunText* t = AsRunText(r))
                text.append(t->GetTextView());
    return text;
}

RunText* DocumentEditHistory::MakeLine(std::u16string_view text)
{
    RunText* line = m_factory->CreateText(u"");
    if (line && !text.empty())
        line->InsertText(0, text.data(), static_cast<std::int64_t>(text.size()));
    return line;
}

RunList* DocumentEditHistory::MakeBlock()
{
    return m_factory->CreateList(kRunList, 0, nullptr, nullptr);
}

std::size_t DocumentEditHistory::BlockLength(Run* block)
{
    auto it = m_blockLengths.find(block);
    if (it != m_blockLengths.end())
        return it->second;
    RecountBlock(block);
    return m_blockLengths[block];
}

void DocumentEditHistory::RecountBlock(Run* block)
{
    std::size_t length = 0;
    for (Run* r = Run::PlainFirstChild(block); r; r = Run::PlainNextSibling(r))
        length += LineLength(r);
    m_blockLengths[block] = length;
}

DocumentEditHistory::LineAt DocumentEditHistory::FindLine(std::size_t offset, bool orFinal)
{
    Run* lastFilled = nullptr; // the last block with text before `position`
    std::size_t position = 0;
    Run* from = Run::PlainFirstChild(m_root);
    const bool hinted = m_hintBlock != nullptr;
    if (hinted)
    {
        from = m_hintBlock;
        position = m_hintStart;
        while (offset < position)
        {
            Run* previous = Run::PlainPrevSibling(from);
            if (!previous)
            {
                position = 0;
                break;
            }
            from = previous;
            position -= std::min(position, BlockLength(from));
        }
    }
    for (Run* block = from; block; block = Run::PlainNextSibling(block))
    {
        const std::size_t length = BlockLength(block);
        if (offset >= position + length)
        {
            if (length > 0)
                lastFilled = block;
            position += length;
            continue;
        }
        const std::size_t blockStart = position;
        for (Run* line = Run::PlainFirstChild(block); line; line = Run::PlainNextSibling(line))
        {
            const std::size_t n = LineLength(line);
            if (offset < position + n)
            {
                m_hintBlock = block;
                m_hintStart = blockStart;
                return LineAt{line, block, position};
            }
            position += n;
        }
        // A stale length: count again from the lines.
        m_blockLengths.clear();
        m_hintBlock = nullptr;
        return FindLine(offset, orFinal);
    }
    // Past the end from a hint: the last filled block may lie before it.
    if (hinted && orFinal && !lastFilled)
    {
        m_hintBlock = nullptr;
        return FindLine(offset, orFinal);
    }
    if (!orFinal || !lastFilled)
        return LineAt{};
    Run* line = Run::PlainLastChild(lastFilled);
    return LineAt{line, lastFilled, position - LineLength(line)};
}

void DocumentEditHistory::ApplyToLines(const SourceSplice& splice)
{
    const std::size_t end = splice.offset + splice.removed.size();
    const LineAt first = FindLine(splice.offset, true);
    const LineAt last =
        first.line && end > first.start + LineLength(first.line) ? FindLine(end - 1, true) : first;

    // The new text of the touched lines, cut into lines.
    std::u16string text;
    if (first.line)
    {
        const std::u16string_view head = AsRunText(first.line)->GetTextView();
        const std::u16string_view tail = AsRunText(last.line)->GetTextView();
        text.assign(head.substr(0, std::min(head.size(), splice.offset - first.start)));
        text += splice.inserted;
        text.append(tail.substr(std::min(tail.size(), end - last.start)));
    }
    else
    {
        text = splice.inserted;
    }
    std::vector<std::u16string_view> pieces;
    for (std::size_t start = 0; start < text.size();)
    {
        const std::size_t newline = text.find(u'\n', start);
        const std::size_t stop = newline == std::u16string::npos ? text.size() : newline + 1;
        pieces.push_back(std::u16string_view(text).substr(start, stop - start));
        start = stop;
    }

    // Lines that stay in one block are saved as lines; otherwise the blocks are saved,
    // since blocks may then be split or emptied.
    std::int64_t removedLines = 0;
    if (first.line)
    {
        Run* block = first.block;
        for (Run* r = first.line; r; r = NextLine(r, block))
        {
            ++removedLines;
            if (r == last.line)
                break;
        }
    }
    const bool inOneBlock =
        first.line && first.block == last.block &&
        CountLines(first.block) - removedLines + static_cast<std::int64_t>(pieces.size()) <=
            kMostLinesPerBlock;
    RunRange touched;
    if (inOneBlock)
        touched.SetWholeRuns(first.line, last.line);
    else if (first.line)
        touched.SetWholeRuns(first.block, last.block);
    else
        touched = WholeText();
    m_history->SaveAffectedRange(touched);

    // Take the touched lines out and put the new ones where the first was.
    Run* block = first.block;
    Run* after = first.line ? Run::PlainPrevSibling(first.line) : nullptr;
    if (!inOneBlock)
        m_hintBlock = nullptr;
    if (first.line)
    {
        Run* r = first.line;
        Run* rBlock = first.block;
        while (r)
        {
            Run* nextBlock = rBlock;
            Run* next = r == last.line ? nullptr : NextLine(r, nextBlock);
            m_factory->FreeRun(Run::Unlink(r));
            if (rBlock != nextBlock || !next)
                m_blockLengths.erase(rBlock);
            r = next;
            rBlock = nextBlock;
        }
    }
    else
    {
        while (Run* old = Run::PlainFirstChild(m_root))
        {
            m_blockLengths.erase(old);
            m_factory->FreeRun(Run::Unlink(old));
        }
        if (!pieces.empty())
        {
            block = MakeBlock();
            RunList::AppendChild(m_root, block);
        }
    }
    for (std::u16string_view piece : pieces)
    {
        RunText* line = MakeLine(piece);
        if (!line)
            break;
        if (after)
            RunList::InsertChildAfter(static_cast<RunList*>(block), line, after);
        else
            RunList::InsertFirstChild(static_cast<RunList*>(block), line);
        after = line;
    }
    if (inOneBlock || !block)
        return;
    // Blocks may be split or freed below.
    m_hintBlock = nullptr;

    // Saved as blocks: split a block that grew too long and drop those left empty.
    Run* stop = Run::PlainNextSibling(last.block ? last.block : block);
    for (Run* b = block; b && b != stop;)
    {
        Run* next = Run::PlainNextSibling(b);
        if (!Run::PlainFirstChild(b))
        {
            m_blockLengths.erase(b);
            m_factory->FreeRun(Run::Unlink(b));
        }
        else if (std::int64_t lines = CountLines(b); lines > kMostLinesPerBlock)
        {
            // Tail blocks first, each put straight after `b`, so the order stays.
            m_blockLengths.erase(b);
            while (lines > kLinesPerBlock)
            {
                RunList* split = MakeBlock();
                if (!split)
                    break;
                for (std::int64_t i = 0; i < kLinesPerBlock && lines > 0; ++i, --lines)
                    RunList::InsertFirstChild(split, Run::Unlink(Run::PlainLastChild(b)));
                RunList::InsertChildAfter(m_root, split, b);
            }
        }
        b = next;
    }
}

bool DocumentEditHistory::SyncDocument(KernoDoc& doc)
{
    std::u16string current;
    doc.GetSource(current);
    const std::u16string next = GetTreeText();
    std::size_t head = 0;
    while (head < current.size() && head < next.size() && current[head] == next[head])
        ++head;
    std::size_t tail = 0;
    while (tail < current.size() - head && tail < next.size() - head &&
           current[current.size() - 1 - tail] == next[next.size() - 1 - tail])
        ++tail;
    if (head == current.size() && head == next.size())
        return true;
    SourceSplice splice;
    splice.offset = head;
    splice.removed = current.substr(head, current.size() - head - tail);
    splice.inserted = next.substr(head, next.size() - head - tail);
    return doc.ApplySplice(splice, false);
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

void DocumentEditHistory::SourceReplaced(const std::u16string& source)
{
    const std::u16string old = GetTreeText();
    if (old == source)
        return;
    // Inside a step the replacement is part of it; outside, the records describe a text
    // that is gone.
    if (!m_history->GetOpenDescriptor())
        m_history->Clear();
    ApplyToLines(SourceSplice{0, old, source});
}

void DocumentEditHistory::RecordSplice(const SourceSplice& splice)
{
    ApplyToLines(splice);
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
    m_blockLengths.clear();
    m_hintBlock = nullptr;
    bool ok = true;
    for (;;)
    {
        // Hidden steps go together with the visible step below them.
        const bool hidden = redo ? h.RedoHeadIsEmpty() : h.UndoHeadIsEmpty();
        if (!(redo ? h.BeginRedo(WholeText()) : h.BeginUndo(WholeText())))
            return false;
        while (redo ? h.NextRedoRecord() : h.NextUndoRecord())
        {
            if (!(redo ? h.RedoRecord() : h.UndoRecord()))
                ok = false;
            if (!SyncDocument(doc))
                ok = false;
        }
        if (redo)
            h.EndRedo();
        else
            h.EndUndo();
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
    if (!m_history->HasRollbackRecord() || !m_history->RollbackRecord())
        return false;
    m_blockLengths.clear();
    m_hintBlock = nullptr;
    SyncDocument(doc);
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
