#include "win/CodePages.h"

#include "win/WinError.h"

#include <unicode/ucnv.h>
#include <unicode/ucnv_cb.h>
#include <unicode/ucnv_err.h>
#include <unicode/ucsdet.h>

#include <algorithm>
#include <array>
#include <atomic>
#include <cstring>
#include <mutex>
#include <unordered_map>

namespace
{
constexpr CodePageInfo kCodePages[] = {
#include "win/CodePageTable.inc"
};

// Names that no row and no ICU alias resolve to the code page a web page means by them.
struct CharsetAlias
{
    const char* name;
    UINT codePage;
};
constexpr CharsetAlias kCharsetAliases[] = {
    {"unicode", 1200},    {"utf-16le", 1200},   {"unicodefffe", 1201}, {"utf8", 65001},
    {"gbk", 936},         {"cp936", 936},       {"x-gbk", 936},        {"gb_2312-80", 936},
    {"csgb2312", 936},    {"x-sjis", 932},      {"sjis", 932},         {"ms_kanji", 932},
    {"windows-31j", 932}, {"cp932", 932},       {"ks_c_5601", 949},    {"korean", 949},
    {"cp949", 949},       {"big5-hkscs", 950},  {"x-x-big5", 950},     {"cp950", 950},
    {"latin1", 28591},    {"ascii", 20127},     {"us-ascii", 20127},   {"x-mac-roman", 10000},
    {"tis-620", 874},     {"iso-8859-11", 874}, {"visual", 28598},     {"logical", 38598},
};

constexpr UINT kDefaultAnsiCodePage = 1252;
constexpr UINT kOemCodePage = 437;

bool isUtf16CodePage(UINT cp)
{
    return cp == 1200 || cp == 1201;
}

bool isUnicodeCodePage(UINT cp)
{
    return cp == 1200 || cp == 1201 || cp == 12000 || cp == 12001 || cp == 65000 || cp == 65001;
}

char16_t asciiLower(char16_t c)
{
    return (c >= u'A' && c <= u'Z') ? static_cast<char16_t>(c + 32) : c;
}

// Names handed to ICU come from web pages; keep them to the characters charset names use so
// that nothing else (paths, package syntax) ever reaches the converter lookup.
bool toCharsetKey(std::u16string_view name, std::string& key)
{
    key.clear();
    if (name.empty() || name.size() > 64)
        return false;
    for (char16_t c : name)
    {
        c = asciiLower(c);
        const bool ok = (c >= u'a' && c <= u'z') || (c >= u'0' && c <= u'9') || c == u'-' || c == u'_' ||
                        c == u'.' || c == u':' || c == u'+';
        if (!ok)
            return false;
        key.push_back(static_cast<char>(c));
    }
    return true;
}

struct ConverterCloser
{
    void operator()(UConverter* c) const { ucnv_close(c); }
};
using ConverterPtr = std::unique_ptr<UConverter, ConverterCloser>;

ConverterPtr openConverter(const char* name)
{
    UErrorCode err = U_ZERO_ERROR;
    ConverterPtr converter(ucnv_open(name, &err));
    if (U_FAILURE(err))
        return nullptr;
    return converter;
}

struct DecodeContext
{
    const char* start;
    bool stop;
    std::vector<std::size_t>* offsets;
};

void decodeCallback(const void* context, UConverterToUnicodeArgs* args, const char* codeUnits, int32_t length,
                    UConverterCallbackReason reason, UErrorCode* err)
{
    if (reason > UCNV_IRREGULAR)
        return; // reset, close, clone
    auto* ctx = static_cast<const DecodeContext*>(context);
    const std::ptrdiff_t offset = (args->source - ctx->start) - length;
    ctx->offsets->push_back(offset < 0 ? 0 : static_cast<std::size_t>(offset));
    if (ctx->stop)
        return; // the error stays set and the conversion stops here
    *err = U_ZERO_ERROR;
    static const UChar replacement = 0xFFFD;
    ucnv_cbToUWriteUChars(args, &replacement, 1, 0, err);
}

struct EncodeContext
{
    const UChar* start;
    bool stopUnmappable;
    bool stopLoneSurrogate;
    std::vector<std::size_t>* indexes;
};

void encodeCallback(const void* context, UConverterFromUnicodeArgs* args, const UChar* codeUnits,
                    int32_t length, UChar32 codePoint, UConverterCallbackReason reason, UErrorCode* err)
{
    if (reason > UCNV_IRREGULAR)
        return;
    auto* ctx = static_cast<const EncodeContext*>(context);
    const bool loneSurrogate = reason != UCNV_UNASSIGNED;
    const std::ptrdiff_t index = (args->source - ctx->start) - length;
    ctx->indexes->push_back(index < 0 ? 0 : static_cast<std::size_t>(index));
    if (loneSurrogate ? ctx->stopLoneSurrogate : ctx->stopUnmappable)
        return;
    *err = U_ZERO_ERROR;
    ucnv_cbFromUWriteSub(args, 0, err);
}

// UTF-16 in either byte order is copied unit for unit so that nothing (not even an unpaired
// surrogate) is lost on a round trip; only an odd trailing byte is invalid.
CodePageService::DecodeResult decodeUtf16(UINT cp, std::string_view bytes, bool stop)
{
    CodePageService::DecodeResult result;
    result.status = CodePageService::Status::Ok;
    const bool bigEndian = cp == 1201;
    const std::size_t units = bytes.size() / 2;
    result.text.resize(units);
    for (std::size_t i = 0; i < units; ++i)
    {
        const auto lo = static_cast<unsigned char>(bytes[2 * i + (bigEndian ? 1 : 0)]);
        const auto hi = static_cast<unsigned char>(bytes[2 * i + (bigEndian ? 0 : 1)]);
        result.text[i] = static_cast<char16_t>(lo | (hi << 8));
    }
    if (bytes.size() % 2)
    {
        result.invalidOffsets.push_back(bytes.size() - 1);
        if (stop)
            result.status = CodePageService::Status::Stopped;
        else
        {
            result.text.push_back(u'\xFFFD');
            result.status = CodePageService::Status::Substituted;
        }
    }
    return result;
}

CodePageService::EncodeResult encodeUtf16(UINT cp, std::u16string_view text)
{
    CodePageService::EncodeResult result;
    result.status = CodePageService::Status::Ok;
    const bool bigEndian = cp == 1201;
    result.bytes.resize(text.size() * 2);
    for (std::size_t i = 0; i < text.size(); ++i)
    {
        const char lo = static_cast<char>(text[i] & 0xFF);
        const char hi = static_cast<char>(text[i] >> 8);
        result.bytes[2 * i] = bigEndian ? hi : lo;
        result.bytes[2 * i + 1] = bigEndian ? lo : hi;
    }
    return result;
}
} // namespace

