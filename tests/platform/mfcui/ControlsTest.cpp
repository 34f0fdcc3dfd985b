#include "mfc/ui/CControls.h"
#include "mfc/ui/CFileDialog.h"
#include "mfc/ui/MessageBox.h"

#include <QTabBar>
#include <gtest/gtest.h>
#include <string>
#include <vector>

namespace
{
class NotifyParent : public CWnd
{
public:
    std::vector<std::string> log;
    std::vector<int> notifications;
    UINT refuse = 0; // a WM_NOTIFY code answered with TRUE
    BOOL OnCommand(WPARAM wParam, LPARAM lParam) override
    {
        log.push_back(std::to_string(LOWORD(wParam)) + ":" + std::to_string(HIWORD(wParam)));
        return CWnd::OnCommand(wParam, lParam);
    }
    BOOL OnNotify(WPARAM, LPARAM lParam, LRESULT* pResult) override
    {
        const auto* nm = reinterpret_cast<NMHDR*>(lParam);
        notifications.push_back(static_cast<int>(nm->code));
        *pResult = nm->code == refuse ? TRUE : FALSE;
        return TRUE;
    }
};

class ControlsTest : public ::testing::Test
{
protected:
    void SetUp() override
    {
        ASSERT_TRUE(
            parent.CreateEx(0, nullptr, u"Parent", WS_OVERLAPPEDWINDOW, CRect(0, 0, 300, 200), nullptr, 0));
    }
    NotifyParent parent;
};

TEST_F(ControlsTest, SortedListBoxKeepsOrderAndFindsCaseInsensitively)
{
    CListBox list;
    ASSERT_TRUE(list.Create(WS_VISIBLE | LBS_SORT | LBS_NOTIFY, CRect(0, 0, 100, 100), &parent, 10));
    for (const char16_t* s : {u"beta", u"Alpha", u"gamma"})
        list.AddString(s);
    CString text;
    list.GetText(0, text);
    EXPECT_EQ(text, CString(u"Alpha"));
    EXPECT_EQ(list.FindStringExact(-1, u"BETA"), 1);
    EXPECT_EQ(list.FindString(-1, u"ga"), 2);
    EXPECT_EQ(list.FindStringExact(-1, u"delta"), LB_ERR);
    EXPECT_EQ(list.GetCurSel(), LB_ERR);
    EXPECT_EQ(list.SetCurSel(2), 2);
    EXPECT_EQ(list.GetCurSel(), 2);
    EXPECT_EQ(list.SetItemData(1, 77), 0);
    EXPECT_EQ(list.GetItemData(1), 77u);
    EXPECT_EQ(list.GetTextLen(5), LB_ERR);
    // Selection set by a message is not reported back to the parent.
    EXPECT_TRUE(parent.log.empty());
}

TEST_F(ControlsTest, RadioButtonsUncheckTheirGroupOnly)
{
    CButton radios[4];
    const DWORD styles[] = {WS_GROUP | BS_AUTORADIOBUTTON, BS_AUTORADIOBUTTON, BS_AUTORADIOBUTTON,
                            WS_GROUP | BS_AUTORADIOBUTTON};
    for (int i = 0; i < 4; ++i)
        ASSERT_TRUE(radios[i].Create(u"r", WS_VISIBLE | styles[i], CRect(0, i * 20, 80, i * 20 + 18), &parent,
                                     20 + i));
    radios[0].SetCheck(BST_CHECKED);
    radios[3].SetCheck(BST_CHECKED);
    radios[1].SendMessage(BM_CLICK);
    EXPECT_EQ(radios[0].GetCheck(), BST_UNCHECKED);
    EXPECT_EQ(radios[1].GetCheck(), BST_CHECKED);
    EXPECT_EQ(radios[3].GetCheck(), BST_CHECKED);
    EXPECT_EQ(parent.log, (std::vector<std::string>{"21:0"}));
}

TEST_F(ControlsTest, PlainCheckBoxLeavesItsStateToTheParent)
{
    struct Case
    {
        const char* name;
        DWORD style;
        int afterClick;
    };
    const Case cases[] = {
        {"automatic", BS_AUTOCHECKBOX, BST_CHECKED},
        {"plain", BS_CHECKBOX, BST_UNCHECKED},
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.name);
        CButton check;
        ASSERT_TRUE(check.Create(u"c", WS_VISIBLE | c.style, CRect(0, 0, 80, 20), &parent, 30));
        check.SendMessage(BM_CLICK);
        EXPECT_EQ(check.GetCheck(), c.afterClick);
    }
}

