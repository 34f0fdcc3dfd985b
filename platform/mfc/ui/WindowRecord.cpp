#include "mfc/ui/WindowRecord.h"

#include "mfc/ui/QtText.h"
#include "mfc/ui/WindowApi.h"
#include "mfc/ui/WindowHost.h"
#include "mfc/ui/WindowLayerInternal.h"

#include <QApplication>
#include <QCursor>
#include <QEventLoop>
#include <QGuiApplication>
#include <QMainWindow>
#include <QMetaObject>
#include <QPalette>
#include <QScreen>
#include <QStyle>
#include <QThread>
#include <QTimer>
#include <algorithm>
#include <chrono>
#include <mutex>
#include <unordered_map>
#include <unordered_set>
#include <vector>

WindowRecord::WindowRecord() = default;
WindowRecord::~WindowRecord() = default;

namespace zv::ui
{
int g_eventDepth = 0;

namespace
{
std::mutex g_recordsMutex;
std::unordered_set<WindowRecord*> g_records;

thread_local DispatchFrame* t_frame = nullptr;
thread_local DWORD t_messageTime = 0;

HWND g_capture = nullptr;
unsigned long long g_zCounter = 0;

std::function<bool(MSG&)>& threadHandler()
{
    static std::function<bool(MSG&)> handler;
    return handler;
}

std::unordered_map<std::u16string, WindowClass>& windowClasses()
{
    static std::unordered_map<std::u16string, WindowClass> classes;
    return classes;
}

std::u16string foldCase(std::u16string_view s)
{
    std::u16string out(s);
    for (auto& c : out)
        if (c >= u'A' && c <= u'Z')
            c = static_cast<char16_t>(c - u'A' + u'a');
    return out;
}

// Receives thread messages and runs blocking sends from other threads on the UI thread.
class MessageSink : public QObject
{
public:
    bool event(QEvent* e) override
    {
        if (e->type() != postedMessageEventType())
            return QObject::event(e);
        MSG& msg = static_cast<PostedMessageEvent*>(e)->msg;
        EventDepthScope depth;
        if (msg.hwnd)
            deliverMessage(msg);
        else if (threadHandler())
            threadHandler()(msg);
        return true;
    }
};

MessageSink* sink()
{
    static MessageSink* s = [] {
        auto* obj = new MessageSink;
        if (QCoreApplication::instance() && obj->thread() != QCoreApplication::instance()->thread())
            obj->moveToThread(QCoreApplication::instance()->thread());
        return obj;
    }();
    return s;
}

struct WindowlessTimer
{
    std::unique_ptr<QTimer> timer;
};
std::unordered_map<UINT_PTR, WindowlessTimer>& windowlessTimers()
{
    static std::unordered_map<UINT_PTR, WindowlessTimer> timers;
    return timers;
}

void fireTimer(HWND hWnd, UINT_PTR id, TIMERPROC proc)
{
    EventDepthScope depth;
    t_messageTime = GetTickCount();
    if (proc)
    {
        if (!hWnd || recordFromHandle(hWnd))
            proc(hWnd, WM_TIMER, id, GetTickCount());
        return;
    }
    MSG msg{hWnd, WM_TIMER, id, 0, GetTickCount(), {0, 0}};
    if (hWnd)
    {
        if (recordFromHandle(hWnd))
            deliverMessage(msg);
    }
    else if (threadHandler())
        threadHandler()(msg);
}

void collectChildRecords(QWidget* widget, std::vector<WindowRecord*>& out)
{
    for (QObject* child : widget->children())
    {
        auto* w = qobject_cast<QWidget*>(child);
        if (!w)
            continue;
        if (WindowRecord* r = recordOfWidget(w))
            out.push_back(r);
        else
            collectChildRecords(w, out);
    }
}

std::vector<WindowRecord*> childRecords(WindowRecord* record)
{
    std::vector<WindowRecord*> out;
    if (record && record->widget)
        collectChildRecords(record->widget, out);
    return out;
}

// Top-level windows from the top of the stacking order down: topmost windows first.
std::vector<WindowRecord*> topLevelRecords()
{
    std::vector<WindowRecord*> out;
    {
        std::lock_guard lock(g_recordsMutex);
        for (WindowRecord* r : g_records)
            if (!(r->style & WS_CHILD) && !r->destroying)
                out.push_back(r);
    }
    std::sort(out.begin(), out.end(), [](const WindowRecord* a, const WindowRecord* b) {
        const bool aTop = a->exStyle & WS_EX_TOPMOST;
        const bool bTop = b->exStyle & WS_EX_TOPMOST;
        return aTop != bTop ? aTop : a->zOrder > b->zOrder;
    });
    return out;
}

QWidget* widgetOrNull(HWND hWnd)
{
    WindowRecord* r = recordFromHandle(hWnd);
    return r ? r->widget : nullptr;
}
} // namespace

DispatchFrame* currentFrame()
{
    return t_frame;
}

FrameScope::FrameScope(DispatchFrame& frame) : m_frame(frame)
{
    frame.prev = t_frame;
    t_frame = &frame;
}

FrameScope::~FrameScope()
{
    t_frame = m_frame.prev;
}

bool runQtDefault(DispatchFrame& frame)
{
    if (frame.ran)
        return frame.baseResult;
    frame.ran = true;
    WindowRecord* record = recordFromHandle(frame.hwnd);
    if (frame.event->type() == QEvent::Paint && record && record->paint)
        suspendPaintForDefault(record, [&] { frame.baseResult = frame.host->baseEvent(frame.event); });
    else
        frame.baseResult = frame.host->baseEvent(frame.event);
    return frame.baseResult;
}

DWORD currentMessageTime()
{
    return t_messageTime;
}

int& currentInputModifiers()
{
    thread_local int modifiers = -1;
    return modifiers;
}

QEvent::Type postedMessageEventType()
{
    static const QEvent::Type type = static_cast<QEvent::Type>(QEvent::registerEventType());
    return type;
}

WindowRecord* recordFromHandle(HWND hWnd)
{
    if (!hWnd)
        return nullptr;
    auto* record = reinterpret_cast<WindowRecord*>(hWnd);
    std::lock_guard lock(g_recordsMutex);
    return g_records.count(record) ? record : nullptr;
}

WindowRecord* recordOfWidget(const QWidget* widget)
{
    auto* host = dynamic_cast<const WindowHost*>(widget);
    return host ? host->m_record : nullptr;
}

WindowRecord* windowOfWidget(const QWidget* widget)
{
    for (const QWidget* w = widget; w; w = w->parentWidget())
        if (WindowRecord* r = recordOfWidget(w))
            return r;
    return nullptr;
}

HWND hwndOfWidget(const QWidget* widget)
{
    WindowRecord* r = windowOfWidget(widget);
    return r ? handleOf(r) : nullptr;
}

QWidget* widgetOf(HWND hWnd)
{
    return widgetOrNull(hWnd);
}

bool onUiThread()
{
    auto* app = QCoreApplication::instance();
    return !app || QThread::currentThread() == app->thread();
}

WindowRecord* attachRecord(QWidget* widget, LPCTSTR className, DWORD style, DWORD exStyle, int ctrlId)
{
    auto* host = dynamic_cast<WindowHost*>(widget);
    if (!host)
        return nullptr;
    auto* record = new WindowRecord;
    record->widget = widget;
    record->className = className ? className : u"";
    record->style = style;
    record->exStyle = exStyle;
    record->ctrlId = ctrlId;
    host->m_record = record;
    {
        std::lock_guard lock(g_recordsMutex);
        record->zOrder = ++g_zCounter;
        g_records.insert(record);
    }
    return record;
}

void destroyWindow(WindowRecord* record, bool deleteWidget)
{
    if (!record || record->destroying)
        return;
    record->destroying = true;
    const HWND hWnd = handleOf(record);
    if (g_capture == hWnd)
        ReleaseCapture();
    callWindow(hWnd, WM_DESTROY, 0, 0);
    for (WindowRecord* child : childRecords(record))
        destroyWindow(child, false);
    // A timer may be the one whose WM_TIMER handler is destroying the window; Qt deletes it later.
    for (auto& [id, timer] : record->timers)
    {
        timer->stop();
        timer.release()->deleteLater();
    }
    record->timers.clear();
    callWindow(hWnd, WM_NCDESTROY, 0, 0);
    // A temporary object must not outlive its window: a later window at the same address would get it.
    releaseTemporaryWnd(hWnd);
    {
        std::lock_guard lock(g_recordsMutex);
        g_records.erase(record);
    }
    QWidget* widget = record->widget;
    if (auto* host = dynamic_cast<WindowHost*>(widget))
        host->m_record = nullptr;
    delete record;
    if (deleteWidget && widget)
    {
        // Under an event of this widget or of one inside it, deleting now would pull the stack away.
        if (g_eventDepth > 0)
        {
            widget->hide();
            widget->deleteLater();
        }
        else
            delete widget;
    }
}

LRESULT callWindow(HWND hWnd, UINT message, WPARAM wParam, LPARAM lParam)
{
    WindowRecord* record = recordFromHandle(hWnd);
    if (!record)
        return 0;
    if (record->wndProc)
        return record->wndProc(hWnd, message, wParam, lParam);
    return DefWindowProc(hWnd, message, wParam, lParam);
}

void deliverMessage(MSG& msg)
{
    t_messageTime = msg.time;
    if (walkPreTranslate(msg))
        return;
    callWindow(msg.hwnd, msg.message, msg.wParam, msg.lParam);
}

void registerWindowClass(const std::u16string& name, WindowClass cls)
{
    windowClasses()[foldCase(name)] = std::move(cls);
}

const WindowClass* findWindowClass(std::u16string_view name)
{
    registerBuiltinControls();
    auto it = windowClasses().find(foldCase(name));
    return it == windowClasses().end() ? nullptr : &it->second;
}

void setThreadMessageHandler(std::function<bool(MSG&)> handler)
{
    threadHandler() = std::move(handler);
}
} // namespace zv::ui

