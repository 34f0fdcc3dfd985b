#pragma once
// Clips a device context to a rectangle for the life of a stack object and puts the clip
// region that was there back afterwards (or none, when there was none).

#include "mfc/ui/CGdiObject.h"

class CDC;

class ClipScope
{
public:
    ClipScope(CDC* dc, const RECT& rect);
    ~ClipScope();
    ClipScope(const ClipScope&) = delete;
    ClipScope& operator=(const ClipScope&) = delete;

private:
    CDC* m_dc;
    CRgn m_savedRegion;
    bool m_hadClip = false;
    CRgn m_clipRegion;
};

// The DC's clip region copied into `region`: 1 when it has one, 0 when it has none, -1 on error.
int GetClipRgn(CDC* dc, CRgn* region);
