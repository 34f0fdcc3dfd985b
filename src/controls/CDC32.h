#pragma once
// Device contexts of the windows that paint themselves: the framework context with a scroll origin
// subtracted from every coordinate (clamped to the 16-bit range GDI handles reliably) and a serial
// number that tells one context instance from the next.

#include "maker/MFC2Tolvar.h"

#include <memory>

class CDC32 : public MFC2Tolvar::CDC
{
public:
    CDC32();
    ~CDC32() override = default;

    static int Clamp(int v) { return v < -32767 ? -32767 : v > 32767 ? 32767 : v; }

    void SetScrollOrigin(POINT point);
    // The origin lives in the framework context, where clip scopes read it too.
    POINT GetScrollOrigin() const { return POINT{GetOriginX(), GetOriginY()}; }
    void SetReferenceOffset(POINT offset) { m_referenceOffset = offset; }
    void LogicalToClient(LPPOINT points, int count) const;
    void LogicalToClient(LPRECT rect) const;
    void ClientToLogical(LPPOINT points, int count) const;
    void ClientToLogical(LPRECT rect) const;
    POINT LogicalToClientClamped(POINT point) const;
    void OffsetRectByDCOrigin(LPRECT rect) const;
    int GetSerial() const { return m_serial; }
    // A new serial number from the process-wide counter.
    void RenewSerial();
    void ClearSerial() { m_serial = 0; }
    const RECT& GetCachedClipBox() const { return m_cachedClipBox; }

    BOOL BitBlt(int x, int y, int nWidth, int nHeight, CDC32* pSrcDC, int xSrc, int ySrc, DWORD dwRop);
    BOOL StretchBlt(int x, int y, int nWidth, int nHeight, CDC32* pSrcDC, int xSrc, int ySrc, int nSrcWidth,
                    int nSrcHeight, DWORD dwRop);
    BOOL PatBlt(int x, int y, int nWidth, int nHeight, DWORD dwRop);
    void Draw3dRect(LPCRECT lpRect, COLORREF clrTopLeft, COLORREF clrBottomRight);
    void FillRect(LPCRECT lpRect, CBrush* pBrush);
    void FrameRect(LPCRECT lpRect, CBrush* pBrush);
    void InvertRect(LPCRECT lpRect);
    // Leaves the background colour as it was.
    void FillSolidRect(LPCRECT lpRect, COLORREF clr);
    int ExcludeClipRect(LPCRECT lpRect);
    int IntersectClipRect(LPCRECT lpRect);
    CPoint MoveTo(int x, int y);
    CPoint MoveTo(POINT point) { return MoveTo(point.x, point.y); }
    BOOL LineTo(int x, int y);
    BOOL LineTo(POINT point) { return LineTo(point.x, point.y); }
    BOOL Rectangle(int x1, int y1, int x2, int y2);
    BOOL Rectangle(LPCRECT lpRect)
    {
        return Rectangle(lpRect->left, lpRect->top, lpRect->right, lpRect->bottom);
    }
    BOOL TextOut(int x, int y, const CString& str);
    BOOL TextOut(int x, int y, LPCTSTR lpszString, int nCount);
    BOOL Ellipse(LPCRECT lpRect);
    BOOL Polygon(const POINT* lpPoints, int nCount);
    BOOL SetPixelV(int x, int y, COLORREF crColor);
    // In logical coordinates: the framework's box plus the origin.
    int GetClipBox(LPRECT lpRect) const;

private:
    RECT translated(const RECT& r) const;
    POINT m_referenceOffset{0, 0};
    RECT m_cachedClipBox{0, 0, 0, 0};
    int m_serial = 0;
};

// A context on a window's client area.
class CClientDC32 : public CDC32
{
public:
    explicit CClientDC32(CWnd* pWnd);
    ~CClientDC32() override;

private:
    std::unique_ptr<CClientDC> m_source;
};

// The context of one paint of a window.
class CPaintDC32 : public CDC32
{
public:
    explicit CPaintDC32(CWnd* pWnd);
    ~CPaintDC32() override;

private:
    std::unique_ptr<CPaintDC> m_source;
};

using CWindowDC32 = CClientDC32;
