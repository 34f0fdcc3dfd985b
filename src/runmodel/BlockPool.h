#pragma once
// Pooled memory for runs, text buffers, attribute blocks and id lists. Memory comes in
// large blocks; requests are carved first-fit and freed chunks merge with their
// neighbours, so making and freeing runs rarely reaches the system allocator.

#include "runmodel/NodeList.h"

#include <atomic>
#include <cstddef>
#include <cstdint>
#include <functional>
#include <map>
#include <string>

class BlockPool
{
public:
    BlockPool() = default;
    BlockPool(const char16_t* name, std::size_t blockSize, std::size_t largestShared);
    ~BlockPool();
    BlockPool(const BlockPool&) = delete;
    BlockPool& operator=(const BlockPool&) = delete;

    void Init(const char16_t* name, std::size_t blockSize, std::size_t largestShared);
    void* Alloc(std::size_t size)
    {
        // A block being filled has its large free tail first: when the front block's first chunk
        // fits, first fit takes it and the front block stays in front, as AllocSlow's walk would.
        std::size_t r = (size + (size == 0) + 15) & ~static_cast<std::size_t>(15);
        if (size <= m_largestShared && !m_blocks.IsEmpty())
        {
            auto* b = static_cast<BlockDesc*>(m_blocks.First());
            FreeChunk* c = b->firstFree;
            if (c && c->size >= r)
            {
                if (c->size > r)
                {
                    auto* rest = reinterpret_cast<FreeChunk*>(reinterpret_cast<char*>(c) + r);
                    rest->next = c->next;
                    rest->size = c->size - r;
                    b->firstFree = rest;
                }
                else
                {
                    b->firstFree = c->next;
                }
                b->freeBytes -= r;
                return c;
            }
        }
        return AllocSlow(size);
    }
    bool Free(void* p, std::size_t size);
    // Sized interface: an 8-byte header in front of the memory records its size.
    void* AllocSized(std::size_t size)
    {
        // 16 bytes in front keep the caller's memory 16-aligned; the size sits in the first 8.
        auto* p = static_cast<char*>(Alloc(size + 16));
        if (!p)
            return nullptr;
        *reinterpret_cast<std::size_t*>(p) = size;
        return p + 16;
    }
    void FreeSized(void* p)
    {
        if (!p)
            return;
        char* base = static_cast<char*>(p) - 16;
        Free(base, *reinterpret_cast<std::size_t*>(base) + 16);
    }
    static std::size_t SizedSize(const void* p)
    {
        return *reinterpret_cast<const std::size_t*>(static_cast<const char*>(p) - 16);
    }
    // The other 8 bytes in front are the owner's, for a word it wants beside the memory.
    static void* SizedSpare(void* p) { return static_cast<char*>(p) - 8; }
    void Destroy();

    const std::u16string& GetName() const { return m_name; }
    std::size_t GetBlockSize() const { return m_blockSize; }
    std::size_t GetLargestShared() const { return m_largestShared; }
    std::size_t CountBlocks() const;
    // Whether [p, p + size) lies inside one of the pool's blocks.
    bool Contains(const void* p, std::size_t size) const;
    // Free bytes of the block that holds p (for tests and statistics); -1 when p is not ours.
    long long FreeBytesOfBlockHolding(const void* p) const;
    bool IsBlockAtFront(const void* p) const;
    bool IsBlockAtBack(const void* p) const;

    struct FreeChunk
    {
        FreeChunk* next;
        std::size_t size;
    };
    struct BlockDesc : Node
    {
        FreeChunk* firstFree;
        char* start;
        char* end;
        std::size_t freeBytes;
    };

private:
    void* AllocSlow(std::size_t size);
    void ReleaseBlock(BlockDesc* b);
    bool FreeLookingUp(void* p, std::size_t size);
    bool FreeInBlock(BlockDesc* b, void* p, std::size_t size);
    BlockDesc* NewDescriptor();
    BlockDesc* FindBlock(const void* p) const;
    static void* CarveFrom(BlockDesc* b, std::size_t r);

    std::u16string m_name = u"<<unnamed>>";
    std::size_t m_blockSize = 0x10000;
    std::size_t m_largestShared = 0x8000;
    NodeList m_blocks;
    BlockDesc* m_freeDescs = nullptr; // linked through m_next
    void* m_descChunks = nullptr;     // chunk: [previous chunk, count, descriptors...]
    // Blocks by start address, so finding the block of a freed pointer does not walk the list.
    std::map<const char*, BlockDesc*, std::greater<const char*>> m_byAddress;
    mutable BlockDesc* m_lastFound = nullptr;
    // Recent answers by 64 KB of address: frees scattered over many blocks (atom texts) mostly
    // skip the tree's walk of misses. An entry is checked against its block's range before use.
    static constexpr std::size_t kFoundSlots = 512;
    mutable BlockDesc* m_foundByAddress[kFoundSlots] = {};
};

// The process-wide pools: text buffers of text runs, attribute blocks, and the
// pair lists / id lists / run-pointer arrays. Each is made on first use; after that, finding
// it is one load and no call, as every list's allocation and free asks for it.
namespace blockpools
{
extern std::atomic<BlockPool*> g_runText;
extern std::atomic<BlockPool*> g_runAttr;
extern std::atomic<BlockPool*> g_tagItem;
BlockPool& MakeRunTextPool();
BlockPool& MakeRunAttrPool();
BlockPool& MakeTagItemPool();
} // namespace blockpools

inline BlockPool& GetRunTextPool()
{
    BlockPool* pool = blockpools::g_runText.load(std::memory_order_acquire);
    return pool ? *pool : blockpools::MakeRunTextPool();
}

inline BlockPool& GetRunAttrPool()
{
    BlockPool* pool = blockpools::g_runAttr.load(std::memory_order_acquire);
    return pool ? *pool : blockpools::MakeRunAttrPool();
}

inline BlockPool& GetTagItemPool()
{
    BlockPool* pool = blockpools::g_tagItem.load(std::memory_order_acquire);
    return pool ? *pool : blockpools::MakeTagItemPool();
}
