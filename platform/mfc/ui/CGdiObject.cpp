#include "mfc/ui/CGdiObject.h"

#include "mfc/ui/BitmapResource.h"
#include "mfc/ui/CDC.h"
#include "mfc/ui/GdiInternal.h"
#include "mfc/ui/QtText.h"
#include "mfc/ui/WindowApi.h"

#include <QApplication>
#include <QFontDatabase>
#include <QFontInfo>
#include <QPalette>
#include <cmath>
#include <cstring>
#include <mutex>
#include <unordered_set>

using namespace zv::ui;

namespace zv::ui
{
namespace
{
std::unordered_set<GdiObject*>& liveObjects()
{
    static std::unordered_set<GdiObject*> objects;
    return objects;
}
} // namespace

GdiObject::GdiObject(Kind k) : kind(k)
{
    liveObjects().insert(this);
}

GdiObject::~GdiObject()
{
    liveObjects().erase(this);
}

GdiObject* gdiFromHandle(HGDIOBJ h)
{
    auto* o = static_cast<GdiObject*>(h);
    return h && liveObjects().count(o) && !o->deleted ? o : nullptr;
}

void gdiAddRef(GdiObject* o)
{
    if (o)
        ++o->refs;
}

void gdiRelease(GdiObject* o)
{
    if (o && !o->stock && --o->refs == 0)
        delete o;
}

QFont fontFromLogFont(const LOGFONT& lf)
{
    QFont font(toQString(lf.lfFaceName));
    if (lf.lfFaceName[0] == 0)
        font = QApplication::font();
    // Negative heights are the character height, positive ones the cell height; both in pixels.
    if (lf.lfHeight != 0)
        font.setPixelSize(std::max<int>(1, std::abs(static_cast<int>(lf.lfHeight))));
    if (lf.lfWeight != FW_DONTCARE)
        font.setWeight(static_cast<QFont::Weight>(std::clamp<int>(static_cast<int>(lf.lfWeight), 100, 900)));
    font.setItalic(lf.lfItalic != 0);
    font.setUnderline(lf.lfUnderline != 0);
    font.setStrikeOut(lf.lfStrikeOut != 0);
    font.setStyleStrategy(lf.lfQuality == 3 /* NONANTIALIASED_QUALITY */ ? QFont::NoAntialias
                                                                         : QFont::PreferDefault);
    return font;
}

LOGFONT logFontFromFont(const QFont& font)
{
    LOGFONT lf{};
    const QFontInfo info(font);
    lf.lfHeight = -info.pixelSize();
    lf.lfWeight = font.weight();
    lf.lfItalic = font.italic() ? 1 : 0;
    lf.lfUnderline = font.underline() ? 1 : 0;
    lf.lfStrikeOut = font.strikeOut() ? 1 : 0;
    lf.lfCharSet = DEFAULT_CHARSET;
    copyToBuffer(font.family(), lf.lfFaceName, LF_FACESIZE);
    return lf;
}
} // namespace zv::ui

IMPLEMENT_DYNAMIC(CGdiObject, CObject)
IMPLEMENT_DYNAMIC(CPen, CGdiObject)
IMPLEMENT_DYNAMIC(CBrush, CGdiObject)
IMPLEMENT_DYNAMIC(CFont, CGdiObject)
IMPLEMENT_DYNAMIC(CBitmap, CGdiObject)
IMPLEMENT_DYNAMIC(CRgn, CGdiObject)

HPEN CreatePen(int iStyle, int cWidth, COLORREF color)
{
    auto* pen = new PenObject;
    pen->style = iStyle & PS_STYLE_MASK;
    pen->width = std::max(cWidth, 0);
    pen->color = color;
    return static_cast<HPEN>(handleOf(pen));
}

HBRUSH CreateSolidBrush(COLORREF color)
{
    auto* brush = new BrushObject;
    brush->color = color;
    return static_cast<HBRUSH>(handleOf(brush));
}

