#include "mfc/ui/CWinApp.h"

#include "mfc/ui/WindowLayerInternal.h"

#include <QApplication>

using namespace zv::ui;

namespace
{
CWinApp* g_app = nullptr;

// Thread messages and windowless timers go through the application's map.
bool dispatchThreadMessage(MSG& msg)
{
    if (!g_app || g_app->PreTranslateMessage(&msg))
        return true;
    return g_app->DispatchMapMessage(msg.message, msg.wParam, msg.lParam, nullptr);
}
} // namespace

IMPLEMENT_DYNAMIC(CWinThread, CCmdTarget)
IMPLEMENT_DYNAMIC(CWinApp, CWinThread)

BEGIN_MESSAGE_MAP(CWinApp, CWinThread)
END_MESSAGE_MAP()

BOOL CWinThread::PreTranslateMessage(MSG*)
{
    return FALSE;
}

BOOL CWinThread::OnIdle(LONG)
{
    return FALSE;
}

CWinApp::CWinApp()
{
    g_app = this;
    setThreadMessageHandler(&dispatchThreadMessage);
}

CWinApp::~CWinApp()
{
    if (g_app == this)
    {
        g_app = nullptr;
        setThreadMessageHandler(nullptr);
    }
}

BOOL CWinApp::InitInstance()
{
    return TRUE;
}

int CWinApp::ExitInstance()
{
    return 0;
}

int CWinApp::Run()
{
    QApplication::exec();
    return ExitInstance();
}

CWinApp* AfxGetApp()
{
    return g_app;
}

CWinThread* AfxGetThread()
{
    return g_app;
}
