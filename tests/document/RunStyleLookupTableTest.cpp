#include "document/RunStyleLookupTable.h"

#include "StyleDocumentSupport.h"
#include "document/StyleRunData.h"
#include "runmodel/RunModelIds.h"
#include "runmodel/RunScanner.h"

#include <gtest/gtest.h>

#include "foundation/ConfigurationFolders.h"

#include <filesystem>
#include <fstream>

using namespace styletest;
using css::StyleLookupTable;

namespace
{

const char16_t* const kPage = u"<html><head><title>t</title><style>"
                              u"p { color: red }\n"
                              u".a { color: blue }\n"
                              u"#x { color: green }\n"
                              u"div p { margin-left: 5px }\n"
                              u"h1 + p { font-style: italic }\n"
                              u".b { font-weight: bold }\n"
                              u"[title] { color: olive }\n"
                              u"</style></head><body>"
                              u"<div><p id=\"x\">one</p><p class=\"a\">two</p>"
                              u"<p style=\"color: purple\">three</p></div>"
                              u"<h1>h</h1><p class=\"a b\">four</p><p class=\"A\" title=\"t\">five</p>"
                              u"</body></html>";

class RunStyleLookupTableTest : public ::testing::Test
{
protected:
    void SetUp() override { doc.Load(kPage); }
    RunStyleLookupTable& table() { return *doc.GetStyleLookupTable(); }
    std::u16string value(const ::Run* run, const char16_t* property, uint32_t flags = 0x23)
    {
        SetRef set(table().GetStyleSetForRun(run, flags));
        return ValueOf(set.set, Property(property));
    }

    ParsedStyleDocument doc;
};

} // namespace

TEST_F(RunStyleLookupTableTest, EachRunGetsItsCascadedValues)
{
    struct Case
    {
        const char* name;
        int paragraph;
        const char16_t* property;
        const char16_t* expected;
    };
    const Case cases[] = {
        {"id beats class and type", 0, u"color", u"green"},
        {"class beats type", 1, u"color", u"blue"},
        {"inline style beats the sheet", 2, u"color", u"purple"},
        {"descendant combinator", 0, u"margin-left", u"5px"},
        {"descendant combinator outside the div", 3, u"margin-left", u""},
        {"adjacent sibling over white space", 3, u"font-style", u"italic"},
        {"not adjacent", 4, u"font-style", u""},
        {"both words of a class attribute", 3, u"color", u"blue"},
        {"second word of a class attribute", 3, u"font-weight", u"bold"},
        {"class names are exact in a page", 4, u"color", u"red"},
        {"attribute selector alone is never indexed", 4, u"color", u"red"},
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.name);
        ::Run* p = doc.Find(tagid::P, c.paragraph);
        ASSERT_NE(p, nullptr);
        EXPECT_EQ(Narrow(value(p, c.property)), Narrow(c.expected));
    }
}

TEST_F(RunStyleLookupTableTest, RunsInHeadGetNoStyles)
{
    EXPECT_EQ(table().GetStyleSetForRun(doc.Find(264), 0x27), nullptr);
    EXPECT_EQ(table().GetStyleSetForRun(doc.Find(tagid::STYLE), 0x27), nullptr);
    EXPECT_EQ(table().GetStyleSetForRun(static_cast<const ::Run*>(nullptr), 0x27), nullptr);
}

TEST_F(RunStyleLookupTableTest, InlineStyleFollowsTheFlags)
{
    ::Run* p = doc.Find(tagid::P, 2);
    EXPECT_EQ(Narrow(value(p, u"color", 0x45)), "purple") << "inline style only";
    EXPECT_EQ(Narrow(value(p, u"color", 0x2)), "red") << "rules of the page alone";
    EXPECT_EQ(Narrow(value(doc.Find(tagid::P, 0), u"color", 0x40)), "(no set)") << "no rules, no inline";
}

