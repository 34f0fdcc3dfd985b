#include "foundation/FileInfoCache.h"

#include "foundation/ConfigFileOperations.h"
#include "foundation/ConfigFolderFinder.h"
#include "foundation/ConfigurationFolders.h"
#include "foundation/LocalizedText.h"
#include "foundation/U16Bridge.h"

#include "mfc/CArchive.h"
#include "mfc/CFile.h"
#include "mfc/CMemFile.h"

#include <zlib.h>

#include <ctime>
#include <filesystem>
#include <memory>
#include <unordered_map>
#include <vector>

namespace fs = std::filesystem;
using ustr = std::u16string;

namespace
{
constexpr DWORD kMagic = 0x1234ABD7;
constexpr int kCompressFrom = 128;

struct FileCachedInfo
{
    FILETIME time{};
    ustr value;
    int length = 0;
};

struct Cache
{
    std::unique_ptr<std::unordered_map<ustr, FileCachedInfo>> map;
    bool dirty = false;
};

Cache& cache()
{
    static Cache c;
    return c;
}

std::uint64_t ticks(const FILETIME& t)
{
    return (static_cast<std::uint64_t>(t.dwHighDateTime) << 32) | t.dwLowDateTime;
}

ustr keyOf(const CString& path, const CString& name)
{
    return zv::ToU16(path) + u'\x0001' + zv::ToU16(name);
}

ustr compress(const ustr& value)
{
    const uLong sourceBytes = static_cast<uLong>(value.size() * 2);
    std::vector<Bytef> source(sourceBytes);
    for (size_t i = 0; i < value.size(); ++i)
    {
        source[2 * i] = static_cast<Bytef>(value[i] & 0xFF);
        source[2 * i + 1] = static_cast<Bytef>(value[i] >> 8);
    }
    uLongf size = compressBound(sourceBytes);
    std::vector<Bytef> out(size);
    if (compress2(out.data(), &size, source.data(), sourceBytes, 5) != Z_OK)
        return ustr();
    ustr packed((size + 1) / 2, u'\0');
    for (uLongf i = 0; i < size; ++i)
        packed[i / 2] |= static_cast<char16_t>(out[i] << ((i % 2) * 8));
    return packed;
}

bool expand(const FileCachedInfo& info, ustr& value)
{
    if (info.length < kCompressFrom)
    {
        value = info.value;
        return true;
    }
    std::vector<Bytef> packed(info.value.size() * 2);
    for (size_t i = 0; i < info.value.size(); ++i)
    {
        packed[2 * i] = static_cast<Bytef>(info.value[i] & 0xFF);
        packed[2 * i + 1] = static_cast<Bytef>(info.value[i] >> 8);
    }
    uLongf size = static_cast<uLongf>(info.length) * 2;
    std::vector<Bytef> out(size);
    if (uncompress(out.data(), &size, packed.data(), static_cast<uLong>(packed.size())) != Z_OK)
        return false;
    value.assign(size / 2, u'\0');
    for (size_t i = 0; i < value.size(); ++i)
        value[i] = static_cast<char16_t>(out[2 * i] | (out[2 * i + 1] << 8));
    return true;
}

CString languageCode()
{
    CString text;
    GetNumericLocalizedString(text, 3063);
    return text.GetLength() >= 6 ? text.Mid(4, 2) : CString();
}

// The folder codes of stored keys: 1 application, 2 locale, 3 user folder.
ustr compressKey(const ustr& key)
{
    const auto& f = GetConfigurationFolders();
    const CString* folders[] = {&f.appFolder, &f.localeFolder, &f.userFolder};
    for (int i = 0; i < 3; ++i)
    {
        const ustr folder = zv::ToU16(*folders[i]);
        if (!folder.empty() && key.compare(0, folder.size(), folder) == 0)
            return ustr(1, static_cast<char16_t>(i + 1)) + key.substr(folder.size());
    }
    return key;
}

ustr expandKey(const ustr& key)
{
    if (key.empty() || key[0] < 1 || key[0] > 3)
        return key;
    const auto& f = GetConfigurationFolders();
    if (key[0] == 3 && !f.userCopyInUse)
        return key;
    const CString& folder = key[0] == 1 ? f.appFolder : key[0] == 2 ? f.localeFolder : f.userFolder;
    return zv::ToU16(folder) + key.substr(1);
}

CString unhashedPath()
{
    return GetConfigurationFolders().userFolder + u"WinFileCache.dat";
}

void deleteCacheFiles()
{
    std::error_code ec;
    fs::remove(fs::path(zv::ToU16(GetFileInfoCachePath())), ec);
    fs::remove(fs::path(zv::ToU16(unhashedPath())), ec);
}

// The .lxi files of the Extensions folder with their write times, as an archive packed into text.
ustr extensionInfoList()
{
    const CString folder = GetConfigurationFolders().appFolder + u"Extensions/";
    std::vector<std::pair<CString, std::int64_t>> entries;
    ConfigFolderFinder finder(folder + u"*.lxi");
    for (bool more = finder.FindFirst(); more; more = finder.FindNext())
        if (!finder.GetFindData().IsFolder())
            entries.emplace_back(finder.GetFindData().name, finder.GetFindData().writeTime);
    if (entries.empty())
        return ustr();
    CMemFile mem;
    {
        CArchive ar(&mem, CArchive::store);
        ar << static_cast<DWORD>(entries.size());
        for (const auto& [name, time] : entries)
        {
            const std::uint64_t t = (static_cast<std::uint64_t>(time) + 11644473600ULL) * 10000000ULL;
            ar << static_cast<DWORD>(t >> 32) << static_cast<DWORD>(t & 0xFFFFFFFFu) << name;
        }
        ar.Close();
    }
    const ULONGLONG length = mem.GetLength();
    std::string bytes(static_cast<size_t>(length), '\0');
    mem.SeekToBegin();
    mem.Read(bytes.data(), static_cast<UINT>(length));
    ustr packed((bytes.size() + 1) / 2, u'\0');
    for (size_t i = 0; i < bytes.size(); ++i)
        packed[i / 2] |= static_cast<char16_t>(static_cast<unsigned char>(bytes[i]) << ((i % 2) * 8));
    return packed;
}

const char16_t kExtensionInfo[] = u"Extension Info";

void storeExtensionInfo(const ustr& list)
{
    if (list.empty() && cache().map->empty())
        return;
    StoreFileInfoCache(GetConfigurationFolders().appFolder + u"Extensions/", FILETIME{},
                       CString(kExtensionInfo), zv::ToCString(list));
}

void readCacheFile(CFile& file)
{
    auto& map = *cache().map;
    CArchive ar(&file, CArchive::load);
    DWORD magic = 0;
    ar >> magic;
    if (magic != kMagic)
        return;
    const CString language = languageCode();
    for (int i = 0; i < language.GetLength(); ++i)
    {
        char16_t c = 0;
        ar >> c;
        if (c != language[i])
            return;
    }
    DWORD count = 0;
    ar >> count;
    map.reserve(static_cast<size_t>(count) * 3 / 2);
    for (DWORD i = 0; i < count && count < 0x80000000u; ++i)
    {
        CString key, value;
        FileCachedInfo info;
        int length = 0;
        ar >> key >> info.time.dwLowDateTime >> info.time.dwHighDateTime >> value >> length;
        info.value = zv::ToU16(value);
        info.length = length;
        map[expandKey(zv::ToU16(key))] = std::move(info);
    }
}
} // namespace

