#pragma once
// Menus: a menu handle holds its items (commands, separators, sub-menus) with their state; Qt menus
// are built from them when a menu is shown. Before a pop-up shows, its owner gets WM_INITMENUPOPUP,
// which frames answer by running the update handlers of the items. In test mode TrackPopupMenu
// takes a scripted choice instead of waiting for the user, as the message boxes do.

#include "mfc/CObject.h"
#include "mfc/CString.h"
#include "mfc/ui/CCmdTarget.h"
#include "win/WinUser.h"

class CWnd;
class QMenu;
class QWidget;

class CMenu : public CObject
{
    DECLARE_DYNAMIC(CMenu)
public:
    CMenu() = default;
    ~CMenu() override;

    HMENU m_hMenu = nullptr;
    operator HMENU() const { return m_hMenu; }
    HMENU GetSafeHmenu() const { return m_hMenu; }
    static CMenu* FromHandle(HMENU hMenu);
    BOOL Attach(HMENU hMenu);
    HMENU Detach();

    BOOL CreateMenu();
    BOOL CreatePopupMenu();
    BOOL DestroyMenu();

    BOOL AppendMenu(UINT nFlags, UINT_PTR nIDNewItem = 0, LPCTSTR lpszNewItem = nullptr);
    BOOL InsertMenu(UINT nPosition, UINT nFlags, UINT_PTR nIDNewItem = 0, LPCTSTR lpszNewItem = nullptr);
    BOOL ModifyMenu(UINT nPosition, UINT nFlags, UINT_PTR nIDNewItem = 0, LPCTSTR lpszNewItem = nullptr);
    BOOL DeleteMenu(UINT nPosition, UINT nFlags);
    BOOL RemoveMenu(UINT nPosition, UINT nFlags);
    // The previous state (MF_ENABLED/MF_GRAYED/MF_DISABLED, MF_CHECKED), or (UINT)-1 when no such item.
    UINT EnableMenuItem(UINT nIDEnableItem, UINT nEnable);
    UINT CheckMenuItem(UINT nIDCheckItem, UINT nCheck);
    UINT GetMenuState(UINT nID, UINT nFlags) const;
    int GetMenuItemCount() const;
    // The command id of the item at a position; (UINT)-1 for sub-menus, 0 for separators.
    UINT GetMenuItemID(int nPos) const;
    CMenu* GetSubMenu(int nPos) const;
    int GetMenuString(UINT nIDItem, CString& rString, UINT nFlags) const;

    // Shows the pop-up; with TPM_RETURNCMD answers the chosen id (0 when dismissed), else sends the
    // choice to the owner as WM_COMMAND and answers TRUE when one was made.
    BOOL TrackPopupMenu(UINT nFlags, int x, int y, CWnd* pWnd, LPCRECT lpRect = nullptr);

private:
    bool m_bTemporary = false;
};

// Applies what update handlers ask for to a menu item.
BOOL SetMenu(HWND hWnd, HMENU hMenu);
HMENU GetMenu(HWND hWnd);

class CMenuCmdUI : public CCmdUI
{
public:
    void Enable(BOOL bOn = TRUE) override;
    void SetCheck(int nCheck = 1) override;
    void SetText(LPCTSTR lpszText) override;
};

namespace zv::ui
{
// Gives a window its menu bar (a QMainWindow's); its pop-ups are brought up to date through
// WM_INITMENUPOPUP each time they open and send their commands to the window.
BOOL setWindowMenu(HWND hWnd, HMENU hMenu);
// The choice (a command id, 0 to dismiss) of the next pop-up menu in test mode.
void queuePopupMenuChoice(UINT nID);
// The Qt menu of a menu handle, built from its items (owner receives the commands).
QMenu* buildQtMenu(HMENU hMenu, HWND hOwner, QWidget* parent);
} // namespace zv::ui