struct CodePageService::Impl
{
    std::atomic<UINT> ansiCodePage{kDefaultAnsiCodePage};
    // ICU's canonical converter name of each row, for alias lookups.
    std::vector<std::string> canonicalNames;
    std::unordered_map<UINT, const CodePageInfo*> byNumber;
    mutable std::mutex leadBytesMutex;
    mutable std::unordered_map<UINT, std::array<BYTE, MAX_LEADBYTES>> leadBytes;
};

CodePageService& CodePageService::instance()
{
    static CodePageService service;
    return service;
}

CodePageService::CodePageService() : m_impl(std::make_unique<Impl>())
{
    for (const CodePageInfo& row : kCodePages)
    {
        m_impl->byNumber.emplace(row.codePage, &row);
        ConverterPtr converter = openConverter(row.converterName);
        UErrorCode err = U_ZERO_ERROR;
        const char* canonical = converter ? ucnv_getName(converter.get(), &err) : nullptr;
        m_impl->canonicalNames.emplace_back(canonical && U_SUCCESS(err) ? canonical : "");
    }
}

CodePageService::~CodePageService() = default;

UINT CodePageService::resolve(UINT codePage) const
{
    switch (codePage)
    {
    case CP_ACP:
    case CP_THREAD_ACP:
        return ansiCodePage();
    case CP_OEMCP:
        return kOemCodePage;
    case CP_MACCP:
        return 10000;
    default:
        return codePage;
    }
}

UINT CodePageService::ansiCodePage() const
{
    return m_impl->ansiCodePage.load();
}

void CodePageService::setAnsiCodePage(UINT codePage)
{
    if (isKnown(codePage) && !isUnicodeCodePage(codePage))
        m_impl->ansiCodePage.store(codePage);
}

const CodePageInfo* CodePageService::info(UINT codePage) const
{
    auto it = m_impl->byNumber.find(resolve(codePage));
    return it == m_impl->byNumber.end() ? nullptr : it->second;
}

