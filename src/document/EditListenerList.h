#pragma once
// The document's edit listeners, in descending priority; equal priorities keep the
// order in which they were added or re-prioritised. Listeners may add, remove and
// re-prioritise entries while a walk is under way, even from inside their own call:
// the entry flags keep that safe.

#include "document/EditListener.h"

#include <functional>

struct EditListenerEntry
{
    enum Flags : unsigned
    {
        kBeingCalled = 1,
        kInAfterEdit = 2,
        kInDeferred = 4,
        kDeferredWaiting = 8,
        kRemoved = 0x10,
    };

    EditListenerEntry* next = nullptr;
    EditListenerEntry* prev = nullptr;
    int priority = 0;
    EditListener* listener = nullptr;
    unsigned flags = 0;
};

class EditListenerList
{
public:
    EditListenerList();
    ~EditListenerList();
    EditListenerList(const EditListenerList&) = delete;
    EditListenerList& operator=(const EditListenerList&) = delete;

    EditListenerEntry* Add(EditListener* listener, int priority);
    // An entry in its after-edit notice is only marked and freed after the walk; any other
    // busy entry cannot be removed (E_FAIL).
    HRESULT Remove(EditListenerEntry* entry);
    HRESULT SetPriority(EditListenerEntry* entry, int priority, int* oldPriority);

    // Walks every entry, setting `busyBits` around the call; the next link is read after
    // the call, so an entry added behind the current one is reached in the same walk.
    void Walk(unsigned busyBits, const std::function<void(EditListenerEntry&)>& call);
    void PurgeRemoved();
    bool PurgeRequested() const { return m_purgeRequested; }
    void SetPurgeRequested(bool on) { m_purgeRequested = on; }

    EditListenerEntry* First() const { return m_head == &m_sentinel ? nullptr : m_head; }
    int Count() const;

private:
    void Unlink(EditListenerEntry* entry);
    void InsertByPriority(EditListenerEntry* entry);

    EditListenerEntry* m_head;
    EditListenerEntry m_sentinel; // marks the end; its next link stays null
    bool m_purgeRequested = false;
};
