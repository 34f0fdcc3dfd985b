#include "foundationui/DocumentTypeDialog.h"

#include "foundationui/ComboChooserList.h"

BEGIN_MESSAGE_MAP(DocumentTypeDialog, CDialog)
ON_CBN_SELCHANGE(DocumentTypeDialogMfc::kListControlId, OnSelChange)
END_MESSAGE_MAP()

DocumentTypeDialog::DocumentTypeDialog(CWnd* parent, int filter, const CString& initialTypeId)
    : CDialog(static_cast<UINT>(DocumentTypeDialogMfc::kTemplateId), parent), m_logic(filter, initialTypeId)
{}

DocumentTypeDialog::~DocumentTypeDialog() = default;

BOOL DocumentTypeDialog::OnInitDialog()
{
    CDialog::OnInitDialog();
    // A template without the list still opens; the dialog then offers nothing.
    if (GetDlgItem(DocumentTypeDialogMfc::kListControlId) &&
        m_list.SubclassDlgItem(DocumentTypeDialogMfc::kListControlId, this))
    {
        m_chooser = std::make_unique<ComboChooserList>(m_list);
        m_logic.OnInitDialog(m_chooser.get());
    }
    else
        m_logic.OnInitDialog(nullptr);
    return TRUE;
}

void DocumentTypeDialog::OnSelChange()
{
    m_logic.OnSelectionChanged();
}

void DocumentTypeDialog::OnOK()
{
    CDialog::OnOK();
    // The list is gone once the dialog has closed; the logic keeps the chosen title.
    m_logic.OnInitDialog(nullptr);
    m_logic.OnOK();
}
