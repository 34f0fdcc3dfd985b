#include "controls/CDC32.h"

#include <vector>

namespace
{
int g_serialCounter = 0;
} // namespace

CDC32::CDC32()
{
    RenewSerial();
}

void CDC32::RenewSerial()
{
    m_serial = ++g_serialCounter;
}

void CDC32::SetScrollOrigin(POINT point)
{
    SetOrigin(point.x + m_referenceOffset.x, point.y + m_referenceOffset.y);
}

void CDC32::LogicalToClient(LPPOINT points, int count) const
{
    for (int i = 0; i < count; ++i)
    {
        points[i].x -= GetOriginX();
        points[i].y -= GetOriginY();
    }
}

void CDC32::LogicalToClient(LPRECT rect) const
{
    LogicalToClient(reinterpret_cast<LPPOINT>(rect), 2);
}

void CDC32::ClientToLogical(LPPOINT points, int count) const
{
    for (int i = 0; i < count; ++i)
    {
        points[i].x += GetOriginX();
        points[i].y += GetOriginY();
    }
}

void CDC32::ClientToLogical(LPRECT rect) const
{
    ClientToLogical(reinterpret_cast<LPPOINT>(rect), 2);
}

POINT CDC32::LogicalToClientClamped(POINT point) const
{
    return POINT{Clamp(point.x - GetOriginX()), Clamp(point.y - GetOriginY())};
}

void CDC32::OffsetRectByDCOrigin(LPRECT rect) const
{
    *rect = translated(*rect);
}

RECT CDC32::translated(const RECT& r) const
{
    return RECT{Clamp(r.left - GetOriginX()), Clamp(r.top - GetOriginY()), Clamp(r.right - GetOriginX()),
                Clamp(r.bottom - GetOriginY())};
}

BOOL CDC32::BitBlt(int x, int y, int nWidth, int nHeight, CDC32* pSrcDC, int xSrc, int ySrc, DWORD dwRop)
{
    const POINT src = pSrcDC ? pSrcDC->LogicalToClientClamped(POINT{xSrc, ySrc}) : POINT{xSrc, ySrc};
    const POINT dst = LogicalToClientClamped(POINT{x, y});
    return ::CDC::BitBlt(dst.x, dst.y, Clamp(nWidth), Clamp(nHeight), pSrcDC, src.x, src.y, dwRop);
}

BOOL CDC32::StretchBlt(int x, int y, int nWidth, int nHeight, CDC32* pSrcDC, int xSrc, int ySrc,
                       int nSrcWidth, int nSrcHeight, DWORD dwRop)
{
    const POINT src = pSrcDC ? pSrcDC->LogicalToClientClamped(POINT{xSrc, ySrc}) : POINT{xSrc, ySrc};
    const POINT dst = LogicalToClientClamped(POINT{x, y});
    return ::CDC::StretchBlt(dst.x, dst.y, Clamp(nWidth), Clamp(nHeight), pSrcDC, src.x, src.y,
                             Clamp(nSrcWidth), Clamp(nSrcHeight), dwRop);
}

BOOL CDC32::PatBlt(int x, int y, int nWidth, int nHeight, DWORD dwRop)
{
    const POINT dst = LogicalToClientClamped(POINT{x, y});
    return ::CDC::PatBlt(dst.x, dst.y, Clamp(nWidth), Clamp(nHeight), dwRop);
}

void CDC32::Draw3dRect(LPCRECT lpRect, COLORREF clrTopLeft, COLORREF clrBottomRight)
{
    const RECT r = translated(*lpRect);
    ::CDC::Draw3dRect(&r, clrTopLeft, clrBottomRight);
}

void CDC32::FillRect(LPCRECT lpRect, CBrush* pBrush)
{
    const RECT r = translated(*lpRect);
    ::CDC::FillRect(&r, pBrush);
}

void CDC32::FrameRect(LPCRECT lpRect, CBrush* pBrush)
{
    const RECT r = translated(*lpRect);
    ::CDC::FrameRect(&r, pBrush);
}

void CDC32::InvertRect(LPCRECT lpRect)
{
    const RECT r = translated(*lpRect);
    ::CDC::InvertRect(&r);
}

void CDC32::FillSolidRect(LPCRECT lpRect, COLORREF clr)
{
    const RECT r = translated(*lpRect);
    const COLORREF bk = GetBkColor();
    ::CDC::FillSolidRect(&r, clr);
    SetBkColor(bk);
}

int CDC32::ExcludeClipRect(LPCRECT lpRect)
{
    const RECT r = translated(*lpRect);
    return ::CDC::ExcludeClipRect(&r);
}

int CDC32::IntersectClipRect(LPCRECT lpRect)
{
    const RECT r = translated(*lpRect);
    const int type = ::CDC::IntersectClipRect(&r);
    GetClipBox(&m_cachedClipBox);
    return type;
}

CPoint CDC32::MoveTo(int x, int y)
{
    const POINT p = LogicalToClientClamped(POINT{x, y});
    return ::CDC::MoveTo(p.x, p.y);
}

BOOL CDC32::LineTo(int x, int y)
{
    const POINT p = LogicalToClientClamped(POINT{x, y});
    return ::CDC::LineTo(p.x, p.y);
}

BOOL CDC32::Rectangle(int x1, int y1, int x2, int y2)
{
    const RECT r = translated(RECT{x1, y1, x2, y2});
    return ::CDC::Rectangle(r.left, r.top, r.right, r.bottom);
}

BOOL CDC32::TextOut(int x, int y, const CString& str)
{
    return TextOut(x, y, str.GetString(), str.GetLength());
}

BOOL CDC32::TextOut(int x, int y, LPCTSTR lpszString, int nCount)
{
    const POINT p = LogicalToClientClamped(POINT{x, y});
    return ::CDC::TextOut(p.x, p.y, lpszString, nCount);
}

// Ellipse, Polygon and SetPixelV draw in the context's units like the rest: the context applies the
// scale ratio to every operation alike.
BOOL CDC32::Ellipse(LPCRECT lpRect)
{
    const RECT r = translated(*lpRect);
    return ::CDC::Ellipse(&r);
}

BOOL CDC32::Polygon(const POINT* lpPoints, int nCount)
{
    if (nCount <= 0 || !lpPoints)
        return FALSE;
    std::vector<POINT> copy(lpPoints, lpPoints + nCount);
    for (POINT& p : copy)
        p = LogicalToClientClamped(p);
    return ::CDC::Polygon(copy.data(), nCount);
}

BOOL CDC32::SetPixelV(int x, int y, COLORREF crColor)
{
    const POINT p = LogicalToClientClamped(POINT{x, y});
    return ::CDC::SetPixel(p.x, p.y, crColor) != CLR_INVALID;
}

int CDC32::GetClipBox(LPRECT lpRect) const
{
    const int type = ::CDC::GetClipBox(lpRect);
    lpRect->left += GetOriginX();
    lpRect->right += GetOriginX();
    lpRect->top += GetOriginY();
    lpRect->bottom += GetOriginY();
    return type;
}

CClientDC32::CClientDC32(CWnd* pWnd) : m_source(std::make_unique<CClientDC>(pWnd))
{
    Attach(m_source->GetSafeHdc());
}

CClientDC32::~CClientDC32()
{
    Detach();
}

CPaintDC32::CPaintDC32(CWnd* pWnd) : m_source(std::make_unique<CPaintDC>(pWnd))
{
    Attach(m_source->GetSafeHdc());
}

CPaintDC32::~CPaintDC32()
{
    Detach();
}
