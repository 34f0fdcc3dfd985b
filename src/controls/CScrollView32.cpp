#include "controls/CScrollView32.h"

#include <QApplication>
#include <QWidget>
#include <algorithm>
#include <climits>
#include <cmath>

namespace
{
int toBar(int pixels, double scale)
{
    return static_cast<int>(pixels * scale + 0.5);
}

int toPixels(int bar, double scale)
{
    return static_cast<int>(bar / scale + 0.5);
}

int mulDiv(int a, int b, int c)
{
    return static_cast<int>(std::lround(static_cast<double>(a) * b / c));
}
} // namespace

BEGIN_MESSAGE_MAP(CScrollViewFill, CWnd)
ON_WM_PAINT()
END_MESSAGE_MAP()

void CScrollViewFill::OnPaint()
{
    CPaintDC dc(this);
    CRect r;
    CWnd::GetClientRect(&r);
    if (!r.IsRectEmpty())
        dc.FillSolidRect(&r, ::GetSysColor(COLOR_3DFACE));
}

BEGIN_MESSAGE_MAP(CScrollView32, CView)
ON_WM_SIZE()
ON_WM_HSCROLL()
ON_WM_VSCROLL()
ON_WM_PAINT()
ON_WM_MOUSEWHEEL()
ON_WM_SETCURSOR()
END_MESSAGE_MAP()

CScrollView32::CScrollView32() = default;

CScrollView32::~CScrollView32()
{
    delete m_pVertBar;
    delete m_pHorzBar;
    delete m_pFill;
}

BOOL CScrollView32::Create(LPCTSTR lpszClassName, LPCTSTR lpszWindowName, DWORD dwStyle, const RECT& rect,
                           CWnd* pParentWnd, UINT nID, void* pContext)
{
    if (!CView::Create(lpszClassName, lpszWindowName, dwStyle, rect, pParentWnd, nID, pContext))
        return FALSE;
    m_pVertBar = new CScrollBar;
    m_pHorzBar = new CScrollBar;
    m_pFill = new CScrollViewFill;
    m_pFill->Create(nullptr, nullptr, WS_CHILD | WS_VISIBLE, CRect(), this, kFillId);
    CRect client;
    CWnd::GetClientRect(&client);
    const int tv = layoutThickness(1);
    const int th = layoutThickness(0);
    m_pVertBar->Create(WS_CHILD | SBS_VERT, CRect(client.right - tv, 0, client.right, client.bottom), this,
                       kVertBarId);
    m_pHorzBar->Create(WS_CHILD | SBS_HORZ, CRect(0, client.bottom - th, client.right, client.bottom), this,
                       kHorzBarId);
    m_bBarsCreated = true;
    // The bars start at the top: a first position of 1 would leave a new view scrolled by a pixel.
    for (CScrollBar* bar : {m_pHorzBar, m_pVertBar})
    {
        bar->SetScrollRange(0, 100, TRUE);
        bar->SetScrollPos(0, TRUE);
    }
    return TRUE;
}

void CScrollView32::SetScrollSizes(int nMapMode, SIZE sizeTotal, SIZE sizePage, SIZE sizeLine)
{
    const int oldMapMode = m_nMapMode;
    m_nMapMode = nMapMode;
    m_totalLog = sizeTotal;
    m_totalDev = sizeTotal;
    m_pageDev = sizePage;
    m_lineDev = sizeLine;
    m_totalDev.cy = std::abs(m_totalDev.cy);
    m_totalLog.cy = std::abs(m_totalLog.cy);
    m_pageDev.cy = std::abs(m_pageDev.cy);
    m_lineDev.cy = std::abs(m_lineDev.cy);
    if (m_pageDev.cx == 0)
        m_pageDev.cx = m_totalDev.cx / 10;
    if (m_pageDev.cy == 0)
        m_pageDev.cy = m_totalDev.cy / 10;
    if (m_lineDev.cx == 0)
        m_lineDev.cx = m_pageDev.cx / 10;
    if (m_lineDev.cy == 0)
        m_lineDev.cy = m_pageDev.cy / 10;
    if (m_hWnd)
    {
        UpdateBars(TRUE);
        if (oldMapMode != m_nMapMode)
            Invalidate(TRUE);
    }
}

