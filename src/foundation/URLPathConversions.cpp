#include "foundation/URLPathConversions.h"

#include "foundation/SimpleURI.h"
#include "foundation/TextHelpers.h"
#include "foundation/U16Bridge.h"

#include <filesystem>
#include <string>
#include <string_view>
#include <system_error>
#include <vector>

using namespace zv;
using ustr = std::u16string;
using uview = std::u16string_view;

namespace
{
URLSiteServices& siteServices()
{
    static URLSiteServices services;
    return services;
}

// "C:" or "C|" at the start, followed by nothing or a separator.
bool isDriveForm(uview s)
{
    return s.size() >= 2 && IsAsciiAlpha(s[0]) && (s[1] == u':' || s[1] == u'|') &&
           (s.size() == 2 || s[2] == u'/' || s[2] == u'\\');
}

void stripOneTrailingSlash(ustr& s)
{
    if (!s.empty() && s.back() == u'/')
        s.pop_back();
}

// Drops the last segment of a URL; a drive (C| or C:) and the "file://" root survive.
void removeLastSegment(ustr& s)
{
    size_t keep = 0;
    if (s.size() >= 2)
    {
        size_t slash = s.find_last_of(u'/', s.size() - 2);
        if (slash != ustr::npos)
            keep = slash;
    }
    size_t colon = s.find_last_of(u":|");
    if (colon != ustr::npos && colon + 1 > keep)
        keep = colon + 1;
    if (StartsWithNoCase(s, "file://") && keep < 7)
        keep = 7;
    if (keep < s.size())
        s.erase(keep);
}

std::vector<ustr> splitSegments(uview s)
{
    std::vector<ustr> segs;
    size_t start = 0;
    for (;;)
    {
        size_t slash = s.find(u'/', start);
        if (slash == uview::npos)
        {
            segs.emplace_back(s.substr(start));
            break;
        }
        segs.emplace_back(s.substr(start, slash - start));
        start = slash + 1;
    }
    return segs;
}

bool hasScheme(uview link)
{
    size_t colon = link.find(u':');
    return colon != uview::npos && colon > 0;
}

// Drops "." segments and doubled slashes of a relative link.
ustr normalizeRelativeLink(uview link)
{
    if (link == u"." || link == u"./")
        return ustr(link);
    ustr out;
    size_t i = 0;
    size_t scheme = link.find(u"://");
    if (scheme != uview::npos)
    {
        out.assign(link.substr(0, scheme + 3));
        i = scheme + 3;
    }
    const size_t start = i;
    while (i < link.size())
    {
        char16_t c = link[i];
        bool segStart = i == start || link[i - 1] == u'/';
        if (c == u'.' && segStart && (i + 1 == link.size() || link[i + 1] == u'/'))
        {
            i += (i + 1 < link.size()) ? 2 : 1;
            continue;
        }
        if (c == u'/' && i + 1 < link.size() && link[i + 1] == u'/')
        {
            ++i;
            continue;
        }
        out.push_back(c);
        ++i;
    }
    return out;
}

bool isTemplateExpression(uview link)
{
    size_t b = link.find_first_not_of(u" \t\r\n");
    size_t e = link.find_last_not_of(u" \t\r\n");
    return b != uview::npos && link[b] == u'{' && link[e] == u'}';
}

// The placeholder server stands in for a missing or unusable site address.
const char16_t kPlaceholderServer[] = u"http://zelvane-placeholder.invalid/";

SimpleURI serverURIFor(const ustr& httpAddress)
{
    SimpleURI uri = SimpleURI::Parse(httpAddress);
    if (!(EqualsNoCase(uri.scheme, u"http") || EqualsNoCase(uri.scheme, u"https")) || uri.authority.empty())
        uri = SimpleURI::Parse(kPlaceholderServer);
    if (uri.path.empty())
        uri.path = u"/";
    return uri;
}

ustr ensureTrailingSlash(ustr s)
{
    if (s.empty() || s.back() != u'/')
        s.push_back(u'/');
    return s;
}

ustr localPathOfURL(const ustr& url)
{
    CString out;
    URLToLocalPath(url.c_str(), out);
    ustr path = ToU16(out);
    for (auto& c : path)
        if (c == u'\\')
            c = u'/';
    return path;
}

ustr fileURLOf(const ustr& path)
{
    CString out;
    FilePathToFileURL(path.c_str(), out);
    return ToU16(out);
}

// Server path (decoded) of `target` relative to the folder of `base`, when target lies under it.
bool relativeUnder(const SimpleURI& target, const SimpleURI& base, ustr& relative)
{
    if (!EqualsNoCase(target.scheme, base.scheme) || !EqualsNoCase(target.authority, base.authority))
        return false;
    ustr baseDir = base.path.empty() ? ustr(u"/") : base.path.substr(0, base.path.rfind(u'/') + 1);
    ustr targetPath = target.path.empty() ? ustr(u"/") : target.path;
    if (targetPath.compare(0, baseDir.size(), baseDir) != 0)
        return false;
    relative = targetPath.substr(baseDir.size());
    return true;
}

// Relative path from folder `fromDir` (ends with '/') to `to`, both in the same form.
ustr relativePath(const ustr& fromDir, const ustr& to)
{
    std::vector<ustr> a = splitSegments(fromDir);
    std::vector<ustr> b = splitSegments(to);
    if (!a.empty())
        a.pop_back(); // the empty text after the final '/'
    size_t common = 0;
    while (common < a.size() && common + 1 < b.size() && a[common] == b[common])
        ++common;
    ustr rel;
    for (size_t i = common; i < a.size(); ++i)
        rel += u"../";
    for (size_t i = common; i < b.size(); ++i)
    {
        rel += b[i];
        if (i + 1 < b.size())
            rel += u'/';
    }
    return rel;
}

// The part of a file URL before the first '?' or '#' that is not the "%23" of a file name.
void splitQueryAndFragment(const ustr& url, ustr& path, ustr& tail)
{
    size_t q = url.find_first_of(u"?#");
    path = url.substr(0, q);
    tail = q == ustr::npos ? ustr() : url.substr(q);
}
} // namespace

