#include "DocTypeTestSupport.h"

using namespace zvtest;

using DocumentTypeFilesTest = DocTypeTest;

TEST_F(DocumentTypeFilesTest, ReadsTheFieldsOfAType)
{
    ASSERT_TRUE(LoadTypes(R"(<documenttypes>
  <DocumentType ID="Page" title="Attribute title" internaltype="Dynamic" file="Blank.pg" previewfile="p.png"
      winfileextension="PG,pgx" mimetype="text/x-page" writebyteordermark="TRUE" newdocumentname="Untitled"
      priorversionservermodel="Old Model" dynamicid="Other" unknown="x">
    <title>Element
 title </title>
    <description> A page &amp; more
</description>
    <dtdcontext> html </dtdcontext>
    <dtdcontext></dtdcontext>
    <dtdcontext>none</dtdcontext>
  </DocumentType>
</documenttypes>)"));
    const BlankDocumentProfile* t = FindDocumentTypeInfo(u"Page");
    ASSERT_NE(t, nullptr);
    EXPECT_EQ(S8(t->title), "Element title");
    EXPECT_EQ(S8(t->description), "A page & more");
    EXPECT_EQ(S8(t->newDocumentPath), S8(folder("app") + u"DocumentTypes/NewDocuments/Blank.pg"));
    EXPECT_EQ(S8(t->previewFile), "p.png");
    EXPECT_EQ(Join(t->extensions), "pg,pgx");
    EXPECT_EQ(S8(t->defaultExtension), ".PG");
    EXPECT_EQ(Join(t->dtdContexts), "html,none");
    EXPECT_EQ(t->internalType, 0);
    EXPECT_EQ(t->htmlFamily, 1);
    EXPECT_EQ(t->dynamic, 1);
    EXPECT_EQ(t->writeByteOrderMark, 0); // only exactly "true"
    EXPECT_EQ(S8(t->newDocumentName), "Untitled");
    EXPECT_EQ(S8(t->priorServerModelName), "Old Model");
    EXPECT_EQ(S8(t->dynamicId), "Other");
    EXPECT_EQ(S8(GetMimeTypeForExtension(u"pgx")), "text/x-page");
}

TEST_F(DocumentTypeFilesTest, SplitsExtensionLists)
{
    struct Case
    {
        const char* value;
        const char* extensions;
        const char* defaultExtension;
    } cases[] = {
        {"aa,Bb,cc", "aa,bb,cc", ".aa"},
        {"a,b", "a", ".a"}, // a last item must be longer than one character
        {"a,bc", "a,bc", ".a"},
        {",x,y", ",x,y", ".,x,y"}, // a leading comma keeps the whole value
        {"aa,b,cc", "aa,b,cc", ".aa"},
        {"aa,,b,cc", "aa,,b,cc", ".aa"}, // an empty item ends the splitting
        {"", "", "."},
    };
    int n = 0;
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.value);
        ResetRegistry();
        const std::string id = "T" + std::to_string(n++);
        ASSERT_TRUE(LoadTypes("<documenttypes><documenttype id=\"" + id + "\" winfileextension=\"" + c.value +
                              "\"/></documenttypes>"));
        const BlankDocumentProfile* t = FindDocumentTypeInfo(CString::FromUtf8(id));
        ASSERT_NE(t, nullptr);
        EXPECT_EQ(Join(t->extensions), c.extensions);
        EXPECT_EQ(S8(t->defaultExtension), c.defaultExtension);
    }
}

TEST_F(DocumentTypeFilesTest, ExtensionConflicts)
{
    struct Case
    {
        const char* name;
        const char* first;
        const char* second;
        bool secondLoads;
    } cases[] = {
        {"two static types", "", "", false},
        {"two server types", "servermodel=\"M\"", "servermodel=\"N\"", true},
        {"server type after static", "", "servermodel=\"N\"", false},
        {"static type after server", "servermodel=\"M\"", "", false},
        {"dynamic id counts as server", "dynamicid=\"A\"", "dynamicid=\"B\"", true},
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.name);
        ResetRegistry();
        messages.clear();
        ASSERT_TRUE(
            LoadTypes(std::string("<documenttypes><documenttype id=\"A\" winfileextension=\"x,yy\" ") +
                      c.first + "/><documenttype id=\"B\" title=\"Second\" winfileextension=\"zz,YY\" " +
                      c.second + "/><documenttype id=\"C\" winfileextension=\"c\"/></documenttypes>"));
        EXPECT_NE(FindDocumentTypeInfo(u"A"), nullptr);
        EXPECT_EQ(FindDocumentTypeInfo(u"B") != nullptr, c.secondLoads);
        EXPECT_NE(FindDocumentTypeInfo(u"C"), nullptr); // the rest of the file is still read
        ASSERT_EQ(messages.size(), c.secondLoads ? 0u : 1u);
        if (!c.secondLoads)
        {
            EXPECT_NE(messages[0].find("\"Second\""), std::string::npos) << messages[0];
        }
    }
}

