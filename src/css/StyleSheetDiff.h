#pragma once

#include <cstdint>
#include <set>
#include <string_view>
#include <vector>

namespace css
{

class StyleSheet;
class StyleSheetElement;
class FullSelector;

enum StyleChangeLevel : int32_t
{
    SCL_NOT_GRADED = 0,
    SCL_NONE = 1,
    SCL_RESTYLE = 2,
    SCL_RELAYOUT = 3,
    SCL_EVERYTHING = 5,
};

// The rendering medium that change grading checks media against ("screen" at start).
void SetCurrentRenderingMedium(std::u16string_view medium);

// What changed between two versions of a style sheet, and how much of the page that touches.
class StyleChangeSet
{
public:
    StyleChangeSet() = default;
    explicit StyleChangeSet(int32_t level);
    ~StyleChangeSet();
    StyleChangeSet(const StyleChangeSet&) = delete;
    StyleChangeSet& operator=(const StyleChangeSet&) = delete;

    int32_t GetLevel();
    bool HasRestyleSelectors();
    bool HasLayoutSelectors();
    bool NeedsRestyle();
    bool IsEverything();
    const std::vector<FullSelector*>& GetRestyleSelectors()
    {
        grade();
        return m_restyle;
    }
    const std::vector<FullSelector*>& GetLayoutSelectors()
    {
        grade();
        return m_layout;
    }
    size_t GetChangeCount() const { return m_changes.size(); }

    // Used by the comparison.
    void Record(StyleSheetElement* element, int32_t kind);
    void ClearGraded() { m_graded = false; }
    bool IsCompared() const { return m_compared; }

private:
    struct Change
    {
        StyleSheetElement* element;
        int32_t kind; // 1 added or altered, 2 gone
        int32_t grade;
    };
    void grade();
    void setEverything();
    void addSelectors(StyleSheetElement* element, std::vector<FullSelector*>& list);

    bool m_compared = false;
    bool m_graded = false;
    bool m_everything = false;
    int32_t m_level = SCL_NOT_GRADED;
    std::vector<FullSelector*> m_restyle;
    std::vector<FullSelector*> m_layout;
    std::set<StyleSheet*> m_sheets; // one reference each
    std::vector<Change> m_changes;

    friend class StyleSheetDiff;
};

// Pairs the elements of an old and a new version of one sheet and records the rest.
class StyleSheetDiff
{
public:
    StyleSheetDiff(StyleSheet* oldSheet, StyleSheet* newSheet);

    bool IsChanged();
    bool Compare(StyleChangeSet& changes);

private:
    struct Entry
    {
        StyleSheetElement* element;
        int32_t code;
        int32_t match; // partner index, -1 while unmatched
        int32_t firstOffset;
        int32_t lastOffset;
    };
    void enter(StyleSheet* sheet, std::vector<Entry>& entries, std::vector<uint8_t>& counts, bool offsets);
    void match();
    void link(size_t oldIndex, size_t newIndex);
    bool inPlace() const;

    StyleSheet* m_old;
    StyleSheet* m_new;
    std::vector<Entry> m_oldEntries;
    std::vector<Entry> m_newEntries;
    std::vector<uint8_t> m_oldCounts;
    std::vector<uint8_t> m_newCounts;
};

} // namespace css
