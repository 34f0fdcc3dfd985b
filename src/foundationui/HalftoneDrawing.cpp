#include "foundationui/HalftoneDrawing.h"

#include "mfc/ui/CDC.h"

int PaintHalftoneRect(CDC* dc, const RECT& rect, COLORREF color)
{
    if (!dc || rect.right <= rect.left || rect.bottom <= rect.top)
        return 1;
    // The pattern is aligned to device pixels, as a brush pattern is, so neighbouring
    // rectangles join without a seam.
    for (int y = rect.top; y < rect.bottom; ++y)
    {
        for (int x = rect.left; x < rect.right; ++x)
        {
            POINT device{x, y};
            dc->LPtoDP(&device, 1);
            if (((device.x + device.y) & 1) == 0)
                dc->SetPixel(x, y, color);
        }
    }
    return 1;
}
