#include "mfc/ui/Accelerators.h"

#include "mfc/ui/WindowApi.h"

#include <unordered_set>
#include <vector>

namespace
{
struct AcceleratorTable
{
    std::vector<ACCEL> entries;
};

std::unordered_set<AcceleratorTable*>& liveTables()
{
    static std::unordered_set<AcceleratorTable*> tables;
    return tables;
}

AcceleratorTable* tableFromHandle(HACCEL h)
{
    auto* t = reinterpret_cast<AcceleratorTable*>(h);
    return h && liveTables().count(t) ? t : nullptr;
}

bool down(int vk)
{
    return (GetKeyState(vk) & 0x8000) != 0;
}
} // namespace

HACCEL CreateAcceleratorTable(const ACCEL* paccel, int cAccel)
{
    if (!paccel || cAccel <= 0)
        return nullptr;
    auto* table = new AcceleratorTable{std::vector<ACCEL>(paccel, paccel + cAccel)};
    liveTables().insert(table);
    return reinterpret_cast<HACCEL>(table);
}

BOOL DestroyAcceleratorTable(HACCEL hAccel)
{
    AcceleratorTable* table = tableFromHandle(hAccel);
    if (!table)
        return FALSE;
    liveTables().erase(table);
    delete table;
    return TRUE;
}

int TranslateAccelerator(HWND hWnd, HACCEL hAccTable, const MSG* lpMsg)
{
    AcceleratorTable* table = tableFromHandle(hAccTable);
    if (!table || !lpMsg || !IsWindow(hWnd))
        return 0;
    const bool keyDown = lpMsg->message == WM_KEYDOWN || lpMsg->message == WM_SYSKEYDOWN;
    const bool character = lpMsg->message == WM_CHAR || lpMsg->message == WM_SYSCHAR;
    if (!keyDown && !character)
        return 0;
    for (const ACCEL& a : table->entries)
    {
        const bool virtualKey = a.fVirt & FVIRTKEY;
        if (virtualKey != keyDown || a.key != lpMsg->wParam)
            continue;
        // Virtual-key entries name their modifiers exactly; character entries only Alt.
        if (virtualKey &&
            (((a.fVirt & FSHIFT) != 0) != down(VK_SHIFT) || ((a.fVirt & FCONTROL) != 0) != down(VK_CONTROL)))
            continue;
        if (((a.fVirt & FALT) != 0) != down(VK_MENU))
            continue;
        SendMessage(hWnd, WM_COMMAND, MAKEWPARAM(a.cmd, 1), 0);
        return 1;
    }
    return 0;
}
