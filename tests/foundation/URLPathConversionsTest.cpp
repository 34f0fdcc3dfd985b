#include "foundation/URLPathConversions.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>
#include <string>

namespace
{
std::string u8(const CString& s)
{
    return s.ToUtf8();
}

struct PathCase
{
    const char* name;
    const char16_t* input;
    const char16_t* expected;
};

TEST(URLPathConversionsTest, FilePathToFileURL)
{
    const PathCase cases[] = {
        {"posix absolute", u"/home/u/a b/#1.html", u"file:///home/u/a b/%231.html"},
        {"non-ascii kept", u"/srv/caf\u00e9.html", u"file:///srv/caf\u00e9.html"},
        {"drive path", u"C:\\a b\\#1.html", u"file:///C|/a b/%231.html"},
        {"unc path", u"\\\\srv\\share\\a.html", u"file://///srv/share/a.html"},
        {"colon in posix name kept", u"/a:b/c", u"file:///a:b/c"},
        {"already a file url", u"FILE://host/x", u"FILE://host/x"},
        {"empty", u"", u""},
    };
    for (const auto& c : cases)
    {
        SCOPED_TRACE(c.name);
        CString out(u"junk");
        FilePathToFileURL(c.input, out);
        EXPECT_EQ(u8(out), u8(CString(c.expected)));
    }
    CString out(u"junk");
    FilePathToFileURL(nullptr, out);
    EXPECT_TRUE(out.IsEmpty());
}

TEST(URLPathConversionsTest, URLToLocalPath)
{
    const struct
    {
        const char* name;
        const char16_t* input;
        const char* expected;
    } cases[] = {
        {"posix file url", u"file:///home/u/a b/%231.html", "/home/u/a b/#1.html"},
        {"windows drive form", u"file:///C|/a b/%231.html", "C:/a b/#1.html"},
        {"drive with colon", u"file:///C:/x", "C:/x"},
        {"localhost", u"file://localhost/etc/x", "/etc/x"},
        {"file: before a drive", u"file:C:/x", "C:/x"},
        {"server form keeps prefix", u"file://server/share", "file://server/share"},
        {"only %23 decoded", u"file:///a/%41%23", "/a/%41#"},
        {"backslashes of a stored path", u"C:\\web\\a.html", "C:/web/a.html"},
        {"plain posix path", u"/a/b", "/a/b"},
        {"case-insensitive prefix", u"FILE:///x/y", "/x/y"},
        {"unc form", u"file://///srv/share/a.html", "//srv/share/a.html"},
        {"empty", u"", ""},
    };
    for (const auto& c : cases)
    {
        SCOPED_TRACE(c.name);
        CString out(u"junk");
        URLToLocalPath(c.input, out);
        EXPECT_EQ(u8(out), c.expected);
    }
}

TEST(URLPathConversionsTest, RoundTripOfLocalPaths)
{
    for (const char16_t* path : {u"/home/u/a b/#1.html", u"/x/caf\u00e9", u"/", u"C:/web/a.html"})
    {
        CString url, back;
        FilePathToFileURL(path, url);
        URLToLocalPath(url.GetString(), back);
        EXPECT_EQ(back, CString(path)) << u8(url);
    }
}

struct ResolveCase
{
    const char* name;
    const char16_t* folder;
    const char16_t* root;
    const char16_t* http;
    const char16_t* link;
    unsigned result;
    const char* expected;
};

TEST(URLPathConversionsTest, ResolveURLWithBases)
{
    const ResolveCase cases[] = {
        {"dot segments", u"file:///s/d/", u"", u"", u"./img/../a.gif", 0, "file:///s/d/a.gif"},
        {"parent", u"file:///s/d/", u"", u"", u"../a.gif", 0, "file:///s/a.gif"},
        {"single dot", u"file:///s/d/", u"", u"", u".", 0, "file:///s/d/."},
        {"doubled slash", u"file:///s/d/", u"", u"", u"a//b", 0, "file:///s/d/a/b"},
        {"trailing slash dropped", u"file:///s/d/", u"", u"", u"a/", 0, "file:///s/d/a"},
        {"dot-name is a name", u"file:///s/d/", u"", u"", u"x/.a", 0, "file:///s/d/x/.a"},
        {"above the posix root", u"file:///s/", u"", u"", u"../../a", 0, "file:///a"},
        {"windows drive survives", u"file:///C|/", u"", u"", u"../a", 0, "file:///C|/a"},
        {"windows drive folder", u"file:///C|/s/d/", u"", u"", u"../a.gif", 0, "file:///C|/s/a.gif"},
        {"site root relative", u"file:///s/d/", u"file:///s/", u"", u"/a.gif", 0, "file:///s/a.gif"},
        {"site root relative without root", u"file:///s/d/", u"", u"", u"/a.gif", 1, "/a.gif"},
        {"ftp root", u"file:///s/d/", u"ftp:///", u"", u"/a.gif", 1, "/a.gif"},
        {"no folder", u"", u"", u"", u"a.gif", 1, "a.gif"},
        {"empty link", u"file:///s/d/", u"", u"", u"", 1, "file:///s/d"},
        {"template expression", u"file:///s/d/", u"", u"", u" {x} ", 1, " {x} "},
        {"anchor", u"file:///s/d/", u"", u"", u"#top", 3, "#top"},
        {"other scheme", u"file:///s/d/", u"", u"", u"mailto:x", 2, "mailto:x"},
        {"drive counts as scheme", u"file:///s/d/", u"", u"", u"C:/x", 2, "C:/x"},
        {"file scheme", u"file:///s/d/", u"", u"", u"FILE:///c|/x/", 0, "FILE:///c|/x"},
        {"unc passes", u"file:///s/d/", u"", u"", u"\\\\srv\\x", 0, "\\\\srv\\x"},
        {"with http address", u"file:///s/d/", u"file:///s/", u"http://www.ex.com/app/", u"/app/b/c.html", 0,
         "file:///s/b/c.html"},
        {"with http address and query", u"file:///s/d/", u"file:///s/", u"http://www.ex.com/", u"/a.php?x=1",
         0, "file:///s/a.php?x=1"},
        {"outside the http address", u"file:///s/d/", u"file:///s/", u"http://www.ex.com/app/",
         u"/other/c.html", 1, "/other/c.html"},
        {"unusable http address", u"file:///s/d/", u"file:///s/", u"ftp://x/", u"/a%20b.html", 0,
         "file:///s/a b.html"},
    };
    for (const auto& c : cases)
    {
        SCOPED_TRACE(c.name);
        CString out;
        unsigned r = ResolveURLWithBases(CString(c.folder), CString(c.root), CString(c.http), c.link, out);
        EXPECT_EQ(r, c.result);
        EXPECT_EQ(u8(out), c.expected);
    }
}

TEST(URLPathConversionsTest, ResolveURLAsksTheSiteForItsAddress)
{
    SetURLSiteServices({nullptr, [](const CString& path) {
                            return path == CString(u"/s/") ? CString(u"http://h/") : CString();
                        }});
    CString out;
    EXPECT_EQ(ResolveURL(CString(u"file:///s/d/"), CString(u"file:///s/"), u"/x.html", out), 0u);
    EXPECT_EQ(u8(out), "file:///s/x.html");
    SetURLSiteServices({});
}

TEST(URLPathConversionsTest, ServerPaths)
{
    CString out;
    LocalPathToServerPath(CString(u"file:///s/"), CString(u"http://www.ex.com/app/"), CString(u"/s/a/b.html"),
                          out);
    EXPECT_EQ(u8(out), "/app/a/b.html");
    LocalPathToServerPath(CString(u"file:///s/"), CString(), CString(u"/s/a.html"), out);
    EXPECT_EQ(u8(out), "/a.html");

    out = u"unchanged";
    ServerURLToLocalPath(CString(u"file:///s/"), CString(u"http://www.ex.com/app/"),
                         CString(u"http://WWW.EX.COM/app/x/a%20b.html"), out);
    EXPECT_EQ(u8(out), "/s/x/a b.html");
    out = u"unchanged";
    ServerURLToLocalPath(CString(u"file:///s/"), CString(u"http://www.ex.com/app/"),
                         CString(u"http://other.com/app/x.html"), out);
    EXPECT_EQ(u8(out), "unchanged");
}

TEST(URLPathConversionsTest, RebaseLink)
{
    struct Case
    {
        const char* name;
        const char16_t* link;
        const char* expected;
    };
    const Case cases[] = {
        {"document relative", u"img/a.gif", "../img/a.gif"},
        {"site root relative", u"/img/a.gif", "/img/a.gif"},
        {"trailing slash kept", u"img/", "../img/"},
        {"absolute left alone", u"http://x/a", "untouched"},
    };
    for (const auto& c : cases)
    {
        SCOPED_TRACE(c.name);
        CString out(u"untouched");
        RebaseLink(CString(u"file:///s/"), CString(u"file:///s/"), CString(u"file:///s/sub/"),
                   CString(u"file:///s/"), CString(c.link), out);
        EXPECT_EQ(u8(out), c.expected);
    }
}

TEST(URLPathConversionsTest, CollapseDotSegments)
{
    struct Case
    {
        const char* name;
        const char16_t* path;
        bool changed;
        const char* expected;
    };
    const Case cases[] = {
        {"windows folder", u"C:\\a\\..\\b", true, "C:\\b\\"},
        {"no dot dot", u"C:\\a\\.\\b.txt", false, "C:\\a\\.\\b.txt"},
        {"first segment kept", u"C:\\..\\..\\x.htm", true, "C:\\x.htm"},
        {"posix path", u"/a/../b.txt", true, "/b.txt"},
        {"posix folder", u"/a/./c/../d", true, "/a/d/"},
    };
    for (const auto& c : cases)
    {
        SCOPED_TRACE(c.name);
        CString path(c.path);
        EXPECT_EQ(CollapseDotSegments(path), c.changed);
        EXPECT_EQ(u8(path), c.expected);
    }
}

TEST(URLPathConversionsTest, SplitURLFragment)
{
    struct Case
    {
        const char16_t* link;
        int flag;
        const char* before;
        const char* after;
    };
    const Case cases[] = {
        {u"#cfvar#", 0, "#cfvar#", ""}, {u"page.html?x=1#y", 1, "page.html", "?x=1#y"},
        {u"a&#35;b", 0, "a&#35;b", ""}, {u"a.html#top", 1, "a.html", "#top"},
        {u"plain", 0, "plain", ""},
    };
    for (const auto& c : cases)
    {
        SCOPED_TRACE(CString(c.link).ToUtf8());
        CString before, after(u"junk");
        int flag = -1;
        SplitURLFragment(CString(c.link), before, flag, after);
        EXPECT_EQ(flag, c.flag);
        EXPECT_EQ(u8(before), c.before);
        EXPECT_EQ(u8(after), c.after);
    }
}

TEST(URLPathConversionsTest, SmallPredicates)
{
    EXPECT_EQ(u8(StripSiteRootFromAssetPath(CString(u"/s"), CString(u"/s/Templates/a.dwt"))),
              "/Templates/a.dwt");
    EXPECT_EQ(u8(StripSiteRootFromAssetPath(CString(u"/s"), CString(u"/s/Other/a"))), "/s/Other/a");

    struct Case
    {
        const char16_t* path;
        const char16_t* ext;
        bool expected;
    };
    const Case cases[] = {
        {u"a.HTML", u".html", true}, {u"a.html", u"html", true},  {u"html", u"html", true},
        {u"ahtml", u"html", false},  {u"a.htm", u".html", false}, {u"", u"html", false},
        {u"a.html", nullptr, false},
    };
    for (const auto& c : cases)
        EXPECT_EQ(PathHasExtension(c.path, c.ext), c.expected) << CString(c.path).ToUtf8();
    EXPECT_TRUE(PathHasAnyExtension(u"x.css", {CString(u"js"), CString(u".css")}));
    EXPECT_FALSE(PathHasAnyExtension(u"x.css", {CString(u"js")}));
}

TEST(URLPathConversionsTest, AppendFolderWildcardOnlyForExistingFolders)
{
    const char* tmp = std::getenv("ZV_TEST_TMP");
    std::filesystem::path dir = std::filesystem::path(tmp ? tmp : "/tmp") / "wildcard";
    std::filesystem::create_directories(dir);
    CString url;
    FilePathToFileURL(CString(dir.u16string()).GetString(), url);
    CString withSlash = url + u"/";
    AppendFolderWildcard(url);
    EXPECT_EQ(url, withSlash + u"*");
    AppendFolderWildcard(withSlash);
    EXPECT_EQ(url, withSlash);
    CString missing(u"file:///no/such/folder");
    AppendFolderWildcard(missing);
    EXPECT_EQ(u8(missing), "file:///no/such/folder");
}
} // namespace
