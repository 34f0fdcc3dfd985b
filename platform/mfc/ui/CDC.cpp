#include "mfc/ui/CDC.h"

#include "mfc/ui/CWnd.h"
#include "mfc/ui/GdiInternal.h"
#include "mfc/ui/QtText.h"
#include "mfc/ui/WindowHost.h"
#include "mfc/ui/WindowLayerInternal.h"

#include <QApplication>
#include <QFontMetrics>
#include <QPaintEvent>
#include <QPainterPath>
#include <QWidget>
#include <cmath>
#include <unordered_map>
#include <unordered_set>

using namespace zv::ui;

namespace zv::ui
{
namespace
{
std::unordered_set<DeviceContext*>& liveContexts()
{
    static std::unordered_set<DeviceContext*> contexts;
    return contexts;
}

std::unordered_map<DeviceContext*, std::unique_ptr<CDC>>& temporaryDCs()
{
    static std::unordered_map<DeviceContext*, std::unique_ptr<CDC>> temps;
    return temps;
}

QRect gdiRect(int l, int t, int r, int b)
{
    return QRect(l, t, r - l, b - t).normalized();
}

QRect gdiRect(const RECT& r)
{
    return gdiRect(r.left, r.top, r.right, r.bottom);
}

QPen penFor(const PenObject* pen, int rop2)
{
    if (!pen || pen->style == PS_NULL || rop2 == R2_NOP)
        return QPen(Qt::NoPen);
    QColor color = toQColor(pen->color);
    if (rop2 == R2_BLACK)
        color = Qt::black;
    else if (rop2 == R2_WHITE)
        color = Qt::white;
    QPen qpen(color);
    qpen.setWidth(pen->width <= 1 ? 0 : pen->width);
    qpen.setCosmetic(pen->width <= 1);
    switch (pen->style)
    {
    case PS_DASH:
        qpen.setStyle(Qt::DashLine);
        break;
    case PS_DOT:
        qpen.setStyle(Qt::DotLine);
        break;
    case PS_DASHDOT:
        qpen.setStyle(Qt::DashDotLine);
        break;
    case PS_DASHDOTDOT:
        qpen.setStyle(Qt::DashDotDotLine);
        break;
    default:
        break;
    }
    qpen.setJoinStyle(Qt::MiterJoin);
    return qpen;
}

QBrush brushFor(const BrushObject* brush)
{
    if (!brush || brush->null)
        return QBrush(Qt::NoBrush);
    static const Qt::BrushStyle hatches[] = {Qt::HorPattern,   Qt::VerPattern,   Qt::FDiagPattern,
                                             Qt::BDiagPattern, Qt::CrossPattern, Qt::DiagCrossPattern};
    if (brush->hatch >= 0 && brush->hatch < 6)
        return QBrush(toQColor(brush->color), hatches[brush->hatch]);
    return QBrush(toQColor(brush->color));
}

QPainter::CompositionMode compositionFor(int rop2)
{
    switch (rop2)
    {
    case R2_XORPEN:
        return QPainter::RasterOp_SourceXorDestination;
    case R2_NOTXORPEN:
        return QPainter::RasterOp_NotSourceXorDestination;
    case R2_NOT:
        return QPainter::RasterOp_NotDestination;
    default:
        return QPainter::CompositionMode_SourceOver;
    }
}

void releaseState(DeviceContext::State& s)
{
    gdiRelease(s.pen);
    gdiRelease(s.brush);
    gdiRelease(s.font);
}

void retainState(DeviceContext::State& s)
{
    gdiAddRef(s.pen);
    gdiAddRef(s.brush);
    gdiAddRef(s.font);
}

QString prefixProcessed(const QString& text, UINT format)
{
    if (format & DT_NOPREFIX)
        return text;
    // "&&" is one ampersand; a single one marks the next character and is not drawn.
    QString out;
    for (qsizetype i = 0; i < text.size(); ++i)
    {
        if (text[i] == u'&')
        {
            if (i + 1 < text.size() && text[i + 1] == u'&')
                out += u'&';
            ++i;
            if (i < text.size() && text[i] != u'&')
                out += text[i];
            continue;
        }
        out += text[i];
    }
    return out;
}
} // namespace

DeviceContext::DeviceContext()
{
    state.pen = static_cast<PenObject*>(gdiFromHandle(GetStockObject(BLACK_PEN)));
    state.brush = static_cast<BrushObject*>(gdiFromHandle(GetStockObject(WHITE_BRUSH)));
    state.font = static_cast<FontObject*>(gdiFromHandle(GetStockObject(SYSTEM_FONT)));
    liveContexts().insert(this);
}

DeviceContext::~DeviceContext()
{
    end();
    liveContexts().erase(this);
    if (bitmap)
    {
        --bitmap->selectedIn;
        gdiRelease(bitmap);
    }
    releaseState(state);
    for (State& s : saved)
        releaseState(s);
    auto it = temporaryDCs().find(this);
    if (it != temporaryDCs().end())
    {
        it->second->m_hDC = nullptr;
        temporaryDCs().erase(it);
    }
}

GdiObject* DeviceContext::select(GdiObject* object)
{
    GdiObject* old = nullptr;
    gdiAddRef(object);
    switch (object->kind)
    {
    case GdiObject::Kind::Pen:
        old = std::exchange(state.pen, static_cast<PenObject*>(object));
        break;
    case GdiObject::Kind::Brush:
        old = std::exchange(state.brush, static_cast<BrushObject*>(object));
        break;
    case GdiObject::Kind::Font:
        old = std::exchange(state.font, static_cast<FontObject*>(object));
        break;
    case GdiObject::Kind::Bitmap: {
        auto* b = static_cast<BitmapObject*>(object);
        old = bitmap;
        end();
        if (bitmap)
            --bitmap->selectedIn;
        bitmap = b;
        ++b->selectedIn;
        beginOn(&b->image);
        break;
    }
    case GdiObject::Kind::Region:
        gdiRelease(object);
        return nullptr;
    }
    // The context's reference goes; the handle returned stays valid while its owner keeps it.
    if (old && !old->stock)
    {
        if (old->refs > 1 || old->deleted)
            gdiRelease(old);
        else
            --old->refs;
    }
    return old;
}

void DeviceContext::beginOn(QPaintDevice* target)
{
    end();
    device = target;
    ownPainter = std::make_unique<QPainter>(target);
    painter = ownPainter.get();
}

void DeviceContext::end()
{
    if (ownPainter && ownPainter->isActive())
        ownPainter->end();
    ownPainter.reset();
    painter = nullptr;
}

QFont DeviceContext::currentFont() const
{
    return state.font ? state.font->font : QApplication::font();
}

QPoint DeviceContext::toDevice(POINT p) const
{
    return QPoint(static_cast<int>(std::lround((p.x - state.windowOrg.x) * scale)) + state.viewportOrg.x,
                  static_cast<int>(std::lround((p.y - state.windowOrg.y) * scale)) + state.viewportOrg.y);
}

QPoint DeviceContext::toLogical(QPoint p) const
{
    return QPoint(static_cast<int>(std::lround((p.x() - state.viewportOrg.x) / scale)) + state.windowOrg.x,
                  static_cast<int>(std::lround((p.y() - state.viewportOrg.y) / scale)) + state.windowOrg.y);
}

QPainter* DeviceContext::prepare()
{
    if (!painter || !painter->isActive())
        return nullptr;
    painter->setRenderHint(QPainter::Antialiasing, false);
    painter->resetTransform();
    std::optional<QRegion> clip = baseClip;
    if (state.clip)
        clip = clip ? clip->intersected(*state.clip) : *state.clip;
    // A complex clip after setClipping(false) is ignored by Qt's raster engine; clipping to the
    // whole device instead keeps every later clip honoured.
    if (!clip && device)
        clip = QRegion(0, 0, device->width(), device->height());
    if (clip)
        painter->setClipRegion(*clip);
    else
        painter->setClipping(false);
    QTransform transform;
    transform.translate(state.viewportOrg.x, state.viewportOrg.y);
    transform.scale(scale, scale);
    transform.translate(-state.windowOrg.x, -state.windowOrg.y);
    painter->setTransform(transform);
    painter->setCompositionMode(compositionFor(state.rop2));
    painter->setFont(currentFont());
    return painter;
}

DeviceContext* dcFromHandle(HDC h)
{
    auto* dc = reinterpret_cast<DeviceContext*>(h);
    return h && liveContexts().count(dc) ? dc : nullptr;
}

DeviceContext* createDeviceContext()
{
    return new DeviceContext;
}

void destroyDeviceContext(DeviceContext* dc)
{
    delete dc;
}

bool translatePaint(WindowHost& host, QEvent* event)
{
    WindowRecord* record = host.m_record;
    const HWND h = handleOf(record);
    auto* pe = static_cast<QPaintEvent*>(event);
    QWidget* widget = host.hostWidget();
    auto* dc = createDeviceContext();
    dc->widget = widget;
    dc->beginOn(widget);
    dc->baseClip = pe->region();
    PaintSession session{dc, pe->rect(), false};
    record->paint = &session;
    {
        DispatchFrame erase;
        erase.hwnd = h;
        erase.message = WM_ERASEBKGND;
        erase.host = &host;
        erase.event = event;
        erase.ran = true; // erasing is the window's own default, not Qt's
        FrameScope scope(erase);
        callWindow(h, WM_ERASEBKGND, reinterpret_cast<WPARAM>(handleOf(dc)), 0);
    }
    session.erased = true;
    if (recordFromHandle(h))
    {
        DispatchFrame paint;
        paint.hwnd = h;
        paint.message = WM_PAINT;
        paint.host = &host;
        paint.event = event;
        FrameScope scope(paint);
        callWindow(h, WM_PAINT, 0, 0);
    }
    if (WindowRecord* alive = recordFromHandle(h))
        alive->paint = nullptr;
    destroyDeviceContext(dc);
    return true;
}

void suspendPaintForDefault(WindowRecord* record, const std::function<void()>& paintDefault)
{
    DeviceContext* dc = record->paint->dc;
    QWidget* widget = dc->widget;
    dc->end();
    paintDefault();
    dc->beginOn(widget);
}

} // namespace zv::ui