TEST_F(DocumentTypeFilesTest, MimeEntriesAndProfiles)
{
    ASSERT_TRUE(LoadTypes(R"(<root>
  <mimetypes>
    <mimetype extension="one" value="x/one"/>
    <mimetype extension="two" value="x/two"></mimetype>
  </mimetypes>
  <documenttypedeclarations>
    <documenttypedeclaration id=" p1 ">
      <title> First </title>
      <doctypedecl>&lt;!DOCTYPE html&gt;</doctypedecl>
      <rootelement> &lt;html&gt;&lt;/html&gt; </rootelement>
      <dtdcontext>html</dtdcontext><dtdcontext>none</dtdcontext><dtdcontext>required</dtdcontext>
    </documenttypedeclaration>
    <documenttypedeclaration id="bad"><doctypedecl>html</doctypedecl></documenttypedeclaration>
  </documenttypedeclarations>
</root>)"));
    EXPECT_EQ(S8(GetMimeTypeForExtension(u"one")), "x/one");
    EXPECT_EQ(S8(GetMimeTypeForExtension(u"two")), "x/two");
    ASSERT_EQ(GetDeclarationProfiles().size(), 1u); // a declaration that is no DOCTYPE is dropped
    const DeclarationProfileRef p = FindDeclarationProfile(u"p1");
    ASSERT_NE(p, nullptr);
    EXPECT_EQ(S8(p->title), "First");
    EXPECT_EQ(S8(p->declaration), "<!DOCTYPE html>");
    EXPECT_EQ(S8(p->rootElement), "<html></html>");
    EXPECT_EQ(Join(p->dtdContexts), "html");
}

TEST_F(DocumentTypeFilesTest, BrokenFilesAddNothing)
{
    EXPECT_FALSE(LoadTypes("<documenttypes><documenttype id=\"A\" winfileextension=\"a\"/>"));
    EXPECT_FALSE(LoadTypes("<documenttypes><documenttype id=\"A\" id=\"B\"/></documenttypes>"));
    EXPECT_FALSE(LoadDocumentTypeFile(folder("app") + u"DocumentTypes/missing.xml", CString()));
    EXPECT_TRUE(GetDocumentTypes().empty());
}

TEST_F(DocumentTypeFilesTest, UserCopyReplacesTheShippedFile)
{
    write("app", "DocumentTypes/types.xml",
          "<documenttypes><documenttype id=\"Shipped\" winfileextension=\"s\"/></documenttypes>");
    write("app", "DocumentTypes/more.XML",
          "<documenttypes><documenttype id=\"More\" winfileextension=\"m\"/></documenttypes>");
    write("app", "DocumentTypes/notes.txt",
          "<documenttypes><documenttype id=\"Ignored\" winfileextension=\"i\"/></documenttypes>");
    write("user", "DocumentTypes/types.xml",
          "<documenttypes><documenttype id=\"Mine\" winfileextension=\"s\"/></documenttypes>");
    LoadDocumentTypes([](const CString& name, const CString& fallback) {
        return name == u"Mine" ? CString(u"p") : fallback;
    });
    std::vector<CString> ids;
    ListDocumentTypes(false, 0, ids, true);
    EXPECT_EQ(Join(ids), "More,Mine");
    EXPECT_EQ(S8(GetNewDocumentDoctypeDefaults().Lookup(u"Mine")), "p");
    EXPECT_EQ(S8(GetNewDocumentDoctypeDefaults().Lookup(u"HTML")), "lx_html_5");
    LoadDocumentTypes(); // loads once
    EXPECT_EQ(GetDocumentTypes().size(), 2u);
}
