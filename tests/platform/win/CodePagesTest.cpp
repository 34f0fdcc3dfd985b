#include "win/CodePages.h"
#include "win/WinError.h"

#include <gtest/gtest.h>

#include <string>

namespace
{
std::string encodeWith(UINT cp, std::u16string_view text, BOOL* usedDefault, DWORD flags = 0,
                       const char* defaultChar = nullptr)
{
    const int needed = WideCharToMultiByte(cp, flags, text.data(), static_cast<int>(text.size()), nullptr, 0,
                                           defaultChar, usedDefault);
    std::string bytes(static_cast<std::size_t>(needed), '\0');
    const int written = WideCharToMultiByte(cp, flags, text.data(), static_cast<int>(text.size()),
                                            bytes.data(), needed, defaultChar, usedDefault);
    EXPECT_EQ(written, needed);
    return bytes;
}

std::u16string decodeWith(UINT cp, std::string_view bytes, DWORD flags = 0)
{
    const int needed =
        MultiByteToWideChar(cp, flags, bytes.data(), static_cast<int>(bytes.size()), nullptr, 0);
    std::u16string text(static_cast<std::size_t>(needed), u'\0');
    if (needed > 0)
    {
        EXPECT_EQ(
            MultiByteToWideChar(cp, flags, bytes.data(), static_cast<int>(bytes.size()), text.data(), needed),
            needed);
    }
    return text;
}
} // namespace

// Each row converts both ways; rows with unmappable characters check the default character
// instead of the way back.
TEST(CodePagesTest, ConvertsTheTableOfCodePages)
{
    struct Case
    {
        const char* name;
        UINT codePage;
        std::u16string text;
        std::string bytes;
        bool usesDefault;
    };
    const Case cases[] = {
        {"1252 latin and euro", 1252, u"caf\u00e9 \u20ac", "caf\xe9 \x80", false},
        {"1252 undefined byte kept", 1252, u"\u0081", "\x81", false},
        {"1252 cannot hold CJK", 1252, u"a\u65e5b", "a?b", true},
        {"932 kanji", 932, u"\u65e5\u672c", "\x93\xfa\x96\x7b", false},
        {"932 half-width katakana", 932, u"\uff71A",
         "\xb1"
         "A",
         false},
        {"932 cannot hold hangul", 932, u"\ud55c", "?", true},
        {"936 hanzi", 936, u"\u4e2d\u6587", "\xd6\xd0\xce\xc4", false},
        {"936 cannot hold thai", 936, u"\u0e01", "?", true},
        {"949 hangul", 949, u"\ud55c\uad6d", "\xc7\xd1\xb1\xb9", false},
        {"949 cannot hold thai", 949, u"x\u0e01", "x?", true},
        {"65001 two to four bytes", 65001, u"\u00e9\u65e5\U0001F600", "\xc3\xa9\xe6\x97\xa5\xf0\x9f\x98\x80",
         false},
        {"65001 BOM passes through", 65001, u"\ufeffA",
         "\xef\xbb\xbf"
         "A",
         false},
        {"1200 without BOM", 1200, u"A\u00e9", std::string("A\0\xe9\0", 4), false},
        {"1200 with BOM", 1200, u"\ufeffA",
         std::string("\xff\xfe"
                     "A\0",
                     4),
         false},
        {"1201 without BOM", 1201, u"A\u00e9", std::string("\0A\0\xe9", 4), false},
        {"1201 with BOM", 1201, u"\ufeffA", std::string("\xfe\xff\0A", 4), false},
        {"1200 keeps a lone surrogate", 1200, u"\xd800", std::string("\x00\xd8", 2), false},
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.name);
        const bool utf8 = c.codePage == CP_UTF8;
        BOOL usedDefault = TRUE;
        const DWORD flags = utf8 ? 0 : WC_NO_BEST_FIT_CHARS;
        EXPECT_EQ(encodeWith(c.codePage, c.text, utf8 ? nullptr : &usedDefault, flags), c.bytes);
        if (!utf8)
        {
            EXPECT_EQ(usedDefault != FALSE, c.usesDefault);
        }
        if (!c.usesDefault)
        {
            EXPECT_EQ(decodeWith(c.codePage, c.bytes), c.text);
        }
    }
}

