#pragma once
// The drop-down list a chooser fills: positions, texts and one integer of item data per
// position, plus enabled and shown states. The window layer binds it to the host
// dialog's control; `ChooserListModel` keeps the same state in memory until then.

#include "mfc/CString.h"

#include <cstdint>
#include <vector>

class IChooserList
{
public:
    virtual ~IChooserList() = default;
    virtual int AddString(const CString& text) = 0;
    virtual int InsertString(int index, const CString& text) = 0;
    virtual void ResetContent() = 0;
    virtual int GetCount() const = 0;
    virtual CString GetText(int index) const = 0;
    virtual int GetCurSel() const = 0; // -1 when nothing is selected
    virtual void SetCurSel(int index) = 0;
    virtual std::intptr_t GetItemData(int index) const = 0;
    virtual void SetItemData(int index, std::intptr_t data) = 0;
    virtual void Enable(bool enable) = 0;
    virtual bool IsEnabled() const = 0;
    virtual void Show(bool show) = 0;
};

class ChooserListModel : public IChooserList
{
public:
    int AddString(const CString& text) override;
    int InsertString(int index, const CString& text) override;
    void ResetContent() override;
    int GetCount() const override { return static_cast<int>(m_items.size()); }
    CString GetText(int index) const override;
    int GetCurSel() const override { return m_selection; }
    void SetCurSel(int index) override;
    std::intptr_t GetItemData(int index) const override;
    void SetItemData(int index, std::intptr_t data) override;
    void Enable(bool enable) override { m_enabled = enable; }
    bool IsEnabled() const override { return m_enabled; }
    void Show(bool show) override { m_shown = show; }
    bool IsShown() const { return m_shown; }

private:
    struct Item
    {
        CString text;
        std::intptr_t data = 0;
    };
    std::vector<Item> m_items;
    int m_selection = -1;
    bool m_enabled = true;
    bool m_shown = true;
};
