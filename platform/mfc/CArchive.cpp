#include "mfc/CArchive.h"

#include "mfc/CFile.h"

#include <algorithm>
#include <bit>
#include <cstring>
#include <exception>

static_assert(std::endian::native == std::endian::little, "archives are little-endian byte for byte");

namespace
{
constexpr WORD wNullTag = 0;
constexpr WORD wNewClassTag = 0xFFFF;
constexpr WORD wClassTag = 0x8000;
constexpr DWORD dwBigClassTag = 0x80000000;
constexpr WORD wBigObjectTag = 0x7FFF;
constexpr DWORD nMaxMapCount = 0x3FFFFFFE;
constexpr size_t kStringChunk = 0x8000; // characters read at a time
// Objects nest by recursion; data nested deeper than any real document would exhaust the stack.
constexpr int kMaxReadDepth = 10000;
} // namespace

CArchive::CArchive(CFile* pFile, UINT nMode, int nBufSize, void* /*lpBuf*/)
    : m_pFile(pFile), m_nMode(nMode), m_buffer(static_cast<size_t>(std::max(nBufSize, 128))),
      m_nUncaughtAtStart(std::uncaught_exceptions())
{
    if (m_pFile)
    {
        m_strFileName = m_pFile->GetFilePath();
    }
    if (IsLoading())
    {
        m_loadArray.push_back(LoadEntry{}); // index 0: the null object
    }
}

CArchive::~CArchive()
{
    if (!m_pFile || m_bClosed)
    {
        return;
    }
    if (IsStoring() && !(m_nMode & bNoFlushOnDelete) && std::uncaught_exceptions() == m_nUncaughtAtStart)
    {
        try
        {
            Close();
        }
        catch (CException* e)
        {
            e->Delete();
        }
    }
}

void CArchive::throwArchive(int cause) const
{
    AfxThrowArchiveException(cause, m_strFileName);
}

BOOL CArchive::IsBufferEmpty()
{
    if (IsStoring())
    {
        return m_nBufPos == 0;
    }
    if (m_nBufPos == m_nBufMax)
    {
        fillBuffer();
    }
    return m_nBufPos == m_nBufMax;
}

void CArchive::fillBuffer()
{
    m_nBufPos = 0;
    m_nBufMax = m_pFile ? m_pFile->Read(m_buffer.data(), static_cast<UINT>(m_buffer.size())) : 0;
}

void CArchive::flushBuffer()
{
    if (m_nBufPos > 0 && m_pFile)
    {
        m_pFile->Write(m_buffer.data(), static_cast<UINT>(m_nBufPos));
    }
    m_nBufPos = 0;
}

UINT CArchive::Read(void* lpBuf, UINT nMax)
{
    if (IsStoring())
    {
        throwArchive(CArchiveException::writeOnly);
    }
    auto* out = static_cast<BYTE*>(lpBuf);
    UINT done = 0;
    while (done < nMax)
    {
        if (m_nBufPos == m_nBufMax)
        {
            if (!m_pFile)
            {
                break;
            }
            const UINT left = nMax - done;
            if (left >= m_buffer.size())
            {
                // Large blocks go straight from the file.
                const UINT n = m_pFile->Read(out + done, left);
                done += n;
                break;
            }
            fillBuffer();
            if (m_nBufMax == 0)
            {
                break;
            }
        }
        const size_t n = std::min<size_t>(nMax - done, m_nBufMax - m_nBufPos);
        std::memcpy(out + done, m_buffer.data() + m_nBufPos, n);
        m_nBufPos += n;
        done += static_cast<UINT>(n);
    }
    return done;
}

void CArchive::readBytes(void* p, size_t n)
{
    if (Read(p, static_cast<UINT>(n)) != n)
    {
        throwArchive(CArchiveException::endOfFile);
    }
}

void CArchive::Write(const void* lpBuf, UINT nMax)
{
    if (IsLoading())
    {
        throwArchive(CArchiveException::readOnly);
    }
    if (nMax == 0)
    {
        return;
    }
    const auto* in = static_cast<const BYTE*>(lpBuf);
    if (nMax >= m_buffer.size())
    {
        flushBuffer();
        if (m_pFile)
        {
            m_pFile->Write(in, nMax);
        }
        return;
    }
    if (m_nBufPos + nMax > m_buffer.size())
    {
        flushBuffer();
    }
    std::memcpy(m_buffer.data() + m_nBufPos, in, nMax);
    m_nBufPos += nMax;
}

