#include "mfc/ui/Accelerators.h"
#include "mfc/ui/CDocTemplate.h"
#include "mfc/ui/CDocument.h"
#include "mfc/ui/CFrameWnd.h"
#include "mfc/ui/CMenu.h"
#include "mfc/ui/CView.h"
#include "mfc/ui/CWinApp.h"
#include "mfc/ui/MessageBox.h"

#include <QCoreApplication>
#include <QMainWindow>
#include <QMenu>
#include <QMenuBar>
#include <QTest>
#include <gtest/gtest.h>
#include <string>
#include <vector>

namespace
{
constexpr UINT ID_TEST_ROUTE = 32800;
constexpr UINT ID_TEST_DISABLED = 32801;
constexpr UINT ID_TEST_HANDLED_ONLY = 32802;
constexpr UINT ID_TEST_NOBODY = 32803;

std::vector<std::string> g_route;
std::string g_accepting;

// Each target logs that the command reached it and takes it only when it is the accepting one.
#define ZV_ROUTE_TARGET(Class, Base, label)                                                                  \
    class Class : public Base                                                                                \
    {                                                                                                        \
    public:                                                                                                  \
        afx_msg BOOL OnRoute(UINT)                                                                           \
        {                                                                                                    \
            g_route.push_back(label);                                                                        \
            return g_accepting == label;                                                                     \
        }                                                                                                    \
        DECLARE_MESSAGE_MAP()                                                                                \
    };                                                                                                       \
    BEGIN_MESSAGE_MAP(Class, Base)                                                                           \
    ON_COMMAND_EX(ID_TEST_ROUTE, OnRoute)                                                                    \
    END_MESSAGE_MAP()

ZV_ROUTE_TARGET(RouteApp, CWinApp, "app")
ZV_ROUTE_TARGET(RouteMainFrame, CMDIFrameWnd, "main frame")
ZV_ROUTE_TARGET(RouteChildFrame, CMDIChildWnd, "child frame")

class RouteDoc : public CDocument
{
public:
    afx_msg BOOL OnRoute(UINT)
    {
        g_route.push_back("document");
        return g_accepting == "document";
    }
    afx_msg void OnUpdateDisabled(CCmdUI* pCmdUI) { pCmdUI->Enable(FALSE); }
    DECLARE_MESSAGE_MAP()
};
BEGIN_MESSAGE_MAP(RouteDoc, CDocument)
ON_COMMAND_EX(ID_TEST_ROUTE, OnRoute)
ON_UPDATE_COMMAND_UI(ID_TEST_DISABLED, OnUpdateDisabled)
END_MESSAGE_MAP()

class RouteView : public CView
{
public:
    afx_msg BOOL OnRoute(UINT)
    {
        g_route.push_back("view");
        return g_accepting == "view";
    }
    afx_msg void OnDisabled() { g_route.push_back("disabled ran"); }
    afx_msg void OnHandledOnly() { g_route.push_back("handled only ran"); }
    DECLARE_MESSAGE_MAP()
};
BEGIN_MESSAGE_MAP(RouteView, CView)
ON_COMMAND_EX(ID_TEST_ROUTE, OnRoute)
ON_COMMAND(ID_TEST_DISABLED, OnDisabled)
ON_COMMAND(ID_TEST_HANDLED_ONLY, OnHandledOnly)
END_MESSAGE_MAP()

class CommandRoutingTest : public ::testing::Test
{
protected:
    void SetUp() override
    {
        g_route.clear();
        g_accepting.clear();
        main = new RouteMainFrame;
        ASSERT_TRUE(main->Create(nullptr, u"Main"));
        app.m_pMainWnd = main;
        child = new RouteChildFrame;
        ASSERT_TRUE(child->Create(nullptr, u"Child", WS_CHILD | WS_VISIBLE, CRect(0, 0, 200, 100), main));
        view = new RouteView;
        ASSERT_TRUE(view->Create(nullptr, nullptr, WS_CHILD | WS_VISIBLE, CRect(0, 0, 200, 100), child, 1));
        view->SetDocument(&doc);
    }
    void TearDown() override
    {
        main->DestroyWindow();
        app.m_pMainWnd = nullptr;
    }

