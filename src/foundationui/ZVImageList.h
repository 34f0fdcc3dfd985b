#pragma once
// Image lists cut from bitmap resources: 24-bit images with a mask, one per image width of the
// bitmap, the mask colour showing through.

#include "mfc/ui/CImageList.h"

class ZVImageList : public CImageList
{
public:
    // False when the bitmap is missing or yields no image. The grow count applies only when the
    // bitmap's header cannot be read and the list is made from the resource directly.
    static bool CreateFromBitmap(CImageList* list, UINT nBitmapID, int cx, int nGrow, COLORREF crMask);
    bool CreateFromBitmap(UINT nBitmapID, int cx, int nGrow, COLORREF crMask)
    {
        return CreateFromBitmap(this, nBitmapID, cx, nGrow, crMask);
    }
};