void CArchive::Flush()
{
    if (IsStoring())
    {
        flushBuffer();
        return;
    }
    // Give unread bytes back so that the file stands just after the archive's data.
    const size_t unread = m_nBufMax - m_nBufPos;
    m_nBufPos = m_nBufMax = 0;
    if (unread > 0 && m_pFile)
    {
        m_pFile->Seek(-static_cast<LONGLONG>(unread), CFile::current);
    }
}

void CArchive::Close()
{
    if (m_bClosed)
    {
        return;
    }
    Flush();
    m_bClosed = true;
    m_pFile = nullptr;
}

void CArchive::Abort()
{
    m_nBufPos = m_nBufMax = 0;
    m_bClosed = true;
    m_pFile = nullptr;
}

void CArchive::WriteString(LPCTSTR lpsz)
{
    if (lpsz)
    {
        Write(lpsz, static_cast<UINT>(std::char_traits<char16_t>::length(lpsz) * sizeof(TCHAR)));
    }
}

BOOL CArchive::ReadString(CString& rString)
{
    std::u16string line;
    char16_t ch = 0;
    bool any = false;
    while (Read(&ch, sizeof ch) == sizeof ch)
    {
        any = true;
        if (ch == u'\n')
        {
            break;
        }
        line.push_back(ch);
    }
    if (!line.empty() && line.back() == u'\r')
    {
        line.pop_back();
    }
    rString = CString(std::u16string_view(line));
    return any;
}

void CArchive::WriteCount(DWORD_PTR dwCount)
{
    if (dwCount < 0xFFFF)
    {
        *this << static_cast<WORD>(dwCount);
        return;
    }
    *this << static_cast<WORD>(0xFFFF);
    if (dwCount < 0xFFFFFFFF)
    {
        *this << static_cast<DWORD>(dwCount);
        return;
    }
    *this << static_cast<DWORD>(0xFFFFFFFF) << static_cast<ULONGLONG>(dwCount);
}

DWORD_PTR CArchive::ReadCount()
{
    WORD wCount = 0;
    *this >> wCount;
    if (wCount != 0xFFFF)
    {
        return wCount;
    }
    DWORD dwCount = 0;
    *this >> dwCount;
    if (dwCount != 0xFFFFFFFF)
    {
        return dwCount;
    }
    ULONGLONG qwCount = 0;
    *this >> qwCount;
    return static_cast<DWORD_PTR>(qwCount);
}

void CArchive::writeStringLength(ULONGLONG nLength, bool bUnicode)
{
    if (bUnicode)
    {
        *this << static_cast<BYTE>(0xFF) << static_cast<WORD>(0xFFFE);
    }
    if (nLength < 0xFF)
    {
        *this << static_cast<BYTE>(nLength);
        return;
    }
    *this << static_cast<BYTE>(0xFF);
    // 0xFFFE is the Unicode marker, so a WORD length stops below it.
    if (nLength < 0xFFFE)
    {
        *this << static_cast<WORD>(nLength);
        return;
    }
    *this << static_cast<WORD>(0xFFFF);
    if (nLength < 0xFFFFFFFF)
    {
        *this << static_cast<DWORD>(nLength);
        return;
    }
    *this << static_cast<DWORD>(0xFFFFFFFF) << static_cast<ULONGLONG>(nLength);
}

ULONGLONG CArchive::readStringLength(bool& bUnicode)
{
    bUnicode = false;
    BYTE bLength = 0;
    *this >> bLength;
    if (bLength < 0xFF)
    {
        return bLength;
    }
    WORD wLength = 0;
    *this >> wLength;
    if (wLength == 0xFFFE)
    {
        bUnicode = true;
        *this >> bLength;
        if (bLength < 0xFF)
        {
            return bLength;
        }
        *this >> wLength;
    }
    if (wLength < 0xFFFF)
    {
        return wLength;
    }
    DWORD dwLength = 0;
    *this >> dwLength;
    if (dwLength < 0xFFFFFFFF)
    {
        return dwLength;
    }
    ULONGLONG qwLength = 0;
    *this >> qwLength;
    return qwLength;
}