void SetURLSiteServices(URLSiteServices services)
{
    siteServices() = std::move(services);
}

CString GetSiteHTTPAddressOfPath(const CString& localPath)
{
    return siteServices().httpAddressOfPath ? siteServices().httpAddressOfPath(localPath) : CString();
}

void FilePathToFileURL(LPCTSTR path, CString& out)
{
    ustr s = ToU16(path);
    if (s.empty())
    {
        out = CString();
        return;
    }
    if (StartsWithNoCase(s, "file://"))
    {
        out = ToCString(s);
        return;
    }
    ustr r;
    r.reserve(s.size() + 8);
    r = u"file:///";
    const bool drive = isDriveForm(s);
    // A POSIX path's leading slash is the third slash of "file:///".
    size_t i = (s[0] == u'/') ? 1 : 0;
    for (; i < s.size(); ++i)
    {
        char16_t c = s[i];
        if (c == u'#')
            r += u"%23";
        else if (c == u'\\')
            r += u'/';
        else if (c == u':' && drive && i == 1)
            r += u'|';
        else
            r += c;
    }
    out = ToCString(r);
}

void URLToLocalPath(LPCTSTR url, CString& out)
{
    ustr s = ToU16(url);
    size_t start = 0;
    bool rooted = false;
    if (StartsWithNoCase(s, "http://"))
        start = 7;
    else if (StartsWithNoCase(s, "file:///"))
        start = 8, rooted = true;
    else if (StartsWithNoCase(s, "file://localhost/"))
        start = 17, rooted = true;
    else if (StartsWithNoCase(s, "file:") && s.size() > 5 && s[5] != u'/')
        start = 5;
    ustr r;
    r.reserve(s.size() - start + 1);
    for (size_t i = start; i < s.size(); ++i)
    {
        if (s.compare(i, 3, u"%23") == 0)
        {
            r += u'#';
            i += 2;
        }
        else if (s[i] == u'\\')
            r += u'/';
        else
            r += s[i];
    }
    const bool drive = isDriveForm(r);
    if (drive)
        r[1] = u':';
    else if (rooted && (r.empty() || r[0] != u'/'))
        r.insert(r.begin(), u'/');
    out = ToCString(r);
}