void CScrollView32::GetDeviceScrollSizes(int& nMapMode, SIZE& sizeTotal, SIZE& sizePage, SIZE& sizeLine) const
{
    nMapMode = m_nMapMode;
    sizeTotal = m_totalDev;
    sizePage = m_pageDev;
    sizeLine = m_lineDev;
}

CScrollBar* CScrollView32::GetScrollBarCtrl(int nBar) const
{
    if (nBar == SB_HORZ)
        return m_horzMode == ScrollBarAlways || (m_horzMode == ScrollBarAsNeeded && m_bHorzNeeded)
                   ? m_pHorzBar
                   : nullptr;
    if (nBar == SB_VERT)
        return m_vertMode == ScrollBarAlways || (m_vertMode == ScrollBarAsNeeded && m_bVertNeeded)
                   ? m_pVertBar
                   : nullptr;
    return nullptr;
}

int CScrollView32::layoutThickness(int nBar) const
{
    if (!GetScrollBarCtrl(nBar))
        return 0;
    const int metric = ::GetSystemMetrics(nBar == SB_VERT ? SM_CXVSCROLL : SM_CYHSCROLL);
    return (GetStyle() & WS_BORDER) ? metric - 1 : metric;
}

void CScrollView32::GetClientRect(LPRECT lpRect) const
{
    if (!lpRect)
        return;
    CWnd::GetClientRect(lpRect);
    if (GetScrollBarCtrl(SB_VERT))
        lpRect->right -= ::GetSystemMetrics(SM_CXVSCROLL);
    if (GetScrollBarCtrl(SB_HORZ))
        lpRect->bottom -= ::GetSystemMetrics(SM_CYHSCROLL);
}

CSize CScrollView32::GetBarInsets() const
{
    const int border = (GetStyle() & WS_BORDER) ? 1 : 0;
    CSize insets;
    if (GetScrollBarCtrl(SB_VERT))
        insets.cx = ::GetSystemMetrics(SM_CXVSCROLL) - border;
    if (GetScrollBarCtrl(SB_HORZ))
        insets.cy = ::GetSystemMetrics(SM_CYHSCROLL) - border;
    return insets;
}

int CScrollView32::barPosition(int nBar) const
{
    const CScrollBar* bar = nBar == SB_VERT ? m_pVertBar : m_pHorzBar;
    return bar && bar->m_hWnd ? bar->GetScrollPos() : -1;
}

int CScrollView32::barLimit(int nBar) const
{
    CScrollBar* bar = nBar == SB_VERT ? m_pVertBar : m_pHorzBar;
    if (!bar || !bar->m_hWnd)
        return 0;
    SCROLLINFO si{sizeof(SCROLLINFO), SIF_RANGE | SIF_PAGE, 0, 0, 0, 0, 0};
    if (!bar->GetScrollInfo(&si, SIF_RANGE | SIF_PAGE))
        return 0;
    return std::max(0, si.nMax - static_cast<int>(si.nPage) + 1);
}

CPoint CScrollView32::GetDeviceScrollPosition() const
{
    if (!m_hWnd)
        return CPoint(0, 0);
    CPoint pt(toPixels(barPosition(SB_HORZ), m_horzScale), toPixels(barPosition(SB_VERT), m_vertScale));
    if (m_bCenter)
    {
        CRect client;
        GetClientRect(&client);
        if (m_totalDev.cx < client.Width())
            pt.x = -((client.Width() - m_totalDev.cx) / 2);
        if (m_totalDev.cy < client.Height())
            pt.y = -((client.Height() - m_totalDev.cy) / 2);
    }
    return pt;
}