TEST_F(ControlsTest, ComboBoxSelectsAndReadsItems)
{
    CComboBox combo;
    ASSERT_TRUE(combo.Create(WS_VISIBLE | CBS_DROPDOWNLIST, CRect(0, 0, 100, 20), &parent, 40));
    combo.AddString(u"UTF-8");
    combo.AddString(u"Shift_JIS");
    EXPECT_EQ(combo.GetCurSel(), CB_ERR);
    EXPECT_EQ(combo.SelectString(-1, u"shift"), 1);
    CString text;
    combo.GetWindowText(text);
    EXPECT_EQ(text, CString(u"Shift_JIS"));
    combo.GetLBText(0, text);
    EXPECT_EQ(text, CString(u"UTF-8"));
    EXPECT_EQ(combo.SetCurSel(9), CB_ERR);
    EXPECT_EQ(combo.GetCurSel(), CB_ERR);
}

TEST_F(ControlsTest, RangeControlsKeepTheirPositionsInRange)
{
    CProgressCtrl progress;
    ASSERT_TRUE(progress.Create(WS_VISIBLE, CRect(0, 0, 100, 10), &parent, 50));
    progress.SetRange32(0, 10);
    progress.SetStep(4);
    progress.SetPos(8);
    EXPECT_EQ(progress.StepIt(), 8);
    EXPECT_EQ(progress.GetPos(), 2); // stepping past the end wraps
    progress.SetPos(99);
    EXPECT_EQ(progress.GetPos(), 10);

    CScrollBar bar;
    ASSERT_TRUE(bar.Create(WS_VISIBLE | SBS_VERT, CRect(0, 0, 16, 100), &parent, 51));
    SCROLLINFO si{sizeof(SCROLLINFO), SIF_RANGE | SIF_PAGE | SIF_POS, 0, 100, 10, 95, 0};
    bar.SetScrollInfo(&si);
    EXPECT_EQ(bar.GetScrollPos(), 91); // the last page starts at nMax - nPage + 1
    SCROLLINFO out{sizeof(SCROLLINFO), 0, 0, 0, 0, 0, 0};
    bar.GetScrollInfo(&out);
    EXPECT_EQ(out.nMax, 100);
    EXPECT_EQ(out.nPage, 10u);
}

TEST_F(ControlsTest, TabChangesByTheUserAskTheParentFirst)
{
    CTabCtrl tabs;
    ASSERT_TRUE(tabs.Create(WS_VISIBLE, CRect(0, 0, 200, 24), &parent, 60));
    for (const char16_t* s : {u"Code", u"Design", u"Live"})
        tabs.InsertItem(tabs.GetItemCount(), s);
    EXPECT_EQ(tabs.SetCurSel(1), 0);
    EXPECT_TRUE(parent.notifications.empty());
    auto* bar = qobject_cast<QTabBar*>(tabs.GetWidget());
    ASSERT_NE(bar, nullptr);
    struct Case
    {
        const char* name;
        UINT refuse;
        int target;
        int selected;
        std::vector<int> notifications;
    };
    const Case cases[] = {
        {"refused", TCN_SELCHANGING, 2, 1, {static_cast<int>(TCN_SELCHANGING)}},
        {"allowed", 0, 2, 2, {static_cast<int>(TCN_SELCHANGING), static_cast<int>(TCN_SELCHANGE)}},
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.name);
        parent.notifications.clear();
        parent.refuse = c.refuse;
        bar->setCurrentIndex(c.target); // as a click on the tab does
        EXPECT_EQ(tabs.GetCurSel(), c.selected);
        EXPECT_EQ(parent.notifications, c.notifications);
    }
    char16_t buffer[16] = {};
    TCITEM item{TCIF_TEXT, 0, 0, buffer, 16, 0, 0};
    ASSERT_TRUE(tabs.GetItem(1, &item));
    EXPECT_EQ(std::u16string(buffer), u"Design");
}

