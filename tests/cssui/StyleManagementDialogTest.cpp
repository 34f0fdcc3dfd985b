#include "cssui/StyleManagementDialog.h"

#include "../css/StyleFolderTestSupport.h"
#include "../foundationui/DialogTestSupport.h"
#include "css/RuleKey.h"
#include "css/StyleRuleEditing.h"
#include "foundation/LocalizedFormat.h"
#include "foundation/LocalizedText.h"

#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>
#include <vector>

namespace
{
using css::StyleFolder;
using css::testing::U16;

std::string S8(const CString& text)
{
    return Utf16ToUtf8(std::u16string_view(text.GetString(), static_cast<size_t>(text.GetLength())));
}

std::string ReadFile(const std::filesystem::path& path)
{
    std::ifstream in(path, std::ios::binary);
    std::stringstream text;
    text << in.rdbuf();
    return text.str();
}

// A page whose edits of its sheets always land.
class PageDocument : public css::testing::FakeDocument
{
public:
    bool CommitStyleFolder(StyleFolder*, int32_t editType) override
    {
        commits.push_back(editType);
        return true;
    }
    bool RemoveStyleRun(css::IStyleFolderRun* run) override
    {
        removedRuns.push_back(run);
        return true;
    }
    std::vector<int32_t> commits;
    std::vector<css::IStyleFolderRun*> removedRuns;
};

class StyleManagementDialogTest : public css::testing::StyleFolderFixture
{
protected:
    void SetUp() override
    {
        SetLocalizedResourceFolder(CString::FromUtf8(std::string(ZV_SOURCE_DIR) + "/resources/en_US"));
        SetMessageBoxPresenter([this](const MessageBoxRequest& request) {
            messages.push_back(S8(request.text));
            return IDOK;
        });
        const char* tmp = std::getenv("ZV_TEST_TMP");
        dir = std::filesystem::path(tmp ? tmp : "/tmp") / "cssui-management" /
              ::testing::UnitTest::GetInstance()->current_test_info()->name();
        std::filesystem::remove_all(dir);
        std::filesystem::create_directories(dir);
        services.showFolderError = [this](int code, const CString& name) {
            folderErrors.push_back(std::to_string(code) + " " + S8(name));
        };
        SetStyleManagementDialogServices(services);
    }
    void TearDown() override
    {
        SetStyleManagementDialogServices({});
        SetMessageBoxPresenter({});
        StyleFolderFixture::TearDown();
    }
    void Install() { SetStyleManagementDialogServices(services); }

    std::u16string WriteSheet(const char* name, const char* text)
    {
        std::ofstream(dir / name, std::ios::binary) << text;
        return u"file://" + U16((dir / name).string());
    }
    css::StyleFolderDocRoot* RootWithEmbedded(const char* text)
    {
        css::StyleFolderDocRoot* root = MakeRoot(document);
        EXPECT_EQ(root->AddRunChild(&style, MakeSheet(text), false), 0);
        return root;
    }
    static std::vector<std::string> RowTexts(const StyleManagementDialogLogic& logic)
    {
        std::vector<std::string> texts;
        for (const auto& row : logic.m_rows)
            texts.push_back(S8(row.text));
        return texts;
    }

