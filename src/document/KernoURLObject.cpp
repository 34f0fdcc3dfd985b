#include "document/KernoURLObject.h"

#include "foundation/U16Bridge.h"

#include <sys/stat.h>

#include <fstream>
#include <string>

namespace
{
constexpr std::uint64_t kCheckIntervalMs = 10000;

struct ImageHeader
{
    int kind = KernoURLObject::kOther;
    int width = 0;
    int height = 0;
    int bitsPerPixel = 0;
    bool ok = false;
};

std::uint32_t BigEndian(const std::string& b, std::size_t at, int bytes)
{
    std::uint32_t v = 0;
    for (int i = 0; i < bytes; ++i)
        v = (v << 8) | static_cast<unsigned char>(b[at + static_cast<std::size_t>(i)]);
    return v;
}

std::uint32_t LittleEndian16(const std::string& b, std::size_t at)
{
    return static_cast<unsigned char>(b[at]) | (static_cast<unsigned char>(b[at + 1]) << 8);
}

int KindOfContent(const std::string& b)
{
    if (b.size() >= 8 && b.compare(0, 8, "\x89PNG\r\n\x1a\n") == 0)
        return KernoURLObject::kPNG;
    if (b.size() >= 6 && (b.compare(0, 6, "GIF87a") == 0 || b.compare(0, 6, "GIF89a") == 0))
        return KernoURLObject::kGIF;
    if (b.size() >= 3 && b.compare(0, 3, "\xff\xd8\xff") == 0)
        return KernoURLObject::kJPEG;
    return KernoURLObject::kOther;
}

// Reads the size and depth from the image's header; the pixels are decoded by the views.
ImageHeader ReadHeader(const std::string& b, int kind)
{
    ImageHeader h;
    h.kind = kind;
    if (kind == KernoURLObject::kPNG && b.size() >= 26 && b.compare(12, 4, "IHDR") == 0)
    {
        h.width = static_cast<int>(BigEndian(b, 16, 4));
        h.height = static_cast<int>(BigEndian(b, 20, 4));
        const int depth = static_cast<unsigned char>(b[24]);
        const int type = static_cast<unsigned char>(b[25]);
        const int channels = type == 2 ? 3 : type == 4 ? 2 : type == 6 ? 4 : 1;
        h.bitsPerPixel = depth * channels;
        h.ok = h.width > 0 && h.height > 0;
    }
    else if (kind == KernoURLObject::kGIF && b.size() >= 13)
    {
        h.width = static_cast<int>(LittleEndian16(b, 6));
        h.height = static_cast<int>(LittleEndian16(b, 8));
        h.bitsPerPixel = (static_cast<unsigned char>(b[10]) & 7) + 1;
        h.ok = h.width > 0 && h.height > 0;
    }
    else if (kind == KernoURLObject::kJPEG)
    {
        std::size_t i = 2;
        while (i + 4 <= b.size())
        {
            if (static_cast<unsigned char>(b[i]) != 0xFF)
                break;
            const int marker = static_cast<unsigned char>(b[i + 1]);
            if (marker == 0xFF)
            {
                ++i;
                continue;
            }
            const std::size_t length = BigEndian(b, i + 2, 2);
            const bool frame =
                marker >= 0xC0 && marker <= 0xCF && marker != 0xC4 && marker != 0xC8 && marker != 0xCC;
            if (frame && i + 10 <= b.size())
            {
                const int precision = static_cast<unsigned char>(b[i + 4]);
                h.height = static_cast<int>(BigEndian(b, i + 5, 2));
                h.width = static_cast<int>(BigEndian(b, i + 7, 2));
                h.bitsPerPixel = precision * static_cast<unsigned char>(b[i + 9]);
                h.ok = h.width > 0 && h.height > 0;
                break;
            }
            if (length < 2)
                break;
            i += 2 + length;
        }
    }
    return h;
}

bool EndsWithNoCase(const CString& path, const char16_t* ext)
{
    const std::u16string p = zv::ToU16(path);
    const std::u16string e(ext);
    if (p.size() < e.size())
        return false;
    for (std::size_t i = 0; i < e.size(); ++i)
        if (zv::AsciiLower(p[p.size() - e.size() + i]) != e[i])
            return false;
    return true;
}
} // namespace

KernoURLObject::KernoURLObject(const CString& url, const CString& localPath, BOOL interfaceImage,
                               BOOL loadNow)
    : m_url(url), m_localPath(localPath)
{
    if (interfaceImage)
        m_options |= kInterfaceImage;
    if (loadNow)
        Load();
}

