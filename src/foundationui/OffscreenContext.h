#pragma once
// Off-screen drawing through one of the two shared bitmap caches: Begin hands out a memory
// context drawing into the cached bitmap, End gives the bitmap back for the next painter.

#include "win/WinUser.h"

#include <memory>

class CBitmap;
class DDC;
class ScaledBitmapCache;
namespace MFC2Tolvar
{
class CDC;
}

class OffscreenContext
{
public:
    // `useSecondCache` chooses the second process-wide cache, for painting that nests in another.
    explicit OffscreenContext(bool useSecondCache = false);
    ~OffscreenContext();
    OffscreenContext(const OffscreenContext&) = delete;
    OffscreenContext& operator=(const OffscreenContext&) = delete;

    // The off-screen context drawing into a cached bitmap of the rectangle's size; its bitmap
    // is null while the cache is held by another painter.
    DDC* Begin(MFC2Tolvar::CDC* target, const RECT& rect);
    // The off-screen context for `target`, made anew when the target's scale changed.
    DDC* GetDC(MFC2Tolvar::CDC* target);
    void End();
    void ReleaseDC();

    ScaledBitmapCache* GetCachedBitmap() const { return m_cachedBitmap; }

private:
    std::unique_ptr<DDC> m_dc;
    ScaledBitmapCache* m_cachedBitmap = nullptr;
    CBitmap* m_previousBitmap = nullptr;
    bool m_useSecondCache;
};
