#include "mfc/ui/CDocTemplate.h"

#include "mfc/ui/CDocument.h"
#include "mfc/ui/CFrameWnd.h"
#include "mfc/ui/CView.h"
#include "mfc/ui/CWinApp.h"

#include <algorithm>
#include <memory>

IMPLEMENT_DYNAMIC(CDocTemplate, CCmdTarget)

CDocTemplate::CDocTemplate(UINT nIDResource, CRuntimeClass* pDocClass, CRuntimeClass* pFrameClass,
                           CRuntimeClass* pViewClass)
    : m_nIDResource(nIDResource), m_pDocClass(pDocClass), m_pFrameClass(pFrameClass), m_pViewClass(pViewClass)
{}

CDocTemplate::~CDocTemplate()
{
    for (CDocument* doc : m_docList)
        doc->m_pDocTemplate = nullptr;
}

CDocument* CDocTemplate::CreateNewDocument()
{
    CObject* object = m_pDocClass ? m_pDocClass->CreateObject() : nullptr;
    auto* doc = dynamic_cast<CDocument*>(object);
    if (!doc)
    {
        delete object;
        return nullptr;
    }
    AddDocument(doc);
    return doc;
}

CFrameWnd* CDocTemplate::CreateNewFrame(CDocument* pDoc, CFrameWnd*)
{
    CObject* object = m_pFrameClass ? m_pFrameClass->CreateObject() : nullptr;
    auto* frame = dynamic_cast<CFrameWnd*>(object);
    if (!frame)
    {
        delete object;
        return nullptr;
    }
    CWnd* main = AfxGetMainWnd();
    auto* mdiFrame = dynamic_cast<CMDIFrameWnd*>(main);
    BOOL created = FALSE;
    if (auto* child = dynamic_cast<CMDIChildWnd*>(frame); child && mdiFrame)
        created = child->Create(nullptr, pDoc->GetTitle().GetString(), WS_CHILD | WS_VISIBLE,
                                CRect(0, 0, 400, 300), mdiFrame);
    else
        created = frame->Create(nullptr, pDoc->GetTitle().GetString());
    if (!created)
    {
        // A frame whose window was never made is not deleted by its window.
        if (!frame->m_hWnd)
            delete frame;
        return nullptr;
    }
    CObject* viewObject = m_pViewClass ? m_pViewClass->CreateObject() : nullptr;
    auto* view = dynamic_cast<CView*>(viewObject);
    if (!view)
    {
        delete viewObject;
        frame->DestroyWindow();
        return nullptr;
    }
    CRect client;
    frame->GetClientRect(&client);
    if (!view->Create(nullptr, nullptr, WS_CHILD | WS_VISIBLE, client, frame,
                      0xE900 /* AFX_IDW_PANE_FIRST */))
    {
        frame->DestroyWindow();
        return nullptr;
    }
    view->SetDocument(pDoc);
    frame->SetActiveView(view);
    return frame;
}

void CDocTemplate::InitialUpdateFrame(CFrameWnd* pFrame, CDocument*, BOOL bMakeVisible)
{
    if (CView* view = pFrame->GetActiveView())
        view->OnInitialUpdate();
    if (bMakeVisible)
        pFrame->ShowWindow(SW_SHOW);
}

CDocument* CDocTemplate::OpenDocumentFile(LPCTSTR lpszPathName, BOOL bMakeVisible)
{
    CDocument* doc = CreateNewDocument();
    if (!doc)
        return nullptr;
    if (!lpszPathName)
    {
        CString title(u"Untitled-");
        const std::string n = std::to_string(++m_nUntitledCount);
        title += CString(n.c_str());
        doc->SetTitle(title.GetString());
    }
    CFrameWnd* frame = CreateNewFrame(doc, nullptr);
    if (!frame)
    {
        RemoveDocument(doc);
        delete doc;
        return nullptr;
    }
    const BOOL ok = lpszPathName ? doc->OnOpenDocument(lpszPathName) : doc->OnNewDocument();
    if (!ok)
    {
        // The views go with the frame; the document that could not be read goes too.
        doc->m_bAutoDelete = FALSE;
        frame->DestroyWindow();
        RemoveDocument(doc);
        delete doc;
        return nullptr;
    }
    if (lpszPathName)
        doc->SetPathName(lpszPathName);
    InitialUpdateFrame(frame, doc, bMakeVisible);
    return doc;
}

void CDocTemplate::AddDocument(CDocument* pDoc)
{
    if (std::find(m_docList.begin(), m_docList.end(), pDoc) == m_docList.end())
        m_docList.push_back(pDoc);
    pDoc->m_pDocTemplate = this;
}

void CDocTemplate::RemoveDocument(CDocument* pDoc)
{
    m_docList.erase(std::remove(m_docList.begin(), m_docList.end(), pDoc), m_docList.end());
    if (pDoc->m_pDocTemplate == this)
        pDoc->m_pDocTemplate = nullptr;
}

void CDocTemplate::CloseAllDocuments()
{
    for (CDocument* doc : std::vector<CDocument*>(m_docList))
        doc->OnCloseDocument();
}
