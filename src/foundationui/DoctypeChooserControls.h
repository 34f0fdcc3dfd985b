#pragma once
// The controls a host dialog gives the DOCTYPE chooser: its label (10093) and drop-down
// list (10271). The host calls DoDataExchange from its own data exchange.

#include "foundationui/ComboChooserList.h"
#include "mfc/ui/CControls.h"
#include "runmodel/DocumentTypeDeclarationsComboBox.h"

class CDataExchange;

class DoctypeChooserControls
{
public:
    explicit DoctypeChooserControls(DocumentTypeDeclarations::ComboBox& chooser);
    ~DoctypeChooserControls();
    DoctypeChooserControls(const DoctypeChooserControls&) = delete;
    DoctypeChooserControls& operator=(const DoctypeChooserControls&) = delete;

    void DoDataExchange(CDataExchange* pDX);

private:
    // The label only follows the list's enabled and shown states.
    class LabelControl : public IChooserList
    {
    public:
        explicit LabelControl(CStatic& label) : m_label(label) {}
        int AddString(const CString&) override { return -1; }
        int InsertString(int, const CString&) override { return -1; }
        void ResetContent() override {}
        int GetCount() const override { return 0; }
        CString GetText(int) const override { return CString(); }
        int GetCurSel() const override { return -1; }
        void SetCurSel(int) override {}
        std::intptr_t GetItemData(int) const override { return 0; }
        void SetItemData(int, std::intptr_t) override {}
        void Enable(bool enable) override;
        bool IsEnabled() const override;
        void Show(bool show) override;

    private:
        CStatic& m_label;
    };

    DocumentTypeDeclarations::ComboBox& m_chooser;
    CComboBox m_list;
    CStatic m_label;
    ComboChooserList m_listControl{m_list};
    LabelControl m_labelControl{m_label};
    bool m_bound = false;
};
