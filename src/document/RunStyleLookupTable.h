#pragma once
// The style lookup table of a page's runs: the cascade of each run, asked by the run itself,
// with its answers cached per run; it hands the runs their style data and hears when it goes.

#include "css/StyleLookupTable.h"
#include "runmodel/Run.h"

#include <memory>

class IStyleDocument;
class RunList;
class StyleDeferredState;
class StylePropertyValues;
class StylePropertyValuesInEffect;
struct RunPosition;
struct RunRange;

class RunStyleLookupTable : public css::StyleLookupTable, public RunStyleDataHost
{
public:
    explicit RunStyleLookupTable(IStyleDocument* document);
    ~RunStyleLookupTable() override;

    IStyleDocument* GetStyleDocument() const { return m_styleDocument; }

    // The cascade of a run as a new reference, or null when no style applies.
    css::StyleSet* GetStyleSetForRun(const Run* run, uint32_t flags);
    css::StyleSet* GetStyleSetWithPseudoElements(const Run* run, uint32_t flags);
    // The sets of the list run holding the position and all its ancestors, outermost first;
    // text-align does not pass into a TABLE.
    css::StyleSet* GetAncestorStyleSet(const RunPosition& position, uint32_t flags);
    css::StyleSet* GetAncestorStyleSet(Run* list, uint32_t flags);
    using css::StyleLookupTable::GetStyleSetForRun;
    using css::StyleLookupTable::GetStyleSetWithPseudoElements;

    // Gives one run the style data it should have (none, inline, sheet or link).
    void AttachStyleRunData(Run* run);
    // The inline part alone, for the rescan of STYLE attributes.
    void AttachInlineStyleData(Run* run);
    // Every run of the list: STYLE, LINK and styled elements, conditional comments in HEAD.
    void ScanStyleRuns(RunList* list);
    void RescanInlineStyles(RunList* list);
    void RescanInlineStyles(const RunRange& range);
    // The walk of the rescan alone: each element's inline data, nothing else.
    void WalkInlineStyleRuns(const RunRange& range);
    void WalkInlineStyleRuns(RunList* list);
    using css::StyleLookupTable::RescanInlineStyles;

    // Styles of a selection: the representative set and the mixed properties of its parts.
    void CollectSelectionStyles(const RunRange& range, StylePropertyValues& values, uint32_t flags);
    // Folds the caret's deferred formatting into the values (collapsed ranges only).
    void ApplyDeferredFormatting(const RunRange& range, const StyleDeferredState& state,
                                 StylePropertyValues& values);
    void ReleaseSelectionStyles(StylePropertyValues& values);
    // Marks mixed every property that a declaration of B gives a different text from A's winner.
    static void MarkSelectionDifferences(const css::StyleSet& a, const css::StyleSet& b,
                                         StylePropertyValues& values);
    // Which declarations of the element's cascade, and its ancestors', are in effect.
    std::unique_ptr<StylePropertyValuesInEffect> ComputeValuesInEffect(const RunPosition& position,
                                                                       Run* selectedRun,
                                                                       bool includeAncestors,
                                                                       uint32_t pseudoFlags, uint32_t flags);

    // The run data tells the table.
    void StyleSheetsChanged() override;
    void RunStylesChanged(Run* run) override;

    // What the run data holds on to: cleared when the table goes.
    const std::shared_ptr<RunStyleLookupTable*>& GetLifeToken() const { return m_life; }

private:
    IStyleDocument* m_styleDocument;
    std::shared_ptr<RunStyleLookupTable*> m_life;
};
