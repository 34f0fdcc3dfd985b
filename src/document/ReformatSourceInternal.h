#pragma once
// Shared by the files of the source reformatter: small helpers over runs and the walk over
// the source a run tree writes.

#include "document/ReformatSource.h"
#include "runmodel/Run.h"
#include "runmodel/RunModelIds.h"
#include "runmodel/RunScanner.h"
#include "runmodel/TagIds.h"

#include <algorithm>
#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

namespace reformat_internal
{

// Tag information bits whose content is written as it stands.
inline constexpr std::uint32_t kUnformattedContent = 0x3800;
inline constexpr int kFlagShift = 24;

inline bool IsWhite(char16_t c)
{
    return c == u' ' || c == u'\t' || c == u'\r' || c == u'\n';
}

inline bool IsIndentChar(char16_t c)
{
    return c == u' ' || c == u'\t';
}

inline int CountLineFeeds(std::u16string_view text)
{
    return static_cast<int>(std::count(text.begin(), text.end(), u'\n'));
}

inline bool IsRoot(const Run* run)
{
    return run && !Run::GetParent(run);
}

inline bool OmitsStart(const Run* run)
{
    return run->m_kind == kRunList || run->HasProperty(attrid::OMIT_START_TAG);
}

inline bool OmitsEnd(const Run* run)
{
    return run->m_kind == kRunList || run->HasProperty(attrid::OMIT_END_TAG);
}

// Entity and other protected text kinds are written as they stand.
inline bool IsProtectedText(const Run* run)
{
    return run->IsTextRun() && run->m_tagId > kTextWhiteSpace;
}

inline bool IsBlankText(const Run* run)
{
    const RunText* text = AsRunText(run);
    if (!text || IsProtectedText(run))
        return false;
    for (char16_t c : text->GetTextView())
        if (!IsWhite(c))
            return false;
    return true;
}

inline Run* PrevNonBlank(const Run* run)
{
    Run* r = Run::GetPrevSibling(run);
    while (r && IsBlankText(r))
        r = Run::GetPrevSibling(r);
    return r;
}

inline Run* NextNonBlank(const Run* run)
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

inline std::vector<Event> CollectEvents(const RunRange& range)
{
    EventCollector collector;
    RunRange r = range;
    if (r.kind == 0)
        r.kind = 2;
    collector.Walk(r);
    return std::move(collector.events);
}

inline std::int16_t Clamp16(int value)
{
    return static_cast<std::int16_t>(std::clamp(value, -32768, 32767));
}

// Leading white space of a text, and its trailing white space.
inline std::size_t LeadingWhite(std::u16string_view text)
{
    std::size_t i = 0;
    while (i < text.size() && IsWhite(text[i]))
        ++i;
    return i;
}

inline std::size_t TrailingWhiteStart(std::u16string_view text)
{
    std::size_t i = text.size();
    while (i > 0 && IsWhite(text[i - 1]))
        --i;
    return i;
}

// Spaces and tabs at the end of a text, after its last line feed or other character: they
// would end up at the end of a line once a line break follows them.
inline std::size_t TrailingIndentStart(std::u16string_view text)
{
    std::size_t i = text.size();
    while (i > 0 && IsIndentChar(text[i - 1]))
        --i;
    return i;
}

inline void AddFlags(Run* run, std::uint8_t flags)
{
    SetRunFormatFlags(run, GetRunFormatFlags(run) | flags);
}
inline void RemoveFlags(Run* run, std::uint8_t flags)
{
    SetRunFormatFlags(run, GetRunFormatFlags(run) & static_cast<std::uint8_t>(~flags));
}
inline bool HasFlag(const Run* run, std::uint8_t flag)
{
    return (GetRunFormatFlags(run) & flag) != 0;
}
inline bool IsNew(const Run* run)
{
    return !HasFlag(run, kFormatExisted);
}
inline bool IsNewOrDirty(const Run* run)
{
    return IsNew(run) || HasFlag(run, kFormatWhiteSpaceDirty);
}
} // namespace reformat_internal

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

namespace reformat_internal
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

inline Piece StartTagPiece(Run* run)
{
    return {OmitsStart(run) ? Piece::kNothing : Piece::kMarkup, run, true};
}

inline Piece EndTagPiece(Run* run)
{
    return {OmitsEnd(run) ? Piece::kNothing : Piece::kMarkup, run, false};
}

inline Piece LeafPiece(Run* run)
{
    return {run->IsTextRun() ? Piece::kText : Piece::kMarkup, run, false};
}

inline bool StepBack(Cursor& c, Piece& p)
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

inline bool StepForward(Cursor& c, Piece& p)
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

inline std::u16string_view TextOf(const Run* run)
{
    const RunText* text = AsRunText(run);
    return text ? text->GetTextView() : std::u16string_view();
}

inline std::u16string Breaks(int count, const std::u16string& indent)
{
    return std::u16string(static_cast<std::size_t>(std::max(count, 0)), u'\n') + indent;
}

// The indentation of the lines inside a list, and of the line a list starts on.
std::u16string ContentIndent(ReformatSource& rf, Run* list, int depth = 0);
std::u16string OwnLineIndent(ReformatSource& rf, Run* list);
} // namespace reformat_internal

// The start of the line a point lies on: its indentation and the start tags passed on the
// way back to it.
struct ReformatSource::LineStart
{
    std::u16string indent;
};