using namespace zv::ui;

LRESULT SendMessage(HWND hWnd, UINT message, WPARAM wParam, LPARAM lParam)
{
    if (!recordFromHandle(hWnd))
        return 0;
    if (onUiThread())
        return callWindow(hWnd, message, wParam, lParam);
    LRESULT result = 0;
    QMetaObject::invokeMethod(
        sink(), [&] { result = callWindow(hWnd, message, wParam, lParam); }, Qt::BlockingQueuedConnection);
    return result;
}

BOOL PostMessage(HWND hWnd, UINT message, WPARAM wParam, LPARAM lParam)
{
    if (!hWnd)
        return PostThreadMessage(0, message, wParam, lParam);
    MSG msg{hWnd, message, wParam, lParam, GetTickCount(), {0, 0}};
    // The records lock keeps the widget alive while the event is queued for it.
    std::lock_guard lock(g_recordsMutex);
    auto* record = reinterpret_cast<WindowRecord*>(hWnd);
    if (!g_records.count(record) || !record->widget)
        return FALSE;
    QCoreApplication::postEvent(record->widget, new PostedMessageEvent(msg));
    return TRUE;
}

BOOL PostThreadMessage(DWORD, UINT message, WPARAM wParam, LPARAM lParam)
{
    MSG msg{nullptr, message, wParam, lParam, GetTickCount(), {0, 0}};
    QCoreApplication::postEvent(sink(), new PostedMessageEvent(msg));
    return TRUE;
}

