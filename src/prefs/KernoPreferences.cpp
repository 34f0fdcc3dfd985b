#include "prefs/KernoPreferences.h"

#include "foundation/CodePageConversion.h"
#include "prefs/PreferenceProfile.h"

#include <functional>

namespace
{
using LoadStep = std::function<void(KernoPreferences&, bool defaultsOnly, bool skipPreviewBrowsers)>;
using SaveStep = std::function<void(KernoPreferences&, bool force)>;

const char16_t kHTML[] = u"HTML Preferences";
bool g_textServicesStartedForBidi = false;

// Groups load in this order; the store's own flags come between the first and second halves.
const std::vector<LoadStep>& firstLoadSteps()
{
    static const std::vector<LoadStep> steps = {
        [](KernoPreferences& p, bool d, bool) { p.m_general.Load(d); },
    };
    return steps;
}

const std::vector<LoadStep>& laterLoadSteps()
{
    static const std::vector<LoadStep> steps = {
        [](KernoPreferences& p, bool d, bool) { p.m_htmlPrefs.Load(d); },
    };
    return steps;
}

const std::vector<SaveStep>& saveSteps()
{
    static const std::vector<SaveStep> steps = {
        [](KernoPreferences& p, bool force) { p.m_general.Save(force); },
        [](KernoPreferences& p, bool force) { p.m_htmlPrefs.Save(force); },
    };
    return steps;
}

void notifyChange()
{
    const auto& services = GetPreferenceStoreServices();
    if (services.notifyCurrentDocument)
        services.notifyCurrentDocument();
}
} // namespace

KernoPreferences& GetPreferences()
{
    static KernoPreferences store;
    return store;
}

void KernoPreferences::LoadAll(bool defaultsOnly, bool firstRun, bool skipPreviewBrowsers)
{
    for (const auto& step : firstLoadSteps())
        step(*this, defaultsOnly, skipPreviewBrowsers);
    if (firstRun)
    {
        const auto& services = GetPreferenceStoreServices();
        const CString language = services.productLanguageCode ? services.productLanguageCode() : CString();
        const bool bidi = language.CompareNoCase(u"en_AE") == 0 || language.CompareNoCase(u"en_IL") == 0;
        m_general.m_bidirectionalLocale = bidi ? 1 : 0;
        SetBidirectionalTextOn(bidi);
    }
    if (IsBidirectionalTextOn() && !g_textServicesStartedForBidi)
    {
        g_textServicesStartedForBidi = true;
        StartTextServices();
    }
    m_doubleByteNBSP = GetProfileBool(kHTML, u"Double Byte NBSP", false) ? 1 : 0;
    m_addXMLPrologueForXHTML = GetProfileBool(kHTML, u"Add XML Prologue for XHTML", false) ? 1 : 0;
    for (const auto& step : laterLoadSteps())
        step(*this, defaultsOnly, skipPreviewBrowsers);
}

void KernoPreferences::SaveAll(bool force)
{
    for (const auto& step : saveSteps())
        step(*this, force);
}

void KernoPreferences::SetGeneral(const KREGeneral& value, bool save)
{
    m_general.Assign(value);
    if (save)
        m_general.Save(true);
    notifyChange();
}

void KernoPreferences::SetHTMLPrefs(const KREHTMLPrefs& value, bool save)
{
    m_htmlPrefs.Assign(value);
    if (save)
        m_htmlPrefs.Save(true);
}

void KernoPreferences::SetShowTableHeaders(bool value, bool save)
{
    const int v = value ? 1 : 0;
    if (m_general.m_showTableHeaders != v)
    {
        m_general.m_showTableHeaders = v;
        m_general.m_changed = 1;
    }
    if (save)
        m_general.Save(true);
    notifyChange();
}

void KernoPreferences::LogUsageDataGroups(const UsageDataGroupSink& sink) const
{
    m_general.LogUsageDataGroup(sink);
}

void BroadcastPreferenceSettingChanged()
{
    const auto& services = GetPreferenceStoreServices();
    if (services.notifyCurrentDocument)
        services.notifyCurrentDocument();
    if (services.notifyExtensionPanels)
        services.notifyExtensionPanels();
}