TEST(CodePagesTest, InvalidInputIsReplacedOrRefused)
{
    struct Case
    {
        const char* name;
        UINT codePage;
        std::string bytes;
        std::u16string replaced; // without MB_ERR_INVALID_CHARS
    };
    const Case cases[] = {
        {"65001 bad continuation", 65001, "\xc3(", u"\ufffd("},
        {"65001 cut-off sequence", 65001, "a\xe6\x97", u"a\ufffd"},
        {"65001 encoded surrogate", 65001, "\xed\xa0\x80", u"\ufffd\ufffd\ufffd"},
        {"932 lead byte without trail", 932, "a\x93", u"a\ufffd"},
        {"1200 odd byte count", 1200, std::string("A\0B", 3), u"A\ufffd"},
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.name);
        EXPECT_EQ(decodeWith(c.codePage, c.bytes), c.replaced);
        SetLastError(0);
        char16_t buffer[16];
        EXPECT_EQ(MultiByteToWideChar(c.codePage, MB_ERR_INVALID_CHARS, c.bytes.data(),
                                      static_cast<int>(c.bytes.size()), buffer, 16),
                  0);
        EXPECT_EQ(GetLastError(), static_cast<DWORD>(ERROR_NO_UNICODE_TRANSLATION));
    }
}

TEST(CodePagesTest, CountsBuffersAndErrorsFollowTheWindowsContract)
{
    char16_t wide[8];
    // -1 converts the terminating NUL and counts it.
    EXPECT_EQ(MultiByteToWideChar(1252, 0, "abc", -1, nullptr, 0), 4);
    EXPECT_EQ(MultiByteToWideChar(1252, 0, "abc", -1, wide, 8), 4);
    EXPECT_EQ(std::u16string(wide), u"abc");

    struct ErrorCase
    {
        const char* name;
        int (*call)();
        DWORD error;
    };
    const ErrorCase errors[] = {
        {"destination too small",
         [] {
             char16_t w[3];
             return MultiByteToWideChar(1252, 0, "abcdef", 6, w, 3);
         },
         ERROR_INSUFFICIENT_BUFFER},
        {"unknown code page",
         [] {
             char16_t w[8];
             return MultiByteToWideChar(12345, 0, "a", 1, w, 8);
         },
         ERROR_INVALID_PARAMETER},
        {"zero length",
         [] {
             char16_t w[8];
             return MultiByteToWideChar(1252, 0, "a", 0, w, 8);
         },
         ERROR_INVALID_PARAMETER},
        {"flags on UTF-8",
         [] {
             char16_t w[8];
             return MultiByteToWideChar(CP_UTF8, MB_PRECOMPOSED, "a", 1, w, 8);
         },
         ERROR_INVALID_FLAGS},
        {"used-default flag with UTF-8",
         [] {
             char n[8];
             BOOL used = FALSE;
             return WideCharToMultiByte(CP_UTF8, 0, u"a", 1, n, 8, nullptr, &used);
         },
         ERROR_INVALID_PARAMETER},
        {"unknown flag",
         [] {
             char16_t w[8];
             return MultiByteToWideChar(1252, 0x1000, "a", 1, w, 8);
         },
         ERROR_INVALID_FLAGS},
        {"default char with UTF-8",
         [] {
             char n[8];
             return WideCharToMultiByte(CP_UTF8, 0, u"a", 1, n, 8, "?", nullptr);
         },
         ERROR_INVALID_PARAMETER},
        {"lone surrogate refused",
         [] {
             char n[8];
             return WideCharToMultiByte(CP_UTF8, WC_ERR_INVALID_CHARS, u"\xd800", 1, n, 8, nullptr, nullptr);
         },
         ERROR_NO_UNICODE_TRANSLATION},
        {"bytes too small",
         [] {
             char n[3];
             return WideCharToMultiByte(932, 0, u"\u65e5\u672c", 2, n, 3, nullptr, nullptr);
         },
         ERROR_INSUFFICIENT_BUFFER},
    };
    for (const ErrorCase& c : errors)
    {
        SCOPED_TRACE(c.name);
        SetLastError(0);
        EXPECT_EQ(c.call(), 0);
        EXPECT_EQ(GetLastError(), c.error);
    }
}

