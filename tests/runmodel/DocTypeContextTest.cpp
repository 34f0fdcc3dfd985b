#include "DocTypeTestSupport.h"
#include "RunTreeBuilder.h"

#include "runmodel/DocTypeContext.h"

using namespace zvtest;

namespace
{
const char* const kXhtml1 = "DOCTYPE html PUBLIC \"-//W3C//DTD XHTML 1.0 Transitional//EN\" "
                            "\"http://www.w3.org/TR/xhtml1/DTD/xhtml1-transitional.dtd\"";
}

class DocTypeContextTest : public DocTypeTest
{
protected:
    void SetUp() override
    {
        DocTypeTest::SetUp();
        UseProjectConfiguration();
        LoadDocumentTypes();
    }
    void TearDown() override
    {
        for (RunDirective* d : directives)
            factory.FreeRun(d);
        DocTypeTest::TearDown();
    }
    RunDirective* Directive(const std::string& text)
    {
        RunDirective* d = factory.CreateDirective();
        d->SetText(U16(text));
        directives.push_back(d);
        return d;
    }
    RunFactory factory{u"_DocTypeContext_Test", 0x10000};
    std::vector<RunDirective*> directives;
};

TEST_F(DocTypeContextTest, LayoutEngineMarker)
{
    struct Case
    {
        const char* doctype;
        int kind, major, minor, extensionKind;
    } cases[] = {
        {"DOCTYPE html PUBLIC \"-//Lumirex//ZVExtension layout-engine 5.0//pi\"", 2, 5, 0, 1},
        {"DOCTYPE html PUBLIC \"-//ostrane//zvextension layout-engine 3//floater\"", 2, 4, 0, 2},
        {"DOCTYPE html PUBLIC \"-//ostrane//zvextension layout-engine   6.2\"", 2, 6, 2, 0},
        {"DOCTYPE html PUBLIC \"-//lumirex//zvextension layout-engine 7.1//dialog\"", 2, 7, 1, 0},
        {"\"-//lumirex//zvextension layout-engine 5.0//pi\"", 0, 4, 0, 0}, // marker at the first character
        {kXhtml1, 0, 4, 0, 0},
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.doctype);
        DocTypeContext context;
        context.SetDoctypeRun(Directive(c.doctype), 65001);
        EXPECT_EQ(context.languageKind, c.kind);
        EXPECT_EQ(context.extensionMajorVersion, c.major);
        EXPECT_EQ(context.extensionMinorVersion, c.minor);
        EXPECT_EQ(context.extensionKind, c.extensionKind);
        EXPECT_EQ(context.codePage, 65001);
    }
}

TEST_F(DocTypeContextTest, DoctypeRunChangesAndRemoval)
{
    DocTypeContext context;
    context.SetLanguageKind(DocTypeContext::kXml);
    RunDirective* run = Directive(kXhtml1);
    context.SetDoctypeRun(run, 1252);
    ASSERT_NE(context.declarationProfile, nullptr);
    EXPECT_EQ(S8(context.declarationProfile->id), "lx_xhtml_1_transitional");
    EXPECT_EQ(context.languageKind, DocTypeContext::kHtml); // an HTML-rooted profile makes XML text HTML
    EXPECT_TRUE(context.IsXhtmlDocument());
    EXPECT_TRUE(context.IsXmlSyntaxDocument());
    EXPECT_FALSE(context.IsXhtmlStrictDocument());

    context.SetDoctypeRun(nullptr, 65001);
    EXPECT_EQ(context.declarationProfile, nullptr);
    EXPECT_EQ(S8(context.doctypeText), "");
    EXPECT_EQ(context.doctypeRun, nullptr);
    EXPECT_FALSE(context.IsXhtmlDocument()); // remembered answers were forgotten
    context.codePage = 7;
    context.SetDoctypeRun(nullptr, 65001); // no run twice: nothing changes
    EXPECT_EQ(context.codePage, 7);

    // An unknown DOCTYPE gets a profile of its own, not a registered one.
    context.SetDoctypeRun(Directive("DOCTYPE html PUBLIC \"-//Acme//DTD Widget 2.0//EN\""), 65001);
    ASSERT_NE(context.declarationProfile, nullptr);
    EXPECT_EQ(S8(context.declarationProfile->id), "lx_widget_20");
    EXPECT_EQ(FindDeclarationProfile(u"lx_widget_20"), nullptr);
}

TEST_F(DocTypeContextTest, FixedContextTakesOnlyTheVersion)
{
    DocTypeContext context;
    context.SetLanguageKind(DocTypeContext::kExtensionXml);
    context.extensionKind = 1;
    context.fixed = 1;
    context.SetDoctypeRun(
        Directive("DOCTYPE html PUBLIC \"-//lumirex//zvextension layout-engine 9.3//floater\""), 65001);
    EXPECT_EQ(context.languageKind, DocTypeContext::kExtensionXml);
    EXPECT_EQ(context.extensionKind, 1);
    EXPECT_EQ(context.extensionMajorVersion, 9);
    EXPECT_EQ(context.extensionMinorVersion, 3);
    EXPECT_EQ(context.declarationProfile, nullptr);
}

