#include "mfc/ui/CFrameWnd.h"

#include "mfc/ui/Accelerators.h"
#include "mfc/ui/CDC.h"
#include "mfc/ui/CDocTemplate.h"
#include "mfc/ui/CDocument.h"
#include "mfc/ui/CMenu.h"
#include "mfc/ui/CView.h"
#include "mfc/ui/CWinApp.h"
#include "mfc/ui/WindowHost.h"
#include "mfc/ui/WindowLayerInternal.h"

#include <QMainWindow>
#include <algorithm>

using namespace zv::ui;

namespace
{
void registerFrameClass()
{
    static const bool done = [] {
        WindowClass cls;
        cls.create = [](QWidget* parent, DWORD) -> QWidget* {
            auto* frame = new HostedWidget<QMainWindow>(parent);
            // Views are children of the frame's central area.
            frame->setCentralWidget(nullptr);
            return frame;
        };
        registerWindowClass(u"AfxFrameOrView", std::move(cls));
        return true;
    }();
    (void)done;
}
} // namespace

IMPLEMENT_DYNAMIC(CFrameWnd, CWnd)
IMPLEMENT_DYNAMIC(CMDIFrameWnd, CFrameWnd)
IMPLEMENT_DYNAMIC(CMDIChildWnd, CFrameWnd)

BEGIN_MESSAGE_MAP(CFrameWnd, CWnd)
ON_WM_INITMENUPOPUP()
END_MESSAGE_MAP()

BOOL CFrameWnd::PreTranslateMessage(MSG* pMsg)
{
    if (m_hAccelTable && ::TranslateAccelerator(m_hWnd, m_hAccelTable, pMsg))
        return TRUE;
    return CWnd::PreTranslateMessage(pMsg);
}

void CFrameWnd::OnInitMenuPopup(CMenu* pPopupMenu, UINT, BOOL bSysMenu)
{
    if (bSysMenu || !pPopupMenu)
        return;
    const int count = pPopupMenu->GetMenuItemCount();
    for (int i = 0; i < count; ++i)
    {
        const UINT id = pPopupMenu->GetMenuItemID(i);
        if (id == 0 || id == static_cast<UINT>(-1))
            continue;
        CMenuCmdUI state;
        state.m_nID = id;
        state.m_nIndex = static_cast<UINT>(i);
        state.m_nIndexMax = static_cast<UINT>(count);
        state.m_pMenu = pPopupMenu;
        state.DoUpdate(this, m_bAutoMenuEnable);
    }
}

BOOL CFrameWnd::Create(LPCTSTR lpszClassName, LPCTSTR lpszWindowName, DWORD dwStyle, const RECT& rect,
                       CWnd* pParentWnd, UINT nID, void*)
{
    registerFrameClass();
    return CreateEx(0, lpszClassName ? lpszClassName : u"AfxFrameOrView", lpszWindowName, dwStyle, rect,
                    pParentWnd, nID);
}

void CFrameWnd::SetActiveView(CView* pViewNew, BOOL)
{
    m_pViewActive = pViewNew;
}

CFrameWnd* CFrameWnd::GetParentFrame() const
{
    for (CWnd* w = GetParent(); w; w = w->GetParent())
        if (auto* frame = dynamic_cast<CFrameWnd*>(w))
            return frame;
    return nullptr;
}

BOOL CFrameWnd::OnCmdMsg(UINT nID, int nCode, void* pExtra, AFX_CMDHANDLERINFO* pHandlerInfo)
{
    if (m_pViewActive && m_pViewActive->OnCmdMsg(nID, nCode, pExtra, pHandlerInfo))
        return TRUE;
    if (CWnd::OnCmdMsg(nID, nCode, pExtra, pHandlerInfo))
        return TRUE;
    // The application comes last, after the outermost frame.
    if (!GetParentFrame())
        if (CWinApp* app = AfxGetApp(); app && app->OnCmdMsg(nID, nCode, pExtra, pHandlerInfo))
            return TRUE;
    return FALSE;
}

void CFrameWnd::UpdateCommandState(const UINT* pIDs, int nCount, BOOL bDisableIfNoHndler)
{
    for (int i = 0; i < nCount; ++i)
    {
        CCmdUI state;
        state.m_nID = pIDs[i];
        state.DoUpdate(this, bDisableIfNoHndler);
    }
}

void CFrameWnd::PostNcDestroy()
{
    // Frames are made with new and go with their window.
    delete this;
}

CMDIChildWnd* CMDIFrameWnd::MDIGetActive(BOOL* pbMaximized) const
{
    if (pbMaximized)
        *pbMaximized = FALSE;
    return m_pActiveChild && ::IsWindow(m_pActiveChild->m_hWnd) ? m_pActiveChild : nullptr;
}

void CMDIFrameWnd::MDIActivate(CWnd* pWndActivate)
{
    m_pActiveChild = dynamic_cast<CMDIChildWnd*>(pWndActivate);
    if (m_pActiveChild && m_pActiveChild->GetWidget())
        m_pActiveChild->GetWidget()->raise();
}

CFrameWnd* CMDIFrameWnd::GetActiveFrame()
{
    CMDIChildWnd* child = MDIGetActive();
    return child ? static_cast<CFrameWnd*>(child) : this;
}

BOOL CMDIFrameWnd::OnCmdMsg(UINT nID, int nCode, void* pExtra, AFX_CMDHANDLERINFO* pHandlerInfo)
{
    if (CMDIChildWnd* child = MDIGetActive(); child && child->OnCmdMsg(nID, nCode, pExtra, pHandlerInfo))
        return TRUE;
    return CFrameWnd::OnCmdMsg(nID, nCode, pExtra, pHandlerInfo);
}

BOOL CMDIChildWnd::Create(LPCTSTR lpszClassName, LPCTSTR lpszWindowName, DWORD dwStyle, const RECT& rect,
                          CWnd* pParentWnd, UINT nID, void*)
{
    m_pMDIFrame = dynamic_cast<CMDIFrameWnd*>(pParentWnd);
    if (!m_pMDIFrame)
        return FALSE;
    registerFrameClass();
    if (!CreateEx(0, lpszClassName ? lpszClassName : u"AfxFrameOrView", lpszWindowName, dwStyle | WS_CHILD,
                  rect, pParentWnd, nID))
        return FALSE;
    MDIActivate();
    return TRUE;
}

void CMDIChildWnd::PostNcDestroy()
{
    if (m_pMDIFrame && m_pMDIFrame->m_pActiveChild == this)
        m_pMDIFrame->m_pActiveChild = nullptr;
    CFrameWnd::PostNcDestroy();
}

void CMDIChildWnd::MDIActivate()
{
    if (m_pMDIFrame)
        m_pMDIFrame->MDIActivate(this);
}
