#include "foundationui/ClipScope.h"

#include "mfc/ui/CDC.h"

int GetClipRgn(CDC* dc, CRgn* region)
{
    return dc ? dc->GetClipRgn(region) : -1;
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
