#pragma once
// Message maps and command routing. A message map is a static table of entries, each with a small
// thunk that unpacks WPARAM/LPARAM and calls the member handler; the table of a class chains to its
// base class's table. Commands (WM_COMMAND ids, control notifications, WM_NOTIFY codes and the
// update-UI pass) travel through OnCmdMsg, which the frame, view and document classes override to
// route further.

#include "mfc/CObject.h"
#include "win/WinUser.h"

#include <string>

class CCmdTarget;
class CCmdUI;

#define afx_msg

// What a thunk receives: the message and its parameters, the result to hand back and, for commands,
// the routing extra (CCmdUI*, AFX_NOTIFY*).
struct AFX_CALL
{
    UINT message;
    WPARAM wParam;
    LPARAM lParam;
    UINT nID;
    void* pExtra;
    LRESULT result;
};

// Returns false when the handler declined (the _EX command and notify forms), so routing continues.
using AFX_THUNK = bool (*)(CCmdTarget*, AFX_CALL&);

struct AFX_MSGMAP_ENTRY
{
    UINT nMessage;
    UINT nCode;
    UINT nID;
    UINT nLastID;
    const UINT* pnRegistered; // ON_REGISTERED_MESSAGE: the variable holding the id
    AFX_THUNK pfn;
};

struct AFX_MSGMAP
{
    const AFX_MSGMAP* (*pfnGetBaseMap)();
    const AFX_MSGMAP_ENTRY* lpEntries;
};

struct AFX_CMDHANDLERINFO
{
    CCmdTarget* pTarget;
};

struct AFX_NOTIFY
{
    LRESULT* pResult;
    NMHDR* pNMHDR;
};

// Command codes passed to OnCmdMsg besides control notification codes.
#define CN_COMMAND 0
#define CN_UPDATE_COMMAND_UI (static_cast<UINT>(-1))
// Messages reflected back to the control that sent them.
#define WM_REFLECT_BASE 0xBC00

class CCmdTarget : public CObject
{
    DECLARE_DYNAMIC(CCmdTarget)
public:
    CCmdTarget() = default;

    // Looks for a handler of a command id / notification code in this target's map and calls it.
    // With pHandlerInfo, only reports whether one exists.
    virtual BOOL OnCmdMsg(UINT nID, int nCode, void* pExtra, AFX_CMDHANDLERINFO* pHandlerInfo);

    // Searches the maps for a window message entry and calls it; false when there is none.
    BOOL DispatchMapMessage(UINT message, WPARAM wParam, LPARAM lParam, LRESULT* pResult);

    static const AFX_MSGMAP* GetThisMessageMap();
    virtual const AFX_MSGMAP* GetMessageMap() const;
};

// The state a command's update handler sets. The base records it; menu and toolbar forms apply it.
class CCmdUI
{
public:
    CCmdUI() = default;
    virtual ~CCmdUI() = default;

    UINT m_nID = 0;
    UINT m_nIndex = 0;
    UINT m_nIndexMax = 0;
    void* m_pMenu = nullptr;
    void* m_pSubMenu = nullptr;
    class CWnd* m_pOther = nullptr;
    BOOL m_bEnableChanged = FALSE;
    BOOL m_bContinueRouting = FALSE;

    virtual void Enable(BOOL bOn = TRUE);
    virtual void SetCheck(int nCheck = 1);
    virtual void SetRadio(BOOL bOn = TRUE);
    virtual void SetText(LPCTSTR lpszText);
    void ContinueRouting() { m_bContinueRouting = TRUE; }

    // Runs the update handler found by routing from pTarget; a command without either handler is
    // disabled when bDisableIfNoHndler is set. True when some handler ran.
    BOOL DoUpdate(CCmdTarget* pTarget, BOOL bDisableIfNoHndler);

    // What the handlers asked for, for forms that apply it later.
    BOOL m_bEnabled = TRUE;
    int m_nCheck = 0;
    BOOL m_bTextSet = FALSE;
    std::u16string m_strText;
};

