#include "furniture/IdleProcessor.h"

#include "mfc/ui/CWinApp.h"
#include "mfc/ui/CWnd.h"
#include "mfc/ui/WindowApi.h"

#include <algorithm>

namespace
{
IdleProcessor* g_processor = nullptr;
bool g_shutdown = false;

void idleTimerProc(HWND, UINT, UINT_PTR id, DWORD)
{
    if (g_processor)
        g_processor->TimerFired(id);
}

IdleProcessorServices withDefaults(IdleProcessorServices s)
{
    if (!s.addMessageHandler)
        s.addMessageHandler = [](AppMessageHandler*) {};
    if (!s.removeMessageHandler)
        s.removeMessageHandler = [](AppMessageHandler*) {};
    if (!s.postWakeUp)
        s.postWakeUp = [] { ::PostThreadMessage(0, kIdleWakeUpMessage, 0, 0); };
    if (!s.isTrackingMenu)
        s.isTrackingMenu = [] { return false; };
    if (!s.isInAssert)
        s.isInAssert = [] { return false; };
    if (!s.mainWindow)
        s.mainWindow = []() -> HWND {
            CWnd* main = AfxGetMainWnd();
            return main ? main->m_hWnd : nullptr;
        };
    if (!s.tickCount)
        s.tickCount = [] { return ::GetTickCount(); };
    if (!s.setTimer)
        s.setTimer = [](UINT elapse, TIMERPROC proc) { return ::SetTimer(nullptr, 0, elapse, proc); };
    if (!s.killTimer)
        s.killTimer = [](UINT_PTR id) { ::KillTimer(nullptr, id); };
    return s;
}

bool isTick(const MSG& msg)
{
    if (msg.message == WM_SYSTIMER)
        return true;
    if (msg.message != 0x401 || !msg.hwnd)
        return false;
    TCHAR name[256] = {};
    const int n = ::GetClassName(msg.hwnd, name, 256);
    static constexpr char16_t kMessaging[] = u"messaging";
    if (n != 9)
        return false;
    for (int i = 0; i < n; ++i)
    {
        char16_t c = name[i];
        if (c >= u'A' && c <= u'Z')
            c = static_cast<char16_t>(c - u'A' + u'a');
        if (c != kMessaging[i])
            return false;
    }
    return true;
}
} // namespace

IdleHandler::IdleHandler(std::u16string_view, int32_t priority, int32_t minimumIdleTime,
                         int32_t repeatInterval, bool polling, bool registerNow)
    : m_priority(priority), m_minimumIdleTime(minimumIdleTime), m_repeatInterval(repeatInterval),
      m_polling(polling)
{
    if (registerNow)
        RegisterIdleHandler(this);
}

IdleHandler::~IdleHandler()
{
    Unregister();
}

void IdleHandler::OnAppActivate(bool)
{}

void IdleHandler::WakeUp()
{
    if (g_processor)
        g_processor->WakeUp(this);
}

void IdleHandler::Unregister()
{
    if (g_shutdown || !g_processor)
        return;
    g_processor->Unregister(this);
}

bool RegisterIdleHandler(IdleHandler* handler)
{
    if (!handler)
        return false;
    return GetIdleProcessor()->Register(handler);
}

bool IsIdleHandlerRegistered(IdleHandler* handler)
{
    return g_processor && g_processor->IsRegistered(handler);
}

IdleProcessor* GetIdleProcessor()
{
    if (!g_processor)
    {
        g_processor = new IdleProcessor;
        g_shutdown = false;
    }
    return g_processor;
}

void SetIdleProcessorServices(IdleProcessorServices services)
{
    if (g_processor)
        ShutdownIdleProcessor();
    g_processor = new IdleProcessor(std::move(services));
    g_shutdown = false;
}

void ShutdownIdleProcessor()
{
    delete g_processor;
    g_processor = nullptr;
    g_shutdown = true;
}

StIdleBlocker::StIdleBlocker()
{
    GetIdleProcessor()->Block();
}

StIdleBlocker::~StIdleBlocker()
{
    if (g_processor)
        g_processor->Unblock();
}

IdleProcessor::IdleProcessor(IdleProcessorServices services) : m_services(withDefaults(std::move(services)))
{}

IdleProcessor::~IdleProcessor()
{
    killTimer();
    if (m_pendingWakeUps > 0)
    {
        m_pendingWakeUps = 0;
        m_services.removeMessageHandler(this);
    }
}

DWORD IdleProcessor::now() const
{
    return m_services.tickCount();
}

IdleProcessor::Entry IdleProcessor::find(IdleHandler* handler)
{
    return std::find_if(m_entries.begin(), m_entries.end(),
                        [handler](const IdleEntry& e) { return e.handler == handler; });
}

