#include "foundation/ZVFile.h"

#include "foundation/CodePageConversion.h"
#include "foundation/EncodingDetection.h"
#include "foundation/U16Bridge.h"

#include <algorithm>
#include <cstring>
#include <vector>

IMPLEMENT_DYNAMIC(CLmrxFile, CFile)
IMPLEMENT_DYNAMIC(ZVFile, CLmrxFile)

namespace
{
constexpr UINT kLineBytes = 4096;

void copyOut(const std::u16string& text, char16_t* buffer, size_t capacity, size_t& count)
{
    count = std::min(text.size(), capacity);
    std::copy_n(text.data(), count, buffer);
}
} // namespace

CLmrxFile::CLmrxFile(int codePage) : m_codePage(codePage)
{}

CLmrxFile::CLmrxFile(CFile& other, int codePage) : CFile(other.m_hFile), m_codePage(codePage)
{
    m_path = other.GetFilePath();
}

CLmrxFile::CLmrxFile(LPCTSTR path, UINT openFlags, int codePage)
    : CFile(path, openFlags), m_codePage(codePage)
{
    m_path = CFile::GetFilePath();
}

CString CLmrxFile::GetFileName() const
{
    CString path = GetFilePath();
    return path.Mid(path.ReverseFind(u'/') + 1).Left(255);
}

CString CLmrxFile::GetFileTitle() const
{
    CString name = GetFileName();
    int dot = name.ReverseFind(u'.');
    return dot > 0 ? name.Left(dot) : name;
}

CString CLmrxFile::GetFilePath() const
{
    return m_path.IsEmpty() ? CFile::GetFilePath() : m_path;
}

void CLmrxFile::SetFilePath(LPCTSTR path)
{
    CFile::SetFilePath(path); // a null path raises the framework's invalid-argument exception
    m_path = path;
}

UINT CLmrxFile::ReadBytes(void* buffer, UINT byteCount)
{
    try
    {
        return CFile::Read(buffer, byteCount);
    }
    catch (...)
    {
        return 0;
    }
}

UINT CLmrxFile::Read(void* buffer, UINT byteCount)
{
    const UINT capacity = byteCount / 2;
    std::string bytes(capacity, '\0');
    const UINT got = CFile::Read(bytes.data(), capacity);
    bytes.resize(got);
    const std::u16string text = DecodeBytesKeepingInvalid(m_codePage, bytes);
    size_t count;
    copyOut(text, static_cast<char16_t*>(buffer), capacity, count);
    return static_cast<UINT>(count);
}

void CLmrxFile::Write(const void* text, UINT count)
{
    const std::string bytes =
        EncodeTextRestoringBytes(m_codePage, std::u16string_view(static_cast<const char16_t*>(text), count));
    CFile::Write(bytes.data(), static_cast<UINT>(bytes.size()));
}

bool CLmrxFile::ReadByteLine(char* buffer, UINT bufferSize, UINT* byteCount)
{
    if (!buffer || bufferSize <= 1)
        return false;
    const UINT got = ReadBytes(buffer, bufferSize - 1);
    if (byteCount)
        *byteCount = got;
    if (got == 0)
        return false;
    buffer[got] = 0;
    for (UINT i = 0; i < got; ++i)
    {
        if (buffer[i] != '\r' && buffer[i] != '\n')
            continue;
        UINT endLength = 1;
        if (i + 1 < got &&
            ((buffer[i] == '\r' && buffer[i + 1] == '\n') || (buffer[i] == '\n' && buffer[i + 1] == '\r')))
            endLength = 2;
        buffer[i] = 0;
        Seek(static_cast<LONGLONG>(i + endLength) - static_cast<LONGLONG>(got), current);
        return true;
    }
    return true;
}

bool CLmrxFile::ReadLineInto(char16_t* buffer, UINT capacity)
{
    char bytes[kLineBytes];
    if (!ReadByteLine(bytes, kLineBytes) || !buffer || capacity == 0)
        return false;
    const std::u16string text =
        DecodeBytesKeepingInvalid(m_codePage, std::string_view(bytes, std::strlen(bytes)));
    size_t count;
    copyOut(text, buffer, capacity - 1, count);
    buffer[count] = 0;
    return true;
}