void GetFolderAndSiteRootURLs(const CString& path, CString& folderURL, CString& siteRootURL)
{
    ustr url = fileURLOf(ToU16(path));
    size_t slash = url.rfind(u'/');
    if (slash != ustr::npos)
        url.erase(slash + 1);
    folderURL = ToCString(url);
    siteRootURL = CString();
    if (siteServices().siteRootOfURL)
    {
        ustr root = ToU16(siteServices().siteRootOfURL(folderURL));
        if (!root.empty())
            siteRootURL = ToCString(fileURLOf(root));
    }
}

unsigned ResolveURL(const CString& folderURL, const CString& siteRootURL, LPCTSTR link, CString& out)
{
    CString httpAddress;
    if (siteServices().httpAddressOfPath && !siteRootURL.IsEmpty())
    {
        CString rootPath;
        URLToLocalPath(siteRootURL.GetString(), rootPath);
        httpAddress = siteServices().httpAddressOfPath(rootPath);
    }
    return ResolveURLWithBases(folderURL, siteRootURL, httpAddress, link, out);
}

unsigned ResolveURLWithBases(const CString& folderURLText, const CString& siteRootURLText,
                             const CString& httpAddressText, LPCTSTR linkText, CString& out)
{
    const ustr folderURL = ToU16(folderURLText);
    const ustr siteRootURL = ToU16(siteRootURLText);
    const ustr httpAddress = ToU16(httpAddressText);
    const ustr link = ToU16(linkText);

    if (link.empty())
    {
        ustr r = folderURL;
        stripOneTrailingSlash(r);
        out = ToCString(r);
        return kResolvedPassThrough;
    }
    if (isTemplateExpression(link))
    {
        out = ToCString(link);
        return kResolvedPassThrough;
    }
    if (link[0] == u'#')
    {
        out = ToCString(link);
        return kResolvedAnchor;
    }
    if (link.size() >= 2 && link[0] == u'\\' && link[1] == u'\\')
    {
        out = ToCString(link);
        return kResolvedLocal;
    }
    if (hasScheme(link))
    {
        ustr r = link;
        stripOneTrailingSlash(r);
        out = ToCString(r);
        return StartsWithNoCase(link, "file:") ? kResolvedLocal : kResolvedOtherScheme;
    }

    const ustr norm = normalizeRelativeLink(link);
    std::vector<ustr> segs = splitSegments(norm);

    if (segs[0].empty())
    {
        // Site-root relative.
        if (siteRootURL.empty() || siteRootURL == u"ftp:///")
        {
            out = ToCString(link);
            return kResolvedPassThrough;
        }
        if (httpAddress.empty())
        {
            ustr r = siteRootURL;
            stripOneTrailingSlash(r);
            r += norm;
            stripOneTrailingSlash(r);
            out = ToCString(r);
            return kResolvedLocal;
        }
        SimpleURI server = serverURIFor(httpAddress);
        ustr mapped = ToU16(ResolveTemplateOrLibraryPath(siteRootURLText, ToCString(link)));
        SimpleURI target = server.Resolve(mapped);
        ustr tail;
        if (!target.query.empty() || target.hasQuery)
            tail += u"?" + target.query;
        if (target.hasFragment)
            tail += u"#" + target.fragment;
        target.query.clear(), target.hasQuery = false;
        target.fragment.clear(), target.hasFragment = false;
        CString localPath;
        ServerURLToLocalPath(siteRootURLText, ToCString(server.ToString()), ToCString(target.ToString()),
                             localPath);
        if (localPath.IsEmpty())
        {
            // Outside the site's address: nothing local to name, so the link stays as typed.
            out = ToCString(link);
            return kResolvedPassThrough;
        }
        out = ToCString(fileURLOf(ToU16(localPath)) + tail);
        return kResolvedLocal;
    }

    // Document relative.
    if (folderURL.empty() || folderURL == u"ftp:///")
    {
        out = ToCString(link);
        return kResolvedPassThrough;
    }
    ustr r = folderURL;
    stripOneTrailingSlash(r);
    for (const ustr& seg : segs)
    {
        if (seg == u"..")
            removeLastSegment(r);
        else
            r += u'/' + seg;
    }
    stripOneTrailingSlash(r);
    out = ToCString(r);
    return kResolvedLocal;
}

