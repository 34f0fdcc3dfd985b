#pragma once
// Message boxes over QMessageBox with the framework's return values. In test mode nothing is shown:
// each box takes the next answer of a scripted queue (or its default button) and is recorded.

#include "win/WinUser.h"

#include <string>
#include <vector>

int AfxMessageBox(LPCTSTR lpszText, UINT nType = MB_OK, UINT nIDHelp = 0);

namespace zv::ui
{
struct ShownMessageBox
{
    std::u16string text;
    std::u16string caption;
    UINT type = 0;
    int answer = 0;
};

void setMessageBoxTestMode(bool on);
bool messageBoxTestMode();
// Answers (IDOK, IDYES…) for the next boxes, in order.
void queueMessageBoxAnswer(int answer);
const std::vector<ShownMessageBox>& shownMessageBoxes();
void clearShownMessageBoxes();
// The button a box answers with when nobody presses one: its default button.
int defaultMessageBoxAnswer(UINT type);
} // namespace zv::ui
