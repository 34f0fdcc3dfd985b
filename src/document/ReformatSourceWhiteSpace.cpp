#include "css/StyleParser.h"
#include "css/StyleSheetElement.h"
#include "document/ReformatSource.h"
#include "document/ReformatSourceInternal.h"
#include "runmodel/BlankDocumentProfile.h"
#include "runmodel/DocTypeContext.h"
#include "runmodel/RunFactory.h"

using namespace reformat_internal;

// ---- the white-space passes ----------------------------------------------------------------

void ReformatSource::CollapseWhiteSpaceOnEdges(const RunRange& range)
{
    for (const Event& e : CollectEvents(range))
    {
        RunText* text = AsRunText(e.run);
        if (!text || IsProtectedText(e.run) || text->GetLength() == 0)
            continue;
        Run* run = e.run;
        Run* parent = Run::GetParent(run);
        Run* prev = Run::GetPrevSibling(run);
        Run* next = Run::GetNextSibling(run);
        const bool blank = IsBlankText(run);
        std::u16string_view view = text->GetTextView();

        bool edge = false;
        if (blank && view.find(u'\n') == std::u16string_view::npos && prev && IsNew(prev) && !next)
            edge = parent && !OmitsEnd(parent);
        if (!edge && blank && view.front() == u'\n' && !prev && !next && parent && IsNew(parent))
            edge = Run::IsBlockElement(parent, true);
        if (!edge && blank && HasFlag(run, kFormatWhiteSpaceDirty))
        {
            Run* before = prev ? prev : parent;
            Run* after = next ? next : parent;
            edge = before == m_range.start.run ||
                   (after == m_range.end.run && !Run::IsBlockElement(after, true));
        }

        // Two blank runs to format in a row: the first one does the work.
        auto toFormat = [](const Run* r) {
            return IsNew(r) || HasFlag(r, kFormatForce) || HasFlag(r, kFormatWhiteSpaceDirty);
        };
        if (blank && prev && (IsBlankText(prev) || (prev->IsTextRun() && TextOf(prev).empty())) &&
            toFormat(run) && toFormat(prev))
        {
            ReplaceRunText(text, u"");
            AddFlags(prev, kFormatForce);
            continue;
        }
        if (IsInsideUnformatted(run))
            continue;
        if (!m_cssMode && !(HasFlag(run, kFormatForce) || IsNew(run) || edge))
            continue;

        Run* prevNonEmpty = prev;
        while (prevNonEmpty && prevNonEmpty->IsTextRun() && TextOf(prevNonEmpty).empty())
            prevNonEmpty = Run::GetPrevSibling(prevNonEmpty);
        Run* nextNonEmpty = next;
        while (nextNonEmpty && nextNonEmpty->IsTextRun() && TextOf(nextNonEmpty).empty())
            nextNonEmpty = Run::GetNextSibling(nextNonEmpty);

        bool separatorBefore;
        if (prevNonEmpty && prevNonEmpty->IsTextRun())
        {
            std::u16string_view p = TextOf(prevNonEmpty);
            separatorBefore = !p.empty() && !IsWhite(p.back());
        }
        else if (prevNonEmpty && next)
            separatorBefore = true;
        else
            separatorBefore = !(blank && m_ignoreInCell && IsCell(parent));

        std::u16string t(view);
        bool removedLead = false, removedTrail = false;
        if (!(prevNonEmpty && IsProtectedText(prevNonEmpty)))
        {
            std::size_t lead = LeadingWhite(t);
            removedLead = lead > 0;
            t.erase(0, lead);
        }
        const bool keepTrail = (!m_cssMode && !next && parent && parent->HasProperty(attrid::OMIT_END_TAG)) ||
                               (nextNonEmpty && IsProtectedText(nextNonEmpty));
        if (!keepTrail)
        {
            std::size_t trail = TrailingWhiteStart(t);
            removedTrail = trail < t.size();
            t.erase(trail);
        }
        if (!removedLead && !removedTrail)
            continue;
        if (Run::FindEnclosingTag(run, tagid::BODY))
        {
            if (removedLead && separatorBefore)
            {
                const bool breakWanted = GetBreakBounds(run).first >= 1 ||
                                         (t.empty() && !removedTrail && GetAfterBounds(run).first >= 1);
                t.insert(0, breakWanted ? u"\n" : u" ");
            }
            if (removedTrail && !t.empty())
                t += GetAfterBounds(run).first >= 1 ? u"\n" : u" ";
        }
        else
        {
            if (prevNonEmpty && !prevNonEmpty->IsTextRun())
                AddFlags(prevNonEmpty, kFormatForce);
            if (nextNonEmpty && !nextNonEmpty->IsTextRun())
                AddFlags(nextNonEmpty, kFormatForce);
            if (!prevNonEmpty && !nextNonEmpty && parent && !IsRoot(parent))
                AddFlags(parent, kFormatForce);
        }
        ReplaceRunText(text, t);
    }
}

