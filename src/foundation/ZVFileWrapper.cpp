#include "foundation/ZVFileWrapper.h"

#include "foundation/CodePageConversion.h"
#include "foundation/EncodingDetection.h"
#include "foundation/U16Bridge.h"

#include "mfc/CMemFile.h"

#include <algorithm>
#include <string>

ZVFileWrapper::Data::~Data()
{
    if (owned)
        delete file;
}

void ZVFileWrapper::Attach(CFile* file)
{
    auto data = std::make_shared<Data>();
    if (auto* z = dynamic_cast<ZVFile*>(file))
    {
        data->file = z;
        data->isZVFile = true;
    }
    else if (dynamic_cast<CMemFile*>(file))
        data->file = file;
    else if (file)
    {
        data->file = new ZVFile(*file, 65001);
        data->owned = true;
        data->isZVFile = true;
    }
    m_data = data;
}

bool ZVFileWrapper::isMemFile() const
{
    return m_data && !m_data->isZVFile && dynamic_cast<CMemFile*>(m_data->file) != nullptr;
}

UINT ZVFileWrapper::Read(void* buffer, UINT byteCount)
{
    ZVFile* z = zv();
    if (!z)
        return GetFile()->Read(buffer, byteCount);
    if (m_uiLanguageFallback)
        return z->ReadLocalizedText(buffer, byteCount);
    return z->Read(buffer, byteCount);
}

UINT ZVFileWrapper::ReadBytes(void* buffer, UINT byteCount)
{
    ZVFile* z = zv();
    return z ? z->ReadBytes(buffer, byteCount) : GetFile()->Read(buffer, byteCount);
}

void ZVFileWrapper::WriteBytes(const void* bytes, UINT byteCount)
{
    if (ZVFile* z = zv())
        z->WriteBytes(bytes, byteCount);
    else
        GetFile()->Write(bytes, byteCount);
}

int ZVFileWrapper::ReadAllText(CString& text)
{
    if (ZVFile* z = zv())
        return z->ReadAllText(text, false);
    text.Empty();
    CFile* file = GetFile();
    try
    {
        file->SeekToBegin();
        const ULONGLONG length = file->GetLength();
        std::string bytes(static_cast<size_t>(length), '\0');
        bytes.resize(file->Read(bytes.data(), static_cast<UINT>(length)));
        if (isMemFile())
        {
            std::u16string units(bytes.size() / 2, u'\0');
            std::copy_n(bytes.data(), units.size() * 2, reinterpret_cast<char*>(units.data()));
            units.resize(std::min(units.size(), units.find(u'\0')));
            text = zv::ToCString(units);
            return text.GetLength();
        }
        if (bytes.empty())
            return 0;
        const BYTE* data = reinterpret_cast<const BYTE*>(bytes.data());
        const int ansi = static_cast<int>(GetSystemCodePage());
        int cp = ansi;
        if (!DetectEncodingFromBytes(data, bytes.size(), cp, ansi, true))
            cp = ansi;
        int bomCp;
        const size_t bom = static_cast<size_t>(DetectBOMLength(data, bytes.size(), bomCp));
        text = zv::ToCString(DecodeBytesKeepingInvalid(cp, std::string_view(bytes).substr(bom)));
        return text.GetLength();
    }
    catch (CFileException* e)
    {
        e->Delete();
        text.Empty();
        return 0;
    }
}

UINT ZVFileWrapper::PeekBytes(void* buffer, UINT byteCount)
{
    if (ZVFile* z = zv())
        return z->PeekBytes(buffer, byteCount);
    const ULONGLONG at = GetPosition();
    const UINT got = GetFile()->Read(buffer, byteCount);
    Seek(static_cast<LONGLONG>(at), CFile::begin);
    return got;
}

UINT ZVFileWrapper::ReadHeadBytes(void* buffer, UINT byteCount)
{
    if (ZVFile* z = zv())
        return z->ReadHeadBytes(buffer, byteCount);
    const ULONGLONG at = GetPosition();
    Seek(0, CFile::begin);
    const UINT got = GetFile()->Read(buffer, byteCount);
    Seek(static_cast<LONGLONG>(at), CFile::begin);
    return got;
}

