#include "foundation/MailAndCrashLogs.h"

#include "foundation/ConfigurationFolders.h"
#include "foundation/LocalizedFormat.h"
#include "foundation/LocalizedText.h"
#include "foundation/URLFileFetch.h"
#include "foundation/URLPathConversions.h"

#include <minizip/unzip.h>

#include <sys/stat.h>
#include <sys/wait.h>

#include <csignal>
#include <cstdlib>
#include <cstring>
#include <ctime>
#include <dirent.h>
#include <execinfo.h>
#include <fcntl.h>
#include <filesystem>
#include <string>
#include <unistd.h>
#include <utime.h>

namespace fs = std::filesystem;

namespace
{
const char* const kMailProgram = "xdg-email";

bool findOnPath(const char* program)
{
    const char* path = std::getenv("PATH");
    if (!path)
        return false;
    std::string all(path);
    size_t start = 0;
    while (start <= all.size())
    {
        size_t colon = all.find(':', start);
        if (colon == std::string::npos)
            colon = all.size();
        const std::string candidate = all.substr(start, colon - start) + "/" + program;
        if (colon > start && ::access(candidate.c_str(), X_OK) == 0)
            return true;
        start = colon + 1;
    }
    return false;
}

void showMessage(unsigned id)
{
    MessageBoxRequest request;
    GetNumericLocalizedString(request.text, id);
    ShowAppMessageBox(request);
}

bool g_crashOnce = true;
char g_version[64] = "";
} // namespace

bool IsMapiAvailable()
{
    static const bool available = findOnPath(kMailProgram);
    return available;
}

MapiMail::MapiMail()
{
    if (!findOnPath(kMailProgram))
    {
        showMessage(61840);
        m_error = kNoMailClient;
    }
}

bool MapiMail::AddRecipient(const CString& address, int recipientClass)
{
    m_recipients.push_back({address, recipientClass});
    return true;
}

std::vector<std::string> MapiMail::BuildCommand() const
{
    std::vector<std::string> args{kMailProgram, "--utf8"};
    if (!m_subject.IsEmpty())
        args.insert(args.end(), {"--subject", m_subject.ToUtf8()});
    if (!m_note.IsEmpty())
        args.insert(args.end(), {"--body", m_note.ToUtf8()});
    for (const CString& file : m_attachments)
        args.insert(args.end(), {"--attach", file.ToUtf8()});
    for (const Recipient& r : m_recipients)
        if (r.recipientClass == kCc)
            args.insert(args.end(), {"--cc", r.address.ToUtf8()});
        else if (r.recipientClass == kBcc)
            args.insert(args.end(), {"--bcc", r.address.ToUtf8()});
    // "--" ends the options: an address can never be taken for one.
    args.push_back("--");
    for (const Recipient& r : m_recipients)
        if (r.recipientClass != kCc && r.recipientClass != kBcc)
            args.push_back(r.address.ToUtf8());
    return args;
}

bool MapiMail::Send(unsigned /*flags*/, bool showError)
{
    if (m_error != kNoError)
        return false;
    const std::vector<std::string> args = BuildCommand();
    std::vector<char*> argv;
    for (const std::string& a : args)
        argv.push_back(const_cast<char*>(a.c_str()));
    argv.push_back(nullptr);
    const pid_t child = ::fork();
    if (child == 0)
    {
        ::execvp(argv[0], argv.data());
        ::_exit(127);
    }
    int status = 0;
    const bool sent =
        child > 0 && ::waitpid(child, &status, 0) == child && WIFEXITED(status) && WEXITSTATUS(status) == 0;
    if (!sent && showError)
        showMessage(61842);
    return sent;
}

bool GetCrashLogFolder(CString& path)
{
    const auto& f = GetConfigurationFolders();
    const CString base = f.userCopyInUse && !f.userFolder.IsEmpty() ? f.userFolder : f.appFolder;
    if (base.IsEmpty())
    {
        path.Empty();
        return false;
    }
    path = base + u"CrashLogs";
    std::error_code ec;
    fs::create_directories(path.ToUtf8(), ec);
    return !ec;
}

void ResetCrashDumpOnceFlag()
{
    g_crashOnce = true;
}

