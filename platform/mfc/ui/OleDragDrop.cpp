#include "mfc/ui/OleDragDrop.h"

#include "mfc/ui/CWnd.h"

#include <QApplication>
#include <QDrag>
#include <QDragEnterEvent>
#include <QDragLeaveEvent>
#include <QDragMoveEvent>
#include <QDropEvent>
#include <QMimeData>
#include <QWidget>
#include <cstring>
#include <mutex>
#include <string>

namespace
{
constexpr UINT kFirstRegisteredFormat = 0xC000;

struct FormatTable
{
    std::mutex lock;
    std::vector<std::u16string> names; // index = id - 0xC000
};

FormatTable& formats()
{
    static FormatTable table;
    return table;
}

std::u16string folded(std::u16string_view s)
{
    return QString::fromUtf16(s.data(), static_cast<qsizetype>(s.size())).toCaseFolded().toStdU16String();
}

std::u16string registeredName(UINT format)
{
    FormatTable& table = formats();
    std::lock_guard guard(table.lock);
    if (format < kFirstRegisteredFormat || format - kFirstRegisteredFormat >= table.names.size())
        return {};
    return table.names[format - kFirstRegisteredFormat];
}

bool isHtmlFormat(UINT format)
{
    return folded(registeredName(format)) == u"html format";
}

QByteArray bytesOf(HGLOBAL h)
{
    const auto* p = static_cast<const char*>(GlobalLock(h));
    if (!p)
        return {};
    QByteArray bytes(p, static_cast<qsizetype>(GlobalSize(h)));
    GlobalUnlock(h);
    return bytes;
}

HGLOBAL globalOf(const void* data, size_t size)
{
    HGLOBAL h = GlobalAlloc(GMEM_MOVEABLE, size);
    if (!h)
        return nullptr;
    if (void* p = GlobalLock(h))
    {
        if (size)
            std::memcpy(p, data, size);
        GlobalUnlock(h);
    }
    return h;
}

Qt::DropAction actionOf(DROPEFFECT effect)
{
    if (effect & DROPEFFECT_MOVE)
        return Qt::MoveAction;
    if (effect & DROPEFFECT_COPY)
        return Qt::CopyAction;
    if (effect & DROPEFFECT_LINK)
        return Qt::LinkAction;
    return Qt::IgnoreAction;
}

Qt::DropActions actionsOf(DWORD effects)
{
    Qt::DropActions actions;
    if (effects & DROPEFFECT_COPY)
        actions |= Qt::CopyAction;
    if (effects & DROPEFFECT_MOVE)
        actions |= Qt::MoveAction;
    if (effects & DROPEFFECT_LINK)
        actions |= Qt::LinkAction;
    return actions;
}

DROPEFFECT effectOf(Qt::DropAction action)
{
    switch (action)
    {
    case Qt::CopyAction:
        return DROPEFFECT_COPY;
    case Qt::MoveAction:
    case Qt::TargetMoveAction:
        return DROPEFFECT_MOVE;
    case Qt::LinkAction:
        return DROPEFFECT_LINK;
    default:
        return DROPEFFECT_NONE;
    }
}

DWORD keyStateOf(Qt::MouseButtons buttons, Qt::KeyboardModifiers modifiers)
{
    DWORD state = 0;
    if (buttons & Qt::LeftButton)
        state |= MK_LBUTTON;
    if (buttons & Qt::RightButton)
        state |= MK_RBUTTON;
    if (buttons & Qt::MiddleButton)
        state |= MK_MBUTTON;
    if (modifiers & Qt::ShiftModifier)
        state |= MK_SHIFT;
    if (modifiers & Qt::ControlModifier)
        state |= MK_CONTROL;
    return state;
}
} // namespace

UINT RegisterClipboardFormatW(LPCTSTR lpszFormat)
{
    if (!lpszFormat || !*lpszFormat)
        return 0;
    const std::u16string key = folded(lpszFormat);
    FormatTable& table = formats();
    std::lock_guard guard(table.lock);
    for (size_t i = 0; i < table.names.size(); ++i)
    {
        if (folded(table.names[i]) == key)
            return kFirstRegisteredFormat + static_cast<UINT>(i);
    }
    table.names.emplace_back(lpszFormat);
    return kFirstRegisteredFormat + static_cast<UINT>(table.names.size() - 1);
}

