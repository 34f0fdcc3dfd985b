#pragma once
// One interface with the text and encoding operations of ZVFile over any file that a
// document is loaded from or saved to: a ZVFile is used directly, a memory file holds
// UTF-16 text, and any other CFile is wrapped in a ZVFile over the same handle.

#include "foundation/ZVFile.h"

#include <memory>

class ZVFileWrapper
{
public:
    explicit ZVFileWrapper(bool uiLanguageFallback = false) : m_uiLanguageFallback(uiLanguageFallback) {}
    virtual ~ZVFileWrapper() = default;

    void Attach(CFile* file);
    CFile* GetFile() const { return m_data ? m_data->file : nullptr; }
    void SeekToBegin() { Seek(0, CFile::begin); }

    virtual ULONGLONG GetPosition() const { return GetFile()->GetPosition(); }
    virtual CString GetFileName() const { return GetFile()->GetFileName(); }
    virtual CString GetFileTitle() const { return GetFile()->GetFileTitle(); }
    virtual CString GetFilePath() const { return GetFile()->GetFilePath(); }
    virtual void SetFilePath(LPCTSTR path) { GetFile()->SetFilePath(path); }
    virtual BOOL Open(LPCTSTR path, UINT flags, CFileException* error)
    {
        return GetFile()->Open(path, flags, error);
    }
    virtual ULONGLONG Seek(LONGLONG offset, UINT from) { return GetFile()->Seek(offset, from); }
    virtual void SetLength(ULONGLONG length) { GetFile()->SetLength(length); }
    virtual ULONGLONG GetLength() const { return GetFile()->GetLength(); }
    virtual UINT Read(void* buffer, UINT byteCount);
    virtual UINT ReadBytes(void* buffer, UINT byteCount);
    virtual void Write(const void* data, UINT count) { GetFile()->Write(data, count); }
    virtual void WriteBytes(const void* bytes, UINT byteCount);
    virtual void Abort() { GetFile()->Abort(); }
    virtual void Flush() { GetFile()->Flush(); }
    virtual void Close() { GetFile()->Close(); }
    virtual int ReadAllText(CString& text);
    virtual UINT PeekBytes(void* buffer, UINT byteCount);
    virtual UINT ReadHeadBytes(void* buffer, UINT byteCount);
    virtual bool GetXmlDeclaration(CString& declaration);
    virtual int GetXmlDeclaration(char16_t* buffer, int capacity);
    virtual bool HasXmlDeclaration();
    virtual bool DetectXmlEncoding();
    virtual bool DetectMetaCharset();
    virtual bool DetectContentEncoding();
    virtual bool DetectBOMEncoding();
    virtual int DetermineEncoding();
    virtual void SetEncoding(int codePage);
    virtual bool HasBOM();
    virtual void WriteBOM();
    virtual void SkipBOM();

private:
    struct Data
    {
        CFile* file = nullptr;
        bool owned = false;
        bool isZVFile = false;
        ~Data();
    };
    ZVFile* zv() const { return m_data && m_data->isZVFile ? static_cast<ZVFile*>(m_data->file) : nullptr; }
    bool isMemFile() const;

    std::shared_ptr<Data> m_data;
    bool m_uiLanguageFallback;
};

// A whole text file by path, its encoding detected; 0 and empty text when it cannot be read.
int ReadTextFile(const CString& path, CString& text);
int ReadTextFile(const CString& path, CString& text, int& codePage);
int ReadTextFile(const CString& path, CString& text, int& codePage, bool& hasBOM);
