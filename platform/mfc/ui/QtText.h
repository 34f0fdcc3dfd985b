#pragma once
// Conversions between the program's UTF-16 text and QString (both UTF-16, so no transcoding).

#include "win/WinTypes.h"

#include <QString>
#include <string>

namespace zv::ui
{
inline QString toQString(LPCTSTR s)
{
    return s ? QString::fromUtf16(s) : QString();
}
inline QString toQString(const std::u16string& s)
{
    return QString::fromUtf16(s.data(), static_cast<qsizetype>(s.size()));
}
inline std::u16string toU16(const QString& s)
{
    return std::u16string(reinterpret_cast<const char16_t*>(s.utf16()), static_cast<size_t>(s.size()));
}
// Copies into a caller's buffer of cchMax units with a terminating zero; returns the units copied.
inline int copyToBuffer(const QString& s, LPTSTR buf, int cchMax)
{
    if (!buf || cchMax <= 0)
        return 0;
    const int n = static_cast<int>(std::min<qsizetype>(s.size(), cchMax - 1));
    for (int i = 0; i < n; ++i)
        buf[i] = s.at(i).unicode();
    buf[n] = 0;
    return n;
}
} // namespace zv::ui
