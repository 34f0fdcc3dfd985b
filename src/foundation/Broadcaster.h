#pragma once
// Typed notification between objects that do not own each other. Either side may die at
// any time, also during a broadcast and from inside a listener's handler; the pass
// records on the broadcasting stack keep the walk safe.

class BroadcasterBase;
class ListenerBase;

struct BroadcastLink
{
    BroadcasterBase* broadcaster; // null after the broadcaster died
    ListenerBase* listener;
    BroadcastLink* nextInBroadcaster;
    BroadcastLink* nextInListener;
};

struct BroadcastPass
{
    BroadcasterBase* broadcaster;
    BroadcastLink* cursor;
    BroadcastPass* previous;
    bool dead;
};

class BroadcasterBase
{
public:
    BroadcasterBase() = default;
    BroadcasterBase(const BroadcasterBase&) = delete;
    BroadcasterBase& operator=(const BroadcasterBase&) = delete;
    ~BroadcasterBase() { DetachAllListeners(); }

    void DetachAllListeners();
    static void EndBroadcastPass(BroadcastPass* pass);
    int CountListeners() const;

protected:
    void BeginPass(BroadcastPass& pass);

private:
    friend class ListenerBase;
    BroadcastLink* m_first = nullptr;
    BroadcastPass* m_top = nullptr;
};

class ListenerBase
{
public:
    ListenerBase() = default;
    ListenerBase(const ListenerBase&) = delete;
    ListenerBase& operator=(const ListenerBase&) = delete;
    virtual ~ListenerBase() { DetachAll(); }

protected:
    void LinkTo(BroadcasterBase* broadcaster);
    void DetachAll();

private:
    BroadcastLink* m_links = nullptr;
};

template <class Sender, class Message> class Broadcaster;

template <class Sender, class Message> class Listener : public ListenerBase
{
public:
    // True when the message was handled: the broadcast stops.
    virtual bool ListenToMessage(Sender sender, Message message) = 0;
    void ListenTo(Broadcaster<Sender, Message>* broadcaster) { LinkTo(broadcaster); }
};

template <class Sender, class Message> class Broadcaster : public BroadcasterBase
{
public:
    bool Broadcast(Sender sender, Message message)
    {
        BroadcastPass pass;
        BeginPass(pass);
        struct End
        {
            BroadcastPass* pass;
            ~End() { BroadcasterBase::EndBroadcastPass(pass); }
        } end{&pass};
        while (BroadcastLink* link = pass.cursor)
        {
            pass.cursor = link->nextInBroadcaster;
            if (static_cast<Listener<Sender, Message>*>(link->listener)->ListenToMessage(sender, message))
                return true;
        }
        return false;
    }
};
