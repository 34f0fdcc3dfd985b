#include "DocTypeTestSupport.h"

#include "runmodel/BlankDocumentProfile.h"
#include "runmodel/DocTypeContext.h"

#include <map>

using namespace zvtest;

namespace
{
// Server models stand in as distinct addresses named by their display names.
class ServerModelTable
{
public:
    ServerModel* Find(const CString& name)
    {
        auto it = m_names.find(name.ToUtf8());
        return it == m_names.end() ? nullptr : reinterpret_cast<ServerModel*>(&it->second);
    }
    CString Name(ServerModel* model) const
    {
        for (const auto& [name, slot] : m_names)
            if (reinterpret_cast<const ServerModel*>(&slot) == model)
                return CString::FromUtf8(name);
        return CString();
    }
    void Add(const std::string& name) { m_names[name] = 0; }

private:
    std::map<std::string, int> m_names;
};

IKernoDoc* FakeDocument()
{
    static int token;
    return reinterpret_cast<IKernoDoc*>(&token);
}
} // namespace

class ShippedDocumentTypesTest : public DocTypeTest
{
protected:
    void SetUp() override
    {
        DocTypeTest::SetUp();
        UseProjectConfiguration();
        LoadDocumentTypes();
    }
};

TEST_F(ShippedDocumentTypesTest, LoadsTheIdsTheCodeNames)
{
    for (const char* id : {"HTML", "Text", "XML", "CSS", "JavaScript", "PHP_MySQL", "SVG", "ZVTemplate",
                           "ZVTemplate_PHP", "LibraryItem", "XSLT-fragment", "ASP-JS", "ASP.NET_CSharp",
                           "ASP.NET_VB", "JSP", "LESS", "SCSS", "Sass"})
    {
        SCOPED_TRACE(id);
        EXPECT_NE(FindDocumentTypeInfo(CString::FromUtf8(id)), nullptr);
    }
    for (const char* id :
         {"lx_html_5", "lx_html_401_frameset", "lx_xhtml_1_frameset", "lx_xhtml_1_transitional"})
    {
        SCOPED_TRACE(id);
        EXPECT_NE(FindDeclarationProfile(CString::FromUtf8(id)), nullptr);
    }
    EXPECT_TRUE(messages.empty()) << messages.front();
    EXPECT_EQ(GetHtmlDocumentTypeInfo()->internalType, 0);
    EXPECT_EQ(GetXmlDocumentTypeInfo()->internalType, 1);
    EXPECT_EQ(S8(GetHtmlDocumentTypeInfo()->defaultExtension), ".html");
    EXPECT_EQ(S8(GetDefaultHtmlDeclarationProfile()->id), "lx_html_5");
    EXPECT_EQ(GetDefaultHtmlDocTypeContext().documentType, GetHtmlDocumentTypeInfo());
    EXPECT_EQ(GetNoDocumentDocTypeContext().languageKind, -2);
}

TEST_F(ShippedDocumentTypesTest, PicksTheTypeOfAFile)
{
    struct Case
    {
        const char* file;
        const char* id;
        int matched;
    } cases[] = {
        {"index.html", "HTML", 1},     {"PAGE.HTM", "HTML", 1},      {"html", "HTML", 1},
        {"notes.txt", "Text", 1},      {"photo.raw", "Text", 0},     {"style.css", "CSS", 1},
        {"mixins.less", "CSS", 1},     {"app.js", "JavaScript", 1},  {"feed.xml", "XML", 1},
        {"logo.svg", "SVG", 1},        {"cart.php", "PHP_MySQL", 1}, {"main.zvt", "ZVTemplate", 1},
        {"nav.lbi", "LibraryItem", 1}, {"a.b/readme", "Text", 0},
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.file);
        int matched = -1;
        BlankDocumentProfile* type =
            FindDocumentTypeInfoForFile(CString::FromUtf8(c.file), nullptr, &matched);
        ASSERT_NE(type, nullptr);
        EXPECT_EQ(S8(type->id), c.id);
        EXPECT_EQ(matched, c.matched);
    }
}

TEST_F(ShippedDocumentTypesTest, PreprocessorTypesAreFoundByTitleOnly)
{
    ASSERT_NE(FindDocumentTypeInfo(u"LESS"), nullptr);
    EXPECT_EQ(S8(FindDocumentTypeInfo(u"LESS")->title), "LESS");
    EXPECT_EQ(S8(FindDocumentTypeInfo(u"LESS")->id), "CSS");
    EXPECT_EQ(FindDocumentTypeInfo(u"less"), nullptr);
    EXPECT_EQ(S8(FindDocumentTypeInfo(u"CSS")->title), "CSS");

    std::vector<CString> ids;
    ListDocumentTypes(false, 2, ids, false);
    const std::string list = Join(ids);
    for (const char* expected : {"HTML,", ",CSS,", ",LESS,", ",SCSS,", ",Sass,", ",JavaScript,"})
        EXPECT_NE(list.find(expected), std::string::npos) << expected << " in " << list;
    EXPECT_EQ(list.find("PHP_MySQL"), std::string::npos);
}