TEST(CodePagesTest, CallerDefaultCharacterReplacesUnmappable)
{
    BOOL used = FALSE;
    EXPECT_EQ(encodeWith(1252, u"a\u65e5b", &used, 0, "*"), "a*b");
    EXPECT_TRUE(used);
    // The code page's own default for a double-byte code page is still the single '?'.
    EXPECT_EQ(encodeWith(932, u"\ud55c", &used), "?");
    EXPECT_TRUE(used);
}

TEST(CodePagesTest, EveryTableRowConverts)
{
    CodePageService& service = CodePageService::instance();
    const std::vector<UINT> codePages = service.codePages();
    EXPECT_EQ(codePages.size(), 46u);
    for (UINT cp : codePages)
    {
        SCOPED_TRACE(cp);
        const CodePageService::EncodeResult encoded = service.encode(cp, u"Az");
        EXPECT_EQ(encoded.status, CodePageService::Status::Ok);
        const CodePageService::DecodeResult decoded = service.decode(cp, encoded.bytes);
        EXPECT_EQ(decoded.status, CodePageService::Status::Ok);
        EXPECT_EQ(decoded.text, u"Az");
        // Buffers sized by maxCharSize hold even shift-heavy text.
        const std::u16string mixed = u"A\u65e5A\u65e5\u00e9";
        EXPECT_LE(service.encode(cp, mixed).bytes.size(), mixed.size() * service.maxCharSize(cp));
        EXPECT_NE(service.familyCodePage(cp), 0u);
        EXPECT_FALSE(service.charsetName(cp).empty());
    }
}

TEST(CodePagesTest, ReportsWhereConversionsReplacedInput)
{
    CodePageService& service = CodePageService::instance();
    const CodePageService::EncodeResult encoded = service.encode(1252, u"ab\u65e5c\u4e2d");
    EXPECT_EQ(encoded.status, CodePageService::Status::Substituted);
    EXPECT_EQ(encoded.bytes, "ab?c?");
    EXPECT_EQ(encoded.unmappedIndexes, (std::vector<std::size_t>{2, 4}));

    CodePageService::EncodeOptions stop;
    stop.stopOnUnmappable = true;
    const CodePageService::EncodeResult stopped = service.encode(1252, u"ab\u65e5c", stop);
    EXPECT_EQ(stopped.status, CodePageService::Status::Stopped);
    EXPECT_EQ(stopped.bytes, "ab");

    const CodePageService::DecodeResult decoded = service.decode(65001, "ok\xff!");
    EXPECT_EQ(decoded.status, CodePageService::Status::Substituted);
    EXPECT_EQ(decoded.invalidOffsets, (std::vector<std::size_t>{2}));

    EXPECT_EQ(service.decode(4242, "x").status, CodePageService::Status::UnknownCodePage);
}

