#include "mfc/ui/CWnd.h"
#include "mfc/ui/CControls.h"
#include "mfc/ui/CDC.h"

#include <QImage>
#include <QInputMethodEvent>
#include <QTest>
#include <QThread>
#include <QWheelEvent>
#include <QWidget>
#include <atomic>
#include <functional>
#include <gtest/gtest.h>
#include <string>
#include <thread>
#include <vector>

namespace
{
const UINT kRegistered = RegisterWindowMessage(u"ZvTestBroadcast");

std::string format(const char* name, UINT a, int x, int y)
{
    return std::string(name) + " " + std::to_string(a) + " " + std::to_string(x) + "," + std::to_string(y);
}

class TestWnd : public CWnd
{
public:
    std::vector<std::string> log;
    std::thread::id handlerThread;
    bool trackMoves = false;

    afx_msg void OnLButtonDown(UINT f, CPoint p) { log.push_back(format("lbuttondown", f, p.x, p.y)); }
    afx_msg void OnLButtonUp(UINT f, CPoint p) { log.push_back(format("lbuttonup", f, p.x, p.y)); }
    afx_msg void OnLButtonDblClk(UINT f, CPoint p) { log.push_back(format("lbuttondblclk", f, p.x, p.y)); }
    afx_msg void OnRButtonDown(UINT f, CPoint p) { log.push_back(format("rbuttondown", f, p.x, p.y)); }
    afx_msg void OnMouseMove(UINT f, CPoint p)
    {
        if (trackMoves)
            log.push_back(format("mousemove", f, p.x, p.y));
    }
    afx_msg BOOL OnMouseWheel(UINT f, short delta, CPoint)
    {
        log.push_back("wheel " + std::to_string(f) + " " + std::to_string(delta));
        return TRUE;
    }
    afx_msg void OnKeyDown(UINT c, UINT, UINT) { log.push_back("keydown " + std::to_string(c)); }
    afx_msg void OnKeyUp(UINT c, UINT, UINT) { log.push_back("keyup " + std::to_string(c)); }
    afx_msg void OnChar(UINT c, UINT, UINT) { log.push_back("char " + std::to_string(c)); }
    afx_msg void OnSysKeyDown(UINT c, UINT, UINT) { log.push_back("syskeydown " + std::to_string(c)); }
    afx_msg void OnTimer(UINT_PTR id) { log.push_back("timer " + std::to_string(id)); }
    afx_msg void OnPaint()
    {
        CPaintDC dc(this);
        CRect r;
        GetClientRect(&r);
        dc.FillSolidRect(&r, RGB(255, 0, 0));
        dc.FillSolidRect(0, 0, 4, 4, RGB(0, 0, 255));
    }
    afx_msg LRESULT OnPosted(WPARAM w, LPARAM)
    {
        log.push_back("posted " + std::to_string(w));
        return 0;
    }
    afx_msg LRESULT OnSent(WPARAM w, LPARAM)
    {
        handlerThread = std::this_thread::get_id();
        log.push_back("sent " + std::to_string(w));
        return static_cast<LRESULT>(w * 2);
    }
    afx_msg LRESULT OnBroadcast(WPARAM w, LPARAM)
    {
        log.push_back("registered " + std::to_string(w));
        return 1;
    }
    afx_msg void OnEditChange() { log.push_back("en_change"); }
    afx_msg LRESULT OnImeStart(WPARAM, LPARAM)
    {
        log.push_back("ime start");
        return Default();
    }
    afx_msg LRESULT OnImeComposition(WPARAM, LPARAM lParam)
    {
        char16_t text[16] = {};
        const LONG bytes =
            GetImeCompositionString(m_hWnd, static_cast<DWORD>(lParam), text, sizeof(text) - 2);
        log.push_back("ime " + std::to_string(lParam) + " " + std::to_string(bytes / 2) + " " +
                      std::to_string(static_cast<int>(text[0])));
        return Default();
    }
    afx_msg LRESULT OnImeEnd(WPARAM, LPARAM)
    {
        log.push_back("ime end");
        return Default();
    }

