#include "mfc/ui/CDC.h"

#include <QFontMetrics>
#include <QImage>
#include <functional>
#include <gtest/gtest.h>
#include <vector>

namespace
{
constexpr COLORREF kWhite = RGB(255, 255, 255);
constexpr COLORREF kBlack = RGB(0, 0, 0);
constexpr COLORREF kRed = RGB(255, 0, 0);
constexpr COLORREF kGreen = RGB(0, 255, 0);
constexpr COLORREF kBlue = RGB(0, 0, 255);

// A white 20x20 bitmap selected into a memory DC.
class MemoryDCTest : public ::testing::Test
{
protected:
    void SetUp() override
    {
        ASSERT_TRUE(dc.CreateCompatibleDC(nullptr));
        ASSERT_TRUE(bitmap.CreateCompatibleBitmap(&dc, 20, 20));
        oldBitmap = dc.SelectObject(&bitmap);
        dc.PatBlt(0, 0, 20, 20, WHITENESS);
    }
    void TearDown() override { dc.SelectObject(oldBitmap); }

    CDC dc;
    CBitmap bitmap;
    CBitmap* oldBitmap = nullptr;
};

struct Pixel
{
    int x;
    int y;
    COLORREF color;
};

TEST_F(MemoryDCTest, DrawingFollowsTheGdiPixelRules)
{
    struct Case
    {
        const char* name;
        std::function<void(CDC&)> draw;
        std::vector<Pixel> expected;
    };
    const Case cases[] = {
        {"LineTo leaves out its end point",
         [](CDC& d) {
             d.MoveTo(2, 5);
             d.LineTo(10, 5);
         },
         {{2, 5, kBlack}, {9, 5, kBlack}, {10, 5, kWhite}, {1, 5, kWhite}}},
        {"vertical LineTo leaves out its end point",
         [](CDC& d) {
             d.MoveTo(3, 2);
             d.LineTo(3, 6);
         },
         {{3, 2, kBlack}, {3, 5, kBlack}, {3, 6, kWhite}}},
        {"Rectangle outlines with the pen, fills with the brush, excludes right and bottom",
         [](CDC& d) {
             CBrush blue(kBlue);
             CBrush* old = d.SelectObject(&blue);
             d.Rectangle(2, 2, 8, 8);
             d.SelectObject(old);
         },
         {{2, 2, kBlack}, {7, 7, kBlack}, {4, 4, kBlue}, {8, 8, kWhite}, {8, 4, kWhite}}},
        {"FillSolidRect covers left/top but not right/bottom",
         [](CDC& d) { d.FillSolidRect(1, 1, 3, 3, kRed); },
         {{1, 1, kRed}, {3, 3, kRed}, {4, 4, kWhite}, {0, 0, kWhite}}},
        {"IntersectClipRect limits drawing",
         [](CDC& d) {
             d.IntersectClipRect(0, 0, 5, 5);
             d.FillSolidRect(0, 0, 10, 10, kGreen);
         },
         {{4, 4, kGreen}, {5, 5, kWhite}, {9, 0, kWhite}}},
        {"ExcludeClipRect leaves a hole",
         [](CDC& d) {
             d.ExcludeClipRect(2, 2, 4, 4);
             d.FillSolidRect(0, 0, 6, 6, kGreen);
         },
         {{1, 1, kGreen}, {3, 3, kWhite}, {4, 4, kGreen}}},
        {"clip region is in device units under a viewport origin",
         [](CDC& d) {
             CRgn rgn;
             rgn.CreateRectRgn(10, 10, 12, 12);
             d.SelectClipRgn(&rgn);
             d.SetViewportOrg(10, 10);
             d.FillSolidRect(-5, -5, 20, 20, kRed);
         },
         {{10, 10, kRed}, {11, 11, kRed}, {12, 12, kWhite}, {5, 5, kWhite}}},
        {"window origin shifts logical coordinates",
         [](CDC& d) {
             d.SetWindowOrg(5, 5);
             d.SetPixel(6, 6, kBlue);
         },
         {{1, 1, kBlue}, {6, 6, kWhite}}},
        {"RestoreDC brings back the clip and origin",
         [](CDC& d) {
             const int saved = d.SaveDC();
             d.IntersectClipRect(0, 0, 1, 1);
             d.SetViewportOrg(3, 3);
             d.RestoreDC(saved);
             d.FillSolidRect(15, 15, 1, 1, kRed);
         },
         {{15, 15, kRed}, {18, 18, kWhite}}},
        {"null pen and hollow brush draw nothing",
         [](CDC& d) {
             d.SelectStockObject(NULL_PEN);
             d.SelectStockObject(HOLLOW_BRUSH);
             d.Rectangle(0, 0, 10, 10);
             d.SelectStockObject(BLACK_PEN);
             d.SelectStockObject(WHITE_BRUSH);
         },
         {{0, 0, kWhite}, {5, 5, kWhite}}},
        {"XOR pen drawn twice restores the pixels",
         [](CDC& d) {
             d.SetROP2(R2_XORPEN);
             CPen white(PS_SOLID, 1, kWhite);
             CPen* old = d.SelectObject(&white);
             d.MoveTo(0, 9);
             d.LineTo(6, 9);
             d.MoveTo(0, 10);
             d.LineTo(6, 10);
             d.MoveTo(0, 10);
             d.LineTo(6, 10);
             d.SelectObject(old);
             d.SetROP2(R2_COPYPEN);
         },
         {{2, 9, kBlack}, {2, 10, kWhite}}},
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.name);
        dc.SelectClipRgn(nullptr);
        dc.SetViewportOrg(0, 0);
        dc.SetWindowOrg(0, 0);
        dc.PatBlt(0, 0, 20, 20, WHITENESS);
        c.draw(dc);
        dc.SelectClipRgn(nullptr);
        dc.SetViewportOrg(0, 0);
        dc.SetWindowOrg(0, 0);
        for (const Pixel& p : c.expected)
            EXPECT_EQ(dc.GetPixel(p.x, p.y), p.color) << "at " << p.x << "," << p.y;
    }
}