namespace
{
// Reads nLength characters a chunk at a time, so that a corrupt length runs into the
// end of the data instead of a huge allocation.
template <typename CharT> std::basic_string<CharT> readChars(CArchive& ar, ULONGLONG nLength)
{
    std::basic_string<CharT> text;
    while (text.size() < nLength)
    {
        const size_t n = static_cast<size_t>(std::min<ULONGLONG>(nLength - text.size(), kStringChunk));
        const size_t old = text.size();
        text.resize(old + n);
        const auto bytes = static_cast<UINT>(n * sizeof(CharT));
        if (ar.Read(text.data() + old, bytes) != bytes)
        {
            AfxThrowArchiveException(CArchiveException::endOfFile, ar.m_strFileName);
        }
    }
    return text;
}
} // namespace

CArchive& CArchive::operator<<(const CString& str)
{
    writeStringLength(static_cast<ULONGLONG>(str.GetLength()), true);
    Write(str.GetString(), static_cast<UINT>(str.GetLength()) * sizeof(TCHAR));
    return *this;
}

CArchive& CArchive::operator<<(const CStringA& str)
{
    writeStringLength(static_cast<ULONGLONG>(str.GetLength()), false);
    Write(str.GetString(), static_cast<UINT>(str.GetLength()));
    return *this;
}

CArchive& CArchive::operator>>(CString& str)
{
    bool bUnicode = false;
    const ULONGLONG nLength = readStringLength(bUnicode);
    if (bUnicode)
    {
        str = CString(std::u16string_view(readChars<char16_t>(*this, nLength)));
    }
    else
    {
        str = CString::FromUtf8(readChars<char>(*this, nLength));
    }
    return *this;
}

CArchive& CArchive::operator>>(CStringA& str)
{
    bool bUnicode = false;
    const ULONGLONG nLength = readStringLength(bUnicode);
    if (bUnicode)
    {
        str = CStringA(Utf16ToUtf8(readChars<char16_t>(*this, nLength)));
    }
    else
    {
        str = CStringA(std::string_view(readChars<char>(*this, nLength)));
    }
    return *this;
}

void CArchive::MapObject(const CObject* pOb)
{
    if (IsStoring())
    {
        if (pOb && m_storeMap.find(pOb) == m_storeMap.end())
        {
            m_storeMap[pOb] = m_nMapCount++;
        }
        return;
    }
    if (m_loadArray.size() >= nMaxMapCount)
    {
        throwArchive(CArchiveException::badIndex);
    }
    m_loadArray.push_back(LoadEntry{nullptr, const_cast<CObject*>(pOb), 0});
}

UINT CArchive::GetObjectSchema()
{
    const UINT nResult = m_nObjectSchema;
    m_nObjectSchema = static_cast<UINT>(-1);
    return nResult;
}

void CArchive::WriteClass(const CRuntimeClass* pClassRef)
{
    if (IsLoading())
    {
        throwArchive(CArchiveException::readOnly);
    }
    if (!pClassRef || pClassRef->m_wSchema == 0xFFFF)
    {
        AfxThrowNotSupportedException();
    }
    const auto it = m_storeMap.find(pClassRef);
    if (it != m_storeMap.end())
    {
        if (it->second < wBigObjectTag)
        {
            *this << static_cast<WORD>(wClassTag | it->second);
        }
        else
        {
            *this << wBigObjectTag << static_cast<DWORD>(dwBigClassTag | it->second);
        }
        return;
    }
    *this << wNewClassTag;
    pClassRef->Store(*this);
    if (m_nMapCount >= nMaxMapCount)
    {
        throwArchive(CArchiveException::badIndex);
    }
    m_storeMap[pClassRef] = m_nMapCount++;
}

void CArchive::WriteObject(const CObject* pOb)
{
    if (IsLoading())
    {
        throwArchive(CArchiveException::readOnly);
    }
    if (!pOb)
    {
        *this << wNullTag;
        return;
    }
    const auto it = m_storeMap.find(pOb);
    if (it != m_storeMap.end())
    {
        if (it->second < wBigObjectTag)
        {
            *this << static_cast<WORD>(it->second);
        }
        else
        {
            *this << wBigObjectTag << static_cast<DWORD>(it->second);
        }
        return;
    }
    WriteClass(pOb->GetRuntimeClass());
    if (m_nMapCount >= nMaxMapCount)
    {
        throwArchive(CArchiveException::badIndex);
    }
    m_storeMap[pOb] = m_nMapCount++;
    const_cast<CObject*>(pOb)->Serialize(*this);
}

