// The reformatter's measurements and passes on run trees: line-break bounds, indentation
// units, range widening, recorded layout marks, and the formatting of new content.

#include "SourceReformatterTestSupport.h"

#include "document/KernoDoc.h"
#include "document/ReformatSource.h"
#include "runmodel/EntityCodec.h"
#include "runmodel/HTMLGenerator.h"
#include "runmodel/RunModelIds.h"
#include "runmodel/RunScanner.h"
#include "runmodel/TagRules.h"

#include <gtest/gtest.h>

namespace
{
std::string Utf8(const std::u16string& text)
{
    return CString(text.c_str()).ToUtf8();
}

class SourceReformatterPassesTest : public ::testing::Test
{
protected:
    ~SourceReformatterPassesTest() override { SetReformatPreferences({}); }

    RunList* Parse(const char16_t* text)
    {
        doc.ParseText(text, 0, 0, FALSE);
        return doc.GetRoot();
    }

    // The n-th run (from 0) of a tag in document order.
    ::Run* Nth(std::uint16_t tagId, int n = 0)
    {
        RunList* root = doc.GetRoot();
        for (::Run* r = ::Run::GetFirstChild(root); r;)
        {
            if (r->m_tagId == tagId && r->IsElement() && n-- == 0)
                return r;
            if (::Run* child = ::Run::GetFirstChild(r))
            {
                r = child;
                continue;
            }
            while (r && !::Run::GetNextSibling(r))
                r = ::Run::GetParent(r);
            r = r ? ::Run::GetNextSibling(r) : nullptr;
        }
        return nullptr;
    }

    std::string Written()
    {
        EntityCodec codec(65001);
        HTMLGenerator gen(&TagInfoTable::DocumentTable(), &codec, nullptr, 10, true, false);
        CString out;
        gen.GenerateRangeToString(out, ContentRange(doc.GetRoot()), 0);
        return out.ToUtf8();
    }

    std::unique_ptr<ReformatSource> Reformatter()
    {
        return std::make_unique<ReformatSource>(nullptr, doc.GetRunFactory(), doc.GetRoot(), &profile,
                                                nullptr);
    }

    ::Run* NewTag(std::uint16_t tagId, const char16_t* text)
    {
        RunTag* tag = doc.GetRunFactory()->CreateTag(tagId, nullptr, nullptr);
        if (text)
            RunList::AppendChild(tag, doc.GetRunFactory()->CreateText(text));
        return tag;
    }

    KernoDoc doc;
    reformattest::TestTagLibrary lib;
    SourceFormatSettings settings;
    KernoSourceFormat profile{&settings, &lib};
};
} // namespace

TEST_F(SourceReformatterPassesTest, LineBreakBoundsFollowTheTagRules)
{
    struct Case
    {
        const char* name;
        bool ignoreInCell;
        std::uint16_t tag;
        int nth;
        ReformatSource::Bounds before, after, endTag;
    };
    const Case cases[] = {
        {"a run at the start of the page gets none before it", true, tagid::P, 0, {0, 0}, {1, 1}, {0, 0}},
        {"a paragraph after a paragraph", true, tagid::P, 1, {1, 1}, {1, 1}, {0, 0}},
        {"inline markup asks for nothing", true, tagid::B, 0, {0, 0}, {0, 0}, {0, 0}},
        {"a container's end tag follows its contents rule", true, tagid::DIV, 0, {1, 1}, {1, 1}, {1, 1}},
        {"the first content of a cell", true, tagid::P, 2, {0, 0}, {0, 0}, {0, 0}},
        {"the first content of a cell, Ignore In Cell off", false, tagid::P, 2, {1, 1}, {1, 1}, {0, 0}},
        {"a cell's end tag, Ignore In Cell off", false, tagid::TD, 0, {1, 1}, {1, 1}, {1, 1}},
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.name);
        SetReformatPreferences({.ignoreInCell = c.ignoreInCell});
        Parse(u"<p>a</p><p>b <b>x</b></p><div><ul><li>i</li></ul></div>"
              u"<table><tr><td><p>c</p></td></tr></table>");
        auto rf = Reformatter();
        ::Run* run = Nth(c.tag, c.nth);
        ASSERT_NE(run, nullptr);
        EXPECT_EQ(rf->GetBreakBounds(run), c.before);
        EXPECT_EQ(rf->GetAfterBounds(run), c.after);
        EXPECT_EQ(rf->GetEndTagBounds(run), c.endTag);
    }
}