CPoint CScrollView32::GetScrollPosition() const
{
    // One logical unit is one pixel in the mapping modes the views use.
    return GetDeviceScrollPosition();
}

void CScrollView32::ScrollToDevicePosition(POINT pt)
{
    const CPoint old = GetDeviceScrollPosition();
    if (m_pHorzBar && m_pHorzBar->m_hWnd)
        m_pHorzBar->SetScrollPos(toBar(pt.x, m_horzScale), TRUE);
    if (m_pVertBar && m_pVertBar->m_hWnd)
        m_pVertBar->SetScrollPos(toBar(pt.y, m_vertScale), TRUE);
    ScrollClient(old.x - pt.x, old.y - pt.y);
}

void CScrollView32::ScrollToPosition(POINT pt)
{
    pt.x = std::clamp<LONG>(pt.x, 0, toPixels(barLimit(SB_HORZ), m_horzScale));
    pt.y = std::clamp<LONG>(pt.y, 0, toPixels(barLimit(SB_VERT), m_vertScale));
    ScrollToDevicePosition(pt);
}

int CScrollView32::SetScrollBarMode(int nMode, int nBar, BOOL bRedraw)
{
    const int previous = nBar ? m_vertMode : m_horzMode;
    if (m_bInsideUpdate || !m_hWnd)
        return previous;
    if (nBar == 0)
        m_horzMode = nMode;
    else if (nBar == 1)
        m_vertMode = nMode;
    else
        m_horzMode = m_vertMode = nMode;
    UpdateBars(bRedraw);
    return previous;
}

void CScrollView32::LayoutScrollBars(int nBar, BOOL bShow)
{
    if (!m_bBarsCreated)
        return;
    const bool always = nBar == SB_BOTH || (nBar == SB_HORZ && m_horzMode == ScrollBarAlways) ||
                        (nBar == SB_VERT && m_vertMode == ScrollBarAlways);
    if (bShow || always)
    {
        const int tv = layoutThickness(SB_VERT);
        const int th = layoutThickness(SB_HORZ);
        CRect client;
        GetClientRect(&client);
        const int W = client.Width() + tv;
        const int H = client.Height() + th;
        const UINT flags = SWP_NOZORDER | SWP_NOACTIVATE;
        if (nBar == SB_BOTH || (m_horzMode == ScrollBarAlways && m_vertMode == ScrollBarAlways))
        {
            m_pVertBar->SetWindowPos(nullptr, W - tv, 0, tv, H - th, flags);
            m_pHorzBar->SetWindowPos(nullptr, 0, H - th, W - tv, th, flags);
        }
        else if (nBar == SB_VERT)
            m_pVertBar->SetWindowPos(nullptr, W - tv, 0, tv, m_bHorzNeeded ? H - th : H, flags);
        else if (nBar == SB_HORZ)
            m_pHorzBar->SetWindowPos(nullptr, 0, H - th, m_bVertNeeded ? W - tv : W, th, flags);
        if ((m_bHorzNeeded && m_bVertNeeded) ||
            (m_horzMode == ScrollBarAlways && m_vertMode == ScrollBarAlways))
        {
            m_pFill->SetWindowPos(nullptr, W - tv, H - th, tv, th, flags);
            m_pFill->Invalidate();
        }
        else
            m_pFill->SetWindowPos(nullptr, W - tv, H - th, 0, 0, flags);
    }
    const bool bothVisible = m_pVertBar->IsWindowVisible() && m_pHorzBar->IsWindowVisible();
    m_pFill->ShowWindow(bothVisible ? SW_SHOW : SW_HIDE);
}