bool CodePageService::isConvertible(UINT fromCodePage, UINT toCodePage) const
{
    return isKnown(fromCodePage) && isKnown(toCodePage);
}

UINT CodePageService::familyCodePage(UINT codePage) const
{
    const CodePageInfo* row = info(codePage);
    return row ? row->familyCodePage : 0;
}

std::u16string CodePageService::charsetName(UINT codePage) const
{
    const CodePageInfo* row = info(codePage);
    if (!row)
        return {};
    std::u16string name;
    for (const char* p = row->webCharsetName; *p; ++p)
        name.push_back(static_cast<char16_t>(*p));
    return name;
}

UINT CodePageService::codePageOfCharsetName(std::u16string_view name) const
{
    std::string key;
    if (!toCharsetKey(name, key))
        return 0;
    for (const CodePageInfo& row : kCodePages)
        if (key == row.webCharsetName)
            return row.codePage;
    for (const CharsetAlias& alias : kCharsetAliases)
        if (key == alias.name)
            return alias.codePage;
    if (key.rfind("windows-", 0) == 0 || key.rfind("cp", 0) == 0)
    {
        // "windows-1252", "cp1252": the number is the code page when the table has it.
        const std::string digits = key.substr(key[0] == 'w' ? 8 : 2);
        if (!digits.empty() && digits.size() <= 5 &&
            std::all_of(digits.begin(), digits.end(), [](char c) { return c >= '0' && c <= '9'; }))
        {
            const UINT number = static_cast<UINT>(std::stoul(digits));
            if (number > CP_THREAD_ACP && isKnown(number))
                return number;
        }
    }
    ConverterPtr converter = openConverter(key.c_str());
    if (!converter)
        return 0;
    UErrorCode err = U_ZERO_ERROR;
    const char* icuName = ucnv_getName(converter.get(), &err);
    const std::string canonical = icuName && U_SUCCESS(err) ? icuName : "";
    for (std::size_t i = 0; i < std::size(kCodePages); ++i)
        if (!canonical.empty() && m_impl->canonicalNames[i] == canonical)
            return kCodePages[i].codePage;
    return 0;
}

std::vector<UINT> CodePageService::codePages() const
{
    std::vector<UINT> numbers;
    for (const CodePageInfo& row : kCodePages)
        numbers.push_back(row.codePage);
    return numbers;
}

std::vector<CodePageService::DetectedCodePage>
CodePageService::detectCodePages(std::string_view bytes, std::size_t maxCandidates) const
{
    std::vector<DetectedCodePage> found;
    if (bytes.empty() || maxCandidates == 0 || bytes.size() > static_cast<std::size_t>(INT32_MAX))
        return found;
    UErrorCode err = U_ZERO_ERROR;
    std::unique_ptr<UCharsetDetector, void (*)(UCharsetDetector*)> detector(ucsdet_open(&err), ucsdet_close);
    if (U_FAILURE(err))
        return found;
    ucsdet_setText(detector.get(), bytes.data(), static_cast<int32_t>(bytes.size()), &err);
    int32_t count = 0;
    const UCharsetMatch** matches = ucsdet_detectAll(detector.get(), &count, &err);
    if (U_FAILURE(err))
        return found;
    for (int32_t i = 0; i < count && found.size() < maxCandidates; ++i)
    {
        const char* name = ucsdet_getName(matches[i], &err);
        const int32_t confidence = ucsdet_getConfidence(matches[i], &err);
        if (U_FAILURE(err) || !name)
            break;
        std::u16string wide(name, name + std::strlen(name));
        const UINT cp = codePageOfCharsetName(wide);
        const bool seen = std::any_of(found.begin(), found.end(),
                                      [cp](const DetectedCodePage& d) { return d.codePage == cp; });
        if (cp != 0 && !seen)
            found.push_back(DetectedCodePage{cp, confidence, 100});
    }
    return found;
}

UINT CodePageService::maxCharSize(UINT codePage) const
{
    const CodePageInfo* row = info(codePage);
    if (!row)
        return 0;
    switch (row->codePage)
    {
    case 1200:
    case 1201:
        return 2;
    case 12000:
    case 12001:
    case 65001:
    case 54936:
        return 4;
    case 65000:
        return 5;
    default:
        break;
    }
    ConverterPtr converter = openConverter(row->converterName);
    // Stateful code pages (ISO-2022, HZ) count their shift sequences here, so a buffer sized with
    // this factor always holds the result.
    return converter ? static_cast<UINT>(ucnv_getMaxCharSize(converter.get())) : 0;
}

