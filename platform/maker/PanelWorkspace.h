#pragma once
// The workspace: dockable panels known by integer id, made on demand by the program's factory and
// docked, floated and tabbed in the main window (each panel sits in its own QDockWidget). A panel
// set is the saved arrangement of the panels: which exist, which are shown, and the dock layout.

#include "mfc/ui/CWnd.h"
#include "win/WinTypes.h"

#include <map>
#include <memory>
#include <string>
#include <vector>

class CMenu;
class QDockWidget;
class QMainWindow;
class QObject;
class QWidget;

namespace LXUI
{
class PanelManager;

// Where a panel docks when it is first shown.
enum DockingSide
{
    kDockLeft = 0,
    kDockRight = 1,
    kDockTop = 2,
    kDockBottom = 3,
};

class IPanel
{
public:
    virtual ~IPanel() = default;

    virtual int GetID() const = 0;
    // The widget that the panel's container holds; null before the panel is created.
    virtual QWidget* GetPanelWidget() const = 0;
    // Makes the panel's window as a child of the main window; false on failure.
    virtual BOOL CreateYourself(CWnd* pParent) = 0;
    virtual void DestroyYourself() = 0;

    // Shown in its container and the container shown (a hidden tab still counts).
    virtual BOOL IsPanelVisible() const;
    virtual void UpdateEnableState(bool /*first*/, int /*reason*/, int /*extra*/) {}
    virtual bool StaysDisabled(bool /*first*/, int /*reason*/, int /*extra*/) { return false; }
    virtual void EnablePanel(bool bEnable);
    virtual bool IsPanelEnabled() const;
    virtual int GetDockingSide() const { return kDockRight; }
    virtual CMenu* GetPanelOptionsMenu() { return nullptr; }
    virtual SIZE GetMinSize() const { return SIZE{0, 0}; }
    virtual SIZE GetInitialSize() const { return SIZE{208, 180}; }
    virtual std::u16string GetPanelName() const;
    // The manager deletes a closed panel's object unless it says otherwise.
    virtual bool NeverDelete() const { return false; }
    virtual void NotifyVisibility(bool /*shown*/) {}
    virtual void SetFocusToPanel();
};

// The program's side of the workspace: makes, names and sizes panels for ids.
class PanelFactory
{
public:
    virtual ~PanelFactory() = default;
    virtual IPanel* ConstructPanel(int id) = 0;
    virtual std::u16string GetPanelTitle(int id) { return GetPanelName(id); }
    virtual SIZE GetInitialSize(int /*id*/) { return SIZE{208, 180}; }
    virtual SIZE GetMinSize(int /*id*/) { return SIZE{0, 0}; }
    virtual bool IsPanelAvailable(int /*id*/) { return true; }
    virtual std::u16string GetPanelName(int /*id*/) { return {}; }
    virtual int GetPanelIdByName(const std::u16string& /*name*/) { return -1; }
    // Panels that every panel set has.
    virtual void AddRequiredPanels(std::vector<int>& /*ids*/) {}
    virtual void OnPanelClosed(int /*id*/) {}
};

// A panel whose content is a framework window.
class MfcPanel : public CWnd, public IPanel
{
public:
    explicit MfcPanel(int id) : m_id(id) {}
    ~MfcPanel() override;

    int GetID() const override { return m_id; }
    QWidget* GetPanelWidget() const override { return GetWidget(); }
    BOOL CreateYourself(CWnd* pParent) override;
    void DestroyYourself() override;
    void EnablePanel(bool bEnable) override;
    bool IsPanelEnabled() const override;
    void SetFocusToPanel() override;

    // The panel that holds the window (the window itself or an ancestor), or null.
    static MfcPanel* GetParentPanel(HWND hWnd);
    static MfcPanel* GetParentPanel(const CWnd* pWnd)
    {
        return GetParentPanel(pWnd ? pWnd->m_hWnd : nullptr);
    }

private:
    int m_id;
};

// A panel whose content is made of the UI kit's framework-compatible windows (the same classes).
class MFC2TolvarPanel : public MfcPanel
{
public:
    using MfcPanel::MfcPanel;
    static MFC2TolvarPanel* GetParentPanel(HWND hWnd);
    static MFC2TolvarPanel* GetParentPanel(const CWnd* pWnd)
    {
        return GetParentPanel(pWnd ? pWnd->m_hWnd : nullptr);
    }
};

class PanelManager
{
public:
    // Show types of ShowIPanel.
    enum
    {
        kShowNoActivate = 0,
        kShowActivate = 1,
    };