HBRUSH GetSysColorBrush(int nIndex)
{
    return CreateSolidBrush(GetSysColor(nIndex));
}

HFONT CreateFontIndirect(const LOGFONT* lplf)
{
    if (!lplf)
        return nullptr;
    auto* font = new FontObject;
    font->logFont = *lplf;
    font->font = fontFromLogFont(*lplf);
    return static_cast<HFONT>(handleOf(font));
}

HBITMAP CreateCompatibleBitmap(HDC, int cx, int cy)
{
    if (cx <= 0 || cy <= 0)
        return nullptr;
    auto* bitmap = new BitmapObject;
    bitmap->image = QImage(cx, cy, QImage::Format_RGB32);
    bitmap->image.fill(Qt::black);
    return static_cast<HBITMAP>(handleOf(bitmap));
}

HBITMAP LoadBitmap(HINSTANCE, LPCTSTR lpBitmapName)
{
    QImage image = loadBitmapResource(lpBitmapName);
    if (image.isNull())
        return nullptr;
    auto* bitmap = new BitmapObject;
    bitmap->image = std::move(image);
    return static_cast<HBITMAP>(handleOf(bitmap));
}

int GetDIBits(HDC, HBITMAP hbm, UINT start, UINT cLines, LPVOID lpvBits, LPBITMAPINFO lpbmi, UINT usage)
{
    GdiObject* o = gdiFromHandle(hbm);
    if (!o || o->kind != GdiObject::Kind::Bitmap || !lpbmi || usage != DIB_RGB_COLORS ||
        lpbmi->bmiHeader.biSize < sizeof(BITMAPINFOHEADER))
        return 0;
    const QImage& image = static_cast<BitmapObject*>(o)->image;
    if (image.isNull())
        return 0;
    BITMAPINFOHEADER& header = lpbmi->bmiHeader;
    const int width = image.width();
    const int height = image.height();
    if (!lpvBits && header.biBitCount == 0)
    {
        header.biWidth = width;
        header.biHeight = height;
        header.biPlanes = 1;
        header.biBitCount = 32;
        header.biCompression = BI_RGB;
        header.biSizeImage = static_cast<DWORD>(width) * 4u * static_cast<DWORD>(height);
        header.biXPelsPerMeter = header.biYPelsPerMeter = 0;
        header.biClrUsed = header.biClrImportant = 0;
        return height;
    }
    if ((header.biBitCount != 24 && header.biBitCount != 32) || header.biCompression != BI_RGB)
        return 0;
    const size_t stride = ((static_cast<size_t>(width) * header.biBitCount + 31) / 32) * 4;
    const bool topDown = header.biHeight < 0;
    header.biWidth = width;
    header.biHeight = topDown ? -height : height;
    header.biPlanes = 1;
    header.biSizeImage = static_cast<DWORD>(stride * static_cast<size_t>(height));
    if (!lpvBits)
        return height;
    if (start >= static_cast<UINT>(height))
        return 0;
    const UINT lines = std::min<UINT>(cLines, static_cast<UINT>(height) - start);
    const QImage rgb = image.convertToFormat(QImage::Format_ARGB32);
    for (UINT i = 0; i < lines; ++i)
    {
        // Scan line `start` is the first in the buffer: the bottom row of a bottom-up bitmap.
        const UINT line = start + i;
        const int y = topDown ? static_cast<int>(line) : height - 1 - static_cast<int>(line);
        const auto* src = reinterpret_cast<const QRgb*>(rgb.constScanLine(y));
        BYTE* dst = static_cast<BYTE*>(lpvBits) + static_cast<size_t>(i) * stride;
        for (int x = 0; x < width; ++x)
        {
            *dst++ = static_cast<BYTE>(qBlue(src[x]));
            *dst++ = static_cast<BYTE>(qGreen(src[x]));
            *dst++ = static_cast<BYTE>(qRed(src[x]));
            if (header.biBitCount == 32)
                *dst++ = static_cast<BYTE>(qAlpha(src[x]));
        }
    }
    return static_cast<int>(lines);
}