TEST_F(RunStyleLookupTableTest, AnswersAreCachedUntilTheTableGoesStale)
{
    ::Run* p = doc.Find(tagid::P, 1);
    SetRef first(table().GetStyleSetForRun(p, 0x23));
    SetRef again(table().GetStyleSetForRun(p, 0x23));
    SetRef otherFlags(table().GetStyleSetForRun(p, 0x27));
    EXPECT_EQ(first.set, again.set);
    EXPECT_NE(first.set, otherFlags.set);
    table().MarkStale();
    SetRef fresh(table().GetStyleSetForRun(p, 0x23));
    EXPECT_NE(first.set, fresh.set);
    EXPECT_EQ(Narrow(ValueOf(fresh.set, css::SP_COLOR)), "blue");
}

TEST_F(RunStyleLookupTableTest, EditingTheSheetChangesTheAnswers)
{
    ::Run* p = doc.Find(tagid::P, 1);
    SetRef before(table().GetStyleSetForRun(p, 0x23));
    ASSERT_EQ(Narrow(ValueOf(before.set, css::SP_COLOR)), "blue");

    RunText* sheetText = doc.FindText(u"p { color: red }");
    ASSERT_NE(sheetText, nullptr);
    std::u16string text(sheetText->GetTextView());
    size_t at = text.find(u"blue");
    sheetText->DeleteText(static_cast<std::int64_t>(at), 4);
    sheetText->InsertText(static_cast<std::int64_t>(at), u"navy", 4);
    EXPECT_EQ(ClassifyStyleChange(WholeRunRange(sheetText)), 1);
    UpdateStylesForRange(&table(), WholeRunRange(sheetText));

    EXPECT_EQ(Narrow(value(p, u"color")), "navy");
    EXPECT_EQ(Narrow(value(doc.Find(tagid::P, 0), u"color")), "green")
        << "the rest of the sheet still applies";
}

TEST_F(RunStyleLookupTableTest, EditingAStyleAttributeRescansInlineStyle)
{
    ::Run* p = doc.Find(tagid::P, 2);
    ASSERT_EQ(Narrow(value(p, u"color")), "purple");
    auto* before = dynamic_cast<InlineStyleRunData*>(p->m_styleData);
    ASSERT_NE(before, nullptr);
    p->SetAttribute(attrid::STYLE, u"color: orange");
    EXPECT_EQ(ClassifyStyleChange(WholeRunRange(p)), 2);
    EXPECT_TRUE(before->NeedsReparse());
    UpdateStylesForRange(&table(), WholeRunRange(p));
    EXPECT_EQ(Narrow(value(p, u"color")), "orange");

    // A new STYLE attribute on a plain element counts as well.
    ::Run* plain = doc.Find(tagid::P, 1);
    plain->SetAttribute(attrid::STYLE, u"color: teal");
    EXPECT_EQ(ClassifyStyleChange(WholeRunRange(plain)), 2);
    UpdateStylesForRange(&table(), WholeRunRange(plain));
    EXPECT_EQ(Narrow(value(plain, u"color")), "teal");
}

TEST(RunStyleLookupTable, StyleAndLinkElementsAttachOnlyWhenTheyAreSheets)
{
    struct Case
    {
        const char* name;
        const char16_t* head;
        size_t children;
    };
    const Case cases[] = {
        {"plain style", u"<style>p{color:red}</style>", 1},
        {"type in capitals between spaces", u"<style type=\" TEXT/CSS \">p{color:red}</style>", 1},
        {"another style language", u"<style type=\"text/less\">p{color:red}</style>", 0},
        {"empty style element", u"<style></style>", 0},
        {"link with two rel words", u"<link rel=\"alternate stylesheet\" href=\"a.css\">", 0},
        {"link in mixed case", u"<link rel=\"StyleSheet\" href=\"a.css\">", 1},
        {"link without rel", u"<link href=\"a.css\">", 0},
    };
    const char* tmp = std::getenv("ZV_TEST_TMP");
    std::filesystem::path folder = std::filesystem::path(tmp ? tmp : "/tmp") / "cssruns-links";
    std::filesystem::create_directories(folder);
    std::ofstream(folder / "a.css") << "p { color: maroon }";
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.name);
        ParsedStyleDocument doc;
        doc.m_baseURL = u"file://" + std::u16string(folder.u16string()) + u"/";
        doc.Load(u"<html><head>" + std::u16string(c.head) + u"</head><body><p>x</p></body></html>");
        EXPECT_EQ(doc.GetStyleFolder()->GetChildCount(), c.children);
        SetRef set(doc.GetStyleLookupTable()->GetStyleSetForRun(doc.Find(tagid::P), 0x23));
        EXPECT_EQ(ValueOf(set.set, css::SP_COLOR).empty() || !set.set, c.children == 0);
    }
}

