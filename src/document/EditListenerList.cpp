#include "document/EditListenerList.h"

EditListenerList::EditListenerList() : m_head(&m_sentinel)
{}

EditListenerList::~EditListenerList()
{
    EditListenerEntry* e = m_head;
    while (e != &m_sentinel)
    {
        EditListenerEntry* next = e->next;
        delete e;
        e = next;
    }
}

void EditListenerList::Unlink(EditListenerEntry* entry)
{
    if (entry->prev)
        entry->prev->next = entry->next;
    else
        m_head = entry->next;
    entry->next->prev = entry->prev;
    entry->next = entry->prev = nullptr;
}

void EditListenerList::InsertByPriority(EditListenerEntry* entry)
{
    EditListenerEntry* at = m_head;
    while (at != &m_sentinel && at->priority >= entry->priority)
        at = at->next;
    entry->next = at;
    entry->prev = at->prev;
    if (at->prev)
        at->prev->next = entry;
    else
        m_head = entry;
    at->prev = entry;
}

EditListenerEntry* EditListenerList::Add(EditListener* listener, int priority)
{
    auto* entry = new EditListenerEntry;
    entry->listener = listener;
    entry->priority = priority;
    InsertByPriority(entry);
    return entry;
}

HRESULT EditListenerList::Remove(EditListenerEntry* entry)
{
    if (!entry)
        return E_INVALIDARG;
    if (entry->flags & EditListenerEntry::kInAfterEdit)
    {
        entry->flags |= EditListenerEntry::kRemoved;
        m_purgeRequested = true;
        return S_OK;
    }
    if (entry->flags & (EditListenerEntry::kBeingCalled | EditListenerEntry::kInDeferred))
        return E_FAIL;
    Unlink(entry);
    delete entry;
    return S_OK;
}

HRESULT EditListenerList::SetPriority(EditListenerEntry* entry, int priority, int* oldPriority)
{
    if (!entry)
        return E_INVALIDARG;
    if (entry->flags & (EditListenerEntry::kBeingCalled | EditListenerEntry::kInDeferred))
        return E_FAIL;
    Unlink(entry);
    if (oldPriority)
        *oldPriority = entry->priority;
    entry->priority = priority;
    InsertByPriority(entry);
    return S_OK;
}

void EditListenerList::Walk(unsigned busyBits, const std::function<void(EditListenerEntry&)>& call)
{
    for (EditListenerEntry* e = m_head; e->next;)
    {
        e->flags |= busyBits;
        try
        {
            call(*e);
        }
        catch (...)
        {
            e->flags &= ~busyBits;
            throw;
        }
        e->flags &= ~busyBits;
        e = e->next;
    }
}

void EditListenerList::PurgeRemoved()
{
    for (EditListenerEntry* e = m_head; e != &m_sentinel;)
    {
        EditListenerEntry* next = e->next;
        if (e->flags & EditListenerEntry::kRemoved)
        {
            Unlink(e);
            delete e;
        }
        e = next;
    }
}

int EditListenerList::Count() const
{
    int n = 0;
    for (const EditListenerEntry* e = m_head; e != &m_sentinel; e = e->next)
        ++n;
    return n;
}
