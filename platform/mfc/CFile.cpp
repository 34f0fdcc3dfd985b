#include "mfc/CFile.h"

#include <algorithm>
#include <atomic>
#include <cerrno>
#include <climits>
#include <cstdlib>
#include <exception>
#include <random>
#include <string>

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

IMPLEMENT_DYNAMIC(CFile, CObject)

const HANDLE CFile::hFileNull = INVALID_HANDLE_VALUE;

namespace
{

std::string toPath(LPCTSTR lpszFileName)
{
    return lpszFileName ? CString(lpszFileName).ToUtf8() : std::string();
}

std::string absolutePath(const std::string& path)
{
    if (path.empty() || path[0] == '/')
    {
        return path;
    }
    char cwd[PATH_MAX];
    if (!getcwd(cwd, sizeof cwd))
    {
        return path;
    }
    std::string result(cwd);
    if (result.back() != '/')
    {
        result += '/';
    }
    return result + path;
}

// A name beside the target that no other writer uses.
std::string temporaryNameFor(const std::string& target)
{
    static std::atomic<unsigned> counter{0};
    static thread_local std::mt19937 random{std::random_device{}()};
    return target + ".zv" + std::to_string(getpid()) + "-" + std::to_string(counter++) + "-" +
           std::to_string(random() % 1000000) + ".tmp";
}

void fillStatus(const struct stat& st, const std::string& fullPath, CFileStatus& rStatus)
{
    rStatus.m_ctime = CTime(static_cast<std::int64_t>(st.st_ctime));
    rStatus.m_mtime = CTime(static_cast<std::int64_t>(st.st_mtime));
    rStatus.m_atime = CTime(static_cast<std::int64_t>(st.st_atime));
    rStatus.m_size = static_cast<ULONGLONG>(st.st_size);
    rStatus.m_attribute = CFile::normal;
    if (S_ISDIR(st.st_mode))
    {
        rStatus.m_attribute |= CFile::directory;
    }
    if (!(st.st_mode & S_IWUSR))
    {
        rStatus.m_attribute |= CFile::readOnly;
    }
    const size_t slash = fullPath.rfind('/');
    const std::string name = slash == std::string::npos ? fullPath : fullPath.substr(slash + 1);
    if (!name.empty() && name[0] == '.')
    {
        rStatus.m_attribute |= CFile::hidden;
    }
    const CString wide = CString::FromUtf8(fullPath);
    const int n = std::min(wide.GetLength(), MAX_PATH - 1);
    std::copy_n(wide.GetString(), n, rStatus.m_szFullName);
    rStatus.m_szFullName[n] = u'\0';
}

} // namespace

CFile::CFile() : m_hFile(hFileNull)
{}

CFile::CFile(HANDLE hFile) : m_hFile(hFile)
{
    if (hFile != hFileNull)
    {
        m_fd = static_cast<int>(reinterpret_cast<intptr_t>(hFile));
        m_uncaughtAtOpen = std::uncaught_exceptions();
    }
}

CFile::CFile(LPCTSTR lpszFileName, UINT nOpenFlags) : m_hFile(hFileNull)
{
    CFileException* pError = new CFileException;
    if (!Open(lpszFileName, nOpenFlags, pError))
    {
        throw pError;
    }
    pError->Delete();
}

CFile::~CFile()
{
    if (m_fd < 0 || !m_bCloseOnDelete)
    {
        return;
    }
    // While an exception unwinds, the data written so far is not trusted.
    if (std::uncaught_exceptions() > m_uncaughtAtOpen)
    {
        Abort();
        return;
    }
    try
    {
        Close();
    }
    catch (CException* e)
    {
        e->Delete();
    }
}

