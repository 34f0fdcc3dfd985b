#include "DocumentTestSupport.h"

#include "document/DocumentEditTypes.h"
#include "mfc/CFile.h"
#include "runmodel/Run.h"
#include "runmodel/RunModelIds.h"
#include "runmodel/TagIds.h"

namespace
{
std::u16string DirectiveText(const ::Run* r)
{
    const auto* d = r && r->m_kind == kRunDirective ? static_cast<const RunDirective*>(r) : nullptr;
    return d ? d->GetText() : u"";
}

std::u16string NameOf(const ::Run* r)
{
    if (!r)
        return u"";
    if (const char16_t* written = r->GetProperty(attrid::ORIG_START_TAG_NAME))
        return written;
    return GetTagName(r->m_tagId);
}

// Tag names of the element children of a run, e.g. "TITLE P".
std::string Children(const ::Run* r)
{
    std::string out;
    for (::Run* c = r ? ::Run::GetFirstChild(const_cast<::Run*>(r)) : nullptr; c;
         c = ::Run::GetNextSibling(c))
        if (c->m_kind == kRunTag || c->m_kind == kRunEmptyTag)
            out += (out.empty() ? "" : " ") + CString(NameOf(c).c_str()).ToUtf8();
    return out;
}
} // namespace

TEST(KernoDocSyncTest, TheDoctypeSearchAndTheDeclarationsFollowThePage)
{
    struct Case
    {
        const char* name;
        const char16_t* page;
        const char16_t* doctype; // the DOCTYPE the document records, "" for none
        bool directiveBeforeDoctype;
        const char16_t* xmlDeclaration;
        bool xmlDeclarationFirst;
    };
    const Case cases[] = {
        {"a DOCTYPE first", u"<!DOCTYPE html>\n<html><body>x</body></html>", u"DOCTYPE html", false, u"",
         false},
        {"a comment before it", u"<!-- note -->\n<!DOCTYPE html><p>x</p>", u"DOCTYPE html", true, u"", false},
        {"a three-dash comment before it", u"<!--- server ---><!DOCTYPE html><p>x</p>", u"DOCTYPE html",
         false, u"", false},
        {"an element before it", u"<div>x</div><!DOCTYPE html><p>y</p>", u"", false, u"", false},
        {"XML declaration before the charset META",
         u"<?xml version=\"1.0\" encoding=\"utf-8\"?>\n<!DOCTYPE html><html><head><meta charset=\"utf-8\">"
         u"</head><body></body></html>",
         u"DOCTYPE html", true, u"xml version=\"1.0\" encoding=\"utf-8\"", true},
        {"charset META before the XML declaration",
         u"<html><head><meta charset=\"utf-8\"></head><body><?xml version=\"1.0\"?></body></html>", u"",
         false, u"xml version=\"1.0\"", false},
        {"a PHP echo of an XML declaration",
         u"<?php echo \"<?xml version=\\\"1.0\\\"?>\"; ?>\n<html><body></body></html>", u"", true, u"php",
         true},
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.name);
        KernoDoc doc;
        const std::u16string page = c.page;
        doc.ParseText(page.c_str(), static_cast<int>(page.size()), 0, FALSE);
        const KernoDoc::StructureRecords& rec = doc.GetStructureRecords();
        EXPECT_EQ(DirectiveText(doc.GetDocTypeContext().doctypeRun), c.doctype);
        EXPECT_EQ(doc.HasDirectiveBeforeDoctype(), c.directiveBeforeDoctype);
        const std::u16string xml = DirectiveText(rec.xmlDeclaration);
        EXPECT_EQ(xml.substr(0, std::char_traits<char16_t>::length(c.xmlDeclaration)), c.xmlDeclaration);
        EXPECT_EQ(doc.IsXmlDeclarationFirst(), c.xmlDeclarationFirst);
        EXPECT_TRUE(rec.html && rec.head && rec.body);
    }
}

TEST(KernoDocSyncTest, ADoctypeThatGoesIsForgotten)
{
    const std::u16string page = u"<!DOCTYPE html>\n<html><body><p>x</p></body></html>";
    KernoDoc doc;
    doc.ParseText(page.c_str(), static_cast<int>(page.size()), 0, FALSE);
    ASSERT_NE(doc.GetDocTypeContext().doctypeRun, nullptr);
    const std::u16string without = page.substr(page.find(u'\n') + 1);
    doc.ReplaceSourceText(without.data(), without.size(), DocEditType::kEditSource, FALSE);
    doc.GetRoot();
    EXPECT_EQ(doc.GetDocTypeContext().doctypeRun, nullptr);
    ASSERT_EQ(doc.Undo(), S_OK);
    doc.GetRoot();
    EXPECT_EQ(DirectiveText(doc.GetDocTypeContext().doctypeRun), u"DOCTYPE html");
}

