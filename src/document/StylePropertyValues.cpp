#include "document/StylePropertyValues.h"

#include "css/SelectorMatching.h"
#include "css/StyleSet.h"
#include "css/StyleSheetElement.h"
#include "document/IStyleDocument.h"
#include "document/RunStyleLookupTable.h"
#include "runmodel/RunModelIds.h"
#include "runmodel/RunPosition.h"
#include "runmodel/RunScanner.h"
#include "runmodel/TagRules.h"

#include <unordered_map>

namespace
{
constexpr std::uint16_t kTableTagId = 254;

css::StyleSet* newSet()
{
    auto* set = new css::StyleSet;
    set->AddRef();
    return set;
}

bool inList(const std::int64_t* list, std::int64_t id)
{
    for (; list && *list != -1; ++list)
        if (*list == id)
            return true;
    return false;
}
} // namespace

// ---- StylePropertyValues -------------------------------------------------------------

StylePropertyValues::~StylePropertyValues()
{
    Clear();
}

void StylePropertyValues::Clear()
{
    m_mixed.clear();
    if (m_representative)
        m_representative->Release();
    m_representative = nullptr;
}

int StylePropertyValues::GetValue(css::STYLE_PROPERTY_ID property, std::u16string& text) const
{
    if (IsMixed(property))
        return 2;
    if (!m_representative)
        return 0;
    css::ValueListCursor cursor;
    switch (m_representative->GetPropertyValue(property, cursor, true))
    {
    case 1:
        text = cursor.GetValue() ? cursor.GetValue()->GetNormalizedText() : std::u16string();
        return 1;
    case 2:
        text = cursor.GetURLText();
        return 1;
    default:
        return 0;
    }
}

void StylePropertyValues::FoldIn(css::StyleSet* set)
{
    if (!set)
        return;
    if (!m_representative)
    {
        m_representative = set;
        return;
    }
    RunStyleLookupTable::MarkSelectionDifferences(*set, *m_representative, *this);
    RunStyleLookupTable::MarkSelectionDifferences(*m_representative, *set, *this);
    set->Release();
}

css::StyleSet* StylePropertyValues::GetOrMakeRepresentative()
{
    if (!m_representative)
        m_representative = newSet();
    return m_representative;
}

// ---- StyleDeferredState ----------------------------------------------------------------

int StyleDeferredState::Reset()
{
    for (Slot& slot : m_slots)
        slot = Slot{};
    return 0;
}

int StyleDeferredState::setSlot(SlotIndex index, std::u16string_view text, int32_t mode)
{
    m_slots[index].set = true;
    m_slots[index].value = text;
    m_slots[index].mode = mode;
    return 0;
}

// ---- StylePropertyValuesInEffect -------------------------------------------------------

StylePropertyValuesInEffect::~StylePropertyValuesInEffect()
{
    if (m_joined)
        m_joined->Release();
}

bool StylePropertyValuesInEffect::FindInEffect(css::STYLE_PROPERTY_ID property, int& entry, int& declaration,
                                               bool acceptPending) const
{
    entry = declaration = -1;
    if (!m_joined)
        return false;
    const auto& entries = m_joined->GetEntries();
    for (size_t e = 0; e < entries.size() && e < m_states.size(); ++e)
    {
        const css::DeclarationList* list = entries[e].declarations;
        for (size_t d = 0; list && d < list->GetCount() && d < m_states[e].size(); ++d)
        {
            int32_t state = m_states[e][d];
            if (list->GetItem(d)->m_property == property && (state == 1 || (acceptPending && state == 2)))
            {
                entry = static_cast<int>(e);
                declaration = static_cast<int>(d);
                return true;
            }
        }
    }
    return false;
}

int32_t StylePropertyValuesInEffect::GetState(int entry, int declaration) const
{
    if (entry < 0 || declaration < 0 || static_cast<size_t>(entry) >= m_states.size() ||
        static_cast<size_t>(declaration) >= m_states[entry].size())
        return 0;
    return m_states[entry][declaration];
}

// ---- helpers ---------------------------------------------------------------------------

