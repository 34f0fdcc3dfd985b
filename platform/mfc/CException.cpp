#include "mfc/CException.h"

#include <algorithm>
#include <cerrno>

IMPLEMENT_DYNAMIC(CException, CObject)
IMPLEMENT_DYNAMIC(CMemoryException, CException)
IMPLEMENT_DYNAMIC(CNotSupportedException, CException)
IMPLEMENT_DYNAMIC(CFileException, CException)
IMPLEMENT_DYNAMIC(CArchiveException, CException)

namespace
{

CException::ReportErrorFunction g_reportError = nullptr;

BOOL copyMessage(const CString& text, LPTSTR lpszError, UINT nMaxError)
{
    if (!lpszError || nMaxError == 0)
    {
        return FALSE;
    }
    const UINT n = std::min<UINT>(static_cast<UINT>(text.GetLength()), nMaxError - 1);
    std::copy_n(text.GetString(), n, lpszError);
    lpszError[n] = u'\0';
    return TRUE;
}

CString withName(const char16_t* what, const CString& name)
{
    CString text;
    if (name.IsEmpty())
    {
        text.Format(u"%s.", what);
    }
    else
    {
        text.Format(u"%s: %s.", what, name.GetString());
    }
    return text;
}

} // namespace

void CException::Delete()
{
    delete this;
}

BOOL CException::GetErrorMessage(LPTSTR lpszError, UINT nMaxError, UINT* pnHelpContext) const
{
    if (pnHelpContext)
    {
        *pnHelpContext = 0;
    }
    if (lpszError && nMaxError > 0)
    {
        *lpszError = u'\0';
    }
    return FALSE;
}

int CException::ReportError(UINT nType, UINT nMessageID)
{
    CString text;
    TCHAR buffer[512];
    if (GetErrorMessage(buffer, 512))
    {
        text = buffer;
    }
    else if (nMessageID == 0 || !text.LoadString(nMessageID))
    {
        text = u"An unexpected error occurred.";
    }
    return g_reportError ? g_reportError(text, nType) : 0;
}

void CException::SetReportErrorFunction(ReportErrorFunction pfn)
{
    g_reportError = pfn;
}

BOOL CMemoryException::GetErrorMessage(LPTSTR lpszError, UINT nMaxError, UINT* pnHelpContext) const
{
    CException::GetErrorMessage(lpszError, nMaxError, pnHelpContext);
    return copyMessage(u"Out of memory.", lpszError, nMaxError);
}

BOOL CNotSupportedException::GetErrorMessage(LPTSTR lpszError, UINT nMaxError, UINT* pnHelpContext) const
{
    CException::GetErrorMessage(lpszError, nMaxError, pnHelpContext);
    return copyMessage(u"Unsupported operation was attempted.", lpszError, nMaxError);
}

CFileException::CFileException(int cause, LONG lOsError, LPCTSTR lpszArchiveName)
    : m_cause(cause), m_lOsError(lOsError), m_strFileName(lpszArchiveName)
{}

int CFileException::OsErrorToException(LONG lOsError)
{
    return ErrnoToException(static_cast<int>(lOsError));
}

int CFileException::ErrnoToException(int nErrno)
{
    switch (nErrno)
    {
    case 0:
        return none;
    case ENOENT:
        return fileNotFound;
    case ENOTDIR:
    case ENAMETOOLONG:
    case ELOOP:
        return badPath;
    case EMFILE:
    case ENFILE:
        return tooManyOpenFiles;
    case EACCES:
    case EPERM:
    case EROFS:
    case EISDIR:
    case EEXIST:
        return accessDenied;
    case EBADF:
        return invalidFile;
    case EBUSY:
    case ETXTBSY:
        return sharingViolation;
    case ENOSPC:
    case EDQUOT:
    case EFBIG:
        return diskFull;
    case EIO:
        return hardIO;
    case ESPIPE:
        return badSeek;
    default:
        return genericException;
    }
}

void CFileException::ThrowOsError(LONG lOsError, LPCTSTR lpszFileName)
{
    if (lOsError != 0)
    {
        AfxThrowFileException(OsErrorToException(lOsError), lOsError, lpszFileName);
    }
}

void CFileException::ThrowErrno(int nErrno, LPCTSTR lpszFileName)
{
    if (nErrno != 0)
    {
        AfxThrowFileException(ErrnoToException(nErrno), nErrno, lpszFileName);
    }
}

BOOL CFileException::GetErrorMessage(LPTSTR lpszError, UINT nMaxError, UINT* pnHelpContext) const
{
    CException::GetErrorMessage(lpszError, nMaxError, pnHelpContext);
    static const char16_t* const kTexts[] = {
        u"No error occurred",
        u"An unknown error occurred while accessing the file",
        u"The file was not found",
        u"The path is invalid",
        u"Too many files are open",
        u"Access to the file was denied",
        u"The file handle is invalid",
        u"The current folder cannot be removed",
        u"The folder is full",
        u"The file position could not be set",
        u"A hardware input/output error occurred",
        u"A sharing violation occurred",
        u"A locking violation occurred",
        u"The disk is full",
        u"The end of the file was reached",
    };
    const int cause = (m_cause >= 0 && m_cause <= endOfFile) ? m_cause : genericException;
    return copyMessage(withName(kTexts[cause], m_strFileName), lpszError, nMaxError);
}

CArchiveException::CArchiveException(int cause, LPCTSTR lpszArchiveName)
    : m_cause(cause), m_strFileName(lpszArchiveName)
{}

BOOL CArchiveException::GetErrorMessage(LPTSTR lpszError, UINT nMaxError, UINT* pnHelpContext) const
{
    CException::GetErrorMessage(lpszError, nMaxError, pnHelpContext);
    static const char16_t* const kTexts[] = {
        u"No error occurred",
        u"An unknown error occurred while accessing the archive",
        u"An attempt was made to write to an archive opened for reading",
        u"The end of the archive was reached unexpectedly",
        u"An attempt was made to read from an archive opened for writing",
        u"The archive is in an invalid format",
        u"The archive contains an unexpected object",
        u"The archive contains an object of an unsupported version",
        u"The archive buffer is full",
    };
    const int cause = (m_cause >= 0 && m_cause <= bufferFull) ? m_cause : genericException;
    return copyMessage(withName(kTexts[cause], m_strFileName), lpszError, nMaxError);
}

void AfxThrowMemoryException()
{
    throw new CMemoryException;
}

void AfxThrowNotSupportedException()
{
    throw new CNotSupportedException;
}

void AfxThrowFileException(int cause, LONG lOsError, LPCTSTR lpszFileName)
{
    throw new CFileException(cause, lOsError, lpszFileName);
}

void AfxThrowArchiveException(int cause, LPCTSTR lpszArchiveName)
{
    throw new CArchiveException(cause, lpszArchiveName);
}
