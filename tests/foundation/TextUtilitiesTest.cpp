#include "foundation/TextUtilities.h"

#include <gtest/gtest.h>

TEST(TextUtilitiesTest, PickHashTableSize)
{
    struct Case
    {
        std::uint32_t expected;
        std::uint32_t size;
    };
    for (Case c : {Case{0, 17}, Case{100, 193}, Case{1000, 1543}, Case{700000, 786433}})
    {
        SCOPED_TRACE(c.expected);
        EXPECT_EQ(PickHashTableSize(c.expected), c.size);
    }
}

TEST(TextUtilitiesTest, SplitWords)
{
    std::vector<std::u16string> out;
    SplitWords(u" a  b ", out);
    EXPECT_EQ(out, (std::vector<std::u16string>{u"a", u"b"}));
    SplitWords(u"abc", out);
    EXPECT_EQ(out.size(), 1u);
    SplitWords(u"", out);
    EXPECT_TRUE(out.empty());
}

TEST(TextUtilitiesTest, ConvertLineEndings)
{
    struct Case
    {
        const char* name;
        int mode;
        std::u16string in;
        std::u16string out;
    };
    const Case cases[] = {
        {"to LF", 10, u"a\r\nb\rc\n", u"a\nb\nc\n"},
        {"to CR LF", 0x0D0A, u"a\r\nb\rc\n", u"a\r\nb\r\nc\r\n"},
        {"already CR LF", 0x0D0A, u"a\r\nb", u"a\r\nb"},
        {"unknown mode", 7, u"a\rb", u"a\rb"},
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.name);
        std::u16string text = c.in;
        EXPECT_EQ(ConvertLineEndings(text, c.mode), c.out.size());
        EXPECT_EQ(text, c.out);
    }
}

TEST(TextUtilitiesTest, CompareTextFlags)
{
    EXPECT_TRUE(CompareTextFlags(u"A\r\nb", u"a\nB", 3));
    EXPECT_FALSE(CompareTextFlags(u"A\r\nb", u"a\nB", 1));
    EXPECT_FALSE(CompareTextFlags(nullptr, u"", 0));
}

TEST(TextUtilitiesTest, StripMenuMnemonic)
{
    std::u16string text = u" &File ";
    StripMenuMnemonic(text);
    EXPECT_EQ(text, u"File");
    std::u16string jpn = u"\u30D5\u30A1\u30A4\u30EB(&F)";
    StripMenuMnemonic(jpn, u"jpn");
    EXPECT_EQ(jpn, u"\u30D5\u30A1\u30A4\u30EB");
}

TEST(TextUtilitiesTest, JSArgumentListSplitsAtTopLevelCommas)
{
    JSArgumentList list(u"'a,b', f(x,y), 'c\\','", 0);
    const auto& args = list.GetArguments();
    ASSERT_EQ(args.size(), 3u);
    EXPECT_EQ(args[0].offset, 0);
    EXPECT_EQ(args[1].offset, 6);
    EXPECT_EQ(args[2].offset, 14);
    EXPECT_EQ(args[1].text, u" f(x,y)");
    EXPECT_EQ(args[2].text, u" 'c\\','");
}

TEST(TextUtilitiesTest, KeywordTests)
{
    EXPECT_TRUE(IsSSIDirective(u"#INCLUDE"));
    EXPECT_FALSE(IsSSIDirective(u"#includes"));
    EXPECT_TRUE(IsProgramCommentMarker(u"LXZV anything"));
    EXPECT_TRUE(IsProgramCommentMarker(u"#beginlibraryitem"));
    EXPECT_EQ(HexPairsToBytes(4, u"0AFF"), (std::vector<std::uint8_t>{0x0A, 0xFF, 0}));
}

TEST(TextUtilitiesTest, EllipsizeTextToWidth)
{
    auto measure = [](std::u16string_view s) { return static_cast<int>(s.size()) * 10; };
    struct Case
    {
        const char* name;
        int width;
        bool fromStart;
        std::u16string expected;
    };
    const Case cases[] = {
        {"fits", 100, false, u"abcdefgh"},           {"from the end", 60, false, u"abc..."},
        {"from the start", 60, true, u"...fgh"},     {"zero limit", 0, false, u""},
        {"too narrow for the dots", 20, false, u""},
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.name);
        std::u16string text = u"abcdefgh";
        EllipsizeTextToWidth(measure, text, c.width, c.fromStart);
        EXPECT_EQ(text, c.expected);
    }
}