TEST_F(SourceReformatterPassesTest, PreparedRunsUseTheMinimumAndMaximum)
{
    Parse(u"<p>a</p>\n\n\n<p>b</p>");
    auto rf = Reformatter();
    ::Run* second = Nth(tagid::P, 1);
    EXPECT_EQ(rf->GetBreakBounds(second), (ReformatSource::Bounds{1, 1}));
    rf->PrepareRange(ContentRange(doc.GetRoot()));
    EXPECT_EQ(rf->GetBreakBounds(second), (ReformatSource::Bounds{1, 2}));
    EXPECT_TRUE(GetRunFormatFlags(second) & kFormatExisted);
    EXPECT_EQ(GetRunMark(second, kMarkBreakSurplus), 2);
    EXPECT_EQ(GetRunMark(second, kMarkBreakSurplusSaved), 2);
}

TEST_F(SourceReformatterPassesTest, PreparationRecordsTheUsersExtraLayout)
{
    struct Case
    {
        const char* name;
        std::uint16_t tag;
        int nth;
        int indentDelta, breakSurplus;
    };
    // LI lines are wanted at two columns: the second is two levels deeper.
    const Case cases[] = {
        {"indented as the format asks", tagid::LI, 0, 0, 0},
        {"indented two levels deeper", tagid::LI, 1, 4, 0},
        {"a blank line more than needed", tagid::LI, 2, 0, 1},
        {"not at the start of a line", tagid::B, 0, 0, 0},
    };
    Parse(u"<ul>\n  <li>a</li>\n      <li><b>b</b></li>\n\n  <li>c</li>\n</ul>\n");
    auto rf = Reformatter();
    rf->PrepareRange(ContentRange(doc.GetRoot()));
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.name);
        ::Run* run = Nth(c.tag, c.nth);
        ASSERT_NE(run, nullptr);
        EXPECT_EQ(GetRunMark(run, kMarkIndentDelta), c.indentDelta);
        EXPECT_EQ(GetRunMark(run, kMarkBreakSurplus), c.breakSurplus);
    }
    EXPECT_EQ(GetEndTagMark(Nth(tagid::UL), kMarkIndentDelta), 0);
    EXPECT_EQ(GetEndTagMark(Nth(tagid::UL), kMarkBreakSurplus), 0);
}

TEST_F(SourceReformatterPassesTest, IndentationUnitsFollowTheSettings)
{
    struct Case
    {
        const char* name;
        bool enabled, tabs, tabsAsSpaces;
        int indentSize, tabSize;
        const char16_t* oneLevel;
        int liColumns; // an LI inside UL inside DIV: two levels
    };
    const Case cases[] = {
        {"two spaces", true, false, false, 2, 4, u"  ", 4},
        {"tabs, indent size 2: two tabs a level", true, true, false, 2, 4, u"\t\t", 16},
        {"tabs inserted as spaces", true, true, true, 1, 4, u"    ", 8},
        {"indentation off", false, false, false, 2, 4, u"", 0},
    };
    Parse(u"<div><ul><li>x</li></ul></div>");
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.name);
        settings.indentEnabled = c.enabled;
        settings.useTabs = c.tabs;
        settings.insertTabsAsSpaces = c.tabsAsSpaces;
        settings.indentSize = c.indentSize;
        settings.tabSize = c.tabSize;
        auto rf = Reformatter();
        EXPECT_TRUE(rf->IndentUnits(1) == c.oneLevel);
        EXPECT_EQ(rf->ComputeIndentColumns(Nth(tagid::LI)).second, c.liColumns);
    }
}

TEST_F(SourceReformatterPassesTest, ColumnsCountTabsToTheNextStop)
{
    struct Case
    {
        const char16_t* white;
        int columns;
    };
    const Case cases[] = {{u"", 0}, {u"   ", 3}, {u"\t", 4}, {u" \t", 4}, {u"\t ", 5}, {u"  x  ", 2}};
    Parse(u"");
    auto rf = Reformatter();
    for (const Case& c : cases)
    {
        SCOPED_TRACE(Utf8(c.white));
        EXPECT_EQ(rf->Columns(c.white), c.columns);
    }
}

