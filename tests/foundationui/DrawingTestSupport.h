#pragma once
// A white memory context to draw on and read back.

#include "mfc/ui/CDC.h"

#include <gtest/gtest.h>

namespace uitest
{
class MemoryDCTest : public ::testing::Test
{
protected:
    static constexpr int kSize = 12;
    static constexpr COLORREF kWhite = RGB(255, 255, 255);

    void SetUp() override
    {
        ASSERT_TRUE(dc.CreateCompatibleDC(nullptr));
        ASSERT_TRUE(bitmap.CreateCompatibleBitmap(&dc, kSize, kSize));
        oldBitmap = dc.SelectObject(&bitmap);
        dc.PatBlt(0, 0, kSize, kSize, WHITENESS);
    }
    void TearDown() override { dc.SelectObject(oldBitmap); }

    // Fills the whole bitmap through the current clip.
    void FillAll(COLORREF color) { dc.FillSolidRect(0, 0, kSize, kSize, color); }

    CDC dc;
    CBitmap bitmap;
    CBitmap* oldBitmap = nullptr;
};
} // namespace uitest