TEST_F(ControlsTest, SpinButtonStepsItsBuddyWithinTheRange)
{
    CEdit buddy;
    ASSERT_TRUE(buddy.Create(WS_VISIBLE, CRect(0, 0, 60, 20), &parent, 70));
    struct Case
    {
        const char* name;
        DWORD style;
        int start;
        int step;
        UINT refuse;
        int pos;
    };
    const Case cases[] = {
        {"up", 0, 5, +1, 0, 6},
        {"down at the bottom stays", 0, 0, -1, 0, 0},
        {"wraps past the top", UDS_WRAP, 10, +1, 0, 0},
        {"refused by the parent", 0, 5, +1, UDN_DELTAPOS, 5},
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.name);
        CSpinButtonCtrl spin;
        ASSERT_TRUE(spin.Create(WS_VISIBLE | UDS_SETBUDDYINT | c.style, CRect(60, 0, 76, 20), &parent, 71));
        spin.SetBuddy(&buddy);
        spin.SetRange32(0, 10);
        spin.SetPos32(c.start);
        parent.refuse = c.refuse;
        spin.Step(c.step);
        EXPECT_EQ(spin.GetPos32(), c.pos);
        CString text;
        buddy.GetWindowText(text);
        const std::string expected = std::to_string(c.pos);
        EXPECT_EQ(text, CString(expected.c_str()));
    }
    parent.refuse = 0;
}

TEST_F(ControlsTest, TreeKeepsItsShapeAndReportsSelectionAndDeletion)
{
    CTreeCtrl tree;
    ASSERT_TRUE(tree.Create(WS_VISIBLE, CRect(0, 0, 200, 200), &parent, 80));
    const HTREEITEM site = tree.InsertItem(u"site");
    const HTREEITEM css = tree.InsertItem(u"css", site);
    const HTREEITEM about = tree.InsertItem(u"about.html", site, TVI_SORT);
    const HTREEITEM index = tree.InsertItem(u"Index.html", site, TVI_SORT);
    tree.InsertItem(u"main.css", css);
    tree.SetItemData(index, 42);
    EXPECT_EQ(tree.GetCount(), 5u);
    EXPECT_EQ(tree.GetRootItem(), site);
    EXPECT_EQ(tree.GetChildItem(site), about); // sorted before "css"
    EXPECT_EQ(tree.GetNextSiblingItem(about), css);
    EXPECT_EQ(tree.GetNextSiblingItem(css), index);
    EXPECT_EQ(tree.GetParentItem(index), site);
    EXPECT_EQ(tree.GetItemText(index), CString(u"Index.html"));
    EXPECT_EQ(tree.GetItemData(index), 42u);

    struct Case
    {
        const char* name;
        UINT refuse;
        HTREEITEM target;
        HTREEITEM selected;
        std::vector<int> notifications;
    };
    const Case cases[] = {
        {"selected", 0, index, index, {static_cast<int>(TVN_SELCHANGING), static_cast<int>(TVN_SELCHANGED)}},
        {"refused", TVN_SELCHANGING, css, index, {static_cast<int>(TVN_SELCHANGING)}},
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.name);
        parent.notifications.clear();
        parent.refuse = c.refuse;
        tree.SelectItem(c.target);
        EXPECT_EQ(tree.GetSelectedItem(), c.selected);
        EXPECT_EQ(parent.notifications, c.notifications);
    }
    parent.refuse = 0;

    parent.notifications.clear();
    EXPECT_TRUE(tree.DeleteItem(css));
    EXPECT_EQ(std::count(parent.notifications.begin(), parent.notifications.end(),
                         static_cast<int>(TVN_DELETEITEM)),
              2);
    EXPECT_FALSE(tree.DeleteItem(css)); // a stale handle is refused
    EXPECT_EQ(tree.GetItemText(css), CString());
    EXPECT_EQ(tree.GetCount(), 3u);
    EXPECT_TRUE(tree.DeleteAllItems());
    EXPECT_EQ(tree.GetRootItem(), nullptr);
}

