#include "maker/LXURI.h"

#include <gtest/gtest.h>

namespace
{
TEST(LXURITest, Parts)
{
    struct Case
    {
        const char* text;
        bool valid;
        const char* scheme;
        const char* host; // authority without user information
        const char* path;
        const char* filename;
        const char* extension;
    };
    const Case cases[] = {
        {"http://user@example.com:8080/a/b%20c.html?x=1#top", true, "http", "example.com:8080",
         "/a/b%20c.html", "b c.html", "html"},
        {"file:///home/me/site/index.htm", true, "file", "", "/home/me/site/index.htm", "index.htm", "htm"},
        {"images/logo.tar.gz", true, "", "", "images/logo.tar.gz", "logo.tar.gz", "gz"},
        {"mailto:someone@example.com", true, "mailto", "", "someone@example.com", "someone@example.com",
         "com"},
        {"http://example.com", true, "http", "example.com", "", "", ""},
        {"", false, "", "", "", "", ""},
        {"http://a/b%2", false, "", "", "", "", ""},
        {"http://a/\x01", false, "", "", "", "", ""},
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.text);
        LX::URI uri(c.text);
        EXPECT_EQ(uri.IsValidURI(), c.valid);
        if (!c.valid)
        {
            EXPECT_EQ(uri.ToString(), "");
            continue;
        }
        EXPECT_EQ(uri.GetScheme(), c.scheme);
        EXPECT_EQ(uri.IsAbsolute(), *c.scheme != 0);
        EXPECT_EQ(uri.GetAuthority(false), c.host);
        EXPECT_EQ(uri.GetPath(), c.path);
        EXPECT_EQ(uri.GetFilename(), c.filename);
        EXPECT_EQ(uri.GetExtension(), c.extension);
        EXPECT_EQ(uri.ToString(), c.text);
    }
    EXPECT_TRUE(LX::URI("HTTP://x/").IsOfType("http"));
    EXPECT_EQ(LX::URI("http://user@example.com/").GetAuthority(true), "user@example.com");
}

TEST(LXURITest, LocalPathsRoundTrip)
{
    struct Case
    {
        const char* path;
        const char* uri;
        const char* back;
    };
    const Case cases[] = {
        {"/home/me/a b/#1.html", "file:///home/me/a%20b/%231.html", "/home/me/a b/#1.html"},
        {"/srv/caf\xc3\xa9/100%.txt", "file:///srv/caf%C3%A9/100%25.txt", "/srv/caf\xc3\xa9/100%.txt"},
        {"C:\\a b\\x.htm", "file:///C:/a%20b/x.htm", "C:/a b/x.htm"},
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.path);
        LX::URI uri;
        uri.LocalPathToURI(c.path);
        EXPECT_EQ(uri.ToString(), c.uri);
        EXPECT_EQ(uri.ToLocalPath(), c.back);
        EXPECT_EQ(LX::URI(uri.ToString()).ToLocalPath(), c.back);
    }
    // Forms read from files made elsewhere.
    EXPECT_EQ(LX::URI("file:///C|/site/a.htm").ToLocalPath(), "C:/site/a.htm");
    EXPECT_EQ(LX::URI("file://server/share/a.htm").ToLocalPath(), "//server/share/a.htm");
    EXPECT_EQ(LX::URI("file://localhost/tmp/a.htm").ToLocalPath(), "/tmp/a.htm");
    EXPECT_EQ(LX::URI("http://example.com/a.htm").ToLocalPath(), "");
}
} // namespace
