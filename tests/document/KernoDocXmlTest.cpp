#include "DocumentTestSupport.h"

#include "document/DocumentEditTypes.h"
#include "mfc/CFile.h"
#include "runmodel/ErrorInterface.h"
#include "runmodel/RunModelIds.h"

#include <string>

namespace
{
using doctest::PathText;
using doctest::ReadBytes;
using doctest::WriteBytes;
namespace fs = std::filesystem;

fs::path XmlFixture(const char* name)
{
    return fs::path(ZV_FIXTURES_DIR) / "runmodel" / "xml" / name;
}

// The "{ANY}" run the XML reader puts the page in; null when the page was read as HTML.
::Run* XmlContent(KernoDoc& doc)
{
    for (::Run* r = ::Run::GetFirstChild(doc.GetRoot()); r; r = ::Run::GetNextSibling(r))
        if (r->GetTagId() == tagid::ANY)
            return r;
    return nullptr;
}

// The first element below `list` written with `name`.
::Run* FindElement(::Run* list, std::u16string_view name)
{
    for (::Run* r = ::Run::GetFirstChild(list); r; r = ::Run::GetNextSibling(r))
    {
        const char16_t* written = r->GetProperty(attrid::ORIG_START_TAG_NAME);
        if (r->IsElement() && written && name == written)
            return r;
        if (::Run* inner = FindElement(r, name))
            return inner;
    }
    return nullptr;
}

std::u16string Source(KernoDoc& doc)
{
    std::u16string s;
    doc.GenerateSource(s);
    return s;
}

void Parse(KernoDoc& doc, std::u16string_view text)
{
    doc.ParseText(text.data(), static_cast<int>(text.size()), 0, FALSE);
}

class KernoDocXmlTest : public ::testing::Test
{
protected:
    // Opens `bytes` as the file `name` and saves it unedited beside it; answers the saved bytes.
    std::string OpenAndSave(KernoDoc& doc, const char* name, const std::string& bytes)
    {
        const fs::path page = folder / name;
        WriteBytes(page, bytes);
        EXPECT_TRUE(doc.OnOpenDocument(PathText(page).c_str()));
        EXPECT_FALSE(doc.IsModified());
        const fs::path saved = folder / (std::string("saved-") + name);
        EXPECT_TRUE(doc.SaveDocument(PathText(saved).c_str(), FALSE));
        return ReadBytes(saved);
    }

