#include "foundation/KernoStream.h"

#include "mfc/CException.h"
#include "mfc/CFile.h"

#include <cstring>
#include <new>

KernoStreamCString::KernoStreamCString(int codePage, int reserve)
    : KernoStreamBase(codePage), m_reserve(reserve)
{}

KernoStreamCString::~KernoStreamCString()
{
    if (m_target)
        Detach();
}

BOOL KernoStreamCString::Attach(CString* target)
{
    m_target = target;
    if (m_reserve > 0)
        m_buffer.reserve(static_cast<std::size_t>(m_reserve));
    return target != nullptr;
}

CString* KernoStreamCString::Detach()
{
    CString* target = m_target;
    if (!target)
        return nullptr;
    if (target->IsEmpty())
        *target = CString(std::u16string_view(m_buffer));
    else
        target->Append(m_buffer.data(), static_cast<int>(m_buffer.size()));
    m_buffer.clear();
    m_target = nullptr;
    return target;
}

BOOL KernoStreamCString::PutChar(char16_t c, int)
{
    m_buffer += c;
    return TRUE;
}

BOOL KernoStreamCString::PutString(const char16_t* s)
{
    if (s)
        m_buffer += s;
    return TRUE;
}

KernoStreamCFile::KernoStreamCFile(int capacity, StreamFileError* error, int codePage)
    : KernoStreamBase(codePage), m_capacity(capacity < 16 ? 16 : capacity), m_error(error)
{}

KernoStreamCFile::~KernoStreamCFile()
{
    if (m_file)
    {
        Flush();
        m_file = nullptr;
    }
}

BOOL KernoStreamCFile::Attach(CFile* file)
{
    if (!file)
        return FALSE;
    m_file = file;
    if (!m_buffer)
    {
        m_buffer.reset(new (std::nothrow) char16_t[static_cast<std::size_t>(m_capacity)]);
        if (!m_buffer)
            return FALSE;
        m_start = m_buffer.get();
        m_end = m_start + m_capacity;
    }
    m_cursor = m_start;
    return TRUE;
}

bool KernoStreamCFile::WriteBytes(const void* data, std::size_t bytes)
{
    try
    {
        m_file->Write(data, static_cast<UINT>(bytes));
        return true;
    }
    catch (CFileException* e)
    {
        if (m_error)
        {
            m_error->cause = e->m_cause;
            m_error->osError = e->m_lOsError;
            m_error->fileName = e->m_strFileName;
        }
        e->Delete();
        m_cursor = m_start; // what was buffered is dropped; the stream stays usable
        return false;
    }
}

BOOL KernoStreamCFile::Flush()
{
    if (!m_file)
        return FALSE;
    if (m_cursor > m_start)
    {
        std::size_t bytes = static_cast<std::size_t>(m_cursor - m_start) * sizeof(char16_t);
        if (!WriteBytes(m_start, bytes))
            return FALSE;
    }
    m_cursor = m_start;
    return TRUE;
}

CFile* KernoStreamCFile::Detach()
{
    Flush();
    CFile* file = m_file;
    m_file = nullptr;
    return file;
}

BOOL KernoStreamCFile::PutChar(char16_t c, int)
{
    if (!m_file || !m_cursor)
        return FALSE;
    *m_cursor++ = c;
    if (m_end - m_cursor <= 2)
        return Flush();
    return TRUE;
}

BOOL KernoStreamCFile::PutString(const char16_t* s)
{
    if (!m_file || !m_cursor || !s)
        return FALSE;
    std::size_t n = 0;
    while (s[n])
        ++n;
    if (static_cast<std::size_t>(m_end - m_cursor) > n)
    {
        std::memcpy(m_cursor, s, n * sizeof(char16_t));
        m_cursor += n;
        return TRUE;
    }
    if (!Flush())
        return FALSE;
    if (!WriteBytes(s, n * sizeof(char16_t)))
        return FALSE;
    m_cursor = m_start;
    return TRUE;
}
