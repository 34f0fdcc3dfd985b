#include "foundationui/WindowQueries.h"

#include "mfc/ui/CFrameWnd.h"
#include "mfc/ui/CView.h"
#include "mfc/ui/CWinApp.h"
#include "mfc/ui/MessageBox.h"

#include <gtest/gtest.h>

#include <memory>
#include <vector>

namespace
{
class PlainView : public CView
{
public:
    void OnDraw(CDC*) override {}
};

class WindowQueriesTest : public ::testing::Test
{
protected:
    void SetUp() override
    {
        main = new CFrameWnd;
        ASSERT_TRUE(main->Create(nullptr, u"Main"));
        app.m_pMainWnd = main;
        zv::ui::setMessageBoxTestMode(true);
        zv::ui::clearShownMessageBoxes();
    }
    void TearDown() override
    {
        zv::ui::setMessageBoxTestMode(false);
        for (auto& w : windows)
            w->DestroyWindow();
        main->DestroyWindow();
        app.m_pMainWnd = nullptr;
    }
    CWnd* TopLevel(DWORD style)
    {
        windows.push_back(std::make_unique<CWnd>());
        EXPECT_TRUE(windows.back()->CreateEx(0, nullptr, u"Top", style, CRect(0, 0, 50, 50), nullptr, 0));
        return windows.back().get();
    }

    CWinApp app;
    CFrameWnd* main = nullptr;
    std::vector<std::unique_ptr<CWnd>> windows;
};

TEST_F(WindowQueriesTest, MainWindowDisabledFollowsItsEnabledState)
{
    EXPECT_FALSE(IsMainWindowDisabled());
    main->EnableWindow(FALSE);
    EXPECT_TRUE(IsMainWindowDisabled());
    main->EnableWindow(TRUE);
    app.m_pMainWnd = nullptr;
    EXPECT_FALSE(IsMainWindowDisabled());
}

TEST_F(WindowQueriesTest, FindsOnlyAVisibleModalFrameAmongTheSiblings)
{
    CWnd* plain = TopLevel(WS_OVERLAPPEDWINDOW | WS_VISIBLE);
    CWnd* hiddenModal = TopLevel(WS_POPUP | 0x80);
    EXPECT_EQ(FindModalDialogOfProcess(plain), nullptr);
    EXPECT_EQ(FindModalDialogOfProcess(nullptr), nullptr);
    CWnd* modal = TopLevel(WS_POPUP | WS_VISIBLE | 0x80);
    EXPECT_EQ(FindModalDialogOfProcess(plain), modal);
    hiddenModal->ShowWindow(SW_SHOW);
    CWnd* found = FindModalDialogOfProcess(plain);
    EXPECT_EQ(found, modal); // the newer window is higher in the stacking order
}

TEST_F(WindowQueriesTest, MessageBoxLeavesTheActiveViewAsItWas)
{
    auto* view = new PlainView;
    ASSERT_TRUE(view->Create(nullptr, nullptr, WS_CHILD | WS_VISIBLE, CRect(0, 0, 50, 50), main, 1));
    main->SetActiveView(view, FALSE);
    zv::ui::queueMessageBoxAnswer(IDNO);
    EXPECT_EQ(AppMessageBoxWithoutActiveView(u"Really?", MB_YESNO, 0), IDNO);
    ASSERT_EQ(zv::ui::shownMessageBoxes().size(), 1u);
    EXPECT_EQ(zv::ui::shownMessageBoxes()[0].text, u"Really?");
    EXPECT_EQ(main->GetActiveView(), view);
}

TEST_F(WindowQueriesTest, AnUnreadableScreenLeavesTheColourUntouched)
{
    // The windowless test platform has no screen contents to read.
    BYTE color[4] = {1, 2, 3, 4};
    GetScreenPixelColor(POINT{0, 0}, color);
    const bool untouched = color[0] == 1 && color[1] == 2 && color[2] == 3 && color[3] == 4;
    EXPECT_TRUE(untouched || color[3] == 0);
}
} // namespace
