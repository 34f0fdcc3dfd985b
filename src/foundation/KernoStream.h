#pragma once
// Output streams of the HTML writer and other producers of markup: text goes one
// character at a time into a CString, a buffered file, or only into counters.

#include "mfc/CString.h"
#include "win/WinTypes.h"

#include <memory>

class CFile;

// Boundary events the writer sends around each start tag it writes.
enum KernoStreamMark
{
    kMarkTagNameStart = 0,
    kMarkTagNameEnd = 1,
    kMarkAttrNameStart = 2,
    kMarkAttrNameEnd = 3,
    kMarkAttrValueStart = 4,
    kMarkAttrValueEnd = 5,
    kMarkTagOpen = 6,
    kMarkTagClose = 7,
};

class IKernoStream
{
public:
    virtual ~IKernoStream() = default;
    virtual BOOL PutChar(char16_t c, int writerFlag = 0) = 0;
    virtual BOOL PutString(const char16_t* s) = 0;
    virtual void Mark(int event) = 0;
    virtual int GetCodePage() = 0;
};

class KernoStreamBase : public IKernoStream
{
public:
    // -1 stands for the code page of new documents.
    explicit KernoStreamBase(int codePage) : m_codePage(codePage) {}
    void Mark(int) override {}
    int GetCodePage() override { return m_codePage; }

protected:
    int m_codePage;
};

// Collects into its own buffer and touches the target only on detach.
class KernoStreamCString : public KernoStreamBase
{
public:
    KernoStreamCString(int codePage = -1, int reserve = 0);
    ~KernoStreamCString() override;
    BOOL Attach(CString* target);
    CString* Detach();
    BOOL PutChar(char16_t c, int writerFlag = 0) override;
    BOOL PutString(const char16_t* s) override;

private:
    CString* m_target = nullptr;
    std::u16string m_buffer;
    int m_reserve;
};

struct StreamFileError
{
    int cause = 0;
    LONG osError = 0;
    CString fileName;
};

// Buffers characters and writes them to a file in blocks, as little-endian UTF-16.
class KernoStreamCFile : public KernoStreamBase
{
public:
    KernoStreamCFile(int capacity, StreamFileError* error, int codePage = -1);
    ~KernoStreamCFile() override;
    BOOL Attach(CFile* file);
    CFile* Detach();
    BOOL Flush();
    BOOL PutChar(char16_t c, int writerFlag = 0) override;
    BOOL PutString(const char16_t* s) override;
    int BufferedCount() const { return static_cast<int>(m_cursor - m_start); }

private:
    bool WriteBytes(const void* data, std::size_t bytes);

    CFile* m_file = nullptr;
    std::unique_ptr<char16_t[]> m_buffer;
    char16_t* m_start = nullptr;
    char16_t* m_end = nullptr;
    char16_t* m_cursor = nullptr;
    int m_capacity;
    StreamFileError* m_error;
};
