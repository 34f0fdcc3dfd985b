#include "furniture/DDC.h"
#include "furniture/DCStateGuards.h"
#include "furniture/UIFontCache.h"

#include <gtest/gtest.h>

namespace
{
TEST(DDCTest, PrepareSelectsTheInterfaceFontAndRestorePutsItBack)
{
    DDC dc;
    ASSERT_TRUE(dc.CreateCompatibleDC(nullptr));
    const HGDIOBJ before = dc.GetCurrentFont()->GetSafeHandle();
    const int firstSerial = dc.GetSerial();
    dc.Prepare();
    EXPECT_EQ(dc.GetCurrentFont()->GetSafeHandle(), GetUIFontCache()->GetFont(0, 0)->GetSafeHandle());
    const int prepared = dc.GetSerial();
    EXPECT_GT(prepared, firstSerial);
    dc.Restore();
    EXPECT_EQ(dc.GetSerial(), 0);
    EXPECT_EQ(dc.GetCurrentFont()->GetSafeHandle(), before);
    dc.Prepare();
    EXPECT_GT(dc.GetSerial(), prepared);
    dc.Restore();
    DestroyUIFontCache();
}

TEST(DCStateGuardTest, NestedTextStatesRestoreTheOuterOne)
{
    CDC dc;
    ASSERT_TRUE(dc.CreateCompatibleDC(nullptr));
    CFont outerFont, innerFont;
    outerFont.CreatePointFont(90, u"DejaVu Sans");
    innerFont.CreatePointFont(120, u"DejaVu Sans");
    const HGDIOBJ originalFont = dc.GetCurrentFont()->GetSafeHandle();
    {
        StDCTextState outer(&dc, &outerFont, RGB(1, 1, 1), TRANSPARENT, TA_RIGHT);
        {
            StDCTextState inner(&dc, &innerFont, RGB(2, 2, 2), OPAQUE, TA_CENTER);
            StDCROP2 rop(&dc, R2_XORPEN);
            EXPECT_EQ(dc.GetTextColor(), RGB(2, 2, 2));
            EXPECT_EQ(dc.GetROP2(), R2_XORPEN);
        }
        EXPECT_EQ(dc.GetTextColor(), RGB(1, 1, 1));
        EXPECT_EQ(dc.GetBkMode(), TRANSPARENT);
        EXPECT_EQ(dc.GetTextAlign(), static_cast<UINT>(TA_RIGHT));
        EXPECT_EQ(dc.GetCurrentFont()->GetSafeHandle(), outerFont.GetSafeHandle());
        EXPECT_EQ(dc.GetROP2(), R2_COPYPEN);
    }
    EXPECT_EQ(dc.GetCurrentFont()->GetSafeHandle(), originalFont);
    EXPECT_EQ(dc.GetBkMode(), OPAQUE);
}
} // namespace