    PageDocument document;
    css::testing::FakeRun style{css::kStyleTagId, {}};
    std::filesystem::path dir;
    StyleManagementDialogServices services;
    std::vector<std::string> messages;
    std::vector<std::string> folderErrors;
};

TEST_F(StyleManagementDialogTest, ListsTheAttachedSheetsWithButtonsForEachKindOfRow)
{
    css::StyleFolderDocRoot* root = MakeRoot(document);
    css::testing::FakeRun link = css::testing::LinkRun(
        Utf16ToUtf8(WriteSheet("ext.css", "@import 'a.css';\n.x { color: red }")), "screen");
    WriteSheet("a.css", ".a { margin: 0 }");
    ASSERT_EQ(root->AddRunChild(&link, nullptr, false), 0);
    ASSERT_EQ(root->AddRunChild(&style, MakeSheet(".inline { color: red }"), false), 1);
    ASSERT_EQ(root->AddSheetByURL(u"lxres://blank.css", 3), 2);

    StyleManagementDialogLogic logic(root, u"blank.css", false);
    ASSERT_TRUE(logic.CanShow());
    logic.OnInitDialog();
    EXPECT_EQ(logic.GetFolder(), root); // several children: the root itself is managed
    EXPECT_FALSE(logic.m_cancelVisible);
    EXPECT_FALSE(logic.m_cascadeOverParent);
    const std::vector<std::string> rows = RowTexts(logic);
    ASSERT_EQ(rows.size(), 3u);
    EXPECT_EQ(rows[0], "ext.css (screen)");
    EXPECT_EQ(rows[2], "blank.css");
    EXPECT_EQ(logic.m_rows[0].bitmap, StyleManagementDialogLogic::kExternalSheetBitmap);
    EXPECT_EQ(logic.m_rows[1].bitmap, StyleManagementDialogLogic::kEmbeddedSheetOrRuleBitmap);

    struct Case
    {
        const char* name;
        int selection;
        bool remove, edit, duplicate, rename;
        const char* label;
        const char* description;
    };
    const Case cases[] = {
        {"the text to select picks the built-in sheet", -2, false, false, false, false,
         "Style sheet contents:", "[empty]"},
        {"no selection", -1, false, false, false, false,
         "Rule definition:", "Select a style sheet or a rule to see its description."},
        {"a linked file", 0, true, true, false, false, "Style sheet contents:", "a.css (imported), .x"},
        {"a STYLE element", 1, true, true, false, false, "Style sheet contents:", ".inline"},
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.name);
        if (c.selection != -2)
        {
            logic.m_selection = c.selection;
            logic.OnSelectionChanged();
        }
        else
            EXPECT_EQ(logic.m_selection, 2);
        EXPECT_EQ(logic.m_removeEnabled, c.remove);
        EXPECT_EQ(logic.m_editEnabled, c.edit);
        EXPECT_EQ(logic.m_duplicateEnabled, c.duplicate);
        EXPECT_EQ(logic.m_renameEnabled, c.rename);
        EXPECT_EQ(S8(logic.m_descriptionLabel), c.label);
        EXPECT_EQ(S8(logic.m_description), c.description);
    }

    // Editing a sheet row opens the dialog again on that sheet.
    std::vector<StyleFolder*> nested;
    logic.m_openNested = [&](StyleFolder* child) {
        nested.push_back(child);
        return IDOK;
    };
    logic.m_selection = 0;
    EXPECT_TRUE(logic.OnEdit());
    EXPECT_EQ(nested, (std::vector<StyleFolder*>{root->GetChild(0)}));
}

TEST_F(StyleManagementDialogTest, APageWithOnlyOneStyleElementManagesThatSheetsRules)
{
    css::StyleFolderDocRoot* root = RootWithEmbedded(".box { color: red }\np, .lead { margin: 0 }\nh1 { }");
    StyleManagementDialogLogic logic(root, u"h1", false);
    logic.OnInitDialog();
    ASSERT_NE(logic.GetFolder(), root);
    EXPECT_EQ(logic.GetFolder()->GetKind(), StyleFolder::kEmbedded);
    EXPECT_FALSE(logic.m_cancelVisible);
    EXPECT_TRUE(logic.m_cascadeOverParent);
    EXPECT_EQ(RowTexts(logic), (std::vector<std::string>{".box", "p, .lead", "h1"}));
    EXPECT_EQ(logic.m_selection, 2);
    EXPECT_FALSE(logic.m_renameEnabled); // no class in "h1"

    logic.m_selection = 1;
    logic.OnSelectionChanged();
    EXPECT_TRUE(logic.m_removeEnabled && logic.m_editEnabled && logic.m_duplicateEnabled);
    EXPECT_TRUE(logic.m_renameEnabled); // ".lead" in the second selector
    EXPECT_EQ(S8(logic.m_descriptionLabel), "Rule definition:");
    EXPECT_NE(S8(logic.m_description).find("margin: 0"), std::string::npos);

    // Renaming the class shows the new selectors and keeps the row.
    std::string renamedFrom;
    services.renameClass = [&](StyleFolder* folder, const CString& selectorText) {
        renamedFrom = S8(selectorText);
        folder->RenameClassInSelectors(u"lead", u"intro");
        return IDOK;
    };
    Install();
    logic.OnRenameClass();
    EXPECT_EQ(renamedFrom, "p, .lead");
    EXPECT_EQ(RowTexts(logic), (std::vector<std::string>{".box", "p, .intro", "h1"}));
    EXPECT_EQ(logic.m_selection, 1);
}

