#pragma once
// Dialog templates: Qt Designer .ui files in resources/<locale>/dialogs/, named by template id
// ("1234.ui") or by template name. The top widget gives the dialog's size and title; each child
// widget becomes a control window with the numeric id of its "ctrlId" property, of the control
// class its Qt class stands for (or that its "ctrlClass" property names), with the styles its
// properties and its "ctrlStyle" property ("WS_GROUP|BS_AUTORADIOBUTTON") give.

#include "win/WinUser.h"

#include <string>

namespace zv::ui
{
// The folder holding the locales' resources; defaults to the source tree's resources/.
void setResourceFolder(const std::string& folder);
std::string resourceFolder();
void setResourceLocale(const std::string& locale);
std::string templatePath(const std::u16string& templateName);

// Creates the controls of the template into an existing dialog window; false when the template is
// missing or malformed (nothing is created then).
bool loadDialogTemplate(const std::u16string& templateName, HWND hDlg);
} // namespace zv::ui
