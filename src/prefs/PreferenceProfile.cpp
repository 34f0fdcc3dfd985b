#include "prefs/PreferenceProfile.h"

#include "win/Registry.h"

#include <cstdlib>
#include <vector>

namespace
{
std::unique_ptr<PreferenceProfile>& profileSlot()
{
    static std::unique_ptr<PreferenceProfile> profile;
    return profile;
}

PreferenceSyncNotes& syncNotes()
{
    static PreferenceSyncNotes notes;
    return notes;
}

const char16_t kDefaultSentinel[] = u"_DEFAULT_";
} // namespace

RegistryPreferenceProfile::RegistryPreferenceProfile(const CString& company, const CString& product)
    : m_company(company), m_product(product)
{}

void RegistryPreferenceProfile::SetRegistryKey(const CString& company, const CString& product)
{
    m_company = company;
    m_product = product;
}

CString RegistryPreferenceProfile::sectionKey(LPCTSTR section) const
{
    return CString(u"Software\\") + m_company + u"\\" + m_product + u"\\" + CString(section);
}

CString RegistryPreferenceProfile::GetProfileString(LPCTSTR section, LPCTSTR entry, LPCTSTR defaultValue)
{
    HKEY key = nullptr;
    if (RegOpenKeyExW(HKEY_CURRENT_USER, sectionKey(section).GetString(), 0, KEY_READ, &key) != ERROR_SUCCESS)
        return CString(defaultValue);
    DWORD type = 0, size = 0;
    CString result(defaultValue);
    if (RegQueryValueExW(key, entry, nullptr, &type, nullptr, &size) == ERROR_SUCCESS &&
        (type == REG_SZ || type == REG_EXPAND_SZ))
    {
        std::vector<BYTE> data(size + sizeof(char16_t));
        if (RegQueryValueExW(key, entry, nullptr, &type, data.data(), &size) == ERROR_SUCCESS)
        {
            const auto* text = reinterpret_cast<const char16_t*>(data.data());
            int length = static_cast<int>(size / sizeof(char16_t));
            while (length > 0 && text[length - 1] == 0)
                --length;
            result = CString(text, length);
        }
    }
    RegCloseKey(key);
    return result;
}

bool RegistryPreferenceProfile::WriteProfileString(LPCTSTR section, LPCTSTR entry, LPCTSTR value)
{
    HKEY key = nullptr;
    if (RegCreateKeyExW(HKEY_CURRENT_USER, sectionKey(section).GetString(), 0, nullptr, 0, KEY_WRITE, nullptr,
                        &key, nullptr) != ERROR_SUCCESS)
        return false;
    LSTATUS status;
    if (value)
    {
        const CString text(value);
        status = RegSetValueExW(key, entry, 0, REG_SZ, reinterpret_cast<const BYTE*>(text.GetString()),
                                static_cast<DWORD>((text.GetLength() + 1) * sizeof(char16_t)));
    }
    else
        status = RegDeleteValueW(key, entry);
    RegCloseKey(key);
    return status == ERROR_SUCCESS;
}

int RegistryPreferenceProfile::GetProfileInt(LPCTSTR section, LPCTSTR entry, int defaultValue)
{
    HKEY key = nullptr;
    if (RegOpenKeyExW(HKEY_CURRENT_USER, sectionKey(section).GetString(), 0, KEY_READ, &key) != ERROR_SUCCESS)
        return defaultValue;
    DWORD type = 0, value = 0, size = sizeof value;
    int result = defaultValue;
    if (RegQueryValueExW(key, entry, nullptr, &type, reinterpret_cast<BYTE*>(&value), &size) ==
            ERROR_SUCCESS &&
        type == REG_DWORD && size == sizeof value)
        result = static_cast<int>(value);
    RegCloseKey(key);
    return result;
}

bool RegistryPreferenceProfile::WriteProfileInt(LPCTSTR section, LPCTSTR entry, int value)
{
    HKEY key = nullptr;
    if (RegCreateKeyExW(HKEY_CURRENT_USER, sectionKey(section).GetString(), 0, nullptr, 0, KEY_WRITE, nullptr,
                        &key, nullptr) != ERROR_SUCCESS)
        return false;
    const DWORD data = static_cast<DWORD>(value);
    LSTATUS status =
        RegSetValueExW(key, entry, 0, REG_DWORD, reinterpret_cast<const BYTE*>(&data), sizeof data);
    RegCloseKey(key);
    return status == ERROR_SUCCESS;
}

