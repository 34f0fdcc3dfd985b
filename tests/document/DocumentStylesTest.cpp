#include "document/DocumentStyles.h"

#include "StyleDocumentSupport.h"
#include "css/RuleKey.h"
#include "css/StyleFolder.h"
#include "css/StyleRuleEditing.h"
#include "document/DocumentPreferences.h"
#include "document/EditListener.h"
#include "document/KernoDoc.h"
#include "document/StyleAttributeManager.h"
#include "editing/EditHistory.h"
#include "runmodel/RunModelIds.h"

#include <gtest/gtest.h>

using namespace styletest;

namespace
{
::Run* FirstParagraph(::Run* list)
{
    for (::Run* c = ::Run::GetFirstChild(list); c; c = ::Run::GetNextSibling(c))
    {
        if (c->IsElement() && c->m_tagId == tagid::P)
            return c;
        if (c->IsListRun())
            if (::Run* found = FirstParagraph(c))
                return found;
    }
    return nullptr;
}
} // namespace

TEST(DocumentStyles, PageTreeGetsItsStylesAndFollowsSourceEdits)
{
    KernoDoc doc;
    const std::u16string red = u"<html><head><style>p{color:red}</style></head><body><p>x</p></body></html>";
    const std::u16string blue =
        u"<html><head><style>p{color:blue}</style></head><body><p>x</p></body></html>";
    doc.ParseText(red.c_str(), static_cast<int>(red.size()), 0, FALSE);
    DocumentStyles styles(doc);
    RunStyleLookupTable& table = *styles.GetStyleLookupTable();
    table.Refresh();
    {
        SetRef set(table.GetStyleSetForRun(FirstParagraph(doc.GetRoot()), 0x23));
        EXPECT_EQ(Narrow(ValueOf(set.set, css::SP_COLOR)), "red");
    }

    ASSERT_EQ(doc.BeginEdit(nullptr, 0), S_OK);
    doc.ReplaceSourceText(blue.data(), blue.size(), 0, FALSE);
    ASSERT_EQ(doc.EndEdit(), S_OK);
    // The document rebuilt its tree from the new text; the styles follow it.
    styles.GetUpkeep().RequestRefresh();
    styles.GetUpkeep().EditEnded();
    SetRef set(table.GetStyleSetForRun(FirstParagraph(doc.GetRoot()), 0x23));
    EXPECT_EQ(Narrow(ValueOf(set.set, css::SP_COLOR)), "blue");
    EXPECT_EQ(styles.GetStyleFolder()->GetChildCount(), 1u);
}

// The document's own styles follow its text without being told: the table it hands out
// answers for the page as it is after the edit.
TEST(DocumentStyles, DocumentRefreshesItsStylesAfterAnEdit)
{
    KernoDoc doc;
    const std::u16string red = u"<html><head><style>p{color:red}</style></head><body><p>x</p></body></html>";
    const std::u16string blue =
        u"<html><head><style>p{color:blue}</style></head><body><p>x</p></body></html>";
    doc.ParseText(red.c_str(), static_cast<int>(red.size()), 0, FALSE);
    {
        RunStyleLookupTable& table = *doc.GetStyleLookupTable();
        SetRef set(table.GetStyleSetForRun(FirstParagraph(doc.GetRoot()), 0x23));
        EXPECT_EQ(Narrow(ValueOf(set.set, css::SP_COLOR)), "red");
    }
    ASSERT_EQ(doc.BeginEdit(nullptr, 0), S_OK);
    doc.ReplaceSourceText(blue.data(), blue.size(), 0, FALSE);
    ASSERT_EQ(doc.EndEdit(), S_OK);
    RunStyleLookupTable& table = *doc.GetStyleLookupTable();
    SetRef set(table.GetStyleSetForRun(FirstParagraph(doc.GetRoot()), 0x23));
    EXPECT_EQ(Narrow(ValueOf(set.set, css::SP_COLOR)), "blue");
}

