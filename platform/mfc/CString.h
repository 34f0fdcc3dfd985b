#pragma once
// The framework's value strings. CString holds UTF-16 text (TCHAR = char16_t);
// CStringA holds bytes, UTF-8 when they are text. Both share one implementation
// (StringBase) and convert implicitly to their C string pointer (LPCTSTR / LPCSTR).
//
// Formatting (Format, AppendFormat, FormatV) follows the framework's printf rules
// for a string of the same character width as the format:
//   %s  %ls  %ws  string of the format's width (const char16_t* in CString::Format),
//   %S  %hs        string of the other width   (const char* — UTF-8 — in CString::Format),
//   %c  %lc / %C %hc  likewise for single characters (passed as int);
//   %d %i %u %o %x %X  integers: no size or h/l = 32 bits (l is 32 bits as in the
//                      framework), ll / I64 / I / z / j / t = 64 bits, hh = 8 bits;
//   %f %F %e %E %g %G %a %A  doubles (l and L are accepted and ignored);
//   %p  pointer as 16 upper-case hex digits;   %%  a percent sign.
// Flags - + space # 0, width and precision as digits or *, and positional
// arguments (%2$s, *1$) are accepted. A null string argument prints "(null)".
// %n is refused (nothing is written through the pointer). An unknown conversion is
// copied to the output as it stands and takes no argument.
//
// The Format templates accept CString / CStringA objects directly (they pass their
// pointers) and refuse at compile time any class type that cannot go through a
// variable argument list. FormatV takes a va_list of the plain C types above.

#include "win/WinTypes.h"

#include <compare>
#include <cstdarg>
#include <string>
#include <string_view>
#include <type_traits>
#include <utility>

class CString;
class CStringA;

