#include "foundationui/DoctypeChooserControls.h"

#include "../runmodel/DocTypeTestSupport.h"
#include "DialogTestSupport.h"
#include "mfc/ui/CDataExchange.h"

#include <string>
#include <vector>

namespace
{
using DocumentTypeDeclarations::ComboBox;
using zvtest::S8;

// A host dialog of the chooser, as the new-page dialogs are.
class HostDialog : public CDialog
{
public:
    explicit HostDialog(const BlankDocumentProfile* type) : CDialog(950u), m_type(type) {}

    BOOL OnInitDialog() override
    {
        CDialog::OnInitDialog();
        m_chooser.Fill(m_type, ComboBox::kTypeProfiles, nullptr);
        return TRUE;
    }
    void DoDataExchange(CDataExchange* pDX) override
    {
        m_controls.DoDataExchange(pDX);
        if (pDX->m_bSaveAndValidate)
            m_chosen = m_chooser.GetSelectedProfile(false);
    }

    ComboBox m_chooser;
    DoctypeChooserControls m_controls{m_chooser};
    DeclarationProfileRef m_chosen;

private:
    const BlankDocumentProfile* m_type;
};

class DoctypeChooserControlsTest : public zvtest::DocTypeTest
{
protected:
    void SetUp() override
    {
        DocTypeTest::SetUp();
        zv::ui::setResourceFolder(ZV_FIXTURES_DIR "/foundationui");
        UseProjectConfiguration();
        LoadDocumentTypes();
    }
    void TearDown() override
    {
        zv::ui::setResourceFolder(ZV_SOURCE_DIR "/resources");
        DocTypeTest::TearDown();
    }
};

TEST_F(DoctypeChooserControlsTest, FillsTheHostsControlsAndReportsTheUsersChoice)
{
    struct Case
    {
        const char* name;
        const char* typeId;
        bool enabled;
        int count;
        const char* chosen; // "" for none
    };
    const Case cases[] = {
        {"page type", "HTML", true, 6, "HTML 4.01 Transitional"},
        {"type without DOCTYPE", "XML", false, 0, ""},
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.name);
        HostDialog dlg(FindDocumentTypeInfo(CString::FromUtf8(c.typeId)));
        bool listEnabled = !c.enabled, labelEnabled = !c.enabled;
        int count = -1;
        const INT_PTR result = uitest::RunScripted(dlg, [&] {
            auto* list = static_cast<CComboBox*>(dlg.GetDlgItem(ComboBox::kListControlId));
            listEnabled = list->IsWindowEnabled() != FALSE;
            labelEnabled = dlg.GetDlgItem(ComboBox::kLabelControlId)->IsWindowEnabled() != FALSE;
            count = list->GetCount();
            if (c.enabled)
            {
                list->SetCurSel(list->FindStringExact(-1, u"HTML 4.01 Transitional"));
                uitest::SavePicture(dlg, "doctype-chooser-host.png");
            }
            dlg.SendDlgItemMessage(IDOK, BM_CLICK);
        });
        EXPECT_EQ(result, IDOK);
        EXPECT_EQ(listEnabled, c.enabled);
        EXPECT_EQ(labelEnabled, c.enabled);
        EXPECT_EQ(count, c.count);
        EXPECT_EQ(dlg.m_chosen ? S8(dlg.m_chosen->title) : std::string(), c.chosen);
    }
}
} // namespace