TEST_F(ControlsTest, ListViewRowsColumnsAndSelectionChanges)
{
    CListCtrl list;
    ASSERT_TRUE(list.Create(WS_VISIBLE | LVS_REPORT, CRect(0, 0, 300, 200), &parent, 90));
    EXPECT_EQ(list.InsertColumn(0, u"Name", LVCFMT_LEFT, 120), 0);
    EXPECT_EQ(list.InsertColumn(1, u"Size", LVCFMT_RIGHT, 60), 1);
    for (const char16_t* name : {u"index.html", u"style.css", u"logo.png"})
        list.InsertItem(list.GetItemCount(), name);
    EXPECT_TRUE(list.SetItemText(1, 1, u"2 KB"));
    EXPECT_FALSE(list.SetItemText(1, 5, u"no such column"));
    EXPECT_TRUE(list.SetItemData(2, 7));
    EXPECT_EQ(list.GetItemText(1, 1), CString(u"2 KB"));
    EXPECT_EQ(list.GetItemText(0, 0), CString(u"index.html"));
    EXPECT_EQ(list.GetItemData(2), 7u);
    EXPECT_EQ(list.GetColumnWidth(0), 120);
    EXPECT_TRUE(list.DeleteColumn(0));
    EXPECT_EQ(list.GetItemText(1, 0), CString(u"2 KB"));
    EXPECT_FALSE(list.DeleteColumn(3));

    parent.notifications.clear();
    EXPECT_TRUE(list.SetItemState(1, LVIS_SELECTED, LVIS_SELECTED));
    EXPECT_TRUE(list.SetItemState(2, LVIS_SELECTED, LVIS_SELECTED));
    EXPECT_EQ(list.GetSelectedCount(), 2u);
    EXPECT_EQ(list.GetNextItem(-1, LVNI_SELECTED), 1);
    EXPECT_EQ(list.GetNextItem(1, LVNI_SELECTED), 2);
    EXPECT_EQ(list.GetNextItem(2, LVNI_SELECTED), -1);
    EXPECT_EQ(std::count(parent.notifications.begin(), parent.notifications.end(),
                         static_cast<int>(LVN_ITEMCHANGED)),
              2);
    EXPECT_TRUE(list.SetItemState(-1, 0, LVIS_SELECTED));
    EXPECT_EQ(list.GetSelectedCount(), 0u);
    EXPECT_TRUE(list.DeleteItem(0));
    EXPECT_FALSE(list.DeleteItem(7));
    EXPECT_EQ(list.GetItemCount(), 2);
}

TEST_F(ControlsTest, ToolTipsFollowTheirToolsAndActivation)
{
    CButton button;
    ASSERT_TRUE(button.Create(u"Go", WS_VISIBLE, CRect(0, 0, 60, 20), &parent, 95));
    CToolTipCtrl tips;
    ASSERT_TRUE(tips.Create(&parent));
    EXPECT_TRUE(tips.AddTool(&button, u"Start the transfer"));
    EXPECT_EQ(button.GetWidget()->toolTip(), QStringLiteral("Start the transfer"));
    tips.UpdateTipText(u"Stop the transfer", &button);
    EXPECT_EQ(button.GetWidget()->toolTip(), QStringLiteral("Stop the transfer"));
    tips.Activate(FALSE);
    EXPECT_TRUE(button.GetWidget()->toolTip().isEmpty());
    tips.Activate(TRUE);
    EXPECT_EQ(button.GetWidget()->toolTip(), QStringLiteral("Stop the transfer"));
    tips.DelTool(&button);
    EXPECT_TRUE(button.GetWidget()->toolTip().isEmpty());
}

TEST(MessageBoxTest, TestModeAnswersFromTheQueueOrTheDefaultButton)
{
    zv::ui::setMessageBoxTestMode(true);
    struct Case
    {
        const char* name;
        UINT type;
        int queued;
        int answer;
    };
    const Case cases[] = {
        {"ok box", MB_OK, 0, IDOK},
        {"yes/no default", MB_YESNO, 0, IDYES},
        {"yes/no second default", MB_YESNO | MB_DEFBUTTON2, 0, IDNO},
        {"three buttons third default", MB_YESNOCANCEL | MB_DEFBUTTON3, 0, IDCANCEL},
        {"scripted answer", MB_OKCANCEL, IDCANCEL, IDCANCEL},
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.name);
        if (c.queued)
            zv::ui::queueMessageBoxAnswer(c.queued);
        EXPECT_EQ(AfxMessageBox(u"Question?", c.type), c.answer);
    }
    ASSERT_EQ(zv::ui::shownMessageBoxes().size(), std::size(cases));
    EXPECT_EQ(zv::ui::shownMessageBoxes().back().text, u"Question?");
    zv::ui::clearShownMessageBoxes();
    zv::ui::setMessageBoxTestMode(false);
}
} // namespace

