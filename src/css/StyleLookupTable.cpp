#include "css/StyleLookupTable.h"

#include "css/StyleSheetElement.h"

#include <algorithm>

namespace css
{

StyleLookupTable::~StyleLookupTable()
{
    ClearStyleSheets();
}

void StyleLookupTable::AddStyleSheet(StyleSheet* sheet, int32_t origin)
{
    if (!sheet)
        return;
    sheet->AddRef();
    m_sheets.push_back({sheet, origin});
    m_stale = true;
}

void StyleLookupTable::ClearStyleSheets()
{
    m_nameMap.clear();
    m_tagMap.clear();
    for (Source& s : m_sheets)
        s.sheet->Release();
    m_sheets.clear();
    m_stale = true;
}

void StyleLookupTable::SetCaseSensitive(bool caseSensitive)
{
    m_caseSensitive = caseSensitive;
    m_stale = true;
}

void StyleLookupTable::SetMedium(std::u16string medium, MediaViewContext view)
{
    m_medium = std::move(medium);
    m_view = view;
    m_hasView = true;
    m_stale = true;
}

std::u16string StyleLookupTable::nameKey(std::u16string_view name) const
{
    return m_caseSensitive ? std::u16string(name) : LowerAscii(name);
}

void StyleLookupTable::Rebuild()
{
    m_nameMap.clear();
    m_tagMap.clear();
    m_indexed = 0;
    StyleSetEntry::ResetOrderCounter();
    for (const Source& s : m_sheets)
        indexSheet(s.sheet, s.origin);
    // Buckets keep the weakest entry first, as sets do.
    auto sortBuckets = [](auto& map) {
        for (auto& [key, bucket] : map)
            std::stable_sort(bucket.begin(), bucket.end(),
                             [](const StyleSetEntry& a, const StyleSetEntry& b) { return a.key < b.key; });
    };
    sortBuckets(m_nameMap);
    sortBuckets(m_tagMap);
    m_stale = false;
}

void StyleLookupTable::indexSheet(StyleSheet* sheet, int32_t origin)
{
    const MediaViewContext* view = m_hasView ? &m_view : nullptr;
    if (!sheet->AppliesToMedium(m_medium, view) || !sheet->GetRules())
        return;
    RuleList* rules = sheet->GetRules();
    for (size_t r = 0; r < rules->GetCount(); ++r)
    {
        Rule* rule = rules->GetItem(r);
        SelectorList* selectors = rule->GetSelectors();
        if (!selectors || !rule->GetDeclarations() || !rule->AppliesToMedium(m_medium, view))
            continue;
        for (size_t i = 0; i < selectors->GetCount(); ++i)
        {
            FullSelector* selector = selectors->GetItem(i);
            StyleSetEntry entry = StyleSetEntry::Make(selector, rule->GetDeclarations(), origin);
            if (selector->GetCount() == 0)
            {
                if (selector->m_pseudoElement)
                    m_nameMap[u":" + selector->GetPseudoElementName()].push_back(entry);
                continue;
            }
            const SimpleSelector* key = selector->GetItem(selector->GetCount() - 1);
            if (!key->m_ids.empty())
            {
                std::u16string_view id = key->m_ids[0]->token.text;
                while (!id.empty() && id.front() == u'#')
                    id.remove_prefix(1);
                m_nameMap[nameKey(id)].push_back(entry);
            }
            else if (!key->m_classes.empty())
                m_nameMap[nameKey(std::u16string_view(key->m_classes[0]->token.text).substr(1))].push_back(
                    entry);
            else if (key->m_elementToken)
                m_tagMap[LowerAscii(key->GetElementName())].push_back(entry);
            else
                continue; // attribute selectors or pseudo-classes alone are not indexed
            ++m_indexed;
        }
    }
}

StyleSet* StyleLookupTable::GetStyleSetForRun(const StyleMatchElement& element, uint32_t flags,
                                              DeclarationList* inlineStyle)
{
    if (m_stale)
        Rebuild();
    auto* set = new StyleSet;
    set->AddRef();
    uint32_t pseudo = flags & 0xFF000000u;
    if (!(flags & kNoRules))
    {
        bool combinators = flags & kCombinators;
        bool ignorePseudo = flags & kIgnorePseudoClasses;
        auto take = [&](const std::vector<StyleSetEntry>* bucket) {
            if (!bucket)
                return;
            for (const StyleSetEntry& e : *bucket)
            {
                if (e.origin == 3 && !(flags & kIncludeOrigin3))
                    continue;
                if (MatchesFullSelector(*e.selector, element, combinators, ignorePseudo, pseudo,
                                        m_caseSensitive))
                    set->InsertByKey(e);
            }
        };
        auto bucketOf = [](auto& map, const std::u16string& key) -> const std::vector<StyleSetEntry>* {
            auto it = map.find(key);
            return it == map.end() ? nullptr : &it->second;
        };
        std::vector<std::u16string> visited;
        auto takeName = [&](std::u16string key) {
            if (std::find(visited.begin(), visited.end(), key) != visited.end())
                return;
            take(bucketOf(m_nameMap, key));
            visited.push_back(std::move(key));
        };
        std::u16string value;
        if (element.GetAttribute(u"id", value) && !value.empty())
            takeName(nameKey(value));
        if (element.GetAttribute(u"class", value) && !value.empty())
            for (const std::u16string& name : GetClassNameList(value))
                takeName(nameKey(name));
        take(bucketOf(m_tagMap, LowerAscii(element.GetTagName())));
        take(bucketOf(m_tagMap, u"*"));
        if (pseudo)
        {
            // Bare pseudo-element rules apply without element matching.
            auto addAll = [&](const std::u16string& key) {
                if (const auto* bucket = bucketOf(m_nameMap, key))
                    for (const StyleSetEntry& e : *bucket)
                        set->InsertByKey(e);
            };
            if (pseudo & PE_FIRST_LETTER)
                addAll(u":first-letter");
            if (pseudo & ~static_cast<uint32_t>(PE_FIRST_LETTER))
                addAll(u":" + PseudoElementName(pseudo & ~static_cast<uint32_t>(PE_FIRST_LETTER)));
        }
    }
    if (inlineStyle && (flags & (kInlineIfPresent | kInlineAlways)))
        set->AddInlineEntry(inlineStyle);
    return set;
}

} // namespace css
