#include "foundation/ConfigFileOperations.h"

#include "foundation/CodePageConversion.h"
#include "foundation/ConfigurationFolders.h"
#include "foundation/EncodingDetection.h"
#include "foundation/U16Bridge.h"

#include <sys/stat.h>
#include <unistd.h>

#include <fcntl.h>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <string>
#include <system_error>

using namespace zv;
namespace fs = std::filesystem;

namespace
{
fs::path fsPath(const CString& path)
{
    return fs::path(ToU16(path));
}

bool exists(const CString& path)
{
    std::error_code ec;
    return fs::exists(fsPath(path), ec);
}

bool isFolder(const CString& path)
{
    std::error_code ec;
    return fs::is_directory(fsPath(path), ec);
}

CString stripTrailingSlash(CString path)
{
    if (path.GetLength() > 1 && path[path.GetLength() - 1] == u'/')
        path = path.Left(path.GetLength() - 1);
    return path;
}

DWORD plainAttributes(const CString& pathIn)
{
    const CString path = stripTrailingSlash(pathIn);
    struct stat st;
    if (::stat(path.ToUtf8().c_str(), &st) != 0)
        return kInvalidConfigFileAttributes;
    DWORD attributes = S_ISDIR(st.st_mode) ? CFile::directory : CFile::normal;
    if (::access(path.ToUtf8().c_str(), W_OK) != 0)
        attributes |= CFile::readOnly;
    const std::string name = fsPath(path).filename().string();
    if (!name.empty() && name[0] == '.')
        attributes |= CFile::hidden;
    return attributes;
}

bool readBytes(const CString& path, std::string& bytes)
{
    std::ifstream in(fsPath(path), std::ios::binary);
    if (!in)
        return false;
    bytes.assign(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
    return !in.bad();
}

bool writeBytes(const CString& path, const std::string& bytes, bool append)
{
    std::error_code ec;
    std::ofstream out(fsPath(path), std::ios::binary | (append ? std::ios::app : std::ios::trunc));
    if (!out)
        return false;
    out.write(bytes.data(), static_cast<std::streamsize>(bytes.size()));
    out.close();
    return static_cast<bool>(out);
}

bool createParentFolders(const CString& path)
{
    std::error_code ec;
    fs::path parent = fsPath(stripTrailingSlash(path)).parent_path();
    if (parent.empty())
        return true;
    fs::create_directories(parent, ec);
    return !ec;
}

bool copyPlain(const CString& source, const CString& target, bool failIfExists)
{
    std::error_code ec;
    if (isFolder(source))
    {
        fs::copy(fsPath(source), fsPath(target), fs::copy_options::recursive, ec);
        return !ec;
    }
    fs::copy_file(fsPath(source), fsPath(target),
                  failIfExists ? fs::copy_options::none : fs::copy_options::overwrite_existing, ec);
    return !ec;
}

bool movePlain(const CString& source, const CString& target)
{
    std::error_code ec;
    fs::rename(fsPath(stripTrailingSlash(source)), fsPath(stripTrailingSlash(target)), ec);
    if (!ec)
        return true;
    // Across file systems: copy, then remove the source.
    if (!copyPlain(source, target, true))
        return false;
    fs::remove_all(fsPath(source), ec);
    return !ec;
}

// The user copy of a Configuration path, when there is one to speak of.
bool userPathOf(const CString& path, CString& userPath, CString& relative)
{
    const auto& f = GetConfigurationFolders();
    if (!f.userCopyInUse || !GetConfigRelativePath(path, relative, true))
        return false;
    userPath = f.userFolder + relative;
    return true;
}

FILETIME toFileTime(const CTime& t)
{
    const std::uint64_t ticks = (static_cast<std::uint64_t>(t.GetTime()) + 11644473600ULL) * 10000000ULL;
    return FILETIME{static_cast<DWORD>(ticks & 0xFFFFFFFFu), static_cast<DWORD>(ticks >> 32)};
}

bool fromFileTime(const FILETIME* ft, struct timespec& ts)
{
    if (!ft)
    {
        ts.tv_sec = 0;
        ts.tv_nsec = UTIME_OMIT;
        return false;
    }
    const std::uint64_t ticks = (static_cast<std::uint64_t>(ft->dwHighDateTime) << 32) | ft->dwLowDateTime;
    ts.tv_sec = static_cast<time_t>(ticks / 10000000ULL) - 11644473600LL;
    ts.tv_nsec = static_cast<long>((ticks % 10000000ULL) * 100);
    return true;
}

// The user copy that a change of attributes or times applies to, made from the shipped
// file when missing. The copy does not create folders.
bool userCopyForChange(const CString& path, CString& target)
{
    CString relative;
    if (!userPathOf(path, target, relative))
    {
        target = path;
        return true;
    }
    if (exists(target))
        return true;
    CString shipped;
    if (!ResolveConfigPath(path, shipped, kConfigResolveRead))
        shipped = path;
    if (!exists(shipped))
        return false;
    return copyPlain(shipped, target, true);
}

std::u16string decodeText(const std::string& bytes, int codePage, size_t skip)
{
    return DecodeBytesKeepingInvalid(codePage, std::string_view(bytes).substr(skip));
}

std::vector<CString> splitLines(const std::u16string& text)
{
    std::vector<CString> lines;
    size_t start = 0;
    while (start < text.size())
    {
        size_t end = text.find_first_of(u"\r\n", start);
        if (end == std::u16string::npos)
            end = text.size();
        CString line = ToCString(std::u16string_view(text).substr(start, end - start));
        line.Trim();
        lines.push_back(line);
        if (end < text.size() && text[end] == u'\r' && end + 1 < text.size() && text[end + 1] == u'\n')
            ++end;
        start = end + 1;
    }
    return lines;
}

bool readConfigLines(const CString& path, std::vector<CString>& lines)
{
    CString resolved;
    if (!ResolveConfigPath(path, resolved, kConfigResolveRead))
        return false;
    std::string bytes;
    if (!readBytes(resolved, bytes))
        return false;
    int cp = -1;
    const BYTE* data = reinterpret_cast<const BYTE*>(bytes.data());
    size_t skip = 0;
    if (DetectDocumentEncoding(data, bytes.size(), cp, true) && cp == 65001)
    {
        int bomCp;
        skip = static_cast<size_t>(DetectBOMLength(data, bytes.size(), bomCp));
    }
    else
    {
        DetectDocumentEncoding(data, 0, cp, true); // the UI language's code page
    }
    lines = splitLines(decodeText(bytes, cp, skip));
    return true;
}
} // namespace

bool ConfigFileExists(const CString& path)
{
    if (path.IsEmpty())
        return false;
    CString resolved, relative;
    bool inConfiguration = false;
    if (ResolveConfigPath(path, resolved, relative, kConfigResolveRead, inConfiguration))
        return true;
    if (!inConfiguration)
        return exists(path);
    if (IsConfigPathDeleted(relative))
        return false;
    return exists(path);
}

DWORD GetConfigFileAttributes(const CString& path)
{
    if (path.IsEmpty())
        return kInvalidConfigFileAttributes;
    CString resolved;
    if (ResolveConfigPath(path, resolved, kConfigResolveQuery))
        return plainAttributes(resolved);
    CString relative;
    if (GetConfigRelativePath(path, relative, false))
    {
        if (IsConfigPathDeleted(relative))
            return kInvalidConfigFileAttributes;
        DWORD attributes = plainAttributes(path);
        // Shipped files look writable: a write goes to the user copy.
        return attributes == kInvalidConfigFileAttributes ? attributes
                                                          : (attributes & ~DWORD(CFile::readOnly));
    }
    return plainAttributes(path);
}

bool GetConfigFileStatus(const CString& path, CFileStatus& status)
{
    if (path.IsEmpty())
        return false;
    CString target = path;
    CString resolved, relative;
    bool clearReadOnly = false;
    if (ResolveConfigPath(path, resolved, kConfigResolveQuery))
        target = resolved;
    else if (GetConfigRelativePath(path, relative, false))
    {
        if (IsConfigPathDeleted(relative))
            return false;
        clearReadOnly = true;
    }
    if (!CFile::GetStatus(stripTrailingSlash(target).GetString(), status))
        return false;
    if (clearReadOnly)
        status.m_attribute &= static_cast<BYTE>(~CFile::readOnly);
    return true;
}

bool GetConfigFileTimes(const CString& path, FILETIME* creation, FILETIME* access, FILETIME* write)
{
    CFileStatus status;
    if (!GetConfigFileStatus(path, status))
        return false;
    if (creation)
        *creation = toFileTime(status.m_ctime);
    if (access)
        *access = toFileTime(status.m_atime);
    if (write)
        *write = toFileTime(status.m_mtime);
    return true;
}

int ReadConfigTextFile(const CString& path, CString& text, int& codePage, bool& hadByteOrderMark)
{
    text.Empty();
    hadByteOrderMark = false;
    CString resolved, relative;
    bool inConfiguration = false;
    CString target = path;
    if (ResolveConfigPath(path, resolved, relative, kConfigResolveRead, inConfiguration))
        target = resolved;
    else if (inConfiguration && IsConfigPathDeleted(relative))
        return 0;
    std::string bytes;
    if (!readBytes(target, bytes))
        return 0;
    const BYTE* data = reinterpret_cast<const BYTE*>(bytes.data());
    int cp = 65001;
    DetectDocumentEncoding(data, bytes.size(), cp, IsConfigurationPath(path));
    int bomCp = -1;
    size_t bom = static_cast<size_t>(DetectBOMLength(data, bytes.size(), bomCp));
    hadByteOrderMark = bom > 0;
    codePage = cp;
    text = ToCString(decodeText(bytes, cp, bom));
    return text.GetLength();
}

int ReadConfigTextFile(const CString& path, CString& text)
{
    int cp;
    bool bom;
    return ReadConfigTextFile(path, text, cp, bom);
}

bool ReadConfigFirstLine(const CString& path, CString& line)
{
    std::vector<CString> lines;
    if (!readConfigLines(path, lines))
        return false;
    line = lines.empty() ? CString() : lines.front();
    return true;
}

bool ReadConfigFileLines(const CString& path, std::vector<CString>& lines)
{
    std::vector<CString> read;
    if (!readConfigLines(path, read))
        return false;
    lines.insert(lines.end(), read.begin(), read.end());
    return true;
}

bool WriteConfigFile(const CString& path, UINT openFlags, const char16_t* text, int length, int codePage,
                     bool writeByteOrderMark)
{
    CString target = path;
    CString resolved, relative;
    bool inConfiguration = false;
    const bool append = (openFlags & CFile::modeNoTruncate) != 0;
    if (ResolveConfigPath(path, resolved, relative, kConfigResolveWrite, inConfiguration))
    {
        if (IsConfigPathDeleted(relative))
        {
            if (!(openFlags & CFile::modeCreate))
                return false;
            UndeleteConfigPath(relative);
        }
        if (createParentFolders(resolved))
        {
            // Appending to a shipped file starts from a copy of it.
            CString shipped;
            if (append && !exists(resolved) && ResolveConfigPath(path, shipped, kConfigResolveRead) &&
                !copyPlain(shipped, resolved, true))
                resolved = path;
            target = resolved;
        }
    }
    std::string bytes;
    if (writeByteOrderMark)
    {
        BYTE mark[4];
        int n = GetBOMBytes(mark, sizeof mark, codePage);
        bytes.assign(reinterpret_cast<char*>(mark), static_cast<size_t>(n));
    }
    if (text && length > 0)
        bytes += EncodeTextRestoringBytes(codePage, std::u16string_view(text, static_cast<size_t>(length)));
    return writeBytes(target, bytes, append);
}

bool WriteConfigFile(const CString& path, UINT openFlags, const CString& text, int codePage,
                     bool writeByteOrderMark)
{
    return WriteConfigFile(path, openFlags, text.GetString(), text.GetLength(), codePage, writeByteOrderMark);
}

bool WriteConfigFileLines(const CString& path, const std::vector<CString>& lines, bool append)
{
    CString target = path, relative;
    userPathOf(path, target, relative);
    std::string bytes;
    for (const CString& line : lines)
        bytes += line.ToUtf8() + "\r\n";
    return writeBytes(target, bytes, append);
}

int OpenFileDescriptor(const CString& path, int openFlags, bool /*forSystemRuntime*/)
{
    int flags = (openFlags & 2) ? O_RDWR : (openFlags & 1) ? O_WRONLY : O_RDONLY;
    if (openFlags & 8)
        flags |= O_APPEND;
    if (openFlags & 0x100)
        flags |= O_CREAT;
    if (openFlags & 0x200)
        flags |= O_TRUNC;
    return ::open(path.ToUtf8().c_str(), flags | O_CLOEXEC, 0600);
}

int OpenConfigFileDescriptor(const CString& path, int openFlags, bool forSystemRuntime)
{
    const bool write = (openFlags & 0x103) != 0;
    CString resolved, relative;
    bool inConfiguration = false;
    if (!ResolveConfigPath(path, resolved, relative, write ? kConfigResolveWrite : kConfigResolveRead,
                           inConfiguration))
        return OpenFileDescriptor(path, openFlags, forSystemRuntime);
    if (IsConfigPathDeleted(relative))
    {
        if (!(openFlags & 0x100))
            return -1;
        UndeleteConfigPath(relative);
    }
    if (!write)
        return OpenFileDescriptor(resolved, openFlags, forSystemRuntime);
    if (!createParentFolders(resolved))
        return OpenFileDescriptor(path, openFlags, forSystemRuntime);
    if (!exists(resolved))
    {
        if (openFlags & 8)
        {
            CString shipped;
            if (exists(path) && !copyPlain(path, resolved, true))
                return OpenFileDescriptor(path, openFlags, forSystemRuntime);
            if (!exists(path))
                openFlags &= ~8;
        }
        openFlags |= 0x100;
    }
    return OpenFileDescriptor(resolved, openFlags, forSystemRuntime);
}

bool SetConfigFileStatus(const CString& path, const CFileStatus& status)
{
    CString target;
    if (!userCopyForChange(path, target))
        return false;
    if (!SetConfigFileAttributes(target, status.m_attribute))
        return false;
    struct timespec times[2];
    times[0].tv_sec = static_cast<time_t>(status.m_atime.GetTime());
    times[0].tv_nsec = 0;
    times[1].tv_sec = static_cast<time_t>(status.m_mtime.GetTime());
    times[1].tv_nsec = 0;
    return ::utimensat(AT_FDCWD, stripTrailingSlash(target).ToUtf8().c_str(), times, 0) == 0;
}

bool SetConfigFileAttributes(const CString& path, DWORD attributes)
{
    CString target;
    if (!userCopyForChange(path, target))
        return false;
    struct stat st;
    const std::string p = stripTrailingSlash(target).ToUtf8();
    if (::stat(p.c_str(), &st) != 0)
        return false;
    mode_t mode = st.st_mode & 07777;
    mode = (attributes & CFile::readOnly) ? (mode & ~mode_t(0222)) : (mode | S_IWUSR);
    return ::chmod(p.c_str(), mode) == 0;
}

bool SetConfigFileTimes(const CString& path, const FILETIME* creation, const FILETIME* access,
                        const FILETIME* write)
{
    CString target;
    if (!userCopyForChange(path, target))
        return false;
    struct timespec times[2];
    fromFileTime(access, times[0]);
    fromFileTime(write, times[1]);
    return ::utimensat(AT_FDCWD, stripTrailingSlash(target).ToUtf8().c_str(), times, 0) == 0;
}

bool CopyConfigFile(const CString& source, const CString& target, bool failIfExists)
{
    if (source.IsEmpty() || target.IsEmpty() || !ConfigFileExists(source))
        return false;
    if (ConfigFileExists(target))
    {
        if (failIfExists || !DeleteConfigFile(target))
            return false;
    }
    createParentFolders(target);
    CString from = source;
    if (!exists(from))
        ResolveConfigPath(source, from, kConfigResolveRead);
    const bool copied = copyPlain(from, target, failIfExists);
    CString relative;
    if (GetConfigRelativePath(target, relative, true) && IsConfigPathDeleted(relative))
        UndeleteConfigPath(relative);
    return copied;
}

bool MoveConfigFile(const CString& source, const CString& target, bool failIfExists)
{
    if (source.IsEmpty() || target.IsEmpty())
        return false;
    if (ConfigFileExists(target))
    {
        if (failIfExists || !DeleteConfigFile(target))
            return false;
    }
    CString sourceUser, sourceRelative, targetUser, targetRelative;
    const bool sourceInConfig = userPathOf(source, sourceUser, sourceRelative);
    const bool targetInConfig = userPathOf(target, targetUser, targetRelative);
    auto shippedCopyOf = [&](CString& shipped) {
        return ResolveConfigPath(source, shipped, kConfigResolveRead) && shipped != sourceUser;
    };
    if (sourceInConfig)
    {
        const CString destination = targetInConfig ? targetUser : target;
        createParentFolders(destination);
        bool ok;
        if (exists(sourceUser))
        {
            ok = movePlain(sourceUser, destination);
            CString shipped;
            if (ok && shippedCopyOf(shipped))
                RecordDeletedConfigPath(sourceRelative);
        }
        else
        {
            CString shipped;
            ok = ResolveConfigPath(source, shipped, kConfigResolveRead) &&
                 copyPlain(shipped, destination, true);
            if (ok)
                RecordDeletedConfigPath(sourceRelative);
        }
        if (!ok)
            return false;
        if (targetInConfig)
            UndeleteConfigPath(targetRelative);
        return true;
    }
    if (targetInConfig)
    {
        createParentFolders(targetUser);
        if (!movePlain(source, targetUser))
            return false;
        UndeleteConfigPath(targetRelative);
        return true;
    }
    return movePlain(source, target);
}

bool CreateConfigDirectory(const CString& path)
{
    CString target = path, relative;
    if (userPathOf(path, target, relative) && IsConfigPathDeleted(relative))
        UndeleteConfigPath(relative);
    target = stripTrailingSlash(target);
    if (!createParentFolders(target))
        return false;
    std::error_code ec;
    return fs::create_directory(fsPath(target), ec);
}

namespace
{
bool removeUserCopyAndRecord(const CString& path, bool (*remove)(const CString&))
{
    CString userPath, relative;
    if (!userPathOf(path, userPath, relative))
        return remove(path);
    const bool removed = remove(userPath);
    if (ConfigFileExists(path))
    {
        RecordDeletedConfigPath(relative);
        return true;
    }
    return removed;
}

bool removeFile(const CString& path)
{
    std::error_code ec;
    return fs::is_regular_file(fsPath(path), ec) && fs::remove(fsPath(path), ec);
}

bool removeTree(const CString& path)
{
    std::error_code ec;
    return fs::remove_all(fsPath(stripTrailingSlash(path)), ec) > 0 && !ec;
}

bool removeEmptyFolder(const CString& path)
{
    std::error_code ec;
    return fs::is_directory(fsPath(path), ec) && fs::remove(fsPath(stripTrailingSlash(path)), ec);
}
} // namespace

bool DeleteConfigFile(const CString& path)
{
    const DWORD attributes = GetConfigFileAttributes(path);
    if (attributes == kInvalidConfigFileAttributes)
        return false;
    if (attributes & CFile::directory)
        return RemoveConfigFolder(path, true);
    return removeUserCopyAndRecord(path, removeFile);
}

bool RemoveConfigFolder(const CString& path, bool recursive)
{
    return removeUserCopyAndRecord(path, recursive ? removeTree : removeEmptyFolder);
}

bool CreateUniqueConfigFile(CString& name, const CString& folderIn, const CString& baseName,
                            const CString& extension)
{
    CString folder = folderIn;
    if (!folder.IsEmpty() && folder[folder.GetLength() - 1] != u'/')
        folder += u'/';
    for (int n = 1;; ++n)
    {
        name = baseName;
        if (n > 1)
            name.AppendFormat(u"%d", n);
        const CString path = folder + name + extension;
        if (ConfigFileExists(path))
            continue;
        if (!WriteConfigFile(path, CFile::modeCreate | CFile::modeReadWrite, nullptr, 0, 65001, false))
            name.Empty();
        return !name.IsEmpty();
    }
}
