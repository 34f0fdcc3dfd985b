#pragma once
// The STYLE element of a page that takes rules made for this page only: an existing one in
// the head when there is a suitable one, otherwise a new one prepared with an empty sheet
// and written into the page when its first rule is committed. A prepared sheet hangs in the
// page's root style folder like the sheet of any STYLE element, so that rules made in it are
// found and styled before the element is written.

#include "runmodel/RunPosition.h"

#include <memory>
#include <string>
#include <string_view>
#include <vector>

namespace css
{
class StyleSheet;
}
class ElementSourceEdit;
class IStyleDocument;
class KernoDoc;

class PageStyleSheetHolder
{
public:
    PageStyleSheetHolder(KernoDoc& document, IStyleDocument& styles);
    ~PageStyleSheetHolder();
    PageStyleSheetHolder(const PageStyleSheetHolder&) = delete;
    PageStyleSheetHolder& operator=(const PageStyleSheetHolder&) = delete;

    // How the text of a new element is wrapped ("Wrap Script Tags", or its XHTML twin, of
    // "HTML Preferences"): 0 none, 1 an HTML comment, 2 a CDATA section.
    void SetWrapKind(int kind) { m_wrapKind = kind; }
    int GetWrapKind() const { return m_wrapKind; }

    // The chosen sheet (not a new reference), or null when no place in the page may take one.
    css::StyleSheet* GetOrCreatePageStyleSheet(bool recheckHeld, bool requireDocumentMedium,
                                               std::u16string_view mediaText, const RunPosition* insertAt);
    // Writes the prepared element into the page as one edit; false when none is prepared.
    bool InsertPageStyleElement(int editType = 246);
    // The same as part of a larger edit: the element's text joins `edit`.
    bool AddPageStyleElementTo(ElementSourceEdit& edit);
    // As InsertPageStyleElement, but a prepared sheet that stayed empty is discarded instead.
    bool CommitPageStyleElement(int editType = 246);
    // The same as part of a larger edit.
    bool CommitPageStyleElementTo(ElementSourceEdit& edit);
    // Whether `sheet` is the sheet of the element prepared here.
    bool IsPreparedSheet(const css::StyleSheet* sheet) const
    {
        return m_prepared && sheet && sheet == m_sheet;
    }
    void DiscardPreparedElement();
    // The prepared sheet with a new reference, or null.
    css::StyleSheet* GetPreparedSheet();
    bool HasPreparedElement() const { return m_prepared != nullptr; }
    // Drops the sheet when it is the held one.
    bool ForgetSheet(const css::StyleSheet* sheet);

    // The text a new element's sheet starts with.
    std::u16string GetWrapperText() const;

    // The holder of this document that prepared `sheet`, or null.
    static PageStyleSheetHolder* FindPreparingHolder(const KernoDoc& document, const css::StyleSheet* sheet);

    class PreparedRun;

private:
    void dropSheet();
    Run* findHeldRun(int* count);
    bool isEmptyPreparedSheet() const;
    // Hangs the prepared sheet in the root folder unless it hangs there already.
    void attachPreparedSheet();
    // Takes the sheets of earlier prepared elements out of the root folder.
    void detachPreparedSheets();

    KernoDoc& m_document;
    IStyleDocument& m_styles;
    css::StyleSheet* m_sheet = nullptr; // one reference
    struct Prepared;
    std::unique_ptr<Prepared> m_prepared;
    // What the root folder knows prepared elements by: the current one and those whose
    // folders the root may still hold (written or discarded, until the next preparation).
    std::vector<std::unique_ptr<PreparedRun>> m_preparedRuns;
    int m_wrapKind = 0;
};

// A place for a new STYLE element: `place` when it lies in the page and may be edited, else
// before the first LINK or STYLE element, else (with `allowFallback`) the end of the HEAD.
bool FindStyleInsertionRange(KernoDoc& document, RunPosition& place, bool allowFallback);
// The conditional-comment directive that opens around the run, or null.
Run* IsInsideConditionalComment(const Run* run);
// Whether the media of a STYLE element's sheet are `text` (without regard to case); a sheet
// without media matches only the empty text.
bool SheetMediaEquals(const Run* styleRun, std::u16string_view text);
bool SheetMatchesDocumentMedium(const Run* styleRun, IStyleDocument& styles);
// Writes the text of a STYLE element's sheet, as it stands now, back as the element's content
// within `edit` (only the stretch that changed); a sheet prepared for a new element brings the
// element in. False when no STYLE element of the page, written or prepared, holds the sheet.
bool AddStyleElementSheetTo(ElementSourceEdit& edit, const css::StyleSheet* sheet);
// The same for the sheet of one STYLE run.
bool AddStyleElementSheetTo(ElementSourceEdit& edit, Run* styleRun);
