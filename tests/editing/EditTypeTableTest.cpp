#include "editing/EditTypeTable.h"

#include <gtest/gtest.h>

#include <set>
#include <string>

TEST(EditTypeTableTest, HasAllRowsAndEndRow)
{
    const EditTypeRow* table = GetEditTypeTable();
    int count = 0;
    std::set<int> types;
    while (table[count].editType != -1)
    {
        types.insert(table[count].editType);
        ++count;
    }
    EXPECT_EQ(kEditTypeRowCount, count);
    EXPECT_EQ(332u, types.size()) << "every type has one row";
    EXPECT_EQ(0, table[0].editType);
    EXPECT_EQ(152, table[3].editType) << "rows keep their written order";
    EXPECT_EQ(321, table[count - 1].editType);
}

TEST(EditTypeTableTest, KnownRows)
{
    struct Case
    {
        const char* name;
        int type;
        int labelId;
        const char16_t* replayTemplate;
        int mergeMode;
        int iconId;
        unsigned flags;
        const char16_t* symbol;
    };
    const Case cases[] = {
        {"none", 0, 6087, u"", 0, 0, 0x0, u"ET_NONE"},
        {"typing", 126, 6208, u"zv.getDocumentDOM().insertText(%S);", 1, 8030, 0x0, u"ET_TYPING"},
        {"backspace", 7, 6020, u"zv.getDocumentDOM().backspaceKey(%*d);", 2, 8031, 0x0, u"ET_BACKSPACE"},
        {"delete", 24, 6050, u"zv.getDocumentDOM().deleteKey(%*d);", 2, 8031, 0x10, u"ET_DELETE_KEY"},
        {"find, two statements", 290, 6072,
         u"zv.setUpFind({searchString: %S, searchSource: %B, matchCase: %B, ignoreWhitespace: %B, "
         u"useRegularExpressions: %B, searchWhat: %S});\nzv.findNext();",
         0, 0, 0x400, u"ET_FIND"},
        {"paste special", 90, 6115, u"zv.getDocumentDOM().clipPaste();", 0, 8022, 0x3, u"ET_PASTE_SPECIAL"},
        {"insert object", 169, 6084, u"zv.getDocumentDOM().insertHTML(%S, false);", 0, -1, 0x400001,
         u"ET_INSERT_OBJECT"},
        {"run command file", 240, 6154, u"zv.runCommand(%S);", 0, 8024, 0x200002,
         u"ET_SCRIPT_RUN_COMMAND_FILE"},
        {"page down shift", 306, 6112, u"zv.getDocumentDOM().pageDown(%*d=1, true);", 2, 0, 0x400,
         u"ET_PAGE_DOWN_SHIFT"},
        {"hotspot move keeps its template", 55, 6099, u"zv.getDocumentDOM().moveSelectionBy(%d%d)", 0, 0,
         0x4004, u"ET_HOTSPOT_MOVE"},
        {"remove title left empty", 155, 6160, u"", 0, 0, 0x0, u"ET_HYPERLINK_REMOVE_TITLE"},
        {"crop", 185, 16314, u"", 0, 0, 0x90004, u"ET_VIEWITEM_CROP"},
        {"snippet", 283, 5505, u"zv.snippetPalette.insertSnippet(%S);", 0, 8037, 0x0, u"ET_SNIPPET_INSERT"},
        {"fluid edit", 321, 6087, u"", 0, 0, 0x60400, u"ET_DUMMY_FLUIDEDIT"},
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.name);
        const EditTypeRow* row = FindEditTypeRow(c.type);
        ASSERT_NE(nullptr, row);
        EXPECT_EQ(c.labelId, row->labelId);
        EXPECT_EQ(std::u16string(c.replayTemplate), std::u16string(row->replayTemplate));
        EXPECT_EQ(c.mergeMode, row->mergeMode);
        EXPECT_EQ(c.iconId, row->iconId);
        EXPECT_EQ(c.flags, row->flags);
        EXPECT_EQ(0u, row->reserved);
        EXPECT_EQ(std::u16string(c.symbol), std::u16string(row->name));
        EXPECT_EQ(c.flags, GetEditTypeFlags(c.type));
    }
    EXPECT_EQ(nullptr, FindEditTypeRow(-1));
    EXPECT_EQ(nullptr, FindEditTypeRow(332));
    EXPECT_EQ(0u, GetEditTypeFlags(9999));
}
