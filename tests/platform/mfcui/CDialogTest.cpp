#include "mfc/ui/CDialog.h"
#include "mfc/ui/CControls.h"
#include "mfc/ui/CDataExchange.h"
#include "mfc/ui/DialogTemplate.h"
#include "mfc/ui/MessageBox.h"

#include <QDir>
#include <QImage>
#include <QTest>
#include <QTimer>
#include <QTreeWidget>
#include <functional>
#include <gtest/gtest.h>

namespace
{
constexpr UINT IDD_SAMPLE = 900;

class SampleDialog : public CDialog
{
public:
    explicit SampleDialog(UINT id = IDD_SAMPLE) : CDialog(id) {}

    CString m_name{u"Zelvane"};
    int m_count = 5;
    int m_wrap = 1;
    int m_align = 2;
    int m_encoding = 1;
    // Runs inside the modal loop once the dialog is up.
    std::function<void(SampleDialog&)> m_script;

    void DoDataExchange(CDataExchange* pDX) override
    {
        DDX_Text(pDX, 1001, m_name);
        DDV_MaxChars(pDX, m_name, 20);
        DDX_Text(pDX, 1002, m_count);
        DDV_MinMaxInt(pDX, m_count, 0, 100);
        DDX_Check(pDX, 1003, m_wrap);
        DDX_Radio(pDX, 1004, m_align);
        DDX_CBIndex(pDX, 1007, m_encoding);
    }

    BOOL OnInitDialog() override
    {
        CDialog::OnInitDialog();
        if (m_script)
            QTimer::singleShot(0, GetWidget(), [this] { m_script(*this); });
        return TRUE;
    }

    CString itemText(int id)
    {
        CString s;
        GetDlgItemText(id, s);
        return s;
    }
    void pressOK() { SendDlgItemMessage(IDOK, BM_CLICK); }
};

class CDialogTest : public ::testing::Test
{
protected:
    void SetUp() override
    {
        zv::ui::setResourceFolder(ZV_FIXTURES_DIR "/platform/mfcui");
        zv::ui::setMessageBoxTestMode(true);
        zv::ui::clearShownMessageBoxes();
    }
    void TearDown() override
    {
        zv::ui::setMessageBoxTestMode(false);
        zv::ui::setResourceFolder(ZV_SOURCE_DIR "/resources");
    }
};

TEST_F(CDialogTest, ExchangesDataBothWays)
{
    SampleDialog dlg;
    CString loadedName;
    int loadedRadio = 0, loadedCombo = -1;
    UINT loadedCheck = 0;
    dlg.m_script = [&](SampleDialog& d) {
        loadedName = d.itemText(1001);
        loadedCheck = d.IsDlgButtonChecked(1003);
        loadedRadio = d.GetCheckedRadioButton(1004, 1006);
        loadedCombo = static_cast<int>(d.SendDlgItemMessage(1007, CB_GETCURSEL));
        // Save a picture of the dialog for review.
        const QString dir = QString::fromLocal8Bit(qgetenv("ZV_TEST_TMP"));
        if (!dir.isEmpty() && QDir().mkpath(dir))
            d.GetWidget()->grab().save(dir + QStringLiteral("/sample-dialog.png"));
        d.SetDlgItemText(1001, u"Site");
        d.SetDlgItemText(1002, u" 42 ");
        d.SendDlgItemMessage(1003, BM_CLICK);
        d.SendDlgItemMessage(1004, BM_CLICK);
        d.SendDlgItemMessage(1007, CB_SETCURSEL, 2);
        d.pressOK();
    };
    EXPECT_EQ(dlg.DoModal(), IDOK);
    EXPECT_EQ(loadedName, CString(u"Zelvane"));
    EXPECT_EQ(loadedCheck, static_cast<UINT>(BST_CHECKED));
    EXPECT_EQ(loadedRadio, 1006);
    EXPECT_EQ(loadedCombo, 1);
    EXPECT_EQ(dlg.m_name, CString(u"Site"));
    EXPECT_EQ(dlg.m_count, 42);
    EXPECT_EQ(dlg.m_wrap, 0);
    EXPECT_EQ(dlg.m_align, 0); // the click on the first radio unchecked the third
    EXPECT_EQ(dlg.m_encoding, 2);
    EXPECT_TRUE(zv::ui::shownMessageBoxes().empty());
    EXPECT_EQ(dlg.m_hWnd, nullptr);
}

TEST_F(CDialogTest, ValidationRefusesBadInputAndKeepsTheDialogOpen)
{
    struct Case
    {
        const char* name;
        int field;
        const char16_t* input;
        const char16_t* message;
    };
    const Case cases[] = {
        {"not a number", 1002, u"abc", u"Please enter an integer."},
        {"above the range", 1002, u"500", u"Please enter an integer between 0 and 100."},
        {"below the range", 1002, u"-1", u"Please enter an integer between 0 and 100."},
        {"overflowing", 1002, u"99999999999", u"Please enter an integer."},
        {"too long", 1001, u"a name longer than twenty", u"Enter no more than 20 characters."},
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.name);
        zv::ui::clearShownMessageBoxes();
        SampleDialog dlg;
        bool stillOpen = false;
        dlg.m_script = [&](SampleDialog& d) {
            d.SetDlgItemText(c.field, c.input);
            d.pressOK();
            stillOpen = ::IsWindow(d.m_hWnd) && d.GetWidget()->isVisible();
            d.SetDlgItemText(c.field, c.field == 1002 ? u"50" : u"short");
            d.pressOK();
        };
        EXPECT_EQ(dlg.DoModal(), IDOK);
        EXPECT_TRUE(stillOpen);
        ASSERT_EQ(zv::ui::shownMessageBoxes().size(), 1u);
        EXPECT_EQ(zv::ui::shownMessageBoxes()[0].text, std::u16string(c.message));
        if (c.field == 1002)
            EXPECT_EQ(dlg.m_count, 50);
        else
            EXPECT_EQ(dlg.m_name, CString(u"short"));
    }
}

