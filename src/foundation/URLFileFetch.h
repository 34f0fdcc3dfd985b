#pragma once
// Fetches a web or FTP URL into a private cache file that stays until its lock is released.

#include "mfc/CString.h"

// Only http, https, ftp and ftps URLs are fetched (redirects included); the cache file lies
// in a fresh folder readable by this user only. On success `path` names the file and
// `cacheLock` (when given) owns it; on failure nothing is left behind.
bool FetchURLToCacheFile(const CString& url, CString& path, void** cacheLock, bool reload);
// Deletes the cache file and its folder.
void ReleaseURLCacheFile(void* cacheLock);
