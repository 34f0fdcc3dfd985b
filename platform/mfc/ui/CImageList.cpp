#include "mfc/ui/CImageList.h"

#include "mfc/ui/CDC.h"
#include "mfc/ui/GdiInternal.h"
#include "mfc/ui/WindowApi.h"

#include <QColor>
#include <algorithm>
#include <climits>
#include <cstring>
#include <memory>
#include <unordered_set>

using namespace zv::ui;

namespace
{
constexpr QRgb kMaskOpaque = 0xFF000000u;
constexpr QRgb kMaskTransparent = 0xFFFFFFFFu;

void releaseBitmap(BitmapObject* bitmap)
{
    if (bitmap)
    {
        bitmap->deleted = true;
        gdiRelease(bitmap);
    }
}

struct ImageListObject
{
    ImageListObject() { lists().insert(this); }
    ~ImageListObject()
    {
        lists().erase(this);
        releaseBitmap(image);
        releaseBitmap(mask);
    }
    ImageListObject(const ImageListObject&) = delete;
    ImageListObject& operator=(const ImageListObject&) = delete;

    static std::unordered_set<ImageListObject*>& lists()
    {
        static std::unordered_set<ImageListObject*> live;
        return live;
    }

    int cx = 0;
    int cy = 0;
    UINT flags = 0;
    int grow = 1;
    int count = 0;
    // Images side by side; they are GDI bitmaps so GetImageInfo can hand them out.
    BitmapObject* image = nullptr;
    BitmapObject* mask = nullptr; // white where transparent; null without ILC_MASK
    COLORREF bk = CLR_NONE;

