#include "mfc/CString.h"

#include <unicode/uchar.h>
#include <unicode/utf16.h>
#include <unicode/utf8.h>

#include <algorithm>
#include <climits>
#include <cstdio>
#include <cstring>
#include <vector>

namespace
{

// ---------------------------------------------------------------------------
// UTF-8 <-> UTF-16

std::u16string utf8ToUtf16(const char* p, size_t n)
{
    std::u16string out;
    out.reserve(n);
    const auto* s = reinterpret_cast<const uint8_t*>(p);
    int32_t i = 0;
    const auto len = static_cast<int32_t>(std::min<size_t>(n, INT32_MAX));
    while (i < len)
    {
        UChar32 c;
        U8_NEXT(s, i, len, c);
        if (c < 0)
        {
            c = 0xFFFD;
        }
        if (c <= 0xFFFF)
        {
            out.push_back(static_cast<char16_t>(c));
        }
        else
        {
            out.push_back(static_cast<char16_t>(U16_LEAD(c)));
            out.push_back(static_cast<char16_t>(U16_TRAIL(c)));
        }
    }
    return out;
}

void appendUtf8(std::string& out, UChar32 c)
{
    char buf[4];
    int32_t i = 0;
    UBool error = false;
    U8_APPEND(reinterpret_cast<uint8_t*>(buf), i, 4, c, error);
    if (error)
    {
        i = 0;
        U8_APPEND_UNSAFE(reinterpret_cast<uint8_t*>(buf), i, 0xFFFD);
    }
    out.append(buf, static_cast<size_t>(i));
}

std::string utf16ToUtf8(const char16_t* p, size_t n)
{
    std::string out;
    out.reserve(n);
    size_t i = 0;
    while (i < n)
    {
        UChar32 c = p[i++];
        if (U16_IS_LEAD(c) && i < n && U16_IS_TRAIL(p[i]))
        {
            c = U16_GET_SUPPLEMENTARY(c, p[i]);
            ++i;
        }
        else if (U16_IS_SURROGATE(c))
        {
            c = 0xFFFD;
        }
        appendUtf8(out, c);
    }
    return out;
}

// The other width's text in this width.
template <typename CharT> std::basic_string<CharT> convertText(const char* p, size_t n);
template <> std::basic_string<char16_t> convertText<char16_t>(const char* p, size_t n)
{
    return utf8ToUtf16(p, n);
}
template <> std::basic_string<char> convertText<char>(const char* p, size_t n)
{
    return std::string(p, n);
}
template <typename CharT> std::basic_string<CharT> convertText(const char16_t* p, size_t n);
template <> std::basic_string<char16_t> convertText<char16_t>(const char16_t* p, size_t n)
{
    return std::u16string(p, n);
}
template <> std::basic_string<char> convertText<char>(const char16_t* p, size_t n)
{
    return utf16ToUtf8(p, n);
}

template <typename CharT> size_t boundedLength(const CharT* p, int maxLen)
{
    if (maxLen < 0)
    {
        return std::char_traits<CharT>::length(p);
    }
    size_t n = 0;
    while (n < static_cast<size_t>(maxLen) && p[n])
    {
        ++n;
    }
    return n;
}

// ---------------------------------------------------------------------------
// printf engine shared by both widths

enum class ArgClass
{
    None,
    Int32,
    Int64,
    Double,
    Pointer,
};

union ArgValue
{
    long long i;
    double d;
    const void* p;
};

enum class Size
{
    None,
    HH,
    H,
    L, // 32 bits for integers, wide for characters and strings
    Wide64,
    LongDouble,
};

struct Conversion
{
    size_t begin = 0; // of the '%'
    size_t end = 0;   // after the conversion character
    bool valid = false;
    bool minus = false, plus = false, space = false, hash = false, zero = false;
    int width = -1;
    bool widthStar = false;
    int widthPos = -1;
    int precision = -1;
    bool precisionStar = false;
    int precisionPos = -1;
    Size size = Size::None;
    bool explicitNarrow = false; // h / hh with a character or string
    char conv = 0;
    int pos = -1; // 0-based position, -1 when sequential
    ArgClass cls = ArgClass::None;
    ArgValue value{};
    int starWidth = 0;
    int starPrecision = 0;
};

constexpr int kMaxPositions = 64;

template <typename CharT> bool isDigit(CharT c)
{
    return c >= '0' && c <= '9';
}

// Reads a decimal number; false on overflow past a sane bound.
template <typename CharT> bool readNumber(const std::basic_string_view<CharT>& f, size_t& i, int& out)
{
    long long v = 0;
    while (i < f.size() && isDigit(f[i]))
    {
        v = v * 10 + (f[i] - '0');
        if (v > INT_MAX / 2)
        {
            return false;
        }
        ++i;
    }
    out = static_cast<int>(v);
    return true;
}

// "n$" directly at i: the 0-based position, or -1 when there is none.
template <typename CharT> int readPosition(const std::basic_string_view<CharT>& f, size_t& i)
{
    size_t j = i;
    int n = 0;
    if (j < f.size() && isDigit(f[j]) && f[j] != '0' && readNumber(f, j, n) && j < f.size() && f[j] == '$')
    {
        i = j + 1;
        return n - 1;
    }
    return -1;
}

template <typename CharT> Conversion parseConversion(std::basic_string_view<CharT> f, size_t start)
{
    Conversion c;
    c.begin = start;
    size_t i = start + 1;
    c.pos = readPosition(f, i);
    for (; i < f.size(); ++i)
    {
        const CharT ch = f[i];
        if (ch == '-')
            c.minus = true;
        else if (ch == '+')
            c.plus = true;
        else if (ch == ' ')
            c.space = true;
        else if (ch == '#')
            c.hash = true;
        else if (ch == '0')
            c.zero = true;
        else
            break;
    }
    bool ok = true;
    if (i < f.size() && f[i] == '*')
    {
        ++i;
        c.widthStar = true;
        c.widthPos = readPosition(f, i);
    }
    else if (i < f.size() && isDigit(f[i]))
    {
        ok = readNumber(f, i, c.width);
    }
    if (ok && i < f.size() && f[i] == '.')
    {
        ++i;
        if (i < f.size() && f[i] == '*')
        {
            ++i;
            c.precisionStar = true;
            c.precisionPos = readPosition(f, i);
        }
        else
        {
            c.precision = 0;
            ok = readNumber(f, i, c.precision);
        }
    }
    // Size modifiers, including the framework's I64 / I32 / I and the legacy F / N.
    while (ok && i < f.size())
    {
        const CharT ch = f[i];
        if (ch == 'h')
        {
            c.size = (c.size == Size::H) ? Size::HH : Size::H;
            c.explicitNarrow = true;
            ++i;
        }
        else if (ch == 'l')
        {
            c.size = (c.size == Size::L) ? Size::Wide64 : Size::L;
            ++i;
        }
        else if (ch == 'w')
        {
            c.size = Size::L;
            ++i;
        }
        else if (ch == 'L')
        {
            c.size = Size::LongDouble;
            ++i;
        }
        else if (ch == 'z' || ch == 'j' || ch == 't' || ch == 'q')
        {
            c.size = Size::Wide64;
            ++i;
        }
        else if (ch == 'I')
        {
            if (i + 2 < f.size() && f[i + 1] == '6' && f[i + 2] == '4')
            {
                c.size = Size::Wide64;
                i += 3;
            }
            else if (i + 2 < f.size() && f[i + 1] == '3' && f[i + 2] == '2')
            {
                c.size = Size::None;
                i += 3;
            }
            else
            {
                c.size = Size::Wide64;
                ++i;
            }
        }
        else if (ch == 'F' || ch == 'N')
        {
            // F is also a conversion; only skip it when something follows that could be one.
            if (ch == 'F' && (i + 1 >= f.size() || !std::strchr("diouxXcCsSpn", static_cast<char>(f[i + 1]))))
            {
                break;
            }
            ++i;
        }
        else
        {
            break;
        }
    }
    if (!ok || i >= f.size())
    {
        c.end = std::min(i, f.size());
        return c;
    }
    const CharT conv = f[i];
    c.end = i + 1;
    if (conv > 0x7F || !std::strchr("diouxXcCsSfFeEgGaApn", static_cast<char>(conv)) || conv == 0)
    {
        return c;
    }
    c.conv = static_cast<char>(conv);
    switch (c.conv)
    {
    case 'd':
    case 'i':
    case 'o':
    case 'u':
    case 'x':
    case 'X':
        c.cls = (c.size == Size::Wide64) ? ArgClass::Int64 : ArgClass::Int32;
        break;
    case 'c':
    case 'C':
        c.cls = ArgClass::Int32;
        break;
    case 'f':
    case 'F':
    case 'e':
    case 'E':
    case 'g':
    case 'G':
    case 'a':
    case 'A':
        c.cls = ArgClass::Double;
        break;
    default: // s S p n
        c.cls = ArgClass::Pointer;
        break;
    }
    c.valid = true;
    return c;
}

template <typename CharT> void appendAscii(std::basic_string<CharT>& out, const char* p, size_t n)
{
    out.reserve(out.size() + n);
    for (size_t k = 0; k < n; ++k)
    {
        out.push_back(static_cast<CharT>(static_cast<unsigned char>(p[k])));
    }
}

template <typename CharT>
void appendPadded(std::basic_string<CharT>& out, const CharT* text, size_t n, const Conversion& c, int width)
{
    const size_t w = width > 0 ? static_cast<size_t>(width) : 0;
    const size_t pad = w > n ? w - n : 0;
    if (!c.minus)
    {
        out.append(pad, static_cast<CharT>(c.zero ? '0' : ' '));
    }
    out.append(text, n);
    if (c.minus)
    {
        out.append(pad, static_cast<CharT>(' '));
    }
}

template <typename CharT>
void appendNumber(std::basic_string<CharT>& out, const Conversion& c, int width, int precision)
{
    std::string conversion = "%";
    if (c.minus)
        conversion += '-';
    if (c.plus)
        conversion += '+';
    if (c.space)
        conversion += ' ';
    if (c.hash)
        conversion += '#';
    if (c.zero)
        conversion += '0';
    if (width >= 0)
        conversion += std::to_string(width);
    if (precision >= 0)
        conversion += '.' + std::to_string(precision);

    char small[128];
    std::string big;
    auto print = [&](auto value) {
        int n = std::snprintf(small, sizeof small, conversion.c_str(), value);
        if (n < 0)
        {
            return;
        }
        if (static_cast<size_t>(n) < sizeof small)
        {
            appendAscii(out, small, static_cast<size_t>(n));
            return;
        }
        big.resize(static_cast<size_t>(n) + 1);
        std::snprintf(big.data(), big.size(), conversion.c_str(), value);
        appendAscii(out, big.data(), static_cast<size_t>(n));
    };

    const long long v = c.value.i;
    switch (c.conv)
    {
    case 'd':
    case 'i': {
        long long s = v;
        if (c.size == Size::HH)
            s = static_cast<signed char>(v);
        else if (c.size == Size::H)
            s = static_cast<short>(v);
        else if (c.cls == ArgClass::Int32)
            s = static_cast<int>(v);
        conversion += "lld";
        print(s);
        break;
    }
    case 'o':
    case 'u':
    case 'x':
    case 'X': {
        unsigned long long u = static_cast<unsigned long long>(v);
        if (c.size == Size::HH)
            u = static_cast<unsigned char>(v);
        else if (c.size == Size::H)
            u = static_cast<unsigned short>(v);
        else if (c.cls == ArgClass::Int32)
            u = static_cast<unsigned int>(v);
        conversion += "ll";
        conversion += c.conv;
        print(u);
        break;
    }
    default: // floating point; l and L mean double as in the framework
        conversion += c.conv;
        print(c.value.d);
        break;
    }
}

template <typename CharT> void appendConversion(std::basic_string<CharT>& out, const Conversion& c)
{
    int width = c.widthStar ? c.starWidth : c.width;
    Conversion cc = c;
    if (width < 0 && c.widthStar)
    {
        // A negative width from the arguments means left-justified.
        cc.minus = true;
        width = width == INT_MIN ? INT_MAX : -width;
    }
    int precision = c.precisionStar ? c.starPrecision : c.precision;
    if (precision < 0)
    {
        precision = -1;
    }
    constexpr bool narrowFormat = std::is_same_v<CharT, char>;
    switch (c.conv)
    {
    case 'c':
    case 'C': {
        // Which width the character argument has: plain c is the format's own.
        const bool wide = (c.size == Size::L) ? true
                          : c.explicitNarrow  ? false
                          : (c.conv == 'c')   ? !narrowFormat
                                              : narrowFormat;
        std::basic_string<CharT> text;
        if (wide)
        {
            const char16_t ch = static_cast<char16_t>(c.value.i);
            text = convertText<CharT>(&ch, 1);
        }
        else
        {
            const char ch = static_cast<char>(c.value.i);
            text = convertText<CharT>(&ch, 1);
        }
        appendPadded(out, text.data(), text.size(), cc, width);
        break;
    }
    case 's':
    case 'S': {
        const bool wide = (c.size == Size::L) ? true
                          : c.explicitNarrow  ? false
                          : (c.conv == 's')   ? !narrowFormat
                                              : narrowFormat;
        std::basic_string<CharT> text;
        if (!c.value.p)
        {
            static const char kNull[] = "(null)";
            const size_t n = precision >= 0 ? std::min<size_t>(6, static_cast<size_t>(precision)) : 6;
            text = convertText<CharT>(kNull, n);
        }
        else if (wide)
        {
            const auto* p = static_cast<const char16_t*>(c.value.p);
            text = convertText<CharT>(p, boundedLength(p, precision));
        }
        else
        {
            const auto* p = static_cast<const char*>(c.value.p);
            text = convertText<CharT>(p, boundedLength(p, precision));
        }
        appendPadded(out, text.data(), text.size(), cc, width);
        break;
    }
    case 'p': {
        char buf[32];
        const int n = std::snprintf(buf, sizeof buf, "%016llX",
                                    static_cast<unsigned long long>(reinterpret_cast<uintptr_t>(c.value.p)));
        std::basic_string<CharT> text;
        appendAscii(text, buf, static_cast<size_t>(n));
        cc.zero = false;
        appendPadded(out, text.data(), text.size(), cc, width);
        break;
    }
    case 'n':
        // Writing through an argument pointer is refused.
        break;
    default:
        appendNumber(out, cc, width, precision);
        break;
    }
}

ArgValue fetch(ArgClass cls, va_list& ap)
{
    ArgValue v{};
    switch (cls)
    {
    case ArgClass::Int32:
        v.i = va_arg(ap, int);
        break;
    case ArgClass::Int64:
    case ArgClass::None:
        v.i = va_arg(ap, long long);
        break;
    case ArgClass::Double:
        v.d = va_arg(ap, double);
        break;
    case ArgClass::Pointer:
        v.p = va_arg(ap, const void*);
        break;
    }
    return v;
}

template <typename CharT> void formatInto(std::basic_string<CharT>& out, const CharT* pszFormat, va_list args)
{
    if (!pszFormat)
    {
        return;
    }
    const std::basic_string_view<CharT> f(pszFormat);
    std::vector<Conversion> convs;
    std::vector<std::pair<size_t, size_t>> literals; // between conversions, by index
    bool positional = false;
    for (size_t i = 0; i < f.size();)
    {
        if (f[i] != '%')
        {
            ++i;
            continue;
        }
        if (i + 1 < f.size() && f[i + 1] == '%')
        {
            i += 2;
            continue;
        }
        Conversion c = parseConversion(f, i);
        positional = positional || c.pos >= 0;
        i = c.end;
        convs.push_back(c);
    }

    va_list ap;
    va_copy(ap, args);
    if (positional)
    {
        // Every conversion and star must carry a position; types are taken from
        // their first use, and a later use with another type is not converted.
        ArgClass table[kMaxPositions] = {};
        auto claim = [&](int pos, ArgClass cls) {
            if (pos < 0 || pos >= kMaxPositions)
            {
                return false;
            }
            if (table[pos] == ArgClass::None)
            {
                table[pos] = cls;
            }
            return table[pos] == cls;
        };
        for (auto& c : convs)
        {
            if (!c.valid || c.pos < 0 || (c.widthStar && c.widthPos < 0) ||
                (c.precisionStar && c.precisionPos < 0))
            {
                c.valid = false;
                continue;
            }
            const bool ok = claim(c.pos, c.cls) && (!c.widthStar || claim(c.widthPos, ArgClass::Int32)) &&
                            (!c.precisionStar || claim(c.precisionPos, ArgClass::Int32));
            c.valid = ok;
        }
        int last = -1;
        for (int p = 0; p < kMaxPositions; ++p)
        {
            if (table[p] != ArgClass::None)
            {
                last = p;
            }
        }
        ArgValue values[kMaxPositions] = {};
        for (int p = 0; p <= last; ++p)
        {
            values[p] = fetch(table[p], ap);
        }
        for (auto& c : convs)
        {
            if (!c.valid)
            {
                continue;
            }
            c.value = values[c.pos];
            if (c.widthStar)
            {
                c.starWidth = static_cast<int>(values[c.widthPos].i);
            }
            if (c.precisionStar)
            {
                c.starPrecision = static_cast<int>(values[c.precisionPos].i);
            }
        }
    }
    else
    {
        for (auto& c : convs)
        {
            if (!c.valid)
            {
                continue;
            }
            if (c.widthStar)
            {
                c.starWidth = va_arg(ap, int);
            }
            if (c.precisionStar)
            {
                c.starPrecision = va_arg(ap, int);
            }
            c.value = fetch(c.cls, ap);
        }
    }
    va_end(ap);

    size_t k = 0;
    for (size_t i = 0; i < f.size();)
    {
        if (f[i] != '%')
        {
            size_t j = f.find(static_cast<CharT>('%'), i);
            if (j == std::basic_string_view<CharT>::npos)
            {
                j = f.size();
            }
            out.append(f.data() + i, j - i);
            i = j;
            continue;
        }
        if (i + 1 < f.size() && f[i + 1] == '%')
        {
            out.push_back(static_cast<CharT>('%'));
            i += 2;
            continue;
        }
        const Conversion& c = convs[k++];
        if (c.valid)
        {
            appendConversion(out, c);
        }
        else
        {
            out.append(f.data() + c.begin, c.end - c.begin);
        }
        i = c.end;
    }
}

// Rewrites message inserts as positional printf conversions.
template <typename CharT> std::basic_string<CharT> messageToPrintf(const CharT* pszFormat)
{
    std::basic_string<CharT> out;
    if (!pszFormat)
    {
        return out;
    }
    const std::basic_string_view<CharT> f(pszFormat);
    for (size_t i = 0; i < f.size(); ++i)
    {
        const CharT ch = f[i];
        if (ch != '%')
        {
            out.push_back(ch);
            continue;
        }
        if (i + 1 >= f.size())
        {
            break;
        }
        const CharT next = f[i + 1];
        if (next == '0')
        {
            break;
        }
        if (isDigit(next))
        {
            size_t j = i + 1;
            int n = 0;
            while (j < f.size() && isDigit(f[j]) && n < 10)
            {
                n = n * 10 + (f[j] - '0');
                ++j;
            }
            std::basic_string<CharT> insertFormat;
            insertFormat.push_back('s');
            if (j < f.size() && f[j] == '!')
            {
                const size_t close = f.find(static_cast<CharT>('!'), j + 1);
                if (close != std::basic_string_view<CharT>::npos)
                {
                    insertFormat.assign(f.data() + j + 1, close - j - 1);
                    j = close + 1;
                }
            }
            out.push_back('%');
            for (char d : std::to_string(n))
            {
                out.push_back(static_cast<CharT>(d));
            }
            out.push_back('$');
            out += insertFormat;
            i = j - 1;
            continue;
        }
        ++i;
        if (next == 'n')
        {
            out.push_back('\r');
            out.push_back('\n');
        }
        else if (next == '%')
        {
            out.push_back('%');
            out.push_back('%');
        }
        else
        {
            out.push_back(next);
        }
    }
    return out;
}

// ---------------------------------------------------------------------------
// Character classes and case

bool isSpace(char16_t c)
{
    return u_isWhitespace(c);
}
bool isSpace(char c)
{
    return c == ' ' || (c >= '\t' && c <= '\r');
}

template <typename CharT> UChar32 foldChar(UChar32 c);
template <> UChar32 foldChar<char16_t>(UChar32 c)
{
    return u_foldCase(c, U_FOLD_CASE_DEFAULT);
}
template <> UChar32 foldChar<char>(UChar32 c)
{
    return (c >= 'A' && c <= 'Z') ? c + 32 : c;
}

UChar32 nextCodePoint(const char16_t* s, size_t& i, size_t n)
{
    UChar32 c = s[i++];
    if (U16_IS_LEAD(c) && i < n && U16_IS_TRAIL(s[i]))
    {
        c = U16_GET_SUPPLEMENTARY(c, s[i]);
        ++i;
    }
    return c;
}
UChar32 nextCodePoint(const char* s, size_t& i, size_t)
{
    return static_cast<unsigned char>(s[i++]);
}

template <typename CharT> int compareFolded(const CharT* a, size_t na, const CharT* b, size_t nb)
{
    size_t i = 0, j = 0;
    while (i < na && j < nb)
    {
        const UChar32 ca = foldChar<CharT>(nextCodePoint(a, i, na));
        const UChar32 cb = foldChar<CharT>(nextCodePoint(b, j, nb));
        if (ca != cb)
        {
            return ca < cb ? -1 : 1;
        }
    }
    if (i < na)
    {
        return 1;
    }
    return j < nb ? -1 : 0;
}

void mapCase(std::u16string& s, bool upper)
{
    std::u16string out;
    out.reserve(s.size());
    for (size_t i = 0; i < s.size();)
    {
        const UChar32 c = nextCodePoint(s.data(), i, s.size());
        const UChar32 m = upper ? u_toupper(c) : u_tolower(c);
        if (m <= 0xFFFF)
        {
            out.push_back(static_cast<char16_t>(m));
        }
        else
        {
            out.push_back(static_cast<char16_t>(U16_LEAD(m)));
            out.push_back(static_cast<char16_t>(U16_TRAIL(m)));
        }
    }
    s.swap(out);
}
void mapCase(std::string& s, bool upper)
{
    for (char& c : s)
    {
        if (upper && c >= 'a' && c <= 'z')
            c = static_cast<char>(c - 32);
        else if (!upper && c >= 'A' && c <= 'Z')
            c = static_cast<char>(c + 32);
    }
}

template <typename CharT> bool inSet(const CharT* set, CharT c)
{
    if (!set)
    {
        return false;
    }
    for (; *set; ++set)
    {
        if (*set == c)
        {
            return true;
        }
    }
    return false;
}

CString::LoadStringFunction g_loadString = nullptr;

} // namespace