TEST(RunStyleLookupTable, StyleElementInBodyIsNoSheet)
{
    ParsedStyleDocument doc;
    doc.Load(
        u"<html><head></head><body><style style=\"color: red\">p{color:blue}</style><p>x</p></body></html>");
    EXPECT_EQ(doc.GetStyleFolder()->GetChildCount(), 0u);
    ::Run* style = doc.Find(tagid::STYLE);
    ASSERT_NE(style, nullptr);
    EXPECT_NE(dynamic_cast<InlineStyleRunData*>(style->m_styleData), nullptr);
}

TEST(RunStyleLookupTable, RemovingALinkRemovesItsFolder)
{
    const char* tmp = std::getenv("ZV_TEST_TMP");
    std::filesystem::path folder = std::filesystem::path(tmp ? tmp : "/tmp") / "cssruns-unlink";
    std::filesystem::create_directories(folder);
    std::ofstream(folder / "b.css") << "p { color: maroon }";
    ParsedStyleDocument doc;
    doc.m_baseURL = u"file://" + std::u16string(folder.u16string()) + u"/";
    doc.Load(u"<html><head><link rel=stylesheet href=\"b.css\"></head><body><p>x</p></body></html>");
    ASSERT_EQ(doc.GetStyleFolder()->GetChildCount(), 1u);
    ::Run* p = doc.Find(tagid::P);
    SetRef before(doc.GetStyleLookupTable()->GetStyleSetForRun(p, 0x23));
    EXPECT_EQ(Narrow(ValueOf(before.set, css::SP_COLOR)), "maroon");
    doc.Find(tagid::LINK)->SetStyleRunData(nullptr);
    EXPECT_EQ(doc.GetStyleFolder()->GetChildCount(), 0u);
    SetRef after(doc.GetStyleLookupTable()->GetStyleSetForRun(p, 0x23));
    EXPECT_EQ(after.set, nullptr);
}

TEST(RunStyleLookupTable, AttributeStylesStandForPresentationMarkup)
{
    struct Case
    {
        const char* name;
        const char16_t* body;
        std::uint16_t tag;
        const char16_t* property;
        const char16_t* expected;
    };
    const Case cases[] = {
        {"H3", u"<h3>x</h3>", tagid::H3, u"font-size", u"18pt"},
        {"H1", u"<h1>x</h1>", tagid::H1, u"font-size", u"36pt"},
        {"relative font size unchanged", u"<font size=\"+1\">x</font>", 87, u"font-size", u"+1"},
        {"font size between spaces", u"<font size=\" 3 \">x</font>", 87, u"font-size", u"12pt"},
        {"font face", u"<font face=\"Arial\">x</font>", 87, u"font-family", u"Arial"},
        {"strong", u"<strong>x</strong>", tagid::STRONG, u"font-weight", u"bold"},
        {"em", u"<em>x</em>", tagid::EM, u"font-style", u"italic"},
        {"align of any tag", u"<p align=\"center\">x</p>", tagid::P, u"text-align", u"center"},
        {"a rule beats the attribute", u"<h2 class=\"big\">x</h2>", tagid::H2, u"font-size", u"40px"},
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.name);
        ParsedStyleDocument doc;
        doc.Load(u"<html><head><style>.big{font-size:40px}</style></head><body>" + std::u16string(c.body) +
                 u"</body></html>");
        ::Run* run = doc.Find(c.tag);
        ASSERT_NE(run, nullptr);
        SetRef with(doc.GetStyleLookupTable()->GetStyleSetForRun(run, 0x2B));
        EXPECT_EQ(Narrow(ValueOf(with.set, Property(c.property))), Narrow(c.expected));
    }
    ParsedStyleDocument doc;
    doc.Load(u"<html><body><h3>x</h3></body></html>");
    SetRef without(doc.GetStyleLookupTable()->GetStyleSetForRun(doc.Find(tagid::H3), 0x23));
    EXPECT_EQ(without.set, nullptr) << "attribute styles only when asked with 0x8";
}

