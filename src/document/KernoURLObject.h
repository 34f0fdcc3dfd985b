#pragma once
// One image the program shows, by URL or local path: its file stamp, type, size and
// depth. Objects are counted but never deleted by Release: the store frees unreferenced
// ones when it purges at idle time.

#include "mfc/CString.h"
#include "win/WinTypes.h"

#include <cstdint>

class IKernoURLObject
{
public:
    virtual ~IKernoURLObject() = default;
    virtual ULONG AddRef() = 0;
    virtual ULONG Release() = 0;
    virtual const CString& GetURL() const = 0;
    virtual const CString& GetLocalPath() const = 0;
    virtual const CString& GetMimeType() const = 0;
    virtual HRESULT GetFileSize(LONGLONG& size) const = 0;
    virtual HRESULT Refresh(BOOL force) = 0;
    virtual void SetLocalPath(const CString& path, BOOL interfaceImage) = 0;
    virtual void SetInterfaceImage(BOOL on) = 0;
    virtual void RequestRecheck() = 0;
    virtual BYTE GetStateFlags() const = 0;
    virtual void SetStateFlags(BYTE flags) = 0;
    // 32 x 32 and status 1 when broken.
    virtual HRESULT GetImageSize(int& width, int& height) const = 0;
};

class KernoURLObject : public IKernoURLObject
{
public:
    enum StateFlags : BYTE
    {
        kBroken = 0x01,
        kTransparent = 0x02,
        kAllTransparent = 0x04,
        kDecoderAnsweredOne = 0x08,
        kRecheckRequested = 0x10,
        kRemote = 0x20,
        kSourceChanged = 0x40,
    };
    enum Kind
    {
        kGIF = 0,
        kJPEG = 1,
        kPNG = 2,
        kResource = 3,
        kOther = 4,
    };
    enum DownloadState
    {
        kNoDownload = 0,
        kDownloading = 1,
        kDownloaded = 2,
        kDownloadFailed = 3,
    };
    enum Options : BYTE
    {
        kInterfaceImage = 0x02,
        kRemoteOption = 0x04,
        kHasEditingSource = 0x08,
    };

    KernoURLObject(const CString& url, const CString& localPath, BOOL interfaceImage, BOOL loadNow);
    ~KernoURLObject() override = default;

    ULONG AddRef() override { return ++m_refCount; }
    ULONG Release() override { return m_refCount ? --m_refCount : 0; }
    ULONG GetRefCount() const { return m_refCount; }
    const CString& GetURL() const override { return m_url; }
    const CString& GetLocalPath() const override { return m_localPath; }
    const CString& GetMimeType() const override { return m_mimeType; }
    HRESULT GetFileSize(LONGLONG& size) const override;
    HRESULT Refresh(BOOL force) override;
    void SetLocalPath(const CString& path, BOOL interfaceImage) override;
    void SetInterfaceImage(BOOL on) override;
    void RequestRecheck() override { m_stateFlags |= kRecheckRequested; }
    BYTE GetStateFlags() const override { return m_stateFlags; }
    void SetStateFlags(BYTE flags) override { m_stateFlags = flags; }
    HRESULT GetImageSize(int& width, int& height) const override;

    int GetImageKind() const { return m_kind; }
    int GetBitsPerPixel() const { return m_bitsPerPixel; }
    bool HasImage() const { return m_hasImage; }
    int GetDownloadState() const { return m_downloadState; }
    void SetDownloadState(int state) { m_downloadState = state; }
    bool IsInterfaceImage() const { return (m_options & kInterfaceImage) != 0; }

    bool HasChanged(bool force) const;
    // 0 reloaded, 1 unchanged.
    int ReloadIfChanged(bool force);
    // Compares the file at most once per interval unless a recheck was requested.
    void CheckForChanges(std::uint64_t nowMs);
    void Load();
    // What freeing the object gives back, as the store estimates it.
    std::size_t EstimatedSize() const;

private:
    struct FileStamp
    {
        std::int64_t created = 0;
        std::int64_t modified = 0;
        std::uint32_t size = 0;
        bool valid = false;
        bool operator==(const FileStamp& o) const
        {
            return valid == o.valid && created == o.created && modified == o.modified && size == o.size;
        }
    };
    static FileStamp StampOf(const CString& path);

    CString m_url;
    CString m_localPath;
    CString m_mimeType = u"*/*";
    FileStamp m_stamp;
    std::uint64_t m_lastCheck = 0;
    bool m_checked = false;
    int m_width = 0;
    int m_height = 0;
    int m_bitsPerPixel = 0;
    bool m_hasImage = false;
    ULONG m_refCount = 0;
    BYTE m_stateFlags = 0;
    int m_kind = kOther;
    int m_downloadState = kNoDownload;
    BYTE m_options = 0;
};
