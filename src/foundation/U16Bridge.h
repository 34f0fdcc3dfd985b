#pragma once
// Moves text between CString and std::u16string so that the text algorithms can
// work on standard strings and views.

#include "mfc/CString.h"

#include <string>
#include <string_view>

namespace zv
{
inline std::u16string ToU16(const CString& s)
{
    return std::u16string(s.GetString(), static_cast<size_t>(s.GetLength()));
}
inline std::u16string ToU16(LPCTSTR s)
{
    return s ? std::u16string(s) : std::u16string();
}
inline CString ToCString(std::u16string_view s)
{
    return CString(s.data(), static_cast<int>(s.size()));
}
inline char16_t AsciiLower(char16_t c)
{
    return (c >= u'A' && c <= u'Z') ? static_cast<char16_t>(c + 32) : c;
}
inline bool IsAsciiAlpha(char16_t c)
{
    return (c >= u'a' && c <= u'z') || (c >= u'A' && c <= u'Z');
}
inline bool IsAsciiDigit(char16_t c)
{
    return c >= u'0' && c <= u'9';
}
inline bool IsHexDigit(char16_t c)
{
    return IsAsciiDigit(c) || (c >= u'a' && c <= u'f') || (c >= u'A' && c <= u'F');
}
inline int HexValue(char16_t c)
{
    if (IsAsciiDigit(c))
        return c - u'0';
    if (c >= u'a' && c <= u'f')
        return c - u'a' + 10;
    if (c >= u'A' && c <= u'F')
        return c - u'A' + 10;
    return -1;
}
// ASCII case-insensitive prefix test; the prefix is plain ASCII.
inline bool StartsWithNoCase(std::u16string_view s, std::string_view prefix)
{
    if (s.size() < prefix.size())
        return false;
    for (size_t i = 0; i < prefix.size(); ++i)
        if (AsciiLower(s[i]) != AsciiLower(static_cast<char16_t>(prefix[i])))
            return false;
    return true;
}
inline bool EqualsNoCase(std::u16string_view a, std::u16string_view b)
{
    if (a.size() != b.size())
        return false;
    for (size_t i = 0; i < a.size(); ++i)
        if (AsciiLower(a[i]) != AsciiLower(b[i]))
            return false;
    return true;
}
inline std::u16string AsciiLowerCopy(std::u16string_view s)
{
    std::u16string r(s);
    for (auto& c : r)
        c = AsciiLower(c);
    return r;
}
inline std::u16string Widen(std::string_view s)
{
    return std::u16string(s.begin(), s.end());
}

// The text without the white space (space, tab, CR, LF, form feed) at its ends.
inline std::u16string TrimmedCopy(std::u16string_view s)
{
    constexpr std::u16string_view space = u" \t\r\n\f";
    const std::size_t first = s.find_first_not_of(space);
    if (first == std::u16string_view::npos)
        return {};
    return std::u16string(s.substr(first, s.find_last_not_of(space) - first + 1));
}
} // namespace zv