    int capacity() const { return image->image.width() / cx; }
    bool keepsAlpha() const { return (flags & ILC_COLORDDB) == ILC_COLOR32; }
};

ImageListObject* listFromHandle(HIMAGELIST h)
{
    auto* list = reinterpret_cast<ImageListObject*>(h);
    return h && ImageListObject::lists().count(list) ? list : nullptr;
}

BitmapObject* newStrip(int width, int height, QImage::Format format, QRgb fill)
{
    QImage image(width, height, format);
    if (image.isNull())
        return nullptr;
    image.fill(fill);
    auto* bitmap = new BitmapObject;
    bitmap->image = std::move(image);
    return bitmap;
}

// A strip wide enough for `slotCount` images; false when it cannot be that large.
bool fitsInt(long long slotCount, int cx)
{
    return slotCount > 0 && slotCount * cx <= INT_MAX / 4;
}

QImage widened(const QImage& old, int width, QRgb fill)
{
    QImage wider(width, old.height(), old.format());
    if (wider.isNull())
        return wider;
    wider.fill(fill);
    for (int y = 0; y < old.height(); ++y)
        std::memcpy(wider.scanLine(y), old.constScanLine(y), static_cast<size_t>(old.width()) * 4);
    return wider;
}

bool reserve(ImageListObject& list, int needed)
{
    int slotCount = list.capacity();
    if (needed <= slotCount)
        return true;
    const long long grown =
        slotCount + ((needed - slotCount + list.grow - 1) / list.grow) * static_cast<long long>(list.grow);
    // A context drawing into a strip holds on to its pixels; it cannot be replaced under it.
    if (!fitsInt(grown, list.cx) || list.image->selectedIn > 0 || (list.mask && list.mask->selectedIn > 0))
        return false;
    const int width = static_cast<int>(grown) * list.cx;
    QImage image = widened(list.image->image, width, 0);
    QImage mask = list.mask ? widened(list.mask->image, width, kMaskTransparent) : QImage();
    if (image.isNull() || (list.mask && mask.isNull()))
        return false;
    list.image->image = std::move(image);
    if (list.mask)
        list.mask->image = std::move(mask);
    return true;
}

bool sameColour(QRgb pixel, COLORREF colour)
{
    return RGB(qRed(pixel), qGreen(pixel), qBlue(pixel)) == (colour & 0x00FFFFFFu);
}

// Cuts `image` into images of the list's width and appends them. A pixel is transparent when the
// mask bitmap is white there, when it has the mask colour, or when its alpha leaves it see-through.
int addImages(ImageListObject& list, const QImage& image, const QImage* maskImage, const COLORREF* maskColour)
{
    const int n = image.width() / list.cx;
    if (n <= 0 || !reserve(list, list.count + n))
        return -1;
    const QImage source = image.convertToFormat(QImage::Format_ARGB32);
    const QImage maskSource = maskImage ? maskImage->convertToFormat(QImage::Format_RGB32) : QImage();
    const bool keepAlpha = list.keepsAlpha();
    const int first = list.count;
    for (int y = 0; y < list.cy; ++y)
    {
        auto* dst = reinterpret_cast<QRgb*>(list.image->image.scanLine(y)) + first * list.cx;
        QRgb* maskDst =
            list.mask ? reinterpret_cast<QRgb*>(list.mask->image.scanLine(y)) + first * list.cx : nullptr;
        const int width = n * list.cx;
        if (y >= source.height())
        {
            // Below a shorter bitmap: nothing to show.
            std::fill(dst, dst + width, keepAlpha ? 0u : kMaskOpaque);
            if (maskDst)
                std::fill(maskDst, maskDst + width, kMaskTransparent);
            continue;
        }
        const auto* src = reinterpret_cast<const QRgb*>(source.constScanLine(y));
        const QRgb* maskSrc =
            y < maskSource.height() ? reinterpret_cast<const QRgb*>(maskSource.constScanLine(y)) : nullptr;
        for (int x = 0; x < width; ++x)
        {
            const QRgb p = src[x];
            const bool transparent = qAlpha(p) < 128 || (maskColour && sameColour(p, *maskColour)) ||
                                     (maskSrc && x < maskSource.width() && qGray(maskSrc[x]) >= 128);
            if (maskDst && transparent)
            {
                dst[x] = keepAlpha ? 0u : kMaskOpaque;
                maskDst[x] = kMaskTransparent;
                continue;
            }
            dst[x] = keepAlpha ? qPremultiply(p) : (p | kMaskOpaque);
            if (maskDst)
                maskDst[x] = kMaskOpaque;
        }
    }
    list.count += n;
    return first;
}

int blendChannel(int value, int tint, int percent)
{
    return (value * (100 - percent) + tint * percent) / 100;
}

QImage composedImage(const ImageListObject& list, int i, UINT style)
{
    const QRect slot(i * list.cx, 0, list.cx, list.cy);
    if (style & ILD_MASK)
    {
        if (list.mask)
            return list.mask->image.copy(slot);
        QImage opaque(list.cx, list.cy, QImage::Format_RGB32);
        opaque.fill(kMaskOpaque);
        return opaque;
    }
    QImage out = list.image->image.copy(slot).convertToFormat(QImage::Format_ARGB32);
    const QImage mask = list.mask ? list.mask->image.copy(slot) : QImage();
    const bool fillBackground = !(style & ILD_TRANSPARENT) && list.bk != CLR_NONE;
    const QRgb background = qRgb(GetRValue(list.bk), GetGValue(list.bk), GetBValue(list.bk));
    const int blend = (style & ILD_BLEND50) ? 50 : (style & ILD_BLEND25) ? 25 : 0;
    const COLORREF tint = GetSysColor(COLOR_HIGHLIGHT);
    for (int y = 0; y < out.height(); ++y)
    {
        auto* row = reinterpret_cast<QRgb*>(out.scanLine(y));
        const QRgb* maskRow = list.mask ? reinterpret_cast<const QRgb*>(mask.constScanLine(y)) : nullptr;
        for (int x = 0; x < out.width(); ++x)
        {
            if (maskRow && maskRow[x] == kMaskTransparent)
            {
                row[x] = fillBackground ? background : 0u;
                continue;
            }
            if (blend)
                row[x] = qRgba(blendChannel(qRed(row[x]), GetRValue(tint), blend),
                               blendChannel(qGreen(row[x]), GetGValue(tint), blend),
                               blendChannel(qBlue(row[x]), GetBValue(tint), blend), qAlpha(row[x]));
        }
    }
    return out;
}

void moveSlots(QImage& strip, int to, int from, int slotCount, int cx)
{
    for (int y = 0; y < strip.height(); ++y)
    {
        auto* row = reinterpret_cast<QRgb*>(strip.scanLine(y));
        std::memmove(row + to * cx, row + from * cx, static_cast<size_t>(slotCount) * cx * sizeof(QRgb));
    }
}

const QImage* bitmapImage(HBITMAP h)
{
    GdiObject* o = gdiFromHandle(h);
    return o && o->kind == GdiObject::Kind::Bitmap ? &static_cast<BitmapObject*>(o)->image : nullptr;
}
} // namespace

