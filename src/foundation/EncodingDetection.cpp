#include "foundation/EncodingDetection.h"

#include "foundation/CodePageConversion.h"
#include "foundation/U16Bridge.h"
#include "win/CodePages.h"

#include <unicode/ucsdet.h>

#include <algorithm>
#include <cstring>
#include <string>

using ustr = std::u16string;

namespace
{
EncodingPolicyServices& policy()
{
    static EncodingPolicyServices s;
    return s;
}

struct BOM
{
    int codePage;
    BYTE bytes[4];
    size_t length;
};
// FF FE 00 00 is tried before FF FE, so a UTF-32 mark is not taken for UTF-16 and a NUL.
constexpr BOM kBOMs[] = {
    {65001, {0xEF, 0xBB, 0xBF, 0}, 3},    {12000, {0xFF, 0xFE, 0x00, 0x00}, 4},
    {12001, {0x00, 0x00, 0xFE, 0xFF}, 4}, {1200, {0xFF, 0xFE, 0, 0}, 2},
    {1201, {0xFE, 0xFF, 0, 0}, 2},
};

bool isSpace(char16_t c)
{
    return c == u' ' || c == u'\t' || c == u'\r' || c == u'\n';
}

template <typename Src, typename Dst>
int extractDeclaration(const Src* src, size_t length, Dst* dest, size_t capacity)
{
    if (!src)
        return 0;
    size_t i = 0;
    while (i < length && isSpace(static_cast<char16_t>(src[i])))
        ++i;
    if (i >= length || src[i] != '<')
        return 0;
    const char* xml = "?xml";
    if (length - i < 5)
        return 0;
    for (int k = 0; k < 4; ++k)
        if (src[i + 1 + k] != static_cast<Src>(xml[k]))
            return 0;
    size_t start = i;
    for (size_t j = start + 5; j + 1 < length; ++j)
    {
        if (src[j] == '?' && src[j + 1] == '>')
        {
            size_t n = j + 2 - start;
            if (!dest || capacity == 0)
                return 0;
            n = std::min(n, capacity - 1);
            for (size_t k = 0; k < n; ++k)
                dest[k] = static_cast<Dst>(src[start + k]);
            dest[n] = 0;
            return static_cast<int>(n);
        }
    }
    return 0;
}

bool lowerEquals(char16_t c, char lower)
{
    return zv::AsciiLower(c) == static_cast<char16_t>(lower);
}
} // namespace

void SetEncodingPolicyServices(EncodingPolicyServices services)
{
    policy() = std::move(services);
}

int GetPolicyNewDocumentCodePage()
{
    return policy().newDocumentCodePage ? policy().newDocumentCodePage() : 65001;
}

bool DetectBOM(const BYTE* bytes, size_t length, int& codePage)
{
    return DetectBOMLength(bytes, length, codePage) > 0;
}

int GetBOMLength(const BYTE* bytes, size_t length)
{
    int cp;
    return DetectBOMLength(bytes, length, cp);
}

int DetectBOMLength(const BYTE* bytes, size_t length, int& codePage)
{
    if (!bytes)
        return 0;
    for (const BOM& bom : kBOMs)
        if (length >= bom.length && std::memcmp(bytes, bom.bytes, bom.length) == 0)
        {
            codePage = bom.codePage;
            return static_cast<int>(bom.length);
        }
    return 0;
}

int GetBOMBytes(BYTE* buffer, size_t bufferSize, int codePage)
{
    for (const BOM& bom : kBOMs)
        if (bom.codePage == codePage)
        {
            if (!buffer || bufferSize < bom.length)
                return 0;
            std::memcpy(buffer, bom.bytes, bom.length);
            return static_cast<int>(bom.length);
        }
    return 0;
}

