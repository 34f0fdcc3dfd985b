#pragma once
// The window of the style sheet location dialog (template 990). The choosing is the logic's;
// this class mirrors the controls into it and shows its answers.

#include "cssui/StyleLocationDialogLogic.h"
#include "mfc/ui/CControls.h"
#include "mfc/ui/CDialog.h"

namespace css
{
class StyleLookupTable;
}

class StyleLocationDialog : public CDialog
{
public:
    StyleLocationDialog(UINT templateId, CWnd* parent, const CString& title,
                        css::IStyleFolderDocument* document, css::StyleFolder* root);
    StyleLocationDialog(CWnd* parent, css::IStyleFolderDocument* document, css::StyleFolder* root);
    // The document's root folder as its style lookup table gives it after a refresh.
    StyleLocationDialog(CWnd* parent, css::StyleLookupTable* table);
    ~StyleLocationDialog() override;

    // IDCANCEL at once when there is no document or no root folder.
    INT_PTR DoModal() override;

    StyleLocationDialogLogic& GetLogic() { return m_logic; }
    const CString& GetLocation() const { return m_logic.GetLocation(); }
    bool GetNewFileChosen() const { return m_logic.GetNewFileChosen(); }
    bool GetDocumentIsStyleSheet() const { return m_logic.GetDocumentIsStyleSheet(); }

protected:
    BOOL OnInitDialog() override;
    void OnOK() override;
    void OnHelp();
    void OnExistingClicked();
    void OnNewFileClicked();
    void OnBrowse();
    void OnLocationEdited();
    void OnLocationSelected();

    DECLARE_MESSAGE_MAP()

private:
    // The data exchange: controls to the logic, and the logic's state back to the controls.
    void pullControls();
    void pushControls();

    StyleLocationDialogLogic m_logic;
    CString m_title;
    CComboBox m_combo;
    bool m_bound = false;
};