CString GetFileInfoCachePath()
{
    const ustr seed = zv::ToU16(GetConfigurationFolders().appFolder) + u"WinFileCache";
    std::uint32_t h = 0;
    for (char16_t c : seed)
        h = h * 33 + c;
    CString name;
    name.Format(u"WinFileCache-%08X.dat", h);
    return GetConfigurationFolders().userFolder + name;
}

void LoadFileInfoCache()
{
    Cache& c = cache();
    if (c.map)
        return;
    c.map = std::make_unique<std::unordered_map<ustr, FileCachedInfo>>();
    c.map->reserve(5000);
    c.dirty = false;
    const auto& f = GetConfigurationFolders();
    if (f.userFolder.IsEmpty())
        return;
    const CString marker = f.userFolder + u"ClearFileCacheOnNextStartup.txt";
    std::error_code ec;
    if (fs::exists(fs::path(zv::ToU16(marker)), ec))
    {
        deleteCacheFiles();
        fs::remove(fs::path(zv::ToU16(marker)), ec);
        return;
    }
    CString path = GetFileInfoCachePath();
    if (!fs::exists(fs::path(zv::ToU16(path)), ec))
        path = unhashedPath();
    try
    {
        CFile file;
        if (file.Open(path.GetString(), CFile::modeRead))
            readCacheFile(file);
    }
    catch (CException* e)
    {
        e->Delete(); // a truncated file keeps what was read
    }
    const ustr list = extensionInfoList();
    ustr stored;
    const auto it = c.map->find(keyOf(f.appFolder + u"Extensions/", CString(kExtensionInfo)));
    if (it != c.map->end())
        expand(it->second, stored);
    if (stored != list)
    {
        c.map->clear();
        deleteCacheFiles();
        storeExtensionInfo(list);
    }
}

