#include "document/ReformatSource.h"

#include "document/ReformatSourceInternal.h"

#include "document/DocumentEditTypes.h"
#include "document/KernoDoc.h"
#include "mfc/CString.h"
#include "runmodel/DocTypeContext.h"
#include "runmodel/EntityCodec.h"
#include "runmodel/HTMLGenerator.h"
#include "runmodel/Run.h"
#include "runmodel/RunFactory.h"
#include "runmodel/RunModelIds.h"
#include "runmodel/RunScanner.h"
#include "runmodel/TagIds.h"
#include "runmodel/TagRules.h"

#include <algorithm>
#include <climits>

using namespace reformat_internal;

namespace
{
ReformatPreferences g_preferences;
int g_heuristicVersion = 3;
} // namespace

// ---- preferences and marks --------------------------------------------------------------

const ReformatPreferences& GetReformatPreferences()
{
    return g_preferences;
}

void SetReformatPreferences(const ReformatPreferences& preferences)
{
    g_preferences = preferences;
}

int GetHeuristicVersion()
{
    return g_heuristicVersion;
}

std::uint8_t GetRunFormatFlags(const Run* run)
{
    return run ? static_cast<std::uint8_t>(run->m_stateFlags >> kFlagShift) : 0;
}

void SetRunFormatFlags(Run* run, std::uint8_t flags)
{
    if (run)
        run->m_stateFlags = (run->m_stateFlags & 0x00FFFFFFu) | (std::uint32_t(flags) << kFlagShift);
}

std::int16_t GetRunMark(const Run* run, RunFormatMark mark)
{
    return run ? run->m_formatValues[mark] : -1;
}

void SetRunMark(Run* run, RunFormatMark mark, std::int16_t value)
{
    if (run)
        run->m_formatValues[mark] = value;
}

std::int16_t GetEndTagMark(const Run* run, RunFormatMark mark)
{
    return run && run->IsTagRun() ? static_cast<const RunTag*>(run)->m_tagFormat[mark] : -1;
}

void SetEndTagMark(Run* run, RunFormatMark mark, std::int16_t value)
{
    if (run && run->IsTagRun())
        static_cast<RunTag*>(run)->m_tagFormat[mark] = value;
}

// ---- walking the source a run tree writes -------------------------------------------------

ReformatSource::LineStart ReformatSource::FindLineStart(const Cursor& from)
{
    // Walking back, the indentation is the run of spaces and tabs met just before the line
    // feed (or the start of the page).
    LineStart result;
    std::u16string pending; // reversed
    Cursor c = from;
    Piece p;
    bool done = false;
    while (!done && StepBack(c, p))
    {
        // A run met on the same line knows where that line starts.
        if (c.where == Cursor::kBefore)
            if (auto it = m_lineIndentCache.find(c.run); it != m_lineIndentCache.end())
            {
                result.indent = it->second;
                return result;
            }
        if (p.kind == Piece::kMarkup)
            pending.clear();
        else if (p.kind == Piece::kText)
        {
            std::u16string_view text = TextOf(p.run);
            for (std::size_t i = text.size(); i > 0 && !done; --i)
            {
                if (text[i - 1] == u'\n')
                    done = true;
                else if (IsIndentChar(text[i - 1]))
                    pending.push_back(text[i - 1]);
                else
                    pending.clear();
            }
        }
    }
    result.indent.assign(pending.rbegin(), pending.rend());
    return result;
}

std::u16string ReformatSource::LineIndentOf(Run* run)
{
    if (auto it = m_lineIndentCache.find(run); it != m_lineIndentCache.end())
        return it->second;
    std::u16string indent = FindLineStart({run, Cursor::kBefore}).indent;
    m_lineIndentCache.emplace(run, indent);
    return indent;
}

void ReformatSource::MeasureWhiteBackward(const Cursor& from, LineContext& line)
{
    line = {};
    std::u16string white;
    Cursor c = from;
    Piece p;
    bool stopped = false;
    while (!stopped)
    {
        if (!StepBack(c, p))
        {
            line.startOfDocument = true;
            break;
        }
        if (p.kind == Piece::kMarkup)
            break;
        if (p.kind == Piece::kText)
        {
            std::u16string_view text = TextOf(p.run);
            std::size_t i = TrailingWhiteStart(text);
            white.insert(0, text.substr(i));
            stopped = i > 0;
        }
    }
    line.white = white;
    line.lineBreaks = CountLineFeeds(white);
    std::size_t lf = white.rfind(u'\n');
    if (lf != std::u16string::npos)
        line.lineIndent = white.substr(lf + 1);
    else if (line.startOfDocument)
        line.lineIndent = white;
    line.indentColumn = Columns(line.lineIndent);
}

