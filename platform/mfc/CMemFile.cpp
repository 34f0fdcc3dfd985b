#include "mfc/CMemFile.h"

#include <algorithm>
#include <cstdlib>
#include <cstring>
#include <limits>

IMPLEMENT_DYNAMIC(CMemFile, CFile)

CMemFile::CMemFile(UINT nGrowBytes) : m_nGrowBytes(nGrowBytes)
{}

CMemFile::CMemFile(BYTE* lpBuffer, UINT nBufferSize, UINT nGrowBytes) : m_nGrowBytes(nGrowBytes)
{
    Attach(lpBuffer, nBufferSize, nGrowBytes);
}

CMemFile::~CMemFile()
{
    Close();
}

void CMemFile::Attach(BYTE* lpBuffer, UINT nBufferSize, UINT nGrowBytes)
{
    Close();
    m_lpBuffer = lpBuffer;
    m_nBufferSize = nBufferSize;
    // A fixed buffer holds data already; a growable one starts empty.
    m_nFileSize = nGrowBytes == 0 ? nBufferSize : 0;
    m_nGrowBytes = nGrowBytes;
    m_nPosition = 0;
    m_bAutoDelete = FALSE;
}

BYTE* CMemFile::Detach()
{
    BYTE* lpBuffer = m_lpBuffer;
    m_lpBuffer = nullptr;
    m_nFileSize = 0;
    m_nBufferSize = 0;
    m_nPosition = 0;
    m_bAutoDelete = TRUE;
    return lpBuffer;
}

BOOL CMemFile::Open(LPCTSTR, UINT, CFileException* pError)
{
    // A memory file has no name to open.
    if (pError)
    {
        pError->m_cause = CFileException::genericException;
    }
    return FALSE;
}

ULONGLONG CMemFile::GetPosition() const
{
    return m_nPosition;
}

void CMemFile::GrowFile(SIZE_T dwNewLen)
{
    if (dwNewLen <= m_nBufferSize)
    {
        return;
    }
    if (m_nGrowBytes == 0)
    {
        AfxThrowMemoryException();
    }
    SIZE_T nNewBufferSize = std::max<SIZE_T>(m_nBufferSize, 1);
    while (nNewBufferSize < dwNewLen)
    {
        // Grow by the step, but at least double, so long writes stay linear.
        nNewBufferSize = std::max(nNewBufferSize + m_nGrowBytes, nNewBufferSize * 2);
    }
    auto* lpNew = static_cast<BYTE*>(std::realloc(m_lpBuffer, nNewBufferSize));
    if (!lpNew)
    {
        AfxThrowMemoryException();
    }
    m_lpBuffer = lpNew;
    m_nBufferSize = nNewBufferSize;
}

ULONGLONG CMemFile::Seek(LONGLONG lOff, UINT nFrom)
{
    LONGLONG base = 0;
    if (nFrom == current)
    {
        base = static_cast<LONGLONG>(m_nPosition);
    }
    else if (nFrom == end)
    {
        base = static_cast<LONGLONG>(m_nFileSize);
    }
    if ((lOff < 0 && base + lOff < 0) || (lOff > 0 && base > std::numeric_limits<LONGLONG>::max() - lOff))
    {
        AfxThrowFileException(CFileException::badSeek);
    }
    const auto nNewPos = static_cast<SIZE_T>(base + lOff);
    if (nNewPos > m_nFileSize)
    {
        SetLength(nNewPos);
    }
    m_nPosition = nNewPos;
    return m_nPosition;
}

ULONGLONG CMemFile::GetLength() const
{
    return m_nFileSize;
}

void CMemFile::SetLength(ULONGLONG dwNewLen)
{
    const auto n = static_cast<SIZE_T>(dwNewLen);
    if (n > m_nBufferSize)
    {
        GrowFile(n);
    }
    if (n > m_nFileSize)
    {
        std::memset(m_lpBuffer + m_nFileSize, 0, n - m_nFileSize);
    }
    if (n < m_nPosition)
    {
        m_nPosition = n;
    }
    m_nFileSize = n;
}

UINT CMemFile::Read(void* lpBuf, UINT nCount)
{
    if (m_nPosition >= m_nFileSize || nCount == 0)
    {
        return 0;
    }
    const auto n = static_cast<UINT>(std::min<SIZE_T>(nCount, m_nFileSize - m_nPosition));
    std::memcpy(lpBuf, m_lpBuffer + m_nPosition, n);
    m_nPosition += n;
    return n;
}

void CMemFile::Write(const void* lpBuf, UINT nCount)
{
    if (nCount == 0)
    {
        return;
    }
    const SIZE_T nEnd = m_nPosition + nCount;
    if (nEnd > m_nBufferSize)
    {
        GrowFile(nEnd);
    }
    std::memcpy(m_lpBuffer + m_nPosition, lpBuf, nCount);
    m_nPosition = nEnd;
    m_nFileSize = std::max(m_nFileSize, nEnd);
}

void CMemFile::Flush()
{}

void CMemFile::Close()
{
    if (m_bAutoDelete)
    {
        std::free(m_lpBuffer);
    }
    m_lpBuffer = nullptr;
    m_nBufferSize = 0;
    m_nFileSize = 0;
    m_nPosition = 0;
    m_bAutoDelete = TRUE;
}

void CMemFile::Abort()
{
    Close();
}

BOOL CMemFile::GetStatus(CFileStatus& rStatus) const
{
    rStatus = CFileStatus();
    rStatus.m_size = m_nFileSize;
    return TRUE;
}
