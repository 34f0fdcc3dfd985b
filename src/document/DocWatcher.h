#pragma once
// Lets an object that is not a view follow one open view's document: every edit and the
// view's closing reach it through one callback. Site files rescan links with it, file
// watcher responses follow the page they serve.

#include "document/EditListener.h"
#include "document/ViewClosedCB.h"
#include "runmodel/RunPosition.h"

class KernoDoc;
struct EditListenerEntry;

class DocWatcher : public EditListener
{
public:
    enum Event
    {
        kDocumentEdited = 0,
        kViewClosed = 1,
    };
    // The answer counts for kViewClosed only: non-zero deletes the watcher at once.
    using Callback = int (*)(void* userData, CView* view, int event, RunRange range);

    // Without a view nothing is registered and the callback is never called. The document
    // cannot drop a listener it is calling, so an owner deletes the watcher outside its edit
    // callback; the close callback's answer is the way to go from inside.
    DocWatcher(CView* view, Callback callback, void* userData);
    ~DocWatcher() override;
    DocWatcher(const DocWatcher&) = delete;
    DocWatcher& operator=(const DocWatcher&) = delete;

    CView* GetView() const { return m_view; }
    KernoDoc* GetDocument() const { return m_document; }

    HRESULT OnBeginEdit(const RunRange& beginRange, const EditDescriptor& descriptor) override;
    HRESULT OnWillChangeDocument(const RunRange& range, int editType) override;
    HRESULT OnWillChangeRange(const RunRange& range, int editType) override;
    HRESULT OnDidChangeRange(const RunRange& newSelection) override;
    HRESULT OnAfterEdit() override;

private:
    void OnViewClosed(CView* view);

    CView* m_view;
    Callback m_callback;
    void* m_userData;
    ViewClosedCBFor<DocWatcher> m_viewClosedCB;
    KernoDoc* m_document = nullptr;
    EditListenerEntry* m_token = nullptr;
    bool m_registered = false;
};
