#include "runmodel/ChooserList.h"

int ChooserListModel::AddString(const CString& text)
{
    m_items.push_back({text, 0});
    return GetCount() - 1;
}

int ChooserListModel::InsertString(int index, const CString& text)
{
    if (index < 0 || index > GetCount())
        index = GetCount();
    m_items.insert(m_items.begin() + index, Item{text, 0});
    if (m_selection >= index)
        ++m_selection;
    return index;
}

void ChooserListModel::ResetContent()
{
    m_items.clear();
    m_selection = -1;
}

CString ChooserListModel::GetText(int index) const
{
    return index >= 0 && index < GetCount() ? m_items[index].text : CString();
}

void ChooserListModel::SetCurSel(int index)
{
    m_selection = index >= 0 && index < GetCount() ? index : -1;
}

std::intptr_t ChooserListModel::GetItemData(int index) const
{
    return index >= 0 && index < GetCount() ? m_items[index].data : -1;
}

void ChooserListModel::SetItemData(int index, std::intptr_t data)
{
    if (index >= 0 && index < GetCount())
        m_items[index].data = data;
}
