#pragma once
// The Configuration folders: the per-user copy (where changes are made), the
// all-users copy, the locale copy and the application's copy. A path in any of them
// reduces to a relative configuration path, which resolves to the copy that is read
// or written. The deleted-files list records shipped files that the user deleted.
//
// Folder paths end with '/'. Paths compare case-sensitively, as the file system does.

#include "mfc/CString.h"

struct ConfigurationFolderSettings
{
    CString userFolder;
    CString allUsersFolder;
    CString localeFolder;
    CString appFolder;
    bool userCopyInUse = true;
};

// Installs the folders (the application does so at start-up) and starts the deleted-files
// list and the all-users test afresh. Missing trailing slashes are added.
void SetConfigurationFolders(const ConfigurationFolderSettings& settings);
const ConfigurationFolderSettings& GetConfigurationFolders();
// The per-user folder for this platform: $XDG_DATA_HOME (else ~/.local/share)
// /zelvane/<version>/<locale>/Configuration/.
CString GetDefaultUserConfigurationFolder(const CString& version, const CString& locale);

// Modes of ResolveConfigPath.
enum ConfigResolveMode
{
    kConfigResolveWrite = 0,
    kConfigResolveRead = 1,
    kConfigResolveQuery = 2,
};

bool GetConfigRelativePath(const CString& path, CString& relative, bool includeUser);
bool ResolveConfigPath(const CString& path, CString& resolved, CString& relative, int mode,
                       bool& inConfiguration);
bool ResolveConfigPath(const CString& path, CString& resolved, int mode);
bool IsConfigurationPath(const CString& path);
bool IsInAppConfigurationFolder(const CString& path);
// The all-users folder is consulted only while it exists; once found missing it is skipped.
bool AllUsersFolderMayExist();

bool IsConfigPathDeleted(const CString& relative);
void RecordDeletedConfigPath(const CString& relative);
void UndeleteConfigPath(const CString& relative);
bool SaveDeletedConfigFiles();
bool LoadDeletedConfigFiles();
// While inactive no path counts as deleted (the single-instance step at start-up).
void SetDeletedConfigFilesActive(bool active);
