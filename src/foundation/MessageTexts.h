#pragma once
// Messages built from string resources with text arguments that may be arbitrarily long
// (element names, attribute values, file names): each argument is kept short.

#include "mfc/CString.h"

#include <string>

std::u16string LoadMessageText(UINT id);
std::u16string FormatMessageText1(UINT id, const std::u16string& a1);
std::u16string FormatMessageText2(UINT id, const std::u16string& a1, const std::u16string& a2);
std::u16string FormatMessageText3(UINT id, const std::u16string& a1, const std::u16string& a2,
                                  const std::u16string& a3);
std::u16string FormatMessageText4(UINT id, const std::u16string& a1, const std::u16string& a2,
                                  const std::u16string& a3, const std::u16string& a4);
// Hands a message to the user's mail program for editing; false when none is available.
bool SendEmail(const CString& address, const CString& text);
