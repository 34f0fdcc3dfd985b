#pragma once
// The Document Type dialog's window: template 863 with its drop-down list of server
// document types. The choosing and the change of the active document are the logic's.

#include "mfc/ui/CControls.h"
#include "mfc/ui/CDialog.h"
#include "runmodel/DocumentTypeDialogMfc.h"

#include <memory>

class ComboChooserList;

class DocumentTypeDialog : public CDialog
{
public:
    DocumentTypeDialog(CWnd* parent, int filter, const CString& initialTypeId);
    ~DocumentTypeDialog() override;

    const CString& GetChosenTitle() const { return m_logic.GetChosenTitle(); }

protected:
    BOOL OnInitDialog() override;
    void OnOK() override;
    void OnSelChange();

    DECLARE_MESSAGE_MAP()

private:
    DocumentTypeDialogMfc m_logic;
    CComboBox m_list;
    std::unique_ptr<ComboChooserList> m_chooser;
};