UINT RegisterWindowMessage(LPCTSTR lpString)
{
    static std::mutex mutex;
    static std::unordered_map<std::u16string, UINT> ids;
    if (!lpString || !*lpString)
        return 0;
    std::lock_guard lock(mutex);
    auto [it, inserted] = ids.try_emplace(foldCase(lpString), static_cast<UINT>(0xC000 + ids.size()));
    return it->second;
}

LRESULT CallWindowProc(WNDPROC lpPrevWndFunc, HWND hWnd, UINT message, WPARAM wParam, LPARAM lParam)
{
    return lpPrevWndFunc ? lpPrevWndFunc(hWnd, message, wParam, lParam)
                         : DefWindowProc(hWnd, message, wParam, lParam);
}

LRESULT DefWindowProc(HWND hWnd, UINT message, WPARAM wParam, LPARAM lParam)
{
    WindowRecord* record = recordFromHandle(hWnd);
    if (!record)
        return 0;
    DispatchFrame* frame = currentFrame();
    const bool imeByMessages =
        !record->isControl && (message == WM_IME_COMPOSITION || message == WM_IME_CHAR);
    if (frame && frame->hwnd == hWnd && frame->message == message && !imeByMessages)
    {
        if (frame->defer)
            frame->requested = true;
        else
            runQtDefault(*frame);
        return 0;
    }
    QWidget* widget = record->widget;
    switch (message)
    {
    case WM_SETTEXT:
        record->text = lParam ? reinterpret_cast<LPCTSTR>(lParam) : u"";
        if (widget && widget->isWindow())
            widget->setWindowTitle(toQString(record->text));
        return TRUE;
    case WM_GETTEXT:
        return copyToBuffer(toQString(record->text), reinterpret_cast<LPTSTR>(lParam),
                            static_cast<int>(wParam));
    case WM_GETTEXTLENGTH:
        return static_cast<LRESULT>(record->text.size());
    case WM_CLOSE:
        if (record->isDialog)
            SendMessage(hWnd, WM_COMMAND, MAKEWPARAM(IDCANCEL, BN_CLICKED), 0);
        else
            DestroyWindow(hWnd);
        return 0;
    case WM_SETFONT:
        record->font = reinterpret_cast<HFONT>(wParam);
        return 0;
    case WM_GETFONT:
        return reinterpret_cast<LRESULT>(record->font);
    case WM_CONTEXTMENU:
    case WM_MOUSEWHEEL:
    case WM_MOUSEHWHEEL:
        // Unhandled, these travel up to the parent.
        if (record->style & WS_CHILD)
            if (HWND parent = GetParent(hWnd))
                return SendMessage(parent, message, wParam, lParam);
        return 0;
    case WM_IME_COMPOSITION:
        if (lParam & GCS_RESULTSTR)
            for (char16_t c : std::u16string(record->imeResult))
                SendMessage(hWnd, WM_IME_CHAR, c, 1);
        return 0;
    case WM_IME_CHAR:
        return SendMessage(hWnd, WM_CHAR, wParam, lParam);
    case WM_GETDLGCODE:
        return 0;
    default:
        return 0;
    }
}

BOOL PumpMessages()
{
    QCoreApplication::processEvents(QEventLoop::AllEvents);
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    return TRUE;
}

ATOM RegisterClass(const WNDCLASS* lpWndClass)
{
    if (!lpWndClass || !lpWndClass->lpszClassName)
        return 0;
    WindowClass cls;
    cls.proc = lpWndClass->lpfnWndProc;
    registerWindowClass(lpWndClass->lpszClassName, std::move(cls));
    return 1;
}