void ReformatSource::DeleteEmptyTextRuns(const RunRange& range)
{
    std::vector<Run*> empty;
    for (const Event& e : CollectEvents(range))
        if (e.run->IsTextRun() && AsRunText(e.run)->GetLength() == 0)
            empty.push_back(e.run);
    const bool collapsed = m_result.IsCollapsed();
    for (Run* run : empty)
    {
        // Ends resting on the run move next to it.
        for (RunRange* r : {&m_result, &m_range, &m_affected})
            for (RunPosition* p : {&r->start, &r->end})
                if (p->run == run)
                {
                    if (Run* prev = Run::GetPrevSibling(run))
                        p->Set(prev, -1);
                    else if (Run* next = Run::GetNextSibling(run))
                        p->Set(next, 0);
                    else
                        p->Set(Run::GetParent(run), kOffsetInsideStart);
                }
        m_recordedNonWhite.erase(run);
        m_lineIndentCache.clear();
        Run::Unlink(run);
        if (m_factory)
            m_factory->FreeRun(run);
    }
    if (collapsed && m_result.start.IsSamePoint(m_result.end))
        m_result.end = m_result.start;
}

void ReformatSource::WrapText(const RunRange& range)
{
    for (const Event& e : CollectEvents(range))
    {
        RunText* text = AsRunText(e.run);
        if (!text || IsProtectedText(e.run) || IsBlankText(e.run) || IsInsideUnformatted(e.run))
            continue;
        if (m_typingMode)
            continue;
        if (!(IsNew(e.run) || m_cssMode))
            continue;
        std::u16string t(text->GetTextView());
        std::size_t first = LeadingWhite(t);
        std::size_t last = TrailingWhiteStart(t);
        std::u16string out = t.substr(0, first);
        for (std::size_t i = first; i < last; ++i)
        {
            if (IsWhite(t[i]))
            {
                if (!IsWhite(t[i + 1]))
                    out += u' ';
                continue;
            }
            out += t[i];
        }
        out += t.substr(last);
        ReplaceRunText(text, out);
    }
}

