#include "cssui/StyleLocationDialog.h"

#include "../css/StyleFolderTestSupport.h"
#include "../foundationui/DialogTestSupport.h"
#include "foundation/LocalizedFormat.h"
#include "foundation/LocalizedText.h"

#include <string>
#include <vector>

namespace
{
using css::StyleFolder;
using css::testing::FixtureURL;
using css::testing::U16;

std::string S8(const CString& text)
{
    return Utf16ToUtf8(std::u16string_view(text.GetString(), static_cast<size_t>(text.GetLength())));
}

// A page in the fixtures folder; its base URL is that folder, or none for an unsaved page.
class PageDocument : public css::testing::FakeDocument
{
public:
    std::u16string GetBaseURL() const override
    {
        return unsaved ? std::u16string() : u"file://" + U16(css::testing::FoldersDir());
    }
    bool unsaved = false;
};

struct BrowseCall
{
    int kind;
    std::string start;
};

class StyleLocationDialogTest : public css::testing::StyleFolderFixture
{
protected:
    void SetUp() override
    {
        SetLocalizedResourceFolder(CString::FromUtf8(std::string(ZV_SOURCE_DIR) + "/resources/en_US"));
        SetMessageBoxPresenter([this](const MessageBoxRequest& request) {
            messages.push_back(S8(request.text));
            return IDOK;
        });
        StyleLocationDialogServices services;
        services.browseForURL = [this](int kind, const CString&, const CString&, const CString& start,
                                       CString& chosen) {
            browseCalls.push_back({kind, S8(start)});
            chosen = browseAnswer;
            return browseResult;
        };
        SetStyleLocationDialogServices(services);
    }
    void TearDown() override
    {
        SetStyleLocationDialogServices({});
        SetMessageBoxPresenter({});
        StyleFolderFixture::TearDown();
    }

    // A page that links shared.css (which imports imported.css), has a STYLE element, a
    // remote sheet and a built-in one.
    css::StyleFolderDocRoot* MakeFullRoot()
    {
        css::StyleFolderDocRoot* root = MakeRoot(document);
        EXPECT_GE(root->AddRunChild(&link, nullptr, false), 0);
        EXPECT_GE(root->AddRunChild(&style, MakeSheet(".inline { color: red }"), false), 0);
        root->AddSheetByURL(u"http://example.invalid/remote.css", 0);
        root->AddSheetByURL(u"lxres://user_interface_refinfo.css", 3);
        return root;
    }