void KeepStrongestPerRule(const css::StyleSet& source, css::StyleSet& target)
{
    while (target.GetCount())
        target.RemoveEntryAt(target.GetCount() - 1);
    const auto& entries = source.GetEntries();
    std::vector<const css::StyleSetEntry*> kept;
    std::unordered_set<const css::StyleSheetElement*> rules;
    for (size_t i = entries.size(); i > 0; --i)
    {
        const css::StyleSetEntry& e = entries[i - 1];
        if (!e.selector)
        {
            kept.push_back(&e);
            continue;
        }
        const css::StyleSheetElement* rule =
            css::FindAncestorOfKind(const_cast<css::FullSelector*>(e.selector), css::SET_RULE);
        if (rule && rules.insert(rule).second)
            kept.push_back(&e);
    }
    css::StyleSet joined;
    for (size_t i = kept.size(); i > 0; --i)
        joined.InsertByKey(*kept[i - 1]);
    target.Merge(joined, 1);
}

bool IsInheritedProperty(css::STYLE_PROPERTY_ID property, bool tableRule)
{
    switch (property)
    {
    case 73:  // color
    case 114: // font-size
    case 117: // font-style
    case 118: // font-variant
    case 119: // font-weight
    case 138: // line-height
    case 327: // text-align
    case 330: // text-decoration
    case 338: // text-transform
        return !tableRule;
    case 92:  // cursor
    case 93:  // direction
    case 112: // font
    case 113: // font-family
    case 136: // letter-spacing
    case 143: // list-style
    case 144: // list-style-image
    case 145: // list-style-position
    case 146: // list-style-type
    case 333: // text-indent
    case 418: // white-space
    case 423: // word-spacing
    case 424: // word-wrap
        return true;
    default:
        return false;
    }
}

bool SelectorHasForeignPseudoClass(const css::FullSelector* selector)
{
    if (!selector)
        return false;
    for (size_t i = 0; i < selector->GetCount(); ++i)
    {
        const css::SimpleSelector* simple = selector->GetItem(i);
        for (size_t k = 0; k < simple->m_pseudoClasses.size(); ++k)
            if (!css::IsCurrentPseudoClass(simple->GetPseudoClassName(k)))
                return true;
    }
    return false;
}

// ---- the table's selection queries -----------------------------------------------------

void RunStyleLookupTable::MarkSelectionDifferences(const css::StyleSet& a, const css::StyleSet& b,
                                                   StylePropertyValues& values)
{
    // Each property of B is compared by its winner: a declaration that B itself overrides says
    // nothing about what that part shows.
    for (const css::StyleSetEntry& entry : b.GetEntries())
    {
        const css::DeclarationList* list = entry.declarations;
        for (size_t d = 0; list && d < list->GetCount(); ++d)
        {
            css::STYLE_PROPERTY_ID property = list->GetItem(d)->m_property;
            if (values.IsMixed(property))
                continue;
            const css::Declaration* ours = b.FindWinningDeclaration(property, true);
            const css::Declaration* theirs = a.FindWinningDeclaration(property, true);
            if (!ours)
                continue; // only disabled declarations
            if (!theirs || !css::EqualsNoCase(theirs->GetNormalizedText(), ours->GetNormalizedText()))
                values.MarkMixed(property);
        }
    }
}

namespace
{
class SelectionStyleScanner : public OneMethodRunScanner
{
public:
    SelectionStyleScanner(RunStyleLookupTable& table, const RunRange& range, StylePropertyValues& values,
                          uint32_t flags)
        : m_table(table), m_range(range), m_values(values), m_flags(flags)
    {}

    int ScanRun(RunScanner*, Run* run, int kind, int phase, void*) override
    {
        switch (kind)
        {
        case kRunText:
            if (phase == 0 && run->m_tagId != kTextWhiteSpace && coversCharacter(run))
                foldIn(Run::GetParent(run));
            break;
        case kRunEmptyTag:
            if (phase == 0)
                foldIn(Run::GetParent(run));
            break;
        case kRunTag:
            if (inList(TagInfoTable::DocumentTable().GetList(TagInfoTable::AtomicTags), run->m_tagId))
                foldIn(run);
            break;
        case kRunObject:
            if (phase == 0)
                return kWalkSkipChildren;
            foldIn(Run::GetParent(run));
            break;
        default:
            break;
        }
        return kWalkContinue;
    }

private:
    bool coversCharacter(const Run* run) const
    {
        const RunText* text = AsRunText(run);
        std::int64_t from = run == m_range.start.run ? std::max<std::int64_t>(m_range.start.offset, 0) : 0;
        std::int64_t to =
            run == m_range.end.run && m_range.end.offset >= 0 ? m_range.end.offset : text->GetLength();
        return std::min(to, text->GetLength()) > from;
    }
    void foldIn(Run* list) { m_values.FoldIn(m_table.GetAncestorStyleSet(list, m_flags)); }