void ReformatSource::FormatCss(const RunRange& range)
{
    // A style-sheet file is formatted as a sheet at its top level.
    bool styleSheetFile = false;
    if (m_context && m_context->documentType)
        styleSheetFile = m_context->documentType->defaultExtension.CompareNoCase(u".css") == 0;

    RunRange copy = range;
    // A range inside one STYLE element stands for its whole sheet.
    if (Run* style = Run::FindEnclosingTag(range.start.run, tagid::STYLE);
        style && style == Run::FindEnclosingTag(range.end.run, tagid::STYLE))
        copy = WholeRunRange(style);
    else if (range.start.run && range.start.run->m_tagId == tagid::STYLE &&
             range.start.run == range.end.run && range.start.run->IsTagRun())
        copy = WholeRunRange(range.start.run);

    std::vector<Run*> styles;
    for (const Event& e : CollectEvents(copy))
        if (!e.leaving && e.run->IsTagRun() && e.run->m_tagId == tagid::STYLE &&
            Run::FindEnclosingTag(e.run, tagid::HEAD))
            styles.push_back(e.run);
    for (Run* style : styles)
    {
        std::u16string sheetText;
        bool onlyText = true;
        for (Run* c = Run::GetFirstChild(style); c; c = Run::GetNextSibling(c))
        {
            if (const RunText* text = AsRunText(c))
                sheetText += text->GetTextView();
            else
                onlyText = false;
        }
        // Server markup or comments inside the sheet are left as they stand.
        if (!onlyText || LeadingWhite(sheetText) == sheetText.size())
            continue;
        css::StyleParser::UnderConstructionStack builder(sheetText);
        std::unique_ptr<css::StyleSheet> sheet = builder.BuildStyleSheet();
        if (!sheet)
            continue;
        sheet->Reformat(styleSheetFile ? 0 : 1);
        std::u16string formatted;
        const std::u16string raw = sheet->GetSourceText();
        for (std::size_t i = 0; i < raw.size(); ++i)
        {
            if (raw[i] == u'\r')
            {
                formatted += u'\n';
                if (i + 1 < raw.size() && raw[i + 1] == u'\n')
                    ++i;
                continue;
            }
            formatted += raw[i];
        }
        if (formatted == sheetText)
            continue;
        while (Run* child = Run::GetFirstChild(style))
        {
            for (RunRange* r : {&m_result, &m_range, &m_affected})
                for (RunPosition* p : {&r->start, &r->end})
                    if (p->run == child)
                        p->Set(style, kOffsetInsideStart);
            m_recordedNonWhite.erase(child);
            m_lineIndentCache.clear();
            Run::Unlink(child);
            if (m_factory)
                m_factory->FreeRun(child);
        }
        if (RunText* text = NewWhiteRun(formatted))
            RunList::InsertFirstChild(static_cast<RunList*>(style), text);
    }
}

// ---- rebalancing surplus white space -----------------------------------------------------

namespace
{
// Removes `columns` columns of indentation from the end of a text (after its last line
// feed); answers whether the text changed.
bool RemoveIndentColumns(std::u16string& text, int columns, int tabSize)
{
    std::size_t lf = text.rfind(u'\n');
    if (lf == std::u16string::npos || columns <= 0)
        return false;
    std::size_t end = lf + 1;
    while (end < text.size() && IsIndentChar(text[end]))
        ++end;
    std::u16string indent = text.substr(lf + 1, end - lf - 1);
    auto width = [tabSize](std::u16string_view w) {
        int c = 0;
        for (char16_t ch : w)
            c = ch == u'\t' ? (c / tabSize + 1) * tabSize : c + 1;
        return c;
    };
    const int target = std::max(0, width(indent) - columns);
    bool changed = false;
    while (!indent.empty() && width(indent) > target)
    {
        indent.pop_back();
        changed = true;
    }
    while (width(indent) < target)
        indent += u' ';
    if (changed)
        text.replace(lf + 1, end - lf - 1, indent);
    return changed;
}
} // namespace

int ReformatSource::ParentExcess(Run* run)
{
    Run* parent = Run::GetParent(run);
    if (!parent || IsRoot(parent))
        return 0;
    return std::max(0, Columns(OwnLineIndent(*this, parent)) - ComputeIndentColumns(parent).second);
}

bool ReformatSource::MayChange(Run* run)
{
    RunText* text = AsRunText(run);
    return text && !IsProtectedText(run) && (IsNew(run) || m_cssMode || InRange(run));
}

