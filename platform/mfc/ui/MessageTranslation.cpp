// Qt events to window messages: the one table of the window layer.

#include "mfc/ui/QtText.h"
#include "mfc/ui/WindowApi.h"
#include "mfc/ui/WindowHost.h"
#include "mfc/ui/WindowLayerInternal.h"

#include <QApplication>
#include <QContextMenuEvent>
#include <QFocusEvent>
#include <QInputMethodEvent>
#include <QKeyEvent>
#include <QMouseEvent>
#include <QMoveEvent>
#include <QResizeEvent>
#include <QWheelEvent>
#include <QWidget>
#include <vector>

namespace zv::ui
{
namespace
{
HWND g_lastFocus = nullptr;

struct KeyRow
{
    int qtKey;
    UINT vk;
};

// Qt keys without a letter or digit of their own.
constexpr KeyRow kKeyTable[] = {
    {Qt::Key_Backspace, VK_BACK},
    {Qt::Key_Tab, VK_TAB},
    {Qt::Key_Backtab, VK_TAB},
    {Qt::Key_Clear, VK_CLEAR},
    {Qt::Key_Return, VK_RETURN},
    {Qt::Key_Enter, VK_RETURN},
    {Qt::Key_Shift, VK_SHIFT},
    {Qt::Key_Control, VK_CONTROL},
    {Qt::Key_Alt, VK_MENU},
    {Qt::Key_AltGr, VK_MENU},
    {Qt::Key_Pause, VK_PAUSE},
    {Qt::Key_CapsLock, VK_CAPITAL},
    {Qt::Key_Escape, VK_ESCAPE},
    {Qt::Key_Space, VK_SPACE},
    {Qt::Key_PageUp, VK_PRIOR},
    {Qt::Key_PageDown, VK_NEXT},
    {Qt::Key_End, VK_END},
    {Qt::Key_Home, VK_HOME},
    {Qt::Key_Left, VK_LEFT},
    {Qt::Key_Up, VK_UP},
    {Qt::Key_Right, VK_RIGHT},
    {Qt::Key_Down, VK_DOWN},
    {Qt::Key_Select, VK_SELECT},
    {Qt::Key_Print, VK_SNAPSHOT},
    {Qt::Key_Insert, VK_INSERT},
    {Qt::Key_Delete, VK_DELETE},
    {Qt::Key_Help, VK_HELP},
    {Qt::Key_Meta, VK_LWIN},
    {Qt::Key_Menu, VK_APPS},
    {Qt::Key_NumLock, VK_NUMLOCK},
    {Qt::Key_ScrollLock, VK_SCROLL},
    {Qt::Key_Semicolon, VK_OEM_1},
    {Qt::Key_Colon, VK_OEM_1},
    {Qt::Key_Plus, VK_OEM_PLUS},
    {Qt::Key_Equal, VK_OEM_PLUS},
    {Qt::Key_Comma, VK_OEM_COMMA},
    {Qt::Key_Less, VK_OEM_COMMA},
    {Qt::Key_Minus, VK_OEM_MINUS},
    {Qt::Key_Underscore, VK_OEM_MINUS},
    {Qt::Key_Period, VK_OEM_PERIOD},
    {Qt::Key_Greater, VK_OEM_PERIOD},
    {Qt::Key_Slash, VK_OEM_2},
    {Qt::Key_Question, VK_OEM_2},
    {Qt::Key_QuoteLeft, VK_OEM_3},
    {Qt::Key_AsciiTilde, VK_OEM_3},
    {Qt::Key_BracketLeft, VK_OEM_4},
    {Qt::Key_BraceLeft, VK_OEM_4},
    {Qt::Key_Backslash, VK_OEM_5},
    {Qt::Key_Bar, VK_OEM_5},
    {Qt::Key_BracketRight, VK_OEM_6},
    {Qt::Key_BraceRight, VK_OEM_6},
    {Qt::Key_Apostrophe, VK_OEM_7},
    {Qt::Key_QuoteDbl, VK_OEM_7},
};

struct ModifierScope
{
    explicit ModifierScope(Qt::KeyboardModifiers mods) : saved(currentInputModifiers())
    {
        currentInputModifiers() = static_cast<int>(mods);
    }
    ~ModifierScope() { currentInputModifiers() = saved; }
    int saved;
};

UINT mouseFlags(Qt::MouseButtons buttons, Qt::KeyboardModifiers mods)
{
    UINT flags = 0;
    if (buttons & Qt::LeftButton)
        flags |= MK_LBUTTON;
    if (buttons & Qt::RightButton)
        flags |= MK_RBUTTON;
    if (buttons & Qt::MiddleButton)
        flags |= MK_MBUTTON;
    if (buttons & Qt::XButton1)
        flags |= MK_XBUTTON1;
    if (buttons & Qt::XButton2)
        flags |= MK_XBUTTON2;
    if (mods & Qt::ShiftModifier)
        flags |= MK_SHIFT;
    if (mods & Qt::ControlModifier)
        flags |= MK_CONTROL;
    return flags;
}

UINT buttonMessage(Qt::MouseButton button, QEvent::Type type)
{
    const int kind = type == QEvent::MouseButtonPress ? 0 : type == QEvent::MouseButtonRelease ? 1 : 2;
    switch (button)
    {
    case Qt::LeftButton:
        return WM_LBUTTONDOWN + kind;
    case Qt::RightButton:
        return WM_RBUTTONDOWN + kind;
    case Qt::MiddleButton:
        return WM_MBUTTONDOWN + kind;
    default:
        return 0;
    }
}

LPARAM pointParam(int x, int y)
{
    return MAKELPARAM(static_cast<WORD>(static_cast<SHORT>(x)), static_cast<WORD>(static_cast<SHORT>(y)));
}

// Sends one message for an event, with the event's Qt handling as the default processing.
LRESULT sendForEvent(WindowHost& host, QEvent* event, MSG msg, bool input, DispatchFrame& frame)
{
    frame.hwnd = msg.hwnd;
    frame.message = msg.message;
    frame.host = &host;
    frame.event = event;
    FrameScope scope(frame);
    if (input && walkPreTranslate(msg))
        return 0;
    return callWindow(msg.hwnd, msg.message, msg.wParam, msg.lParam);
}

MSG makeMsg(HWND h, UINT message, WPARAM wParam, LPARAM lParam)
{
    return MSG{h, message, wParam, lParam, GetTickCount(), {0, 0}};
}

// Input events never travel to the parent of a plain window, unlike Qt's ignored events.
bool finishInput(WindowRecord* record, QEvent* event, const DispatchFrame& frame)
{
    if (!record || !record->isControl)
    {
        event->accept();
        return true;
    }
    return frame.ran ? frame.baseResult : true;
}

std::optional<bool> translateMouse(WindowHost& host, QMouseEvent* e)
{
    ModifierScope modifiers(e->modifiers());
    WindowRecord* record = host.m_record;
    const HWND h = handleOf(record);
    UINT message = e->type() == QEvent::MouseMove ? WM_MOUSEMOVE : buttonMessage(e->button(), e->type());
    if (!message)
        return std::nullopt;
    const QPoint p = e->position().toPoint();
    DispatchFrame frame;
    sendForEvent(host, e,
                 makeMsg(h, message, mouseFlags(e->buttons(), e->modifiers()), pointParam(p.x(), p.y())),
                 true, frame);
    return finishInput(recordFromHandle(h), e, frame);
}

std::optional<bool> translateWheel(WindowHost& host, QWheelEvent* e)
{
    const HWND h = handleOf(host.m_record);
    const QPoint delta = e->angleDelta();
    const bool horizontal = delta.y() == 0 && delta.x() != 0;
    const int amount = horizontal ? -delta.x() : delta.y();
    const QPoint g = e->globalPosition().toPoint();
    const WPARAM wParam =
        MAKEWPARAM(mouseFlags(e->buttons(), e->modifiers()), static_cast<WORD>(static_cast<SHORT>(amount)));
    DispatchFrame frame;
    sendForEvent(host, e,
                 makeMsg(h, horizontal ? WM_MOUSEHWHEEL : WM_MOUSEWHEEL, wParam, pointParam(g.x(), g.y())),
                 true, frame);
    if (frame.ran)
        return frame.baseResult;
    e->accept();
    return true;
}

UINT virtualKey(const QKeyEvent* e)
{
    const int key = e->key();
    if ((key >= Qt::Key_0 && key <= Qt::Key_9) || (key >= Qt::Key_A && key <= Qt::Key_Z))
        return static_cast<UINT>(key);
    if (key >= Qt::Key_F1 && key <= Qt::Key_F24)
        return VK_F1 + static_cast<UINT>(key - Qt::Key_F1);
    if (e->modifiers() & Qt::KeypadModifier)
    {
        switch (key)
        {
        case Qt::Key_Asterisk:
            return VK_MULTIPLY;
        case Qt::Key_Plus:
            return VK_ADD;
        case Qt::Key_Minus:
            return VK_SUBTRACT;
        case Qt::Key_Period:
            return VK_DECIMAL;
        case Qt::Key_Slash:
            return VK_DIVIDE;
        default:
            break;
        }
    }
    for (const KeyRow& row : kKeyTable)
        if (row.qtKey == key)
            return row.vk;
    // Shifted digits and other characters of the main block.
    static constexpr char kShiftedDigits[] = ")!@#$%^&*(";
    for (int i = 0; i < 10; ++i)
        if (key == kShiftedDigits[i])
            return static_cast<UINT>('0' + i);
    return 0;
}

std::optional<bool> translateKey(WindowHost& host, QKeyEvent* e)
{
    ModifierScope modifiers(e->modifiers());
    const HWND h = handleOf(host.m_record);
    const UINT vk = virtualKey(e);
    const bool press = e->type() == QEvent::KeyPress;
    const bool alt = e->modifiers() & Qt::AltModifier;
    DWORD flags = 1; // repeat count
    flags |= static_cast<DWORD>(e->nativeScanCode() & 0xFF) << 16;
    if (alt)
        flags |= static_cast<DWORD>(KF_ALTDOWN) << 16;
    if (e->isAutoRepeat() || !press)
        flags |= static_cast<DWORD>(KF_REPEAT) << 16;
    if (!press)
        flags |= static_cast<DWORD>(KF_UP) << 16;
    const bool sys = alt || vk == VK_F10 || vk == VK_MENU;
    UINT message = press ? (sys ? WM_SYSKEYDOWN : WM_KEYDOWN) : (sys ? WM_SYSKEYUP : WM_KEYUP);

    // Keys: Qt handles the key once, and only when every message of it asked for the default.
    DispatchFrame keyFrame;
    keyFrame.defer = true;
    bool wantDefault = true;
    if (vk)
    {
        sendForEvent(host, e, makeMsg(h, message, vk, static_cast<LPARAM>(flags)), true, keyFrame);
        wantDefault = keyFrame.requested;
    }
    const QString text = press ? e->text() : QString();
    for (QChar c : text)
    {
        if (!recordFromHandle(h))
            break;
        DispatchFrame charFrame;
        charFrame.defer = true;
        sendForEvent(host, e, makeMsg(h, sys ? WM_SYSCHAR : WM_CHAR, c.unicode(), static_cast<LPARAM>(flags)),
                     true, charFrame);
        wantDefault = wantDefault && charFrame.requested;
    }
    if (!vk && text.isEmpty())
        return std::nullopt;
    WindowRecord* record = recordFromHandle(h);
    if (wantDefault && record)
    {
        keyFrame.host = &host;
        keyFrame.event = e;
        keyFrame.hwnd = h;
        runQtDefault(keyFrame);
    }
    return finishInput(record, e, keyFrame);
}

std::optional<bool> translateInputMethod(WindowHost& host, QInputMethodEvent* e)
{
    WindowRecord* record = host.m_record;
    const HWND h = handleOf(record);
    const QString preedit = e->preeditString();
    const QString commit = e->commitString();
    DispatchFrame frame;
    frame.defer = true;
    bool wantDefault = false;
    auto send = [&](UINT message, LPARAM lParam) {
        if (!recordFromHandle(h))
            return;
        DispatchFrame f;
        f.defer = true;
        sendForEvent(host, e, makeMsg(h, message, 0, lParam), false, f);
        wantDefault = wantDefault || f.requested;
    };
    if (!record->imeComposing && (!preedit.isEmpty() || !commit.isEmpty()))
    {
        record->imeComposing = true;
        send(WM_IME_STARTCOMPOSITION, 0);
    }
    if (!recordFromHandle(h) || !record->imeComposing)
        return true;
    record->imeComposition = toU16(preedit);
    if (!commit.isEmpty())
    {
        record->imeResult = toU16(commit);
        send(WM_IME_COMPOSITION, GCS_RESULTSTR);
    }
    if (recordFromHandle(h) && !preedit.isEmpty())
        send(WM_IME_COMPOSITION, GCS_COMPSTR | GCS_CURSORPOS);
    if (recordFromHandle(h) && preedit.isEmpty())
    {
        record->imeComposing = false;
        send(WM_IME_ENDCOMPOSITION, 0);
    }
    if (wantDefault && recordFromHandle(h) && record->isControl)
    {
        frame.host = &host;
        frame.event = e;
        frame.hwnd = h;
        runQtDefault(frame);
    }
    e->accept();
    return true;
}

std::optional<bool> translateFocus(WindowHost& host, QFocusEvent* e)
{
    const HWND h = handleOf(host.m_record);
    DispatchFrame frame;
    if (e->type() == QEvent::FocusIn)
    {
        const HWND previous = IsWindow(g_lastFocus) && g_lastFocus != h ? g_lastFocus : nullptr;
        g_lastFocus = h;
        sendForEvent(host, e, makeMsg(h, WM_SETFOCUS, reinterpret_cast<WPARAM>(previous), 0), false, frame);
    }
    else
    {
        QWidget* next = QApplication::focusWidget();
        const HWND nextWindow = next ? hwndOfWidget(next) : nullptr;
        sendForEvent(
            host, e,
            makeMsg(h, WM_KILLFOCUS, reinterpret_cast<WPARAM>(nextWindow != h ? nextWindow : nullptr), 0),
            false, frame);
    }
    return frame.ran ? frame.baseResult : true;
}
} // namespace

std::optional<bool> translateEvent(WindowHost& host, QEvent* event)
{
    WindowRecord* record = host.m_record;
    if (!record || record->destroying)
        return std::nullopt;
    const HWND h = handleOf(record);
    EventDepthScope depth;
    if (event->type() == postedMessageEventType())
    {
        MSG msg = static_cast<PostedMessageEvent*>(event)->msg;
        deliverMessage(msg);
        return true;
    }
    switch (event->type())
    {
    case QEvent::Paint:
        if (!wantsPaintMessages(record))
            return std::nullopt;
        return translatePaint(host, event);
    case QEvent::Resize: {
        const bool result = host.baseEvent(event);
        const QSize size = static_cast<QResizeEvent*>(event)->size();
        QWidget* widget = host.hostWidget();
        const WPARAM type = widget->isMaximized()   ? SIZE_MAXIMIZED
                            : widget->isMinimized() ? SIZE_MINIMIZED
                                                    : SIZE_RESTORED;
        SendMessage(h, WM_SIZE, type, MAKELPARAM(size.width(), size.height()));
        return result;
    }
    case QEvent::Move: {
        const bool result = host.baseEvent(event);
        const QPoint p = static_cast<QMoveEvent*>(event)->pos();
        SendMessage(h, WM_MOVE, 0, pointParam(p.x(), p.y()));
        return result;
    }
    case QEvent::MouseButtonPress:
    case QEvent::MouseButtonRelease:
    case QEvent::MouseButtonDblClick:
    case QEvent::MouseMove:
        return translateMouse(host, static_cast<QMouseEvent*>(event));
    case QEvent::Wheel:
        return translateWheel(host, static_cast<QWheelEvent*>(event));
    case QEvent::KeyPress:
    case QEvent::KeyRelease:
        return translateKey(host, static_cast<QKeyEvent*>(event));
    case QEvent::FocusIn:
    case QEvent::FocusOut:
        return translateFocus(host, static_cast<QFocusEvent*>(event));
    case QEvent::ContextMenu: {
        auto* e = static_cast<QContextMenuEvent*>(event);
        const LPARAM pos = e->reason() == QContextMenuEvent::Keyboard
                               ? static_cast<LPARAM>(-1)
                               : pointParam(e->globalPos().x(), e->globalPos().y());
        DispatchFrame frame;
        sendForEvent(host, event, makeMsg(h, WM_CONTEXTMENU, reinterpret_cast<WPARAM>(h), pos), false, frame);
        if (frame.ran)
            return frame.baseResult;
        event->accept();
        return true;
    }
    case QEvent::Close: {
        // The window decides: the default destroys it, a handler may refuse.
        SendMessage(h, WM_CLOSE, 0, 0);
        if (recordFromHandle(h))
            event->ignore();
        else
            event->accept();
        return true;
    }
    case QEvent::Show:
    case QEvent::Hide: {
        const bool result = host.baseEvent(event);
        if (!event->spontaneous())
            SendMessage(h, WM_SHOWWINDOW, event->type() == QEvent::Show ? TRUE : FALSE, 0);
        return result;
    }
    case QEvent::Leave:
        if (record->trackLeave)
        {
            record->trackLeave = false;
            SendMessage(h, WM_MOUSELEAVE, 0, 0);
        }
        return std::nullopt;
    case QEvent::InputMethod:
        return translateInputMethod(host, static_cast<QInputMethodEvent*>(event));
    default:
        return std::nullopt;
    }
}

void hostDestroyed(WindowHost& host)
{
    if (host.m_record)
        destroyWindow(host.m_record, false);
}
} // namespace zv::ui
