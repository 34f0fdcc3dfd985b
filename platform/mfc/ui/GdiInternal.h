#pragma once
// The objects behind GDI handles and device contexts.

#include "win/WinUser.h"

#include <QFont>
#include <QImage>
#include <QPainter>
#include <QRegion>
#include <memory>
#include <optional>
#include <vector>

class CGdiObject;
class QWidget;

namespace zv::ui
{
struct GdiObject
{
    enum class Kind
    {
        Pen,
        Brush,
        Font,
        Bitmap,
        Region
    };
    explicit GdiObject(Kind k);
    virtual ~GdiObject();
    Kind kind;
    int refs = 1;
    bool stock = false;
    bool deleted = false;                // DeleteObject ran; freed when the last selection lets go
    std::unique_ptr<CGdiObject> wrapper; // temporary C++ wrapper from FromHandle
};

struct PenObject : GdiObject
{
    PenObject() : GdiObject(Kind::Pen) {}
    int style = PS_SOLID;
    int width = 1;
    COLORREF color = 0;
};

struct BrushObject : GdiObject
{
    BrushObject() : GdiObject(Kind::Brush) {}
    bool null = false;
    int hatch = -1;
    COLORREF color = 0;
};

struct FontObject : GdiObject
{
    FontObject() : GdiObject(Kind::Font) {}
    LOGFONT logFont{};
    QFont font;
};

struct BitmapObject : GdiObject
{
    BitmapObject() : GdiObject(Kind::Bitmap) {}
    QImage image;
    int selectedIn = 0;
};

struct RegionObject : GdiObject
{
    RegionObject() : GdiObject(Kind::Region) {}
    QRegion region;
};

GdiObject* gdiFromHandle(HGDIOBJ h);
inline HGDIOBJ handleOf(GdiObject* o)
{
    return static_cast<HGDIOBJ>(o);
}
void gdiAddRef(GdiObject* o);
void gdiRelease(GdiObject* o);
QFont fontFromLogFont(const LOGFONT& lf);
LOGFONT logFontFromFont(const QFont& font);
inline QColor toQColor(COLORREF c)
{
    return QColor(GetRValue(c), GetGValue(c), GetBValue(c));
}

// A device context: a painter on a widget being painted or on a bitmap, with the GDI state.
struct DeviceContext
{
    DeviceContext();
    ~DeviceContext();
    QPainter* painter = nullptr;
    std::unique_ptr<QPainter> ownPainter;
    QPaintDevice* device = nullptr; // what metrics are taken from
    QWidget* widget = nullptr;
    BitmapObject* bitmap = nullptr;
    std::optional<QRegion> baseClip; // the update region of a paint, device coordinates

    struct State
    {
        PenObject* pen = nullptr;
        BrushObject* brush = nullptr;
        FontObject* font = nullptr;
        COLORREF textColor = RGB(0, 0, 0);
        COLORREF bkColor = RGB(255, 255, 255);
        int bkMode = OPAQUE;
        int rop2 = R2_COPYPEN;
        UINT textAlign = TA_LEFT | TA_TOP;
        std::optional<QRegion> clip; // device coordinates
        POINT viewportOrg{0, 0};
        POINT windowOrg{0, 0};
        POINT current{0, 0};
        int mapMode = MM_TEXT;
    };
    State state;
    std::vector<State> saved;
    // Logical units to device pixels (the window's DPI ratio); not part of the saved state.
    double scale = 1.0;

    // Selects an object, returning the one it replaces (its reference passes to the caller's handle).
    GdiObject* select(GdiObject* object);
    void beginOn(QPaintDevice* target);
    void end();
    // The painter ready for drawing with the current state, or null when there is nothing to draw on.
    QPainter* prepare();
    QFont currentFont() const;
    QPoint toDevice(POINT p) const;
    QPoint toLogical(QPoint p) const;
};

DeviceContext* dcFromHandle(HDC h);
inline HDC handleOf(DeviceContext* dc)
{
    return reinterpret_cast<HDC>(dc);
}
DeviceContext* createDeviceContext();
void destroyDeviceContext(DeviceContext* dc);

struct PaintSession
{
    DeviceContext* dc = nullptr;
    QRect rect;
    bool erased = false;
};
} // namespace zv::ui