TEST_F(MemoryDCTest, BitBltCombinesWithTheRasterOperation)
{
    CDC source;
    ASSERT_TRUE(source.CreateCompatibleDC(&dc));
    CBitmap sourceBitmap;
    ASSERT_TRUE(sourceBitmap.CreateCompatibleBitmap(&dc, 4, 4));
    CBitmap* old = source.SelectObject(&sourceBitmap);
    source.FillSolidRect(0, 0, 4, 4, kRed);
    struct Case
    {
        const char* name;
        DWORD rop;
        COLORREF expected;
    };
    const Case cases[] = {
        {"copy", SRCCOPY, kRed},
        {"invert", SRCINVERT, RGB(0, 255, 255)},
        {"and", SRCAND, kRed},
        {"destination invert", DSTINVERT, kBlack},
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.name);
        dc.PatBlt(0, 0, 20, 20, WHITENESS);
        EXPECT_TRUE(dc.BitBlt(5, 5, 4, 4, &source, 0, 0, c.rop));
        EXPECT_EQ(dc.GetPixel(6, 6), c.expected);
        EXPECT_EQ(dc.GetPixel(9, 9), kWhite);
    }
    source.SelectObject(old);
}

TEST_F(MemoryDCTest, TextMetricsComeFromTheSelectedFont)
{
    CFont font;
    ASSERT_TRUE(
        font.CreateFont(-13, 0, 0, 0, FW_NORMAL, 0, 0, 0, DEFAULT_CHARSET, 0, 0, 0, 0, u"DejaVu Sans"));
    CFont* old = dc.SelectObject(&font);
    QFont qfont(QStringLiteral("DejaVu Sans"));
    qfont.setPixelSize(13);
    const QFontMetrics fm(qfont);
    const CSize extent = dc.GetTextExtent(CString(u"Hello"));
    EXPECT_EQ(extent.cx, fm.horizontalAdvance(QStringLiteral("Hello")));
    EXPECT_EQ(extent.cy, fm.height());
    TEXTMETRIC tm{};
    ASSERT_TRUE(dc.GetTextMetrics(&tm));
    EXPECT_EQ(tm.tmAscent + tm.tmDescent, tm.tmHeight);
    EXPECT_EQ(tm.tmHeight, extent.cy);
    EXPECT_EQ(tm.tmPitchAndFamily & 1, 1); // variable pitch
    CRect calc(0, 0, 0, 0);
    const int height = dc.DrawText(CString(u"&Hello"), &calc, DT_SINGLELINE | DT_CALCRECT);
    EXPECT_EQ(height, extent.cy);
    EXPECT_EQ(calc.Width(), extent.cx); // the prefix character is not drawn
    LOGFONT lf{};
    ASSERT_EQ(font.GetLogFont(&lf), static_cast<int>(sizeof(LOGFONT)));
    EXPECT_EQ(lf.lfHeight, -13);
    dc.SelectObject(old);
}