    RunStyleLookupTable& m_table;
    const RunRange& m_range;
    StylePropertyValues& m_values;
    uint32_t m_flags;
};
} // namespace

void RunStyleLookupTable::CollectSelectionStyles(const RunRange& range, StylePropertyValues& values,
                                                 uint32_t flags)
{
    values.Clear();
    if (!range.start.run)
        return;
    if (range.start.SameAs(range.end))
    {
        values.FoldIn(GetAncestorStyleSet(range.start, flags));
        return;
    }
    Run* only = range.start.run;
    if (only == range.end.run && only->m_kind >= kRunList && range.start.offset == kOffsetInsideStart &&
        range.end.offset == kOffsetInsideEnd && !Run::GetFirstChild(only))
    {
        values.FoldIn(GetAncestorStyleSet(only, flags));
        return;
    }
    SelectionStyleScanner scanner(*this, range, values, flags);
    scanner.Walk(range);
}

void RunStyleLookupTable::ApplyDeferredFormatting(const RunRange& range, const StyleDeferredState& state,
                                                  StylePropertyValues& values)
{
    if (!range.start.SameAs(range.end))
        return;
    static const css::STYLE_PROPERTY_ID kProperties[] = {113, 114, 73, 20};
    for (int i = 0; i < StyleDeferredState::kSlotCount; ++i)
    {
        const StyleDeferredState::Slot& slot = state.GetSlot(static_cast<StyleDeferredState::SlotIndex>(i));
        if (!slot.set || slot.mode == 0 || slot.value.empty())
            continue;
        std::u16string value = slot.value;
        if (kProperties[i] == 113)
            value = u"\"" + value + u"\"";
        // A scratch declaration of another origin, weaker than the page's rules, as the caret's
        // formatting is not yet in the page.
        values.GetOrMakeRepresentative()->InsertByKey(
            css::StyleSetEntry::Make(nullptr, GetScratchDeclarations({kProperties[i], value}), 3));
    }
}

void RunStyleLookupTable::ReleaseSelectionStyles(StylePropertyValues& values)
{
    values.Clear();
}