CodePageService::DecodeResult CodePageService::decode(UINT codePage, std::string_view bytes,
                                                      const DecodeOptions& options) const
{
    DecodeResult result;
    const CodePageInfo* row = info(codePage);
    if (!row)
        return result;
    if (isUtf16CodePage(row->codePage))
        return decodeUtf16(row->codePage, bytes, options.stopOnInvalid);

    ConverterPtr converter = openConverter(row->converterName);
    if (!converter)
    {
        result.status = Status::Failed;
        return result;
    }
    DecodeContext ctx{bytes.data(), options.stopOnInvalid, &result.invalidOffsets};
    UErrorCode err = U_ZERO_ERROR;
    ucnv_setToUCallBack(converter.get(), decodeCallback, &ctx, nullptr, nullptr, &err);

    const char* source = bytes.data();
    const char* const sourceEnd = source + bytes.size();
    std::size_t written = 0;
    result.text.resize(bytes.size() + 8);
    for (;;)
    {
        UChar* const base = reinterpret_cast<UChar*>(result.text.data());
        UChar* target = base + written;
        err = U_ZERO_ERROR;
        ucnv_toUnicode(converter.get(), &target, base + result.text.size(), &source, sourceEnd, nullptr, true,
                       &err);
        written = static_cast<std::size_t>(target - base);
        if (err != U_BUFFER_OVERFLOW_ERROR)
            break;
        result.text.resize(result.text.size() * 2);
    }
    result.text.resize(written);
    if (U_FAILURE(err))
        result.status =
            options.stopOnInvalid && !result.invalidOffsets.empty() ? Status::Stopped : Status::Failed;
    else
        result.status = result.invalidOffsets.empty() ? Status::Ok : Status::Substituted;
    return result;
}

CodePageService::EncodeResult CodePageService::encode(UINT codePage, std::u16string_view text,
                                                      const EncodeOptions& options) const
{
    EncodeResult result;
    const CodePageInfo* row = info(codePage);
    if (!row)
        return result;
    if (isUtf16CodePage(row->codePage))
        return encodeUtf16(row->codePage, text);

    ConverterPtr converter = openConverter(row->converterName);
    if (!converter)
    {
        result.status = Status::Failed;
        return result;
    }
    UErrorCode err = U_ZERO_ERROR;
    if (isUnicodeCodePage(row->codePage))
        ucnv_setSubstString(converter.get(), u"\uFFFD", 1, &err);
    else if (!options.defaultChar.empty())
        ucnv_setSubstChars(converter.get(), options.defaultChar.data(),
                           static_cast<int8_t>(std::min<std::size_t>(options.defaultChar.size(), 4)), &err);
    else
        ucnv_setSubstString(converter.get(), u"?", 1, &err);
    if (U_FAILURE(err))
    {
        // A default character the code page cannot take: fall back to its own.
        err = U_ZERO_ERROR;
        ucnv_setSubstString(converter.get(), u"?", 1, &err);
    }
    ucnv_setFallback(converter.get(), options.bestFit ? true : false);
    EncodeContext ctx{reinterpret_cast<const UChar*>(text.data()), options.stopOnUnmappable,
                      options.stopOnLoneSurrogate, &result.unmappedIndexes};
    err = U_ZERO_ERROR;
    ucnv_setFromUCallBack(converter.get(), encodeCallback, &ctx, nullptr, nullptr, &err);

    const UChar* source = reinterpret_cast<const UChar*>(text.data());
    const UChar* const sourceEnd = source + text.size();
    std::size_t written = 0;
    result.bytes.resize(text.size() * 4 + 16);
    for (;;)
    {
        char* target = result.bytes.data() + written;
        err = U_ZERO_ERROR;
        ucnv_fromUnicode(converter.get(), &target, result.bytes.data() + result.bytes.size(), &source,
                         sourceEnd, nullptr, true, &err);
        written = static_cast<std::size_t>(target - result.bytes.data());
        if (err != U_BUFFER_OVERFLOW_ERROR)
            break;
        result.bytes.resize(result.bytes.size() * 2);
    }
    result.bytes.resize(written);
    if (U_FAILURE(err))
        result.status = !result.unmappedIndexes.empty() ? Status::Stopped : Status::Failed;
    else
        result.status = result.unmappedIndexes.empty() ? Status::Ok : Status::Substituted;
    return result;
}

// ---- The Windows calls ----

