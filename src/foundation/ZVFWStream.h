#pragma once
// A file stream opened on first use, handed to the image-processing object of the
// in-place image editor.

#include "mfc/CFile.h"

// The stream interface the image-processing object expects.
class IXProductMemStream
{
public:
    virtual ~IXProductMemStream() = default;
    // Returns the position after the read.
    virtual ULONGLONG Read(UINT byteCount, void* buffer) = 0;
    virtual UINT Write(UINT byteCount, const void* bytes) = 0;
    virtual ULONGLONG GetPosition() = 0;
    virtual void Seek(ULONGLONG position) = 0;
    virtual ULONGLONG GetLength() = 0;
    virtual LPCTSTR GetPath() = 0;
    virtual void Close() = 0;
};

class ZVFWStream : public IXProductMemStream
{
public:
    // A leading ':' of the path is dropped. With `reportLocked`, a failed open shows
    // "site/lockedNeedToCheckout" with the path.
    ZVFWStream(const CString& path, bool writable, bool reportLocked);
    ~ZVFWStream() override;

    ULONGLONG Read(UINT byteCount, void* buffer) override;
    UINT Write(UINT byteCount, const void* bytes) override;
    ULONGLONG GetPosition() override;
    void Seek(ULONGLONG position) override;
    ULONGLONG GetLength() override;
    LPCTSTR GetPath() override { return m_path.GetString(); }
    void Close() override;

private:
    bool ensureOpen();

    CString m_path;
    bool m_writable;
    bool m_reportLocked;
    CFile m_file;
    bool m_open = false;
    ULONGLONG m_length = 0;
};
