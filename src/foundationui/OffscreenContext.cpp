#include "foundationui/OffscreenContext.h"

#include "controls/BufferDC.h"
#include "furniture/DDC.h"

OffscreenContext::OffscreenContext(bool useSecondCache) : m_useSecondCache(useSecondCache)
{}

OffscreenContext::~OffscreenContext()
{
    End();
    ReleaseDC();
}

DDC* OffscreenContext::GetDC(MFC2Tolvar::CDC* target)
{
    if (m_dc && target && m_dc->GetScale() != target->GetScale())
    {
        End();
        m_dc.reset();
    }
    if (!m_dc)
    {
        m_dc = std::make_unique<DDC>();
        if (target)
            m_dc->SetScale(target->GetScale());
        if (!m_dc->CreateCompatibleDC(target))
        {
            m_dc.reset();
            return nullptr;
        }
        m_dc->Prepare();
    }
    return m_dc.get();
}

DDC* OffscreenContext::Begin(MFC2Tolvar::CDC* target, const RECT& rect)
{
    m_previousBitmap = nullptr;
    DDC* dc = GetDC(target);
    if (!dc)
        return nullptr;
    ScaledBitmapCache& cache =
        m_useSecondCache ? ScaledBitmapCache::GetSecondShared() : ScaledBitmapCache::GetShared();
    const int bitsPerPixel = target ? target->GetDeviceCaps(BITSPIXEL) : 0;
    const int planes = target ? target->GetDeviceCaps(PLANES) : 0;
    m_cachedBitmap =
        cache.GetBitmap(SIZE{rect.right - rect.left, rect.bottom - rect.top}, bitsPerPixel, planes);
    if (m_cachedBitmap)
        m_previousBitmap = dc->SelectObject(static_cast<CBitmap*>(m_cachedBitmap));
    return dc;
}

void OffscreenContext::End()
{
    if (!m_cachedBitmap)
        return;
    // Hand the cached bitmap back: no context may keep it selected. A context that held no
    // bitmap of its own before is dropped and made anew on the next use.
    if (m_dc && m_previousBitmap)
    {
        m_dc->SelectObject(m_previousBitmap);
        m_dc->Restore();
        m_dc->Prepare();
    }
    else
        m_dc.reset();
    m_previousBitmap = nullptr;
    m_cachedBitmap->Release();
    m_cachedBitmap = nullptr;
}

void OffscreenContext::ReleaseDC()
{
    End();
    m_dc.reset();
}