TEST_F(SourceReformatterPassesTest, PreformattedAndScriptContentIsNotFormatted)
{
    struct Case
    {
        std::uint16_t tag;
        bool formattable;
    };
    const Case cases[] = {{tagid::PRE, false},
                          {tagid::SCRIPT, false},
                          {tagid::STYLE, false},
                          {tagid::DIV, true},
                          {tagid::P, true}};
    Parse(u"<div><p>t</p><pre> a </pre><script>x</script><style>p{}</style></div>");
    auto rf = Reformatter();
    for (const Case& c : cases)
    {
        SCOPED_TRACE(GetTagName(c.tag) ? Utf8(GetTagName(c.tag)) : "?");
        ::Run* run = Nth(c.tag);
        ASSERT_NE(run, nullptr);
        EXPECT_EQ(rf->IsFormattable(run), c.formattable);
        EXPECT_EQ(rf->IsInsideUnformatted(::Run::GetFirstChild(run)), !c.formattable);
    }
}

TEST_F(SourceReformatterPassesTest, RangesWidenToTheLinesTheirTagsMake)
{
    Parse(u"<div><p>abc <b>xy</b> tail</p></div>");
    auto rf = Reformatter();
    ::Run* p = Nth(tagid::P);
    ::Run* text = ::Run::GetFirstChild(p);
    ::Run* boldText = ::Run::GetFirstChild(Nth(tagid::B));

    RunPosition start = rf->WidenStart(RunPosition(text, 1));
    EXPECT_EQ(start.run, p);
    EXPECT_EQ(start.offset, 0);
    RunPosition end = rf->WidenEnd(RunPosition(boldText, 1));
    EXPECT_EQ(end.run, p);
    EXPECT_EQ(end.offset, -1);
    // A point that already stands where a line breaks stays.
    start = rf->WidenStart(RunPosition(p, 0));
    EXPECT_EQ(start.run, p);
    EXPECT_EQ(start.offset, 0);
}

TEST_F(SourceReformatterPassesTest, NothingRunsWithoutARange)
{
    Parse(u"<p>a</p>");
    auto rf = Reformatter();
    EXPECT_EQ(rf->Init(), E_FAIL);
    EXPECT_EQ(rf->Execute(), E_FAIL);
    EXPECT_EQ(Written(), "<p>a</p>");
}

TEST_F(SourceReformatterPassesTest, NewContentGetsTheFormatAndOldContentKeepsItsLayout)
{
    struct Case
    {
        const char* name;
        const char16_t* page;
        std::uint16_t anchorTag;
        std::uint16_t newTag;
        const char* expected;
    };
    const Case cases[] = {
        {"a new list item lines up with its siblings", u"<ul>\n  <li>a</li>\n</ul>\n", tagid::LI, tagid::LI,
         "<ul>\n  <li>a</li>\n  <LI>new</LI>\n</ul>\n"},
        {"a new DIV after a paragraph", u"<p>a</p>\n\n<p>b</p>\n", tagid::P, tagid::DIV,
         "<p>a</p>\n<DIV>\n  new\n</DIV>\n\n<p>b</p>\n"},
        {"new content lines up with the user's deeper line", u"<div>\n      <p>a</p>   <p>b</p></div>",
         tagid::P, tagid::P, "<div>\n      <p>a</p>\n      <P>new</P>\n      <p>b</p></div>"},
        {"runs outside the edited element keep their layout", u"<div>\n<p>a</p>\n</div><p>b</p>", tagid::P,
         tagid::P, "<div>\n<p>a</p>\n  <P>new</P>\n</div><p>b</p>"},
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.name);
        Parse(c.page);
        auto rf = Reformatter();
        ::Run* anchor = Nth(c.anchorTag);
        ASSERT_NE(anchor, nullptr);
        RunRange noted = ContentRange(::Run::GetParent(anchor));
        rf->PrepareRange(noted);
        // The edit: new markup right after the anchor, with no white space of its own. The
        // writer spells tags made here by the name table.
        ::Run* added = NewTag(c.newTag, u"new");
        ::Run::InsertAfter(added, anchor);
        rf->SetRange(WholeRunRange(added), true, nullptr);
        ASSERT_EQ(rf->Init(), S_OK);
        ASSERT_EQ(rf->Execute(), S_OK);
        EXPECT_EQ(Written(), c.expected);
    }
}