UINT GetACP()
{
    return CodePageService::instance().ansiCodePage();
}

UINT GetOEMCP()
{
    return kOemCodePage;
}

BOOL IsValidCodePage(UINT CodePage)
{
    return CodePage > CP_THREAD_ACP && CodePageService::instance().isKnown(CodePage) ? TRUE : FALSE;
}

BOOL GetCPInfo(UINT CodePage, LPCPINFO lpCPInfo)
{
    CodePageService& service = CodePageService::instance();
    const CodePageInfo* row = service.info(CodePage);
    if (!row || !lpCPInfo)
    {
        SetLastError(ERROR_INVALID_PARAMETER);
        return FALSE;
    }
    std::memset(lpCPInfo, 0, sizeof *lpCPInfo);
    lpCPInfo->MaxCharSize = service.maxCharSize(row->codePage);
    if (isUnicodeCodePage(row->codePage))
    {
        lpCPInfo->DefaultChar[0] = '?';
        return TRUE;
    }
    lpCPInfo->DefaultChar[0] = '?';
    if (lpCPInfo->MaxCharSize < 2 || row->converterName[0] != 'w')
        return TRUE; // only the Windows double-byte code pages list lead-byte ranges

    // Lead bytes are the bytes that do not make a character on their own.
    ConverterPtr converter = openConverter(row->converterName);
    int range = 0;
    bool inRange = false;
    for (int b = 0x80; b <= 0xFF && range < MAX_LEADBYTES - 2; ++b)
    {
        ucnv_reset(converter.get());
        const char byte = static_cast<char>(b);
        const char* source = &byte;
        UChar unit[2];
        UChar* target = unit;
        UErrorCode err = U_ZERO_ERROR;
        ucnv_setToUCallBack(converter.get(), UCNV_TO_U_CALLBACK_STOP, nullptr, nullptr, nullptr, &err);
        ucnv_toUnicode(converter.get(), &target, unit + 2, &source, source + 1, nullptr, true, &err);
        const bool lead = err == U_TRUNCATED_CHAR_FOUND;
        if (lead && !inRange)
        {
            lpCPInfo->LeadByte[range] = static_cast<BYTE>(b);
            inRange = true;
        }
        if (inRange && (!lead || b == 0xFF))
        {
            lpCPInfo->LeadByte[range + 1] = static_cast<BYTE>(lead ? b : b - 1);
            range += 2;
            inRange = false;
        }
    }
    return TRUE;
}

int MultiByteToWideChar(UINT CodePage, DWORD dwFlags, LPCSTR lpMultiByteStr, int cbMultiByte,
                        LPWSTR lpWideCharStr, int cchWideChar)
{
    CodePageService& service = CodePageService::instance();
    if (!lpMultiByteStr || cbMultiByte == 0 || cbMultiByte < -1 || cchWideChar < 0 ||
        (lpWideCharStr && reinterpret_cast<const void*>(lpWideCharStr) == lpMultiByteStr) ||
        !service.isKnown(CodePage))
    {
        SetLastError(ERROR_INVALID_PARAMETER);
        return 0;
    }
    constexpr DWORD kKnownFlags = MB_PRECOMPOSED | MB_COMPOSITE | MB_USEGLYPHCHARS | MB_ERR_INVALID_CHARS;
    const UINT cp = service.resolve(CodePage);
    if ((dwFlags & ~kKnownFlags) || (isUnicodeCodePage(cp) && (dwFlags & ~MB_ERR_INVALID_CHARS)) ||
        ((dwFlags & MB_PRECOMPOSED) && (dwFlags & MB_COMPOSITE)))
    {
        SetLastError(ERROR_INVALID_FLAGS);
        return 0;
    }
    const std::size_t length =
        cbMultiByte == -1 ? std::strlen(lpMultiByteStr) + 1 : static_cast<std::size_t>(cbMultiByte);
    CodePageService::DecodeOptions options;
    options.stopOnInvalid = (dwFlags & MB_ERR_INVALID_CHARS) != 0;
    CodePageService::DecodeResult result =
        service.decode(cp, std::string_view(lpMultiByteStr, length), options);
    if (result.status == CodePageService::Status::Stopped)
    {
        SetLastError(ERROR_NO_UNICODE_TRANSLATION);
        return 0;
    }
    if (result.status != CodePageService::Status::Ok && result.status != CodePageService::Status::Substituted)
    {
        SetLastError(ERROR_INVALID_PARAMETER);
        return 0;
    }
    const std::size_t count = result.text.size();
    if (count > static_cast<std::size_t>(INT32_MAX))
    {
        SetLastError(ERROR_INVALID_PARAMETER);
        return 0;
    }
    if (!lpWideCharStr || cchWideChar == 0)
        return static_cast<int>(count);
    if (count > static_cast<std::size_t>(cchWideChar))
    {
        // Windows fills what fits before failing; callers that ignore the failure get a prefix.
        std::memcpy(lpWideCharStr, result.text.data(),
                    static_cast<std::size_t>(cchWideChar) * sizeof(char16_t));
        SetLastError(ERROR_INSUFFICIENT_BUFFER);
        return 0;
    }
    std::memcpy(lpWideCharStr, result.text.data(), count * sizeof(char16_t));
    return static_cast<int>(count);
}

