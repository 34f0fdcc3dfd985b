#include "maker/CSftTree.h"

#include <QApplication>
#include <QHeaderView>
#include <QMouseEvent>
#include <QTest>
#include <QTreeView>
#include <gtest/gtest.h>
#include <string>
#include <vector>

using MFC2Tolvar::CSftTree;

namespace
{
class TreeParent : public CWnd
{
public:
    std::vector<std::pair<int, int>> commands; // control id, notification code
    CSftTree* tree = nullptr;
    BOOL OnCommand(WPARAM wParam, LPARAM lParam) override
    {
        if (tree && reinterpret_cast<HWND>(lParam) == tree->m_hWnd)
            commands.emplace_back(LOWORD(wParam), HIWORD(wParam));
        return CWnd::OnCommand(wParam, lParam);
    }
};

// Rows by level, in tree order:
//   0 site          (0)
//   1   css         (1)
//   2     a.css     (2)
//   3   img         (1)
//   4     b.png     (2)
//   5   index.html  (1)
//   6 other         (0)
struct RowShape
{
    const char16_t* name;
    int level;
};
const RowShape kRows[] = {{u"site", 0},  {u"css", 1},        {u"a.css", 2}, {u"img", 1},
                          {u"b.png", 2}, {u"index.html", 1}, {u"other", 0}};

class CSftTreeTest : public ::testing::Test
{
protected:
    void SetUp() override
    {
        ASSERT_TRUE(
            parent.CreateEx(0, nullptr, u"Parent", WS_OVERLAPPEDWINDOW, CRect(0, 0, 400, 300), nullptr, 0));
        ASSERT_TRUE(
            tree.Create(WS_CHILD | WS_VISIBLE | LBS_EXTENDEDSEL, CRect(0, 0, 400, 300), &parent, 100));
        parent.tree = &tree;
        tree.SetColumns({{u"Name", 180, true, 0}, {u"Size", 80, false, 0}});
        for (const RowShape& r : kRows)
        {
            const int row = tree.AddString(r.name);
            tree.SetItemLevel(row, r.level);
            tree.SetText(row, 1, std::u16string(r.name).size() > 4 ? u"1 KB" : u"");
        }
    }
    QTreeView* view() const { return qobject_cast<QTreeView*>(tree.GetWidget()); }

    TreeParent parent;
    CSftTree tree;
};

TEST_F(CSftTreeTest, LevelsGiveParentsDependentsAndSiblings)
{
    struct Case
    {
        int row, parent, direct, all, firstChild, nextSibling;
    };
    const Case cases[] = {
        {0, -1, 3, 5, 1, 6}, {1, 0, 1, 1, 2, 3},   {2, 1, 0, 0, -1, -1},
        {3, 0, 1, 1, 4, 5},  {5, 0, 0, 0, -1, -1}, {6, -1, 0, 0, -1, -1},
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.row);
        EXPECT_EQ(tree.GetParentIndex(c.row), c.parent);
        EXPECT_EQ(tree.GetDependentCount(c.row, FALSE), c.direct);
        EXPECT_EQ(tree.GetDependentCount(c.row, TRUE), c.all);
        EXPECT_EQ(tree.GetDependent(c.row, TRUE), c.firstChild);
        EXPECT_EQ(tree.GetSibling(c.row, CSftTree::kSiblingNext), c.nextSibling);
    }
    // The view shows the same shape.
    ASSERT_EQ(view()->model()->rowCount({}), 2);
    const QModelIndex site = view()->model()->index(0, 0, {});
    EXPECT_EQ(view()->model()->rowCount(site), 3);
    EXPECT_EQ(view()->model()->index(2, 1, site).data().toString(), QStringLiteral("1 KB"));
    EXPECT_EQ(view()->model()->headerData(1, Qt::Horizontal).toString(), QStringLiteral("Size"));
    EXPECT_EQ(tree.GetText(4, 0), u"b.png");
    EXPECT_EQ(tree.FindStringExact(-1, 0, u"img"), 3);
    EXPECT_EQ(tree.FindStringExact(3, 0, u"img"), -1);
}