    PageDocument document;
    css::testing::FakeRun link = css::testing::LinkRun(Utf16ToUtf8(FixtureURL("shared.css")));
    css::testing::FakeRun style{css::kStyleTagId, {}};
    std::vector<std::string> messages;
    std::vector<BrowseCall> browseCalls;
    CString browseAnswer;
    int browseResult = 0;
};

TEST_F(StyleLocationDialogTest, ListsTheLocalSheetFilesDepthFirstAndOffersTheFirst)
{
    StyleLocationDialogLogic logic(&document, MakeFullRoot());
    ASSERT_TRUE(logic.CanShow());
    logic.OnInitDialog();

    std::vector<std::string> listed;
    for (const auto& entry : logic.m_entries)
        listed.push_back(S8(entry.text));
    EXPECT_EQ(listed, (std::vector<std::string>{"shared.css", "imported.css"}));
    EXPECT_EQ(logic.GetEntryCount(), 2);
    EXPECT_EQ(logic.m_selection, 0);
    EXPECT_TRUE(logic.m_existingChecked);
    EXPECT_FALSE(logic.GetDocumentIsStyleSheet());
    // A "file:/" URL is handed back as it stands, not as a path.
    EXPECT_EQ(S8(logic.GetLocation()), Utf16ToUtf8(FixtureURL("shared.css")));
    EXPECT_TRUE(logic.m_okEnabled);
    EXPECT_TRUE(logic.m_browseEnabled);
    EXPECT_TRUE(logic.m_comboEnabled);
    EXPECT_TRUE(logic.m_newFileEnabled);

    logic.m_selection = 1;
    logic.OnLocationSelected();
    EXPECT_EQ(S8(logic.GetLocation()), Utf16ToUtf8(FixtureURL("imported.css")));
    EXPECT_TRUE(logic.OnOK());
    EXPECT_FALSE(logic.GetNewFileChosen());
}

TEST_F(StyleLocationDialogTest, AFileURLWithoutASlashGivesItsLocalPath)
{
    css::StyleFolderExternal* folder = css::StyleFolderExternal::Create(u"file:rel.css", nullptr, nullptr, 0);
    {
        StyleLocationDialogLogic logic(&document, MakeRoot(document));
        logic.OnInitDialog();
        logic.m_entries.push_back({u"rel.css", folder});
        logic.m_selection = 0;
        logic.OnLocationSelected();
        EXPECT_EQ(S8(logic.GetLocation()), "rel.css");
        // Typed text other than the entry's wins over the entry.
        logic.m_comboText = u"typed.css";
        logic.ReadSelection();
        EXPECT_EQ(S8(logic.GetLocation()), "typed.css");
    }
    folder->Release();
}

TEST_F(StyleLocationDialogTest, OKNeedsALocationWhileAnExistingSheetIsChosen)
{
    StyleLocationDialogLogic logic(&document, MakeRoot(document));
    logic.OnInitDialog();
    EXPECT_TRUE(logic.m_entries.empty());
    EXPECT_FALSE(logic.m_okEnabled);

    logic.m_comboText = u"  more.css ";
    logic.OnLocationEdited();
    EXPECT_EQ(S8(logic.GetLocation()), "more.css");
    EXPECT_TRUE(logic.m_okEnabled);

    logic.m_comboText = u"";
    logic.OnLocationEdited();
    EXPECT_FALSE(logic.m_okEnabled);
    // A new file needs no typed location; browsing and the list wait meanwhile.
    logic.m_existingChecked = false;
    logic.m_newFileChecked = true;
    logic.OnNewFileClicked();
    EXPECT_TRUE(logic.m_okEnabled);
    EXPECT_FALSE(logic.m_browseEnabled);
    EXPECT_FALSE(logic.m_comboEnabled);
}

TEST_F(StyleLocationDialogTest, RefusesLocationsItCannotUse)
{
    struct Case
    {
        const char* name;
        bool unsaved;
        const char16_t* typed;
        bool closes;
        const char* message; // part of the message shown, or null for none
    };
    const Case cases[] = {
        {"a hash in the name", false, u"a#b.css", false, "a#b.css"},
        {"relative to an unsaved page", true, u"sheets/a.css", false, "not been saved"},
        {"site-root relative for an unsaved page", true, u"/sheets/a.css", true, nullptr},
        {"a full URL for an unsaved page", true, u"file:///tmp/a.css", true, nullptr},
        {"relative to a saved page", false, u"sheets/a.css", true, nullptr},
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.name);
        messages.clear();
        document.unsaved = c.unsaved;
        StyleLocationDialogLogic logic(&document, MakeRoot(document));
        logic.OnInitDialog();
        logic.m_comboText = c.typed;
        logic.OnLocationEdited();
        EXPECT_EQ(logic.OnOK(), c.closes);
        if (c.message)
        {
            ASSERT_EQ(messages.size(), 1u);
            EXPECT_NE(messages[0].find(c.message), std::string::npos) << messages[0];
        }
        else
            EXPECT_TRUE(messages.empty());
    }
}

TEST_F(StyleLocationDialogTest, ANewFileComesFromTheChooserAndCancellingKeepsTheDialogOpen)
{
    StyleLocationDialogLogic logic(&document, MakeFullRoot());
    logic.OnInitDialog();
    logic.m_existingChecked = false;
    logic.m_newFileChecked = true;

    browseResult = 0;
    EXPECT_FALSE(logic.OnOK());
    ASSERT_EQ(browseCalls.size(), 1u);
    EXPECT_EQ(browseCalls[0].kind, StyleLocationDialogLogic::kNewSheetKind);
    EXPECT_EQ(browseCalls[0].start, "");

    // Given up for an existing sheet: the result must not claim a new file.
    logic.m_existingChecked = true;
    logic.m_newFileChecked = false;
    EXPECT_TRUE(logic.OnOK());
    EXPECT_FALSE(logic.GetNewFileChosen());

    logic.m_existingChecked = false;
    logic.m_newFileChecked = true;
    browseResult = 1;
    browseAnswer = u"/site/css/new.css";
    EXPECT_TRUE(logic.OnOK());
    EXPECT_TRUE(logic.GetNewFileChosen());
    EXPECT_EQ(S8(logic.GetLocation()), "/site/css/new.css");
}