void ReformatSource::MeasureLineBefore(Run* run, LineContext& line)
{
    MeasureWhiteBackward({run, Cursor::kBefore}, line);
    // A text run's own leading white space stands before its text too.
    if (const RunText* text = AsRunText(run); text && !IsProtectedText(run))
    {
        std::u16string_view view = text->GetTextView();
        std::size_t lead = LeadingWhite(view);
        if (lead == 0)
            return;
        if (lead == view.size())
            return; // all white: nothing of its own stands after it
        std::u16string own(view.substr(0, lead));
        line.white += own;
        line.lineBreaks += CountLineFeeds(own);
        std::size_t lf = own.rfind(u'\n');
        if (lf != std::u16string::npos)
            line.lineIndent = own.substr(lf + 1);
        else if (line.lineBreaks > 0 || line.startOfDocument)
            line.lineIndent += own;
        line.indentColumn = Columns(line.lineIndent);
    }
}

int ReformatSource::LeadingLineFeedsFrom(const Cursor& from)
{
    int count = 0;
    Cursor c = from;
    Piece p;
    while (StepForward(c, p))
    {
        if (p.kind == Piece::kMarkup)
            break;
        if (p.kind == Piece::kText)
        {
            std::u16string_view text = TextOf(p.run);
            std::size_t lead = LeadingWhite(text);
            count += CountLineFeeds(text.substr(0, lead));
            if (lead < text.size())
                break;
        }
    }
    return count;
}

int ReformatSource::TrailingLineFeedsOfContents(Run* list)
{
    LineContext line;
    MeasureWhiteBackward({list, Cursor::kInsideEnd}, line);
    return line.lineBreaks;
}

bool ReformatSource::OnlyWhiteBefore(Run* run)
{
    LineContext line;
    MeasureWhiteBackward({run, Cursor::kBefore}, line);
    return line.startOfDocument;
}

int ReformatSource::Columns(std::u16string_view white) const
{
    int column = 0;
    const int tab = m_tabSize > 0 ? m_tabSize : 1;
    for (char16_t c : white)
    {
        if (c == u' ')
            ++column;
        else if (c == u'\t')
            column = (column / tab + 1) * tab;
        else
            break;
    }
    return column;
}

std::u16string ReformatSource::IndentUnits(int levels) const
{
    if (m_indentDisabled || levels <= 0)
        return {};
    std::u16string unit;
    if (m_indentFlags & 2)
        unit = (m_indentFlags & 4) ? std::u16string(static_cast<std::size_t>(std::max(m_tabSize, 1)), u' ')
                                   : std::u16string(u"\t");
    else
        unit = u" ";
    std::u16string out;
    for (int i = 0; i < levels * std::max(m_indentSize, 0); ++i)
        out += unit;
    return out;
}

// ---- construction and preferences ----------------------------------------------------------

ReformatSource::ReformatSource(TagInfoTable* tags, IKernoRunFactory* factory, RunList* root,
                               IHTMLFormatProfile* profile, const DocTypeContext* context)
    : m_tags(tags ? tags : &TagInfoTable::DocumentTable()), m_factory(factory), m_root(root),
      m_profile(profile), m_context(context)
{
    m_libItemTagId = static_cast<std::uint16_t>(LookupTagId(u"{#LIBITEM}", false));
    ReadPreferences();
}

ReformatSource::~ReformatSource() = default;

void ReformatSource::ReadPreferences()
{
    const ReformatPreferences& prefs = GetReformatPreferences();
    m_encodeEntities = prefs.encodeEntities;
    m_ignoreInCell = prefs.ignoreInCell;
    if (m_profile)
    {
        m_profile->GetIndentOptions(m_indentFlags);
        m_profile->GetIndentSize(m_indentSize);
        m_profile->GetTabSize(m_tabSize);
        m_profile->GetLineBreakType(m_lineBreakType);
    }
    m_indentDisabled = (m_indentFlags & 1) == 0;
    g_heuristicVersion = prefs.heuristicVersion;
}

void ReformatSource::RefreshPreferences()
{
    m_ready = false;
    m_encodeEntities = GetReformatPreferences().encodeEntities;
    m_ignoreInCell = GetReformatPreferences().ignoreInCell;
}

