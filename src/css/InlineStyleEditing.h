#pragma once
// One property of an element's STYLE attribute, edited through the cascade's writers so
// shorthands and the layer background stay in step, with every other byte of the
// attribute kept.

#include "css/StyleIdentifiers.h"

#include <string>
#include <string_view>

namespace css
{

struct InlineStyleEditOptions
{
    // Leave the layer background (and its border) alone.
    bool noLayerSync = false;
    bool important = false;
    // Write the layer properties by plain declarations even when the value changed.
    bool force = false;
    // An empty value removes the property instead of leaving a blank declaration.
    bool removeWhenEmpty = false;
    int editFlag = 0;
};

// The new STYLE text after setting `property` to `value`. `currentText` is null for an
// element without a STYLE attribute. True when the text changed; `newText` is empty otherwise.
bool SetInlineStyleProperty(const std::u16string* currentText, STYLE_PROPERTY_ID property,
                            std::u16string_view value, const InlineStyleEditOptions& options,
                            std::u16string& newText);

} // namespace css