namespace zv::mfc
{

template <typename CharT, typename Derived> class StringBase;

// Marks the string classes for the Format argument pass.
struct StringTag
{
};

template <typename T> decltype(auto) formatArg(const T& value)
{
    if constexpr (std::is_base_of_v<StringTag, T>)
    {
        return value.GetString();
    }
    else if constexpr (std::is_array_v<T>)
    {
        return static_cast<const std::remove_extent_t<T>*>(value);
    }
    else
    {
        static_assert(std::is_arithmetic_v<T> || std::is_enum_v<T> || std::is_pointer_v<T> ||
                          std::is_null_pointer_v<T>,
                      "Format arguments are numbers, characters, pointers, C strings or CString/CStringA");
        return value;
    }
}

template <typename CharT, typename Derived> class StringBase : public StringTag
{
public:
    using XCHAR = CharT;
    using PXSTR = CharT*;
    using PCXSTR = const CharT*;
    using YCHAR = std::conditional_t<std::is_same_v<CharT, char>, char16_t, char>;
    using PCYSTR = const YCHAR*;
    using StdString = std::basic_string<CharT>;

    StringBase() = default;
    StringBase(PCXSTR psz) // null gives an empty string
    {
        if (psz)
        {
            m_str.assign(psz);
        }
    }
    StringBase(PCXSTR pch, int nLength) // nLength characters, NULs included
    {
        if (pch && nLength > 0)
        {
            m_str.assign(pch, static_cast<size_t>(nLength));
        }
    }
    StringBase(XCHAR ch, int nRepeat = 1)
    {
        if (nRepeat > 0)
        {
            m_str.assign(static_cast<size_t>(nRepeat), ch);
        }
    }

    // Size and elements; indexes are code units.
    int GetLength() const { return static_cast<int>(m_str.size()); }
    BOOL IsEmpty() const { return m_str.empty(); }
    void Empty() { m_str.clear(); }
    XCHAR GetAt(int iChar) const { return m_str.at(static_cast<size_t>(iChar)); }
    void SetAt(int iChar, XCHAR ch) { m_str.at(static_cast<size_t>(iChar)) = ch; }
    XCHAR operator[](int iChar) const { return GetAt(iChar); }
    PCXSTR GetString() const { return m_str.c_str(); }
    operator PCXSTR() const { return m_str.c_str(); }
    const StdString& GetStdString() const { return m_str; }

    // Assignment and concatenation.
    Derived& operator=(PCXSTR psz)
    {
        if (psz)
        {
            m_str.assign(psz);
        }
        else
        {
            m_str.clear();
        }
        return self();
    }
    Derived& operator=(XCHAR ch)
    {
        m_str.assign(1, ch);
        return self();
    }
    Derived& operator+=(const StringBase& str)
    {
        m_str += str.m_str;
        return self();
    }
    Derived& operator+=(PCXSTR psz)
    {
        if (psz)
        {
            m_str += psz;
        }
        return self();
    }
    Derived& operator+=(XCHAR ch)
    {
        m_str += ch;
        return self();
    }
    void Append(PCXSTR psz)
    {
        if (psz)
        {
            m_str += psz;
        }
    }
    void Append(PCXSTR pch, int nLength)
    {
        if (pch && nLength > 0)
        {
            m_str.append(pch, static_cast<size_t>(nLength));
        }
    }
    void Append(const StringBase& str) { m_str += str.m_str; }
    void AppendChar(XCHAR ch) { m_str += ch; }

    // Comparison: Compare is by code unit; CompareNoCase folds case per character
    // (simple Unicode case folding). Both return -1, 0 or 1.
    int Compare(PCXSTR psz) const;
    int CompareNoCase(PCXSTR psz) const;

    // Searching: -1 when not found or when iStart is past the end.
    int Find(XCHAR ch, int iStart = 0) const;
    int Find(PCXSTR pszSub, int iStart = 0) const;
    int ReverseFind(XCHAR ch) const;
    int FindOneOf(PCXSTR pszCharSet) const;

    // Extraction; out-of-range arguments are clamped to the string.
    Derived Mid(int iFirst) const { return Mid(iFirst, GetLength()); }
    Derived Mid(int iFirst, int nCount) const;
    Derived Left(int nCount) const;
    Derived Right(int nCount) const;
    Derived SpanIncluding(PCXSTR pszCharSet) const;
    Derived SpanExcluding(PCXSTR pszCharSet) const;
    // The next token after iStart, skipping leading delimiters; iStart moves past
    // the token's delimiter. At the end it returns an empty string and sets iStart
    // to -1. With no delimiters, the rest of the string is the one token.
    Derived Tokenize(PCXSTR pszTokens, int& iStart) const;

    // Whitespace: spaces, tabs and line breaks of any script; no-break spaces are text.
    Derived& Trim();
    Derived& Trim(XCHAR chTarget);
    Derived& Trim(PCXSTR pszTargets);
    Derived& TrimLeft();
    Derived& TrimLeft(XCHAR chTarget);
    Derived& TrimLeft(PCXSTR pszTargets);
    Derived& TrimRight();
    Derived& TrimRight(XCHAR chTarget);
    Derived& TrimRight(PCXSTR pszTargets);

    // Editing; each returns what the framework returns (count replaced or removed,
    // or the new length).
    int Replace(XCHAR chOld, XCHAR chNew);
    int Replace(PCXSTR pszOld, PCXSTR pszNew); // an empty pszOld replaces nothing
    int Remove(XCHAR chRemove);
    int Insert(int iIndex, XCHAR ch);
    int Insert(int iIndex, PCXSTR psz);
    int Delete(int iIndex, int nCount = 1);

    // Simple (one-to-one) case mapping; UTF-8 bytes of CStringA change in ASCII only.
    Derived& MakeLower();
    Derived& MakeUpper();
    Derived& MakeReverse();

    // Direct buffer access: write at most the requested number of characters, then
    // ReleaseBuffer (-1: up to the first NUL).
    PXSTR GetBuffer() { return m_str.data(); }
    PXSTR GetBuffer(int nMinBufferLength);
    PXSTR GetBufferSetLength(int nLength);
    void ReleaseBuffer(int nNewLength = -1);
    void ReleaseBufferSetLength(int nNewLength) { ReleaseBuffer(nNewLength); }

    // The format and the arguments may point into this string.
    template <typename... Args> void Format(PCXSTR pszFormat, const Args&... args)
    {
        StdString out;
        formatVarargs(&out, pszFormat, formatArg(args)...);
        m_str.swap(out);
    }
    template <typename... Args> void AppendFormat(PCXSTR pszFormat, const Args&... args)
    {
        StdString out;
        formatVarargs(&out, pszFormat, formatArg(args)...);
        m_str += out;
    }
    void FormatV(PCXSTR pszFormat, va_list args);
    void AppendFormatV(PCXSTR pszFormat, va_list args);

    // Message inserts: %1 … %99 take string arguments unless given a printf
    // conversion between exclamation marks (%2!d!); %% %. %! give the character,
    // %n a line break, %0 ends the text.
    template <typename... Args> void FormatMessage(PCXSTR pszFormat, const Args&... args)
    {
        formatMessageVarargs(pszFormat, formatArg(args)...);
    }
    void FormatMessageV(PCXSTR pszFormat, va_list* pArgList);

    friend Derived operator+(const Derived& a, const Derived& b)
    {
        Derived r(a);
        r += b;
        return r;
    }
    friend Derived operator+(Derived&& a, const Derived& b)
    {
        a += b;
        return std::move(a);
    }
    friend Derived operator+(const Derived& a, PCXSTR b)
    {
        Derived r(a);
        r += b;
        return r;
    }
    friend Derived operator+(Derived&& a, PCXSTR b)
    {
        a += b;
        return std::move(a);
    }
    friend Derived operator+(PCXSTR a, const Derived& b)
    {
        Derived r(a);
        r += b;
        return r;
    }
    friend Derived operator+(const Derived& a, XCHAR b)
    {
        Derived r(a);
        r += b;
        return r;
    }
    friend Derived operator+(Derived&& a, XCHAR b)
    {
        a += b;
        return std::move(a);
    }
    friend Derived operator+(XCHAR a, const Derived& b)
    {
        Derived r(a);
        r += b;
        return r;
    }

    friend bool operator==(const Derived& a, const Derived& b) { return a.m_str == b.m_str; }
    friend bool operator==(const Derived& a, PCXSTR b) { return a.Compare(b) == 0; }
    friend std::strong_ordering operator<=>(const Derived& a, const Derived& b)
    {
        return a.Compare(b.GetString()) <=> 0;
    }
    friend std::strong_ordering operator<=>(const Derived& a, PCXSTR b) { return a.Compare(b) <=> 0; }

protected:
    Derived& self() { return static_cast<Derived&>(*this); }
    static void formatVarargs(StdString* pOut, PCXSTR pszFormat, ...);
    void formatMessageVarargs(PCXSTR pszFormat, ...);

    StdString m_str;
};

} // namespace zv::mfc