namespace
{
std::u16string SourceOf(KernoDoc& doc)
{
    std::u16string s;
    doc.GetSource(s);
    return s;
}

// The preferences a test sets, put back when it ends.
struct PreferencesScope
{
    explicit PreferencesScope(int wrap, int wrapXHTML) : saved(GetDocumentPreferences())
    {
        DocumentPreferences changed = saved;
        changed.wrapScriptTags = wrap;
        changed.wrapScriptTagsXHTML = wrapXHTML;
        SetDocumentPreferences(changed);
    }
    ~PreferencesScope() { SetDocumentPreferences(saved); }
    DocumentPreferences saved;
};

std::string ColourOfFirstParagraph(KernoDoc& doc)
{
    SetRef set(doc.GetStyleLookupTable()->GetStyleSetForRun(FirstParagraph(doc.GetRoot()), 0x23));
    return set.set ? Narrow(ValueOf(set.set, css::SP_COLOR)) : "";
}
} // namespace

// A rule made through the page's root folder lands in the page's own STYLE element, made at
// the end of HEAD when the page has none, as one undo step that leaves every other character
// as it was; the page's styles then answer with it.
TEST(DocumentStyles, NewRulesLandInThePageAsOneUndoStep)
{
    struct Case
    {
        const char* name;
        int wrap, wrapXHTML;
        std::u16string before;
        std::u16string after;
    };
    const std::u16string head = u"<html>\n<head>\n<title>t</title>\n";
    const std::u16string xhtml = u"<!DOCTYPE html PUBLIC \"-//W3C//DTD XHTML 1.0 Transitional//EN\" "
                                 u"\"http://www.w3.org/TR/xhtml1/DTD/xhtml1-transitional.dtd\">\n"
                                 u"<html xmlns=\"http://www.w3.org/1999/xhtml\">";
    const std::u16string body = u"</head>\n<body><p class=\"n\">x</p></body>\n</html>\n";
    const Case cases[] = {
        {"no STYLE element: a new one ends the head", 0, 2, head + body,
         head + u"<style type=\"text/css\">.n {color:red}\n</style>" + body},
        {"the new element's text wrapped in a comment", 1, 0, head + body,
         head + u"<style type=\"text/css\">\n<!--\n.n {color:red}\n-->\n</style>" + body},
        {"an existing element takes the rule", 2, 2, head + u"<style>\np { margin: 0 }\n</style>\n" + body,
         head + u"<style>\np { margin: 0 }\n.n {color:red}\n</style>\n" + body},
        {"line ends of the page kept", 0, 0,
         u"<html>\r\n<head>\r\n<style>\r\np { margin: 0 }\r\n</style>\r\n</head>\r\n<body><p "
         u"class=\"n\">x</p></body>\r\n</html>\r\n",
         u"<html>\r\n<head>\r\n<style>\r\np { margin: 0 }\r\n.n "
         u"{color:red}\r\n</style>\r\n</head>\r\n<body><p "
         u"class=\"n\">x</p></body>\r\n</html>\r\n"},
        {"a new element takes the page's line ends", 1, 0,
         u"<html>\r\n<head>\r\n</head>\r\n<body><p class=\"n\">x</p></body>\r\n</html>\r\n",
         u"<html>\r\n<head>\r\n<style type=\"text/css\">\r\n<!--\r\n.n "
         u"{color:red}\r\n-->\r\n</style></head>\r\n<body><p class=\"n\">x</p></body>\r\n</html>\r\n"},
        {"a STYLE element for print only is passed over", 0, 0,
         head + u"<style media=\"print\">p{}</style>\n" + body,
         head + u"<style type=\"text/css\">.n {color:red}\n</style><style media=\"print\">p{}</style>\n" +
             body},
        {"an XHTML page wraps by its own preference", 1, 2, xhtml + head.substr(6) + body,
         xhtml + head.substr(6) + u"<style type=\"text/css\">\n<![CDATA[\n.n {color:red}\n]]>\n</style>" +
             body},
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.name);
        PreferencesScope preferences(c.wrap, c.wrapXHTML);
        KernoDoc doc;
        doc.ParseText(c.before.c_str(), static_cast<int>(c.before.size()), 0, FALSE);
        EXPECT_EQ(ColourOfFirstParagraph(doc), "");
        css::StyleFolderDocRoot* root = doc.GetStyleLookupTable()->GetStyleFolder(true);
        ASSERT_NE(root, nullptr);
        const int steps = doc.GetUndoHistory()->GetUndoCount();

        ASSERT_NE(root->CreateRule(u".n", u"color:red"), nullptr);
        ASSERT_TRUE(css::StyleFolder::CommitStyleFolder(root, 246));
        EXPECT_EQ(Narrow(SourceOf(doc)), Narrow(c.after));
        EXPECT_EQ(doc.GetUndoHistory()->GetUndoCount(), steps + 1);
        EXPECT_EQ(ColourOfFirstParagraph(doc), "red");
        // The page's STYLE elements are the root's only embedded children once it has caught up.
        size_t embedded = 0;
        for (size_t i = 0; i < root->GetChildCount(); ++i)
            embedded += root->GetChild(i)->GetKind() == css::StyleFolder::kEmbedded;
        EXPECT_EQ(embedded, 1u);

        ASSERT_EQ(doc.Undo(), S_OK);
        EXPECT_EQ(Narrow(SourceOf(doc)), Narrow(c.before));
        EXPECT_EQ(ColourOfFirstParagraph(doc), "");
    }
}

