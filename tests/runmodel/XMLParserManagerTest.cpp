#include "RunTreeBuilder.h"

#include "foundation/LocalizedFormat.h"
#include "runmodel/RunModelIds.h"
#include "runmodel/XMLParserManager.h"

#include <cstdlib>
#include <filesystem>
#include <fstream>

using namespace zvtest;

namespace
{
// What the reader records about the markup is kept in the translated values.
std::string Attr(const ::Run* run, std::int64_t id)
{
    const char16_t* v = run ? run->GetProperty(id) : nullptr;
    return v ? U8(v) : "-";
}

// The pseudo-attributes ("{...}") found in the attribute lists of the tree: the writers would
// print them as attributes.
std::string PseudoAttributesIn(const ::Run* list)
{
    std::string found;
    for (const ::Run* r = ::Run::GetFirstChild(list); r; r = ::Run::GetNextSibling(r))
    {
        for (const AttrTriple* p = r->m_attrs.block; p && p->id != -1; ++p)
            if (const char16_t* name = p->id >= 0 ? GetAttrName(static_cast<KERNO_ATTR_ID>(p->id)) : nullptr;
                name && name[0] == u'{')
                found += U8(name);
        found += PseudoAttributesIn(r);
    }
    return found;
}
} // namespace

class XMLParserManagerTest : public RunTreeTest
{
protected:
    // Reads text from memory into the root; answers Parse's result.
    int ReadText(const std::string& xml, const char* doctype = "", bool reportLocation = false)
    {
        text = U16(xml);
        manager = std::make_unique<XMLParserManager>();
        EXPECT_EQ(manager->SetupFromMemory(text.data(), text.size(), factory, &root,
                                           CString::FromUtf8(doctype), u"/site/docs/page.xml", false,
                                           reportLocation),
                  1);
        return manager->Parse();
    }
    int ErrorCount() const
    {
        int n = 0;
        if (const auto* errors = manager->GetErrors())
            for (const auto& [file, list] : *errors)
                n += static_cast<int>(list.size());
        return n;
    }
    std::u16string text;
    std::unique_ptr<XMLParserManager> manager;
};

TEST_F(XMLParserManagerTest, BuildsRuns)
{
    struct Case
    {
        const char* name;
        const char* xml;
        const char* tree;
    } cases[] = {
        // With namespaces on, the scanner reports <b/> as a start and an end: an element without content.
        {"elements and text", "<a><b/>one<c>two</c>three</a>", "{ANY}(a(b \"one\" c(\"two\") \"three\"))"},
        {"cdata splits text", "<a>x<![CDATA[<y>]]>z</a>", "{ANY}(a(\"x\" XMLCDATA(\"<y>\") \"z\"))"},
        {"declaration, comment and processing instruction",
         "<?xml version=\"1.0\" standalone=\"yes\"?><r><!--note--><?target some data?></r>",
         "{ANY}(!xml version=\"1.0\" standalone=\"yes\"! r(!--note--! !target!))"},
        {"entity reference is one run",
         "<!DOCTYPE r [<!ENTITY e \"val<x/>\"><!ENTITY n \"\">]><r>a&e;&n;b</r>",
         "{ANY}(\"\" r(\"a\" \"val<x/>\" \" \" \"b\"))"},
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.name);
        factory.FreeChildren(&root);
        EXPECT_EQ(ReadText(c.xml), 1);
        EXPECT_EQ(Dump(), c.tree);
        EXPECT_EQ(ErrorCount(), 0);
    }
}

TEST_F(XMLParserManagerTest, RunDetails)
{
    ASSERT_EQ(
        ReadText("<!DOCTYPE r [<!ENTITY e \"v\">]><r><p:q xmlns:p=\"urn:p\">&e;<![CDATA[c]]></p:q></r>"), 1);
    ::Run* top = Nth(0);
    EXPECT_EQ(Attr(top, attrid::OMIT_START_TAG), "1");
    EXPECT_EQ(Attr(top, attrid::OMIT_END_TAG), "1");
    ::Run* doctype = Nth(1);
    EXPECT_EQ(doctype->GetTagId(), 3);
    ::Run* q = Nth(3);
    EXPECT_EQ(U8(GetTagName(q->GetTagId())), "urn:p:q");
    EXPECT_EQ(Attr(q, attrid::ORIG_START_TAG_NAME), "p:q");
    EXPECT_EQ(Attr(q, attrid::ORIG_END_TAG_NAME), "p:q");
    ::Run* entity = Nth(4);
    EXPECT_EQ(entity->GetTagId(), kTextEntity);
    EXPECT_EQ(Attr(entity, attrid::TEXT_ENTITY_NAME), "&e;");
    ::Run* cdataText = Nth(6);
    EXPECT_EQ(Attr(cdataText, 408), "1");
    EXPECT_EQ(Attr(cdataText, 383), "1");
    EXPECT_EQ(PseudoAttributesIn(&root), "");
    std::vector<std::u16string> uris;
    EXPECT_TRUE(manager->GetHandler()->GetNamespaceURIs(uris));
    EXPECT_EQ(uris, std::vector<std::u16string>{u"urn:p"});
}