TEST_F(StyleManagementDialogTest, RemovingRulesCommitsEachAndKeepsASensibleSelection)
{
    css::StyleFolderDocRoot* root = RootWithEmbedded(".a { } .b { } .c { }");
    StyleManagementDialogLogic logic(root, u"", false);
    logic.OnInitDialog();

    struct Step
    {
        int select;
        std::vector<std::string> rows;
        int selectionAfter;
    };
    const Step steps[] = {
        {2, {".a", ".b"}, 1}, // the last row: the new last row is selected
        {0, {".b"}, 0},       // the same index
        {0, {}, -1},          // the only row: nothing left to select
    };
    for (const Step& s : steps)
    {
        SCOPED_TRACE(s.select);
        logic.m_selection = s.select;
        logic.OnRemove();
        EXPECT_EQ(RowTexts(logic), s.rows);
        EXPECT_EQ(logic.m_selection, s.selectionAfter);
    }
    EXPECT_FALSE(logic.m_removeEnabled || logic.m_editEnabled || logic.m_duplicateEnabled);
    EXPECT_EQ(document.commits, (std::vector<int32_t>{250, 250, 250}));
    EXPECT_TRUE(messages.empty());
}

TEST_F(StyleManagementDialogTest, LockedSheetsAndLinksAreNotRemoved)
{
    // A STYLE element in a locked template region.
    css::StyleFolderDocRoot* root = RootWithEmbedded(".a { }");
    root->GetChild(0)->SetFlag(StyleFolder::kDetachedSheet, true);
    {
        StyleManagementDialogLogic logic(root, u".a", false);
        logic.OnInitDialog();
        logic.OnRemove();
        EXPECT_EQ(RowTexts(logic), (std::vector<std::string>{".a"}));
        // Its copy must go to the page, whose HEAD is closed here.
        logic.OnDuplicate();
        EXPECT_EQ(folderErrors, (std::vector<std::string>{"18 <style>"}));
    }
    ASSERT_EQ(messages.size(), 1u);
    EXPECT_EQ(messages[0], "This change is in a locked region of the page and cannot be made.");

    // A LINK element whose range the page refuses to change, then allows.
    css::StyleFolderDocRoot* page = MakeRoot(document);
    css::testing::FakeRun link = css::testing::LinkRun(Utf16ToUtf8(WriteSheet("l.css", ".l { }")));
    ASSERT_EQ(page->AddRunChild(&link, nullptr, false), 0);
    ASSERT_EQ(page->AddRunChild(&style, MakeSheet(".s { }"), false), 1);
    bool locked = true;
    services.isRunLocked = [&](css::IStyleFolderDocument*, css::IStyleFolderRun*) { return locked; };
    Install();
    StyleManagementDialogLogic logic(page, u"l.css", false);
    logic.OnInitDialog();
    logic.OnRemove();
    EXPECT_EQ(messages.size(), 2u);
    EXPECT_TRUE(document.removedRuns.empty());
    locked = false;
    logic.OnRemove();
    EXPECT_EQ(document.removedRuns, (std::vector<css::IStyleFolderRun*>{&link}));
}

TEST_F(StyleManagementDialogTest, AnExternalSheetIsSavedByDoneAndRevertedByCancel)
{
    const char* original = ".x { color: red }\n.y { color: blue }\n";
    css::StyleFolderDocRoot* root = MakeRoot(document);
    css::testing::FakeRun link = css::testing::LinkRun(Utf16ToUtf8(WriteSheet("ext.css", original)));
    ASSERT_EQ(root->AddRunChild(&link, nullptr, false), 0);
    StyleFolder* sheet = root->GetChild(0);

    {
        StyleManagementDialogLogic logic(sheet, u".x", false);
        logic.OnInitDialog();
        EXPECT_TRUE(logic.m_cancelVisible);
        EXPECT_EQ(S8(logic.m_title), "ext.css");
        logic.OnRemove();
        EXPECT_EQ(RowTexts(logic), (std::vector<std::string>{".y"}));
        EXPECT_EQ(ReadFile(dir / "ext.css"), original); // nothing written before Done
        logic.OnCancel();
        logic.FillList();
        EXPECT_EQ(RowTexts(logic), (std::vector<std::string>{".x", ".y"}));
    }
    {
        StyleManagementDialogLogic logic(sheet, u".x", false);
        logic.OnInitDialog();
        logic.OnRemove();
        EXPECT_TRUE(logic.OnDone());
        EXPECT_EQ(ReadFile(dir / "ext.css"), ".y { color: blue }\n");
    }
    EXPECT_TRUE(document.commits.empty());
}