void LocalPathToServerPath(const CString& siteRootURL, const CString& httpAddress, const CString& localPath,
                           CString& out)
{
    SimpleURI server = serverURIFor(ToU16(httpAddress));
    ustr rootDir = ensureTrailingSlash(localPathOfURL(ToU16(siteRootURL)));
    ustr file = ToU16(localPath);
    for (auto& c : file)
        if (c == u'\\')
            c = u'/';
    ustr rel = relativePath(rootDir, file);
    ustr serverDir = server.path.substr(0, server.path.rfind(u'/') + 1);
    out = ToCString(SimpleURI::RemoveDotSegments(serverDir + rel));
}

void ServerURLToLocalPath(const CString& siteRootURL, const CString& httpAddress, const CString& serverURL,
                          CString& out)
{
    SimpleURI base = serverURIFor(ToU16(httpAddress));
    SimpleURI target = SimpleURI::Parse(ToU16(serverURL));
    target.path = SimpleURI::RemoveDotSegments(target.path);
    ustr relative;
    if (!relativeUnder(target, base, relative))
        return;
    ustr rootDir = ensureTrailingSlash(localPathOfURL(ToU16(siteRootURL)));
    out = ToCString(rootDir + SimpleURI::PercentDecode(relative));
}

void RebaseLink(const CString& oldFolderURL, const CString& oldSiteRootURL, const CString& newDocFolderURL,
                const CString& newSiteRootURL, const CString& linkText, CString& out)
{
    const int kind = GetURLKind(linkText.GetString());
    if (kind != 2 && kind != 3)
        return;
    const ustr link = ToU16(linkText);
    const bool trailingSlash = !link.empty() && link.back() == u'/';
    CString httpAddress;
    if (siteServices().httpAddressOfPath && !oldSiteRootURL.IsEmpty())
    {
        CString rootPath;
        URLToLocalPath(oldSiteRootURL.GetString(), rootPath);
        httpAddress = siteServices().httpAddressOfPath(rootPath);
    }
    CString resolved;
    if (ResolveURLWithBases(oldFolderURL, oldSiteRootURL, httpAddress, linkText.GetString(), resolved) !=
        kResolvedLocal)
        return;
    ustr target, tail;
    splitQueryAndFragment(ToU16(resolved), target, tail);
    ustr r;
    if (kind == 2)
    {
        ustr root = ensureTrailingSlash(ToU16(newSiteRootURL));
        if (target.compare(0, root.size(), root) == 0)
            r = u"/" + target.substr(root.size());
        else if (target + u"/" == root)
            r = u"/";
        else
            r = target;
    }
    else
    {
        ustr folder = ensureTrailingSlash(ToU16(newDocFolderURL));
        // Only file URLs of one tree can be linked relatively.
        size_t rootLen = 8;
        if (target.size() >= rootLen && folder.size() >= rootLen &&
            EqualsNoCase(target.substr(0, rootLen), folder.substr(0, rootLen)))
            r = relativePath(folder.substr(rootLen), target.substr(rootLen));
        else
            r = target;
    }
    r += tail;
    if (trailingSlash && !r.empty() && r.back() != u'/')
        r += u'/';
    out = ToCString(r);
}

