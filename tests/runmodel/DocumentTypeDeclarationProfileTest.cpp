#include "DocTypeTestSupport.h"

#include "runmodel/DocumentTypeDeclarationProfile.h"

using namespace zvtest;

namespace
{
const char* const kXhtml1 = "<!DOCTYPE html PUBLIC \"-//W3C//DTD XHTML 1.0 Transitional//EN\" "
                            "\"http://www.w3.org/TR/xhtml1/DTD/xhtml1-transitional.dtd\">";

DeclarationProfileRef Profile(const char* id, const char* declaration, std::vector<CString> contexts = {})
{
    auto p = std::make_shared<DocumentTypeDeclarationProfile>();
    p->id = CString::FromUtf8(id);
    p->SetDeclaration(CString::FromUtf8(declaration));
    p->dtdContexts = std::move(contexts);
    return p;
}
} // namespace

TEST(DoctypeDeclarationParsing, Parts)
{
    struct Case
    {
        const char* text;
        bool ok;
        const char* declaration;
        // root|keyword|prefix|owner|class|name|rest|language|system|subset
        const char* parts;
    } cases[] = {
        {kXhtml1, true, kXhtml1,
         "html|PUBLIC|-|W3C|DTD|XHTML|1.0 "
         "Transitional|EN|http://www.w3.org/TR/xhtml1/DTD/xhtml1-transitional.dtd|0"},
        {"  <!DOCTYPE HTML PUBLIC \"-//W3C//DTD HTML 4.01//EN\"  ", true,
         "<!DOCTYPE HTML PUBLIC \"-//W3C//DTD HTML 4.01//EN\">", "HTML|PUBLIC|-|W3C|DTD|HTML|4.01|EN||0"},
        {"DOCTYPE html", true, "<!DOCTYPE html>", "html|||||||||0"},
        {"<!DOCTYPE html>", true, "<!DOCTYPE html>", "html|||||||||0"},
        {"<!DOCTYPE svg SYSTEM \"about:blank\">", true, "<!DOCTYPE svg SYSTEM \"about:blank\">",
         "svg|||||||||0"},
        {"<!DOCTYPE note [ <!ELEMENT note ANY> ]>", true, "<!DOCTYPE note [ <!ELEMENT note ANY> ]>",
         "note|||||||||1"},
        {"<!DOCTYPE x PUBLIC \"no-slashes\">", true, "<!DOCTYPE x PUBLIC \"no-slashes\">", "x|||||||||0"},
        {"<!doctype html>", false, "", "|||||||||0"},
        {"<!DOCTYPE  ", false, "<!DOCTYPE>", "|||||||||0"},
        {"   ", false, "", "|||||||||0"},
        {"", false, "", "|||||||||0"},
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.text);
        CString declaration;
        DoctypeDeclarationParts p;
        EXPECT_EQ(ParseDoctypeDeclaration(CString::FromUtf8(c.text), declaration, p), c.ok);
        EXPECT_EQ(S8(declaration), c.declaration);
        const std::string parts = S8(p.rootName) + "|" + S8(p.externalIdKeyword) + "|" + S8(p.ownerPrefix) +
                                  "|" + S8(p.ownerName) + "|" + S8(p.textClass) + "|" +
                                  S8(p.descriptionName) + "|" + S8(p.descriptionRest) + "|" + S8(p.language) +
                                  "|" + S8(p.systemId) + "|" + std::to_string(p.hasInternalSubset);
        EXPECT_EQ(parts, c.parts);
    }
}

TEST(DoctypeDeclarationParsing, Matching)
{
    struct Case
    {
        const char* a;
        const char* b;
        bool match;
    } cases[] = {
        {"<!DOCTYPE html>", "<!doctype HTML>", true},
        {"<!DOCTYPE html PUBLIC \"x\">", "DOCTYPE   html\n PUBLIC \"X\">", true},
        {"<!DOCTYPE html<!-- note --> PUBLIC>", "<!DOCTYPE html  PUBLIC>", true},
        {"<!DOCTYPE html>", "<!DOCTYPE htm>", false},
        {"<!DOCTYPE html>", "<!DOCTYPE html", true},
        {"<!DOCTYPE html>", "<!DOCTYPE html> trailing", true},
        {"<!DOCTYPE a [<!ENTITY x \"y\">]>", "<!DOCTYPE a [<!ENTITY x \"y\">]>", true},
        {"<!DOCTYPE html<!-- open", "<!DOCTYPE html>", false},
        {"<!ELEMENT html>", "<!ELEMENT html>", false},
        {"", "", false},
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(std::string(c.a) + " ~ " + c.b);
        EXPECT_EQ(DoctypeDeclarationsMatch(CString::FromUtf8(c.a), CString::FromUtf8(c.b)), c.match);
    }
}

using DeclarationProfilesTest = DocTypeTest;

