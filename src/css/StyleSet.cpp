#include "css/StyleSet.h"

#include "css/StyleParser.h"
#include "css/StyleSheetElement.h"

#include <algorithm>
#include <initializer_list>
#include <stdexcept>

namespace css
{
namespace
{

uint32_t g_orderCounter = 0;

uint32_t clamp5(size_t n)
{
    return static_cast<uint32_t>(std::min<size_t>(n, 31));
}

} // namespace

StyleSetEntry StyleSetEntry::Make(const FullSelector* selector, DeclarationList* declarations, int32_t origin)
{
    StyleSetEntry entry;
    entry.origin = origin;
    entry.selector = selector;
    entry.declarations = declarations;
    uint32_t order = 0xFFFF;
    if (selector)
    {
        order = g_orderCounter++;
        entry.sheet = static_cast<StyleSheet*>(
            FindAncestorOfKind(const_cast<FullSelector*>(selector), SET_STYLE_SHEET));
    }
    entry.key = ComputeKey(selector, origin, order);
    return entry;
}

void StyleSetEntry::ResetOrderCounter(uint32_t value)
{
    g_orderCounter = value;
}

uint32_t StyleSetEntry::ComputeKey(const FullSelector* selector, int32_t origin, uint32_t order)
{
    uint32_t ids = 31, classes = 31, elements = 31;
    if (selector)
    {
        size_t i = 0, c = 0, e = selector->m_pseudoElement ? 1 : 0;
        for (size_t k = 0; k < selector->GetCount(); ++k)
        {
            const SimpleSelector* s = selector->GetItem(k);
            i += s->m_ids.size();
            c += s->m_classes.size() + s->m_pseudoClasses.size();
            if (s->m_elementToken && s->m_tagId != kAnyTagId && s->GetElementName() != u"*")
                ++e;
        }
        ids = clamp5(i);
        classes = clamp5(c);
        elements = clamp5(e);
    }
    return (origin == 0 ? 0x80000000u : 0u) | ids << 26 | classes << 21 | elements << 16 | (order & 0xFFFF);
}

int StyleSetEntry::CompareOrder(uint32_t orderKey) const
{
    uint32_t order = key & 0xFFFF;
    return order == orderKey ? 0 : (orderKey < order ? 1 : -1);
}

int ValueListCursor::Attach(const ValueList* values, bool isDisabled)
{
    made.reset();
    list = values;
    index = 0;
    disabled = isDisabled;
    size_t count = values ? values->GetCount() : 0;
    return count == 0 ? 0 : (count == 1 ? 1 : 2);
}

const Value* ValueListCursor::GetValue() const
{
    if (made)
        return made.get();
    return list && index < list->GetCount() ? list->GetItem(index) : nullptr;
}

std::u16string ValueListCursor::GetURLText() const
{
    if (!list || index >= list->GetCount())
        return {};
    return GetSpanText(list->GetItem(index)->GetFirstToken(), list->GetLastToken(), false);
}

size_t StyleSet::InsertByKey(const StyleSetEntry& entry)
{
    auto it = std::upper_bound(m_entries.begin(), m_entries.end(), entry.key,
                               [](uint32_t key, const StyleSetEntry& e) { return key < e.key; });
    m_importantState = -1;
    return static_cast<size_t>(m_entries.insert(it, entry) - m_entries.begin());
}

void StyleSet::AddInlineEntry(DeclarationList* declarations)
{
    InsertByKey(StyleSetEntry::Make(nullptr, declarations, 0));
}

size_t StyleSet::AddRuleEntry(Rule* rule, int32_t origin)
{
    SelectorList* selectors = rule ? rule->GetSelectors() : nullptr;
    if (!selectors || selectors->GetCount() == 0)
        throw std::out_of_range("rule without selectors");
    return InsertByKey(StyleSetEntry::Make(selectors->GetItem(0), rule->GetDeclarations(), origin));
}

void StyleSet::RemoveEntryAt(size_t index)
{
    if (index >= m_entries.size())
        throw std::out_of_range("style set entry");
    m_entries.erase(m_entries.begin() + static_cast<std::ptrdiff_t>(index));
    m_importantState = -1;
}

size_t StyleSet::SplitGroupedEntry(size_t index, StyleSheet* sheet, int32_t origin)
{
    if (index >= m_entries.size())
        throw std::out_of_range("style set entry");
    const StyleSetEntry& entry = m_entries[index];
    auto* selector = const_cast<FullSelector*>(entry.selector);
    StyleSheetElement* parent = selector ? selector->GetParent() : nullptr;
    if (!parent || parent->GetType() != SET_SELECTOR_LIST || !entry.declarations || !sheet ||
        !sheet->GetRules())
        return index;
    auto* selectors = static_cast<SelectorList*>(parent);
    int position = selectors->IndexOf(selector);
    if (selectors->GetCount() < 2 || position < 0)
        return index;
    // The block is copied with its source, so its comments and disabled declarations come along.
    std::u16string block = entry.declarations->GetSourceText();
    size_t start = block.find_first_not_of(u" \t\r\n\f");
    block = start == std::u16string::npos
                ? std::u16string()
                : block.substr(start, block.find_last_not_of(u" \t\r\n\f") - start + 1);
    std::u16string text = selector->GetText() + u" { " + block + u" } ";
    StyleParser::UnderConstructionStack builder(text);
    std::unique_ptr<Rule> rule;
    if (!builder.ParseRule(rule) || !rule || !rule->GetSelectors() || rule->GetSelectors()->GetCount() != 1)
        return index;
    Rule* added = rule.get();
    // The new rule goes in before the selector leaves its group, so a failure loses nothing.
    if (sheet->GetRules()->InsertItem(std::move(rule)) < 0)
        return index;
    selectors->RemoveAt(static_cast<size_t>(position));
    RemoveEntryAt(index);
    return AddRuleEntry(added, origin);
}

void StyleSet::Merge(const StyleSet& source, int mode)
{
    bool append = mode == 1 || m_entries.empty();
    for (const StyleSetEntry& e : source.m_entries)
    {
        if (append)
            m_entries.push_back(e);
        else
            InsertByKey(e);
    }
    m_importantState = -1;
}

int StyleSet::CompareCandidates(const Declaration* a, const StyleSetEntry* entryA, int indexA,
                                const Declaration* b, const StyleSetEntry* entryB, int indexB)
{
    if (!a)
        return b ? -1 : 0;
    if (!b)
        return 1;
    if (a->m_important != b->m_important)
        return a->m_important ? 1 : -1;
    if (entryA == entryB)
        return indexA == indexB ? 0 : (indexA > indexB ? 1 : -1);
    if (a->m_important && ((entryA->origin == 0) != (entryB->origin == 0)))
        return entryA->origin != 0 ? 1 : -1;
    return entryA->key == entryB->key ? 0 : (entryA->key > entryB->key ? 1 : -1);
}

StyleSet::DeclarationWalk::DeclarationWalk(const StyleSet& set) : m_set(set)
{
    if (set.m_importantState == 0)
        m_pass = 3;
    m_entry = static_cast<long>(set.m_entries.size());
    m_index = 0;
}

// Moves one declaration back, wrapping to the next pass at the start; false when done.
bool StyleSet::DeclarationWalk::step()
{
    for (;;)
    {
        if (m_index > 0)
        {
            --m_index;
            return true;
        }
        if (m_entry > 0)
        {
            --m_entry;
            const DeclarationList* list = m_set.m_entries[static_cast<size_t>(m_entry)].declarations;
            m_index = list ? static_cast<long>(list->GetCount()) : 0;
            continue;
        }
        // The start of the set: the next pass.
        if (m_pass == 1)
        {
            if (m_set.m_importantState == -1)
                m_set.m_importantState = m_sawImportant ? 1 : 0;
            m_pass = m_importantOrigin0 > 0 ? 2 : 3;
        }
        else if (m_pass == 2)
            m_pass = 3;
        else
            return false;
        m_entry = static_cast<long>(m_set.m_entries.size());
        m_index = 0;
    }
}

const Declaration* StyleSet::DeclarationWalk::Next(size_t* entry, int* index)
{
    while (step())
    {
        const StyleSetEntry& e = m_set.m_entries[static_cast<size_t>(m_entry)];
        const Declaration* d = e.declarations->GetItem(static_cast<size_t>(m_index));
        bool take = false;
        if (m_pass == 1)
        {
            if (d->m_important)
            {
                m_sawImportant = true;
                if (e.origin != 0)
                    take = true;
                else
                    ++m_importantOrigin0;
            }
        }
        else if (m_pass == 2)
            take = d->m_important && e.origin == 0;
        else
            take = !d->m_important;
        if (take)
        {
            if (entry)
                *entry = static_cast<size_t>(m_entry);
            if (index)
                *index = static_cast<int>(m_index);
            return d;
        }
    }
    return nullptr;
}

const Declaration* StyleSet::FindWinningDeclaration(STYLE_PROPERTY_ID property, bool skipDisabled,
                                                    size_t* entry, int* index) const
{
    size_t e = 0;
    int i = 0;
    if (property == SP_BACKGROUND_IMAGE)
    {
        // A gradient wins over every other background image, wherever it stands.
        DeclarationWalk gradients(*this);
        while (const Declaration* d = gradients.Next(&e, &i))
            if (d->m_property == property && !(skipDisabled && d->m_disabled) &&
                HasStandardLinearGradient(d->GetValueText()))
            {
                if (entry)
                    *entry = e;
                if (index)
                    *index = i;
                return d;
            }
    }
    DeclarationWalk walk(*this);
    while (const Declaration* d = walk.Next(&e, &i))
    {
        if (d->m_property != property || (skipDisabled && d->m_disabled))
            continue;
        if (entry)
            *entry = e;
        if (index)
            *index = i;
        return d;
    }
    return nullptr;
}

int StyleSet::GetDeclaredValue(STYLE_PROPERTY_ID property, ValueListCursor& cursor, bool skipDisabled) const
{
    const Declaration* d = FindWinningDeclaration(property, skipDisabled);
    if (!d)
    {
        cursor.disabled = false;
        return 0;
    }
    return cursor.Attach(d->GetValues(), d->m_disabled);
}

bool GetShorthandOfLonghand(STYLE_PROPERTY_ID longhand, STYLE_PROPERTY_ID& shorthand)
{
    struct Row
    {
        STYLE_PROPERTY_ID shorthand;
        std::initializer_list<STYLE_PROPERTY_ID> longhands;
    };
    static const Row kRows[] = {
        {17, {18, 20, 21, 23, 26}},  {30, {36, 38, 48, 53, 55, 61}},
        {49, {58, 59, 34, 33}},      {112, {113, 114, 117, 118, 119, 138}},
        {143, {144, 145, 146}},      {147, {148, 149, 150, 151}},
        {274, {275, 277, 278}},      {283, {284, 285, 286, 287}},
        {345, {348, 347, 349, 346}},
    };
    for (const Row& row : kRows)
        for (STYLE_PROPERTY_ID id : row.longhands)
            if (id == longhand)
            {
                shorthand = row.shorthand;
                return true;
            }
    shorthand = longhand;
    return false;
}

namespace
{

// The shorthand whose reader GetPropertyValue consults for a property, or 0.
STYLE_PROPERTY_ID readerFamily(STYLE_PROPERTY_ID id)
{
    switch (id)
    {
    case 18:
    case 20:
    case 21:
    case 23:
    case 26:
        return SP_BACKGROUND;
    case 32:
    case 35:
    case 36:
    case 38:
    case 46:
    case 47:
    case 48:
    case 51:
    case 52:
    case 53:
    case 55:
    case 57:
    case 60:
    case 61:
    case 62:
        return SP_BORDER;
    case 33:
    case 34:
    case 58:
    case 59:
        return 49;
    case 113:
    case 114:
    case 117:
    case 118:
    case 119:
    case 138:
        return SP_FONT;
    case 144:
    case 145:
    case 146:
        return 143;
    case 148:
    case 149:
    case 150:
    case 151:
        return SP_MARGIN;
    case 275:
    case 277:
    case 278:
        return SP_OUTLINE;
    case 284:
    case 285:
    case 286:
    case 287:
        return SP_PADDING;
    default:
        return 0; // transition layers wait for the animatable property set
    }
}

} // namespace

int StyleSet::GetPropertyValue(STYLE_PROPERTY_ID property, ValueListCursor& cursor, bool skipDisabled) const
{
    size_t directEntry = 0;
    int directIndex = 0;
    const Declaration* direct = FindWinningDeclaration(property, skipDisabled, &directEntry, &directIndex);

    const Declaration* candidate = nullptr;
    size_t candidateEntry = 0;
    int candidateIndex = 0;
    ValueListCursor shorthandCursor = cursor;
    int shorthandCode = 0;
    if (STYLE_PROPERTY_ID family = readerFamily(property))
        candidate = readLonghand(property, family, skipDisabled, shorthandCursor, shorthandCode,
                                 candidateEntry, candidateIndex);
    const StyleSetEntry* a = direct ? &m_entries[directEntry] : nullptr;
    const StyleSetEntry* b = candidate ? &m_entries[candidateEntry] : nullptr;
    if (!direct || CompareCandidates(direct, a, directIndex, candidate, b, candidateIndex) < 1)
    {
        if (candidate)
            cursor = shorthandCursor;
        return candidate ? shorthandCode : 0;
    }
    return cursor.Attach(direct->GetValues(), direct->m_disabled);
}

} // namespace css
