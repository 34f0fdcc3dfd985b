#include "foundation/Broadcaster.h"

void BroadcasterBase::BeginPass(BroadcastPass& pass)
{
    pass.broadcaster = this;
    pass.cursor = m_first;
    pass.previous = m_top;
    pass.dead = false;
    m_top = &pass;
}

void BroadcasterBase::EndBroadcastPass(BroadcastPass* pass)
{
    if (!pass->dead)
        pass->broadcaster->m_top = pass->previous;
}

void BroadcasterBase::DetachAllListeners()
{
    while (BroadcastPass* pass = m_top)
    {
        pass->cursor = nullptr;
        pass->dead = true;
        m_top = pass->previous;
    }
    while (BroadcastLink* link = m_first)
    {
        link->broadcaster = nullptr;
        m_first = link->nextInBroadcaster;
        link->nextInBroadcaster = nullptr;
    }
}

int BroadcasterBase::CountListeners() const
{
    int n = 0;
    for (BroadcastLink* l = m_first; l; l = l->nextInBroadcaster)
        ++n;
    return n;
}

void ListenerBase::LinkTo(BroadcasterBase* broadcaster)
{
    if (!broadcaster)
        return;
    for (BroadcastLink* l = m_links; l; l = l->nextInListener)
        if (l->broadcaster == broadcaster)
            return;
    auto* link = new BroadcastLink{broadcaster, this, broadcaster->m_first, m_links};
    m_links = link;
    broadcaster->m_first = link;
}

void ListenerBase::DetachAll()
{
    while (BroadcastLink* link = m_links)
    {
        m_links = link->nextInListener;
        if (BroadcasterBase* b = link->broadcaster)
        {
            for (BroadcastPass* pass = b->m_top; pass; pass = pass->previous)
                if (pass->cursor == link)
                    pass->cursor = link->nextInBroadcaster;
            BroadcastLink** at = &b->m_first;
            while (*at && *at != link)
                at = &(*at)->nextInBroadcaster;
            if (*at)
                *at = link->nextInBroadcaster;
            link->broadcaster = nullptr;
        }
        delete link;
    }
}