BYTE ReformatSource::SetTypingMode(BYTE flag)
{
    BYTE old = m_typingMode;
    m_typingMode = flag;
    return old;
}

BYTE ReformatSource::SetReformatEdit(BYTE flag)
{
    BYTE old = m_reformatEdit;
    m_reformatEdit = flag;
    return old;
}

bool ReformatSource::SetCssMode(bool on)
{
    bool old = m_cssMode;
    m_cssMode = on;
    return old;
}

HRESULT ReformatSource::GetAffectedRange(RunRange& range) const
{
    range = m_affected;
    return m_ready ? S_OK : E_FAIL;
}

HRESULT ReformatSource::GetResultRange(RunRange& range) const
{
    range = m_result;
    return S_OK;
}

// ---- profile lookups ---------------------------------------------------------------------

ReformatSource::Format ReformatSource::GetFormat(Run* run)
{
    Format f;
    if (!run || !m_profile || run->IsTextRun())
        return f;
    // Elements are asked once per pass chain; their formats do not change meanwhile.
    const bool cacheable = run->IsListRun();
    if (cacheable)
        if (auto it = m_formatCache.find(run); it != m_formatCache.end())
            return it->second;
    const char16_t* name = nullptr;
    if (run->IsElement() || run->m_kind == kRunObject)
        m_profile->GetRunFormat(m_context, run, name, f.flags, f.record, f.indentContents);
    else if (run->m_kind == kRunDirective)
    {
        const RunVerbatim* dir = AsRunVerbatim(run);
        std::u16string markup = run->m_tagId == 1 ? u"<!" : run->m_tagId == 2 ? u"<?" : u"";
        markup += dir->GetText();
        m_profile->GetMarkupFormat(m_context, markup.c_str(), f.record);
    }
    if (cacheable)
        m_formatCache.emplace(run, f);
    return f;
}

ReformatSource::Bounds ReformatSource::Pair(Run* run, Place place)
{
    if (!run || IsRoot(run))
        return {0, 0};
    const Format f = GetFormat(run);
    const BYTE* b = f.record.bytes + 3 * place;
    if (HasFlag(run, kFormatUseMinMax))
        return {b[1], std::max(b[1], b[2])};
    return {b[0], b[0]};
}

ReformatSource::Bounds ReformatSource::Combine(Bounds a, Bounds b)
{
    return {std::max(a.first, b.first), std::max(a.second, b.second)};
}

bool ReformatSource::TagWants(Run* run, Place place)
{
    return GetFormat(run).record.bytes[3 * place] > 0;
}

bool ReformatSource::IsCell(const Run* run) const
{
    return run && (run->m_tagId == tagid::TD || run->m_tagId == tagid::TH) && run->IsTagRun();
}

bool ReformatSource::IsFormattable(Run* run)
{
    if (!run)
        return true;
    std::uint8_t flags = GetRunFormatFlags(run);
    if (flags & kFormatNoFormatCached)
        return (flags & kFormatNoFormatSelf) == 0;
    bool formattable = true;
    if (run->IsElement() || run->m_kind == kRunObject)
    {
        const Format f = GetFormat(run);
        if (f.flags & KernoSourceFormat::kNoFormatContents)
            formattable = false;
        else
        {
            ValidTagInfo scratch;
            const ValidTagInfo* info = m_tags->GetTagInfo(run->m_tagId, &scratch);
            formattable = !(info && (info->flags & kUnformattedContent));
        }
    }
    flags |= kFormatNoFormatCached;
    flags = formattable ? (flags & ~kFormatNoFormatSelf) : (flags | kFormatNoFormatSelf);
    SetRunFormatFlags(run, flags);
    return formattable;
}

bool ReformatSource::IsInsideUnformatted(const Run* run)
{
    for (Run* a = run ? Run::GetParent(run) : nullptr; a; a = Run::GetParent(a))
        if (!IsFormattable(a))
            return true;
    return false;
}

std::pair<int, int> ReformatSource::ComputeIndentColumns(const Run* run)
{
    if (m_indentDisabled || !run)
        return {0, 0};
    // Levels of a list are kept, so deep pages are not walked to the root for every run.
    std::vector<Run*> uncounted;
    int levels = 0;
    for (Run* a = Run::GetParent(run); a && !IsRoot(a); a = Run::GetParent(a))
    {
        if (auto it = m_levelCache.find(a); it != m_levelCache.end())
        {
            levels = it->second;
            break;
        }
        uncounted.push_back(a);
    }
    for (auto it = uncounted.rbegin(); it != uncounted.rend(); ++it)
    {
        levels += GetFormat(*it).indentContents;
        m_levelCache[*it] = levels;
    }
    const int perLevel = std::max(m_indentSize, 0) * ((m_indentFlags & 2) ? std::max(m_tabSize, 1) : 1);
    return {levels, levels * perLevel};
}