HRGN CreateRectRgn(int x1, int y1, int x2, int y2)
{
    auto* region = new RegionObject;
    region->region = QRegion(QRect(x1, y1, x2 - x1, y2 - y1).normalized());
    return static_cast<HRGN>(handleOf(region));
}

HGDIOBJ GetStockObject(int i)
{
    static GdiObject* stock[DEFAULT_GUI_FONT + 1] = {};
    if (i < 0 || i > DEFAULT_GUI_FONT)
        return nullptr;
    if (!stock[i])
    {
        GdiObject* o = nullptr;
        switch (i)
        {
        case WHITE_BRUSH:
        case LTGRAY_BRUSH:
        case GRAY_BRUSH:
        case DKGRAY_BRUSH:
        case BLACK_BRUSH:
        case NULL_BRUSH: {
            static const COLORREF colors[] = {RGB(255, 255, 255), RGB(192, 192, 192), RGB(128, 128, 128),
                                              RGB(64, 64, 64),    RGB(0, 0, 0),       0};
            auto* b = new BrushObject;
            b->color = colors[i];
            b->null = i == NULL_BRUSH;
            o = b;
            break;
        }
        case WHITE_PEN:
        case BLACK_PEN:
        case NULL_PEN: {
            auto* p = new PenObject;
            p->color = i == WHITE_PEN ? RGB(255, 255, 255) : RGB(0, 0, 0);
            p->style = i == NULL_PEN ? PS_NULL : PS_SOLID;
            o = p;
            break;
        }
        case OEM_FIXED_FONT:
        case ANSI_FIXED_FONT:
        case SYSTEM_FIXED_FONT: {
            auto* f = new FontObject;
            f->font = QFontDatabase::systemFont(QFontDatabase::FixedFont);
            f->logFont = logFontFromFont(f->font);
            o = f;
            break;
        }
        case ANSI_VAR_FONT:
        case SYSTEM_FONT:
        case DEVICE_DEFAULT_FONT:
        case DEFAULT_GUI_FONT: {
            auto* f = new FontObject;
            f->font = QApplication::font();
            f->logFont = logFontFromFont(f->font);
            o = f;
            break;
        }
        default:
            return nullptr;
        }
        o->stock = true;
        stock[i] = o;
    }
    return handleOf(stock[i]);
}

BOOL DeleteObject(HGDIOBJ ho)
{
    GdiObject* o = gdiFromHandle(ho);
    if (!o || o->stock)
        return FALSE;
    o->deleted = true;
    gdiRelease(o);
    return TRUE;
}

CGdiObject::~CGdiObject()
{
    if (!m_bTemporary)
        DeleteObject();
}

BOOL CGdiObject::Attach(HGDIOBJ hObject)
{
    if (m_hObject || !gdiFromHandle(hObject))
        return FALSE;
    m_hObject = hObject;
    return TRUE;
}

HGDIOBJ CGdiObject::Detach()
{
    HGDIOBJ h = m_hObject;
    m_hObject = nullptr;
    return h;
}

BOOL CGdiObject::DeleteObject()
{
    if (!m_hObject)
        return FALSE;
    HGDIOBJ h = Detach();
    return ::DeleteObject(h);
}

BOOL CGdiObject::CreateStockObject(int nIndex)
{
    m_hObject = GetStockObject(nIndex);
    return m_hObject != nullptr;
}

CGdiObject* CGdiObject::FromHandle(HGDIOBJ hObject)
{
    GdiObject* o = gdiFromHandle(hObject);
    if (!o)
        return nullptr;
    if (!o->wrapper)
    {
        CGdiObject* w = nullptr;
        switch (o->kind)
        {
        case GdiObject::Kind::Pen:
            w = new CPen;
            break;
        case GdiObject::Kind::Brush:
            w = new CBrush;
            break;
        case GdiObject::Kind::Font:
            w = new CFont;
            break;
        case GdiObject::Kind::Bitmap:
            w = new CBitmap;
            break;
        case GdiObject::Kind::Region:
            w = new CRgn;
            break;
        }
        w->m_hObject = hObject;
        w->m_bTemporary = true;
        o->wrapper.reset(w);
    }
    return o->wrapper.get();
}

