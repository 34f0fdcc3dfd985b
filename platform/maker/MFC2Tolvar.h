#pragma once
// The maker's MFC-compatible names. Its window, control and drawing classes are the window layer's
// own classes; its device context adds the window's DPI scale ratio, by which it scales its drawing.

#include "maker/CSftTree.h"
#include "maker/ScaleRatio.h"
#include "mfc/ui/CControls.h"
#include "mfc/ui/CDC.h"
#include "mfc/ui/CDataExchange.h"
#include "mfc/ui/CDialog.h"
#include "mfc/ui/CDocument.h"
#include "mfc/ui/CFrameWnd.h"
#include "mfc/ui/CMenu.h"
#include "mfc/ui/CRect.h"
#include "mfc/ui/CView.h"

namespace MFC2Tolvar
{
using ::CBitmap;
using ::CBrush;
using ::CButton;
using ::CCmdTarget;
using ::CCmdUI;
using ::CComboBox;
using ::CDataExchange;
using ::CDialog;
using ::CDocument;
using ::CEdit;
using ::CFont;
using ::CFrameWnd;
using ::CListBox;
using ::CListCtrl;
using ::CMenu;
using ::CObject;
using ::CPen;
using ::CPoint;
using ::CProgressCtrl;
using ::CRect;
using ::CRgn;
using ::CRuntimeClass;
using ::CScrollBar;
using ::CSize;
using ::CSliderCtrl;
using ::CSpinButtonCtrl;
using ::CStatic;
using ::CTabCtrl;
using ::CToolTipCtrl;
using ::CTreeCtrl;
using ::CView;
using ::CWnd;

class CDC : public ::CDC
{
public:
    CDC() = default;
    dpi::ScaleRatio GetScale() const { return m_scale; }
    void SetScale(dpi::ScaleRatio scale)
    {
        m_scale = scale;
        SetScaleFactor(scale.Value());
    }
    // Attaches a context and gives it this object's ratio.
    BOOL Attach(HDC hDC)
    {
        if (!::CDC::Attach(hDC))
            return FALSE;
        SetScaleFactor(m_scale.Value());
        return TRUE;
    }
    // The rectangle the drawing is confined to; clip savers keep and restore it with the clip region.
    const RECT& GetStoredRect() const { return m_storedRect; }
    void SetStoredRect(const RECT& rect) { m_storedRect = rect; }
    // The offsets a context that draws from a scrolled origin subtracts from its coordinates.
    int GetOriginX() const { return m_originX; }
    int GetOriginY() const { return m_originY; }
    void SetOrigin(int x, int y)
    {
        m_originX = x;
        m_originY = y;
    }

private:
    dpi::ScaleRatio m_scale;
    RECT m_storedRect{0, 0, 0, 0};
    int m_originX = 0;
    int m_originY = 0;
};
} // namespace MFC2Tolvar