TEST(RunStyleLookupTable, FontSizeToPoints)
{
    struct Case
    {
        const char16_t* in;
        const char16_t* out;
    };
    const Case cases[] = {{u"1", u"8pt"}, {u"4", u"14pt"},  {u"7", u"36pt"}, {u"\t5\r\n", u"18pt"},
                          {u"+1", u"+1"}, {u" 8 ", u" 8 "}, {u"", u""},      {u"33", u"33"}};
    for (const Case& c : cases)
        EXPECT_EQ(Narrow(css::FontSizeToPoints(c.in)), Narrow(c.out)) << Narrow(c.in);
}

TEST(RunStyleLookupTable, PseudoElementRules)
{
    ParsedStyleDocument doc;
    doc.Load(u"<html><head><style>:first-letter{color:red} p:first-letter{font-size:30px}"
             u" p:after{color:blue}</style></head><body><p>x</p><div>y</div></body></html>");
    RunStyleLookupTable& table = *doc.GetStyleLookupTable();
    ::Run* p = doc.Find(tagid::P);
    ::Run* div = doc.Find(tagid::DIV);
    SetRef pLetter(table.GetStyleSetForRun(p, 0x2000022));
    SetRef divLetter(table.GetStyleSetForRun(div, 0x2000022));
    SetRef pPlain(table.GetStyleSetForRun(p, 0x22));
    SetRef pAfter(table.GetStyleSetForRun(p, 0x8000022));
    EXPECT_EQ(Narrow(ValueOf(pLetter.set, css::SP_COLOR)), "red");
    EXPECT_EQ(Narrow(ValueOf(pLetter.set, css::SP_FONT_SIZE)), "30px");
    EXPECT_EQ(Narrow(ValueOf(divLetter.set, css::SP_COLOR)), "red")
        << "a bare pseudo-element applies to any run";
    EXPECT_EQ(Narrow(ValueOf(divLetter.set, css::SP_FONT_SIZE)), "");
    EXPECT_EQ(pPlain.set, nullptr);
    EXPECT_EQ(Narrow(ValueOf(pAfter.set, css::SP_COLOR)), "blue");

    // The joined answer is a copy: the cached plain answer stays as it was.
    SetRef joined(table.GetStyleSetWithPseudoElements(p, 0x2000022));
    EXPECT_EQ(Narrow(ValueOf(joined.set, css::SP_FONT_SIZE)), "30px");
    SetRef plainAgain(table.GetStyleSetForRun(p, 0x22));
    EXPECT_EQ(plainAgain.set, nullptr);
}

TEST(RunStyleLookupTable, TextAlignDoesNotPassIntoTables)
{
    ParsedStyleDocument doc;
    doc.Load(u"<html><head><style>div{text-align:center; color:red}</style></head><body>"
             u"<div><table><tr><td>cell</td></tr></table><p>after</p></div></body></html>");
    RunStyleLookupTable& table = *doc.GetStyleLookupTable();
    SetRef cell(table.GetAncestorStyleSet(doc.Find(tagid::TD), 0x23));
    EXPECT_EQ(Narrow(ValueOf(cell.set, Property(u"text-align"))), "none");
    EXPECT_EQ(Narrow(ValueOf(cell.set, css::SP_COLOR)), "red");
    SetRef p(table.GetAncestorStyleSet(doc.Find(tagid::P), 0x23));
    EXPECT_EQ(Narrow(ValueOf(p.set, Property(u"text-align"))), "center");
}

TEST(RunStyleLookupTable, CaseOfNamesFollowsTheDocument)
{
    struct Case
    {
        const char* name;
        bool uiDocument;
        int32_t language;
        const char16_t* expected;
    };
    const Case cases[] = {
        {"page: exact", false, 0, u"red"},
        {"user-interface document", true, 0, u"blue"},
        {"user-interface language without version", false, 2, u"blue"},
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.name);
        ParsedStyleDocument doc;
        doc.m_uiDocument = c.uiDocument;
        doc.m_languageId = c.language;
        doc.Load(u"<html><head><style>p{color:red} .a{color:blue}</style></head>"
                 u"<body><p class=\"A\">x</p></body></html>");
        SetRef set(doc.GetStyleLookupTable()->GetStyleSetForRun(doc.Find(tagid::P), 0x23));
        EXPECT_EQ(Narrow(ValueOf(set.set, css::SP_COLOR)), Narrow(c.expected));
    }
}