BOOL CPen::CreatePen(int nPenStyle, int nWidth, COLORREF crColor)
{
    return Attach(::CreatePen(nPenStyle, nWidth, crColor));
}

BOOL CBrush::CreateSolidBrush(COLORREF crColor)
{
    return Attach(::CreateSolidBrush(crColor));
}

BOOL CBrush::CreateHatchBrush(int nIndex, COLORREF crColor)
{
    if (!Attach(::CreateSolidBrush(crColor)))
        return FALSE;
    static_cast<BrushObject*>(gdiFromHandle(m_hObject))->hatch = nIndex;
    return TRUE;
}

BOOL CBrush::CreateSysColorBrush(int nIndex)
{
    return Attach(::GetSysColorBrush(nIndex));
}

BOOL CFont::CreateFontIndirect(const LOGFONT* lpLogFont)
{
    return Attach(::CreateFontIndirect(lpLogFont));
}

BOOL CFont::CreatePointFont(int nPointSize, LPCTSTR lpszFaceName, CDC* pDC)
{
    // Tenths of a point at the context's (or the screen's) resolution.
    const int dpi = pDC ? pDC->GetDeviceCaps(LOGPIXELSY) : 96;
    LOGFONT lf{};
    lf.lfHeight = -static_cast<LONG>(std::lround(nPointSize * dpi / 720.0));
    lf.lfWeight = FW_NORMAL;
    if (lpszFaceName)
        copyToBuffer(toQString(lpszFaceName), lf.lfFaceName, LF_FACESIZE);
    return CreateFontIndirect(&lf);
}

BOOL CFont::CreateFont(int nHeight, int nWidth, int nEscapement, int nOrientation, int nWeight, BYTE bItalic,
                       BYTE bUnderline, BYTE cStrikeOut, BYTE nCharSet, BYTE nOutPrecision,
                       BYTE nClipPrecision, BYTE nQuality, BYTE nPitchAndFamily, LPCTSTR lpszFacename)
{
    LOGFONT lf{nHeight,    nWidth,   nEscapement,   nOrientation,   nWeight,  bItalic,         bUnderline,
               cStrikeOut, nCharSet, nOutPrecision, nClipPrecision, nQuality, nPitchAndFamily, {}};
    if (lpszFacename)
        copyToBuffer(toQString(lpszFacename), lf.lfFaceName, LF_FACESIZE);
    return CreateFontIndirect(&lf);
}

int CFont::GetLogFont(LOGFONT* pLogFont) const
{
    auto* f = static_cast<FontObject*>(gdiFromHandle(m_hObject));
    if (!f || !pLogFont)
        return 0;
    *pLogFont = f->logFont;
    return sizeof(LOGFONT);
}

BOOL CBitmap::CreateCompatibleBitmap(CDC* pDC, int nWidth, int nHeight)
{
    return Attach(::CreateCompatibleBitmap(pDC ? pDC->m_hDC : nullptr, nWidth, nHeight));
}

BOOL CBitmap::CreateBitmap(int nWidth, int nHeight, UINT, UINT nBitcount, const void* lpBits)
{
    HBITMAP h = ::CreateCompatibleBitmap(nullptr, nWidth, nHeight);
    if (!h)
        return FALSE;
    auto* b = static_cast<BitmapObject*>(gdiFromHandle(h));
    if (lpBits && nBitcount == 32)
        for (int y = 0; y < nHeight; ++y)
            std::memcpy(b->image.scanLine(y),
                        static_cast<const BYTE*>(lpBits) + static_cast<size_t>(y) * nWidth * 4,
                        static_cast<size_t>(nWidth) * 4);
    return Attach(h);
}

