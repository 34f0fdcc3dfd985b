#include "maker/PanelWorkspace.h"
#include "maker/CSftTree.h"
#include "mfc/ui/CFrameWnd.h"

#include <QCoreApplication>
#include <QDir>
#include <QDockWidget>
#include <QFile>
#include <QMainWindow>
#include <QTreeView>
#include <gtest/gtest.h>
#include <map>
#include <memory>
#include <string>

namespace
{
int g_livePanels = 0;

class TestPanel : public LXUI::MFC2TolvarPanel
{
public:
    explicit TestPanel(int id, int side) : MFC2TolvarPanel(id), m_side(side) { ++g_livePanels; }
    ~TestPanel() override { --g_livePanels; }
    int GetDockingSide() const override { return m_side; }
    void NotifyVisibility(bool shown) override { visibility.push_back(shown); }
    std::vector<bool> visibility;

private:
    int m_side;
};

class TestFactory : public LXUI::PanelFactory
{
public:
    LXUI::IPanel* ConstructPanel(int id) override
    {
        constructed.push_back(id);
        if (id == 9) // made but refuses its window
            return nullptr;
        if (id == 5) // a plain framework panel
            return new LXUI::MfcPanel(id);
        return new TestPanel(id, id == 2 ? LXUI::kDockLeft : LXUI::kDockRight);
    }
    std::u16string GetPanelName(int id) override
    {
        static const std::map<int, std::u16string> names{{1, u"files"}, {2, u"assets"}, {3, u"history"}};
        auto it = names.find(id);
        return it == names.end() ? std::u16string() : it->second;
    }
    bool IsPanelAvailable(int id) override { return id != 7; }
    void AddRequiredPanels(std::vector<int>& ids) override { ids.push_back(1); }
    void OnPanelClosed(int id) override { closed.push_back(id); }
    std::vector<int> constructed, closed;
};

class PanelWorkspaceTest : public ::testing::Test
{
protected:
    void SetUp() override
    {
        ASSERT_TRUE(frame.Create(nullptr, u"Workspace", WS_OVERLAPPEDWINDOW, CRect(0, 0, 900, 600)));
        ASSERT_TRUE(
            document.Create(nullptr, nullptr, WS_CHILD | WS_VISIBLE, CRect(0, 0, 300, 300), &frame, 1));
        qobject_cast<QMainWindow*>(frame.GetWidget())->setCentralWidget(document.GetWidget());
        frame.GetWidget()->resize(900, 600);
        frame.ShowWindow(SW_SHOW);
        manager.SetMainWindow(&frame);
        manager.SetPanelFactory(&factory);
        manager.SetPanelSetFolder(scratch().toStdU16String());
    }
    static QString scratch()
    {
        const QString dir = QString::fromLocal8Bit(qgetenv("ZV_TEST_TMP"));
        return dir.isEmpty() ? QDir::tempPath() : dir;
    }
    QMainWindow* main() const { return manager.GetMainWindow(); }
    Qt::DockWidgetArea area(int id) const { return main()->dockWidgetArea(manager.GetPanelContainer(id)); }
    TestPanel* panel(int id) { return dynamic_cast<TestPanel*>(manager.GetPanel(id)); }

