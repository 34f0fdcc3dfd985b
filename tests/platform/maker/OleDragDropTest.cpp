#include "mfc/ui/OleDragDrop.h"
#include "mfc/ui/CWnd.h"

#include <QCoreApplication>
#include <QDragEnterEvent>
#include <QDropEvent>
#include <QMimeData>
#include <QWidget>
#include <cstring>
#include <gtest/gtest.h>
#include <memory>
#include <string>
#include <vector>

namespace
{
HGLOBAL globalBytes(const void* data, size_t size)
{
    HGLOBAL h = GlobalAlloc(GMEM_MOVEABLE, size);
    std::memcpy(GlobalLock(h), data, size);
    GlobalUnlock(h);
    return h;
}

std::string bytesOf(HGLOBAL h)
{
    const auto* p = static_cast<const char*>(GlobalLock(h));
    std::string s(p, GlobalSize(h));
    GlobalUnlock(h);
    GlobalFree(h);
    return s;
}

TEST(ClipboardFormatTest, RegisteredNamesShareOneIdAndTravelAsZelvaneMime)
{
    const UINT hd = RegisterClipboardFormatW(u"ZvHd");
    EXPECT_GE(hd, 0xC000u);
    EXPECT_EQ(RegisterClipboardFormatW(u"zvhd"), hd);
    EXPECT_NE(RegisterClipboardFormatW(u"ZvOther"), hd);
    EXPECT_EQ(RegisterClipboardFormatW(u""), 0u);
    char16_t name[3] = {};
    EXPECT_EQ(GetClipboardFormatNameW(hd, name, 3), 2);
    EXPECT_EQ(std::u16string(name), u"Zv");
    EXPECT_EQ(GetClipboardFormatNameW(0xBFFF, name, 3), 0);

    struct Case
    {
        const char* name;
        UINT format;
        const char* mime;
    };
    const Case cases[] = {
        {"registered", hd, "application/x-zelvane-ZvHd"},
        {"html", RegisterClipboardFormatW(u"HTML Format"), "text/html"},
        {"unicode text", CF_UNICODETEXT, "text/plain"},
        {"ansi text", CF_TEXT, "text/plain"},
        {"unknown", 0xFFF0, ""},
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.name);
        EXPECT_EQ(zv::ui::mimeTypeOfClipboardFormat(c.format).toStdString(), c.mime);
    }
}

TEST(ClipboardFormatTest, DataSourceToDataObjectKeepsEveryFormat)
{
    const auto hd = static_cast<CLIPFORMAT>(RegisterClipboardFormatW(u"ZvHd"));
    const std::string payload("\x01\x00\xff tag", 7); // bytes as they are, zeros included
    const std::u16string text = u"Grüße";
    COleDataSource source;
    source.CacheGlobalData(hd, globalBytes(payload.data(), payload.size()));
    source.CacheGlobalData(CF_UNICODETEXT, globalBytes(text.c_str(), (text.size() + 1) * 2));
    std::unique_ptr<QMimeData> mime(source.CreateMimeData());

    COleDataObject data;
    data.Attach(mime.get());
    EXPECT_TRUE(data.IsDataAvailable(hd));
    EXPECT_TRUE(data.IsDataAvailable(CF_TEXT));
    EXPECT_FALSE(data.IsDataAvailable(static_cast<CLIPFORMAT>(RegisterClipboardFormatW(u"ZvOther"))));
    EXPECT_EQ(bytesOf(data.GetGlobalData(hd)), payload);
    const std::string unicode = bytesOf(data.GetGlobalData(CF_UNICODETEXT));
    EXPECT_EQ(std::u16string(reinterpret_cast<const char16_t*>(unicode.data())), text);
    EXPECT_EQ(data.GetGlobalData(static_cast<CLIPFORMAT>(RegisterClipboardFormatW(u"ZvOther"))), nullptr);
}

class RecordingTarget : public COleDropTarget
{
public:
    CLIPFORMAT format = 0;
    DROPEFFECT answer = DROPEFFECT_COPY;
    std::vector<std::string> calls;
    std::string dropped;
    CPoint dropPoint;

