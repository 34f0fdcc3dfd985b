#pragma once
// Base of every preference group (KRE...): a small value class holding the values of one
// or a few profile sections, with defaults, load, save and a change-noticing copy.

#include "mfc/CString.h"

#include <cmath>
#include <functional>

class KernoPreferenceEntry
{
public:
    KernoPreferenceEntry() = default;
    KernoPreferenceEntry(const KernoPreferenceEntry&) = default;
    KernoPreferenceEntry& operator=(const KernoPreferenceEntry&) = default;
    virtual ~KernoPreferenceEntry() = default;

    int m_changed = 1;

protected:
    // Copies one value and raises the changed flag when it differs.
    template <typename T> void AssignValue(T& mine, const T& theirs)
    {
        if (!(mine == theirs))
        {
            mine = theirs;
            m_changed = 1;
        }
    }
    void AssignValue(float& mine, const float& theirs)
    {
        if (std::isnan(mine) || std::isnan(theirs) || mine != theirs)
        {
            mine = theirs;
            m_changed = 1;
        }
    }
    // Logs the group's "Edit Preferences" event while the Preferences dialog commits.
    void LogSaveEvent(LPCTSTR eventText) const;
};

// Services of other subsystems the store reports to; each may stay unset.
struct PreferenceStoreServices
{
    // Usage event (feature, event text); the usage layer queues it while its logger is closed.
    std::function<void(LPCTSTR feature, LPCTSTR eventText)> logUsageData;
    // DOM event 17 (ZVPreferenceSettingChanged) to the script host's current document.
    std::function<void()> notifyCurrentDocument;
    // The same to the documents of the extension panels.
    std::function<void()> notifyExtensionPanels;
    // The application's start-page switch, written with the general group.
    std::function<bool()> showStartPage;
    // The application's product language code ("en_US").
    std::function<CString()> productLanguageCode;
    // The user's documents folder.
    std::function<CString()> documentsFolder;
};
void SetPreferenceStoreServices(PreferenceStoreServices services);
const PreferenceStoreServices& GetPreferenceStoreServices();

// Raised by the Preferences dialog around its commit.
void SetPreferencesDialogCommitting(bool committing);
bool IsPreferencesDialogCommitting();

// Whether right-to-left text support is on for this process.
bool IsBidirectionalTextOn();
void SetBidirectionalTextOn(bool on);