UINT CLmrxFile::ReadChunk(char16_t* buffer, UINT capacity, bool* atEnd)
{
    char bytes[kLineBytes];
    const UINT got = ReadBytes(bytes, kLineBytes);
    if (atEnd)
        *atEnd = got < kLineBytes;
    const std::u16string text = DecodeBytesKeepingInvalid(m_codePage, std::string_view(bytes, got));
    size_t count;
    copyOut(text, buffer, capacity, count);
    return static_cast<UINT>(count);
}

void CLmrxFile::WriteBytes(const void* bytes, UINT byteCount)
{
    CFile::Write(bytes, byteCount);
}

void CLmrxFile::WriteString(const char* bytes)
{
    if (bytes)
        CFile::Write(bytes, static_cast<UINT>(std::strlen(bytes)));
}

void CLmrxFile::WriteText(const char16_t* text, int count, bool addLineEnd)
{
    if (!text || count <= 0)
    {
        if (addLineEnd)
            CFile::Write("\r\n", 2);
        return;
    }
    const std::string bytes =
        EncodeTextRestoringBytes(m_codePage, std::u16string_view(text, static_cast<size_t>(count)));
    if (bytes.empty())
        return;
    if (addLineEnd && (bytes.back() == '\r' || bytes.back() == '\n'))
        addLineEnd = false;
    std::string out;
    out.reserve(bytes.size() + bytes.size() / 32 + 2);
    size_t i = 0;
    size_t lastEnd = 0;
    while (i < bytes.size())
    {
        const char c = bytes[i];
        if (c != '\r' && c != '\n')
        {
            out += c;
            ++i;
            continue;
        }
        const bool pair =
            i + 1 < bytes.size() && bytes[i + 1] != c && (bytes[i + 1] == '\r' || bytes[i + 1] == '\n');
        out += "\r\n";
        i += pair ? 2 : 1;
        lastEnd = i;
    }
    if (lastEnd == bytes.size())
        addLineEnd = false;
    if (addLineEnd)
        out += "\r\n";
    CFile::Write(out.data(), static_cast<UINT>(out.size()));
}

void CLmrxFile::WriteLine(const char16_t* text)
{
    WriteText(text, text ? static_cast<int>(std::char_traits<char16_t>::length(text)) : 0, true);
}

bool CLmrxFile::ReadLine(CString& line)
{
    std::vector<char16_t> buffer(kLineBytes + 1);
    if (!ReadLineInto(buffer.data(), kLineBytes + 1))
    {
        line.Empty();
        return false;
    }
    line = CString(buffer.data());
    return true;
}

char16_t* CLmrxFile::GetLine(char16_t* buffer, UINT capacity)
{
    return ReadLineInto(buffer, capacity) ? buffer : nullptr;
}

ZVFile::ZVFile(int codePage) : CLmrxFile(codePage)
{}

ZVFile::ZVFile(CFile& other, int codePage) : CLmrxFile(other, codePage)
{}

ZVFile::ZVFile(LPCTSTR path, UINT openFlags, int codePage) : CLmrxFile(path, openFlags, codePage)
{}

UINT ZVFile::Read(void* buffer, UINT byteCount)
{
    if (m_state == kNotDetermined)
        DetermineEncoding(false);
    SkipBOM();
    return CLmrxFile::Read(buffer, byteCount);
}

UINT ZVFile::ReadLocalizedText(void* buffer, UINT byteCount)
{
    if (m_state == kNotDetermined)
        DetermineEncoding(true);
    SkipBOM();
    return CLmrxFile::Read(buffer, byteCount);
}

std::string ZVFile::ReadWholeFile()
{
    const ULONGLONG length = GetLength();
    std::string bytes(static_cast<size_t>(length), '\0');
    const UINT got = ReadHeadBytes(bytes.data(), static_cast<UINT>(length));
    bytes.resize(got);
    return bytes;
}

int ZVFile::ReadAllText(CString& text, bool uiLanguageFallback)
{
    SeekToBegin();
    const std::string bytes = ReadWholeFile();
    const BYTE* data = reinterpret_cast<const BYTE*>(bytes.data());
    const int cp = DetectEncoding(data, bytes.size(), uiLanguageFallback);
    int bomCp;
    const size_t bom = static_cast<size_t>(DetectBOMLength(data, bytes.size(), bomCp));
    text = zv::ToCString(DecodeBytesKeepingInvalid(cp, std::string_view(bytes).substr(bom)));
    return text.GetLength();
}