bool WriteCrashDump(int signalNumber)
{
    if (!g_crashOnce)
        return false;
    g_crashOnce = false;
    CString folderText;
    if (!GetCrashLogFolder(folderText))
        return false;
    const std::string folder = folderText.ToUtf8();
    const char prefix[] = "Zelvane crash log (";
    int count = 0, smallest = 0, largest = 0;
    if (DIR* dir = ::opendir(folder.c_str()))
    {
        while (const dirent* entry = ::readdir(dir))
        {
            const char* name = entry->d_name;
            const size_t length = std::strlen(name);
            if (std::strncmp(name, prefix, sizeof prefix - 1) != 0 || length < 6 ||
                std::strcmp(name + length - 6, ").mdmp") != 0)
                continue;
            const int n = std::atoi(name + sizeof prefix - 1);
            if (n <= 0)
                continue;
            ++count;
            smallest = count == 1 ? n : std::min(smallest, n);
            largest = std::max(largest, n);
        }
        ::closedir(dir);
    }
    char name[512];
    if (count >= 5)
    {
        std::snprintf(name, sizeof name, "%s/%s%d).mdmp", folder.c_str(), prefix, smallest);
        ::unlink(name);
    }
    std::snprintf(name, sizeof name, "%s/%s%d).mdmp", folder.c_str(), prefix, largest + 1);
    const int fd = ::open(name, O_RDWR | O_CREAT | O_EXCL, 0600);
    if (fd < 0)
        return false;
    char header[160];
    const int n =
        std::snprintf(header, sizeof header, "Zelvane version %s\nsignal %d\n", g_version, signalNumber);
    bool ok = ::write(fd, header, static_cast<size_t>(n)) == n;
    void* frames[64];
    const int depth = ::backtrace(frames, 64);
    ::backtrace_symbols_fd(frames, depth, fd);
    ok = ::close(fd) == 0 && ok;
    if (!ok)
        ::unlink(name);
    return ok;
}

namespace
{
void onFatalSignal(int signalNumber)
{
    WriteCrashDump(signalNumber);
    std::signal(signalNumber, SIG_DFL);
    std::raise(signalNumber);
}
} // namespace

void InstallCrashHandlers(const char* versionText)
{
    std::snprintf(g_version, sizeof g_version, "%s", versionText ? versionText : "");
    for (int s : {SIGSEGV, SIGABRT, SIGFPE, SIGILL, SIGBUS})
        std::signal(s, onFatalSignal);
}

bool MakeDirectoryPath(const char* utf8Path)
{
    if (!utf8Path || !*utf8Path)
        return false;
    std::string path(utf8Path);
    if (path.back() == '/')
        path.pop_back();
    if (::mkdir(path.c_str(), 0777) == 0)
        return true;
    for (size_t i = 1; i <= path.size(); ++i)
    {
        if (i < path.size() && path[i] != '/' && path[i] != '\\')
            continue;
        if (::mkdir(path.substr(0, i).c_str(), 0777) != 0 && errno == ENOENT)
            return false;
    }
    return true;
}

void SetFileTimeFromDos(const char* utf8Path, unsigned long dosDateTime)
{
    if (!utf8Path)
        return;
    std::tm t{};
    const unsigned date = static_cast<unsigned>(dosDateTime >> 16),
                   time = static_cast<unsigned>(dosDateTime & 0xFFFF);
    t.tm_year = static_cast<int>((date >> 9) & 0x7F) + 80;
    t.tm_mon = static_cast<int>((date >> 5) & 0x0F) - 1;
    t.tm_mday = static_cast<int>(date & 0x1F);
    t.tm_hour = static_cast<int>((time >> 11) & 0x1F);
    t.tm_min = static_cast<int>((time >> 5) & 0x3F);
    t.tm_sec = static_cast<int>((time & 0x1F) * 2);
    t.tm_isdst = -1;
    struct stat st;
    if (::stat(utf8Path, &st) != 0)
        return;
    const std::time_t stamp = std::mktime(&t);
    struct utimbuf times
    {
        st.st_atime, stamp
    };
    ::utime(utf8Path, &times);
}