    DECLARE_MESSAGE_MAP()
};

BEGIN_MESSAGE_MAP(TestWnd, CWnd)
ON_WM_LBUTTONDOWN()
ON_WM_LBUTTONUP()
ON_WM_LBUTTONDBLCLK()
ON_WM_RBUTTONDOWN()
ON_WM_MOUSEMOVE()
ON_WM_MOUSEWHEEL()
ON_WM_KEYDOWN()
ON_WM_KEYUP()
ON_WM_CHAR()
ON_WM_SYSKEYDOWN()
ON_WM_TIMER()
ON_WM_PAINT()
ON_MESSAGE(WM_APP + 1, OnPosted)
ON_MESSAGE(WM_APP + 2, OnSent)
ON_REGISTERED_MESSAGE(kRegistered, OnBroadcast)
ON_EN_CHANGE(100, OnEditChange)
ON_MESSAGE(WM_IME_STARTCOMPOSITION, OnImeStart)
ON_MESSAGE(WM_IME_COMPOSITION, OnImeComposition)
ON_MESSAGE(WM_IME_ENDCOMPOSITION, OnImeEnd)
END_MESSAGE_MAP()

// An edit that refuses digits and lets everything else through to the control.
class DigitlessEdit : public CEdit
{
public:
    afx_msg void OnChar(UINT c, UINT r, UINT f)
    {
        if (c >= '0' && c <= '9')
            return;
        CEdit::OnChar(c, r, f);
    }
    DECLARE_MESSAGE_MAP()
};

BEGIN_MESSAGE_MAP(DigitlessEdit, CEdit)
ON_WM_CHAR()
END_MESSAGE_MAP()

// Records destruction messages into a shared log; deletes itself as heap windows do.
class DestroyLogger : public CWnd
{
public:
    DestroyLogger(std::vector<std::string>& log, std::string name) : m_log(log), m_name(std::move(name)) {}
    afx_msg void OnDestroy()
    {
        m_log.push_back(m_name + " destroy");
        CWnd::OnDestroy();
    }
    afx_msg void OnNcDestroy()
    {
        m_log.push_back(m_name + " ncdestroy");
        CWnd::OnNcDestroy();
    }
    void PostNcDestroy() override
    {
        m_log.push_back(m_name + " postncdestroy");
        delete this;
    }
    DECLARE_MESSAGE_MAP()

private:
    std::vector<std::string>& m_log;
    std::string m_name;
};

BEGIN_MESSAGE_MAP(DestroyLogger, CWnd)
ON_WM_DESTROY()
ON_WM_NCDESTROY()
END_MESSAGE_MAP()

class CWndTest : public ::testing::Test
{
protected:
    void SetUp() override
    {
        ASSERT_TRUE(wnd.CreateEx(0, nullptr, u"Test", WS_OVERLAPPEDWINDOW | WS_VISIBLE, CRect(0, 0, 120, 80),
                                 nullptr, 0));
        widget = wnd.GetWidget();
        ASSERT_TRUE(widget);
    }

    TestWnd wnd;
    QWidget* widget = nullptr;
};

TEST_F(CWndTest, InputEventsReachTheMessageMapWithTheirParameters)
{
    struct Case
    {
        const char* name;
        std::function<void(QWidget*)> act;
        std::vector<std::string> expected;
    };
    const Case cases[] = {
        {"left press",
         [](QWidget* w) { QTest::mousePress(w, Qt::LeftButton, {}, QPoint(10, 20)); },
         {"lbuttondown 1 10,20"}},
        {"left release",
         [](QWidget* w) { QTest::mouseRelease(w, Qt::LeftButton, {}, QPoint(11, 21)); },
         {"lbuttonup 0 11,21"}},
        {"shift right click",
         [](QWidget* w) { QTest::mouseClick(w, Qt::RightButton, Qt::ShiftModifier, QPoint(5, 6)); },
         {"rbuttondown 6 5,6"}},
        {"double click",
         [](QWidget* w) { QTest::mouseDClick(w, Qt::LeftButton, {}, QPoint(3, 4)); },
         {"lbuttondblclk 1 3,4"}},
        {"letter key",
         [](QWidget* w) { QTest::keyClick(w, Qt::Key_A); },
         {"keydown 65", "char 97", "keyup 65"}},
        {"function key", [](QWidget* w) { QTest::keyClick(w, Qt::Key_F5); }, {"keydown 116", "keyup 116"}},
        {"return key",
         [](QWidget* w) { QTest::keyClick(w, Qt::Key_Return); },
         {"keydown 13", "char 13", "keyup 13"}},
        {"alt key combination",
         [](QWidget* w) { QTest::keyClick(w, Qt::Key_X, Qt::AltModifier); },
         {"syskeydown 18", "syskeydown 88"}},
        {"wheel up with control",
         [](QWidget* w) {
             QWheelEvent e(QPointF(5, 5), w->mapToGlobal(QPointF(5, 5)), QPoint(), QPoint(0, 120),
                           Qt::NoButton, Qt::ControlModifier, Qt::NoScrollPhase, false);
             QApplication::sendEvent(w, &e);
         },
         {"wheel 8 120"}},
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.name);
        wnd.log.clear();
        c.act(widget);
        std::vector<std::string> got;
        for (const std::string& s : wnd.log)
            if (s.rfind("mousemove", 0) != 0)
                got.push_back(s);
        EXPECT_EQ(got, c.expected);
    }
}