TEST_F(SourceReformatterPassesTest, NewContentInsideANewElementIsIndented)
{
    Parse(u"<div>\n  <p>a</p>\n</div>\n");
    auto rf = Reformatter();
    ::Run* p = Nth(tagid::P);
    rf->PrepareRange(ContentRange(Nth(tagid::DIV)));
    ::Run* ul = NewTag(tagid::UL, nullptr);
    RunList::AppendChild(static_cast<RunList*>(ul), NewTag(tagid::LI, u"one"));
    RunList::AppendChild(static_cast<RunList*>(ul), NewTag(tagid::LI, u"two"));
    ::Run::InsertAfter(ul, p);
    rf->SetRange(WholeRunRange(ul), true, nullptr);
    ASSERT_EQ(rf->Execute(), S_OK);
    EXPECT_EQ(Written(), "<div>\n  <p>a</p>\n  <UL>\n    <LI>one</LI>\n    <LI>two</LI>\n  </UL>\n</div>\n");
}

TEST_F(SourceReformatterPassesTest, NewTextKeepsOneSeparatorOnEachSide)
{
    Parse(u"<html><body><b>x</b><i>y</i></body></html>");
    auto rf = Reformatter();
    rf->PrepareRange(ContentRange(doc.GetRoot()));
    RunText* typed = doc.GetRunFactory()->CreateText(u"  word  ");
    ::Run::InsertAfter(typed, Nth(tagid::B));
    rf->SetRange(WholeRunRange(typed), true, nullptr);
    ASSERT_EQ(rf->Execute(), S_OK);
    EXPECT_EQ(Written(), "<html><body><b>x</b> word <i>y</i></body></html>");
}

TEST_F(SourceReformatterPassesTest, ACaretOnlyReexaminesTheBreaksBeforeItsRun)
{
    Parse(u"<div><p>a</p><p>b</p></div>");
    auto rf = Reformatter();
    ::Run* second = Nth(tagid::P, 1);
    RunRange caret(second, 0, second, 0, 1);
    rf->PrepareRange(caret);
    rf->SetRange(caret, false, nullptr);
    ASSERT_EQ(rf->Execute(), S_OK);
    EXPECT_EQ(Written(), "<div><p>a</p>\n  <p>b</p></div>");
}

TEST_F(SourceReformatterPassesTest, CssModeFormatsTheStyleSheetOfTheStyleElement)
{
    Parse(u"<html><head><style>p{color:red;margin:0}</style></head>"
          u"<body><style>q{color:blue}</style></body></html>");
    auto rf = Reformatter();
    rf->SetCssMode(true);
    ::Run* headStyle = Nth(tagid::STYLE, 0);
    // A range inside the sheet's text stands for the whole sheet.
    RunRange inside(::Run::GetFirstChild(headStyle), 2, ::Run::GetFirstChild(headStyle), 5, 2);
    rf->PrepareRange(inside);
    rf->SetRange(inside, true, nullptr);
    ASSERT_EQ(rf->Execute(), S_OK);
    EXPECT_EQ(Written(), "<html><head><style>\np {\n\tcolor: red;\n\tmargin: 0\n}\n</style></head>"
                         "<body><style>q{color:blue}</style></body></html>");
}

TEST_F(SourceReformatterPassesTest, WhiteSpaceAnEditMadeSurplusIsRemoved)
{
    struct Case
    {
        const char* name;
        const char16_t* page;
        const char16_t* editedWhite; // replaces the white space before the second paragraph
        const char* expected;
    };
    const Case cases[] = {
        {"a line made deeper loses the extra levels", u"<div>\n  <p>a</p>\n  <p>b</p>\n</div>\n",
         u"\n        ", "<div>\n  <p>a</p>\n  <p>b</p>\n</div>\n"},
        {"blank lines an edit added go", u"<div>\n  <p>a</p>\n  <p>b</p>\n</div>\n", u"\n\n\n  ",
         "<div>\n  <p>a</p>\n  <p>b</p>\n</div>\n"},
        {"the user's own deeper line and blank line stay", u"<div>\n  <p>a</p>\n\n      <p>b</p>\n</div>\n",
         nullptr, "<div>\n  <p>a</p>\n\n      <p>b</p>\n</div>\n"},
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.name);
        Parse(c.page);
        auto rf = Reformatter();
        ::Run* div = Nth(tagid::DIV);
        rf->PrepareRange(ContentRange(div));
        if (c.editedWhite)
        {
            RunText* white = AsRunText(::Run::GetPrevSibling(Nth(tagid::P, 1)));
            ASSERT_NE(white, nullptr);
            white->DeleteText(0, -1);
            white->InsertText(0, c.editedWhite);
        }
        rf->SetRange(ContentRange(div), true, nullptr);
        ASSERT_EQ(rf->Execute(), S_OK);
        EXPECT_EQ(Written(), c.expected);
    }
}
