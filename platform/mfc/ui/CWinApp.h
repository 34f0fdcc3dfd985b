#pragma once
// The application object: the last stop of command routing, the thread-message map and the idle
// hook of the UI thread's loop.

#include "mfc/ui/CCmdTarget.h"

class CWnd;

class CWinThread : public CCmdTarget
{
    DECLARE_DYNAMIC(CWinThread)
public:
    CWnd* m_pMainWnd = nullptr;
    virtual BOOL PreTranslateMessage(MSG* pMsg);
    virtual BOOL OnIdle(LONG lCount);
    CWnd* GetMainWnd() const { return m_pMainWnd; }
};

class CWinApp : public CWinThread
{
    DECLARE_DYNAMIC(CWinApp)
public:
    CWinApp();
    ~CWinApp() override;
    virtual BOOL InitInstance();
    virtual int ExitInstance();
    // Runs the event loop until the main window goes or the application quits.
    virtual int Run();

    DECLARE_MESSAGE_MAP()
};

CWinApp* AfxGetApp();
CWinThread* AfxGetThread();
inline CWnd* AfxGetMainWnd()
{
    CWinApp* app = AfxGetApp();
    return app ? app->m_pMainWnd : nullptr;
}