HDC BeginPaint(HWND hWnd, LPPAINTSTRUCT lpPaint)
{
    WindowRecord* record = recordFromHandle(hWnd);
    if (!record || !lpPaint)
        return nullptr;
    *lpPaint = PAINTSTRUCT{};
    if (record->paint)
    {
        const QRect r = record->paint->rect;
        lpPaint->hdc = handleOf(record->paint->dc);
        lpPaint->rcPaint = RECT{r.left(), r.top(), r.right() + 1, r.bottom() + 1};
        return lpPaint->hdc;
    }
    // Outside painting: a context that measures, owned by this BeginPaint.
    auto* dc = createDeviceContext();
    dc->widget = record->widget;
    dc->device = record->widget;
    lpPaint->hdc = handleOf(dc);
    lpPaint->fRestore = TRUE;
    return lpPaint->hdc;
}

BOOL EndPaint(HWND, const PAINTSTRUCT* lpPaint)
{
    if (lpPaint && lpPaint->fRestore)
        destroyDeviceContext(dcFromHandle(lpPaint->hdc));
    return TRUE;
}

HDC CreateCompatibleDC(HDC)
{
    return handleOf(createDeviceContext());
}

BOOL DeleteDC(HDC hdc)
{
    DeviceContext* dc = dcFromHandle(hdc);
    if (!dc)
        return FALSE;
    destroyDeviceContext(dc);
    return TRUE;
}

HGDIOBJ SelectObject(HDC hdc, HGDIOBJ h)
{
    DeviceContext* dc = dcFromHandle(hdc);
    GdiObject* o = gdiFromHandle(h);
    if (!dc || !o)
        return nullptr;
    return handleOf(dc->select(o));
}

