#include "mfc/ui/CMenu.h"

#include "mfc/ui/CWnd.h"
#include "mfc/ui/MessageBox.h"
#include "mfc/ui/QtText.h"
#include "mfc/ui/WindowApi.h"
#include "mfc/ui/WindowRecord.h"

#include <QAction>
#include <QMainWindow>
#include <QMenu>
#include <QMenuBar>
#include <deque>
#include <memory>
#include <unordered_map>
#include <unordered_set>
#include <vector>

namespace
{
struct MenuItem
{
    UINT flags = 0;
    UINT id = 0;
    HMENU subMenu = nullptr;
    std::u16string text;
};

struct MenuRecord
{
    bool popup = false;
    std::vector<MenuItem> items;
    std::unique_ptr<CMenu> temporary;
};

std::unordered_set<MenuRecord*>& liveMenus()
{
    static std::unordered_set<MenuRecord*> menus;
    return menus;
}

MenuRecord* menuFromHandle(HMENU h)
{
    auto* r = reinterpret_cast<MenuRecord*>(h);
    return h && liveMenus().count(r) ? r : nullptr;
}

HMENU newMenu(bool popup)
{
    auto* r = new MenuRecord;
    r->popup = popup;
    liveMenus().insert(r);
    return reinterpret_cast<HMENU>(r);
}

void destroyMenu(HMENU h)
{
    MenuRecord* r = menuFromHandle(h);
    if (!r)
        return;
    liveMenus().erase(r);
    for (const MenuItem& item : r->items)
        destroyMenu(item.subMenu);
    if (r->temporary)
        r->temporary->m_hMenu = nullptr;
    delete r;
}

// Finds an item by command (searching sub-menus) or by position.
MenuItem* findItem(MenuRecord* r, UINT nItem, UINT nFlags, MenuRecord** owner = nullptr,
                   size_t* index = nullptr)
{
    if (!r)
        return nullptr;
    if (nFlags & MF_BYPOSITION)
    {
        if (nItem >= r->items.size())
            return nullptr;
        if (owner)
            *owner = r;
        if (index)
            *index = nItem;
        return &r->items[nItem];
    }
    for (size_t i = 0; i < r->items.size(); ++i)
    {
        MenuItem& item = r->items[i];
        if (!(item.flags & (MF_POPUP | MF_SEPARATOR)) && item.id == nItem)
        {
            if (owner)
                *owner = r;
            if (index)
                *index = i;
            return &item;
        }
        if (item.flags & MF_POPUP)
            if (MenuItem* found = findItem(menuFromHandle(item.subMenu), nItem, nFlags, owner, index))
                return found;
    }
    return nullptr;
}

MenuItem makeItem(UINT nFlags, UINT_PTR nID, LPCTSTR text)
{
    MenuItem item;
    item.flags = nFlags & ~(MF_BYPOSITION | MF_APPEND | MF_CHANGE | MF_DELETE | MF_REMOVE);
    if (nFlags & MF_POPUP)
        item.subMenu = reinterpret_cast<HMENU>(nID);
    else
        item.id = static_cast<UINT>(nID);
    if (text && !(nFlags & MF_SEPARATOR))
        item.text = text;
    return item;
}

std::deque<UINT>& scriptedChoices()
{
    static std::deque<UINT> choices;
    return choices;
}
} // namespace

namespace
{
// Fills a Qt menu from a menu's items; opening it first lets the owner update the items.
void populateLiveMenu(QMenu* menu, HMENU hMenu, HWND hOwner, UINT index)
{
    QObject::connect(menu, &QMenu::aboutToShow, menu, [menu, hMenu, hOwner, index] {
        if (!menuFromHandle(hMenu) || !IsWindow(hOwner))
            return;
        SendMessage(hOwner, WM_INITMENUPOPUP, reinterpret_cast<WPARAM>(hMenu), MAKELPARAM(index, FALSE));
        for (QAction* action : menu->actions())
            if (action->menu())
                action->menu()->deleteLater();
        menu->clear();
        MenuRecord* r = menuFromHandle(hMenu);
        if (!r)
            return;
        UINT position = 0;
        for (const MenuItem& item : r->items)
        {
            if (item.flags & MF_SEPARATOR)
                menu->addSeparator();
            else if (item.flags & MF_POPUP)
            {
                auto* sub = new QMenu(zv::ui::toQString(item.text), menu);
                sub->setEnabled(!(item.flags & (MF_GRAYED | MF_DISABLED)));
                populateLiveMenu(sub, item.subMenu, hOwner, position);
                menu->addMenu(sub);
            }
            else
            {
                QAction* action = menu->addAction(zv::ui::toQString(item.text));
                action->setEnabled(!(item.flags & (MF_GRAYED | MF_DISABLED)));
                action->setCheckable(item.flags & MF_CHECKED);
                action->setChecked(item.flags & MF_CHECKED);
                const UINT id = item.id;
                QObject::connect(action, &QAction::triggered, action,
                                 [hOwner, id] { PostMessage(hOwner, WM_COMMAND, id, 0); });
            }
            ++position;
        }
    });
}
} // namespace

