#pragma once
// The registry: hives of nested keys holding typed values, with the Windows calls, return
// codes and handle rules. Each hive is one UTF-8 text file under the registry folder
// ($XDG_CONFIG_HOME/zelvane/registry/ by default), loaded on first use and written atomically
// (temporary file, fsync, rename) when a changed key is closed or flushed, and at exit.
// Key and value names compare case-insensitively and keep the case they were created with.
// Subkeys enumerate in name order, values in the order they were first set. Volatile keys live
// in memory only. A damaged hive file loads what can be read; a copy of it is kept beside it
// ("<file>.damaged") and the log says so. A hive file that cannot be read at all is never
// written over. HKEY_CLASSES_ROOT is a hive of its own (no merged view of the other two).
// Every call takes one process-wide lock, so any thread may use the registry.

#include "win/WinError.h"
#include "win/WinTypes.h"

#include <string>

using REGSAM = DWORD;
using PHKEY = HKEY*;
using PFILETIME = FILETIME*;

struct SECURITY_ATTRIBUTES
{
    DWORD nLength;
    LPVOID lpSecurityDescriptor;
    BOOL bInheritHandle;
};
using LPSECURITY_ATTRIBUTES = SECURITY_ATTRIBUTES*;

#define HKEY_CLASSES_ROOT (reinterpret_cast<HKEY>(static_cast<ULONG_PTR>(0x80000000u)))
#define HKEY_CURRENT_USER (reinterpret_cast<HKEY>(static_cast<ULONG_PTR>(0x80000001u)))
#define HKEY_LOCAL_MACHINE (reinterpret_cast<HKEY>(static_cast<ULONG_PTR>(0x80000002u)))
#define HKEY_USERS (reinterpret_cast<HKEY>(static_cast<ULONG_PTR>(0x80000003u)))
#define HKEY_CURRENT_CONFIG (reinterpret_cast<HKEY>(static_cast<ULONG_PTR>(0x80000005u)))

#define REG_NONE 0
#define REG_SZ 1
#define REG_EXPAND_SZ 2
#define REG_BINARY 3
#define REG_DWORD 4
#define REG_DWORD_LITTLE_ENDIAN 4
#define REG_DWORD_BIG_ENDIAN 5
#define REG_LINK 6
#define REG_MULTI_SZ 7
#define REG_QWORD 11
#define REG_QWORD_LITTLE_ENDIAN 11

#define KEY_QUERY_VALUE 0x0001
#define KEY_SET_VALUE 0x0002
#define KEY_CREATE_SUB_KEY 0x0004
#define KEY_ENUMERATE_SUB_KEYS 0x0008
#define KEY_NOTIFY 0x0010
#define KEY_CREATE_LINK 0x0020
#define KEY_WOW64_64KEY 0x0100
#define KEY_WOW64_32KEY 0x0200
#define KEY_READ 0x20019
#define KEY_WRITE 0x20006
#define KEY_EXECUTE 0x20019
#define KEY_ALL_ACCESS 0xF003F
#define DELETE 0x00010000
#define READ_CONTROL 0x00020000
#define MAXIMUM_ALLOWED 0x02000000

#define REG_OPTION_RESERVED 0x00000000
#define REG_OPTION_NON_VOLATILE 0x00000000
#define REG_OPTION_VOLATILE 0x00000001
#define REG_CREATED_NEW_KEY 0x00000001
#define REG_OPENED_EXISTING_KEY 0x00000002

// All calls return ERROR_SUCCESS or a Windows error code (ERROR_FILE_NOT_FOUND for a missing key
// or value, ERROR_INVALID_HANDLE, ERROR_ACCESS_DENIED for a right the handle lacks or a key with
// subkeys given to RegDeleteKey, ERROR_MORE_DATA with the needed size in *lpcbData,
// ERROR_NO_MORE_ITEMS past the end of an enumeration, ERROR_KEY_DELETED for a handle whose key
// was deleted, ERROR_CANTWRITE when the hive file could not be written).
LSTATUS RegOpenKeyExW(HKEY hKey, LPCWSTR lpSubKey, DWORD ulOptions, REGSAM samDesired, PHKEY phkResult);
LSTATUS RegCreateKeyExW(HKEY hKey, LPCWSTR lpSubKey, DWORD Reserved, LPWSTR lpClass, DWORD dwOptions,
                        REGSAM samDesired, const SECURITY_ATTRIBUTES* lpSecurityAttributes, PHKEY phkResult,
                        LPDWORD lpdwDisposition);
LSTATUS RegOpenKeyW(HKEY hKey, LPCWSTR lpSubKey, PHKEY phkResult);
LSTATUS RegCreateKeyW(HKEY hKey, LPCWSTR lpSubKey, PHKEY phkResult);
LSTATUS RegCloseKey(HKEY hKey);
LSTATUS RegFlushKey(HKEY hKey);
LSTATUS RegQueryValueExW(HKEY hKey, LPCWSTR lpValueName, LPDWORD lpReserved, LPDWORD lpType, LPBYTE lpData,
                         LPDWORD lpcbData);
LSTATUS RegSetValueExW(HKEY hKey, LPCWSTR lpValueName, DWORD Reserved, DWORD dwType, const BYTE* lpData,
                       DWORD cbData);
LSTATUS RegDeleteValueW(HKEY hKey, LPCWSTR lpValueName);
LSTATUS RegEnumKeyExW(HKEY hKey, DWORD dwIndex, LPWSTR lpName, LPDWORD lpcchName, LPDWORD lpReserved,
                      LPWSTR lpClass, LPDWORD lpcchClass, PFILETIME lpftLastWriteTime);