HIMAGELIST ImageList_Create(int cx, int cy, UINT flags, int cInitial, int cGrow)
{
    const int slotCount = std::max(cInitial, 1);
    if (cx <= 0 || cy <= 0 || !fitsInt(slotCount, cx) || cy > INT_MAX / 4)
        return nullptr;
    auto list = std::make_unique<ImageListObject>();
    list->cx = cx;
    list->cy = cy;
    list->flags = flags;
    list->grow = std::max(cGrow, 1);
    list->image =
        newStrip(slotCount * cx, cy,
                 list->keepsAlpha() ? QImage::Format_ARGB32_Premultiplied : QImage::Format_RGB32, 0);
    if (!list->image)
        return nullptr;
    if (flags & ILC_MASK)
    {
        list->mask = newStrip(slotCount * cx, cy, QImage::Format_RGB32, kMaskTransparent);
        if (!list->mask)
            return nullptr;
    }
    return reinterpret_cast<HIMAGELIST>(list.release());
}

BOOL ImageList_Destroy(HIMAGELIST himl)
{
    ImageListObject* list = listFromHandle(himl);
    if (!list)
        return FALSE;
    delete list;
    return TRUE;
}

int ImageList_GetImageCount(HIMAGELIST himl)
{
    ImageListObject* list = listFromHandle(himl);
    return list ? list->count : 0;
}

BOOL ImageList_GetIconSize(HIMAGELIST himl, int* cx, int* cy)
{
    ImageListObject* list = listFromHandle(himl);
    if (!list || !cx || !cy)
        return FALSE;
    *cx = list->cx;
    *cy = list->cy;
    return TRUE;
}

int ImageList_Add(HIMAGELIST himl, HBITMAP hbmImage, HBITMAP hbmMask)
{
    ImageListObject* list = listFromHandle(himl);
    const QImage* image = bitmapImage(hbmImage);
    const QImage* mask = hbmMask ? bitmapImage(hbmMask) : nullptr;
    if (!list || !image || (hbmMask && !mask))
        return -1;
    return addImages(*list, *image, mask, nullptr);
}

int ImageList_AddMasked(HIMAGELIST himl, HBITMAP hbmImage, COLORREF crMask)
{
    ImageListObject* list = listFromHandle(himl);
    const QImage* image = bitmapImage(hbmImage);
    if (!list || !image)
        return -1;
    return addImages(*list, *image, nullptr, crMask == CLR_NONE ? nullptr : &crMask);
}

BOOL ImageList_Remove(HIMAGELIST himl, int i)
{
    ImageListObject* list = listFromHandle(himl);
    if (!list || i < -1 || i >= list->count)
        return FALSE;
    if (i == -1)
    {
        list->count = 0;
        return TRUE;
    }
    const int after = list->count - i - 1;
    moveSlots(list->image->image, i, i + 1, after, list->cx);
    if (list->mask)
        moveSlots(list->mask->image, i, i + 1, after, list->cx);
    --list->count;
    return TRUE;
}

BOOL ImageList_Draw(HIMAGELIST himl, int i, HDC hdcDst, int x, int y, UINT fStyle)
{
    ImageListObject* list = listFromHandle(himl);
    DeviceContext* dc = dcFromHandle(hdcDst);
    if (!list || !dc || i < 0 || i >= list->count)
        return FALSE;
    QPainter* painter = dc->prepare();
    // A context that only measures draws nothing, as its blits do.
    if (!painter)
        return TRUE;
    const QImage image = composedImage(*list, i, fStyle);
    painter->setCompositionMode((fStyle & ILD_MASK) ? QPainter::CompositionMode_Source
                                                    : QPainter::CompositionMode_SourceOver);
    painter->drawImage(QPoint(x, y), image);
    return TRUE;
}

BOOL ImageList_GetImageInfo(HIMAGELIST himl, int i, IMAGEINFO* pImageInfo)
{
    ImageListObject* list = listFromHandle(himl);
    if (!list || !pImageInfo || i < 0 || i >= list->count)
        return FALSE;
    pImageInfo->hbmImage = static_cast<HBITMAP>(handleOf(list->image));
    pImageInfo->hbmMask = list->mask ? static_cast<HBITMAP>(handleOf(list->mask)) : nullptr;
    pImageInfo->Unused1 = pImageInfo->Unused2 = 0;
    pImageInfo->rcImage = RECT{i * list->cx, 0, (i + 1) * list->cx, list->cy};
    return TRUE;
}

