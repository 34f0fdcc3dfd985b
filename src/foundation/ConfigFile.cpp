#include "foundation/ConfigFile.h"

#include "foundation/ConfigFileOperations.h"
#include "foundation/ConfigurationFolders.h"
#include "foundation/FileInfoCache.h"
#include "foundation/U16Bridge.h"

#include <cstdlib>
#include <filesystem>
#include <string>
#include <system_error>

IMPLEMENT_DYNAMIC(ConfigFile, ZVFile)

namespace fs = std::filesystem;

namespace
{
bool exists(const CString& path)
{
    std::error_code ec;
    return fs::exists(fs::path(zv::ToU16(path)), ec);
}
} // namespace

ConfigFile::ConfigFile() : ZVFile(65001)
{}

ConfigFile::ConfigFile(LPCTSTR path, UINT openFlags) : ZVFile(65001)
{
    CFileException error;
    if (!Open(path, openFlags, &error))
        AfxThrowFileException(error.m_cause, error.m_lOsError, error.m_strFileName.GetString());
}

BOOL ConfigFile::openPlain(LPCTSTR path, UINT openFlags, CFileException* error)
{
    const BOOL ok = CFile::Open(path, openFlags, error);
    m_openedPath = ok ? CString(path) : CString();
    if (!ok)
        m_requestedPath.Empty();
    m_path = m_requestedPath;
    return ok;
}

BOOL ConfigFile::Open(LPCTSTR pathText, UINT openFlags, CFileException* error)
{
    const CString path(pathText);
    m_requestedPath = path;
    const bool write = (openFlags & 0x1003) != 0;
    CString resolved, relative;
    bool inConfiguration = false;
    if (!ResolveConfigPath(path, resolved, relative, write ? kConfigResolveWrite : kConfigResolveRead,
                           inConfiguration))
        return openPlain(pathText, openFlags, error);
    if (IsConfigPathDeleted(relative))
    {
        if (!(openFlags & CFile::modeCreate))
        {
            if (error)
            {
                error->m_cause = CFileException::fileNotFound;
                error->m_strFileName = path;
            }
            m_openedPath.Empty();
            return FALSE;
        }
        UndeleteConfigPath(relative);
    }
    const bool existed = exists(resolved);
    if (write && !existed)
    {
        std::error_code ec;
        fs::create_directories(fs::path(zv::ToU16(resolved)).parent_path(), ec);
        if (ec)
            return openPlain(pathText, openFlags, error);
        if ((openFlags & CFile::modeNoTruncate) && exists(path))
        {
            // Copy on write: the user copy starts as the shipped file.
            fs::copy_file(fs::path(zv::ToU16(path)), fs::path(zv::ToU16(resolved)),
                          fs::copy_options::overwrite_existing, ec);
            if (ec)
                return openPlain(pathText, openFlags, error);
        }
    }
    UINT flags = openFlags;
    if (!existed && !exists(resolved))
        flags |= CFile::modeCreate;
    const BOOL ok = CFile::Open(resolved.GetString(), flags, error);
    m_openedPath = ok ? resolved : CString();
    m_path = m_requestedPath;
    return ok;
}

CString ConfigFile::GetFilePath() const
{
    return m_requestedPath;
}

int ConfigFile::ReadAllText(CString& text, bool /*uiLanguageFallback*/)
{
    return ZVFile::ReadAllText(text, IsConfigurationPath(m_requestedPath));
}

int ConfigFile::DetermineEncoding(bool /*uiLanguageFallback*/)
{
    // The code page found once is kept in the file-info cache until the file changes. It is
    // kept under the copy actually opened, so a removed user copy never lends its code page
    // to the shipped file.
    const CString key = m_openedPath.IsEmpty() ? m_requestedPath : m_openedPath;
    bool store = false;
    FILETIME writeTime{};
    const CString siteCache = GetConfigurationFolders().appFolder + u"SiteCache/";
    if (m_state == kNotDetermined && m_requestedPath.Left(siteCache.GetLength()) != siteCache &&
        GetConfigFileTimes(key, nullptr, nullptr, &writeTime))
    {
        CString cached;
        if (LookupFileInfoCache(key, writeTime, CString(u"Encoding"), cached))
            SetEncoding(static_cast<int>(std::strtol(cached.ToUtf8().c_str(), nullptr, 10)));
        else
            store = true;
    }
    const int codePage = ZVFile::DetermineEncoding(true);
    if (store)
    {
        CString text;
        text.Format(u"%d", GetCodePage());
        StoreFileInfoCache(key, writeTime, CString(u"Encoding"), text);
    }
    return codePage;
}