LSTATUS RegEnumKeyW(HKEY hKey, DWORD dwIndex, LPWSTR lpName, DWORD cchName);
LSTATUS RegEnumValueW(HKEY hKey, DWORD dwIndex, LPWSTR lpValueName, LPDWORD lpcchValueName,
                      LPDWORD lpReserved, LPDWORD lpType, LPBYTE lpData, LPDWORD lpcbData);
LSTATUS RegQueryInfoKeyW(HKEY hKey, LPWSTR lpClass, LPDWORD lpcchClass, LPDWORD lpReserved,
                         LPDWORD lpcSubKeys, LPDWORD lpcbMaxSubKeyLen, LPDWORD lpcbMaxClassLen,
                         LPDWORD lpcValues, LPDWORD lpcbMaxValueNameLen, LPDWORD lpcbMaxValueLen,
                         LPDWORD lpcbSecurityDescriptor, PFILETIME lpftLastWriteTime);
// Deletes a key without subkeys; "" or null deletes hKey's own key.
LSTATUS RegDeleteKeyW(HKEY hKey, LPCWSTR lpSubKey);
// Deletes the subkey with everything below it; null clears hKey's values and subkeys instead.
LSTATUS RegDeleteTreeW(HKEY hKey, LPCWSTR lpSubKey);

// Text is UTF-16 throughout, so the plain names are the wide calls.
inline LSTATUS RegOpenKeyEx(HKEY k, LPCWSTR s, DWORD o, REGSAM r, PHKEY p)
{
    return RegOpenKeyExW(k, s, o, r, p);
}
inline LSTATUS RegCreateKeyEx(HKEY k, LPCWSTR s, DWORD z, LPWSTR c, DWORD o, REGSAM r,
                              const SECURITY_ATTRIBUTES* a, PHKEY p, LPDWORD d)
{
    return RegCreateKeyExW(k, s, z, c, o, r, a, p, d);
}
inline LSTATUS RegOpenKey(HKEY k, LPCWSTR s, PHKEY p)
{
    return RegOpenKeyW(k, s, p);
}
inline LSTATUS RegCreateKey(HKEY k, LPCWSTR s, PHKEY p)
{
    return RegCreateKeyW(k, s, p);
}
inline LSTATUS RegQueryValueEx(HKEY k, LPCWSTR n, LPDWORD z, LPDWORD t, LPBYTE d, LPDWORD c)
{
    return RegQueryValueExW(k, n, z, t, d, c);
}
inline LSTATUS RegSetValueEx(HKEY k, LPCWSTR n, DWORD z, DWORD t, const BYTE* d, DWORD c)
{
    return RegSetValueExW(k, n, z, t, d, c);
}
inline LSTATUS RegDeleteValue(HKEY k, LPCWSTR n)
{
    return RegDeleteValueW(k, n);
}
inline LSTATUS RegEnumKeyEx(HKEY k, DWORD i, LPWSTR n, LPDWORD cn, LPDWORD z, LPWSTR c, LPDWORD cc,
                            PFILETIME t)
{
    return RegEnumKeyExW(k, i, n, cn, z, c, cc, t);
}
inline LSTATUS RegEnumKey(HKEY k, DWORD i, LPWSTR n, DWORD cn)
{
    return RegEnumKeyW(k, i, n, cn);
}
inline LSTATUS RegEnumValue(HKEY k, DWORD i, LPWSTR n, LPDWORD cn, LPDWORD z, LPDWORD t, LPBYTE d, LPDWORD cd)
{
    return RegEnumValueW(k, i, n, cn, z, t, d, cd);
}
inline LSTATUS RegQueryInfoKey(HKEY k, LPWSTR c, LPDWORD cc, LPDWORD z, LPDWORD sk, LPDWORD msk, LPDWORD mc,
                               LPDWORD v, LPDWORD mvn, LPDWORD mv, LPDWORD sd, PFILETIME t)
{
    return RegQueryInfoKeyW(k, c, cc, z, sk, msk, mc, v, mvn, mv, sd, t);
}
inline LSTATUS RegDeleteKey(HKEY k, LPCWSTR s)
{
    return RegDeleteKeyW(k, s);
}
inline LSTATUS RegDeleteTree(HKEY k, LPCWSTR s)
{
    return RegDeleteTreeW(k, s);
}

// Where the hive files live, and the whole-registry operations the application and the tests
// need around the calls above.
class RegistryStore
{
public:
    // The registry folder ($XDG_CONFIG_HOME/zelvane/registry, else ~/.config/zelvane/registry,
    // unless setFolder chose another).
    static std::string folder();
    // Saves what is unsaved, then serves every hive from this folder (loaded on next use).
    static void setFolder(const std::string& path);
    // Forgets the hives in memory, unsaved changes included, so that the next use reads the files
    // again: what a restart of the program would see. Open handles stay valid.
    static void reload();
    // Writes every changed hive; false when one could not be written (it stays changed).
    static bool flush();
    // The file that holds a predefined hive ("HKEY_CURRENT_USER.txt"...); empty for other handles.
    static std::string hiveFilePath(HKEY hive);

    // Save stages, for tests that interrupt a save.
    enum class SaveStage
    {
        PartlyWritten, // half of the temporary file is written
        BeforeRename,  // the temporary file is complete and synced
        Renamed        // the new file replaced the old one
    };
    using SaveHook = void (*)(SaveStage stage, const std::string& hiveFile);
    static void setSaveHookForTesting(SaveHook hook);
};
