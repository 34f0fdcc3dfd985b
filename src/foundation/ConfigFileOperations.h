#pragma once
// What the file system answers and does for plain paths, answered and done for
// Configuration paths: reads take the first existing copy, writes go to the user
// folder (copying the shipped file there first when its content is needed), and
// whatever is taken away from a shipped copy is recorded as deleted. A path outside
// the Configuration folders is handled as a plain path.

#include "mfc/CFile.h"
#include "mfc/CString.h"

#include <vector>

constexpr DWORD kInvalidConfigFileAttributes = static_cast<DWORD>(-1);

bool ConfigFileExists(const CString& path);
// CFile::Attribute bits, or kInvalidConfigFileAttributes.
DWORD GetConfigFileAttributes(const CString& path);
bool GetConfigFileStatus(const CString& path, CFileStatus& status);
bool GetConfigFileTimes(const CString& path, FILETIME* creation, FILETIME* access, FILETIME* write);

// Number of characters read; 0 for an empty file or a failure.
int ReadConfigTextFile(const CString& path, CString& text);
int ReadConfigTextFile(const CString& path, CString& text, int& codePage, bool& hadByteOrderMark);
bool ReadConfigFirstLine(const CString& path, CString& line);
bool ReadConfigFileLines(const CString& path, std::vector<CString>& lines);
bool WriteConfigFile(const CString& path, UINT openFlags, const char16_t* text, int length, int codePage,
                     bool writeByteOrderMark);
bool WriteConfigFile(const CString& path, UINT openFlags, const CString& text, int codePage,
                     bool writeByteOrderMark);
bool WriteConfigFileLines(const CString& path, const std::vector<CString>& lines, bool append);

// C-runtime open flags as callers pass them: _O_WRONLY 1, _O_RDWR 2, _O_APPEND 8, _O_CREAT 0x100,
// _O_TRUNC 0x200, _O_BINARY 0x8000 (no meaning here). Both give a descriptor or -1.
int OpenConfigFileDescriptor(const CString& path, int openFlags, bool forSystemRuntime);
int OpenFileDescriptor(const CString& path, int openFlags, bool forSystemRuntime);

bool SetConfigFileAttributes(const CString& path, DWORD attributes);
bool SetConfigFileStatus(const CString& path, const CFileStatus& status);
bool SetConfigFileTimes(const CString& path, const FILETIME* creation, const FILETIME* access,
                        const FILETIME* write);
bool CopyConfigFile(const CString& source, const CString& target, bool failIfExists);
bool MoveConfigFile(const CString& source, const CString& target, bool failIfExists);
bool CreateConfigDirectory(const CString& path);
bool DeleteConfigFile(const CString& path);
bool RemoveConfigFolder(const CString& path, bool recursive);
bool CreateUniqueConfigFile(CString& name, const CString& folder, const CString& baseName,
                            const CString& extension);
