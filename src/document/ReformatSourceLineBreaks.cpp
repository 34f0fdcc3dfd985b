#include "document/ReformatSource.h"
#include "document/ReformatSourceInternal.h"
#include "runmodel/HTMLGenerator.h"

using namespace reformat_internal;

// ---- indentation of new lines -------------------------------------------------------------

namespace reformat_internal
{
// The indentation of the lines inside a list: the list's own line plus its units. A list
// whose start tag is omitted stands on its parent's lines.
std::u16string ContentIndent(ReformatSource& rf, Run* list, int depth)
{
    if (!list || IsRoot(list) || depth > 64)
        return {};
    std::u16string base =
        OmitsStart(list) ? ContentIndent(rf, Run::GetParent(list), depth + 1) : rf.LineIndentOf(list);
    if (!rf.IsFormattable(list))
        return base;
    return base + rf.IndentUnits(rf.GetFormat(list).indentContents);
}

std::u16string OwnLineIndent(ReformatSource& rf, Run* list)
{
    if (!list || IsRoot(list))
        return {};
    if (OmitsStart(list))
        return ContentIndent(rf, Run::GetParent(list));
    return rf.LineIndentOf(list);
}
} // namespace reformat_internal

std::u16string ReformatSource::IndentationForNewLine(Run* run)
{
    std::u16string indent = ContentIndent(*this, Run::GetParent(run));
    // A new line after a previous sibling the user indented deeper on its own line sets the column.
    if (Run* prev = PrevNonBlank(run))
    {
        LineContext line;
        MeasureLineBefore(prev, line);
        if (line.lineBreaks > 0 && line.indentColumn > Columns(indent))
            indent = line.lineIndent;
    }
    return indent;
}

// ---- the line-break pass ------------------------------------------------------------------

void ReformatSource::AddLineBreaks(const RunRange& range, DecisionMode mode)
{
    for (const Event& e : CollectEvents(range))
        Decide(e.run, !e.leaving, mode, 0);
}

void ReformatSource::Decide(Run* run, bool entering, DecisionMode mode, std::int64_t boundaryOffset)
{
    if (!run || IsRoot(run) || run->m_kind == kRunRecycled)
        return;
    if (mode == kInsideRange && !m_cssMode)
    {
        bool eligible = IsNew(run) || HasFlag(run, kFormatForce);
        Run* parent = Run::GetParent(run);
        if (!eligible && parent && !IsRoot(parent) && IsNew(parent))
            eligible = entering ? Run::GetPrevSibling(run) == nullptr : Run::GetNextSibling(run) == nullptr;
        if (!eligible && entering && GetRunMark(run, kMarkBreakSurplus) >= 0 && BreakDeficit(run) < 0)
            eligible = true;
        if (!eligible && !entering && run->IsListRun())
        {
            Run* last = Run::GetLastChild(run);
            while (last && (IsBlankText(last) || TextOf(last).empty()) && last->IsTextRun())
                last = Run::GetPrevSibling(last);
            eligible = last && IsNew(last);
        }
        // Text whose words changed since the layout was recorded.
        if (!eligible && run->IsTextRun())
        {
            auto it = m_recordedNonWhite.find(run);
            eligible = it != m_recordedNonWhite.end() && it->second != AsRunText(run)->CountNonWhite();
        }
        if (!eligible && !entering && run->IsTagRun() && GetEndTagMark(run, kMarkBreakSurplus) >= 0 &&
            EndTagBreakDeficit(run) < 0)
            eligible = true;
        if (!eligible)
            return;
    }
    if (run->HasProperty(attrid::OMIT_START_TAG) || IsInsideUnformatted(run) || IsBlankText(run) ||
        (run->IsTextRun() && TextOf(run).empty()))
        return;

    if (mode == kBoundary)
    {
        if (boundaryOffset == 0)
            BreaksBefore(run);
        else if (boundaryOffset == -1)
            BreaksAfter(run);
        else if (boundaryOffset == kOffsetInsideStart)
            BreaksBeforeContents(run);
        else if (boundaryOffset == kOffsetInsideEnd)
            BreaksBeforeEndTag(run);
        return;
    }
    if (entering)
    {
        BreaksBefore(run);
        if (run->IsListRun())
            BreaksBeforeContents(run);
        else
            BreaksAfter(run);
    }
    else if (run->IsListRun())
    {
        BreaksBeforeEndTag(run);
        BreaksAfter(run);
    }
}