int GetClipRgn(HDC hdc, HRGN hrgn)
{
    DeviceContext* dc = dcFromHandle(hdc);
    GdiObject* o = gdiFromHandle(hrgn);
    if (!dc || !o || o->kind != GdiObject::Kind::Region)
        return -1;
    if (!dc->state.clip)
        return 0;
    static_cast<RegionObject*>(o)->region = *dc->state.clip;
    return 1;
}

IMPLEMENT_DYNCREATE(CDC, CObject)
IMPLEMENT_DYNAMIC(CPaintDC, CDC)
IMPLEMENT_DYNAMIC(CClientDC, CDC)

CDC::~CDC()
{
    if (m_hDC && !m_bTemporary)
        DeleteDC();
}

CDC* CDC::FromHandle(HDC hDC)
{
    DeviceContext* dc = dcFromHandle(hDC);
    if (!dc)
        return nullptr;
    auto& temps = temporaryDCs();
    auto it = temps.find(dc);
    if (it != temps.end())
        return it->second.get();
    auto temp = std::make_unique<CDC>();
    temp->m_hDC = temp->m_hAttribDC = hDC;
    temp->m_bTemporary = true;
    CDC* result = temp.get();
    temps.emplace(dc, std::move(temp));
    return result;
}

BOOL CDC::Attach(HDC hDC)
{
    if (m_hDC || !dcFromHandle(hDC))
        return FALSE;
    m_hDC = m_hAttribDC = hDC;
    return TRUE;
}

HDC CDC::Detach()
{
    HDC h = m_hDC;
    m_hDC = m_hAttribDC = nullptr;
    return h;
}

BOOL CDC::CreateCompatibleDC(CDC* pDC)
{
    return Attach(::CreateCompatibleDC(pDC ? pDC->m_hDC : nullptr));
}

BOOL CDC::DeleteDC()
{
    return m_hDC ? ::DeleteDC(Detach()) : FALSE;
}

#define ZV_DC(ret)                                                                                           \
    DeviceContext* dc = dcFromHandle(m_hDC);                                                                 \
    if (!dc)                                                                                                 \
        return ret;

CGdiObject* CDC::SelectObject(CGdiObject* pObject)
{
    return pObject ? CGdiObject::FromHandle(::SelectObject(m_hDC, pObject->m_hObject)) : nullptr;
}
CPen* CDC::SelectObject(CPen* pPen)
{
    return static_cast<CPen*>(SelectObject(static_cast<CGdiObject*>(pPen)));
}
CBrush* CDC::SelectObject(CBrush* pBrush)
{
    return static_cast<CBrush*>(SelectObject(static_cast<CGdiObject*>(pBrush)));
}
CFont* CDC::SelectObject(CFont* pFont)
{
    return static_cast<CFont*>(SelectObject(static_cast<CGdiObject*>(pFont)));
}
CBitmap* CDC::SelectObject(CBitmap* pBitmap)
{
    return static_cast<CBitmap*>(SelectObject(static_cast<CGdiObject*>(pBitmap)));
}
int CDC::SelectObject(CRgn* pRgn)
{
    return SelectClipRgn(pRgn);
}

CGdiObject* CDC::SelectStockObject(int nIndex)
{
    return CGdiObject::FromHandle(::SelectObject(m_hDC, GetStockObject(nIndex)));
}

CFont* CDC::GetCurrentFont() const
{
    ZV_DC(nullptr)
    return static_cast<CFont*>(CGdiObject::FromHandle(handleOf(dc->state.font)));
}
CPen* CDC::GetCurrentPen() const
{
    ZV_DC(nullptr)
    return static_cast<CPen*>(CGdiObject::FromHandle(handleOf(dc->state.pen)));
}
CBrush* CDC::GetCurrentBrush() const
{
    ZV_DC(nullptr)
    return static_cast<CBrush*>(CGdiObject::FromHandle(handleOf(dc->state.brush)));
}
CBitmap* CDC::GetCurrentBitmap() const
{
    ZV_DC(nullptr)
    return dc->bitmap ? static_cast<CBitmap*>(CGdiObject::FromHandle(handleOf(dc->bitmap))) : nullptr;
}

int CDC::SaveDC()
{
    ZV_DC(0)
    dc->saved.push_back(dc->state);
    retainState(dc->saved.back());
    return static_cast<int>(dc->saved.size());
}

BOOL CDC::RestoreDC(int nSavedDC)
{
    ZV_DC(FALSE)
    const int count = static_cast<int>(dc->saved.size());
    const int index = nSavedDC < 0 ? count + nSavedDC : nSavedDC - 1;
    if (index < 0 || index >= count)
        return FALSE;
    releaseState(dc->state);
    dc->state = dc->saved[static_cast<size_t>(index)];
    for (int i = index + 1; i < count; ++i)
        releaseState(dc->saved[static_cast<size_t>(i)]);
    dc->saved.resize(static_cast<size_t>(index));
    return TRUE;
}

COLORREF CDC::SetTextColor(COLORREF crColor)
{
    ZV_DC(CLR_INVALID)
    return std::exchange(dc->state.textColor, crColor);
}
COLORREF CDC::GetTextColor() const
{
    ZV_DC(CLR_INVALID)
    return dc->state.textColor;
}
COLORREF CDC::SetBkColor(COLORREF crColor)
{
    ZV_DC(CLR_INVALID)
    return std::exchange(dc->state.bkColor, crColor);
}
COLORREF CDC::GetBkColor() const
{
    ZV_DC(CLR_INVALID)
    return dc->state.bkColor;
}
int CDC::SetBkMode(int nBkMode)
{
    ZV_DC(0)
    return std::exchange(dc->state.bkMode, nBkMode);
}
int CDC::GetBkMode() const
{
    ZV_DC(0)
    return dc->state.bkMode;
}
int CDC::SetROP2(int nDrawMode)
{
    ZV_DC(0)
    return std::exchange(dc->state.rop2, nDrawMode);
}
int CDC::GetROP2() const
{
    ZV_DC(0)
    return dc->state.rop2;
}
UINT CDC::SetTextAlign(UINT nFlags)
{
    ZV_DC(0)
    return std::exchange(dc->state.textAlign, nFlags);
}
UINT CDC::GetTextAlign() const
{
    ZV_DC(0)
    return dc->state.textAlign;
}
int CDC::SetMapMode(int nMapMode)
{
    ZV_DC(0)
    // Only the text mapping mode is used by the program: one logical unit is one pixel.
    return std::exchange(dc->state.mapMode, nMapMode == MM_TEXT ? nMapMode : MM_TEXT);
}
int CDC::GetMapMode() const
{
    ZV_DC(0)
    return dc->state.mapMode;
}