TEST_F(DeclarationProfilesTest, ProfilesMadeFromADeclarationGetFreeIds)
{
    const char* html401 = "<!DOCTYPE HTML PUBLIC \"-//W3C//DTD HTML 4.01//EN\">";
    DocumentTypeDeclarationProfile made;
    ASSERT_TRUE(made.InitFromDeclaration(CString::FromUtf8(kXhtml1)));
    EXPECT_EQ(S8(made.id), "lx_xhtml_10_transitional");
    EXPECT_EQ(S8(made.title), "XHTML 1.0 Transitional");
    EXPECT_EQ(S8(made.rootElement), "<html></html>");
    EXPECT_EQ(S8(made.GetPublicIdentifier()), "-//W3C//DTD XHTML 1.0 Transitional//EN");
    EXPECT_EQ(S8(GetDeclarationBody(&made, true)),
              S8(made.declaration.Mid(2, made.declaration.GetLength() - 3)));

    RegisterDeclarationProfile(Profile("lx_html_401", html401));
    RegisterDeclarationProfile(Profile("lx_html_401_1", html401));
    DocumentTypeDeclarationProfile second;
    ASSERT_TRUE(second.InitFromDeclaration(CString::FromUtf8(html401)));
    EXPECT_EQ(S8(second.id), "lx_html_401_2");
    for (int n = 2; n <= 9; ++n)
        RegisterDeclarationProfile(Profile(("lx_html_401_" + std::to_string(n)).c_str(), html401));
    DocumentTypeDeclarationProfile full;
    EXPECT_FALSE(full.InitFromDeclaration(CString::FromUtf8(html401)));
    EXPECT_FALSE(full.InitFromDeclaration(u"<!doctype html>"));
}

TEST_F(DeclarationProfilesTest, RegistrationAndLookup)
{
    const DeclarationProfileRef five = Profile("lx_html_5", "<!DOCTYPE html>", {u"html", u"html5"});
    RegisterDeclarationProfile(five);
    RegisterDeclarationProfile(five);
    RegisterDeclarationProfile(Profile("junk", "html"));
    ASSERT_EQ(GetDeclarationProfiles().size(), 1u);
    EXPECT_EQ(FindDeclarationProfile(u"lx_html_5"), five);
    EXPECT_EQ(FindDeclarationProfile(u""), nullptr);
    EXPECT_EQ(FindDeclarationProfileForText(u"<!doctype HTML>"), five);
    EXPECT_EQ(FindDeclarationProfileForText(u""), nullptr);
    const DeclarationProfileRef none = FindDeclarationProfile(u"none");
    ASSERT_NE(none, nullptr);
    EXPECT_EQ(S8(none->title), "None");
    EXPECT_TRUE(IsNoneProfile(none.get()));
    EXPECT_FALSE(IsNoneProfile(five.get()));
}

TEST_F(DeclarationProfilesTest, RequirementAndApplicableProfiles)
{
    RegisterDeclarationProfile(Profile("h5", "<!DOCTYPE html>", {u"html", u"html5"}));
    RegisterDeclarationProfile(
        Profile("fs", "<!DOCTYPE html PUBLIC \"-//W3C//DTD HTML 4.01 Frameset//EN\">", {u"frameset"}));
    RegisterDeclarationProfile(Profile("svg", "<!DOCTYPE svg>", {}));
    auto ids = [](const std::vector<DeclarationProfileRef>& list) {
        std::string out;
        for (const auto& p : list)
            out += (out.empty() ? "" : ",") + S8(p->id);
        return out;
    };
    struct Case
    {
        const char* name;
        int internalType;
        std::vector<CString> contexts;
        int requirement;
        const char* profiles;
    } cases[] = {
        {"html", 0, {u"html"}, 0, "h5"},
        {"none", 0, {u"none"}, 2, ""},
        {"required", 0, {u"required"}, 1, "h5,fs,svg"},
        {"required among others", 0, {u"required", u"frameset"}, 1, "fs"},
        {"no contexts", 1, {}, 0, "h5,fs,svg"},
        {"by profile id", 0, {u"svg"}, 0, "svg"},
        {"plain text", -1, {u"html"}, 2, ""},
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.name);
        BlankDocumentProfile type;
        type.internalType = c.internalType;
        type.dtdContexts = c.contexts;
        EXPECT_EQ(GetDoctypeRequirement(&type), c.requirement);
        EXPECT_EQ(type.AcceptsDoctype(), c.requirement != 2);
        EXPECT_EQ(ids(GetProfilesForDocumentType(&type)), c.profiles);
    }
    EXPECT_EQ(GetDoctypeRequirement(nullptr), 2);
    EXPECT_EQ(ids(GetFramesetProfiles()), "fs");
}

