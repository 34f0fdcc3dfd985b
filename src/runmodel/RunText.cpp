#include "runmodel/BlockPool.h"
#include "runmodel/Run.h"
#include "runmodel/RunModelIds.h"
#include "runmodel/RunPosition.h"
#include "runmodel/TagIds.h"

#include <cstring>
#include <cwctype>

namespace
{
// The wide-character white-space classification of the C library, for the characters
// it knows; used where the formatter moves line breaks.
bool IsWideSpace(char16_t c)
{
    return c == u' ' || (c >= 0x09 && c <= 0x0D) || c == 0x85 || c == 0xA0 || c == 0x1680 ||
           (c >= 0x2000 && c <= 0x200A) || c == 0x2028 || c == 0x2029 || c == 0x202F || c == 0x205F ||
           c == 0x3000;
}

std::int64_t StrLen16(const char16_t* s)
{
    std::int64_t n = 0;
    while (s[n])
        ++n;
    return n;
}

} // namespace

RunText::RunText(const RunText& src, bool withContent, std::uint32_t generation, std::uint8_t pinCount)
    : Run(src, withContent, generation, pinCount)
{
    if (withContent && src.m_length > 0)
        InsertText(0, src.m_text, src.m_length);
}

void RunText::FreeBuffer()
{
    GetRunTextPool().Free(m_text, static_cast<std::size_t>(m_capacity + 1) * sizeof(char16_t));
}

char16_t* RunText::EnsureCapacity(std::int64_t needed)
{
    if (m_text && needed <= m_capacity)
        return m_text;
    if (needed > kMaxLength)
        return nullptr;
    std::int64_t capacity = needed + 32;
    auto* block = static_cast<char16_t*>(
        GetRunTextPool().Alloc(static_cast<std::size_t>(capacity + 1) * sizeof(char16_t)));
    if (!block)
        return nullptr;
    if (m_text)
    {
        std::memcpy(block, m_text, static_cast<std::size_t>(m_length + 1) * sizeof(char16_t));
        if (m_text != m_inline)
            GetRunTextPool().Free(m_text, static_cast<std::size_t>(m_capacity + 1) * sizeof(char16_t));
    }
    else
    {
        block[0] = 0;
    }
    m_text = block;
    m_capacity = static_cast<std::int32_t>(capacity);
    return m_text;
}

char16_t* RunText::ReserveExactCapacity(std::int64_t capacity)
{
    if (m_text || capacity <= 0)
        return m_text;
    if (capacity > kMaxLength)
        return nullptr;
    if (capacity < kInlineUnits)
    {
        m_inline[0] = 0;
        m_text = m_inline;
        m_capacity = static_cast<std::int32_t>(capacity);
        return m_text;
    }
    auto* block = static_cast<char16_t*>(
        GetRunTextPool().Alloc(static_cast<std::size_t>(capacity + 1) * sizeof(char16_t)));
    if (!block)
        return nullptr;
    block[0] = 0;
    m_text = block;
    m_capacity = static_cast<std::int32_t>(capacity);
    return m_text;
}

std::int64_t RunText::TakeFirstTextOutOfLine(const char16_t* chars, std::int64_t count)
{
    // A run with no buffer taking a known text too long for the run's own buffer skips the
    // general steps' tests; anything else, or a pool that cannot give the block, goes the
    // general way.
    if (!m_text && count >= kInlineUnits && count <= kMaxLength && chars)
    {
        if (auto* block = static_cast<char16_t*>(
                GetRunTextPool().Alloc(static_cast<std::size_t>(count + 1) * sizeof(char16_t))))
        {
            std::memcpy(block, chars, static_cast<std::size_t>(count) * sizeof(char16_t));
            TookFirstText(block, chars, count);
            return count;
        }
    }
    ReserveExactCapacity(count);
    return InsertText(0, chars, count);
}

void RunText::UpdateSubtype()
{
    if (m_tagId > kTextWhiteSpace)
        return;
    for (std::int64_t i = 0; i < m_length; ++i)
        if (!IsWhite(m_text[i]))
        {
            m_tagId = kTextContent;
            return;
        }
    m_tagId = kTextWhiteSpace;
}

std::int64_t RunText::InsertText(std::int64_t offset, const char16_t* chars, std::int64_t count)
{
    if (count == -1)
        count = chars ? StrLen16(chars) : 0;
    if (count <= 0)
        return count;
    if (!chars)
        return 0;
    if (offset == -1)
        offset = m_length;
    if (offset < 0 || offset > m_length)
        return 0;
    // EnsureCapacity's own first test, made here: the parser's texts were reserved at their size.
    if ((!m_text || m_length + count > m_capacity) && !EnsureCapacity(m_length + count))
        return 0;
    if (offset == m_length)
        m_text[offset + count] = m_text[offset]; // appending moves only the terminator
    else
        std::memmove(m_text + offset + count, m_text + offset,
                     static_cast<std::size_t>(m_length - offset + 1) * sizeof(char16_t));
    std::memcpy(m_text + offset, chars, static_cast<std::size_t>(count) * sizeof(char16_t));
    m_length = static_cast<std::int32_t>(m_length + count); // within the capacity just ensured
    m_stateFlags &= ~kTextChangedBits;
    UpdateSubtype();
    return count;
}