    RouteApp app;
    RouteDoc doc;
    RouteMainFrame* main = nullptr;
    RouteChildFrame* child = nullptr;
    RouteView* view = nullptr;
};

TEST_F(CommandRoutingTest, MenuCommandTravelsViewDocumentChildFrameMainFrameApplication)
{
    struct Case
    {
        const char* accepting;
        std::vector<std::string> route;
    };
    const Case cases[] = {
        {"view", {"view"}},
        {"document", {"view", "document"}},
        {"child frame", {"view", "document", "child frame"}},
        {"main frame", {"view", "document", "child frame", "main frame"}},
        {"app", {"view", "document", "child frame", "main frame", "app"}},
        {"", {"view", "document", "child frame", "main frame", "app"}},
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.accepting);
        g_route.clear();
        g_accepting = c.accepting;
        main->SendMessage(WM_COMMAND, ID_TEST_ROUTE, 0);
        EXPECT_EQ(g_route, c.route);
    }
}

TEST_F(CommandRoutingTest, CommandWithoutActiveChildSkipsTheDocumentWindows)
{
    child->DestroyWindow();
    main->SendMessage(WM_COMMAND, ID_TEST_ROUTE, 0);
    EXPECT_EQ(g_route, (std::vector<std::string>{"main frame", "app"}));
}

TEST_F(CommandRoutingTest, UpdateHandlersEnableAndDisableCommands)
{
    struct Case
    {
        const char* name;
        UINT id;
        BOOL enabled;
    };
    const Case cases[] = {
        {"disabled by its update handler", ID_TEST_DISABLED, FALSE},
        {"handler without update handler", ID_TEST_HANDLED_ONLY, TRUE},
        {"no handler at all", ID_TEST_NOBODY, FALSE},
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.name);
        CCmdUI state;
        state.m_nID = c.id;
        state.DoUpdate(main, TRUE);
        EXPECT_EQ(state.m_bEnabled, c.enabled);
    }
}

TEST_F(CommandRoutingTest, DisabledMenuCommandDoesNotRun)
{
    main->SendMessage(WM_COMMAND, ID_TEST_DISABLED, 0);
    main->SendMessage(WM_COMMAND, ID_TEST_HANDLED_ONLY, 0);
    EXPECT_EQ(g_route, (std::vector<std::string>{"handled only ran"}));
}

} // namespace

namespace
{
TEST_F(CommandRoutingTest, PopupMenuItemsFollowTheirUpdateHandlers)
{
    zv::ui::setMessageBoxTestMode(true);
    CMenu menu;
    ASSERT_TRUE(menu.CreatePopupMenu());
    menu.AppendMenu(MF_STRING, ID_TEST_DISABLED, u"Disabled");
    menu.AppendMenu(MF_SEPARATOR);
    menu.AppendMenu(MF_STRING, ID_TEST_HANDLED_ONLY, u"Handled");
    menu.AppendMenu(MF_STRING, ID_TEST_NOBODY, u"Nobody");
    struct Case
    {
        const char* name;
        UINT choice;
        UINT returned;
    };
    const Case cases[] = {
        {"an enabled item", ID_TEST_HANDLED_ONLY, ID_TEST_HANDLED_ONLY},
        {"an item disabled by its update handler", ID_TEST_DISABLED, 0},
        {"an item nobody handles", ID_TEST_NOBODY, 0},
        {"dismissed", 0, 0},
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.name);
        zv::ui::queuePopupMenuChoice(c.choice);
        EXPECT_EQ(static_cast<UINT>(menu.TrackPopupMenu(TPM_RETURNCMD, 0, 0, main)), c.returned);
    }
    EXPECT_EQ(menu.GetMenuState(ID_TEST_DISABLED, MF_BYCOMMAND) & MF_GRAYED, static_cast<UINT>(MF_GRAYED));
    EXPECT_EQ(menu.GetMenuState(ID_TEST_HANDLED_ONLY, MF_BYCOMMAND) & MF_GRAYED, 0u);
    EXPECT_EQ(menu.GetMenuItemCount(), 4);
    EXPECT_EQ(menu.GetMenuItemID(1), 0u);
    // Without TPM_RETURNCMD the choice arrives as a posted command.
    g_route.clear();
    zv::ui::queuePopupMenuChoice(ID_TEST_HANDLED_ONLY);
    EXPECT_TRUE(menu.TrackPopupMenu(0, 0, 0, main));
    EXPECT_TRUE(g_route.empty());
    QCoreApplication::processEvents();
    EXPECT_EQ(g_route, (std::vector<std::string>{"handled only ran"}));
    zv::ui::setMessageBoxTestMode(false);
}