// ---- Declaring and defining maps ----

#define DECLARE_MESSAGE_MAP()                                                                                \
public:                                                                                                      \
    static const AFX_MSGMAP* GetThisMessageMap();                                                            \
    const AFX_MSGMAP* GetMessageMap() const override;                                                        \
                                                                                                             \
protected:

#define BEGIN_MESSAGE_MAP(theClass, baseClass)                                                               \
    const AFX_MSGMAP* theClass::GetMessageMap() const                                                        \
    {                                                                                                        \
        return GetThisMessageMap();                                                                          \
    }                                                                                                        \
    const AFX_MSGMAP* theClass::GetThisMessageMap()                                                          \
    {                                                                                                        \
        using ThisClass = theClass;                                                                          \
        using TheBaseClass = baseClass;                                                                      \
        static const AFX_MSGMAP_ENTRY _messageEntries[] = {

#define END_MESSAGE_MAP()                                                                                    \
    {                                                                                                        \
        0, 0, 0, 0, nullptr, nullptr                                                                         \
    }                                                                                                        \
    }                                                                                                        \
    ;                                                                                                        \
    static_assert(sizeof(ThisClass) > 0);                                                                    \
    static const AFX_MSGMAP messageMap = {&TheBaseClass::GetThisMessageMap, &_messageEntries[0]};            \
    return &messageMap;                                                                                      \
    }

#define ZV_MSG_THUNK(body)                                                                                   \
    [](CCmdTarget* zvT, AFX_CALL& zvC) -> bool {                                                             \
        auto* zvThis = static_cast<ThisClass*>(zvT);                                                         \
        (void)zvThis;                                                                                        \
        (void)zvC;                                                                                           \
        body                                                                                                 \
    }

// ---- Commands ----
#define ON_COMMAND(id, memberFxn)                                                                            \
    {                                                                                                        \
        WM_COMMAND, CN_COMMAND, static_cast<UINT>(id), static_cast<UINT>(id), nullptr,                       \
            ZV_MSG_THUNK(zvThis->memberFxn(); return true;)                                                  \
    }                                                                                                        \
    ,
#define ON_COMMAND_RANGE(id, idLast, memberFxn)                                                              \
    {                                                                                                        \
        WM_COMMAND, CN_COMMAND, static_cast<UINT>(id), static_cast<UINT>(idLast), nullptr,                   \
            ZV_MSG_THUNK(zvThis->memberFxn(zvC.nID); return true;)                                           \
    }                                                                                                        \
    ,
#define ON_COMMAND_EX(id, memberFxn)                                                                         \
    {                                                                                                        \
        WM_COMMAND, CN_COMMAND, static_cast<UINT>(id), static_cast<UINT>(id), nullptr,                       \
            ZV_MSG_THUNK(return zvThis->memberFxn(zvC.nID) != 0;)                                            \
    }                                                                                                        \
    ,
#define ON_COMMAND_EX_RANGE(id, idLast, memberFxn)                                                           \
    {                                                                                                        \
        WM_COMMAND, CN_COMMAND, static_cast<UINT>(id), static_cast<UINT>(idLast), nullptr,                   \
            ZV_MSG_THUNK(return zvThis->memberFxn(zvC.nID) != 0;)                                            \
    }                                                                                                        \
    ,
#define ON_UPDATE_COMMAND_UI(id, memberFxn)                                                                  \
    {                                                                                                        \
        WM_COMMAND, CN_UPDATE_COMMAND_UI, static_cast<UINT>(id), static_cast<UINT>(id), nullptr,             \
            ZV_MSG_THUNK(zvThis->memberFxn(static_cast<CCmdUI*>(zvC.pExtra)); return true;)                  \
    }                                                                                                        \
    ,
#define ON_UPDATE_COMMAND_UI_RANGE(id, idLast, memberFxn)                                                    \
    {                                                                                                        \
        WM_COMMAND, CN_UPDATE_COMMAND_UI, static_cast<UINT>(id), static_cast<UINT>(idLast), nullptr,         \
            ZV_MSG_THUNK(zvThis->memberFxn(static_cast<CCmdUI*>(zvC.pExtra)); return true;)                  \
    }                                                                                                        \
    ,
