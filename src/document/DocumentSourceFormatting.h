#pragma once
// Source formatting while editing: a document's own reformatter notes the ranges that
// edits are about to change and formats them when the edit bracket closes, so design
// edits leave formatted source without an explicit command. The edit bracket drives it
// through the calls below; the document answers its tree and change notices.

#include "document/ReformatSource.h"
#include "runmodel/RunPosition.h"

#include <functional>
#include <memory>

// Marks every run of a range as existing (and as using the profile's minimum and maximum
// line breaks when asked): runs read from a file, or left by edits that are not formatted,
// keep their layout.
void MarkRunsExisted(const RunRange& range, bool useMinMax);

class DocumentSourceFormatting
{
public:
    // What the document does around a formatting step; each may be left empty.
    struct Notices
    {
        std::function<void(const RunRange&)> willChangeRange; // as ET_REFORMAT_SOURCE
        std::function<void(const RunRange&)> didChangeRange;
        std::function<void()> setModified;
    };

    // A null reformatter makes every operation do nothing.
    explicit DocumentSourceFormatting(std::unique_ptr<ReformatSource> reformatter, Notices notices = {});
    ~DocumentSourceFormatting();

    ReformatSource* GetReformatter() { return m_reformatter.get(); }

    // ---- document operations ---------------------------------------------------------
    void RefreshSourceFormatting(const RunRange& range);
    void EndSourceFormattingRefresh();
    void BeginDeferFormatting() { ++m_deferCount; }
    void EndDeferFormatting()
    {
        if (m_deferCount > 0)
            --m_deferCount;
    }
    int GetDeferCount() const { return m_deferCount; }
    BOOL SetCssFormatMode(BOOL on);
    BOOL GetCssFormatMode() const;
    // While set, noted ranges are only marked as existing.
    void SetSuppressFormatting(bool on) { m_suppress = on; }

    // ---- the edit bracket ------------------------------------------------------------
    // At the start of every edit: typing mode for typing (and for backspace and delete
    // inside a text run when the range stays below the root), the minimum/maximum rule for
    // the outermost edit only, and whether the outermost edit is itself a reformatting.
    void OnBeginEdit(int editType, bool outermost, bool insideTextRun, bool rangeReachesRoot);
    void OnEndEdit();
    // The will-change note of an edit of `currentEditType` inside an outermost edit of
    // `outerEditType`.
    void NoteEditedRange(const RunRange& range, int currentEditType, int outerEditType);
    // The after-change step: formats what was noted and replaces `selection` with the
    // result (the whole content of `root` when the result is incomplete). True when it ran.
    bool FormatPendingRange(RunRange& selection, bool reformat, bool direct, RunList* root,
                            const DocTypeContext* context);

private:
    std::unique_ptr<ReformatSource> m_reformatter;
    Notices m_notices;
    int m_deferCount = 0;
    bool m_suppress = false;
};
