#include "RunTreeBuilder.h"

#include "runmodel/EntityCodec.h"
#include "runmodel/HTMLGenerator.h"
#include "runmodel/RunModelIds.h"
#include "runmodel/TagRules.h"

#include <climits>
#include <memory>

using zvtest::U8;

namespace
{
// A position as "TAG:offset", "\"text\":offset" or "!dir!:offset".
std::string Describe(const RunPosition& p)
{
    if (!p.run)
        return "none";
    std::string name = zvtest::RunTreeBuilder::Dump(p.run);
    if (p.run->IsListRun())
        name = U8(GetTagName(p.run->m_tagId));
    std::string offset = p.offset == INT_MAX ? "end" : std::to_string(p.offset);
    return name + ":" + offset;
}
} // namespace

class SourceOffsetsTest : public zvtest::RunTreeTest
{
protected:
    ~SourceOffsetsTest() override { SetHTMLGeneratorServices({}); }

    HTMLGenerator& Gen(int lineEnd = 10)
    {
        generator = std::make_unique<HTMLGenerator>(&TagInfoTable::DocumentTable(), &codec, nullptr, lineEnd,
                                                    true, wholeTables);
        return *generator;
    }
    std::string Source(int lineEnd = 10)
    {
        CString out;
        EXPECT_TRUE(Gen(lineEnd).GenerateRangeToString(out, ContentRange(&root), 0));
        return U8(out.GetString());
    }
    std::string Range(std::int64_t s, std::int64_t e, int adjust = 0, bool whole = false, int lineEnd = 10)
    {
        RunRange r;
        if (!Gen(lineEnd).SourceOffsetsToRunRange(s, e, r, &root, adjust, true, whole))
            return "not found";
        return Describe(r.start) + " " + Describe(r.end);
    }

    EntityCodec codec{1252};
    std::unique_ptr<HTMLGenerator> generator;
    bool wholeTables = false;
};

TEST_F(SourceOffsetsTest, OffsetsAndCaretsMapBothWaysWithCrLf)
{
    // <P>ab\r\nc&amp;d</P><!x><BR>
    // 0  3 5   7 8    13 14  18   22
    Build("P(\"ab\nc&d\") !x! BR/");
    ASSERT_EQ(Source(3338), "<P>ab\r\nc&amp;d</P><!x><BR>");
    struct Case
    {
        const char* name;
        std::int64_t offset;
        const char* position;
    };
    const Case cases[] = {
        {"before the start tag", 0, "P:0"},       {"start of the text", 3, "\"ab\nc&d\":0"},
        {"after the CR LF", 7, "\"ab\nc&d\":3"},  {"after the entity", 13, "\"ab\nc&d\":5"},
        {"end of the text", 14, "\"ab\nc&d\":6"}, {"after the end tag, before the comment", 18, "!x!:0"},
        {"before the empty tag", 22, "BR/:0"},
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.name);
        RunRange r;
        ASSERT_TRUE(Gen(3338).SourceOffsetsToRunRange(c.offset, c.offset, r, &root, 0, true, false));
        EXPECT_EQ(Describe(r.start), c.position);
        EXPECT_TRUE(r.start.SameAs(r.end));
        std::int64_t start = -1, end = -1;
        ASSERT_TRUE(Gen(3338).CaretToSourceOffset(RunCaret{r.start, r.end}, start, end));
        EXPECT_EQ(start, c.offset);
        EXPECT_EQ(end, c.offset);
    }
}

TEST_F(SourceOffsetsTest, CaretsOnListRunsAndSeveralCarets)
{
    ::Run* p = Build("P(B(\"x\"))");
    ::Run* b = ::Run::GetFirstChild(p);
    ASSERT_EQ(Source(), "<P><B>x</B></P>");
    std::vector<RunCaret> carets = {
        {RunPosition(p, 1), RunPosition(p, INT_MAX)},
        {RunPosition(b, 0), RunPosition(b, -1)},
        {RunPosition(b, 1), RunPosition(p, -1)},
    };
    std::vector<std::int64_t> starts, ends;
    ASSERT_TRUE(Gen().CaretsToSourceOffsets(carets, starts, ends, false));
    EXPECT_EQ(starts, (std::vector<std::int64_t>{3, 3, 6}));
    EXPECT_EQ(ends, (std::vector<std::int64_t>{11, 11, 15}));

    // A caret on a run of another tree is never met.
    RunList other;
    ::Run* stray = builder.Append(&other, "P");
    std::vector<RunCaret> bad = {{RunPosition(p, 0), RunPosition(stray, 0)}};
    EXPECT_FALSE(Gen().CaretsToSourceOffsets(bad, starts, ends, false));
    EXPECT_EQ(ends[0], -1);
    factory.FreeChildren(&other);
    EXPECT_FALSE(Gen().CaretsToSourceOffsets({}, starts, ends, false));
}

