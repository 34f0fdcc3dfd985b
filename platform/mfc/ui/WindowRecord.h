#pragma once
// One record per window: what a window handle stands for. HWND is an opaque pointer to a
// WindowRecord; records are valid from creation until the window's WM_NCDESTROY.

#include "win/WinUser.h"

#include <map>
#include <memory>
#include <string>

class QWidget;
class QTimer;
class QPainter;
class CWnd;

namespace zv::ui
{
struct PaintSession;
}

struct WindowRecord
{
    WindowRecord();
    ~WindowRecord();
    WindowRecord(const WindowRecord&) = delete;
    WindowRecord& operator=(const WindowRecord&) = delete;

    QWidget* widget = nullptr;
    std::u16string className;
    std::u16string text; // window text of windows whose widget has no text of its own
    int ctrlId = 0;
    DWORD style = 0;
    DWORD exStyle = 0;
    LONG_PTR userData = 0;
    LONG_PTR msgResult = 0; // DWLP_MSGRESULT of dialogs
    std::map<std::u16string, HANDLE> props;
    HWND owner = nullptr;
    // The window procedure; framework windows without a class procedure have null and reach their CWnd.
    WNDPROC wndProc = nullptr;
    CWnd* wnd = nullptr;
    std::map<UINT_PTR, std::unique_ptr<QTimer>> timers;
    HFONT font = nullptr;
    HMENU menu = nullptr; // a frame's menu bar
    bool isControl = false;
    bool trackLeave = false;
    bool imeComposing = false;
    bool isDialog = false;
    bool destroying = false;
    int eventDepth = 0;
    // Stacking of top-level windows: the higher, the nearer the top (set on creation and raising).
    unsigned long long zOrder = 0;
    zv::ui::PaintSession* paint = nullptr;
    std::u16string imeComposition;
    std::u16string imeResult;
};

namespace zv::ui
{
// The live record behind a handle, or null. Safe from any thread.
WindowRecord* recordFromHandle(HWND hWnd);
inline HWND handleOf(const WindowRecord* record)
{
    return reinterpret_cast<HWND>(const_cast<WindowRecord*>(record));
}
// The record of this very widget, or null.
WindowRecord* recordOfWidget(const QWidget* widget);
// The record of the widget or of its nearest ancestor that has one.
WindowRecord* windowOfWidget(const QWidget* widget);
HWND hwndOfWidget(const QWidget* widget);
QWidget* widgetOf(HWND hWnd);

// Gives a hosted widget its record; the widget must be a WindowHost.
WindowRecord* attachRecord(QWidget* widget, LPCTSTR className, DWORD style, DWORD exStyle, int ctrlId);
// Tears a window down: WM_DESTROY to it and then its children, WM_NCDESTROY children first, then
// the record is released. The widget is deleted unless it is already going away.
void destroyWindow(WindowRecord* record, bool deleteWidget);

// The thread that owns the windows: SendMessage from elsewhere blocks until it has run.
bool onUiThread();
} // namespace zv::ui
