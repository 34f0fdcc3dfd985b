#include "document/ViewClosedCB.h"

#include <algorithm>

namespace
{
struct Registry
{
    std::vector<ViewClosedCB*> callbacks;
    ViewClosedCallbacks::DocumentOfView documentOfView;
};

Registry& registry()
{
    static Registry r;
    return r;
}
} // namespace

void ViewClosedCallbacks::Register(ViewClosedCB* callback)
{
    auto& list = registry().callbacks;
    if (callback && std::find(list.begin(), list.end(), callback) == list.end())
        list.push_back(callback);
}

void ViewClosedCallbacks::Unregister(ViewClosedCB* callback)
{
    auto& list = registry().callbacks;
    list.erase(std::remove(list.begin(), list.end(), callback), list.end());
}

bool ViewClosedCallbacks::IsRegistered(const ViewClosedCB* callback)
{
    const auto& list = registry().callbacks;
    return std::find(list.begin(), list.end(), callback) != list.end();
}

void ViewClosedCallbacks::NotifyViewClosed(CView* view)
{
    // A callback may delete itself or others while it runs: walk a snapshot and skip
    // whatever has left the list meanwhile.
    const std::vector<ViewClosedCB*> snapshot = registry().callbacks;
    for (ViewClosedCB* callback : snapshot)
    {
        if (IsRegistered(callback))
            callback->OnViewClosed(view);
    }
}

void ViewClosedCallbacks::SetDocumentOfView(DocumentOfView resolver)
{
    registry().documentOfView = std::move(resolver);
}

IKernoDoc* ViewClosedCallbacks::GetDocumentOfView(CView* view)
{
    const auto& resolver = registry().documentOfView;
    return resolver && view ? resolver(view) : nullptr;
}
