#pragma once
// Values derived from files (a file's encoding, a string table's compiled form, an
// extension's title...) kept across runs in one file of the user folder, keyed by the
// file's path and a name and stamped with the file's modification time. A value is served
// only while the file is no newer than the stamp. Any change to the installed extensions
// (.lxi files) drops the whole cache.

#include "mfc/CString.h"

bool LookupFileInfoCache(const CString& path, const FILETIME& fileTime, const CString& name, CString& value);
void StoreFileInfoCache(const CString& path, const FILETIME& fileTime, const CString& name,
                        const CString& value, int length = -1);
bool GetFileInfoCacheTime(const CString& path, const CString& name, FILETIME& fileTime);
void LoadFileInfoCache();
// At exit: writes (or refreshes) the file, frees the cache and removes caches of other
// installations that went unused for 30 days.
void SaveFileInfoCache(bool save);
// The cache file of this installation: "WinFileCache-XXXXXXXX.dat" in the user folder.
CString GetFileInfoCachePath();
