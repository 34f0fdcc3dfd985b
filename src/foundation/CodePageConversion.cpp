#include "foundation/CodePageConversion.h"

#include "foundation/U16Bridge.h"
#include "win/CodePages.h"

#include <unicode/normalizer2.h>
#include <unicode/uclean.h>
#include <unicode/unistr.h>
#include <unicode/ustring.h>

#include <algorithm>
#include <cstring>
#include <string>

using ustr = std::u16string;

namespace
{
int g_gb18030CodePage = 0;
bool g_textServicesStarted = false;

constexpr int kSharedBufferSize = 2048;
char g_sharedBuffer[kSharedBufferSize];
bool g_sharedBufferBusy = false;

CodePageService& service()
{
    return CodePageService::instance();
}

UINT realCodePage(int codePage)
{
    return service().resolve(codePage == -1 ? 0u : static_cast<UINT>(codePage));
}

// The code page itself when it converts, else its family, else the ANSI code page.
UINT convertibleCodePage(UINT cp)
{
    if (service().isConvertible(cp, 1200))
        return cp;
    UINT family = service().familyCodePage(cp);
    if (family != 0 && service().isConvertible(family, 1200))
        return family;
    return service().ansiCodePage();
}

const icu::Normalizer2* normalizerFor(int form)
{
    UErrorCode status = U_ZERO_ERROR;
    const icu::Normalizer2* n = nullptr;
    switch (form)
    {
    case 2:
        n = icu::Normalizer2::getNFDInstance(status);
        break;
    case 3:
        n = icu::Normalizer2::getNFCInstance(status);
        break;
    case 4:
        n = icu::Normalizer2::getNFKDInstance(status);
        break;
    case 5:
        n = icu::Normalizer2::getNFKCInstance(status);
        break;
    default:
        return nullptr;
    }
    return U_SUCCESS(status) ? n : nullptr;
}

bool normalize(int form, const char16_t* text, int length, icu::UnicodeString& out)
{
    const icu::Normalizer2* n = normalizerFor(form);
    if (!n)
        return false;
    UErrorCode status = U_ZERO_ERROR;
    icu::UnicodeString src(false, text, length);
    out = n->normalize(src, status);
    return U_SUCCESS(status);
}
} // namespace

int MultiByteToWide(int codePage, const char* bytes, int byteCount, char16_t* dest, int capacity,
                    HRESULT* result)
{
    HRESULT hr = E_FAIL;
    if (!bytes || byteCount < 0)
        byteCount = bytes ? static_cast<int>(std::strlen(bytes)) : 0;
    UINT cp = convertibleCodePage(realCodePage(codePage));
    auto decoded = service().decode(cp, std::string_view(bytes ? bytes : "", static_cast<size_t>(byteCount)));
    if (decoded.status == CodePageService::Status::Ok ||
        decoded.status == CodePageService::Status::Substituted)
        hr = S_OK;
    int count = static_cast<int>(decoded.text.size());
    if (dest && capacity > 0)
    {
        count = std::min(count, capacity);
        std::copy_n(decoded.text.data(), count, dest);
        if (count < capacity)
            dest[count] = 0;
        // A NUL inside the text would end it for C-string callers; the first becomes a blank.
        for (int i = 0; i + 1 < count; ++i)
            if (dest[i] == 0)
            {
                dest[i] = u' ';
                break;
            }
    }
    if (result)
        *result = hr;
    return count;
}

int MultiByteToWide(int codePage, const char* bytes, int byteCount, char16_t* dest, int capacity)
{
    return MultiByteToWide(codePage, bytes, byteCount, dest, capacity, nullptr);
}

int MultiByteToCString(int codePage, const char* bytes, int byteCount, CString& out, HRESULT* result)
{
    if (bytes && byteCount < 0)
        byteCount = static_cast<int>(std::strlen(bytes));
    ustr buffer(static_cast<size_t>(std::max(byteCount, 0)) + 1, u'\0');
    int n =
        MultiByteToWide(codePage, bytes, byteCount, buffer.data(), static_cast<int>(buffer.size()), result);
    out = zv::ToCString(std::u16string_view(buffer.data(), static_cast<size_t>(n)));
    return n;
}

int MultiByteToCString(int codePage, const char* bytes, int byteCount, CString& out)
{
    return MultiByteToCString(codePage, bytes, byteCount, out, nullptr);
}