BOOL CBitmap::LoadBitmap(LPCTSTR lpszResourceName)
{
    if (m_hObject)
        return FALSE;
    return Attach(::LoadBitmap(nullptr, lpszResourceName));
}

CSize CBitmap::GetBitmapDimension() const
{
    auto* b = static_cast<BitmapObject*>(gdiFromHandle(m_hObject));
    return b ? CSize(b->image.width(), b->image.height()) : CSize();
}

namespace
{
RegionObject* regionOf(const CRgn* r)
{
    GdiObject* o = r ? gdiFromHandle(r->m_hObject) : nullptr;
    return o && o->kind == GdiObject::Kind::Region ? static_cast<RegionObject*>(o) : nullptr;
}

int regionType(const QRegion& r)
{
    return r.isEmpty() ? NULLREGION : r.rectCount() == 1 ? SIMPLEREGION : COMPLEXREGION;
}
} // namespace

BOOL CRgn::CreateRectRgn(int x1, int y1, int x2, int y2)
{
    return Attach(::CreateRectRgn(x1, y1, x2, y2));
}

BOOL CRgn::CreateRectRgnIndirect(LPCRECT lpRect)
{
    return CreateRectRgn(lpRect->left, lpRect->top, lpRect->right, lpRect->bottom);
}

BOOL CRgn::CreateEllipticRgn(int x1, int y1, int x2, int y2)
{
    auto* region = new RegionObject;
    region->region = QRegion(QRect(x1, y1, x2 - x1, y2 - y1).normalized(), QRegion::Ellipse);
    return Attach(handleOf(region));
}

int CRgn::CombineRgn(const CRgn* pRgn1, const CRgn* pRgn2, int nCombineMode)
{
    RegionObject* dst = regionOf(this);
    RegionObject* a = regionOf(pRgn1);
    RegionObject* b = regionOf(pRgn2);
    if (!dst || !a || (nCombineMode != RGN_COPY && !b))
        return RGN_ERROR;
    switch (nCombineMode)
    {
    case RGN_AND:
        dst->region = a->region.intersected(b->region);
        break;
    case RGN_OR:
        dst->region = a->region.united(b->region);
        break;
    case RGN_XOR:
        dst->region = a->region.xored(b->region);
        break;
    case RGN_DIFF:
        dst->region = a->region.subtracted(b->region);
        break;
    case RGN_COPY:
        dst->region = a->region;
        break;
    default:
        return RGN_ERROR;
    }
    return regionType(dst->region);
}

BOOL CRgn::PtInRegion(int x, int y) const
{
    RegionObject* r = regionOf(this);
    return r && r->region.contains(QPoint(x, y));
}

BOOL CRgn::RectInRegion(LPCRECT lpRect) const
{
    RegionObject* r = regionOf(this);
    return r && r->region.intersects(QRect(lpRect->left, lpRect->top, lpRect->right - lpRect->left,
                                           lpRect->bottom - lpRect->top));
}

int CRgn::GetRgnBox(LPRECT lpRect) const
{
    RegionObject* r = regionOf(this);
    if (!r)
        return RGN_ERROR;
    const QRect box = r->region.boundingRect();
    *lpRect =
        box.isEmpty() ? RECT{0, 0, 0, 0} : RECT{box.left(), box.top(), box.right() + 1, box.bottom() + 1};
    return regionType(r->region);
}

void CRgn::SetRectRgn(int x1, int y1, int x2, int y2)
{
    if (RegionObject* r = regionOf(this))
        r->region = QRegion(QRect(x1, y1, x2 - x1, y2 - y1).normalized());
}

int CRgn::OffsetRgn(int x, int y)
{
    RegionObject* r = regionOf(this);
    if (!r)
        return RGN_ERROR;
    r->region.translate(x, y);
    return regionType(r->region);
}
