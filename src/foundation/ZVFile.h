#pragma once
// Text files with a code page. CLmrxFile converts between the file's bytes and UTF-16
// text on every text read and write, reads lines and writes text with CR LF line ends.
// ZVFile adds encoding detection: the first text read of a file whose encoding is not
// yet known runs the detection policy over the whole file, fixes the code page and
// skips the byte-order mark.
//
// Bytes that are invalid in the code page survive a read and a later write unchanged
// (see DecodeBytesKeepingInvalid), so a file that was not edited saves back as it was.

#include "mfc/CFile.h"

#include <string>

class CLmrxFile : public CFile
{
    DECLARE_DYNAMIC(CLmrxFile)
public:
    explicit CLmrxFile(int codePage = -1);
    // Shares the other file's handle (never closing it) and copies its path.
    CLmrxFile(CFile& other, int codePage);
    CLmrxFile(LPCTSTR path, UINT openFlags, int codePage);

    CString GetFileName() const override;
    CString GetFileTitle() const override;
    CString GetFilePath() const override;
    void SetFilePath(LPCTSTR path) override;
    // Text read: the byte count is twice the buffer's capacity in UTF-16 units; returns units.
    UINT Read(void* buffer, UINT byteCount) override;
    // Text write: the count is in UTF-16 units.
    void Write(const void* text, UINT count) override;

    virtual void SetCodePage(int codePage) { m_codePage = codePage; }
    virtual int GetCodePage() const { return m_codePage; }
    virtual UINT ReadBytes(void* buffer, UINT byteCount);
    virtual bool ReadByteLine(char* buffer, UINT bufferSize, UINT* byteCount = nullptr);
    virtual bool ReadLineInto(char16_t* buffer, UINT capacity);
    virtual UINT ReadChunk(char16_t* buffer, UINT capacity, bool* atEnd = nullptr);
    virtual void WriteBytes(const void* bytes, UINT byteCount);
    virtual void WriteString(const char* bytes);
    virtual void WriteText(const char16_t* text, int count, bool addLineEnd);
    virtual void WriteLine(const char16_t* text);
    virtual bool ReadLine(CString& line);
    virtual char16_t* GetLine(char16_t* buffer, UINT capacity);

protected:
    int m_codePage;
    CString m_path;
};

class ZVFile : public CLmrxFile
{
    DECLARE_DYNAMIC(ZVFile)
public:
    enum EncodingState
    {
        kNotDetermined = 0,
        kDetecting = 1,
        kFixed = 2,
    };

    explicit ZVFile(int codePage = -1);
    ZVFile(CFile& other, int codePage);
    ZVFile(LPCTSTR path, UINT openFlags, int codePage);

    UINT Read(void* buffer, UINT byteCount) override;

    virtual int ReadAllText(CString& text, bool uiLanguageFallback);
    virtual UINT PeekBytes(void* buffer, UINT byteCount);
    virtual UINT ReadHeadBytes(void* buffer, UINT byteCount);
    virtual bool GetXmlDeclaration(CString& declaration);
    virtual int GetXmlDeclaration(char16_t* buffer, int capacity);
    virtual bool HasXmlDeclaration();
    virtual bool DetectXmlEncoding();
    virtual bool DetectMetaCharset();
    virtual bool DetectContentEncoding();
    virtual bool DetectBOMEncoding();
    virtual int DetectEncoding(const BYTE* bytes, size_t length, bool uiLanguageFallback);
    virtual int DetermineEncoding(bool uiLanguageFallback);
    virtual void SetEncoding(int codePage);
    virtual bool HasBOM();
    virtual void WriteBOM();
    virtual void SkipBOM();

    UINT ReadLocalizedText(void* buffer, UINT byteCount);
    EncodingState GetEncodingState() const { return m_state; }

protected:
    std::string ReadWholeFile();
    EncodingState m_state = kNotDetermined;
};