TEST_F(CWndTest, InputMethodComposesThenCommitsAsCharacters)
{
    QInputMethodEvent preedit(QStringLiteral("\u304b"), {});
    QApplication::sendEvent(widget, &preedit);
    QInputMethodEvent commit;
    commit.setCommitString(QStringLiteral("\u6f22"));
    QApplication::sendEvent(widget, &commit);
    EXPECT_EQ(wnd.log, (std::vector<std::string>{
                           "ime start", "ime " + std::to_string(GCS_COMPSTR | GCS_CURSORPOS) + " 1 12363",
                           "ime " + std::to_string(GCS_RESULTSTR) + " 1 28450", "char 28450", "ime end"}));
}

TEST_F(CWndTest, PaintHandlerDrawsThroughPaintDC)
{
    const QImage image = widget->grab().toImage();
    ASSERT_FALSE(image.isNull());
    EXPECT_EQ(QColor(image.pixel(2, 2)), QColor(0, 0, 255));
    EXPECT_EQ(QColor(image.pixel(60, 40)), QColor(255, 0, 0));
}

TEST_F(CWndTest, SentMessagesRunAtOncePostedOnesLaterInOrder)
{
    ASSERT_TRUE(wnd.PostMessage(WM_APP + 1, 7));
    ASSERT_TRUE(wnd.PostMessage(WM_APP + 1, 8));
    EXPECT_EQ(wnd.SendMessage(WM_APP + 2, 21), 42);
    EXPECT_EQ(wnd.log, (std::vector<std::string>{"sent 21"}));
    ASSERT_TRUE(QTest::qWaitFor([&] { return wnd.log.size() == 3; }));
    EXPECT_EQ(wnd.log, (std::vector<std::string>{"sent 21", "posted 7", "posted 8"}));
}

TEST_F(CWndTest, SendMessageFromWorkerRunsOnUiThread)
{
    std::atomic<bool> done{false};
    LRESULT result = 0;
    std::thread worker([&] {
        result = ::SendMessage(wnd.m_hWnd, WM_APP + 2, 5, 0);
        done = true;
    });
    const bool finished = QTest::qWaitFor([&] { return done.load(); });
    worker.join();
    ASSERT_TRUE(finished);
    EXPECT_EQ(result, 10);
    EXPECT_EQ(wnd.handlerThread, std::this_thread::get_id());
}

TEST_F(CWndTest, PostedMessageToDestroyedWindowIsDropped)
{
    auto* child = new DestroyLogger(wnd.log, "child");
    ASSERT_TRUE(child->Create(nullptr, nullptr, WS_VISIBLE, CRect(0, 0, 10, 10), &wnd, 5));
    const HWND h = child->m_hWnd;
    EXPECT_TRUE(::PostMessage(h, WM_APP + 1, 1, 0));
    child->DestroyWindow();
    EXPECT_FALSE(::IsWindow(h));
    EXPECT_FALSE(::PostMessage(h, WM_APP + 1, 2, 0));
    QCoreApplication::processEvents();
    EXPECT_EQ(::SendMessage(h, WM_APP + 2, 1, 0), 0);
}

