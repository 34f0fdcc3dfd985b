#include "controls/BufferDC.h"

ScaledBitmapCache::~ScaledBitmapCache()
{
    DeleteObject();
}

ScaledBitmapCache& ScaledBitmapCache::GetShared()
{
    static ScaledBitmapCache cache;
    return cache;
}

ScaledBitmapCache& ScaledBitmapCache::GetSecondShared()
{
    static ScaledBitmapCache cache;
    return cache;
}

ScaledBitmapCache* ScaledBitmapCache::GetBitmap(SIZE size, int bitsPerPixel, int planes)
{
    if (bitsPerPixel == 0 || planes == 0)
    {
        CClientDC screen(nullptr);
        bitsPerPixel = screen.GetDeviceCaps(BITSPIXEL);
        planes = screen.GetDeviceCaps(PLANES);
    }
    if (m_inUse)
        return nullptr;
    // The next multiple of 32 strictly above the request.
    const int w = (size.cx + 32) & ~31;
    const int h = (size.cy + 32) & ~31;
    if (m_width < w || m_height < h || bitsPerPixel != m_bitsPerPixel || planes != m_planes)
        m_shrinkCounter = m_shrinkLimit;
    else if (m_width - w > m_width / 4 || m_height - h > m_height / 4)
        ++m_shrinkCounter;
    else
        m_shrinkCounter = 0;
    if (m_shrinkCounter >= m_shrinkLimit)
        DeleteObject();
    else if (GetSafeHandle())
    {
        m_inUse = 1;
        return this;
    }
    m_shrinkCounter = 0;
    m_width = w;
    m_height = h;
    m_bitsPerPixel = bitsPerPixel;
    m_planes = planes;
    if (!CreateBitmap(w, h, static_cast<UINT>(planes), static_cast<UINT>(bitsPerPixel), nullptr))
        return nullptr;
    m_inUse = 1;
    return this;
}

CBufferDC::CBufferDC(SIZE size, ::CDC* pTarget)
{
    Init(size, pTarget);
}

CBufferDC::CBufferDC(CWnd* pWnd, ::CDC* pTarget)
{
    if (!pWnd)
        return;
    CRect r;
    pWnd->GetWindowRect(&r);
    Init(r.Size(), pTarget);
}

void CBufferDC::Init(SIZE size, ::CDC* pTarget)
{
    if (!pTarget)
        return;
    ScaledBitmapCache& cache = ScaledBitmapCache::GetShared();
    ScaledBitmapCache* bitmap =
        cache.GetBitmap(size, pTarget->GetDeviceCaps(BITSPIXEL), pTarget->GetDeviceCaps(PLANES));
    if (!bitmap)
        return;
    if (!CreateCompatibleDC(pTarget))
    {
        cache.Release();
        return;
    }
    SetScaleFactor(pTarget->GetScaleFactor());
    m_pInitialBitmap = SelectObject(bitmap);
    m_pCache = bitmap;
}

CBufferDC::~CBufferDC()
{
    if (!m_pCache)
        return;
    if (m_pInitialBitmap)
        SelectObject(m_pInitialBitmap);
    m_pCache->Release();
    DeleteDC();
}

void CBufferDC::Flush(::CDC* pTarget, LPCRECT lpRect)
{
    if (!pTarget || !lpRect)
        return;
    pTarget->BitBlt(lpRect->left, lpRect->top, lpRect->right - lpRect->left, lpRect->bottom - lpRect->top,
                    this, lpRect->left, lpRect->top, SRCCOPY);
}
