#pragma once
// A chooser list bound to a dialog's drop-down list control.

#include "runmodel/ChooserList.h"

class CComboBox;

class ComboChooserList : public IChooserList
{
public:
    explicit ComboChooserList(CComboBox& combo) : m_combo(combo) {}

    int AddString(const CString& text) override;
    int InsertString(int index, const CString& text) override;
    void ResetContent() override;
    int GetCount() const override;
    CString GetText(int index) const override;
    int GetCurSel() const override;
    void SetCurSel(int index) override;
    std::intptr_t GetItemData(int index) const override;
    void SetItemData(int index, std::intptr_t data) override;
    void Enable(bool enable) override;
    bool IsEnabled() const override;
    void Show(bool show) override;

private:
    CComboBox& m_combo;
};
