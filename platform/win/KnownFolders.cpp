#include "win/KnownFolders.h"

#include "win/CodePages.h"
#include "win/GlobalMemory.h"
#include "win/WinError.h"

#include <cerrno>
#include <cstdlib>
#include <cstring>
#include <fstream>
#include <pwd.h>
#include <sys/stat.h>
#include <unistd.h>

const KNOWNFOLDERID FOLDERID_RoamingAppData = {
    0x3EB685DB, 0x65F9, 0x4CF6, {0xA0, 0x3A, 0xE3, 0xEF, 0x65, 0x72, 0x9F, 0x3D}};
const KNOWNFOLDERID FOLDERID_LocalAppData = {
    0xF1B32785, 0x6FBA, 0x4FCF, {0x9D, 0x55, 0x7B, 0x8E, 0x7F, 0x15, 0x70, 0x91}};
const KNOWNFOLDERID FOLDERID_ProgramData = {
    0x62AB5D82, 0xFDC1, 0x4DC3, {0xA9, 0xDD, 0x07, 0x0D, 0x1D, 0x49, 0x5D, 0x97}};
const KNOWNFOLDERID FOLDERID_PublicDesktop = {
    0xC4AA340D, 0xF20F, 0x4863, {0xAF, 0xEF, 0xF8, 0x7E, 0xF2, 0xE6, 0xBA, 0x25}};
const KNOWNFOLDERID FOLDERID_Documents = {
    0xFDD39AD0, 0x238F, 0x46AF, {0xAD, 0xB4, 0x6C, 0x85, 0x48, 0x03, 0x69, 0xC7}};
const KNOWNFOLDERID FOLDERID_Desktop = {
    0xB4BFCC3A, 0xDB2C, 0x424C, {0xB0, 0x29, 0x7F, 0xE9, 0x9A, 0x87, 0xC6, 0x41}};
const KNOWNFOLDERID FOLDERID_Templates = {
    0xA63293E8, 0x664E, 0x48DB, {0xA0, 0x79, 0xDF, 0x75, 0x9E, 0x05, 0x09, 0xF7}};
const KNOWNFOLDERID FOLDERID_Fonts = {
    0xFD228CB7, 0xAE11, 0x4AE3, {0x86, 0x4C, 0x16, 0xF3, 0x91, 0x0A, 0xB8, 0xFE}};
const KNOWNFOLDERID FOLDERID_Profile = {
    0x5E6C858F, 0x0E22, 0x4760, {0x9A, 0xFE, 0xEA, 0x33, 0x17, 0xB6, 0x71, 0x73}};
const KNOWNFOLDERID FOLDERID_ProgramFiles = {
    0x905E63B6, 0xC1BF, 0x494E, {0xB2, 0x9C, 0x65, 0xB7, 0x32, 0xD3, 0xD2, 0x1A}};
const KNOWNFOLDERID FOLDERID_ProgramFilesX86 = {
    0x7C5A40EF, 0xA0FB, 0x4BFC, {0x87, 0x4A, 0xC0, 0xF2, 0xE0, 0xB9, 0xFA, 0x8E}};
const KNOWNFOLDERID FOLDERID_ProgramFilesCommon = {
    0xF7F1ED05, 0x9F6D, 0x47A2, {0xAA, 0xAE, 0x29, 0xD3, 0x17, 0xC6, 0xF0, 0x66}};
const KNOWNFOLDERID FOLDERID_ProgramFilesCommonX86 = {
    0xDE974D24, 0xD9C6, 0x4D3E, {0xBF, 0x91, 0xF4, 0x45, 0x51, 0x20, 0xB9, 0x17}};
const KNOWNFOLDERID FOLDERID_InternetCache = {
    0x352481E8, 0x33BE, 0x4251, {0xBA, 0x85, 0x60, 0x07, 0xCA, 0xED, 0xCF, 0x9D}};

