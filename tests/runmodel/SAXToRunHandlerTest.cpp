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
        const char16_t* v = Nth(n)->GetAttribute(409, nullptr);
        return v ? U8(v) : "-";
    }
    std::string EndName(int n)
    {
        const char16_t* v = Nth(n)->GetAttribute(attrid::ORIG_END_TAG_NAME, nullptr);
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