class CString : public zv::mfc::StringBase<char16_t, CString>
{
public:
    using StringBase::StringBase;
    using StringBase::operator=;
    CString() = default;
    // Narrow text is UTF-8 (invalid bytes become U+FFFD).
    CString(const char* pszUtf8);
    explicit CString(const CStringA& str);
    explicit CString(std::u16string_view text) : StringBase(text.data(), static_cast<int>(text.size())) {}

    static CString FromUtf8(const char* pch, int nLength = -1);
    static CString FromUtf8(std::string_view text);
    // Unpaired surrogates become U+FFFD.
    std::string ToUtf8() const;

    // Loads string-table text through the function the resource layer installs;
    // FALSE (and the string unchanged) when none is installed or the id is unknown.
    BOOL LoadString(UINT nID);
    using LoadStringFunction = BOOL (*)(UINT nID, CString& rString);
    static void SetLoadStringFunction(LoadStringFunction pfn);
};

class CStringA : public zv::mfc::StringBase<char, CStringA>
{
public:
    using StringBase::StringBase;
    using StringBase::operator=;
    CStringA() = default;
    // Wide text is stored as UTF-8.
    explicit CStringA(const char16_t* pszWide);
    explicit CStringA(const CString& str);
    explicit CStringA(std::string_view text) : StringBase(text.data(), static_cast<int>(text.size())) {}
};

using CStringW = CString;

extern template class zv::mfc::StringBase<char16_t, CString>;
extern template class zv::mfc::StringBase<char, CStringA>;

// Free conversions for code that holds std strings.
std::u16string Utf8ToUtf16(std::string_view text);
std::string Utf16ToUtf8(std::u16string_view text);
