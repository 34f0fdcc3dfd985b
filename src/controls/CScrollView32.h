#pragma once
// The scrolling view of the large document windows. It keeps scroll sizes as a framework scroll
// view does (mapping mode, total, page and line sizes), shows its own scroll-bar child windows with
// a corner filler, gives each bar a mode (never, always, as needed), keeps bar positions within
// 0-32767 through a per-axis scale so that any document extent scrolls over its whole length, and
// can centre a document smaller than the window.

#include "controls/CDC32.h"

class CScrollViewFill : public CWnd
{
public:
    afx_msg void OnPaint();
    DECLARE_MESSAGE_MAP()
};

class CScrollView32 : public CView
{
public:
    enum ScrollBarMode
    {
        ScrollBarNever = 0,
        ScrollBarAlways = 1,
        ScrollBarAsNeeded = 2
    };
    static constexpr UINT kVertBarId = 1234;
    static constexpr UINT kHorzBarId = 5678;
    static constexpr UINT kFillId = 9876;

    CScrollView32();
    ~CScrollView32() override;

    BOOL Create(LPCTSTR lpszClassName, LPCTSTR lpszWindowName, DWORD dwStyle, const RECT& rect,
                CWnd* pParentWnd, UINT nID, void* pContext = nullptr) override;

    void SetScrollSizes(int nMapMode, SIZE sizeTotal, SIZE sizePage = SIZE{0, 0}, SIZE sizeLine = SIZE{0, 0});
    CSize GetTotalSize() const { return m_totalLog; }
    void GetDeviceScrollSizes(int& nMapMode, SIZE& sizeTotal, SIZE& sizePage, SIZE& sizeLine) const;
    void SetCenterWhenSmaller(BOOL bCenter) { m_bCenter = bCenter; }
    CPoint GetScrollPosition() const;
    CPoint GetDeviceScrollPosition() const;
    void ScrollToPosition(POINT pt);
    void ScrollToDevicePosition(POINT pt);
    int SetScrollBarMode(int nMode, int nBar, BOOL bRedraw = TRUE);
    int GetScrollBarMode(BOOL bVertical) const { return bVertical ? m_vertMode : m_horzMode; }
    void UpdateBars(BOOL bRedraw);
    void EnableScrollBarCtrl(int nBar, BOOL bEnable);
    void LayoutScrollBars(int nBar, BOOL bShow);
    void GetScrollBarState(CSize clientSize, CSize& needed, CSize& range, CPoint& move, BOOL bInsideClient);
    // The bar of axis 0 (horizontal) or 1 (vertical) when it is in use, else null.
    CScrollBar* GetScrollBarCtrl(int nBar) const;
    // The client area without the strips of the bars in use.
    void GetClientRect(LPRECT lpRect) const;
    CSize GetBarInsets() const;
    double GetScale(BOOL bVertical) const { return bVertical ? m_vertScale : m_horzScale; }

    virtual void ClientToDoc(LPRECT lpRect);
    virtual void ClientToDoc(POINT* points, int count);
    virtual void DocToClient(LPRECT lpRect);
    virtual void DocToClient(POINT* points, int count);
    void GetDocClientRect(LPRECT lpRect);
    void InvalidateDocRect(const RECT* lpRect, BOOL bErase);
    virtual void DrawView(CDC* pDC) = 0;
    // Whether the page sizes follow the bar modes (a bar always shown takes its strip even when
    // nothing scrolls) or only what is needed.
    virtual bool HonorsScrollBarModes() const { return false; }
    virtual void PrepareDC(CDC32* pDC);
    virtual void ScrollClient(int dx, int dy);
    // Low byte: horizontal code; high byte: vertical code; 0xFF leaves an axis alone.
    virtual BOOL OnScroll(UINT nScrollCode, UINT nPos, BOOL bDoScroll = TRUE);
    virtual BOOL OnScrollBy(CSize sizeScroll, BOOL bDoScroll = TRUE);
    void OnDraw(CDC* pDC) override { DrawView(pDC); }

    // Lines per wheel notch; -1 is a page per notch.
    static int GetWheelScrollLines();

protected:
    afx_msg void OnSize(UINT nType, int cx, int cy);
    afx_msg void OnHScroll(UINT nSBCode, UINT nPos, CScrollBar* pScrollBar);
    afx_msg void OnVScroll(UINT nSBCode, UINT nPos, CScrollBar* pScrollBar);
    afx_msg void OnPaint();
    afx_msg BOOL OnMouseWheel(UINT nFlags, short zDelta, CPoint pt);
    afx_msg BOOL OnSetCursor(CWnd* pWnd, UINT nHitTest, UINT message);

    int layoutThickness(int nBar) const;
    int barPosition(int nBar) const;
    int barLimit(int nBar) const;
    void applyBar(int nBar, int mode, bool needed, const SCROLLINFO& info, int range, BOOL bRedraw);

    int m_nMapMode = 0;
    CSize m_totalLog;
    CSize m_totalDev;
    CSize m_pageDev;
    CSize m_lineDev;
    double m_horzScale = 1.0;
    double m_vertScale = 1.0;
    BOOL m_bCenter = FALSE;
    BOOL m_bInsideUpdate = FALSE;
    int m_horzMode = ScrollBarAsNeeded;
    int m_vertMode = ScrollBarAsNeeded;
    bool m_bInWheel = false;
    bool m_bBarsCreated = false;
    CScrollBar* m_pVertBar = nullptr;
    CScrollBar* m_pHorzBar = nullptr;
    CScrollViewFill* m_pFill = nullptr;
    BOOL m_bHorzNeeded = FALSE;
    BOOL m_bVertNeeded = FALSE;

    DECLARE_MESSAGE_MAP()
};
