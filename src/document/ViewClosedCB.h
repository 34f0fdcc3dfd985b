#pragma once
// Objects that are not views learn of a view's closing through the application's list of
// view-closed callbacks. The application calls NotifyViewClosed as each view goes.

#include <functional>
#include <vector>

class CView;
class IKernoDoc;

class ViewClosedCB
{
public:
    virtual ~ViewClosedCB() = default;
    virtual void OnViewClosed(CView* view) = 0;
};

// Calls a member function of its owner.
template <class T> class ViewClosedCBFor : public ViewClosedCB
{
public:
    using Handler = void (T::*)(CView*);
    ViewClosedCBFor(T* owner, Handler handler) : m_owner(owner), m_handler(handler) {}
    void OnViewClosed(CView* view) override { (m_owner->*m_handler)(view); }

private:
    T* m_owner;
    Handler m_handler;
};

class ViewClosedCallbacks
{
public:
    static void Register(ViewClosedCB* callback);
    // Safe from inside a notification: a removed callback is not called again.
    static void Unregister(ViewClosedCB* callback);
    static bool IsRegistered(const ViewClosedCB* callback);
    static void NotifyViewClosed(CView* view);

    // The window layer says which document a view shows; without it views have none.
    using DocumentOfView = std::function<IKernoDoc*(CView*)>;
    static void SetDocumentOfView(DocumentOfView resolver);
    static IKernoDoc* GetDocumentOfView(CView* view);
};