HWND CreateWindowEx(DWORD dwExStyle, LPCTSTR lpClassName, LPCTSTR lpWindowName, DWORD dwStyle, int x, int y,
                    int nWidth, int nHeight, HWND hWndParent, HMENU hMenu, HINSTANCE, LPVOID lpParam)
{
    const std::u16string className = lpClassName ? lpClassName : u"";
    const WindowClass* cls = className.empty() ? nullptr : findWindowClass(className);
    QWidget* parentWidget = widgetOrNull(hWndParent);
    const bool child = (dwStyle & WS_CHILD) != 0;
    if (child && !parentWidget)
        return nullptr;
    QWidget* widget = nullptr;
    if (cls && cls->create)
        widget = cls->create(child ? parentWidget : nullptr, dwStyle);
    else
        widget = new HostedWidget<QWidget>(child ? parentWidget : nullptr);
    if (!child)
        widget->setWindowFlag(Qt::Window, true);
    const int id = child ? static_cast<int>(reinterpret_cast<UINT_PTR>(hMenu)) : 0;
    WindowRecord* record = attachRecord(widget, className.c_str(), dwStyle, dwExStyle, id);
    if (!record)
    {
        delete widget;
        return nullptr;
    }
    record->wndProc = cls ? cls->proc : nullptr;
    record->isControl = cls && cls->isControl;
    if (!child)
        record->owner = hWndParent;
    if (!record->isControl)
    {
        // Plain windows see every mouse move and the input method's messages, as windows do.
        widget->setMouseTracking(true);
        widget->setAttribute(Qt::WA_InputMethodEnabled, true);
    }
    widget->setFocusPolicy(record->isControl ? widget->focusPolicy() : Qt::ClickFocus);
    const int cw = static_cast<int>(0x80000000);
    if (x != cw && y != cw)
        widget->move(x, y);
    if (nWidth != cw && nHeight != cw)
        widget->resize(std::max(nWidth, 0), std::max(nHeight, 0));
    const HWND hWnd = handleOf(record);
    attachPendingWindow(hWnd);
    if (lpWindowName)
        SendMessage(hWnd, WM_SETTEXT, 0, reinterpret_cast<LPARAM>(lpWindowName));
    CREATESTRUCT cs{
        lpParam,      nullptr,     hMenu,    hWndParent, nHeight, nWidth, y, x, static_cast<LONG>(dwStyle),
        lpWindowName, lpClassName, dwExStyle};
    if (!SendMessage(hWnd, WM_NCCREATE, 0, reinterpret_cast<LPARAM>(&cs)) && !record->isControl && false)
        return nullptr;
    if (SendMessage(hWnd, WM_CREATE, 0, reinterpret_cast<LPARAM>(&cs)) == -1)
    {
        DestroyWindow(hWnd);
        return nullptr;
    }
    if (!recordFromHandle(hWnd))
        return nullptr;
    if (dwStyle & WS_DISABLED)
        widget->setEnabled(false);
    if (dwStyle & WS_VISIBLE)
        widget->show();
    return hWnd;
}

BOOL DestroyWindow(HWND hWnd)
{
    WindowRecord* record = recordFromHandle(hWnd);
    if (!record)
        return FALSE;
    destroyWindow(record, true);
    return TRUE;
}

BOOL IsWindow(HWND hWnd)
{
    return recordFromHandle(hWnd) != nullptr;
}

HWND GetParent(HWND hWnd)
{
    WindowRecord* record = recordFromHandle(hWnd);
    if (!record)
        return nullptr;
    if (!(record->style & WS_CHILD) || !record->widget)
        return record->owner;
    return record->widget->parentWidget() ? hwndOfWidget(record->widget->parentWidget()) : nullptr;
}

HWND SetParent(HWND hWndChild, HWND hWndNewParent)
{
    WindowRecord* record = recordFromHandle(hWndChild);
    if (!record || !record->widget)
        return nullptr;
    const HWND old = GetParent(hWndChild);
    QWidget* parent = widgetOrNull(hWndNewParent);
    const bool visible = record->widget->isVisible();
    record->widget->setParent(parent);
    if (parent)
        record->style |= WS_CHILD;
    else
        record->widget->setWindowFlag(Qt::Window, true);
    if (visible)
        record->widget->show();
    return old;
}

HWND GetWindow(HWND hWnd, UINT uCmd)
{
    WindowRecord* record = recordFromHandle(hWnd);
    if (!record)
        return nullptr;
    const bool child = record->style & WS_CHILD;
    if (uCmd == GW_CHILD)
    {
        auto children = childRecords(record);
        return children.empty() ? nullptr : handleOf(children.front());
    }
    if (uCmd == GW_OWNER)
        return child ? nullptr : record->owner;
    std::vector<WindowRecord*> siblings;
    if (child)
    {
        WindowRecord* parentRecord = recordFromHandle(GetParent(hWnd));
        if (!parentRecord)
            return nullptr;
        siblings = childRecords(parentRecord);
    }
    else
        siblings = topLevelRecords();
    auto it = std::find(siblings.begin(), siblings.end(), record);
    if (it == siblings.end())
        return nullptr;
    switch (uCmd)
    {
    case GW_HWNDFIRST:
        return handleOf(siblings.front());
    case GW_HWNDLAST:
        return handleOf(siblings.back());
    case GW_HWNDNEXT:
        return (it + 1) == siblings.end() ? nullptr : handleOf(*(it + 1));
    case GW_HWNDPREV:
        return it == siblings.begin() ? nullptr : handleOf(*(it - 1));
    default:
        return nullptr;
    }
}

BOOL IsChild(HWND hWndParent, HWND hWnd)
{
    for (HWND h = GetParent(hWnd); h; h = GetParent(h))
    {
        if (h == hWndParent)
            return TRUE;
        WindowRecord* r = recordFromHandle(h);
        if (!r || !(r->style & WS_CHILD))
            break;
    }
    return FALSE;
}