namespace
{
// The entry's path below the target, or empty when it would leave the target folder.
std::string safeRelativePath(const std::string& name)
{
    std::string path = name;
    for (char& c : path)
        if (c == '\\')
            c = '/';
    if (path.empty() || path[0] == '/')
        return std::string();
    size_t start = 0;
    while (start <= path.size())
    {
        size_t slash = path.find('/', start);
        if (slash == std::string::npos)
            slash = path.size();
        if (path.compare(start, slash - start, "..") == 0 && slash - start == 2)
            return std::string();
        start = slash + 1;
    }
    return path;
}
} // namespace

int ExtractZipArchive(void* archiveHandle, const CString& targetFolder, bool withoutPaths, bool overwrite)
{
    unzFile archive = static_cast<unzFile>(archiveHandle);
    unz_global_info global;
    if (!archive || unzGetGlobalInfo(archive, &global) != UNZ_OK)
        return 0;
    std::string target = targetFolder.ToUtf8();
    if (!target.empty() && target.back() != '/')
        target += '/';
    if (!target.empty())
        MakeDirectoryPath(target.c_str());
    std::vector<char> buffer(8192);
    int status = unzGoToFirstFile(archive);
    for (uLong i = 0; i < global.number_entry && status == UNZ_OK; ++i)
    {
        char nameBytes[257] = {};
        unz_file_info info;
        if (unzGetCurrentFileInfo(archive, &info, nameBytes, 256, nullptr, 0, nullptr, 0) != UNZ_OK)
            break;
        const std::string relative = safeRelativePath(nameBytes);
        const bool isFolder = !relative.empty() && relative.back() == '/';
        const size_t lastSlash =
            relative.find_last_of('/', isFolder ? relative.size() - 2 : std::string::npos);
        const std::string bare = lastSlash == std::string::npos ? relative : relative.substr(lastSlash + 1);
        if (relative.empty())
        {
            status = unzGoToNextFile(archive); // names outside the target folder are refused
            continue;
        }
        if (isFolder)
        {
            if (!withoutPaths)
                MakeDirectoryPath((target + relative).c_str());
            status = unzGoToNextFile(archive);
            continue;
        }
        const std::string path = target + (withoutPaths ? bare : relative);
        if (unzOpenCurrentFile(archive) != UNZ_OK)
            break;
        if (!overwrite && ::access(path.c_str(), F_OK) == 0)
            overwrite = true;
        FILE* out = std::fopen(path.c_str(), "wb");
        if (!out && !withoutPaths && lastSlash != std::string::npos)
        {
            MakeDirectoryPath((target + relative.substr(0, lastSlash)).c_str());
            out = std::fopen(path.c_str(), "wb");
        }
        if (!out)
        {
            unzCloseCurrentFile(archive);
            status = unzGoToNextFile(archive);
            continue;
        }
        bool failed = false;
        for (;;)
        {
            const int got = unzReadCurrentFile(archive, buffer.data(), static_cast<unsigned>(buffer.size()));
            if (got < 0)
            {
                failed = true;
                break;
            }
            if (got == 0)
                break;
            if (std::fwrite(buffer.data(), 1, static_cast<size_t>(got), out) != static_cast<size_t>(got))
            {
                failed = true;
                break;
            }
        }
        std::fclose(out);
        if (!failed)
            SetFileTimeFromDos(path.c_str(), info.dosDate);
        if (unzCloseCurrentFile(archive) != UNZ_OK || failed)
            break;
        status = unzGoToNextFile(archive);
    }
    return 0;
}

bool GetLocalFileForURL(const CString& url, CString& path, void** cacheLock, bool reload)
{
    if (cacheLock)
        *cacheLock = nullptr;
    if (url.Left(5).CompareNoCase(u"file:") != 0)
        return FetchURLToCacheFile(url, path, cacheLock, reload);
    URLToLocalPath(url.GetString(), path);
    std::error_code ec;
    if (path.IsEmpty() || !fs::exists(path.ToUtf8(), ec))
    {
        path.Empty();
        return false;
    }
    return true;
}

void ReleaseURLCacheLock(void* cacheLock)
{
    if (cacheLock)
        ReleaseURLCacheFile(cacheLock);
}