KernoURLObject::FileStamp KernoURLObject::StampOf(const CString& path)
{
    FileStamp s;
    struct stat st;
    if (path.IsEmpty() || ::stat(path.ToUtf8().c_str(), &st) != 0)
        return s;
    s.valid = true;
    s.created = static_cast<std::int64_t>(st.st_ctim.tv_sec) * 1000000000 + st.st_ctim.tv_nsec;
    s.modified = static_cast<std::int64_t>(st.st_mtim.tv_sec) * 1000000000 + st.st_mtim.tv_nsec;
    s.size = S_ISDIR(st.st_mode) ? 0 : static_cast<std::uint32_t>(st.st_size);
    return s;
}

HRESULT KernoURLObject::GetFileSize(LONGLONG& size) const
{
    if (!m_stamp.valid)
    {
        size = -1;
        return E_FAIL;
    }
    size = m_stamp.size;
    return S_OK;
}

void KernoURLObject::SetLocalPath(const CString& path, BOOL interfaceImage)
{
    m_localPath = path;
    SetInterfaceImage(interfaceImage);
}

void KernoURLObject::SetInterfaceImage(BOOL on)
{
    if (on)
        m_options |= kInterfaceImage;
    else
        m_options &= static_cast<BYTE>(~kInterfaceImage);
}

HRESULT KernoURLObject::GetImageSize(int& width, int& height) const
{
    if (m_stateFlags & kBroken)
    {
        width = height = 32;
        return S_FALSE;
    }
    width = m_width;
    height = m_height;
    return S_OK;
}

void KernoURLObject::Load()
{
    m_kind = kOther;
    m_hasImage = false;
    if (m_localPath.IsEmpty())
    {
        m_width = m_height = m_bitsPerPixel = 0;
        m_stateFlags |= kBroken;
        return;
    }
    m_stateFlags &= static_cast<BYTE>(~kBroken);
    m_stamp = StampOf(m_localPath);

    std::string bytes;
    {
        std::ifstream in(m_localPath.ToUtf8(), std::ios::binary);
        if (in)
        {
            bytes.resize(64 * 1024);
            in.read(bytes.data(), static_cast<std::streamsize>(bytes.size()));
            bytes.resize(static_cast<std::size_t>(in.gcount()));
        }
    }
    int kind = KindOfContent(bytes);
    if (EndsWithNoCase(m_localPath, u".png"))
        kind = kPNG;
    else if (EndsWithNoCase(m_localPath, u".gif"))
        kind = kGIF;
    else if (EndsWithNoCase(m_localPath, u".jpg"))
        kind = kJPEG;
    const ImageHeader h = ReadHeader(bytes, kind);

    m_kind = kind;
    m_stateFlags &= static_cast<BYTE>(~(kTransparent | kAllTransparent | kDecoderAnsweredOne));
    m_mimeType = kind == kGIF    ? u"image/gif"
                 : kind == kJPEG ? u"image/jpeg"
                 : kind == kPNG  ? u"image/png"
                                 : u"*/*";
    if (!h.ok)
    {
        m_stateFlags |= kBroken;
        return;
    }
    m_width = h.width;
    m_height = h.height;
    m_bitsPerPixel = h.bitsPerPixel;
    m_hasImage = true;
}

bool KernoURLObject::HasChanged(bool force) const
{
    if (force)
        return true;
    if (IsInterfaceImage() || m_localPath.IsEmpty() || (m_options & kRemoteOption))
        return false;
    return !(StampOf(m_localPath) == m_stamp);
}

int KernoURLObject::ReloadIfChanged(bool force)
{
    if (!HasChanged(force))
        return 1;
    Load();
    m_stateFlags &= static_cast<BYTE>(~kRecheckRequested);
    return 0;
}

HRESULT KernoURLObject::Refresh(BOOL force)
{
    return ReloadIfChanged(force != FALSE);
}

void KernoURLObject::CheckForChanges(std::uint64_t nowMs)
{
    if ((m_options & kRemoteOption) || IsInterfaceImage() || m_localPath.IsEmpty())
        return;
    const bool due = !m_checked || nowMs - m_lastCheck >= kCheckIntervalMs;
    if (!due && !(m_stateFlags & kRecheckRequested))
        return;
    m_checked = true;
    m_lastCheck = nowMs;
    if (!(StampOf(m_localPath) == m_stamp))
        Refresh(TRUE);
    m_stateFlags &= static_cast<BYTE>(~kRecheckRequested);
}

std::size_t KernoURLObject::EstimatedSize() const
{
    if (!m_hasImage)
        return 1;
    return static_cast<std::size_t>(m_bitsPerPixel) * static_cast<std::size_t>(m_height) *
               static_cast<std::size_t>(m_width) / 8 +
           51;
}