TEST_F(StyleManagementDialogTest, DuplicateProposesAUniqueClassAndSelectsTheCopy)
{
    css::StyleFolderDocRoot* root = RootWithEmbedded(".box { color: red }");
    std::vector<std::string> asked;
    services.newRule = [&](const CString& title, const CString& declarations, const CString& name,
                           StyleFolder* target, css::RuleKey& key) {
        asked = {S8(title), S8(declarations), S8(name)};
        return css::CreateRuleInFolder(target, U16(S8(name)), U16(S8(declarations)), nullptr, -1, key);
    };
    Install();
    StyleManagementDialogLogic logic(root, u".box", false);
    logic.OnInitDialog();
    logic.OnDuplicate();
    EXPECT_EQ(asked, (std::vector<std::string>{"Duplicate CSS Rule", "color: red", ".boxCopy"}));
    EXPECT_EQ(RowTexts(logic), (std::vector<std::string>{".box", ".boxCopy"}));
    EXPECT_EQ(logic.m_selection, 1);
}

TEST_F(StyleManagementDialogTest, EditingARuleOpensTheRuleSheetWhichReportsChanges)
{
    css::StyleFolderDocRoot* root = RootWithEmbedded(".a { } .b { }");
    std::string edited;
    services.editRule = [&](const css::RuleKey& key, StyleManagementDialogLogic& dialog) {
        edited = Utf16ToUtf8(key.GetElement()->GetNormalizedText());
        dialog.OnRuleChanged();
        return IDOK;
    };
    Install();
    StyleManagementDialogLogic logic(root, u".b", true); // opens the editor at start
    logic.OnInitDialog();
    EXPECT_EQ(edited.substr(0, 2), ".b");
    EXPECT_TRUE(logic.GetChanged());
}

TEST_F(StyleManagementDialogTest, NewRulesGoToTheSheetThatTakesThemAndOpenForEditing)
{
    std::vector<StyleFolder*> targets;
    std::vector<std::string> titles;
    services.newRule = [&](const CString& title, const CString&, const CString&, StyleFolder* target,
                           css::RuleKey& key) {
        targets.push_back(target);
        titles.push_back(S8(title));
        return css::CreateRuleInFolder(
            target, u".fresh", targets.size() == 1 ? u"color: red" : u"color: blue", nullptr, -1, key);
    };
    std::vector<std::string> edited;
    services.editRule = [&](const css::RuleKey& key, StyleManagementDialogLogic&) {
        edited.push_back(Utf16ToUtf8(key.GetElement()->GetNormalizedText()));
        return IDOK;
    };
    Install();

    // A page with a link and a STYLE element: the rule goes to the STYLE element.
    css::StyleFolderDocRoot* root = MakeRoot(document);
    css::testing::FakeRun link = css::testing::LinkRun(Utf16ToUtf8(WriteSheet("ext.css", ".x { }")));
    ASSERT_EQ(root->AddRunChild(&link, nullptr, false), 0);
    ASSERT_EQ(root->AddRunChild(&style, MakeSheet(".s { }"), false), 1);
    {
        StyleManagementDialogLogic logic(root, u"", false);
        logic.OnInitDialog();
        logic.OnNewRule();
        ASSERT_EQ(targets.size(), 1u);
        EXPECT_EQ(targets[0], root->GetChild(1));
        EXPECT_EQ(titles[0], "New CSS Rule");
        EXPECT_TRUE(edited.empty()); // another sheet than the managed one, not open as a document
    }

    // The managed sheet itself: the new rule's row is selected and its rule sheet opens, also
    // when an older rule has the same selector.
    StyleManagementDialogLogic logic(root->GetChild(1), u"", false);
    logic.OnInitDialog();
    logic.OnNewRule();
    EXPECT_EQ(RowTexts(logic), (std::vector<std::string>{".s", ".fresh", ".fresh"}));
    ASSERT_EQ(edited.size(), 1u);
    EXPECT_NE(edited[0].find("blue"), std::string::npos) << edited[0];
}

