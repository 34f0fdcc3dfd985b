#pragma once
// Frame windows over QMainWindow. Command routing: a frame hands a command to its active view
// first (which tries itself, then its document), then tries itself; the main frame asks its active
// child frame before itself, and the application comes last.

#include "mfc/ui/CWnd.h"

class CView;

class CFrameWnd : public CWnd
{
    DECLARE_DYNAMIC(CFrameWnd)
public:
    CFrameWnd() = default;

    BOOL Create(LPCTSTR lpszClassName, LPCTSTR lpszWindowName, DWORD dwStyle = WS_OVERLAPPEDWINDOW,
                const RECT& rect = RECT{0, 0, 640, 480}, CWnd* pParentWnd = nullptr, UINT nID = 0,
                void* pContext = nullptr) override;
    CView* GetActiveView() const { return m_pViewActive; }
    void SetActiveView(CView* pViewNew, BOOL bNotify = TRUE);
    virtual CFrameWnd* GetActiveFrame() { return this; }
    CFrameWnd* GetParentFrame() const;
    BOOL OnCmdMsg(UINT nID, int nCode, void* pExtra, AFX_CMDHANDLERINFO* pHandlerInfo) override;
    // Runs the update handlers of the commands with the given ids (toolbars on idle).
    void UpdateCommandState(const UINT* pIDs, int nCount, BOOL bDisableIfNoHndler = TRUE);

    // Menu items without any handler are disabled.
    BOOL m_bAutoMenuEnable = TRUE;
    // Keys of this table become commands before the focused window sees them.
    HACCEL m_hAccelTable = nullptr;
    BOOL PreTranslateMessage(MSG* pMsg) override;

protected:
    afx_msg void OnInitMenuPopup(CMenu* pPopupMenu, UINT nIndex, BOOL bSysMenu);
    void PostNcDestroy() override;
    CView* m_pViewActive = nullptr;

    DECLARE_MESSAGE_MAP()
};

class CMDIChildWnd;

class CMDIFrameWnd : public CFrameWnd
{
    DECLARE_DYNAMIC(CMDIFrameWnd)
public:
    CMDIChildWnd* MDIGetActive(BOOL* pbMaximized = nullptr) const;
    void MDIActivate(CWnd* pWndActivate);
    CFrameWnd* GetActiveFrame() override;
    BOOL OnCmdMsg(UINT nID, int nCode, void* pExtra, AFX_CMDHANDLERINFO* pHandlerInfo) override;

protected:
    CMDIChildWnd* m_pActiveChild = nullptr;
    friend class CMDIChildWnd;
};

class CMDIChildWnd : public CFrameWnd
{
    DECLARE_DYNAMIC(CMDIChildWnd)
public:
    // A document frame inside the main frame's client area.
    BOOL Create(LPCTSTR lpszClassName, LPCTSTR lpszWindowName, DWORD dwStyle = WS_CHILD | WS_VISIBLE,
                const RECT& rect = RECT{0, 0, 400, 300}, CWnd* pParentWnd = nullptr, UINT nID = 0,
                void* pContext = nullptr) override;
    CMDIFrameWnd* GetMDIFrame() const { return m_pMDIFrame; }
    void MDIActivate();

protected:
    void PostNcDestroy() override;
    CMDIFrameWnd* m_pMDIFrame = nullptr;
};
