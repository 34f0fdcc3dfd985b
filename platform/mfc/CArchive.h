#pragma once
// Binary archives in the framework's byte format, so that stored files stay readable:
// little-endian scalars; counts as WORD, 0xFFFF then DWORD, 0xFFFFFFFF then QWORD;
// string lengths as BYTE, 0xFF then WORD, 0xFFFF then DWORD, 0xFFFFFFFF then QWORD,
// with 0xFF 0xFFFE in front of UTF-16 text; objects by class (0xFFFF, schema WORD,
// name length WORD, ASCII name for a new class; 0x8000 | index for a known class;
// an index for an object already stored; 0 for null; 0x7FFF then a DWORD for big
// indexes).
//
// Reading past the end, a corrupt tag or length, an unknown class or a wrong schema
// raises CArchiveException; nothing is read outside the data.

#include "mfc/CException.h"
#include "mfc/CObject.h"
#include "mfc/CString.h"

#include <map>
#include <memory>
#include <vector>

class CFile;
class CDocument;

class CArchive
{
public:
    enum Mode : UINT
    {
        store = 0,
        load = 1,
        bNoFlushOnDelete = 2,
        bNoByteSwap = 4,
    };

    CArchive(CFile* pFile, UINT nMode, int nBufSize = 4096, void* lpBuf = nullptr);
    // Flushes a storing archive unless bNoFlushOnDelete was given or an exception
    // is unwinding; never throws.
    ~CArchive();

    CArchive(const CArchive&) = delete;
    CArchive& operator=(const CArchive&) = delete;

    BOOL IsLoading() const { return (m_nMode & load) != 0; }
    BOOL IsStoring() const { return (m_nMode & load) == 0; }
    // Loading: TRUE when no data is left to read.
    BOOL IsBufferEmpty();
    CFile* GetFile() const { return m_pFile; }

    // Bytes read (fewer only at the end of the data).
    UINT Read(void* lpBuf, UINT nMax);
    void Write(const void* lpBuf, UINT nMax);
    void Flush();
    void Close();
    void Abort();

    // Text lines of the archive's character width: WriteString writes the text as
    // it is; ReadString reads up to and without "\n" (and a "\r" before it).
    void WriteString(LPCTSTR lpsz);
    BOOL ReadString(CString& rString);

    void WriteCount(DWORD_PTR dwCount);
    DWORD_PTR ReadCount();

    // Objects and class references.
    void WriteObject(const CObject* pOb);
    // pClassRefRequested: the object must be of this class or derived (null: any).
    CObject* ReadObject(const CRuntimeClass* pClassRefRequested);
    void WriteClass(const CRuntimeClass* pClassRef);
    CRuntimeClass* ReadClass(const CRuntimeClass* pClassRefRequested = nullptr, UINT* pSchema = nullptr,
                             DWORD* pObTag = nullptr);
    void SerializeClass(const CRuntimeClass* pClassRef);
    // Registers an object as already stored or loaded, for references to it.
    void MapObject(const CObject* pOb);
    // The schema stored for the object being read (once; then (UINT)-1).
    UINT GetObjectSchema();
    void SetObjectSchema(UINT nSchema) { m_nObjectSchema = nSchema; }

    // Scalars.
    CArchive& operator<<(bool b) { return writeScalar(static_cast<BYTE>(b ? 1 : 0)); }
    CArchive& operator<<(char ch) { return writeScalar(ch); }
    CArchive& operator<<(signed char ch) { return writeScalar(ch); }
    CArchive& operator<<(BYTE by) { return writeScalar(by); }
    CArchive& operator<<(char16_t ch) { return writeScalar(ch); }
    CArchive& operator<<(short w) { return writeScalar(w); }
    CArchive& operator<<(WORD w) { return writeScalar(w); }
    CArchive& operator<<(int i) { return writeScalar(i); }
    CArchive& operator<<(unsigned int u) { return writeScalar(u); }
    CArchive& operator<<(long l) { return writeScalar(l); }
    CArchive& operator<<(unsigned long ul) { return writeScalar(ul); }
    CArchive& operator<<(long long ll) { return writeScalar(ll); }
    CArchive& operator<<(unsigned long long ull) { return writeScalar(ull); }
    CArchive& operator<<(float f) { return writeScalar(f); }
    CArchive& operator<<(double d) { return writeScalar(d); }

