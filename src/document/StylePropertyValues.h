#pragma once
// The styles of a selection: one representative cascade and the properties on which the
// selected parts disagree; and, for one element, which declarations of its cascade and of
// its ancestors' are in effect and which are overridden.

#include "css/StyleIdentifiers.h"

#include <cstdint>
#include <string>
#include <unordered_set>
#include <vector>

namespace css
{
class FullSelector;
class StyleSet;
} // namespace css

class Run;

class StylePropertyValues
{
public:
    StylePropertyValues() = default;
    virtual ~StylePropertyValues();
    StylePropertyValues(const StylePropertyValues&) = delete;
    StylePropertyValues& operator=(const StylePropertyValues&) = delete;

    // 2 when the property is mixed (text untouched), 0 without a value, 1 with its text.
    int GetValue(css::STYLE_PROPERTY_ID property, std::u16string& text) const;
    bool IsMixed(css::STYLE_PROPERTY_ID property) const { return m_mixed.count(property) != 0; }
    const css::StyleSet* GetRepresentative() const { return m_representative; }

    // Empties the values: no mixed properties, no representative.
    void Clear();
    // The first set folded in becomes the representative (the values take the reference);
    // later ones only mark where they differ from it.
    void FoldIn(css::StyleSet* set);
    // The representative, made empty when there is none.
    css::StyleSet* GetOrMakeRepresentative();
    void MarkMixed(css::STYLE_PROPERTY_ID property) { m_mixed.insert(property); }

private:
    std::unordered_set<css::STYLE_PROPERTY_ID> m_mixed;
    css::StyleSet* m_representative = nullptr; // one reference
};

// The formatting chosen at a caret and not yet applied: font-family, font-size, color and
// background-color, each with its value and the mode it was chosen in (0: not in force).
class StyleDeferredState
{
public:
    struct Slot
    {
        bool set = false;
        std::u16string value;
        int32_t mode = 0;
    };
    enum SlotIndex
    {
        kFontFamily,
        kFontSize,
        kColor,
        kBackgroundColor,
        kSlotCount
    };

    virtual ~StyleDeferredState() = default;
    virtual int Reset();
    virtual int SetTag(int32_t /*tagId*/) { return 0; }
    virtual int ClearTag(int32_t /*tagId*/) { return 0; }
    virtual int SetFontFamily(std::u16string_view text, int32_t mode)
    {
        return setSlot(kFontFamily, text, mode);
    }
    virtual int SetFontSize(std::u16string_view text, int32_t mode) { return setSlot(kFontSize, text, mode); }
    virtual int SetColor(std::u16string_view text, int32_t mode) { return setSlot(kColor, text, mode); }
    virtual int SetBackgroundColor(std::u16string_view text, int32_t mode)
    {
        return setSlot(kBackgroundColor, text, mode);
    }

    const Slot& GetSlot(SlotIndex index) const { return m_slots[index]; }

private:
    int setSlot(SlotIndex index, std::u16string_view text, int32_t mode);
    Slot m_slots[kSlotCount];
};

class StylePropertyValuesInEffect
{
public:
    StylePropertyValuesInEffect() = default;
    virtual ~StylePropertyValuesInEffect();
    StylePropertyValuesInEffect(const StylePropertyValuesInEffect&) = delete;
    StylePropertyValuesInEffect& operator=(const StylePropertyValuesInEffect&) = delete;

    // The first declaration of the property, weakest entry first, whose state is 1 (or 2 when
    // pending ones are accepted); both indexes -1 when there is none.
    bool FindInEffect(css::STYLE_PROPERTY_ID property, int& entry, int& declaration,
                      bool acceptPending) const;
    // 1 in effect, 0 not; 0 for indexes outside the states.
    int32_t GetState(int entry, int declaration) const;
    const css::StyleSet* GetJoined() const { return m_joined; }
    // The run whose question gave each entry; valid while the document is not edited.
    const std::vector<Run*>& GetRuns() const { return m_runs; }

private:
    friend class RunStyleLookupTable;
    css::StyleSet* m_joined = nullptr; // one reference
    std::vector<Run*> m_runs;
    std::vector<std::vector<int32_t>> m_states;
};

// Empties the target and fills it with the source's entries, keeping for each rule only its
// strongest entry; entries without a selector stay, entries of a selector under no rule go.
void KeepStrongestPerRule(const css::StyleSet& source, css::StyleSet& target);
// Whether an ancestor's declaration of the property reaches its descendants. The table rule
// (rendering mode 2, an entry at or above a TABLE) stops the font and text properties.
bool IsInheritedProperty(css::STYLE_PROPERTY_ID property, bool tableRule);
// Whether a simple selector of it has a pseudo-class other than the design-time ones.
bool SelectorHasForeignPseudoClass(const css::FullSelector* selector);