    fs::path folder = doctest::ScratchFolder("kernodoc-xml");
};

TEST_F(KernoDocXmlTest, XmlPagesOpenAsXmlAndSaveByteForByte)
{
    struct Case
    {
        const char* fixture;
        bool xml;
        bool doctype;
    };
    const Case cases[] = {
        {"cdata-comments-pi.xml", true, false},
        {"crlf.xml", true, false},
        {"doctype-entities.xml", true, true},
        // No declaration: the file's name makes it XML.
        {"namespaces-empty.xml", true, false},
        {"non-ascii.xml", true, false},
        // A text names no grammar the reader may fetch: a DOCTYPE with identifiers is read as HTML.
        {"svg-page.xml", false, true},
    };
    for (const Case& c : cases)
        for (const bool user : {false, true})
        {
            SCOPED_TRACE(std::string(c.fixture) + (user ? " (user)" : " (internal)"));
            KernoDoc doc;
            doc.SetUserDocument(user);
            const std::string bytes = ReadBytes(XmlFixture(c.fixture));
            ASSERT_FALSE(bytes.empty());
            EXPECT_EQ(OpenAndSave(doc, c.fixture, bytes), bytes);
            EXPECT_EQ(XmlContent(doc) != nullptr, c.xml);
            EXPECT_TRUE(doc.GetXMLMessages().empty());
            EXPECT_EQ(doc.GetDocTypeContext().doctypeRun != nullptr, c.doctype);
            if (c.xml)
            {
                EXPECT_EQ(doc.GetDocTypeContext().languageKind, DocTypeContext::kXml);
                // The implied structure of an XML page is marked as such and stays out of the text.
                const KernoDoc::StructureRecords& rec = doc.GetStructureRecords();
                ASSERT_TRUE(rec.html && rec.body);
                EXPECT_TRUE(rec.html->HasProperty(410)) << "{XML-DUMMY-TAG}";
            }
        }
}

TEST_F(KernoDocXmlTest, MalformedXmlFallsBackToHtmlKeepingTheReadersMessages)
{
    struct Case
    {
        const char* name;
        const char* page;
        bool messages;
    };
    const Case cases[] = {
        {"element left open", "<?xml version=\"1.0\"?>\r\n<r><a>text</r>\r\n", true},
        {"undeclared entity", "<?xml version=\"1.0\"?><r>&nbsp;caf\xc3\xa9</r>", true},
        {"two document elements", "<?xml version=\"1.0\"?>\n<r/>\n<s/>\n", true},
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.name);
        KernoDoc doc;
        EXPECT_EQ(OpenAndSave(doc, "bad.xml", c.page), c.page);
        EXPECT_EQ(XmlContent(doc), nullptr);
        EXPECT_NE(::Run::GetFirstChild(doc.GetRoot()), nullptr) << "the HTML reading is the tree";
        EXPECT_EQ(!doc.GetXMLMessages().empty(), c.messages);
        for (const auto& message : doc.GetXMLMessages())
            EXPECT_FALSE(message->message.empty());
        // The test said XML: the context says so even though the reader refused the page.
        EXPECT_EQ(doc.GetDocTypeContext().languageKind, DocTypeContext::kXml);
    }
}

TEST_F(KernoDocXmlTest, ParseTextChoosesTheReaderByModeAndTest)
{
    struct Case
    {
        const char* name;
        const char16_t* text;
        int mode;
        bool xml;
    };
    const char16_t* declared = u"<?xml version=\"1.0\"?>\n<r><e/></r>";
    const Case cases[] = {
        {"declaration, mode 0", declared, KernoDoc::kXmlParseDecide, true},
        {"declaration, never", declared, KernoDoc::kXmlParseNever, false},
        {"an unknown mode is never", declared, 5, false},
        {"no declaration and no name", u"<r><e/></r>", KernoDoc::kXmlParseDecide, false},
        {"no declaration, always", u"<r><e/></r>", KernoDoc::kXmlParseAlways, true},
        {"an HTML page", u"<p>one</p>", KernoDoc::kXmlParseDecide, false},
        {"an XHTML DOCTYPE",
         u"<?xml version=\"1.0\"?><!DOCTYPE html PUBLIC \"-//W3C//DTD XHTML 1.0 Strict//EN\" "
         u"\"http://www.w3.org/TR/xhtml1/DTD/xhtml1-strict.dtd\"><html/>",
         KernoDoc::kXmlParseDecide, false},
        {"a system identifier", u"<?xml version=\"1.0\"?><!DOCTYPE r SYSTEM \"r.dtd\"><r/>",
         KernoDoc::kXmlParseDecide, false},
        {"an internal subset", u"<?xml version=\"1.0\"?><!DOCTYPE r [<!ENTITY e \"x\">]><r>&e;</r>",
         KernoDoc::kXmlParseDecide, true},
        // The test finds it; the reader refuses a declaration that does not open the page.
        {"a declaration after white space", u"\n<?xml version=\"1.0\"?><r/>", KernoDoc::kXmlParseDecide,
         false},
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.name);
        KernoDoc doc;
        doc.SetXMLParseMode(c.mode);
        Parse(doc, c.text);
        EXPECT_EQ(XmlContent(doc) != nullptr, c.xml);
        EXPECT_EQ(Source(doc), c.text);
    }
}