COLORREF ImageList_SetBkColor(HIMAGELIST himl, COLORREF clrBk)
{
    ImageListObject* list = listFromHandle(himl);
    if (!list)
        return CLR_NONE;
    const COLORREF old = list->bk;
    list->bk = clrBk;
    return old;
}

COLORREF ImageList_GetBkColor(HIMAGELIST himl)
{
    ImageListObject* list = listFromHandle(himl);
    return list ? list->bk : CLR_NONE;
}

IMPLEMENT_DYNCREATE(CImageList, CObject)

CImageList::~CImageList()
{
    DeleteImageList();
}

BOOL CImageList::Create(int cx, int cy, UINT nFlags, int nInitial, int nGrow)
{
    if (m_hImageList)
        return FALSE;
    return Attach(ImageList_Create(cx, cy, nFlags, nInitial, nGrow));
}

BOOL CImageList::Create(UINT nBitmapID, int cx, int nGrow, COLORREF crMask)
{
    return Create(MAKEINTRESOURCE(nBitmapID), cx, nGrow, crMask);
}

BOOL CImageList::Create(LPCTSTR lpszBitmapID, int cx, int nGrow, COLORREF crMask)
{
    if (m_hImageList || cx <= 0)
        return FALSE;
    CBitmap bitmap;
    if (!bitmap.LoadBitmap(lpszBitmapID))
        return FALSE;
    const QImage* image = bitmapImage(bitmap);
    const UINT flags =
        (crMask != CLR_NONE ? ILC_MASK : 0) | (image->hasAlphaChannel() ? ILC_COLOR32 : ILC_COLOR24);
    HIMAGELIST h = ImageList_Create(cx, image->height(), flags, image->width() / cx, nGrow);
    if (!h)
        return FALSE;
    const int first =
        crMask != CLR_NONE ? ImageList_AddMasked(h, bitmap, crMask) : ImageList_Add(h, bitmap, nullptr);
    if (first == -1)
    {
        ImageList_Destroy(h);
        return FALSE;
    }
    m_hImageList = h;
    return TRUE;
}

BOOL CImageList::Attach(HIMAGELIST hImageList)
{
    if (m_hImageList || !listFromHandle(hImageList))
        return FALSE;
    m_hImageList = hImageList;
    return TRUE;
}

HIMAGELIST CImageList::Detach()
{
    HIMAGELIST h = m_hImageList;
    m_hImageList = nullptr;
    return h;
}

BOOL CImageList::DeleteImageList()
{
    if (!m_hImageList)
        return FALSE;
    return ImageList_Destroy(Detach());
}

int CImageList::GetImageCount() const
{
    return ImageList_GetImageCount(m_hImageList);
}

int CImageList::Add(CBitmap* pbmImage, CBitmap* pbmMask)
{
    return pbmImage
               ? ImageList_Add(m_hImageList, *pbmImage, pbmMask ? static_cast<HBITMAP>(*pbmMask) : nullptr)
               : -1;
}

int CImageList::Add(CBitmap* pbmImage, COLORREF crMask)
{
    return pbmImage ? ImageList_AddMasked(m_hImageList, *pbmImage, crMask) : -1;
}

BOOL CImageList::Remove(int nImage)
{
    return ImageList_Remove(m_hImageList, nImage);
}

BOOL CImageList::Draw(CDC* pDC, int nImage, POINT pt, UINT nStyle)
{
    return pDC ? ImageList_Draw(m_hImageList, nImage, pDC->m_hDC, pt.x, pt.y, nStyle) : FALSE;
}

BOOL CImageList::GetImageInfo(int nImage, IMAGEINFO* pImageInfo) const
{
    return ImageList_GetImageInfo(m_hImageList, nImage, pImageInfo);
}

COLORREF CImageList::SetBkColor(COLORREF cr)
{
    return ImageList_SetBkColor(m_hImageList, cr);
}

COLORREF CImageList::GetBkColor() const
{
    return ImageList_GetBkColor(m_hImageList);
}
