#include "maker/PanelWorkspace.h"

#include "mfc/ui/WindowApi.h"

#include <QAction>
#include <QByteArray>
#include <QDockWidget>
#include <QFile>
#include <QMainWindow>
#include <QSaveFile>
#include <QXmlStreamReader>
#include <QXmlStreamWriter>
#include <algorithm>

namespace LXUI
{
namespace
{
PanelManager* g_instance = nullptr;

QString qs(const std::u16string& s)
{
    return QString::fromStdU16String(s);
}

Qt::DockWidgetArea areaOfSide(int side)
{
    switch (side)
    {
    case kDockLeft:
        return Qt::LeftDockWidgetArea;
    case kDockTop:
        return Qt::TopDockWidgetArea;
    case kDockBottom:
        return Qt::BottomDockWidgetArea;
    default:
        return Qt::RightDockWidgetArea;
    }
}

QString containerName(int id)
{
    return QStringLiteral("panel-%1").arg(id);
}

// A panel is open while its container's view action is checked: a tab behind another stays open.
bool isOpen(const QDockWidget* dock)
{
    return dock && dock->toggleViewAction()->isChecked();
}
} // namespace

// --- IPanel ---------------------------------------------------------------------------------

BOOL IPanel::IsPanelVisible() const
{
    const PanelManager* manager = PanelManager::Instance();
    return manager && manager->IsPanelVisible(GetID());
}

void IPanel::EnablePanel(bool bEnable)
{
    if (QWidget* w = GetPanelWidget())
        w->setEnabled(bEnable);
}

bool IPanel::IsPanelEnabled() const
{
    const QWidget* w = GetPanelWidget();
    return w && w->isEnabled();
}

std::u16string IPanel::GetPanelName() const
{
    const PanelManager* manager = PanelManager::Instance();
    PanelFactory* factory = manager ? manager->GetPanelFactory() : nullptr;
    return factory ? factory->GetPanelName(GetID()) : std::u16string();
}

void IPanel::SetFocusToPanel()
{
    if (QWidget* w = GetPanelWidget())
        w->setFocus(Qt::OtherFocusReason);
}

// --- MfcPanel -------------------------------------------------------------------------------

MfcPanel::~MfcPanel()
{
    if (m_hWnd)
        DestroyWindow();
}

BOOL MfcPanel::CreateYourself(CWnd* pParent)
{
    if (m_hWnd)
        return TRUE;
    const SIZE size = GetInitialSize();
    return CreateEx(WS_EX_CONTROLPARENT, nullptr, GetPanelName().c_str(), WS_CHILD | WS_VISIBLE,
                    RECT{0, 0, size.cx, size.cy}, pParent, static_cast<UINT>(m_id));
}

void MfcPanel::DestroyYourself()
{
    if (m_hWnd)
        DestroyWindow();
}

void MfcPanel::EnablePanel(bool bEnable)
{
    if (m_hWnd)
        EnableWindow(bEnable);
}

bool MfcPanel::IsPanelEnabled() const
{
    return m_hWnd && IsWindowEnabled();
}

void MfcPanel::SetFocusToPanel()
{
    if (m_hWnd)
        SetFocus();
}

MfcPanel* MfcPanel::GetParentPanel(HWND hWnd)
{
    for (HWND h = hWnd; h; h = ::GetParent(h))
    {
        if (auto* panel = dynamic_cast<MfcPanel*>(CWnd::FromHandlePermanent(h)))
            return panel;
    }
    return nullptr;
}

MFC2TolvarPanel* MFC2TolvarPanel::GetParentPanel(HWND hWnd)
{
    for (HWND h = hWnd; h; h = ::GetParent(h))
    {
        if (auto* panel = dynamic_cast<MFC2TolvarPanel*>(CWnd::FromHandlePermanent(h)))
            return panel;
    }
    return nullptr;
}

// --- PanelManager ---------------------------------------------------------------------------

PanelManager::PanelManager() : m_context(std::make_unique<QObject>())
{
    if (!g_instance)
        g_instance = this;
}

PanelManager::~PanelManager()
{
    DestroyingPanelsPush();
    DestroyPanelSet();
    if (g_instance == this)
        g_instance = nullptr;
}

PanelManager* PanelManager::Instance()
{
    return g_instance;
}

void PanelManager::DestroyInstance()
{
    delete g_instance;
}

void PanelManager::SetMainWindow(CWnd* pFrame)
{
    if (m_mainWindow)
        QObject::disconnect(m_mainWindow, nullptr, m_context.get(), nullptr);
    m_frame = pFrame;
    m_mainWindow = pFrame ? qobject_cast<QMainWindow*>(pFrame->GetWidget()) : nullptr;
    if (!m_mainWindow)
        return;
    m_mainWindow->setDockNestingEnabled(true);
    QObject::connect(m_mainWindow, &QObject::destroyed, m_context.get(), [this] {
        m_mainWindow = nullptr;
        m_frame = nullptr;
    });
}

PanelManager::Slot* PanelManager::findSlot(int id)
{
    auto it = m_panels.find(id);
    return it == m_panels.end() ? nullptr : &it->second;
}

const PanelManager::Slot* PanelManager::findSlot(int id) const
{
    auto it = m_panels.find(id);
    return it == m_panels.end() ? nullptr : &it->second;
}

PanelManager::Slot* PanelManager::makePanel(int id)
{
    if (!m_factory || !m_mainWindow || IsDestroyingPanels() || !m_factory->IsPanelAvailable(id))
        return nullptr;
    IPanel* panel = m_factory->ConstructPanel(id);
    if (!panel)
        return nullptr;
    if (!panel->CreateYourself(m_frame) || !panel->GetPanelWidget())
    {
        panel->DestroyYourself();
        if (!panel->NeverDelete())
            delete panel;
        return nullptr;
    }

    auto* dock = new QDockWidget(qs(m_factory->GetPanelTitle(id)), m_mainWindow);
    dock->setObjectName(containerName(id));
    QWidget* content = panel->GetPanelWidget();
    const SIZE minSize = m_factory->GetMinSize(id);
    content->setMinimumSize(std::max<LONG>(0, minSize.cx), std::max<LONG>(0, minSize.cy));
    const SIZE initial = m_factory->GetInitialSize(id);
    if (initial.cx > 0 && initial.cy > 0)
        content->resize(initial.cx, initial.cy);
    dock->setWidget(content);
    dock->hide();
    m_mainWindow->addDockWidget(areaOfSide(panel->GetDockingSide()), dock);

    Slot& slot = m_panels[id];
    slot.panel = panel;
    slot.dock = dock;
    // Qt may destroy the container with the main window before the manager goes.
    QObject::connect(dock, &QObject::destroyed, m_context.get(), [this, id] {
        if (Slot* s = findSlot(id))
            s->dock = nullptr;
    });
    QObject::connect(dock, &QDockWidget::visibilityChanged, m_context.get(), [this, id](bool visible) {
        Slot* s = findSlot(id);
        if (!s)
            return;
        s->onScreen = visible;
        if (s->panel && !IsDestroyingPanels())
            s->panel->NotifyVisibility(visible);
    });
    return &slot;
}

void PanelManager::removePanel(int id)
{
    auto it = m_panels.find(id);
    if (it == m_panels.end())
        return;
    const Slot slot = it->second;
    m_panels.erase(it);
    slot.panel->DestroyYourself();
    if (slot.dock)
    {
        if (m_mainWindow)
            m_mainWindow->removeDockWidget(slot.dock);
        delete slot.dock;
    }
    if (!slot.panel->NeverDelete())
        delete slot.panel;
}

IPanel* PanelManager::GetIPanel(int id, bool bCreate)
{
    if (Slot* slot = findSlot(id))
        return slot->panel;
    if (!bCreate)
        return nullptr;
    Slot* slot = makePanel(id);
    return slot ? slot->panel : nullptr;
}

MFC2TolvarPanel* PanelManager::GetMFC2TolvarPanel(int id, bool bCreate)
{
    return dynamic_cast<MFC2TolvarPanel*>(GetIPanel(id, bCreate));
}

std::vector<IPanel*> PanelManager::GetPanelList() const
{
    std::vector<IPanel*> list;
    for (const auto& [id, slot] : m_panels)
        list.push_back(slot.panel);
    return list;
}

QDockWidget* PanelManager::GetPanelContainer(int id) const
{
    const Slot* slot = findSlot(id);
    return slot ? slot->dock : nullptr;
}

BOOL PanelManager::ShowIPanel(int id, int showType)
{
    Slot* slot = findSlot(id);
    if (!slot)
        slot = makePanel(id);
    if (!slot || !slot->dock || !m_mainWindow)
        return FALSE;
    slot->dock->show();
    if (!slot->sized && !slot->dock->isFloating() && m_factory)
    {
        // Docks take their content's size hint, which a framework window lacks.
        slot->sized = true;
        const SIZE size = m_factory->GetInitialSize(id);
        const Qt::DockWidgetArea area = m_mainWindow->dockWidgetArea(slot->dock);
        const bool sideways = area == Qt::LeftDockWidgetArea || area == Qt::RightDockWidgetArea;
        const int extent = sideways ? size.cx : size.cy;
        if (extent > 0)
            m_mainWindow->resizeDocks({slot->dock}, {extent}, sideways ? Qt::Horizontal : Qt::Vertical);
    }
    if (showType == kShowActivate)
    {
        slot->dock->raise();
        slot->panel->SetFocusToPanel();
    }
    return TRUE;
}

BOOL PanelManager::ClosePanel(int id)
{
    if (!findSlot(id))
        return FALSE;
    removePanel(id);
    if (m_factory)
        m_factory->OnPanelClosed(id);
    return TRUE;
}

BOOL PanelManager::IsPanelShown(int id) const
{
    const Slot* slot = findSlot(id);
    return slot && isOpen(slot->dock);
}

BOOL PanelManager::IsPanelVisible(int id) const
{
    const Slot* slot = findSlot(id);
    return slot && slot->dock && slot->onScreen && slot->dock->isVisible();
}

BOOL PanelManager::IsAPanelVisible() const
{
    return std::any_of(m_panels.begin(), m_panels.end(),
                       [this](const auto& entry) { return IsPanelVisible(entry.first); });
}

BOOL PanelManager::TogglePanelVisibility(int id)
{
    if (IsPanelShown(id))
    {
        findSlot(id)->dock->hide();
        return TRUE;
    }
    return ShowIPanel(id, kShowActivate);
}

void PanelManager::HidePanels(bool bHide)
{
    if (bHide == m_panelsHidden)
        return;
    m_panelsHidden = bHide;
    if (bHide)
    {
        m_hiddenByHide.clear();
        for (auto& [id, slot] : m_panels)
        {
            if (isOpen(slot.dock))
            {
                m_hiddenByHide.push_back(id);
                slot.dock->hide();
            }
        }
        return;
    }
    for (int id : m_hiddenByHide)
    {
        if (Slot* slot = findSlot(id); slot && slot->dock)
            slot->dock->show();
    }
    m_hiddenByHide.clear();
}

BOOL PanelManager::DockPanel(int id, int side)
{
    Slot* slot = findSlot(id);
    if (!slot || !slot->dock || !m_mainWindow)
        return FALSE;
    slot->dock->setFloating(false);
    m_mainWindow->addDockWidget(areaOfSide(side), slot->dock);
    return TRUE;
}

BOOL PanelManager::FloatPanel(int id, bool bFloat)
{
    Slot* slot = findSlot(id);
    if (!slot || !slot->dock)
        return FALSE;
    slot->dock->setFloating(bFloat);
    return TRUE;
}

BOOL PanelManager::IsPanelFloating(int id) const
{
    const Slot* slot = findSlot(id);
    return slot && slot->dock && slot->dock->isFloating();
}

BOOL PanelManager::TabPanels(int id, int intoId)
{
    Slot* slot = findSlot(id);
    Slot* into = findSlot(intoId);
    if (!slot || !into || id == intoId || !slot->dock || !into->dock || !m_mainWindow)
        return FALSE;
    // A floating group has no tabs; the group docks where its target is.
    if (into->dock->isFloating())
        into->dock->setFloating(false);
    slot->dock->setFloating(false);
    m_mainWindow->tabifyDockWidget(into->dock, slot->dock);
    return TRUE;
}

std::vector<int> PanelManager::GetTabGroup(int id) const
{
    std::vector<int> group;
    const Slot* slot = findSlot(id);
    if (!slot || !slot->dock || !m_mainWindow)
        return group;
    group.push_back(id);
    for (QDockWidget* other : m_mainWindow->tabifiedDockWidgets(slot->dock))
    {
        for (const auto& [otherId, s] : m_panels)
        {
            if (s.dock == other)
                group.push_back(otherId);
        }
    }
    std::sort(group.begin(), group.end());
    return group;
}

RECT PanelManager::GetPanelContainerRect(int id) const
{
    const Slot* slot = findSlot(id);
    if (!slot || !slot->dock)
        return RECT{0, 0, 0, 0};
    const QRect r = slot->dock->frameGeometry();
    return RECT{r.left(), r.top(), r.right() + 1, r.bottom() + 1};
}

std::u16string PanelManager::resolvePath(const std::u16string& path) const
{
    const bool bare = path.find(u'/') == std::u16string::npos && path.find(u'\\') == std::u16string::npos;
    if (!bare || m_setFolder.empty())
        return path;
    std::u16string full = m_setFolder;
    if (full.back() != u'/' && full.back() != u'\\')
        full += u'/';
    return full + path;
}

BOOL PanelManager::SavePanelSet(const std::u16string& path)
{
    if (!m_mainWindow || path.empty())
        return FALSE;
    QSaveFile file(qs(resolvePath(path)));
    if (!file.open(QIODevice::WriteOnly))
        return FALSE;
    QXmlStreamWriter xml(&file);
    xml.setAutoFormatting(true);
    xml.writeStartDocument();
    xml.writeStartElement(QStringLiteral("panelset"));
    xml.writeAttribute(QStringLiteral("name"), qs(m_currentSet));
    for (const auto& [id, slot] : m_panels)
    {
        xml.writeEmptyElement(QStringLiteral("panel"));
        xml.writeAttribute(QStringLiteral("id"), QString::number(id));
        // Panels put away by HidePanels come back shown.
        const bool shown =
            isOpen(slot.dock) || std::count(m_hiddenByHide.begin(), m_hiddenByHide.end(), id) > 0;
        xml.writeAttribute(QStringLiteral("shown"), shown ? QStringLiteral("1") : QStringLiteral("0"));
    }
    xml.writeTextElement(QStringLiteral("layout"), QString::fromLatin1(m_mainWindow->saveState().toBase64()));
    xml.writeEndElement();
    xml.writeEndDocument();
    return !xml.hasError() && file.commit();
}

BOOL PanelManager::LoadPanelSet(const std::u16string& path)
{
    if (!m_mainWindow || !m_factory || path.empty())
        return FALSE;
    QFile file(qs(resolvePath(path)));
    if (!file.open(QIODevice::ReadOnly))
        return FALSE;

    // Read the whole file before touching the workspace, so a broken file changes nothing.
    struct Entry
    {
        int id;
        bool shown;
    };
    std::vector<Entry> entries;
    QByteArray layout;
    QString name;
    QXmlStreamReader xml(&file);
    if (!xml.readNextStartElement() || xml.name() != QStringLiteral("panelset"))
        return FALSE;
    name = xml.attributes().value(QStringLiteral("name")).toString();
    while (xml.readNextStartElement())
    {
        if (xml.name() == QStringLiteral("panel"))
        {
            bool ok = false;
            const int id = xml.attributes().value(QStringLiteral("id")).toInt(&ok);
            const bool shown = xml.attributes().value(QStringLiteral("shown")) == QStringLiteral("1");
            if (ok)
                entries.push_back({id, shown});
            xml.skipCurrentElement();
        }
        else if (xml.name() == QStringLiteral("layout"))
            layout = QByteArray::fromBase64(xml.readElementText().toLatin1());
        else
            xml.skipCurrentElement();
    }
    if (xml.hasError())
        return FALSE;

    DestroyPanelSet();
    m_panelsHidden = false;
    for (const Entry& e : entries)
        GetIPanel(e.id, true);
    if (!layout.isEmpty())
        m_mainWindow->restoreState(layout);
    for (const Entry& e : entries)
    {
        if (Slot* slot = findSlot(e.id); slot && slot->dock)
        {
            slot->sized = true; // the saved layout has its size
            slot->dock->setVisible(e.shown);
        }
    }
    m_currentSet = name.toStdU16String();
    return TRUE;
}

BOOL PanelManager::LoadInitialPanelSet(const std::u16string& name, bool bShow)
{
    if (LoadPanelSet(name))
    {
        if (m_currentSet.empty())
            m_currentSet = name;
        return TRUE;
    }
    if (!m_factory || !m_mainWindow)
        return FALSE;
    std::vector<int> ids;
    m_factory->AddRequiredPanels(ids);
    for (int id : ids)
    {
        if (bShow)
            ShowIPanel(id, kShowNoActivate);
        else
            GetIPanel(id, true);
    }
    m_currentSet = name;
    return TRUE;
}

void PanelManager::DestroyPanelSet()
{
    DestroyingPanelsPush();
    while (!m_panels.empty())
        removePanel(m_panels.begin()->first);
    m_hiddenByHide.clear();
    m_panelsHidden = false;
    DestroyingPanelsPop();
}
} // namespace LXUI
