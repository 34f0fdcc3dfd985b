#include "foundationui/ComboChooserList.h"

#include "mfc/ui/CControls.h"

int ComboChooserList::AddString(const CString& text)
{
    return m_combo.AddString(text.GetString());
}

int ComboChooserList::InsertString(int index, const CString& text)
{
    return m_combo.InsertString(index, text.GetString());
}

void ComboChooserList::ResetContent()
{
    m_combo.ResetContent();
}

int ComboChooserList::GetCount() const
{
    return m_combo.GetCount();
}

CString ComboChooserList::GetText(int index) const
{
    CString text;
    if (index >= 0 && index < m_combo.GetCount())
        m_combo.GetLBText(index, text);
    return text;
}

int ComboChooserList::GetCurSel() const
{
    return m_combo.GetCurSel();
}

void ComboChooserList::SetCurSel(int index)
{
    m_combo.SetCurSel(index);
}

std::intptr_t ComboChooserList::GetItemData(int index) const
{
    return static_cast<std::intptr_t>(m_combo.GetItemData(index));
}

void ComboChooserList::SetItemData(int index, std::intptr_t data)
{
    m_combo.SetItemData(index, static_cast<DWORD_PTR>(data));
}

void ComboChooserList::Enable(bool enable)
{
    m_combo.EnableWindow(enable ? TRUE : FALSE);
}

bool ComboChooserList::IsEnabled() const
{
    return m_combo.IsWindowEnabled() != FALSE;
}

void ComboChooserList::Show(bool show)
{
    m_combo.ShowWindow(show ? SW_SHOW : SW_HIDE);
}
