#include "css/StyleTokenList.h"

#include <algorithm>
#include <cstdint>
#include <cstdlib>
#include <new>

#if defined(__SANITIZE_ADDRESS__)
#define ZV_TOKEN_CHUNKS_OFF 1
#elif defined(__has_feature)
#if __has_feature(address_sanitizer)
#define ZV_TOKEN_CHUNKS_OFF 1
#endif
#endif

namespace css
{

// A run of node places; chunks are linked newest first. Every place below `used` holds a
// constructed node, linked in the list or (emptied) waiting among the spare places, so the
// list is freed by walking its chunks in memory order rather than its links.
struct StyleTokenList::Chunk
{
    Chunk* next;
    uint32_t capacity;
    uint32_t used;
    static_assert(sizeof(void*) + 2 * sizeof(uint32_t) == 16 && 16 % alignof(StyleTokenNode) == 0);
    StyleTokenNode* Nodes() { return reinterpret_cast<StyleTokenNode*>(this + 1); }
};

namespace
{
// 240 nodes: two chunks fit in one slab of the block pool.
constexpr size_t kChunkNodes = 240;
} // namespace

StyleTokenList::StyleTokenList()
{
    m_head.next = &m_tail;
    m_tail.prev = &m_head;
}

StyleTokenList::StyleTokenList(std::u16string_view text) : StyleTokenList()
{
    LexStyleText(text, *this);
}

StyleTokenList::~StyleTokenList()
{
    Clear();
}

void StyleTokenList::Clear()
{
#ifdef ZV_TOKEN_CHUNKS_OFF
    StyleTokenNode* n = m_head.next;
    while (n != &m_tail)
    {
        StyleTokenNode* next = n->next;
        delete n;
        n = next;
    }
#else
    while (m_chunks)
    {
        Chunk* next = m_chunks->next;
        StyleTokenNode* nodes = m_chunks->Nodes();
        for (uint32_t i = 0; i < m_chunks->used; ++i)
            nodes[i].~StyleTokenNode();
        FreeStyleBlock(m_chunks, sizeof(Chunk) + m_chunks->capacity * sizeof(StyleTokenNode));
        m_chunks = next;
    }
#endif
    m_head.next = &m_tail;
    m_tail.prev = &m_head;
    m_count = 0;
    m_spare = nullptr;
}

void StyleTokenList::Reserve(size_t nodes)
{
#ifndef ZV_TOKEN_CHUNKS_OFF
    if (m_chunks && m_chunks->capacity - m_chunks->used >= nodes)
        return;
    size_t capacity = std::clamp<size_t>(nodes, 4, kChunkNodes);
    auto* chunk = static_cast<Chunk*>(AllocateStyleBlock(sizeof(Chunk) + capacity * sizeof(StyleTokenNode)));
    chunk->next = m_chunks;
    chunk->capacity = static_cast<uint32_t>(capacity);
    chunk->used = 0;
    m_chunks = chunk;
#else
    (void)nodes;
#endif
}

StyleTokenNode* StyleTokenList::TakePlace()
{
#ifdef ZV_TOKEN_CHUNKS_OFF
    // Under the address sanitizer every node keeps its own heap block, so a use of a
    // removed node is still caught.
    return new StyleTokenNode;
#else
    if (StyleTokenNode* spare = m_spare)
    {
        m_spare = spare->next;
        return spare;
    }
    if (!m_chunks || m_chunks->used == m_chunks->capacity)
        Reserve(m_chunks ? 2 * m_chunks->capacity : 4); // a list grown by edits grows gently
    return new (m_chunks->Nodes() + m_chunks->used++) StyleTokenNode;
#endif
}

StyleTokenNode* StyleTokenList::NewNode(StyleToken&& token)
{
    StyleTokenNode* n = TakePlace();
    n->token = std::move(token);
    return n;
}

void StyleTokenList::FreeNode(StyleTokenNode* node) noexcept
{
#ifdef ZV_TOKEN_CHUNKS_OFF
    delete node;
#else
    // Emptied but kept constructed: its place waits for the next insertion.
    node->~StyleTokenNode();
    new (node) StyleTokenNode;
    node->next = m_spare;
    m_spare = node;
#endif
}

StyleTokenNode* StyleTokenList::AppendEmpty()
{
    StyleTokenNode* n = TakePlace();
    StyleTokenNode* prev = m_tail.prev;
    n->prev = prev;
    n->next = &m_tail;
    prev->next = n;
    m_tail.prev = n;
    ++m_count;
    return n;
}

StyleTokenNode* StyleTokenList::AppendCopy(const StyleToken& token)
{
    StyleTokenNode* n = AppendEmpty();
    n->token.type = token.type;
    n->token.leading = token.leading;
    n->token.trailing = token.trailing;
    n->token.text = token.text;
    n->token.offset = token.offset;
    n->token.line = token.line;
    return n;
}

StyleTokenNode* StyleTokenList::Append(StyleToken token)
{
    return InsertAfter(Last(), std::move(token));
}

StyleTokenNode* StyleTokenList::InsertAfter(StyleTokenNode* after, StyleToken token)
{
    StyleTokenNode* prev = after ? after : &m_head;
    StyleTokenNode* n = NewNode(std::move(token));
    n->prev = prev;
    n->next = prev->next;
    prev->next->prev = n;
    prev->next = n;
    ++m_count;
    return n;
}

void StyleTokenList::RemoveRange(StyleTokenNode* first, StyleTokenNode* last)
{
    if (!first || !last)
        return;
    StyleTokenNode* before = first->prev;
    StyleTokenNode* after = last->next;
    StyleTokenNode* n = first;
    while (n && n != after && n->next)
    {
        StyleTokenNode* next = n->next;
        FreeNode(n);
        --m_count;
        n = next;
    }
    before->next = after;
    after->prev = before;
}

void StyleTokenList::SpliceAfter(StyleTokenNode* after, StyleTokenList& source)
{
    if (&source == this || source.IsEmpty())
        return;
    StyleTokenNode* first = source.First();
    StyleTokenNode* last = source.Last();
    source.m_head.next = &source.m_tail;
    source.m_tail.prev = &source.m_head;
    StyleTokenNode* prev = after ? after : &m_head;
    last->next = prev->next;
    prev->next->prev = last;
    prev->next = first;
    first->prev = prev;
    m_count += source.m_count;
    source.m_count = 0;
    // The moved nodes live in the source's chunks, which come along; the source starts
    // afresh. Its chunks go behind our newest, so this list keeps filling its own.
    if (source.m_chunks)
    {
        Chunk* tail = source.m_chunks;
        while (tail->next)
            tail = tail->next;
        if (m_chunks)
        {
            tail->next = m_chunks->next;
            m_chunks->next = source.m_chunks;
        }
        else
            m_chunks = source.m_chunks;
        source.m_chunks = nullptr;
    }
    if (source.m_spare)
    {
        StyleTokenNode* spare = source.m_spare;
        while (spare->next)
            spare = spare->next;
        spare->next = m_spare;
        m_spare = source.m_spare;
        source.m_spare = nullptr;
    }
}

bool StyleTokenList::IsAtOrBefore(const StyleTokenNode* a, const StyleTokenNode* b)
{
    for (const StyleTokenNode* n = a; n && n->next; n = n->next)
        if (n == b)
            return true;
    return false;
}

void StyleTokenList::Renumber()
{
    int32_t offset = 0;
    int32_t line = 0;
    auto count = [&](std::u16string_view s) {
        offset += static_cast<int32_t>(s.size());
        for (char16_t c : s)
            line += c == u'\n';
    };
    for (StyleTokenNode* n = First(); n; n = Next(n))
    {
        count(n->token.leading);
        n->token.offset = offset;
        n->token.line = line;
        count(n->token.text);
        count(n->token.trailing);
    }
}

std::u16string StyleTokenList::GetText() const
{
    if (IsEmpty())
        return m_looseText;
    return GetSpanText(First(), Last(), true);
}

void StyleTokenList::Release()
{
    if (--m_refs <= 0 && m_holds <= 0)
        delete this;
}

void StyleTokenList::ReleaseHold()
{
    if (--m_holds <= 0 && m_refs <= 0)
        delete this;
}

int32_t GetTokenKind(const StyleToken& token)
{
    if (token.type == OTHER && token.text.size() == 1)
    {
        switch (token.text[0])
        {
        case u'*':
        case u'>':
        case u'[':
        case u']':
        case u'~':
        case u'|':
            return token.text[0];
        default:
            break;
        }
    }
    return token.type;
}

std::u16string GetTokenText(const StyleTokenNode* node)
{
    return node ? node->token.text.str() : std::u16string();
}

void AppendSpanText(std::u16string& out, const StyleTokenNode* first, const StyleTokenNode* last,
                    bool withTrivia)
{
    const StyleTokenNode* prev = nullptr;
    for (const StyleTokenNode* n = first; n && n->next; n = n->next)
    {
        const StyleToken& t = n->token;
        if (withTrivia)
        {
            out += t.leading;
            out += t.text;
            out += t.trailing;
        }
        else
        {
            if (prev && (!t.leading.empty() || !prev->token.trailing.empty()))
                out += u' ';
            out += t.text;
        }
        prev = n;
        if (n == last)
            break;
    }
}

std::u16string GetSpanText(const StyleTokenNode* first, const StyleTokenNode* last, bool withTrivia)
{
    std::u16string out;
    AppendSpanText(out, first, last, withTrivia);
    return out;
}

} // namespace css
