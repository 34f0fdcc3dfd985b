#include "runmodel/BlockPool.h"

#include <algorithm>
#include <cstdlib>
#include <iterator>
#include <new>

namespace
{
constexpr std::size_t kDescriptorsPerChunk = 21;
constexpr int kBlocksTried = 8;
constexpr std::size_t kNearlyFull = 256;

std::size_t RoundUp16(std::size_t n)
{
    return (n + 15) & ~static_cast<std::size_t>(15);
}

struct DescChunkHeader
{
    void* previous;
    std::size_t count;
};
} // namespace

BlockPool::BlockPool(const char16_t* name, std::size_t blockSize, std::size_t largestShared)
{
    Init(name, blockSize, largestShared);
}

BlockPool::~BlockPool()
{
    Destroy();
}

void BlockPool::Init(const char16_t* name, std::size_t blockSize, std::size_t largestShared)
{
    m_name = name ? name : u"<<unnamed>>";
    m_blockSize = RoundUp16(blockSize);
    m_largestShared = largestShared;
}

BlockPool::BlockDesc* BlockPool::NewDescriptor()
{
    if (!m_freeDescs)
    {
        std::size_t bytes = sizeof(DescChunkHeader) + kDescriptorsPerChunk * sizeof(BlockDesc);
        auto* chunk = static_cast<char*>(std::malloc(bytes));
        if (!chunk)
            return nullptr;
        auto* header = reinterpret_cast<DescChunkHeader*>(chunk);
        header->previous = m_descChunks;
        header->count = kDescriptorsPerChunk;
        m_descChunks = chunk;
        auto* descs = reinterpret_cast<BlockDesc*>(chunk + sizeof(DescChunkHeader));
        for (std::size_t i = 0; i < kDescriptorsPerChunk; ++i)
        {
            BlockDesc* d = new (&descs[i]) BlockDesc();
            d->m_next = m_freeDescs;
            m_freeDescs = d;
        }
    }
    BlockDesc* d = m_freeDescs;
    m_freeDescs = static_cast<BlockDesc*>(d->m_next);
    d->m_next = d->m_prev = nullptr;
    return d;
}

void* BlockPool::CarveFrom(BlockDesc* b, std::size_t r)
{
    FreeChunk** link = &b->firstFree;
    for (FreeChunk* c = b->firstFree; c; link = &c->next, c = c->next)
    {
        if (c->size < r)
            continue;
        if (c->size > r)
        {
            auto* rest = reinterpret_cast<FreeChunk*>(reinterpret_cast<char*>(c) + r);
            rest->next = c->next;
            rest->size = c->size - r;
            *link = rest;
        }
        else
        {
            *link = c->next;
        }
        b->freeBytes -= r;
        return c;
    }
    return nullptr;
}

void* BlockPool::AllocSlow(std::size_t size)
{
    std::size_t r = RoundUp16(size == 0 ? 1 : size);
    bool shared = size <= m_largestShared;
    if (shared)
    {
        // Only the first few blocks are tried, and a nearly full one met at the front goes to
        // the back: a pool of thousands of full blocks must not be walked on every request.
        int tried = 0;
        for (Node* n = m_blocks.First(); n && tried < kBlocksTried; ++tried)
        {
            auto* b = static_cast<BlockDesc*>(n);
            Node* next = NodeList::NextOf(n);
            if (b->freeBytes < r)
            {
                if (b->freeBytes < kNearlyFull && n == m_blocks.First() && next)
                {
                    NodeList::Remove(b);
                    m_blocks.PushBack(b);
                }
                n = next;
                continue;
            }
            void* p = CarveFrom(b, r);
            if (!p)
            {
                n = next;
                continue;
            }
            if (n != m_blocks.First())
            {
                NodeList::Remove(b);
                m_blocks.PushFront(b);
            }
            return p;
        }
    }
    BlockDesc* b = NewDescriptor();
    if (!b)
        return nullptr;
    std::size_t blockBytes = shared ? m_blockSize : r;
    if (blockBytes < r)
        blockBytes = r;
    auto* mem = static_cast<char*>(std::malloc(blockBytes));
    if (!mem)
    {
        b->m_next = m_freeDescs;
        m_freeDescs = b;
        return nullptr;
    }
    b->start = mem;
    b->end = mem + blockBytes;
    auto* all = reinterpret_cast<FreeChunk*>(mem);
    all->next = nullptr;
    all->size = blockBytes;
    b->firstFree = all;
    b->freeBytes = blockBytes;
    m_byAddress.emplace(b->start, b);
    void* p = CarveFrom(b, r);
    if (b->freeBytes > 0)
        m_blocks.PushFront(b);
    else
        m_blocks.PushBack(b);
    return p;
}

BlockPool::BlockDesc* BlockPool::FindBlock(const void* p) const
{
    auto* cp = static_cast<const char*>(p);
    // Frees come in runs from one block (a tree dying in order), so the last answer is tried first.
    if (m_lastFound && cp >= m_lastFound->start && cp < m_lastFound->end)
        return m_lastFound;
    // A released block's descriptor has an empty range and a reused one its new block's, so a
    // remembered answer is right whenever the pointer lies in its range.
    BlockDesc*& remembered = m_foundByAddress[(reinterpret_cast<std::uintptr_t>(cp) >> 16) % kFoundSlots];
    if (remembered && cp >= remembered->start && cp < remembered->end)
    {
        m_lastFound = remembered;
        return remembered;
    }
    // The first block starting at or below the pointer is the only one that can hold it.
    auto it = m_byAddress.lower_bound(cp);
    if (it == m_byAddress.end())
        return nullptr;
    BlockDesc* b = it->second;
    if (cp >= b->start && cp < b->end)
    {
        m_lastFound = remembered = b;
        return b;
    }
    return nullptr;
}

