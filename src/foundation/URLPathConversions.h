#pragma once
// Conversions between local paths and "file:" URLs, link resolution against a
// document's folder and its site root, and small path predicates.
//
// Local paths are POSIX paths; a file URL is "file:///" followed by the absolute
// path without its leading slash, with '#' written as "%23". Windows forms that
// arrive from stored files (C:\x, file:///C|/x, \\server\share) are still read:
// a drive path keeps its drive and uses forward slashes (C:/x <-> file:///C|/x).

#include "mfc/CString.h"

#include <functional>
#include <vector>

// The site services link resolution needs; the site subsystem installs them.
struct URLSiteServices
{
    // Root folder (local path) of the site that holds the folder URL, else of the
    // current site; empty when there is no site at all.
    std::function<CString(const CString& folderURL)> siteRootOfURL;
    // Web address under which the site that holds the local path is served; empty when none.
    std::function<CString(const CString& localPath)> httpAddressOfPath;
};
void SetURLSiteServices(URLSiteServices services);
// The web address of the site that holds the local path; empty when none.
CString GetSiteHTTPAddressOfPath(const CString& localPath);

// Results of ResolveURL / ResolveURLWithBases.
enum : unsigned
{
    kResolvedLocal = 0,
    kResolvedPassThrough = 1,
    kResolvedOtherScheme = 2,
    kResolvedAnchor = 3,
};

void FilePathToFileURL(LPCTSTR path, CString& out);
void URLToLocalPath(LPCTSTR url, CString& out);
void GetFolderAndSiteRootURLs(const CString& path, CString& folderURL, CString& siteRootURL);
unsigned ResolveURL(const CString& folderURL, const CString& siteRootURL, LPCTSTR link, CString& out);
unsigned ResolveURLWithBases(const CString& folderURL, const CString& siteRootURL, const CString& httpAddress,
                             LPCTSTR link, CString& out);
void LocalPathToServerPath(const CString& siteRootURL, const CString& httpAddress, const CString& localPath,
                           CString& out);
void ServerURLToLocalPath(const CString& siteRootURL, const CString& httpAddress, const CString& serverURL,
                          CString& out);
void RebaseLink(const CString& oldFolderURL, const CString& oldSiteRootURL, const CString& newDocFolderURL,
                const CString& newSiteRootURL, const CString& link, CString& out);
// Works on backslash or slash paths alike; the separator found first is kept.
bool CollapseDotSegments(CString& path);
void SplitURLFragment(const CString& link, CString& before, int& hasFragment, CString& after);
CString StripSiteRootFromAssetPath(const CString& siteRoot, const CString& path);
void AppendFolderWildcard(CString& url);
bool PathHasExtension(LPCTSTR path, LPCTSTR extension);
bool PathHasAnyExtension(LPCTSTR path, const std::vector<CString>& extensions);