namespace zv::mfc
{

template <typename CharT, typename Derived> int StringBase<CharT, Derived>::Compare(PCXSTR psz) const
{
    const std::basic_string_view<CharT> other =
        psz ? std::basic_string_view<CharT>(psz) : std::basic_string_view<CharT>();
    const int r = std::basic_string_view<CharT>(m_str).compare(other);
    return r < 0 ? -1 : (r > 0 ? 1 : 0);
}

template <typename CharT, typename Derived> int StringBase<CharT, Derived>::CompareNoCase(PCXSTR psz) const
{
    const size_t n = psz ? std::char_traits<CharT>::length(psz) : 0;
    return compareFolded(m_str.data(), m_str.size(), psz, n);
}

template <typename CharT, typename Derived> int StringBase<CharT, Derived>::Find(XCHAR ch, int iStart) const
{
    if (iStart < 0 || static_cast<size_t>(iStart) >= m_str.size())
    {
        return -1;
    }
    const size_t pos = m_str.find(ch, static_cast<size_t>(iStart));
    return pos == StdString::npos ? -1 : static_cast<int>(pos);
}

template <typename CharT, typename Derived>
int StringBase<CharT, Derived>::Find(PCXSTR pszSub, int iStart) const
{
    if (!pszSub || iStart < 0 || static_cast<size_t>(iStart) > m_str.size())
    {
        return -1;
    }
    const size_t pos = m_str.find(pszSub, static_cast<size_t>(iStart));
    return pos == StdString::npos ? -1 : static_cast<int>(pos);
}

template <typename CharT, typename Derived> int StringBase<CharT, Derived>::ReverseFind(XCHAR ch) const
{
    const size_t pos = m_str.rfind(ch);
    return pos == StdString::npos ? -1 : static_cast<int>(pos);
}

template <typename CharT, typename Derived> int StringBase<CharT, Derived>::FindOneOf(PCXSTR pszCharSet) const
{
    if (!pszCharSet || !*pszCharSet)
    {
        return -1;
    }
    const size_t pos = m_str.find_first_of(pszCharSet);
    return pos == StdString::npos ? -1 : static_cast<int>(pos);
}

template <typename CharT, typename Derived>
Derived StringBase<CharT, Derived>::Mid(int iFirst, int nCount) const
{
    const int len = GetLength();
    if (iFirst < 0)
    {
        iFirst = 0;
    }
    if (nCount < 0 || iFirst >= len)
    {
        return Derived();
    }
    if (nCount > len - iFirst)
    {
        nCount = len - iFirst;
    }
    return Derived(m_str.data() + iFirst, nCount);
}

template <typename CharT, typename Derived> Derived StringBase<CharT, Derived>::Left(int nCount) const
{
    return Mid(0, nCount);
}

template <typename CharT, typename Derived> Derived StringBase<CharT, Derived>::Right(int nCount) const
{
    const int len = GetLength();
    if (nCount <= 0)
    {
        return Derived();
    }
    if (nCount >= len)
    {
        return static_cast<const Derived&>(*this);
    }
    return Derived(m_str.data() + (len - nCount), nCount);
}

template <typename CharT, typename Derived>
Derived StringBase<CharT, Derived>::SpanIncluding(PCXSTR pszCharSet) const
{
    size_t n = 0;
    while (n < m_str.size() && inSet(pszCharSet, m_str[n]))
    {
        ++n;
    }
    return Left(static_cast<int>(n));
}

template <typename CharT, typename Derived>
Derived StringBase<CharT, Derived>::SpanExcluding(PCXSTR pszCharSet) const
{
    size_t n = 0;
    while (n < m_str.size() && !inSet(pszCharSet, m_str[n]))
    {
        ++n;
    }
    return Left(static_cast<int>(n));
}

template <typename CharT, typename Derived>
Derived StringBase<CharT, Derived>::Tokenize(PCXSTR pszTokens, int& iStart) const
{
    const int len = GetLength();
    if (iStart < 0 || iStart >= len)
    {
        iStart = -1;
        return Derived();
    }
    if (!pszTokens || !*pszTokens)
    {
        // One token: the rest. Moving iStart to the end ends a caller's loop.
        Derived rest = Mid(iStart);
        iStart = len;
        return rest;
    }
    size_t from = static_cast<size_t>(iStart);
    while (from < m_str.size() && inSet(pszTokens, m_str[from]))
    {
        ++from;
    }
    if (from >= m_str.size())
    {
        iStart = -1;
        return Derived();
    }
    size_t until = from;
    while (until < m_str.size() && !inSet(pszTokens, m_str[until]))
    {
        ++until;
    }
    iStart = static_cast<int>(until) + 1;
    return Derived(m_str.data() + from, static_cast<int>(until - from));
}

template <typename CharT, typename Derived> Derived& StringBase<CharT, Derived>::TrimLeft()
{
    size_t n = 0;
    while (n < m_str.size() && isSpace(m_str[n]))
    {
        ++n;
    }
    m_str.erase(0, n);
    return self();
}

template <typename CharT, typename Derived> Derived& StringBase<CharT, Derived>::TrimLeft(XCHAR chTarget)
{
    size_t n = 0;
    while (n < m_str.size() && m_str[n] == chTarget)
    {
        ++n;
    }
    m_str.erase(0, n);
    return self();
}

template <typename CharT, typename Derived> Derived& StringBase<CharT, Derived>::TrimLeft(PCXSTR pszTargets)
{
    size_t n = 0;
    while (n < m_str.size() && inSet(pszTargets, m_str[n]))
    {
        ++n;
    }
    m_str.erase(0, n);
    return self();
}

template <typename CharT, typename Derived> Derived& StringBase<CharT, Derived>::TrimRight()
{
    size_t n = m_str.size();
    while (n > 0 && isSpace(m_str[n - 1]))
    {
        --n;
    }
    m_str.resize(n);
    return self();
}

template <typename CharT, typename Derived> Derived& StringBase<CharT, Derived>::TrimRight(XCHAR chTarget)
{
    size_t n = m_str.size();
    while (n > 0 && m_str[n - 1] == chTarget)
    {
        --n;
    }
    m_str.resize(n);
    return self();
}

template <typename CharT, typename Derived> Derived& StringBase<CharT, Derived>::TrimRight(PCXSTR pszTargets)
{
    size_t n = m_str.size();
    while (n > 0 && inSet(pszTargets, m_str[n - 1]))
    {
        --n;
    }
    m_str.resize(n);
    return self();
}

template <typename CharT, typename Derived> Derived& StringBase<CharT, Derived>::Trim()
{
    TrimRight();
    return TrimLeft();
}

template <typename CharT, typename Derived> Derived& StringBase<CharT, Derived>::Trim(XCHAR chTarget)
{
    TrimRight(chTarget);
    return TrimLeft(chTarget);
}

template <typename CharT, typename Derived> Derived& StringBase<CharT, Derived>::Trim(PCXSTR pszTargets)
{
    TrimRight(pszTargets);
    return TrimLeft(pszTargets);
}

template <typename CharT, typename Derived> int StringBase<CharT, Derived>::Replace(XCHAR chOld, XCHAR chNew)
{
    int count = 0;
    for (auto& c : m_str)
    {
        if (c == chOld)
        {
            c = chNew;
            ++count;
        }
    }
    return count;
}

template <typename CharT, typename Derived>
int StringBase<CharT, Derived>::Replace(PCXSTR pszOld, PCXSTR pszNew)
{
    if (!pszOld || !*pszOld)
    {
        return 0;
    }
    const std::basic_string_view<CharT> from(pszOld);
    const std::basic_string_view<CharT> to =
        pszNew ? std::basic_string_view<CharT>(pszNew) : std::basic_string_view<CharT>();
    size_t pos = m_str.find(from);
    if (pos == StdString::npos)
    {
        return 0;
    }
    StdString out;
    out.reserve(m_str.size());
    size_t last = 0;
    int count = 0;
    while (pos != StdString::npos)
    {
        out.append(m_str, last, pos - last);
        out.append(to);
        last = pos + from.size();
        ++count;
        pos = m_str.find(from, last);
    }
    out.append(m_str, last, StdString::npos);
    m_str.swap(out);
    return count;
}

template <typename CharT, typename Derived> int StringBase<CharT, Derived>::Remove(XCHAR chRemove)
{
    const auto it = std::remove(m_str.begin(), m_str.end(), chRemove);
    const int count = static_cast<int>(m_str.end() - it);
    m_str.erase(it, m_str.end());
    return count;
}

template <typename CharT, typename Derived> int StringBase<CharT, Derived>::Insert(int iIndex, XCHAR ch)
{
    iIndex = std::clamp(iIndex, 0, GetLength());
    m_str.insert(static_cast<size_t>(iIndex), 1, ch);
    return GetLength();
}

template <typename CharT, typename Derived> int StringBase<CharT, Derived>::Insert(int iIndex, PCXSTR psz)
{
    iIndex = std::clamp(iIndex, 0, GetLength());
    if (psz)
    {
        m_str.insert(static_cast<size_t>(iIndex), psz);
    }
    return GetLength();
}

template <typename CharT, typename Derived> int StringBase<CharT, Derived>::Delete(int iIndex, int nCount)
{
    if (iIndex < 0)
    {
        iIndex = 0;
    }
    if (nCount > 0 && iIndex < GetLength())
    {
        m_str.erase(static_cast<size_t>(iIndex), static_cast<size_t>(std::min(nCount, GetLength() - iIndex)));
    }
    return GetLength();
}

template <typename CharT, typename Derived> Derived& StringBase<CharT, Derived>::MakeLower()
{
    mapCase(m_str, false);
    return self();
}

template <typename CharT, typename Derived> Derived& StringBase<CharT, Derived>::MakeUpper()
{
    mapCase(m_str, true);
    return self();
}

template <typename CharT, typename Derived> Derived& StringBase<CharT, Derived>::MakeReverse()
{
    std::reverse(m_str.begin(), m_str.end());
    return self();
}

template <typename CharT, typename Derived>
typename StringBase<CharT, Derived>::PXSTR StringBase<CharT, Derived>::GetBuffer(int nMinBufferLength)
{
    if (nMinBufferLength > GetLength())
    {
        m_str.resize(static_cast<size_t>(nMinBufferLength));
    }
    return m_str.data();
}

template <typename CharT, typename Derived>
typename StringBase<CharT, Derived>::PXSTR StringBase<CharT, Derived>::GetBufferSetLength(int nLength)
{
    m_str.resize(static_cast<size_t>(std::max(nLength, 0)));
    return m_str.data();
}

template <typename CharT, typename Derived> void StringBase<CharT, Derived>::ReleaseBuffer(int nNewLength)
{
    if (nNewLength < 0)
    {
        nNewLength = static_cast<int>(std::char_traits<CharT>::length(m_str.c_str()));
    }
    m_str.resize(static_cast<size_t>(std::min(nNewLength, GetLength())));
}

template <typename CharT, typename Derived>
void StringBase<CharT, Derived>::FormatV(PCXSTR pszFormat, va_list args)
{
    StdString out;
    formatInto(out, pszFormat, args);
    m_str.swap(out);
}

template <typename CharT, typename Derived>
void StringBase<CharT, Derived>::AppendFormatV(PCXSTR pszFormat, va_list args)
{
    StdString out;
    formatInto(out, pszFormat, args);
    m_str += out;
}

template <typename CharT, typename Derived>
void StringBase<CharT, Derived>::formatVarargs(StdString* pOut, PCXSTR pszFormat, ...)
{
    va_list ap;
    va_start(ap, pszFormat);
    formatInto(*pOut, pszFormat, ap);
    va_end(ap);
}

template <typename CharT, typename Derived>
void StringBase<CharT, Derived>::FormatMessageV(PCXSTR pszFormat, va_list* pArgList)
{
    const StdString printfFormat = messageToPrintf(pszFormat);
    StdString out;
    formatInto(out, printfFormat.c_str(), *pArgList);
    m_str.swap(out);
}

template <typename CharT, typename Derived>
void StringBase<CharT, Derived>::formatMessageVarargs(PCXSTR pszFormat, ...)
{
    va_list ap;
    va_start(ap, pszFormat);
    FormatMessageV(pszFormat, &ap);
    va_end(ap);
}

template class StringBase<char16_t, CString>;
template class StringBase<char, CStringA>;

} // namespace zv::mfc

