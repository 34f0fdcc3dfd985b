#pragma once
// The window of the style sheet management dialog (template 283). The work is the logic's;
// this class shows its rows and buttons and runs nested copies of itself on listed sheets.

#include "cssui/StyleManagementDialogLogic.h"
#include "mfc/ui/CControls.h"
#include "mfc/ui/CDialog.h"

class StyleManagementDialog : public CDialog
{
public:
    StyleManagementDialog(CWnd* parent, css::StyleFolder* folder, const CString& textToSelect = CString(),
                          bool openEditorAtStart = false);
    ~StyleManagementDialog() override;

    // IDCANCEL at once when there is no folder, or its sheet must open as a document and cannot.
    INT_PTR DoModal() override;

    StyleManagementDialogLogic& GetLogic() { return m_logic; }

protected:
    BOOL OnInitDialog() override;
    void OnOK() override;
    void OnCancel() override;
    void OnHelp();
    void OnListSelectionChanged();
    void OnAttach();
    void OnNewRule();
    void OnEdit();
    void OnDuplicate();
    void OnRenameClass();
    void OnRemove();

    DECLARE_MESSAGE_MAP()

private:
    void pullControls();
    void pushControls();

    StyleManagementDialogLogic m_logic;
    CListBox m_list;
    bool m_bound = false;
};