int GetClipboardFormatNameW(UINT format, LPTSTR lpszFormatName, int cchMaxCount)
{
    const std::u16string name = registeredName(format);
    if (name.empty() || !lpszFormatName || cchMaxCount <= 0)
        return 0;
    const size_t n = std::min(name.size(), static_cast<size_t>(cchMaxCount - 1));
    std::copy_n(name.begin(), n, lpszFormatName);
    lpszFormatName[n] = 0;
    return static_cast<int>(n);
}

namespace zv::ui
{
QString mimeTypeOfClipboardFormat(UINT format)
{
    if (format == CF_TEXT || format == CF_UNICODETEXT)
        return QStringLiteral("text/plain");
    if (isHtmlFormat(format))
        return QStringLiteral("text/html");
    const std::u16string name = registeredName(format);
    if (name.empty())
        return {};
    return QStringLiteral("application/x-zelvane-") + QString::fromStdU16String(name);
}
} // namespace zv::ui

// --- COleDataSource -------------------------------------------------------------------------

COleDataSource::~COleDataSource()
{
    Empty();
}

void COleDataSource::CacheGlobalData(CLIPFORMAT cfFormat, HGLOBAL hGlobal)
{
    auto it = m_data.find(cfFormat);
    if (it != m_data.end())
    {
        if (it->second != hGlobal)
            GlobalFree(it->second);
        it->second = hGlobal;
    }
    else
        m_data.emplace(cfFormat, hGlobal);
}

void COleDataSource::Empty()
{
    for (auto& [format, h] : m_data)
        GlobalFree(h);
    m_data.clear();
}

QMimeData* COleDataSource::CreateMimeData() const
{
    auto* mime = new QMimeData;
    for (const auto& [format, h] : m_data)
    {
        const QByteArray bytes = bytesOf(h);
        if (format == CF_UNICODETEXT)
        {
            const auto* text = reinterpret_cast<const char16_t*>(bytes.constData());
            const qsizetype units = bytes.size() / 2;
            qsizetype len = 0;
            while (len < units && text[len])
                ++len;
            mime->setText(QString::fromUtf16(text, len));
        }
        else if (format == CF_TEXT)
        {
            if (!mime->hasText())
                mime->setText(
                    QString::fromLocal8Bit(bytes.constData(), qstrnlen(bytes.constData(), bytes.size())));
        }
        else if (const QString type = zv::ui::mimeTypeOfClipboardFormat(format); !type.isEmpty())
            mime->setData(type, bytes);
    }
    return mime;
}

DROPEFFECT COleDataSource::DoDragDrop(DWORD dwEffects, CWnd* pSource)
{
    QWidget* source = pSource ? pSource->GetWidget() : QApplication::focusWidget();
    if (!source)
        return DROPEFFECT_NONE;
    auto* drag = new QDrag(source);
    drag->setMimeData(CreateMimeData());
    return effectOf(drag->exec(actionsOf(dwEffects), actionOf(dwEffects)));
}

// --- COleDataObject -------------------------------------------------------------------------

BOOL COleDataObject::IsDataAvailable(CLIPFORMAT cfFormat) const
{
    if (!m_data)
        return FALSE;
    if (cfFormat == CF_TEXT || cfFormat == CF_UNICODETEXT)
        return m_data->hasText();
    const QString type = zv::ui::mimeTypeOfClipboardFormat(cfFormat);
    return !type.isEmpty() && m_data->hasFormat(type);
}

HGLOBAL COleDataObject::GetGlobalData(CLIPFORMAT cfFormat) const
{
    if (!IsDataAvailable(cfFormat))
        return nullptr;
    if (cfFormat == CF_UNICODETEXT)
    {
        const std::u16string text = m_data->text().toStdU16String();
        return globalOf(text.c_str(), (text.size() + 1) * sizeof(char16_t));
    }
    if (cfFormat == CF_TEXT)
    {
        const QByteArray text = m_data->text().toLocal8Bit();
        return globalOf(text.constData(), static_cast<size_t>(text.size()) + 1);
    }
    const QByteArray bytes = m_data->data(zv::ui::mimeTypeOfClipboardFormat(cfFormat));
    return globalOf(bytes.constData(), static_cast<size_t>(bytes.size()));
}

