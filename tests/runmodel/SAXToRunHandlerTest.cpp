#include "RunTreeBuilder.h"

#include "foundation/XmlSupport.h"
#include "runmodel/RunModelIds.h"
#include "runmodel/SAXToRunHandler.h"

#include <xercesc/framework/XMLAttr.hpp>
#include <xercesc/validators/DTD/DTDElementDecl.hpp>

#include <map>

using namespace zvtest;
XERCES_CPP_NAMESPACE_USE

// Drives the handler with events a scanner would not send for well-formed text, to
// check how end tags that do not match are repaired.
class SAXToRunHandlerTest : public RunTreeTest
{
protected:
    SAXToRunHandlerTest()
    {
        zv::EnsureXercesInitialized();
        attrs = std::make_unique<RefVectorOf<XMLAttr>>(1);
    }
    const XMLElementDecl& Decl(const std::u16string& name)
    {
        auto& d = decls[name];
        if (!d)
            d = std::make_unique<DTDElementDecl>(name.c_str(), 0u, DTDElementDecl::Any);
        return *d;
    }
    void Start(const std::u16string& name)
    {
        handler.startElement(Decl(name), 0, u"", *attrs, 0, false, false);
    }
    void End(const std::u16string& name) { handler.endElement(Decl(name), 0, false, u""); }
    std::string Invalid(int n)
    {
        const char16_t* v = Nth(n)->GetProperty(409);
        return v ? U8(v) : "-";
    }
    std::string EndName(int n)
    {
        const char16_t* v = Nth(n)->GetProperty(attrid::ORIG_END_TAG_NAME);
        return v ? U8(v) : "-";
    }

    SAXToRunHandler handler{factory, &root, true, nullptr};
    std::unique_ptr<RefVectorOf<XMLAttr>> attrs;
    std::map<std::u16string, std::unique_ptr<DTDElementDecl>> decls;
};

TEST_F(SAXToRunHandlerTest, EndTagTwoLevelsUpClosesBoth)
{
    handler.startDocument();
    Start(u"a");
    Start(u"b");
    Start(u"c");
    End(u"b"); // closes c and b
    handler.docCharacters(u"t", 1, false);
    End(u"a");
    handler.endDocument();
    EXPECT_EQ(Dump(), "{ANY}(a(b(c) \"t\"))");
    EXPECT_EQ(EndName(1), "a");
    EXPECT_EQ(EndName(2), "b");
    EXPECT_EQ(Invalid(1), "-");
    EXPECT_EQ(Invalid(2), "1");
    EXPECT_EQ(Invalid(3), "1");
}

TEST_F(SAXToRunHandlerTest, UnknownEndTagFallsBackToTheTop)
{
    handler.startDocument();
    Start(u"a");
    Start(u"b");
    End(u"zz");
    handler.docCharacters(u"t", 1, false);
    handler.endDocument();
    EXPECT_EQ(Dump(), "{ANY}(a(b) \"t\")");
    EXPECT_EQ(EndName(2), "zz");
    EXPECT_EQ(Invalid(1), "1");
    EXPECT_EQ(Invalid(2), "1");
    EXPECT_EQ(Invalid(0), "-");
}

TEST_F(SAXToRunHandlerTest, UnfinishedDocumentLeavesTheTargetAlone)
{
    handler.startDocument();
    Start(u"a");
    handler.docCharacters(u"text", 4, false);
    handler.endDocument();
    EXPECT_EQ(Dump(), "");
    handler.DiscardRuns(); // nothing left to free twice
    EXPECT_EQ(Dump(), "");
}

TEST_F(SAXToRunHandlerTest, WhatItRecordsStaysOutOfTheAttributes)
{
    handler.startDocument();
    Start(u"a");
    Start(u"b");
    End(u"a"); // repaired: b is marked invalid
    handler.endDocument();
    ASSERT_EQ(Dump(), "{ANY}(a(b))");
    for (int n = 0; n < 3; ++n)
    {
        SCOPED_TRACE(n);
        const AttrTriple* p = Nth(n)->m_attrs.block;
        EXPECT_TRUE(!p || p->id == -1) << "attribute " << p->id;
    }
    EXPECT_NE(Nth(0)->GetProperty(attrid::OMIT_START_TAG), nullptr);
    EXPECT_EQ(U8(Nth(1)->GetProperty(attrid::ORIG_START_TAG_NAME, u"-")), "a");
    EXPECT_EQ(Invalid(2), "1");
}

TEST_F(SAXToRunHandlerTest, EmptyElementsAsTheScannerReportsThem)
{
    struct Case
    {
        const char* name;
        bool reportedEmpty;
        const char* tree;
    };
    const Case cases[] = {
        {"reported empty: an empty-tag run whose end closes nothing", true, "{ANY}(a(b/ \"t\"))"},
        // How the scanner in use reports "<b/>"; the source pass makes it an empty-tag run.
        {"reported as a start and an end: a tag run", false, "{ANY}(a(b \"t\"))"},
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.name);
        factory.FreeChildren(&root);
        SAXToRunHandler events(factory, &root, true, nullptr);
        events.startDocument();
        events.startElement(Decl(u"a"), 0, u"", *attrs, 0, false, false);
        events.startElement(Decl(u"b"), 0, u"", *attrs, 0, c.reportedEmpty, false);
        events.endElement(Decl(u"b"), 0, false, u"");
        events.docCharacters(u"t", 1, false);
        events.endElement(Decl(u"a"), 0, false, u"");
        events.endDocument();
        EXPECT_EQ(Dump(), c.tree);
    }
}

TEST_F(SAXToRunHandlerTest, DiscardFreesOnlyItsOwnTree)
{
    Build("\"kept\"");
    handler.startDocument();
    Start(u"a");
    End(u"a");
    handler.endDocument();
    ASSERT_EQ(Dump(), "\"kept\" {ANY}(a)");
    handler.DiscardRuns();
    EXPECT_EQ(Dump(), "\"kept\"");
    handler.DiscardRuns();
    EXPECT_EQ(Dump(), "\"kept\"");
}
