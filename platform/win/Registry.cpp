#include "win/Registry.h"

#include "win/DebugLog.h"
#include "win/RegistryFile.h"

#include <cerrno>
#include <chrono>
#include <cstdlib>
#include <cstring>
#include <fcntl.h>
#include <memory>
#include <mutex>
#include <sys/stat.h>
#include <unistd.h>
#include <unordered_set>

namespace
{
using RegistryFile::fold;
using RegistryFile::Key;
using RegistryFile::Value;

struct HiveSlot
{
    ULONG_PTR handle;
    const char* fileName;
};
constexpr HiveSlot kHives[] = {
    {0x80000000u, "HKEY_CLASSES_ROOT.txt"},   {0x80000001u, "HKEY_CURRENT_USER.txt"},
    {0x80000002u, "HKEY_LOCAL_MACHINE.txt"},  {0x80000003u, "HKEY_USERS.txt"},
    {0x80000005u, "HKEY_CURRENT_CONFIG.txt"},
};
constexpr std::size_t kHiveCount = std::size(kHives);

struct Hive
{
    std::unique_ptr<Key> root;
    bool loaded = false;
    bool dirty = false;
    // The file exists but could not be read: saving would destroy what it holds.
    bool unreadable = false;
};

constexpr std::uint64_t kHandleMagic = 0x5a5652454748444cull;

// An open key: the hive and the folded path, so a handle outlives reloads of its hive and
// notices when its key was deleted.
struct OpenKey
{
    std::uint64_t magic = kHandleMagic;
    std::size_t hive = 0;
    std::vector<std::u16string> path;
    REGSAM access = 0;
};

struct State
{
    std::mutex mutex;
    std::string folder;
    Hive hives[kHiveCount];
    std::unordered_set<OpenKey*> handles;
    RegistryStore::SaveHook saveHook = nullptr;
};

void flushAtExit();

State& state()
{
    // Never destroyed: code running in other static destructors may still use the registry.
    static State* s = [] {
        auto* created = new State;
        std::atexit(flushAtExit);
        return created;
    }();
    return *s;
}

std::string defaultFolder()
{
    const char* config = std::getenv("XDG_CONFIG_HOME");
    std::string base;
    if (config && config[0] == '/')
        base = config;
    else
    {
        const char* home = std::getenv("HOME");
        base = std::string(home && *home ? home : "/tmp") + "/.config";
    }
    return base + "/zelvane/registry";
}

std::string hivePath(const State& s, std::size_t hive)
{
    return (s.folder.empty() ? defaultFolder() : s.folder) + "/" + kHives[hive].fileName;
}

FILETIME now()
{
    // 100-nanosecond intervals since 1601-01-01.
    const auto since1970 = std::chrono::duration_cast<std::chrono::nanoseconds>(
                               std::chrono::system_clock::now().time_since_epoch())
                               .count() /
                           100;
    const std::uint64_t ticks = static_cast<std::uint64_t>(since1970) + 116444736000000000ull;
    return FILETIME{static_cast<DWORD>(ticks & 0xFFFFFFFFu), static_cast<DWORD>(ticks >> 32)};
}

bool mkdirs(const std::string& path)
{
    std::string partial;
    std::size_t pos = 0;
    while (pos != std::string::npos)
    {
        pos = path.find('/', pos + 1);
        partial = path.substr(0, pos);
        if (partial.empty())
            continue;
        if (::mkdir(partial.c_str(), 0700) != 0 && errno != EEXIST)
            return false;
    }
    struct stat st;
    return ::stat(path.c_str(), &st) == 0 && S_ISDIR(st.st_mode);
}

bool writeAll(int fd, const char* data, std::size_t size)
{
    while (size > 0)
    {
        const ssize_t n = ::write(fd, data, size);
        if (n < 0)
        {
            if (errno == EINTR)
                continue;
            return false;
        }
        data += n;
        size -= static_cast<std::size_t>(n);
    }
    return true;
}

// Temporary file, fsync, rename, fsync of the folder: a crash at any point leaves either the
// old file or the new one, never a mix.
bool saveHive(State& s, std::size_t index)
{
    Hive& hive = s.hives[index];
    const std::string path = hivePath(s, index);
    if (hive.unreadable)
        return false; // said once when it was loaded
    const std::string folder = path.substr(0, path.rfind('/'));
    if (!mkdirs(folder))
    {
        ZVLogWarning("cannot create the registry folder %s: %s", folder.c_str(), std::strerror(errno));
        return false;
    }
    const std::string text = RegistryFile::serialize(*hive.root);
    const std::string temporary = path + ".tmp-" + std::to_string(::getpid());
    const int fd = ::open(temporary.c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0600);
    if (fd < 0)
    {
        ZVLogWarning("cannot write the registry file %s: %s", temporary.c_str(), std::strerror(errno));
        return false;
    }
    const std::size_t half = text.size() / 2;
    bool ok = writeAll(fd, text.data(), half);
    if (ok && s.saveHook)
        s.saveHook(RegistryStore::SaveStage::PartlyWritten, path);
    ok = ok && writeAll(fd, text.data() + half, text.size() - half) && ::fsync(fd) == 0;
    const int writeErrno = errno;
    ok = (::close(fd) == 0) && ok;
    if (ok && s.saveHook)
        s.saveHook(RegistryStore::SaveStage::BeforeRename, path);
    if (!ok || ::rename(temporary.c_str(), path.c_str()) != 0)
    {
        ZVLogWarning("cannot write the registry file %s: %s", path.c_str(),
                     std::strerror(ok ? errno : writeErrno));
        ::unlink(temporary.c_str());
        return false;
    }
    const int dirFd = ::open(folder.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    if (dirFd >= 0)
    {
        ::fsync(dirFd);
        ::close(dirFd);
    }
    if (s.saveHook)
        s.saveHook(RegistryStore::SaveStage::Renamed, path);
    hive.dirty = false;
    return true;
}

std::string damagedCopyPath(const std::string& path)
{
    std::string candidate = path + ".damaged";
    for (int n = 2; ::access(candidate.c_str(), F_OK) == 0; ++n)
        candidate = path + ".damaged-" + std::to_string(n);
    return candidate;
}

bool readWholeFile(const std::string& path, std::string& bytes, bool& missing)
{
    missing = false;
    const int fd = ::open(path.c_str(), O_RDONLY | O_CLOEXEC);
    if (fd < 0)
    {
        missing = errno == ENOENT;
        return false;
    }
    bytes.clear();
    char buffer[65536];
    for (;;)
    {
        const ssize_t n = ::read(fd, buffer, sizeof buffer);
        if (n < 0 && errno == EINTR)
            continue;
        if (n < 0)
        {
            ::close(fd);
            return false;
        }
        if (n == 0)
            break;
        bytes.append(buffer, static_cast<std::size_t>(n));
    }
    ::close(fd);
    return true;
}

void loadHive(State& s, std::size_t index)
{
    Hive& hive = s.hives[index];
    hive.root = std::make_unique<Key>();
    hive.loaded = true;
    hive.dirty = false;
    hive.unreadable = false;
    const std::string path = hivePath(s, index);
    std::string bytes;
    bool missing = false;
    if (!readWholeFile(path, bytes, missing))
    {
        if (!missing)
        {
            hive.unreadable = true;
            ZVLogWarning("registry file %s cannot be read (%s); it starts empty, changes stay in memory and "
                         "the file is not overwritten",
                         path.c_str(), std::strerror(errno));
        }
        return;
    }
    const RegistryFile::ParseReport report = RegistryFile::parse(bytes, *hive.root, now());
    if (report.damagedLines == 0)
        return;
    // Keep the original for whoever wants to recover more than we could, and write the
    // readable part back on the next save.
    const std::string copy = damagedCopyPath(path);
    const int fd = ::open(copy.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, 0600);
    const bool copied = fd >= 0 && writeAll(fd, bytes.data(), bytes.size()) && ::fsync(fd) == 0;
    if (fd >= 0)
        ::close(fd);
    if (copied)
    {
        ZVLogWarning("registry file %s is damaged (%zu unreadable lines, first at line %zu); loaded what "
                     "could be read; the damaged file is kept as %s",
                     path.c_str(), report.damagedLines, report.firstDamagedLine, copy.c_str());
        hive.dirty = true;
    }
    else
    {
        // Without a copy the damaged file must stay as it is.
        hive.unreadable = true;
        ZVLogWarning(
            "registry file %s is damaged (%zu unreadable lines, first at line %zu) and no copy could "
            "be made; it will not be overwritten",
            path.c_str(), report.damagedLines, report.firstDamagedLine);
    }
}

Hive& hiveOf(State& s, std::size_t index)
{
    Hive& hive = s.hives[index];
    if (!hive.loaded)
        loadHive(s, index);
    return hive;
}

void flushAtExit()
{
    RegistryStore::flush();
}

std::size_t length16(LPCWSTR text)
{
    std::size_t n = 0;
    if (text)
        while (text[n])
            ++n;
    return n;
}

// Splits "A\B\C" into its names; empty parts (doubled or trailing backslashes) are skipped.
std::vector<std::u16string> splitPath(LPCWSTR subKey)
{
    std::vector<std::u16string> parts;
    std::u16string current;
    for (std::size_t i = 0, n = length16(subKey); i < n; ++i)
    {
        if (subKey[i] == u'\\')
        {
            if (!current.empty())
                parts.push_back(std::move(current));
            current.clear();
        }
        else
            current.push_back(subKey[i]);
    }
    if (!current.empty())
        parts.push_back(std::move(current));
    return parts;
}

// What a handle stands for: a hive, the folded path below it, and the rights it was opened with.
struct Target
{
    std::size_t hive = 0;
    std::vector<std::u16string> path;
    REGSAM access = 0;
};

LSTATUS resolveHandle(State& s, HKEY hKey, Target& target)
{
    const auto raw = reinterpret_cast<ULONG_PTR>(hKey);
    for (std::size_t i = 0; i < kHiveCount; ++i)
        if (kHives[i].handle == raw)
        {
            target = Target{i, {}, KEY_ALL_ACCESS};
            return ERROR_SUCCESS;
        }
    auto* open = reinterpret_cast<OpenKey*>(hKey);
    if (!hKey || !s.handles.count(open))
        return ERROR_INVALID_HANDLE;
    target = Target{open->hive, open->path, open->access};
    return ERROR_SUCCESS;
}

Key* findKey(Key* key, const std::vector<std::u16string>& folded)
{
    for (const std::u16string& name : folded)
    {
        auto it = key->subkeys.find(name);
        if (it == key->subkeys.end())
            return nullptr;
        key = it->second.get();
    }
    return key;
}

// The key a handle refers to, loading its hive when needed.
LSTATUS keyOf(State& s, HKEY hKey, REGSAM needed, Target& target, Key*& key)
{
    if (LSTATUS rc = resolveHandle(s, hKey, target); rc != ERROR_SUCCESS)
        return rc;
    if ((target.access & needed) != needed)
        return ERROR_ACCESS_DENIED;
    key = findKey(hiveOf(s, target.hive).root.get(), target.path);
    return key ? ERROR_SUCCESS : ERROR_KEY_DELETED;
}

REGSAM effectiveAccess(REGSAM samDesired)
{
    if (samDesired & MAXIMUM_ALLOWED)
        return KEY_ALL_ACCESS;
    return samDesired & ~static_cast<REGSAM>(KEY_WOW64_32KEY | KEY_WOW64_64KEY);
}

HKEY newHandle(State& s, std::size_t hive, std::vector<std::u16string> path, REGSAM access)
{
    auto* open = new OpenKey;
    open->hive = hive;
    open->path = std::move(path);
    open->access = effectiveAccess(access);
    s.handles.insert(open);
    return reinterpret_cast<HKEY>(open);
}

void touch(State& s, std::size_t hive, Key& key)
{
    key.lastWrite = now();
    if (!key.isVolatile)
        s.hives[hive].dirty = true;
}

Value* findValue(Key& key, LPCWSTR name)
{
    const std::u16string folded = fold(std::u16string_view(name ? name : u"", length16(name)));
    for (Value& value : key.values)
        if (value.folded == folded)
            return &value;
    return nullptr;
}

// Copies a name into a caller's buffer of *capacity characters (NUL included).
LSTATUS copyName(const std::u16string& name, LPWSTR buffer, LPDWORD capacity)
{
    if (!buffer || !capacity)
        return ERROR_INVALID_PARAMETER;
    if (name.size() + 1 > *capacity)
        return ERROR_MORE_DATA;
    std::memcpy(buffer, name.data(), name.size() * sizeof(char16_t));
    buffer[name.size()] = 0;
    *capacity = static_cast<DWORD>(name.size());
    return ERROR_SUCCESS;
}

LSTATUS copyData(const Value& value, LPDWORD lpType, LPBYTE lpData, LPDWORD lpcbData)
{
    if (lpType)
        *lpType = value.type;
    if (lpData && !lpcbData)
        return ERROR_INVALID_PARAMETER;
    if (!lpcbData)
        return ERROR_SUCCESS;
    const DWORD size = static_cast<DWORD>(value.data.size());
    if (!lpData)
    {
        *lpcbData = size;
        return ERROR_SUCCESS;
    }
    if (*lpcbData < size)
    {
        *lpcbData = size;
        return ERROR_MORE_DATA;
    }
    if (size)
        std::memcpy(lpData, value.data.data(), size);
    *lpcbData = size;
    return ERROR_SUCCESS;
}

std::size_t parentHiveHandle(HKEY hKey)
{
    const auto raw = reinterpret_cast<ULONG_PTR>(hKey);
    for (std::size_t i = 0; i < kHiveCount; ++i)
        if (kHives[i].handle == raw)
            return i;
    return kHiveCount;
}
} // namespace

// ---- Whole-registry operations ----

std::string RegistryStore::folder()
{
    State& s = state();
    std::lock_guard<std::mutex> lock(s.mutex);
    return s.folder.empty() ? defaultFolder() : s.folder;
}

void RegistryStore::setFolder(const std::string& path)
{
    flush();
    State& s = state();
    std::lock_guard<std::mutex> lock(s.mutex);
    s.folder = path;
    for (Hive& hive : s.hives)
        hive = Hive{};
}

void RegistryStore::reload()
{
    State& s = state();
    std::lock_guard<std::mutex> lock(s.mutex);
    for (Hive& hive : s.hives)
        hive = Hive{};
}

bool RegistryStore::flush()
{
    State& s = state();
    std::lock_guard<std::mutex> lock(s.mutex);
    bool ok = true;
    for (std::size_t i = 0; i < kHiveCount; ++i)
        if (s.hives[i].loaded && s.hives[i].dirty)
            ok = saveHive(s, i) && ok;
    return ok;
}

std::string RegistryStore::hiveFilePath(HKEY hive)
{
    const std::size_t index = parentHiveHandle(hive);
    if (index == kHiveCount)
        return {};
    State& s = state();
    std::lock_guard<std::mutex> lock(s.mutex);
    return hivePath(s, index);
}

void RegistryStore::setSaveHookForTesting(SaveHook hook)
{
    State& s = state();
    std::lock_guard<std::mutex> lock(s.mutex);
    s.saveHook = hook;
}

// ---- The Windows calls ----

LSTATUS RegOpenKeyExW(HKEY hKey, LPCWSTR lpSubKey, DWORD ulOptions, REGSAM samDesired, PHKEY phkResult)
{
    if (!phkResult)
        return ERROR_INVALID_PARAMETER;
    *phkResult = nullptr;
    State& s = state();
    std::lock_guard<std::mutex> lock(s.mutex);
    Target target;
    Key* key = nullptr;
    if (LSTATUS rc = keyOf(s, hKey, 0, target, key); rc != ERROR_SUCCESS)
        return rc;
    std::vector<std::u16string> path = target.path;
    for (const std::u16string& name : splitPath(lpSubKey))
    {
        std::u16string folded = fold(name);
        auto it = key->subkeys.find(folded);
        if (it == key->subkeys.end())
            return ERROR_FILE_NOT_FOUND;
        key = it->second.get();
        path.push_back(std::move(folded));
    }
    *phkResult = newHandle(s, target.hive, std::move(path), samDesired);
    return ERROR_SUCCESS;
}

LSTATUS RegCreateKeyExW(HKEY hKey, LPCWSTR lpSubKey, DWORD Reserved, LPWSTR lpClass, DWORD dwOptions,
                        REGSAM samDesired, const SECURITY_ATTRIBUTES* lpSecurityAttributes, PHKEY phkResult,
                        LPDWORD lpdwDisposition)
{
    if (!phkResult || !lpSubKey)
        return ERROR_INVALID_PARAMETER;
    *phkResult = nullptr;
    State& s = state();
    std::lock_guard<std::mutex> lock(s.mutex);
    Target target;
    Key* key = nullptr;
    if (LSTATUS rc = keyOf(s, hKey, 0, target, key); rc != ERROR_SUCCESS)
        return rc;
    const bool makeVolatile = (dwOptions & REG_OPTION_VOLATILE) != 0;
    std::vector<std::u16string> path = target.path;
    bool created = false;
    for (std::u16string& name : splitPath(lpSubKey))
    {
        std::u16string folded = fold(name);
        auto it = key->subkeys.find(folded);
        if (it == key->subkeys.end())
        {
            if ((target.access & KEY_CREATE_SUB_KEY) == 0)
                return ERROR_ACCESS_DENIED;
            if (key->isVolatile && !makeVolatile)
                return ERROR_CHILD_MUST_BE_VOLATILE;
            auto child = std::make_unique<Key>();
            child->name = std::move(name);
            child->isVolatile = makeVolatile;
            child->lastWrite = now();
            Key* parent = key;
            key = child.get();
            parent->subkeys.emplace(folded, std::move(child));
            touch(s, target.hive, *parent);
            created = true;
        }
        else
            key = it->second.get();
        path.push_back(std::move(folded));
    }
    if (lpdwDisposition)
        *lpdwDisposition = created ? REG_CREATED_NEW_KEY : REG_OPENED_EXISTING_KEY;
    *phkResult = newHandle(s, target.hive, std::move(path), samDesired);
    return ERROR_SUCCESS;
}

LSTATUS RegOpenKeyW(HKEY hKey, LPCWSTR lpSubKey, PHKEY phkResult)
{
    return RegOpenKeyExW(hKey, lpSubKey, 0, MAXIMUM_ALLOWED, phkResult);
}

LSTATUS RegCreateKeyW(HKEY hKey, LPCWSTR lpSubKey, PHKEY phkResult)
{
    return RegCreateKeyExW(hKey, lpSubKey ? lpSubKey : u"", 0, nullptr, REG_OPTION_NON_VOLATILE,
                           MAXIMUM_ALLOWED, nullptr, phkResult, nullptr);
}

LSTATUS RegCloseKey(HKEY hKey)
{
    State& s = state();
    std::lock_guard<std::mutex> lock(s.mutex);
    if (parentHiveHandle(hKey) != kHiveCount)
        return ERROR_SUCCESS;
    auto* open = reinterpret_cast<OpenKey*>(hKey);
    if (!hKey || !s.handles.erase(open))
        return ERROR_INVALID_HANDLE;
    const std::size_t hive = open->hive;
    delete open;
    // Closing a key is where the program's changes become durable; a failed write is logged
    // and retried at the next close, flush or exit.
    if (s.hives[hive].loaded && s.hives[hive].dirty)
        saveHive(s, hive);
    return ERROR_SUCCESS;
}

LSTATUS RegFlushKey(HKEY hKey)
{
    State& s = state();
    std::lock_guard<std::mutex> lock(s.mutex);
    Target target;
    Key* key = nullptr;
    if (LSTATUS rc = keyOf(s, hKey, 0, target, key); rc != ERROR_SUCCESS)
        return rc;
    if (s.hives[target.hive].dirty && !saveHive(s, target.hive))
        return ERROR_CANTWRITE;
    return ERROR_SUCCESS;
}

LSTATUS RegQueryValueExW(HKEY hKey, LPCWSTR lpValueName, LPDWORD lpReserved, LPDWORD lpType, LPBYTE lpData,
                         LPDWORD lpcbData)
{
    State& s = state();
    std::lock_guard<std::mutex> lock(s.mutex);
    Target target;
    Key* key = nullptr;
    if (LSTATUS rc = keyOf(s, hKey, KEY_QUERY_VALUE, target, key); rc != ERROR_SUCCESS)
        return rc;
    const Value* value = findValue(*key, lpValueName);
    if (!value)
        return ERROR_FILE_NOT_FOUND;
    return copyData(*value, lpType, lpData, lpcbData);
}

LSTATUS RegSetValueExW(HKEY hKey, LPCWSTR lpValueName, DWORD Reserved, DWORD dwType, const BYTE* lpData,
                       DWORD cbData)
{
    if (!lpData && cbData)
        return ERROR_INVALID_PARAMETER;
    State& s = state();
    std::lock_guard<std::mutex> lock(s.mutex);
    Target target;
    Key* key = nullptr;
    if (LSTATUS rc = keyOf(s, hKey, KEY_SET_VALUE, target, key); rc != ERROR_SUCCESS)
        return rc;
    Value* value = findValue(*key, lpValueName);
    if (!value)
    {
        Value added;
        added.name.assign(lpValueName ? lpValueName : u"", length16(lpValueName));
        added.folded = fold(added.name);
        key->values.push_back(std::move(added));
        value = &key->values.back();
    }
    value->type = dwType;
    value->data.assign(lpData, lpData + cbData);
    touch(s, target.hive, *key);
    return ERROR_SUCCESS;
}

LSTATUS RegDeleteValueW(HKEY hKey, LPCWSTR lpValueName)
{
    State& s = state();
    std::lock_guard<std::mutex> lock(s.mutex);
    Target target;
    Key* key = nullptr;
    if (LSTATUS rc = keyOf(s, hKey, KEY_SET_VALUE, target, key); rc != ERROR_SUCCESS)
        return rc;
    Value* value = findValue(*key, lpValueName);
    if (!value)
        return ERROR_FILE_NOT_FOUND;
    key->values.erase(key->values.begin() + (value - key->values.data()));
    touch(s, target.hive, *key);
    return ERROR_SUCCESS;
}

LSTATUS RegEnumKeyExW(HKEY hKey, DWORD dwIndex, LPWSTR lpName, LPDWORD lpcchName, LPDWORD lpReserved,
                      LPWSTR lpClass, LPDWORD lpcchClass, PFILETIME lpftLastWriteTime)
{
    State& s = state();
    std::lock_guard<std::mutex> lock(s.mutex);
    Target target;
    Key* key = nullptr;
    if (LSTATUS rc = keyOf(s, hKey, KEY_ENUMERATE_SUB_KEYS, target, key); rc != ERROR_SUCCESS)
        return rc;
    if (dwIndex >= key->subkeys.size())
        return ERROR_NO_MORE_ITEMS;
    auto it = key->subkeys.begin();
    std::advance(it, dwIndex);
    if (LSTATUS rc = copyName(it->second->name, lpName, lpcchName); rc != ERROR_SUCCESS)
        return rc;
    if (lpClass && lpcchClass && *lpcchClass > 0)
    {
        lpClass[0] = 0;
        *lpcchClass = 0;
    }
    if (lpftLastWriteTime)
        *lpftLastWriteTime = it->second->lastWrite;
    return ERROR_SUCCESS;
}

LSTATUS RegEnumKeyW(HKEY hKey, DWORD dwIndex, LPWSTR lpName, DWORD cchName)
{
    return RegEnumKeyExW(hKey, dwIndex, lpName, &cchName, nullptr, nullptr, nullptr, nullptr);
}

LSTATUS RegEnumValueW(HKEY hKey, DWORD dwIndex, LPWSTR lpValueName, LPDWORD lpcchValueName,
                      LPDWORD lpReserved, LPDWORD lpType, LPBYTE lpData, LPDWORD lpcbData)
{
    State& s = state();
    std::lock_guard<std::mutex> lock(s.mutex);
    Target target;
    Key* key = nullptr;
    if (LSTATUS rc = keyOf(s, hKey, KEY_QUERY_VALUE, target, key); rc != ERROR_SUCCESS)
        return rc;
    if (dwIndex >= key->values.size())
        return ERROR_NO_MORE_ITEMS;
    const Value& value = key->values[dwIndex];
    if (LSTATUS rc = copyName(value.name, lpValueName, lpcchValueName); rc != ERROR_SUCCESS)
    {
        if (rc == ERROR_MORE_DATA && lpcbData)
            *lpcbData = static_cast<DWORD>(value.data.size());
        return rc;
    }
    return copyData(value, lpType, lpData, lpcbData);
}

LSTATUS RegQueryInfoKeyW(HKEY hKey, LPWSTR lpClass, LPDWORD lpcchClass, LPDWORD lpReserved,
                         LPDWORD lpcSubKeys, LPDWORD lpcbMaxSubKeyLen, LPDWORD lpcbMaxClassLen,
                         LPDWORD lpcValues, LPDWORD lpcbMaxValueNameLen, LPDWORD lpcbMaxValueLen,
                         LPDWORD lpcbSecurityDescriptor, PFILETIME lpftLastWriteTime)
{
    State& s = state();
    std::lock_guard<std::mutex> lock(s.mutex);
    Target target;
    Key* key = nullptr;
    if (LSTATUS rc = keyOf(s, hKey, KEY_QUERY_VALUE, target, key); rc != ERROR_SUCCESS)
        return rc;
    if (lpClass && lpcchClass && *lpcchClass > 0)
        lpClass[0] = 0;
    if (lpcchClass)
        *lpcchClass = 0;
    if (lpcSubKeys)
        *lpcSubKeys = static_cast<DWORD>(key->subkeys.size());
    if (lpcbMaxSubKeyLen)
    {
        std::size_t longest = 0;
        for (const auto& entry : key->subkeys)
            longest = std::max(longest, entry.second->name.size());
        *lpcbMaxSubKeyLen = static_cast<DWORD>(longest);
    }
    if (lpcbMaxClassLen)
        *lpcbMaxClassLen = 0;
    if (lpcValues)
        *lpcValues = static_cast<DWORD>(key->values.size());
    std::size_t longestName = 0;
    std::size_t largestData = 0;
    for (const Value& value : key->values)
    {
        longestName = std::max(longestName, value.name.size());
        largestData = std::max(largestData, value.data.size());
    }
    if (lpcbMaxValueNameLen)
        *lpcbMaxValueNameLen = static_cast<DWORD>(longestName);
    if (lpcbMaxValueLen)
        *lpcbMaxValueLen = static_cast<DWORD>(largestData);
    if (lpcbSecurityDescriptor)
        *lpcbSecurityDescriptor = 0;
    if (lpftLastWriteTime)
        *lpftLastWriteTime = key->lastWrite;
    return ERROR_SUCCESS;
}

namespace
{
// Removes the key at path (relative to the handle's key) after check(key) agrees.
template <typename Check> LSTATUS removeKey(State& s, HKEY hKey, LPCWSTR lpSubKey, Check check)
{
    Target target;
    Key* base = nullptr;
    if (LSTATUS rc = keyOf(s, hKey, 0, target, base); rc != ERROR_SUCCESS)
        return rc;
    std::vector<std::u16string> path = target.path;
    for (const std::u16string& name : splitPath(lpSubKey))
        path.push_back(fold(name));
    if (path.empty())
        return ERROR_ACCESS_DENIED; // a hive's root is never deleted
    Key* root = s.hives[target.hive].root.get();
    const std::vector<std::u16string> parentPath(path.begin(), path.end() - 1);
    Key* parent = findKey(root, parentPath);
    if (!parent)
        return ERROR_FILE_NOT_FOUND;
    auto it = parent->subkeys.find(path.back());
    if (it == parent->subkeys.end())
        return ERROR_FILE_NOT_FOUND;
    if (LSTATUS rc = check(*it->second); rc != ERROR_SUCCESS)
        return rc;
    const bool wasVolatile = it->second->isVolatile;
    parent->subkeys.erase(it);
    parent->lastWrite = now();
    if (!wasVolatile)
        s.hives[target.hive].dirty = true;
    return ERROR_SUCCESS;
}
} // namespace

LSTATUS RegDeleteKeyW(HKEY hKey, LPCWSTR lpSubKey)
{
    State& s = state();
    std::lock_guard<std::mutex> lock(s.mutex);
    return removeKey(s, hKey, lpSubKey, [](const Key& key) {
        return key.subkeys.empty() ? ERROR_SUCCESS : ERROR_ACCESS_DENIED;
    });
}

LSTATUS RegDeleteTreeW(HKEY hKey, LPCWSTR lpSubKey)
{
    State& s = state();
    std::lock_guard<std::mutex> lock(s.mutex);
    if (lpSubKey)
        return removeKey(s, hKey, lpSubKey, [](const Key&) { return static_cast<LSTATUS>(ERROR_SUCCESS); });
    Target target;
    Key* key = nullptr;
    if (LSTATUS rc = keyOf(s, hKey, 0, target, key); rc != ERROR_SUCCESS)
        return rc;
    key->subkeys.clear();
    key->values.clear();
    touch(s, target.hive, *key);
    return ERROR_SUCCESS;
}