std::unique_ptr<StylePropertyValuesInEffect>
RunStyleLookupTable::ComputeValuesInEffect(const RunPosition& position, Run* selectedRun,
                                           bool includeAncestors, uint32_t pseudoFlags, uint32_t flags)
{
    auto result = std::make_unique<StylePropertyValuesInEffect>();
    css::StyleSet* joined = newSet();
    const bool mode2 = m_styleDocument && m_styleDocument->GetRenderingMode() == 2;
    long tableMark = -1;
    std::vector<size_t> groups;

    auto add = [&](css::StyleSet* answer, Run* run) {
        if (!answer)
            return;
        if (answer->GetCount())
        {
            css::StyleSet reduced;
            KeepStrongestPerRule(*answer, reduced);
            groups.push_back(reduced.GetCount());
            result->m_runs.insert(result->m_runs.end(), reduced.GetCount(), run);
            joined->Merge(reduced, 1);
        }
        answer->Release();
    };
    auto wantsPseudo = [&](const Run* run) {
        return (run == selectedRun && (pseudoFlags & css::PE_FIRST_LINE)) ||
               (pseudoFlags & (css::PE_BEFORE | css::PE_AFTER));
    };
    auto pseudoAnswer = [&](Run* run) {
        add(GetStyleSetForRun(run, (flags & ~1u) | (pseudoFlags & 0xFD000000u)), run);
    };

    Run* own = position.run;
    if (includeAncestors)
    {
        std::vector<Run*> chain;
        for (Run* r = Run::GetContainingList(position); r; r = Run::GetParent(r))
            if (r != own && r->m_kind != kRunList)
                chain.push_back(r);
        for (auto it = chain.rbegin(); it != chain.rend(); ++it)
        {
            add(GetStyleSetForRun(*it, flags), *it);
            if (wantsPseudo(*it))
                pseudoAnswer(*it);
            if (mode2 && (*it)->m_kind == kRunTag && (*it)->m_tagId == kTableTagId)
                tableMark = static_cast<long>(joined->GetCount()) - 1;
        }
    }
    const size_t ancestorEntries = joined->GetCount();
    if (own)
    {
        if (includeAncestors || pseudoFlags == 0)
            add(GetStyleSetForRun(own, flags), own);
        if (wantsPseudo(own))
            pseudoAnswer(own);
    }
    if (selectedRun && (pseudoFlags & css::PE_FIRST_LETTER))
        add(GetStyleSetForRun(selectedRun, (flags & ~1u) | css::PE_FIRST_LETTER), selectedRun);

    // States, from the strongest group to the weakest; a property blocked by an inner run's
    // declaration is overridden in every outer one.
    const auto& entries = joined->GetEntries();
    auto& states = result->m_states;
    states.resize(entries.size());
    std::unordered_set<css::STYLE_PROPERTY_ID> blocked;
    auto declarationsOf = [&](size_t e) { return entries[e].declarations; };
    size_t groupEnd = entries.size();
    for (size_t g = groups.size(); g > 0; --g)
    {
        size_t groupStart = groupEnd - groups[g - 1];
        for (size_t e = groupStart; e < groupEnd; ++e)
        {
            const css::DeclarationList* list = declarationsOf(e);
            size_t n = list ? list->GetCount() : 0;
            states[e].assign(n, 0);
            for (size_t d = 0; d < n; ++d)
            {
                css::STYLE_PROPERTY_ID p = list->GetItem(d)->m_property;
                states[e][d] = (p == 0 || blocked.count(p)) ? 0 : 1;
            }
        }
        std::unordered_set<css::STYLE_PROPERTY_ID> important, disabledImportant;
        for (size_t e = groupEnd; e > groupStart; --e)
        {
            const css::DeclarationList* list = declarationsOf(e - 1);
            bool foreign = SelectorHasForeignPseudoClass(entries[e - 1].selector);
            std::unordered_set<css::STYLE_PROPERTY_ID> entryImportant;
            for (size_t d = states[e - 1].size(); d > 0; --d)
            {
                const css::Declaration* decl = list->GetItem(d - 1);
                int32_t& state = states[e - 1][d - 1];
                css::STYLE_PROPERTY_ID p = decl->m_property;
                if (state == 1 && (important.count(p) || entryImportant.count(p)))
                    state = (disabledImportant.count(p) && !decl->m_disabled) ? 1 : 0;
                if (decl->m_important && state == 1)
                {
                    if (!foreign)
                    {
                        blocked.insert(p);
                        important.insert(p);
                    }
                    entryImportant.insert(p);
                    if (decl->m_disabled)
                        disabledImportant.insert(p);
                }
            }
        }
        std::vector<std::vector<int32_t>> before(states.begin() + groupStart, states.begin() + groupEnd);
        for (size_t e = groupEnd; e > groupStart; --e)
        {
            const css::DeclarationList* list = declarationsOf(e - 1);
            bool foreign = SelectorHasForeignPseudoClass(entries[e - 1].selector);
            for (size_t d = states[e - 1].size(); d > 0; --d)
            {
                const css::Declaration* decl = list->GetItem(d - 1);
                int32_t& state = states[e - 1][d - 1];
                css::STYLE_PROPERTY_ID p = decl->m_property;
                if (state != 1 || decl->m_important)
                    continue;
                if (blocked.count(p))
                    state = (disabledImportant.count(p) && !decl->m_disabled) ? 1 : 0;
                else if (!foreign && !decl->m_disabled)
                    blocked.insert(p);
            }
        }
        for (size_t e = groupStart; e < groupEnd && e < ancestorEntries; ++e)
        {
            bool tableRule = mode2 && static_cast<long>(e) <= tableMark;
            const css::DeclarationList* list = declarationsOf(e);
            for (size_t d = 0; d < states[e].size(); ++d)
                if (before[e - groupStart][d] == 1 &&
                    !IsInheritedProperty(list->GetItem(d)->m_property, tableRule))
                    states[e][d] = 0;
        }
        groupEnd = groupStart;
    }
    result->m_joined = joined;
    return result;
}