namespace
{
bool sameGuid(const GUID& a, const GUID& b)
{
    return a.Data1 == b.Data1 && a.Data2 == b.Data2 && a.Data3 == b.Data3 &&
           std::memcmp(a.Data4, b.Data4, sizeof a.Data4) == 0;
}

// An XDG variable counts only when it holds an absolute path.
std::string absoluteEnv(const char* name)
{
    const char* value = std::getenv(name);
    return value && value[0] == '/' ? std::string(value) : std::string();
}

std::string trimmed(std::string path)
{
    while (path.size() > 1 && path.back() == '/')
        path.pop_back();
    return path;
}

std::string home()
{
    std::string path = absoluteEnv("HOME");
    if (path.empty())
        if (const passwd* pw = ::getpwuid(::getuid()); pw && pw->pw_dir)
            path = pw->pw_dir;
    return trimmed(path);
}

std::string xdgHome(const char* variable, const char* fallback)
{
    std::string path = absoluteEnv(variable);
    if (path.empty() && !home().empty())
        path = home() + fallback;
    return trimmed(path);
}

// XDG_DOCUMENTS_DIR="$HOME/Documents" and the like from user-dirs.dirs.
std::string userDir(const char* key, const char* fallback)
{
    std::ifstream in(xdgHome("XDG_CONFIG_HOME", "/.config") + "/user-dirs.dirs");
    const std::string prefix = std::string(key) + "=\"";
    for (std::string line; std::getline(in, line);)
    {
        if (line.rfind(prefix, 0) != 0 || line.size() < prefix.size() + 1 || line.back() != '"')
            continue;
        std::string value = line.substr(prefix.size(), line.size() - prefix.size() - 1);
        if (value.rfind("$HOME", 0) == 0)
            value = home() + value.substr(5);
        if (!value.empty() && value[0] == '/')
            return trimmed(value);
    }
    return home().empty() ? std::string() : home() + fallback;
}

std::string commonDataFolder()
{
    const char* dirs = std::getenv("XDG_DATA_DIRS");
    if (dirs && dirs[0] == '/')
    {
        std::string first(dirs);
        first = first.substr(0, first.find(':'));
        return trimmed(first);
    }
    return "/usr/local/share";
}

std::string installationLibFolder()
{
    char exe[4096];
    const ssize_t n = ::readlink("/proc/self/exe", exe, sizeof exe - 1);
    if (n <= 0)
        return {};
    std::string path(exe, static_cast<std::size_t>(n));
    for (int up = 0; up < 2; ++up)
    {
        const std::size_t slash = path.rfind('/');
        path = slash == std::string::npos || slash == 0 ? std::string() : path.substr(0, slash);
    }
    return path + "/lib";
}

bool mkdirs(const std::string& path)
{
    for (std::size_t pos = 1; pos != std::string::npos;)
    {
        pos = path.find('/', pos + 1);
        const std::string partial = path.substr(0, pos);
        if (::mkdir(partial.c_str(), 0700) != 0 && errno != EEXIST)
            return false;
    }
    return true;
}

struct CsidlRow
{
    int csidl;
    bool hasPath;
    KnownFolder folder;
};
constexpr CsidlRow kCsidls[] = {
    {CSIDL_DESKTOP, true, KnownFolder::Desktop},
    {CSIDL_DESKTOPDIRECTORY, true, KnownFolder::Desktop},
    {CSIDL_PERSONAL, true, KnownFolder::Documents},
    {CSIDL_TEMPLATES, true, KnownFolder::Templates},
    {CSIDL_FONTS, true, KnownFolder::Fonts},
    {CSIDL_APPDATA, true, KnownFolder::RoamingAppData},
    {CSIDL_LOCAL_APPDATA, true, KnownFolder::LocalAppData},
    {CSIDL_COMMON_APPDATA, true, KnownFolder::CommonAppData},
    {CSIDL_COMMON_DESKTOPDIRECTORY, true, KnownFolder::CommonDesktop},
    {CSIDL_PROFILE, true, KnownFolder::Profile},
    {CSIDL_PROGRAM_FILES, true, KnownFolder::ProgramFiles},
    {CSIDL_PROGRAM_FILESX86, true, KnownFolder::ProgramFiles},
    {CSIDL_PROGRAM_FILES_COMMON, true, KnownFolder::ProgramFilesCommon},
    {CSIDL_PROGRAM_FILES_COMMONX86, true, KnownFolder::ProgramFilesCommon},
    {CSIDL_INTERNET_CACHE, true, KnownFolder::InternetCache},
    {CSIDL_DRIVES, false, KnownFolder::Profile},
    {CSIDL_NETWORK, false, KnownFolder::Profile},
    {CSIDL_PROGRAMS, false, KnownFolder::Profile},
};

struct KnownFolderRow
{
    const KNOWNFOLDERID* id;
    KnownFolder folder;
};
const KnownFolderRow kKnownFolderIds[] = {
    {&FOLDERID_RoamingAppData, KnownFolder::RoamingAppData},
    {&FOLDERID_LocalAppData, KnownFolder::LocalAppData},
    {&FOLDERID_ProgramData, KnownFolder::CommonAppData},
    {&FOLDERID_PublicDesktop, KnownFolder::CommonDesktop},
    {&FOLDERID_Documents, KnownFolder::Documents},
    {&FOLDERID_Desktop, KnownFolder::Desktop},
    {&FOLDERID_Templates, KnownFolder::Templates},
    {&FOLDERID_Fonts, KnownFolder::Fonts},
    {&FOLDERID_Profile, KnownFolder::Profile},
    {&FOLDERID_ProgramFiles, KnownFolder::ProgramFiles},
    {&FOLDERID_ProgramFilesX86, KnownFolder::ProgramFiles},
    {&FOLDERID_ProgramFilesCommon, KnownFolder::ProgramFilesCommon},
    {&FOLDERID_ProgramFilesCommonX86, KnownFolder::ProgramFilesCommon},
    {&FOLDERID_InternetCache, KnownFolder::InternetCache},
};

std::u16string toUtf16(const std::string& path)
{
    return CodePageService::instance().decode(CP_UTF8, path).text;
}

// The path of a folder, created when asked; empty on failure.
std::string resolvedPath(KnownFolder folder, bool create)
{
    std::string path = KnownFolderPath(folder);
    if (path.empty() || (create && !mkdirs(path)))
        return {};
    return path;
}
} // namespace