bool IdleProcessor::Register(IdleHandler* handler)
{
    if (!handler)
        return false;
    m_entries.push_back(IdleEntry{handler, IdleEntry::New, 0});
    if (!m_timerId && m_started)
        setTimer(333);
    return true;
}

void IdleProcessor::Unregister(IdleHandler* handler)
{
    Entry entry = find(handler);
    if (entry == m_entries.end())
        return;
    // The walk that runs the entry removes it when the run returns.
    if (entry->state == IdleEntry::Running || &*entry == m_current)
        entry->state = IdleEntry::UnregisteredWhileRunning;
    else
        m_entries.erase(entry);
}

bool IdleProcessor::IsRegistered(IdleHandler* handler) const
{
    return std::any_of(m_entries.begin(), m_entries.end(),
                       [handler](const IdleEntry& e) { return e.handler == handler; });
}

void IdleProcessor::WakeUp(IdleHandler* handler)
{
    Entry entry = find(handler);
    if (entry == m_entries.end())
        return;
    entry->due = 0;
    if (m_pendingWakeUps == 0)
        m_services.addMessageHandler(this);
    ++m_pendingWakeUps;
    if (entry->state == IdleEntry::Running)
        return;
    m_services.postWakeUp();
    if (entry->state == IdleEntry::Asleep)
        entry->state = IdleEntry::Ready;
    if (entry != m_entries.begin())
        m_entries.splice(m_entries.begin(), m_entries, entry);
}

void IdleProcessor::MakeReady(IdleHandler* handler)
{
    Entry entry = find(handler);
    if (entry != m_entries.end() && entry->state == IdleEntry::Asleep)
        entry->state = IdleEntry::Ready;
}

void IdleProcessor::wakeAndSort()
{
    for (IdleEntry& e : m_entries)
        if (e.state == IdleEntry::Asleep)
            e.state = IdleEntry::Ready;
    // std::list::sort is stable: equal priorities keep their order.
    m_entries.sort([](const IdleEntry& a, const IdleEntry& b) {
        return a.handler && b.handler && a.handler->GetPriority() > b.handler->GetPriority();
    });
}

void IdleProcessor::BeginIdle()
{
    m_started = true;
    if (m_timerFired)
    {
        if (m_delayPending)
            wakeAndSort();
        m_delayPending = false;
        m_timerFired = false;
        m_armed = true;
        m_idleDelay = 0;
        return;
    }
    if (m_idleDelay > 0)
    {
        setTimer(static_cast<UINT>(m_idleDelay));
        m_armed = false;
        m_delayPending = true;
        m_idleStart = now();
        m_timerFired = false;
        return;
    }
    wakeAndSort();
    m_armed = true;
    m_delayPending = false;
    m_idleDelay = 0;
    m_idleStart = now();
    m_timerFired = false;
}

bool IdleProcessor::RunNextDueHandler()
{
    if (m_blockCount > 0)
    {
        m_deferred = true;
        return true;
    }
    if (m_deferred)
    {
        m_deferred = false;
        return true;
    }
    if (!m_armed)
        return false;
    m_tickState = 0;
    killTimer();

    const DWORD current = now();
    const auto elapsed = static_cast<int32_t>(current - m_idleStart);
    bool anyPolling = false;
    bool readyWaits = false;
    Entry chosen = m_entries.end();
    for (Entry it = m_entries.begin(); it != m_entries.end(); ++it)
    {
        IdleHandler* h = it->handler;
        if (!h || h->GetPriority() == kIdlePrioritySuspended)
            continue;
        if (h->IsPolling())
            anyPolling = true;
        if (it->state == IdleEntry::Running || it->state == IdleEntry::Asleep)
            continue;
        const bool idleLongEnough = h->GetMinimumIdleTime() <= elapsed;
        const bool due = it->due == 0 || it->due <= current;
        if (idleLongEnough && due)
        {
            chosen = it;
            break;
        }
        if (!h->IsPolling() && it->state == IdleEntry::Ready)
            readyWaits = true;
    }
    if (chosen == m_entries.end())
    {
        if (readyWaits)
            setTimer(333);
        else if (anyPolling)
        {
            setTimer(1000);
            for (IdleEntry& e : m_entries)
                if (e.state == IdleEntry::Asleep && e.handler && e.handler->IsPolling())
                    e.state = IdleEntry::Ready;
        }
        return false;
    }
    m_current = &*chosen;
    runEntry(chosen);
    m_current = nullptr;
    if (chosen->state == IdleEntry::UnregisteredWhileRunning)
        m_entries.erase(chosen);
    else if (chosen->state == IdleEntry::Ready)
    {
        // Behind every entry of equal or higher priority.
        const int32_t priority = chosen->handler ? chosen->handler->GetPriority() : 0;
        Entry before = m_entries.end();
        for (Entry it = m_entries.begin(); it != m_entries.end(); ++it)
            if (it != chosen && it->handler && it->handler->GetPriority() < priority)
            {
                before = it;
                break;
            }
        m_entries.splice(before, m_entries, chosen);
    }
    return true;
}