namespace zv::ui
{
BOOL setWindowMenu(HWND hWnd, HMENU hMenu)
{
    WindowRecord* record = recordFromHandle(hWnd);
    auto* window = record ? qobject_cast<QMainWindow*>(record->widget) : nullptr;
    if (!window || (hMenu && !menuFromHandle(hMenu)))
        return FALSE;
    record->menu = hMenu;
    QMenuBar* bar = window->menuBar();
    bar->clear();
    MenuRecord* r = menuFromHandle(hMenu);
    if (!r)
        return TRUE;
    UINT position = 0;
    for (const MenuItem& item : r->items)
    {
        if (item.flags & MF_POPUP)
        {
            auto* menu = new QMenu(toQString(item.text), bar);
            populateLiveMenu(menu, item.subMenu, hWnd, position);
            bar->addMenu(menu);
        }
        else if (!(item.flags & MF_SEPARATOR))
        {
            QAction* action = bar->addAction(toQString(item.text));
            const UINT id = item.id;
            QObject::connect(action, &QAction::triggered, action,
                             [hWnd, id] { PostMessage(hWnd, WM_COMMAND, id, 0); });
        }
        ++position;
    }
    return TRUE;
}

void queuePopupMenuChoice(UINT nID)
{
    scriptedChoices().push_back(nID);
}

QMenu* buildQtMenu(HMENU hMenu, HWND hOwner, QWidget* parent)
{
    MenuRecord* r = menuFromHandle(hMenu);
    auto* menu = new QMenu(parent);
    if (!r)
        return menu;
    for (const MenuItem& item : r->items)
    {
        if (item.flags & MF_SEPARATOR)
        {
            menu->addSeparator();
            continue;
        }
        if (item.flags & MF_POPUP)
        {
            QMenu* sub = buildQtMenu(item.subMenu, hOwner, menu);
            sub->setTitle(toQString(item.text));
            sub->setEnabled(!(item.flags & (MF_GRAYED | MF_DISABLED)));
            menu->addMenu(sub);
            continue;
        }
        QAction* action = menu->addAction(toQString(item.text));
        action->setData(item.id);
        action->setEnabled(!(item.flags & (MF_GRAYED | MF_DISABLED)));
        action->setCheckable(item.flags & MF_CHECKED);
        action->setChecked(item.flags & MF_CHECKED);
    }
    return menu;
}
} // namespace zv::ui

using namespace zv::ui;

BOOL SetMenu(HWND hWnd, HMENU hMenu)
{
    return setWindowMenu(hWnd, hMenu);
}

HMENU GetMenu(HWND hWnd)
{
    WindowRecord* record = recordFromHandle(hWnd);
    return record ? record->menu : nullptr;
}

IMPLEMENT_DYNAMIC(CMenu, CObject)

CMenu::~CMenu()
{
    if (!m_bTemporary)
        DestroyMenu();
}

CMenu* CMenu::FromHandle(HMENU hMenu)
{
    MenuRecord* r = menuFromHandle(hMenu);
    if (!r)
        return nullptr;
    if (!r->temporary)
    {
        r->temporary = std::make_unique<CMenu>();
        r->temporary->m_hMenu = hMenu;
        r->temporary->m_bTemporary = true;
    }
    return r->temporary.get();
}

BOOL CMenu::Attach(HMENU hMenu)
{
    if (m_hMenu || !menuFromHandle(hMenu))
        return FALSE;
    m_hMenu = hMenu;
    return TRUE;
}

