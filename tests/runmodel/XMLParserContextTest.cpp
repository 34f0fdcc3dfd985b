#include "ParseWriteSupport.h"
#include "RunTreeBuilder.h"

#include "foundation/ZVFileWrapper.h"
#include "mfc/CMemFile.h"
#include "runmodel/HTMLParser.h"
#include "runmodel/RunModelIds.h"
#include "runmodel/XMLParserContext.h"
#include "runmodel/XMLParserManager.h"

using namespace zvtest;

namespace
{
constexpr std::int64_t kUnclosedDirective = 404;
constexpr std::int64_t kEmitWithoutEncoding = 383;

// The runs below a list in a source-like form, each run in brackets so that run boundaries show:
// [text], [&entity-name=text], [<!comment>], [<?instruction?>], and elements as
// [<name attribute-sources trailer>children</name>], an empty-tag run without its end; a
// pseudo-attribute among the attributes shows as "?" and its value. "~" marks an unclosed directive, "^" text
// written without entity encoding.
std::string Shape(const ::Run* list)
{
    std::string out;
    for (const ::Run* r = ::Run::GetFirstChild(list); r; r = ::Run::GetNextSibling(r))
    {
        out += '[';
        if (const RunText* t = AsRunText(r))
        {
            if (r->GetTagId() == kTextEntity)
            {
                out += U8(r->GetProperty(attrid::TEXT_ENTITY_NAME, u"?")) + "=";
            }
            out += CString(t->GetTextView()).ToUtf8();
            if (r->HasProperty(kEmitWithoutEncoding))
                out += "^";
        }
        else if (const RunVerbatim* v = AsRunVerbatim(r))
        {
            out += r->GetTagId() == 2 ? "<?" + U8(v->GetText()) + "?>" : "<!" + U8(v->GetText()) + ">";
            if (r->HasProperty(kUnclosedDirective))
                out += "~";
        }
        else if (r->IsElement())
        {
            const char16_t* written = r->GetProperty(attrid::ORIG_START_TAG_NAME);
            const std::string name = U8(written ? written : GetTagName(r->GetTagId()));
            out += "<" + name;
            for (const AttrTriple* p = r->m_attrs.block; p && p->id != -1; ++p)
            {
                if (p->id < 0)
                    continue;
                const std::string source = U8(r->GetProperty(p->id, u"?"));
                const std::string value = U8(GetAtomString(p->source != kNoAtom ? p->source : p->value, u""));
                out += source + value;
                if (!source.empty() && (source.back() == '"' || source.back() == '\''))
                    out += source.back();
            }
            out += U8(r->GetProperty(attrid::START_TAG_TRAILER, u"")) + ">" + Shape(r);
            if (r->IsTagRun())
                out += "</" + name + ">";
        }
        else
            out += "kind" + std::to_string(r->m_kind) + Shape(r);
        out += ']';
    }
    return out;
}

class XMLParserContextTest : public RunTreeTest
{
protected:
    // The first pass through the validating reader; answers the run that holds the content.
    RunList* FirstPass(const std::u16string& xml)
    {
        XMLParserManager manager;
        EXPECT_EQ(manager.SetupFromMemory(xml.data(), xml.size(), factory, &root, CString(), CString(), false,
                                          false),
                  1);
        EXPECT_EQ(manager.Parse(), 1);
        return AsRunList(::Run::GetFirstChild(&root));
    }
    int SecondPass(const std::u16string& xml, RunList* target, int* declared = nullptr)
    {
        XMLParserContext context(nullptr, nullptr, &codec, factory);
        const int result = context.ParseText(xml.data(), static_cast<int>(xml.size()), target, 0, 0);
        if (declared)
            *declared = context.GetDeclaredCodePage();
        return result;
    }