    CFrameWnd frame;
    CWnd document; // the document area between the docks
    TestFactory factory;
    LXUI::PanelManager manager;
};

TEST_F(PanelWorkspaceTest, ShowingMakesAPanelOnceAndDocksItAtItsSide)
{
    EXPECT_EQ(LXUI::PanelManager::Instance(), &manager);
    EXPECT_EQ(manager.GetPanel(1), nullptr);
    ASSERT_TRUE(manager.ShowIPanel(1));
    ASSERT_TRUE(manager.ShowIPanel(2));
    ASSERT_TRUE(manager.ShowIPanel(1));
    EXPECT_EQ(factory.constructed, (std::vector<int>{1, 2}));
    EXPECT_EQ(area(1), Qt::RightDockWidgetArea);
    EXPECT_EQ(area(2), Qt::LeftDockWidgetArea);
    QCoreApplication::processEvents();
    EXPECT_NEAR(manager.GetPanelContainer(2)->width(), 208, 4); // the factory's initial size
    EXPECT_TRUE(manager.IsPanelShown(1));
    EXPECT_TRUE(manager.IsPanelVisible(1));
    EXPECT_TRUE(panel(1)->IsPanelVisible());
    EXPECT_EQ(panel(1)->GetPanelName(), u"files");
    EXPECT_EQ(manager.GetPanelContainer(1)->widget(), panel(1)->GetWidget());
    EXPECT_FALSE(panel(1)->visibility.empty());
    EXPECT_TRUE(panel(1)->visibility.back());

    // A window inside a panel finds its panel.
    CWnd child;
    ASSERT_TRUE(child.Create(nullptr, nullptr, WS_CHILD | WS_VISIBLE, CRect(0, 0, 10, 10), panel(2), 5));
    EXPECT_EQ(LXUI::MfcPanel::GetParentPanel(&child), panel(2));
    EXPECT_EQ(LXUI::MFC2TolvarPanel::GetParentPanel(&child), panel(2));
    EXPECT_EQ(LXUI::MfcPanel::GetParentPanel(&frame), nullptr);
    EXPECT_EQ(manager.GetMFC2TolvarPanel(2), panel(2));
    ASSERT_NE(manager.GetIPanel(5, true), nullptr);
    EXPECT_EQ(manager.GetMFC2TolvarPanel(5), nullptr);
    EXPECT_FALSE(manager.IsPanelShown(5)); // made, not shown

    // Unavailable and unconstructible ids give nothing.
    for (int id : {7, 9})
    {
        SCOPED_TRACE(id);
        EXPECT_FALSE(manager.ShowIPanel(id));
        EXPECT_EQ(manager.GetIPanel(id, true), nullptr);
    }
    EXPECT_EQ(manager.GetPanelList().size(), 3u);
}

TEST_F(PanelWorkspaceTest, HidingTogglingAndClosing)
{
    for (int id : {1, 2, 3})
        manager.ShowIPanel(id);
    EXPECT_TRUE(manager.TogglePanelVisibility(3));
    EXPECT_FALSE(manager.IsPanelShown(3));
    EXPECT_FALSE(panel(3)->visibility.back());

    manager.HidePanels(true);
    EXPECT_TRUE(manager.ArePanelsHidden());
    EXPECT_FALSE(manager.IsAPanelVisible());
    manager.HidePanels(false);
    // Only the panels that HidePanels put away come back.
    EXPECT_TRUE(manager.IsPanelShown(1));
    EXPECT_TRUE(manager.IsPanelShown(2));
    EXPECT_FALSE(manager.IsPanelShown(3));

    const int live = g_livePanels;
    EXPECT_TRUE(manager.ClosePanel(2));
    EXPECT_FALSE(manager.ClosePanel(2));
    EXPECT_EQ(g_livePanels, live - 1);
    EXPECT_EQ(manager.GetPanel(2), nullptr);
    EXPECT_EQ(factory.closed, (std::vector<int>{2}));
}

TEST_F(PanelWorkspaceTest, DockFloatAndTabTogether)
{
    for (int id : {1, 2, 3})
        manager.ShowIPanel(id);
    EXPECT_TRUE(manager.DockPanel(3, LXUI::kDockBottom));
    EXPECT_EQ(area(3), Qt::BottomDockWidgetArea);
    EXPECT_TRUE(manager.FloatPanel(3, true));
    EXPECT_TRUE(manager.IsPanelFloating(3));

    EXPECT_TRUE(manager.TabPanels(3, 1));
    EXPECT_FALSE(manager.IsPanelFloating(3));
    EXPECT_EQ(area(3), Qt::RightDockWidgetArea);
    EXPECT_EQ(manager.GetTabGroup(1), (std::vector<int>{1, 3}));
    EXPECT_EQ(manager.GetTabGroup(2), (std::vector<int>{2}));
    EXPECT_FALSE(manager.TabPanels(3, 3));
    EXPECT_FALSE(manager.TabPanels(3, 42));

    // Activating a tab brings it to the front; the one behind stays shown but not visible.
    manager.ShowIPanel(1, LXUI::PanelManager::kShowActivate);
    QCoreApplication::processEvents();
    EXPECT_TRUE(manager.IsPanelVisible(1));
    EXPECT_FALSE(manager.IsPanelVisible(3));
    EXPECT_TRUE(manager.IsPanelShown(3));
    manager.ShowIPanel(3, LXUI::PanelManager::kShowActivate);
    QCoreApplication::processEvents();
    EXPECT_TRUE(manager.IsPanelVisible(3));
    EXPECT_FALSE(manager.IsPanelVisible(1));
}

TEST_F(PanelWorkspaceTest, LayoutSurvivesSaveAndLoad)
{
    for (int id : {1, 2, 3})
        manager.ShowIPanel(id);
    manager.TabPanels(3, 1);
    manager.DockPanel(2, LXUI::kDockBottom);
    manager.ShowIPanel(4);
    manager.TogglePanelVisibility(4);
    manager.SetCurrentPanelSet(u"Mine");
    QCoreApplication::processEvents();
    ASSERT_TRUE(manager.SavePanelSet(u"layout-test.xml"));

    manager.DestroyPanelSet();
    EXPECT_TRUE(manager.GetPanelList().empty());
    EXPECT_EQ(g_livePanels, 0);
    manager.SetCurrentPanelSet(u"");

    ASSERT_TRUE(manager.LoadPanelSet(u"layout-test.xml"));
    QCoreApplication::processEvents();
    EXPECT_EQ(manager.GetCurrentPanelSet(), u"Mine");
    EXPECT_EQ(manager.GetPanelList().size(), 4u);
    EXPECT_EQ(area(2), Qt::BottomDockWidgetArea);
    EXPECT_EQ(manager.GetTabGroup(1), (std::vector<int>{1, 3}));
    EXPECT_TRUE(manager.IsPanelShown(1));
    EXPECT_TRUE(manager.IsPanelShown(3));
    EXPECT_FALSE(manager.IsPanelShown(4));

    // A file that is not a panel set changes nothing.
    QFile bad(scratch() + QStringLiteral("/bad-layout.xml"));
    ASSERT_TRUE(bad.open(QIODevice::WriteOnly));
    bad.write("<other><panel id=\"2\"/></other>");
    bad.close();
    EXPECT_FALSE(manager.LoadPanelSet(u"bad-layout.xml"));
    EXPECT_FALSE(manager.LoadPanelSet(u"missing-layout.xml"));
    EXPECT_EQ(manager.GetPanelList().size(), 4u);
}

TEST_F(PanelWorkspaceTest, InitialSetFallsBackToTheRequiredPanels)
{
    ASSERT_TRUE(manager.LoadInitialPanelSet(u"no-such-set.xml"));
    EXPECT_EQ(manager.GetCurrentPanelSet(), u"no-such-set.xml");
    EXPECT_EQ(manager.GetPanelList().size(), 1u);
    EXPECT_TRUE(manager.IsPanelShown(1));
}

TEST_F(PanelWorkspaceTest, ScreenshotOfTwoPanelsAndATree)
{
    manager.ShowIPanel(1);
    manager.ShowIPanel(2);
    MFC2Tolvar::CSftTree tree;
    ASSERT_TRUE(tree.Create(WS_CHILD | WS_VISIBLE, CRect(0, 0, 200, 300), panel(1), 100));
    tree.GetWidget()->setParent(panel(1)->GetWidget());
    tree.SetColumns({{u"Local Files", 140}, {u"Size", 60}});
    const std::pair<const char16_t*, int> rows[] = {
        {u"Site - demo", 0}, {u"css", 1}, {u"main.css", 2}, {u"index.html", 1}, {u"about.html", 1}};
    for (const auto& [name, level] : rows)
    {
        const int row = tree.AddString(name);
        tree.SetItemLevel(row, level);
        tree.SetText(row, 1, level == 2 ? u"2KB" : u"");
    }
    tree.SetItemExpand(0, TRUE, TRUE);
    tree.SetCurSel(3);
    tree.GetWidget()->resize(panel(1)->GetWidget()->size());
    QCoreApplication::processEvents();
    const QImage image = main()->grab().toImage();
    EXPECT_FALSE(image.isNull());
    EXPECT_TRUE(image.save(scratch() + QStringLiteral("/panels-workspace.png")));
}
} // namespace

namespace
{
TEST(PanelManagerLifetimeTest, MainWindowGoingFirstLeavesNothingDangling)
{
    TestFactory factory;
    auto frame = std::make_unique<CFrameWnd>();
    ASSERT_TRUE(frame->Create(nullptr, u"Short-lived", WS_OVERLAPPEDWINDOW, CRect(0, 0, 400, 300)));
    {
        LXUI::PanelManager manager;
        manager.SetMainWindow(frame.get());
        manager.SetPanelFactory(&factory);
        ASSERT_TRUE(manager.ShowIPanel(1));
        ASSERT_TRUE(manager.ShowIPanel(2));
        frame.reset();
        EXPECT_EQ(manager.GetPanelContainer(1), nullptr);
        EXPECT_FALSE(manager.IsPanelShown(1));
        EXPECT_EQ(manager.GetMainWindow(), nullptr);
        EXPECT_FALSE(manager.ShowIPanel(3));
    }
    EXPECT_EQ(g_livePanels, 0);
    EXPECT_EQ(LXUI::PanelManager::Instance(), nullptr);
}
} // namespace
