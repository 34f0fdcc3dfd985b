#include "foundationui/DoctypeChooserControls.h"

#include "mfc/ui/CDataExchange.h"

DoctypeChooserControls::DoctypeChooserControls(DocumentTypeDeclarations::ComboBox& chooser)
    : m_chooser(chooser)
{}

DoctypeChooserControls::~DoctypeChooserControls()
{
    // The chooser may outlive the dialog's controls: give it back its own list.
    if (m_bound)
        m_chooser.Bind(nullptr, nullptr);
}

void DoctypeChooserControls::DoDataExchange(CDataExchange* pDX)
{
    DDX_Control(pDX, DocumentTypeDeclarations::ComboBox::kLabelControlId, m_label);
    DDX_Control(pDX, DocumentTypeDeclarations::ComboBox::kListControlId, m_list);
    if (!m_bound)
    {
        m_chooser.Bind(&m_listControl, &m_labelControl);
        m_bound = true;
    }
}

void DoctypeChooserControls::LabelControl::Enable(bool enable)
{
    m_label.EnableWindow(enable ? TRUE : FALSE);
}

bool DoctypeChooserControls::LabelControl::IsEnabled() const
{
    return m_label.IsWindowEnabled() != FALSE;
}

void DoctypeChooserControls::LabelControl::Show(bool show)
{
    m_label.ShowWindow(show ? SW_SHOW : SW_HIDE);
}
