#include "foundationui/ClipScope.h"

#include "mfc/ui/CDC.h"
#include "mfc/ui/GdiInternal.h"

int GetClipRgn(CDC* dc, CRgn* region)
{
    // The window layer keeps the clip in its context state; it has no query of its own yet.
    zv::ui::DeviceContext* context = dc ? zv::ui::dcFromHandle(dc->GetSafeHdc()) : nullptr;
    auto* target =
        region ? dynamic_cast<zv::ui::RegionObject*>(zv::ui::gdiFromHandle(region->m_hObject)) : nullptr;
    if (!context || !target)
        return -1;
    if (!context->state.clip)
        return 0;
    target->region = *context->state.clip;
    return 1;
}

ClipScope::ClipScope(CDC* dc, const RECT& rect) : m_dc(dc)
{
    if (!m_dc || !m_savedRegion.CreateRectRgn(0, 0, 0, 0))
    {
        m_dc = nullptr;
        return;
    }
    m_hadClip = GetClipRgn(m_dc, &m_savedRegion) == 1;
    if (m_clipRegion.CreateRectRgnIndirect(&rect))
        m_dc->SelectClipRgn(&m_clipRegion);
}

ClipScope::~ClipScope()
{
    if (!m_dc)
        return;
    m_dc->SelectClipRgn(m_hadClip ? &m_savedRegion : nullptr);
}