TEST(KernoDocSyncTest, AnXmlPageGetsMarkedImpliedStructureAndKeepsItsOwnElements)
{
    KernoDoc doc;
    doc.GetDocTypeContext().languageKind = DocTypeContext::kXml;
    const std::u16string page = u"<html><body><item/></body></html>";
    doc.ParseText(page.c_str(), static_cast<int>(page.size()), 0, FALSE);
    const KernoDoc::StructureRecords& rec = doc.GetStructureRecords();
    ASSERT_TRUE(rec.html && rec.head && rec.body);
    // The user's html and body are data here: the structure is the implied, marked one.
    for (::Run* r : {rec.html, rec.head, rec.body})
    {
        EXPECT_TRUE(r->HasProperty(410)) << "{XML-DUMMY-TAG}";
        EXPECT_TRUE(r->HasProperty(attrid::OMIT_START_TAG));
    }
    EXPECT_EQ(::Run::GetFirstChild(doc.GetRoot()), rec.html);
    EXPECT_EQ(Children(doc.GetRoot()), "HTML html");
    std::u16string source;
    doc.GetSource(source);
    EXPECT_EQ(source, page) << "the pass never touches the text";
}

// The tree an XML parse gives an XSLT page: the implied HTML goes into the first template
// and, when the page has no HEAD or BODY, the template's content is shared out.
TEST(KernoDocSyncTest, AnXsltTemplateReceivesTheImpliedStructure)
{
    struct Case
    {
        const char* name;
        bool withBody;
        const char* head; // element children of HEAD
        const char* body; // element children of BODY
    };
    const Case cases[] = {
        {"template content shared out", false, "title link", "p"},
        {"a template with its own BODY keeps its content", true, "", "p"},
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.name);
        KernoDoc doc;
        doc.GetDocTypeContext().languageKind = DocTypeContext::kXslt;
        doc.ParseText(u"", 0, 0, FALSE);
        RunList* root = doc.GetRoot();
        IKernoRunFactory& f = *doc.GetRunFactory();
        f.FreeChildren(root);
        auto element = [&](std::uint16_t tag, const char16_t* written, bool empty = false) -> ::Run* {
            ::Run* r = empty ? static_cast<::Run*>(f.CreateEmptyTag(tag, nullptr, nullptr, false))
                             : static_cast<::Run*>(f.CreateTag(tag, nullptr, nullptr));
            SetTranslatedValueString(r->m_props, attrid::ORIG_START_TAG_NAME, written);
            return r;
        };
        auto* sheet = static_cast<RunList*>(element(tagid::DIV, u"xsl:stylesheet"));
        auto* templ = static_cast<RunList*>(element(tagid::DIV, u"xsl:template"));
        RunList::AppendChild(root, sheet);
        RunList::AppendChild(sheet, templ);
        RunList* inner = templ;
        if (c.withBody)
        {
            inner = static_cast<RunList*>(element(tagid::BODY, u"body"));
            RunList::AppendChild(templ, inner);
        }
        else
            RunList::AppendChild(inner, element(LookupTagId(u"TITLE", false), u"title"));
        RunList::AppendChild(inner, element(tagid::P, u"p"));
        if (!c.withBody)
            RunList::AppendChild(inner, element(LookupTagId(u"LINK", false), u"link", true));

        doc.Synchronize(0);
        const KernoDoc::StructureRecords& rec = doc.GetStructureRecords();
        ASSERT_TRUE(rec.html && rec.head && rec.body);
        EXPECT_EQ(::Run::GetParent(rec.html), templ);
        EXPECT_EQ(Children(rec.head), c.head);
        EXPECT_EQ(Children(rec.body), c.body);
    }
}

TEST(KernoDocSyncTest, FinishingALoadAnnouncesTheWholePageOnlyWhenAsked)
{
    std::vector<std::string> log;
    doctest::LoggingListener listener("a", log);
    KernoDoc doc;
    doc.AddEditListener(&listener, 0, nullptr);
    const std::u16string page = u"<p>x</p>";
    doc.ParseText(page.c_str(), static_cast<int>(page.size()), 0, FALSE);
    doc.FinishLoad(FALSE);
    EXPECT_TRUE(log.empty());
    doc.FinishLoad(TRUE);
    EXPECT_EQ(log, (std::vector<std::string>{"a:did", "a:after"}));
    EXPECT_EQ(doc.GetEditPhase(), KernoDoc::kPhaseIdle);
    EXPECT_EQ(doc.GetCurrentEditType(), 0);
}

TEST(KernoDocSyncTest, ParsingAFileTakesTheRequestedCodePageAndItsOwnSignature)
{
    const auto folder = doctest::ScratchFolder("parse-file");
    // A UTF-8 signature and bytes that read as windows-1252 when that is asked for.
    doctest::WriteBytes(folder / "page.html", "\xEF\xBB\xBF<p>caf\xC3\xA9</p>");
    struct Case
    {
        const char* name;
        int requested;
        int codePage;
        bool bom;
        const char16_t* text;
    };
    const Case cases[] = {
        {"detected", -1, 65001, true, u"<p>caf\u00e9</p>"},
        {"windows-1252 asked for: the signature is content", 1252, 1252, false,
         u"\u00ef\u00bb\u00bf<p>caf\u00c3\u00a9</p>"},
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.name);
        KernoDoc doc;
        doc.SetRequestedLoadCodePage(c.requested);
        CFile file;
        ASSERT_TRUE(
            file.Open(doctest::PathText(folder / "page.html").c_str(), CFile::modeRead | CFile::typeBinary));
        ASSERT_TRUE(doc.ParseFile(file, 0));
        EXPECT_EQ(doc.GetCodePage(), c.codePage);
        EXPECT_EQ(doc.HasBOM() != FALSE, c.bom);
        std::u16string source;
        doc.GetSource(source);
        EXPECT_EQ(source, c.text);
    }
}