void CScrollView32::EnableScrollBarCtrl(int nBar, BOOL bEnable)
{
    LayoutScrollBars(nBar, bEnable);
    if (nBar == SB_BOTH)
    {
        EnableScrollBarCtrl(SB_HORZ, bEnable);
        EnableScrollBarCtrl(SB_VERT, bEnable);
        return;
    }
    CScrollBar* bar = nBar == SB_VERT ? m_pVertBar : m_pHorzBar;
    const int mode = nBar == SB_VERT ? m_vertMode : m_horzMode;
    if (!bar || !bar->m_hWnd)
        return;
    bar->EnableWindow(bEnable);
    bar->ShowWindow(bEnable || mode == ScrollBarAlways ? SW_SHOW : SW_HIDE);
}

void CScrollView32::GetScrollBarState(CSize clientSize, CSize& needed, CSize& range, CPoint& move,
                                      BOOL bInsideClient)
{
    const int tv = layoutThickness(SB_VERT);
    const int th = layoutThickness(SB_HORZ);
    if (bInsideClient)
    {
        if (m_horzMode == ScrollBarAlways)
            clientSize.cy -= th;
        if (m_vertMode == ScrollBarAlways)
            clientSize.cx -= tv;
    }
    range = m_totalDev - clientSize;
    move = GetDeviceScrollPosition();
    CRect client;
    GetClientRect(&client);
    bool needH = false;
    bool needV = false;
    if (m_pageDev.cx >= m_totalDev.cx && m_totalDev.cx <= client.Width())
        move.x = 0;
    else
    {
        needH = range.cx > 0;
        if (!needH)
            move.x = 0;
        else if (bInsideClient)
            range.cy += th;
    }
    if (m_pageDev.cy >= m_totalDev.cy && m_totalDev.cy <= client.Height())
        move.y = 0;
    else
    {
        needV = range.cy > 0;
        if (!needV)
            move.y = 0;
        else
        {
            if (bInsideClient)
                range.cx += tv;
            if (!needH && range.cx > 0 && m_pageDev.cx < m_totalDev.cx)
            {
                needH = true;
                range.cy += th;
            }
        }
    }
    if (range.cx > 0 && move.x >= range.cx)
        move.x = range.cx;
    if (range.cy > 0 && move.y >= range.cy)
        move.y = range.cy;
    needed = CSize(needH ? 1 : 0, needV ? 1 : 0);
}

void CScrollView32::applyBar(int nBar, int mode, bool needed, const SCROLLINFO& info, int range, BOOL bRedraw)
{
    CScrollBar* bar = nBar == SB_VERT ? m_pVertBar : m_pHorzBar;
    auto setInfo = [&](BOOL redraw) {
        SCROLLINFO si = info;
        if (!bar->SetScrollInfo(&si, redraw))
            bar->SetScrollRange(0, range, redraw);
    };
    switch (mode)
    {
    case ScrollBarNever:
        setInfo(FALSE);
        LayoutScrollBars(nBar, FALSE);
        bar->EnableWindow(FALSE);
        bar->ShowWindow(SW_HIDE);
        break;
    case ScrollBarAlways:
        LayoutScrollBars(nBar, needed);
        bar->EnableWindow(needed);
        bar->ShowWindow(SW_SHOW);
        setInfo(bRedraw);
        break;
    case ScrollBarAsNeeded:
        if (needed)
        {
            LayoutScrollBars(nBar, TRUE);
            bar->EnableWindow(TRUE);
            bar->ShowWindow(SW_SHOW);
            setInfo(bRedraw);
        }
        else
        {
            LayoutScrollBars(nBar, FALSE);
            bar->EnableWindow(FALSE);
            bar->ShowWindow(SW_HIDE);
        }
        break;
    default:
        break;
    }
}

