#include "foundationui/EditableListDialog.h"

#include "DialogTestSupport.h"

#include <QLineEdit>
#include <QTest>

#include <string>
#include <vector>

namespace
{
using Rows = std::vector<EditableListDialog::Row>;

class EditableListDialogTest : public uitest::DialogTest
{
protected:
    // The dialog's list and buttons while it runs.
    static CListCtrl& List(CDialog& d)
    {
        return *static_cast<CListCtrl*>(d.GetDlgItem(EditableListDialog::kListControlId));
    }
    static bool Enabled(CDialog& d, int id) { return d.GetDlgItem(id)->IsWindowEnabled() != FALSE; }
    static void Click(CDialog& d, int id) { d.SendDlgItemMessage(id, BM_CLICK); }
    static void Select(CDialog& d, int row)
    {
        List(d).SetItemState(row, LVIS_SELECTED | LVIS_FOCUSED, LVIS_SELECTED | LVIS_FOCUSED);
    }
    static LRESULT Notify(CDialog& d, UINT code, int row, int column)
    {
        NMLISTVIEW nm{};
        nm.hdr.hwndFrom = List(d).m_hWnd;
        nm.hdr.idFrom = EditableListDialog::kListControlId;
        nm.hdr.code = code;
        nm.iItem = row;
        nm.iSubItem = column;
        return d.SendMessage(WM_NOTIFY, EditableListDialog::kListControlId, reinterpret_cast<LPARAM>(&nm));
    }
};

TEST_F(EditableListDialogTest, EditsRowsFromTheTemplateAndTakesThemBackOnOK)
{
    EditableListDialog dlg(nullptr, u"/site/page.html", nullptr);
    dlg.m_rows = {{u"alpha", u"1"}, {u"beta", u"2"}};
    int shownRows = -1;
    bool rowButtonAtStart = true, rowButtonAfterAdd = false;
    int rowsAfterSecondAdd = -1;
    const INT_PTR result = uitest::RunScripted(dlg, [&] {
        CListCtrl& list = List(dlg);
        shownRows = list.GetItemCount();
        rowButtonAtStart = Enabled(dlg, EditableListHandlers::kRowButton);
        Click(dlg, EditableListHandlers::kAddRowCommand);
        rowButtonAfterAdd = Enabled(dlg, EditableListHandlers::kRowButton);
        // A blank last row is edited again rather than followed by another.
        Click(dlg, EditableListHandlers::kAddRowCommand);
        rowsAfterSecondAdd = list.GetItemCount();
        // The new row's first cell is open for typing.
        auto* editor = list.GetWidget()->findChild<QLineEdit*>();
        ASSERT_NE(editor, nullptr);
        QTest::keyClicks(editor, QStringLiteral("gamma"));
        QTest::keyClick(editor, Qt::Key_Return);
        list.SetItemText(2, 1, u"3");
        Select(dlg, 0);
        Click(dlg, EditableListHandlers::kRemoveRowCommand);
        uitest::SavePicture(dlg, "editable-list-dialog.png");
        Click(dlg, IDOK);
    });
    EXPECT_EQ(result, IDOK);
    EXPECT_EQ(shownRows, 2);
    EXPECT_FALSE(rowButtonAtStart);
    EXPECT_TRUE(rowButtonAfterAdd);
    EXPECT_EQ(rowsAfterSecondAdd, 3);
    EXPECT_EQ(dlg.m_rows, (Rows{{u"beta", u"2"}, {u"gamma", u"3"}}));
}

TEST_F(EditableListDialogTest, RemovingTheLastRowDisablesTheButtonsAndCancelKeepsTheRows)
{
    EditableListDialog dlg(nullptr, u"/site/page.html", nullptr);
    dlg.m_rows = {{u"only", u"x"}};
    bool rowButtonAfterSelect = false, rowButtonAtEnd = true, removeAtEnd = true;
    const INT_PTR result = uitest::RunScripted(dlg, [&] {
        Select(dlg, 0);
        rowButtonAfterSelect = Enabled(dlg, EditableListHandlers::kRowButton);
        Click(dlg, EditableListHandlers::kRemoveRowCommand);
        rowButtonAtEnd = Enabled(dlg, EditableListHandlers::kRowButton);
        removeAtEnd = Enabled(dlg, EditableListHandlers::kRemoveRowCommand);
        Click(dlg, IDCANCEL);
    });
    EXPECT_EQ(result, IDCANCEL);
    EXPECT_TRUE(rowButtonAfterSelect);
    EXPECT_FALSE(rowButtonAtEnd);
    EXPECT_FALSE(removeAtEnd);
    EXPECT_EQ(dlg.m_rows, (Rows{{u"only", u"x"}}));
}

TEST_F(EditableListDialogTest, BrowsingACellQuotesANewlyChosenLink)
{
    struct Case
    {
        const char* name;
        UINT code;
        int answer;
        const char16_t* chosen;
        const char16_t* cell;
    };
    const Case cases[] = {
        {"chosen link", EditableListHandlers::kBrowseCell, 1, u"images/a.png", u"'images/a.png'"},
        {"other notification", EditableListHandlers::kBrowseCellAlt, 1, u"http://x.test/",
         u"'http://x.test/'"},
        {"same link", EditableListHandlers::kBrowseCell, 1, u"http://old.test/", u"http://old.test/"},
        {"chooser cancelled", EditableListHandlers::kBrowseCell, 0, u"images/b.png", u"http://old.test/"},
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.name);
        CString offered;
        EditableListDialog dlg(nullptr, u"/site/page.html",
                               [&](const CString&, const CString& text, int, CString& chosen) {
                                   offered = text;
                                   chosen = c.chosen;
                                   return c.answer;
                               });
        dlg.m_rows = {{u"link", u"http://old.test/"}};
        LRESULT answer = 0;
        const INT_PTR result = uitest::RunScripted(dlg, [&] {
            answer = Notify(dlg, c.code, 0, 1);
            Click(dlg, IDOK);
        });
        EXPECT_EQ(result, IDOK);
        EXPECT_EQ(answer, 1);
        EXPECT_EQ(offered, CString(u"http://old.test/"));
        ASSERT_EQ(dlg.m_rows.size(), 1u);
        EXPECT_EQ(dlg.m_rows[0].second, CString(c.cell));
    }
}
} // namespace