bool ParseCharsetName(const char16_t* text, int length, int& codePage)
{
    if (!text || length <= 0)
        return false;
    ustr s = zv::AsciiLowerCopy(std::u16string_view(text, static_cast<size_t>(length)));
    size_t cut = ustr::npos;
    size_t at = s.find(u"charset");
    if (at != ustr::npos)
    {
        s.erase(0, at);
        cut = s.find(u'=');
    }
    else
    {
        at = s.find(u"encoding");
        if (at != ustr::npos)
            s.erase(0, at);
        size_t eq = s.find(u'=');
        if (eq != ustr::npos)
            s.erase(0, eq + 1);
        cut = s.find_first_of(u"\"'");
    }
    if (cut != ustr::npos)
        s.erase(0, cut + 1);
    size_t quote = s.find_first_of(u"\"'");
    if (quote != ustr::npos)
        s.erase(quote);
    if (s.empty())
        return false;
    if (s == u"iso-8859-1")
        codePage = 1252;
    else if (s == u"shift_jis" || s == u"iso-x-sjis")
        codePage = 932;
    else if (s == u"unicodefffe")
        codePage = 1201;
    else
    {
        UINT cp = CodePageService::instance().codePageOfCharsetName(s);
        if (cp == 0)
            return false;
        codePage = static_cast<int>(cp);
        if (s == u"gb18030" && GetGB18030CodePage() == 0)
            SetGB18030CodePage(codePage);
    }
    return true;
}

bool DetectCSSCharset(const BYTE* bytes, size_t length, int& codePage)
{
    if (!bytes)
        return false;
    size_t i = 0;
    while (i < length && isSpace(bytes[i]))
        ++i;
    if (length - i < 9 || std::memcmp(bytes + i, "@charset", 8) != 0)
        return false;
    i += 8;
    size_t n = std::min<size_t>(63, length - i);
    ustr wide(bytes + i, bytes + i + n);
    return ParseCharsetName(wide.data(), static_cast<int>(wide.size()), codePage);
}

int ExtractXmlDeclaration(const BYTE* source, size_t length, BYTE* dest, size_t capacity)
{
    return extractDeclaration(source, length, dest, capacity);
}

int ExtractXmlDeclaration(const BYTE* source, size_t length, char16_t* dest, size_t capacity)
{
    return extractDeclaration(source, length, dest, capacity);
}

int ExtractXmlDeclaration(const char16_t* source, size_t length, char16_t* dest, size_t capacity)
{
    return extractDeclaration(source, length, dest, capacity);
}

int FindXmlDeclaration(const BYTE* source, size_t length, BYTE* dest, size_t capacity)
{
    size_t bom = static_cast<size_t>(GetBOMLength(source, length));
    return source ? ExtractXmlDeclaration(source + bom, length - bom, dest, capacity) : 0;
}

int FindXmlDeclaration(const BYTE* source, size_t length, char16_t* dest, size_t capacity)
{
    size_t bom = static_cast<size_t>(GetBOMLength(source, length));
    return source ? ExtractXmlDeclaration(source + bom, length - bom, dest, capacity) : 0;
}

int FindXmlDeclaration(const char16_t* source, size_t length, char16_t* dest, size_t capacity)
{
    return ExtractXmlDeclaration(source, length, dest, capacity);
}

bool DetectXmlDeclEncoding(const BYTE* bytes, size_t length, int& codePage)
{
    char16_t decl[512];
    int n = FindXmlDeclaration(bytes, length, decl, 512);
    if (n <= 0)
        return false;
    std::u16string_view d(decl, static_cast<size_t>(n));
    size_t enc = d.find(u"encoding");
    if (enc == std::u16string_view::npos)
        return false;
    return ParseCharsetName(decl, n, codePage);
}

