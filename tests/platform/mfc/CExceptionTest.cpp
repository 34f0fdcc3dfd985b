#include "mfc/CException.h"

#include <gtest/gtest.h>

#include <cerrno>
#include <string>

namespace
{

TEST(CException, ReportErrorShowsTheDescriptionThroughTheInstalledFunction)
{
    static std::string shown;
    static UINT shownType = 0;
    CException::SetReportErrorFunction([](const CString& text, UINT nType) {
        shown = text.ToUtf8();
        shownType = nType;
        return 1;
    });
    struct Case
    {
        const char* name;
        CException* exception;
        const char* text;
    };
    const Case cases[] = {
        {"file with name", new CFileException(CFileException::fileNotFound, 2, u"/x/y.txt"),
         "The file was not found: /x/y.txt."},
        {"archive without name", new CArchiveException(CArchiveException::badClass),
         "The archive contains an unexpected object."},
        {"cause out of range", new CArchiveException(99),
         "An unknown error occurred while accessing the archive."},
        {"plain exception", new CNotSupportedException, "Unsupported operation was attempted."},
    };
    for (const auto& c : cases)
    {
        SCOPED_TRACE(c.name);
        EXPECT_EQ(c.exception->ReportError(0x10), 1);
        EXPECT_EQ(shown, c.text);
        EXPECT_EQ(shownType, 0x10u);
        c.exception->Delete();
    }
    CException::SetReportErrorFunction(nullptr);

    // A short buffer gets a terminated prefix.
    CFileException e(CFileException::diskFull);
    TCHAR small[5];
    EXPECT_TRUE(e.GetErrorMessage(small, 5));
    EXPECT_EQ(CString(small).ToUtf8(), "The ");
    EXPECT_EQ(e.ReportError(), 0) << "nothing shown without a function";
}

TEST(CException, ErrnoMapsToFileCauses)
{
    struct Case
    {
        int err;
        int cause;
    };
    const Case cases[] = {
        {ENOENT, CFileException::fileNotFound},
        {EACCES, CFileException::accessDenied},
        {ENOSPC, CFileException::diskFull},
        {ENOTDIR, CFileException::badPath},
        {EMFILE, CFileException::tooManyOpenFiles},
        {EIO, CFileException::hardIO},
        {0, CFileException::none},
        {EOVERFLOW, CFileException::genericException},
    };
    for (const auto& c : cases)
    {
        SCOPED_TRACE(c.err);
        EXPECT_EQ(CFileException::ErrnoToException(c.err), c.cause);
    }
    try
    {
        CFileException::ThrowErrno(ENOENT, u"f");
        ADD_FAILURE();
    }
    catch (CFileException* e)
    {
        EXPECT_EQ(e->m_cause, CFileException::fileNotFound);
        EXPECT_EQ(e->m_lOsError, ENOENT);
        EXPECT_EQ(e->m_strFileName.ToUtf8(), "f");
        e->Delete();
    }
}

} // namespace