TEST_F(DocTypeContextTest, QuestionsByLanguageKind)
{
    struct Case
    {
        int kind;
        bool has, html, xhtml, xmlSyntax;
        const char* mime;
    } cases[] = {
        {-2, false, false, false, false, "text/plain"}, {-1, false, false, false, false, "text/plain"},
        {0, true, true, false, false, "text/html"},     {1, true, false, false, true, "text/xml"},
        {2, true, true, false, false, "text/html"},     {3, true, false, false, true, "text/xml"},
        {4, true, false, false, false, "text/plain"},   {5, true, true, true, true, "text/xsl"},
        {6, true, true, false, false, "text/html"},
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.kind);
        DocTypeContext context;
        context.SetLanguageKind(c.kind);
        EXPECT_EQ(context.HasDocument(), c.has);
        EXPECT_EQ(context.IsHtmlDocument(), c.html);
        EXPECT_EQ(context.IsXhtmlDocument(), c.xhtml);
        EXPECT_EQ(context.IsXmlSyntaxDocument(), c.xmlSyntax);
        EXPECT_EQ(context.IsPlainHtmlDocument(), c.html); // without a profile, every HTML kind
        EXPECT_EQ(S8(context.GetMimeType()), c.mime);
    }
}

TEST_F(DocTypeContextTest, AnswersAreRecomputedAfterAProfileChange)
{
    DocTypeContext context;
    context.SetLanguageKind(DocTypeContext::kHtml);
    context.SetDeclarationProfile(FindDeclarationProfile(u"lx_html_5"));
    EXPECT_TRUE(context.IsPlainHtmlDocument());
    EXPECT_FALSE(context.IsXmlSyntaxDocument());
    DocTypeContext copy(context);
    EXPECT_EQ(copy.declarationProfile, context.declarationProfile);
    context.SetDeclarationProfile(FindDeclarationProfile(u"lx_xhtml_1_strict"));
    EXPECT_FALSE(context.IsPlainHtmlDocument());
    EXPECT_TRUE(context.IsXmlSyntaxDocument());
    EXPECT_TRUE(context.IsXhtmlStrictDocument());
    EXPECT_TRUE(copy.IsPlainHtmlDocument());
}

TEST_F(DocTypeContextTest, InitForFile)
{
    write("app", "site/page.html",
          "<!DOCTYPE html PUBLIC \"-//W3C//DTD XHTML 1.0 Strict//EN\" "
          "\"http://www.w3.org/TR/xhtml1/DTD/xhtml1-strict.dtd\">\n<html></html>");
    write("app", "site/notes.txt", "<!DOCTYPE html>\n");
    write("app", "site/data.xml", "<?xml version=\"1.0\"?>\n<root/>");
    struct Case
    {
        const char* file;
        const char* type;
        int kind;
        const char* profile;
    } cases[] = {
        {"site/page.html", "HTML", 0, "lx_xhtml_1_strict"},
        {"site/notes.txt", "Text", -1, ""},
        {"site/data.xml", "XML", 1, ""},
        {"site/missing.html", "HTML", 0, ""},
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.file);
        DocTypeContext context;
        context.InitForFile(u"file://" + folder("app") + CString::FromUtf8(c.file));
        ASSERT_NE(context.documentType, nullptr);
        EXPECT_EQ(S8(context.documentType->id), c.type);
        EXPECT_EQ(context.languageKind, c.kind);
        EXPECT_EQ(context.declarationProfile ? S8(context.declarationProfile->id) : "", c.profile)
            << S8(context.doctypeText);
    }
    DocTypeContext given;
    given.InitForFile(u"http://example.com/a.php", u"<!DOCTYPE html>");
    EXPECT_EQ(S8(given.documentType->id), "PHP_MySQL");
    EXPECT_EQ(S8(given.declarationProfile->id), "lx_html_5");
    EXPECT_EQ(S8(given.GetMimeType()), "application/x-httpd-php");
}

TEST_F(DocTypeContextTest, SvgAndServerModelNames)
{
    DocTypeContext context;
    context.documentType = FindDocumentTypeInfo(u"SVG");
    EXPECT_FALSE(context.IsSvgDocument());
    context.SetLanguageKind(DocTypeContext::kXml);
    EXPECT_TRUE(context.IsSvgDocument());
    context.documentType = FindDocumentTypeInfo(u"XML");
    EXPECT_FALSE(context.IsSvgDocument());
    context.SetDoctypeText(u"<!DOCTYPE svg PUBLIC \"-//W3C//DTD SVG 1.1//EN\">");
    EXPECT_TRUE(context.IsSvgDocument()); // profile made from the declaration is titled "SVG 1.1"

    BlankDocumentProfile type;
    type.serverModelName = u"New";
    type.priorServerModelName = u"Old";
    context.documentType = &type;
    EXPECT_EQ(S8(context.GetServerModelName()), "New");
    context.usePriorServerModel = 1;
    EXPECT_EQ(S8(context.GetServerModelName()), "Old");
    EXPECT_EQ(S8(DocTypeContext::GetDocumentServerModelName(nullptr)), "");
}