bool CollapseDotSegments(CString& pathText)
{
    ustr path = ToU16(pathText);
    if (path.find(u"..") == ustr::npos)
        return false;
    const char16_t sep = path.find(u'\\') != ustr::npos ? u'\\' : u'/';
    while (!path.empty() && path.back() == sep)
        path.pop_back();
    std::vector<ustr> kept;
    bool changed = false;
    size_t start = 0;
    bool first = true;
    for (;;)
    {
        size_t next = path.find(sep, start);
        ustr seg = path.substr(start, next == ustr::npos ? ustr::npos : next - start);
        if (first)
        {
            kept.push_back(seg);
            first = false;
        }
        else if (seg == u"..")
        {
            if (kept.size() >= 2)
                kept.pop_back();
            changed = true;
        }
        else if (seg == u".")
            changed = true;
        else
            kept.push_back(seg);
        if (next == ustr::npos)
            break;
        start = next + 1;
    }
    ustr r;
    for (const ustr& seg : kept)
        r += seg + sep;
    // A last name with a dot is taken for a file; a folder keeps its separator.
    if (!kept.empty() && kept.back().find(u'.') != ustr::npos)
        while (!r.empty() && r.back() == sep)
            r.pop_back();
    pathText = ToCString(r);
    return changed;
}

void SplitURLFragment(const CString& linkText, CString& before, int& hasFragment, CString& after)
{
    const ustr link = ToU16(linkText);
    size_t hash = link.rfind(u'#');
    bool serverExpression = link.size() > 1 && link.front() == u'#' && link.back() == u'#';
    bool reference = hash != ustr::npos && hash > 0 && link[hash - 1] == u'&';
    size_t at = (serverExpression || reference) ? ustr::npos : link.find_first_of(u"#?");
    if (at == ustr::npos)
    {
        before = linkText;
        hasFragment = 0;
        after = CString();
        return;
    }
    before = ToCString(uview(link).substr(0, at));
    hasFragment = 1;
    after = ToCString(uview(link).substr(at));
}

CString StripSiteRootFromAssetPath(const CString& siteRootText, const CString& pathText)
{
    const ustr root = ToU16(siteRootText);
    const ustr path = ToU16(pathText);
    if (path.compare(0, root.size(), root) == 0)
    {
        uview rest = uview(path).substr(root.size());
        if (rest.substr(0, 10) == u"/Templates" || rest.substr(0, 8) == u"/Library")
            return ToCString(rest);
    }
    return pathText;
}

void AppendFolderWildcard(CString& urlText)
{
    ustr url = ToU16(urlText);
    if (!StartsWithNoCase(url, "file:"))
        return;
    ustr local = localPathOfURL(url);
    std::error_code ec;
    std::u16string_view v(local);
    if (!std::filesystem::is_directory(std::filesystem::path(std::u16string(v)), ec))
        return;
    if (url.back() != u'/')
        url += u'/';
    url += u'*';
    urlText = ToCString(url);
}

bool PathHasExtension(LPCTSTR pathText, LPCTSTR extensionText)
{
    if (!extensionText)
        return false;
    uview ext(extensionText);
    if (!ext.empty() && ext[0] == u'.')
        ext.remove_prefix(1);
    uview path = pathText ? uview(pathText) : uview();
    if (path.empty())
        return false;
    if (path.size() < ext.size())
        return false;
    size_t d = path.size() - ext.size();
    if (d != 0 && path[d - 1] != u'.')
        return false;
    return EqualsNoCase(path.substr(d), ext);
}

bool PathHasAnyExtension(LPCTSTR path, const std::vector<CString>& extensions)
{
    for (const CString& ext : extensions)
        if (PathHasExtension(path, ext.GetString()))
            return true;
    return false;
}
