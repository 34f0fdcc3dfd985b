#pragma once
// The framework's window: owns a window (a WindowRecord and its QWidget) and receives its messages
// through the message map. Handlers that are not mapped fall to DefWindowProc, which gives the
// window class's or Qt's own behaviour.

#include "mfc/CString.h"
#include "mfc/ui/CCmdTarget.h"
#include "mfc/ui/CRect.h"
#include "mfc/ui/WindowApi.h"

class CDC;
class CFont;
class CDataExchange;
class CScrollBar;
class CMenu;
class QWidget;

class CWnd : public CCmdTarget
{
    DECLARE_DYNCREATE(CWnd)
public:
    CWnd();
    ~CWnd() override;

    HWND m_hWnd = nullptr;

    operator HWND() const { return m_hWnd; }
    HWND GetSafeHwnd() const { return m_hWnd; }
    // The CWnd of a window; a window without one gets a temporary object of its control class,
    // owned by the window and released with it.
    static CWnd* FromHandle(HWND hWnd);
    static CWnd* FromHandlePermanent(HWND hWnd);
    BOOL Attach(HWND hWndNew);
    HWND Detach();
    BOOL SubclassWindow(HWND hWnd);
    BOOL SubclassDlgItem(UINT nID, CWnd* pParent);
    HWND UnsubclassWindow();
    // The widget behind the window, for window code that talks to Qt directly.
    QWidget* GetWidget() const;

    virtual BOOL Create(LPCTSTR lpszClassName, LPCTSTR lpszWindowName, DWORD dwStyle, const RECT& rect,
                        CWnd* pParentWnd, UINT nID, void* pContext = nullptr);
    virtual BOOL CreateEx(DWORD dwExStyle, LPCTSTR lpszClassName, LPCTSTR lpszWindowName, DWORD dwStyle,
                          const RECT& rect, CWnd* pParentWnd, UINT nID, LPVOID lpParam = nullptr);
    virtual BOOL DestroyWindow();
    virtual BOOL PreCreateWindow(CREATESTRUCT& cs);
    virtual void PreSubclassWindow();
    virtual void PostNcDestroy();

    virtual BOOL PreTranslateMessage(MSG* pMsg);
    virtual LRESULT WindowProc(UINT message, WPARAM wParam, LPARAM lParam);
    virtual BOOL OnWndMsg(UINT message, WPARAM wParam, LPARAM lParam, LRESULT* pResult);
    virtual LRESULT DefWindowProc(UINT message, WPARAM wParam, LPARAM lParam);
    virtual BOOL OnCommand(WPARAM wParam, LPARAM lParam);
    virtual BOOL OnNotify(WPARAM wParam, LPARAM lParam, LRESULT* pResult);
    virtual BOOL OnChildNotify(UINT message, WPARAM wParam, LPARAM lParam, LRESULT* pResult);
    // The default processing of the message being handled.
    LRESULT Default();
    static const MSG* GetCurrentMessage();

    virtual void DoDataExchange(CDataExchange* pDX);
    BOOL UpdateData(BOOL bSaveAndValidate = TRUE);

    LRESULT SendMessage(UINT message, WPARAM wParam = 0, LPARAM lParam = 0) const;
    BOOL PostMessage(UINT message, WPARAM wParam = 0, LPARAM lParam = 0) const;
    void SendMessageToDescendants(UINT message, WPARAM wParam = 0, LPARAM lParam = 0, BOOL bDeep = TRUE);
    UINT_PTR SetTimer(UINT_PTR nIDEvent, UINT nElapse, TIMERPROC lpfnTimer = nullptr);
    BOOL KillTimer(UINT_PTR nIDEvent);

    CWnd* SetCapture();
    static CWnd* GetCapture();
    CWnd* SetFocus();
    static CWnd* GetFocus();
    static CWnd* GetActiveWindow();
    BOOL EnableWindow(BOOL bEnable = TRUE);
    BOOL IsWindowEnabled() const;
    BOOL ShowWindow(int nCmdShow);
    BOOL IsWindowVisible() const;

