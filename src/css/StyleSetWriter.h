#pragma once

#include "css/StyleIdentifiers.h"

#include <cstdint>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

namespace css
{

class DeclarationList;
class Rule;
class StyleSet;
class StyleSheet;
class StyleShorthandValues;

// Where a write that finds no rule to hold it puts a new one: a sheet and the origin its
// rules take in the cascade.
struct StyleWriteFolder
{
    StyleSheet* sheet = nullptr; // not owned
    int32_t origin = 0;
};

// The value texts of the nineteen members of the border family, indexed by property.
class BorderFamilyValues
{
public:
    // The members in the family's order: side shorthands, border-width, the widths,
    // border-style, the styles, border-color, the colours.
    static const STYLE_PROPERTY_ID kMembers[19];

    const std::u16string& Get(STYLE_PROPERTY_ID property) const;
    void Set(STYLE_PROPERTY_ID property, std::u16string_view text);

private:
    std::u16string m_values[19];
};

// The four sides compacted by the one-to-four value rule; false when a side is empty.
bool ComposeFourSides(std::u16string_view top, std::u16string_view right, std::u16string_view bottom,
                      std::u16string_view left, std::u16string& out);
// The non-empty texts joined by single spaces; false when all three are empty.
bool JoinNonEmpty(std::u16string_view first, std::u16string_view second, std::u16string_view third,
                  std::u16string& out);
// The components of a border shorthand in the order values pair with them: width, style
// and colour of a side or of border; top, bottom, right, left of an aspect. Empty for others.
std::vector<STYLE_PROPERTY_ID> GetBorderComponentList(STYLE_PROPERTY_ID property);

// The transition vendor prefixes chosen in the CSS Transitions settings.
struct TransitionPrefixes
{
    bool webkit = false; // "-webkit-"
    bool opera = false;  // "-o-"
};

// The write side of a cascade: changes one property of the element or rule that a style set
// describes, choosing between longhands and shorthands by the "Style Sheet Preferences" and
// the form the sheet already has. Entries the writer adds for its scratch sheet point into a
// sheet the writer owns: keep the writer as long as the set is used.
class StyleSetWriter
{
public:
    explicit StyleSetWriter(StyleSet& set);
    ~StyleSetWriter();
    StyleSetWriter(const StyleSetWriter&) = delete;
    StyleSetWriter& operator=(const StyleSetWriter&) = delete;

    // A null folder means the writer's own scratch sheet, made on first need.
    void SetPropertyValue(STYLE_PROPERTY_ID property, std::u16string_view value,
                          const StyleWriteFolder* folder, bool disabled, bool keepForm, bool useBorderLogic,
                          bool removing, bool replaceLonghands, bool appendNew);
    // Writes one declaration; an empty value removes the property from the block that holds it.
    void SetDeclaration(STYLE_PROPERTY_ID property, std::u16string_view value, const StyleWriteFolder* folder,
                        bool disabled, bool appendNew);
    void SetShorthandComponent(STYLE_PROPERTY_ID longhand, const StyleShorthandValues& values,
                               const StyleWriteFolder* folder, bool disabled, bool removing);
    // False when the shorthand's required parts are missing and nothing was written.
    bool ComposeShorthand(STYLE_PROPERTY_ID shorthand, const StyleShorthandValues& values,
                          const StyleWriteFolder* folder, bool clearLonghands);
    void RecomposeShorthand(STYLE_PROPERTY_ID longhand, STYLE_PROPERTY_ID shorthand,
                            std::u16string_view value, const StyleWriteFolder* folder);
    void RemoveShorthandComponents(STYLE_PROPERTY_ID shorthand, const StyleWriteFolder* folder);
    void ExpandBackground(STYLE_PROPERTY_ID longhand, std::u16string_view value,
                          const StyleWriteFolder* folder, bool disabled);
    void SetTransitionValue(std::u16string_view value, const TransitionPrefixes& prefixes,
                            const StyleWriteFolder* folder);
    void SetBorderFamilyValue(STYLE_PROPERTY_ID longhand, std::u16string_view value,
                              const StyleWriteFolder* folder, bool disabled, bool removing);
    // Whether the shorthand is declared enabled, or every longhand but `edited` is.
    bool IsShorthandComplete(STYLE_PROPERTY_ID shorthand, STYLE_PROPERTY_ID edited) const;
    // The current text of every member of the border family.
    void CollectBorderValues(BorderFamilyValues& values) const;
    // Replaces a border shorthand by its components, paired with `texts`.
    void ExpandIntoComponents(STYLE_PROPERTY_ID shorthand, const std::vector<std::u16string>& texts,
                              const StyleWriteFolder* folder, STYLE_PROPERTY_ID edited, bool disableEdited);
    // A side longhand written into the side or aspect shorthand that governs it; false when
    // nothing was written.
    bool WriteBorderLonghandEdit(STYLE_PROPERTY_ID edited, BorderFamilyValues& values, bool disabling,
                                 bool clearSlot, const StyleWriteFolder* folder);
    // border-width, border-style or border-color.
    void WriteBorderGroup(STYLE_PROPERTY_ID group, const BorderFamilyValues& values, bool disabling,
                          bool clearing, const StyleWriteFolder* folder);
    void WriteBorderLonghand(STYLE_PROPERTY_ID longhand, const BorderFamilyValues& values,
                             const StyleWriteFolder* folder, bool disabled, bool removing);
    void WriteBorderLonghandThroughShorthand(STYLE_PROPERTY_ID longhand, BorderFamilyValues& values,
                                             const StyleWriteFolder* folder, bool disabled, bool removing);