void IdleProcessor::runEntry(Entry entry)
{
    if (!entry->handler)
    {
        entry->state = IdleEntry::Asleep;
        return;
    }
    if (entry->state == IdleEntry::Running || entry->state == IdleEntry::UnregisteredWhileRunning)
        return;
    entry->state = IdleEntry::Running;
    IdleHandler* handler = entry->handler;
    const int more = handler->OnIdle();
    // Unregistered (or destroyed) while it ran: the result no longer counts.
    if (entry->state != IdleEntry::Running)
        return;
    if (more)
    {
        entry->state = IdleEntry::Ready;
        return;
    }
    entry->state = handler->IsPolling() ? IdleEntry::Ready : IdleEntry::Asleep;
    entry->due =
        handler->GetRepeatInterval() > 0 ? now() + static_cast<DWORD>(handler->GetRepeatInterval()) : 0;
}

int IdleProcessor::HandleAppMessage(const MSG& msg)
{
    if (msg.message != kIdleWakeUpMessage)
        return 0;
    if (--m_pendingWakeUps <= 0)
    {
        m_pendingWakeUps = 0;
        m_services.removeMessageHandler(this);
    }
    if (!m_services.isInAssert() && !m_dispatching && !m_services.isTrackingMenu())
    {
        m_dispatching = true;
        RunNextDueHandler();
        m_dispatching = false;
    }
    else
    {
        if (m_pendingWakeUps == 0)
            m_services.addMessageHandler(this);
        ++m_pendingWakeUps;
    }
    if (m_pendingWakeUps > 0 && !m_dispatching)
        m_services.postWakeUp();
    return 1;
}

bool IdleProcessor::IsIdleMessage(const MSG& msg)
{
    if (msg.message == WM_TIMER && m_timerId != 0 && msg.wParam == m_timerId)
        return true;
    if (checkIdleState(msg))
        return true;
    switch (msg.message)
    {
    case WM_TIMER:
    case 0x373:
    case WM_SYSKEYDOWN:
    case 0x218: // WM_POWERBROADCAST
    case 0xBDA:
    case 0x404:
        return false;
    default:
        break;
    }
    if (msg.message == m_lastIdleMessage)
    {
        switch (msg.message)
        {
        case WM_MOUSEMOVE:
        case 0xA0: // WM_NCMOUSEMOVE
        case WM_MOUSELEAVE:
        case 0x401:
            return false;
        case WM_KEYDOWN:
            if (msg.wParam == VK_SHIFT || msg.wParam == VK_CONTROL)
                return false;
            break;
        default:
            break;
        }
    }
    m_lastIdleMessage = msg.message;
    return true;
}

bool IdleProcessor::checkIdleState(const MSG& msg)
{
    const HWND main = m_services.mainWindow();
    if (!main || !::IsWindowEnabled(main))
        return false;
    const bool tick = isTick(msg);
    switch (m_tickState)
    {
    case 0:
        if (m_timerFired)
            m_tickState = 1;
        return false;
    case 1:
        if (!tick)
            return false;
        BeginIdle();
        m_tickState = 2;
        return true;
    case 2:
        if (!tick)
            return false;
        if (RunNextDueHandler())
            return true;
        m_lastEmptyPass = now();
        m_tickState = 3;
        return false;
    case 3:
        if (!tick || static_cast<int32_t>(now() - m_lastEmptyPass) <= 1000)
            return false;
        m_tickState = 0;
        return true;
    default:
        return false;
    }
}

void IdleProcessor::SetAppActive(bool active)
{
    if (active == m_appActive)
        return;
    m_appActive = active;
    for (Entry it = m_entries.begin(); it != m_entries.end();)
    {
        Entry next = std::next(it);
        if (it->handler)
            it->handler->OnAppActivate(active);
        it = next;
    }
}

void IdleProcessor::TimerFired(UINT_PTR id)
{
    if (id != 0 && id == m_timerId)
        m_timerFired = true;
}

void IdleProcessor::setTimer(UINT elapse)
{
    killTimer();
    m_timerId = m_services.setTimer(elapse, &idleTimerProc);
}

void IdleProcessor::killTimer()
{
    if (m_timerId)
        m_services.killTimer(m_timerId);
    m_timerId = 0;
}