CPoint CDC::SetViewportOrg(int x, int y)
{
    ZV_DC(CPoint())
    return CPoint(std::exchange(dc->state.viewportOrg, POINT{x, y}));
}
CPoint CDC::GetViewportOrg() const
{
    ZV_DC(CPoint())
    return CPoint(dc->state.viewportOrg);
}
CPoint CDC::OffsetViewportOrg(int nWidth, int nHeight)
{
    const CPoint old = GetViewportOrg();
    SetViewportOrg(old.x + nWidth, old.y + nHeight);
    return old;
}
CPoint CDC::SetWindowOrg(int x, int y)
{
    ZV_DC(CPoint())
    return CPoint(std::exchange(dc->state.windowOrg, POINT{x, y}));
}
CPoint CDC::GetWindowOrg() const
{
    ZV_DC(CPoint())
    return CPoint(dc->state.windowOrg);
}
CPoint CDC::OffsetWindowOrg(int nWidth, int nHeight)
{
    const CPoint old = GetWindowOrg();
    SetWindowOrg(old.x + nWidth, old.y + nHeight);
    return old;
}

void CDC::LPtoDP(LPPOINT lpPoints, int nCount) const
{
    ZV_DC()
    for (int i = 0; i < nCount; ++i)
    {
        const QPoint p = dc->toDevice(lpPoints[i]);
        lpPoints[i] = POINT{p.x(), p.y()};
    }
}
void CDC::LPtoDP(LPRECT lpRect) const
{
    LPtoDP(reinterpret_cast<LPPOINT>(lpRect), 2);
}
void CDC::DPtoLP(LPPOINT lpPoints, int nCount) const
{
    ZV_DC()
    for (int i = 0; i < nCount; ++i)
    {
        const QPoint p = dc->toLogical(QPoint(lpPoints[i].x, lpPoints[i].y));
        lpPoints[i] = POINT{p.x(), p.y()};
    }
}
void CDC::DPtoLP(LPRECT lpRect) const
{
    DPtoLP(reinterpret_cast<LPPOINT>(lpRect), 2);
}

namespace
{
int clipType(const std::optional<QRegion>& clip)
{
    if (!clip)
        return SIMPLEREGION;
    return clip->isEmpty() ? NULLREGION : clip->rectCount() == 1 ? SIMPLEREGION : COMPLEXREGION;
}

QRegion deviceExtent(DeviceContext* dc)
{
    if (dc->device)
        return QRegion(0, 0, dc->device->width(), dc->device->height());
    return QRegion(0, 0, 1 << 20, 1 << 20);
}
} // namespace

int CDC::SelectClipRgn(CRgn* pRgn)
{
    ZV_DC(RGN_ERROR)
    if (!pRgn)
    {
        dc->state.clip.reset();
        return SIMPLEREGION;
    }
    auto* r = static_cast<RegionObject*>(gdiFromHandle(pRgn->m_hObject));
    if (!r)
        return RGN_ERROR;
    dc->state.clip = r->region;
    return clipType(dc->state.clip);
}

int CDC::SelectClipRgn(CRgn* pRgn, int nMode)
{
    ZV_DC(RGN_ERROR)
    if (nMode == RGN_COPY)
        return SelectClipRgn(pRgn);
    auto* r = pRgn ? static_cast<RegionObject*>(gdiFromHandle(pRgn->m_hObject)) : nullptr;
    if (!r)
        return RGN_ERROR;
    const QRegion current = dc->state.clip ? *dc->state.clip : deviceExtent(dc);
    switch (nMode)
    {
    case RGN_AND:
        dc->state.clip = current.intersected(r->region);
        break;
    case RGN_OR:
        dc->state.clip = current.united(r->region);
        break;
    case RGN_XOR:
        dc->state.clip = current.xored(r->region);
        break;
    case RGN_DIFF:
        dc->state.clip = current.subtracted(r->region);
        break;
    default:
        return RGN_ERROR;
    }
    return clipType(dc->state.clip);
}

int CDC::IntersectClipRect(int x1, int y1, int x2, int y2)
{
    ZV_DC(RGN_ERROR)
    const QRect r(dc->toDevice(POINT{x1, y1}), dc->toDevice(POINT{x2, y2}) - QPoint(1, 1));
    dc->state.clip = (dc->state.clip ? *dc->state.clip : deviceExtent(dc)).intersected(r);
    return clipType(dc->state.clip);
}
int CDC::IntersectClipRect(LPCRECT lpRect)
{
    return IntersectClipRect(lpRect->left, lpRect->top, lpRect->right, lpRect->bottom);
}
int CDC::ExcludeClipRect(int x1, int y1, int x2, int y2)
{
    ZV_DC(RGN_ERROR)
    const QRect r(dc->toDevice(POINT{x1, y1}), dc->toDevice(POINT{x2, y2}) - QPoint(1, 1));
    dc->state.clip = (dc->state.clip ? *dc->state.clip : deviceExtent(dc)).subtracted(r);
    return clipType(dc->state.clip);
}
int CDC::ExcludeClipRect(LPCRECT lpRect)
{
    return ExcludeClipRect(lpRect->left, lpRect->top, lpRect->right, lpRect->bottom);
}