TEST_F(KernoDocXmlTest, TheTextAndFileTestsFindTheDeclarationText)
{
    struct Case
    {
        const char* name;
        const char* fixture;
        bool textXml;
        bool fileXml;
        const char16_t* dtdText;
    };
    const Case cases[] = {
        {"an internal subset", "doctype-entities.xml", true, true, nullptr},
        {"no DOCTYPE", "cdata-comments-pi.xml", true, true, u""},
        // Only the file may name an external grammar.
        {"public and system identifiers", "svg-page.xml", false, true,
         u"DOCTYPE svg PUBLIC \"-//W3C//DTD SVG 1.1//EN\" "
         u"\"http://www.w3.org/Graphics/SVG/1.1/DTD/svg11.dtd\""},
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.name);
        KernoDoc doc;
        const std::string bytes = ReadBytes(XmlFixture(c.fixture));
        const std::u16string text = CString::FromUtf8(bytes).GetString();
        CString fromText;
        EXPECT_EQ(doc.IsXmlText(text.c_str(), static_cast<int>(text.size()), fromText) != FALSE, c.textXml);
        if (c.dtdText)
        {
            EXPECT_EQ(fromText, CString(c.dtdText));
        }
        else
        {
            EXPECT_EQ(fromText.Left(15), CString(u"DOCTYPE catalog"));
        }

        CFile file;
        ASSERT_TRUE(file.Open(PathText(XmlFixture(c.fixture)).c_str(), CFile::modeRead | CFile::typeBinary));
        file.Seek(7, CFile::begin);
        CString fromFile;
        EXPECT_EQ(doc.IsXmlFile(file, fromFile) != FALSE, c.fileXml);
        EXPECT_EQ(fromFile, fromText);
        EXPECT_EQ(file.GetPosition(), 7u) << "the test leaves the file where it was";
    }

    // An XSLT document is never read as XML by the test.
    KernoDoc xslt;
    xslt.GetDocTypeContext().languageKind = DocTypeContext::kXslt;
    CString dtd;
    EXPECT_FALSE(xslt.IsXmlText(u"<?xml version=\"1.0\"?><r/>", 0, dtd));
}

TEST_F(KernoDocXmlTest, ParseFileAsksTheFilesOwnTest)
{
    // The SVG page names its grammar: the file's test accepts it where the text's refuses it.
    KernoDoc doc;
    CFile file;
    ASSERT_TRUE(file.Open(PathText(XmlFixture("svg-page.xml")).c_str(), CFile::modeRead | CFile::typeBinary));
    ASSERT_TRUE(doc.ParseFile(file, 0));
    ::Run* content = XmlContent(doc);
    ASSERT_NE(content, nullptr);
    EXPECT_NE(FindElement(content, u"linearGradient"), nullptr);
    std::u16string text = CString::FromUtf8(ReadBytes(XmlFixture("svg-page.xml"))).GetString();
    EXPECT_EQ(Source(doc), text);

    // Catching up with an edit asks the same test.
    text.insert(text.find(u"</svg>"), u"<g/>");
    doc.ReplaceSourceText(text.data(), text.size(), DocEditType::kEditSource, FALSE);
    ASSERT_EQ(XmlContent(doc), content);
    EXPECT_NE(FindElement(content, u"g"), nullptr);
}

