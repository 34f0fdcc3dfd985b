#include "ParseWriteSupport.h"
#include "RunTreeBuilder.h"

#include "foundation/KernoStream.h"
#include "runmodel/HTMLOutput.h"
#include "runmodel/RunModelIds.h"
#include "runmodel/XMLDocumentParse.h"

#include <fstream>
#include <sstream>

using namespace zvtest;

namespace
{
std::string ReadFixture(const std::string& name)
{
    std::ifstream in(std::string(ZV_FIXTURES_DIR) + "/runmodel/xml/" + name, std::ios::binary);
    EXPECT_TRUE(in.good()) << name;
    std::ostringstream bytes;
    bytes << in.rdbuf();
    return bytes.str();
}

class CollectingStream : public KernoStreamBase
{
public:
    CollectingStream() : KernoStreamBase(65001) {}
    BOOL PutChar(char16_t c, int) override
    {
        text += c;
        return TRUE;
    }
    BOOL PutString(const char16_t* s) override
    {
        text += s;
        return TRUE;
    }
    std::u16string text;
};

// Elements in a compact form: "<" name ">" ... "</>" for tag runs, "<" name "/>" for empty-tag
// runs, "[C]" for CDATA sections.
std::string Elements(const ::Run* list)
{
    std::string out;
    for (const ::Run* r = ::Run::GetFirstChild(list); r; r = ::Run::GetNextSibling(r))
    {
        if (!r->IsElement())
            continue;
        if (r->HasProperty(genattr::XML_CDATA_TAG))
        {
            out += "[C]";
            continue;
        }
        const char16_t* name = r->GetProperty(attrid::ORIG_START_TAG_NAME);
        out += "<" + U8(name ? name : u"?");
        out += r->IsTagRun() ? ">" + Elements(r) + "</>" : "/>";
    }
    return out;
}

class PageLineEnds : public IHTMLOutputFormat
{
public:
    explicit PageLineEnds(int mode) : m_mode(mode) {}
    int GetLineEndMode() override { return m_mode; }

private:
    int m_mode;
};
} // namespace

class XMLDocumentParseTest : public RunTreeTest
{
protected:
    XMLDocumentParseStatus Parse(std::u16string_view text)
    {
        return ParseXMLDocumentText(text.data(), text.size(), &root, factory, &codec, settings, &result);
    }
    // Both writers, the page's line ends; they must agree.
    std::string WriteBack(std::u16string_view page)
    {
        const int lineEnds = LineEndModeOf(page);
        const std::string generated = CString(WriteTree(root, codec, lineEnds).c_str()).ToUtf8();
        PageLineEnds format(lineEnds);
        HTMLOutput out(&format, &TagInfoTable::DocumentTable(), &codec, nullptr);
        CollectingStream stream;
        EXPECT_TRUE(
            out.WriteRange(RunRange(&root, kOffsetInsideStart, &root, kOffsetInsideEnd, 2), &stream, 0));
        EXPECT_EQ(CString(stream.text.c_str()).ToUtf8(), generated);
        return generated;
    }
    int MessageCount() const
    {
        int n = 0;
        for (const auto& [file, list] : result.messages)
            n += static_cast<int>(list.size());
        return n;
    }

    StNoRewriting asStored;
    EntityCodec codec{65001};
    XMLDocumentParseSettings settings;
    XMLDocumentParseResult result;
};

TEST_F(XMLDocumentParseTest, FixturesWriteBackByteForByte)
{
    settings.parseFlags = 3; // as a document parses an XML page
    const char* fixtures[] = {
        "doctype-entities.xml", "cdata-comments-pi.xml", "namespaces-empty.xml", "non-ascii.xml", "crlf.xml",
        "svg-page.xml"};
    for (const char* name : fixtures)
    {
        SCOPED_TRACE(name);
        factory.FreeChildren(&root);
        codec.SetCodePage(65001);
        const std::string bytes = ReadFixture(name);
        const CString text = CString::FromUtf8(bytes);
        ASSERT_EQ(Parse(text.GetString()), XMLDocumentParseStatus::kParsed);
        EXPECT_EQ(MessageCount(), 0);
        EXPECT_EQ(WriteBack(text.GetString()), bytes);
    }
}