// --- COleDropTarget -------------------------------------------------------------------------

class COleDropTarget::Filter : public QObject
{
public:
    Filter(COleDropTarget& target, QWidget* widget) : QObject(widget), m_target(&target) {}
    // The window went first: the target forgets it.
    ~Filter() override
    {
        if (m_target)
        {
            m_target->m_filter = nullptr;
            m_target->m_wnd = nullptr;
        }
    }
    COleDropTarget* m_target;

protected:
    bool eventFilter(QObject*, QEvent* event) override
    {
        if (!m_target)
            return false;
        CWnd* wnd = m_target->m_wnd;
        switch (event->type())
        {
        case QEvent::DragEnter:
        case QEvent::DragMove: {
            auto* e = static_cast<QDragMoveEvent*>(event);
            COleDataObject data;
            data.Attach(e->mimeData());
            const QPoint p = e->position().toPoint();
            const DWORD keys = keyStateOf(e->buttons(), e->modifiers());
            m_effect = event->type() == QEvent::DragEnter
                           ? m_target->OnDragEnter(wnd, &data, keys, CPoint(p.x(), p.y()))
                           : m_target->OnDragOver(wnd, &data, keys, CPoint(p.x(), p.y()));
            const Qt::DropAction action = actionOf(m_effect);
            if (action == Qt::IgnoreAction && event->type() == QEvent::DragMove)
                e->ignore();
            else
            {
                // An enter is always taken, so that the moves that follow are reported.
                e->setDropAction(action);
                e->accept();
            }
            return true;
        }
        case QEvent::DragLeave:
            m_effect = DROPEFFECT_NONE;
            m_target->OnDragLeave(wnd);
            return true;
        case QEvent::Drop: {
            auto* e = static_cast<QDropEvent*>(event);
            const DROPEFFECT effect = m_effect;
            m_effect = DROPEFFECT_NONE;
            if (effect == DROPEFFECT_NONE)
            {
                m_target->OnDragLeave(wnd);
                e->ignore();
                return true;
            }
            COleDataObject data;
            data.Attach(e->mimeData());
            const QPoint p = e->position().toPoint();
            if (m_target->OnDrop(wnd, &data, effect, CPoint(p.x(), p.y())))
            {
                e->setDropAction(actionOf(effect));
                e->accept();
            }
            else
                e->ignore();
            return true;
        }
        default:
            return false;
        }
    }

private:
    DROPEFFECT m_effect = DROPEFFECT_NONE;
};

COleDropTarget::~COleDropTarget()
{
    Revoke();
}

BOOL COleDropTarget::Register(CWnd* pWnd)
{
    QWidget* widget = pWnd ? pWnd->GetWidget() : nullptr;
    if (!widget || m_filter)
        return FALSE;
    m_wnd = pWnd;
    m_filter = new Filter(*this, widget);
    widget->setAcceptDrops(true);
    widget->installEventFilter(m_filter);
    return TRUE;
}

void COleDropTarget::Revoke()
{
    if (!m_filter)
        return;
    Filter* filter = m_filter;
    filter->m_target = nullptr;
    m_filter = nullptr;
    if (m_wnd && m_wnd->GetWidget())
        m_wnd->GetWidget()->setAcceptDrops(false);
    m_wnd = nullptr;
    delete filter;
}

DROPEFFECT COleDropTarget::OnDragEnter(CWnd*, COleDataObject*, DWORD, CPoint)
{
    return DROPEFFECT_NONE;
}

DROPEFFECT COleDropTarget::OnDragOver(CWnd*, COleDataObject*, DWORD, CPoint)
{
    return DROPEFFECT_NONE;
}

void COleDropTarget::OnDragLeave(CWnd*)
{}

BOOL COleDropTarget::OnDrop(CWnd*, COleDataObject*, DROPEFFECT, CPoint)
{
    return FALSE;
}