bool UTF8Detector::Feed(BYTE b)
{
    switch (m_state)
    {
    case 0:
        if (b <= 0x7F)
        {
            if (m_result != 65001 && b < 0x20 && b != 0x09 && b != 0x0A && b != 0x0D)
                m_result = 65001;
        }
        else if (b >= 0xC0 && b <= 0xDF)
            m_result = 65001, m_state = 1;
        else if (b >= 0xE0 && b <= 0xEF)
            m_result = 65001, m_state = 2;
        else
            m_result = -1, m_state = 4;
        break;
    case 1:
    case 3:
        if (b >= 0x80 && b <= 0xBF)
            m_state = 0;
        else
            m_result = -1, m_state = 4;
        break;
    case 2:
        if (b >= 0x80 && b <= 0xBF)
            m_state = 3;
        else
            m_result = -1, m_state = 4;
        break;
    default:
        break;
    }
    return true;
}

bool JapaneseDetector::Feed(BYTE b)
{
    auto done = [this](int cp) {
        m_result = cp;
        m_state = 5;
    };
    switch (m_state)
    {
    case 0:
        if (b == 0x1B)
            done(50220);
        else if ((b >= 0x81 && b <= 0x8D) || (b >= 0x8F && b <= 0x9F))
            done(932);
        else if (b == 0x8E)
            m_state = 1;
        else if (b >= 0xA1 && b <= 0xDF)
            m_state = 4;
        else if (b >= 0xE0 && b <= 0xEF)
            m_state = 2;
        else if (b >= 0xF0 && b <= 0xFE)
            done(51932);
        break;
    case 1:
        if ((b >= 0x40 && b <= 0x7E) || (b >= 0x80 && b <= 0xA0) || (b >= 0xE0 && b <= 0xFC))
            done(932);
        break;
    case 2:
        if ((b >= 0x40 && b <= 0x7E) || (b >= 0x80 && b <= 0xA0))
            done(932);
        else if (b >= 0xFD && b <= 0xFE)
            done(51932);
        break;
    case 4:
        if (b >= 0xF0 && b <= 0xFE)
        {
            done(51932);
            break;
        }
        if (!(b >= 0xE0 && b <= 0xEF))
            break;
        m_state = 3;
        [[fallthrough]];
    case 3:
        if (b >= 0x81 && b <= 0x9F && b != 0x8E)
            done(932);
        else if (b >= 0xFD && b <= 0xFE)
            done(51932);
        break;
    default:
        break;
    }
    return true;
}

bool MetaTagDetector::Feed(BYTE b)
{
    const char16_t c = static_cast<char16_t>(b);
    // States 3, 4, 6, 8 walk a literal; m_literal points at its next letter.
    auto expect = [this](int state, const char* literal) {
        m_state = state;
        m_literal = literal;
    };
    switch (m_state)
    {
    case 0:
        if (c == u'<')
            m_state = 1;
        break;
    case 1:
        if (c == u'/')
            m_state = 2;
        else if (lowerEquals(c, 'm'))
            expect(3, "eta");
        else if (c == u'!')
            expect(8, "--");
        else
            m_state = 0;
        break;
    case 2:
        if (lowerEquals(c, 'h'))
            expect(4, "ead>");
        else
            m_state = 0;
        break;
    case 3:
    case 4:
    case 6:
    case 8:
        if (*m_literal)
        {
            if (lowerEquals(c, *m_literal))
                ++m_literal;
            else
                m_state = m_state == 6 ? 5 : 0;
            break;
        }
        if (m_state == 3)
            m_state = 5;
        else if (m_state == 4)
            m_state = 9;
        else if (m_state == 8)
            m_state = 0;
        else if (c == u'=')
        {
            m_state = 7;
            m_valueLength = 0;
        }
        else
            m_state = 5;
        break;
    case 5:
        if (lowerEquals(c, 'c'))
            expect(6, "harset");
        else if (c == u'>')
            m_state = 0;
        break;
    case 7:
        if ((c == u'"' || c == u'\'') && m_valueLength == 0)
            break;
        if (!isSpace(c) && c != u'"' && c != u'\'' && c != u';' && c != u'>' && m_valueLength < 512)
        {
            m_value[m_valueLength++] = c;
            break;
        }
        {
            int cp = -1;
            if (m_valueLength > 0 && ParseCharsetName(m_value, m_valueLength, cp) && cp != 1200 &&
                cp != 1201 && cp != 12000 && cp != 12001)
            {
                m_result = cp;
                return false;
            }
            m_state = 0;
        }
        break;
    default:
        break;
    }
    return true;
}