TEST_F(ShippedDocumentTypesTest, ListLeavesOutRetiredAndXsltServerTypes)
{
    std::vector<CString> ids;
    ListDocumentTypes(false, 1, ids, false);
    EXPECT_EQ(Join(ids), "PHP_MySQL,ZVTemplate_PHP,ASP-VB");
    ids.clear();
    ListDocumentTypes(false, 1, ids, true);
    EXPECT_EQ(Join(ids), "PHP_MySQL,ZVTemplate_PHP,ASP-VB,ASP-JS,ASP.NET_CSharp,ASP.NET_VB,JSP");
}

TEST_F(ShippedDocumentTypesTest, MimeTypesIgnoreDotsAndCase)
{
    for (const char* ext : {"css", ".css", "CSS", "..Css"})
        EXPECT_EQ(S8(GetMimeTypeForExtension(CString::FromUtf8(ext))), "text/css") << ext;
    EXPECT_EQ(S8(GetMimeTypeForExtension(u"png")), "image/png");
    EXPECT_EQ(S8(GetMimeTypeForExtension(u"")), "");
    EXPECT_EQ(S8(GetMimeTypeForURI(u"http://example.com/a.b/page.PHP?x=1.css#top")),
              "application/x-httpd-php");
    EXPECT_TRUE(IsRegisteredMimeType(u"TEXT/HTML"));
    EXPECT_FALSE(IsRegisteredMimeType(u""));
    EXPECT_TRUE(IsXmlFileName(u"a.XML"));
    EXPECT_TRUE(IsXmlFileName(u"feed.rss"));
    EXPECT_FALSE(IsXmlFileName(u"xml"));
    EXPECT_FALSE(IsXmlFileName(u"page.html"));
}

TEST_F(ShippedDocumentTypesTest, SharedServerExtensionWithoutDocument)
{
    // Both ASP types list "asp": without a site the default id is HTML's, so the later one wins.
    EXPECT_EQ(S8(FindDocumentTypeInfoForFile(u"a.asp")->id), "ASP-JS");
    DocumentTypeServices s;
    s.hasCurrentSite = [] { return true; };
    s.currentSiteDefaultDocumentTypeId = [] { return CString(u"ASP-VB"); };
    SetDocumentTypeServices(s);
    EXPECT_EQ(S8(FindDocumentTypeInfoForFile(u"a.asp")->id), "ASP-VB");
}

TEST_F(ShippedDocumentTypesTest, XsltFragmentFollowsImpliedStartTags)
{
    ServerModelTable models;
    models.Add("XSLT");
    bool fragment = false;
    DocumentTypeServices s;
    s.findServerModel = [&](const CString& n) { return models.Find(n); };
    s.serverModelDisplayName = [&](ServerModel* m) { return models.Name(m); };
    s.isFragmentDocument = [&](IKernoDoc*) { return fragment; };
    SetDocumentTypeServices(s);
    EXPECT_EQ(S8(FindDocumentTypeInfoForFile(u"t.xsl", FakeDocument())->id), "XSLT");
    fragment = true;
    EXPECT_EQ(S8(FindDocumentTypeInfoForFile(u"t.xsl", FakeDocument())->id), "XSLT-fragment");
}

TEST_F(ShippedDocumentTypesTest, ServerModelScoringPicksTheBestRecogniser)
{
    ServerModelTable models;
    for (const char* n : {"ASP VBScript", "ASP JavaScript"})
        models.Add(n);
    std::map<std::string, int> scores;
    CString siteModel;
    DocumentTypeServices s;
    s.findServerModel = [&](const CString& n) { return models.Find(n); };
    s.serverModelDisplayName = [&](ServerModel* m) { return models.Name(m); };
    s.canRecognizeDocument = [&](ServerModel* m, IKernoDoc*) { return scores[models.Name(m).ToUtf8()]; };
    s.documentSiteServerModelName = [&](IKernoDoc*) { return siteModel; };
    SetDocumentTypeServices(s);

    struct Case
    {
        const char* name;
        int vb, js;
        const char* site;
        const char* expected;
    } cases[] = {
        {"higher score wins", 1, 3, "", "ASP-JS"},
        {"first of equal scores", 2, 2, "", "ASP-VB"},
        {"site model breaks a tie", 2, 2, "ASP JavaScript", "ASP-JS"},
        {"nobody can tell", -1, -1, "", "HTML"},
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.name);
        scores["ASP VBScript"] = c.vb;
        scores["ASP JavaScript"] = c.js;
        siteModel = CString::FromUtf8(c.site);
        EXPECT_EQ(S8(FindDocumentTypeInfoForFile(u"x.asp", FakeDocument())->id), c.expected);
    }
}