BOOL CFile::Open(LPCTSTR lpszFileName, UINT nOpenFlags, CFileException* pError)
{
    if (m_fd >= 0)
    {
        Abort();
    }
    const std::string path = absolutePath(toPath(lpszFileName));
    m_strFileName = CString::FromUtf8(path);
    auto fail = [&](int err) {
        if (pError)
        {
            pError->m_cause = CFileException::ErrnoToException(err);
            pError->m_lOsError = err;
            pError->m_strFileName = m_strFileName;
        }
        return FALSE;
    };
    if (path.empty())
    {
        return fail(ENOENT);
    }

    int flags = O_CLOEXEC;
    switch (nOpenFlags & 3)
    {
    case modeRead:
        flags |= O_RDONLY;
        break;
    case modeWrite:
        flags |= O_WRONLY;
        break;
    default:
        flags |= O_RDWR;
        break;
    }
    const bool create = (nOpenFlags & modeCreate) != 0;
    const bool replace = create && !(nOpenFlags & modeNoTruncate);

    m_tempPath.clear();
    m_targetPath.clear();
    m_writeFailed = false;
    int fd = -1;
    if (replace)
    {
        // Write beside the real file (through a symbolic link to its target), then rename.
        std::string target = path;
        char resolved[PATH_MAX];
        if (realpath(path.c_str(), resolved))
        {
            target = resolved;
        }
        struct stat st
        {
        };
        const bool exists = stat(target.c_str(), &st) == 0;
        if (exists && S_ISDIR(st.st_mode))
        {
            return fail(EISDIR);
        }
        if (exists && access(target.c_str(), W_OK) != 0)
        {
            return fail(errno);
        }
        for (int attempt = 0; attempt < 16 && fd < 0; ++attempt)
        {
            m_tempPath = temporaryNameFor(target);
            fd = ::open(m_tempPath.c_str(), flags | O_CREAT | O_EXCL, exists ? (st.st_mode & 07777) : 0666);
            if (fd < 0 && errno != EEXIST)
            {
                break;
            }
        }
        if (fd < 0 && exists && (errno == EACCES || errno == EPERM))
        {
            // A folder we may not create in: rewrite the file in place, as before.
            m_tempPath.clear();
            fd = ::open(target.c_str(), flags | O_CREAT | O_TRUNC, 0666);
            if (fd < 0)
            {
                return fail(errno);
            }
        }
        else if (fd < 0)
        {
            const int err = errno;
            m_tempPath.clear();
            return fail(err);
        }
        else if (exists)
        {
            // The umask may have narrowed the mode; the replacement keeps the old one.
            (void)fchmod(fd, st.st_mode & 07777);
        }
        if (!m_tempPath.empty())
        {
            m_targetPath = target;
        }
    }
    else
    {
        if (create)
        {
            flags |= O_CREAT;
        }
        fd = ::open(path.c_str(), flags, 0666);
        if (fd < 0)
        {
            return fail(errno);
        }
        struct stat st
        {
        };
        if (fstat(fd, &st) == 0 && S_ISDIR(st.st_mode))
        {
            ::close(fd);
            return fail(EISDIR);
        }
    }
    m_fd = fd;
    m_hFile = reinterpret_cast<HANDLE>(static_cast<intptr_t>(fd));
    m_bCloseOnDelete = TRUE;
    m_uncaughtAtOpen = std::uncaught_exceptions();
    return TRUE;
}

CString CFile::GetFileName() const
{
    const int slash = m_strFileName.ReverseFind(u'/');
    return slash < 0 ? m_strFileName : m_strFileName.Mid(slash + 1);
}

CString CFile::GetFileTitle() const
{
    CString name = GetFileName();
    const int dot = name.ReverseFind(u'.');
    return dot <= 0 ? name : name.Left(dot);
}

CString CFile::GetFilePath() const
{
    return m_strFileName;
}

void CFile::SetFilePath(LPCTSTR lpszNewName)
{
    m_strFileName = lpszNewName;
}

void CFile::throwErrno(int nErrno) const
{
    AfxThrowFileException(CFileException::ErrnoToException(nErrno), nErrno, m_strFileName);
}

ULONGLONG CFile::GetPosition() const
{
    const off_t pos = ::lseek(m_fd, 0, SEEK_CUR);
    if (pos < 0)
    {
        throwErrno(errno);
    }
    return static_cast<ULONGLONG>(pos);
}