ReformatSource::Bounds ReformatSource::GetBreakBounds(Run* run)
{
    if (!run || IsRoot(run) || run->HasProperty(attrid::OMIT_START_TAG))
        return {0, 0};
    if (OnlyWhiteBefore(run))
        return {0, 0};
    Run* parent = Run::GetParent(run);
    if (m_ignoreInCell && IsCell(parent))
    {
        Run* prev = Run::GetPrevSibling(run);
        if (!prev || IsBlankText(prev))
            return {0, 0};
    }
    Bounds own = Pair(run, kBeforeTag);
    Run* prev = PrevNonBlank(run);
    Bounds other = prev ? Pair(prev, kAfterTag) : Pair(parent, kBeforeContents);
    return Combine(own, other);
}

ReformatSource::Bounds ReformatSource::GetAfterBounds(Run* run)
{
    if (!run || IsRoot(run))
        return {0, 0};
    Bounds own = Pair(run, kAfterTag);
    Run* current = run;
    for (;;)
    {
        if (Run* next = NextNonBlank(current))
            return Combine(own, Pair(next, kBeforeTag));
        Run* parent = Run::GetParent(current);
        if (!parent || IsRoot(parent))
            return own;
        if (m_ignoreInCell && IsCell(parent))
            return {0, 0};
        if (!parent->HasProperty(attrid::OMIT_END_TAG))
            return Combine(own, Pair(parent, kAfterContents));
        current = parent;
    }
}

ReformatSource::Bounds ReformatSource::GetEndTagBounds(Run* run)
{
    if (!run || !run->IsListRun() || IsRoot(run) || OmitsEnd(run))
        return {0, 0};
    if (m_ignoreInCell && IsCell(run))
        return {0, 0};
    Bounds own = Pair(run, kAfterContents);
    // The last run that might ask for a line break after itself.
    Run* last = Run::GetLastChild(run);
    while (last)
    {
        if (IsBlankText(last) || (last->IsTextRun() && AsRunText(last)->GetLength() == 0))
        {
            last = Run::GetPrevSibling(last);
            continue;
        }
        if (last->IsListRun() && last->HasProperty(attrid::OMIT_END_TAG) && Run::GetLastChild(last))
        {
            last = Run::GetLastChild(last);
            continue;
        }
        break;
    }
    return last ? Combine(own, Pair(last, kAfterTag)) : own;
}

int ReformatSource::BreakDeficit(Run* run)
{
    LineContext line;
    MeasureLineBefore(run, line);
    return line.lineBreaks - GetBreakBounds(run).first;
}

int ReformatSource::EndTagBreakDeficit(Run* run)
{
    return TrailingLineFeedsOfContents(run) - GetEndTagBounds(run).first;
}

void ReformatSource::ClearFormatCache(const RunRange& range)
{
    constexpr std::uint8_t cache = kFormatNoFormatCached | kFormatNoFormatSelf | kFormatNoFormatAncestor;
    for (const Event& e : CollectEvents(range))
        RemoveFlags(e.run, cache);
    for (Run* end : {range.start.run, range.end.run})
        for (Run* a = end; a; a = Run::GetParent(a))
            RemoveFlags(a, cache);
}

// ---- ranges -----------------------------------------------------------------------------

