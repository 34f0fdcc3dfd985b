#include "DocTypeTestSupport.h"

#include "runmodel/DocumentTypeDeclarationsComboBox.h"

using namespace zvtest;
using DocumentTypeDeclarations::ComboBox;

class DoctypeChooserTest : public DocTypeTest
{
protected:
    void SetUp() override
    {
        DocTypeTest::SetUp();
        UseProjectConfiguration();
        LoadDocumentTypes();
        html = GetHtmlDocumentTypeInfo();
    }
    std::string Titles() const
    {
        std::vector<CString> titles;
        chooser.GetItemTitles(titles);
        return Join(titles);
    }
    std::string Selected() { return S8(chooser.List().GetText(chooser.List().GetCurSel())); }

    ComboBox chooser;
    BlankDocumentProfile* html = nullptr;
};

TEST_F(DoctypeChooserTest, FillsByKindAndDisablesWithoutDoctypes)
{
    struct Case
    {
        const char* name;
        const char* typeId;
        int kind;
        bool enabled;
        const char* titles;
    } cases[] = {
        {"html", "HTML", 0, true,
         "HTML5,HTML 4.01 Strict,HTML 4.01 Transitional,XHTML 1.0 Strict,XHTML 1.0 Transitional,XHTML 1.1"},
        {"frameset", "HTML", 1, true, "HTML 4.01 Frameset,XHTML 1.0 Frameset"},
        {"frame", "HTML", 2, true, "HTML5,HTML 4.01 Transitional,XHTML 1.0 Transitional"},
        {"dtdcontext none", "XML", 0, false, ""},
        {"xslt fragment", "XSLT-fragment", 0, false, ""},
        {"plain text", "Text", 0, false, ""},
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.name);
        chooser.Fill(FindDocumentTypeInfo(CString::FromUtf8(c.typeId)), c.kind, nullptr);
        EXPECT_EQ(chooser.List().IsEnabled(), c.enabled);
        EXPECT_EQ(Titles(), c.titles);
        if (c.enabled)
        {
            EXPECT_EQ(chooser.List().GetCurSel(), 0);
        }
    }
    chooser.Fill(nullptr, 0, nullptr);
    EXPECT_FALSE(chooser.List().IsEnabled());
    EXPECT_EQ(chooser.GetSelectedProfile(false), nullptr);
}

TEST_F(DoctypeChooserTest, CurrentProfileIsSelectedOrInsertedAtTheTop)
{
    chooser.Fill(html, 0, FindDeclarationProfile(u"lx_xhtml_1_transitional"));
    EXPECT_EQ(Selected(), "XHTML 1.0 Transitional");

    // A declaration that matches a listed one selects it, whatever object carries it.
    auto same = std::make_shared<DocumentTypeDeclarationProfile>();
    same->id = u"other";
    same->SetDeclaration(u"<!doctype HTML>");
    chooser.Fill(html, 0, same);
    EXPECT_EQ(Selected(), "HTML5");

    auto custom = std::make_shared<DocumentTypeDeclarationProfile>();
    ASSERT_TRUE(custom->InitFromDeclaration(u"<!DOCTYPE html PUBLIC \"-//Acme//DTD Widget 2.0//EN\">"));
    chooser.Fill(html, 1, custom);
    EXPECT_EQ(chooser.List().GetCurSel(), 0);
    EXPECT_EQ(Titles(), "Widget 2.0,HTML 4.01 Frameset,XHTML 1.0 Frameset");
    EXPECT_EQ(chooser.GetSelectedProfile(false), custom);
}

TEST_F(DoctypeChooserTest, NoneItem)
{
    chooser.ShowNoneItem();
    chooser.Fill(html, 0, GetNoneDeclarationProfile());
    EXPECT_EQ(Selected(), "None");
    EXPECT_EQ(chooser.GetSelectedProfile(false), GetNoneDeclarationProfile());

    // Optional DOCTYPE, nothing to list and no current profile: empty and disabled, None included.
    BlankDocumentProfile bare;
    bare.id = u"Bare";
    bare.internalType = 1;
    bare.dtdContexts = {CString(u"nothing-matches")};
    chooser.Fill(&bare, 0, nullptr);
    EXPECT_EQ(chooser.List().GetCount(), 0);
    EXPECT_FALSE(chooser.List().IsEnabled());

    // A required DOCTYPE gets no None item.
    BlankDocumentProfile required;
    required.internalType = 0;
    required.dtdContexts = {CString(u"required")};
    chooser.Fill(&required, 2, nullptr);
    EXPECT_EQ(Titles(), "HTML5,HTML 4.01 Transitional,XHTML 1.0 Transitional");
}

TEST_F(DoctypeChooserTest, AutomaticSelectionIsNotStoredAsTheDefault)
{
    NewDocumentDoctypeDefaults& prefs = EditNewDocumentDoctypeDefaults();
    chooser.SetPreferences(&prefs);
    BlankDocumentProfile* php = FindDocumentTypeInfo(u"PHP_MySQL");
    chooser.Fill(php, 0, nullptr); // the preferences' default: HTML5
    EXPECT_EQ(Selected(), "HTML5");

    EXPECT_TRUE(chooser.SelectApplicable({CString(u"xhtml")}));
    EXPECT_EQ(Selected(), "XHTML 1.0 Strict");
    EXPECT_EQ(chooser.GetSelectedProfile(false)->id, u"lx_xhtml_1_strict");
    EXPECT_EQ(S8(prefs.Lookup(u"HTML")), "lx_html_5");

    EXPECT_TRUE(chooser.SelectApplicable({CString(u"html")})); // already applies: unchanged
    EXPECT_EQ(Selected(), "XHTML 1.0 Strict");
    chooser.SelectApplicableOrRestore({CString(u"no-such-context")});
    EXPECT_EQ(Selected(), "HTML5");
    EXPECT_FALSE(chooser.SelectApplicable({}));

    chooser.List().SetCurSel(2); // the user's own choice is stored, under "HTML" for the HTML family
    EXPECT_EQ(chooser.GetSelectedProfile(false)->id, u"lx_html_401");
    EXPECT_EQ(S8(prefs.Lookup(u"HTML")), "lx_html_401");

    // Refilling for another type stores the previous type's choice first.
    chooser.List().SetCurSel(1);
    chooser.Fill(html, 1, nullptr);
    EXPECT_EQ(S8(prefs.Lookup(u"HTML")), "lx_html_401_strict");
}