    void SetWindowText(LPCTSTR lpszString);
    void GetWindowText(CString& rString) const;
    int GetWindowText(LPTSTR lpszStringBuf, int nMaxCount) const;
    int GetWindowTextLength() const;

    CWnd* GetParent() const;
    CWnd* SetParent(CWnd* pWndNewParent);
    CWnd* GetOwner() const;
    void SetOwner(CWnd* pOwnerWnd);
    CWnd* GetTopLevelParent() const;
    CWnd* GetWindow(UINT nCmd) const;
    CWnd* GetDlgItem(int nID) const;
    int GetDlgCtrlID() const;
    int SetDlgCtrlID(int nID);
    BOOL IsChild(const CWnd* pWnd) const;

    DWORD GetStyle() const;
    DWORD GetExStyle() const;
    BOOL ModifyStyle(DWORD dwRemove, DWORD dwAdd, UINT nFlags = 0);
    BOOL ModifyStyleEx(DWORD dwRemove, DWORD dwAdd, UINT nFlags = 0);

    void GetClientRect(LPRECT lpRect) const;
    void GetWindowRect(LPRECT lpRect) const;
    void MoveWindow(int x, int y, int nWidth, int nHeight, BOOL bRepaint = TRUE);
    void MoveWindow(LPCRECT lpRect, BOOL bRepaint = TRUE);
    BOOL SetWindowPos(const CWnd* pWndInsertAfter, int x, int y, int cx, int cy, UINT nFlags);
    void ClientToScreen(LPPOINT lpPoint) const;
    void ClientToScreen(LPRECT lpRect) const;
    void ScreenToClient(LPPOINT lpPoint) const;
    void ScreenToClient(LPRECT lpRect) const;
    void Invalidate(BOOL bErase = TRUE);
    void InvalidateRect(LPCRECT lpRect, BOOL bErase = TRUE);
    void UpdateWindow();
    void RedrawWindow();

    void SetFont(CFont* pFont, BOOL bRedraw = TRUE);
    CFont* GetFont() const;
    CDC* GetDC();
    int ReleaseDC(CDC* pDC);

    void SetDlgItemText(int nID, LPCTSTR lpszString);
    int GetDlgItemText(int nID, CString& rString) const;
    void SetDlgItemInt(int nID, UINT nValue, BOOL bSigned = TRUE);
    UINT GetDlgItemInt(int nID, BOOL* lpTrans = nullptr, BOOL bSigned = TRUE) const;
    void CheckDlgButton(int nIDButton, UINT nCheck);
    UINT IsDlgButtonChecked(int nIDButton) const;
    void CheckRadioButton(int nIDFirstButton, int nIDLastButton, int nIDCheckButton);
    int GetCheckedRadioButton(int nIDFirstButton, int nIDLastButton) const;
    LRESULT SendDlgItemMessage(int nID, UINT message, WPARAM wParam = 0, LPARAM lParam = 0) const;

    int MessageBox(LPCTSTR lpszText, LPCTSTR lpszCaption = nullptr, UINT nType = MB_OK);

