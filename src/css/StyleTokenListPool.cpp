// The block pool behind the tree elements of parsed sheets.
//
// Blocks are cut in order from 64 KiB slabs, so a parse writes memory front to back and a
// later walk of the tree reads it the same way. A slab counts its live blocks; it is
// reused only once all of them are freed, which happens when its sheet goes. Frees count
// atomically, so a sheet may be freed on another thread than the one that built it.
#include "css/StyleTokenList.h"

#include <atomic>
#include <cstdint>
#include <cstdlib>
#include <new>

#include <sys/mman.h>
#include <unistd.h>

#if defined(__SANITIZE_ADDRESS__)
#define ZV_STYLE_POOL_OFF 1
#elif defined(__has_feature)
#if __has_feature(address_sanitizer)
#define ZV_STYLE_POOL_OFF 1
#endif
#endif

namespace css
{
namespace
{

constexpr size_t kGrain = 16;
constexpr size_t kLargestBlock = 32 * 1024; // token chunks included
constexpr size_t kSlabBytes = 64 * 1024;
// Up to 64 MiB per thread kept for the next parse: a sheet of a few megabytes needs that
// much, and handing it back to the heap and taking it again costs more than the parse.
constexpr size_t kKeptEmptySlabs = 1024;

// While a slab is a thread's current slab its count holds a large bias and the thread
// counts its allocations privately; retiring the slab swaps the bias for that count. So
// taking a block needs no atomic operation, and no count reaches zero early.
constexpr int64_t kCurrentBias = int64_t{1} << 40;

struct alignas(64) Slab
{
    std::atomic<int64_t> live{0};
    Slab* nextEmpty = nullptr;
};

struct Pool
{
    Slab* current = nullptr;
    int64_t taken = 0; // blocks taken from `current`
    char* bump = nullptr;
    char* end = nullptr;
    Slab* empty = nullptr;
    size_t emptyCount = 0;
    bool gone = false; // the thread is ending

    void retireCurrent() noexcept;
    void recycle(Slab* slab) noexcept
    {
        if (gone || emptyCount >= kKeptEmptySlabs)
        {
            std::free(slab);
            return;
        }
        slab->nextEmpty = empty;
        empty = slab;
        ++emptyCount;
    }

    ~Pool()
    {
        gone = true;
        retireCurrent();
        while (empty)
        {
            Slab* next = empty->nextEmpty;
            std::free(empty);
            empty = next;
        }
        emptyCount = 0;
    }
};

thread_local Pool t_pool;

void Pool::retireCurrent() noexcept
{
    Slab* slab = current;
    if (!slab)
        return;
    current = nullptr;
    bump = end = nullptr;
    int64_t delta = taken - kCurrentBias;
    taken = 0;
    if (slab->live.fetch_add(delta, std::memory_order_acq_rel) + delta == 0)
        recycle(slab);
}

[[maybe_unused]] void* allocateFromSlab(size_t size)
{
    size = (size + kGrain - 1) & ~(kGrain - 1);
    Pool& pool = t_pool;
    if (static_cast<size_t>(pool.end - pool.bump) < size)
    {
        pool.retireCurrent();
        Slab* slab = pool.empty;
        if (slab)
        {
            pool.empty = slab->nextEmpty;
            --pool.emptyCount;
        }
        else
        {
            void* memory = std::aligned_alloc(kSlabBytes, kSlabBytes);
            if (!memory)
                throw std::bad_alloc();
            slab = new (memory) Slab;
        }
        slab->live.store(kCurrentBias, std::memory_order_relaxed);
        pool.current = slab;
        pool.bump = reinterpret_cast<char*>(slab + 1);
        pool.end = reinterpret_cast<char*>(slab) + kSlabBytes;
    }
    ++pool.taken;
    void* block = pool.bump;
    pool.bump += size;
    return block;
}

// Blocks too large for a slab (the child array of a list of thousands of rules) are mapped
// on their own: handing such a block back to the heap would make it merge every small free
// block it holds, a cost that grows with the sheet.
constexpr size_t kMappedBlock = 64 * 1024;

[[maybe_unused]] size_t mappedLength(size_t size)
{
    size_t page = static_cast<size_t>(sysconf(_SC_PAGESIZE));
    return (size + page - 1) / page * page;
}

} // namespace

void* AllocateStyleBlock(size_t size)
{
#ifdef ZV_STYLE_POOL_OFF
    // Under the address sanitizer every object keeps its own heap block, so a use after
    // free is still caught.
    return ::operator new(size);
#else
    if (size >= kMappedBlock)
    {
        void* block =
            mmap(nullptr, mappedLength(size), PROT_READ | PROT_WRITE, MAP_PRIVATE | MAP_ANONYMOUS, -1, 0);
        if (block == MAP_FAILED)
            throw std::bad_alloc();
        return block;
    }
    if (size == 0 || size > kLargestBlock)
        return ::operator new(size);
    return allocateFromSlab(size);
#endif
}

void FreeStyleBlock(void* block, size_t size) noexcept
{
    if (!block)
        return;
#ifdef ZV_STYLE_POOL_OFF
    (void)size;
    ::operator delete(block);
#else
    if (size >= kMappedBlock)
    {
        munmap(block, mappedLength(size));
        return;
    }
    if (size == 0 || size > kLargestBlock)
    {
        ::operator delete(block);
        return;
    }
    auto* slab = reinterpret_cast<Slab*>(reinterpret_cast<uintptr_t>(block) & ~(uintptr_t{kSlabBytes} - 1));
    if (slab->live.fetch_sub(1, std::memory_order_acq_rel) == 1)
        t_pool.recycle(slab);
#endif
}

} // namespace css
