#pragma once
// The source reformatter: rewrites the white space of a run tree so the page's source
// follows the source-format profile. It only changes white space in text runs and adds or
// removes text runs of white space; tags and attributes are never touched. Existing layout
// is recorded on the runs first, so lines the user laid out keep their extra breaks and
// indentation while new or broken-up content gets the profile's.

#include "document/KernoSourceFormat.h"
#include "runmodel/RunPosition.h"
#include "win/WinTypes.h"

#include <cstdint>
#include <string>
#include <unordered_map>
#include <utility>
#include <vector>

class DocTypeContext;
class IKernoRunFactory;
class KernoDoc;
class RunList;
class TagInfoTable;

// "Source Format" and "HTML Preferences" values the reformatter reads; the preference store
// comes later in the build order, so the application copies them here.
struct ReformatPreferences
{
    bool encodeEntities = true; // "Encode Entities in Attribute Values"
    bool ignoreInCell = true;   // "Ignore In Cell"
    int heuristicVersion = 3;   // "HeuristicVersion"
};
const ReformatPreferences& GetReformatPreferences();
void SetReformatPreferences(const ReformatPreferences& preferences);
// The version read by the last reformatter made; the edit contexts ask for it.
int GetHeuristicVersion();

// The reformatter's flag byte of a run.
enum RunFormatFlags : std::uint8_t
{
    kFormatForce = 0x01,
    kFormatExisted = 0x02,
    kFormatUseMinMax = 0x04,
    kFormatWhiteSpaceDirty = 0x08,
    kFormatNoFormatCached = 0x10,
    kFormatNoFormatSelf = 0x20,
    kFormatNoFormatAncestor = 0x40,
};
std::uint8_t GetRunFormatFlags(const Run* run);
void SetRunFormatFlags(Run* run, std::uint8_t flags);

// The layout marks recorded on runs; negative means not recorded.
enum RunFormatMark
{
    kMarkIndentDelta = 0,
    kMarkBreakSurplus = 1,
    kMarkBreakSurplusSaved = 2,
};
std::int16_t GetRunMark(const Run* run, RunFormatMark mark);
void SetRunMark(Run* run, RunFormatMark mark, std::int16_t value);
// The same three for the end tag of a tag run (-1 for any other run).
std::int16_t GetEndTagMark(const Run* run, RunFormatMark mark);
void SetEndTagMark(Run* run, RunFormatMark mark, std::int16_t value);

// The white space in front of a run back to the previous non-white character.
struct LineContext
{
    std::u16string white;
    int lineBreaks = 0;
    std::u16string lineIndent; // after the last line feed
    int indentColumn = 0;
    bool startOfDocument = false;
};

class ReformatSource
{
public:
    // (minimum, maximum) line breaks.
    using Bounds = std::pair<int, int>;

    // None is owned. A null tag table uses the document table.
    ReformatSource(TagInfoTable* tags, IKernoRunFactory* factory, RunList* root, IHTMLFormatProfile* profile,
                   const DocTypeContext* context);
    ~ReformatSource();
    ReformatSource(const ReformatSource&) = delete;
    ReformatSource& operator=(const ReformatSource&) = delete;

    void ReadPreferences();
    void RefreshPreferences();

    // Records the layout of the (widened) range on its runs.
    void PrepareRange(const RunRange& range);
    // Sets the range the next Execute formats.
    void SetRange(const RunRange& range, bool widen, const DocTypeContext* context);

    HRESULT Init() const { return m_ready ? S_OK : E_FAIL; }
    HRESULT GetAffectedRange(RunRange& range) const;
    HRESULT Execute();
    HRESULT GetResultRange(RunRange& range) const;

    BYTE SetTypingMode(BYTE flag);
    BYTE GetTypingMode() const { return m_typingMode; }
    BYTE SetReformatEdit(BYTE flag);
    bool SetCssMode(bool on);
    bool GetCssMode() const { return m_cssMode; }
    void SetUseMinMax(bool on) { m_useMinMax = on; }
    bool GetUseMinMax() const { return m_useMinMax; }
    void SetKeepSavedSurplus(bool on) { m_keepSavedSurplus = on; }
    bool WasCaretMoved() const { return m_caretMoved; }
    // The older versions' edit-time state: the range was widened to the whole document, and
    // the insertion and emission modes (1 and 2 while formatting during edits).
    void SetWholeDocument(bool on) { m_wholeDocument = on; }
    void SetLegacyModes(BYTE editMode, BYTE passMode)
    {
        m_legacyEditMode = editMode;
        m_legacyPassMode = passMode;
    }

