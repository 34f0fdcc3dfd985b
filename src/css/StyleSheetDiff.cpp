#include "css/StyleSheetDiff.h"

#include "css/StyleSheetElement.h"
#include "css/StyleTables.h"

#include <algorithm>

namespace css
{
namespace
{

constexpr int32_t kCodeBuckets = 8091;

std::u16string& currentMedium()
{
    static std::u16string medium = u"screen";
    return medium;
}

int32_t weightedHash(std::u16string_view text, uint32_t weight)
{
    uint32_t sum = 0;
    for (char16_t c : text)
    {
        if (c == u' ')
            continue;
        sum += weight * c;
        weight *= 2;
    }
    return static_cast<int32_t>(sum);
}

int32_t elementCode(StyleSheetElement* e)
{
    uint32_t sum = static_cast<uint32_t>(e->GetType());
    switch (e->GetType())
    {
    case SET_IMPORT: {
        auto* import = static_cast<Import*>(e);
        if (import->m_location)
            sum += static_cast<uint32_t>(weightedHash(import->m_location->GetNormalizedText(), 4));
        break;
    }
    case SET_FULL_SELECTOR:
        sum += static_cast<uint32_t>(weightedHash(e->GetNormalizedText(), 4));
        break;
    case SET_MEDIA_QUERY_LIST:
        sum += 3424 + (e->AppliesToMedium(currentMedium(), nullptr) ? 0 : 4);
        break;
    case SET_DECLARATION: {
        auto* d = static_cast<Declaration*>(e);
        sum +=
            4 * static_cast<uint32_t>(d->m_property) + (d->m_important ? 8 : 16) + (d->m_disabled ? 16 : 32);
        if (d->GetValues())
            sum += static_cast<uint32_t>(weightedHash(d->GetValues()->GetNormalizedText(), 32));
        break;
    }
    default:
        break;
    }
    int32_t remainder = static_cast<int32_t>(sum) % kCodeBuckets;
    return remainder == 0 ? -1 : -std::abs(remainder);
}

bool sameElement(StyleSheetElement* a, StyleSheetElement* b)
{
    if (a->GetType() != b->GetType())
        return false;
    switch (a->GetType())
    {
    case SET_IMPORT: {
        auto* x = static_cast<Import*>(a);
        auto* y = static_cast<Import*>(b);
        return x->m_location && y->m_location &&
               GetTokenText(x->m_location->m_valueToken) == GetTokenText(y->m_location->m_valueToken);
    }
    case SET_FULL_SELECTOR:
        return a->GetNormalizedText() == b->GetNormalizedText();
    case SET_MEDIA_QUERY_LIST:
        return a->AppliesToMedium(currentMedium(), nullptr) == b->AppliesToMedium(currentMedium(), nullptr);
    case SET_DECLARATION: {
        auto* x = static_cast<Declaration*>(a);
        auto* y = static_cast<Declaration*>(b);
        return x->m_property == y->m_property && x->m_important == y->m_important &&
               x->m_disabled == y->m_disabled && x->GetValueText() == y->GetValueText();
    }
    default:
        return true;
    }
}

bool isRecordedKind(int32_t kind)
{
    return kind == SET_IMPORT || kind == SET_FULL_SELECTOR || kind == SET_MEDIA_QUERY_LIST ||
           kind == SET_MEDIA_QUERY || kind == SET_DECLARATION;
}

bool isPageSelector(const FullSelector& s)
{
    if (s.GetCount() == 0 && s.m_pseudoElement)
    {
        std::u16string name = s.GetPseudoElementName();
        return name == u"first-letter" || name == u"first-line";
    }
    if (s.GetCount() != 1)
        return false;
    std::u16string name = s.GetPseudoElementName();
    if (name == u"first-letter" || name == u"first-line")
        return true;
    const SimpleSelector* part = s.GetItem(0);
    std::u16string element = LowerAscii(part->GetElementName());
    return element == u"body" || element == u"html" || element == u"*";
}

bool anyLayoutDeclaration(const Rule* rule)
{
    const DeclarationList* list = rule ? rule->GetDeclarations() : nullptr;
    for (size_t i = 0; list && i < list->GetCount(); ++i)
        if (IsLayoutProperty(list->GetItem(i)->m_property))
            return true;
    return false;
}

bool anyPageSelector(const Rule* rule)
{
    const SelectorList* list = rule ? rule->GetSelectors() : nullptr;
    for (size_t i = 0; list && i < list->GetCount(); ++i)
        if (isPageSelector(*list->GetItem(i)))
            return true;
    return false;
}

int32_t elementGrade(StyleSheetElement* e)
{
    const std::u16string& medium = currentMedium();
    auto* rule = static_cast<Rule*>(FindAncestorOfKind(e, SET_RULE));
    switch (e->GetType())
    {
    case SET_IMPORT:
        return 4;
    case SET_FULL_SELECTOR:
        if (!e->AppliesToMedium(medium, nullptr))
            return 1;
        if (!anyLayoutDeclaration(rule))
            return 2;
        return isPageSelector(*static_cast<FullSelector*>(e)) ? 5 : 3;
    case SET_MEDIA_QUERY_LIST:
    case SET_MEDIA_QUERY:
        if (!rule)
            return 5;
        if (rule->GetPeer() &&
            rule->GetPeer()->AppliesToMedium(medium, nullptr) == rule->AppliesToMedium(medium, nullptr))
            return 1;
        if (!anyLayoutDeclaration(rule))
            return 2;
        return anyPageSelector(rule) ? 5 : 3;
    case SET_DECLARATION:
        if (!e->AppliesToMedium(medium, nullptr))
            return 1;
        if (!IsLayoutProperty(static_cast<Declaration*>(e)->m_property))
            return 2;
        return anyPageSelector(rule) ? 5 : 3;
    default:
        return 5;
    }
}

bool collect(StyleSheetElement* e, void* list)
{
    static_cast<std::vector<StyleSheetElement*>*>(list)->push_back(e);
    return true;
}

} // namespace

void SetCurrentRenderingMedium(std::u16string_view medium)
{
    currentMedium() = std::u16string(medium);
}

// ---------------------------------------------------------------- change set

StyleChangeSet::StyleChangeSet(int32_t level) : m_compared(true), m_level(level)
{
    if (level == SCL_EVERYTHING)
    {
        m_graded = true;
        m_everything = true;
    }
}

StyleChangeSet::~StyleChangeSet()
{
    for (StyleSheet* sheet : m_sheets)
        sheet->Release();
}

void StyleChangeSet::Record(StyleSheetElement* element, int32_t kind)
{
    m_changes.push_back({element, kind, 0});
    m_graded = false;
}

void StyleChangeSet::setEverything()
{
    m_level = SCL_EVERYTHING;
    m_everything = true;
    m_restyle.clear();
    m_layout.clear();
}

void StyleChangeSet::addSelectors(StyleSheetElement* element, std::vector<FullSelector*>& list)
{
    std::vector<FullSelector*> selectors;
    if (element->GetType() == SET_FULL_SELECTOR)
        selectors.push_back(static_cast<FullSelector*>(element));
    else if (element->GetType() == SET_MEDIA_QUERY_LIST || element->GetType() == SET_DECLARATION)
        if (auto* rule = static_cast<Rule*>(FindAncestorOfKind(element, SET_RULE));
            rule && rule->GetSelectors())
            for (size_t i = 0; i < rule->GetSelectors()->GetCount(); ++i)
                selectors.push_back(rule->GetSelectors()->GetItem(i));
    for (FullSelector* s : selectors)
    {
        std::u16string text = s->GetNormalizedText();
        if (std::none_of(list.begin(), list.end(),
                         [&](FullSelector* x) { return x->GetNormalizedText() == text; }))
            list.push_back(s);
    }
}

void StyleChangeSet::grade()
{
    if (m_graded)
        return;
    m_graded = true;
    if (m_changes.size() > 50)
    {
        setEverything();
        return;
    }
    m_level = SCL_NONE;
    m_everything = false;
    for (Change& change : m_changes)
    {
        if (m_level == SCL_EVERYTHING)
            break;
        if (change.grade == 0)
            change.grade = elementGrade(change.element);
        auto addSheet = [&] {
            StyleSheet* sheet = change.element->GetStyleSheet();
            if (sheet && m_sheets.insert(sheet).second)
                sheet->AddRef();
        };
        switch (change.grade)
        {
        case 1:
            break;
        case 2:
            addSheet();
            addSelectors(change.element, m_restyle);
            m_level = std::max(m_level, int32_t(SCL_RESTYLE));
            break;
        case 3:
            addSheet();
            addSelectors(change.element, m_layout);
            m_level = std::max(m_level, int32_t(SCL_RELAYOUT));
            break;
        case 4:
        case 5:
            setEverything();
            break;
        default:
            m_level = SCL_EVERYTHING;
            break;
        }
    }
}

int32_t StyleChangeSet::GetLevel()
{
    grade();
    return m_level;
}

bool StyleChangeSet::HasRestyleSelectors()
{
    grade();
    return !m_restyle.empty();
}

bool StyleChangeSet::HasLayoutSelectors()
{
    grade();
    return !m_layout.empty();
}

bool StyleChangeSet::NeedsRestyle()
{
    if (!m_compared)
        return !m_changes.empty();
    grade();
    return m_level >= SCL_RESTYLE;
}

bool StyleChangeSet::IsEverything()
{
    grade();
    return m_everything;
}

// ---------------------------------------------------------------- comparison

StyleSheetDiff::StyleSheetDiff(StyleSheet* oldSheet, StyleSheet* newSheet) : m_old(oldSheet), m_new(newSheet)
{}

void StyleSheetDiff::enter(StyleSheet* sheet, std::vector<Entry>& entries, std::vector<uint8_t>& counts,
                           bool offsets)
{
    entries.clear();
    counts.assign(kCodeBuckets + 1, 0);
    if (!sheet)
        return;
    std::vector<StyleSheetElement*> elements;
    VisitTree(sheet, collect, &elements);
    entries.reserve(elements.size());
    for (StyleSheetElement* e : elements)
    {
        e->SetPeer(nullptr);
        int32_t code = elementCode(e);
        int32_t first = 0, last = 0;
        if (offsets)
        {
            first = e->GetFirstToken() ? e->GetFirstToken()->token.offset : 0;
            last = e->GetLastToken() ? e->GetLastToken()->token.offset : 0;
        }
        entries.push_back({e, code, -1, first, last});
        uint8_t& count = counts[static_cast<size_t>(-code)];
        if (count < 2)
            ++count;
    }
}

void StyleSheetDiff::link(size_t oldIndex, size_t newIndex)
{
    m_oldEntries[oldIndex].match = static_cast<int32_t>(newIndex);
    m_newEntries[newIndex].match = static_cast<int32_t>(oldIndex);
    m_oldEntries[oldIndex].element->SetPeer(m_newEntries[newIndex].element);
    m_newEntries[newIndex].element->SetPeer(m_oldEntries[oldIndex].element);
}

void StyleSheetDiff::match()
{
    size_t oldCount = m_oldEntries.size();
    size_t newCount = m_newEntries.size();
    auto linkable = [&](size_t i, size_t j) {
        const Entry& a = m_oldEntries[i];
        const Entry& b = m_newEntries[j];
        return a.match < 0 && b.match < 0 && a.code == b.code && sameElement(a.element, b.element);
    };
    // Codes found exactly once in each sheet anchor the pairing.
    std::vector<int32_t> uniqueNew(kCodeBuckets + 1, -1);
    for (size_t j = 0; j < newCount; ++j)
    {
        size_t code = static_cast<size_t>(-m_newEntries[j].code);
        if ((m_oldCounts[code] & m_newCounts[code]) == 1)
            uniqueNew[code] = static_cast<int32_t>(j);
    }
    long lastPartner = -1;
    for (size_t i = 0; i < oldCount; ++i)
    {
        if (m_oldEntries[i].match >= 0)
        {
            lastPartner = m_oldEntries[i].match;
            continue;
        }
        int32_t j = uniqueNew[static_cast<size_t>(-m_oldEntries[i].code)];
        if (j > lastPartner && static_cast<size_t>(j) < newCount && linkable(i, static_cast<size_t>(j)))
        {
            link(i, static_cast<size_t>(j));
            lastPartner = j;
        }
    }
    if (oldCount && newCount)
    {
        if (linkable(0, 0))
            link(0, 0);
        if (linkable(oldCount - 1, newCount - 1))
            link(oldCount - 1, newCount - 1);
    }
    for (size_t i = 1; i < oldCount; ++i)
        if (m_oldEntries[i].match < 0 && m_oldEntries[i - 1].match >= 0)
        {
            size_t j = static_cast<size_t>(m_oldEntries[i - 1].match) + 1;
            if (j < newCount && linkable(i, j))
                link(i, j);
        }
    for (size_t i = oldCount - (oldCount ? 1 : 0); i-- > 0;)
        if (m_oldEntries[i].match < 0 && m_oldEntries[i + 1].match > 0)
        {
            size_t j = static_cast<size_t>(m_oldEntries[i + 1].match) - 1;
            if (linkable(i, j))
                link(i, j);
        }
}

bool StyleSheetDiff::inPlace() const
{
    if (m_oldEntries.size() != m_newEntries.size())
        return false;
    for (size_t i = 1; i < m_oldEntries.size(); ++i)
        if (m_oldEntries[i].match != static_cast<int32_t>(i))
            return false;
    return true;
}

bool StyleSheetDiff::IsChanged()
{
    std::vector<StyleSheetElement*> a, b;
    if (m_old)
        VisitTree(m_old, collect, &a);
    if (m_new)
        VisitTree(m_new, collect, &b);
    if (a.size() != b.size())
        return true;
    if (m_old && m_new)
    {
        const auto& x = m_old->GetMediaContexts();
        const auto& y = m_new->GetMediaContexts();
        if (x.size() != y.size())
            return true;
        for (size_t i = 0; i < x.size(); ++i)
            if (x[i].text != y[i].text)
                return true;
    }
    enter(m_old, m_oldEntries, m_oldCounts, true);
    enter(m_new, m_newEntries, m_newCounts, true);
    match();
    if (!inPlace())
        return true;
    for (size_t i = 0; i < m_oldEntries.size(); ++i)
        if (m_oldEntries[i].firstOffset != m_newEntries[i].firstOffset ||
            m_oldEntries[i].lastOffset != m_newEntries[i].lastOffset)
            return true;
    return false;
}

bool StyleSheetDiff::Compare(StyleChangeSet& changes)
{
    changes.ClearGraded();
    enter(m_old, m_oldEntries, m_oldCounts, false);
    enter(m_new, m_newEntries, m_newCounts, false);
    match();
    if (!inPlace())
    {
        for (const Entry& e : m_oldEntries)
            if (!e.element->GetPeer() && isRecordedKind(e.element->GetType()))
                changes.Record(e.element, 2);
        for (const Entry& e : m_newEntries)
            if (!e.element->GetPeer() && isRecordedKind(e.element->GetType()))
                changes.Record(e.element, 1);
    }
    if (!changes.IsCompared())
        return changes.GetChangeCount() > 0;
    return changes.NeedsRestyle();
}

} // namespace css