    // ---- Handlers with their default processing ----
    afx_msg int OnCreate(LPCREATESTRUCT lpCreateStruct);
    afx_msg void OnDestroy();
    afx_msg void OnNcDestroy();
    afx_msg void OnClose();
    afx_msg void OnPaint();
    afx_msg BOOL OnEraseBkgnd(CDC* pDC);
    afx_msg void OnSize(UINT nType, int cx, int cy);
    afx_msg void OnMove(int x, int y);
    afx_msg void OnShowWindow(BOOL bShow, UINT nStatus);
    afx_msg void OnEnable(BOOL bEnable);
    afx_msg void OnSetFocus(CWnd* pOldWnd);
    afx_msg void OnKillFocus(CWnd* pNewWnd);
    afx_msg void OnTimer(UINT_PTR nIDEvent);
    afx_msg void OnMouseMove(UINT nFlags, CPoint point);
    afx_msg void OnLButtonDown(UINT nFlags, CPoint point);
    afx_msg void OnLButtonUp(UINT nFlags, CPoint point);
    afx_msg void OnLButtonDblClk(UINT nFlags, CPoint point);
    afx_msg void OnRButtonDown(UINT nFlags, CPoint point);
    afx_msg void OnRButtonUp(UINT nFlags, CPoint point);
    afx_msg void OnRButtonDblClk(UINT nFlags, CPoint point);
    afx_msg void OnMButtonDown(UINT nFlags, CPoint point);
    afx_msg void OnMButtonUp(UINT nFlags, CPoint point);
    afx_msg void OnMButtonDblClk(UINT nFlags, CPoint point);
    afx_msg BOOL OnMouseWheel(UINT nFlags, short zDelta, CPoint pt);
    afx_msg void OnMouseHWheel(UINT nFlags, short zDelta, CPoint pt);
    afx_msg void OnMouseLeave();
    afx_msg void OnKeyDown(UINT nChar, UINT nRepCnt, UINT nFlags);
    afx_msg void OnKeyUp(UINT nChar, UINT nRepCnt, UINT nFlags);
    afx_msg void OnSysKeyDown(UINT nChar, UINT nRepCnt, UINT nFlags);
    afx_msg void OnSysKeyUp(UINT nChar, UINT nRepCnt, UINT nFlags);
    afx_msg void OnChar(UINT nChar, UINT nRepCnt, UINT nFlags);
    afx_msg void OnSysChar(UINT nChar, UINT nRepCnt, UINT nFlags);
    afx_msg void OnContextMenu(CWnd* pWnd, CPoint pos);
    afx_msg void OnCaptureChanged(CWnd* pWnd);
    afx_msg void OnHScroll(UINT nSBCode, UINT nPos, CScrollBar* pScrollBar);
    afx_msg void OnVScroll(UINT nSBCode, UINT nPos, CScrollBar* pScrollBar);
    afx_msg UINT OnGetDlgCode();
    afx_msg void OnActivate(UINT nState, CWnd* pWndOther, BOOL bMinimized);
    afx_msg BOOL OnSetCursor(CWnd* pWnd, UINT nHitTest, UINT message);
    afx_msg void OnInitMenuPopup(CMenu* pPopupMenu, UINT nIndex, BOOL bSysMenu);

    // ---- Framework plumbing ----
    BOOL m_bTemporary = FALSE;
    WNDPROC m_pfnSuper = nullptr;

    DECLARE_MESSAGE_MAP()
};

// The window procedure of every window that has a CWnd: hands the message to CWnd::WindowProc.
LRESULT AfxWndProc(HWND hWnd, UINT message, WPARAM wParam, LPARAM lParam);
LRESULT AfxCallWndProc(CWnd* pWnd, HWND hWnd, UINT message, WPARAM wParam, LPARAM lParam);
// Registers the C++ class a temporary CWnd of a window class is made of (so that
// (CButton*)GetDlgItem(id) is a CButton).
void AfxRegisterTemporaryClass(LPCTSTR lpszWindowClass, CWnd* (*pfnCreate)());

// ---- Window message map entries ----
#define ZV_ON_WM(message, call)                                                                              \
    {                                                                                                        \
        message, 0, 0, 0, nullptr, ZV_MSG_THUNK(call return true;)                                           \
    }                                                                                                        \
    ,
#define ZV_PT(l) CPoint(GET_X_LPARAM(l), GET_Y_LPARAM(l))

#define ON_WM_CREATE()                                                                                       \
    ZV_ON_WM(WM_CREATE, zvC.result = zvThis->OnCreate(reinterpret_cast<LPCREATESTRUCT>(zvC.lParam));)
