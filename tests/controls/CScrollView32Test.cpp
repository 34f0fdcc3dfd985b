#include "controls/CScrollView32.h"

#include <QWidget>
#include <gtest/gtest.h>

namespace
{
class TestScrollView : public CScrollView32
{
public:
    void DrawView(CDC* pDC) override
    {
        ++draws;
        lastOrigin = static_cast<CDC32*>(pDC)->GetScrollOrigin();
    }
    int draws = 0;
    POINT lastOrigin{-1, -1};
};

class CScrollView32Test : public ::testing::Test
{
protected:
    void SetUp() override
    {
        ASSERT_TRUE(parent.CreateEx(0, nullptr, u"Frame", WS_OVERLAPPEDWINDOW | WS_VISIBLE,
                                    CRect(0, 0, 700, 700), nullptr, 0));
    }
    TestScrollView* makeView(int width, int height, SIZE total, SIZE page = SIZE{0, 500},
                             SIZE line = SIZE{10, 20})
    {
        auto* view = new TestScrollView;
        EXPECT_TRUE(
            view->Create(nullptr, nullptr, WS_CHILD | WS_VISIBLE, CRect(0, 0, width, height), &parent, 1));
        view->SetScrollSizes(MM_TEXT, total, page, line);
        return view;
    }
    int scrollY(TestScrollView* v) { return v->GetDeviceScrollPosition().y; }

    CWnd parent;
};

TEST_F(CScrollView32Test, TallDocumentsScrollOverTheirWholeLength)
{
    struct Case
    {
        const char* name;
        int total;
        double scale;
        int barMax;
    };
    const Case cases[] = {
        {"100000 pixels", 100000, 32267.0 / 99999.0, 32606},
        {"40000 pixels", 40000, 32267.0 / 39999.0, 32767 - static_cast<int>(500 * (32267.0 / 39999.0) + 0.5)},
        {"32768 pixels keeps the scale", 32768, 1.0, 32767},
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.name);
        TestScrollView* view = makeView(300, 500, SIZE{100, c.total});
        ASSERT_NE(view->GetScrollBarCtrl(SB_VERT), nullptr);
        EXPECT_EQ(view->GetScrollBarCtrl(SB_HORZ), nullptr);
        EXPECT_DOUBLE_EQ(view->GetScale(TRUE), c.scale);
        SCROLLINFO si{sizeof(SCROLLINFO), 0, 0, 0, 0, 0, 0};
        view->GetScrollBarCtrl(SB_VERT)->GetScrollInfo(&si, SIF_ALL);
        EXPECT_EQ(si.nMax, c.barMax);
        EXPECT_TRUE(view->OnScroll(MAKEWORD(0xFF, SB_BOTTOM), 0));
        // One bar unit is 1/scale pixels.
        EXPECT_NEAR(scrollY(view), c.total - 500, 1.0 / c.scale);
        EXPECT_TRUE(view->OnScroll(MAKEWORD(0xFF, SB_TOP), 0));
        EXPECT_EQ(scrollY(view), 0);
        view->DestroyWindow();
    }
}

TEST_F(CScrollView32Test, ScrollCodesMoveByLinesAndPages)
{
    TestScrollView* view = makeView(300, 500, SIZE{100, 2000});
    const LPARAM bar = reinterpret_cast<LPARAM>(view->GetScrollBarCtrl(SB_VERT)->m_hWnd);
    struct Case
    {
        const char* name;
        UINT code;
        UINT pos;
        int y;
    };
    const Case cases[] = {
        {"line down", SB_LINEDOWN, 0, 20}, {"page down", SB_PAGEDOWN, 0, 520},
        {"line up", SB_LINEUP, 0, 500},    {"thumb track", SB_THUMBTRACK, 1234, 1234},
        {"bottom", SB_BOTTOM, 0, 1500},    {"page up", SB_PAGEUP, 0, 1000},
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.name);
        view->SendMessage(WM_VSCROLL, MAKEWPARAM(c.code, c.pos), bar);
        EXPECT_EQ(scrollY(view), c.y);
    }
    view->DestroyWindow();
}