std::string KnownFolderPath(KnownFolder folder)
{
    switch (folder)
    {
    case KnownFolder::RoamingAppData:
        return xdgHome("XDG_DATA_HOME", "/.local/share");
    case KnownFolder::LocalAppData:
        return xdgHome("XDG_STATE_HOME", "/.local/state");
    case KnownFolder::CommonAppData:
        return commonDataFolder();
    case KnownFolder::CommonDesktop:
        return commonDataFolder() + "/Desktop";
    case KnownFolder::Documents:
        return userDir("XDG_DOCUMENTS_DIR", "/Documents");
    case KnownFolder::Desktop:
        return userDir("XDG_DESKTOP_DIR", "/Desktop");
    case KnownFolder::Templates:
        return userDir("XDG_TEMPLATES_DIR", "/Templates");
    case KnownFolder::Fonts: {
        const std::string data = xdgHome("XDG_DATA_HOME", "/.local/share");
        return data.empty() ? data : data + "/fonts";
    }
    case KnownFolder::Profile:
        return home();
    case KnownFolder::ProgramFiles:
    case KnownFolder::ProgramFilesCommon:
        return installationLibFolder();
    case KnownFolder::InternetCache:
        return xdgHome("XDG_CACHE_HOME", "/.cache");
    }
    return {};
}

HRESULT SHGetFolderPathW(HWND hwnd, int csidl, HANDLE hToken, DWORD dwFlags, LPWSTR pszPath)
{
    if (!pszPath)
        return E_INVALIDARG;
    pszPath[0] = 0;
    const int id = csidl & ~CSIDL_FLAG_MASK;
    for (const CsidlRow& row : kCsidls)
    {
        if (row.csidl != id)
            continue;
        if (!row.hasPath)
            return E_FAIL;
        const std::string path = resolvedPath(row.folder, (csidl & CSIDL_FLAG_CREATE) != 0);
        if (path.empty())
            return E_FAIL;
        const std::u16string wide = toUtf16(path);
        if (wide.size() >= MAX_PATH)
            return HRESULT_FROM_WIN32(ERROR_INSUFFICIENT_BUFFER);
        std::memcpy(pszPath, wide.c_str(), (wide.size() + 1) * sizeof(char16_t));
        return S_OK;
    }
    return E_INVALIDARG;
}

BOOL SHGetSpecialFolderPathW(HWND hwnd, LPWSTR pszPath, int csidl, BOOL fCreate)
{
    return SHGetFolderPathW(hwnd, csidl | (fCreate ? CSIDL_FLAG_CREATE : 0), nullptr, SHGFP_TYPE_CURRENT,
                            pszPath) == S_OK;
}

HRESULT SHGetKnownFolderPath(REFKNOWNFOLDERID rfid, DWORD dwFlags, HANDLE hToken, PWSTR* ppszPath)
{
    if (!ppszPath)
        return E_INVALIDARG;
    *ppszPath = nullptr;
    for (const KnownFolderRow& row : kKnownFolderIds)
    {
        if (!sameGuid(*row.id, rfid))
            continue;
        const std::string path = resolvedPath(row.folder, (dwFlags & KF_FLAG_CREATE) != 0);
        if (path.empty())
            return E_FAIL;
        const std::u16string wide = toUtf16(path);
        auto* out = static_cast<PWSTR>(CoTaskMemAlloc((wide.size() + 1) * sizeof(char16_t)));
        if (!out)
            return E_OUTOFMEMORY;
        std::memcpy(out, wide.c_str(), (wide.size() + 1) * sizeof(char16_t));
        *ppszPath = out;
        return S_OK;
    }
    return HRESULT_FROM_WIN32(ERROR_FILE_NOT_FOUND);
}
