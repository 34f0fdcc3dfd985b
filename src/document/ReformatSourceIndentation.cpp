#include "document/ReformatSource.h"
#include "document/ReformatSourceInternal.h"

using namespace reformat_internal;

// ---- the indentation pass -----------------------------------------------------------------

void ReformatSource::IndentInnerContent(const RunRange& range)
{
    for (const Event& e : CollectEvents(range))
    {
        Run* element = e.run;
        if (e.leaving || !element->IsListRun() || !Run::GetFirstChild(element))
            continue;
        if (!m_cssMode && !IsNewOrDirty(element))
            continue;
        if (IsInsideUnformatted(element) || !IsFormattable(element))
            continue;

        // The first line feed inside the element decides.
        RunText* firstBreak = nullptr;
        for (const Event& inner : CollectEvents(ContentRange(element)))
            if (RunText* t = AsRunText(inner.run); t && !inner.leaving && !IsInsideUnformatted(inner.run) &&
                                                   TextOf(inner.run).find(u'\n') != std::u16string_view::npos)
            {
                firstBreak = t;
                break;
            }
        if (!firstBreak)
            continue;

        bool indent = true;
        bool hasKeptChild = false;
        bool onlyBlank = true;
        for (Run* c = Run::GetFirstChild(element); c; c = Run::GetNextSibling(c))
        {
            if (!IsBlankText(c))
                onlyBlank = false;
            if (!IsNewOrDirty(c) && !IsBlankText(c))
                hasKeptChild = true;
        }
        if (!m_cssMode && (IsRoot(element) || hasKeptChild))
        {
            std::u16string_view text = TextOf(firstBreak);
            std::size_t lf = text.find(u'\n');
            std::u16string white;
            for (std::size_t i = lf + 1; i < text.size() && IsIndentChar(text[i]); ++i)
                white += text[i];
            indent = Columns(white) < ComputeIndentColumns(Run::GetFirstChild(element)).second;
        }
        if (!indent)
            continue;

        RunRange span = onlyBlank ? WholeRunRange(element) : ContentRange(element);
        std::u16string added;
        if (IsNewOrDirty(element) || m_cssMode)
            added = IndentUnits(GetFormat(element).indentContents);
        if (!m_indentDisabled && !added.empty())
            IndentText(span, added);

        // The end tag goes back to the element's own column.
        if (OmitsEnd(element) || added.empty())
            continue;
        Run* last = Run::GetLastChild(element);
        RunText* text = AsRunText(last);
        if (!text || IsProtectedText(last))
            continue;
        std::u16string t(text->GetTextView());
        std::size_t lf = t.rfind(u'\n');
        if (lf == std::u16string::npos)
            continue;
        std::u16string_view tail(t.data() + lf + 1, t.size() - lf - 1);
        if (tail.size() >= added.size() && tail.compare(0, added.size(), added) == 0 &&
            TrailingWhiteStart(t) <= lf)
        {
            t.erase(lf + 1, added.size());
            ReplaceRunText(text, t);
        }
    }
}

void ReformatSource::IndentText(const RunRange& range, const std::u16string& added)
{
    bool pending = false;
    const std::vector<Event> events = CollectEvents(range);
    for (std::size_t i = 0; i < events.size(); ++i)
    {
        Run* run = events[i].run;
        RunText* text = AsRunText(run);
        if (!text)
        {
            pending = false;
            continue;
        }
        if (IsProtectedText(run) || m_indentDisabled || IsInsideUnformatted(run) || !IsFormattable(run))
        {
            pending = false;
            continue;
        }
        std::u16string lineIndent = m_cssMode ? added : OwnLineIndent(*this, Run::GetParent(run)) + added;
        std::u16string t(text->GetTextView());
        if (!pending)
        {
            for (std::size_t at = t.find(u'\n'); at != std::u16string::npos && at + 1 < t.size();
                 at = t.find(u'\n', at + 1))
            {
                std::size_t from = at + 1;
                if (t.compare(from, lineIndent.size(), lineIndent) != 0)
                    t.insert(from, lineIndent);
                std::size_t after = from + lineIndent.size();
                std::size_t stop = after;
                while (stop < t.size() && IsIndentChar(t[stop]))
                    ++stop;
                t.erase(after, stop - after);
            }
        }
        pending = false;
        if (!t.empty() && t.back() == u'\n')
        {
            Run* next = Run::GetNextSibling(run);
            if (next && next->IsTextRun() && !IsProtectedText(next))
                pending = true;
            else
                t += lineIndent;
        }
        ReplaceRunText(text, t);
    }
}