TEST(CodePagesTest, CharsetNamesAndCodePagesMapBothWays)
{
    CodePageService& service = CodePageService::instance();
    struct Case
    {
        const char* name;
        std::u16string charset;
        UINT codePage;
    };
    const Case cases[] = {
        {"web name", u"utf-8", 65001},
        {"upper case alias", u"UTF8", 65001},
        {"Japanese", u"Shift_JIS", 932},
        {"Japanese alias", u"x-sjis", 932},
        {"windows name", u"windows-1252", 1252},
        {"cp number", u"cp1251", 1251},
        {"ICU alias", u"latin1", 28591},
        {"ICU alias with underscores", u"ISO_8859-2", 28592},
        {"simplified Chinese", u"GB2312", 936},
        {"GBK", u"gbk", 936},
        {"Korean", u"ks_c_5601-1987", 949},
        {"Big5", u"big5", 950},
        {"UTF-16", u"utf-16", 1200},
        {"unknown", u"klingon", 0},
        {"leading space", u" utf-8", 0},
        {"path-like", u"../../etc/passwd", 0},
        {"empty", u"", 0},
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.name);
        EXPECT_EQ(service.codePageOfCharsetName(c.charset), c.codePage);
    }
    EXPECT_EQ(service.charsetName(65001), u"utf-8");
    EXPECT_EQ(service.charsetName(932), u"shift_jis");
    EXPECT_EQ(service.charsetName(CP_ACP), u"windows-1252");
    EXPECT_EQ(service.charsetName(4242), u"");
    EXPECT_EQ(service.familyCodePage(50220), 932u);
    EXPECT_EQ(service.familyCodePage(28592), 1250u);
    EXPECT_EQ(service.familyCodePage(65001), 65001u);
    EXPECT_EQ(service.familyCodePage(4242), 0u);
}

TEST(CodePagesTest, SystemCodePagesAndCodePageInfo)
{
    EXPECT_EQ(GetACP(), 1252u);
    EXPECT_EQ(GetOEMCP(), 437u);
    EXPECT_TRUE(IsValidCodePage(949));
    EXPECT_FALSE(IsValidCodePage(CP_ACP));
    EXPECT_FALSE(IsValidCodePage(4242));

    CPINFO info;
    ASSERT_TRUE(GetCPInfo(932, &info));
    EXPECT_EQ(info.MaxCharSize, 2u);
    EXPECT_EQ(info.DefaultChar[0], '?');
    const BYTE shiftJisLeads[] = {0x81, 0x9F, 0xE0, 0xFC, 0, 0};
    EXPECT_EQ(std::basic_string<BYTE>(info.LeadByte, 6), std::basic_string<BYTE>(shiftJisLeads, 6));
    ASSERT_TRUE(GetCPInfo(1252, &info));
    EXPECT_EQ(info.MaxCharSize, 1u);
    EXPECT_EQ(info.LeadByte[0], 0);
    ASSERT_TRUE(GetCPInfo(CP_UTF8, &info));
    EXPECT_EQ(info.MaxCharSize, 4u);
    EXPECT_FALSE(GetCPInfo(4242, &info));
}

TEST(CodePagesTest, DetectsTheCodePageOfEightBitText)
{
    CodePageService& service = CodePageService::instance();
    struct Case
    {
        const char* name;
        UINT codePage;
        std::u16string text;
    };
    const Case cases[] = {
        {"Japanese", 932,
         u"\u65e5\u672c\u8a9e\u306e\u6587\u7ae0\u3067\u3059\u3002\u3053\u308c\u306f\u30c6\u30b9\u30c8"
         u"\u3067\u3059\u3002\u6f22\u5b57\u3068\u304b\u306a\u3002"},
        {"UTF-8", 65001, u"Gr\u00fc\u00dfe aus K\u00f6ln, \u00e9t\u00e9 \u00e0 la plage, \u65e5\u672c"},
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.name);
        const std::string bytes = service.encode(c.codePage, c.text).bytes;
        const auto found = service.detectCodePages(bytes, 5);
        ASSERT_FALSE(found.empty());
        EXPECT_EQ(found.front().codePage, c.codePage);
        EXPECT_LE(found.size(), 5u);
    }
    EXPECT_TRUE(service.detectCodePages("", 5).empty());
}
