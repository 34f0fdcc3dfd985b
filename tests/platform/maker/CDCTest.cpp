#include "maker/MFC2Tolvar.h"

#include <gtest/gtest.h>

namespace
{
bool sameRect(const RECT& a, const RECT& b)
{
    return a.left == b.left && a.top == b.top && a.right == b.right && a.bottom == b.bottom;
}

TEST(ScalingCDCTest, StoredRectAndOriginStayWithTheObjectAcrossContexts)
{
    MFC2Tolvar::CDC dc;
    EXPECT_TRUE(sameRect(dc.GetStoredRect(), RECT{0, 0, 0, 0}));
    EXPECT_EQ(dc.GetOriginX(), 0);
    EXPECT_EQ(dc.GetOriginY(), 0);

    const RECT stored{-3, 7, 250, 4096};
    dc.SetStoredRect(stored);
    dc.SetOrigin(12, -40);
    dc.SetScale(MFC2Tolvar::dpi::ScaleRatio(2.0));
    ASSERT_TRUE(dc.CreateCompatibleDC(nullptr));
    const HDC first = dc.Detach();
    ASSERT_TRUE(dc.Attach(first));
    EXPECT_TRUE(sameRect(dc.GetStoredRect(), stored));
    EXPECT_EQ(dc.GetOriginX(), 12);
    EXPECT_EQ(dc.GetOriginY(), -40);
    EXPECT_DOUBLE_EQ(dc.GetScaleFactor(), 2.0);

    // The offsets are the caller's: the context's own logical origin does not move.
    const CPoint viewport = dc.GetViewportOrg();
    EXPECT_EQ(viewport.x, 0);
    EXPECT_EQ(viewport.y, 0);
}
} // namespace