int CDC::GetClipBox(LPRECT lpRect) const
{
    ZV_DC(RGN_ERROR)
    QRegion visible = dc->baseClip ? *dc->baseClip : deviceExtent(dc);
    if (dc->state.clip)
        visible = visible.intersected(*dc->state.clip);
    const QRect box = visible.boundingRect();
    const QPoint tl = dc->toLogical(box.topLeft());
    const QPoint br = dc->toLogical(box.bottomRight() + QPoint(1, 1));
    *lpRect = box.isEmpty() ? RECT{0, 0, 0, 0} : RECT{tl.x(), tl.y(), br.x(), br.y()};
    return visible.isEmpty() ? NULLREGION : visible.rectCount() == 1 ? SIMPLEREGION : COMPLEXREGION;
}

int CDC::GetClipRgn(CRgn* pRgn) const
{
    return pRgn ? ::GetClipRgn(m_hDC, static_cast<HRGN>(pRgn->m_hObject)) : -1;
}

BOOL CDC::PtVisible(int x, int y) const
{
    ZV_DC(FALSE)
    const QPoint p = dc->toDevice(POINT{x, y});
    if (dc->baseClip && !dc->baseClip->contains(p))
        return FALSE;
    return !dc->state.clip || dc->state.clip->contains(p);
}

BOOL CDC::RectVisible(LPCRECT lpRect) const
{
    ZV_DC(FALSE)
    const QRect r(dc->toDevice(POINT{lpRect->left, lpRect->top}),
                  dc->toDevice(POINT{lpRect->right, lpRect->bottom}) - QPoint(1, 1));
    if (dc->baseClip && !dc->baseClip->intersects(r))
        return FALSE;
    return !dc->state.clip || dc->state.clip->intersects(r);
}

CPoint CDC::MoveTo(int x, int y)
{
    ZV_DC(CPoint())
    return CPoint(std::exchange(dc->state.current, POINT{x, y}));
}

BOOL CDC::LineTo(int x, int y)
{
    ZV_DC(FALSE)
    const POINT from = std::exchange(dc->state.current, POINT{x, y});
    QPainter* p = dc->prepare();
    if (!p)
        return TRUE;
    QPen pen = penFor(dc->state.pen, dc->state.rop2);
    // A flat-capped one-pixel line leaves out its last point, as LineTo does.
    pen.setCapStyle(Qt::FlatCap);
    p->setPen(pen);
    p->drawLine(QPoint(from.x, from.y), QPoint(x, y));
    return TRUE;
}

CPoint CDC::GetCurrentPosition() const
{
    ZV_DC(CPoint())
    return CPoint(dc->state.current);
}

BOOL CDC::Polyline(const POINT* lpPoints, int nCount)
{
    if (nCount < 2)
        return FALSE;
    const CPoint saved = GetCurrentPosition();
    MoveTo(lpPoints[0]);
    for (int i = 1; i < nCount; ++i)
        LineTo(lpPoints[i]);
    MoveTo(saved);
    return TRUE;
}

BOOL CDC::Polygon(const POINT* lpPoints, int nCount)
{
    ZV_DC(FALSE)
    QPainter* p = dc->prepare();
    if (!p || nCount < 2)
        return TRUE;
    QPolygon poly;
    for (int i = 0; i < nCount; ++i)
        poly << QPoint(lpPoints[i].x, lpPoints[i].y);
    p->setPen(penFor(dc->state.pen, dc->state.rop2));
    p->setBrush(brushFor(dc->state.brush));
    p->drawPolygon(poly);
    return TRUE;
}

BOOL CDC::Rectangle(int x1, int y1, int x2, int y2)
{
    ZV_DC(FALSE)
    QPainter* p = dc->prepare();
    const QRect r = gdiRect(x1, y1, x2, y2);
    if (!p || r.isEmpty())
        return TRUE;
    p->setPen(penFor(dc->state.pen, dc->state.rop2));
    p->setBrush(brushFor(dc->state.brush));
    // Right and bottom edges are outside the rectangle.
    p->drawRect(r.adjusted(0, 0, -1, -1));
    return TRUE;
}
BOOL CDC::Rectangle(LPCRECT lpRect)
{
    return Rectangle(lpRect->left, lpRect->top, lpRect->right, lpRect->bottom);
}

BOOL CDC::RoundRect(int x1, int y1, int x2, int y2, int x3, int y3)
{
    ZV_DC(FALSE)
    QPainter* p = dc->prepare();
    const QRect r = gdiRect(x1, y1, x2, y2);
    if (!p || r.isEmpty())
        return TRUE;
    p->setPen(penFor(dc->state.pen, dc->state.rop2));
    p->setBrush(brushFor(dc->state.brush));
    p->drawRoundedRect(r.adjusted(0, 0, -1, -1), x3 / 2.0, y3 / 2.0);
    return TRUE;
}

BOOL CDC::Ellipse(int x1, int y1, int x2, int y2)
{
    ZV_DC(FALSE)
    QPainter* p = dc->prepare();
    const QRect r = gdiRect(x1, y1, x2, y2);
    if (!p || r.isEmpty())
        return TRUE;
    p->setPen(penFor(dc->state.pen, dc->state.rop2));
    p->setBrush(brushFor(dc->state.brush));
    p->drawEllipse(r.adjusted(0, 0, -1, -1));
    return TRUE;
}
BOOL CDC::Ellipse(LPCRECT lpRect)
{
    return Ellipse(lpRect->left, lpRect->top, lpRect->right, lpRect->bottom);
}

void CDC::FillRect(LPCRECT lpRect, CBrush* pBrush)
{
    ZV_DC()
    QPainter* p = dc->prepare();
    auto* brush = pBrush ? static_cast<BrushObject*>(gdiFromHandle(pBrush->m_hObject)) : nullptr;
    if (!p || !brush)
        return;
    p->setCompositionMode(QPainter::CompositionMode_SourceOver);
    p->fillRect(gdiRect(*lpRect), brushFor(brush));
}