TEST_F(StyleLocationDialogTest, BrowseStartsFromTheTypedSheetAsALocalPath)
{
    StyleLocationDialogLogic logic(&document, MakeRoot(document));
    logic.OnInitDialog();
    logic.m_comboText = u"imported.css";
    browseResult = 0;
    logic.OnBrowse();
    ASSERT_EQ(browseCalls.size(), 1u);
    EXPECT_EQ(browseCalls[0].kind, StyleLocationDialogLogic::kExistingSheetKind);
    EXPECT_EQ(browseCalls[0].start, css::testing::FoldersDir() + "imported.css");
    EXPECT_EQ(S8(logic.m_comboText), "imported.css"); // nothing chosen, nothing changed

    browseResult = 1;
    browseAnswer = u"other.css";
    logic.OnBrowse();
    EXPECT_EQ(S8(logic.m_comboText), "other.css");
    EXPECT_EQ(S8(logic.GetLocation()), "other.css");
    EXPECT_TRUE(logic.m_okEnabled);
}

class StyleLocationDialogWindowTest : public StyleLocationDialogTest
{
protected:
    void SetUp() override
    {
        StyleLocationDialogTest::SetUp();
        zv::ui::setResourceFolder(ZV_SOURCE_DIR "/resources");
        zv::ui::setMessageBoxTestMode(true);
    }
    void TearDown() override
    {
        zv::ui::setMessageBoxTestMode(false);
        StyleLocationDialogTest::TearDown();
    }
};

TEST_F(StyleLocationDialogWindowTest, ShowsTheSheetsAndClosesWithTheTypedLocation)
{
    StyleLocationDialog dlg(nullptr, &document, MakeFullRoot());
    std::vector<std::string> shown;
    bool okAfterClearing = true;
    const INT_PTR result = uitest::RunScripted(dlg, [&] {
        auto* combo = static_cast<CComboBox*>(dlg.GetDlgItem(StyleLocationDialogLogic::kLocationComboId));
        CString text;
        for (int i = 0; i < combo->GetCount(); ++i)
        {
            combo->GetLBText(i, text);
            shown.push_back(S8(text));
        }
        auto edited = [&](const char16_t* typed) {
            combo->SetWindowText(typed);
            dlg.SendMessage(WM_COMMAND,
                            MAKEWPARAM(StyleLocationDialogLogic::kLocationComboId, CBN_EDITCHANGE),
                            reinterpret_cast<LPARAM>(combo->m_hWnd));
        };
        edited(u"");
        okAfterClearing = dlg.GetDlgItem(IDOK)->IsWindowEnabled() != FALSE;
        edited(u"/site/typed.css");
        uitest::SavePicture(dlg, "style-location-dialog.png");
        dlg.SendDlgItemMessage(IDOK, BM_CLICK);
    });
    EXPECT_EQ(result, IDOK);
    EXPECT_EQ(shown, (std::vector<std::string>{"shared.css", "imported.css"}));
    EXPECT_FALSE(okAfterClearing);
    EXPECT_EQ(S8(dlg.GetLocation()), "/site/typed.css");
    EXPECT_FALSE(dlg.GetNewFileChosen());
}

TEST_F(StyleLocationDialogWindowTest, WithoutARootFolderNothingIsShown)
{
    StyleLocationDialog dlg(nullptr, &document, nullptr);
    EXPECT_EQ(dlg.DoModal(), IDCANCEL);
    StyleLocationDialog noDocument(nullptr, nullptr, MakeRoot(document));
    EXPECT_EQ(noDocument.DoModal(), IDCANCEL);
}

} // namespace