PreferenceProfile& GetPreferenceProfile()
{
    auto& slot = profileSlot();
    if (!slot)
        slot = std::make_unique<RegistryPreferenceProfile>(CString(u"Ostrane"), CString(u"Zelvane"));
    return *slot;
}

void SetPreferenceProfile(std::unique_ptr<PreferenceProfile> profile)
{
    profileSlot() = std::move(profile);
}

void SetPreferenceSyncNotes(PreferenceSyncNotes notes)
{
    syncNotes() = std::move(notes);
}

bool GetProfileBool(LPCTSTR section, LPCTSTR entry, bool defaultValue)
{
    CString text = GetPreferenceProfile().GetProfileString(section, entry, defaultValue ? u"TRUE" : u"FALSE");
    return text.CompareNoCase(u"TRUE") == 0;
}

bool WriteProfileBool(LPCTSTR section, LPCTSTR entry, bool value)
{
    return GetPreferenceProfile().WriteProfileString(section, entry, value ? u"TRUE" : u"FALSE");
}

long GetProfileIntDefault(LPCTSTR section, LPCTSTR entry, long defaultValue)
{
    CString text = GetPreferenceProfile().GetProfileString(section, entry, kDefaultSentinel);
    if (text == kDefaultSentinel)
        return defaultValue;
    return std::strtol(text.ToUtf8().c_str(), nullptr, 10);
}

bool WriteProfileLong(LPCTSTR section, LPCTSTR entry, long value)
{
    CString text;
    text.Format(u"%ld", value);
    return GetPreferenceProfile().WriteProfileString(section, entry, text.GetString());
}

double GetProfileDouble(LPCTSTR section, LPCTSTR entry, double defaultValue)
{
    CString text = GetPreferenceProfile().GetProfileString(section, entry, kDefaultSentinel);
    if (text == kDefaultSentinel)
        return defaultValue;
    return std::strtod(text.ToUtf8().c_str(), nullptr);
}

bool WriteProfileDouble(LPCTSTR section, LPCTSTR entry, double value)
{
    CString text;
    text.Format(u"%1.3g", value);
    return GetPreferenceProfile().WriteProfileString(section, entry, text.GetString());
}

CString GetProfileStringLogged(LPCTSTR section, LPCTSTR entry, LPCTSTR defaultValue)
{
    CString value = GetPreferenceProfile().GetProfileString(section, entry, defaultValue);
    if (syncNotes().notePreferenceChanged)
        syncNotes().notePreferenceChanged(section, entry, value.GetString());
    return value;
}

bool WriteProfileStringLogged(LPCTSTR section, LPCTSTR entry, LPCTSTR value)
{
    if (syncNotes().notePreferenceChanged)
        syncNotes().notePreferenceChanged(section, entry, value);
    return GetPreferenceProfile().WriteProfileString(section, entry, value);
}

int GetProfileIntLogged(LPCTSTR section, LPCTSTR entry, int defaultValue)
{
    int value = GetPreferenceProfile().GetProfileInt(section, entry, defaultValue);
    if (syncNotes().noteIntPreferenceChanged)
        syncNotes().noteIntPreferenceChanged(section, entry, value);
    return value;
}

bool WriteProfileIntLogged(LPCTSTR section, LPCTSTR entry, int value)
{
    if (syncNotes().noteIntPreferenceChanged)
        syncNotes().noteIntPreferenceChanged(section, entry, value);
    return GetPreferenceProfile().WriteProfileInt(section, entry, value);
}

int GetProfileAutoManual(LPCTSTR section, LPCTSTR entry, int defaultValue)
{
    CString text = GetPreferenceProfile().GetProfileString(section, entry, u"");
    if (text.IsEmpty())
        return defaultValue;
    text.Trim();
    if (text.CompareNoCase(u"automatic") == 0)
        return 0;
    if (text.CompareNoCase(u"manual") == 0)
        return 1;
    return 2;
}
