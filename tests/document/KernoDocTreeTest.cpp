#include "DocumentTestSupport.h"

#include "document/DocumentPreferences.h"
#include "runmodel/RunModelIds.h"
#include "runmodel/TagIds.h"

#include <string>

namespace
{
std::string U8(std::u16string_view s)
{
    return CString(std::u16string(s).c_str()).ToUtf8();
}

// NAME(children) with "*" for an implied start tag and "~" for an implied end tag;
// "text", ?invalid markup?, !directive!.
void Dump(const Run* run, std::string& out)
{
    switch (run->m_kind)
    {
    case kRunText:
        out += "\"" + U8(static_cast<const RunText*>(run)->GetTextView()) + "\"";
        return;
    case kRunInvalidMarkup:
        out += "?" + U8(static_cast<const RunVerbatim*>(run)->GetText()) + "?";
        return;
    case kRunDirective:
        out += "!" + U8(static_cast<const RunVerbatim*>(run)->GetText()) + "!";
        return;
    default:
        break;
    }
    out += U8(GetTagName(run->GetTagId()));
    if (run->HasProperty(attrid::OMIT_START_TAG))
        out += "*";
    if (run->HasProperty(attrid::OMIT_END_TAG))
        out += "~";
    if (const Run* c = Run::GetFirstChild(run))
    {
        out += "(";
        for (; c; c = Run::GetNextSibling(c))
        {
            Dump(c, out);
            if (Run::GetNextSibling(c))
                out += " ";
        }
        out += ")";
    }
}

std::string Tree(KernoDoc& doc)
{
    std::string out;
    for (const Run* c = Run::GetFirstChild(doc.GetRoot()); c; c = Run::GetNextSibling(c))
    {
        if (!out.empty())
            out += " ";
        Dump(c, out);
    }
    return out;
}

std::u16string Source(KernoDoc& doc)
{
    std::u16string s;
    doc.GenerateSource(s);
    return s;
}

// Puts the preferences back whatever a test set.
class KernoDocTreeTest : public ::testing::Test
{
protected:
    ~KernoDocTreeTest() override { SetDocumentPreferences(saved); }
    DocumentPreferences saved = GetDocumentPreferences();
};

TEST_F(KernoDocTreeTest, ParsedTextBecomesTheTreeWhileTheSourceStaysExact)
{
    struct Case
    {
        const char* name;
        std::u16string text;
        const char* tree;
    };
    const Case cases[] = {
        {"empty page", u"", "HTML*~(HEAD*~ BODY*~)"},
        {"bare text gets implied HTML, HEAD and BODY", u"hello", "HTML*~(HEAD*~ BODY*~(\"hello\"))"},
        {"elements keep their text", u"<html><body><p>one</p></body></html>",
         "HTML(HEAD*~ BODY(P(\"one\")))"},
        {"CR line ends and NUL survive in the source", std::u16string(u"<p>a\r\nb\0c</p>", 12), nullptr},
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.name);
        KernoDoc doc;
        doc.ParseText(c.text.data(), static_cast<int>(c.text.size()), 0, FALSE);
        if (c.tree)
            EXPECT_EQ(Tree(doc), c.tree);
        else
            EXPECT_NE(Tree(doc), "");
        EXPECT_TRUE(Source(doc) == c.text);
        RunList* out = nullptr;
        EXPECT_EQ(doc.GetRootRunList(&out), S_OK);
        EXPECT_EQ(out, doc.GetRoot());
    }
    KernoDoc doc;
    EXPECT_EQ(doc.GetRootRunList(nullptr), E_INVALIDARG);
}

