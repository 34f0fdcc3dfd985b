#pragma once

#include <cstdint>
#include <string>
#include <string_view>

namespace css
{

// Token codes of the CSS lexer; single characters carry their own code.
enum StyleTokenKind : int32_t
{
    TK_END = 0,
    IMPORT_SYM = 256,
    MEDIA_SYM = 257,
    CHARSET_SYM = 258,
    PAGE_SYM = 259,
    FONT_FACE_SYM = 260,
    NAMESPACE_SYM = 261,
    IMPORTANT_SYM = 262,
    IDENT = 263,
    STRING = 264,
    NUMBER = 265,
    PERCENTAGE = 266,
    DIM_FIRST = 267, // 267..290: number with a unit, see kDimensionUnits
    DIM_LAST = 290,
    HASH_ATTACHED = 291,
    CLASS_ATTACHED = 292,
    HASH = 293,
    CLASS = 294,
    PREFIXMATCH = 295,
    SUFFIXMATCH = 296,
    URI = 297,
    RGB = 298,
    RGBA = 299,
    HSL = 300,
    HSLA = 301,
    RECT = 302,
    FUNCTION = 303,
    MARKUP_OPEN = 304,
    MARKUP_CLOSE = 305,
    DISABLED_OPEN = 306,
    DISABLED_CLOSE = 307,
    UNICODE_RANGE = 308,
    ATKEYWORD = 309,
    OTHER = 310,
};

// Units of the dimension codes, indexed by code - DIM_FIRST.
inline constexpr std::u16string_view kDimensionUnits[] = {
    u"pt", u"mm", u"cm",  u"pc",  u"in",   u"px", u"rem", u"ch", u"vw",  u"vh",  u"vmin", u"vmax",
    u"em", u"ex", u"deg", u"rad", u"grad", u"ms", u"s",   u"hz", u"khz", u"dpi", u"dpcm", u"dppx"};

struct StyleToken
{
    int32_t type = 0;
    std::u16string leading;
    std::u16string trailing;
    std::u16string text;
    int32_t offset = 0;
    int32_t line = 0;
};

} // namespace css