TEST(RunStyleLookupTable, IdAndClassOfOneNameShareABucket)
{
    ParsedStyleDocument doc;
    doc.Load(u"<html><head><style>p#x{color:red} p.x{color:blue} #x p{color:green}</style></head>"
             u"<body><p id=\"x\" class=\"x\">x</p><div id=\"x\"><p>y</p></div></body></html>");
    RunStyleLookupTable& table = *doc.GetStyleLookupTable();
    SetRef both(table.GetStyleSetForRun(doc.Find(tagid::P, 0), 0x23));
    ASSERT_NE(both.set, nullptr);
    EXPECT_EQ(both->GetCount(), 4u) << "each entry once through the class and once through the id";
    EXPECT_EQ(Narrow(ValueOf(both.set, css::SP_COLOR)), "red");
    SetRef inner(table.GetStyleSetForRun(doc.Find(tagid::P, 1), 0x23));
    EXPECT_EQ(Narrow(ValueOf(inner.set, css::SP_COLOR)), "green") << "#x p is filed under P";
}

TEST(RunStyleLookupTable, DisplayStylesSwitch)
{
    ParsedStyleDocument doc;
    doc.Load(u"<html><head><style>p{color:red}</style></head><body><p "
             u"style=\"font-size:9px\">x</p></body></html>");
    css::SetDisplayStyles(false);
    doc.GetStyleLookupTable()->MarkStale();
    SetRef off(doc.GetStyleLookupTable()->GetStyleSetForRun(doc.Find(tagid::P), 0x27));
    doc.m_uiDocument = true;
    doc.GetStyleLookupTable()->MarkStale();
    SetRef ui(doc.GetStyleLookupTable()->GetStyleSetForRun(doc.Find(tagid::P), 0x27));
    css::SetDisplayStyles(true);
    EXPECT_EQ(off.set, nullptr) << "no rules and no inline style while styles are not displayed";
    EXPECT_EQ(Narrow(ValueOf(ui.set, css::SP_COLOR)), "red") << "a user-interface document keeps its rules";
}

TEST(RunStyleLookupTable, SuspendedTableDoesNotRefresh)
{
    ParsedStyleDocument doc;
    doc.Load(u"<html><head><style>p{color:red}</style></head><body><p>x</p></body></html>");
    RunStyleLookupTable& table = *doc.GetStyleLookupTable();
    table.SetSuspended(true);
    table.SetSheetsChanged(true);
    table.Refresh();
    EXPECT_TRUE(table.GetSheetsChanged()) << "a suspended refresh does nothing";
    table.MarkStale();
    SetRef set(table.GetStyleSetForRun(doc.Find(tagid::P), 0x23));
    EXPECT_FALSE(table.IsStale()) << "lazy rebuilds still run";
    EXPECT_EQ(Narrow(ValueOf(set.set, css::SP_COLOR)), "red");
    table.SetSuspended(false);
    table.SetSuspended(false);
    EXPECT_FALSE(table.IsSuspended());
}

TEST(RunStyleLookupTable, InternalSheetsAreAttachedOnce)
{
    ParsedStyleDocument doc;
    doc.Load(u"<html><body><p>x</p></body></html>");
    RunStyleLookupTable& table = *doc.GetStyleLookupTable();
    const std::u16string url = u"file:///nowhere/internal.css";
    EXPECT_FALSE(table.IsInternalStyleSheetAttached(url));
    table.AttachInternalStyleSheet(url);
    table.AttachInternalStyleSheet(url);
    EXPECT_TRUE(table.IsInternalStyleSheetAttached(url));
    table.DetachInternalStyleSheet(u"file:///nowhere/other.css");
    EXPECT_TRUE(table.IsInternalStyleSheetAttached(url));
    table.DetachInternalStyleSheet(url);
    EXPECT_FALSE(table.IsInternalStyleSheetAttached(url));
}

