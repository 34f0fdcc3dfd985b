#include "document/KernoLayerPos.h"

#include "win/WinUser.h"

namespace
{
std::map<void*, KernoLayerPos*>& Registry()
{
    static std::map<void*, KernoLayerPos*> registry;
    return registry;
}
ILayerWindowSystem* g_windowSystem = nullptr;
} // namespace

POINT KernoLayerPos::GetAbsolutePosition() const
{
    POINT p = m_offset;
    for (const KernoLayerPos* a = m_parent; a; a = a->m_parent)
    {
        p.x += a->m_offset.x;
        p.y += a->m_offset.y;
    }
    return p;
}

void KernoLayerPos::SetAbsolutePosition(POINT point)
{
    POINT base{0, 0};
    if (m_parent)
        base = m_parent->GetAbsolutePosition();
    m_offset.x = point.x - base.x;
    m_offset.y = point.y - base.y;
}

void KernoLayerPos::CopyPosition(const KernoLayerPos& other)
{
    m_parent = other.m_parent;
    m_offset = other.m_offset;
}

void KernoLayerPos::ForgetParent(const KernoLayerPos* item)
{
    if (m_parent == item)
        m_parent = nullptr;
}

bool KernoLayerPos::IsSelfOrAncestor(const KernoLayerPos* position, const KernoLayerPos* candidate)
{
    if (!candidate)
        return false;
    for (const KernoLayerPos* p = position; p; p = p->m_parent)
        if (p == candidate)
            return true;
    return false;
}

void KernoLayerPos::RegisterWindow(void* window, KernoLayerPos* item)
{
    Registry()[window] = item;
}

void KernoLayerPos::UnregisterWindow(void* window)
{
    Registry().erase(window);
}

void KernoLayerPos::SetWindowSystem(ILayerWindowSystem* system)
{
    g_windowSystem = system;
}

void KernoLayerPos::MoveWindow(void* window, LayerMoveBatch* batch)
{
    if (!batch || !batch->distance || !g_windowSystem)
        return;
    RECT r{};
    if (!g_windowSystem->GetScreenRect(window, r))
        return;
    unsigned flags = SWP_NOSIZE | SWP_NOZORDER | SWP_NOACTIVATE;
    if (!batch->redraw)
        flags |= SWP_NOREDRAW;
    batch->deferHandle = g_windowSystem->DeferMove(batch->deferHandle, window, r.left + batch->distance->x,
                                                   r.top + batch->distance->y, flags);
}

void MoveChildWindows(const KernoLayerPos* item, void* window, POINT target, bool redraw)
{
    if ((target.x == 0 && target.y == 0) || !g_windowSystem)
        return;
    RECT r{};
    if (!g_windowSystem->GetScreenRect(window, r))
        return;
    const POINT distance{target.x - r.left, target.y - r.top};
    LayerMoveBatch batch;
    batch.item = item;
    batch.distance = &distance;
    batch.redraw = redraw;
    batch.deferHandle = g_windowSystem->BeginDeferredMoves(0);
    for (void* child : g_windowSystem->ChildWindows(window))
    {
        auto it = Registry().find(child);
        if (it == Registry().end())
            continue;
        // Only the windows of the moving item's own subtree move with it.
        if (KernoLayerPos::IsSelfOrAncestor(it->second, item))
            it->second->MoveWindow(child, &batch);
    }
    g_windowSystem->EndDeferredMoves(batch.deferHandle);
}