void CDC::FillSolidRect(LPCRECT lpRect, COLORREF clr)
{
    ZV_DC()
    dc->state.bkColor = clr;
    QPainter* p = dc->prepare();
    if (!p)
        return;
    p->setCompositionMode(QPainter::CompositionMode_Source);
    p->fillRect(gdiRect(*lpRect), toQColor(clr));
}

void CDC::FillSolidRect(int x, int y, int cx, int cy, COLORREF clr)
{
    const RECT r{x, y, x + cx, y + cy};
    FillSolidRect(&r, clr);
}

void CDC::FrameRect(LPCRECT lpRect, CBrush* pBrush)
{
    const CRect r(lpRect);
    if (r.IsRectEmpty())
        return;
    const RECT edges[] = {{r.left, r.top, r.right, r.top + 1},
                          {r.left, r.bottom - 1, r.right, r.bottom},
                          {r.left, r.top, r.left + 1, r.bottom},
                          {r.right - 1, r.top, r.right, r.bottom}};
    for (const RECT& e : edges)
        FillRect(&e, pBrush);
}

void CDC::InvertRect(LPCRECT lpRect)
{
    ZV_DC()
    QPainter* p = dc->prepare();
    if (!p)
        return;
    p->setCompositionMode(QPainter::RasterOp_NotDestination);
    p->fillRect(gdiRect(*lpRect), Qt::black);
}

void CDC::Draw3dRect(LPCRECT lpRect, COLORREF clrTopLeft, COLORREF clrBottomRight)
{
    Draw3dRect(lpRect->left, lpRect->top, lpRect->right - lpRect->left, lpRect->bottom - lpRect->top,
               clrTopLeft, clrBottomRight);
}

void CDC::Draw3dRect(int x, int y, int cx, int cy, COLORREF clrTopLeft, COLORREF clrBottomRight)
{
    const COLORREF bk = GetBkColor();
    FillSolidRect(x, y, cx - 1, 1, clrTopLeft);
    FillSolidRect(x, y, 1, cy - 1, clrTopLeft);
    FillSolidRect(x + cx - 1, y, 1, cy, clrBottomRight);
    FillSolidRect(x, y + cy - 1, cx, 1, clrBottomRight);
    SetBkColor(bk);
}

void CDC::DrawFocusRect(LPCRECT lpRect)
{
    ZV_DC()
    QPainter* p = dc->prepare();
    if (!p)
        return;
    QPen pen(Qt::white);
    pen.setStyle(Qt::DotLine);
    pen.setCosmetic(true);
    p->setPen(pen);
    p->setBrush(Qt::NoBrush);
    p->setCompositionMode(QPainter::RasterOp_SourceXorDestination);
    p->drawRect(gdiRect(*lpRect).adjusted(0, 0, -1, -1));
}

BOOL CDC::FillRgn(CRgn* pRgn, CBrush* pBrush)
{
    ZV_DC(FALSE)
    auto* r = pRgn ? static_cast<RegionObject*>(gdiFromHandle(pRgn->m_hObject)) : nullptr;
    auto* brush = pBrush ? static_cast<BrushObject*>(gdiFromHandle(pBrush->m_hObject)) : nullptr;
    QPainter* p = dc->prepare();
    if (!r || !brush)
        return FALSE;
    if (!p)
        return TRUE;
    QPainterPath path;
    path.addRegion(r->region);
    p->fillPath(path, brushFor(brush));
    return TRUE;
}

COLORREF CDC::SetPixel(int x, int y, COLORREF crColor)
{
    ZV_DC(CLR_INVALID)
    QPainter* p = dc->prepare();
    if (!p)
        return CLR_INVALID;
    p->setCompositionMode(QPainter::CompositionMode_Source);
    p->fillRect(QRect(x, y, 1, 1), toQColor(crColor));
    return crColor;
}

COLORREF CDC::GetPixel(int x, int y) const
{
    ZV_DC(CLR_INVALID)
    if (!dc->bitmap)
        return CLR_INVALID;
    const QPoint d = dc->toDevice(POINT{x, y});
    if (!dc->bitmap->image.rect().contains(d))
        return CLR_INVALID;
    const QRgb c = dc->bitmap->image.pixel(d);
    return RGB(qRed(c), qGreen(c), qBlue(c));
}

namespace
{
QPointF textOrigin(DeviceContext* dc, const QFontMetrics& fm, int x, int y, int width)
{
    const UINT align = dc->state.textAlign;
    qreal left = x;
    if ((align & TA_CENTER) == TA_CENTER)
        left = x - width / 2.0;
    else if (align & TA_RIGHT)
        left = x - width;
    qreal baseline = y + fm.ascent();
    if ((align & TA_BASELINE) == TA_BASELINE)
        baseline = y;
    else if (align & TA_BOTTOM)
        baseline = y - fm.descent();
    return QPointF(left, baseline);
}

QFontMetrics metricsOf(DeviceContext* dc)
{
    return dc->device ? QFontMetrics(dc->currentFont(), dc->device) : QFontMetrics(dc->currentFont());
}
} // namespace

BOOL CDC::TextOut(int x, int y, LPCTSTR lpszString, int nCount)
{
    return ExtTextOut(x, y, 0, nullptr, lpszString, static_cast<UINT>(nCount), nullptr);
}

BOOL CDC::TextOut(int x, int y, const CString& str)
{
    return TextOut(x, y, str.GetString(), str.GetLength());
}

