#include "cssui/StyleLocationDialog.h"

#include "css/StyleLookupTable.h"

namespace
{
constexpr int kHelpButtonId = 57670;

css::StyleFolder* RootOf(css::StyleLookupTable* table)
{
    return table ? table->GetStyleFolder(true) : nullptr;
}
} // namespace

BEGIN_MESSAGE_MAP(StyleLocationDialog, CDialog)
ON_BN_CLICKED(kHelpButtonId, OnHelp)
ON_BN_CLICKED(StyleLocationDialogLogic::kExistingRadioId, OnExistingClicked)
ON_BN_CLICKED(StyleLocationDialogLogic::kNewFileRadioId, OnNewFileClicked)
ON_BN_CLICKED(StyleLocationDialogLogic::kBrowseButtonId, OnBrowse)
ON_CBN_EDITCHANGE(StyleLocationDialogLogic::kLocationComboId, OnLocationEdited)
ON_CBN_SELCHANGE(StyleLocationDialogLogic::kLocationComboId, OnLocationSelected)
END_MESSAGE_MAP()

StyleLocationDialog::StyleLocationDialog(UINT templateId, CWnd* parent, const CString& title,
                                         css::IStyleFolderDocument* document, css::StyleFolder* root)
    : CDialog(templateId, parent), m_logic(document, root), m_title(title)
{
    m_nIDHelp = StyleLocationDialogLogic::kHelpTopic;
}

StyleLocationDialog::StyleLocationDialog(CWnd* parent, css::IStyleFolderDocument* document,
                                         css::StyleFolder* root)
    : StyleLocationDialog(StyleLocationDialogLogic::kTemplateId, parent, CString(), document, root)
{}

StyleLocationDialog::StyleLocationDialog(CWnd* parent, css::StyleLookupTable* table)
    : StyleLocationDialog(parent, table ? table->GetDocument() : nullptr, RootOf(table))
{}

StyleLocationDialog::~StyleLocationDialog() = default;

INT_PTR StyleLocationDialog::DoModal()
{
    if (!m_logic.CanShow())
        return IDCANCEL;
    return CDialog::DoModal();
}

BOOL StyleLocationDialog::OnInitDialog()
{
    CDialog::OnInitDialog();
    if (!m_title.IsEmpty())
        SetWindowText(m_title.GetString());
    m_bound = GetDlgItem(StyleLocationDialogLogic::kLocationComboId) &&
              m_combo.SubclassDlgItem(StyleLocationDialogLogic::kLocationComboId, this);
    m_logic.OnInitDialog();
    if (m_bound)
    {
        m_combo.ResetContent();
        for (const StyleLocationDialogLogic::Entry& entry : m_logic.m_entries)
        {
            const int at = m_combo.AddString(entry.text.GetString());
            m_combo.SetItemData(at, reinterpret_cast<DWORD_PTR>(entry.folder));
        }
        m_combo.SetCurSel(m_logic.m_selection);
    }
    pushControls();
    return TRUE;
}

void StyleLocationDialog::pullControls()
{
    if (m_bound)
    {
        m_combo.GetWindowText(m_logic.m_comboText);
        m_logic.m_selection = m_combo.GetCurSel();
    }
    m_logic.m_existingChecked = IsDlgButtonChecked(StyleLocationDialogLogic::kExistingRadioId) == BST_CHECKED;
    m_logic.m_newFileChecked = m_logic.m_offerNewFile &&
                               IsDlgButtonChecked(StyleLocationDialogLogic::kNewFileRadioId) == BST_CHECKED;
}

void StyleLocationDialog::pushControls()
{
    if (m_bound)
    {
        CString shown;
        m_combo.GetWindowText(shown);
        if (shown != m_logic.m_comboText)
            m_combo.SetWindowText(m_logic.m_comboText.GetString());
        m_combo.EnableWindow(m_logic.m_comboEnabled);
    }
    CheckDlgButton(StyleLocationDialogLogic::kExistingRadioId,
                   m_logic.m_existingChecked ? BST_CHECKED : BST_UNCHECKED);
    CheckDlgButton(StyleLocationDialogLogic::kNewFileRadioId,
                   m_logic.m_newFileChecked ? BST_CHECKED : BST_UNCHECKED);
    auto enable = [this](int id, bool on) {
        if (CWnd* control = GetDlgItem(id))
            control->EnableWindow(on ? TRUE : FALSE);
    };
    enable(IDOK, m_logic.m_okEnabled);
    enable(StyleLocationDialogLogic::kExistingRadioId, m_logic.m_existingEnabled);
    enable(StyleLocationDialogLogic::kBrowseButtonId, m_logic.m_browseEnabled);
    // Without new files on offer the radio is not bound and stays as the template has it.
    if (m_logic.m_offerNewFile)
        enable(StyleLocationDialogLogic::kNewFileRadioId, m_logic.m_newFileEnabled);
}

void StyleLocationDialog::OnHelp()
{
    pullControls();
    m_logic.OnHelp();
    pushControls();
}

void StyleLocationDialog::OnExistingClicked()
{
    pullControls();
    m_logic.OnExistingClicked();
    pushControls();
}

void StyleLocationDialog::OnNewFileClicked()
{
    pullControls();
    m_logic.OnNewFileClicked();
    pushControls();
}

void StyleLocationDialog::OnBrowse()
{
    pullControls();
    m_logic.OnBrowse();
    pushControls();
}

void StyleLocationDialog::OnLocationEdited()
{
    pullControls();
    m_logic.OnLocationEdited();
    pushControls();
}

void StyleLocationDialog::OnLocationSelected()
{
    pullControls();
    m_logic.OnLocationSelected();
    pushControls();
}

void StyleLocationDialog::OnOK()
{
    pullControls();
    const bool close = m_logic.OnOK();
    pushControls();
    if (close)
        CDialog::OnOK();
}