// A declaration changed in the sheet of one STYLE element reaches only that element's text,
// written with the page's line ends, whether the element's folder or the root is committed.
TEST(DocumentStyles, AnEditedSheetIsWrittenBackIntoItsElementAlone)
{
    struct Case
    {
        const char* name;
        std::u16string lineEnd;
        bool commitRoot;
    };
    const Case cases[] = {
        {"the element's folder, line feeds", u"\n", false},
        {"the root, CR LF", u"\r\n", true},
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.name);
        const std::u16string& e = c.lineEnd;
        const std::u16string before = u"<html>" + e + u"<head>" + e + u"<style>" + e + u"p { color: red }" +
                                      e + u"</style>" + e + u"<style>.a { margin: 0 }</style>" + e +
                                      u"</head>" + e + u"<body><p>x</p></body>" + e + u"</html>" + e;
        KernoDoc doc;
        doc.ParseText(before.c_str(), static_cast<int>(before.size()), 0, FALSE);
        ASSERT_EQ(ColourOfFirstParagraph(doc), "red");
        css::StyleFolderDocRoot* root = doc.GetStyleLookupTable()->GetStyleFolder(true);
        ASSERT_EQ(root->GetChildCount(), 2u);
        css::StyleFolder* first = root->GetChild(0);
        css::StyleSheet* sheet = first->GetSheet();
        ASSERT_TRUE(sheet && sheet->GetRules() && sheet->GetRules()->GetCount() == 1);
        ASSERT_TRUE(
            sheet->GetRules()->GetItem(0)->GetDeclarations()->SetDeclarationValue(css::SP_COLOR, u"blue"));
        std::u16string written;
        for (char16_t ch : sheet->GetSourceText())
            written += ch == u'\n' ? e : std::u16string(1, ch);
        const size_t contentStart = before.find(u"<style>") + 7;
        const size_t contentEnd = before.find(u"</style>");
        const std::u16string expected = before.substr(0, contentStart) + written + before.substr(contentEnd);
        ASSERT_NE(expected, before);
        const int steps = doc.GetUndoHistory()->GetUndoCount();

        ASSERT_TRUE(css::StyleFolder::CommitStyleFolder(c.commitRoot ? root : first, 249));
        EXPECT_EQ(Narrow(SourceOf(doc)), Narrow(expected));
        EXPECT_EQ(doc.GetUndoHistory()->GetUndoCount(), steps + 1);
        EXPECT_EQ(ColourOfFirstParagraph(doc), "blue");
        // Nothing left to write: the commit changes nothing more.
        root = doc.GetStyleLookupTable()->GetStyleFolder(true);
        EXPECT_TRUE(css::StyleFolder::CommitStyleFolder(root, 249));
        EXPECT_EQ(doc.GetUndoHistory()->GetUndoCount(), steps + 1);
    }
}