void ReformatSource::BreaksBefore(Run* run)
{
    LineContext line;
    MeasureLineBefore(run, line);
    const Bounds bounds = GetBreakBounds(run);
    int wanted = bounds.first;
    const int saved = GetRunMark(run, kMarkBreakSurplusSaved);
    if (saved > 0)
        wanted = std::min(wanted + saved, bounds.second);
    if (saved > 0 && wanted < bounds.first)
        wanted = bounds.first;
    const int missing = wanted - line.lineBreaks;
    // A new line lines up with the previous sibling; an existing one is only raised to the
    // column its nesting gives.
    const std::u16string indent =
        wanted >= 1 && missing >= 1 ? IndentationForNewLine(run) : ContentIndent(*this, Run::GetParent(run));
    if (wanted >= 1 && missing >= 1)
    {
        Run* previous = Run::GetPrevSibling(run);
        while (previous && previous->IsTextRun() && TextOf(previous).empty())
            previous = Run::GetPrevSibling(previous);
        InsertBreaksBefore(previous, run, missing, indent);
    }
    else if (line.lineBreaks > 0 && !indent.empty() && !m_indentDisabled &&
             Columns(indent) > line.indentColumn)
    {
        // The run starts a line indented less than its nesting asks for.
        if (RunText* text = AsRunText(run); text && !IsProtectedText(run))
        {
            std::u16string t(text->GetTextView());
            std::size_t lead = LeadingWhite(t);
            std::size_t lf = std::u16string_view(t.data(), lead).rfind(u'\n');
            if (lf != std::u16string_view::npos)
            {
                t.replace(lf + 1, lead - lf - 1, indent);
                ReplaceRunText(text, t);
                return;
            }
        }
        Run* previous = Run::GetPrevSibling(run);
        if (RunText* prev = AsRunText(previous); prev && !IsProtectedText(previous))
        {
            std::u16string t(prev->GetTextView());
            std::size_t lf = t.rfind(u'\n');
            if (lf != std::u16string::npos && TrailingWhiteStart(t) <= lf)
            {
                t.replace(lf + 1, std::u16string::npos, indent);
                ReplaceRunText(prev, t);
            }
            return;
        }
        if (indent.compare(0, line.lineIndent.size(), line.lineIndent) == 0 && (IsNew(run) || InRange(run)))
            if (RunText* fresh = NewWhiteRun(indent.substr(line.lineIndent.size())))
                Run::InsertBefore(fresh, run);
    }

    // A BODY holding its first child and a text of two line feeds keeps only one.
    Run* parent = Run::GetParent(run);
    if (parent && parent->m_tagId == tagid::BODY && Run::GetFirstChild(parent) == run)
    {
        Run* second = Run::GetNextSibling(run);
        if (RunText* text = AsRunText(second); text && !Run::GetNextSibling(second) &&
                                               !IsProtectedText(second) &&
                                               CountLineFeeds(TextOf(second)) == 2 && IsBlankText(second))
        {
            std::u16string t(text->GetTextView());
            t.erase(t.find(u'\n'), 1);
            ReplaceRunText(text, t);
        }
    }
}

void ReformatSource::BreaksBeforeContents(Run* run)
{
    // The contents of an unformatted element are written as they stand.
    if ((m_ignoreInCell && IsCell(run)) || !IsFormattable(run))
        return;
    const int wanted = GetFormat(run).record.bytes[3 * kBeforeContents];
    if (wanted <= 0)
        return;
    const int present = LeadingLineFeedsFrom({run, Cursor::kInsideStart});
    if (present >= wanted)
        return;
    bool hasContent = false;
    for (Run* c = Run::GetFirstChild(run); c && !hasContent; c = Run::GetNextSibling(c))
        hasContent = !IsBlankText(c) && !(c->IsTextRun() && TextOf(c).empty());
    std::u16string indent = m_cssMode ? std::u16string() : OwnLineIndent(*this, run);
    if (hasContent && !m_cssMode && IsFormattable(run))
        indent += IndentUnits(GetFormat(run).indentContents);
    InsertBreaksAfter(run, true, wanted - present, indent);
}

