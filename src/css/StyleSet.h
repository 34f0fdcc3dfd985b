#pragma once

#include "css/StyleIdentifiers.h"

#include <cstddef>
#include <cstdint>
#include <memory>
#include <string>
#include <vector>

namespace css
{

class Declaration;
class DeclarationList;
class FullSelector;
class Rule;
class StyleSheet;
class Value;
class ValueList;

// One declaration block of a cascade. The key orders entries, weakest first:
// bit 31 origin 0, bits 26-30 ids, 21-25 classes and pseudo-classes, 16-20 element
// names (and a pseudo-element), 0-15 the order in which rules were visited.
struct StyleSetEntry
{
    uint32_t key = 0;
    int32_t origin = 0;
    const FullSelector* selector = nullptr; // null for a style attribute
    DeclarationList* declarations = nullptr;
    StyleSheet* sheet = nullptr; // not owned: whoever indexes the sheets keeps them alive

    static StyleSetEntry Make(const FullSelector* selector, DeclarationList* declarations, int32_t origin);
    // Restarts the order numbers; the lookup table does so before it visits a document's rules.
    static void ResetOrderCounter(uint32_t value = 0);
    static uint32_t ComputeKey(const FullSelector* selector, int32_t origin, uint32_t order);
    int CompareOrder(uint32_t orderKey) const;
};

// The "Style Sheet Preferences" that decide between shorthands and longhands.
struct StyleShorthandPreferences
{
    bool borderShorthand = false;        // "Use Border And Border-Width Shorthand"
    bool borderRadiusShorthand = false;  // "Use Border Radius Shorthand"
    bool fontShorthand = false;          // "Use Font Shorthand"
    bool listStyleShorthand = false;     // "Use List-Style Shorthand"
    bool marginPaddingShorthand = false; // "Use Margin And Padding Shorthand"
    bool transitionShorthand = false;    // "Use AnT Shorthand"
    bool preserveShorthand = true;       // "Preserve Shorthand When Editing"
};
// The preference store hands the current values here when they change.
const StyleShorthandPreferences& GetStyleShorthandPreferences();
void SetStyleShorthandPreferences(const StyleShorthandPreferences& preferences);

// Points at a value of a declaration: the value the caller reads, or the start of the rest.
struct ValueListCursor
{
    const ValueList* list = nullptr;
    size_t index = 0;
    bool disabled = false;
    // A value made for the reader (a corner radius); when set, GetValue answers it.
    std::shared_ptr<Value> made;

    // 0 for an empty list, 1 for one value, 2 for several.
    int Attach(const ValueList* values, bool isDisabled);
    const Value* GetValue() const;
    // The text of the values from the cursor to the end.
    std::u16string GetURLText() const;
};

// The cascade of one element: the blocks of every matching rule and its inline style.
class StyleSet
{
public:
    StyleSet() = default;
    StyleSet(const StyleSet&) = delete;
    StyleSet& operator=(const StyleSet&) = delete;
    virtual ~StyleSet() = default;
    void AddRef() { ++m_refCount; }
    void Release()
    {
        if (--m_refCount <= 0)
            delete this;
    }

    const std::vector<StyleSetEntry>& GetEntries() const { return m_entries; }
    size_t GetCount() const { return m_entries.size(); }
    size_t InsertByKey(const StyleSetEntry& entry);
    void AddInlineEntry(DeclarationList* declarations);
    size_t AddRuleEntry(Rule* rule, int32_t origin);
    // 0: insert each by key; 1: append in order.
    void Merge(const StyleSet& source, int mode);
    // Later entries move down. Throws std::out_of_range for an index outside the set.
    void RemoveEntryAt(size_t index);
    // When the entry's selector is one of several in its rule, moves it into a rule of its own
    // (with a copy of the block) added to `sheet`, and answers the new entry's index; else
    // answers `index`. Throws std::out_of_range for an index outside the set.
    size_t SplitGroupedEntry(size_t index, StyleSheet* sheet, int32_t origin);

    // 1 when A wins, -1 when B wins, 0 when neither.
    static int CompareCandidates(const Declaration* a, const StyleSetEntry* entryA, int indexA,
                                 const Declaration* b, const StyleSetEntry* entryB, int indexB);
    const Declaration* FindWinningDeclaration(STYLE_PROPERTY_ID property, bool skipDisabled,
                                              size_t* entry = nullptr, int* index = nullptr) const;
    // 0 no value, 1 one value at the cursor, 2 the values from the cursor on; shorthands expanded.
    int GetPropertyValue(STYLE_PROPERTY_ID property, ValueListCursor& cursor, bool skipDisabled = true) const;
    int GetDeclaredValue(STYLE_PROPERTY_ID property, ValueListCursor& cursor, bool skipDisabled = true) const;
    // The current value text of every longhand of `shorthand`, disabled declarations counted.
    void CollectShorthandValues(STYLE_PROPERTY_ID shorthand, class StyleShorthandValues& values) const;
    // 1 when the shorthand itself is declared in the set, 2 when only its longhands are, 0 neither.
    int GetShorthandUsage(STYLE_PROPERTY_ID shorthand) const;
    // Whether an edit of `longhand` is written through `shorthand`.
    bool ShouldUseShorthand(STYLE_PROPERTY_ID shorthand, STYLE_PROPERTY_ID longhand, bool keepForm,
                            bool honourPreference) const;

    // -1 unknown, 0 no !important declaration, 1 at least one.
    int GetImportantState() const { return m_importantState; }

    // Strongest first: !important of other origins, !important of origin 0, then the rest.
    class DeclarationWalk
    {
    public:
        explicit DeclarationWalk(const StyleSet& set);
        const Declaration* Next(size_t* entry = nullptr, int* index = nullptr);

    private:
        bool step();
        const StyleSet& m_set;
        int m_pass = 1;
        long m_entry = -1;
        long m_index = -1;
        size_t m_importantOrigin0 = 0;
        bool m_sawImportant = false;
    };

    bool m_singleRuleMode = false;
    // Non-zero: an edit of a declaration in a grouped rule first splits the entry's selector off.
    int32_t m_splitGroupedRules = 1;

private:
    // The shorthand declaration that supplies `longhand` (and where), or null; `code` as
    // GetPropertyValue answers.
    const Declaration* readLonghand(STYLE_PROPERTY_ID longhand, STYLE_PROPERTY_ID shorthand,
                                    bool skipDisabled, ValueListCursor& cursor, int& code, size_t& entry,
                                    int& index) const;
    const Declaration* readBorderLonghand(STYLE_PROPERTY_ID longhand, bool skipDisabled,
                                          ValueListCursor& cursor, int& code, size_t& entry,
                                          int& index) const;

    std::vector<StyleSetEntry> m_entries;
    int32_t m_refCount = 0;
    mutable int m_importantState = -1;
};

// The shorthand whose reader can supply a longhand; false (and the id itself) for others.
bool GetShorthandOfLonghand(STYLE_PROPERTY_ID longhand, STYLE_PROPERTY_ID& shorthand);

} // namespace css