TEST_F(MemoryDCTest, OpaqueTextFillsItsCellTransparentTextDoesNot)
{
    dc.SetBkColor(RGB(255, 255, 0));
    dc.SetBkMode(OPAQUE);
    dc.TextOut(0, 0, CString(u"  "));
    EXPECT_EQ(dc.GetPixel(1, 1), RGB(255, 255, 0));
    dc.PatBlt(0, 0, 20, 20, WHITENESS);
    dc.SetBkMode(TRANSPARENT);
    dc.TextOut(0, 0, CString(u"  "));
    EXPECT_EQ(dc.GetPixel(1, 1), kWhite);
}

TEST_F(MemoryDCTest, DeletedObjectStaysUsableWhileSelected)
{
    auto* pen = new CPen(PS_SOLID, 1, kRed);
    CPen* old = dc.SelectObject(pen);
    delete pen;
    dc.MoveTo(0, 0);
    dc.LineTo(5, 0);
    EXPECT_EQ(dc.GetPixel(2, 0), kRed);
    dc.SelectObject(old);
    EXPECT_EQ(dc.GetCurrentPen()->GetSafeHandle(), GetStockObject(BLACK_PEN));
}

TEST_F(MemoryDCTest, GetClipRgnCopiesTheClipInDeviceUnits)
{
    CRgn copy;
    ASSERT_TRUE(copy.CreateRectRgn(1, 1, 2, 2));
    CRect box;
    // No clip region: 0, and the target keeps what it had.
    EXPECT_EQ(dc.GetClipRgn(&copy), 0);
    copy.GetRgnBox(&box);
    EXPECT_EQ(box, CRect(1, 1, 2, 2));

    dc.SetViewportOrg(3, 4);
    dc.IntersectClipRect(0, 0, 5, 5);
    EXPECT_EQ(dc.GetClipRgn(&copy), 1);
    EXPECT_EQ(copy.GetRgnBox(&box), SIMPLEREGION);
    EXPECT_EQ(box, CRect(3, 4, 8, 9));
    EXPECT_EQ(::GetClipRgn(dc.GetSafeHdc(), static_cast<HRGN>(copy.GetSafeHandle())), 1);

    dc.SelectClipRgn(nullptr);
    EXPECT_EQ(dc.GetClipRgn(&copy), 0);

    struct Case
    {
        const char* name;
        HDC hdc;
        HGDIOBJ target;
    };
    CPen pen(PS_SOLID, 1, kRed);
    const Case errors[] = {
        {"no region", dc.GetSafeHdc(), nullptr},
        {"not a region", dc.GetSafeHdc(), pen.GetSafeHandle()},
        {"no context", nullptr, copy.GetSafeHandle()},
    };
    for (const Case& c : errors)
    {
        SCOPED_TRACE(c.name);
        EXPECT_EQ(::GetClipRgn(c.hdc, static_cast<HRGN>(c.target)), -1);
    }
    EXPECT_EQ(dc.GetClipRgn(nullptr), -1);
    EXPECT_EQ(CDC().GetClipRgn(&copy), -1);
}

TEST(CRgnTest, CombineAndQuery)
{
    CRgn a, b, c;
    a.CreateRectRgn(0, 0, 10, 10);
    b.CreateRectRgn(5, 5, 15, 15);
    c.CreateRectRgn(0, 0, 0, 0);
    struct Case
    {
        const char* name;
        int mode;
        int type;
        CRect box;
        POINT inside;
        POINT outside;
    };
    const Case cases[] = {
        {"and", RGN_AND, SIMPLEREGION, CRect(5, 5, 10, 10), {7, 7}, {2, 2}},
        {"or", RGN_OR, COMPLEXREGION, CRect(0, 0, 15, 15), {12, 12}, {12, 2}},
        {"diff", RGN_DIFF, COMPLEXREGION, CRect(0, 0, 10, 10), {2, 2}, {7, 7}},
    };
    for (const Case& k : cases)
    {
        SCOPED_TRACE(k.name);
        EXPECT_EQ(c.CombineRgn(&a, &b, k.mode), k.type);
        CRect box;
        c.GetRgnBox(&box);
        EXPECT_EQ(box, k.box);
        EXPECT_TRUE(c.PtInRegion(k.inside.x, k.inside.y));
        EXPECT_FALSE(c.PtInRegion(k.outside.x, k.outside.y));
    }
    CRgn empty;
    empty.CreateRectRgn(3, 3, 3, 8);
    CRect box;
    EXPECT_EQ(empty.GetRgnBox(&box), NULLREGION);
}
} // namespace