    CArchive& operator>>(bool& b)
    {
        BYTE by = 0;
        readScalar(by);
        b = by != 0;
        return *this;
    }
    CArchive& operator>>(char& ch) { return readScalar(ch); }
    CArchive& operator>>(signed char& ch) { return readScalar(ch); }
    CArchive& operator>>(BYTE& by) { return readScalar(by); }
    CArchive& operator>>(char16_t& ch) { return readScalar(ch); }
    CArchive& operator>>(short& w) { return readScalar(w); }
    CArchive& operator>>(WORD& w) { return readScalar(w); }
    CArchive& operator>>(int& i) { return readScalar(i); }
    CArchive& operator>>(unsigned int& u) { return readScalar(u); }
    CArchive& operator>>(long& l) { return readScalar(l); }
    CArchive& operator>>(unsigned long& ul) { return readScalar(ul); }
    CArchive& operator>>(long long& ll) { return readScalar(ll); }
    CArchive& operator>>(unsigned long long& ull) { return readScalar(ull); }
    CArchive& operator>>(float& f) { return readScalar(f); }
    CArchive& operator>>(double& d) { return readScalar(d); }

    // Strings: a CString is stored as UTF-16 behind the Unicode marker, a CStringA as
    // bytes. Either reads both forms (narrow bytes are taken as UTF-8).
    CArchive& operator<<(const CString& str);
    CArchive& operator<<(const CStringA& str);
    CArchive& operator>>(CString& str);
    CArchive& operator>>(CStringA& str);

    // A bare C string would otherwise be stored as a bool; wrap it in a CString.
    CArchive& operator<<(const char*) = delete;
    CArchive& operator<<(const char16_t*) = delete;

    CArchive& operator<<(const CObject* pOb)
    {
        WriteObject(pOb);
        return *this;
    }
    CArchive& operator>>(CObject*& pOb)
    {
        pOb = ReadObject(nullptr);
        return *this;
    }
    CArchive& operator>>(const CObject*& pOb)
    {
        pOb = ReadObject(nullptr);
        return *this;
    }

    // The document being stored or loaded, for objects that need it.
    CDocument* m_pDocument = nullptr;
    CString m_strFileName;

private:
    template <typename T> CArchive& writeScalar(T value)
    {
        Write(&value, sizeof value);
        return *this;
    }
    template <typename T> CArchive& readScalar(T& value)
    {
        if (Read(&value, sizeof value) != sizeof value)
        {
            throwArchive(CArchiveException::endOfFile);
        }
        return *this;
    }
    [[noreturn]] void throwArchive(int cause) const;
    void fillBuffer();
    void flushBuffer();
    // Reads a string length and whether the text is UTF-16.
    ULONGLONG readStringLength(bool& bUnicode);
    void writeStringLength(ULONGLONG nLength, bool bUnicode);
    void readBytes(void* p, size_t n);

    // One entry of the load table: a class or an object, never mistaken for the other.
    struct LoadEntry
    {
        CRuntimeClass* pClass = nullptr;
        CObject* pObject = nullptr;
        UINT nSchema = 0;
    };

    CFile* m_pFile;
    UINT m_nMode;
    std::vector<BYTE> m_buffer;
    size_t m_nBufPos = 0; // next byte to read or write
    size_t m_nBufMax = 0; // end of valid data when loading
    bool m_bEndOfFile = false;
    bool m_bClosed = false;
    int m_nUncaughtAtStart = 0;
    UINT m_nObjectSchema = static_cast<UINT>(-1);
    int m_nReadDepth = 0;  // objects being read inside one another
    DWORD m_nMapCount = 1; // index 0 is the null object
    std::map<const void*, DWORD> m_storeMap;
    std::vector<LoadEntry> m_loadArray;
};