int WideToMultiByte(int codePage, const char16_t* text, int count, char* dest, int capacity, HRESULT* result,
                    unsigned flags)
{
    if (text && count < 0)
        count = static_cast<int>(std::char_traits<char16_t>::length(text));
    if (!text || count == 0)
    {
        if (dest && capacity > 0)
            dest[0] = 0;
        if (result)
            *result = S_OK;
        return 0;
    }
    HRESULT hr = E_FAIL;
    UINT cp = realCodePage(codePage);
    if (!service().isConvertible(1200, cp) && (flags & 1))
        cp = convertibleCodePage(cp);
    auto encoded = service().encode(cp, std::u16string_view(text, static_cast<size_t>(count)));
    if (encoded.status == CodePageService::Status::Ok)
        hr = S_OK;
    int n = static_cast<int>(encoded.bytes.size());
    if (dest && capacity > 0)
    {
        n = std::min(n, capacity);
        std::memcpy(dest, encoded.bytes.data(), static_cast<size_t>(n));
        if (n < capacity)
            dest[n] = 0;
    }
    if (result)
        *result = hr;
    return n;
}

int WideToMultiByte(int codePage, const char16_t* text, int count, char* dest, int capacity)
{
    return WideToMultiByte(codePage, text, count, dest, capacity, nullptr, 1);
}

int GetGB18030CodePage()
{
    return g_gb18030CodePage;
}

void SetGB18030CodePage(int codePage)
{
    g_gb18030CodePage = codePage;
}

int GetMultiByteBufferSize(int codePage, int unitCount)
{
    if (g_gb18030CodePage == 0)
        g_gb18030CodePage = static_cast<int>(service().codePageOfCharsetName(u"gb18030"));
    int factor = 2;
    if (codePage == 65001 || (g_gb18030CodePage != 0 && codePage == g_gb18030CodePage))
        factor = 4;
    else
        // Stateful encodings (ISO-2022) may need escape sequences around a character.
        factor = std::max<int>(factor, static_cast<int>(service().maxCharSize(realCodePage(codePage))));
    return std::max(unitCount * factor + 1, 32);
}

void CStringFromUTF8(const char* utf8, CString& out)
{
    if (!utf8)
    {
        out = CString();
        return;
    }
    icu::UnicodeString s = icu::UnicodeString::fromUTF8(utf8);
    out = CString(reinterpret_cast<const char16_t*>(s.getBuffer()), s.length());
}

UINT GetSystemCodePage()
{
    return service().ansiCodePage();
}

bool GetCharsetNameOfCodePage(CString& name, int codePage)
{
    ustr n = service().charsetName(realCodePage(codePage));
    if (n.empty())
        return false;
    if (n.size() > 255)
        n.resize(255);
    name = zv::ToCString(n);
    return true;
}

bool GetCharsetNameOfCodePage(char16_t* buffer, int length, int codePage)
{
    if (!buffer || length <= 0)
        return false;
    ustr n = service().charsetName(realCodePage(codePage));
    if (n.empty())
        return false;
    size_t count = std::min(n.size(), static_cast<size_t>(length - 1));
    std::copy_n(n.data(), count, buffer);
    buffer[count] = 0;
    return true;
}

int GetNormalizedLength(int form, const char16_t* text, int length)
{
    icu::UnicodeString out;
    if (!text || !normalize(form, text, length, out))
        return 0;
    return out.length();
}

int NormalizeText(int form, const char16_t* text, int length, char16_t* dest, int capacity)
{
    if (!text || length <= 0)
        return 0;
    icu::UnicodeString out;
    if (!normalize(form, text, length, out))
    {
        int n = std::min(length, capacity);
        if (dest && n > 0)
            std::copy_n(text, n, dest);
        return length;
    }
    int n = std::min(out.length(), capacity);
    if (dest && n > 0)
        std::copy_n(reinterpret_cast<const char16_t*>(out.getBuffer()), n, dest);
    return out.length();
}

int NormalizeCString(int form, CString& text)
{
    icu::UnicodeString out;
    if (text.IsEmpty() || !normalize(form, text.GetString(), text.GetLength(), out))
        return text.GetLength();
    text = CString(reinterpret_cast<const char16_t*>(out.getBuffer()), out.length());
    return out.length();
}

void StartTextServices()
{
    if (g_textServicesStarted)
        return;
    UErrorCode status = U_ZERO_ERROR;
    u_init(&status);
    (void)service();
    g_textServicesStarted = true;
}

void StopTextServices()
{
    g_textServicesStarted = false;
}

TempMBConvertionString::TempMBConvertionString(int codePage, const char16_t* text, int count)
{
    Convert(codePage, text, count);
}

TempMBConvertionString::~TempMBConvertionString()
{
    Release();
}

void TempMBConvertionString::Release()
{
    if (m_shared)
        g_sharedBufferBusy = false;
    else
        delete[] m_buffer;
    m_buffer = nullptr;
    m_capacity = 0;
    m_shared = false;
}