namespace
{
TEST(CFileDialogTest, FiltersBecomeQtNameFilters)
{
    const auto filters =
        zv::ui::fileDialogNameFilters(u"HTML Files (*.htm;*.html)|*.htm;*.html|All Files (*.*)|*.*||");
    EXPECT_EQ(filters, (std::vector<std::u16string>{u"HTML Files (*.htm *.html)", u"All Files (*.*)"}));
    EXPECT_TRUE(zv::ui::fileDialogNameFilters(u"").empty());
}

TEST(CFileDialogTest, TestModeAnswersFromTheQueue)
{
    zv::ui::setMessageBoxTestMode(true);
    struct Case
    {
        const char* name;
        BOOL open;
        std::vector<std::u16string> answer;
        INT_PTR result;
        const char16_t* path;
        const char16_t* ext;
    };
    const Case cases[] = {
        {"open", TRUE, {u"/site/index.html"}, IDOK, u"/site/index.html", u"html"},
        {"save adds the default extension", FALSE, {u"/site/page"}, IDOK, u"/site/page.htm", u"htm"},
        {"save keeps a given extension", FALSE, {u"/site/page.php"}, IDOK, u"/site/page.php", u"php"},
        {"cancelled", TRUE, {}, IDCANCEL, u"", u""},
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.name);
        zv::ui::queueFileDialogAnswer(c.answer);
        CFileDialog dlg(c.open, u"htm", nullptr, OFN_HIDEREADONLY, u"HTML (*.htm)|*.htm||");
        EXPECT_EQ(dlg.DoModal(), c.result);
        EXPECT_EQ(dlg.GetPathName(), CString(c.path));
        EXPECT_EQ(dlg.GetFileExt(), CString(c.ext));
    }
    CFileDialog unanswered(TRUE);
    EXPECT_EQ(unanswered.DoModal(), IDCANCEL);
    zv::ui::setMessageBoxTestMode(false);
}
} // namespace

namespace
{
TEST(TemporaryWindowTest, ControlsWithoutObjectsGetTemporariesOfTheirClass)
{
    CWnd parent;
    ASSERT_TRUE(
        parent.CreateEx(0, nullptr, u"Parent", WS_OVERLAPPEDWINDOW, CRect(0, 0, 100, 100), nullptr, 0));
    struct Case
    {
        const char16_t* windowClass;
        DWORD style;
        CRuntimeClass* expected;
    };
    const Case cases[] = {
        {u"Button", BS_AUTOCHECKBOX, RUNTIME_CLASS(CButton)},
        {u"edit", 0, RUNTIME_CLASS(CEdit)}, // class names are compared without case
        {u"SysTreeView32", 0, RUNTIME_CLASS(CTreeCtrl)},
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(std::string(c.expected->m_lpszClassName));
        const HWND h =
            ::CreateWindowEx(0, c.windowClass, u"", WS_CHILD | c.style, 0, 0, 50, 20, parent.m_hWnd,
                             reinterpret_cast<HMENU>(static_cast<UINT_PTR>(300)), nullptr, nullptr);
        ASSERT_NE(h, nullptr);
        CWnd* temp = CWnd::FromHandle(h);
        ASSERT_NE(temp, nullptr);
        EXPECT_TRUE(temp->IsKindOf(c.expected));
        EXPECT_EQ(CWnd::FromHandle(h), temp);
        EXPECT_EQ(CWnd::FromHandlePermanent(h), nullptr);
        // A permanent object takes over the window from its temporary.
        CWnd permanent;
        EXPECT_TRUE(permanent.SubclassWindow(h));
        EXPECT_EQ(CWnd::FromHandle(h), &permanent);
        permanent.DestroyWindow();
        EXPECT_EQ(CWnd::FromHandle(h), nullptr);
    }
}
} // namespace