    EntityCodec codec{65001};
};

TEST_F(XMLParserContextTest, PutsBackWhatOnlyTheSourceShows)
{
    struct Case
    {
        const char* name;
        const char* first;  // read by the validating reader
        const char* second; // read again by the source pass (the same text when null)
        const char* shape;
    };
    const Case cases[] = {
        {"declaration, comment and instruction", "<?xml version=\"1.0\"?>\n<r><!-- c --><?pi some data?></r>",
         nullptr, "[<?xml version=\"1.0\"?>][\n][<r>[<!-- c -->][<?pi some data?>]</r>]"},
        {"text differing only in case is kept", "<r>Hello</r>", "<r>HELLO</r>", "[<r>[Hello]</r>]"},
        {"other text replaces the tree's", "<r>Hello</r>", "<r>Bye</r>", "[<r>[Bye]</r>]"},
        {"references come back as written", "<r>x &amp; y &#169;</r>", nullptr,
         "[<r>[x ][&amp;=&][ y ][&#169;=\xc2\xa9]</r>]"},
        {"characters the codec names become references as written", "<r>say \"hi\"</r>", nullptr,
         "[<r>[say ][\"=\"][hi][\"=\"]</r>]"},
        {"CDATA sections stay raw", "<r>a<![CDATA[<b>&amp;]]>c</r>", nullptr,
         "[<r>[a][<XMLCDATA>[<b>&amp;^]</XMLCDATA>][c]</r>]"},
        {"attribute sources and trailers", "<r a='1'  b=\"x &amp; y\" ><e/><f x=\"2\" /></r>", nullptr,
         "[<r a='1'  b=\"x &amp; y\" >[<e/>][<f x=\"2\" />]</r>]"},
        {"a comment the first pass lacks goes after the element before it", "<r><a/><b/></r>",
         "<r><a/><!--c--><b/></r>", "[<r>[<a/>][<!--c-->][<b/>]</r>]"},
        {"a declaration the first pass lacks goes before the document element", "<r/>",
         "<?xml version=\"1.0\"?><r/>", "[<?xml version=\"1.0\"?>][<r/>]"},
        {"a repeated attribute keeps the rest verbatim", "<r><x b='1' c='2'/></r>",
         "<r><x b='1' b='3' c='2'/></r>", "[<r>[<x b='1' b='3' c='2'/>]</r>]"},
        {"an unclosed comment is marked", "<r/>", "<r/><!-- open", "[<r/>][<!-- open>~]"},
        {"DOCTYPE takes the place the first pass kept for it", "<!DOCTYPE r>\n<r/>", nullptr,
         "[<!DOCTYPE r>][\n][<r/>]"},
        {"white space after the document element", "<r/>\n", "<r/>\n<!--end-->\n",
         "[<r/>][\n][<!--end-->][\n]"},
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.name);
        factory.FreeChildren(&root);
        RunList* content = FirstPass(U16(c.first));
        ASSERT_NE(content, nullptr);
        ASSERT_EQ(content->GetTagId(), tagid::ANY);
        // The tokenizer answers -1 when the text ends in markup.
        EXPECT_GE(SecondPass(U16(c.second ? c.second : c.first), content), HTMLParser::EndedInMarkup);
        // The attribute tables may not name the content model element the same way in every
        // build, so its own start and end are left out.
        EXPECT_EQ(Shape(content), c.shape);
    }
}

TEST_F(XMLParserContextTest, DeclaredEntitiesMatchTheirRuns)
{
    struct Case
    {
        const char* name;
        const char* first;  // the document element as the first pass reads it
        const char* second; // as the source pass reads it
        const char* shape;
    };
    const Case cases[] = {
        {"as declared", "<r>a &e; b</r>", "<r>a &e; b</r>", "[<r>[a ][&e;=E][ b]</r>]"},
        {"without the semicolon", "<r>a &e; b</r>", "<r>a &e b</r>", "[<r>[a ][&e=E][ b]</r>]"},
        {"twice in a row", "<r>&e;&e;.</r>", "<r>&e;&e;.</r>", "[<r>[&e;=E][&e;=E][.]</r>]"},
        {"followed by an element", "<r>&e;<x/>b</r>", "<r>&e;<x/>b</r>", "[<r>[&e;=E][<x/>][b]</r>]"},
        {"in an attribute value the walk stays put", "<r a='&e;'>&e;</r>", "<r a='&e;'>&e;</r>",
         "[<r a='&e;'>[&e;=E]</r>]"},
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.name);
        factory.FreeChildren(&root);
        const std::string dtd = "<!DOCTYPE r [<!ENTITY e \"E\">]>";
        RunList* content = FirstPass(U16(dtd + c.first));
        ASSERT_NE(content, nullptr);
        EXPECT_GE(SecondPass(U16(dtd + c.second), content), HTMLParser::EndedInMarkup);
        const std::string shape = Shape(content);
        EXPECT_EQ(shape.substr(shape.find("[<r")), c.shape);
    }
}

TEST_F(XMLParserContextTest, DeclaredEncodingSwitchesTheCodec)
{
    const std::u16string xml = u"<?xml version=\"1.0\" encoding=\"ISO-8859-1\"?><r/>";
    RunList* content = FirstPass(xml);
    ASSERT_NE(content, nullptr);
    int declared = 0;
    EXPECT_GE(SecondPass(xml, content, &declared), HTMLParser::EndedInMarkup);
    EXPECT_EQ(declared, 28591);
    EXPECT_EQ(codec.GetCodePage(), 28591);
}

