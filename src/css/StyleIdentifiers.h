#pragma once

#include <cstdint>
#include <set>
#include <string>
#include <string_view>
#include <vector>

namespace css
{

using STYLE_PROPERTY_ID = int32_t;
using STYLE_VALUE_ID = int32_t;
using MEDIA_QUERY_FEATURE_ID = int32_t;

inline constexpr STYLE_PROPERTY_ID kStylePropertyCount = 427;
inline constexpr STYLE_PROPERTY_ID kStylePropertyNone = 428; // end of the built-in range
inline constexpr STYLE_PROPERTY_ID kFirstDynamicStyleProperty = 429;
inline constexpr STYLE_VALUE_ID kStyleValueKeywordCount = 281;
inline constexpr MEDIA_QUERY_FEATURE_ID kMediaQueryFeatureCount = 18;

// Property ids other code names directly.
enum : STYLE_PROPERTY_ID
{
    SP_BACKGROUND = 17,
    SP_BACKGROUND_COLOR = 20,
    SP_BACKGROUND_IMAGE = 21,
    SP_BORDER = 30,
    SP_BORDER_BOTTOM = 31,
    SP_BORDER_COLOR = 38,
    SP_BORDER_LEFT = 45,
    SP_BORDER_RIGHT = 50,
    SP_BORDER_STYLE = 55,
    SP_BORDER_TOP = 56,
    SP_BORDER_WIDTH = 62,
    SP_COLOR = 73,
    SP_FONT = 112,
    SP_FONT_FAMILY = 113,
    SP_FONT_SIZE = 114,
    SP_FONT_STYLE = 117,
    SP_FONT_VARIANT = 118,
    SP_FONT_WEIGHT = 119,
    SP_LINE_HEIGHT = 138,
    SP_MARGIN = 147,
    SP_MARGIN_BOTTOM = 148,
    SP_MARGIN_LEFT = 149,
    SP_MARGIN_RIGHT = 150,
    SP_MARGIN_TOP = 151,
    SP_OUTLINE = 274,
    SP_PADDING = 283,
    SP_PADDING_BOTTOM = 284,
    SP_PADDING_LEFT = 285,
    SP_PADDING_RIGHT = 286,
    SP_PADDING_TOP = 287,
};

// Value kinds that are no keywords, after the keyword range.
enum : STYLE_VALUE_ID
{
    SV_INHERIT = 117,
    SV_TRANSPARENT = 263,
    SV_COMMA = 282,
    SV_HASH_COLOR = 283,
    SV_LENGTH = 284,
    SV_NUMBER = 285,
    SV_PERCENTAGE = 286,
    SV_FUNCTION = 287,
    SV_FUNCTION_COLOR = 288,
    SV_SLASH = 289,
    SV_STRING = 290,
    SV_TIME = 291,
    SV_URL = 292,
};

// Case-insensitive; also accepts the name without hyphens (camel case as scripts write
// it) and names registered at run time. 0 when unknown.
STYLE_PROPERTY_ID LookupStylePropertyId(std::u16string_view name);
// Null for 0, an unregistered id or an empty name; throws std::invalid_argument for 428.
const char16_t* GetStylePropertyName(STYLE_PROPERTY_ID id);
const std::vector<std::u16string>& GetAllStylePropertyNames();
// Registers a property missing from the built-in table; answers its id (existing or new),
// 0 for a built-in or empty name.
STYLE_PROPERTY_ID RegisterExtraStyleProperty(std::u16string_view name);
size_t GetExtraStylePropertyCount();
// Registers the "name" of every "property" element of the XML files in `folder` (the
// Configuration folder's VisualCSS/CSSProperties); files that do not parse are skipped.
// Answers how many new names were registered.
size_t LoadExtraStyleProperties(const std::string& folder);

STYLE_VALUE_ID LookupStyleValueId(std::u16string_view keyword);
const char16_t* GetStyleValueName(STYLE_VALUE_ID id);

MEDIA_QUERY_FEATURE_ID LookupMediaQueryFeatureId(std::u16string_view name);
const char16_t* GetMediaQueryFeatureName(MEDIA_QUERY_FEATURE_ID id);

bool IsShorthandProperty(STYLE_PROPERTY_ID id);

// Lower-cases ASCII letters; CSS names are compared this way.
std::u16string LowerAscii(std::u16string_view text);
bool EqualsNoCase(std::u16string_view a, std::u16string_view b);

} // namespace css
