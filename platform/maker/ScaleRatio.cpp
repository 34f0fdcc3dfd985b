#include "maker/ScaleRatio.h"

#include <QGuiApplication>
#include <QScreen>
#include <cmath>

namespace MFC2Tolvar::dpi
{
ScaleRatio ScaleRatio::GetPrimaryMonitorScale()
{
    const QScreen* screen = QGuiApplication::primaryScreen();
    return ScaleRatio(screen ? screen->logicalDotsPerInchY() / 96.0 : 1.0);
}

int ScaleRatio::Scale(int v) const
{
    return static_cast<int>(std::lround(v * m_ratio));
}

int ScaleRatio::Unscale(int v) const
{
    return static_cast<int>(std::lround(v / m_ratio));
}
} // namespace MFC2Tolvar::dpi