HMENU CMenu::Detach()
{
    HMENU h = m_hMenu;
    m_hMenu = nullptr;
    return h;
}

BOOL CMenu::CreateMenu()
{
    return Attach(newMenu(false));
}

BOOL CMenu::CreatePopupMenu()
{
    return Attach(newMenu(true));
}

BOOL CMenu::DestroyMenu()
{
    if (!m_hMenu)
        return FALSE;
    destroyMenu(Detach());
    return TRUE;
}

BOOL CMenu::AppendMenu(UINT nFlags, UINT_PTR nIDNewItem, LPCTSTR lpszNewItem)
{
    MenuRecord* r = menuFromHandle(m_hMenu);
    if (!r || ((nFlags & MF_POPUP) && !menuFromHandle(reinterpret_cast<HMENU>(nIDNewItem))))
        return FALSE;
    r->items.push_back(makeItem(nFlags, nIDNewItem, lpszNewItem));
    return TRUE;
}

BOOL CMenu::InsertMenu(UINT nPosition, UINT nFlags, UINT_PTR nIDNewItem, LPCTSTR lpszNewItem)
{
    MenuRecord* r = menuFromHandle(m_hMenu);
    if (!r || ((nFlags & MF_POPUP) && !menuFromHandle(reinterpret_cast<HMENU>(nIDNewItem))))
        return FALSE;
    MenuRecord* owner = r;
    size_t index = r->items.size();
    if (nFlags & MF_BYPOSITION)
        index = std::min<size_t>(nPosition, r->items.size());
    else if (!findItem(r, nPosition, MF_BYCOMMAND, &owner, &index))
        owner = r, index = r->items.size();
    owner->items.insert(owner->items.begin() + static_cast<std::ptrdiff_t>(index),
                        makeItem(nFlags, nIDNewItem, lpszNewItem));
    return TRUE;
}

BOOL CMenu::ModifyMenu(UINT nPosition, UINT nFlags, UINT_PTR nIDNewItem, LPCTSTR lpszNewItem)
{
    MenuItem* item = findItem(menuFromHandle(m_hMenu), nPosition, nFlags);
    if (!item)
        return FALSE;
    *item = makeItem(nFlags, nIDNewItem, lpszNewItem);
    return TRUE;
}

BOOL CMenu::RemoveMenu(UINT nPosition, UINT nFlags)
{
    MenuRecord* owner = nullptr;
    size_t index = 0;
    if (!findItem(menuFromHandle(m_hMenu), nPosition, nFlags, &owner, &index))
        return FALSE;
    owner->items.erase(owner->items.begin() + static_cast<std::ptrdiff_t>(index));
    return TRUE;
}

BOOL CMenu::DeleteMenu(UINT nPosition, UINT nFlags)
{
    MenuRecord* owner = nullptr;
    size_t index = 0;
    if (!findItem(menuFromHandle(m_hMenu), nPosition, nFlags, &owner, &index))
        return FALSE;
    // Deleting, unlike removing, destroys the sub-menu too.
    destroyMenu(owner->items[index].subMenu);
    owner->items.erase(owner->items.begin() + static_cast<std::ptrdiff_t>(index));
    return TRUE;
}

UINT CMenu::EnableMenuItem(UINT nIDEnableItem, UINT nEnable)
{
    MenuItem* item = findItem(menuFromHandle(m_hMenu), nIDEnableItem, nEnable);
    if (!item)
        return static_cast<UINT>(-1);
    const UINT previous = item->flags & (MF_GRAYED | MF_DISABLED);
    item->flags = (item->flags & ~(MF_GRAYED | MF_DISABLED)) | (nEnable & (MF_GRAYED | MF_DISABLED));
    return previous;
}

UINT CMenu::CheckMenuItem(UINT nIDCheckItem, UINT nCheck)
{
    MenuItem* item = findItem(menuFromHandle(m_hMenu), nIDCheckItem, nCheck);
    if (!item)
        return static_cast<UINT>(-1);
    const UINT previous = item->flags & MF_CHECKED;
    item->flags = (item->flags & ~MF_CHECKED) | (nCheck & MF_CHECKED);
    return previous;
}