BOOL CDC::ExtTextOut(int x, int y, UINT nOptions, LPCRECT lpRect, LPCTSTR lpszString, UINT nCount, int*)
{
    ZV_DC(FALSE)
    QPainter* p = dc->prepare();
    if (!p)
        return TRUE;
    const QString text =
        lpszString ? QString::fromUtf16(lpszString, static_cast<qsizetype>(nCount)) : QString();
    const QFontMetrics fm = metricsOf(dc);
    const int width = fm.horizontalAdvance(text);
    const QPointF origin = textOrigin(dc, fm, x, y, width);
    constexpr UINT kOpaque = 0x0002;  // ETO_OPAQUE
    constexpr UINT kClipped = 0x0004; // ETO_CLIPPED
    if (lpRect && (nOptions & kOpaque))
        p->fillRect(gdiRect(*lpRect), toQColor(dc->state.bkColor));
    if (lpRect && (nOptions & kClipped))
        p->setClipRect(gdiRect(*lpRect), Qt::IntersectClip);
    if (dc->state.bkMode == OPAQUE && !text.isEmpty())
        p->fillRect(QRectF(origin.x(), origin.y() - fm.ascent(), width, fm.height()),
                    toQColor(dc->state.bkColor));
    p->setPen(toQColor(dc->state.textColor));
    p->drawText(origin, text);
    return TRUE;
}

int CDC::DrawText(LPCTSTR lpszString, int nCount, LPRECT lpRect, UINT nFormat)
{
    ZV_DC(0)
    QString text = nCount < 0 ? toQString(lpszString) : QString::fromUtf16(lpszString, nCount);
    text = prefixProcessed(text, nFormat);
    const QFontMetrics fm = metricsOf(dc);
    int flags = 0;
    flags |= (nFormat & DT_CENTER) ? Qt::AlignHCenter : (nFormat & DT_RIGHT) ? Qt::AlignRight : Qt::AlignLeft;
    if (nFormat & DT_SINGLELINE)
    {
        flags |= Qt::TextSingleLine;
        flags |= (nFormat & DT_VCENTER)  ? Qt::AlignVCenter
                 : (nFormat & DT_BOTTOM) ? Qt::AlignBottom
                                         : Qt::AlignTop;
    }
    else
        flags |= Qt::AlignTop;
    if (nFormat & DT_WORDBREAK)
        flags |= Qt::TextWordWrap;
    if (nFormat & DT_EXPANDTABS)
        flags |= Qt::TextExpandTabs;
    if (nFormat & DT_NOCLIP)
        flags |= Qt::TextDontClip;
    QRect rect = gdiRect(*lpRect);
    if (nFormat & (DT_END_ELLIPSIS | DT_PATH_ELLIPSIS))
        text = fm.elidedText(text, (nFormat & DT_PATH_ELLIPSIS) ? Qt::ElideMiddle : Qt::ElideRight,
                             rect.width());
    if ((nFormat & DT_CALCRECT) && (nFormat & DT_SINGLELINE))
    {
        lpRect->right = lpRect->left + fm.horizontalAdvance(text);
        lpRect->bottom = lpRect->top + fm.height();
        return fm.height();
    }
    if (nFormat & DT_CALCRECT)
    {
        const int wrapWidth = (nFormat & DT_WORDBREAK) && rect.width() > 0 ? rect.width() : 1 << 20;
        const QRect bound = fm.boundingRect(
            QRect(rect.left(), rect.top(), wrapWidth, 1 << 20),
            flags & ~(Qt::AlignHCenter | Qt::AlignRight | Qt::AlignVCenter | Qt::AlignBottom), text);
        lpRect->right = lpRect->left + bound.width();
        lpRect->bottom = lpRect->top + bound.height();
        return bound.height();
    }
    const QRect bound = fm.boundingRect(rect, flags, text);
    if (QPainter* p = dc->prepare())
    {
        if (dc->state.bkMode == OPAQUE)
            p->fillRect(bound.intersected(rect), toQColor(dc->state.bkColor));
        p->setPen(toQColor(dc->state.textColor));
        p->drawText(rect, flags, text);
    }
    return (nFormat & (DT_VCENTER | DT_BOTTOM)) && (nFormat & DT_SINGLELINE) ? bound.bottom() + 1 - rect.top()
                                                                             : bound.height();
}

int CDC::DrawText(const CString& str, LPRECT lpRect, UINT nFormat)
{
    return DrawText(str.GetString(), str.GetLength(), lpRect, nFormat);
}

CSize CDC::GetTextExtent(LPCTSTR lpszString, int nCount) const
{
    ZV_DC(CSize())
    const QFontMetrics fm = metricsOf(dc);
    return CSize(fm.horizontalAdvance(QString::fromUtf16(lpszString, nCount)), fm.height());
}

CSize CDC::GetTextExtent(const CString& str) const
{
    return GetTextExtent(str.GetString(), str.GetLength());
}

BOOL CDC::GetTextMetrics(LPTEXTMETRIC lpMetrics) const
{
    ZV_DC(FALSE)
    const QFontMetrics fm = metricsOf(dc);
    const QFont font = dc->currentFont();
    *lpMetrics = TEXTMETRIC{};
    lpMetrics->tmHeight = fm.height();
    lpMetrics->tmAscent = fm.ascent();
    lpMetrics->tmDescent = fm.descent();
    const int pixelSize = QFontInfo(font).pixelSize();
    lpMetrics->tmInternalLeading = std::max(0, fm.height() - pixelSize);
    lpMetrics->tmExternalLeading = std::max(0, fm.leading());
    lpMetrics->tmAveCharWidth = fm.averageCharWidth();
    lpMetrics->tmMaxCharWidth = fm.maxWidth();
    lpMetrics->tmWeight = font.weight();
    lpMetrics->tmItalic = font.italic() ? 1 : 0;
    lpMetrics->tmUnderlined = font.underline() ? 1 : 0;
    lpMetrics->tmStruckOut = font.strikeOut() ? 1 : 0;
    lpMetrics->tmFirstChar = 0x20;
    lpMetrics->tmLastChar = 0xFFFC;
    lpMetrics->tmDefaultChar = 0x1F;
    lpMetrics->tmBreakChar = 0x20;
    // The pitch bit is set for variable-pitch fonts.
    lpMetrics->tmPitchAndFamily = QFontInfo(font).fixedPitch() ? 0 : 1;
    lpMetrics->tmCharSet = DEFAULT_CHARSET;
    lpMetrics->tmDigitizedAspectX = lpMetrics->tmDigitizedAspectY = GetDeviceCaps(LOGPIXELSY);
    return TRUE;
}

