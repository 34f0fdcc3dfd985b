#pragma once
// Per-document overrides that show elements the page's styles hide (not displayed, or with
// clipped overflow) without touching the page's source: a private style sheet, registered under
// a resource URL of its own, holds a pair of rules for each element shown anyway. This is the
// sheet and its bookkeeping; the design view finds the element, supplies its cached style word
// and refreshes the views after a change.

#include "mfc/CString.h"

#include <cstdint>

class Run;

class ElementViewManager
{
public:
    enum ViewState
    {
        kViewNormal = 0,
        kViewHidden = 1,
        kViewFull = 2,
    };

    ElementViewManager() = default;
    ElementViewManager(const ElementViewManager&) = delete;
    ElementViewManager& operator=(const ElementViewManager&) = delete;

    // "lxres://element_view_manager_<n>.css", n from a process-wide count made on first call.
    const CString& GetSheetURL();
    const CString& GetSheetText() const { return m_sheetText; }

    // "#id", else ".first-class", else the tag's output name.
    static void GetSelector(const Run* run, CString& out);
    // Whether the sheet has a rule for the selector (letter case ignored).
    bool HasOverride(const CString& selector) const;
    // The view state of a tag run from its cached style word (null when the run has none).
    int GetElementState(const Run* run, const std::uint32_t* styleWord) const;

    // Changes the override of an element found in the given state: kind 2 (full) on a hidden
    // element adds its rules, kind 1 (hidden) on a fully shown one removes them. True when the
    // sheet changed, so that the views must be refreshed.
    bool SetElementView(const Run* element, int state, int kind);
    // Removes every override; true when the views must be refreshed (something was removed,
    // or force is set).
    bool ResetAll(bool force);

private:
    CString m_sheetURL;
    CString m_sheetText;
};