std::int64_t RunText::DeleteText(std::int64_t offset, std::int64_t count)
{
    if (offset < 0 || offset > m_length)
        return 0;
    if (count == -1)
        count = m_length - offset;
    if (count < 0 || count > m_length - offset)
        return 0;
    if (count == 0)
        return 0;
    std::memmove(m_text + offset, m_text + offset + count,
                 static_cast<std::size_t>(m_length - offset - count + 1) * sizeof(char16_t));
    m_length = static_cast<std::int32_t>(m_length - count);
    m_stateFlags &= ~kTextChangedBits;
    UpdateSubtype();
    return count;
}

std::int64_t RunText::GetTextSpan(std::int64_t offset, const char16_t** out, std::int64_t count) const
{
    if (!m_text || m_length == 0)
    {
        *out = nullptr;
        return 0;
    }
    if (offset < 0 || offset > m_length)
        offset = m_length;
    *out = m_text + offset;
    std::int64_t avail = m_length - offset;
    return count >= 0 && count < avail ? count : avail;
}

std::int64_t RunText::TextLengthFrom(std::int64_t offset) const
{
    return offset >= 0 && offset < m_length ? m_length - offset : 0;
}

void RunText::GetText(std::u16string& out) const
{
    out.assign(GetTextView());
}

std::int64_t RunText::CountNonWhite() const
{
    std::int64_t n = 0;
    for (std::int64_t i = 0; i < m_length; ++i)
        if (!IsWhite(m_text[i]))
            ++n;
    return n;
}

std::int64_t RunText::RecountNonWhite()
{
    std::int64_t old = m_nonWhite;
    m_nonWhite = static_cast<std::int32_t>(CountNonWhite());
    return old;
}

std::int64_t RunText::NextWord(std::int64_t& offset, const char16_t** word, char16_t* first,
                               char16_t* following) const
{
    static const char16_t kEmpty[1] = {0};
    if (offset < 0 || offset >= m_length)
    {
        offset = -1;
        *word = m_text ? m_text + m_length : kEmpty;
        *first = 0;
        *following = 0;
        return 0;
    }
    *first = m_text[offset];
    std::int64_t i = offset;
    while (i < m_length && IsWhite(m_text[i]))
        ++i;
    std::int64_t start = i;
    while (i < m_length && !IsWhite(m_text[i]) && m_text[i] != u'-')
        ++i;
    *following = i < m_length ? m_text[i] : 0;
    if (i < m_length && m_text[i] == u'-')
        ++i;
    *word = m_text + start;
    offset = i;
    return i - start;
}

bool RunText::IsWhiteBefore(std::int64_t count) const
{
    if (count <= 0 || m_tagId == kTextWhiteSpace)
        return true;
    if (count > m_length)
        return false;
    for (std::int64_t i = 0; i < count; ++i)
        if (!IsWhite(m_text[i]))
            return false;
    return true;
}

bool RunText::IsWhiteAfter(std::int64_t offset) const
{
    if (m_tagId == kTextWhiteSpace)
        return true;
    if (offset < 0)
        return false;
    for (std::int64_t i = offset; i < m_length; ++i)
        if (!IsWhite(m_text[i]))
            return false;
    return true;
}

std::int64_t RunText::NextOffset(std::int64_t offset, std::int64_t step) const
{
    if (step < 0)
        step = 1;
    if (offset < 0)
        return -1;
    return offset + step < m_length ? offset + step : -1;
}

bool RunText::IsEntity(const char16_t* name) const
{
    if (m_tagId != kTextEntity || !name)
        return false;
    const char16_t* entity = GetProperty(attrid::TEXT_ENTITY_NAME, nullptr);
    if (!entity)
        return false;
    std::int64_t i = 0;
    for (; entity[i] && name[i]; ++i)
        if (FoldNameChar(entity[i]) != FoldNameChar(name[i]))
            return false;
    return entity[i] == name[i];
}

bool RunText::IsAdjacentToContentText(const RunText* x)
{
    if (!x || x->m_length == 0)
        return false;
    auto contentOnSide = [&](bool forward) {
        for (Run* r = forward ? Run::GetNextSibling(x) : Run::GetPrevSibling(x); r && r->m_kind == kRunText;
             r = forward ? Run::GetNextSibling(r) : Run::GetPrevSibling(r))
        {
            auto* t = static_cast<RunText*>(r);
            if (t->m_length > 0 && t->m_tagId != kTextWhiteSpace)
                return true;
        }
        return false;
    };
    bool before = contentOnSide(false);
    bool after = contentOnSide(true);
    return x->m_tagId == kTextWhiteSpace ? (before && after) : (before || after);
}

