#include "mfc/CStdioFile.h"

#include <algorithm>
#include <cstring>

IMPLEMENT_DYNAMIC(CStdioFile, CFile)

namespace
{
constexpr size_t kLookahead = 4096;
}

CStdioFile::CStdioFile(LPCTSTR lpszFileName, UINT nOpenFlags)
{
    CFileException* pError = new CFileException;
    if (!Open(lpszFileName, nOpenFlags, pError))
    {
        throw pError;
    }
    pError->Delete();
}

BOOL CStdioFile::Open(LPCTSTR lpszFileName, UINT nOpenFlags, CFileException* pError)
{
    m_lookahead.clear();
    m_lookaheadPos = 0;
    m_binary = (nOpenFlags & typeBinary) != 0;
    return CFile::Open(lpszFileName, nOpenFlags & ~static_cast<UINT>(typeText | typeBinary), pError);
}

void CStdioFile::dropLookahead()
{
    const size_t unread = m_lookahead.size() - m_lookaheadPos;
    m_lookahead.clear();
    m_lookaheadPos = 0;
    if (unread > 0)
    {
        CFile::Seek(-static_cast<LONGLONG>(unread), current);
    }
}

BOOL CStdioFile::ReadString(CString& rString)
{
    std::string line;
    bool any = false;
    for (;;)
    {
        if (m_lookaheadPos == m_lookahead.size())
        {
            m_lookahead.resize(kLookahead);
            m_lookahead.resize(CFile::Read(m_lookahead.data(), static_cast<UINT>(kLookahead)));
            m_lookaheadPos = 0;
            if (m_lookahead.empty())
            {
                break;
            }
        }
        any = true;
        const char* begin = m_lookahead.data() + m_lookaheadPos;
        const char* stop = m_lookahead.data() + m_lookahead.size();
        const char* nl =
            static_cast<const char*>(std::memchr(begin, '\n', static_cast<size_t>(stop - begin)));
        line.append(begin, nl ? nl : stop);
        m_lookaheadPos = static_cast<size_t>((nl ? nl + 1 : stop) - m_lookahead.data());
        if (nl)
        {
            if (!m_binary && !line.empty() && line.back() == '\r')
            {
                line.pop_back();
            }
            break;
        }
    }
    rString = CString::FromUtf8(line);
    return any;
}

void CStdioFile::WriteString(LPCTSTR lpsz)
{
    if (!lpsz)
    {
        AfxThrowFileException(CFileException::genericException, -1, m_strFileName);
    }
    const std::string bytes = CString(lpsz).ToUtf8();
    Write(bytes.data(), static_cast<UINT>(bytes.size()));
}

ULONGLONG CStdioFile::GetPosition() const
{
    return CFile::GetPosition() - (m_lookahead.size() - m_lookaheadPos);
}

ULONGLONG CStdioFile::Seek(LONGLONG lOff, UINT nFrom)
{
    dropLookahead();
    return CFile::Seek(lOff, nFrom);
}

ULONGLONG CStdioFile::GetLength() const
{
    return CFile::GetLength();
}

void CStdioFile::SetLength(ULONGLONG dwNewLen)
{
    dropLookahead();
    CFile::SetLength(dwNewLen);
}

UINT CStdioFile::Read(void* lpBuf, UINT nCount)
{
    // Bytes already looked at come first.
    const size_t fromLookahead = std::min<size_t>(nCount, m_lookahead.size() - m_lookaheadPos);
    if (fromLookahead > 0)
    {
        std::memcpy(lpBuf, m_lookahead.data() + m_lookaheadPos, fromLookahead);
        m_lookaheadPos += fromLookahead;
    }
    const auto done = static_cast<UINT>(fromLookahead);
    if (done == nCount)
    {
        return done;
    }
    return done + CFile::Read(static_cast<char*>(lpBuf) + done, nCount - done);
}

void CStdioFile::Write(const void* lpBuf, UINT nCount)
{
    dropLookahead();
    CFile::Write(lpBuf, nCount);
}

void CStdioFile::Close()
{
    m_lookahead.clear();
    m_lookaheadPos = 0;
    CFile::Close();
}

void CStdioFile::Abort()
{
    m_lookahead.clear();
    m_lookaheadPos = 0;
    CFile::Abort();
}
