#include "foundation/EncodingDetection.h"

#include "mfc/CString.h"

#include <gtest/gtest.h>

#include <string>

namespace
{
const BYTE* bytesOf(const std::string& s)
{
    return reinterpret_cast<const BYTE*>(s.data());
}

TEST(EncodingDetectionTest, ByteOrderMarks)
{
    struct Case
    {
        const char* name;
        std::string bytes;
        int codePage;
        int length;
    };
    const Case cases[] = {
        {"utf-8", "\xEF\xBB\xBFx", 65001, 3},
        {"utf-32le before utf-16le", std::string("\xFF\xFE\0\0", 4), 12000, 4},
        {"utf-32be", std::string("\0\0\xFE\xFF", 4), 12001, 4},
        {"utf-16le", "\xFF\xFEx", 1200, 2},
        {"utf-16be", "\xFE\xFF", 1201, 2},
        {"short utf-8 mark", "\xEF\xBB", -1, 0},
        {"none", "abc", -1, 0},
    };
    for (const auto& c : cases)
    {
        SCOPED_TRACE(c.name);
        int cp = -1;
        EXPECT_EQ(DetectBOMLength(bytesOf(c.bytes), c.bytes.size(), cp), c.length);
        EXPECT_EQ(cp, c.codePage);
        if (c.length > 0)
        {
            BYTE mark[4];
            EXPECT_EQ(GetBOMBytes(mark, sizeof mark, c.codePage), c.length);
            EXPECT_EQ(std::string(reinterpret_cast<char*>(mark), static_cast<size_t>(c.length)),
                      c.bytes.substr(0, static_cast<size_t>(c.length)));
            EXPECT_EQ(GetBOMBytes(mark, static_cast<size_t>(c.length) - 1, c.codePage), 0);
        }
    }
    BYTE mark[4];
    EXPECT_EQ(GetBOMBytes(mark, sizeof mark, 1252), 0);
}

TEST(EncodingDetectionTest, ParseCharsetName)
{
    struct Case
    {
        const char16_t* text;
        int codePage;
    };
    const Case cases[] = {
        {u"text/html; charset=utf-8", 65001},
        {u"ISO-8859-1", 1252},
        {u"Shift_JIS", 932},
        {u"iso-x-sjis", 932},
        {u"unicodeFFFE", 1201},
        {u"encoding=\"windows-1251\"", 1251},
        {u"<?xml version=\"1.0\" encoding='EUC-JP'?>", 51932},
        {u"charset= utf-8", -1},
        {u"no-such-charset", -1},
        {u"", -1},
    };
    for (const auto& c : cases)
    {
        SCOPED_TRACE(CString(c.text).ToUtf8());
        int cp = -1;
        bool ok = ParseCharsetName(c.text, CString(c.text).GetLength(), cp);
        EXPECT_EQ(ok, c.codePage != -1);
        EXPECT_EQ(cp, c.codePage);
    }
}

TEST(EncodingDetectionTest, XmlDeclarations)
{
    const std::string doc = "\xEF\xBB\xBF  <?xml version=\"1.0\" encoding=\"ISO-8859-2\"?><a/>";
    char16_t decl[64];
    EXPECT_EQ(FindXmlDeclaration(bytesOf(doc), doc.size(), decl, 64), 43);
    EXPECT_EQ(std::u16string(decl), u"<?xml version=\"1.0\" encoding=\"ISO-8859-2\"?>");
    EXPECT_EQ(ExtractXmlDeclaration(bytesOf(doc), doc.size(), decl, 64), 0) << "the mark is not skipped";
    EXPECT_EQ(FindXmlDeclaration(bytesOf(doc), doc.size(), decl, 6), 5) << "cut to the capacity";
    EXPECT_EQ(FindXmlDeclaration(u"x<?xml ?>", 9, decl, 64), 0);
    EXPECT_EQ(FindXmlDeclaration(u"<?xml version", 13, decl, 64), 0) << "unterminated";

    int cp = -1;
    EXPECT_TRUE(DetectXmlDeclEncoding(bytesOf(doc), doc.size(), cp));
    EXPECT_EQ(cp, 28592);
}

TEST(EncodingDetectionTest, ByteDetectors)
{
    struct Case
    {
        const char* name;
        std::string bytes;
        int initial;
        bool sniff;
        int codePage; // -1: nothing found
    };
    const Case cases[] = {
        {"meta charset",
         "<html><head><meta http-equiv=\"Content-Type\" content=\"text/html; charset=windows-1251\">", 1252,
         false, 1251},
        {"html5 meta", "<META CHARSET='shift_jis'>", 1252, false, 932},
        {"meta after head ignored", "</head><meta charset=utf-8>", 1252, false, 1252},
        {"meta in a comment ignored", "<!--x--><p>charset=koi8-r</p>", 1252, false, 1252},
        {"utf-16 in meta ignored", "<meta charset=utf-16>", 1252, false, 1252},
        {"utf-8 sequences", "caf\xC3\xA9", 1252, false, 65001},
        {"invalid utf-8", "caf\xE9!", 1252, false, -1},
        {"four-byte utf-8 counts as invalid", "\xF0\x9F\x98\x80", 1252, false, -1},
        {"plain ascii keeps the initial", "hello", 1252, false, 1252},
    };
    for (const auto& c : cases)
    {
        SCOPED_TRACE(c.name);
        int cp = -1;
        bool ok = DetectWithByteDetectors(bytesOf(c.bytes), c.bytes.size(), cp, c.initial, c.sniff);
        EXPECT_EQ(ok, c.codePage != -1);
        if (c.codePage != -1)
        {
            EXPECT_EQ(cp, c.codePage);
        }
    }
}

TEST(EncodingDetectionTest, JapaneseDetector)
{
    struct Case
    {
        std::string bytes;
        int codePage;
    };
    const Case cases[] = {{"\x1B$B", 50220},     {"\x82\xA0", 932}, {"\xA4\xA2\xF0", 51932},
                          {"\xA4\xE0\x90", 932}, {"\x8E\x40", 932}, {"abc", -1}};
    for (const auto& c : cases)
    {
        JapaneseDetector d;
        for (unsigned char b : c.bytes)
            d.Feed(b);
        EXPECT_EQ(d.GetResult(), c.codePage);
    }
}

TEST(EncodingDetectionTest, DetectionOrder)
{
    struct Case
    {
        const char* name;
        std::string bytes;
        bool sniff;
        int codePage;
    };
    const Case cases[] = {
        {"mark beats declaration", "\xEF\xBB\xBF<?xml version=\"1.0\" encoding=\"iso-8859-2\"?>", false,
         65001},
        {"declaration beats meta", "<?xml version=\"1.0\" encoding=\"iso-8859-2\"?><meta charset=utf-8>",
         false, 28592},
        {"css rule", "  @charset \"koi8-r\"; body{}", false, 20866},
        {"css rule needs exact case", "@CHARSET \"koi8-r\";", false, 1252},
        {"content guess when sniffing",
         "caf\xE9 cr\xE8me br\xFBl\xE9"
         "e, \xE0 la fran\xE7"
         "aise",
         true, 1252},
    };
    for (const auto& c : cases)
    {
        SCOPED_TRACE(c.name);
        int cp = -1;
        EXPECT_TRUE(DetectEncodingFromBytes(bytesOf(c.bytes), c.bytes.size(), cp, 1252, c.sniff));
        EXPECT_EQ(cp, c.codePage);
    }
    const std::string latin = "caf\xE9 cr\xE8me";
    int cp = -1;
    EXPECT_FALSE(DetectEncodingFromBytes(bytesOf(latin), latin.size(), cp, 1252, false))
        << "without sniffing, undeclared non-UTF-8 bytes give no answer";
}

TEST(EncodingDetectionTest, DocumentPolicy)
{
    const std::string latin = "caf\xE9 au lait";
    int cp = -1;
    SetEncodingPolicyServices(
        {[] { return 65001; }, [] { return 1250; }, [] { return true; }, [] { return 1253; }, nullptr});
    EXPECT_TRUE(DetectDocumentEncoding(bytesOf(latin), latin.size(), cp, false));
    EXPECT_EQ(cp, 1250) << "the default code page stands in for a UTF-8 new-document setting";
    EXPECT_TRUE(DetectDocumentEncoding(bytesOf(latin), latin.size(), cp, true));
    EXPECT_EQ(cp, 1253) << "configuration files fall back to the UI language";
    const std::string ascii = "plain";
    EXPECT_TRUE(DetectDocumentEncoding(bytesOf(ascii), ascii.size(), cp, false));
    EXPECT_EQ(cp, 65001) << "valid UTF-8 without multibyte sequences takes the new-document code page";
    SetEncodingPolicyServices({});
}
} // namespace
