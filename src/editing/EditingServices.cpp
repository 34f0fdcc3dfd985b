#include "editing/EditingServices.h"

namespace
{
EditingServices g_defaultServices;
EditingServices* g_services = &g_defaultServices;
} // namespace

EditingServices& GetEditingServices()
{
    return *g_services;
}

void SetEditingServices(EditingServices* services)
{
    g_services = services ? services : &g_defaultServices;
}