TEST_F(XMLParserContextTest, UnusableTargetsAndDisagreeingTexts)
{
    XMLParserContext context(nullptr, nullptr, &codec, factory);
    const std::u16string text = u"<r/>";
    const int n = static_cast<int>(text.size());
    EXPECT_EQ(context.ParseText(text.data(), n, nullptr, 0, 0), XMLParserContext::kUnusableTarget);
    EXPECT_EQ(context.ParseText(text.data(), n, &root, 0, 0), XMLParserContext::kUnusableTarget);
    EXPECT_EQ(context.ParseText(nullptr, 0, &root, 0, 0), HTMLParserContext::kNoSource);

    // An element the tree does not have stops the pass; the tree keeps what the first pass built.
    RunList* content = FirstPass(u"<r/>");
    ASSERT_NE(content, nullptr);
    EXPECT_EQ(SecondPass(u"<r><x/></r>", content), HTMLParser::Stopped);
    EXPECT_EQ(Shape(content), "[<r></r>]");
}

TEST_F(XMLParserContextTest, ElementRunsFollowTheirStartTags)
{
    struct Case
    {
        const char* name;
        const char* tree; // as the first pass left it
        const char* xml;
        const char* shape;
    };
    const Case cases[] = {
        {"a childless element closed by its start tag becomes an empty-tag run", "r(e f)", "<r><e/><f /></r>",
         "[<r>[<e/>][<f />]</r>]"},
        {"an empty element with an end tag becomes a tag run", "r(e/ f/)", "<r><e></e><f\n></f></r>",
         "[<r>[<e></e>][<f\n></f>]</r>]"},
        {"attributes and values move with it", "r(e)", "<r><e a='1'/></r>", "[<r>[<e a='1'/>]</r>]"},
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.name);
        factory.FreeChildren(&root);
        Build(std::string("[") + c.tree + "]");
        RunList* content = AsRunList(::Run::GetFirstChild(&root));
        ASSERT_NE(content, nullptr);
        EXPECT_GE(SecondPass(U16(c.xml), content), HTMLParser::EndedInMarkup);
        EXPECT_EQ(Shape(content), c.shape);
    }
}

TEST_F(XMLParserContextTest, ReadsThroughADocumentReader)
{
    const std::u16string xml = u"<r><!--c--></r>";
    RunList* content = FirstPass(u"<r/>");
    ASSERT_NE(content, nullptr);
    CMemFile memory;
    memory.Write(xml.data(), static_cast<UINT>(xml.size() * 2));
    ZVFileWrapper reader;
    XMLParserContext context(nullptr, nullptr, &codec, factory);
    EXPECT_EQ(context.ParseReader(reader, content, 0, 0), HTMLParserContext::kNoSource);
    reader.Attach(&memory);
    EXPECT_GE(context.ParseReader(reader, content, 0, 0), HTMLParser::EndedInMarkup);
    EXPECT_EQ(Shape(content), "[<r>[<!--c-->]</r>]");
}

TEST_F(XMLParserContextTest, TextHandedOverInPartsIsKeptWhole)
{
    RunList* content = FirstPass(u"<r>hello world</r>");
    ASSERT_NE(content, nullptr);
    XMLParserContext context(nullptr, nullptr, &codec, factory);
    ASSERT_GE(context.ParseText(u"", 0, content, 0, 0), HTMLParser::EndedInMarkup);
    auto text = [&](std::u16string_view part) {
        context.BeginText();
        for (char16_t c : part)
            context.AddChar(c);
        return context.FlushText();
    };
    ASSERT_TRUE(context.BeginStartTag(u"r"));
    ASSERT_TRUE(context.EndStartTag(u""));
    EXPECT_TRUE(text(u"hello "));
    EXPECT_TRUE(text(u"world"));
    EXPECT_TRUE(context.BeginEndTag(u"r"));
    EXPECT_EQ(Shape(content), "[<r>[hello world]</r>]");
}

TEST(XMLParserContextEntityTest, MatchesEntityRun)
{
    RunFactory factory(u"_RunFactory_XmlEntity", 0x10000);
    RunText* run = factory.CreateText(u"&");
    run->m_tagId = kTextEntity;
    SetTranslatedValueString(run->m_props, attrid::TEXT_ENTITY_NAME, u"&amp;");
    struct Case
    {
        const char16_t* reference;
        bool matches;
        bool allowance;
    };
    const Case cases[] = {{u"&amp;", true, false}, {u"amp;", true, false}, {u"&amp", true, true},
                          {u"amp", true, true},    {u"&am", false, false}, {u"&amp;;", true, true},
                          {u"&lt;", false, false}};
    for (const Case& c : cases)
    {
        SCOPED_TRACE(U8(c.reference));
        bool allowance = !c.allowance;
        EXPECT_EQ(XMLParserContext::MatchesEntityRun(run, c.reference, &allowance), c.matches);
        EXPECT_EQ(allowance, c.allowance);
    }
    run->m_tagId = kTextContent;
    EXPECT_FALSE(XMLParserContext::MatchesEntityRun(run, u"&amp;", nullptr));
    factory.FreeRun(run);
}
} // namespace
