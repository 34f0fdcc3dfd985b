#include "foundationui/ClipRegionScope.h"

#include "controls/CDC32.h"

#include <gtest/gtest.h>

namespace
{
constexpr COLORREF kWhite = RGB(255, 255, 255);
constexpr COLORREF kRed = RGB(255, 0, 0);
constexpr int kSize = 12;

bool SameRect(const RECT& a, const RECT& b)
{
    return a.left == b.left && a.top == b.top && a.right == b.right && a.bottom == b.bottom;
}

class ClipRegionScopeTest : public ::testing::Test
{
protected:
    void SetUp() override
    {
        ASSERT_TRUE(dc.CreateCompatibleDC(nullptr));
        ASSERT_TRUE(bitmap.CreateCompatibleBitmap(&dc, kSize, kSize));
        oldBitmap = dc.SelectObject(&bitmap);
        Paint(kWhite);
    }
    void TearDown() override { dc.SelectObject(oldBitmap); }

    void Paint(COLORREF color) { dc.FillSolidRect(0, 0, kSize, kSize, color); }
    int ClipState()
    {
        CRgn probe;
        probe.CreateRectRgn(0, 0, 0, 0);
        return dc.GetClipRgn(&probe);
    }
    int CountRed()
    {
        int n = 0;
        for (int y = 0; y < kSize; ++y)
            for (int x = 0; x < kSize; ++x)
                n += dc.GetPixel(x, y) == kRed;
        return n;
    }

    MFC2Tolvar::CDC dc;
    CBitmap bitmap;
    CBitmap* oldBitmap = nullptr;
};

TEST_F(ClipRegionScopeTest, ClipsWithinTheStoredRectangleAndRestores)
{
    struct Case
    {
        const char* name;
        RECT stored;
        POINT origin;
        RECT rect;
        RECT expectStored; // while the scope is open
        int expectRed;     // pixels painted through the scope's clip
        POINT redPixel;    // one of them, or (-1,-1)
    };
    const Case cases[] = {
        {"no stored rectangle", {0, 0, 0, 0}, {0, 0}, {2, 2, 5, 5}, {2, 2, 5, 5}, 9, {2, 2}},
        {"confined to the stored rectangle", {0, 0, 4, 4}, {0, 0}, {2, 2, 8, 8}, {2, 2, 4, 4}, 4, {3, 3}},
        {"shifted by the origin", {0, 0, 0, 0}, {10, 10}, {12, 12, 15, 15}, {12, 12, 15, 15}, 9, {2, 2}},
        {"outside the stored rectangle", {0, 0, 4, 4}, {0, 0}, {6, 6, 8, 8}, {1, 1, 1, 1}, 0, {-1, -1}},
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.name);
        dc.SelectClipRgn(nullptr);
        Paint(kWhite);
        dc.SetStoredRect(c.stored);
        dc.SetOrigin(c.origin.x, c.origin.y);
        {
            ClipRegionScope scope(&dc, c.rect);
            EXPECT_TRUE(SameRect(dc.GetStoredRect(), c.expectStored));
            Paint(kRed);
            EXPECT_EQ(CountRed(), c.expectRed);
            if (c.redPixel.x >= 0)
            {
                EXPECT_EQ(dc.GetPixel(c.redPixel.x, c.redPixel.y), kRed);
            }
            scope.RestoreClipRegion();
            EXPECT_TRUE(SameRect(dc.GetStoredRect(), c.stored));
            EXPECT_EQ(ClipState(), 0);
            // A second restore at the end of the scope changes nothing.
            CRgn later;
            later.CreateRectRgn(0, 0, 1, 1);
            dc.SelectClipRgn(&later);
        }
        EXPECT_EQ(ClipState(), 1);
    }
    dc.SetOrigin(0, 0);
}

TEST_F(ClipRegionScopeTest, AnEmptyRectangleLeavesTheContextAlone)
{
    CRgn outer;
    outer.CreateRectRgn(0, 0, 6, 12);
    dc.SelectClipRgn(&outer);
    dc.SetStoredRect(RECT{0, 0, 6, 12});
    {
        ClipRegionScope scope(&dc, RECT{5, 5, 5, 9});
        EXPECT_TRUE(SameRect(dc.GetStoredRect(), RECT{0, 0, 6, 12}));
        Paint(kRed);
        EXPECT_EQ(CountRed(), 6 * 12);
    }
    EXPECT_EQ(ClipState(), 1);
    EXPECT_TRUE(SameRect(dc.GetStoredRect(), RECT{0, 0, 6, 12}));
}

TEST_F(ClipRegionScopeTest, SaverPutsBackTheClipAndRectangleChangedMeanwhile)
{
    struct Case
    {
        const char* name;
        bool clipBefore;
        int expectRed; // after restoring
    };
    const Case cases[] = {
        {"no clip before", false, kSize * kSize},
        {"a clip before", true, 6 * kSize},
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.name);
        dc.SelectClipRgn(nullptr);
        Paint(kWhite);
        CRgn outer;
        outer.CreateRectRgn(0, 0, 6, 12);
        dc.SelectClipRgn(c.clipBefore ? &outer : nullptr);
        dc.SetStoredRect(RECT{1, 2, 3, 4});
        {
            ClipRegionSaver saver(&dc);
            CRgn inner;
            inner.CreateRectRgn(0, 0, 1, 1);
            dc.SelectClipRgn(&inner);
            dc.SetStoredRect(RECT{0, 0, 1, 1});
        }
        EXPECT_TRUE(SameRect(dc.GetStoredRect(), RECT{1, 2, 3, 4}));
        EXPECT_EQ(ClipState(), c.clipBefore ? 1 : 0);
        // Painting through the region put back covers what the outer clip covers.
        Paint(kRed);
        EXPECT_EQ(CountRed(), c.expectRed);
    }
}

TEST(ClipRegionScopeScrolledTest, FollowsTheScrollOriginOfAPaintingContext)
{
    CDC32 dc;
    ASSERT_TRUE(dc.CreateCompatibleDC(nullptr));
    CBitmap bitmap;
    ASSERT_TRUE(bitmap.CreateCompatibleBitmap(&dc, kSize, kSize));
    CBitmap* old = dc.SelectObject(&bitmap);
    dc.SetScrollOrigin(POINT{10, 10});
    {
        // Logical (12,12)-(15,15) is client (2,2)-(5,5) once scrolled by (10,10).
        ClipRegionScope scope(&dc, RECT{12, 12, 15, 15});
        dc.::CDC::FillSolidRect(0, 0, kSize, kSize, kRed);
    }
    EXPECT_EQ(dc.GetPixel(2, 2), kRed);
    EXPECT_EQ(dc.GetPixel(4, 4), kRed);
    EXPECT_NE(dc.GetPixel(5, 5), kRed);
    EXPECT_NE(dc.GetPixel(1, 1), kRed);
    dc.SelectObject(old);
}

TEST_F(ClipRegionScopeTest, ANullContextIsLeftAlone)
{
    ClipRegionScope scope(nullptr, RECT{0, 0, 4, 4});
    scope.RestoreClipRegion();
    ClipRegionSaver saver(nullptr);
}
} // namespace
