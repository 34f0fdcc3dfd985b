#pragma once
// The DPI scale ratio of a window: window geometry is given in unscaled pixels (96 dots per inch)
// and multiplied by the ratio where it is drawn and hit-tested.

#include "win/WinTypes.h"

namespace MFC2Tolvar::dpi
{
class ScaleRatio
{
public:
    ScaleRatio() = default;
    explicit ScaleRatio(double ratio) : m_ratio(ratio > 0 ? ratio : 1.0) {}
    // The ratio of the primary screen (its logical dots per inch over 96).
    static ScaleRatio GetPrimaryMonitorScale();

    double Value() const { return m_ratio; }
    bool IsUnscaled() const { return m_ratio == 1.0; }
    // Rounded to the nearest pixel, halves away from zero.
    int Scale(int v) const;
    int Unscale(int v) const;
    POINT Scale(POINT p) const { return POINT{Scale(p.x), Scale(p.y)}; }
    SIZE Scale(SIZE s) const { return SIZE{Scale(s.cx), Scale(s.cy)}; }
    RECT Scale(const RECT& r) const
    {
        return RECT{Scale(r.left), Scale(r.top), Scale(r.right), Scale(r.bottom)};
    }
    POINT Unscale(POINT p) const { return POINT{Unscale(p.x), Unscale(p.y)}; }
    RECT Unscale(const RECT& r) const
    {
        return RECT{Unscale(r.left), Unscale(r.top), Unscale(r.right), Unscale(r.bottom)};
    }
    bool operator==(const ScaleRatio& o) const { return m_ratio == o.m_ratio; }
    bool operator!=(const ScaleRatio& o) const { return !(*this == o); }

private:
    double m_ratio = 1.0;
};
} // namespace MFC2Tolvar::dpi