    PanelManager();
    virtual ~PanelManager();
    PanelManager(const PanelManager&) = delete;
    PanelManager& operator=(const PanelManager&) = delete;

    // The process-wide manager: the first one constructed, until it is destroyed.
    static PanelManager* Instance();
    static void DestroyInstance();

    void SetPanelFactory(PanelFactory* pFactory) { m_factory = pFactory; }
    PanelFactory* GetPanelFactory() const { return m_factory; }
    // The frame whose QMainWindow docks the panels.
    void SetMainWindow(CWnd* pFrame);
    QMainWindow* GetMainWindow() const { return m_mainWindow; }
    // Panel sets are read from and written to this folder when given by bare name.
    void SetPanelSetFolder(const std::u16string& folder) { m_setFolder = folder; }

    // The panel of an id; with bCreate, made (hidden, docked at its side) when it does not exist.
    IPanel* GetIPanel(int id, bool bCreate = false);
    IPanel* GetPanel(int id) { return GetIPanel(id, false); }
    // The panel when it is one of the kit's framework-compatible panels, else null.
    MFC2TolvarPanel* GetMFC2TolvarPanel(int id, bool bCreate = false);
    std::vector<IPanel*> GetPanelList() const;
    QDockWidget* GetPanelContainer(int id) const;

    // Makes the panel when needed and shows it; activating brings its tab to the front.
    virtual BOOL ShowIPanel(int id, int showType = kShowActivate);
    // Hides the panel and destroys it unless it never deletes; the factory is told.
    virtual BOOL ClosePanel(int id);
    BOOL IsPanelShown(int id) const;
    BOOL IsPanelVisible(int id) const;
    BOOL IsAPanelVisible() const;
    BOOL TogglePanelVisibility(int id);
    // Hides all shown panels, or shows again those it hid.
    void HidePanels(bool bHide);
    bool ArePanelsHidden() const { return m_panelsHidden; }

    BOOL DockPanel(int id, int side);
    BOOL FloatPanel(int id, bool bFloat);
    BOOL IsPanelFloating(int id) const;
    // Puts the panel into the tab group of another (both must exist).
    BOOL TabPanels(int id, int intoId);
    // The ids of the panels in the tab group of a panel, itself included, in id order.
    std::vector<int> GetTabGroup(int id) const;
    RECT GetPanelContainerRect(int id) const;

    // Panel sets. A bare name is taken in the panel-set folder.
    BOOL SavePanelSet(const std::u16string& path);
    BOOL LoadPanelSet(const std::u16string& path);
    // The named set when it can be read; otherwise the required panels, shown.
    BOOL LoadInitialPanelSet(const std::u16string& name, bool bShow = true);
    void DestroyPanelSet();
    const std::u16string& GetCurrentPanelSet() const { return m_currentSet; }
    void SetCurrentPanelSet(const std::u16string& name) { m_currentSet = name; }

    bool IsDestroyingPanels() const { return m_destroying > 0; }
    void DestroyingPanelsPush() { ++m_destroying; }
    void DestroyingPanelsPop()
    {
        if (m_destroying > 0)
            --m_destroying;
    }

private:
    struct Slot
    {
        IPanel* panel = nullptr;
        QDockWidget* dock = nullptr;
        bool onScreen = false; // a tab behind another is moved off screen but stays visible to Qt
        bool sized = false;    // given its initial size when first shown
    };

    Slot* findSlot(int id);
    const Slot* findSlot(int id) const;
    Slot* makePanel(int id);
    void removePanel(int id);
    std::u16string resolvePath(const std::u16string& path) const;

    // Context of the manager's Qt connections: they end with the manager.
    std::unique_ptr<QObject> m_context;
    PanelFactory* m_factory = nullptr;
    CWnd* m_frame = nullptr;
    QMainWindow* m_mainWindow = nullptr;
    std::map<int, Slot> m_panels;
    std::vector<int> m_hiddenByHide;
    bool m_panelsHidden = false;
    int m_destroying = 0;
    std::u16string m_currentSet;
    std::u16string m_setFolder;
};
} // namespace LXUI