void CScrollView32::UpdateBars(BOOL bRedraw)
{
    if (m_bInsideUpdate || !m_bBarsCreated)
        return;
    m_bInsideUpdate = TRUE;
    struct Clear
    {
        BOOL& flag;
        ~Clear() { flag = FALSE; }
    } clear{m_bInsideUpdate};

    const int tv = layoutThickness(SB_VERT);
    const int th = layoutThickness(SB_HORZ);
    CRect reduced;
    GetClientRect(&reduced);
    CSize client(reduced.Width() + tv, reduced.Height() + th);
    if (client.cx <= tv || client.cy <= th)
    {
        if (reduced.Width() > 0 && reduced.Height() > 0)
        {
            LayoutScrollBars(SB_BOTH, FALSE);
            EnableScrollBarCtrl(SB_HORZ, FALSE);
            EnableScrollBarCtrl(SB_VERT, FALSE);
        }
        return;
    }
    CSize needed, range;
    CPoint move;
    GetScrollBarState(client, needed, range, move, TRUE);
    if (needed.cx != m_bHorzNeeded || needed.cy != m_bVertNeeded)
    {
        m_bHorzNeeded = needed.cx;
        m_bVertNeeded = needed.cy;
        // Derived views lay themselves out again; they read the client size themselves.
        OnSize(SIZE_RESTORED, 0, 0);
    }
    const bool showH = m_horzMode == ScrollBarAlways || (m_horzMode == ScrollBarAsNeeded && needed.cx);
    const bool showV = m_vertMode == ScrollBarAlways || (m_vertMode == ScrollBarAsNeeded && needed.cy);
    CSize page = client;
    if (HonorsScrollBarModes())
    {
        if (showH)
            page.cy -= th;
        if (showV)
            page.cx -= tv;
    }
    else
    {
        if (needed.cx)
            page.cy -= th;
        if (needed.cy)
            page.cx -= tv;
    }
    if (m_vertScale < 1.0)
        move = GetDeviceScrollPosition();
    ScrollToDevicePosition(move);

    auto barInfo = [](int total, int pageSize, int position, double& scale) {
        SCROLLINFO si{sizeof(SCROLLINFO),
                      SIF_RANGE | SIF_PAGE | SIF_POS | SIF_DISABLENOSCROLL,
                      0,
                      total - 1,
                      static_cast<UINT>(std::max(pageSize, 0)),
                      0,
                      0};
        if (si.nMax > 0x7FFF)
        {
            scale = (32767.0 - pageSize) / (total - 1);
            si.nMax = 32767 - toBar(pageSize, scale);
        }
        else
            scale = 1.0;
        si.nPos = toBar(position, scale);
        return si;
    };
    const SCROLLINFO horz = barInfo(m_totalDev.cx, page.cx, move.x, m_horzScale);
    applyBar(SB_HORZ, m_horzMode, needed.cx != 0, horz, range.cx, bRedraw);
    const SCROLLINFO vert = barInfo(m_totalDev.cy, page.cy, move.y, m_vertScale);
    applyBar(SB_VERT, m_vertMode, needed.cy != 0, vert, range.cy, bRedraw);
    // The bars are shown after their layout; the corner follows what they ended up as.
    m_pFill->ShowWindow(m_pVertBar->IsWindowVisible() && m_pHorzBar->IsWindowVisible() ? SW_SHOW : SW_HIDE);
}