TEST_F(SourceOffsetsTest, RangesAreAdjustedIntoSensibleSelections)
{
    // The design view shows every kind of invisible element.
    SetHTMLGeneratorServices({.preference = [](const char16_t* section, const char16_t*, int def) {
        return std::u16string_view(section) == u"Invisibles Defaults" ? 0xFFFF : def;
    }});
    // <HTML><HEAD><TITLE>t</TITLE></HEAD><BODY><P align="left">a&amp;b</P><SCRIPT>s()</SCRIPT>
    // <TABLE><TR><TD>one</TD><TD>two</TD></TR></TABLE></BODY></HTML>
    Build("HTML(HEAD(TITLE(\"t\")) BODY(P{align=left}(\"a&b\") SCRIPT(\"s()\") "
          "TABLE(TR(TD(\"one\") TD(\"two\")))))");
    const std::string src = Source();
    auto at = [&src](const char* needle, int delta = 0) {
        return static_cast<std::int64_t>(src.find(needle)) + delta;
    };
    struct Case
    {
        const char* name;
        std::int64_t start, end;
        int adjust;
        bool whole;
        const char* range;
    };
    const Case cases[] = {
        {"inside an attribute list, whole elements", at("ALIGN"), at("ALIGN"), 1, true, "P:0 P:-1"},
        {"inside an attribute list, caret", at("ALIGN"), at("ALIGN"), 1, false, "P:1 P:1"},
        {"a selection from inside an entity takes the ampersand", at("&amp;", 2), at("b<"), 1, false,
         "\"a&b\":1 \"a&b\":2"},
        {"a click inside a script selects the script", at("s()", 1), at("s()", 1), 1, false,
         "SCRIPT:0 SCRIPT:-1"},
        {"from one cell into the next stops at the first", at("one", 1), at("two", 1), 1, false,
         "\"one\":1 TD:end"},
        {"a selection in HEAD moves into BODY", at("t<"), at("t<", 1), 2, false, "BODY:1 BODY:1"},
        {"kind 3 keeps a HEAD selection in HEAD", at("t<"), at("<P"), 3, false, "\"t\":0 HEAD:end"},
        {"an end beyond the text is after the last run", 0, 100000, 0, false, "HTML:0 HTML:-1"},
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.name);
        EXPECT_EQ(Range(c.start, c.end, c.adjust, c.whole), c.range);
    }
}

TEST_F(SourceOffsetsTest, SelectionsOfHiddenContentCollapse)
{
    Build("BODY(P(\"a\") INPUT{type=HIDDEN}/ \" \" P(\"b\"))");
    const std::string src = Source();
    const auto start = static_cast<std::int64_t>(src.find("<INPUT"));
    const auto end = static_cast<std::int64_t>(src.find("<P>b"));
    struct Case
    {
        const char* name;
        int show;
        const char* range;
    };
    const Case cases[] = {
        {"hidden fields not shown", 0, "P:0 P:0"},
        {"hidden fields shown", 0x40, "INPUT/:0 P:0"},
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.name);
        const int show = c.show;
        SetHTMLGeneratorServices({.preference = [show](const char16_t* section, const char16_t*, int def) {
            return std::u16string_view(section) == u"Invisibles Defaults" ? show : def;
        }});
        EXPECT_EQ(Range(start, end, 1), c.range);
    }
}

TEST_F(SourceOffsetsTest, LockedRegionsCountTheirStoredSource)
{
    Build("LX:BEGINLOCK{ORIG=%3Cb%3Eold%3C%2Fb%3E}/ B(\"new\") LX:ENDLOCK/ P(\"z\")");
    ASSERT_EQ(Source(), "<b>old</b><P>z</P>");
    EXPECT_EQ(Range(3, 3), "LX:ENDLOCK/:-1 LX:ENDLOCK/:-1") << "inside the region's source";
    EXPECT_EQ(Range(13, 13), "\"z\":0 \"z\":0");
    EXPECT_EQ(Range(0, 3, 1), "LX:BEGINLOCK/:0 LX:ENDLOCK/:-1") << "a selection in a region takes all of it";
}

