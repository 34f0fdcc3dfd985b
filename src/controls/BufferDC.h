#pragma once
// Flicker-free painting: a memory context drawing into one shared off-screen bitmap, copied to the
// real context rectangle by rectangle. The bitmap is reused across paints; it grows at once and
// shrinks only after 100 requests in a row that each wanted much less.

#include "maker/MFC2Tolvar.h"

class ScaledBitmapCache : public CBitmap
{
public:
    ScaledBitmapCache() = default;
    ~ScaledBitmapCache() override;

    // The cache itself, marked in use, or null while another painter holds it or on failure.
    ScaledBitmapCache* GetBitmap(SIZE size, int bitsPerPixel, int planes);
    void Release() { m_inUse = 0; }
    bool IsInUse() const { return m_inUse != 0; }
    SIZE GetSize() const { return SIZE{m_width, m_height}; }
    int GetShrinkCounter() const { return m_shrinkCounter; }

    static ScaledBitmapCache& GetShared();
    static ScaledBitmapCache& GetSecondShared();

private:
    int m_width = 0;
    int m_height = 0;
    int m_bitsPerPixel = 0;
    int m_planes = 0;
    int m_inUse = 0;
    int m_shrinkLimit = 100;
    int m_shrinkCounter = 0;
};

class CBufferDC : public MFC2Tolvar::CDC
{
public:
    CBufferDC(SIZE size, ::CDC* pTarget);
    CBufferDC(CWnd* pWnd, ::CDC* pTarget);
    ~CBufferDC() override;

    BOOL IsBuffered() const { return m_pCache != nullptr; }
    // Copies a rectangle of the buffer to the same place in the target.
    void Flush(::CDC* pTarget, LPCRECT lpRect);

private:
    void Init(SIZE size, ::CDC* pTarget);
    ScaledBitmapCache* m_pCache = nullptr;
    CBitmap* m_pInitialBitmap = nullptr;
};

// Both window layers paint through the one buffer context.
using CBufferDC_MFC2Tolvar = CBufferDC;