ULONGLONG CFile::Seek(LONGLONG lOff, UINT nFrom)
{
    const int whence = nFrom == current ? SEEK_CUR : nFrom == end ? SEEK_END : SEEK_SET;
    const off_t pos = ::lseek(m_fd, static_cast<off_t>(lOff), whence);
    if (pos < 0)
    {
        const int err = errno;
        AfxThrowFileException(err == EINVAL ? CFileException::badSeek : CFileException::ErrnoToException(err),
                              err, m_strFileName);
    }
    return static_cast<ULONGLONG>(pos);
}

ULONGLONG CFile::GetLength() const
{
    struct stat st
    {
    };
    if (fstat(m_fd, &st) != 0)
    {
        throwErrno(errno);
    }
    return static_cast<ULONGLONG>(st.st_size);
}

void CFile::SetLength(ULONGLONG dwNewLen)
{
    if (ftruncate(m_fd, static_cast<off_t>(dwNewLen)) != 0)
    {
        m_writeFailed = true;
        throwErrno(errno);
    }
}

UINT CFile::Read(void* lpBuf, UINT nCount)
{
    auto* p = static_cast<char*>(lpBuf);
    UINT done = 0;
    while (done < nCount)
    {
        const ssize_t n = ::read(m_fd, p + done, nCount - done);
        if (n < 0)
        {
            if (errno == EINTR)
            {
                continue;
            }
            throwErrno(errno);
        }
        if (n == 0)
        {
            break;
        }
        done += static_cast<UINT>(n);
    }
    return done;
}

void CFile::Write(const void* lpBuf, UINT nCount)
{
    const auto* p = static_cast<const char*>(lpBuf);
    UINT done = 0;
    while (done < nCount)
    {
        const ssize_t n = ::write(m_fd, p + done, nCount - done);
        if (n < 0)
        {
            if (errno == EINTR)
            {
                continue;
            }
            m_writeFailed = true;
            throwErrno(errno);
        }
        done += static_cast<UINT>(n);
    }
}

void CFile::Flush()
{
    if (m_fd >= 0 && fdatasync(m_fd) != 0 && errno != EINVAL)
    {
        m_writeFailed = true;
        throwErrno(errno);
    }
}

void CFile::Close()
{
    if (m_fd < 0)
    {
        return;
    }
    const int fd = m_fd;
    m_fd = -1;
    m_hFile = hFileNull;
    int err = ::close(fd) == 0 ? 0 : errno;
    if (!m_tempPath.empty())
    {
        if (m_writeFailed || err != 0 || ::rename(m_tempPath.c_str(), m_targetPath.c_str()) != 0)
        {
            if (err == 0)
            {
                err = m_writeFailed ? EIO : errno;
            }
            ::unlink(m_tempPath.c_str());
        }
        m_tempPath.clear();
    }
    if (err != 0)
    {
        throwErrno(err);
    }
}

void CFile::discard() noexcept
{
    if (m_fd >= 0)
    {
        ::close(m_fd);
    }
    m_fd = -1;
    m_hFile = hFileNull;
    if (!m_tempPath.empty())
    {
        ::unlink(m_tempPath.c_str());
        m_tempPath.clear();
    }
}

void CFile::Abort()
{
    discard();
}

BOOL CFile::GetStatus(CFileStatus& rStatus) const
{
    struct stat st
    {
    };
    if (m_fd < 0 || fstat(m_fd, &st) != 0)
    {
        return FALSE;
    }
    fillStatus(st, toPath(m_strFileName), rStatus);
    return TRUE;
}

BOOL CFile::GetStatus(LPCTSTR lpszFileName, CFileStatus& rStatus)
{
    const std::string path = absolutePath(toPath(lpszFileName));
    struct stat st
    {
    };
    if (path.empty() || stat(path.c_str(), &st) != 0)
    {
        return FALSE;
    }
    fillStatus(st, path, rStatus);
    return TRUE;
}

void CFile::Rename(LPCTSTR lpszOldName, LPCTSTR lpszNewName)
{
    if (::rename(toPath(lpszOldName).c_str(), toPath(lpszNewName).c_str()) != 0)
    {
        CFileException::ThrowErrno(errno, lpszOldName);
    }
}

void CFile::Remove(LPCTSTR lpszFileName)
{
    if (::unlink(toPath(lpszFileName).c_str()) != 0)
    {
        CFileException::ThrowErrno(errno, lpszFileName);
    }
}
