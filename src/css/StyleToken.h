#pragma once

#include <cstddef>
#include <cstdint>
#include <cstring>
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

// Blocks of the style pool (see StyleTokenList.h).
void* AllocateStyleBlock(size_t size);
void FreeStyleBlock(void* block, size_t size) noexcept;

// The text of a token, or the whitespace and comments on one side of it. Nearly all of them
// are a few characters ("\n  ", "color", ";"), held in place, so a token node stays small
// and a scan makes no heap block for them; a large sheet has hundreds of thousands of nodes.
// Longer texts take a block of the style pool.
template <uint32_t InlineChars> class StyleTokenString
{
    static_assert(InlineChars * sizeof(char16_t) >= sizeof(char16_t*) + sizeof(uint32_t));

public:
    static constexpr size_t npos = std::u16string_view::npos;

    StyleTokenString() noexcept = default;
    explicit StyleTokenString(std::u16string_view s) { assign(s); }
    StyleTokenString(const char16_t* s) { assign(s); }
    StyleTokenString(const std::u16string& s) { assign(s); }
    StyleTokenString(const StyleTokenString& other) { assign(other.view()); }
    StyleTokenString(StyleTokenString&& other) noexcept { take(other); }
    ~StyleTokenString() { freeHeap(); }
    StyleTokenString& operator=(const StyleTokenString& other)
    {
        if (this != &other)
            assign(other.view());
        return *this;
    }
    StyleTokenString& operator=(StyleTokenString&& other) noexcept
    {
        if (this != &other)
        {
            freeHeap();
            take(other);
        }
        return *this;
    }
    StyleTokenString& operator=(std::u16string_view s)
    {
        assign(s);
        return *this;
    }
    StyleTokenString& operator=(const char16_t* s)
    {
        assign(s);
        return *this;
    }
    StyleTokenString& operator=(const std::u16string& s)
    {
        assign(s);
        return *this;
    }
    StyleTokenString& operator+=(std::u16string_view s)
    {
        append(s.data(), s.size());
        return *this;
    }
    StyleTokenString& operator+=(char16_t c)
    {
        append(&c, 1);
        return *this;
    }

    size_t size() const { return m_size; }
    bool empty() const { return m_size == 0; }
    const char16_t* data() const { return m_size <= InlineChars ? m_chars : heapChars(); }
    std::u16string_view view() const { return {data(), m_size}; }
    operator std::u16string_view() const { return view(); }
    std::u16string str() const { return std::u16string(view()); }
    operator std::u16string() const { return str(); }
    char16_t operator[](size_t i) const { return data()[i]; }
    char16_t front() const { return data()[0]; }
    char16_t back() const { return data()[m_size - 1]; }
    size_t find(std::u16string_view s, size_t pos = 0) const { return view().find(s, pos); }
    size_t find(char16_t c, size_t pos = 0) const { return view().find(c, pos); }
    size_t find_first_not_of(char16_t c, size_t pos = 0) const { return view().find_first_not_of(c, pos); }
    std::u16string substr(size_t pos, size_t count = npos) const
    {
        return std::u16string(view().substr(pos, count));
    }

    void clear() noexcept
    {
        freeHeap();
        m_size = 0;
    }
    void assign(std::u16string_view s)
    {
        if (m_size == 0)
            fill(s.data(), s.size());
        else
            replace(0, m_size, s, true);
    }
    void append(const char16_t* chars, size_t count)
    {
        if (m_size == 0)
            fill(chars, count);
        else
            replace(m_size, 0, {chars, count}, false);
    }
    void insert(size_t pos, std::u16string_view s) { replace(pos, 0, s, false); }
    // Puts `s` in place of `count` characters at `pos`; `s` may lie in this very text.
    void replace(size_t pos, size_t count, std::u16string_view s) { replace(pos, count, s, false); }

private:
    // The common case, a text written once (by the scanner, or a copy): nothing to keep.
    void fill(const char16_t* chars, size_t count)
    {
        if (count <= InlineChars)
        {
            for (size_t i = 0; i < count; ++i)
                m_chars[i] = chars[i];
        }
        else
        {
            auto* block = static_cast<char16_t*>(AllocateStyleBlock(count * sizeof(char16_t)));
            std::memcpy(block, chars, count * sizeof(char16_t));
            setHeap(block, static_cast<uint32_t>(count));
        }
        m_size = static_cast<uint32_t>(count);
    }

    void replace(size_t pos, size_t count, std::u16string_view s, bool whole)
    {
        if (whole)
            pos = 0, count = m_size;
        pos = pos < m_size ? pos : m_size;
        count = count < m_size - pos ? count : m_size - pos;
        size_t size = m_size - count + s.size();
        const char16_t* old = data();
        if (size <= InlineChars)
        {
            char16_t chars[InlineChars];
            std::char_traits<char16_t>::copy(chars, old, pos);
            std::char_traits<char16_t>::copy(chars + pos, s.data(), s.size());
            std::char_traits<char16_t>::copy(chars + pos + s.size(), old + pos + count, m_size - pos - count);
            freeHeap();
            std::char_traits<char16_t>::copy(m_chars, chars, size);
            m_size = static_cast<uint32_t>(size);
            return;
        }
        // A fresh block even where the old one would do: the new text may come from the old.
        uint32_t capacity = static_cast<uint32_t>(size);
        if (!whole && m_size > InlineChars && size > heapCapacity())
            capacity =
                static_cast<uint32_t>(size < 2 * size_t{heapCapacity()} ? 2 * size_t{heapCapacity()} : size);
        else if (!whole && m_size > InlineChars)
            capacity = heapCapacity();
        auto* chars = static_cast<char16_t*>(AllocateStyleBlock(capacity * sizeof(char16_t)));
        std::char_traits<char16_t>::copy(chars, old, pos);
        std::char_traits<char16_t>::copy(chars + pos, s.data(), s.size());
        std::char_traits<char16_t>::copy(chars + pos + s.size(), old + pos + count, m_size - pos - count);
        freeHeap();
        setHeap(chars, capacity);
        m_size = static_cast<uint32_t>(size);
    }

    // Longer texts: the first bytes hold the block's address, the next four its capacity.
    char16_t* heapChars() const
    {
        char16_t* p;
        std::memcpy(&p, m_chars, sizeof p);
        return p;
    }
    uint32_t heapCapacity() const
    {
        uint32_t c;
        std::memcpy(&c, reinterpret_cast<const char*>(m_chars) + sizeof(char16_t*), sizeof c);
        return c;
    }
    void setHeap(char16_t* p, uint32_t capacity)
    {
        std::memcpy(m_chars, &p, sizeof p);
        std::memcpy(reinterpret_cast<char*>(m_chars) + sizeof(char16_t*), &capacity, sizeof capacity);
    }
    void freeHeap() noexcept
    {
        if (m_size > InlineChars)
            FreeStyleBlock(heapChars(), heapCapacity() * sizeof(char16_t));
    }
    void take(StyleTokenString& other) noexcept
    {
        std::memcpy(m_chars, other.m_chars, sizeof m_chars);
        m_size = other.m_size;
        other.m_size = 0;
    }

    alignas(8) char16_t m_chars[InlineChars] = {};
    uint32_t m_size = 0;
};