    // Mode 1: at the winning declaration of the shorthand; mode 2: at the first declaration
    // of the shorthand's family in the most significant block that has one.
    void SetInsertionPoint(STYLE_PROPERTY_ID shorthand, int mode, bool enabledOnly);
    void ClearInsertionPoint()
    {
        m_insertList = nullptr;
        m_insertIndex = -1;
    }
    void SetInsertionPointAt(DeclarationList* list, int index)
    {
        m_insertList = list;
        m_insertIndex = index;
    }
    DeclarationList* GetInsertionList() const { return m_insertList; }
    int GetInsertionIndex() const { return m_insertIndex; }

    // Adds an entry for a one-declaration rule, written into the folder's sheet, at the end of the set.
    void AddParsedDeclaration(std::u16string_view selector, STYLE_PROPERTY_ID property,
                              std::u16string_view value, const StyleWriteFolder* folder);
    // The same for a value that has no rule of its own, through the scratch sheet ("dummy" selector).
    void AddScratchDeclaration(STYLE_PROPERTY_ID property, std::u16string_view value);

    // The origin of entries from the scratch sheet: left out of ordinary matching.
    static constexpr int32_t kScratchOrigin = 3;

    // The sheet that writes without a folder of their own go to, once made.
    StyleSheet* GetScratchSheet() const { return m_scratch.sheet; }

private:
    const StyleWriteFolder* resolveFolder(const StyleWriteFolder* folder);
    Rule* appendRule(std::u16string_view selector, STYLE_PROPERTY_ID property, std::u16string_view value,
                     const StyleWriteFolder* folder);
    // Writes the shorthand's declared longhands in its place and removes it.
    void expandShorthand(STYLE_PROPERTY_ID shorthand);
    bool outranks(STYLE_PROPERTY_ID a, STYLE_PROPERTY_ID b, bool enabledOnly) const;
    bool isOtherComponentDisabled(STYLE_PROPERTY_ID shorthand, STYLE_PROPERTY_ID longhand) const;
    // Removes every declaration of the property, enabled or not.
    void RemoveAll(STYLE_PROPERTY_ID property);
    void removeDeclarations(const std::vector<STYLE_PROPERTY_ID>& properties, const StyleWriteFolder* folder);
    void writeGroupAsBorder(const BorderFamilyValues& values, const StyleWriteFolder* folder);

    StyleSet& m_set;
    DeclarationList* m_insertList = nullptr;
    int m_insertIndex = -1;
    StyleWriteFolder m_scratch;
};

// Saves the writer's insertion point, clears it (or sets a new one) and gives the saved one
// back when the scope ends, however it ends.
class StyleSetAnchorGuard
{
public:
    explicit StyleSetAnchorGuard(StyleSetWriter& writer);
    StyleSetAnchorGuard(StyleSetWriter& writer, STYLE_PROPERTY_ID shorthand, int mode, bool enabledOnly);
    ~StyleSetAnchorGuard();
    StyleSetAnchorGuard(const StyleSetAnchorGuard&) = delete;
    StyleSetAnchorGuard& operator=(const StyleSetAnchorGuard&) = delete;

private:
    StyleSetWriter& m_writer;
    DeclarationList* m_list;
    int m_index;
};

} // namespace css
