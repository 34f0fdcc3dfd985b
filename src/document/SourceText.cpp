#include "document/SourceText.h"

#include <algorithm>
#include <cstring>

namespace
{
// Characters compared per memcmp call: long enough for the library's vector loop, short
// enough that the scan of the block holding the difference stays cheap.
constexpr std::size_t kBlock = 512;

// How many leading characters of a and b agree.
std::size_t EqualHead(const char16_t* a, const char16_t* b, std::size_t n)
{
    std::size_t i = 0;
    while (n - i >= kBlock && std::memcmp(a + i, b + i, kBlock * sizeof(char16_t)) == 0)
        i += kBlock;
    while (i < n && a[i] == b[i])
        ++i;
    return i;
}

// How many characters before aEnd and bEnd agree, at most n.
std::size_t EqualTail(const char16_t* aEnd, const char16_t* bEnd, std::size_t n)
{
    std::size_t i = 0;
    while (n - i >= kBlock &&
           std::memcmp(aEnd - i - kBlock, bEnd - i - kBlock, kBlock * sizeof(char16_t)) == 0)
        i += kBlock;
    while (i < n && aEnd[-1 - static_cast<std::ptrdiff_t>(i)] == bEnd[-1 - static_cast<std::ptrdiff_t>(i)])
        ++i;
    return i;
}
} // namespace

void SourceText::Assign(std::u16string_view text)
{
    // Built aside first: `text` may be a view of this very buffer.
    SourceText fresh;
    if (!text.empty())
    {
        fresh.Reserve(text.size());
        std::memcpy(fresh.m_buffer.get(), text.data(), text.size() * sizeof(char16_t));
        fresh.m_gapStart = text.size();
    }
    Swap(fresh);
}

void SourceText::Swap(SourceText& other) noexcept
{
    std::swap(m_buffer, other.m_buffer);
    std::swap(m_capacity, other.m_capacity);
    std::swap(m_gapStart, other.m_gapStart);
    std::swap(m_gapEnd, other.m_gapEnd);
}

void SourceText::Reserve(std::size_t needed)
{
    // One spare character always: View() puts its terminator there.
    if (m_buffer && GapSize() >= needed + 1)
        return;
    const std::size_t length = size();
    // A gap in proportion to the text keeps growth amortised O(1) per inserted character.
    const std::size_t capacity = length + needed + 1 + std::max<std::size_t>(length / 8, 1024);
    auto buffer = std::make_unique_for_overwrite<char16_t[]>(capacity);
    const std::size_t after = m_capacity - m_gapEnd;
    if (m_gapStart)
        std::memcpy(buffer.get(), m_buffer.get(), m_gapStart * sizeof(char16_t));
    if (after)
        std::memcpy(buffer.get() + capacity - after, m_buffer.get() + m_gapEnd, after * sizeof(char16_t));
    m_buffer = std::move(buffer);
    m_gapEnd = capacity - after;
    m_capacity = capacity;
}

void SourceText::MoveGap(std::size_t offset) const
{
    char16_t* b = m_buffer.get();
    if (offset < m_gapStart)
    {
        const std::size_t n = m_gapStart - offset;
        std::memmove(b + m_gapEnd - n, b + offset, n * sizeof(char16_t));
        m_gapStart -= n;
        m_gapEnd -= n;
    }
    else if (offset > m_gapStart)
    {
        const std::size_t n = offset - m_gapStart;
        std::memmove(b + m_gapStart, b + m_gapEnd, n * sizeof(char16_t));
        m_gapStart += n;
        m_gapEnd += n;
    }
}

void SourceText::Replace(std::size_t offset, std::size_t count, std::u16string_view inserted)
{
    const std::size_t length = size();
    offset = std::min(offset, length);
    count = std::min(count, length - offset);
    if (count == 0 && inserted.empty())
        return;
    // A view of this buffer would move under the copy below.
    const char16_t* b = m_buffer.get();
    if (!inserted.empty() && inserted.data() >= b && inserted.data() < b + m_capacity)
    {
        const std::u16string own(inserted);
        Replace(offset, count, own);
        return;
    }
    Reserve(inserted.size());
    MoveGap(offset);
    // The removed characters join the gap; the inserted ones fill its front.
    m_gapEnd += count;
    if (!inserted.empty())
        std::memcpy(m_buffer.get() + m_gapStart, inserted.data(), inserted.size() * sizeof(char16_t));
    m_gapStart += inserted.size();
}

std::u16string_view SourceText::View() const
{
    if (!m_buffer)
        return std::u16string_view(u"", 0);
    const std::size_t length = size();
    MoveGap(length);
    m_buffer[length] = u'\0';
    return std::u16string_view(m_buffer.get(), length);
}

std::u16string SourceText::Substr(std::size_t offset, std::size_t count) const
{
    const std::size_t length = size();
    offset = std::min(offset, length);
    count = std::min(count, length - offset);
    std::u16string out;
    out.reserve(count);
    const char16_t* b = m_buffer.get();
    if (offset < m_gapStart)
    {
        const std::size_t n = std::min(count, m_gapStart - offset);
        out.append(b + offset, n);
        offset += n;
        count -= n;
    }
    if (count)
        out.append(b + offset + GapSize(), count);
    return out;
}

bool SourceText::Matches(std::size_t offset, std::u16string_view text) const
{
    const std::size_t length = size();
    if (offset > length || text.size() > length - offset)
        return false;
    const char16_t* b = m_buffer.get();
    std::size_t done = 0;
    if (offset < m_gapStart)
    {
        const std::size_t n = std::min(text.size(), m_gapStart - offset);
        if (EqualHead(b + offset, text.data(), n) != n)
            return false;
        done = n;
    }
    const std::size_t rest = text.size() - done;
    return rest == 0 || EqualHead(b + offset + done + GapSize(), text.data() + done, rest) == rest;
}

bool SourceText::Equals(std::u16string_view text) const
{
    return text.size() == size() && Matches(0, text);
}

std::size_t SourceText::CommonPrefix(std::u16string_view text) const
{
    const std::size_t n = std::min(size(), text.size());
    const char16_t* b = m_buffer.get();
    const std::size_t first = std::min(n, m_gapStart);
    const std::size_t same = first ? EqualHead(b, text.data(), first) : 0;
    if (same < first || first == n)
        return same;
    return first + EqualHead(b + m_gapEnd, text.data() + first, n - first);
}

std::size_t SourceText::CommonSuffix(std::u16string_view text, std::size_t headLimit) const
{
    const std::size_t shorter = std::min(size(), text.size());
    if (headLimit >= shorter)
        return 0;
    const std::size_t n = shorter - headLimit;
    const char16_t* b = m_buffer.get();
    const char16_t* textEnd = text.data() + text.size();
    const std::size_t last = std::min(n, m_capacity - m_gapEnd);
    const std::size_t same = last ? EqualTail(b + m_capacity, textEnd, last) : 0;
    if (same < last || last == n)
        return same;
    return last + EqualTail(b + m_gapStart, textEnd - last, n - last);
}