TEST_F(CSftTreeTest, ExpansionDecidesWhichRowsAreShown)
{
    EXPECT_TRUE(tree.GetItemShown(0));
    EXPECT_FALSE(tree.GetItemShown(1));
    tree.SetItemExpand(0, TRUE);
    EXPECT_TRUE(tree.GetItemShown(3));
    EXPECT_FALSE(tree.GetItemShown(4));
    EXPECT_TRUE(view()->isExpanded(view()->model()->index(0, 0, {})));
    tree.SetItemExpand(0, TRUE, TRUE);
    EXPECT_TRUE(tree.GetItemShown(4));
    EXPECT_TRUE(tree.GetItemExpand(3));
    // A structural change keeps the expansion in the view.
    tree.InsertString(6, u"new");
    tree.SetItemLevel(6, 1);
    EXPECT_TRUE(view()->isExpanded(view()->model()->index(0, 0, {})));
    EXPECT_EQ(tree.GetDependentCount(0, FALSE), 4);
    tree.SetItemExpand(0, FALSE);
    EXPECT_FALSE(tree.GetItemShown(2));
    EXPECT_FALSE(view()->isExpanded(view()->model()->index(0, 0, {})));
}

TEST_F(CSftTreeTest, SelectionByCallsIsSilentAndFollowsRowChanges)
{
    tree.SetItemExpand(0, TRUE, TRUE);
    tree.SetCurSel(3);
    tree.SetSel(5, TRUE);
    int items[8] = {};
    ASSERT_EQ(tree.GetSelItems(8, items), 2);
    EXPECT_EQ(items[0], 3);
    EXPECT_EQ(items[1], 5);
    EXPECT_EQ(tree.GetCaretIndex(), 3);
    EXPECT_EQ(view()->selectionModel()->selectedRows().size(), 2);
    // Deleting a folder takes its dependents and moves the later selection up.
    EXPECT_EQ(tree.DeleteString(1), 5);
    EXPECT_EQ(tree.GetSel(3), 1);
    EXPECT_EQ(tree.GetCaretIndex(), 1);
    tree.SetSel(-1, FALSE);
    EXPECT_EQ(tree.GetSelCount(), 0);
    EXPECT_EQ(tree.GetCurSel(), -1);
    EXPECT_TRUE(parent.commands.empty());
}

TEST_F(CSftTreeTest, UserClicksNotifyTheParent)
{
    parent.ShowWindow(SW_SHOW);
    tree.SetItemExpand(0, TRUE);
    QTreeView* v = view();
    const QModelIndex css = v->model()->index(0, 0, v->model()->index(0, 0, {}));
    const QRect cell = v->visualRect(css);
    QTest::mouseClick(v->viewport(), Qt::LeftButton, {}, cell.center());
    EXPECT_EQ(tree.GetCurSel(), 1);
    EXPECT_EQ(parent.commands, (std::vector<std::pair<int, int>>{{100, CSftTree::kNotifySelectionChanged}}));
    EXPECT_EQ(tree.GetCaretColumn(), 0);

    // The expand button asks the parent; the control itself leaves the row collapsed.
    parent.commands.clear();
    const QModelIndex img = v->model()->index(1, 0, v->model()->index(0, 0, {}));
    const QRect imgCell = v->visualRect(img);
    QTest::mouseClick(v->viewport(), Qt::LeftButton, {},
                      QPoint(imgCell.left() - v->indentation() / 2, imgCell.center().y()));
    EXPECT_EQ(parent.commands, (std::vector<std::pair<int, int>>{{100, CSftTree::kNotifySelectionChanged},
                                                                 {100, CSftTree::kNotifyToggleRequest}}));
    EXPECT_EQ(tree.GetCurSel(), 3);
    EXPECT_FALSE(tree.GetItemExpand(3));

    // Ctrl-clicking the only selected row clears the selection.
    parent.commands.clear();
    QTest::mouseClick(v->viewport(), Qt::LeftButton, Qt::ControlModifier, imgCell.center());
    EXPECT_EQ(tree.GetSelCount(), 0);
    EXPECT_EQ(parent.commands, (std::vector<std::pair<int, int>>{{100, CSftTree::kNotifySelectionCleared}}));
    EXPECT_EQ(tree.CalcIndexFromPointEx(POINT{cell.center().x(), cell.center().y() + v->header()->height()}),
              1);
}

