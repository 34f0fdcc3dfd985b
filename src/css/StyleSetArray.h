#pragma once

#include <cstddef>
#include <cstdint>
#include <map>
#include <string>
#include <string_view>
#include <vector>

namespace css
{

class FullSelector;
class StyleSet;
struct StyleSetEntry;

// A folder's rules grouped by selector: one StyleSet per distinct selector, numbered in the
// order the selectors were first met. The key indexes hold numbers as hints only; every
// look-up checks the set it lands on, so numbers left stale by a removal never mislead.
class StyleSetArray
{
public:
    StyleSetArray() = default;
    ~StyleSetArray();
    StyleSetArray(const StyleSetArray&) = delete;
    StyleSetArray& operator=(const StyleSetArray&) = delete;

    size_t GetCount() const { return m_sets.size(); }
    StyleSet* GetAt(size_t number) const { return number < m_sets.size() ? m_sets[number] : nullptr; }

    // Not 0: selectors compare case-sensitively.
    int32_t GetMatchMode() const { return m_matchMode; }
    void SetMatchMode(int32_t mode) { m_matchMode = mode; }

    void AddEntry(const StyleSetEntry& entry);
    StyleSet* FindSetForSelector(const FullSelector* selector) const;
    // The number of the set whose selector is `selectorText` in `mode`, or -1.
    int FindSetIndex(std::u16string_view selectorText, int32_t mode) const;
    // Takes a reference on the set; answers its number.
    size_t AppendSet(StyleSet* set);
    void RemoveSetAt(size_t number, bool updateIndex);
    void Clear();
    void ClearKeyIndexes();
    // Gives a duplicated class a name no set of this index uses yet.
    void MakeUniqueClassName(std::u16string& name) const;

private:
    int findIndex(const FullSelector* selector, int32_t mode) const;

    std::vector<StyleSet*> m_sets; // one reference each
    int32_t m_matchMode = 0;
    std::map<int32_t, std::vector<size_t>> m_keyIndex1;
    std::map<int32_t, std::vector<size_t>> m_keyIndex0;
};

// The word put after a duplicated class name (".box" becomes ".boxCopy", then ".boxCopy2").
inline constexpr std::u16string_view kDuplicateClassSuffix = u"Copy";

} // namespace css
