#include "runmodel/ValidRunPtr.h"

namespace
{
bool g_teardown = false;
}

void SetRunTeardown(bool on)
{
    g_teardown = on;
}

bool IsRunTeardown()
{
    return g_teardown;
}