TEST_F(KernoDocXmlTest, EditsKeepAnXmlPageXmlAfterTheCatchUp)
{
    KernoDoc doc;
    const std::string bytes = ReadBytes(XmlFixture("crlf.xml"));
    EXPECT_EQ(OpenAndSave(doc, "crlf.xml", bytes), bytes);
    ::Run* content = XmlContent(doc);
    ASSERT_NE(content, nullptr);
    ::Run* untouched = FindElement(content, u"a");
    ASSERT_NE(untouched, nullptr);

    std::u16string text = Source(doc);
    const std::size_t at = text.find(u"<b/>");
    text.insert(at, u"<c>new</c>");
    doc.ReplaceSourceText(text.data(), text.size(), DocEditType::kEditSource, FALSE);
    ASSERT_EQ(XmlContent(doc), content) << "the catch-up changes only the runs that differ";
    EXPECT_EQ(FindElement(content, u"a"), untouched);
    EXPECT_NE(FindElement(content, u"c"), nullptr);

    // Broken markup is read as HTML until it is mended; the page stays XML to its test.
    text.insert(text.find(u"</lines>"), u"<open>");
    doc.ReplaceSourceText(text.data(), text.size(), DocEditType::kEditSource, FALSE);
    EXPECT_EQ(XmlContent(doc), nullptr);
    EXPECT_FALSE(doc.GetXMLMessages().empty());
    text.erase(text.find(u"<open>"), 6);
    doc.ReplaceSourceText(text.data(), text.size(), DocEditType::kEditSource, FALSE);
    EXPECT_NE(XmlContent(doc), nullptr);
    EXPECT_TRUE(doc.GetXMLMessages().empty());

    // Undoing the three edits walks back to the text as opened.
    for (int i = 0; i < 3; ++i)
        ASSERT_EQ(doc.Undo(), S_OK);
    EXPECT_NE(XmlContent(doc), nullptr);
    EXPECT_EQ(FindElement(XmlContent(doc), u"c"), nullptr);
    const fs::path saved = folder / "undone.xml";
    ASSERT_TRUE(doc.SaveDocument(PathText(saved).c_str(), FALSE));
    EXPECT_EQ(ReadBytes(saved), bytes);
}

TEST_F(KernoDocXmlTest, TheCodePageFollowsOnlyANewDeclaration)
{
    // A text parse takes the encoding its declaration names.
    KernoDoc parsed;
    Parse(parsed, u"<?xml version=\"1.0\" encoding=\"ISO-8859-1\"?><r/>");
    EXPECT_EQ(parsed.GetCodePage(), 28591);

    // A page opened in a chosen encoding keeps it: saving unedited, after an edit elsewhere and
    // after undoing writes the bytes in that encoding.
    const std::string bytes = "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n<r>caf\xe9</r>\n";
    KernoDoc doc;
    doc.SetRequestedLoadCodePage(1252);
    EXPECT_EQ(OpenAndSave(doc, "chosen.xml", bytes), bytes);
    ASSERT_NE(XmlContent(doc), nullptr);
    EXPECT_EQ(doc.GetCodePage(), 1252);

    std::u16string text = Source(doc);
    text.insert(text.find(u"</r>"), u"!");
    doc.ReplaceSourceText(text.data(), text.size(), DocEditType::kEditSource, FALSE);
    ASSERT_NE(XmlContent(doc), nullptr);
    EXPECT_EQ(doc.GetCodePage(), 1252);
    ASSERT_EQ(doc.Undo(), S_OK);
    doc.GetRoot();
    EXPECT_EQ(doc.GetCodePage(), 1252);
    const fs::path saved = folder / "chosen-undone.xml";
    ASSERT_TRUE(doc.SaveDocument(PathText(saved).c_str(), FALSE));
    EXPECT_EQ(ReadBytes(saved), bytes);

    // A UTF-16 page with its signature is read and written in UTF-16.
    const std::u16string wide = u"<?xml version=\"1.0\" encoding=\"UTF-16\"?>\r\n<r>caf\u00e9 \u65e5</r>\r\n";
    std::string utf16 = "\xff\xfe";
    for (const char16_t ch : wide)
    {
        utf16 += static_cast<char>(ch & 0xff);
        utf16 += static_cast<char>(ch >> 8);
    }
    KernoDoc unicode;
    EXPECT_EQ(OpenAndSave(unicode, "wide.xml", utf16), utf16);
    EXPECT_NE(XmlContent(unicode), nullptr);
    EXPECT_EQ(unicode.GetCodePage(), 1200);

    // The user's new declaration is followed.
    text = Source(doc);
    text.replace(text.find(u"UTF-8"), 5, u"ISO-8859-2");
    doc.ReplaceSourceText(text.data(), text.size(), DocEditType::kEditSource, FALSE);
    ASSERT_NE(XmlContent(doc), nullptr);
    EXPECT_EQ(doc.GetCodePage(), 28592);
}
} // namespace