TEST_F(KernoDocTreeTest, RepairsFollowThePreferencesOnlyForUserPages)
{
    struct Case
    {
        const char* name;
        bool user;
        bool internal;
        bool preferences;
        const char* tree;
    };
    const char* repaired = "HTML*~(HEAD*~ BODY*~(\"x\" \"y\"))";
    const char* asRead = "HTML*~(HEAD*~ BODY*~(\"x\" ?</span>? \"y\"))";
    const Case cases[] = {
        {"user page with repairs on", true, false, true, repaired},
        {"user page with repairs off", true, false, false, asRead},
        {"non-user page ignores the preferences", false, false, true, asRead},
        {"internal page ignores the preferences", true, true, true, asRead},
    };
    const std::u16string text = u"x</span>y";
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.name);
        DocumentPreferences prefs = saved;
        prefs.fixInvalidNesting = c.preferences;
        prefs.throwAwayExtraEndTags = c.preferences;
        SetDocumentPreferences(prefs);
        KernoDoc doc;
        doc.SetUserDocument(c.user);
        doc.SetInternalDocument(c.internal);
        doc.ParseText(text.c_str(), static_cast<int>(text.size()), 0, FALSE);
        EXPECT_EQ(Tree(doc), c.tree);
        EXPECT_EQ(doc.GetLastParseRepairs().throwAwayExtraEndTags, c.tree == repaired);
        EXPECT_EQ(doc.GetLastParseRepairs().fixInvalidNesting, c.tree == repaired);
        // The tree is repaired; the page text never is.
        EXPECT_TRUE(Source(doc) == text);
        EXPECT_FALSE(doc.IsMarkupRepaired());
    }
}

TEST_F(KernoDocTreeTest, SynchronisationRecordsStructureAndImpliesWhatIsMissing)
{
    struct Case
    {
        const char* name;
        const char* path; // null: untitled
        std::u16string text;
        const char* tree;
    };
    const Case cases[] = {
        {"frameset page gets NOFRAMES holding the implied BODY", nullptr,
         u"<html><frameset><frame src=a.html></frameset></html>",
         "HTML(HEAD*~ FRAMESET(FRAME) NOFRAMES(BODY*~))"},
        {"explicit structure is kept", nullptr, u"<html><head><title>t</title></head><body>b</body></html>",
         "HTML(HEAD(TITLE(\"t\")) BODY(\"b\"))"},
        {"style sheet page gets a STYLE in its implied HEAD", "sheet.CSS", u"p{}", nullptr},
    };
    const auto folder = doctest::ScratchFolder("KernoDocTreeSync");
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.name);
        KernoDoc doc;
        if (c.path)
            doc.SetPathName(doctest::PathText(folder / c.path).c_str(), FALSE);
        doc.ParseText(c.text.data(), static_cast<int>(c.text.size()), 0, FALSE);
        const std::string tree = Tree(doc);
        if (c.tree)
            EXPECT_EQ(tree, c.tree);
        else
            EXPECT_EQ(tree.rfind("HTML*~(HEAD*~(STYLE*~", 0), 0u) << tree;
        const KernoDoc::StructureRecords& rec = doc.GetStructureRecords();
        ASSERT_TRUE(rec.html && rec.head && rec.body);
        EXPECT_EQ(rec.html->m_tagId, tagid::HTML);
        EXPECT_EQ(Run::GetParent(rec.head), rec.html);
        EXPECT_EQ(rec.head->m_tagId, tagid::HEAD);
        EXPECT_EQ(rec.body->m_tagId, tagid::BODY);
        EXPECT_TRUE(Source(doc) == c.text) << "the pass never touches the source";
    }
}

TEST_F(KernoDocTreeTest, SynchronisationRecordsTheFirstCharsetMetaTitleAndBase)
{
    KernoDoc doc;
    doc.ParseText(u"<head><meta http-equiv=refresh content=5><title>a</title><title>b</title>"
                  u"<meta http-equiv=CONTENT-TYPE content=\"text/html; charset=utf-8\"><meta charset=latin1>"
                  u"<base href=x/></head>",
                  0, 0, FALSE);
    const KernoDoc::StructureRecords& rec = doc.GetStructureRecords();
    ASSERT_TRUE(rec.charsetMeta && rec.title && rec.base);
    EXPECT_EQ(std::u16string(rec.charsetMeta->GetAttributeByName(u"http-equiv", u"")), u"CONTENT-TYPE");
    std::string title;
    Dump(rec.title, title);
    EXPECT_EQ(title, "TITLE(\"a\")");
    EXPECT_EQ(rec.frameset, nullptr);
    EXPECT_EQ(rec.noframes, nullptr);
}