bool RunText::MoveLineBreakToFront(std::int64_t& moved, bool takeFromNext, RunRange* range)
{
    moved = 0;
    std::int64_t a = -1;
    for (std::int64_t i = 0; i < m_length; ++i)
        if (m_text[i] == u'\n')
        {
            a = i;
            break;
        }
    if (a >= 0)
    {
        std::int64_t b = a;
        while (b + 1 < m_length && m_text[b + 1] != u'\n' &&
               (m_text[b + 1] == u'\t' || IsWideSpace(m_text[b + 1])))
            ++b;
        std::int64_t n = b - a + 1;
        std::u16string text(GetTextView());
        std::u16string rebuilt = text.substr(static_cast<std::size_t>(a), static_cast<std::size_t>(n));
        if (a > 0)
        {
            rebuilt += text.substr(0, static_cast<std::size_t>(a));
            rebuilt += u' ';
        }
        rebuilt += text.substr(static_cast<std::size_t>(b + 1));
        DeleteText(0, -1);
        InsertText(0, rebuilt.data(), static_cast<std::int64_t>(rebuilt.size()));
        moved = n;
        if (range)
        {
            for (RunPosition* p : {&range->start, &range->end})
            {
                if (p->run != this || p->offset == -1)
                    continue;
                std::int64_t c = p->offset;
                if (c < a)
                    p->offset = c + n + 1;
                else if (c <= b)
                    p->offset = b;
                else if (a >= 1)
                    p->offset = c + 1;
            }
        }
        return true;
    }
    if (!takeFromNext)
        return false;
    RunText* next = AsRunText(Run::GetNextSibling(this));
    if (!next || next->m_length == 0)
        return false;
    std::int64_t n = 0;
    while (n < next->m_length)
    {
        char16_t c = next->m_text[n];
        if (!(c == u'\t' || c == u'\n' || IsWideSpace(c)))
            break;
        ++n;
        if (c == u'\n')
            break;
    }
    if (n < 1)
        return false;
    std::u16string taken(next->m_text, static_cast<std::size_t>(n));
    next->DeleteText(0, n);
    next->InsertText(0, u" ", 1);
    InsertText(0, taken.data(), n);
    moved = n;
    if (range)
    {
        for (RunPosition* p : {&range->start, &range->end})
        {
            if (p->offset == -1)
                continue;
            if (p->run == next)
                p->offset = p->offset > n ? p->offset - n + 1 : 1;
            else if (p->run == this)
                p->offset += n;
        }
    }
    return true;
}

// ---- verbatim text of directives and invalid markup ---------------------------------

std::int64_t RunVerbatim::InsertText(std::int64_t offset, std::u16string_view s)
{
    if (s.empty())
        return 0;
    auto len = static_cast<std::int64_t>(m_text.size());
    if (offset < 0 || offset > len)
        offset = len;
    if (offset == len)
    {
        m_text.append(s);
        return static_cast<std::int64_t>(s.size());
    }
    m_stateFlags &= ~RunText::kTextChangedBits;
    m_text.insert(static_cast<std::size_t>(offset), s);
    return static_cast<std::int64_t>(s.size());
}

std::int64_t RunVerbatim::DeleteText(std::int64_t offset, std::int64_t count)
{
    auto len = static_cast<std::int64_t>(m_text.size());
    if (offset < 0)
        offset = 0;
    if (offset > len)
        offset = len;
    if (count < 0 || count > len - offset)
        count = len - offset;
    if (count <= 0)
        return 0;
    m_stateFlags &= ~RunText::kTextChangedBits;
    m_text.erase(static_cast<std::size_t>(offset), static_cast<std::size_t>(count));
    return count;
}

std::int64_t RunVerbatim::GetTextSpan(std::int64_t offset, const char16_t** out, std::int64_t count) const
{
    auto len = static_cast<std::int64_t>(m_text.size());
    if (len == 0)
    {
        *out = nullptr;
        return 0;
    }
    if (offset < 0 || offset > len)
        offset = len;
    *out = m_text.data() + offset;
    std::int64_t avail = len - offset;
    return count >= 0 && count < avail ? count : avail;
}

std::int64_t RunVerbatim::TextLengthFrom(std::int64_t offset) const
{
    auto len = static_cast<std::int64_t>(m_text.size());
    return offset >= 0 && offset < len ? len - offset : 0;
}

void RunInvalidMarkup::SetDisplayText(std::u16string_view s)
{
    m_displayText.clear();
    for (char16_t c : s)
        if (c >= 0x20 && c != 0x7F && !(c >= 0x80 && c < 0xA0))
            m_displayText += c;
}
