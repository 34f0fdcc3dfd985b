#include "document/DocWatcher.h"

#include "document/KernoDoc.h"

DocWatcher::DocWatcher(CView* view, Callback callback, void* userData)
    : m_view(view), m_callback(callback), m_userData(userData),
      m_viewClosedCB(this, &DocWatcher::OnViewClosed)
{
    if (!m_view)
        return;
    m_document = dynamic_cast<KernoDoc*>(ViewClosedCallbacks::GetDocumentOfView(m_view));
    if (m_document && (FAILED(m_document->AddEditListener(this, 0, &m_token)) || !m_token))
    {
        m_document = nullptr;
        m_token = nullptr;
    }
    ViewClosedCallbacks::Register(&m_viewClosedCB);
    m_registered = true;
}

DocWatcher::~DocWatcher()
{
    if (m_registered)
        ViewClosedCallbacks::Unregister(&m_viewClosedCB);
    if (m_document && m_token)
        m_document->RemoveEditListener(m_token);
    m_document = nullptr;
    m_token = nullptr;
    m_view = nullptr;
}

HRESULT DocWatcher::OnBeginEdit(const RunRange&, const EditDescriptor&)
{
    return 0;
}

HRESULT DocWatcher::OnWillChangeDocument(const RunRange& range, int)
{
    if (m_callback)
        m_callback(m_userData, m_view, kDocumentEdited, range);
    return 0;
}

HRESULT DocWatcher::OnWillChangeRange(const RunRange& range, int)
{
    if (m_callback)
        m_callback(m_userData, m_view, kDocumentEdited, range);
    return 0;
}

HRESULT DocWatcher::OnDidChangeRange(const RunRange&)
{
    return 0;
}

HRESULT DocWatcher::OnAfterEdit()
{
    return 0;
}

void DocWatcher::OnViewClosed(CView* view)
{
    if (!m_view || view != m_view)
        return;
    const int answer = m_callback ? m_callback(m_userData, m_view, kViewClosed, RunRange()) : 0;
    if (answer != 0)
        delete this;
}