bool DetectWithByteDetectors(const BYTE* bytes, size_t length, int& codePage, int initialUTF8Result,
                             bool sniff)
{
    if (!bytes || length == 0)
        return false;
    MetaTagDetector meta;
    UTF8Detector utf8(initialUTF8Result);
    JapaneseDetector japanese;
    const bool runJapanese = sniff && policy().uiCharsetIsJapanese && policy().uiCharsetIsJapanese();
    for (size_t i = 0; i < length; ++i)
    {
        if (!meta.Feed(bytes[i]) || !utf8.Feed(bytes[i]))
            break;
        if (runJapanese && !japanese.Feed(bytes[i]))
            break;
    }
    for (int r : {meta.GetResult(), utf8.GetResult(), runJapanese ? japanese.GetResult() : -1})
        if (r != -1)
        {
            codePage = r;
            return true;
        }
    return false;
}

bool GuessEncodingFromContent(const BYTE* bytes, size_t length, int& codePage)
{
    if (!bytes || length == 0)
        return false;
    UErrorCode status = U_ZERO_ERROR;
    UCharsetDetector* detector = ucsdet_open(&status);
    if (U_FAILURE(status))
        return false;
    bool found = false;
    ucsdet_setText(detector, reinterpret_cast<const char*>(bytes),
                   static_cast<int32_t>(std::min<size_t>(length, INT32_MAX)), &status);
    const UCharsetMatch* match = ucsdet_detect(detector, &status);
    if (U_SUCCESS(status) && match)
    {
        const char* name = ucsdet_getName(match, &status);
        if (U_SUCCESS(status) && name)
        {
            // Through the charset-name rules, so that ISO-8859-1 reads as Windows-1252 as elsewhere.
            std::u16string n = zv::Widen(name);
            found = ParseCharsetName(n.data(), static_cast<int>(n.size()), codePage);
        }
    }
    ucsdet_close(detector);
    return found;
}

bool DetectEncodingFromBytes(const BYTE* bytes, size_t length, int& codePage, int initialUTF8Result,
                             bool sniff)
{
    if (!bytes)
        return false;
    if (DetectBOM(bytes, length, codePage) || DetectXmlDeclEncoding(bytes, length, codePage) ||
        DetectCSSCharset(bytes, length, codePage) ||
        DetectWithByteDetectors(bytes, length, codePage, initialUTF8Result, sniff))
        return true;
    if (!sniff)
        return false;
    if (GuessEncodingFromContent(bytes, length, codePage))
        return true;
    BYTE decl[8];
    if (FindXmlDeclaration(bytes, length, decl, sizeof decl) > 0)
    {
        codePage = 65001;
        return true;
    }
    return false;
}

bool DetectDocumentEncoding(const BYTE* bytes, size_t length, int& codePage, bool uiLanguageFallback)
{
    const int ansi = static_cast<int>(GetSystemCodePage());
    const int newDoc = policy().newDocumentCodePage ? policy().newDocumentCodePage() : 65001;
    const int fallback =
        newDoc == 65001 ? (policy().defaultCodePage ? policy().defaultCodePage() : ansi) : newDoc;
    const bool useDefault = policy().useDefaultEncodingForUndeclaredFiles
                                ? policy().useDefaultEncodingForUndeclaredFiles()
                                : true;
    const bool sniff = !uiLanguageFallback && !useDefault;
    if (DetectEncodingFromBytes(bytes, length, codePage, newDoc, sniff))
        return true;
    if (uiLanguageFallback)
    {
        codePage = policy().uiLanguageCodePage ? policy().uiLanguageCodePage() : ansi;
        return true;
    }
    if (sniff)
        return false;
    codePage = fallback;
    return true;
}
