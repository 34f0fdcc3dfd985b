#pragma once
// Shared plumbing of the window layer's sources: the dispatch frame that lets a window's default
// processing reach Qt's own handling of the event, posted-message events and the window classes.

#include "mfc/ui/WindowRecord.h"

#include <QEvent>
#include <functional>
#include <string_view>

class QWidget;

namespace zv::ui
{
class WindowHost;

// One per Qt event being translated. DefWindowProc for the message being dispatched runs Qt's
// handling of the event (at once, or once at the end when deferred, as for keys with characters).
struct DispatchFrame
{
    HWND hwnd = nullptr;
    UINT message = 0;
    WindowHost* host = nullptr;
    QEvent* event = nullptr;
    bool defer = false;
    bool requested = false;
    bool ran = false;
    bool baseResult = false;
    DispatchFrame* prev = nullptr;
};

DispatchFrame* currentFrame();
class FrameScope
{
public:
    explicit FrameScope(DispatchFrame& frame);
    ~FrameScope();

private:
    DispatchFrame& m_frame;
};
bool runQtDefault(DispatchFrame& frame);

// Calls the window procedure of a live window.
LRESULT callWindow(HWND hWnd, UINT message, WPARAM wParam, LPARAM lParam);
// A queued or input message: PreTranslateMessage along the parent chain, then the window procedure.
void deliverMessage(MSG& msg);
DWORD currentMessageTime();
// The modifier keys of the input event being dispatched, for GetKeyState; -1 outside input.
int& currentInputModifiers();

// Depth of Qt event handling in progress; widgets are not deleted under it.
extern int g_eventDepth;
struct EventDepthScope
{
    EventDepthScope() { ++g_eventDepth; }
    ~EventDepthScope() { --g_eventDepth; }
};

QEvent::Type postedMessageEventType();
class PostedMessageEvent : public QEvent
{
public:
    explicit PostedMessageEvent(const MSG& m) : QEvent(postedMessageEventType()), msg(m) {}
    MSG msg;
};

// Window classes: the widget to create and the class procedure.
struct WindowClass
{
    std::function<QWidget*(QWidget* parent, DWORD style)> create;
    WNDPROC proc = nullptr;
    bool isControl = false;
};
void registerWindowClass(const std::u16string& name, WindowClass cls);
const WindowClass* findWindowClass(std::u16string_view name);
void registerBuiltinControls();

// Thread messages and windowless timers without a procedure end up here (the application object).
void setThreadMessageHandler(std::function<bool(MSG&)> handler);

// Defined with CWnd: PreTranslateMessage walk, attaching a CWnd being created, the map lookup.
bool walkPreTranslate(MSG& msg);
void attachPendingWindow(HWND hWnd);
bool wantsPaintMessages(WindowRecord* record);
void releaseTemporaryWnd(HWND hWnd);
// Painting: defined with the device contexts.
bool translatePaint(WindowHost& host, QEvent* event);
void suspendPaintForDefault(WindowRecord* record, const std::function<void()>& paintDefault);
} // namespace zv::ui