TEST_F(ShippedDocumentTypesTest, TypesWithUnconfiguredServerModelsAreRemoved)
{
    DocumentTypeServices s;
    s.isConfiguredServerModel = [](const CString& n) { return n == u"PHP MySQL" || n == u"XSLT"; };
    SetDocumentTypeServices(s);
    RemoveTypesWithMissingServerModels();
    EXPECT_NE(FindDocumentTypeInfo(u"PHP_MySQL"), nullptr);
    EXPECT_NE(FindDocumentTypeInfo(u"HTML"), nullptr);
    EXPECT_EQ(FindDocumentTypeInfo(u"JSP"), nullptr);
    EXPECT_EQ(FindDocumentTypeInfo(u"ASP-VB"), nullptr);
    EXPECT_EQ(GetDocumentTypeIndex(FindDocumentTypeInfo(u"HTML")), 0);
}

TEST_F(ShippedDocumentTypesTest, LookupsByInternalTypeAndTitle)
{
    EXPECT_EQ(S8(GetDocumentTypeIdForInternalType(-1, u"readme.js")), "JavaScript");
    EXPECT_EQ(S8(GetDocumentTypeIdForInternalType(-1, u"")), "Text");
    EXPECT_EQ(S8(GetDocumentTypeIdForInternalType(5, u"")), "XSLT");
    EXPECT_EQ(S8(GetDocumentTypeIdForInternalType(42, u"")), "");
    EXPECT_EQ(S8(GetDocumentTypeIdForTitle(u"Library Item")), "LibraryItem");
    EXPECT_EQ(GetInternalTypeForId(u"ZVTemplate"), 6);
    EXPECT_EQ(GetInternalTypeForId(u"nope"), -1);
    EXPECT_EQ(GetDocumentTypeIndex(nullptr), -1);
}

TEST(DocumentTypeNames, ServerNamesForScripts)
{
    struct Case
    {
        const char* model;
        const char* id;
        const char* language;
        const char* server;
        const char* folder;
    } cases[] = {
        {"PHP MySQL", "PHP_MySQL", "", "PHP", "PHP_MySQL"},
        {"ASP VBScript", "ASP-VB", "VBScript", "ASP", "ASP_VBS"},
        {"ASP JavaScript", "ASP-JS", "JavaScript", "ASP", "ASP_JS"},
        {"ASP.NET C#", "ASP.NET_CSharp", "C#", "ASP.NET", "ASP.NET_CSharp"},
        {"Glacix", "Glacix", "GQML", "Glacix", "Glacix"},
        {"JSP", "JSP", "Java", "JSP", "JSP"},
        {"Trailing ", "T", "Trailing ", "Trailing", "T"},
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.model);
        BlankDocumentProfile type;
        type.serverModelName = CString::FromUtf8(c.model);
        type.id = CString::FromUtf8(c.id);
        EXPECT_EQ(S8(GetServerLanguageName(&type)), c.language);
        EXPECT_EQ(S8(GetServerName(&type)), c.server);
        EXPECT_EQ(S8(GetServerModelFolderName(&type)), c.folder);
    }
}

TEST(DocumentTypeNames, InternalTypeNames)
{
    struct Case
    {
        const char* name;
        int internalType, htmlFamily, dynamic;
    } cases[] = {
        {"HTML", 0, 1, 0},       {"HTML4", 0, 1, 0},       {"Dynamic", 0, 1, 1},
        {"XML", 1, 0, 0},        {"ZVExtension", 4, 1, 0}, {"XSLT", 5, 1, 0},
        {"ZVTemplate", 6, 1, 0}, {"Text", -1, 0, 0},       {"html", -1, 0, 0},
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.name);
        BlankDocumentProfile type;
        ApplyInternalTypeName(type, CString::FromUtf8(c.name));
        EXPECT_EQ(type.internalType, c.internalType);
        EXPECT_EQ(type.htmlFamily, c.htmlFamily);
        EXPECT_EQ(type.dynamic, c.dynamic);
    }
}