RunPosition ReformatSource::WidenStart(const RunPosition& position)
{
    Run* run = position.run;
    if (!run)
        return position;
    if (position.offset == 0 && run->IsElement() && TagWants(run, kBeforeTag))
        return position;

    Run* list = run->IsListRun() && position.offset != 0 && position.offset != -1 ? run : Run::GetParent(run);
    RunPosition candidate(m_root, kOffsetInsideStart);
    for (Run* a = list; a && !IsRoot(a); a = Run::GetParent(a))
    {
        candidate = RunPosition(a, 0);
        if (a->IsTagRun() && (TagWants(a, kBeforeTag) || TagWants(a, kBeforeContents)))
            break;
    }
    if (!candidate.run)
        return position;

    RunPosition last = position;
    bool found = false;
    for (const Event& e : CollectEvents(RunRange(candidate.run, candidate.offset, run, position.offset, 2)))
    {
        Run* r = e.run;
        if (!r->IsElement())
            continue;
        RunPosition point;
        if (!e.leaving && r->IsTagRun())
        {
            if (TagWants(r, kBeforeContents))
                point = RunPosition(r, kOffsetInsideStart);
            else if (TagWants(r, kBeforeTag))
                point = RunPosition(r, 0);
        }
        else if (!e.leaving)
        {
            if (TagWants(r, kAfterTag))
                point = RunPosition(r, -1);
            else if (TagWants(r, kBeforeTag))
                point = RunPosition(r, 0);
        }
        else if (TagWants(r, kAfterTag))
            point = RunPosition(r, -1);
        else if (TagWants(r, kAfterContents))
            point = RunPosition(r, kOffsetInsideEnd);
        if (point.run && !(point.run == run && position.offset == 0 && point.offset == -1))
        {
            last = point;
            found = true;
        }
    }
    return found ? last : position;
}

RunPosition ReformatSource::WidenEnd(const RunPosition& position)
{
    Run* run = position.run;
    if (!run)
        return position;
    if (position.offset == -1 && run->IsElement() && TagWants(run, kAfterTag))
        return position;

    Run* list = run->IsListRun() && position.offset != 0 && position.offset != -1 ? run : Run::GetParent(run);
    RunPosition candidate(m_root, kOffsetInsideEnd);
    for (Run* a = list; a && !IsRoot(a); a = Run::GetParent(a))
    {
        candidate = RunPosition(a, -1);
        if (a->IsTagRun() && (TagWants(a, kAfterTag) || TagWants(a, kAfterContents)))
            break;
    }
    for (const Event& e : CollectEvents(RunRange(run, position.offset, candidate.run, candidate.offset, 2)))
    {
        Run* r = e.run;
        if (!r->IsElement())
            continue;
        if (r == run && position.offset == -1 && !e.leaving)
            continue;
        if (!e.leaving)
        {
            if (TagWants(r, kBeforeTag))
                return RunPosition(r, 0);
            if (r->IsTagRun() && TagWants(r, kBeforeContents))
                return RunPosition(r, kOffsetInsideStart);
            if (!r->IsTagRun() && TagWants(r, kAfterTag))
                return RunPosition(r, -1);
        }
        else
        {
            if (TagWants(r, kAfterContents))
                return RunPosition(r, kOffsetInsideEnd);
            if (TagWants(r, kAfterTag))
                return RunPosition(r, -1);
        }
    }
    return candidate;
}

namespace
{
// Moves the ends of a range out of library items.
void LeaveLibraryItems(RunRange& range, std::uint16_t libItem)
{
    if (libItem == 0)
        return;
    if (Run* item = Run::FindEnclosingObject(range.start.run, libItem))
        range.start = RunPosition(item, 0);
    if (Run* item = Run::FindEnclosingObject(range.end.run, libItem))
        range.end = RunPosition(item, -1);
}
} // namespace

void ReformatSource::PrepareRange(const RunRange& range)
{
    ForgetFormats();
    m_range = range;
    if (m_range.kind == 0)
        m_range.kind = 2;
    // A caret at the root steps onto the content next to it.
    if (m_range.IsCollapsed() && IsRoot(m_range.start.run))
    {
        if (m_range.start.offset == kOffsetInsideStart)
            m_range.end.StepForward();
        else
            m_range.start.StepBackward();
    }
    m_affected = {};
    m_ready = m_range.start.run && m_range.end.run;
    // The older single-walk formatter records nothing ahead of its walk.
    if (!m_ready || m_typingMode || GetHeuristicVersion() != 3)
        return;

    RunRange copy = m_range;
    if (!m_cssMode)
    {
        copy.start = WidenStart(copy.start);
        copy.end = WidenEnd(copy.end);
    }
    LeaveLibraryItems(copy, m_libItemTagId);
    if (!IsRoot(copy.start.run))
        copy.start.StepBackward();
    if (!IsRoot(copy.end.run))
        copy.end.StepForward();
    PreparePass(copy);
}

