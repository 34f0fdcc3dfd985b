#pragma once
// A file read and written as lines of text. Narrow text on disk is UTF-8; in text
// mode (the default) a line ending "\r\n" is read as the end of the line too.

#include "mfc/CFile.h"

#include <vector>

class CStdioFile : public CFile
{
    DECLARE_DYNAMIC(CStdioFile)
public:
    CStdioFile() = default;
    // Opens or throws a CFileException.
    CStdioFile(LPCTSTR lpszFileName, UINT nOpenFlags);

    BOOL Open(LPCTSTR lpszFileName, UINT nOpenFlags, CFileException* pError = nullptr) override;

    // The next line without its line break; FALSE at the end of the file.
    virtual BOOL ReadString(CString& rString);
    // Writes the text as it is (line breaks are the caller's).
    virtual void WriteString(LPCTSTR lpsz);

    ULONGLONG GetPosition() const override;
    ULONGLONG Seek(LONGLONG lOff, UINT nFrom) override;
    ULONGLONG GetLength() const override;
    void SetLength(ULONGLONG dwNewLen) override;
    UINT Read(void* lpBuf, UINT nCount) override;
    void Write(const void* lpBuf, UINT nCount) override;
    void Close() override;
    void Abort() override;

private:
    // Gives unread look-ahead back to the file before any other operation.
    void dropLookahead();

    std::vector<char> m_lookahead;
    size_t m_lookaheadPos = 0;
    bool m_binary = false;
};