#define ON_WM_DESTROY() ZV_ON_WM(WM_DESTROY, zvThis->OnDestroy();)
#define ON_WM_NCDESTROY() ZV_ON_WM(WM_NCDESTROY, zvThis->OnNcDestroy();)
#define ON_WM_CLOSE() ZV_ON_WM(WM_CLOSE, zvThis->OnClose();)
#define ON_WM_PAINT() ZV_ON_WM(WM_PAINT, zvThis->OnPaint();)
#define ON_WM_ERASEBKGND()                                                                                   \
    ZV_ON_WM(WM_ERASEBKGND,                                                                                  \
             zvC.result = zvThis->OnEraseBkgnd(CDC::FromHandle(reinterpret_cast<HDC>(zvC.wParam)));)
#define ON_WM_SIZE()                                                                                         \
    ZV_ON_WM(WM_SIZE, zvThis->OnSize(static_cast<UINT>(zvC.wParam), LOWORD(zvC.lParam), HIWORD(zvC.lParam));)
#define ON_WM_MOVE() ZV_ON_WM(WM_MOVE, zvThis->OnMove(GET_X_LPARAM(zvC.lParam), GET_Y_LPARAM(zvC.lParam));)
#define ON_WM_SHOWWINDOW()                                                                                   \
    ZV_ON_WM(WM_SHOWWINDOW,                                                                                  \
             zvThis->OnShowWindow(static_cast<BOOL>(zvC.wParam), static_cast<UINT>(zvC.lParam));)
#define ON_WM_ENABLE() ZV_ON_WM(WM_ENABLE, zvThis->OnEnable(static_cast<BOOL>(zvC.wParam));)
#define ON_WM_SETFOCUS()                                                                                     \
    ZV_ON_WM(WM_SETFOCUS, zvThis->OnSetFocus(CWnd::FromHandle(reinterpret_cast<HWND>(zvC.wParam)));)
#define ON_WM_KILLFOCUS()                                                                                    \
    ZV_ON_WM(WM_KILLFOCUS, zvThis->OnKillFocus(CWnd::FromHandle(reinterpret_cast<HWND>(zvC.wParam)));)
#define ON_WM_TIMER() ZV_ON_WM(WM_TIMER, zvThis->OnTimer(static_cast<UINT_PTR>(zvC.wParam));)
#define ZV_ON_MOUSE(message, fn)                                                                             \
    ZV_ON_WM(message, zvThis->fn(static_cast<UINT>(zvC.wParam), ZV_PT(zvC.lParam));)
#define ON_WM_MOUSEMOVE() ZV_ON_MOUSE(WM_MOUSEMOVE, OnMouseMove)
#define ON_WM_LBUTTONDOWN() ZV_ON_MOUSE(WM_LBUTTONDOWN, OnLButtonDown)
#define ON_WM_LBUTTONUP() ZV_ON_MOUSE(WM_LBUTTONUP, OnLButtonUp)
#define ON_WM_LBUTTONDBLCLK() ZV_ON_MOUSE(WM_LBUTTONDBLCLK, OnLButtonDblClk)
#define ON_WM_RBUTTONDOWN() ZV_ON_MOUSE(WM_RBUTTONDOWN, OnRButtonDown)
#define ON_WM_RBUTTONUP() ZV_ON_MOUSE(WM_RBUTTONUP, OnRButtonUp)
#define ON_WM_RBUTTONDBLCLK() ZV_ON_MOUSE(WM_RBUTTONDBLCLK, OnRButtonDblClk)
#define ON_WM_MBUTTONDOWN() ZV_ON_MOUSE(WM_MBUTTONDOWN, OnMButtonDown)
#define ON_WM_MBUTTONUP() ZV_ON_MOUSE(WM_MBUTTONUP, OnMButtonUp)
#define ON_WM_MBUTTONDBLCLK() ZV_ON_MOUSE(WM_MBUTTONDBLCLK, OnMButtonDblClk)
#define ON_WM_MOUSEWHEEL()                                                                                   \
    ZV_ON_WM(WM_MOUSEWHEEL, zvC.result = zvThis->OnMouseWheel(                                               \
                                LOWORD(zvC.wParam), GET_WHEEL_DELTA_WPARAM(zvC.wParam), ZV_PT(zvC.lParam));)
