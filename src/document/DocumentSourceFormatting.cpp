#include "document/DocumentSourceFormatting.h"

#include "editing/EditTypeTable.h"
#include "runmodel/Run.h"
#include "runmodel/RunScanner.h"

namespace
{
constexpr std::uint32_t kNeverFormatted = kEditFlagBit17;
constexpr std::uint32_t kDocumentLevel = kEditFlagBit18;
constexpr int kInternalPostprocessWhiteSpace = 44;
constexpr int kOleDragCopy = 84;
constexpr int kOleDropMove = 86;
constexpr int kOleDropPaste = 87;
constexpr int kFirstLayoutOuterType = 48;
constexpr int kLastLayoutOuterType = 221;

class ExistedMarker : public OneMethodRunScanner
{
public:
    explicit ExistedMarker(bool useMinMax) : m_add(kFormatExisted | (useMinMax ? kFormatUseMinMax : 0)) {}
    int ScanRun(RunScanner*, Run* run, int, int phase, void*) override
    {
        if (phase == 0)
            SetRunFormatFlags(run, GetRunFormatFlags(run) | m_add);
        return kWalkContinue;
    }

private:
    std::uint8_t m_add;
};

// A range from just before a tag run to just after it covers that one element.
bool CoversOneTag(const RunRange& range)
{
    return range.start.run && range.start.run == range.end.run && range.start.run->IsTagRun() &&
           range.start.offset == 0 && range.end.offset == -1;
}

RunRange StartTagOnly(const RunRange& range)
{
    RunRange r = range;
    r.end = RunPosition(range.start.run, kOffsetInsideStart);
    return r;
}
} // namespace

void MarkRunsExisted(const RunRange& range, bool useMinMax)
{
    ExistedMarker marker(useMinMax);
    RunRange r = range;
    if (r.kind == 0)
        r.kind = 2;
    marker.Walk(r);
}

DocumentSourceFormatting::DocumentSourceFormatting(std::unique_ptr<ReformatSource> reformatter,
                                                   Notices notices)
    : m_reformatter(std::move(reformatter)), m_notices(std::move(notices))
{}

DocumentSourceFormatting::~DocumentSourceFormatting() = default;

void DocumentSourceFormatting::RefreshSourceFormatting(const RunRange& range)
{
    if (!m_reformatter)
        return;
    if (m_deferCount > 0)
    {
        NoteEditedRange(range, ET_REFORMAT_SOURCE, ET_REFORMAT_SOURCE);
        return;
    }
    m_reformatter->RefreshPreferences();
    m_reformatter->SetKeepSavedSurplus(true);
}

void DocumentSourceFormatting::EndSourceFormattingRefresh()
{
    if (m_reformatter)
        m_reformatter->SetKeepSavedSurplus(false);
}

BOOL DocumentSourceFormatting::SetCssFormatMode(BOOL on)
{
    return m_reformatter ? m_reformatter->SetCssMode(on != FALSE) : FALSE;
}

BOOL DocumentSourceFormatting::GetCssFormatMode() const
{
    return m_reformatter ? m_reformatter->GetCssMode() : FALSE;
}

void DocumentSourceFormatting::OnBeginEdit(int editType, bool outermost, bool insideTextRun,
                                           bool rangeReachesRoot)
{
    if (!m_reformatter)
        return;
    const bool typing =
        editType == ET_TYPING || ((editType == ET_BACKSPACE || editType == ET_DELETE_KEY) && insideTextRun);
    m_reformatter->SetTypingMode(typing && !rangeReachesRoot ? 1 : 0);
    m_reformatter->SetUseMinMax(outermost);
    if (outermost)
        m_reformatter->SetReformatEdit((GetEditTypeFlags(editType) & kEditFlagReformat) ? 1 : 0);
}

void DocumentSourceFormatting::OnEndEdit()
{
    if (m_reformatter)
        m_reformatter->SetTypingMode(0);
}

void DocumentSourceFormatting::NoteEditedRange(const RunRange& range, int currentEditType, int outerEditType)
{
    if (!m_reformatter)
        return;
    const bool useMinMax = m_reformatter->GetUseMinMax();
    if (m_suppress)
    {
        MarkRunsExisted(range, useMinMax);
        return;
    }
    const std::uint32_t current = GetEditTypeFlags(currentEditType);
    const std::uint32_t outer = GetEditTypeFlags(outerEditType);
    const int version = GetHeuristicVersion();
    if (version == 1 || version == 3 || currentEditType == ET_REFORMAT_SOURCE)
    {
        if (current & kNeverFormatted)
        {
            MarkRunsExisted(range, useMinMax);
            return;
        }
        if (!(current & kEditFlagAttributes))
        {
            if ((outer & kDocumentLevel) &&
                !(currentEditType == outerEditType && (current & kEditFlagReformat)))
                return;
            m_reformatter->PrepareRange(range);
            return;
        }
        // Attribute and layout edits: only around a single start tag.
        if (outerEditType >= kFirstLayoutOuterType && outerEditType <= kLastLayoutOuterType)
            m_reformatter->PrepareRange(CoversOneTag(range) ? StartTagOnly(range) : range);
        return;
    }

    bool wanted =
        !(outer & kDocumentLevel) && !(current & kNeverFormatted) && !((current | outer) & kEditFlagSource);
    for (int type : {currentEditType, outerEditType})
        if (type == ET_PASTE || type == ET_EDIT_SOURCE || type == ET_UNDO || type == kOleDragCopy ||
            type == kOleDropMove || type == kOleDropPaste)
            wanted = false;
    if (!wanted && currentEditType != kInternalPostprocessWhiteSpace &&
        outerEditType != kInternalPostprocessWhiteSpace)
    {
        MarkRunsExisted(range, useMinMax);
        return;
    }
    m_reformatter->PrepareRange((current & kEditFlagAttributes) && CoversOneTag(range) ? StartTagOnly(range)
                                                                                       : range);
}

bool DocumentSourceFormatting::FormatPendingRange(RunRange& selection, bool reformat, bool direct,
                                                  RunList* root, const DocTypeContext* context)
{
    if (!m_reformatter)
        return false;
    bool ran = false;
    if (SUCCEEDED(m_reformatter->Init()) && m_deferCount == 0)
    {
        const bool collapsed = selection.IsCollapsed();
        m_reformatter->SetRange(selection, reformat, context);
        if (SUCCEEDED(m_reformatter->Init()))
        {
            RunRange affected;
            m_reformatter->GetAffectedRange(affected);
            if (m_notices.willChangeRange)
                m_notices.willChangeRange(affected);
            if (reformat)
                m_reformatter->SetWholeDocument(true);
            // The older edit-time walk is not kept: every version formats the range directly.
            (void)direct;
            m_reformatter->Execute();
            if (m_notices.setModified)
                m_notices.setModified();
            RunRange result;
            m_reformatter->GetResultRange(result);
            if (!result.start.run || !result.end.run)
                result = RunRange(root, kOffsetInsideStart, root, kOffsetInsideEnd, 2);
            if (collapsed && !result.IsCollapsed())
                result.end = result.start;
            selection = result;
            if (m_notices.didChangeRange)
                m_notices.didChangeRange(selection);
            ran = true;
        }
    }
    m_reformatter->RefreshPreferences();
    return ran;
}
