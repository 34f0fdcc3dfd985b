#pragma once
// Idle-time work of the UI thread. Every piece of background work that must run on the UI thread
// is an IdleHandler registered with the one IdleProcessor, which runs one due handler per pass of
// the application's idle loop, wakes up on message 1227, and keeps itself going with one thread
// timer while the loop does not run.

#include "win/WinUser.h"

#include <climits>
#include <cstdint>
#include <functional>
#include <list>
#include <string_view>

// Objects that see every message of the UI thread before it is translated and dispatched.
class AppMessageHandler
{
public:
    // Non-zero: the message is consumed.
    virtual int HandleAppMessage(const MSG& msg) = 0;
    virtual ~AppMessageHandler() = default;
};

// The private message that wakes the idle processor.
constexpr UINT kIdleWakeUpMessage = 1227;
constexpr int32_t kIdlePrioritySuspended = INT_MIN;

class IdleHandler
{
public:
    IdleHandler(std::u16string_view name, int32_t priority, int32_t minimumIdleTime, int32_t repeatInterval,
                bool polling, bool registerNow);
    virtual ~IdleHandler();
    IdleHandler(const IdleHandler&) = delete;
    IdleHandler& operator=(const IdleHandler&) = delete;

    // Non-zero: more work right away.
    virtual int OnIdle() = 0;
    virtual void OnAppActivate(bool active);
    virtual void WakeUp();

    void Unregister();
    void SetPriority(int32_t priority) { m_priority = priority; }
    int32_t GetPriority() const { return m_priority; }
    int32_t GetMinimumIdleTime() const { return m_minimumIdleTime; }
    int32_t GetRepeatInterval() const { return m_repeatInterval; }
    bool IsPolling() const { return m_polling; }

private:
    int32_t m_priority;
    int32_t m_minimumIdleTime;
    int32_t m_repeatInterval;
    bool m_polling;
};

bool RegisterIdleHandler(IdleHandler* handler);
bool IsIdleHandlerRegistered(IdleHandler* handler);

// What the processor needs of the application object, wired by it at start-up; the defaults post
// through the window layer, use thread timers and the system tick count.
struct IdleProcessorServices
{
    std::function<void(AppMessageHandler*)> addMessageHandler;
    std::function<void(AppMessageHandler*)> removeMessageHandler;
    // Posts 1227 to the UI thread (the application retries failed posts).
    std::function<void()> postWakeUp;
    std::function<bool()> isTrackingMenu;
    std::function<bool()> isInAssert;
    // The UI thread's main window, or null.
    std::function<HWND()> mainWindow;
    std::function<DWORD()> tickCount;
    std::function<UINT_PTR(UINT elapse, TIMERPROC proc)> setTimer;
    std::function<void(UINT_PTR id)> killTimer;
};

class IdleProcessor : public AppMessageHandler
{
public:
    struct IdleEntry
    {
        enum State : int32_t
        {
            Ready = 0,
            Running = 1,
            Asleep = 2,
            UnregisteredWhileRunning = 3,
            New = 4
        };
        IdleHandler* handler = nullptr;
        int32_t state = New;
        DWORD due = 0;
    };

    explicit IdleProcessor(IdleProcessorServices services = {});
    ~IdleProcessor() override;

    int HandleAppMessage(const MSG& msg) override;
    void BeginIdle();
    // Runs at most one handler; true when one ran or a blocked pass was swallowed.
    bool RunNextDueHandler();
    bool IsIdleMessage(const MSG& msg);
    void SetAppActive(bool active);
    void SetIdleDelay(int32_t delay) { m_idleDelay = delay; }
    void MakeReady(IdleHandler* handler);

    // Used by the free functions, the handler and the guard.
    bool Register(IdleHandler* handler);
    void Unregister(IdleHandler* handler);
    bool IsRegistered(IdleHandler* handler) const;
    void WakeUp(IdleHandler* handler);
    void Block() { ++m_blockCount; }
    void Unblock()
    {
        if (m_blockCount > 0)
            --m_blockCount;
    }
    // The handlers in run order, for diagnostics.
    const std::list<IdleEntry>& Entries() const { return m_entries; }
    void TimerFired(UINT_PTR id);

private:
    using Entry = std::list<IdleEntry>::iterator;
    Entry find(IdleHandler* handler);
    void wakeAndSort();
    void runEntry(Entry entry);
    void setTimer(UINT elapse);
    void killTimer();
    bool checkIdleState(const MSG& msg);
    DWORD now() const;

    IdleProcessorServices m_services;
    std::list<IdleEntry> m_entries;
    int32_t m_idleDelay = 0;
    int32_t m_pendingWakeUps = 0;
    bool m_dispatching = false;
    UINT_PTR m_timerId = 0;
    int32_t m_blockCount = 0;
    bool m_timerFired = false;
    bool m_armed = true;
    bool m_deferred = false;
    int32_t m_tickState = 0;
    DWORD m_idleStart = 0;
    DWORD m_lastEmptyPass = 0;
    bool m_delayPending = false;
    bool m_started = false;
    bool m_appActive = true;
    IdleEntry* m_current = nullptr;
    UINT m_lastIdleMessage = 0;
    WPARAM m_lastIdleWParam = 0;
};

IdleProcessor* GetIdleProcessor();
// Installs the application's services (creating the processor when needed).
void SetIdleProcessorServices(IdleProcessorServices services);
void ShutdownIdleProcessor();

// Held while a document is saved: passes run no handler.
class StIdleBlocker
{
public:
    StIdleBlocker();
    ~StIdleBlocker();
    StIdleBlocker(const StIdleBlocker&) = delete;
    StIdleBlocker& operator=(const StIdleBlocker&) = delete;
};
