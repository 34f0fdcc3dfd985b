#include "document/TempKernoDoc.h"

#include "foundation/CodePageConversion.h"
#include "mfc/CException.h"
#include "mfc/CFile.h"

#include <filesystem>
#include <unistd.h>

TempKernoDoc::TempKernoDoc(ITempKernoDocObserver* observer, unsigned parseFlags)
    : m_observer(observer), m_parseFlags(parseFlags)
{
    // File errors must never reach the user from an invisible document.
    SetHost(this);
    SetCodePage(static_cast<int>(GetSystemCodePage()));
}

TempKernoDoc::~TempKernoDoc()
{
    SetHost(nullptr);
}

unsigned TempKernoDoc::EffectiveParseFlags() const
{
    unsigned flags = m_parseFlags;
    if (!(flags & kParseCss))
        flags |= kParseIntlStrings;
    return flags;
}

BOOL TempKernoDoc::OpenDocument(LPCTSTR path, int* lastError)
{
    m_lastError = kErrorNone;
    BOOL ok = FALSE;
    // Open the file once here so a failure carries its cause to the observer.
    CFile probe;
    CFileException error;
    if (!path || !*path)
        HandleLoadSaveException(CFileException(CFileException::badPath, -1, path), false);
    else if (!probe.Open(path, CFile::modeRead | CFile::typeBinary, &error))
        HandleLoadSaveException(error, false);
    else
    {
        probe.Close();
        ok = OnOpenDocument(path);
        if (ok && m_observer)
            m_observer->OnParseResult(this, 0, EffectiveParseFlags());
        else if (!ok && m_lastError == kErrorNone)
            HandleLoadSaveException(CFileException(CFileException::genericException, -1, path), false);
    }
    if (lastError)
        *lastError = m_lastError;
    return ok;
}

BOOL TempKernoDoc::SaveDocumentAs(LPCTSTR path, int* lastError)
{
    m_lastError = kErrorNone;
    BOOL ok = FALSE;
    if (!path || !*path)
        HandleLoadSaveException(CFileException(CFileException::badPath, -1, path), true);
    else
    {
        const std::filesystem::path target(CString(path).ToUtf8());
        const std::filesystem::path folder = target.parent_path();
        std::error_code ec;
        if (!folder.empty() && !std::filesystem::is_directory(folder, ec))
            HandleLoadSaveException(CFileException(CFileException::badPath, -1, path), true);
        else if (std::filesystem::exists(target, ec)
                     ? ::access(target.c_str(), W_OK) != 0
                     : ::access(folder.empty() ? "." : folder.c_str(), W_OK) != 0)
            HandleLoadSaveException(CFileException(CFileException::accessDenied, -1, path), true);
        else
        {
            ok = OnSaveDocument(path);
            if (!ok && m_lastError == kErrorNone)
                HandleLoadSaveException(CFileException(CFileException::genericException, -1, path), true);
        }
    }
    if (lastError)
        *lastError = m_lastError;
    return ok;
}

void TempKernoDoc::HandleLoadSaveException(const CFileException& error, bool saving)
{
    switch (error.m_cause)
    {
    case CFileException::fileNotFound:
    case CFileException::badPath:
        m_lastError = kErrorNotFound;
        break;
    case CFileException::accessDenied:
        m_lastError = saving ? kErrorSaveAccessDenied : kErrorLoadAccessDenied;
        break;
    default:
        m_lastError = kErrorFailed;
        break;
    }
    if (m_observer)
        m_observer->OnLoadSaveException(this, error, saving);
}

int TempKernoDoc::ShowLocalizedMessage(const char16_t*, unsigned)
{
    return 1; // IDOK: nobody is asked
}

int TempKernoDoc::ShowMessage(const std::u16string&, unsigned)
{
    // A file error the document met itself; the wrappers turn the failed result into
    // the observer's report.
    return 1;
}