TEST_F(SourceOffsetsTest, CaretsGoWhereTextCanBeTyped)
{
    struct Case
    {
        const char* name;
        const char* tree;
        const char* at; // the caret is before the n-th occurrence of this markup
        int occurrence;
        const char* caret;
    };
    const Case cases[] = {
        {"in a paragraph it stays", "BODY(P(\"ab\") TABLE(TR(TD(\"x\"))))", "b", 1, "\"ab\":1"},
        {"between a row and its cell it enters the cell", "BODY(TABLE(TR(TD(\"x\") TD(\"y\"))))", "<TD>", 1,
         "TD:1"},
        {"between two rows it enters the next row's cell",
         "BODY(TABLE(TR(TD(\"x\")) TR(TD(\"z\"))) P(\"b\"))", "<TR>", 2, "TD:1"},
        {"at the end of the last row it goes to the next paragraph", "BODY(TABLE(TR(TD(\"x\"))) P(\"b\"))",
         "</TR>", 1, "P:1"},
        {"with nothing after it, to the end of the nearest cell before it",
         "BODY(P(\"a\") TABLE(TR(TD(\"x\") TD(\"y\"))))", "</TR>", 1, "TD:end"},
        {"outside BODY a caret is left alone", "!DOCTYPE html! HTML(BODY(P(\"a\")))", "<!DOCTYPE", 1,
         "!DOCTYPE html!:0"},
        {"the search never leaves BODY", "HTML(HEAD(TITLE(\"t\")) BODY(TABLE(TR)))", "</TR>", 1, "TR:end"},
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.name);
        factory.FreeChildren(&root);
        Build(c.tree);
        const std::string src = Source();
        std::size_t pos = std::string::npos;
        for (int i = 0; i < c.occurrence; ++i)
            pos = src.find(c.at, pos == std::string::npos ? 0 : pos + 1);
        ASSERT_NE(pos, std::string::npos);
        const auto offset = static_cast<std::int64_t>(pos);
        EXPECT_EQ(Range(offset, offset, 1), std::string(c.caret) + " " + c.caret);
        if (std::string(c.caret) == "TD:1")
        {
            // Which cell: the caret's source offset is that of the cell's content.
            RunRange r;
            ASSERT_TRUE(Gen().SourceOffsetsToRunRange(offset, offset, r, &root, 1, true, false));
            std::int64_t start = -1, end = -1;
            ASSERT_TRUE(Gen().CaretToSourceOffset(RunCaret{r.start, r.end}, start, end));
            EXPECT_EQ(start, static_cast<std::int64_t>(src.find("<TD>", pos) + 4));
        }
    }
}

TEST_F(SourceOffsetsTest, WholeTablesAndReversedOffsets)
{
    struct Case
    {
        const char* name;
        const char* tree;
        bool wholeTables;
        const char* range;
    };
    // From just inside the first row to just inside the end of the last one.
    const Case cases[] = {
        {"rows stay rows without the option", "BODY(TABLE(TR(TD(\"x\")) TR(TD(\"y\"))))", false,
         "TD:0 TR:end"},
        {"the option selects the whole table", "BODY(TABLE(TR(TD(\"x\")) TR(TD(\"y\"))))", true,
         "TABLE:0 TABLE:-1"},
        {"not when both ends lie in a table body", "BODY(TABLE(TBODY(TR(TD(\"x\")) TR(TD(\"y\")))))", true,
         "TD:0 TR:end"},
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.name);
        factory.FreeChildren(&root);
        Build(c.tree);
        wholeTables = c.wholeTables;
        const std::string src = Source();
        const auto start = static_cast<std::int64_t>(src.find("<TD>"));
        const auto end = static_cast<std::int64_t>(src.rfind("</TR>"));
        EXPECT_EQ(Range(start, end, 1), c.range);
        EXPECT_EQ(Range(end, start, 1), c.range) << "offsets given end first";
    }

    // A selection inside one cell is no reason to take the table.
    factory.FreeChildren(&root);
    Build("BODY(TABLE(TR(TD(\"xy\"))))");
    const auto x = static_cast<std::int64_t>(Source().find("xy"));
    EXPECT_EQ(Range(x, x + 1, 1), "\"xy\":0 \"xy\":1");

    // A selection of exactly one locked region is left alone, even inside a table.
    factory.FreeChildren(&root);
    Build("BODY(TABLE(TR(LX:BEGINLOCK{ORIG=%3CTD%3Eold%3C%2FTD%3E}/ TD(\"new\") LX:ENDLOCK/)))");
    wholeTables = true;
    ASSERT_EQ(Source(), "<BODY><TABLE><TR><TD>old</TD></TR></TABLE></BODY>");
    EXPECT_EQ(Range(17, 20, 1), "LX:BEGINLOCK/:0 LX:ENDLOCK/:-1");
}