TEST_F(XMLParserManagerTest, MalformedDocumentsKeepNoRuns)
{
    struct Case
    {
        const char* name;
        const char* xml;
    } cases[] = {
        {"unclosed", "<a><b>text</a>"},
        {"bad attribute", "<a x=1/>"},
        {"two roots", "<a/><b/>"},
        {"empty", ""},
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.name);
        factory.FreeChildren(&root);
        EXPECT_EQ(ReadText(c.xml), 0);
        EXPECT_EQ(Dump(), "");
    }
    ReadText("<a>\n<b></a>");
    ASSERT_GE(ErrorCount(), 1);
    const ErrorRef& first = manager->GetErrors()->begin()->second.front();
    EXPECT_FALSE(first->IsWarning());
    EXPECT_EQ(first->line, 2);
    EXPECT_EQ(first->start, -1);
    EXPECT_EQ(first->end, -1);
    EXPECT_EQ(first->category, 3);
}

TEST_F(XMLParserManagerTest, ByteOrderMarkReadAsCharactersIsReported)
{
    std::vector<std::string> shown;
    SetMessageBoxPresenter([&](const MessageBoxRequest& r) {
        shown.push_back(r.text.ToUtf8());
        return 1;
    });
    text = u"\u00ff\u00fe<a/>";
    XMLParserManager m;
    EXPECT_EQ(m.SetupFromMemory(text.data(), text.size(), factory, &root, CString(), CString(), false, false),
              1);
    m.Parse();
    EXPECT_EQ(shown.size(), 1u);
    SetMessageBoxPresenter({});
}

TEST_F(XMLParserManagerTest, Location)
{
    struct Case
    {
        const char* name;
        const char* xml;
        const char* doctype;
        const char* location;
    } cases[] = {
        {"system id in the document", "<!DOCTYPE r SYSTEM \"grammar/r.dtd\"><r/>", "",
         "file:///site/docs/grammar/r.dtd"},
        {"schema location on the root",
         "<r xmlns:xsi=\"http://www.w3.org/2001/XMLSchema-instance\" xsi:noNamespaceSchemaLocation=\"r.xsd\">"
         "<c xsi:noNamespaceSchemaLocation=\"c.xsd\"/></r>",
         "", "file:///site/docs/r.xsd"},
        {"internal subset", "<r/>", "DOCTYPE r [ <!ELEMENT r EMPTY> ]", ""},
        {"public with two identifiers", "<r/>", "DOCTYPE r PUBLIC \"-//A//DTD R//EN\" \"r.dtd\"",
         "-//A//DTD R//EN\" \"r.dtd"},
        {"nothing quoted", "<r/>", "DOCTYPE r PUBLIC", "DOCTYPE r PUBLIC"},
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.name);
        factory.FreeChildren(&root);
        EXPECT_EQ(ReadText(c.xml, c.doctype, true), 1);
        EXPECT_EQ(manager->GetLocation().ToUtf8(), c.location);
    }
}

TEST_F(XMLParserManagerTest, DtdIsLoadedOnlyForSystemDoctypes)
{
    // An element the DTD does not declare: an error only when the DTD is read and validated.
    const char* root0 = std::getenv("ZV_TEST_TMP");
    const std::filesystem::path dir =
        std::filesystem::path(root0 ? root0 : "/tmp/zv-runmodel") / "xmlmanager";
    std::filesystem::create_directories(dir);
    std::ofstream(dir / "r.dtd") << "<!ELEMENT r EMPTY>";
    std::ofstream(dir / "doc.xml") << "<!DOCTYPE r SYSTEM \"r.dtd\"><r><undeclared/></r>";
    const CString path = CString::FromUtf8((dir / "doc.xml").string());
    struct Case
    {
        const char* name;
        const char* doctype;
        int result;
    } cases[] = {
        {"system doctype validates", "DOCTYPE r SYSTEM \"r.dtd\"", 0},
        {"no system identifier: no validation", "", 1},
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.name);
        factory.FreeChildren(&root);
        XMLParserManager m;
        ASSERT_EQ(m.SetupFromReader(path, factory, &root, CString::FromUtf8(c.doctype), false, false, false),
                  1);
        EXPECT_EQ(m.Parse(), c.result);
    }
}

TEST_F(XMLParserManagerTest, NetworkGrammarsAreNeverFetched)
{
    // The resolver refuses the address: an empty DTD, so validation reports the element.
    ReadText("<!DOCTYPE r SYSTEM \"http://127.0.0.1:9/r.dtd\"><r/>",
             "DOCTYPE r SYSTEM \"http://127.0.0.1:9/r.dtd\"");
    EXPECT_GE(ErrorCount(), 1);
    EXPECT_EQ(Dump(), "");
}