#define ON_CONTROL(wNotifyCode, id, memberFxn)                                                               \
    {                                                                                                        \
        WM_COMMAND, static_cast<UINT>(wNotifyCode), static_cast<UINT>(id), static_cast<UINT>(id), nullptr,   \
            ZV_MSG_THUNK(zvThis->memberFxn(); return true;)                                                  \
    }                                                                                                        \
    ,
#define ON_CONTROL_RANGE(wNotifyCode, id, idLast, memberFxn)                                                 \
    {                                                                                                        \
        WM_COMMAND, static_cast<UINT>(wNotifyCode), static_cast<UINT>(id), static_cast<UINT>(idLast),        \
            nullptr, ZV_MSG_THUNK(zvThis->memberFxn(zvC.nID); return true;)                                  \
    }                                                                                                        \
    ,
#define ON_NOTIFY(wNotifyCode, id, memberFxn)                                                                \
    {                                                                                                        \
        WM_NOTIFY, static_cast<UINT>(wNotifyCode), static_cast<UINT>(id), static_cast<UINT>(id), nullptr,    \
            ZV_MSG_THUNK(auto* zvN = static_cast<AFX_NOTIFY*>(zvC.pExtra);                                   \
                         zvThis->memberFxn(zvN->pNMHDR, zvN->pResult); return true;)                         \
    }                                                                                                        \
    ,
#define ON_NOTIFY_RANGE(wNotifyCode, id, idLast, memberFxn)                                                  \
    {                                                                                                        \
        WM_NOTIFY, static_cast<UINT>(wNotifyCode), static_cast<UINT>(id), static_cast<UINT>(idLast),         \
            nullptr,                                                                                         \
            ZV_MSG_THUNK(auto* zvN = static_cast<AFX_NOTIFY*>(zvC.pExtra);                                   \
                         zvThis->memberFxn(zvC.nID, zvN->pNMHDR, zvN->pResult); return true;)                \
    }                                                                                                        \
    ,
#define ON_NOTIFY_EX(wNotifyCode, id, memberFxn)                                                             \
    {                                                                                                        \
        WM_NOTIFY, static_cast<UINT>(wNotifyCode), static_cast<UINT>(id), static_cast<UINT>(id), nullptr,    \
            ZV_MSG_THUNK(auto* zvN = static_cast<AFX_NOTIFY*>(zvC.pExtra);                                   \
                         return zvThis->memberFxn(zvC.nID, zvN->pNMHDR, zvN->pResult) != 0;)                 \
    }                                                                                                        \
    ,
#define ON_CONTROL_REFLECT(wNotifyCode, memberFxn)                                                           \
    {                                                                                                        \
        WM_REFLECT_BASE + WM_COMMAND, static_cast<UINT>(wNotifyCode), 0, 0, nullptr,                         \
            ZV_MSG_THUNK(zvThis->memberFxn(); return true;)                                                  \
    }                                                                                                        \
    ,
#define ON_CONTROL_REFLECT_EX(wNotifyCode, memberFxn)                                                        \
    {                                                                                                        \
        WM_REFLECT_BASE + WM_COMMAND, static_cast<UINT>(wNotifyCode), 0, 0, nullptr,                         \
            ZV_MSG_THUNK(return zvThis->memberFxn() != 0;)                                                   \
    }                                                                                                        \
    ,
#define ON_NOTIFY_REFLECT(wNotifyCode, memberFxn)                                                            \
    {                                                                                                        \
        WM_REFLECT_BASE + WM_NOTIFY, static_cast<UINT>(wNotifyCode), 0, 0, nullptr,                          \
            ZV_MSG_THUNK(auto* zvN = static_cast<AFX_NOTIFY*>(zvC.pExtra);                                   \
                         zvThis->memberFxn(zvN->pNMHDR, zvN->pResult); return true;)                         \
    }                                                                                                        \
    ,