// The sheet a page without STYLE element offers for new rules hangs in its root folder, so the
// dialogs and the rule editing find its folder; it enters the page only once it holds a rule.
TEST(DocumentStyles, APreparedSheetHangsInTheRootUntilItIsWritten)
{
    const std::u16string before =
        u"<html><head><title>t</title></head><body><p class=\"n\">x</p></body></html>";
    KernoDoc doc;
    doc.ParseText(before.c_str(), static_cast<int>(before.size()), 0, FALSE);
    css::StyleFolderDocRoot* root = doc.GetStyleLookupTable()->GetStyleFolder(true);
    const int steps = doc.GetUndoHistory()->GetUndoCount();

    css::StyleSheet* sheet = root->GetSheetForNewRules();
    ASSERT_NE(sheet, nullptr);
    css::StyleFolder* folder = css::StyleFolder::FromStyleSheetElement(sheet);
    ASSERT_NE(folder, nullptr);
    EXPECT_EQ(folder->GetKind(), css::StyleFolder::kEmbedded);
    EXPECT_EQ(css::StyleFolder::GetRootFolder(folder), root);
    EXPECT_EQ(root->GetSheetForNewRules(), sheet);
    // Nothing to write yet: the page stays as it is.
    EXPECT_TRUE(css::StyleFolder::CommitStyleFolder(root, 246));
    EXPECT_EQ(Narrow(SourceOf(doc)), Narrow(before));
    EXPECT_EQ(doc.GetUndoHistory()->GetUndoCount(), steps);

    // The rule editing of the dialogs makes, writes and names the rule in one go.
    css::RuleKey key;
    ASSERT_TRUE(css::CreateRuleInFolder(root, u".n", u"color: red", nullptr, -1, key));
    EXPECT_NE(key.GetFolder(), nullptr);
    EXPECT_EQ(Narrow(SourceOf(doc)),
              "<html><head><title>t</title><style type=\"text/css\">.n {\n\tcolor: red\n}\n"
              "</style></head><body><p class=\"n\">x</p></body></html>");
    EXPECT_EQ(doc.GetUndoHistory()->GetUndoCount(), steps + 1);
    EXPECT_EQ(ColourOfFirstParagraph(doc), "red");
    StyleAttributeManager& classes = doc.GetStyles().GetStyleAttributeManager();
    EXPECT_EQ(StyleAttributeManager::GetStyleAttributeManager(&doc), &classes);
    ASSERT_EQ(classes.GetClassCount(), 1);
    std::u16string name;
    classes.GetClassName(0, name);
    EXPECT_EQ(Narrow(name), "n");
    // The page's element is the sheet for new rules from now on.
    root = doc.GetStyleLookupTable()->GetStyleFolder(true);
    css::StyleSheet* next = root->GetSheetForNewRules();
    ASSERT_NE(next, nullptr);
    EXPECT_NE(next->GetSourceText().find(u".n"), std::u16string::npos);
}

// A rule made in the prepared sheet is no part of the page until it is committed: the page's
// sheet text leaves it out, and a refresh of the sheet list (a dialog's Cancel) drops the
// prepared element, so a later commit of the root writes nothing.
TEST(DocumentStyles, ACancelLeavesNothingOfAPreparedSheet)
{
    const std::u16string before =
        u"<html><head><title>t</title></head><body><p class=\"n\">x</p></body></html>";
    KernoDoc doc;
    doc.ParseText(before.c_str(), static_cast<int>(before.size()), 0, FALSE);
    css::StyleFolderDocRoot* root = doc.GetStyleLookupTable()->GetStyleFolder(true);
    ASSERT_NE(root, nullptr);
    const int steps = doc.GetUndoHistory()->GetUndoCount();
    const size_t children = root->GetChildCount();

    css::StyleSheet* sheet = root->GetSheetForNewRules();
    ASSERT_NE(sheet, nullptr);
    css::StyleFolder* folder = css::StyleFolder::FromStyleSheetElement(sheet);
    ASSERT_NE(folder, nullptr);
    ASSERT_NE(root->CreateRule(u".n", u"color:red"), nullptr);
    EXPECT_EQ(folder->GetStyleSheet(false), sheet);
    EXPECT_EQ(folder->GetStyleSheet(true), nullptr);
    std::u16string text;
    EXPECT_FALSE(root->GetSheetText(u"", text));
    EXPECT_EQ(Narrow(text), "");

    root->RefreshSheetList();
    EXPECT_EQ(root->GetChildCount(), children);
    EXPECT_TRUE(css::StyleFolder::CommitStyleFolder(root, 246));
    EXPECT_EQ(Narrow(SourceOf(doc)), Narrow(before));
    EXPECT_EQ(doc.GetUndoHistory()->GetUndoCount(), steps);
    EXPECT_EQ(ColourOfFirstParagraph(doc), "");
    // The next rule starts from an empty prepared sheet.
    root = doc.GetStyleLookupTable()->GetStyleFolder(true);
    css::StyleSheet* next = root->GetSheetForNewRules();
    ASSERT_NE(next, nullptr);
    EXPECT_EQ(next->GetSourceText().find(u".n"), std::u16string::npos);
}