void ReformatSource::SetRange(const RunRange& range, bool widen, const DocTypeContext* context)
{
    if (context)
        m_context = context;
    m_result = range;
    m_ready = false;
    m_encodeEntities = GetReformatPreferences().encodeEntities;
    m_ignoreInCell = GetReformatPreferences().ignoreInCell;
    m_wholeDocument = false;

    RunRange affected = m_range.start.run ? m_range : range;
    if (!m_range.start.run)
        m_range = range;
    if (widen && !m_cssMode && affected.start.run && affected.end.run)
    {
        affected.start = WidenStart(affected.start);
        affected.end = WidenEnd(affected.end);
    }
    if (affected.start.run && affected.end.run)
        LeaveLibraryItems(affected, m_libItemTagId);
    affected.kind = m_range.kind ? m_range.kind : 2;
    m_affected = affected;
    m_range = affected;
    m_ready = m_affected.start.run && m_affected.end.run;
}

bool ReformatSource::InRange(const Run* run)
{
    if (!run || !m_range.start.run)
        return false;
    PositionComparer cmp;
    return RunRange::IsPositionInside(cmp, m_range, RunPosition(const_cast<Run*>(run), 0), true);
}

// ---- primitives -------------------------------------------------------------------------

void ReformatSource::ReplaceRunText(RunText* run, const std::u16string& text)
{
    std::u16string_view old = run->GetTextView();
    if (old == text)
        return;
    // Ends of the result range behind the first change move with the text.
    std::size_t same = 0;
    while (same < old.size() && same < text.size() && old[same] == text[same])
        ++same;
    const std::int64_t delta = static_cast<std::int64_t>(text.size()) - static_cast<std::int64_t>(old.size());
    for (RunPosition* p : {&m_result.start, &m_result.end})
        if (p->run == run && p->offset > static_cast<std::int64_t>(same))
            p->offset = std::max<std::int64_t>(static_cast<std::int64_t>(same), p->offset + delta);
    m_lineIndentCache.clear();
    run->DeleteText(0, -1);
    if (!text.empty())
        run->InsertText(0, text.data(), static_cast<std::int64_t>(text.size()));
}

RunText* ReformatSource::NewWhiteRun(const std::u16string& text)
{
    // The caller links the run in: lines change.
    m_lineIndentCache.clear();
    RunText* run = m_factory ? m_factory->CreateText(text.c_str()) : nullptr;
    if (!run)
        return nullptr;
    SetRunFormatFlags(run, 0);
    for (int m = 0; m < 3; ++m)
        SetRunMark(run, static_cast<RunFormatMark>(m), -1);
    return run;
}

void ReformatSource::InsertBreaksBefore(Run* previous, Run* run, int count, const std::u16string& indent)
{
    if (count <= 0)
        return;
    const std::u16string inserted = Breaks(count, m_indentDisabled ? std::u16string() : indent);
    if (RunText* text = AsRunText(run); text && !IsProtectedText(run))
    {
        // The text's own leading white space is where its line starts.
        std::u16string t(text->GetTextView());
        std::size_t lead = LeadingWhite(t);
        std::u16string_view white(t.data(), lead);
        if (white.find(u'\n') == std::u16string_view::npos)
            t.replace(0, lead, inserted);
        else
            t.insert(0, std::u16string(static_cast<std::size_t>(count), u'\n'));
        ReplaceRunText(text, t);
        return;
    }
    if (RunText* prev = AsRunText(previous); prev && !IsProtectedText(previous))
    {
        std::u16string t(prev->GetTextView());
        t.erase(TrailingIndentStart(t));
        ReplaceRunText(prev, t + inserted);
        return;
    }
    if (IsNew(run) || m_cssMode || InRange(run))
        if (RunText* fresh = NewWhiteRun(inserted))
            Run::InsertBefore(fresh, run);
}

void ReformatSource::InsertBreaksAfter(Run* run, bool insideStart, int count, const std::u16string& indent)
{
    if (count <= 0)
        return;
    const std::u16string inserted = Breaks(count, m_indentDisabled ? std::u16string() : indent);
    if (!insideStart)
    {
        if (RunText* own = AsRunText(run); own && !IsProtectedText(run))
        {
            std::u16string t(own->GetTextView());
            t.erase(TrailingIndentStart(t));
            ReplaceRunText(own, t + inserted);
            return;
        }
    }
    Run* following = insideStart ? Run::GetFirstChild(run) : Run::GetNextSibling(run);
    if (RunText* text = AsRunText(following);
        text && !IsProtectedText(following) && (IsNew(following) || m_cssMode || InRange(following)))
    {
        std::u16string t(text->GetTextView());
        std::size_t lead = LeadingWhite(t);
        if (std::u16string_view(t.data(), lead).find(u'\n') == std::u16string_view::npos)
            t.replace(0, lead, inserted);
        else
            t.insert(0, std::u16string(static_cast<std::size_t>(count), u'\n'));
        ReplaceRunText(text, t);
        return;
    }
    if (!insideStart && run == m_range.end.run)
        return;
    RunText* fresh = NewWhiteRun(inserted);
    if (!fresh)
        return;
    if (insideStart)
        RunList::InsertFirstChild(static_cast<RunList*>(run), fresh);
    else
        Run::InsertAfter(fresh, run);
}

