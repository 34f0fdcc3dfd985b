#include "foundationui/ClipRegionScope.h"

#include <algorithm>

namespace
{
bool IsEmpty(const RECT& r)
{
    return r.right <= r.left || r.bottom <= r.top;
}
} // namespace

ClipRegionSaver::ClipRegionSaver(MFC2Tolvar::CDC* dc) : m_dc(dc)
{
    if (!m_dc)
        return;
    m_savedRect = m_dc->GetStoredRect();
    SaveClipRegion();
}

ClipRegionSaver::ClipRegionSaver(MFC2Tolvar::CDC* dc, Deferred) : m_dc(dc)
{
    if (m_dc)
        m_savedRect = m_dc->GetStoredRect();
}

ClipRegionSaver::~ClipRegionSaver()
{
    RestoreClipRegion();
}

void ClipRegionSaver::SaveClipRegion()
{
    if (!m_savedRegion.CreateRectRgn(0, 0, 0, 0))
        return;
    m_saveResult = m_dc->GetClipRgn(&m_savedRegion);
    m_saved = true;
}

void ClipRegionSaver::RestoreClipRegion()
{
    if (!m_dc)
        return;
    if (m_saved || m_clipped)
        m_dc->SelectClipRgn(m_saveResult == 1 ? &m_savedRegion : nullptr);
    m_dc->SetStoredRect(m_savedRect);
    m_savedRegion.DeleteObject();
    m_clipRegion.DeleteObject();
    m_saved = m_clipped = false;
    // Restored once: the end of the scope must not undo what was drawn and clipped since.
    m_dc = nullptr;
}

ClipRegionScope::ClipRegionScope(MFC2Tolvar::CDC* dc, const RECT& rect) : ClipRegionSaver(dc, Deferred{})
{
    if (!m_dc || IsEmpty(rect))
        return;
    RECT clip = rect;
    const RECT stored = m_savedRect;
    if (!IsEmpty(stored))
    {
        clip.left = std::max(clip.left, stored.left);
        clip.top = std::max(clip.top, stored.top);
        clip.right = std::min(clip.right, stored.right);
        clip.bottom = std::min(clip.bottom, stored.bottom);
        if (IsEmpty(clip))
            clip = RECT{1, 1, 1, 1};
    }
    SaveClipRegion();
    if (!m_saved)
        return;
    m_dc->SetStoredRect(clip);
    const RECT shifted{clip.left - m_dc->GetOriginX(), clip.top - m_dc->GetOriginY(),
                       clip.right - m_dc->GetOriginX(), clip.bottom - m_dc->GetOriginY()};
    if (m_clipRegion.CreateRectRgnIndirect(&shifted))
    {
        m_dc->SelectClipRgn(&m_clipRegion);
        m_clipped = true;
    }
}