CRuntimeClass* CArchive::ReadClass(const CRuntimeClass* pClassRefRequested, UINT* pSchema, DWORD* pObTag)
{
    if (IsStoring())
    {
        throwArchive(CArchiveException::writeOnly);
    }
    WORD wTag = 0;
    *this >> wTag;
    DWORD obTag = 0;
    if (wTag == wBigObjectTag)
    {
        *this >> obTag;
    }
    else
    {
        obTag = (static_cast<DWORD>(wTag & wClassTag) << 16) | (wTag & ~wClassTag);
    }
    if (!(obTag & dwBigClassTag))
    {
        // An object reference, not a class.
        if (!pObTag)
        {
            throwArchive(CArchiveException::badIndex);
        }
        *pObTag = obTag;
        return nullptr;
    }

    CRuntimeClass* pClassRef = nullptr;
    UINT nSchema = 0;
    if (wTag == wNewClassTag)
    {
        pClassRef = CRuntimeClass::Load(*this, &nSchema);
        if (!pClassRef || pClassRef->m_wSchema == 0xFFFF || !pClassRef->m_pfnCreateObject)
        {
            throwArchive(CArchiveException::badClass);
        }
        if ((pClassRef->m_wSchema & ~VERSIONABLE_SCHEMA) != nSchema &&
            !(pClassRef->m_wSchema & VERSIONABLE_SCHEMA))
        {
            throwArchive(CArchiveException::badSchema);
        }
        if (m_loadArray.size() >= nMaxMapCount)
        {
            throwArchive(CArchiveException::badIndex);
        }
        m_loadArray.push_back(LoadEntry{pClassRef, nullptr, nSchema});
    }
    else
    {
        const DWORD nClassIndex = obTag & ~dwBigClassTag;
        if (nClassIndex == 0 || nClassIndex >= m_loadArray.size())
        {
            throwArchive(CArchiveException::badIndex);
        }
        const LoadEntry& entry = m_loadArray[nClassIndex];
        if (!entry.pClass)
        {
            throwArchive(CArchiveException::badClass);
        }
        pClassRef = entry.pClass;
        nSchema = entry.nSchema;
    }
    if (pClassRefRequested && !pClassRef->IsDerivedFrom(pClassRefRequested))
    {
        throwArchive(CArchiveException::badClass);
    }
    if (pSchema)
    {
        *pSchema = nSchema;
    }
    else
    {
        m_nObjectSchema = nSchema;
    }
    return pClassRef;
}

CObject* CArchive::ReadObject(const CRuntimeClass* pClassRefRequested)
{
    UINT nSchema = 0;
    DWORD obTag = 0;
    CRuntimeClass* pClassRef = ReadClass(pClassRefRequested, &nSchema, &obTag);
    if (!pClassRef)
    {
        if (obTag >= m_loadArray.size())
        {
            throwArchive(CArchiveException::badIndex);
        }
        const LoadEntry& entry = m_loadArray[obTag];
        if (entry.pClass)
        {
            throwArchive(CArchiveException::badClass);
        }
        CObject* pOb = entry.pObject;
        if (pOb && pClassRefRequested && !pOb->IsKindOf(pClassRefRequested))
        {
            throwArchive(CArchiveException::badClass);
        }
        return pOb;
    }

    if (m_nReadDepth >= kMaxReadDepth)
    {
        throwArchive(CArchiveException::genericException);
    }
    CObject* pOb = pClassRef->CreateObject();
    if (!pOb)
    {
        AfxThrowMemoryException();
    }
    if (m_loadArray.size() >= nMaxMapCount)
    {
        delete pOb;
        throwArchive(CArchiveException::badIndex);
    }
    // Registered before its contents, so that they may refer back to it.
    const size_t nIndex = m_loadArray.size();
    m_loadArray.push_back(LoadEntry{nullptr, pOb, nSchema});
    const UINT nSchemaSave = m_nObjectSchema;
    m_nObjectSchema = nSchema;
    ++m_nReadDepth;
    try
    {
        pOb->Serialize(*this);
    }
    catch (...)
    {
        // A half-read object is nobody's yet; later references to it find null.
        --m_nReadDepth;
        m_loadArray[nIndex].pObject = nullptr;
        delete pOb;
        m_nObjectSchema = nSchemaSave;
        throw;
    }
    --m_nReadDepth;
    m_nObjectSchema = nSchemaSave;
    return pOb;
}

void CArchive::SerializeClass(const CRuntimeClass* pClassRef)
{
    if (IsStoring())
    {
        WriteClass(pClassRef);
    }
    else
    {
        ReadClass(pClassRef);
    }
}