int WideCharToMultiByte(UINT CodePage, DWORD dwFlags, LPCWSTR lpWideCharStr, int cchWideChar,
                        LPSTR lpMultiByteStr, int cbMultiByte, LPCSTR lpDefaultChar, LPBOOL lpUsedDefaultChar)
{
    CodePageService& service = CodePageService::instance();
    if (lpUsedDefaultChar)
        *lpUsedDefaultChar = FALSE;
    if (!lpWideCharStr || cchWideChar == 0 || cchWideChar < -1 || cbMultiByte < 0 ||
        (lpMultiByteStr && reinterpret_cast<const void*>(lpMultiByteStr) == lpWideCharStr) ||
        !service.isKnown(CodePage))
    {
        SetLastError(ERROR_INVALID_PARAMETER);
        return 0;
    }
    const UINT cp = service.resolve(CodePage);
    if ((cp == CP_UTF7 || cp == CP_UTF8) && (lpDefaultChar || lpUsedDefaultChar))
    {
        SetLastError(ERROR_INVALID_PARAMETER);
        return 0;
    }
    constexpr DWORD kKnownFlags = WC_DISCARDNS | WC_SEPCHARS | WC_DEFAULTCHAR | WC_ERR_INVALID_CHARS |
                                  WC_COMPOSITECHECK | WC_NO_BEST_FIT_CHARS;
    if ((dwFlags & ~kKnownFlags) || (cp == CP_UTF8 && (dwFlags & ~WC_ERR_INVALID_CHARS)) ||
        (cp == CP_UTF7 && dwFlags))
    {
        SetLastError(ERROR_INVALID_FLAGS);
        return 0;
    }
    std::size_t length = 0;
    if (cchWideChar == -1)
        while (lpWideCharStr[length++])
            ;
    else
        length = static_cast<std::size_t>(cchWideChar);

    CodePageService::EncodeOptions options;
    if (lpDefaultChar)
        options.defaultChar =
            std::string_view(lpDefaultChar, std::min<std::size_t>(std::strlen(lpDefaultChar), 2));
    options.bestFit = (dwFlags & WC_NO_BEST_FIT_CHARS) == 0;
    options.stopOnLoneSurrogate = (dwFlags & WC_ERR_INVALID_CHARS) != 0;
    CodePageService::EncodeResult result =
        service.encode(cp, std::u16string_view(lpWideCharStr, length), options);
    if (result.status == CodePageService::Status::Stopped)
    {
        SetLastError(ERROR_NO_UNICODE_TRANSLATION);
        return 0;
    }
    if (result.status != CodePageService::Status::Ok && result.status != CodePageService::Status::Substituted)
    {
        SetLastError(ERROR_INVALID_PARAMETER);
        return 0;
    }
    if (lpUsedDefaultChar && !result.unmappedIndexes.empty())
        *lpUsedDefaultChar = TRUE;
    const std::size_t count = result.bytes.size();
    if (count > static_cast<std::size_t>(INT32_MAX))
    {
        SetLastError(ERROR_INVALID_PARAMETER);
        return 0;
    }
    if (!lpMultiByteStr || cbMultiByte == 0)
        return static_cast<int>(count);
    if (count > static_cast<std::size_t>(cbMultiByte))
    {
        std::memcpy(lpMultiByteStr, result.bytes.data(), static_cast<std::size_t>(cbMultiByte));
        SetLastError(ERROR_INSUFFICIENT_BUFFER);
        return 0;
    }
    std::memcpy(lpMultiByteStr, result.bytes.data(), count);
    return static_cast<int>(count);
}
