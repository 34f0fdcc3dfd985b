#pragma once
// The Windows special folders, mapped onto the XDG folders of the desktop in this one place:
//
//   roaming application data (CSIDL_APPDATA)          $XDG_DATA_HOME, else ~/.local/share
//   local application data (CSIDL_LOCAL_APPDATA)      $XDG_STATE_HOME, else ~/.local/state
//   all users' application data (CSIDL_COMMON_APPDATA) the first of $XDG_DATA_DIRS, else /usr/local/share
//   all users' desktop (CSIDL_COMMON_DESKTOPDIRECTORY) that folder + "/Desktop"
//   documents, desktop, templates                     XDG_DOCUMENTS_DIR, XDG_DESKTOP_DIR, XDG_TEMPLATES_DIR
//                                                     of user-dirs.dirs, else ~/Documents, ~/Desktop,
//                                                     ~/Templates
//   fonts (CSIDL_FONTS)                               $XDG_DATA_HOME/fonts
//   profile (CSIDL_PROFILE)                           $HOME
//   program files and common files (also x86)         the installation's lib folder: <prefix>/lib, the
//                                                     prefix being the parent of the program's folder
//   temporary internet files (CSIDL_INTERNET_CACHE)   $XDG_CACHE_HOME, else ~/.cache
//
// Paths are POSIX paths. Shell-only places (the computer, the network) have no path and fail.

#include "win/WinTypes.h"

#include <string>

enum class KnownFolder
{
    RoamingAppData,
    LocalAppData,
    CommonAppData,
    CommonDesktop,
    Documents,
    Desktop,
    Templates,
    Fonts,
    Profile,
    ProgramFiles,
    ProgramFilesCommon,
    InternetCache,
};

// The folder as a UTF-8 path without a trailing slash; empty when it cannot be determined.
std::string KnownFolderPath(KnownFolder folder);

#define CSIDL_DESKTOP 0x0000
#define CSIDL_PROGRAMS 0x0002
#define CSIDL_PERSONAL 0x0005
#define CSIDL_MYDOCUMENTS CSIDL_PERSONAL
#define CSIDL_DESKTOPDIRECTORY 0x0010
#define CSIDL_DRIVES 0x0011
#define CSIDL_NETWORK 0x0012
#define CSIDL_FONTS 0x0014
#define CSIDL_TEMPLATES 0x0015
#define CSIDL_COMMON_DESKTOPDIRECTORY 0x0019
#define CSIDL_APPDATA 0x001a
#define CSIDL_LOCAL_APPDATA 0x001c
#define CSIDL_INTERNET_CACHE 0x0020
#define CSIDL_COMMON_APPDATA 0x0023
#define CSIDL_PROFILE 0x0028
#define CSIDL_PROGRAM_FILES 0x0026
#define CSIDL_PROGRAM_FILESX86 0x002a
#define CSIDL_PROGRAM_FILES_COMMON 0x002b
#define CSIDL_PROGRAM_FILES_COMMONX86 0x002c
#define CSIDL_FLAG_CREATE 0x8000
#define CSIDL_FLAG_MASK 0xFF00

#define SHGFP_TYPE_CURRENT 0
#define SHGFP_TYPE_DEFAULT 1

#define KF_FLAG_DEFAULT 0x00000000
#define KF_FLAG_CREATE 0x00008000
#define KF_FLAG_DONT_VERIFY 0x00004000

using KNOWNFOLDERID = GUID;
using REFKNOWNFOLDERID = const KNOWNFOLDERID&;

extern const KNOWNFOLDERID FOLDERID_RoamingAppData;
extern const KNOWNFOLDERID FOLDERID_LocalAppData;
extern const KNOWNFOLDERID FOLDERID_ProgramData;
extern const KNOWNFOLDERID FOLDERID_PublicDesktop;
extern const KNOWNFOLDERID FOLDERID_Documents;
extern const KNOWNFOLDERID FOLDERID_Desktop;
extern const KNOWNFOLDERID FOLDERID_Templates;
extern const KNOWNFOLDERID FOLDERID_Fonts;
extern const KNOWNFOLDERID FOLDERID_Profile;
extern const KNOWNFOLDERID FOLDERID_ProgramFiles;
extern const KNOWNFOLDERID FOLDERID_ProgramFilesX86;
extern const KNOWNFOLDERID FOLDERID_ProgramFilesCommon;
extern const KNOWNFOLDERID FOLDERID_ProgramFilesCommonX86;
extern const KNOWNFOLDERID FOLDERID_InternetCache;

// S_OK with the path in a MAX_PATH buffer; E_FAIL for a folder without a path; E_INVALIDARG for an
// unknown CSIDL. CSIDL_FLAG_CREATE creates the folder when it is missing.
HRESULT SHGetFolderPathW(HWND hwnd, int csidl, HANDLE hToken, DWORD dwFlags, LPWSTR pszPath);
inline HRESULT SHGetFolderPath(HWND w, int c, HANDLE t, DWORD f, LPWSTR p)
{
    return SHGetFolderPathW(w, c, t, f, p);
}
BOOL SHGetSpecialFolderPathW(HWND hwnd, LPWSTR pszPath, int csidl, BOOL fCreate);
inline BOOL SHGetSpecialFolderPath(HWND w, LPWSTR p, int c, BOOL f)
{
    return SHGetSpecialFolderPathW(w, p, c, f);
}
// *ppszPath comes from CoTaskMemAlloc (GlobalMemory.h) and is released with CoTaskMemFree; it is
// null on failure.
HRESULT SHGetKnownFolderPath(REFKNOWNFOLDERID rfid, DWORD dwFlags, HANDLE hToken, PWSTR* ppszPath);