// ---- preparation and execution -------------------------------------------------------------

void ReformatSource::PreparePass(const RunRange& range)
{
    for (const Event& e : CollectEvents(range))
    {
        Run* run = e.run;
        if (IsRoot(run))
            continue;
        if (!e.leaving)
        {
            std::uint8_t flags = GetRunFormatFlags(run);
            flags &= static_cast<std::uint8_t>(~(kFormatForce | kFormatWhiteSpaceDirty));
            if (m_useMinMax)
                flags |= kFormatUseMinMax;
            flags |= kFormatExisted;
            SetRunFormatFlags(run, flags);

            LineContext line;
            MeasureLineBefore(run, line);
            const int indentColumns = ComputeIndentColumns(run).second;
            Run* parent = Run::GetParent(run);
            int parentExcess = 0;
            if (parent && !IsRoot(parent))
                parentExcess =
                    std::max(0, Columns(OwnLineIndent(*this, parent)) - ComputeIndentColumns(parent).second);
            int delta = 0;
            if ((line.lineBreaks > 0 || line.startOfDocument) && line.indentColumn >= indentColumns)
                delta = std::max(0, line.indentColumn - indentColumns - parentExcess);
            SetRunMark(run, kMarkIndentDelta, Clamp16(delta));

            // A run short of line breaks records a negative surplus: not recorded.
            const int surplus = line.lineBreaks - GetBreakBounds(run).first;
            SetRunMark(run, kMarkBreakSurplus, Clamp16(surplus));
            if (!m_keepSavedSurplus)
                SetRunMark(run, kMarkBreakSurplusSaved, Clamp16(surplus));
            if (const RunText* text = AsRunText(run))
                m_recordedNonWhite[run] = text->CountNonWhite();
        }
        else if (run->IsTagRun())
        {
            LineContext endLine;
            MeasureWhiteBackward({run, Cursor::kInsideEnd}, endLine);
            int delta = 0;
            if (endLine.lineBreaks > 0)
            {
                const int indentColumns = ComputeIndentColumns(run).second;
                Run* parent = Run::GetParent(run);
                int parentExcess = 0;
                if (parent && !IsRoot(parent))
                    parentExcess = std::max(0, Columns(OwnLineIndent(*this, parent)) -
                                                   ComputeIndentColumns(parent).second);
                delta = std::max(0, endLine.indentColumn - indentColumns - parentExcess);
            }
            SetEndTagMark(run, kMarkIndentDelta, Clamp16(delta));
            const int surplus = endLine.lineBreaks - GetEndTagBounds(run).first;
            SetEndTagMark(run, kMarkBreakSurplus, Clamp16(surplus));
            if (!m_keepSavedSurplus)
                SetEndTagMark(run, kMarkBreakSurplusSaved, Clamp16(surplus));
        }
    }
}

void ReformatSource::ForgetFormats()
{
    m_lineIndentCache.clear();
    m_formatCache.clear();
    m_levelCache.clear();
}