#define ON_NOTIFY_REFLECT_EX(wNotifyCode, memberFxn)                                                         \
    {                                                                                                        \
        WM_REFLECT_BASE + WM_NOTIFY, static_cast<UINT>(wNotifyCode), 0, 0, nullptr,                          \
            ZV_MSG_THUNK(auto* zvN = static_cast<AFX_NOTIFY*>(zvC.pExtra);                                   \
                         return zvThis->memberFxn(zvN->pNMHDR, zvN->pResult) != 0;)                          \
    }                                                                                                        \
    ,

#define ON_BN_CLICKED(id, memberFxn) ON_CONTROL(BN_CLICKED, id, memberFxn)
#define ON_BN_DOUBLECLICKED(id, memberFxn) ON_CONTROL(BN_DOUBLECLICKED, id, memberFxn)
#define ON_EN_CHANGE(id, memberFxn) ON_CONTROL(EN_CHANGE, id, memberFxn)
#define ON_EN_UPDATE(id, memberFxn) ON_CONTROL(EN_UPDATE, id, memberFxn)
#define ON_EN_SETFOCUS(id, memberFxn) ON_CONTROL(EN_SETFOCUS, id, memberFxn)
#define ON_EN_KILLFOCUS(id, memberFxn) ON_CONTROL(EN_KILLFOCUS, id, memberFxn)
#define ON_LBN_SELCHANGE(id, memberFxn) ON_CONTROL(LBN_SELCHANGE, id, memberFxn)
#define ON_LBN_DBLCLK(id, memberFxn) ON_CONTROL(LBN_DBLCLK, id, memberFxn)
#define ON_CBN_SELCHANGE(id, memberFxn) ON_CONTROL(CBN_SELCHANGE, id, memberFxn)
#define ON_CBN_EDITCHANGE(id, memberFxn) ON_CONTROL(CBN_EDITCHANGE, id, memberFxn)
#define ON_CBN_DROPDOWN(id, memberFxn) ON_CONTROL(CBN_DROPDOWN, id, memberFxn)
#define ON_CBN_CLOSEUP(id, memberFxn) ON_CONTROL(CBN_CLOSEUP, id, memberFxn)
#define ON_CBN_SELENDOK(id, memberFxn) ON_CONTROL(CBN_SELENDOK, id, memberFxn)
#define ON_STN_CLICKED(id, memberFxn) ON_CONTROL(STN_CLICKED, id, memberFxn)

// ---- Window messages by number ----
#define ON_MESSAGE(message, memberFxn)                                                                       \
    {                                                                                                        \
        static_cast<UINT>(message), 0, 0, 0, nullptr,                                                        \
            ZV_MSG_THUNK(zvC.result = zvThis->memberFxn(zvC.wParam, zvC.lParam); return true;)               \
    }                                                                                                        \
    ,
#define ON_REGISTERED_MESSAGE(nMessageVariable, memberFxn)                                                   \
    {                                                                                                        \
        0xC000, 0, 0, 0, &(nMessageVariable),                                                                \
            ZV_MSG_THUNK(zvC.result = zvThis->memberFxn(zvC.wParam, zvC.lParam); return true;)               \
    }                                                                                                        \
    ,
#define ON_THREAD_MESSAGE(message, memberFxn)                                                                \
    {                                                                                                        \
        static_cast<UINT>(message), 0, 0, 0, nullptr,                                                        \
            ZV_MSG_THUNK(zvThis->memberFxn(zvC.wParam, zvC.lParam); return true;)                            \
    }                                                                                                        \
    ,
#define ON_REGISTERED_THREAD_MESSAGE(nMessageVariable, memberFxn)                                            \
    {                                                                                                        \
        0xC000, 0, 0, 0, &(nMessageVariable),                                                                \
            ZV_MSG_THUNK(zvThis->memberFxn(zvC.wParam, zvC.lParam); return true;)                            \
    }                                                                                                        \
    ,