bool BlockPool::Free(void* p, std::size_t size)
{
    if (!p)
        return false;
    // Frees come in runs from one block: the last block found is tried before the lookup, which
    // stays out of line so that this common path saves no registers.
    BlockDesc* b = m_lastFound;
    if (!b || static_cast<char*>(p) < b->start || static_cast<char*>(p) >= b->end)
        return FreeLookingUp(p, size);
    return FreeInBlock(b, p, size);
}

[[gnu::noinline]] bool BlockPool::FreeLookingUp(void* p, std::size_t size)
{
    BlockDesc* b = FindBlock(p);
    if (!b)
        return false;
    return FreeInBlock(b, p, size);
}

inline bool BlockPool::FreeInBlock(BlockDesc* b, void* p, std::size_t size)
{
    std::size_t r = RoundUp16(size == 0 ? 1 : size);
    auto* chunk = static_cast<FreeChunk*>(p);
    chunk->size = r;
    FreeChunk* before = nullptr;
    FreeChunk* after = b->firstFree;
    while (after && after < chunk)
    {
        before = after;
        after = after->next;
    }
    chunk->next = after;
    if (after && reinterpret_cast<char*>(chunk) + chunk->size == reinterpret_cast<char*>(after))
    {
        chunk->size += after->size;
        chunk->next = after->next;
    }
    if (before)
    {
        before->next = chunk;
        if (reinterpret_cast<char*>(before) + before->size == reinterpret_cast<char*>(chunk))
        {
            before->size += chunk->size;
            before->next = chunk->next;
        }
    }
    else
    {
        b->firstFree = chunk;
    }
    b->freeBytes += r;
    if (b->freeBytes < static_cast<std::size_t>(b->end - b->start))
    {
        // The block goes to the front; one already there stays put.
        if (m_blocks.First() != b)
        {
            NodeList::Remove(b);
            m_blocks.PushFront(b);
        }
        return true;
    }
    ReleaseBlock(b);
    return true;
}

// Out of line, so that the common free above stays short.
[[gnu::noinline]] void BlockPool::ReleaseBlock(BlockDesc* b)
{
    NodeList::Remove(b);
    m_byAddress.erase(b->start);
    if (m_lastFound == b)
        m_lastFound = nullptr;
    std::free(b->start);
    b->start = b->end = nullptr;
    b->firstFree = nullptr;
    b->m_next = m_freeDescs;
    m_freeDescs = b;
}

void BlockPool::Destroy()
{
    while (Node* n = m_blocks.PopFront())
        std::free(static_cast<BlockDesc*>(n)->start);
    m_byAddress.clear();
    m_lastFound = nullptr;
    std::fill(std::begin(m_foundByAddress), std::end(m_foundByAddress), nullptr);
    m_freeDescs = nullptr;
    while (m_descChunks)
    {
        void* prev = static_cast<DescChunkHeader*>(m_descChunks)->previous;
        std::free(m_descChunks);
        m_descChunks = prev;
    }
}

std::size_t BlockPool::CountBlocks() const
{
    std::size_t n = 0;
    for (Node* b = m_blocks.First(); b; b = NodeList::NextOf(b))
        ++n;
    return n;
}

bool BlockPool::Contains(const void* p, std::size_t size) const
{
    BlockDesc* b = FindBlock(p);
    return b && static_cast<const char*>(p) + size <= b->end;
}

long long BlockPool::FreeBytesOfBlockHolding(const void* p) const
{
    BlockDesc* b = FindBlock(p);
    return b ? static_cast<long long>(b->freeBytes) : -1;
}

bool BlockPool::IsBlockAtFront(const void* p) const
{
    BlockDesc* b = FindBlock(p);
    return b && m_blocks.First() == b;
}

bool BlockPool::IsBlockAtBack(const void* p) const
{
    BlockDesc* b = FindBlock(p);
    return b && m_blocks.Last() == b;
}

namespace blockpools
{
std::atomic<BlockPool*> g_runText{nullptr};
std::atomic<BlockPool*> g_runAttr{nullptr};
std::atomic<BlockPool*> g_tagItem{nullptr};

// Built on first use and never torn down: runs and atoms that static objects still hold at
// exit give their memory back into them.
BlockPool& MakeRunTextPool()
{
    static BlockPool* pool = new BlockPool(u"_Kerno_RunText", 0x10000, 0xC000);
    g_runText.store(pool, std::memory_order_release);
    return *pool;
}

BlockPool& MakeRunAttrPool()
{
    static BlockPool* pool = new BlockPool(u"_Kerno_RunAttr/RunProps", 0x10000, 0xC000);
    g_runAttr.store(pool, std::memory_order_release);
    return *pool;
}

BlockPool& MakeTagItemPool()
{
    static BlockPool* pool = new BlockPool(u"_Utility_TagItem", 0x10000, 0xC000);
    g_tagItem.store(pool, std::memory_order_release);
    return *pool;
}
} // namespace blockpools
