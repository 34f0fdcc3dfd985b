#include "css/StyleSetArray.h"

#include "css/StyleParser.h"
#include "css/StyleSet.h"
#include "css/StyleSheetElement.h"

#include <algorithm>

namespace css
{

StyleSetArray::~StyleSetArray()
{
    Clear();
}

void StyleSetArray::AddEntry(const StyleSetEntry& entry)
{
    if (StyleSet* found = FindSetForSelector(entry.selector))
    {
        found->InsertByKey(entry);
        return;
    }
    auto* set = new StyleSet;
    set->InsertByKey(entry);
    size_t number = AppendSet(set);
    if (entry.selector)
    {
        m_keyIndex1[entry.selector->Hash(true)].push_back(number);
        m_keyIndex0[entry.selector->Hash(false)].push_back(number);
    }
}

int StyleSetArray::findIndex(const FullSelector* selector, int32_t mode) const
{
    if (!selector)
        return -1;
    bool caseSensitive = mode != 0;
    const auto& index = caseSensitive ? m_keyIndex1 : m_keyIndex0;
    auto it = index.find(selector->Hash(caseSensitive));
    if (it == index.end())
        return -1;
    for (size_t number : it->second)
    {
        if (number >= m_sets.size())
            continue;
        const auto& entries = m_sets[number]->GetEntries();
        if (!entries.empty() && entries.front().selector &&
            entries.front().selector->Equals(*selector, caseSensitive))
            return static_cast<int>(number);
    }
    return -1;
}

StyleSet* StyleSetArray::FindSetForSelector(const FullSelector* selector) const
{
    int number = findIndex(selector, m_matchMode);
    return number < 0 ? nullptr : m_sets[static_cast<size_t>(number)];
}

int StyleSetArray::FindSetIndex(std::u16string_view selectorText, int32_t mode) const
{
    StyleParser::UnderConstructionStack builder(selectorText);
    std::unique_ptr<FullSelector> selector;
    if (!builder.ParseFullSelector(selector) || !selector)
        return -1;
    return findIndex(selector.get(), mode);
}

size_t StyleSetArray::AppendSet(StyleSet* set)
{
    set->AddRef();
    m_sets.push_back(set);
    return m_sets.size() - 1;
}

void StyleSetArray::RemoveSetAt(size_t number, bool updateIndex)
{
    if (number >= m_sets.size())
        return;
    StyleSet* set = m_sets[number];
    if (updateIndex && !set->GetEntries().empty() && set->GetEntries().front().selector)
    {
        const FullSelector* selector = set->GetEntries().front().selector;
        auto unfile = [number](std::map<int32_t, std::vector<size_t>>& index, int32_t hash) {
            auto it = index.find(hash);
            if (it == index.end())
                return;
            auto& numbers = it->second;
            numbers.erase(std::remove(numbers.begin(), numbers.end(), number), numbers.end());
            if (numbers.empty())
                index.erase(it);
        };
        unfile(m_keyIndex1, selector->Hash(true));
        unfile(m_keyIndex0, selector->Hash(false));
    }
    m_sets.erase(m_sets.begin() + static_cast<std::ptrdiff_t>(number));
    set->Release();
}

void StyleSetArray::Clear()
{
    std::vector<StyleSet*> sets;
    sets.swap(m_sets);
    for (StyleSet* set : sets)
        set->Release();
}

void StyleSetArray::ClearKeyIndexes()
{
    m_keyIndex1.clear();
    m_keyIndex0.clear();
}

void StyleSetArray::MakeUniqueClassName(std::u16string& name) const
{
    if (name.size() < 1 || name[0] != u'.' ||
        name.find_first_of(u" \t\n\r:#>+[=|~]", 1) != std::u16string::npos)
        return;
    size_t digits = name.size();
    while (digits > 1 && name[digits - 1] >= u'0' && name[digits - 1] <= u'9')
        --digits;
    std::u16string stem = name.substr(0, digits);
    long counter = 2;
    if (digits < name.size())
    {
        counter = 0;
        for (size_t i = digits; i < name.size() && counter < 100000000; ++i)
            counter = counter * 10 + (name[i] - u'0');
        ++counter;
    }
    std::u16string suffix(kDuplicateClassSuffix);
    std::u16string base;
    if (stem.size() >= 5 && stem.compare(stem.size() - 4, 4, suffix.substr(0, 4)) == 0)
        base = stem;
    else
        base = name + suffix;
    name = base;
    while (FindSetIndex(name, m_matchMode) != -1)
    {
        std::string number = std::to_string(counter++);
        name = base + std::u16string(number.begin(), number.end());
    }
}

} // namespace css