template <uint32_t N> bool operator==(const StyleTokenString<N>& a, const StyleTokenString<N>& b)
{
    return a.view() == b.view();
}
template <uint32_t N> bool operator==(const StyleTokenString<N>& a, std::u16string_view b)
{
    return a.view() == b;
}
template <uint32_t N> bool operator==(const StyleTokenString<N>& a, const char16_t* b)
{
    return a.view() == std::u16string_view(b);
}
template <uint32_t N> bool operator==(const StyleTokenString<N>& a, const std::u16string& b)
{
    return a.view() == std::u16string_view(b);
}
template <uint32_t N> std::u16string operator+(std::u16string_view a, const StyleTokenString<N>& b)
{
    std::u16string out;
    out.reserve(a.size() + b.size());
    out += a;
    out += b.view();
    return out;
}
template <uint32_t N> std::u16string operator+(const StyleTokenString<N>& a, std::u16string_view b)
{
    std::u16string out;
    out.reserve(a.size() + b.size());
    out += a.view();
    out += b;
    return out;
}
template <uint32_t N, uint32_t M>
std::u16string operator+(const StyleTokenString<N>& a, const StyleTokenString<M>& b)
{
    return a + b.view();
}

// Whitespace and comments: a space, a line break and an indent.
using StyleTrivia = StyleTokenString<6>;
// Token texts: most names, numbers and punctuation.
using StyleTokenText = StyleTokenString<10>;
static_assert(sizeof(StyleTrivia) == 16 && sizeof(StyleTokenText) == 24);

struct StyleToken
{
    int32_t type = 0;
    StyleTrivia leading;
    StyleTrivia trailing;
    StyleTokenText text;
    int32_t offset = 0;
    int32_t line = 0;
};

} // namespace css
