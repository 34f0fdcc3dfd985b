#pragma once

#include "css/StyleToken.h"

#include <cstddef>
#include <cstdint>
#include <functional>
#include <string>
#include <string_view>

namespace css
{

// Blocks for the many small objects of a parsed sheet (tree elements, token chunks, child
// arrays). A large sheet makes hundreds of thousands of them; cut in order from per-thread
// slabs they cost far less than heap blocks to make and free, and a tree's memory lies in
// the order it is walked. A block may be freed on any thread; a slab is reused once all
// its blocks are freed. The size given back must be the size asked for.
void* AllocateStyleBlock(size_t size);
void FreeStyleBlock(void* block, size_t size) noexcept;

// Class-level allocation through the block pool; `delete` on a base with a virtual
// destructor hands over the real size.
#define ZV_STYLE_POOLED_ALLOCATION                                                                           \
    static void* operator new(size_t size)                                                                   \
    {                                                                                                        \
        return ::css::AllocateStyleBlock(size);                                                              \
    }                                                                                                        \
    static void* operator new(size_t, void* place) noexcept                                                  \
    {                                                                                                        \
        return place;                                                                                        \
    }                                                                                                        \
    static void operator delete(void* block, size_t size) noexcept                                           \
    {                                                                                                        \
        ::css::FreeStyleBlock(block, size);                                                                  \
    }                                                                                                        \
    static void operator delete(void*, void*) noexcept                                                       \
    {}

// One node of the token list; elements of a style tree identify tokens by node.
struct StyleTokenNode
{
    StyleTokenNode* next = nullptr;
    StyleTokenNode* prev = nullptr;
    StyleToken token;
};

// The tokens of one CSS text, doubly linked between two sentinels. Whitespace and
// comments ride on the tokens, so joining every token's leading text, text and
// trailing text gives the scanned text back. The list owns its nodes, which live in
// chunks of the list (so a scan writes, and a walk reads, memory in order); a removed
// node's place is reused by the next insertion, and splicing hands the chunks over.
class StyleTokenList
{
public:
    ZV_STYLE_POOLED_ALLOCATION

    StyleTokenList();
    explicit StyleTokenList(std::u16string_view text);
    ~StyleTokenList();
    StyleTokenList(const StyleTokenList&) = delete;
    StyleTokenList& operator=(const StyleTokenList&) = delete;

    // Real tokens, or null when the list is empty.
    StyleTokenNode* First() const { return m_head.next != &m_tail ? m_head.next : nullptr; }
    StyleTokenNode* Last() const { return m_tail.prev != &m_head ? m_tail.prev : nullptr; }
    // Neighbours of a real node, null at either end.
    static StyleTokenNode* Next(const StyleTokenNode* n)
    {
        return n && n->next && n->next->next ? n->next : nullptr;
    }
    static StyleTokenNode* Prev(const StyleTokenNode* n)
    {
        return n && n->prev && n->prev->prev ? n->prev : nullptr;
    }
    bool IsEmpty() const { return First() == nullptr; }
    size_t GetCount() const { return m_count; }

    // Trivia of a text that holds no token at all (only comments and whitespace);
    // kept so that such a text is still written back as it was.
    const std::u16string& GetLooseText() const { return m_looseText; }
    void SetLooseText(std::u16string text) { m_looseText = std::move(text); }

    // Appends a token; the list owns it.
    StyleTokenNode* Append(StyleToken token);
    // Appends a copy of a token.
    StyleTokenNode* AppendCopy(const StyleToken& token);
    // Links a new token after `after` (at the front for null).
    StyleTokenNode* InsertAfter(StyleTokenNode* after, StyleToken token);
    // Unlinks and frees first..last (inclusive).
    void RemoveRange(StyleTokenNode* first, StyleTokenNode* last);
    // Moves every token of `source` after `after` of this list (front for null); source ends empty.
    void SpliceAfter(StyleTokenNode* after, StyleTokenList& source);
    // Moves every token of `source` to the front of this list.
    void PrependTokens(StyleTokenList& source) { SpliceAfter(nullptr, source); }
    // True when `a` stands at or before `b` (both in this list).
    static bool IsAtOrBefore(const StyleTokenNode* a, const StyleTokenNode* b);
    // Makes room for `nodes` more nodes in one chunk (up to a chunk's size), so that a
    // scan of a short text takes no more memory than it needs.
    void Reserve(size_t nodes);
    // Recomputes offsets and lines from the token texts, after an edit.
    void Renumber();

    // The whole text: every token's leading text, text and trailing text.
    std::u16string GetText() const;

    // Element references and builder holds; the list deletes itself when both reach zero.
    void AddRef() { ++m_refs; }
    void Release();
    void AddHold() { ++m_holds; }
    void ReleaseHold();
    int GetRefCount() const { return m_refs; }
    int GetHoldCount() const { return m_holds; }

private:
    struct Chunk;

    void Clear();
    // A constructed, empty node, unlinked.
    StyleTokenNode* TakePlace();
    StyleTokenNode* NewNode(StyleToken&& token);
    // An empty token linked in at the end, for the scanner to fill in place.
    StyleTokenNode* AppendEmpty();
    friend struct StyleScannerAccess;
    void FreeNode(StyleTokenNode* node) noexcept;

    StyleTokenNode m_head;
    StyleTokenNode m_tail;
    size_t m_count = 0;
    int m_refs = 0;
    int m_holds = 0;
    std::u16string m_looseText;
    Chunk* m_chunks = nullptr;         // newest first
    StyleTokenNode* m_spare = nullptr; // places of removed nodes, linked through `next`
};

// The token's kind, with the stray single characters a selector needs reported as themselves.
int32_t GetTokenKind(const StyleToken& token);
std::u16string GetTokenText(const StyleTokenNode* node);

// Text of first..last: with trivia, exactly as written; without, token texts with one
// space wherever trivia stood between two tokens.
std::u16string GetSpanText(const StyleTokenNode* first, const StyleTokenNode* last, bool withTrivia);
void AppendSpanText(std::u16string& out, const StyleTokenNode* first, const StyleTokenNode* last,
                    bool withTrivia);

// Calls back for each url(...) token and each string right after @import, with UTF-8 byte
// offsets of the address (without "url(", ")", quotes and spaces). False when the callback
// stopped the scan or the text is empty.
using CssUrlCallback = std::function<bool(size_t start, size_t end, const std::u16string& address)>;
bool ScanCssUrls(std::u16string_view text, const CssUrlCallback& callback);

// The scanner keeps no buffers between scans; kept for the shutdown sequence.
void ReleaseLexerBuffers();

// Scans `text` into `list` (which must be empty). Exposed for the token list constructor.
void LexStyleText(std::u16string_view text, StyleTokenList& list);

// Whether a unit name may be repaired into a dimension at the end of a text.
bool IsRepairUnit(std::u16string_view unit);
// Dimension code of a unit name (case-insensitive), or 0.
int32_t DimensionKindOfUnit(std::u16string_view unit);

} // namespace css