TEST_F(CScrollView32Test, SmallDocumentsNeedNoBarAndMayBeCentred)
{
    TestScrollView* view = makeView(501, 400, SIZE{300, 200}, SIZE{300, 200});
    EXPECT_EQ(view->GetScrollBarCtrl(SB_VERT), nullptr);
    EXPECT_EQ(view->GetScrollBarCtrl(SB_HORZ), nullptr);
    EXPECT_EQ(view->GetDeviceScrollPosition(), CPoint(0, 0));
    view->SetCenterWhenSmaller(TRUE);
    EXPECT_EQ(view->GetDeviceScrollPosition(), CPoint(-100, -100));
    view->DestroyWindow();
}

TEST_F(CScrollView32Test, WheelScrollsLinesUnlessAModifierIsHeld)
{
    TestScrollView* view = makeView(300, 500, SIZE{100, 2000});
    const int lines = CScrollView32::GetWheelScrollLines();
    struct Case
    {
        const char* name;
        UINT flags;
        short delta;
        BOOL handled;
        int y;
    };
    const Case cases[] = {
        {"down one notch", 0, -WHEEL_DELTA, TRUE, lines * 20},
        {"with control", MK_CONTROL, -WHEEL_DELTA, FALSE, lines * 20},
        {"with shift", MK_SHIFT, WHEEL_DELTA, FALSE, lines * 20},
        {"back up", 0, WHEEL_DELTA, TRUE, 0},
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.name);
        EXPECT_EQ(view->SendMessage(WM_MOUSEWHEEL, MAKEWPARAM(c.flags, static_cast<WORD>(c.delta)), 0),
                  c.handled);
        EXPECT_EQ(scrollY(view), c.y);
    }
    view->DestroyWindow();
}

TEST_F(CScrollView32Test, BarModesShowOrHideTheBars)
{
    TestScrollView* view = makeView(300, 300, SIZE{200, 200}, SIZE{200, 200});
    EXPECT_EQ(view->SetScrollBarMode(CScrollView32::ScrollBarAlways, 2), CScrollView32::ScrollBarAsNeeded);
    CScrollBar* vert = view->GetScrollBarCtrl(SB_VERT);
    ASSERT_NE(vert, nullptr);
    EXPECT_TRUE(vert->IsWindowVisible());
    EXPECT_FALSE(vert->IsWindowEnabled()); // nothing to scroll
    EXPECT_TRUE(view->GetDlgItem(CScrollView32::kFillId)->IsWindowVisible());
    view->SetScrollBarMode(CScrollView32::ScrollBarNever, 2);
    EXPECT_EQ(view->GetScrollBarCtrl(SB_VERT), nullptr);
    EXPECT_FALSE(view->GetDlgItem(CScrollView32::kVertBarId)->IsWindowVisible());
    view->DestroyWindow();

    TestScrollView unborn;
    EXPECT_EQ(unborn.SetScrollBarMode(CScrollView32::ScrollBarNever, 2), CScrollView32::ScrollBarAsNeeded);
    EXPECT_EQ(unborn.GetScrollBarMode(TRUE), CScrollView32::ScrollBarAsNeeded);
}

TEST_F(CScrollView32Test, PaintingStartsAtTheScrollPosition)
{
    TestScrollView* view = makeView(300, 500, SIZE{100, 2000});
    view->ScrollToPosition(POINT{0, 700});
    EXPECT_EQ(scrollY(view), 700);
    view->GetWidget()->grab();
    EXPECT_GT(view->draws, 0);
    EXPECT_EQ(view->lastOrigin.y, 700);
    POINT p{10, 10};
    view->ClientToDoc(&p, 1);
    EXPECT_EQ(p.y, 710);
    view->DestroyWindow();
}
} // namespace