TEST_F(StyleManagementDialogTest, AttachingASheetSelectsItsRow)
{
    css::StyleFolderDocRoot* root = MakeRoot(document);
    css::testing::FakeRun link = css::testing::LinkRun(Utf16ToUtf8(WriteSheet("ext.css", ".x { }")));
    WriteSheet("more.css", ".m { }");
    ASSERT_EQ(root->AddRunChild(&link, nullptr, false), 0);
    services.attachSheet = [](StyleFolder*, CString& url, bool& asImport, CString& media) {
        url = u"more.css";
        asImport = true;
        media.Empty();
        return IDOK;
    };
    Install();
    StyleManagementDialogLogic logic(root->GetChild(0), u"", false);
    logic.OnInitDialog();
    logic.OnAttach();
    EXPECT_EQ(RowTexts(logic), (std::vector<std::string>{"more.css", ".x"}));
    EXPECT_EQ(logic.m_selection, 0);
    EXPECT_TRUE(logic.m_removeEnabled);
    EXPECT_TRUE(logic.OnDone());
    EXPECT_NE(ReadFile(dir / "ext.css").find("@import"), std::string::npos);
}

class StyleManagementDialogWindowTest : public StyleManagementDialogTest
{
protected:
    void SetUp() override
    {
        StyleManagementDialogTest::SetUp();
        zv::ui::setResourceFolder(ZV_SOURCE_DIR "/resources");
        zv::ui::setMessageBoxTestMode(true);
    }
    void TearDown() override
    {
        zv::ui::setMessageBoxTestMode(false);
        StyleManagementDialogTest::TearDown();
    }
};

TEST_F(StyleManagementDialogWindowTest, ShowsTheRulesAndRemovesTheSelectedOne)
{
    css::StyleFolderDocRoot* root = RootWithEmbedded(".a { color: red } .b { margin: 0 }");
    StyleManagementDialog dlg(nullptr, root);
    std::vector<std::string> shown;
    bool removeEnabledBefore = true, removeEnabledAfter = false;
    std::string description;
    const INT_PTR result = uitest::RunScripted(dlg, [&] {
        auto* list = static_cast<CListBox*>(dlg.GetDlgItem(StyleManagementDialogLogic::kListId));
        CString text;
        for (int i = 0; i < list->GetCount(); ++i)
        {
            list->GetText(i, text);
            shown.push_back(S8(text));
        }
        removeEnabledBefore = dlg.GetDlgItem(StyleManagementDialogLogic::kRemoveButtonId)->IsWindowEnabled();
        list->SetCurSel(0);
        dlg.SendMessage(WM_COMMAND, MAKEWPARAM(StyleManagementDialogLogic::kListId, LBN_SELCHANGE),
                        reinterpret_cast<LPARAM>(list->m_hWnd));
        removeEnabledAfter = dlg.GetDlgItem(StyleManagementDialogLogic::kRemoveButtonId)->IsWindowEnabled();
        dlg.GetDlgItemText(StyleManagementDialogLogic::kDescriptionId, text);
        description = S8(text);
        uitest::SavePicture(dlg, "style-management-dialog.png");
        dlg.SendDlgItemMessage(StyleManagementDialogLogic::kRemoveButtonId, BM_CLICK);
        shown.push_back(std::to_string(list->GetCount()));
        dlg.SendDlgItemMessage(IDOK, BM_CLICK);
    });
    EXPECT_EQ(result, IDOK);
    EXPECT_EQ(shown, (std::vector<std::string>{".a", ".b", "1"}));
    EXPECT_FALSE(removeEnabledBefore);
    EXPECT_TRUE(removeEnabledAfter);
    EXPECT_NE(description.find("color: red"), std::string::npos);
    EXPECT_EQ(document.commits, (std::vector<int32_t>{250}));
}

TEST_F(StyleManagementDialogWindowTest, NothingIsShownWithoutAFolderOrAnOpenableSheet)
{
    StyleManagementDialog none(nullptr, nullptr);
    EXPECT_EQ(none.DoModal(), IDCANCEL);

    services.openWindowWhenEditingExternal = [] { return true; };
    services.openSheetDocument = [](StyleFolder*) { return false; };
    Install();
    StyleManagementDialog dlg(nullptr, RootWithEmbedded(".a { }"));
    EXPECT_EQ(dlg.DoModal(), IDCANCEL);
}

} // namespace
