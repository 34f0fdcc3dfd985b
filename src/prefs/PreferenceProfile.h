#pragma once
// The profile the preferences live in: sections of named values under the product's
// key of the current user's registry hive ("Software\<company>\<product>\<section>"),
// and the value forms every preference group reads and writes with.

#include "mfc/CString.h"

#include <functional>
#include <memory>

class PreferenceProfile
{
public:
    virtual ~PreferenceProfile() = default;
    // A missing value, or one stored with another type, gives the default.
    virtual CString GetProfileString(LPCTSTR section, LPCTSTR entry, LPCTSTR defaultValue) = 0;
    virtual bool WriteProfileString(LPCTSTR section, LPCTSTR entry, LPCTSTR value) = 0;
    virtual int GetProfileInt(LPCTSTR section, LPCTSTR entry, int defaultValue) = 0;
    virtual bool WriteProfileInt(LPCTSTR section, LPCTSTR entry, int value) = 0;
};

// The profile in the registry of platform/win.
class RegistryPreferenceProfile : public PreferenceProfile
{
public:
    RegistryPreferenceProfile(const CString& company, const CString& product);
    void SetRegistryKey(const CString& company, const CString& product);
    CString GetProfileString(LPCTSTR section, LPCTSTR entry, LPCTSTR defaultValue) override;
    bool WriteProfileString(LPCTSTR section, LPCTSTR entry, LPCTSTR value) override;
    int GetProfileInt(LPCTSTR section, LPCTSTR entry, int defaultValue) override;
    bool WriteProfileInt(LPCTSTR section, LPCTSTR entry, int value) override;

private:
    CString sectionKey(LPCTSTR section) const;
    CString m_company;
    CString m_product;
};

// The profile the store uses; the application installs it at start-up. Until then a
// registry profile under "Ostrane"/"Zelvane" is used.
PreferenceProfile& GetPreferenceProfile();
void SetPreferenceProfile(std::unique_ptr<PreferenceProfile> profile);

// The settings-sync manager's notes of synced values; the cloud layer installs them.
struct PreferenceSyncNotes
{
    std::function<void(LPCTSTR section, LPCTSTR entry, LPCTSTR value)> notePreferenceChanged;
    std::function<void(LPCTSTR section, LPCTSTR entry, int value)> noteIntPreferenceChanged;
};
void SetPreferenceSyncNotes(PreferenceSyncNotes notes);

// Value forms.
bool GetProfileBool(LPCTSTR section, LPCTSTR entry, bool defaultValue);
bool WriteProfileBool(LPCTSTR section, LPCTSTR entry, bool value);
long GetProfileIntDefault(LPCTSTR section, LPCTSTR entry, long defaultValue);
bool WriteProfileLong(LPCTSTR section, LPCTSTR entry, long value);
double GetProfileDouble(LPCTSTR section, LPCTSTR entry, double defaultValue);
bool WriteProfileDouble(LPCTSTR section, LPCTSTR entry, double value);
CString GetProfileStringLogged(LPCTSTR section, LPCTSTR entry, LPCTSTR defaultValue);
bool WriteProfileStringLogged(LPCTSTR section, LPCTSTR entry, LPCTSTR value);
int GetProfileIntLogged(LPCTSTR section, LPCTSTR entry, int defaultValue);
bool WriteProfileIntLogged(LPCTSTR section, LPCTSTR entry, int value);
// 0 "automatic", 1 "manual", 2 any other text; an empty text gives the default.
int GetProfileAutoManual(LPCTSTR section, LPCTSTR entry, int defaultValue);