TEST_F(CWndTest, RegisteredMessagesShareIdsByNameAndDispatch)
{
    EXPECT_GE(kRegistered, 0xC000u);
    EXPECT_EQ(RegisterWindowMessage(u"zvtestbroadcast"), kRegistered);
    EXPECT_NE(RegisterWindowMessage(u"ZvTestOther"), kRegistered);
    EXPECT_EQ(RegisterWindowMessage(u""), 0u);
    EXPECT_EQ(wnd.SendMessage(kRegistered, 3), 1);
    EXPECT_EQ(wnd.log, (std::vector<std::string>{"registered 3"}));
}

TEST_F(CWndTest, TimerDeliversWmTimerUntilKilled)
{
    EXPECT_EQ(wnd.SetTimer(7, 1), 7u);
    ASSERT_TRUE(QTest::qWaitFor([&] { return !wnd.log.empty(); }));
    EXPECT_EQ(wnd.log.front(), "timer 7");
    EXPECT_TRUE(wnd.KillTimer(7));
    EXPECT_FALSE(wnd.KillTimer(7));
}

TEST_F(CWndTest, DefaultProcessingReachesTheControlOnlyWhenAskedFor)
{
    DigitlessEdit edit;
    ASSERT_TRUE(edit.Create(WS_VISIBLE | ES_AUTOHSCROLL, CRect(0, 0, 100, 20), &wnd, 100));
    QTest::keyClicks(edit.GetWidget(), QStringLiteral("a1b2"));
    CString text;
    edit.GetWindowText(text);
    EXPECT_EQ(text, CString(u"ab"));
    // Each accepted character changed the text and told the parent.
    EXPECT_EQ(std::count(wnd.log.begin(), wnd.log.end(), "en_change"), 2);
}

TEST_F(CWndTest, DestroyingSendsDestroyToParentFirstAndNcDestroyToChildrenFirst)
{
    std::vector<std::string> log;
    auto* parent = new DestroyLogger(log, "parent");
    ASSERT_TRUE(parent->Create(nullptr, nullptr, WS_VISIBLE, CRect(0, 0, 50, 50), &wnd, 1));
    auto* child = new DestroyLogger(log, "child");
    ASSERT_TRUE(child->Create(nullptr, nullptr, WS_VISIBLE, CRect(0, 0, 10, 10), parent, 2));
    const HWND hParent = parent->m_hWnd;
    const HWND hChild = child->m_hWnd;
    EXPECT_EQ(::GetParent(hChild), hParent);
    EXPECT_EQ(::GetDlgItem(hParent, 2), hChild);
    ::DestroyWindow(hParent);
    EXPECT_EQ(log,
              (std::vector<std::string>{"parent destroy", "child destroy", "child ncdestroy",
                                        "child postncdestroy", "parent ncdestroy", "parent postncdestroy"}));
    EXPECT_FALSE(::IsWindow(hParent));
    EXPECT_FALSE(::IsWindow(hChild));
}

TEST_F(CWndTest, WindowStateRoundTripsThroughTheHandle)
{
    const HWND h = wnd.m_hWnd;
    EXPECT_EQ(CWnd::FromHandle(h), &wnd);
    wnd.SetWindowText(u"Caption");
    CString text;
    wnd.GetWindowText(text);
    EXPECT_EQ(text, CString(u"Caption"));
    EXPECT_EQ(::SetWindowLongPtr(h, GWLP_USERDATA, 1234), 0);
    EXPECT_EQ(::GetWindowLongPtr(h, GWLP_USERDATA), 1234);
    int value = 0;
    EXPECT_TRUE(::SetProp(h, u"zv.prop", &value));
    EXPECT_EQ(::GetProp(h, u"zv.prop"), &value);
    EXPECT_EQ(::RemoveProp(h, u"zv.prop"), &value);
    EXPECT_EQ(::GetProp(h, u"zv.prop"), nullptr);
    EXPECT_FALSE(wnd.EnableWindow(FALSE));
    EXPECT_FALSE(wnd.IsWindowEnabled());
    EXPECT_TRUE(wnd.GetStyle() & WS_DISABLED);
    EXPECT_TRUE(wnd.EnableWindow(TRUE));
    CRect client;
    wnd.GetClientRect(&client);
    EXPECT_EQ(client, CRect(0, 0, 120, 80));
}

