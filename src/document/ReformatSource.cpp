#include "document/ReformatSource.h"

#include "css/StyleParser.h"
#include "css/StyleSheetElement.h"
#include "document/DocumentEditTypes.h"
#include "document/KernoDoc.h"
#include "mfc/CString.h"
#include "runmodel/BlankDocumentProfile.h"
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

namespace
{
ReformatPreferences g_preferences;
int g_heuristicVersion = 3;

// Tag information bits whose content is written as it stands.
constexpr std::uint32_t kUnformattedContent = 0x3800;
constexpr int kFlagShift = 24;

bool IsWhite(char16_t c)
{
    return c == u' ' || c == u'\t' || c == u'\r' || c == u'\n';
}

bool IsIndentChar(char16_t c)
{
    return c == u' ' || c == u'\t';
}

int CountLineFeeds(std::u16string_view text)
{
    return static_cast<int>(std::count(text.begin(), text.end(), u'\n'));
}

bool IsRoot(const Run* run)
{
    return run && !Run::GetParent(run);
}

bool OmitsStart(const Run* run)
{
    return run->m_kind == kRunList || run->HasProperty(attrid::OMIT_START_TAG);
}

bool OmitsEnd(const Run* run)
{
    return run->m_kind == kRunList || run->HasProperty(attrid::OMIT_END_TAG);
}

// Entity and other protected text kinds are written as they stand.
bool IsProtectedText(const Run* run)
{
    return run->IsTextRun() && run->m_tagId > kTextWhiteSpace;
}

bool IsBlankText(const Run* run)
{
    const RunText* text = AsRunText(run);
    if (!text || IsProtectedText(run))
        return false;
    for (char16_t c : text->GetTextView())
        if (!IsWhite(c))
            return false;
    return true;
}

Run* PrevNonBlank(const Run* run)
{
    Run* r = Run::GetPrevSibling(run);
    while (r && IsBlankText(r))
        r = Run::GetPrevSibling(r);
    return r;
}

Run* NextNonBlank(const Run* run)
{
    Run* r = Run::GetNextSibling(run);
    while (r && IsBlankText(r))
        r = Run::GetNextSibling(r);
    return r;
}

struct Event
{
    Run* run;
    bool leaving;
};

class EventCollector : public OneMethodRunScanner
{
public:
    int ScanRun(RunScanner*, Run* run, int, int phase, void*) override
    {
        events.push_back({run, phase == 1});
        return kWalkContinue;
    }
    std::vector<Event> events;
};

std::vector<Event> CollectEvents(const RunRange& range)
{
    EventCollector collector;
    RunRange r = range;
    if (r.kind == 0)
        r.kind = 2;
    collector.Walk(r);
    return std::move(collector.events);
}

std::int16_t Clamp16(int value)
{
    return static_cast<std::int16_t>(std::clamp(value, -32768, 32767));
}

// Leading white space of a text, and its trailing white space.
std::size_t LeadingWhite(std::u16string_view text)
{
    std::size_t i = 0;
    while (i < text.size() && IsWhite(text[i]))
        ++i;
    return i;
}

std::size_t TrailingWhiteStart(std::u16string_view text)
{
    std::size_t i = text.size();
    while (i > 0 && IsWhite(text[i - 1]))
        --i;
    return i;
}

// Spaces and tabs at the end of a text, after its last line feed or other character: they
// would end up at the end of a line once a line break follows them.
std::size_t TrailingIndentStart(std::u16string_view text)
{
    std::size_t i = text.size();
    while (i > 0 && IsIndentChar(text[i - 1]))
        --i;
    return i;
}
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

namespace
{
void AddFlags(Run* run, std::uint8_t flags)
{
    SetRunFormatFlags(run, GetRunFormatFlags(run) | flags);
}
void RemoveFlags(Run* run, std::uint8_t flags)
{
    SetRunFormatFlags(run, GetRunFormatFlags(run) & static_cast<std::uint8_t>(~flags));
}
bool HasFlag(const Run* run, std::uint8_t flag)
{
    return (GetRunFormatFlags(run) & flag) != 0;
}
bool IsNew(const Run* run)
{
    return !HasFlag(run, kFormatExisted);
}
bool IsNewOrDirty(const Run* run)
{
    return IsNew(run) || HasFlag(run, kFormatWhiteSpaceDirty);
}
} // namespace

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

// A point between the stretches of source a tree writes: before or after a run, or just inside
// the start or the end of a list run.
struct ReformatSource::Cursor
{
    enum Where
    {
        kBefore,
        kAfter,
        kInsideStart,
        kInsideEnd,
    };
    Run* run = nullptr;
    Where where = kBefore;
};

namespace
{
using Cursor = ReformatSource::Cursor;

struct Piece
{
    enum Kind
    {
        kNothing, // an omitted tag writes nothing
        kText,
        kMarkup,
    };
    Kind kind = kNothing;
    Run* run = nullptr;
    bool startTag = false;
};

Piece StartTagPiece(Run* run)
{
    return {OmitsStart(run) ? Piece::kNothing : Piece::kMarkup, run, true};
}

Piece EndTagPiece(Run* run)
{
    return {OmitsEnd(run) ? Piece::kNothing : Piece::kMarkup, run, false};
}

Piece LeafPiece(Run* run)
{
    return {run->IsTextRun() ? Piece::kText : Piece::kMarkup, run, false};
}

bool StepBack(Cursor& c, Piece& p)
{
    p = {};
    switch (c.where)
    {
    case Cursor::kBefore:
        if (Run* prev = Run::GetPrevSibling(c.run))
        {
            c = {prev, Cursor::kAfter};
            return true;
        }
        if (Run* parent = Run::GetParent(c.run))
        {
            p = StartTagPiece(parent);
            c = {parent, Cursor::kBefore};
            return true;
        }
        return false;
    case Cursor::kAfter:
        if (c.run->IsListRun())
        {
            p = EndTagPiece(c.run);
            c.where = Cursor::kInsideEnd;
        }
        else
        {
            p = LeafPiece(c.run);
            c.where = Cursor::kBefore;
        }
        return true;
    case Cursor::kInsideEnd:
        if (Run* last = Run::GetLastChild(c.run))
        {
            c = {last, Cursor::kAfter};
            return true;
        }
        p = StartTagPiece(c.run);
        c.where = Cursor::kBefore;
        return true;
    case Cursor::kInsideStart:
        p = StartTagPiece(c.run);
        c.where = Cursor::kBefore;
        return true;
    }
    return false;
}

bool StepForward(Cursor& c, Piece& p)
{
    p = {};
    switch (c.where)
    {
    case Cursor::kBefore:
        if (c.run->IsListRun())
        {
            p = StartTagPiece(c.run);
            c.where = Cursor::kInsideStart;
        }
        else
        {
            p = LeafPiece(c.run);
            c.where = Cursor::kAfter;
        }
        return true;
    case Cursor::kInsideStart:
        if (Run* first = Run::GetFirstChild(c.run))
        {
            c = {first, Cursor::kBefore};
            return true;
        }
        p = EndTagPiece(c.run);
        c.where = Cursor::kAfter;
        return true;
    case Cursor::kAfter:
        if (Run* next = Run::GetNextSibling(c.run))
        {
            c = {next, Cursor::kBefore};
            return true;
        }
        if (Run* parent = Run::GetParent(c.run))
        {
            p = EndTagPiece(parent);
            c = {parent, Cursor::kAfter};
            return true;
        }
        return false;
    case Cursor::kInsideEnd:
        p = EndTagPiece(c.run);
        c.where = Cursor::kAfter;
        return true;
    }
    return false;
}

std::u16string_view TextOf(const Run* run)
{
    const RunText* text = AsRunText(run);
    return text ? text->GetTextView() : std::u16string_view();
}
} // namespace

// The start of the line a point lies on: its indentation and the start tags passed on the
// way back to it.
struct ReformatSource::LineStart
{
    std::u16string indent;
};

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
    // The older single-walk formatter is not kept: every version prepares as version 3.
    if (!m_ready || m_typingMode)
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

namespace
{
std::u16string Breaks(int count, const std::u16string& indent)
{
    return std::u16string(static_cast<std::size_t>(std::max(count, 0)), u'\n') + indent;
}
} // namespace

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

// ---- indentation of new lines -------------------------------------------------------------

namespace
{
// The indentation of the lines inside a list: the list's own line plus its units. A list
// whose start tag is omitted stands on its parent's lines.
std::u16string ContentIndent(ReformatSource& rf, Run* list, int depth = 0)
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
} // namespace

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