TEST_F(KernoDocTreeTest, TreeFollowsEditsWhenTheOutermostBracketCloses)
{
    KernoDoc doc;
    const std::u16string one = u"<body>one</body>", two = u"<body>two</body>", three = u"<body>three</body>";
    doc.ParseText(one.c_str(), 0, 0, FALSE);
    const std::string treeOne = Tree(doc);
    ASSERT_NE(treeOne.find("\"one\""), std::string::npos) << treeOne;

    ASSERT_EQ(doc.BeginEdit(nullptr, 0), S_OK);
    doc.ReplaceSourceText(two.data(), two.size(), 0, FALSE);
    EXPECT_EQ(Tree(doc), treeOne) << "inside the bracket the tree is the one the bracket found";
    ASSERT_EQ(doc.EndEdit(), S_OK);
    const std::string treeTwo = Tree(doc);
    EXPECT_NE(treeTwo.find("\"two\""), std::string::npos) << treeTwo;

    ASSERT_EQ(doc.BeginEdit(nullptr, 0), S_OK);
    doc.ReplaceSourceText(three.data(), three.size(), 0, FALSE);
    ASSERT_EQ(doc.CancelEdit(), S_OK);
    EXPECT_EQ(Tree(doc), treeTwo) << "a cancelled edit leaves the tree of the text it restored";

    ASSERT_EQ(doc.Undo(), S_OK);
    EXPECT_EQ(Tree(doc), treeOne);
    EXPECT_TRUE(Source(doc) == one);
    ASSERT_EQ(doc.Redo(), S_OK);
    EXPECT_EQ(Tree(doc), treeTwo);
}

// Listeners told after an edit already see the edited page's tree.
TEST_F(KernoDocTreeTest, AfterEditListenersSeeTheNewTree)
{
    struct TreeListener : EditListener
    {
        explicit TreeListener(KernoDoc& d) : doc(d) {}
        HRESULT OnBeginEdit(const RunRange&, const EditDescriptor&) override { return 0; }
        HRESULT OnWillChangeDocument(const RunRange&, int) override { return 0; }
        HRESULT OnWillChangeRange(const RunRange&, int) override { return 0; }
        HRESULT OnDidChangeRange(const RunRange&) override { return 0; }
        HRESULT OnAfterEdit() override
        {
            seen = Tree(doc);
            return 0;
        }
        KernoDoc& doc;
        std::string seen;
    };
    KernoDoc doc;
    doc.ParseText(u"<b>old</b>", 0, 0, FALSE);
    TreeListener listener(doc);
    EditListenerEntry* entry = nullptr;
    ASSERT_EQ(doc.AddEditListener(&listener, 0, &entry), S_OK);
    doc.SetDocumentSource(u"<i>new</i>", 0);
    EXPECT_NE(listener.seen.find("I(\"new\")"), std::string::npos) << listener.seen;
    doc.RemoveEditListener(entry);
}

TEST_F(KernoDocTreeTest, OpenedPagesGetATreeAndSaveByteForByte)
{
    const auto folder = doctest::ScratchFolder("KernoDocTreeTest");
    for (const char* name : {"utf8-plain.html", "utf16le-bom.html", "shift_jis.html"})
    {
        SCOPED_TRACE(name);
        KernoDoc doc;
        ASSERT_TRUE(doc.OnOpenDocument(doctest::PathText(doctest::Fixture(name)).c_str()));
        EXPECT_NE(Tree(doc).find("BODY"), std::string::npos);
        const auto out = folder / name;
        ASSERT_TRUE(doc.OnSaveDocument(doctest::PathText(out).c_str()));
        EXPECT_EQ(doctest::ReadBytes(out), doctest::ReadBytes(doctest::Fixture(name)));
    }
}
} // namespace