bool LookupFileInfoCache(const CString& path, const FILETIME& fileTime, const CString& name, CString& value)
{
    LoadFileInfoCache();
    Cache& c = cache();
    auto it = c.map->find(keyOf(path, name));
    if (it == c.map->end())
        return false;
    if (ticks(it->second.time) < ticks(fileTime))
    {
        c.map->erase(it);
        c.dirty = true;
        return false;
    }
    ustr expanded;
    if (!expand(it->second, expanded))
        return false;
    value = zv::ToCString(expanded);
    return true;
}

void StoreFileInfoCache(const CString& path, const FILETIME& fileTime, const CString& name,
                        const CString& valueIn, int length)
{
    LoadFileInfoCache();
    ustr value = zv::ToU16(valueIn);
    if (length >= 0 && static_cast<size_t>(length) < value.size())
        value.resize(static_cast<size_t>(length));
    FileCachedInfo& info = (*cache().map)[keyOf(path, name)];
    info.time = fileTime;
    info.length = static_cast<int>(value.size());
    info.value = info.length >= kCompressFrom ? compress(value) : value;
    cache().dirty = true;
}

bool GetFileInfoCacheTime(const CString& path, const CString& name, FILETIME& fileTime)
{
    LoadFileInfoCache();
    auto it = cache().map->find(keyOf(path, name));
    if (it == cache().map->end())
        return false;
    fileTime = it->second.time;
    return true;
}

void SaveFileInfoCache(bool save)
{
    Cache& c = cache();
    if (!c.map)
        return;
    const CString path = GetFileInfoCachePath();
    std::error_code ec;
    if (save && c.dirty && !GetConfigurationFolders().userFolder.IsEmpty())
    {
        try
        {
            fs::create_directories(fs::path(zv::ToU16(path)).parent_path(), ec);
            CFile file(path.GetString(), CFile::modeCreate | CFile::modeWrite);
            {
                CArchive ar(&file, CArchive::store);
                ar << kMagic;
                const CString language = languageCode();
                for (int i = 0; i < language.GetLength(); ++i)
                    ar << language[i];
                ar << static_cast<DWORD>(c.map->size());
                for (const auto& [key, info] : *c.map)
                    ar << zv::ToCString(compressKey(key)) << info.time.dwLowDateTime
                       << info.time.dwHighDateTime << zv::ToCString(info.value) << info.length;
                ar.Close();
            }
            file.Close();
        }
        catch (CException* e)
        {
            e->Delete();
        }
    }
    else if (save && fs::exists(fs::path(zv::ToU16(path)), ec))
    {
        fs::last_write_time(fs::path(zv::ToU16(path)), fs::file_time_type::clock::now(), ec);
    }
    c.map.reset();
    c.dirty = false;

    // Caches of other installations that have not been used for 30 days.
    const auto& f = GetConfigurationFolders();
    ConfigFolderFinder finder(f.appFolder + u"*");
    const std::int64_t now = static_cast<std::int64_t>(std::time(nullptr));
    std::vector<CString> old;
    for (bool more = finder.FindFirst(); more; more = finder.FindNext())
    {
        const ConfigFindData& d = finder.GetFindData();
        CString lower = d.name;
        lower.MakeLower();
        if (!d.IsFolder() && lower.Find(u"winfilecache-") == 0 && lower.Right(4) == u".dat" &&
            now - d.writeTime > 2592000)
            old.push_back(f.appFolder + d.name);
    }
    for (const CString& stale : old)
        DeleteConfigFile(stale);
}
