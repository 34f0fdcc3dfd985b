#include "win/GlobalMemory.h"
#include "win/WinError.h"

#include <gtest/gtest.h>

#include <cstring>

TEST(GlobalMemoryTest, BlocksAllocateLockResizeAndFree)
{
    struct Case
    {
        const char* label;
        UINT flags;
    };
    const Case cases[] = {{"fixed", GPTR}, {"moveable", GHND}};
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.label);
        HGLOBAL block = GlobalAlloc(c.flags, 16);
        ASSERT_NE(block, nullptr);
        EXPECT_EQ(GlobalSize(block), 16u);
        auto* bytes = static_cast<BYTE*>(GlobalLock(block));
        ASSERT_NE(bytes, nullptr);
        EXPECT_EQ(bytes[0] | bytes[15], 0); // zero-initialised
        std::memcpy(bytes, "zelvane", 8);
        GlobalUnlock(block);

        block = GlobalReAlloc(block, 4096, GMEM_MOVEABLE | GMEM_ZEROINIT);
        ASSERT_NE(block, nullptr);
        EXPECT_EQ(GlobalSize(block), 4096u);
        bytes = static_cast<BYTE*>(GlobalLock(block));
        EXPECT_STREQ(reinterpret_cast<char*>(bytes), "zelvane");
        EXPECT_EQ(bytes[4095], 0);
        GlobalUnlock(block);
        EXPECT_EQ(GlobalFree(block), nullptr);
    }
}

TEST(GlobalMemoryTest, LocksAreCountedOnMoveableBlocks)
{
    HGLOBAL block = GlobalAlloc(GMEM_MOVEABLE, 8);
    EXPECT_EQ(GlobalLock(block), GlobalLock(block));
    EXPECT_TRUE(GlobalUnlock(block)); // one lock left
    EXPECT_FALSE(GlobalUnlock(block));
    EXPECT_EQ(GetLastError(), static_cast<DWORD>(ERROR_SUCCESS));
    EXPECT_FALSE(GlobalUnlock(block));
    EXPECT_EQ(GetLastError(), static_cast<DWORD>(ERROR_NOT_LOCKED));
    EXPECT_EQ(GlobalFree(block), nullptr);

    // Memory that is not a block of ours is refused and handed back.
    alignas(std::max_align_t) BYTE stack[64] = {};
    EXPECT_EQ(GlobalFree(stack + 32), stack + 32);
    EXPECT_EQ(GetLastError(), static_cast<DWORD>(ERROR_INVALID_HANDLE));
    EXPECT_EQ(LocalFree(nullptr), nullptr);
}