void ReformatSource::BreaksAfter(Run* run)
{
    // An unclosed comment runs to the end of the page: whatever follows it would join it.
    {
        Cursor c{run, Cursor::kAfter};
        Piece p;
        while (StepBack(c, p) && p.kind == Piece::kNothing)
        {}
        if (p.run && p.run->m_kind == kRunDirective && p.run->HasProperty(genattr::UNCLOSED_DIRECTIVE))
            return;
    }
    const Bounds bounds = GetAfterBounds(run);
    if (bounds.second <= 0)
        return;
    int present = LeadingLineFeedsFrom({run, Cursor::kAfter});
    // Without an end tag, the white space that ends the contents stands after the element.
    if (run->IsListRun() && OmitsEnd(run))
        present += TrailingLineFeedsOfContents(run);
    if (run->IsTextRun() && !IsProtectedText(run))
    {
        std::u16string_view text = TextOf(run);
        present += CountLineFeeds(text.substr(TrailingWhiteStart(text)));
    }
    int wanted = bounds.first;
    // The surplus the user kept before what follows: the next sibling, or the end tag that
    // is written next.
    int saved = 0;
    for (Run* current = run; current && !IsRoot(current);)
    {
        if (Run* next = NextNonBlank(current))
        {
            saved = GetRunMark(next, kMarkBreakSurplusSaved);
            break;
        }
        Run* parent = Run::GetParent(current);
        if (!parent || IsRoot(parent))
            break;
        if (!OmitsEnd(parent))
        {
            saved = GetEndTagMark(parent, kMarkBreakSurplusSaved);
            break;
        }
        current = parent;
    }
    if (saved > 0)
        wanted = std::max(bounds.first, std::min(bounds.first + saved, bounds.second));
    if (wanted <= present)
        return;

    // The next line holds the next sibling, or the end tag the run's parent writes.
    std::u16string indent;
    if (!m_cssMode)
    {
        Run* current = run;
        for (int guard = 0; guard < 256; ++guard)
        {
            if (Run* following = NextNonBlank(current))
            {
                indent = IndentationForNewLine(following);
                break;
            }
            Run* p = Run::GetParent(current);
            if (!p || IsRoot(p))
                break;
            if (!OmitsEnd(p))
            {
                indent = OwnLineIndent(*this, p);
                break;
            }
            current = p;
        }
    }
    InsertBreaksAfter(run, false, wanted - present, indent);
}

void ReformatSource::BreaksBeforeEndTag(Run* run)
{
    if (OmitsEnd(run) || !IsFormattable(run))
        return;
    const Bounds bounds = GetEndTagBounds(run);
    const int present = TrailingLineFeedsOfContents(run);
    const std::u16string indent = m_cssMode ? std::u16string() : OwnLineIndent(*this, run);
    if (bounds.first >= 1 && bounds.first > present)
    {
        const std::u16string inserted = Breaks(bounds.first - present, m_indentDisabled ? u"" : indent);
        Run* last = Run::GetLastChild(run);
        if (RunText* text = AsRunText(last); text && !IsProtectedText(last))
        {
            std::u16string t(text->GetTextView());
            t.erase(TrailingIndentStart(t));
            ReplaceRunText(text, t + inserted);
        }
        else if (RunText* fresh = NewWhiteRun(inserted))
            RunList::AppendChild(static_cast<RunList*>(run), fresh);
        return;
    }
    if (present < 1 || m_cssMode || m_indentDisabled)
        return;
    LineContext endLine;
    MeasureWhiteBackward({run, Cursor::kInsideEnd}, endLine);
    if (Columns(indent) <= endLine.indentColumn)
        return;
    Run* last = Run::GetLastChild(run);
    if (RunText* text = AsRunText(last); text && !IsProtectedText(last))
    {
        std::u16string t(text->GetTextView());
        std::size_t lf = t.rfind(u'\n');
        if (lf != std::u16string::npos && TrailingWhiteStart(t) <= lf)
        {
            t.replace(lf + 1, std::u16string::npos, indent);
            ReplaceRunText(text, t);
        }
    }
}

void ReformatSource::BoundaryRuns()
{
    // The run that follows each end of the range gets its missing line breaks.
    for (int side = 0; side < 2; ++side)
    {
        const RunPosition& end = side == 0 ? m_range.start : m_range.end;
        Run* run = end.run;
        if (!run || IsRoot(run))
            continue;
        Run* following = nullptr;
        std::int64_t offset = end.offset;
        const RunText* text = AsRunText(run);
        if (offset == -1 || (text && offset > 0 && offset >= text->GetLength()))
            following = Run::GetNextSibling(run);
        else if (offset == 0 || text)
            following = run;
        else if (offset == kOffsetInsideStart)
            following = Run::GetFirstChild(run);
        if (!following || IsRoot(following))
            continue;
        if (GetRunMark(following, kMarkBreakSurplus) >= 0 && BreakDeficit(following) < 0)
            Decide(following, true, kBoundary, 0);
    }
}