BOOL CScrollView32::OnScroll(UINT nScrollCode, UINT nPos, BOOL bDoScroll)
{
    auto axis = [&](int code, int nBar, double scale, CSize step) -> int {
        const int b = barPosition(nBar);
        const int x0 = toPixels(b, scale);
        const int line = std::max(1, toBar(nBar == SB_VERT ? step.cy : step.cx, scale));
        const int pageStep = std::max(1, toBar(nBar == SB_VERT ? m_pageDev.cy : m_pageDev.cx, scale));
        switch (code)
        {
        case SB_LINEUP:
            return toPixels(b - line, scale);
        case SB_LINEDOWN:
            return toPixels(b + line, scale);
        case SB_PAGEUP:
            return toPixels(b - pageStep, scale);
        case SB_PAGEDOWN:
            return toPixels(b + pageStep, scale);
        case SB_THUMBTRACK:
            return static_cast<int>(static_cast<double>(nPos) / scale + 0.5);
        case SB_TOP:
            return 0;
        case SB_BOTTOM:
            return INT_MAX;
        default:
            return x0;
        }
    };
    const int x0 = toPixels(barPosition(SB_HORZ), m_horzScale);
    const int y0 = toPixels(barPosition(SB_VERT), m_vertScale);
    const int x = axis(LOBYTE(nScrollCode), SB_HORZ, m_horzScale, m_lineDev);
    const int y = axis(HIBYTE(nScrollCode), SB_VERT, m_vertScale, m_lineDev);
    const CSize delta(
        static_cast<int>(std::clamp<long long>(static_cast<long long>(x) - x0, INT_MIN, INT_MAX)),
        static_cast<int>(std::clamp<long long>(static_cast<long long>(y) - y0, INT_MIN, INT_MAX)));
    const BOOL scrolled = OnScrollBy(delta, bDoScroll);
    if (scrolled && bDoScroll)
        UpdateWindow();
    return scrolled;
}

BOOL CScrollView32::OnScrollBy(CSize sizeScroll, BOOL bDoScroll)
{
    auto usable = [&](int nBar, DWORD styleBit) {
        CScrollBar* bar = GetScrollBarCtrl(nBar);
        if (bar)
            return bar->IsWindowEnabled() != FALSE;
        return (GetStyle() & styleBit) != 0;
    };
    if (!usable(SB_VERT, WS_VSCROLL))
        sizeScroll.cy = 0;
    if (!usable(SB_HORZ, WS_HSCROLL))
        sizeScroll.cx = 0;
    const int x0 = toPixels(barPosition(SB_HORZ), m_horzScale);
    const int y0 = toPixels(barPosition(SB_VERT), m_vertScale);
    auto target = [](long long start, long long delta, int limit, double scale) {
        const long long v = start + delta;
        return v < 0 ? 0 : static_cast<int>(std::min<long long>(v, toPixels(limit, scale)));
    };
    int x = target(x0, sizeScroll.cx, barLimit(SB_HORZ), m_horzScale);
    int y = target(y0, sizeScroll.cy, barLimit(SB_VERT), m_vertScale);
    if (x == x0 && y == y0)
        return FALSE;
    if (!bDoScroll)
        return TRUE;
    if (x != x0)
    {
        m_pHorzBar->SetScrollPos(toBar(x, m_horzScale), TRUE);
        x = toPixels(m_pHorzBar->GetScrollPos(), m_horzScale);
    }
    if (y != y0)
    {
        m_pVertBar->SetScrollPos(toBar(y, m_vertScale), TRUE);
        y = toPixels(m_pVertBar->GetScrollPos(), m_vertScale);
    }
    ScrollClient(x0 - x, y0 - y);
    return TRUE;
}

int CScrollView32::GetWheelScrollLines()
{
    static const int lines = QApplication::wheelScrollLines();
    return lines;
}

BOOL CScrollView32::OnMouseWheel(UINT nFlags, short zDelta, CPoint)
{
    const bool previous = m_bInWheel;
    m_bInWheel = true;
    struct Restore
    {
        bool& flag;
        bool value;
        ~Restore() { flag = value; }
    } restore{m_bInWheel, previous};
    if (nFlags & (MK_SHIFT | MK_CONTROL))
        return FALSE;
    auto available = [&](int nBar, DWORD styleBit) {
        CScrollBar* bar = GetScrollBarCtrl(nBar);
        return (bar && bar->IsWindowEnabled()) || (GetStyle() & styleBit);
    };
    const bool hasV = available(SB_VERT, WS_VSCROLL);
    const bool hasH = available(SB_HORZ, WS_HSCROLL);
    if (!hasV && !hasH)
        return FALSE;
    const int count = GetWheelScrollLines();
    const int n = mulDiv(-zDelta, count, WHEEL_DELTA);
    CSize delta;
    if (hasV)
        delta.cy = count == -1 ? (zDelta > 0 ? -m_pageDev.cy : m_pageDev.cy)
                               : std::min<int>(m_pageDev.cy, n * m_lineDev.cy);
    else
        delta.cx = n == -1 || count == -1 ? (zDelta > 0 ? -m_pageDev.cx : m_pageDev.cx)
                                          : std::min<int>(m_pageDev.cx, n * m_lineDev.cx);
    const BOOL scrolled = OnScrollBy(delta, TRUE);
    if (scrolled)
        UpdateWindow();
    return scrolled;
}

