#include "foundation/ConfigFolderFinder.h"

#include "foundation/ConfigFileOperations.h"
#include "foundation/ConfigurationFolders.h"
#include "foundation/U16Bridge.h"

#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <filesystem>
#include <fnmatch.h>
#include <system_error>

using namespace zv;
namespace fs = std::filesystem;

struct ConfigFolderFinder::Listing
{
    std::vector<ConfigFindData> entries;
    size_t next = 0;
};

namespace
{
CString addSlash(CString folder)
{
    if (!folder.IsEmpty() && folder[folder.GetLength() - 1] != u'/')
        folder += u'/';
    return folder;
}

// The entries of `folder` whose names match `pattern`, in name order. "." and ".." are
// not reported: they name folders, not configuration files.
std::vector<ConfigFindData> listFolder(const CString& folder, const CString& pattern)
{
    std::vector<ConfigFindData> entries;
    std::error_code ec;
    const fs::path dir(ToU16(folder.IsEmpty() ? CString(u".") : folder));
    if (!fs::is_directory(dir, ec))
        return entries;
    const std::string glob = pattern.ToUtf8();
    for (fs::directory_iterator it(dir, ec), end; !ec && it != end; it.increment(ec))
    {
        const std::string name = it->path().filename().string();
        if (fnmatch(glob.c_str(), name.c_str(), FNM_PERIOD) != 0)
            continue;
        struct stat st;
        if (::stat(it->path().c_str(), &st) != 0)
            continue;
        ConfigFindData data;
        data.name = CString::FromUtf8(name);
        data.attributes = S_ISDIR(st.st_mode) ? CFile::directory : CFile::normal;
        if (::access(it->path().c_str(), W_OK) != 0)
            data.attributes |= CFile::readOnly;
        data.writeTime = st.st_mtime;
        data.size = static_cast<std::uint64_t>(st.st_size);
        entries.push_back(data);
    }
    std::sort(entries.begin(), entries.end(),
              [](const ConfigFindData& a, const ConfigFindData& b) { return a.name < b.name; });
    return entries;
}

bool isDotEntry(const CString& name)
{
    return name == CString(u".") || name == CString(u"..");
}
} // namespace

bool ConfigFindData::IsFolder() const
{
    return (attributes & CFile::directory) != 0;
}

ConfigFolderFinder::ConfigFolderFinder(const CString& pattern, DWORD, DWORD, DWORD) : m_pattern(pattern)
{
    int slash = pattern.ReverseFind(u'/');
    m_patternFolder = slash >= 0 ? pattern.Left(slash + 1) : CString();
}

ConfigFolderFinder::~ConfigFolderFinder()
{
    Close();
}

void ConfigFolderFinder::Close()
{
    m_listing.reset();
}

bool ConfigFolderFinder::accept(const CString& fullPath)
{
    CString relative;
    if (!GetConfigRelativePath(fullPath, relative, true))
        return true;
    const std::u16string key = ToU16(relative);
    if (m_seen.count(key) || IsConfigPathDeleted(relative))
        return false;
    m_seen.insert(key);
    return true;
}

bool ConfigFolderFinder::step()
{
    while (m_listing && m_listing->next < m_listing->entries.size())
    {
        const ConfigFindData& entry = m_listing->entries[m_listing->next++];
        if (accept(m_stageFolder + entry.name))
        {
            m_current = entry;
            return true;
        }
    }
    m_listing.reset();
    return false;
}

bool ConfigFolderFinder::startStage(int stage)
{
    m_stage = stage;
    const auto& f = GetConfigurationFolders();
    CString stagePattern;
    switch (stage)
    {
    case 0:
        stagePattern = f.userFolder + m_relativePattern;
        break;
    case 1:
        stagePattern = f.allUsersFolder + m_relativePattern;
        break;
    case 2:
        stagePattern = f.localeFolder + m_relativePattern;
        break;
    default:
        stagePattern = m_pattern;
        break;
    }
    // A stage without its folder, or a pattern outside the Configuration folders, has nothing to list.
    if (stage < 3 && (m_relativePattern.IsEmpty() || stagePattern == m_relativePattern))
        return false;
    int slash = stagePattern.ReverseFind(u'/');
    m_stageFolder = slash >= 0 ? stagePattern.Left(slash + 1) : CString();
    m_listing = std::make_unique<Listing>();
    m_listing->entries = listFolder(m_stageFolder, stagePattern.Mid(slash + 1));
    return step();
}

