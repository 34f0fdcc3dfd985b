#include "foundation/CodePageConversion.h"

#include <gtest/gtest.h>

#include <string>

namespace
{
TEST(CodePageConversionTest, BytesToTextReplacesTheFirstInnerNul)
{
    struct Case
    {
        const char* name;
        int codePage;
        std::string bytes;
        std::u16string expected;
    };
    const Case cases[] = {
        {"one nul", 1252, std::string("a\0b", 3), u"a b"},
        {"two nuls", 1252, std::string("a\0\0b", 4), std::u16string(u"a \0b", 4)},
        {"last nul stays", 1252, std::string("ab\0", 3), std::u16string(u"ab\0", 3)},
        {"utf-8", 65001, "caf\xC3\xA9", u"caf\u00e9"},
    };
    for (const auto& c : cases)
    {
        SCOPED_TRACE(c.name);
        char16_t out[16];
        int n = MultiByteToWide(c.codePage, c.bytes.data(), static_cast<int>(c.bytes.size()), out, 16);
        EXPECT_EQ(std::u16string(out, static_cast<size_t>(n)), c.expected);
    }
}

TEST(CodePageConversionTest, AnsiAndFallbacks)
{
    CString viaAnsi, via1252, viaUnknown;
    MultiByteToCString(-1, "\xE9", 1, viaAnsi);
    MultiByteToCString(1252, "\xE9", 1, via1252);
    MultiByteToCString(4242, "\xE9", 1, viaUnknown);
    EXPECT_EQ(viaAnsi, via1252);
    EXPECT_EQ(viaUnknown, via1252) << "an unknown code page converts as the ANSI code page";
    EXPECT_EQ(via1252.ToUtf8(), "\u00e9");
}

TEST(CodePageConversionTest, TextToBytes)
{
    char out[8] = {'x', 'x', 'x', 'x', 'x', 'x', 'x', 'x'};
    HRESULT hr = E_FAIL;
    EXPECT_EQ(WideToMultiByte(65001, u"", 0, out, 8, &hr, 1), 0);
    EXPECT_EQ(out[0], '\0');
    EXPECT_EQ(WideToMultiByte(65001, u"\u00e9a", 2, out, 8, &hr, 1), 3);
    EXPECT_EQ(std::string(out), "\xC3\xA9"
                                "a");
    EXPECT_EQ(hr, S_OK);
    EXPECT_EQ(WideToMultiByte(1252, u"\u65e5", 1, out, 8, &hr, 1), 1);
    EXPECT_EQ(out[0], '?');
    EXPECT_NE(hr, S_OK) << "a substituted character is not a clean conversion";
    EXPECT_EQ(WideToMultiByte(65001, u"abcdef", 6, out, 3, &hr, 1), 3) << "a short buffer gets what fits";
}

TEST(CodePageConversionTest, BufferSizes)
{
    struct Case
    {
        int codePage, units, expected;
    };
    for (const Case& c : {Case{65001, 10, 41}, Case{1252, 10, 32}, Case{1252, 16, 33}, Case{1252, 0, 32},
                          Case{932, 100, 201}})
        EXPECT_EQ(GetMultiByteBufferSize(c.codePage, c.units), c.expected) << c.codePage << " " << c.units;
    EXPECT_NE(GetGB18030CodePage(), 0);
    EXPECT_EQ(GetMultiByteBufferSize(GetGB18030CodePage(), 10), 41);
}

TEST(CodePageConversionTest, Normalisation)
{
    CString text(u"e\u0301");
    EXPECT_EQ(NormalizeCString(3, text), 1);
    EXPECT_EQ(text, CString(u"\u00e9"));
    EXPECT_EQ(NormalizeCString(2, text), 2);
    EXPECT_EQ(text, CString(u"e\u0301"));
    for (int form : {0, 1, 6})
    {
        CString same(u"e\u0301");
        EXPECT_EQ(NormalizeCString(form, same), 2);
        EXPECT_EQ(same, CString(u"e\u0301"));
        EXPECT_EQ(GetNormalizedLength(form, u"e\u0301", 2), 0);
    }
    char16_t out[4];
    EXPECT_EQ(NormalizeText(5, u"\uFB01", 1, out, 4), 2);
    EXPECT_EQ(std::u16string(out, 2), u"fi");
}

TEST(CodePageConversionTest, NamesAndTests)
{
    CString name;
    ASSERT_TRUE(GetCharsetNameOfCodePage(name, 65001));
    EXPECT_EQ(name.ToUtf8(), "utf-8");
    EXPECT_FALSE(GetCharsetNameOfCodePage(name, 4242));
    EXPECT_TRUE(IsUnicodeCodePage(12001));
    EXPECT_FALSE(IsUnicodeCodePage(1252));
    CString fromUtf8;
    CStringFromUTF8("caf\xC3\xA9", fromUtf8);
    EXPECT_EQ(fromUtf8, CString(u"caf\u00e9"));
}

TEST(CodePageConversionTest, TemporaryStringsShareOneBuffer)
{
    {
        TempMBConvertionString first(65001, u"abc", 3);
        TempMBConvertionString second(65001, u"def", 3);
        EXPECT_TRUE(first.UsesSharedBuffer());
        EXPECT_FALSE(second.UsesSharedBuffer());
        EXPECT_EQ(std::string(first.GetBytes(), first.GetByteLength()), "abc");
        EXPECT_EQ(std::string(second.GetBytes(), second.GetByteLength()), "def");
    }
    std::u16string big(600, u'x');
    TempMBConvertionString large(65001, big.data(), static_cast<int>(big.size()));
    EXPECT_FALSE(large.UsesSharedBuffer()) << "2048 bytes or more never take the shared buffer";
    EXPECT_EQ(large.GetByteLength(), 600);
    MBAPIString ansi(u"\u00e9t\u00e9");
    EXPECT_TRUE(ansi.UsesSharedBuffer());
    EXPECT_EQ(std::string(ansi.GetBytes()), "\xE9t\xE9");
    EXPECT_EQ(std::string(ansi.SetText(u"b")), "b");
}
} // namespace