BOOL CScrollView32::OnSetCursor(CWnd* pWnd, UINT nHitTest, UINT)
{
    if (pWnd == this && (nHitTest == HTHSCROLL || nHitTest == HTVSCROLL))
        if (QWidget* w = GetWidget())
            w->setCursor(Qt::ArrowCursor);
    return TRUE;
}

void CScrollView32::OnSize(UINT nType, int cx, int cy)
{
    CView::OnSize(nType, cx, cy);
    UpdateBars(TRUE);
}

void CScrollView32::OnHScroll(UINT nSBCode, UINT nPos, CScrollBar*)
{
    OnScroll(MAKEWORD(nSBCode, 0xFF), nPos, TRUE);
}

void CScrollView32::OnVScroll(UINT nSBCode, UINT nPos, CScrollBar*)
{
    OnScroll(MAKEWORD(0xFF, nSBCode), nPos, TRUE);
}

void CScrollView32::PrepareDC(CDC32* pDC)
{
    pDC->SetMapMode(m_nMapMode ? m_nMapMode : MM_TEXT);
    pDC->SetViewportOrg(0, 0);
    pDC->SetScrollOrigin(GetScrollPosition());
}

void CScrollView32::OnPaint()
{
    CPaintDC32 dc(this);
    PrepareDC(&dc);
    OnDraw(&dc);
}

void CScrollView32::ScrollClient(int dx, int dy)
{
    if (IsWindowVisible())
    {
        Invalidate(FALSE);
        return;
    }
    for (CWnd* child = CWnd::GetWindow(GW_CHILD); child; child = child->GetWindow(GW_HWNDNEXT))
    {
        CRect r;
        child->GetWindowRect(&r);
        CWnd::ScreenToClient(&r);
        child->SetWindowPos(nullptr, r.left + dx, r.top + dy, 0, 0,
                            SWP_NOSIZE | SWP_NOZORDER | SWP_NOACTIVATE);
    }
}

void CScrollView32::ClientToDoc(LPRECT lpRect)
{
    ClientToDoc(reinterpret_cast<POINT*>(lpRect), 2);
}

void CScrollView32::ClientToDoc(POINT* points, int count)
{
    const CPoint pos = GetDeviceScrollPosition();
    for (int i = 0; i < count; ++i)
    {
        points[i].x += pos.x;
        points[i].y += pos.y;
    }
}

void CScrollView32::DocToClient(LPRECT lpRect)
{
    DocToClient(reinterpret_cast<POINT*>(lpRect), 2);
}

void CScrollView32::DocToClient(POINT* points, int count)
{
    const CPoint pos = GetDeviceScrollPosition();
    for (int i = 0; i < count; ++i)
    {
        points[i].x -= pos.x;
        points[i].y -= pos.y;
    }
}

void CScrollView32::GetDocClientRect(LPRECT lpRect)
{
    GetClientRect(lpRect);
    ClientToDoc(lpRect);
}

void CScrollView32::InvalidateDocRect(const RECT* lpRect, BOOL bErase)
{
    if (!lpRect)
    {
        Invalidate(bErase);
        return;
    }
    RECT r = *lpRect;
    DocToClient(&r);
    InvalidateRect(&r, bErase);
}