TEST(CMenuTest, ItemsAreFoundByCommandInSubMenusAndByPosition)
{
    CMenu bar, file;
    ASSERT_TRUE(bar.CreateMenu());
    ASSERT_TRUE(file.CreatePopupMenu());
    file.AppendMenu(MF_STRING, 100, u"&Open");
    file.AppendMenu(MF_STRING, 101, u"&Save");
    bar.AppendMenu(MF_POPUP, reinterpret_cast<UINT_PTR>(file.Detach()), u"&File");
    EXPECT_EQ(bar.GetMenuItemID(0), static_cast<UINT>(-1));
    ASSERT_NE(bar.GetSubMenu(0), nullptr);
    EXPECT_EQ(bar.GetSubMenu(0)->GetMenuItemCount(), 2);
    EXPECT_EQ(bar.CheckMenuItem(101, MF_BYCOMMAND | MF_CHECKED), static_cast<UINT>(MF_UNCHECKED));
    EXPECT_EQ(bar.GetMenuState(101, MF_BYCOMMAND) & MF_CHECKED, static_cast<UINT>(MF_CHECKED));
    EXPECT_TRUE(bar.InsertMenu(101, MF_BYCOMMAND | MF_STRING, 102, u"Save &As"));
    CString text;
    bar.GetSubMenu(0)->GetMenuString(1, text, MF_BYPOSITION);
    EXPECT_EQ(text, CString(u"Save &As"));
    EXPECT_TRUE(bar.DeleteMenu(100, MF_BYCOMMAND));
    EXPECT_EQ(bar.EnableMenuItem(100, MF_BYCOMMAND | MF_GRAYED), static_cast<UINT>(-1));
}
} // namespace

namespace
{
int g_liveDocuments = 0;

class TemplateDoc : public CDocument
{
    DECLARE_DYNCREATE(TemplateDoc)
public:
    TemplateDoc() { ++g_liveDocuments; }
    ~TemplateDoc() override { --g_liveDocuments; }
    BOOL OnOpenDocument(LPCTSTR lpszPathName) override
    {
        return std::u16string(lpszPathName).find(u"unreadable") == std::u16string::npos;
    }
};
IMPLEMENT_DYNCREATE(TemplateDoc, CDocument)

class TemplateView : public CView
{
    DECLARE_DYNCREATE(TemplateView)
public:
    void OnInitialUpdate() override { initialUpdates++; }
    int initialUpdates = 0;
};
IMPLEMENT_DYNCREATE(TemplateView, CView)

class TemplateChild : public CMDIChildWnd
{
    DECLARE_DYNCREATE(TemplateChild)
};
IMPLEMENT_DYNCREATE(TemplateChild, CMDIChildWnd)

TEST_F(CommandRoutingTest, TemplatesMakeDocumentFrameAndViewTogether)
{
    CMultiDocTemplate docTemplate(200, RUNTIME_CLASS(TemplateDoc), RUNTIME_CLASS(TemplateChild),
                                  RUNTIME_CLASS(TemplateView));
    struct Case
    {
        const char* name;
        const char16_t* path;
        bool opened;
        const char16_t* title;
    };
    const Case cases[] = {
        {"new document", nullptr, true, u"Untitled-1"},
        {"opened file", u"/site/index.html", true, u""},
        {"unreadable file", u"/site/unreadable.html", false, u""},
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.name);
        const int before = g_liveDocuments;
        CDocument* doc = docTemplate.OpenDocumentFile(c.path);
        ASSERT_EQ(doc != nullptr, c.opened);
        if (!doc)
        {
            EXPECT_EQ(g_liveDocuments, before);
            continue;
        }
        ASSERT_EQ(doc->GetViews().size(), 1u);
        auto* view = static_cast<TemplateView*>(doc->GetViews().front());
        EXPECT_EQ(view->initialUpdates, 1);
        EXPECT_TRUE(view->GetParentFrame()->IsKindOf(RUNTIME_CLASS(TemplateChild)));
        EXPECT_EQ(main->MDIGetActive(), view->GetParentFrame());
        if (c.path)
            EXPECT_EQ(doc->GetPathName(), CString(c.path));
        else
            EXPECT_EQ(doc->GetTitle(), CString(c.title));
    }
    EXPECT_EQ(docTemplate.GetDocuments().size(), 2u);
    // Closing the frame of a document closes the document.
    const int before = g_liveDocuments;
    docTemplate.GetDocuments().front()->GetViews().front()->GetParentFrame()->DestroyWindow();
    EXPECT_EQ(g_liveDocuments, before - 1);
    EXPECT_EQ(docTemplate.GetDocuments().size(), 1u);
    docTemplate.CloseAllDocuments();
    EXPECT_EQ(g_liveDocuments, before - 2);
}
} // namespace

