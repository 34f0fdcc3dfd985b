#include "prefs/KernoPreferenceEntry.h"

namespace
{
PreferenceStoreServices& services()
{
    static PreferenceStoreServices s;
    return s;
}
bool g_committing = false;
bool g_bidirectional = false;
} // namespace

void SetPreferenceStoreServices(PreferenceStoreServices s)
{
    services() = std::move(s);
}

const PreferenceStoreServices& GetPreferenceStoreServices()
{
    return services();
}

void SetPreferencesDialogCommitting(bool committing)
{
    g_committing = committing;
}

bool IsPreferencesDialogCommitting()
{
    return g_committing;
}

bool IsBidirectionalTextOn()
{
    return g_bidirectional;
}

void SetBidirectionalTextOn(bool on)
{
    g_bidirectional = on;
}

void KernoPreferenceEntry::LogSaveEvent(LPCTSTR eventText) const
{
    if (m_changed && g_committing && services().logUsageData)
        services().logUsageData(u"Edit Preferences", eventText);
}