TEST_F(CDialogTest, EscapeCancelsWithoutTakingValues)
{
    SampleDialog dlg;
    dlg.m_script = [](SampleDialog& d) {
        d.SetDlgItemText(1002, u"77");
        QTest::keyClick(d.GetWidget(), Qt::Key_Escape);
    };
    EXPECT_EQ(dlg.DoModal(), IDCANCEL);
    EXPECT_EQ(dlg.m_count, 5);
}

TEST_F(CDialogTest, TemplatesThatCannotBeLoadedFailDoModal)
{
    struct Case
    {
        const char* name;
        UINT id;
    };
    const Case cases[] = {{"missing", 999}, {"malformed XML", 901}, {"unknown control class", 902}};
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.name);
        SampleDialog dlg(c.id);
        EXPECT_EQ(dlg.DoModal(), -1);
        EXPECT_EQ(dlg.m_hWnd, nullptr);
    }
    CDialog byPath(u"../en_US/dialogs/900");
    EXPECT_EQ(byPath.DoModal(), -1);
}

TEST_F(CDialogTest, ControlsFromTheTemplateHaveTheirClassesAndIds)
{
    SampleDialog dlg;
    ASSERT_TRUE(dlg.Create(IDD_SAMPLE));
    struct Case
    {
        int id;
        const char* runtimeClass;
    };
    const Case cases[] = {{1001, "CEdit"}, {1003, "CButton"}, {1007, "CComboBox"}, {IDOK, "CButton"}};
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.id);
        CWnd* item = dlg.GetDlgItem(c.id);
        ASSERT_NE(item, nullptr);
        EXPECT_STREQ(item->GetRuntimeClass()->m_lpszClassName, c.runtimeClass);
        EXPECT_EQ(item->GetDlgCtrlID(), c.id);
        EXPECT_EQ(item->GetParent(), &dlg);
    }
    CString title;
    dlg.GetWindowText(title);
    EXPECT_EQ(title, CString(u"Sample"));
    dlg.DestroyWindow();
}

TEST_F(CDialogTest, TemplateStyleNamesReachTheControls)
{
    CDialog dlg(903);
    ASSERT_TRUE(dlg.Create(903));
    struct Case
    {
        int id;
        DWORD style;
    };
    const Case cases[] = {
        {1101, LVS_REPORT | LVS_SINGLESEL | LVS_SHOWSELALWAYS | LVS_NOCOLUMNHEADER | WS_TABSTOP},
        {1102, UDS_WRAP | UDS_SETBUDDYINT | UDS_ALIGNRIGHT | UDS_ARROWKEYS | UDS_HORZ | UDS_NOTHOUSANDS},
        {1103, ES_UPPERCASE | ES_AUTOVSCROLL | ES_NOHIDESEL | WS_CLIPSIBLINGS | WS_CLIPCHILDREN},
        {1104, SS_NOTIFY},
        {1105, BS_OWNERDRAW},
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.id);
        CWnd* item = dlg.GetDlgItem(c.id);
        ASSERT_NE(item, nullptr);
        EXPECT_EQ(item->GetStyle() & c.style, c.style);
    }
    // The list view honours what the names asked for.
    auto* list = qobject_cast<QTreeWidget*>(dlg.GetDlgItem(1101)->GetWidget());
    ASSERT_NE(list, nullptr);
    EXPECT_TRUE(list->isHeaderHidden());
    EXPECT_EQ(list->selectionMode(), QAbstractItemView::SingleSelection);
    dlg.DestroyWindow();
}
} // namespace
