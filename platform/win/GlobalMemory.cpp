#include "win/GlobalMemory.h"

#include "win/WinError.h"

#include <cstdlib>
#include <cstring>
#include <new>

namespace
{
// Sits in front of every block; the magic tells our blocks from stray pointers and catches a
// second free.
struct alignas(std::max_align_t) BlockHeader
{
    std::uint64_t magic;
    SIZE_T size;
    UINT flags;
    UINT locks;
};

constexpr std::uint64_t kLiveMagic = 0x5a56474c4f42414cull; // "ZVGLOBAL"
constexpr std::uint64_t kFreedMagic = 0x5a56465245454421ull;

BlockHeader* headerOf(LPCVOID mem)
{
    if (!mem)
        return nullptr;
    auto* header = reinterpret_cast<BlockHeader*>(const_cast<char*>(static_cast<const char*>(mem))) - 1;
    return header->magic == kLiveMagic ? header : nullptr;
}

void* allocateBlock(UINT flags, SIZE_T bytes)
{
    if (bytes > SIZE_MAX - sizeof(BlockHeader))
    {
        SetLastError(ERROR_NOT_ENOUGH_MEMORY);
        return nullptr;
    }
    void* raw = (flags & GMEM_ZEROINIT) ? std::calloc(1, sizeof(BlockHeader) + bytes)
                                        : std::malloc(sizeof(BlockHeader) + bytes);
    if (!raw)
    {
        SetLastError(ERROR_NOT_ENOUGH_MEMORY);
        return nullptr;
    }
    auto* header = new (raw) BlockHeader{kLiveMagic, bytes, flags, 0};
    return header + 1;
}

void* freeBlock(void* mem)
{
    BlockHeader* header = headerOf(mem);
    if (!header)
    {
        SetLastError(ERROR_INVALID_HANDLE);
        return mem;
    }
    header->magic = kFreedMagic;
    std::free(header);
    return nullptr;
}

void* lockBlock(void* mem)
{
    BlockHeader* header = headerOf(mem);
    if (!header)
    {
        SetLastError(ERROR_INVALID_HANDLE);
        return nullptr;
    }
    if (header->flags & GMEM_MOVEABLE)
        ++header->locks;
    return mem;
}

BOOL unlockBlock(void* mem)
{
    BlockHeader* header = headerOf(mem);
    if (!header)
    {
        SetLastError(ERROR_INVALID_HANDLE);
        return FALSE;
    }
    if (header->locks == 0)
    {
        SetLastError(ERROR_NOT_LOCKED);
        return FALSE;
    }
    if (--header->locks == 0)
    {
        SetLastError(ERROR_SUCCESS);
        return FALSE;
    }
    return TRUE;
}

SIZE_T blockSize(void* mem)
{
    BlockHeader* header = headerOf(mem);
    if (!header)
    {
        SetLastError(ERROR_INVALID_HANDLE);
        return 0;
    }
    return header->size;
}

void* reallocBlock(void* mem, SIZE_T bytes, UINT flags)
{
    BlockHeader* header = headerOf(mem);
    if (!header)
    {
        SetLastError(ERROR_INVALID_HANDLE);
        return nullptr;
    }
    if (flags & GMEM_MODIFY)
    {
        header->flags = (header->flags & ~GMEM_MOVEABLE) | (flags & GMEM_MOVEABLE);
        return mem;
    }
    if (bytes > SIZE_MAX - sizeof(BlockHeader))
    {
        SetLastError(ERROR_NOT_ENOUGH_MEMORY);
        return nullptr;
    }
    const SIZE_T oldSize = header->size;
    auto* moved = static_cast<BlockHeader*>(std::realloc(header, sizeof(BlockHeader) + bytes));
    if (!moved)
    {
        SetLastError(ERROR_NOT_ENOUGH_MEMORY);
        return nullptr; // the old block stays valid
    }
    moved->size = bytes;
    if ((flags & GMEM_ZEROINIT) && bytes > oldSize)
        std::memset(reinterpret_cast<char*>(moved + 1) + oldSize, 0, bytes - oldSize);
    return moved + 1;
}
} // namespace

HGLOBAL GlobalAlloc(UINT uFlags, SIZE_T dwBytes)
{
    return allocateBlock(uFlags, dwBytes);
}

HGLOBAL GlobalFree(HGLOBAL hMem)
{
    return freeBlock(hMem);
}

LPVOID GlobalLock(HGLOBAL hMem)
{
    return lockBlock(hMem);
}

BOOL GlobalUnlock(HGLOBAL hMem)
{
    return unlockBlock(hMem);
}

SIZE_T GlobalSize(HGLOBAL hMem)
{
    return blockSize(hMem);
}

HGLOBAL GlobalReAlloc(HGLOBAL hMem, SIZE_T dwBytes, UINT uFlags)
{
    return reallocBlock(hMem, dwBytes, uFlags);
}

HGLOBAL GlobalHandle(LPCVOID pMem)
{
    if (!headerOf(pMem))
    {
        SetLastError(ERROR_INVALID_HANDLE);
        return nullptr;
    }
    return const_cast<LPVOID>(pMem);
}

HLOCAL LocalAlloc(UINT uFlags, SIZE_T uBytes)
{
    return allocateBlock(uFlags, uBytes);
}

HLOCAL LocalFree(HLOCAL hMem)
{
    if (!hMem)
        return nullptr;
    return freeBlock(hMem);
}

LPVOID LocalLock(HLOCAL hMem)
{
    return lockBlock(hMem);
}

BOOL LocalUnlock(HLOCAL hMem)
{
    return unlockBlock(hMem);
}

SIZE_T LocalSize(HLOCAL hMem)
{
    return blockSize(hMem);
}

HLOCAL LocalReAlloc(HLOCAL hMem, SIZE_T uBytes, UINT uFlags)
{
    return reallocBlock(hMem, uBytes, uFlags);
}

LPVOID CoTaskMemAlloc(SIZE_T cb)
{
    return std::malloc(cb ? cb : 1);
}

void CoTaskMemFree(LPVOID pv)
{
    std::free(pv);
}