    DROPEFFECT OnDragEnter(CWnd*, COleDataObject* data, DWORD, CPoint) override
    {
        calls.push_back("enter");
        return data->IsDataAvailable(format) ? answer : DROPEFFECT_NONE;
    }
    DROPEFFECT OnDragOver(CWnd*, COleDataObject* data, DWORD keys, CPoint) override
    {
        calls.push_back((keys & MK_CONTROL) ? "over+ctrl" : "over");
        return data->IsDataAvailable(format) ? answer : DROPEFFECT_NONE;
    }
    void OnDragLeave(CWnd*) override { calls.push_back("leave"); }
    BOOL OnDrop(CWnd*, COleDataObject* data, DROPEFFECT effect, CPoint point) override
    {
        calls.push_back(effect == DROPEFFECT_COPY ? "drop copy" : "drop");
        dropped = bytesOf(data->GetGlobalData(format));
        dropPoint = point;
        return TRUE;
    }
};

// Replays what Qt delivers to a window while something is dragged onto it and dropped.
Qt::DropAction dragOnto(QWidget* w, const QMimeData* mime, Qt::KeyboardModifiers modifiers)
{
    const QPointF at(12, 7);
    QDragEnterEvent enter(at.toPoint(), Qt::CopyAction | Qt::MoveAction, mime, Qt::LeftButton, modifiers);
    QCoreApplication::sendEvent(w, &enter);
    QDragMoveEvent move(at.toPoint(), Qt::CopyAction | Qt::MoveAction, mime, Qt::LeftButton, modifiers);
    QCoreApplication::sendEvent(w, &move);
    QDropEvent drop(at, Qt::CopyAction | Qt::MoveAction, mime, Qt::LeftButton, modifiers);
    QCoreApplication::sendEvent(w, &drop);
    return drop.isAccepted() ? drop.dropAction() : Qt::IgnoreAction;
}

TEST(OleDropTargetTest, DropOfARegisteredFormatReachesTheTarget)
{
    CWnd wnd;
    ASSERT_TRUE(wnd.CreateEx(0, nullptr, u"Target", WS_OVERLAPPEDWINDOW, CRect(0, 0, 200, 100), nullptr, 0));
    RecordingTarget target;
    target.format = static_cast<CLIPFORMAT>(RegisterClipboardFormatW(u"ZvHd"));
    ASSERT_TRUE(target.Register(&wnd));
    EXPECT_FALSE(target.Register(&wnd));
    EXPECT_TRUE(wnd.GetWidget()->acceptDrops());

    COleDataSource source;
    source.CacheGlobalData(target.format, globalBytes("<p>x</p>", 8));
    std::unique_ptr<QMimeData> mime(source.CreateMimeData());
    EXPECT_EQ(dragOnto(wnd.GetWidget(), mime.get(), Qt::ControlModifier), Qt::CopyAction);
    EXPECT_EQ(target.calls, (std::vector<std::string>{"enter", "over+ctrl", "drop copy"}));
    EXPECT_EQ(target.dropped, "<p>x</p>");
    EXPECT_EQ(target.dropPoint, CPoint(12, 7));

    // Data the target refuses is never dropped: it only hears that the drag left.
    target.calls.clear();
    QMimeData other;
    other.setData(QStringLiteral("application/x-zelvane-ZvOther"), "y");
    EXPECT_EQ(dragOnto(wnd.GetWidget(), &other, {}), Qt::IgnoreAction);
    EXPECT_EQ(target.calls, (std::vector<std::string>{"enter", "over", "leave"}));

    target.Revoke();
    EXPECT_FALSE(wnd.GetWidget()->acceptDrops());
    target.calls.clear();
    dragOnto(wnd.GetWidget(), mime.get(), {});
    EXPECT_TRUE(target.calls.empty());
}

TEST(OleDropTargetTest, TargetOutlivingItsWindowIsHarmless)
{
    RecordingTarget target;
    {
        CWnd wnd;
        ASSERT_TRUE(wnd.CreateEx(0, nullptr, u"Short", WS_OVERLAPPEDWINDOW, CRect(0, 0, 50, 50), nullptr, 0));
        ASSERT_TRUE(target.Register(&wnd));
    }
    target.Revoke();
    CWnd again;
    ASSERT_TRUE(again.CreateEx(0, nullptr, u"Again", WS_OVERLAPPEDWINDOW, CRect(0, 0, 50, 50), nullptr, 0));
    EXPECT_TRUE(target.Register(&again));
}
} // namespace