int ZVFileWrapper::GetXmlDeclaration(char16_t* buffer, int capacity)
{
    if (ZVFile* z = zv())
        return z->GetXmlDeclaration(buffer, capacity);
    if (!buffer || capacity <= 1)
        return 0;
    std::string head(static_cast<size_t>(capacity) * 2, '\0');
    if (isMemFile())
    {
        const UINT got = ReadHeadBytes(head.data(), static_cast<UINT>(head.size()));
        std::u16string units(got / 2, u'\0');
        std::copy_n(head.data(), units.size() * 2, reinterpret_cast<char*>(units.data()));
        return FindXmlDeclaration(units.data(), units.size(), buffer, static_cast<size_t>(capacity));
    }
    const UINT got = ReadHeadBytes(head.data(), static_cast<UINT>(capacity - 1));
    return FindXmlDeclaration(reinterpret_cast<const BYTE*>(head.data()), got, buffer,
                              static_cast<size_t>(capacity));
}

bool ZVFileWrapper::GetXmlDeclaration(CString& declaration)
{
    char16_t buffer[256];
    const int n = GetXmlDeclaration(buffer, 256);
    declaration = CString(buffer, n);
    return n > 0;
}

bool ZVFileWrapper::HasXmlDeclaration()
{
    if (ZVFile* z = zv())
        return z->HasXmlDeclaration();
    char16_t buffer[256];
    return GetXmlDeclaration(buffer, 256) > 0;
}

bool ZVFileWrapper::DetectXmlEncoding()
{
    ZVFile* z = zv();
    return z && z->DetectXmlEncoding();
}

bool ZVFileWrapper::DetectMetaCharset()
{
    ZVFile* z = zv();
    return z && z->DetectMetaCharset();
}

bool ZVFileWrapper::DetectContentEncoding()
{
    ZVFile* z = zv();
    return z && z->DetectContentEncoding();
}

bool ZVFileWrapper::DetectBOMEncoding()
{
    ZVFile* z = zv();
    return z && z->DetectBOMEncoding();
}

int ZVFileWrapper::DetermineEncoding()
{
    ZVFile* z = zv();
    return z ? z->DetermineEncoding(false) : 1200;
}

void ZVFileWrapper::SetEncoding(int codePage)
{
    if (ZVFile* z = zv())
        z->SetEncoding(codePage);
}

bool ZVFileWrapper::HasBOM()
{
    if (ZVFile* z = zv())
        return z->HasBOM();
    BYTE head[10];
    int cp;
    return ReadHeadBytes(head, sizeof head) == sizeof head && DetectBOM(head, sizeof head, cp);
}

void ZVFileWrapper::WriteBOM()
{
    if (ZVFile* z = zv())
        z->WriteBOM();
}

void ZVFileWrapper::SkipBOM()
{
    if (ZVFile* z = zv())
    {
        z->SkipBOM();
        return;
    }
    BYTE head[4];
    const ULONGLONG at = GetPosition();
    const UINT got = GetFile()->Read(head, sizeof head);
    int cp;
    Seek(static_cast<LONGLONG>(at) + DetectBOMLength(head, got, cp), CFile::begin);
}

int ReadTextFile(const CString& path, CString& text, int& codePage, bool& hasBOM)
{
    try
    {
        ZVFile file(path.GetString(), CFile::modeRead, 65001);
        CString read;
        const int n = file.ReadAllText(read, false);
        codePage = file.GetCodePage();
        hasBOM = file.HasBOM();
        file.Close();
        text = read;
        return n;
    }
    catch (CFileException* e)
    {
        e->Delete();
        text.Empty();
        return 0;
    }
}

int ReadTextFile(const CString& path, CString& text, int& codePage)
{
    bool bom;
    return ReadTextFile(path, text, codePage, bom);
}

int ReadTextFile(const CString& path, CString& text)
{
    int cp;
    bool bom;
    return ReadTextFile(path, text, cp, bom);
}
