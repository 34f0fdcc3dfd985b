#include "foundation/ZVFWStream.h"

#include "foundation/LocalizedFormat.h"

ZVFWStream::ZVFWStream(const CString& path, bool writable, bool reportLocked)
    : m_path(!path.IsEmpty() && path[0] == u':' ? path.Mid(1) : path), m_writable(writable),
      m_reportLocked(reportLocked)
{}

ZVFWStream::~ZVFWStream()
{
    Close();
}

bool ZVFWStream::ensureOpen()
{
    if (m_open)
        return true;
    CFileException error;
    const UINT flags = m_writable ? (CFile::modeCreate | CFile::modeReadWrite) : CFile::modeRead;
    if (m_file.Open(m_path.GetString(), flags, &error))
    {
        m_open = true;
        m_length = m_file.GetLength();
        return true;
    }
    if (m_reportLocked)
        LocalizedMessageBoxFormat(u"site/lockedNeedToCheckout", 0, m_path);
    return false;
}

ULONGLONG ZVFWStream::Read(UINT byteCount, void* buffer)
{
    if (!ensureOpen())
        return 0;
    m_file.Read(buffer, byteCount);
    return m_file.GetPosition();
}

UINT ZVFWStream::Write(UINT byteCount, const void* bytes)
{
    if (!ensureOpen())
        return 0;
    m_file.Write(bytes, byteCount);
    return byteCount;
}

ULONGLONG ZVFWStream::GetPosition()
{
    return ensureOpen() ? m_file.GetPosition() : 0;
}

void ZVFWStream::Seek(ULONGLONG position)
{
    if (ensureOpen())
        m_file.Seek(static_cast<LONGLONG>(position), CFile::begin);
}

ULONGLONG ZVFWStream::GetLength()
{
    return ensureOpen() ? m_length : 0;
}

void ZVFWStream::Close()
{
    if (!m_open)
        return;
    m_open = false;
    try
    {
        m_file.Close();
    }
    catch (CFileException* e)
    {
        e->Delete();
    }
}
