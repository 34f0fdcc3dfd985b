#include "foundationui/WindowQueries.h"

#include "mfc/ui/CFrameWnd.h"
#include "mfc/ui/CView.h"
#include "mfc/ui/CWinApp.h"
#include "mfc/ui/CWnd.h"
#include "mfc/ui/MessageBox.h"

#include <QGuiApplication>
#include <QImage>
#include <QPixmap>
#include <QScreen>

namespace
{
constexpr DWORD kModalFrameStyle = 0x80;
} // namespace

bool IsMainWindowDisabled()
{
    CWnd* main = AfxGetMainWnd();
    return main && main->m_hWnd && !main->IsWindowEnabled();
}

CWnd* FindModalDialogOfProcess(CWnd* window)
{
    if (!window || !window->m_hWnd)
        return nullptr;
    auto isModal = [](HWND h) {
        return h && ::IsWindowVisible(h) && (::GetWindowLong(h, GWL_STYLE) & kModalFrameStyle);
    };
    // Every window of the layer belongs to this process; children are searched among their siblings,
    // top-level windows among the other top-level windows.
    for (HWND h = ::GetWindow(window->m_hWnd, GW_HWNDFIRST); h; h = ::GetWindow(h, GW_HWNDNEXT))
        if (isModal(h))
            return CWnd::FromHandle(h);
    return nullptr;
}

int AppMessageBoxWithoutActiveView(LPCTSTR text, UINT type, UINT helpId)
{
    auto* frame = dynamic_cast<CFrameWnd*>(AfxGetMainWnd());
    CView* view = frame ? frame->GetActiveView() : nullptr;
    if (view)
        frame->SetActiveView(nullptr, FALSE);
    const int answer = AfxMessageBox(text, type, helpId);
    if (view && frame->m_hWnd)
        frame->SetActiveView(view, FALSE);
    return answer;
}

void GetScreenPixelColor(POINT point, BYTE color[4])
{
    QScreen* screen = QGuiApplication::screenAt(QPoint(point.x, point.y));
    if (!screen)
        screen = QGuiApplication::primaryScreen();
    if (!screen)
        return;
    const QImage pixel = screen->grabWindow(0, point.x, point.y, 1, 1).toImage();
    if (pixel.isNull() || pixel.width() < 1 || pixel.height() < 1)
        return;
    const QRgb rgb = pixel.pixel(0, 0);
    color[0] = static_cast<BYTE>(qRed(rgb));
    color[1] = static_cast<BYTE>(qGreen(rgb));
    color[2] = static_cast<BYTE>(qBlue(rgb));
    color[3] = 0;
}