bool ConfigFolderFinder::FindFirst()
{
    Close();
    m_seen.clear();
    m_relativePattern.Empty();
    GetConfigRelativePath(m_pattern, m_relativePattern, false);
    const auto& f = GetConfigurationFolders();
    if (f.userCopyInUse && startStage(0))
        return true;
    if (AllUsersFolderMayExist() && startStage(1))
        return true;
    if (startStage(2))
        return true;
    return startStage(3);
}

bool ConfigFolderFinder::FindNext()
{
    if (step())
        return true;
    if (m_stage == 0 && AllUsersFolderMayExist() && startStage(1))
        return true;
    if (m_stage <= 1 && startStage(2))
        return true;
    if (m_stage <= 2 && startStage(3))
        return true;
    return false;
}

void ConfigFolderFinder::GetFilePath(CString& path) const
{
    path = m_stageFolder + m_current.name;
}

bool ListConfigFolderFiles(const CString& folderIn, std::vector<CString>& list, const CString& pattern,
                           const CString& prefixIn, bool doNotDescend)
{
    if (folderIn.IsEmpty())
        return false;
    const CString folder = addSlash(folderIn);
    const CString prefix = addSlash(prefixIn);
    bool found = false;
    ConfigFolderFinder finder(folder + pattern);
    for (bool more = finder.FindFirst(); more; more = finder.FindNext())
    {
        const ConfigFindData& entry = finder.GetFindData();
        if (isDotEntry(entry.name))
            continue;
        found = true;
        if (entry.IsFolder())
        {
            if (!doNotDescend)
                ListConfigFolderFiles(folder + entry.name + u"/", list, pattern, prefix + entry.name + u"/",
                                      false);
        }
        else
            list.push_back(prefix + entry.name);
    }
    return found;
}

bool ListConfigSubfolders(const CString& folderIn, std::vector<CString>& list)
{
    bool found = false;
    ConfigFolderFinder finder(addSlash(folderIn) + u"*");
    for (bool more = finder.FindFirst(); more; more = finder.FindNext())
    {
        const ConfigFindData& entry = finder.GetFindData();
        if (entry.IsFolder() && !isDotEntry(entry.name))
        {
            list.push_back(entry.name);
            found = true;
        }
    }
    return found;
}

bool CopyNewerConfigFiles(const CString& sourceIn, const CString& targetIn, const CString& pattern)
{
    if (sourceIn.IsEmpty() || targetIn.IsEmpty())
        return false;
    CreateConfigDirectory(targetIn);
    const CString source = addSlash(sourceIn), target = addSlash(targetIn);
    ConfigFolderFinder finder(source + pattern);
    for (bool more = finder.FindFirst(); more; more = finder.FindNext())
    {
        const ConfigFindData& entry = finder.GetFindData();
        if (entry.IsFolder())
            continue;
        const CString from = source + entry.name, to = target + entry.name;
        CFileStatus sourceStatus, targetStatus;
        bool newer = false;
        if (GetConfigFileStatus(from, sourceStatus))
        {
            std::int64_t targetTime =
                GetConfigFileStatus(to, targetStatus) ? targetStatus.m_mtime.GetTime() : 0;
            newer = targetTime < sourceStatus.m_mtime.GetTime();
        }
        CopyConfigFile(from, to, !newer);
        const DWORD attributes = GetConfigFileAttributes(to);
        if (attributes != kInvalidConfigFileAttributes && (attributes & CFile::readOnly))
            SetConfigFileAttributes(to, attributes & ~DWORD(CFile::readOnly));
    }
    return true;
}
