#include "foundationui/ClipScope.h"

#include "DrawingTestSupport.h"

namespace
{
constexpr COLORREF kRed = RGB(255, 0, 0);

class ClipScopeTest : public uitest::MemoryDCTest
{
};

TEST_F(ClipScopeTest, ClipsForItsLifeAndPutsBackWhatWasThere)
{
    struct Case
    {
        const char* name;
        bool outerClip; // a clip region of (0,0)-(6,12) before the scope
        POINT insideScope;
        POINT outsideScope;
        POINT afterwardsPainted;
        POINT afterwardsUntouched; // (-1,-1) when everything is painted afterwards
    };
    const Case cases[] = {
        {"no clip before", false, {3, 3}, {8, 8}, {11, 11}, {-1, -1}},
        {"a clip before", true, {3, 3}, {8, 8}, {5, 11}, {8, 8}},
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.name);
        dc.SelectClipRgn(nullptr);
        FillAll(kWhite);
        CRgn outer;
        if (c.outerClip)
        {
            outer.CreateRectRgn(0, 0, 6, 12);
            dc.SelectClipRgn(&outer);
        }
        {
            ClipScope scope(&dc, RECT{2, 2, 5, 5});
            FillAll(kRed);
            EXPECT_EQ(dc.GetPixel(c.insideScope.x, c.insideScope.y), kRed);
            EXPECT_EQ(dc.GetPixel(c.outsideScope.x, c.outsideScope.y), kWhite);
            EXPECT_EQ(dc.GetPixel(1, 1), kWhite);
        }
        FillAll(kRed);
        EXPECT_EQ(dc.GetPixel(c.afterwardsPainted.x, c.afterwardsPainted.y), kRed);
        if (c.afterwardsUntouched.x >= 0)
        {
            EXPECT_EQ(dc.GetPixel(c.afterwardsUntouched.x, c.afterwardsUntouched.y), kWhite);
        }
        CRgn probe;
        probe.CreateRectRgn(0, 0, 0, 0);
        EXPECT_EQ(GetClipRgn(&dc, &probe), c.outerClip ? 1 : 0);
    }
}

TEST_F(ClipScopeTest, ANullContextIsLeftAlone)
{
    ClipScope scope(nullptr, RECT{0, 0, 1, 1});
    CRgn region;
    region.CreateRectRgn(0, 0, 0, 0);
    EXPECT_EQ(GetClipRgn(nullptr, &region), -1);
}
} // namespace
