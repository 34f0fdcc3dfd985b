#include "foundationui/DocumentTypeDialog.h"

#include "../runmodel/DocTypeTestSupport.h"
#include "DialogTestSupport.h"
#include "runmodel/DocTypeContext.h"

#include <string>
#include <vector>

namespace
{
using zvtest::S8;

class DocumentTypeDialogWindowTest : public zvtest::DocTypeTest
{
protected:
    void SetUp() override
    {
        DocTypeTest::SetUp();
        zv::ui::setResourceFolder(ZV_SOURCE_DIR "/resources");
        zv::ui::setMessageBoxTestMode(true);
        UseProjectConfiguration();
        LoadDocumentTypes();
        context.documentType = FindDocumentTypeInfo(u"PHP_MySQL");
        DocumentTypeDialogServices s;
        s.activeDocument = [] {
            static int token;
            return reinterpret_cast<IKernoDoc*>(&token);
        };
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
        zv::ui::setMessageBoxTestMode(false);
        SetDocumentTypeDialogServices({});
        DocTypeTest::TearDown();
    }

    DocTypeContext context;
    CString path = u"/site/shop/cart.php";
    std::vector<std::string> events;
};

TEST_F(DocumentTypeDialogWindowTest, ShowsTheTypesAndChangesTheDocumentOnOKOnly)
{
    struct Case
    {
        const char* name;
        const char16_t* choose;
        int button;
        const char* path;
        size_t events;
    };
    const Case cases[] = {
        {"OK with another type", u"ASP VBScript", IDOK, "/site/shop/cart.asp", 1},
        {"cancel", u"ASP VBScript", IDCANCEL, "/site/shop/cart.php", 0},
        {"OK with the same type", u"PHP", IDOK, "/site/shop/cart.php", 1},
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.name);
        path = u"/site/shop/cart.php";
        events.clear();
        context.documentType = FindDocumentTypeInfo(u"PHP_MySQL");
        DocumentTypeDialog dlg(nullptr, 1, u"PHP_MySQL");
        std::vector<std::string> shown;
        std::string initiallySelected;
        const INT_PTR result = uitest::RunScripted(dlg, [&] {
            auto* list = static_cast<CComboBox*>(dlg.GetDlgItem(DocumentTypeDialogMfc::kListControlId));
            CString text;
            for (int i = 0; i < list->GetCount(); ++i)
            {
                list->GetLBText(i, text);
                shown.push_back(S8(text));
            }
            list->GetLBText(list->GetCurSel(), text);
            initiallySelected = S8(text);
            list->SetCurSel(list->FindStringExact(-1, c.choose));
            // A program's own selection is not reported; the user's is.
            dlg.SendMessage(WM_COMMAND, MAKEWPARAM(DocumentTypeDialogMfc::kListControlId, CBN_SELCHANGE),
                            reinterpret_cast<LPARAM>(list->m_hWnd));
            if (c.button == IDOK)
                uitest::SavePicture(dlg, "document-type-dialog.png");
            dlg.SendDlgItemMessage(c.button, BM_CLICK);
        });
        EXPECT_EQ(result, c.button);
        EXPECT_EQ(shown, (std::vector<std::string>{"PHP", "PHP Template", "ASP VBScript"}));
        EXPECT_EQ(initiallySelected, "PHP");
        EXPECT_EQ(S8(dlg.GetChosenTitle()), S8(c.choose));
        EXPECT_EQ(S8(path), c.path);
        EXPECT_EQ(events.size(), c.events);
    }
}
} // namespace