TEST_F(XMLDocumentParseTest, MarkupDetailsWriteBack)
{
    struct Case
    {
        const char* name;
        const char* xml;
        const char* elements;
    };
    const Case cases[] = {
        {"self-closed elements are empty-tag runs, an empty pair a tag run", "<r><e/><e></e><e /></r>",
         "<r><e/><e></><e/></>"},
        {"nested empty elements", "<r><a><b><c/></b></a><a/></r>", "<r><a><b><c/></></><a/></>"},
        {"white space in end tags", "<r><a  ></a\n></r >", "<r><a></></>"},
        {"markup before the DOCTYPE", "<!-- c --><?pi?><!DOCTYPE r><r/><?pi2   ?>", "<r/>"},
        {"an entity whose value is markup", "<!DOCTYPE r [<!ENTITY e \"<b>x</b>\">]><r>&e;</r>", "<r></>"},
        {"declared entity in text and attribute",
         "<!DOCTYPE r [<!ENTITY nbsp \"&#160;\">]><r a=\"&nbsp;\">x&nbsp;y</r>", "<r></>"},
        {"character references", "<r a=\"x &#233; &lt; y\">&#x1F600;&#10;&#13;&#9;&amp;&amp;</r>", "<r></>"},
        {"characters the codec could name are kept bare", "<r>a > b ' c \" d</r>", "<r></>"},
        {"CDATA sections side by side", "<r><![CDATA[]]]]><![CDATA[>]]></r>", "<r>[C][C]</>"},
        {"attribute values keep their line breaks", "<r a=\"line\nbreak\ttab\" b='&quot;'/>", "<r/>"},
        {"single-quoted declaration and reserved attributes",
         "<?xml version='1.0'?><r xml:lang=\"en\" xml:space=\"preserve\">  </r>\n<!--end-->", "<r></>"},
        {"prefixed empty element", "<r>\t<p:e xmlns:p='urn:p'/>\n</r>", "<r><p:e/></>"},
        {"comments, instructions and \" --\" in the internal subset",
         "<!DOCTYPE r [<!-- in dtd --><?pi a -- b?><!ENTITY e \"x -- 'y'\">]><r>&e;</r>", "<r></>"},
        {"internal subset after an external identifier", "<!DOCTYPE r SYSTEM \"r.dtd\" [ <!-- c --> ]>\n<r/>",
         "<r/>"},
        {"markup characters in comments and attribute values", "<!-- <r> --><r a=\">\"><!-- a<b -->--></r>",
         "<r></>"},
        {"'>' in an instruction's data", "<r><?pi a>b?></r>", "<r></>"},
        {"'<' in an instruction's data", "<r>x<?pi a<b?>y</r>", "<r></>"},
        {"markup in an instruction before the document element",
         "<?xml version=\"1.0\" encoding=\"ISO-8859-1\"?><?pi <r/> ?><r/>", "<r/>"},
        {"instruction data in the internal subset ending like one", "<!DOCTYPE r [<?pi a?b>c?>]><r/>",
         "<r/>"},
        {"'>' and ']' in subset comments and literals",
         "<!DOCTYPE r [<!-- ]> --><!ENTITY e \"]>\"><!ATTLIST r a CDATA '>'>]><r>&e;</r>", "<r></>"},
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.name);
        factory.FreeChildren(&root);
        const std::u16string text = CString::FromUtf8(std::string(c.xml)).GetString();
        ASSERT_EQ(Parse(text), XMLDocumentParseStatus::kParsed);
        const ::Run* content = ::Run::GetFirstChild(&root);
        ASSERT_NE(content, nullptr);
        EXPECT_EQ(Elements(content), c.elements);
        EXPECT_EQ(WriteBack(text), c.xml);
    }
}

TEST_F(XMLDocumentParseTest, TextItCannotTakeLeavesTheTargetAlone)
{
    struct Case
    {
        const char* name;
        const char* xml;
        XMLDocumentParseStatus status;
        bool messages;
    };
    using S = XMLDocumentParseStatus;
    const Case cases[] = {
        {"end tag of another element", "<r><a></b></r>", S::kRejected, true},
        {"element left open", "<r><a>text</r>", S::kRejected, true},
        {"undeclared entity", "<r>&nbsp;</r>", S::kRejected, true},
        {"two document elements", "<r/><s/>", S::kRejected, true},
        {"unquoted attribute value", "<r a=1/>", S::kRejected, true},
        {"'<' in an attribute value", "<r a=\"<\"/>", S::kRejected, true},
        {"text without markup", "just text", S::kRejected, true},
        {"no text at all", "", S::kRejected, true},
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.name);
        factory.FreeChildren(&root);
        Build("\"kept\" P(\"mine\")");
        const std::u16string text = CString::FromUtf8(std::string(c.xml)).GetString();
        EXPECT_EQ(Parse(text), c.status);
        EXPECT_EQ(result.status, c.status);
        EXPECT_EQ(MessageCount() > 0, c.messages);
        EXPECT_EQ(Dump(), "\"kept\" P(\"mine\")");
        EXPECT_EQ(codec.GetCodePage(), 65001);
    }
    EXPECT_EQ(ParseXMLDocumentText(nullptr, 0, &root, factory, &codec, settings, &result),
              XMLDocumentParseStatus::kUnusable);
    EXPECT_EQ(ParseXMLDocumentText(u"<r/>", 4, nullptr, factory, &codec, settings, nullptr),
              XMLDocumentParseStatus::kUnusable);
}

TEST_F(XMLDocumentParseTest, AppendsAndReportsTheDeclaration)
{
    Build("\"kept\"");
    const std::u16string text = u"<?xml version=\"1.0\" encoding=\"ISO-8859-1\" standalone=\"no\"?><r/>";
    ASSERT_EQ(Parse(text), XMLDocumentParseStatus::kParsed);
    EXPECT_EQ(Dump(), "\"kept\" {ANY}(!xml version=\"1.0\" encoding=\"ISO-8859-1\" standalone=\"no\"! r/)");
    EXPECT_EQ(result.version, u"1.0");
    EXPECT_EQ(result.encoding, u"ISO-8859-1");
    EXPECT_EQ(result.standalone, u"no");
    EXPECT_EQ(result.declaredCodePage, 28591);
    EXPECT_EQ(codec.GetCodePage(), 28591);
}
