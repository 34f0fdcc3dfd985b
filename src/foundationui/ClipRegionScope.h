#pragma once
// Keeps a scaling device context's clip region and stored drawing rectangle and puts both back
// when asked (or at the end of the scope). ClipRegionScope also clips to a rectangle, confined
// to the stored rectangle, for the time between.

#include "maker/MFC2Tolvar.h"

class ClipRegionSaver
{
public:
    explicit ClipRegionSaver(MFC2Tolvar::CDC* dc);
    virtual ~ClipRegionSaver();
    ClipRegionSaver(const ClipRegionSaver&) = delete;
    ClipRegionSaver& operator=(const ClipRegionSaver&) = delete;

    // Selects the saved region back (or none when there was none) and the saved rectangle.
    void RestoreClipRegion();

protected:
    struct Deferred
    {
    };
    ClipRegionSaver(MFC2Tolvar::CDC* dc, Deferred);
    void SaveClipRegion();

    MFC2Tolvar::CDC* m_dc;
    CRgn m_savedRegion;
    int m_saveResult = 0;
    RECT m_savedRect{0, 0, 0, 0};
    CRgn m_clipRegion;
    bool m_saved = false;
    bool m_clipped = false;
};

class ClipRegionScope : public ClipRegionSaver
{
public:
    // An empty rectangle leaves the context as it is.
    ClipRegionScope(MFC2Tolvar::CDC* dc, const RECT& rect);
};
