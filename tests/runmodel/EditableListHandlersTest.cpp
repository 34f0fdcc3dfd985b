#include "runmodel/EditableListHandlers.h"

#include <gtest/gtest.h>

#include <array>
#include <vector>

namespace
{
class FakeList : public IEditableList
{
public:
    int GetRowCount() const override { return static_cast<int>(rows.size()); }
    CString GetCellText(int row, int column) const override { return rows[row][column]; }
    void SetCellText(int row, int column, const CString& text) override { rows[row][column] = text; }
    int InsertRow(int row) override
    {
        rows.insert(rows.begin() + row, std::array<CString, 2>{});
        return row;
    }
    void DeleteRow(int row) override { rows.erase(rows.begin() + row); }
    int GetSelectedRow() const override { return selected; }
    void SelectRow(int row) override { selected = row; }
    void EditCell(int row, int column) override { edited = {row, column}; }
    void ListEmptied() override { emptied = true; }

    std::vector<std::array<CString, 2>> rows;
    int selected = -1;
    std::array<int, 2> edited{-1, -1};
    bool emptied = false;
};

struct FakeButton : IDialogButton
{
    void Enable(bool e) override { enabled = e; }
    bool enabled = false;
};
} // namespace

TEST(EditableListHandlersTest, AddAndRemoveRows)
{
    FakeList list;
    FakeButton button;
    EditableListHandlers handlers(list, button, u"/site/a/page.html", nullptr);
    handlers.OnAddRow();
    EXPECT_EQ(list.GetRowCount(), 1);
    EXPECT_TRUE(button.enabled);
    handlers.OnAddRow(); // the new row's first cell is still empty: edit it again
    EXPECT_EQ(list.GetRowCount(), 1);
    EXPECT_EQ(list.edited, (std::array<int, 2>{0, 0}));
    list.rows[0][0] = u"name";
    handlers.OnAddRow();
    EXPECT_EQ(list.GetRowCount(), 2);
    EXPECT_EQ(list.edited, (std::array<int, 2>{1, 0}));

    handlers.OnRemoveRow(); // nothing selected
    EXPECT_EQ(list.GetRowCount(), 2);
    list.selected = 1;
    handlers.OnRemoveRow();
    EXPECT_EQ(list.selected, 0);
    EXPECT_TRUE(button.enabled);
    handlers.OnRemoveRow();
    EXPECT_EQ(list.GetRowCount(), 0);
    EXPECT_FALSE(button.enabled);
    EXPECT_TRUE(list.emptied);

    handlers.OnSelectionChanged(0);
    EXPECT_TRUE(button.enabled);
    handlers.OnSelectionChanged(-1);
    EXPECT_FALSE(button.enabled);
}

TEST(EditableListHandlersTest, BrowseForACell)
{
    struct Case
    {
        const char16_t* cell;
        int kind;
        const char16_t* chosen;
        const char16_t* result;
    } cases[] = {
        {u"", 3, u"img/a.png", u"'img/a.png'"},
        {u"http://example.com/x", 3, u"http://example.com/x",
         u"http://example.com/x"}, // unchanged: no quotes
        {u"img/b.png", 1, u"img/c.png", u"'img/c.png'"},
        {u"FTP://host/f", 3, u"", u"''"},
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(CString(c.cell).ToUtf8());
        FakeList list;
        FakeButton button;
        list.InsertRow(0);
        list.rows[0][1] = c.cell;
        int kindSeen = -1;
        EditableListHandlers handlers(list, button, u"/site/a/page.html",
                                      [&](const CString&, const CString&, int kind, CString& chosen) {
                                          kindSeen = kind;
                                          chosen = c.chosen;
                                          return 1;
                                      });
        EXPECT_EQ(handlers.OnBrowseCell(0, 1), 1);
        EXPECT_EQ(kindSeen, c.kind);
        EXPECT_EQ(list.rows[0][1], c.result);
    }
    CString local = u"img/d.png";
    EXPECT_EQ(EditableListHandlers::LinkKindForText(u"/site/a/page.html", local), 1);
    EXPECT_EQ(local.ToUtf8(), "file:///site/a/img/d.png");
}