void ReformatSource::RebalanceWhiteSpace(const RunRange& range)
{
    const int tab = std::max(m_tabSize, 1);
    for (const Event& e : CollectEvents(range))
    {
        Run* run = e.run;
        if (IsRoot(run) || run->HasProperty(attrid::OMIT_START_TAG) || IsInsideUnformatted(run))
            continue;
        const bool marked = GetRunMark(run, kMarkIndentDelta) > 0 || GetRunMark(run, kMarkBreakSurplus) > 0 ||
                            GetEndTagMark(run, kMarkIndentDelta) > 0 ||
                            GetEndTagMark(run, kMarkBreakSurplus) > 0;
        if (IsNew(run) && !marked)
            continue;
        const int indentColumns = ComputeIndentColumns(run).second;

        if (e.leaving)
        {
            if (!run->IsTagRun() || OmitsEnd(run) || !IsFormattable(run))
                continue;
            Run* last = Run::GetLastChild(run);
            if (!MayChange(last))
                continue;
            LineContext endLine;
            MeasureWhiteBackward({run, Cursor::kInsideEnd}, endLine);
            if (endLine.lineBreaks == 0)
                continue;
            std::u16string t(AsRunText(last)->GetTextView());
            if (TrailingWhiteStart(t) > t.rfind(u'\n'))
                continue;
            // Indentation of the end tag's line beyond its nesting and the user's.
            // An end tag never moves left of the line its element starts on.
            const int allowed = std::max(indentColumns + ParentExcess(run) +
                                             std::max<int>(0, GetEndTagMark(run, kMarkIndentDelta)),
                                         Columns(OwnLineIndent(*this, run)));
            const int excess = endLine.indentColumn - allowed;
            bool changed = excess > 0 && !m_indentDisabled && RemoveIndentColumns(t, excess, tab);
            // Line breaks before the end tag beyond the format and the user's.
            int surplus = std::max(0, endLine.lineBreaks - GetEndTagBounds(run).first) -
                          std::max<int>(0, GetEndTagMark(run, kMarkBreakSurplus));
            const std::size_t white = TrailingWhiteStart(t);
            while (surplus > 0)
            {
                std::size_t lf = t.find(u'\n', white);
                if (lf == std::u16string::npos || t.find(u'\n', lf + 1) == std::u16string::npos)
                    break;
                t.erase(white, t.find(u'\n', lf + 1) - white);
                --surplus;
                changed = true;
            }
            if (changed)
                ReplaceRunText(AsRunText(last), t);
            continue;
        }

        LineContext line;
        MeasureLineBefore(run, line);
        if (line.lineBreaks == 0)
            continue;
        // Nor does a run move left of a previous sibling that starts its own line.
        int allowed = indentColumns + ParentExcess(run) + std::max<int>(0, GetRunMark(run, kMarkIndentDelta));
        if (Run* prev = PrevNonBlank(run))
        {
            LineContext prevLine;
            MeasureLineBefore(prev, prevLine);
            if (prevLine.lineBreaks > 0)
                allowed = std::max(allowed, prevLine.indentColumn);
        }
        const int excess = line.indentColumn - allowed;
        int surplus = std::max(0, line.lineBreaks - GetBreakBounds(run).first) -
                      std::max<int>(0, GetRunMark(run, kMarkBreakSurplus));
        if (excess <= 0 && surplus <= 0)
            continue;

        // The white space before the run: its own leading white space, or the text before it.
        RunText* holder = nullptr;
        std::size_t whiteStart = 0;
        std::u16string t;
        if (RunText* own = AsRunText(run);
            own && LeadingWhite(own->GetTextView()) > 0 &&
            std::u16string_view(own->GetTextView()).substr(0, LeadingWhite(own->GetTextView())).find(u'\n') !=
                std::u16string_view::npos)
        {
            if (!MayChange(run))
                continue;
            holder = own;
            t = std::u16string(own->GetTextView());
            std::size_t lead = LeadingWhite(t);
            std::u16string tail = t.substr(lead);
            t.erase(lead);
            whiteStart = 0;
            bool changed = excess > 0 && !m_indentDisabled && RemoveIndentColumns(t, excess, tab);
            while (surplus > 0 && CountLineFeeds(t) > 1)
            {
                t.erase(0, t.find(u'\n') + 1);
                --surplus;
                changed = true;
            }
            if (changed)
                ReplaceRunText(holder, t + tail);
            continue;
        }
        Run* prev = Run::GetPrevSibling(run);
        if (!MayChange(prev))
            continue;
        holder = AsRunText(prev);
        t = std::u16string(holder->GetTextView());
        whiteStart = TrailingWhiteStart(t);
        if (t.find(u'\n', whiteStart) == std::u16string::npos)
            continue;
        bool changed = excess > 0 && !m_indentDisabled && RemoveIndentColumns(t, excess, tab);
        while (surplus > 0)
        {
            std::size_t lf = t.find(u'\n', whiteStart);
            if (lf == std::u16string::npos || t.find(u'\n', lf + 1) == std::u16string::npos)
                break;
            t.erase(whiteStart, t.find(u'\n', lf + 1) - whiteStart);
            --surplus;
            changed = true;
        }
        if (changed)
            ReplaceRunText(holder, t);
    }
}
