#include "foundationui/OffscreenContext.h"

#include "controls/BufferDC.h"
#include "furniture/DDC.h"

#include <gtest/gtest.h>

namespace
{
class OffscreenContextTest : public ::testing::Test
{
protected:
    void SetUp() override { ASSERT_TRUE(target.CreateCompatibleDC(nullptr)); }
    MFC2Tolvar::CDC target;
};

TEST_F(OffscreenContextTest, BorrowsTheChosenCacheUntilEnd)
{
    struct Case
    {
        const char* name;
        bool second;
    };
    const Case cases[] = {{"first cache", false}, {"second cache", true}};
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.name);
        ScaledBitmapCache& cache =
            c.second ? ScaledBitmapCache::GetSecondShared() : ScaledBitmapCache::GetShared();
        ScaledBitmapCache& other =
            c.second ? ScaledBitmapCache::GetShared() : ScaledBitmapCache::GetSecondShared();
        OffscreenContext offscreen(c.second);
        DDC* dc = offscreen.Begin(&target, RECT{0, 0, 30, 20});
        ASSERT_NE(dc, nullptr);
        EXPECT_EQ(offscreen.GetCachedBitmap(), &cache);
        EXPECT_TRUE(cache.IsInUse());
        EXPECT_FALSE(other.IsInUse());
        EXPECT_GE(cache.GetSize().cx, 30);
        EXPECT_GE(cache.GetSize().cy, 20);
        RECT all{0, 0, 30, 20};
        dc->FillSolidRect(&all, RGB(10, 20, 30));
        EXPECT_EQ(dc->GetPixel(29, 19), RGB(10, 20, 30));

        // A second painter cannot have the same cache meanwhile.
        OffscreenContext nested(c.second);
        nested.Begin(&target, RECT{0, 0, 5, 5});
        EXPECT_EQ(nested.GetCachedBitmap(), nullptr);

        offscreen.End();
        EXPECT_FALSE(cache.IsInUse());
        EXPECT_EQ(offscreen.GetCachedBitmap(), nullptr);
        // The cache can be borrowed again after End.
        ASSERT_NE(offscreen.Begin(&target, RECT{0, 0, 4, 4}), nullptr);
        EXPECT_TRUE(cache.IsInUse());
    }
    EXPECT_FALSE(ScaledBitmapCache::GetShared().IsInUse()); // the destructor gave it back
    EXPECT_FALSE(ScaledBitmapCache::GetSecondShared().IsInUse());
}

TEST_F(OffscreenContextTest, ANewScaleMakesANewContext)
{
    OffscreenContext offscreen;
    DDC* first = offscreen.GetDC(&target);
    ASSERT_NE(first, nullptr);
    EXPECT_EQ(offscreen.GetDC(&target), first);
    MFC2Tolvar::CDC scaled;
    ASSERT_TRUE(scaled.CreateCompatibleDC(nullptr));
    scaled.SetScale(MFC2Tolvar::dpi::ScaleRatio(2.0));
    DDC* second = offscreen.GetDC(&scaled);
    ASSERT_NE(second, nullptr);
    EXPECT_EQ(second->GetScale(), MFC2Tolvar::dpi::ScaleRatio(2.0));
}
} // namespace
