#pragma once
// The preference store: one instance of each preference group. The program reads the
// members directly and changes them only through the per-group setters, which copy a
// whole group, optionally save it, and tell the extension layer that a preference changed.
//
// Adding a group: a member here, its setter, and one row in each of the load and save
// tables of KernoPreferences.cpp.

#include "prefs/KREGeneral.h"
#include "prefs/KREHTMLPrefs.h"

class KernoPreferences
{
public:
    KernoPreferences() = default;

    void LoadAll(bool defaultsOnly, bool firstRun, bool skipPreviewBrowsers);
    void SaveAll(bool force);

    void SetGeneral(const KREGeneral& value, bool save);
    void SetHTMLPrefs(const KREHTMLPrefs& value, bool save);
    void SetShowTableHeaders(bool value, bool save);
    void LogUsageDataGroups(const UsageDataGroupSink& sink) const;

    KREGeneral m_general;
    KREHTMLPrefs m_htmlPrefs;

    int m_firstRun = 0;
    // "HTML Preferences"/"Double Byte NBSP": Japanese documents get U+3000 for a non-breaking space.
    int m_doubleByteNBSP = 0;
    // "HTML Preferences"/"Add XML Prologue for XHTML".
    int m_addXMLPrologueForXHTML = 0;
};

// The process's store.
KernoPreferences& GetPreferences();

// Tells the current document and every extension panel that a preference changed.
void BroadcastPreferenceSettingChanged();