namespace
{
TEST_F(CommandRoutingTest, MenuBarPopupsUpdateWhenOpenedAndSendCommands)
{
    CMenu bar, edit;
    ASSERT_TRUE(bar.CreateMenu());
    ASSERT_TRUE(edit.CreatePopupMenu());
    edit.AppendMenu(MF_STRING, ID_TEST_DISABLED, u"Disabled");
    edit.AppendMenu(MF_STRING, ID_TEST_HANDLED_ONLY, u"Handled");
    bar.AppendMenu(MF_POPUP, reinterpret_cast<UINT_PTR>(edit.Detach()), u"&Edit");
    ASSERT_TRUE(::SetMenu(main->m_hWnd, bar.m_hMenu));
    EXPECT_EQ(::GetMenu(main->m_hWnd), bar.m_hMenu);
    auto* window = qobject_cast<QMainWindow*>(main->GetWidget());
    ASSERT_NE(window, nullptr);
    QMenu* popup = window->menuBar()->actions().value(0)->menu();
    ASSERT_NE(popup, nullptr);
    emit popup->aboutToShow();
    ASSERT_EQ(popup->actions().size(), 2);
    EXPECT_FALSE(popup->actions()[0]->isEnabled());
    EXPECT_TRUE(popup->actions()[1]->isEnabled());
    g_route.clear();
    popup->actions()[1]->trigger();
    QCoreApplication::processEvents();
    EXPECT_EQ(g_route, (std::vector<std::string>{"handled only ran"}));
    ::SetMenu(main->m_hWnd, nullptr);
}
} // namespace

namespace
{
TEST_F(CommandRoutingTest, AcceleratorKeysBecomeCommandsOfTheFrame)
{
    const ACCEL keys[] = {{FVIRTKEY | FCONTROL, 'K', static_cast<WORD>(ID_TEST_HANDLED_ONLY)},
                          {FVIRTKEY | FCONTROL | FSHIFT, 'D', static_cast<WORD>(ID_TEST_DISABLED)}};
    main->m_hAccelTable = CreateAcceleratorTable(keys, 2);
    struct Case
    {
        const char* name;
        Qt::Key key;
        Qt::KeyboardModifiers modifiers;
        std::vector<std::string> route;
    };
    const Case cases[] = {
        {"control K", Qt::Key_K, Qt::ControlModifier, {"handled only ran"}},
        {"plain K", Qt::Key_K, Qt::NoModifier, {}},
        {"control shift K", Qt::Key_K, Qt::ControlModifier | Qt::ShiftModifier, {}},
        {"disabled command", Qt::Key_D, Qt::ControlModifier | Qt::ShiftModifier, {}},
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.name);
        g_route.clear();
        QTest::keyClick(view->GetWidget(), c.key, c.modifiers);
        EXPECT_EQ(g_route, c.route);
    }
    DestroyAcceleratorTable(main->m_hAccelTable);
    main->m_hAccelTable = nullptr;
}
} // namespace