BOOL EnumChildWindows(HWND hWndParent, WNDENUMPROC lpEnumFunc, LPARAM lParam)
{
    WindowRecord* record = recordFromHandle(hWndParent);
    if (!record || !lpEnumFunc)
        return FALSE;
    // Descendants in order, each child followed by its own children.
    std::vector<HWND> all;
    std::function<void(WindowRecord*)> walk = [&](WindowRecord* r) {
        for (WindowRecord* c : childRecords(r))
        {
            all.push_back(handleOf(c));
            walk(c);
        }
    };
    walk(record);
    for (HWND h : all)
        if (IsWindow(h) && !lpEnumFunc(h, lParam))
            break;
    return TRUE;
}

HWND GetDlgItem(HWND hDlg, int nIDDlgItem)
{
    WindowRecord* record = recordFromHandle(hDlg);
    if (!record)
        return nullptr;
    for (WindowRecord* c : childRecords(record))
        if (c->ctrlId == nIDDlgItem)
            return handleOf(c);
    return nullptr;
}

int GetDlgCtrlID(HWND hWnd)
{
    WindowRecord* record = recordFromHandle(hWnd);
    return record ? record->ctrlId : 0;
}

LRESULT SendDlgItemMessage(HWND hDlg, int nIDDlgItem, UINT message, WPARAM wParam, LPARAM lParam)
{
    const HWND item = GetDlgItem(hDlg, nIDDlgItem);
    return item ? SendMessage(item, message, wParam, lParam) : 0;
}

BOOL SetDlgItemText(HWND hDlg, int nIDDlgItem, LPCTSTR lpString)
{
    const HWND item = GetDlgItem(hDlg, nIDDlgItem);
    return item ? SetWindowText(item, lpString) : FALSE;
}

UINT GetDlgItemText(HWND hDlg, int nIDDlgItem, LPTSTR lpString, int cchMax)
{
    const HWND item = GetDlgItem(hDlg, nIDDlgItem);
    if (!item)
    {
        if (lpString && cchMax > 0)
            lpString[0] = 0;
        return 0;
    }
    return static_cast<UINT>(GetWindowText(item, lpString, cchMax));
}

BOOL CheckDlgButton(HWND hDlg, int nIDButton, UINT uCheck)
{
    const HWND item = GetDlgItem(hDlg, nIDButton);
    if (!item)
        return FALSE;
    SendMessage(item, BM_SETCHECK, uCheck, 0);
    return TRUE;
}

UINT IsDlgButtonChecked(HWND hDlg, int nIDButton)
{
    return static_cast<UINT>(SendDlgItemMessage(hDlg, nIDButton, BM_GETCHECK, 0, 0));
}

LONG_PTR GetWindowLongPtr(HWND hWnd, int nIndex)
{
    WindowRecord* r = recordFromHandle(hWnd);
    if (!r)
        return 0;
    switch (nIndex)
    {
    case GWL_STYLE: {
        DWORD style = r->style & ~(WS_VISIBLE | WS_DISABLED);
        if (r->widget && r->widget->isVisible())
            style |= WS_VISIBLE;
        if (r->widget && !r->widget->isEnabled())
            style |= WS_DISABLED;
        return static_cast<LONG_PTR>(style);
    }
    case GWL_EXSTYLE:
        return r->exStyle;
    case GWLP_USERDATA:
        return r->userData;
    case GWLP_ID:
        return r->ctrlId;
    case GWLP_WNDPROC:
        return reinterpret_cast<LONG_PTR>(r->wndProc);
    case GWLP_HWNDPARENT:
        return reinterpret_cast<LONG_PTR>(GetParent(hWnd));
    case DWLP_MSGRESULT:
        return r->msgResult;
    default:
        return 0;
    }
}

LONG_PTR SetWindowLongPtr(HWND hWnd, int nIndex, LONG_PTR dwNewLong)
{
    WindowRecord* r = recordFromHandle(hWnd);
    if (!r)
        return 0;
    const LONG_PTR old = GetWindowLongPtr(hWnd, nIndex);
    switch (nIndex)
    {
    case GWL_STYLE:
        r->style = static_cast<DWORD>(dwNewLong);
        break;
    case GWL_EXSTYLE:
        r->exStyle = static_cast<DWORD>(dwNewLong);
        break;
    case GWLP_USERDATA:
        r->userData = dwNewLong;
        break;
    case GWLP_ID:
        r->ctrlId = static_cast<int>(dwNewLong);
        break;
    case GWLP_WNDPROC:
        r->wndProc = reinterpret_cast<WNDPROC>(dwNewLong);
        break;
    case GWLP_HWNDPARENT:
        r->owner = reinterpret_cast<HWND>(dwNewLong);
        break;
    case DWLP_MSGRESULT:
        r->msgResult = dwNewLong;
        break;
    default:
        return 0;
    }
    return old;
}

BOOL SetProp(HWND hWnd, LPCTSTR lpString, HANDLE hData)
{
    WindowRecord* r = recordFromHandle(hWnd);
    if (!r || !lpString)
        return FALSE;
    r->props[lpString] = hData;
    return TRUE;
}