UINT ZVFile::PeekBytes(void* buffer, UINT byteCount)
{
    const ULONGLONG at = GetPosition();
    const UINT got = ReadBytes(buffer, byteCount);
    Seek(static_cast<LONGLONG>(at), begin);
    return got;
}

UINT ZVFile::ReadHeadBytes(void* buffer, UINT byteCount)
{
    const ULONGLONG at = GetPosition();
    SeekToBegin();
    const UINT got = ReadBytes(buffer, byteCount);
    Seek(static_cast<LONGLONG>(at), begin);
    return got;
}

int ZVFile::GetXmlDeclaration(char16_t* buffer, int capacity)
{
    if (!buffer || capacity <= 1)
        return 0;
    std::string head(static_cast<size_t>(capacity), '\0');
    const UINT got = ReadHeadBytes(head.data(), static_cast<UINT>(capacity - 1));
    return FindXmlDeclaration(reinterpret_cast<const BYTE*>(head.data()), got, buffer,
                              static_cast<size_t>(capacity));
}

bool ZVFile::GetXmlDeclaration(CString& declaration)
{
    char16_t buffer[256];
    int n = GetXmlDeclaration(buffer, 256);
    declaration = CString(buffer, n);
    return n > 0;
}

bool ZVFile::HasXmlDeclaration()
{
    char16_t buffer[256];
    return GetXmlDeclaration(buffer, 256) > 0;
}

bool ZVFile::DetectXmlEncoding()
{
    char16_t buffer[256];
    const int n = GetXmlDeclaration(buffer, 256);
    int cp = -1;
    if (n <= 0 ||
        std::u16string_view(buffer, static_cast<size_t>(n)).find(u"encoding") == std::u16string_view::npos ||
        !ParseCharsetName(buffer, n, cp))
        return false;
    SetEncoding(cp);
    return true;
}

bool ZVFile::DetectMetaCharset()
{
    const std::string bytes = ReadWholeFile();
    int cp = -1;
    if (!DetectWithByteDetectors(reinterpret_cast<const BYTE*>(bytes.data()), bytes.size(), cp,
                                 static_cast<int>(GetSystemCodePage()), true) ||
        cp == -1)
        return false;
    SetEncoding(cp);
    return true;
}

bool ZVFile::DetectContentEncoding()
{
    const std::string bytes = ReadWholeFile();
    int cp = -1;
    if (!GuessEncodingFromContent(reinterpret_cast<const BYTE*>(bytes.data()), bytes.size(), cp))
        return false;
    SetEncoding(cp);
    return true;
}

bool ZVFile::DetectBOMEncoding()
{
    BYTE head[10];
    int cp = -1;
    if (ReadHeadBytes(head, sizeof head) < sizeof head || !DetectBOM(head, sizeof head, cp))
        return false;
    SetEncoding(cp);
    return true;
}

bool ZVFile::HasBOM()
{
    BYTE head[10];
    int cp;
    return ReadHeadBytes(head, sizeof head) == sizeof head && DetectBOM(head, sizeof head, cp);
}

int ZVFile::DetectEncoding(const BYTE* bytes, size_t length, bool uiLanguageFallback)
{
    if (m_state != kNotDetermined)
        return m_codePage;
    m_state = kDetecting;
    int cp = -1;
    if (DetectDocumentEncoding(bytes, length, cp, uiLanguageFallback) && cp != -1)
        SetEncoding(cp);
    else
        SetEncoding(GetPolicyNewDocumentCodePage());
    m_state = kFixed;
    return m_codePage;
}

int ZVFile::DetermineEncoding(bool uiLanguageFallback)
{
    if (m_state != kNotDetermined)
        return m_codePage;
    const std::string bytes = ReadWholeFile();
    return DetectEncoding(reinterpret_cast<const BYTE*>(bytes.data()), bytes.size(), uiLanguageFallback);
}

void ZVFile::SetEncoding(int codePage)
{
    SetCodePage(codePage);
    m_state = kFixed;
}

void ZVFile::WriteBOM()
{
    m_state = kFixed;
    BYTE mark[4];
    const int n = GetBOMBytes(mark, sizeof mark, m_codePage);
    if (n > 0)
        CFile::Write(mark, static_cast<UINT>(n));
}

void ZVFile::SkipBOM()
{
    if (GetPosition() != 0)
        return;
    BYTE head[4];
    const UINT got = ReadBytes(head, sizeof head);
    int cp;
    Seek(DetectBOMLength(head, got, cp), begin);
}