HRESULT ReformatSource::Execute()
{
    m_caretMoved = false;
    ForgetFormats();
    if (!m_ready)
        return E_FAIL;
    if (GetHeuristicVersion() != 3)
    {
        ExecuteLegacy();
        if (m_cssMode)
            FormatCss(m_range);
        m_wholeDocument = false;
        return S_OK;
    }
    RunRange range = m_range;
    if (m_typingMode)
    {
        ClearFormatCache(range);
        Decide(range.start.run, true, kBoundary, 0);
        if (range.end.run != range.start.run)
            Decide(range.end.run, !range.end.run->IsListRun(), kBoundary,
                   range.end.run->IsListRun() ? -1 : 0);
        WrapText(range);
        return S_OK;
    }
    if (range.IsCollapsed())
    {
        ClearFormatCache(range);
        Decide(range.start.run, true, kBoundary, 0);
        return S_OK;
    }
    ClearFormatCache(range);
    CollapseWhiteSpaceOnEdges(range);
    AddLineBreaks(range, kInsideRange);
    DeleteEmptyTextRuns(m_range);
    BoundaryRuns();
    IndentInnerContent(m_range);
    DeleteEmptyTextRuns(m_range);
    if (!m_cssMode)
    {
        // The whole parent of the start: runs around the edit lose what it made surplus.
        Run* start = m_range.start.run;
        Run* parent = start ? Run::GetParent(start) : nullptr;
        RunRange around = !parent          ? ContentRange(start)
                          : IsRoot(parent) ? ContentRange(parent)
                                           : WholeRunRange(parent);
        RebalanceWhiteSpace(around);
        DeleteEmptyTextRuns(around);
    }
    if (m_cssMode)
        FormatCss(m_range);
    m_wholeDocument = false;
    return S_OK;
}

// ---- the document operation ------------------------------------------------------------------

namespace
{
int LineEndModeOf(std::u16string_view text, int fallback)
{
    std::size_t i = text.find_first_of(u"\r\n");
    if (i == std::u16string_view::npos)
        return fallback == 10 || fallback == 13 ? fallback : 3338;
    if (text[i] == u'\n')
        return 10;
    return i + 1 < text.size() && text[i + 1] == u'\n' ? 3338 : 13;
}

// Attribute values are written as they were typed: the reformatter never changes markup.
class StWriteAttributesAsTyped
{
public:
    StWriteAttributesAsTyped() : m_saved(GetHTMLGeneratorServices())
    {
        HTMLGeneratorServices services = m_saved;
        services.preference = [inner = m_saved.preference](const char16_t* section, const char16_t* key,
                                                           int def) {
            if (std::u16string_view(key) == u"Encode Entities in Attribute Values")
                return 0;
            return inner ? inner(section, key, def) : def;
        };
        SetHTMLGeneratorServices(std::move(services));
    }
    ~StWriteAttributesAsTyped() { SetHTMLGeneratorServices(m_saved); }
    StWriteAttributesAsTyped(const StWriteAttributesAsTyped&) = delete;
    StWriteAttributesAsTyped& operator=(const StWriteAttributesAsTyped&) = delete;

private:
    HTMLGeneratorServices m_saved;
};

std::u16string WriteTree(RunList* root, int lineEndMode)
{
    StWriteAttributesAsTyped asTyped;
    EntityCodec codec(65001);
    HTMLGenerator gen(&TagInfoTable::DocumentTable(), &codec, nullptr, lineEndMode, true, false);
    CString out;
    gen.GenerateRangeToString(out, ContentRange(root), 0);
    return std::u16string(out.GetString());
}
} // namespace

HRESULT ApplySourceFormatting(KernoDoc& doc, const RunRange* range, IHTMLFormatProfile& profile,
                              const DocTypeContext* context)
{
    std::u16string source;
    doc.GenerateSource(source);
    RunList* root = doc.GetRoot();
    if (!root)
        return E_FAIL;
    int preferred = 3338;
    profile.GetLineBreakType(preferred);
    // Lines keep the ends the page already uses; only a page without any takes the preference.
    const int lineEndMode = LineEndModeOf(source, preferred);
    // Formatting rewrites the page from its tree: a page whose tree does not write back as its
    // source would change outside the white space.
    if (WriteTree(root, lineEndMode) != source)
        return E_FAIL;

    RunRange target = range ? *range : ContentRange(root);
    if (target.kind == 0)
        target.kind = 2;
    ReformatSource reformatter(&TagInfoTable::DocumentTable(), doc.GetRunFactory(), root, &profile, context);
    reformatter.PrepareRange(target);
    // The command formats every element of the range, not only new ones; the recorded marks
    // keep the user's extra blank lines and indentation.
    RunRange prepared;
    reformatter.SetRange(target, true, context);
    reformatter.GetAffectedRange(prepared);
    for (const Event& e : CollectEvents(prepared))
        if (!e.run->IsTextRun() && !e.leaving)
            AddFlags(e.run, kFormatForce);
    if (FAILED(reformatter.Init()))
        return E_FAIL;
    reformatter.Execute();

    const std::u16string next = WriteTree(root, lineEndMode);
    if (next == source)
        return S_FALSE;
    doc.ReplaceSourceText(next.data(), next.size(), DocEditType::kReformatSource, FALSE);
    return S_OK;
}