BOOL CDC::GetCharWidth(UINT nFirstChar, UINT nLastChar, int* lpBuffer) const
{
    ZV_DC(FALSE)
    if (nLastChar < nFirstChar || !lpBuffer)
        return FALSE;
    const QFontMetrics fm = metricsOf(dc);
    for (UINT c = nFirstChar; c <= nLastChar; ++c)
        lpBuffer[c - nFirstChar] = fm.horizontalAdvance(QChar(static_cast<char16_t>(c)));
    return TRUE;
}

int CDC::GetDeviceCaps(int nIndex) const
{
    ZV_DC(0)
    switch (nIndex)
    {
    case LOGPIXELSX:
        return dc->device ? dc->device->logicalDpiX() : 96;
    case LOGPIXELSY:
        return dc->device ? dc->device->logicalDpiY() : 96;
    case HORZRES:
        return dc->device ? dc->device->width() : 0;
    case VERTRES:
        return dc->device ? dc->device->height() : 0;
    case BITSPIXEL:
        return 32;
    case PLANES:
        return 1;
    default:
        return 0;
    }
}

namespace
{
bool fillForRop(QPainter* p, const QRect& r, DWORD rop, BrushObject* brush)
{
    switch (rop)
    {
    case BLACKNESS:
        p->setCompositionMode(QPainter::CompositionMode_Source);
        p->fillRect(r, Qt::black);
        return true;
    case WHITENESS:
        p->setCompositionMode(QPainter::CompositionMode_Source);
        p->fillRect(r, Qt::white);
        return true;
    case DSTINVERT:
        p->setCompositionMode(QPainter::RasterOp_NotDestination);
        p->fillRect(r, Qt::black);
        return true;
    case PATCOPY:
        p->setCompositionMode(QPainter::CompositionMode_Source);
        p->fillRect(r, brushFor(brush));
        return true;
    case PATINVERT:
        p->setCompositionMode(QPainter::RasterOp_SourceXorDestination);
        p->fillRect(r, brushFor(brush));
        return true;
    default:
        return false;
    }
}

QPainter::CompositionMode blitMode(DWORD rop)
{
    switch (rop)
    {
    case SRCAND:
        return QPainter::RasterOp_SourceAndDestination;
    case SRCPAINT:
        return QPainter::RasterOp_SourceOrDestination;
    case SRCINVERT:
        return QPainter::RasterOp_SourceXorDestination;
    default:
        return QPainter::CompositionMode_Source;
    }
}
} // namespace

BOOL CDC::BitBlt(int x, int y, int nWidth, int nHeight, CDC* pSrcDC, int xSrc, int ySrc, DWORD dwRop)
{
    return StretchBlt(x, y, nWidth, nHeight, pSrcDC, xSrc, ySrc, nWidth, nHeight, dwRop);
}

BOOL CDC::StretchBlt(int x, int y, int nWidth, int nHeight, CDC* pSrcDC, int xSrc, int ySrc, int nSrcWidth,
                     int nSrcHeight, DWORD dwRop)
{
    ZV_DC(FALSE)
    QPainter* p = dc->prepare();
    const QRect target(x, y, nWidth, nHeight);
    if (p && fillForRop(p, target.normalized(), dwRop, dc->state.brush))
        return TRUE;
    DeviceContext* src = pSrcDC ? dcFromHandle(pSrcDC->m_hDC) : nullptr;
    if (!src || !src->bitmap)
        return FALSE;
    if (!p)
        return TRUE;
    const QPoint s = src->toDevice(POINT{xSrc, ySrc});
    const QSize sourceSize(static_cast<int>(std::lround(nSrcWidth * src->scale)),
                           static_cast<int>(std::lround(nSrcHeight * src->scale)));
    p->setCompositionMode(blitMode(dwRop));
    p->drawImage(target, src->bitmap->image, QRect(s, sourceSize));
    return TRUE;
}

BOOL CDC::PatBlt(int x, int y, int nWidth, int nHeight, DWORD dwRop)
{
    ZV_DC(FALSE)
    QPainter* p = dc->prepare();
    if (p)
        fillForRop(p, QRect(x, y, nWidth, nHeight).normalized(), dwRop, dc->state.brush);
    return TRUE;
}

void CDC::SetScaleFactor(double scale)
{
    ZV_DC()
    dc->scale = scale > 0 ? scale : 1.0;
}

double CDC::GetScaleFactor() const
{
    ZV_DC(1.0)
    return dc->scale;
}

const QImage* CDC::GetImage() const
{
    ZV_DC(nullptr)
    return dc->bitmap ? &dc->bitmap->image : nullptr;
}

CPaintDC::CPaintDC(CWnd* pWnd) : m_hWnd(pWnd->m_hWnd)
{
    m_hDC = m_hAttribDC = ::BeginPaint(m_hWnd, &m_ps);
    m_bTemporary = true;
}

CPaintDC::~CPaintDC()
{
    ::EndPaint(m_hWnd, &m_ps);
    m_hDC = m_hAttribDC = nullptr;
}

CClientDC::CClientDC(CWnd* pWnd) : m_hWnd(pWnd ? pWnd->m_hWnd : nullptr)
{
    WindowRecord* record = recordFromHandle(m_hWnd);
    if (record && record->paint)
    {
        m_hDC = m_hAttribDC = handleOf(record->paint->dc);
        m_bTemporary = true;
        return;
    }
    DeviceContext* dc = createDeviceContext();
    dc->widget = record ? record->widget : nullptr;
    dc->device = dc->widget;
    m_hDC = m_hAttribDC = handleOf(dc);
}

CClientDC::~CClientDC()
{
    if (!m_bTemporary)
        DeleteDC();
    m_hDC = m_hAttribDC = nullptr;
}