// A view that reads the page's styles again as soon as an edit is over.
struct RestylingListener : EditListener
{
    explicit RestylingListener(KernoDoc& doc) : doc(doc) {}
    HRESULT OnBeginEdit(const RunRange&, const EditDescriptor&) override { return S_OK; }
    HRESULT OnWillChangeDocument(const RunRange&, int) override { return S_OK; }
    HRESULT OnWillChangeRange(const RunRange&, int) override { return S_OK; }
    HRESULT OnDidChangeRange(const RunRange&) override { return S_OK; }
    HRESULT OnAfterEdit() override
    {
        doc.GetStyles().RefreshAllStyles();
        doc.GetStyleLookupTable()->GetStyleFolder(true);
        css::StyleFolder::ReleaseParkedFolders();
        return S_OK;
    }
    KernoDoc& doc;
};

// A rule made while the closing edit rebuilds the page's styles is named in the new tree.
TEST(DocumentStyles, ANewRuleIsFoundAfterTheEditRebuiltTheStyles)
{
    struct Case
    {
        const char* name;
        std::u16string page;
        bool throughRoot;
    };
    const std::u16string body = u"</head><body><p class=\"n\">x</p></body></html>";
    const Case cases[] = {
        {"the STYLE element's folder", u"<html><head><style>p { margin: 0 }</style>" + body, false},
        {"the root, an existing element", u"<html><head><style>p { margin: 0 }</style>" + body, true},
        {"the root, a prepared element", u"<html><head><title>t</title>" + body, true},
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.name);
        KernoDoc doc;
        doc.ParseText(c.page.c_str(), static_cast<int>(c.page.size()), 0, FALSE);
        RestylingListener listener(doc);
        doc.AddEditListener(&listener, 0, nullptr);
        css::StyleFolderDocRoot* root = doc.GetStyleLookupTable()->GetStyleFolder(true);
        ASSERT_NE(root, nullptr);
        css::StyleFolder* target = root;
        if (!c.throughRoot)
        {
            ASSERT_EQ(root->GetChildCount(), 1u);
            target = root->GetChild(0);
        }
        css::RuleKey key;
        ASSERT_TRUE(css::CreateRuleInFolder(target, u".n", u"color: red", nullptr, -1, key));
        EXPECT_EQ(ColourOfFirstParagraph(doc), "red");
        root = doc.GetStyleLookupTable()->GetStyleFolder(true);
        ASSERT_NE(key.GetFolder(), nullptr);
        EXPECT_EQ(css::StyleFolder::GetRootFolder(key.GetFolder()), root);
        EXPECT_EQ(key.GetElement(), key.GetFolder()->FindRuleBySelectorText(u".n"));
    }
}

// A change of the design media type reaches the page: its sheets are read again for it.
TEST(DocumentStyles, RefreshingAllSheetsFollowsTheMediaType)
{
    const std::u16string text = u"<html><head><style media=\"print\">p { color: green }</style></head>"
                                u"<body><p>x</p></body></html>";
    KernoDoc doc;
    doc.ParseText(text.c_str(), static_cast<int>(text.size()), 0, FALSE);
    EXPECT_EQ(ColourOfFirstParagraph(doc), "");
    struct MediaScope
    {
        ~MediaScope()
        {
            css::StyleFolder::SetCurrentMediaType(u"screen");
            css::StyleFolder::RefreshAllStyleSheets();
        }
    } restore;
    css::StyleFolder::SetCurrentMediaType(u"print");
    css::StyleFolder::RefreshAllStyleSheets();
    EXPECT_EQ(ColourOfFirstParagraph(doc), "green");
}
