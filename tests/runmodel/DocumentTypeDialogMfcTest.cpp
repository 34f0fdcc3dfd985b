#include "DocTypeTestSupport.h"

#include "runmodel/DocTypeContext.h"
#include "runmodel/DocumentTypeDialogMfc.h"

using namespace zvtest;

class DocumentTypeDialogTest : public DocTypeTest
{
protected:
    void SetUp() override
    {
        DocTypeTest::SetUp();
        UseProjectConfiguration();
        LoadDocumentTypes();
        context.documentType = FindDocumentTypeInfo(u"PHP_MySQL");
        DocumentTypeDialogServices s;
        s.activeDocument = [this] { return hasDocument ? Doc() : nullptr; };
        s.documentContext = [this](IKernoDoc*) { return &context; };
        s.setDocumentType = [this](IKernoDoc*, BlankDocumentProfile* type, int kind, bool) {
            context.documentType = type;
            context.SetLanguageKind(kind);
        };
        s.documentPath = [this](IKernoDoc*) { return path; };
        s.renameDocument = [this](IKernoDoc*, const CString&, const CString& to) { path = to; };
        s.logUsage = [this](const CString&, const CString& e) { events.push_back(S8(e)); };
        SetDocumentTypeDialogServices(s);
    }
    void TearDown() override
    {
        SetDocumentTypeDialogServices({});
        DocTypeTest::TearDown();
    }
    static IKernoDoc* Doc()
    {
        static int token;
        return reinterpret_cast<IKernoDoc*>(&token);
    }
    std::string Choose(const char16_t* initialId, const char16_t* title)
    {
        DocumentTypeDialogMfc dialog(1, initialId);
        ChooserListModel list;
        dialog.OnInitDialog(&list);
        for (int i = 0; i < list.GetCount(); ++i)
            if (list.GetText(i) == title)
                list.SetCurSel(i);
        dialog.OnSelectionChanged();
        dialog.OnOK();
        return S8(path);
    }

    DocTypeContext context;
    CString path = u"/site/shop/cart.php";
    bool hasDocument = true;
    std::vector<std::string> events;
};

TEST_F(DocumentTypeDialogTest, ListsServerTypesAndPreselectsTheInitialOne)
{
    struct Case
    {
        const char16_t* initialId;
        const char* chosen;
    } cases[] = {{u"", "PHP"}, {u"ASP-VB", "ASP VBScript"}, {u"JSP", "PHP"}, {u"Nope", "PHP"}};
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.chosen);
        DocumentTypeDialogMfc dialog(1, c.initialId);
        ChooserListModel list;
        dialog.OnInitDialog(&list);
        EXPECT_EQ(list.GetCount(), 3); // PHP, PHP Template, ASP VBScript: XSLT and retired types left out
        EXPECT_EQ(S8(dialog.GetChosenTitle()), c.chosen);
        EXPECT_EQ(S8(list.GetText(list.GetCurSel())), c.chosen);
    }
    DocumentTypeDialogMfc noList(1, u"");
    noList.OnInitDialog(nullptr);
    EXPECT_EQ(S8(noList.GetChosenTitle()), "");
}

TEST_F(DocumentTypeDialogTest, OkGivesTheDocumentTheTypeAndItsExtension)
{
    EXPECT_EQ(Choose(u"PHP_MySQL", u"ASP VBScript"), "/site/shop/cart.asp");
    EXPECT_EQ(S8(context.documentType->id), "ASP-VB");
    EXPECT_EQ(context.languageKind, 0);
    EXPECT_EQ(events, std::vector<std::string>{"DocumentType Dialog ClickOK"});

    EXPECT_EQ(Choose(u"ASP-VB", u"ASP VBScript"), "/site/shop/cart.asp"); // same type: nothing changes
    path = u"/site/v1.2/README";
    EXPECT_EQ(Choose(u"ASP-VB", u"PHP"), "/site/v1.2/README.php");
    hasDocument = false;
    EXPECT_EQ(Choose(u"PHP_MySQL", u"ASP VBScript"), "/site/v1.2/README.php");
}

TEST(DocumentTypeDialogPaths, DefaultExtension)
{
    EXPECT_EQ(PathWithDefaultExtension(u"/a/b.htm", u".php"), u"/a/b.php");
    EXPECT_EQ(PathWithDefaultExtension(u"/a.d/b", u".php"), u"/a.d/b.php");
    EXPECT_EQ(PathWithDefaultExtension(u"/a/b.tar.gz", u".php"), u"/a/b.tar.php");
}
