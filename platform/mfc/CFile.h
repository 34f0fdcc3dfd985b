#pragma once
// Binary files over POSIX descriptors, with the framework's open flags and errors.
//
// A file opened with modeCreate (without modeNoTruncate) is written to a temporary
// file beside the target and renamed over it by Close(), so a write that fails, an
// Abort() or an exception that unwinds past the CFile leaves the previous file intact.

#include "mfc/CException.h"
#include "mfc/CObject.h"
#include "mfc/CString.h"
#include "mfc/CTime.h"

#include <string>

struct CFileStatus
{
    CTime m_ctime; // status change time here (there is no creation time)
    CTime m_mtime;
    CTime m_atime;
    ULONGLONG m_size = 0;
    BYTE m_attribute = 0; // CFile::Attribute bits
    BYTE m_padding = 0;
    TCHAR m_szFullName[MAX_PATH] = {};
};

class CFile : public CObject
{
    DECLARE_DYNAMIC(CFile)
public:
    enum OpenFlags : UINT
    {
        modeRead = 0x00000,
        modeWrite = 0x00001,
        modeReadWrite = 0x00002,
        shareCompat = 0x00000,
        shareExclusive = 0x00010,
        shareDenyWrite = 0x00020,
        shareDenyRead = 0x00030,
        shareDenyNone = 0x00040,
        modeNoInherit = 0x00080,
        modeCreate = 0x01000,
        modeNoTruncate = 0x02000,
        typeText = 0x04000,
        typeBinary = 0x08000,
        osNoBuffer = 0x10000,
        osWriteThrough = 0x20000,
        osRandomAccess = 0x40000,
        osSequentialScan = 0x80000,
    };
    enum Attribute : BYTE
    {
        normal = 0x00,
        readOnly = 0x01,
        hidden = 0x02,
        system = 0x04,
        volume = 0x08,
        directory = 0x10,
        archive = 0x20,
    };
    enum SeekPosition : UINT
    {
        begin = 0,
        current = 1,
        end = 2,
    };
    static const HANDLE hFileNull;

    CFile();
    // Shares an open handle (and does not close it on destruction; Close() does).
    explicit CFile(HANDLE hFile);
    // Opens or throws a CFileException.
    CFile(LPCTSTR lpszFileName, UINT nOpenFlags);
    ~CFile() override;

    // FALSE on failure, with the cause in *pError when given. Share modes have no
    // meaning here and are accepted as given.
    virtual BOOL Open(LPCTSTR lpszFileName, UINT nOpenFlags, CFileException* pError = nullptr);

    virtual CString GetFileName() const;  // name with extension
    virtual CString GetFileTitle() const; // name without extension
    virtual CString GetFilePath() const;  // absolute path
    virtual void SetFilePath(LPCTSTR lpszNewName);

    virtual ULONGLONG GetPosition() const;
    virtual ULONGLONG Seek(LONGLONG lOff, UINT nFrom);
    void SeekToBegin() { Seek(0, begin); }
    ULONGLONG SeekToEnd() { return Seek(0, end); }
    virtual ULONGLONG GetLength() const;
    virtual void SetLength(ULONGLONG dwNewLen);

    // Number of bytes read; fewer than asked only at the end of the file.
    virtual UINT Read(void* lpBuf, UINT nCount);
    virtual void Write(const void* lpBuf, UINT nCount);
    virtual void Flush();
    // Closes (and for a created file, replaces the target); throws on failure.
    virtual void Close();
    // Closes without throwing; a created file's target stays as it was.
    virtual void Abort();

    virtual BOOL GetStatus(CFileStatus& rStatus) const;
    static BOOL GetStatus(LPCTSTR lpszFileName, CFileStatus& rStatus);
    static void Rename(LPCTSTR lpszOldName, LPCTSTR lpszNewName);
    static void Remove(LPCTSTR lpszFileName);

    operator HANDLE() const { return m_hFile; }

    // hFileNull while closed.
    HANDLE m_hFile;

protected:
    BOOL m_bCloseOnDelete = FALSE;
    CString m_strFileName;

    int descriptor() const { return m_fd; }
    [[noreturn]] void throwErrno(int nErrno) const;

private:
    void discard() noexcept;

    int m_fd = -1;
    std::string m_tempPath;   // set while a created file is written beside its target
    std::string m_targetPath; // what the temporary file replaces on Close
    bool m_writeFailed = false;
    int m_uncaughtAtOpen = 0;
};