HANDLE GetProp(HWND hWnd, LPCTSTR lpString)
{
    WindowRecord* r = recordFromHandle(hWnd);
    if (!r || !lpString)
        return nullptr;
    auto it = r->props.find(lpString);
    return it == r->props.end() ? nullptr : it->second;
}

HANDLE RemoveProp(HWND hWnd, LPCTSTR lpString)
{
    WindowRecord* r = recordFromHandle(hWnd);
    if (!r || !lpString)
        return nullptr;
    auto it = r->props.find(lpString);
    if (it == r->props.end())
        return nullptr;
    HANDLE h = it->second;
    r->props.erase(it);
    return h;
}

int GetClassName(HWND hWnd, LPTSTR lpClassName, int nMaxCount)
{
    WindowRecord* r = recordFromHandle(hWnd);
    return r ? copyToBuffer(toQString(r->className), lpClassName, nMaxCount) : 0;
}

UINT_PTR SetTimer(HWND hWnd, UINT_PTR nIDEvent, UINT uElapse, TIMERPROC lpTimerFunc)
{
    auto makeTimer = [&](HWND target, UINT_PTR id) {
        auto timer = std::make_unique<QTimer>();
        timer->setInterval(static_cast<int>(std::max<UINT>(uElapse, 1)));
        QObject::connect(timer.get(), &QTimer::timeout,
                         [target, id, lpTimerFunc] { fireTimer(target, id, lpTimerFunc); });
        timer->start();
        return timer;
    };
    if (!hWnd)
    {
        static UINT_PTR nextId = 1;
        auto& timers = windowlessTimers();
        UINT_PTR id = nIDEvent && timers.count(nIDEvent) ? nIDEvent : nextId++;
        timers[id].timer = makeTimer(nullptr, id);
        return id;
    }
    WindowRecord* r = recordFromHandle(hWnd);
    if (!r)
        return 0;
    r->timers[nIDEvent] = makeTimer(hWnd, nIDEvent);
    return nIDEvent ? nIDEvent : 1;
}

BOOL KillTimer(HWND hWnd, UINT_PTR uIDEvent)
{
    if (!hWnd)
        return windowlessTimers().erase(uIDEvent) ? TRUE : FALSE;
    WindowRecord* r = recordFromHandle(hWnd);
    if (!r)
        return FALSE;
    auto it = r->timers.find(uIDEvent);
    if (it == r->timers.end())
        return FALSE;
    // The timer may be the one firing right now; let Qt finish with it first.
    it->second.release()->deleteLater();
    r->timers.erase(it);
    return TRUE;
}

DWORD GetTickCount()
{
    using namespace std::chrono;
    return static_cast<DWORD>(duration_cast<milliseconds>(steady_clock::now().time_since_epoch()).count());
}

DWORD GetMessageTime()
{
    return currentMessageTime();
}

BOOL GetCursorPos(LPPOINT lpPoint)
{
    if (!lpPoint)
        return FALSE;
    const QPoint p = QCursor::pos();
    *lpPoint = POINT{p.x(), p.y()};
    return TRUE;
}

HWND SetCapture(HWND hWnd)
{
    const HWND previous = g_capture;
    QWidget* widget = widgetOrNull(hWnd);
    if (!widget)
        return previous;
    g_capture = hWnd;
    if (widget->isVisible())
        widget->grabMouse();
    if (previous && previous != hWnd)
        SendMessage(previous, WM_CAPTURECHANGED, 0, reinterpret_cast<LPARAM>(hWnd));
    return previous;
}

BOOL ReleaseCapture()
{
    const HWND previous = g_capture;
    if (!previous)
        return TRUE;
    g_capture = nullptr;
    if (QWidget* widget = widgetOrNull(previous))
        widget->releaseMouse();
    SendMessage(previous, WM_CAPTURECHANGED, 0, 0);
    return TRUE;
}

HWND GetCapture()
{
    return recordFromHandle(g_capture) ? g_capture : nullptr;
}

HWND SetFocus(HWND hWnd)
{
    const HWND previous = GetFocus();
    if (QWidget* widget = widgetOrNull(hWnd))
    {
        if (QWidget* top = widget->window(); top && !top->isActiveWindow() && top->isVisible())
            top->activateWindow();
        widget->setFocus(Qt::OtherFocusReason);
    }
    return previous;
}

HWND GetFocus()
{
    QWidget* focus = QApplication::focusWidget();
    return focus ? hwndOfWidget(focus) : nullptr;
}

HWND GetActiveWindow()
{
    QWidget* active = QApplication::activeWindow();
    return active ? hwndOfWidget(active) : nullptr;
}

BOOL TrackMouseEvent(TRACKMOUSEEVENT* lpEventTrack)
{
    if (!lpEventTrack)
        return FALSE;
    WindowRecord* r = recordFromHandle(lpEventTrack->hwndTrack);
    if (!r)
        return FALSE;
    if (lpEventTrack->dwFlags & TME_LEAVE)
        r->trackLeave = !(lpEventTrack->dwFlags & TME_CANCEL);
    return TRUE;
}

