#pragma once
// Protected data for the current user: CryptProtectData / CryptUnprotectData with the Windows
// signatures. Blobs are sealed with AES-256-GCM under a random per-user key kept in a 0600
// file beside the registry folder ("protection.key"); the description is sealed with the data,
// and the optional entropy must match to open a blob again. A blob that was changed in any way,
// or sealed under another key, is refused with ERROR_INVALID_DATA. The output buffers come from
// LocalAlloc and are released with LocalFree, as on Windows.

#include "win/WinTypes.h"

#include <string>

struct DATA_BLOB
{
    DWORD cbData;
    BYTE* pbData;
};
using CRYPT_INTEGER_BLOB = DATA_BLOB;
using PDATA_BLOB = DATA_BLOB*;

struct CRYPTPROTECT_PROMPTSTRUCT
{
    DWORD cbSize;
    DWORD dwPromptFlags;
    HWND hwndApp;
    LPCWSTR szPrompt;
};

#define CRYPTPROTECT_UI_FORBIDDEN 0x1
#define CRYPTPROTECT_LOCAL_MACHINE 0x4
#define CRYPTPROTECT_AUDIT 0x10
#define CRYPTPROTECT_VERIFY_PROTECTION 0x40
#define CRYPTPROTECT_PROMPT_ON_UNPROTECT 0x1
#define CRYPTPROTECT_PROMPT_ON_PROTECT 0x2

BOOL CryptProtectData(DATA_BLOB* pDataIn, LPCWSTR szDataDescr, DATA_BLOB* pOptionalEntropy, LPVOID pvReserved,
                      CRYPTPROTECT_PROMPTSTRUCT* pPromptStruct, DWORD dwFlags, DATA_BLOB* pDataOut);
BOOL CryptUnprotectData(DATA_BLOB* pDataIn, LPWSTR* ppszDataDescr, DATA_BLOB* pOptionalEntropy,
                        LPVOID pvReserved, CRYPTPROTECT_PROMPTSTRUCT* pPromptStruct, DWORD dwFlags,
                        DATA_BLOB* pDataOut);

// Where the key lives: "protection.key" in the parent of RegistryStore::folder().
std::string DataProtectionKeyPath();