TEST(RunStyleLookupTable, RunDataOutlivingTheTableIsHarmless)
{
    ParsedStyleDocument doc;
    doc.Load(
        u"<html><head><style>p{color:red}</style></head><body><p style=\"color:blue\">x</p></body></html>");
    ::Run* p = doc.Find(tagid::P);
    ASSERT_NE(p->m_styleData, nullptr);
    doc.Table().reset();
    EXPECT_EQ(static_cast<StyleRunData*>(p->m_styleData)->GetLookupTable(), nullptr);
    doc.FreeRuns(); // the STYLE run's data tells no table
}

TEST(RunStyleLookupTable, NewRuleInTheFolderTreeApplies)
{
    ParsedStyleDocument doc;
    doc.Load(u"<html><head><style>p{color:red}</style></head><body><p class=\"n\">x</p></body></html>");
    ::Run* p = doc.Find(tagid::P);
    SetRef before(doc.GetStyleLookupTable()->GetStyleSetForRun(p, 0x23));
    ASSERT_EQ(Narrow(ValueOf(before.set, css::SP_COLOR)), "red");
    ASSERT_NE(doc.GetStyleFolder()->CreateRule(u".n", u"color: teal"), nullptr);
    SetRef after(doc.GetStyleLookupTable()->GetStyleSetForRun(p, 0x23));
    EXPECT_EQ(Narrow(ValueOf(after.set, css::SP_COLOR)), "teal");
}

TEST(RunStyleLookupTable, ShippedInternalSheetIsReadFromTheUserCopyAndDetachedByItsOwnURL)
{
    const char* tmp = std::getenv("ZV_TEST_TMP");
    std::filesystem::path root = std::filesystem::path(tmp ? tmp : "/tmp") / "cssruns-config";
    std::filesystem::remove_all(root);
    std::filesystem::create_directories(root / "app" / "Styles");
    std::filesystem::create_directories(root / "user" / "Styles");
    std::ofstream(root / "app" / "Styles" / "ui.css") << "p { color: red }";
    std::ofstream(root / "user" / "Styles" / "ui.css") << "p { color: green }";
    const ConfigurationFolderSettings saved = GetConfigurationFolders();
    ConfigurationFolderSettings settings = saved;
    settings.appFolder = CString::FromUtf8((root / "app").string() + "/");
    settings.userFolder = CString::FromUtf8((root / "user").string() + "/");
    SetConfigurationFolders(settings);
    {
        ParsedStyleDocument doc;
        doc.Load(u"<html><body><p>x</p></body></html>");
        RunStyleLookupTable& table = *doc.GetStyleLookupTable();
        const std::u16string shipped = u"file://" + (root / "app" / "Styles" / "ui.css").u16string();
        table.AttachInternalStyleSheet(shipped);
        EXPECT_TRUE(table.IsInternalStyleSheetAttached(shipped));
        SetRef set(table.GetStyleSetForRun(doc.Find(tagid::P), 0x23));
        EXPECT_EQ(Narrow(ValueOf(set.set, css::SP_COLOR)), "green");
        table.DetachInternalStyleSheet(shipped);
        EXPECT_FALSE(table.IsInternalStyleSheetAttached(shipped));
        SetRef after(table.GetStyleSetForRun(doc.Find(tagid::P), 0x23));
        EXPECT_EQ(after.set, nullptr);
    }
    SetConfigurationFolders(saved);
}

TEST(RunStyleLookupTable, TagRulesAreTheElementAloneWithOnePseudoClass)
{
    ParsedStyleDocument doc;
    doc.Load(u"<html><head><style>a{color:red} a:link{color:blue} div a{color:green} a.x{color:gray}"
             u"</style></head><body><p>x</p></body></html>");
    RunStyleLookupTable& table = *doc.GetStyleLookupTable();
    SetRef plain(table.GetTagRules(u"A", u""));
    SetRef link(table.GetTagRules(u"a", u"link"));
    SetRef none(table.GetTagRules(u"em", u""));
    ASSERT_EQ(plain->GetCount(), 1u);
    EXPECT_EQ(Narrow(ValueOf(plain.set, css::SP_COLOR)), "red");
    ASSERT_EQ(link->GetCount(), 1u);
    EXPECT_EQ(Narrow(ValueOf(link.set, css::SP_COLOR)), "blue");
    EXPECT_EQ(none->GetCount(), 0u);
}