SHORT GetKeyState(int nVirtKey)
{
    // During an input message, the keys as they were when the event happened.
    const int current = currentInputModifiers();
    const Qt::KeyboardModifiers mods =
        current >= 0 ? Qt::KeyboardModifiers(current) : QGuiApplication::queryKeyboardModifiers();
    const Qt::MouseButtons buttons = QGuiApplication::mouseButtons();
    bool down = false;
    switch (nVirtKey)
    {
    case VK_SHIFT:
    case VK_LSHIFT:
    case VK_RSHIFT:
        down = mods & Qt::ShiftModifier;
        break;
    case VK_CONTROL:
    case VK_LCONTROL:
    case VK_RCONTROL:
        down = mods & Qt::ControlModifier;
        break;
    case VK_MENU:
    case VK_LMENU:
    case VK_RMENU:
        down = mods & Qt::AltModifier;
        break;
    case VK_LBUTTON:
        down = buttons & Qt::LeftButton;
        break;
    case VK_RBUTTON:
        down = buttons & Qt::RightButton;
        break;
    case VK_MBUTTON:
        down = buttons & Qt::MiddleButton;
        break;
    default:
        break;
    }
    return down ? static_cast<SHORT>(0x8000) : 0;
}

LONG GetImeCompositionString(HWND hWnd, DWORD dwIndex, LPTSTR lpBuf, DWORD dwBufLen)
{
    WindowRecord* r = recordFromHandle(hWnd);
    if (!r)
        return 0;
    const std::u16string& s = (dwIndex & GCS_RESULTSTR) ? r->imeResult : r->imeComposition;
    const LONG bytes = static_cast<LONG>(s.size() * sizeof(char16_t));
    if (!lpBuf || dwBufLen == 0)
        return bytes;
    const size_t n = std::min<size_t>(s.size(), dwBufLen / sizeof(char16_t));
    std::copy_n(s.data(), n, lpBuf);
    return static_cast<LONG>(n * sizeof(char16_t));
}

BOOL EnableWindow(HWND hWnd, BOOL bEnable)
{
    QWidget* widget = widgetOrNull(hWnd);
    if (!widget)
        return FALSE;
    const bool wasDisabled = !widget->isEnabled();
    widget->setEnabled(bEnable != FALSE);
    if (wasDisabled == (bEnable != FALSE))
        SendMessage(hWnd, WM_ENABLE, bEnable ? TRUE : FALSE, 0);
    return wasDisabled ? TRUE : FALSE;
}

BOOL IsWindowEnabled(HWND hWnd)
{
    QWidget* widget = widgetOrNull(hWnd);
    return widget && widget->isEnabled();
}

BOOL ShowWindow(HWND hWnd, int nCmdShow)
{
    QWidget* widget = widgetOrNull(hWnd);
    if (!widget)
        return FALSE;
    const bool wasVisible = widget->isVisible();
    switch (nCmdShow)
    {
    case SW_HIDE:
        widget->hide();
        break;
    case SW_SHOWMAXIMIZED:
        widget->showMaximized();
        break;
    case SW_MINIMIZE:
    case SW_SHOWMINIMIZED:
        widget->showMinimized();
        break;
    case SW_RESTORE:
        widget->showNormal();
        break;
    default:
        widget->show();
        break;
    }
    return wasVisible ? TRUE : FALSE;
}

BOOL IsWindowVisible(HWND hWnd)
{
    QWidget* widget = widgetOrNull(hWnd);
    return widget && widget->isVisible();
}

BOOL SetWindowText(HWND hWnd, LPCTSTR lpString)
{
    return SendMessage(hWnd, WM_SETTEXT, 0, reinterpret_cast<LPARAM>(lpString ? lpString : u"")) ? TRUE
                                                                                                 : FALSE;
}

int GetWindowText(HWND hWnd, LPTSTR lpString, int nMaxCount)
{
    return static_cast<int>(
        SendMessage(hWnd, WM_GETTEXT, static_cast<WPARAM>(nMaxCount), reinterpret_cast<LPARAM>(lpString)));
}

int GetWindowTextLength(HWND hWnd)
{
    return static_cast<int>(SendMessage(hWnd, WM_GETTEXTLENGTH, 0, 0));
}

BOOL GetClientRect(HWND hWnd, LPRECT lpRect)
{
    QWidget* widget = widgetOrNull(hWnd);
    if (!widget || !lpRect)
        return FALSE;
    *lpRect = RECT{0, 0, widget->width(), widget->height()};
    return TRUE;
}

BOOL GetWindowRect(HWND hWnd, LPRECT lpRect)
{
    QWidget* widget = widgetOrNull(hWnd);
    if (!widget || !lpRect)
        return FALSE;
    const QPoint tl =
        widget->isWindow() ? widget->frameGeometry().topLeft() : widget->mapToGlobal(QPoint(0, 0));
    const QSize size = widget->isWindow() ? widget->frameGeometry().size() : widget->size();
    *lpRect = RECT{tl.x(), tl.y(), tl.x() + size.width(), tl.y() + size.height()};
    return TRUE;
}

BOOL MoveWindow(HWND hWnd, int x, int y, int nWidth, int nHeight, BOOL bRepaint)
{
    QWidget* widget = widgetOrNull(hWnd);
    if (!widget)
        return FALSE;
    widget->setGeometry(x, y, std::max(nWidth, 0), std::max(nHeight, 0));
    if (bRepaint)
        widget->update();
    return TRUE;
}

