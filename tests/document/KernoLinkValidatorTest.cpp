#include "DocumentTestSupport.h"

#include "document/KernoLinkValidator.h"
#include "win/WinUser.h"

using namespace doctest;

TEST(KernoLinkValidatorTest, RewritesLinksForTheNewFolder)
{
    struct Case
    {
        const char* name;
        const char16_t* link;
        bool rewritten;
        const char16_t* result;
    };
    // The page moves from /site/pages/ to /site/pages/deep/.
    const Case cases[] = {
        {"sibling file", u"other.html", true, u"../other.html"},
        {"parent folder file", u"../img/a.png", true, u"../../img/a.png"},
        {"query and fragment kept", u"other.html?x=1#top", true, u"../other.html?x=1#top"},
        {"into the new folder", u"deep/b.html", true, u"b.html"},
        {"anchor", u"#top", false, u"#top"},
        {"empty", u"", false, u""},
        {"root relative", u"/img/a.png", false, u"/img/a.png"},
        {"other scheme", u"http://example.com/a.html", false, u"http://example.com/a.html"},
        {"mail", u"mailto:someone@example.com", false, u"mailto:someone@example.com"},
        {"configuration folder", u"ZVConfiguration/x.js", false, u"ZVConfiguration/x.js"},
    };
    KernoLinkValidator v;
    v.SetRecord(u"file:///site/pages/deep/", u"file:///site/pages/", u"", u"", false, 0);
    for (const auto& c : cases)
    {
        SCOPED_TRACE(c.name);
        CString result;
        EXPECT_EQ(v.RewriteURL(c.link, result, false), c.rewritten);
        EXPECT_EQ(result, CString(c.result));
    }
}

TEST(KernoLinkValidatorTest, RewritesOnlyLinkAttributesOfMarkup)
{
    std::u16string source =
        u"<html><head><link rel=\"stylesheet\" HREF='style.css'></head>"
        u"<body background=bg.png><!-- <a href=\"commented.html\"> -->"
        u"<a title=\"x.html\" href=\"page.html\">p</a><img src=\"img/a.png\" alt=\"img/a.png\">"
        u"<script>var s = '<a href=\"inscript.html\">';</script><p data-x=\"a.html\">t</p></body></html>";
    KernoLinkValidator v;
    v.SetRecord(u"file:///site/", u"file:///site/pages/", u"", u"", false, 0);
    EXPECT_TRUE(v.RewriteLinksInSource(source));
    EXPECT_EQ(
        source,
        u"<html><head><link rel=\"stylesheet\" HREF='pages/style.css'></head>"
        u"<body background=pages/bg.png><!-- <a href=\"commented.html\"> -->"
        u"<a title=\"x.html\" href=\"pages/page.html\">p</a><img src=\"pages/img/a.png\" alt=\"img/a.png\">"
        u"<script>var s = '<a href=\"inscript.html\">';</script><p data-x=\"a.html\">t</p></body></html>");
}

TEST(KernoLinkValidatorTest, SaveIntoAnotherFolderRewritesRelativeLinks)
{
    const auto folder = ScratchFolder("save-as-links");
    std::filesystem::create_directories(folder / "pages" / "deep");
    const auto page = folder / "pages" / "page.html";
    WriteBytes(page, "<a href=\"other.html\">o</a><img src=\"/abs.png\">");

    struct Case
    {
        const char* name;
        int preference;
        int answer;
        const char* expected;
    };
    const Case cases[] = {
        {"always", 2, 0, "<a href=\"../other.html\">o</a><img src=\"/abs.png\">"},
        {"asked, yes", 1, IDYES, "<a href=\"../other.html\">o</a><img src=\"/abs.png\">"},
        {"asked, no", 1, IDNO, "<a href=\"other.html\">o</a><img src=\"/abs.png\">"},
        {"never", 0, 0, "<a href=\"other.html\">o</a><img src=\"/abs.png\">"},
    };
    for (const auto& c : cases)
    {
        SCOPED_TRACE(c.name);
        KernoDoc doc;
        RecordingHost host;
        host.answer = c.answer;
        doc.SetHost(&host);
        DocumentPreferences preferences = GetDocumentPreferences();
        preferences.updateLinksWhenFileChanges = c.preference;
        SetDocumentPreferences(preferences);
        ASSERT_TRUE(doc.OnOpenDocument(PathText(page).c_str()));
        const auto target = folder / "pages" / "deep" / "page.html";
        ASSERT_TRUE(doc.SaveDocument(PathText(target).c_str(), FALSE));
        EXPECT_EQ(ReadBytes(target), c.expected);
        EXPECT_EQ(host.keys.size(), c.preference == 1 ? 1u : 0u);
    }
    SetDocumentPreferences(DocumentPreferences());
}
