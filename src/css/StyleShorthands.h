#pragma once

#include "css/StyleIdentifiers.h"

#include <string>
#include <string_view>
#include <vector>

namespace css
{

// The longhand texts of one shorthand, one slot per longhand.
class StyleShorthandValues
{
public:
    // Slots in the family order of the shorthand (see GetShorthandLonghand).
    explicit StyleShorthandValues(STYLE_PROPERTY_ID shorthand);

    STYLE_PROPERTY_ID GetShorthand() const { return m_shorthand; }
    size_t GetCount() const { return m_values.size(); }
    // Throws std::invalid_argument for a property without a slot.
    const std::u16string& Get(STYLE_PROPERTY_ID longhand) const;
    void Set(STYLE_PROPERTY_ID longhand, std::u16string_view text);

private:
    STYLE_PROPERTY_ID m_shorthand;
    std::vector<std::u16string> m_values;
};

// The longhand in a slot of an expandable shorthand, 0 when there is none.
STYLE_PROPERTY_ID GetShorthandLonghand(size_t slot, STYLE_PROPERTY_ID shorthand);
bool IsExpandableShorthand(STYLE_PROPERTY_ID id);

// Trims a corner radius and splits it at its first space into horizontal and vertical parts.
void SplitRadius(std::u16string_view value, std::u16string& horizontal, std::u16string& vertical);

// The shorthand's text composed from its longhands: background, border-radius, font,
// list-style, margin, outline and padding. Empty when a part the shorthand needs is missing
// (a corner of border-radius; the size or family of font), so the longhand is written alone.
std::u16string ComposeShorthandText(const StyleShorthandValues& values);
// The four sides compacted by the one-to-four value rule; `alwaysRight` writes the second
// value whenever it is present, as the border width list does.
std::u16string ComposeSideList(std::u16string_view top, std::u16string_view right, std::u16string_view bottom,
                               std::u16string_view left, bool alwaysRight = false);

} // namespace css