    // ---- measurement, exposed for the passes and their tests ------------------------
    RunPosition WidenStart(const RunPosition& position);
    RunPosition WidenEnd(const RunPosition& position);
    void MeasureLineBefore(Run* run, LineContext& line);
    Bounds GetBreakBounds(Run* run);
    Bounds GetAfterBounds(Run* run);
    Bounds GetEndTagBounds(Run* run);
    int BreakDeficit(Run* run);
    int EndTagBreakDeficit(Run* run);
    // (levels, columns) of indentation the run's ancestors give.
    std::pair<int, int> ComputeIndentColumns(const Run* run);
    bool IsFormattable(Run* run);
    bool IsInsideUnformatted(const Run* run);
    // Columns of leading white space: a tab reaches the next multiple of the tab size.
    int Columns(std::u16string_view white) const;
    // One level of indentation for a tag that indents its contents.
    std::u16string IndentUnits(int levels) const;

    struct Format
    {
        TagFormat record;
        int indentContents = 0;
        unsigned flags = 0;
    };
    Format GetFormat(Run* run);

    // A point between the stretches of source the tree writes, and the line it lies on.
    struct Cursor;
    struct LineStart;
    // The indentation of the line the run starts on.
    std::u16string LineIndentOf(Run* run);

private:
    enum Place
    {
        kBeforeTag = 0,
        kBeforeContents = 1,
        kAfterContents = 2,
        kAfterTag = 3,
    };
    enum DecisionMode
    {
        kInsideRange,
        kBoundary,
    };

    Bounds Pair(Run* run, Place place);
    static Bounds Combine(Bounds a, Bounds b);
    bool TagWants(Run* run, Place place);
    LineStart FindLineStart(const Cursor& from);
    void MeasureWhiteBackward(const Cursor& from, LineContext& line);
    int LeadingLineFeedsFrom(const Cursor& from);
    int TrailingLineFeedsOfContents(Run* list);
    bool OnlyWhiteBefore(Run* run);
    bool IsCell(const Run* run) const;
    void ClearFormatCache(const RunRange& range);
    void ForgetFormats();

    // Passes.
    void PreparePass(const RunRange& range);
    void CollapseWhiteSpaceOnEdges(const RunRange& range);
    void AddLineBreaks(const RunRange& range, DecisionMode mode);
    void Decide(Run* run, bool entering, DecisionMode mode, std::int64_t boundaryOffset);
    void BreaksBefore(Run* run);
    void BreaksBeforeContents(Run* run);
    void BreaksAfter(Run* run);
    void BreaksBeforeEndTag(Run* run);
    void BoundaryRuns();
    void IndentInnerContent(const RunRange& range);
    void RebalanceWhiteSpace(const RunRange& range);
    int ParentExcess(Run* run);
    bool MayChange(Run* run);
    void IndentText(const RunRange& range, const std::u16string& added);
    void DeleteEmptyTextRuns(const RunRange& range);
    void WrapText(const RunRange& range);
    void FormatCss(const RunRange& range);
    std::u16string IndentationForNewLine(Run* run);

    // The single-walk formatter of the older heuristic versions.
    class LegacyWalk;
    void ExecuteLegacy();

    // Primitives.
    void ReplaceRunText(RunText* run, const std::u16string& text);
    void InsertBreaksBefore(Run* previous, Run* run, int count, const std::u16string& indent);
    void InsertBreaksAfter(Run* run, bool insideStart, int count, const std::u16string& indent);
    RunText* NewWhiteRun(const std::u16string& text);
    bool InRange(const Run* run);
    void Normalize(RunRange& range, bool moveToSiblings);

    TagInfoTable* m_tags;
    IKernoRunFactory* m_factory;
    RunList* m_root;
    IHTMLFormatProfile* m_profile;
    const DocTypeContext* m_context;
    std::uint16_t m_libItemTagId;

    int m_indentFlags = 1;
    int m_indentSize = 2;
    int m_tabSize = 4;
    int m_lineBreakType = 0x0D0A;
    bool m_indentDisabled = false;
    bool m_encodeEntities = true;
    bool m_ignoreInCell = true;

    RunRange m_range;
    RunRange m_affected;
    RunRange m_result;
    bool m_ready = false;
    bool m_caretMoved = false;
    bool m_cssMode = false;
    BYTE m_typingMode = 0;
    BYTE m_reformatEdit = 0;
    bool m_useMinMax = true;
    bool m_keepSavedSurplus = false;
    bool m_wholeDocument = false;
    BYTE m_legacyEditMode = 0;
    BYTE m_legacyPassMode = 1;
    std::unordered_map<const Run*, std::int64_t> m_recordedNonWhite;
    std::unordered_map<const Run*, Format> m_formatCache;
    std::unordered_map<const Run*, int> m_levelCache;
    // The indentation of the line each run starts on, until the next change of white space.
    std::unordered_map<const Run*, std::u16string> m_lineIndentCache;
};

// Apply Source Formatting on a document: formats the range (the whole page when null) as
// one ET_REFORMAT_SOURCE edit that changes only the white space the profile asks to change.
// S_FALSE when nothing needed changing; E_FAIL when the page's tree does not write back
// as its source (formatting it would rewrite text outside the range).
HRESULT ApplySourceFormatting(KernoDoc& doc, const RunRange* range, IHTMLFormatProfile& profile,
                              const DocTypeContext* context = nullptr);
