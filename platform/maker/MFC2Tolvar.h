#pragma once
// The maker's MFC-compatible names. Its window, control and drawing classes are the window layer's
// own classes; its device context adds the window's DPI scale ratio, by which it scales its drawing.

#include "maker/ScaleRatio.h"
#include "mfc/ui/CControls.h"
#include "mfc/ui/CDC.h"
#include "mfc/ui/CDialog.h"
#include "mfc/ui/CFrameWnd.h"
#include "mfc/ui/CView.h"

namespace MFC2Tolvar
{
using ::CBitmap;
using ::CBrush;
using ::CButton;
using ::CCmdTarget;
using ::CComboBox;
using ::CDialog;
using ::CEdit;
using ::CFont;
using ::CFrameWnd;
using ::CListBox;
using ::CObject;
using ::CPen;
using ::CRgn;
using ::CStatic;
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

private:
    dpi::ScaleRatio m_scale;
};
} // namespace MFC2Tolvar
