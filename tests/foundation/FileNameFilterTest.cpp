#include "foundation/FileNameFilter.h"

#include <gtest/gtest.h>

namespace
{
TEST(FileNameFilterTest, SplitAndSetText)
{
    struct Case
    {
        const char16_t* text;
        const char* included;
        const char* excluded;
    };
    const Case cases[] = {
        {u".html;.htm?|.bak", ".html;.htm", ""},
        {u"?|.bak;.tmp;", "", ".bak;.tmp"},
        {u";*.php;", "*.php", ""},
        {u".a b", "", ""},
        {u"*.**;.x", "", ""},
    };
    for (const auto& c : cases)
    {
        SCOPED_TRACE(CString(c.text).ToUtf8());
        FileNameFilter f(CString(c.text));
        EXPECT_EQ(f.Included().ToUtf8(), c.included);
        EXPECT_EQ(f.Excluded().ToUtf8(), c.excluded);
    }
    FileNameFilter excludedOnly(CString(u"?|.bak"));
    EXPECT_EQ(excludedOnly.GetText().ToUtf8(), "?|.bak");
}

TEST(FileNameFilterTest, Matches)
{
    struct Case
    {
        const char16_t* filter;
        const char16_t* path;
        bool matches;
    };
    const Case cases[] = {
        {u"*.php", u"/s/index.PHP", true},  {u".php", u"/s/index.PHP", true},
        {u".php", u"/s/index.phps", false}, {u"", u"/s/README", false},
        {u"", u"/s/a.txt", true},           {u"?|.bak", u"/s/a.BAK", false},
        {u"?|.bak", u"/s/a.txt", true},     {u"a*.css", u"/s/all.css", true},
        {u"a*.css", u"/s/b.css", false},    {u".html", u"/dir.html/file", false},
    };
    for (const auto& c : cases)
        EXPECT_EQ(FileNameFilter(CString(c.filter)).Matches(c.path), c.matches)
            << CString(c.filter).ToUtf8() << " " << CString(c.path).ToUtf8();
    EXPECT_FALSE(FileNameFilter().Matches(nullptr));
}

TEST(FileNameFilterTest, ExcludedExtensions)
{
    FileNameFilter f(CString(u".html"));
    EXPECT_TRUE(f.AddExcludedExtension(CString(u"PNG")));
    EXPECT_EQ(f.Included().ToUtf8(), "");
    EXPECT_EQ(f.Excluded().ToUtf8(), ".png");
    EXPECT_TRUE(f.AddExcludedExtension(CString(u".gif")));
    EXPECT_TRUE(f.AddExcludedExtension(CString(u".png")));
    EXPECT_EQ(f.Excluded().ToUtf8(), ".png;.gif");
    EXPECT_TRUE(f.IsExcluded(CString(u"x.GIF")));
    EXPECT_FALSE(f.AddExcludedExtension(CString(u".a;b")));
    EXPECT_TRUE(f.RemoveExcludedExtension(CString(u".png")));
    EXPECT_FALSE(f.RemoveExcludedExtension(CString(u".png")));
    std::vector<CString> list;
    f.GetExcludedList(list);
    ASSERT_EQ(list.size(), 1u);
    EXPECT_EQ(list[0].ToUtf8(), ".gif");
    EXPECT_FALSE(f.ShowsAll());
    EXPECT_TRUE(FileNameFilter(CString(u"*.*")).ShowsAll());
}

TEST(FileNameFilterTest, Validity)
{
    struct Case
    {
        const char16_t* text;
        bool extension;
        bool list;
    };
    const Case cases[] = {
        {u".", false, true},     {u".a;b", false, true},  {u".*", false, true},    {u".htm", true, true},
        {u".a b", false, false}, {u"a;;b", false, false}, {u"*.**", false, false}, {u"*.php", false, true},
    };
    for (const auto& c : cases)
    {
        SCOPED_TRACE(CString(c.text).ToUtf8());
        EXPECT_EQ(IsValidExtension(CString(c.text)), c.extension);
        EXPECT_EQ(IsValidFilterList(CString(c.text)), c.list);
    }
    EXPECT_TRUE(IsValidFilterText(CString(u".a?|.b")));
}

TEST(FileNameFilterTest, PathHelpers)
{
    struct Case
    {
        const char16_t* path;
        const char* withDot;
    };
    const Case cases[] = {{u"a/b.c/d", ""},       {u"C:\\my.dir\\file", ".dir\\file"},
                          {u"x.tar.gz", ".gz"},   {u".hidden", ""},
                          {u"a.verylongext", ""}, {u"noext", ""}};
    for (const auto& c : cases)
        EXPECT_EQ(GetPathExtension(CString(c.path), true).ToUtf8(), c.withDot) << CString(c.path).ToUtf8();
    EXPECT_EQ(GetPathExtension(CString(u"a.png"), false).ToUtf8(), "png");
    EXPECT_TRUE(IsImageExtension(CString(u".JPEG")));
    EXPECT_FALSE(IsImageExtension(CString(u".svg")));

    CString p(u"index.HTML");
    StripHTMLExtension(p);
    EXPECT_EQ(p.ToUtf8(), "index.HTML");
    p = u"index.html";
    StripHTMLExtension(p);
    EXPECT_EQ(p.ToUtf8(), "index");
    p = u"a.b.htm";
    StripHTMLExtension(p);
    EXPECT_EQ(p.ToUtf8(), "a.b");
    StripExtension(p);
    EXPECT_EQ(p.ToUtf8(), "a");

    EXPECT_EQ(FormatTimeText(CString(u"2017/05/01")).ToUtf8(), "2017/05/01");
    EXPECT_FALSE(FormatTimeText(CString(u"1500000000")).IsEmpty());

    FileTimesAndSize info;
    EXPECT_TRUE(GetFileTimesAndSize(info, CString::FromUtf8(ZV_FIXTURES_DIR)));
    EXPECT_EQ(info.size, 0u) << "folders have no size";
    EXPECT_FALSE(GetFileTimesAndSize(info, CString(u"/no/such/file")));
    EXPECT_EQ(info.modificationTime, 0);
}
} // namespace
