#include "mfc/ui/CDialog.h"

#include "mfc/ui/DialogTemplate.h"
#include "mfc/ui/QtText.h"
#include "mfc/ui/WindowHost.h"
#include "mfc/ui/WindowLayerInternal.h"

#include <QApplication>
#include <QDialog>
#include <QEventLoop>
#include <QPushButton>

using namespace zv::ui;

namespace
{
// Escape and the window's close button are IDCANCEL for the dialog's own handlers to decide.
class HostedDialog : public HostedWidget<QDialog>
{
public:
    using HostedWidget<QDialog>::HostedWidget;
    void reject() override
    {
        if (m_record)
            SendMessage(handleOf(m_record), WM_COMMAND, MAKEWPARAM(IDCANCEL, BN_CLICKED), 0);
    }
    void accept() override
    {
        if (m_record)
            SendMessage(handleOf(m_record), WM_COMMAND, MAKEWPARAM(IDOK, BN_CLICKED), 0);
    }
};

std::u16string templateNameOf(UINT id)
{
    const std::string s = std::to_string(id);
    return std::u16string(s.begin(), s.end());
}
} // namespace

IMPLEMENT_DYNAMIC(CDialog, CWnd)

BEGIN_MESSAGE_MAP(CDialog, CWnd)
ON_COMMAND(IDOK, OnOK)
ON_COMMAND(IDCANCEL, OnCancel)
ON_MESSAGE(WM_INITDIALOG, HandleInitDialog)
END_MESSAGE_MAP()

CDialog::CDialog() = default;

CDialog::CDialog(UINT nIDTemplate, CWnd* pParentWnd)
    : m_nIDHelp(nIDTemplate), m_lpszTemplateName(templateNameOf(nIDTemplate)), m_pParentWnd(pParentWnd)
{}

CDialog::CDialog(LPCTSTR lpszTemplateName, CWnd* pParentWnd)
    : m_lpszTemplateName(lpszTemplateName ? lpszTemplateName : u""), m_pParentWnd(pParentWnd)
{}

CDialog::~CDialog()
{
    if (m_hWnd)
        DestroyWindow();
}

BOOL CDialog::CreateDialogWindow(CWnd* pParentWnd, bool modal)
{
    QWidget* parent = pParentWnd ? pParentWnd->GetWidget() : nullptr;
    if (!parent && modal)
        parent = QApplication::activeWindow();
    if (parent)
        parent = parent->window();
    auto* widget = new HostedDialog(parent);
    WindowRecord* record = attachRecord(widget, u"#32770", WS_POPUP | WS_CAPTION | WS_SYSMENU, 0, 0);
    record->isDialog = true;
    record->owner = parent ? hwndOfWidget(parent) : nullptr;
    const HWND h = handleOf(record);
    if (!loadDialogTemplate(m_lpszTemplateName, h))
    {
        destroyWindow(record, true);
        return FALSE;
    }
    SubclassWindow(h);
    // Buttons are the dialog's: Enter presses the default one only.
    for (QPushButton* b : widget->findChildren<QPushButton*>())
        b->setAutoDefault(false);
    if (modal)
        widget->setWindowModality(Qt::ApplicationModal);
    HWND firstTab = ::GetWindow(h, GW_CHILD);
    if (SendMessage(WM_INITDIALOG, reinterpret_cast<WPARAM>(firstTab), 0) && firstTab && IsWindow(firstTab))
        ::SetFocus(firstTab);
    return m_hWnd != nullptr;
}

INT_PTR CDialog::DoModal()
{
    m_nModalResult = -1;
    if (!CreateDialogWindow(m_pParentWnd, true))
        return -1;
    QEventLoop loop;
    m_pModalLoop = &loop;
    if (m_hWnd)
    {
        GetWidget()->show();
        // EndDialog may already have run in OnInitDialog.
        if (m_nModalResult == -1 || GetWidget()->isVisible())
            if (m_pModalLoop && !m_bEnded)
                loop.exec();
    }
    m_pModalLoop = nullptr;
    if (m_hWnd)
        DestroyWindow();
    m_bEnded = false;
    return m_nModalResult;
}

BOOL CDialog::Create(UINT nIDTemplate, CWnd* pParentWnd)
{
    m_lpszTemplateName = templateNameOf(nIDTemplate);
    m_nIDHelp = nIDTemplate;
    return Create(m_lpszTemplateName.c_str(), pParentWnd);
}

BOOL CDialog::Create(LPCTSTR lpszTemplateName, CWnd* pParentWnd)
{
    m_lpszTemplateName = lpszTemplateName ? lpszTemplateName : u"";
    m_pParentWnd = pParentWnd;
    if (!CreateDialogWindow(pParentWnd, false))
        return FALSE;
    GetWidget()->show();
    return TRUE;
}

LRESULT CDialog::HandleInitDialog(WPARAM, LPARAM)
{
    return OnInitDialog();
}

BOOL CDialog::OnInitDialog()
{
    UpdateData(FALSE);
    return TRUE;
}

void CDialog::OnOK()
{
    if (!UpdateData(TRUE))
        return;
    EndDialog(IDOK);
}

void CDialog::OnCancel()
{
    EndDialog(IDCANCEL);
}

void CDialog::EndDialog(int nResult)
{
    m_nModalResult = nResult;
    m_bEnded = true;
    if (m_hWnd)
        GetWidget()->hide();
    if (m_pModalLoop)
        m_pModalLoop->exit(nResult);
}

LRESULT CDialog::WindowProc(UINT message, WPARAM wParam, LPARAM lParam)
{
    const LRESULT result = CWnd::WindowProc(message, wParam, lParam);
    // A modal dialog whose window goes away ends its loop.
    if (message == WM_DESTROY && m_pModalLoop)
        m_pModalLoop->exit(m_nModalResult);
    return result;
}

void CDialog::GotoDlgCtrl(CWnd* pWndCtrl)
{
    if (pWndCtrl)
    {
        pWndCtrl->SetFocus();
        if (QWidget* w = pWndCtrl->GetWidget(); w && w->inherits("QLineEdit"))
            pWndCtrl->SendMessage(EM_SETSEL, 0, -1);
    }
}

void CDialog::NextDlgCtrl() const
{
    if (QWidget* w = GetWidget())
        if (QWidget* focus = QApplication::focusWidget(); focus && w->isAncestorOf(focus))
            focus->nextInFocusChain()->setFocus(Qt::TabFocusReason);
}

void CDialog::PrevDlgCtrl() const
{
    if (QWidget* w = GetWidget())
        if (QWidget* focus = QApplication::focusWidget(); focus && w->isAncestorOf(focus))
            focus->previousInFocusChain()->setFocus(Qt::BacktabFocusReason);
}

void CDialog::SetDefID(UINT nID)
{
    for (HWND h = ::GetWindow(m_hWnd, GW_CHILD); h; h = ::GetWindow(h, GW_HWNDNEXT))
        if (auto* b = qobject_cast<QPushButton*>(widgetOf(h)))
            b->setDefault(::GetDlgCtrlID(h) == static_cast<int>(nID));
}