CString::CString(const char* pszUtf8)
{
    if (pszUtf8)
    {
        m_str = utf8ToUtf16(pszUtf8, std::strlen(pszUtf8));
    }
}

CString::CString(const CStringA& str)
{
    m_str = utf8ToUtf16(str.GetString(), static_cast<size_t>(str.GetLength()));
}

CString CString::FromUtf8(const char* pch, int nLength)
{
    CString s;
    if (pch)
    {
        s.m_str = utf8ToUtf16(pch, nLength < 0 ? std::strlen(pch) : static_cast<size_t>(nLength));
    }
    return s;
}

CString CString::FromUtf8(std::string_view text)
{
    CString s;
    s.m_str = utf8ToUtf16(text.data(), text.size());
    return s;
}

std::string CString::ToUtf8() const
{
    return utf16ToUtf8(m_str.data(), m_str.size());
}

BOOL CString::LoadString(UINT nID)
{
    return g_loadString ? g_loadString(nID, *this) : FALSE;
}

void CString::SetLoadStringFunction(LoadStringFunction pfn)
{
    g_loadString = pfn;
}

CStringA::CStringA(const char16_t* pszWide)
{
    if (pszWide)
    {
        m_str = utf16ToUtf8(pszWide, std::char_traits<char16_t>::length(pszWide));
    }
}

CStringA::CStringA(const CString& str)
{
    m_str = utf16ToUtf8(str.GetString(), static_cast<size_t>(str.GetLength()));
}

std::u16string Utf8ToUtf16(std::string_view text)
{
    return utf8ToUtf16(text.data(), text.size());
}

std::string Utf16ToUtf8(std::u16string_view text)
{
    return utf16ToUtf8(text.data(), text.size());
}
