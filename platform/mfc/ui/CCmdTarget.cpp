#include "mfc/ui/CCmdTarget.h"

IMPLEMENT_DYNAMIC(CCmdTarget, CObject)

const AFX_MSGMAP* CCmdTarget::GetThisMessageMap()
{
    static const AFX_MSGMAP_ENTRY entries[] = {{0, 0, 0, 0, nullptr, nullptr}};
    static const AFX_MSGMAP map = {nullptr, &entries[0]};
    return &map;
}

const AFX_MSGMAP* CCmdTarget::GetMessageMap() const
{
    return GetThisMessageMap();
}

namespace
{
bool isReflected(UINT message)
{
    return message >= WM_REFLECT_BASE && message < WM_REFLECT_BASE + 0x400;
}

bool commandEntryMatches(const AFX_MSGMAP_ENTRY& e, UINT nID, int nCode)
{
    if (nID < e.nID || nID > e.nLastID)
        return false;
    const UINT code = static_cast<UINT>(nCode);
    if (HIWORD(code) == WM_NOTIFY && code != CN_UPDATE_COMMAND_UI)
        return e.nMessage == WM_NOTIFY && LOWORD(e.nCode) == LOWORD(code);
    return e.nMessage == WM_COMMAND && e.nCode == code;
}
} // namespace

BOOL CCmdTarget::OnCmdMsg(UINT nID, int nCode, void* pExtra, AFX_CMDHANDLERINFO* pHandlerInfo)
{
    for (const AFX_MSGMAP* map = GetMessageMap(); map;
         map = map->pfnGetBaseMap ? map->pfnGetBaseMap() : nullptr)
    {
        for (const AFX_MSGMAP_ENTRY* e = map->lpEntries; e->pfn; ++e)
        {
            if (!commandEntryMatches(*e, nID, nCode))
                continue;
            if (pHandlerInfo)
            {
                pHandlerInfo->pTarget = this;
                return TRUE;
            }
            AFX_CALL call{WM_COMMAND, 0, 0, nID, pExtra, 0};
            if (nCode == static_cast<int>(CN_UPDATE_COMMAND_UI))
            {
                // An update handler may pass the command on to the next target.
                auto* pCmdUI = static_cast<CCmdUI*>(pExtra);
                pCmdUI->m_bContinueRouting = FALSE;
                e->pfn(this, call);
                return !pCmdUI->m_bContinueRouting;
            }
            return e->pfn(this, call) ? TRUE : FALSE;
        }
    }
    return FALSE;
}

BOOL CCmdTarget::DispatchMapMessage(UINT message, WPARAM wParam, LPARAM lParam, LRESULT* pResult)
{
    for (const AFX_MSGMAP* map = GetMessageMap(); map;
         map = map->pfnGetBaseMap ? map->pfnGetBaseMap() : nullptr)
    {
        for (const AFX_MSGMAP_ENTRY* e = map->lpEntries; e->pfn; ++e)
        {
            const bool matches =
                e->pnRegistered ? (*e->pnRegistered != 0 && *e->pnRegistered == message)
                                : (e->nMessage == message && e->nMessage != WM_COMMAND &&
                                   e->nMessage != WM_NOTIFY && e->nCode == 0 && !isReflected(e->nMessage));
            if (!matches)
                continue;
            AFX_CALL call{message, wParam, lParam, 0, nullptr, 0};
            if (!e->pfn(this, call))
                continue;
            if (pResult)
                *pResult = call.result;
            return TRUE;
        }
    }
    return FALSE;
}

void CCmdUI::Enable(BOOL bOn)
{
    m_bEnabled = bOn;
    m_bEnableChanged = TRUE;
}

void CCmdUI::SetCheck(int nCheck)
{
    m_nCheck = nCheck;
}

void CCmdUI::SetRadio(BOOL bOn)
{
    SetCheck(bOn ? 1 : 0);
}

void CCmdUI::SetText(LPCTSTR lpszText)
{
    m_strText = lpszText ? lpszText : u"";
    m_bTextSet = TRUE;
}

BOOL CCmdUI::DoUpdate(CCmdTarget* pTarget, BOOL bDisableIfNoHndler)
{
    if (!pTarget)
        return FALSE;
    m_bEnableChanged = FALSE;
    BOOL bResult = pTarget->OnCmdMsg(m_nID, static_cast<int>(CN_UPDATE_COMMAND_UI), this, nullptr);
    if (!bResult && bDisableIfNoHndler && !m_bEnableChanged)
    {
        AFX_CMDHANDLERINFO info{nullptr};
        Enable(pTarget->OnCmdMsg(m_nID, CN_COMMAND, this, &info));
    }
    return bResult;
}
