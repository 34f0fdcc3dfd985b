#pragma once
// Questions about the application's windows that many windows ask.

#include "win/WinUser.h"

class CWnd;

// The main window exists and is disabled (a modal dialog or message box is up).
bool IsMainWindowDisabled();
// The first visible modal dialog of this process among the window's siblings, or null.
CWnd* FindModalDialogOfProcess(CWnd* window);
// Shows a message box while the main frame has no active view, so the view does not take
// the focus back from it; the view is made active again afterwards.
int AppMessageBoxWithoutActiveView(LPCTSTR text, UINT type, UINT helpId);
// The colour of a screen pixel as bytes R, G, B, 0; `color` stays untouched when the screen
// cannot be read.
void GetScreenPixelColor(POINT point, BYTE color[4]);