UINT CMenu::GetMenuState(UINT nID, UINT nFlags) const
{
    const MenuItem* item = findItem(menuFromHandle(m_hMenu), nID, nFlags);
    if (!item)
        return static_cast<UINT>(-1);
    if (item->flags & MF_POPUP)
    {
        const MenuRecord* sub = menuFromHandle(item->subMenu);
        return (sub ? static_cast<UINT>(sub->items.size()) << 8 : 0) | (item->flags & 0xFF);
    }
    return item->flags;
}

int CMenu::GetMenuItemCount() const
{
    const MenuRecord* r = menuFromHandle(m_hMenu);
    return r ? static_cast<int>(r->items.size()) : -1;
}

UINT CMenu::GetMenuItemID(int nPos) const
{
    const MenuItem* item = findItem(menuFromHandle(m_hMenu), static_cast<UINT>(nPos), MF_BYPOSITION);
    if (!item || (item->flags & MF_POPUP))
        return static_cast<UINT>(-1);
    return (item->flags & MF_SEPARATOR) ? 0 : item->id;
}

CMenu* CMenu::GetSubMenu(int nPos) const
{
    const MenuItem* item = findItem(menuFromHandle(m_hMenu), static_cast<UINT>(nPos), MF_BYPOSITION);
    return item && (item->flags & MF_POPUP) ? FromHandle(item->subMenu) : nullptr;
}

int CMenu::GetMenuString(UINT nIDItem, CString& rString, UINT nFlags) const
{
    const MenuItem* item = findItem(menuFromHandle(m_hMenu), nIDItem, nFlags);
    rString = item ? CString(item->text) : CString();
    return rString.GetLength();
}

BOOL CMenu::TrackPopupMenu(UINT nFlags, int x, int y, CWnd* pWnd, LPCRECT)
{
    if (!menuFromHandle(m_hMenu) || !pWnd)
        return FALSE;
    const HWND owner = pWnd->m_hWnd;
    // The owner brings the items up to date first.
    pWnd->SendMessage(WM_INITMENUPOPUP, reinterpret_cast<WPARAM>(m_hMenu), 0);
    UINT chosen = 0;
    if (messageBoxTestMode())
    {
        if (!scriptedChoices().empty())
        {
            chosen = scriptedChoices().front();
            scriptedChoices().pop_front();
        }
        // A disabled item cannot be chosen.
        const MenuItem* item = findItem(menuFromHandle(m_hMenu), chosen, MF_BYCOMMAND);
        if (!item || (item->flags & (MF_GRAYED | MF_DISABLED)))
            chosen = 0;
    }
    else
    {
        std::unique_ptr<QMenu> menu(buildQtMenu(m_hMenu, owner, widgetOf(owner)));
        if (QAction* action = menu->exec(QPoint(x, y)))
            chosen = action->data().toUInt();
    }
    if (nFlags & TPM_RETURNCMD)
        return static_cast<BOOL>(chosen);
    if (chosen && ::IsWindow(owner))
        ::PostMessage(owner, WM_COMMAND, chosen, 0);
    return chosen != 0;
}

void CMenuCmdUI::Enable(BOOL bOn)
{
    CCmdUI::Enable(bOn);
    if (auto* menu = static_cast<CMenu*>(m_pMenu))
        menu->EnableMenuItem(m_nID, MF_BYCOMMAND | (bOn ? MF_ENABLED : MF_GRAYED));
}

void CMenuCmdUI::SetCheck(int nCheck)
{
    CCmdUI::SetCheck(nCheck);
    if (auto* menu = static_cast<CMenu*>(m_pMenu))
        menu->CheckMenuItem(m_nID, MF_BYCOMMAND | (nCheck ? MF_CHECKED : MF_UNCHECKED));
}

void CMenuCmdUI::SetText(LPCTSTR lpszText)
{
    CCmdUI::SetText(lpszText);
    auto* menu = static_cast<CMenu*>(m_pMenu);
    if (!menu)
        return;
    const UINT state = menu->GetMenuState(m_nID, MF_BYCOMMAND);
    if (state != static_cast<UINT>(-1))
        menu->ModifyMenu(m_nID, MF_BYCOMMAND | MF_STRING | (state & (MF_GRAYED | MF_DISABLED | MF_CHECKED)),
                         m_nID, lpszText);
}
