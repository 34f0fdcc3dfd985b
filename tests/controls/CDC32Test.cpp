#include "controls/CDC32.h"
#include "controls/BufferDC.h"

#include <gtest/gtest.h>

namespace
{
constexpr COLORREF kWhite = RGB(255, 255, 255);
constexpr COLORREF kRed = RGB(255, 0, 0);

// A CDC32 on a white 20x20 bitmap.
struct BitmapDC
{
    BitmapDC()
    {
        dc.CreateCompatibleDC(nullptr);
        bitmap.CreateCompatibleBitmap(&dc, 20, 20);
        dc.SelectObject(&bitmap);
        dc.PatBlt(0, 0, 20, 20, WHITENESS);
    }
    CDC32 dc;
    CBitmap bitmap;
};

TEST(CDC32Test, CoordinatesLoseTheOriginAndStayInSixteenBits)
{
    struct Case
    {
        const char* name;
        POINT origin;
        POINT logical;
        POINT client;
    };
    const Case cases[] = {
        {"far down without origin", {0, 0}, {10, 100000}, {10, 32767}},
        {"far down scrolled to", {0, 99000}, {10, 100000}, {10, 1000}},
        {"far above", {0, 0}, {0, -40000}, {0, -32767}},
        {"scrolled sideways", {300, 0}, {310, 5}, {10, 5}},
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.name);
        CDC32 dc;
        dc.SetScrollOrigin(c.origin);
        const POINT p = dc.LogicalToClientClamped(c.logical);
        EXPECT_EQ(p.x, c.client.x);
        EXPECT_EQ(p.y, c.client.y);
    }
}

TEST(CDC32Test, DrawingTranslatesByTheScrollOrigin)
{
    BitmapDC target;
    target.dc.SetScrollOrigin(POINT{0, 99990});
    const RECT r{2, 100000, 6, 100004};
    target.dc.SetBkColor(RGB(1, 2, 3));
    target.dc.FillSolidRect(&r, kRed);
    EXPECT_EQ(target.dc.GetPixel(3, 11), kRed);
    EXPECT_EQ(target.dc.GetPixel(3, 15), kWhite);
    EXPECT_EQ(target.dc.GetBkColor(), RGB(1, 2, 3));

    // The source of a blit is translated by its own origin.
    BitmapDC source;
    source.dc.FillSolidRect(CRect(0, 0, 20, 20), kWhite);
    source.dc.SetPixelV(5, 5, kRed);
    source.dc.SetScrollOrigin(POINT{0, 100});
    target.dc.PatBlt(0, 99990, 20, 20, WHITENESS);
    target.dc.BitBlt(0, 99990, 10, 10, &source.dc, 0, 100, SRCCOPY);
    EXPECT_EQ(target.dc.GetPixel(5, 5), kRed);
}

TEST(CDC32Test, ClipBoxIsInLogicalCoordinates)
{
    BitmapDC bdc;
    RECT plain{};
    bdc.dc.GetClipBox(&plain);
    bdc.dc.SetScrollOrigin(POINT{0, 500});
    RECT scrolled{};
    bdc.dc.GetClipBox(&scrolled);
    EXPECT_EQ(scrolled.top, plain.top + 500);
    EXPECT_EQ(scrolled.bottom, plain.bottom + 500);
    const RECT clip{0, 505, 10, 510};
    EXPECT_EQ(bdc.dc.IntersectClipRect(&clip), SIMPLEREGION);
    EXPECT_EQ(CRect(bdc.dc.GetCachedClipBox()), CRect(clip));
}

TEST(CDC32Test, SerialsAreConsecutive)
{
    CDC32 first;
    CDC32 second;
    EXPECT_EQ(second.GetSerial(), first.GetSerial() + 1);
}

TEST(CDC32Test, ScaleRatioScalesDrawingButNotMeasuring)
{
    BitmapDC plain;
    BitmapDC scaled;
    scaled.dc.SetScale(MFC2Tolvar::dpi::ScaleRatio(2.0));
    scaled.dc.FillSolidRect(CRect(1, 1, 3, 3), kRed);
    EXPECT_EQ(scaled.dc.GetPixel(1, 1), kRed); // logical (1,1) is device (2,2)
    CRect box;
    scaled.dc.GetClipBox(&box);
    EXPECT_EQ(box, CRect(0, 0, 10, 10));
    EXPECT_EQ(scaled.dc.GetTextExtent(CString(u"Text")), plain.dc.GetTextExtent(CString(u"Text")));
    EXPECT_EQ(MFC2Tolvar::dpi::ScaleRatio(1.5).Scale(7), 11);
    EXPECT_EQ(MFC2Tolvar::dpi::ScaleRatio(1.5).Unscale(11), 7);
}

TEST(ScaledBitmapCacheTest, GrowsAtOnceAndShrinksAfterAHundredSmallRequests)
{
    ScaledBitmapCache cache;
    ASSERT_EQ(cache.GetBitmap(SIZE{64, 10}, 32, 1), &cache);
    EXPECT_EQ(cache.GetSize().cx, 96);
    EXPECT_EQ(cache.GetSize().cy, 32);
    EXPECT_EQ(cache.GetBitmap(SIZE{10, 10}, 32, 1), nullptr); // in use
    cache.Release();
    for (int i = 1; i < 100; ++i)
    {
        ASSERT_EQ(cache.GetBitmap(SIZE{60, 10}, 32, 1), &cache);
        EXPECT_EQ(cache.GetShrinkCounter(), i);
        cache.Release();
    }
    ASSERT_EQ(cache.GetBitmap(SIZE{60, 10}, 32, 1), &cache);
    EXPECT_EQ(cache.GetSize().cx, 64);
    EXPECT_EQ(cache.GetShrinkCounter(), 0);
    cache.Release();
}

TEST(ScaledBitmapCacheTest, SecondBufferWhileTheFirstLivesIsUnbuffered)
{
    BitmapDC target;
    {
        CBufferDC first(SIZE{20, 20}, &target.dc);
        ASSERT_TRUE(first.IsBuffered());
        CBufferDC second(SIZE{20, 20}, &target.dc);
        EXPECT_FALSE(second.IsBuffered());
        first.FillSolidRect(2, 2, 4, 4, kRed);
        const RECT r{0, 0, 10, 10};
        first.Flush(&target.dc, &r);
    }
    EXPECT_EQ(target.dc.GetPixel(3, 3), kRed);
    CBufferDC again(SIZE{20, 20}, &target.dc);
    EXPECT_TRUE(again.IsBuffered());
}
} // namespace