TEST_F(DeclarationProfilesTest, Predicates)
{
    const auto h5 = Profile("lx_html_5", "<!DOCTYPE html>", {u"html", u"html5"});
    const auto strict = Profile("s", "<!DOCTYPE HTML PUBLIC \"-//W3C//DTD HTML 4.01//EN\" "
                                     "\"http://www.w3.org/TR/html4/strict.dtd\">");
    const auto loose = Profile("l", "<!DOCTYPE HTML PUBLIC \"-//W3C//DTD HTML 4.01 Transitional//EN\" "
                                    "\"http://www.w3.org/TR/html4/loose.dtd\">");
    const auto xt = Profile("xt", kXhtml1);
    const auto xs = Profile("xs", "<!DOCTYPE html PUBLIC \"-//W3C//DTD XHTML 1.0 Strict//EN\">");
    const auto svg = Profile("svg", "<!DOCTYPE svg PUBLIC \"-//W3C//DTD SVG 1.1//EN\">");
    struct Case
    {
        const char* name;
        const DocumentTypeDeclarationProfile* p;
        bool rooted, html5, xhtml, plain, strict4, transitional4, xstrict;
    } cases[] = {
        {"html5", h5.get(), true, true, false, true, false, false, false},
        {"4.01 strict", strict.get(), true, false, false, true, true, false, false},
        {"4.01 loose", loose.get(), true, false, false, true, false, true, false},
        {"xhtml transitional", xt.get(), true, false, true, false, false, false, false},
        {"xhtml strict", xs.get(), true, false, true, false, false, false, true},
        {"svg", svg.get(), false, false, false, false, false, false, false},
        {"null", nullptr, false, false, false, false, false, false, false},
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.name);
        EXPECT_EQ(IsHtmlRootedProfile(c.p), c.rooted);
        EXPECT_EQ(IsHtml5Profile(c.p), c.html5);
        EXPECT_EQ(IsXhtmlProfile(c.p), c.xhtml);
        EXPECT_EQ(IsPlainHtmlProfile(c.p), c.plain);
        EXPECT_EQ(IsHtml4StrictProfile(c.p), c.strict4);
        EXPECT_EQ(IsHtml4TransitionalProfile(c.p), c.transitional4);
        EXPECT_EQ(IsXhtmlStrictProfile(c.p), c.xstrict);
    }
    NewDocumentDoctypeDefaults d = GetNewDocumentDoctypeDefaults();
    d.writeHtml5InXhtml = true;
    SetNewDocumentDoctypeDefaults(d);
    EXPECT_TRUE(IsXhtmlProfile(h5.get()));
    EXPECT_FALSE(IsPlainHtmlProfile(h5.get()));
    EXPECT_TRUE(IsXhtmlStrictProfile(h5.get()));
}

TEST_F(DeclarationProfilesTest, DefaultsFollowTheNewDocumentTable)
{
    UseProjectConfiguration();
    LoadDocumentTypes();
    BlankDocumentProfile* html = GetHtmlDocumentTypeInfo();
    BlankDocumentProfile* php = FindDocumentTypeInfo(u"PHP_MySQL");
    ASSERT_TRUE(html && php);
    EXPECT_EQ(S8(GetDefaultDeclarationProfile(php)->id), "lx_html_5"); // HTML family shares the HTML entry
    EXPECT_EQ(GetDefaultDeclarationProfile(FindDocumentTypeInfo(u"XML")), nullptr);
    EXPECT_EQ(S8(GetDefaultXhtmlDeclarationProfile()->id), "lx_xhtml_1_transitional");

    bool frameset = false;
    DeclarationProfileServices s;
    s.isFramesetDocument = [&](IKernoDoc*) { return frameset; };
    s.documentType = [&](IKernoDoc*) { return html; };
    SetDeclarationProfileServices(s);
    static int token;
    IKernoDoc* doc = reinterpret_cast<IKernoDoc*>(&token);
    EXPECT_EQ(S8(GetDefaultDeclarationProfileForDocument(doc)->id), "lx_html_5");
    frameset = true;
    EXPECT_EQ(S8(GetDefaultDeclarationProfileForDocument(doc)->id), "lx_html_401_frameset");
    EXPECT_EQ(GetProfilesForDocument(doc), GetFramesetProfiles());

    NewDocumentDoctypeDefaults d = GetNewDocumentDoctypeDefaults();
    d.defaultProfiles = {{CString(u"HTML"), CString(u"lx_xhtml_1_strict")},
                         {CString(u"PHP_MySQL"), CString(u"lx_html_401")}};
    SetNewDocumentDoctypeDefaults(d);
    EXPECT_EQ(S8(GetDefaultDeclarationProfileForDocument(doc)->id), "lx_xhtml_1_frameset");
    EXPECT_EQ(S8(GetDefaultXhtmlDeclarationProfile()->id), "lx_xhtml_1_strict");
    EXPECT_EQ(S8(GetDefaultDeclarationProfile(php)->id), "lx_html_401");
    EXPECT_EQ(GetProfilesForDocument(nullptr).size(), 0u);
}