#define ON_WM_MOUSEHWHEEL()                                                                                  \
    ZV_ON_WM(WM_MOUSEHWHEEL, zvThis->OnMouseHWheel(LOWORD(zvC.wParam), GET_WHEEL_DELTA_WPARAM(zvC.wParam),   \
                                                   ZV_PT(zvC.lParam));)
#define ON_WM_MOUSELEAVE() ZV_ON_WM(WM_MOUSELEAVE, zvThis->OnMouseLeave();)
#define ZV_ON_KEY(message, fn)                                                                               \
    ZV_ON_WM(message, zvThis->fn(static_cast<UINT>(zvC.wParam), LOWORD(zvC.lParam), HIWORD(zvC.lParam));)
#define ON_WM_KEYDOWN() ZV_ON_KEY(WM_KEYDOWN, OnKeyDown)
#define ON_WM_KEYUP() ZV_ON_KEY(WM_KEYUP, OnKeyUp)
#define ON_WM_SYSKEYDOWN() ZV_ON_KEY(WM_SYSKEYDOWN, OnSysKeyDown)
#define ON_WM_SYSKEYUP() ZV_ON_KEY(WM_SYSKEYUP, OnSysKeyUp)
#define ON_WM_CHAR() ZV_ON_KEY(WM_CHAR, OnChar)
#define ON_WM_SYSCHAR() ZV_ON_KEY(WM_SYSCHAR, OnSysChar)
#define ON_WM_CONTEXTMENU()                                                                                  \
    ZV_ON_WM(WM_CONTEXTMENU, zvThis->OnContextMenu(CWnd::FromHandle(reinterpret_cast<HWND>(zvC.wParam)),     \
                                                   ZV_PT(zvC.lParam));)
#define ON_WM_CAPTURECHANGED()                                                                               \
    ZV_ON_WM(WM_CAPTURECHANGED,                                                                              \
             zvThis->OnCaptureChanged(CWnd::FromHandle(reinterpret_cast<HWND>(zvC.lParam)));)
#define ON_WM_HSCROLL()                                                                                      \
    ZV_ON_WM(WM_HSCROLL, zvThis->OnHScroll(LOWORD(zvC.wParam), HIWORD(zvC.wParam),                           \
                                           reinterpret_cast<CScrollBar*>(                                    \
                                               CWnd::FromHandle(reinterpret_cast<HWND>(zvC.lParam))));)
#define ON_WM_VSCROLL()                                                                                      \
    ZV_ON_WM(WM_VSCROLL, zvThis->OnVScroll(LOWORD(zvC.wParam), HIWORD(zvC.wParam),                           \
                                           reinterpret_cast<CScrollBar*>(                                    \
                                               CWnd::FromHandle(reinterpret_cast<HWND>(zvC.lParam))));)
#define ON_WM_GETDLGCODE() ZV_ON_WM(WM_GETDLGCODE, zvC.result = zvThis->OnGetDlgCode();)
#define ON_WM_ACTIVATE()                                                                                     \
    ZV_ON_WM(WM_ACTIVATE,                                                                                    \
             zvThis->OnActivate(LOWORD(zvC.wParam), CWnd::FromHandle(reinterpret_cast<HWND>(zvC.lParam)),    \
                                HIWORD(zvC.wParam));)
#define ON_WM_SETCURSOR()                                                                                    \
    ZV_ON_WM(WM_SETCURSOR,                                                                                   \
             zvC.result = zvThis->OnSetCursor(CWnd::FromHandle(reinterpret_cast<HWND>(zvC.wParam)),          \
                                              LOWORD(zvC.lParam), HIWORD(zvC.lParam));)
#define ON_WM_INITMENUPOPUP()                                                                                \
    ZV_ON_WM(WM_INITMENUPOPUP,                                                                               \
             zvThis->OnInitMenuPopup(CMenu::FromHandle(reinterpret_cast<HMENU>(zvC.wParam)),                 \
                                     LOWORD(zvC.lParam), HIWORD(zvC.lParam));)