TEST_F(CSftTreeTest, DisplayOptionsAndGeometryReachTheView)
{
    parent.ShowWindow(SW_SHOW);
    tree.SetItemExpand(0, TRUE);
    tree.SetSortedColumn(1, TRUE);
    BOOL descending = FALSE;
    EXPECT_EQ(tree.GetSortedColumn(&descending), 1);
    EXPECT_TRUE(descending);
    EXPECT_EQ(view()->header()->sortIndicatorSection(), 1);
    EXPECT_EQ(view()->header()->sortIndicatorOrder(), Qt::DescendingOrder);

    CSftTree::Colors colors;
    tree.GetCtlColors(colors);
    colors.window = RGB(250, 240, 230);
    tree.SetCtlColors(colors);
    CSftTree::Colors back;
    tree.GetCtlColors(back);
    EXPECT_EQ(back.window, RGB(250, 240, 230));
    EXPECT_EQ(back.text, colors.text);
    tree.SetShowTruncated(TRUE);
    EXPECT_EQ(view()->textElideMode(), Qt::ElideRight);

    // Rectangles are in the control's client coordinates (below the header) and hit-test back.
    RECT row{}, cell{};
    ASSERT_TRUE(tree.GetItemRect(3, row));
    ASSERT_TRUE(tree.GetEditColumnRect(3, 1, cell));
    EXPECT_GE(row.top, view()->header()->height());
    EXPECT_EQ(cell.top, row.top);
    EXPECT_EQ(cell.right, row.right);
    EXPECT_EQ(tree.CalcIndexFromPointEx(POINT{(cell.left + cell.right) / 2, (cell.top + cell.bottom) / 2}),
              3);
    EXPECT_FALSE(tree.GetItemRect(4, row)); // under a collapsed folder
    EXPECT_FALSE(tree.GetEditColumnRect(3, 2, cell));

    tree.SetDropHighlight(3, TRUE);
    const QModelIndex img = view()->model()->index(1, 0, view()->model()->index(0, 0, {}));
    EXPECT_TRUE(img.data(Qt::BackgroundRole).isValid());
    tree.InsertString(0, u"first");
    EXPECT_EQ(tree.GetDropHighlight(), 4);
    tree.SetDropHighlight(-1, FALSE);
    EXPECT_EQ(tree.GetDropHighlight(), -1);
    const QModelIndex movedImg = view()->model()->index(1, 0, view()->model()->index(1, 0, {}));
    EXPECT_EQ(movedImg.data().toString(), QStringLiteral("img"));
    EXPECT_FALSE(movedImg.data(Qt::BackgroundRole).isValid());
}

int byNameDescending(CSftTree*, int, DWORD_PTR, LPCTSTR a, DWORD_PTR, LPCTSTR b)
{
    return std::u16string_view(b).compare(a);
}

TEST_F(CSftTreeTest, SortingMovesRowsWithTheirDependents)
{
    tree.SetItemData(3, 33);
    tree.SetCurSel(4); // b.png, under img
    tree.SortDependents(0, 0, &byNameDescending);
    std::vector<std::u16string> order;
    for (int r = 0; r < tree.GetCount(); ++r)
        order.push_back(tree.GetText(r, 0));
    EXPECT_EQ(order, (std::vector<std::u16string>{u"site", u"index.html", u"img", u"b.png", u"css", u"a.css",
                                                  u"other"}));
    EXPECT_EQ(tree.GetItemData(2), 33u);
    EXPECT_EQ(tree.GetCurSel(), 3);
    EXPECT_EQ(tree.GetCaretIndex(), 3);
    EXPECT_EQ(tree.GetItemLevel(3), 2);
    tree.SortDependents(-1, 0, nullptr);
    EXPECT_EQ(tree.GetText(0, 0), u"other");
    EXPECT_EQ(tree.GetText(1, 0), u"site");
    EXPECT_EQ(tree.GetCaretIndex(), 4);
}
} // namespace
