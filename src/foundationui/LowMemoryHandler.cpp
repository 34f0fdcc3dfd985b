#include "foundationui/LowMemoryHandler.h"

namespace
{
bool g_showing = false;

LowMemoryHandler::ShowWarning& showWarning()
{
    static LowMemoryHandler::ShowWarning show;
    return show;
}
} // namespace

LowMemoryHandler::Idler::Idler()
    : IdleHandler(u"LowMemoryHandler", kIdlePrioritySuspended, 2000, 30000, false, true)
{}

int LowMemoryHandler::Idler::OnIdle()
{
    if (g_showing)
        return 1;
    g_showing = true;
    if (const ShowWarning& show = showWarning())
        show(Warning{});
    g_showing = false;
    SetPriority(kIdlePrioritySuspended);
    return 0;
}

void LowMemoryHandler::SetShowWarning(ShowWarning show)
{
    showWarning() = std::move(show);
}

LowMemoryHandler::Idler& LowMemoryHandler::GetIdler()
{
    static Idler idler;
    return idler;
}

bool LowMemoryHandler::IsShowing()
{
    return g_showing;
}
