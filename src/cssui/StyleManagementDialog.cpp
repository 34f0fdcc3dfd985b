#include "cssui/StyleManagementDialog.h"

#include "mfc/ui/CRect.h"

namespace
{
constexpr int kHelpButtonId = 57670;
constexpr int kCascadeOffset = 24;
} // namespace

BEGIN_MESSAGE_MAP(StyleManagementDialog, CDialog)
ON_BN_CLICKED(kHelpButtonId, OnHelp)
ON_LBN_SELCHANGE(StyleManagementDialogLogic::kListId, OnListSelectionChanged)
ON_LBN_DBLCLK(StyleManagementDialogLogic::kListId, OnEdit)
ON_BN_CLICKED(StyleManagementDialogLogic::kAttachButtonId, OnAttach)
ON_BN_CLICKED(StyleManagementDialogLogic::kNewRuleButtonId, OnNewRule)
ON_BN_CLICKED(StyleManagementDialogLogic::kEditButtonId, OnEdit)
ON_BN_CLICKED(StyleManagementDialogLogic::kRenameClassButtonId, OnRenameClass)
ON_BN_CLICKED(StyleManagementDialogLogic::kDuplicateButtonId, OnDuplicate)
ON_BN_CLICKED(StyleManagementDialogLogic::kRemoveButtonId, OnRemove)
END_MESSAGE_MAP()

StyleManagementDialog::StyleManagementDialog(CWnd* parent, css::StyleFolder* folder,
                                             const CString& textToSelect, bool openEditorAtStart)
    : CDialog(StyleManagementDialogLogic::kTemplateId, parent),
      m_logic(folder, textToSelect, openEditorAtStart)
{
    m_nIDHelp = StyleManagementDialogLogic::kHelpTopic;
    m_logic.m_openNested = [this](css::StyleFolder* child) {
        StyleManagementDialog nested(this, child);
        return static_cast<int>(nested.DoModal());
    };
}

StyleManagementDialog::~StyleManagementDialog() = default;

INT_PTR StyleManagementDialog::DoModal()
{
    if (!m_logic.CanShow())
        return IDCANCEL;
    return CDialog::DoModal();
}

BOOL StyleManagementDialog::OnInitDialog()
{
    CDialog::OnInitDialog();
    m_bound = GetDlgItem(StyleManagementDialogLogic::kListId) &&
              m_list.SubclassDlgItem(StyleManagementDialogLogic::kListId, this);
    m_logic.OnInitDialog();
    if (m_logic.m_cascadeOverParent && m_pParentWnd && m_pParentWnd->GetSafeHwnd())
    {
        CRect parentRect;
        m_pParentWnd->GetWindowRect(&parentRect);
        SetWindowPos(nullptr, parentRect.left + kCascadeOffset, parentRect.top + kCascadeOffset, 0, 0,
                     SWP_NOSIZE | SWP_NOZORDER);
    }
    if (!m_logic.m_title.IsEmpty())
        SetWindowText(m_logic.m_title.GetString());
    pushControls();
    return TRUE;
}

void StyleManagementDialog::pullControls()
{
    if (m_bound)
        m_logic.m_selection = m_list.GetCurSel();
}

void StyleManagementDialog::pushControls()
{
    if (m_bound)
    {
        // Rows are shown again only when they differ, so the list keeps its scroll position.
        bool same = m_list.GetCount() == static_cast<int>(m_logic.m_rows.size());
        CString text;
        for (int i = 0; same && i < m_list.GetCount(); ++i)
        {
            m_list.GetText(i, text);
            same = text == m_logic.m_rows[static_cast<size_t>(i)].text;
        }
        if (!same)
        {
            m_list.ResetContent();
            for (const StyleManagementDialogLogic::Row& row : m_logic.m_rows)
                m_list.AddString(row.text.GetString());
        }
        m_list.SetCurSel(m_logic.m_selection);
    }
    auto enable = [this](int id, bool on) {
        if (CWnd* control = GetDlgItem(id))
            control->EnableWindow(on ? TRUE : FALSE);
    };
    enable(StyleManagementDialogLogic::kRemoveButtonId, m_logic.m_removeEnabled);
    enable(StyleManagementDialogLogic::kDuplicateButtonId, m_logic.m_duplicateEnabled);
    enable(StyleManagementDialogLogic::kRenameClassButtonId, m_logic.m_renameEnabled);
    enable(StyleManagementDialogLogic::kEditButtonId, m_logic.m_editEnabled);
    if (CWnd* cancel = GetDlgItem(IDCANCEL))
        cancel->ShowWindow(m_logic.m_cancelVisible ? SW_SHOW : SW_HIDE);
    SetDlgItemText(StyleManagementDialogLogic::kDescriptionLabelId, m_logic.m_descriptionLabel.GetString());
    SetDlgItemText(StyleManagementDialogLogic::kDescriptionId, m_logic.m_description.GetString());
}

void StyleManagementDialog::OnHelp()
{
    m_logic.OnHelp();
}

void StyleManagementDialog::OnListSelectionChanged()
{
    pullControls();
    m_logic.OnSelectionChanged();
    pushControls();
}

void StyleManagementDialog::OnAttach()
{
    pullControls();
    m_logic.OnAttach();
    pushControls();
}

void StyleManagementDialog::OnNewRule()
{
    pullControls();
    m_logic.OnNewRule();
    pushControls();
}

void StyleManagementDialog::OnEdit()
{
    pullControls();
    m_logic.OnEdit();
    pushControls();
}

void StyleManagementDialog::OnDuplicate()
{
    pullControls();
    m_logic.OnDuplicate();
    pushControls();
}

void StyleManagementDialog::OnRenameClass()
{
    pullControls();
    m_logic.OnRenameClass();
    pushControls();
}

void StyleManagementDialog::OnRemove()
{
    pullControls();
    m_logic.OnRemove();
    pushControls();
}

void StyleManagementDialog::OnOK()
{
    pullControls();
    if (m_logic.OnDone())
        CDialog::OnOK();
}

void StyleManagementDialog::OnCancel()
{
    m_logic.OnCancel();
    CDialog::OnCancel();
}
