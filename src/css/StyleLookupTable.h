#pragma once

#include "css/SelectorMatching.h"
#include "css/StyleSet.h"
#include "css/StyleSheetElement.h"

#include <memory>
#include <string>
#include <unordered_map>
#include <vector>

namespace css
{

class StyleSheet;
class DeclarationList;

// Indexes the rules of a document's sheets by the key selector of each of their
// selectors, so that finding the rules of an element costs its own buckets only.
class StyleLookupTable
{
public:
    enum QueryFlags : uint32_t
    {
        kInlineIfPresent = 0x1,
        kCombinators = 0x2,
        kInlineAlways = 0x4,
        kIgnorePseudoClasses = 0x10,
        kIncludeOrigin3 = 0x20,
        kNoRules = 0x40,
    };

    StyleLookupTable() = default;
    ~StyleLookupTable();
    StyleLookupTable(const StyleLookupTable&) = delete;
    StyleLookupTable& operator=(const StyleLookupTable&) = delete;

    // Sheets are added in cascade order; the table holds a reference on each.
    void AddStyleSheet(StyleSheet* sheet, int32_t origin);
    void ClearStyleSheets();
    void MarkStale() { m_stale = true; }
    void Rebuild();
    void SetCaseSensitive(bool caseSensitive);
    // The medium and view that @media rules are indexed for.
    void SetMedium(std::u16string medium, MediaViewContext view);

    // The cascade of an element (the caller releases it): matching rules by key, then the
    // element's inline style when given.
    StyleSet* GetStyleSetForRun(const StyleMatchElement& element, uint32_t flags,
                                DeclarationList* inlineStyle = nullptr);
    size_t GetIndexedSelectorCount() const { return m_indexed; }

private:
    void indexSheet(StyleSheet* sheet, int32_t origin);
    std::u16string nameKey(std::u16string_view name) const;

    struct Source
    {
        StyleSheet* sheet;
        int32_t origin;
    };
    std::vector<Source> m_sheets;
    std::unordered_map<std::u16string, std::vector<StyleSetEntry>> m_nameMap;
    std::unordered_map<std::u16string, std::vector<StyleSetEntry>> m_tagMap; // lower-cased element names, "*"
    bool m_stale = true;
    bool m_caseSensitive = false;
    std::u16string m_medium = u"screen";
    MediaViewContext m_view{};
    bool m_hasView = false;
    size_t m_indexed = 0;
};

} // namespace css