TEST_F(CWndTest, GetWindowWalksTopLevelWindowsInStackingOrder)
{
    CWnd topmost, plain, owned;
    ASSERT_TRUE(
        topmost.CreateEx(WS_EX_TOPMOST, nullptr, u"Topmost", WS_POPUP, CRect(0, 0, 10, 10), nullptr, 0));
    ASSERT_TRUE(plain.CreateEx(0, nullptr, u"Plain", WS_POPUP, CRect(0, 0, 10, 10), nullptr, 0));
    ASSERT_TRUE(owned.CreateEx(0, nullptr, u"Owned", WS_POPUP, CRect(0, 0, 10, 10), &wnd, 0));
    CWnd child;
    ASSERT_TRUE(child.Create(nullptr, nullptr, WS_VISIBLE, CRect(0, 0, 10, 10), &wnd, 7));
    struct Case
    {
        const char* name;
        HWND from;
        UINT cmd;
        HWND expected;
    };
    auto check = [](std::initializer_list<Case> cases) {
        for (const Case& c : cases)
        {
            SCOPED_TRACE(c.name);
            EXPECT_EQ(::GetWindow(c.from, c.cmd), c.expected);
        }
    };
    // Topmost windows first, then the newest window down to the oldest.
    check({
        {"first from any", wnd.m_hWnd, GW_HWNDFIRST, topmost.m_hWnd},
        {"below topmost", topmost.m_hWnd, GW_HWNDNEXT, owned.m_hWnd},
        {"below owned", owned.m_hWnd, GW_HWNDNEXT, plain.m_hWnd},
        {"below plain", plain.m_hWnd, GW_HWNDNEXT, wnd.m_hWnd},
        {"above plain", plain.m_hWnd, GW_HWNDPREV, owned.m_hWnd},
        {"above the first", topmost.m_hWnd, GW_HWNDPREV, nullptr},
        {"owner of owned", owned.m_hWnd, GW_OWNER, wnd.m_hWnd},
        {"owner of unowned", plain.m_hWnd, GW_OWNER, nullptr},
        {"owner of a child", child.m_hWnd, GW_OWNER, nullptr},
        {"child stays among siblings", child.m_hWnd, GW_HWNDFIRST, child.m_hWnd},
        {"no window", nullptr, GW_HWNDFIRST, nullptr},
    });
    const HWND last = ::GetWindow(wnd.m_hWnd, GW_HWNDLAST);
    ASSERT_NE(last, nullptr);
    EXPECT_EQ(::GetWindow(last, GW_HWNDNEXT), nullptr);

    // Raising a window puts it at the top of the non-topmost windows.
    ASSERT_TRUE(::SetWindowPos(wnd.m_hWnd, nullptr, 0, 0, 0, 0, SWP_NOMOVE | SWP_NOSIZE));
    check({
        {"raised below topmost", topmost.m_hWnd, GW_HWNDNEXT, wnd.m_hWnd},
        {"then owned", wnd.m_hWnd, GW_HWNDNEXT, owned.m_hWnd},
    });
    // Placing a window after another puts it just below that one.
    ASSERT_TRUE(::SetWindowPos(wnd.m_hWnd, plain.m_hWnd, 0, 0, 0, 0, SWP_NOMOVE | SWP_NOSIZE));
    check({
        {"owned back on top", topmost.m_hWnd, GW_HWNDNEXT, owned.m_hWnd},
        {"placed below plain", plain.m_hWnd, GW_HWNDNEXT, wnd.m_hWnd},
        {"above placed", wnd.m_hWnd, GW_HWNDPREV, plain.m_hWnd},
    });
    // A destroyed window leaves the walk.
    owned.DestroyWindow();
    check({{"after destroy", topmost.m_hWnd, GW_HWNDNEXT, plain.m_hWnd}});
    child.DestroyWindow();
    plain.DestroyWindow();
    topmost.DestroyWindow();
}
} // namespace
