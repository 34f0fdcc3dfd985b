#pragma once
// Device contexts with the interface font selected: DDC for contexts the program attaches itself
// (memory contexts, view contexts outside painting), DPaintDC for painting. Both put back what was
// selected before them. (This platform has no palettes, so only the font is exchanged.)

#include "controls/CDC32.h"

class DDC : public CDC32
{
public:
    DDC() = default;
    ~DDC() override = default;

    // Selects the interface font into the attached context and takes a new serial number.
    void Prepare();
    // Puts the saved font back; the serial number becomes 0.
    void Restore();

private:
    HGDIOBJ m_savedFont = nullptr;
};

class DPaintDC : public CPaintDC32
{
public:
    explicit DPaintDC(CWnd* pWnd);
    ~DPaintDC() override;

private:
    HGDIOBJ m_savedFont = nullptr;
};
