#pragma once
// Dialogs from templates: DoModal loads the template named by the id, creates the controls, sends
// WM_INITDIALOG (OnInitDialog moves the members into the controls), runs a modal loop and returns
// the value given to EndDialog. OK validates and takes the values back before closing.

#include "mfc/ui/CWnd.h"

class QEventLoop;

class CDialog : public CWnd
{
    DECLARE_DYNAMIC(CDialog)
public:
    CDialog();
    explicit CDialog(UINT nIDTemplate, CWnd* pParentWnd = nullptr);
    explicit CDialog(LPCTSTR lpszTemplateName, CWnd* pParentWnd = nullptr);
    ~CDialog() override;

    // IDOK, IDCANCEL or the EndDialog value; -1 when the template cannot be loaded.
    virtual INT_PTR DoModal();
    // A modeless dialog.
    virtual BOOL Create(UINT nIDTemplate, CWnd* pParentWnd = nullptr);
    BOOL Create(LPCTSTR lpszTemplateName, CWnd* pParentWnd = nullptr);
    virtual BOOL OnInitDialog();
    virtual void OnOK();
    virtual void OnCancel();
    void EndDialog(int nResult);
    void GotoDlgCtrl(CWnd* pWndCtrl);
    void NextDlgCtrl() const;
    void PrevDlgCtrl() const;
    void SetDefID(UINT nID);

    LRESULT WindowProc(UINT message, WPARAM wParam, LPARAM lParam) override;

    UINT m_nIDHelp = 0;
    std::u16string m_lpszTemplateName;
    CWnd* m_pParentWnd = nullptr;

protected:
    afx_msg LRESULT HandleInitDialog(WPARAM wParam, LPARAM lParam);
    BOOL CreateDialogWindow(CWnd* pParentWnd, bool modal);

    QEventLoop* m_pModalLoop = nullptr;
    int m_nModalResult = -1;
    bool m_bEnded = false;

    DECLARE_MESSAGE_MAP()
};
