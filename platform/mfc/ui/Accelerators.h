#pragma once
// Accelerator tables: keys that send WM_COMMAND to a window, checked by the frame before a key
// message is dispatched.

#include "win/WinUser.h"

#define FVIRTKEY 0x01
#define FNOINVERT 0x02
#define FSHIFT 0x04
#define FCONTROL 0x08
#define FALT 0x10

struct ACCEL
{
    BYTE fVirt;
    WORD key;
    WORD cmd;
};

HACCEL CreateAcceleratorTable(const ACCEL* paccel, int cAccel);
BOOL DestroyAcceleratorTable(HACCEL hAccel);
// For a matching key message, sends the command (HIWORD of wParam 1) and answers TRUE.
int TranslateAccelerator(HWND hWnd, HACCEL hAccTable, const MSG* lpMsg);
