#include "foundationui/ZVImageList.h"

#include "mfc/ui/CDC.h"

#include <cstdlib>

bool ZVImageList::CreateFromBitmap(CImageList* list, UINT nBitmapID, int cx, int nGrow, COLORREF crMask)
{
    if (!list)
        return false;
    CBitmap bitmap;
    if (bitmap.LoadBitmap(nBitmapID))
    {
        BITMAPINFO info{};
        info.bmiHeader.biSize = sizeof(BITMAPINFOHEADER);
        CClientDC screen(nullptr);
        if (GetDIBits(screen.GetSafeHdc(), bitmap, 0, 0, nullptr, &info, DIB_RGB_COLORS) &&
            info.bmiHeader.biHeight != 0)
        {
            list->Create(cx, std::abs(static_cast<int>(info.bmiHeader.biHeight)), ILC_COLOR24 | ILC_MASK, 0,
                         1);
            return list->Add(&bitmap, crMask) != -1;
        }
    }
    return list->Create(nBitmapID, cx, nGrow, crMask) != FALSE;
}
