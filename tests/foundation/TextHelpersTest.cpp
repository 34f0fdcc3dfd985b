#include "foundation/TextHelpers.h"

#include <gtest/gtest.h>

#include <string>

namespace
{
TEST(TextHelpersTest, BytesToHex)
{
    const BYTE bytes[] = {0x0A, 0xFF};
    char16_t out[5] = {u'x', u'x', u'x', u'x', u'x'};
    BytesToHex(2, bytes, out);
    EXPECT_EQ(std::u16string(out), u"0AFF");
    BytesToHex(0, bytes, out);
    EXPECT_EQ(std::u16string(out), u"");
}

TEST(TextHelpersTest, GetURLKind)
{
    struct Case
    {
        const char16_t* text;
        int kind;
    };
    const Case cases[] = {{u"http://x/y", 1}, {u"C:/x", 1}, {u"/a/b", 2}, {u"a.html", 3},
                          {u"", 0},           {nullptr, 0}, {u":x", 3}};
    for (const auto& c : cases)
        EXPECT_EQ(GetURLKind(c.text), c.kind) << (c.text ? CString(c.text).ToUtf8() : "null");
}

TEST(TextHelpersTest, PathShapes)
{
    CString path(u"a/b");
    EXPECT_TRUE(ToBackslashPath(path, true));
    EXPECT_EQ(path.ToUtf8(), "a\\b\\");
    EXPECT_FALSE(ToBackslashPath(path, true));

    CString out(u"junk");
    FileURLToPath(u"http://x/a", out);
    EXPECT_TRUE(out.IsEmpty());
    FileURLToPath(u"File:///home/a%23b", out);
    EXPECT_EQ(out.ToUtf8(), "/home/a#b");
}

TEST(TextHelpersTest, SplitQuotedCommaList)
{
    struct Case
    {
        const char* name;
        const char16_t* text;
        std::vector<std::string> expected;
    };
    const Case cases[] = {
        {"no comma", u"\"a\"", {"\"a\""}},
        {"quoted element with comma", u"a,\"b,c\",d", {"a", "b,c", "d"}},
        {"escaped quote inside", u"\"x\\\"y,z\",w", {"x\"y,z", "w"}},
        {"trailing comma", u"a,", {"a", ""}},
        {"no trimming", u" a , b", {" a ", " b"}},
    };
    for (const auto& c : cases)
    {
        SCOPED_TRACE(c.name);
        std::vector<CString> parts;
        SplitQuotedCommaList(CString(c.text), parts);
        std::vector<std::string> got;
        for (const auto& p : parts)
            got.push_back(p.ToUtf8());
        EXPECT_EQ(got, c.expected);
    }
}

TEST(TextHelpersTest, CommaListsDropEmptyParts)
{
    std::list<CString> parts{CString(u"old")};
    SplitCommaList(CString(u",a,,b,"), parts);
    ASSERT_EQ(parts.size(), 2u);
    EXPECT_EQ(parts.front().ToUtf8(), "a");
    EXPECT_EQ(parts.back().ToUtf8(), "b");
    std::list<CString> copy{CString(u"x")};
    CopyStringList(parts, copy);
    EXPECT_EQ(copy, parts);
}

TEST(TextHelpersTest, WhiteSpace)
{
    EXPECT_EQ(CollapseWhiteSpace(CString(u"a  \t\nb")).ToUtf8(), "a b");
    EXPECT_EQ(CollapseWhiteSpace(CString(u"\r\na \r")).ToUtf8(), " a ");

    CString text(u"  a \t\n b\0c  ", 13);
    CollapseWhiteSpaceInPlace(text, 65001);
    EXPECT_EQ(text.ToUtf8(), "a b c ");
}

TEST(TextHelpersTest, LineEnds)
{
    CString lf, out;
    NormalizeLineEndsToLF(CString(u"a\r\nb\rc\nd\r"), lf);
    EXPECT_EQ(lf.ToUtf8(), "a\nb\nc\nd\n");
    struct Case
    {
        int mode;
        const char* expected;
    };
    for (const Case& c :
         {Case{10, "a\nb\nc\nd\n"}, Case{3338, "a\r\nb\r\nc\r\nd\r\n"}, Case{13, "a\rb\rc\rd\r"}})
    {
        ConvertLineEndsFromLF(lf, out, c.mode);
        EXPECT_EQ(out.ToUtf8(), c.expected) << c.mode;
    }
}

TEST(TextHelpersTest, ListNumbers)
{
    struct Case
    {
        int n;
        const char* alpha;
        const char* roman;
    };
    const Case cases[] = {
        {1, "a", "i"},
        {26, "z", "xxvi"},
        {27, "aa", "xxvii"},
        {28, "ab", "xxviii"},
        {702, "zz", "dccii"},
        {703, "aaa", "dcciii"},
        {0, "0", "0"},
        {-5, "0", "0"},
        {4, "d", "iv"},
        {1994, "bxr", "mcmxciv"},
        {12000, "qsn", "mmmmmmmmmmmm"},
        {13500, "syf", "13md"},
    };
    for (const auto& c : cases)
    {
        SCOPED_TRACE(c.n);
        CString alpha, roman;
        FormatAlphabeticNumber(c.n, alpha, false);
        FormatRomanNumber(c.n, roman, false);
        EXPECT_EQ(alpha.ToUtf8(), c.alpha);
        EXPECT_EQ(roman.ToUtf8(), c.roman);
    }
    CString upper;
    FormatRomanNumber(1994, upper, true);
    EXPECT_EQ(upper.ToUtf8(), "MCMXCIV");
    upper.Empty();
    FormatAlphabeticNumber(28, upper, true);
    EXPECT_EQ(upper.ToUtf8(), "AB");
}
} // namespace
