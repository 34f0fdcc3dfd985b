#pragma once
// Bitmap resources: PNG files in resources/<locale>/images/, beside the locale's dialog templates,
// named by resource id ("8034.png") or by resource name ("IDB_TOOLS.png"). A bitmap loads as a
// 32-bit image; one with an alpha channel keeps it.

#include "win/WinTypes.h"

#include <QImage>
#include <string>

namespace zv::ui
{
// The file a bitmap resource comes from; empty for a name that cannot be a resource name.
std::string bitmapResourcePath(LPCTSTR lpszResourceName);
// The bitmap, or a null image when it is missing or unreadable.
QImage loadBitmapResource(LPCTSTR lpszResourceName);
} // namespace zv::ui