void TempMBConvertionString::Reserve(int length)
{
    if (m_buffer && length < m_capacity)
        return;
    Release();
    if (g_sharedBufferBusy || length >= kSharedBufferSize)
    {
        m_buffer = new char[static_cast<size_t>(length) + 1];
        m_capacity = length + 1;
    }
    else
    {
        m_buffer = g_sharedBuffer;
        m_capacity = kSharedBufferSize;
        m_shared = true;
        g_sharedBufferBusy = true;
    }
}

int TempMBConvertionString::Convert(int codePage, const char16_t* text, int count)
{
    if (text && count < 0)
        count = static_cast<int>(std::char_traits<char16_t>::length(text));
    if (!text)
        count = 0;
    Reserve(GetMultiByteBufferSize(codePage, count));
    m_length = WideToMultiByte(codePage, text, count, m_buffer, m_capacity);
    return m_length;
}

MBAPIString::MBAPIString(const char16_t* text, int count)
{
    Convert(-1, text, count);
}

const char* MBAPIString::SetText(const char16_t* text, int count)
{
    Convert(-1, text, count);
    return m_buffer;
}

namespace
{
bool isEscapedByte(char16_t c)
{
    return c >= 0xDC00 && c <= 0xDCFF;
}

// Lengths of the valid UTF-8 sequence at `i`, 0 when the byte does not start one.
size_t validUtf8Length(std::string_view b, size_t i)
{
    const auto at = [&](size_t k) { return static_cast<unsigned char>(b[k]); };
    const unsigned char c = at(i);
    if (c < 0x80)
        return 1;
    size_t n = c >= 0xC2 && c <= 0xDF ? 2 : c >= 0xE0 && c <= 0xEF ? 3 : c >= 0xF0 && c <= 0xF4 ? 4 : 0;
    if (n == 0 || i + n > b.size())
        return 0;
    for (size_t k = 1; k < n; ++k)
        if ((at(i + k) & 0xC0) != 0x80)
            return 0;
    const unsigned c1 = at(i + 1);
    if ((c == 0xE0 && c1 < 0xA0) || (c == 0xED && c1 > 0x9F) || (c == 0xF0 && c1 < 0x90) ||
        (c == 0xF4 && c1 > 0x8F))
        return 0;
    return n;
}
} // namespace

std::u16string DecodeBytesKeepingInvalid(int codePage, std::string_view bytes)
{
    const UINT cp = convertibleCodePage(realCodePage(codePage));
    std::u16string out;
    if (cp == 65001)
    {
        size_t i = 0;
        while (i < bytes.size())
        {
            size_t start = i;
            size_t n;
            while (i < bytes.size() && (n = validUtf8Length(bytes, i)) > 0)
                i += n;
            if (i > start)
                out += service().decode(cp, bytes.substr(start, i - start)).text;
            if (i < bytes.size())
                out += static_cast<char16_t>(0xDC00 + static_cast<unsigned char>(bytes[i++]));
        }
        return out;
    }
    auto whole = service().decode(cp, bytes);
    if (whole.invalidOffsets.empty())
        return whole.text;
    // Decode the stretches between invalid bytes one by one, keeping each invalid byte.
    size_t start = 0;
    for (size_t offset : whole.invalidOffsets)
    {
        if (offset < start || offset >= bytes.size())
            continue;
        if (offset > start)
            out += service().decode(cp, bytes.substr(start, offset - start)).text;
        out += static_cast<char16_t>(0xDC00 + static_cast<unsigned char>(bytes[offset]));
        start = offset + 1;
    }
    if (start < bytes.size())
        out += DecodeBytesKeepingInvalid(codePage, bytes.substr(start));
    return out;
}

std::string EncodeTextRestoringBytes(int codePage, std::u16string_view text)
{
    std::string out;
    size_t start = 0;
    auto flush = [&](size_t end) {
        if (end > start)
        {
            const int count = static_cast<int>(end - start);
            std::string buffer(static_cast<size_t>(GetMultiByteBufferSize(codePage, count)) + 1, '\0');
            int n = WideToMultiByte(codePage, text.data() + start, count, buffer.data(),
                                    static_cast<int>(buffer.size()), nullptr, 1);
            out.append(buffer.data(), static_cast<size_t>(n));
        }
    };
    for (size_t i = 0; i < text.size(); ++i)
    {
        const bool afterHigh = i > 0 && text[i - 1] >= 0xD800 && text[i - 1] <= 0xDBFF;
        if (isEscapedByte(text[i]) && !afterHigh)
        {
            flush(i);
            out += static_cast<char>(text[i] & 0xFF);
            start = i + 1;
        }
    }
    flush(text.size());
    return out;
}
