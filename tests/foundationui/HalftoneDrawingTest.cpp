#include "foundationui/HalftoneDrawing.h"

#include "DrawingTestSupport.h"

#include <QImage>

namespace
{
constexpr COLORREF kBlue = RGB(0, 0, 255);
constexpr COLORREF kGreen = RGB(0, 128, 0);

class HalftoneDrawingTest : public uitest::MemoryDCTest
{
};

TEST_F(HalftoneDrawingTest, OnePhaseTakesTheColourAndTheOtherKeepsItsPixels)
{
    struct Case
    {
        const char* name;
        POINT windowOrigin;
    };
    // The pattern follows device pixels, whatever the logical origin.
    const Case cases[] = {{"plain", {0, 0}}, {"shifted origin", {1, 0}}};
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.name);
        dc.SetWindowOrg(0, 0);
        FillAll(kGreen);
        dc.SetWindowOrg(c.windowOrigin.x, c.windowOrigin.y);
        const RECT rect{2 + c.windowOrigin.x, 2, 8 + c.windowOrigin.x, 6};
        EXPECT_EQ(PaintHalftoneRect(&dc, rect, kBlue), 1);
        dc.SetWindowOrg(0, 0);
        for (int y = 0; y < kSize; ++y)
            for (int x = 0; x < kSize; ++x)
            {
                const bool inside = x >= 2 && x < 8 && y >= 2 && y < 6;
                const COLORREF expected = inside && ((x + y) & 1) == 0 ? kBlue : kGreen;
                ASSERT_EQ(dc.GetPixel(x, y), expected) << x << "," << y;
            }
        // Painting again changes nothing.
        QImage before = *dc.GetImage();
        dc.SetWindowOrg(c.windowOrigin.x, c.windowOrigin.y);
        PaintHalftoneRect(&dc, rect, kBlue);
        dc.SetWindowOrg(0, 0);
        EXPECT_EQ(*dc.GetImage(), before);
    }
}
} // namespace