BOOL SetWindowPos(HWND hWnd, HWND hWndInsertAfter, int x, int y, int cx, int cy, UINT uFlags)
{
    QWidget* widget = widgetOrNull(hWnd);
    if (!widget)
        return FALSE;
    if (!(uFlags & SWP_NOMOVE))
        widget->move(x, y);
    if (!(uFlags & SWP_NOSIZE))
        widget->resize(std::max(cx, 0), std::max(cy, 0));
    if (!(uFlags & SWP_NOZORDER))
    {
        WindowRecord* record = recordFromHandle(hWnd);
        WindowRecord* afterRecord = recordFromHandle(hWndInsertAfter);
        if (QWidget* after = widgetOrNull(hWndInsertAfter))
        {
            widget->stackUnder(after);
            // Just below `after`: every top-level window above it keeps its place.
            if (record && afterRecord && record != afterRecord && !(record->style & WS_CHILD))
            {
                std::lock_guard lock(g_recordsMutex);
                for (WindowRecord* r : g_records)
                    if (r != record && !(r->style & WS_CHILD) && r->zOrder >= afterRecord->zOrder)
                        ++r->zOrder;
                record->zOrder = afterRecord->zOrder - 1;
                ++g_zCounter;
            }
        }
        else if (hWndInsertAfter == nullptr)
        {
            widget->raise();
            if (record)
            {
                std::lock_guard lock(g_recordsMutex);
                record->zOrder = ++g_zCounter;
            }
        }
    }
    if (uFlags & SWP_SHOWWINDOW)
        widget->show();
    if (uFlags & SWP_HIDEWINDOW)
        widget->hide();
    return TRUE;
}

BOOL ClientToScreen(HWND hWnd, LPPOINT lpPoint)
{
    QWidget* widget = widgetOrNull(hWnd);
    if (!widget || !lpPoint)
        return FALSE;
    const QPoint p = widget->mapToGlobal(QPoint(lpPoint->x, lpPoint->y));
    *lpPoint = POINT{p.x(), p.y()};
    return TRUE;
}

BOOL ScreenToClient(HWND hWnd, LPPOINT lpPoint)
{
    QWidget* widget = widgetOrNull(hWnd);
    if (!widget || !lpPoint)
        return FALSE;
    const QPoint p = widget->mapFromGlobal(QPoint(lpPoint->x, lpPoint->y));
    *lpPoint = POINT{p.x(), p.y()};
    return TRUE;
}

BOOL InvalidateRect(HWND hWnd, const RECT* lpRect, BOOL)
{
    QWidget* widget = widgetOrNull(hWnd);
    if (!widget)
        return FALSE;
    if (lpRect)
        widget->update(
            QRect(QPoint(lpRect->left, lpRect->top), QPoint(lpRect->right - 1, lpRect->bottom - 1)));
    else
        widget->update();
    return TRUE;
}

BOOL UpdateWindow(HWND hWnd)
{
    QWidget* widget = widgetOrNull(hWnd);
    if (!widget)
        return FALSE;
    if (widget->isVisible())
        widget->repaint();
    return TRUE;
}

COLORREF GetSysColor(int nIndex)
{
    const QPalette palette = QApplication::palette();
    QColor c;
    switch (nIndex)
    {
    case COLOR_WINDOW:
        c = palette.color(QPalette::Base);
        break;
    case COLOR_WINDOWTEXT:
    case COLOR_BTNTEXT:
        c = palette.color(QPalette::WindowText);
        break;
    case COLOR_HIGHLIGHT:
        c = palette.color(QPalette::Highlight);
        break;
    case COLOR_HIGHLIGHTTEXT:
        c = palette.color(QPalette::HighlightedText);
        break;
    case COLOR_GRAYTEXT:
        c = palette.color(QPalette::Disabled, QPalette::Text);
        break;
    case COLOR_3DSHADOW:
        c = palette.color(QPalette::Dark);
        break;
    case COLOR_3DHILIGHT:
        c = palette.color(QPalette::Light);
        break;
    case COLOR_3DDKSHADOW:
        c = palette.color(QPalette::Shadow);
        break;
    case COLOR_3DLIGHT:
        c = palette.color(QPalette::Midlight);
        break;
    case COLOR_INFOBK:
        c = palette.color(QPalette::ToolTipBase);
        break;
    case COLOR_INFOTEXT:
        c = palette.color(QPalette::ToolTipText);
        break;
    default:
        c = palette.color(QPalette::Window);
        break;
    }
    return RGB(c.red(), c.green(), c.blue());
}

int GetSystemMetrics(int nIndex)
{
    switch (nIndex)
    {
    case SM_CXVSCROLL:
    case SM_CYHSCROLL:
        return QApplication::style() ? QApplication::style()->pixelMetric(QStyle::PM_ScrollBarExtent) : 16;
    case SM_CXSCREEN:
    case SM_CYSCREEN: {
        const QScreen* screen = QGuiApplication::primaryScreen();
        const QSize size = screen ? screen->size() : QSize(0, 0);
        return nIndex == SM_CXSCREEN ? size.width() : size.height();
    }
    case SM_CXDOUBLECLK:
    case SM_CYDOUBLECLK:
        return 4;
    default:
        return 0;
    }
}
