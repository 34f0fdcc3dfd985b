#include "runmodel/HTMLParserContext.h"

#include "ParseWriteSupport.h"
#include "RunTreeBuilder.h"
#include "foundation/ZVFileWrapper.h"
#include "mfc/CFile.h"
#include "runmodel/AttrList.h"
#include "runmodel/EntityCodec.h"
#include "runmodel/IntlStringsParserContext.h"
#include "runmodel/Run.h"
#include "runmodel/RunFactory.h"
#include "runmodel/RunModelIds.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

using namespace std::string_literals;

namespace
{
using zvtest::U16;
using zvtest::U8;

bool Has(const Run* run, std::int64_t key)
{
    return run->HasProperty(key);
}

// Compact tree: NAME(children), "*" after an element written without its start tag, "~" when
// its end tag is left out; "text", !directive!, ?invalid?, NAME/ for empty tags.
void DumpRun(const Run* run, std::string& out)
{
    switch (run->m_kind)
    {
    case kRunText:
        out += "\"" + U8(static_cast<const RunText*>(run)->GetTextView()) + "\"";
        return;
    case kRunDirective:
        out += "!" + U8(static_cast<const RunVerbatim*>(run)->GetText()) + "!";
        return;
    case kRunInvalidMarkup:
        out += "?" + U8(static_cast<const RunVerbatim*>(run)->GetText()) + "?";
        return;
    case kRunEmptyTag:
        out += U8(GetTagName(run->GetTagId())) + "/";
        return;
    default:
        break;
    }
    out += U8(GetTagName(run->GetTagId()));
    if (Has(run, attrid::OMIT_START_TAG))
        out += "*";
    if (Has(run, attrid::OMIT_END_TAG))
        out += "~";
    if (Run::GetFirstChild(run))
    {
        out += "(";
        bool first = true;
        for (Run* c = Run::GetFirstChild(run); c; c = Run::GetNextSibling(c))
        {
            if (!first)
                out += " ";
            first = false;
            DumpRun(c, out);
        }
        out += ")";
    }
}

// Writes the tree back the way the source had it: enough of a writer to check that nothing
// read was lost while the repairs are off.
void WriteRun(const Run* run, std::u16string& out)
{
    switch (run->m_kind)
    {
    case kRunText: {
        const char16_t* entity = run->GetProperty(attrid::TEXT_ENTITY_NAME);
        if (entity && *entity)
            out += entity;
        else
            out += static_cast<const RunText*>(run)->GetTextView();
        return;
    }
    case kRunDirective: {
        const auto* d = static_cast<const RunVerbatim*>(run);
        const bool pi = run->GetTagId() == 2;
        out += (pi ? u"<?" : u"<!") + d->GetText();
        if (!run->HasProperty(404))
            out += pi ? u"?>" : u">";
        return;
    }
    case kRunInvalidMarkup:
        out += static_cast<const RunVerbatim*>(run)->GetText();
        return;
    default:
        break;
    }
    if (!run->HasProperty(attrid::OMIT_START_TAG))
        out += HTMLParserContext::WriteStartTag(run);
    for (Run* c = Run::GetFirstChild(run); c; c = Run::GetNextSibling(c))
        WriteRun(c, out);
    if (run->m_kind == kRunEmptyTag || run->HasProperty(attrid::OMIT_END_TAG))
        return;
    const char16_t* written = run->GetProperty(attrid::ORIG_END_TAG_NAME);
    std::u16string name = written ? written : GetTagName(run->GetTagId());
    out += (name[0] == u'!' ? u"<" : u"</") + name + run->GetProperty(attrid::END_TAG_TRAILER, u"") + u">";
}

class HTMLParserContextTest : public zvtest::RunTreeTest
{
protected:
    std::string Parse(const std::string& html, const HTMLParseSettings& s = {}, bool fragment = false)
    {
        factory.FreeChildren(&root);
        std::u16string text = U16(html);
        status = ParseHTMLText(text, &root, factory, s, 1, 0, fragment, &log);
        return Tree();
    }
    std::string Tree() const
    {
        std::string out;
        for (::Run* c = ::Run::GetFirstChild(&root); c; c = ::Run::GetNextSibling(c))
        {
            if (!out.empty())
                out += " ";
            DumpRun(c, out);
        }
        return out;
    }
    std::u16string Written() const
    {
        std::u16string out;
        for (::Run* c = ::Run::GetFirstChild(&root); c; c = ::Run::GetNextSibling(c))
            WriteRun(c, out);
        return out;
    }
    // The tree as the HTML writer writes it back, attribute values as stored.
    std::string Generated()
    {
        zvtest::StNoRewriting plain;
        EntityCodec codec;
        return U8(zvtest::WriteTree(root, codec, 10));
    }
    static HTMLParseSettings NoRepairs()
    {
        HTMLParseSettings s;
        s.fixInvalidNesting = 0;
        s.throwAwayExtraEndTags = 0;
        return s;
    }

    int status = 0;
    std::u16string log;
};

struct RepairCase
{
    const char* name;
    const char* html;
    const char* tree;
};

// Page as read, tree built, and page as the writer gives it back.
struct RepairWriteCase
{
    const char* name;
    const char* html;
    const char* tree;
    const char* after;
};

TEST_F(HTMLParserContextTest, RepairsImplyStructureAndFixNesting)
{
    const RepairWriteCase cases[] = {
        {"text gets implied HTML and BODY", "hello", "HTML*~(BODY*~(\"hello\"))", "hello"},
        {"head-level content gets implied HEAD only", "<title>x</title>", "HTML*~(HEAD*~(TITLE(\"x\")))",
         "<title>x</title>"},
        {"text before an explicit BODY stays outside it", "<html>a<body>b</body></html>",
         "HTML(\"a\" BODY(\"b\"))", "<html>a<body>b</body></html>"},
        {"a link inside a link is closed first", "<a href=\"1\">x<a href=\"2\">y</a>",
         "HTML*~(BODY*~(A(\"x\") A(\"y\")))", "<a href=\"1\">x</A><a href=\"2\">y</a>"},
        {"a second BODY merges into the first", "<body>x<body bgcolor=\"red\">y",
         "HTML*~(BODY~(\"x\" \"y\"))", "<body bgcolor=\"red\">xy"},
        {"text after the BODY and HTML end tags goes back into BODY", "<body>x</body></html>y",
         "HTML*(BODY(\"x\" \"y\"))", "<body>xy</body></html>"},
        {"a slash trailer closes the element at once", "<div/>text", "HTML*~(BODY*~(DIV~ \"text\"))",
         "<div/>text"},
        {"a P end tag without an open P makes an empty P", "x</p>y", "HTML*~(BODY*~(\"x\" P \"y\"))",
         "x<P></p>y"},
        {"an extra end tag leaves no trace", "x</span>y", "HTML*~(BODY*~(\"x\" \"y\"))", "xy"},
        {"overlapping inline elements are closed and re-opened", "<b><i>x</b>y</i>",
         "HTML*~(BODY*~(B(I(\"x\")) I(\"y\")))", "<b><i>x</I></b><i>y</i>"},
        {"an inline element open at a block end is re-opened after it", "<div><b>x</div>y",
         "HTML*~(BODY*~(DIV(B(\"x\")) B(\"y\")))", "<div><b>x</B></div><b>y</B>"},
        {"the end tag of an undefined tag makes it an element", "<foo>a</foo>b",
         "HTML*~(BODY*~(foo(\"a\") \"b\"))", "<foo>a</foo>b"},
        {"omitted end tags of cells and rows", "<table><tr><td>x</table>",
         "HTML*~(BODY*~(TABLE(TR~(TD~(\"x\")))))", "<table><tr><td>x</table>"},
        {"list items close each other", "<ul><li>a<li>b</ul>", "HTML*~(BODY*~(UL(LI~(\"a\") LI~(\"b\"))))",
         "<ul><li>a<li>b</ul>"},
        {"a block closes an open paragraph", "<p>a<div>b</div>", "HTML*~(BODY*~(P(\"a\") DIV(\"b\")))",
         "<p>a</P><div>b</div>"},
        {"content after HEAD gets an implied BODY", "<head><title>t</title></head>x",
         "HTML*~(HEAD(TITLE(\"t\")) BODY*~(\"x\"))", "<head><title>t</title></head>x"},
        {"a repeated attribute keeps the first value", "<div class=\"a\" class=\"b\">x</div>",
         "HTML*~(BODY*~(DIV(\"x\")))", "<div class=\"a\">x</div>"},
        {"script content is raw text", "<script>a<b>c</script>d",
         "HTML*~(HEAD*~(SCRIPT(\"a<b>c\")) BODY*~(\"d\"))", "<script>a<b>c</script>d"},
        {"a named anchor closed implicitly gives up its content", "<a name=\"n\"><p>x</a>",
         "HTML*~(BODY*~(A P(\"x\")))", "<a name=\"n\"></a><p>x</P>"},
        {"an unclosed comment stays a directive", "<!-- open", "!-- open!", "<!-- open"},
        {"a template instance written after an explicit HEAD encloses it",
         "<html><head><!-- InstanceBegin template=\"/t.dwt\" --><title>x</title></head><body>y</body>"
         "<!-- InstanceEnd --></html>",
         "HTML(LXTInstance:FileInstance(HEAD(TITLE(\"x\")) BODY(\"y\")))",
         "<html><!-- InstanceBegin template=\"/t.dwt\" --><head><title>x</title></head><body>y</body>"
         "<!-- InstanceEnd --></html>"},
    };
    for (const RepairWriteCase& c : cases)
    {
        SCOPED_TRACE(c.name);
        EXPECT_EQ(Parse(c.html), c.tree);
        EXPECT_GE(status, -1); // -1: the input ended inside markup
        EXPECT_EQ(Generated(), c.after);
    }
}

TEST_F(HTMLParserContextTest, FragmentsNeedNoDocumentStructure)
{
    const RepairCase cases[] = {
        {"inline markup", "<b>x</b>y", "B(\"x\") \"y\""},
        {"paragraphs closed by the repairs get end tags", "<p>a<p>b", "P(\"a\") P(\"b\")"},
        {"misnesting is still repaired", "<b><i>x</b>y</i>", "B(I(\"x\")) I(\"y\")"},
    };
    for (const RepairCase& c : cases)
    {
        SCOPED_TRACE(c.name);
        EXPECT_EQ(Parse(c.html, HTMLParseSettings{}, true), c.tree);
    }
}

TEST_F(HTMLParserContextTest, RepairsOffKeepEveryCharacter)
{
    const RepairCase cases[] = {
        {"an element closed by a block end becomes invalid markup", "<div><span>x</div>",
         "HTML*~(BODY*~(DIV(?<span>? \"x\")))"},
        {"an extra end tag becomes invalid markup", "x</span>y", "HTML*~(BODY*~(\"x\" ?</span>? \"y\"))"},
        {"omissible end tags stay omitted", "<p>a<p>b", "HTML*~(BODY*~(P~(\"a\") P~(\"b\")))"},
        {"a start tag cut by the end of input", "<a href=x", "?<a href=x?"},
        {"an unclosed attribute value", "<div class=\"a", "?<div class=\"a?"},
        {"a repeated attribute keeps the tag as written", "<div class=\"a\" class=\"b\">x</div>",
         "?<div class=\"a\" class=\"b\">? HTML*~(BODY*~(\"x\" ?</div>?))"},
        {"end tags before trailing text become invalid markup in BODY", "<body>x</body></html>y",
         "HTML*~(BODY~(\"x\" ?</body>? ?</html>? \"y\"))"},
        {"misnested inline and block", "<i><div>x</i>y</div>",
         "HTML*~(BODY*~(?<i>? ?<div>? \"x\" ?</i>? \"y\" ?</div>?))"},
        {"stray brackets are text", "<<>>", "HTML*~(BODY*~(\"<\" \"<\" \">\" \">\"))"},
        {"an empty end tag", "</>", "HTML*~(BODY*~(\"<\" \"/\" \">\"))"},
        {"an element whose end tag may be left out is closed by its parent's end tag", "<div><p>x</div>y",
         "HTML*~(BODY*~(DIV(P~(\"x\")) \"y\"))"},
        {"text in a table", "<table>x<td>y</table>", "HTML*~(BODY*~(?<table>? ?x? ?<td>? \"y\" ?</table>?))"},
    };
    for (const RepairCase& c : cases)
    {
        SCOPED_TRACE(c.name);
        EXPECT_EQ(Parse(c.html, NoRepairs()), c.tree);
        EXPECT_EQ(U8(Written()), c.html);
        EXPECT_EQ(Generated(), c.html);
    }
}

// End tags of different names and spellings in one page each close their own element and keep
// how they were written, whatever end tag came before.
TEST_F(HTMLParserContextTest, EndTagsCloseTheirElementAsWritten)
{
    struct Case
    {
        const char* name;
        bool repairs;
        const char* html;
        const char* tree;
        const char* after; // null: the page as read
    } cases[] = {
        {"names that are often neighbours", false,
         "<i>a</i><nav>b</nav><pre>c</pre><h4>d</h4><span>e</span><i>f</i>",
         "HTML*~(BODY*~(I(\"a\") NAV(\"b\") PRE(\"c\") H4(\"d\") SPAN(\"e\") I(\"f\")))", nullptr},
        {"spellings of one name", false, "<div>a</DIV><div>b</div><Div>c</dIV>",
         "HTML*~(BODY*~(DIV(\"a\") DIV(\"b\") DIV(\"c\")))", nullptr},
        {"trailers", false, "<b>a</b ><b>b</b><b>c</b\tx>", "HTML*~(BODY*~(B(\"a\") B(\"b\") B(\"c\")))",
         nullptr},
        {"an end tag cut short by the next tag", false, "<b>a</b<i>b</i></b>",
         "HTML*~(BODY*~(B(\"a\") I(\"b\") ?</b>?))", nullptr},
        {"nested elements of one name", false, "<div><div>a</div ></DIV>", "HTML*~(BODY*~(DIV(DIV(\"a\"))))",
         nullptr},
        {"an unknown name", false, "<b>a</zzq></b>", "HTML*~(BODY*~(B(\"a\" ?</zzq>?)))", nullptr},
        {"unknown names in several spellings", false,
         "<zzq>a</ZZQ><zzq>b</zzq><zzr>c</zzr><ZZR>d</zzr><DIV>e</div><div>f</DIV>",
         "HTML*~(BODY*~(zzq(\"a\") zzq(\"b\") zzr(\"c\") zzr(\"d\") DIV(\"e\") DIV(\"f\")))", nullptr},
        {"a closed BODY is closed again", false, "<body>x</body ></BODY>", "HTML*~(BODY(\"x\") ?</BODY>?)",
         nullptr},
        {"the last BODY end tag is the one kept", true, "<body>x</body ></BODY>y",
         "HTML*~(BODY(\"x\" \"y\"))", "<body>xy</BODY>"},
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.name);
        EXPECT_EQ(Parse(c.html, c.repairs ? HTMLParseSettings{} : NoRepairs()), c.tree);
        EXPECT_EQ(Generated(), c.after ? c.after : c.html);
    }
}

// An attribute written one way and then another in one page keeps each way on its own element,
// whichever came before, and a later parse is not answered from an earlier one.
TEST_F(HTMLParserContextTest, AttributesKeepTheirSourceAsWritten)
{
    struct Case
    {
        const char* name;
        const char* html;
    } cases[] = {
        {"spellings of one name", "<p class=\"a\">x</p><p CLASS=\"b\">y</p><p class=\"c\">z</p>"},
        {"quotes and spacing", "<p id='a'>x</p><p  id=\"b\">y</p><p id=c>z</p><p id='d'>w</p>"},
        {"a value-less attribute between valued ones",
         "<input checked=\"checked\"><input CHECKED><input checked=\"checked\">"},
        {"two attributes alternating", "<a href=\"x\" title=\"t\">a</a><a title='t' HREF=\"y\">b</a>"},
        {"the profile's spelling beside near ones", "<p CLASS=\"a\" ID=\"b\">x</p><p CLAS=\"c\" CLASSX=\"d\" "
                                                    "class=\"e\">y</p><p CLASS =\"f\" ID=\"\">z</p>"},
    };
    for (int pass = 0; pass < 2; ++pass)
        for (const Case& c : cases)
        {
            SCOPED_TRACE(c.name);
            Parse(c.html, NoRepairs());
            EXPECT_EQ(U8(Written()), c.html);
            EXPECT_EQ(Generated(), c.html);
        }
}

TEST_F(HTMLParserContextTest, InvalidMarkupCarriesItsReason)
{
    struct Case
    {
        const char* name;
        const char* html;
        int reason;
    } cases[] = {
        {"end tag matching nothing", "x</span>", 0},
        {"element standing in the way of an end tag", "<div><span>x</div>", 1},
        {"element left open at the end of the input", "<span>x", 5},
        {"start tag that cannot be stored as written", "<div a=\"1\" a=\"2\">", 10},
        {"start tag cut short", "<div class=x", 9},
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.name);
        Parse(c.html, NoRepairs());
        const RunInvalidMarkup* found = nullptr;
        for (int i = 0; ::Run* r = Nth(i); ++i)
            if (r->m_kind == kRunInvalidMarkup)
            {
                found = static_cast<const RunInvalidMarkup*>(r);
                break;
            }
        ASSERT_NE(found, nullptr) << Tree();
        EXPECT_EQ(found->m_reason, c.reason) << Tree();
    }
}

TEST_F(HTMLParserContextTest, BrokenInputRoundTripsWithRepairsOff)
{
    const std::u16string inputs[] = {
        u"a\0b<b>c\0</b>"s,
        u"x\uFFFFy<p \uFFFF>z\uFFFF",
        u"<div",
        u"<!-- never closed <b>",
        u"<script>if (a < b) {",
        u"<p>one\r\ntwo\rthree\nfour",
        u"<a href=\"x>y</a>",
        u"</",
        u"<div a='1' a='2",
        u"<div a=\"1\" a=\"2",
        u"<div a='1' a='2' <p>x",
        u"<div a=1 a=2 b",
        u"\xD800<b>\xDC00</b>",
        u"<table><tr><td>a<td>b</tr></table>",
    };
    for (const std::u16string& input : inputs)
    {
        SCOPED_TRACE(U8(input));
        factory.FreeChildren(&root);
        ASSERT_GE(ParseHTMLText(input, &root, factory, NoRepairs(), 1, HTMLParserContext::kKeepCR), -1);
        EXPECT_EQ(Written(), input) << Tree();
    }
}

// Inputs once changed by parse -> write -> parse: the page must come back as it was read and
// a second parse must build the same tree.
TEST_F(HTMLParserContextTest, ParseWriteParseKeepsPageAndTree)
{
    struct Case
    {
        const char* name;
        const char* html;
    } cases[] = {
        {"an end tag cut short by the next tag gains no '>'", "\n</_________________<<___"},
        {"invalid end tags cut short between stray brackets", "<@<@<@<A@</@<"},
        {"an unknown end tag cut short", "x</span<b>y"},
        {"a closed quoted value keeps its quote when the tag is aborted", "<a href='x<option>\r\n'<b>"},
        {"a closed value holding a tag, aborted by the next tag", "<a href=\"x<b>\"<i>"},
        {"an unclosed value has no quote to keep", "<a href='x<b>"},
        {"an unclosed value with a reference", "<a href='x&amp;<b>"},
        {"a blank paragraph holding a reference to a line end gains no filler", "<p>&#13;</p>"},
        {"a reference to a line end beside white space", "<p>&#13; </p>\r\n"},
        {"a bare attribute repeated keeps its text once", "\x06@<@\n=\n&\n&\r'&"},
        {"references in an aborted tag stay as written", "<a b='&amp;' c='&#13;<b>"},
        {"a value after a vertical tab in an aborted tag", "<a\vb=\v<<z\vc=x<"},
        {"a value after a vertical tab", "<p title=\vx>y</p>"},
        {"an element's end tag cut short keeps no '>'", "<p>x</p<"},
        {"a document end tag cut short, then text after it", "<body>x</body></html<<b>y"},
        {"a body end tag moved into the text leaves no trailer to the next", "<</body <</body>"},
        {"nor its spelling", "x</body <</BODY>"},
        {"a CDATA section where none may stand keeps its opening", "<link><![CDATA[f]]>"},
    };
    zvtest::StNoRewriting plain;
    EntityCodec codec(65001);
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.name);
        const std::u16string input = U16(c.html);
        factory.FreeChildren(&root);
        zvtest::ParseWithoutRepairs(factory, root, codec, input);
        const std::u16string tree = zvtest::DescribeTree(&root);
        const std::u16string written = zvtest::WriteTree(root, codec, zvtest::LineEndModeOf(input));
        // Line ends come back in the page's own form, as its first line end has it.
        const std::u16string eol = zvtest::LineEndModeOf(input) == 3338 ? u"\r\n"
                                   : zvtest::LineEndModeOf(input) == 13 ? u"\r"
                                                                        : u"\n";
        std::u16string expected;
        for (std::size_t i = 0; i < input.size(); ++i)
        {
            if (input[i] == u'\r' && i + 1 < input.size() && input[i + 1] == u'\n')
                ++i;
            if (input[i] == u'\r' || input[i] == u'\n')
                expected += eol;
            else
                expected += input[i];
        }
        EXPECT_EQ(U8(written), U8(expected));
        factory.FreeChildren(&root);
        zvtest::ParseWithoutRepairs(factory, root, codec, written);
        EXPECT_EQ(U8(zvtest::DescribeTree(&root)), U8(tree));
    }
}

TEST_F(HTMLParserContextTest, DeepNestingNeitherRecursesNorLosesText)
{
    const int depth = 100000;
    std::u16string input;
    for (int i = 0; i < depth; ++i)
        input += u"<div>";
    input += u"x";
    for (const HTMLParseSettings& s : {HTMLParseSettings{}, NoRepairs()})
    {
        factory.FreeChildren(&root);
        ASSERT_GE(ParseHTMLText(input, &root, factory, s), -1);
        int levels = 0;
        std::int64_t text = 0;
        ::Run* r = &root;
        while (::Run* c = ::Run::GetLastChild(r))
        {
            if (c->m_kind == kRunText)
                text += static_cast<RunText*>(c)->GetLength();
            r = c;
            ++levels;
        }
        EXPECT_EQ(text, 1);
        if (s.fixInvalidNesting)
        {
            EXPECT_GE(levels, depth);
        }
    }
}

TEST_F(HTMLParserContextTest, LongTextIsCutIntoRunsOutsideXml)
{
    Parse(std::string(5000, 'a'));
    std::vector<std::int64_t> lengths;
    for (int i = 0; ::Run* r = Nth(i); ++i)
        if (r->m_kind == kRunText)
            lengths.push_back(static_cast<RunText*>(r)->GetLength());
    EXPECT_EQ(lengths, (std::vector<std::int64_t>{2047, 2047, 906}));
}

TEST_F(HTMLParserContextTest, ParseFlagsFollowTheFileName)
{
    struct Case
    {
        const char* name;
        unsigned flags;
        const char16_t* file;
        unsigned expected;
    } cases[] = {
        {"style sheet", 1, u"site/a.CSS", 0x21},
        {"XML", 1, u"data.xml", 3},
        {"no extension reads as text", 1, u"README", 9},
        {"empty name reads as text", 1, u"", 9},
        {"large flags count as neutral", 600, u"page.html", 1},
        {"localisable strings keep their flag", 0x10, u"", 0x10},
    };
    EntityCodec codec;
    HTMLParserContext context(nullptr, nullptr, &codec, factory);
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.name);
        unsigned flags = c.flags;
        context.ParseFlagsForDocumentType(flags, c.file);
        EXPECT_EQ(flags, c.expected);
    }
}

TEST_F(HTMLParserContextTest, StyleSheetAndTextDocumentsBecomeOneImpliedElement)
{
    struct Case
    {
        const char* name;
        const char16_t* file;
        std::uint16_t holder;
    } cases[] = {
        {"style sheet", u"a.css", tagid::STYLE},
        {"plain text", u"notes", tagid::SCRIPT},
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.name);
        factory.FreeChildren(&root);
        EntityCodec codec;
        HTMLParserContext context(nullptr, nullptr, &codec, factory);
        context.settings.warnRewrite = 1;
        unsigned flags = 1;
        context.ParseFlagsForDocumentType(flags, c.file);
        std::u16string text = u"p{x:y}</b><p>";
        ASSERT_EQ(context.ParseText(text.c_str(), static_cast<int>(text.size()), &root, flags, 0, false), 0);
        ::Run* holder = ::Run::GetFirstChild(&root);
        ASSERT_NE(holder, nullptr);
        EXPECT_EQ(::Run::GetNextSibling(holder), nullptr) << Tree();
        EXPECT_EQ(holder->GetTagId(), c.holder);
        EXPECT_TRUE(holder->HasProperty(attrid::OMIT_START_TAG) && holder->HasProperty(attrid::OMIT_END_TAG));
        for (::Run* r = ::Run::GetFirstChild(holder); r; r = ::Run::GetNextSibling(r))
            EXPECT_EQ(r->m_kind, kRunText) << Tree();
        EXPECT_EQ(Written(), text);
        EXPECT_EQ(context.GetLogCount(), 0);
    }
}

TEST_F(HTMLParserContextTest, WarningsLogNamesLineAndColumn)
{
    EntityCodec codec;
    HTMLParserContext context(nullptr, nullptr, &codec, factory);
    context.settings.warnRewrite = 1;
    std::u16string text = u"<body>\n\nx<body bgcolor=\"red\">y";
    ASSERT_EQ(context.ParseText(text.c_str(), static_cast<int>(text.size()), &root, 1, 0, false), 0);
    EXPECT_TRUE(context.WasRewritten());
    ASSERT_EQ(context.GetLogCount(), 1) << U8(context.GetLogText());
    std::size_t pos = 0;
    long line = 0, column = 0;
    std::u16string entry;
    ASSERT_EQ(context.ReadLogEntry(pos, &line, &column, &entry), 1);
    EXPECT_EQ(line, 3);
    EXPECT_GT(column, 0);
    EXPECT_NE(entry.find(u"BODY"), std::u16string::npos);
    EXPECT_EQ(context.ReadLogEntry(pos, &line, &column, &entry), 0);
    ::Run* body = Nth(1);
    ASSERT_TRUE(body && body->GetTagId() == tagid::BODY) << Tree();
    EXPECT_EQ(U8(body->GetAttribute(attrid::BGCOLOR, u"")), "red");
}

TEST_F(HTMLParserContextTest, LineFeedsInTextCountLines)
{
    // Each page ends on the same line, so the warning's column is the same in all.
    const std::u16string last = u"  <body bgcolor=\"red\">y";
    std::u16string longText;
    for (int i = 0; i < 3000; ++i)
        longText += u"ab\n";
    struct Case
    {
        const char* name;
        std::u16string before;
        long line;
    };
    const Case cases[] = {
        {"one line feed", u"<body>\n", 2},
        {"line feeds in one stretch of text", u"<body>a\nb\n\nc\n", 5},
        {"a reference between line feeds", u"<body>a\n&amp;\nb\n", 4},
        {"line feeds after a carriage return", u"<body>a\r\n\nb\r\n", 4},
        {"text longer than the buffer", u"<body>" + longText, 3001},
    };
    long firstColumn = -1;
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.name);
        factory.FreeChildren(&root);
        EntityCodec codec;
        HTMLParserContext context(nullptr, nullptr, &codec, factory);
        context.settings.warnRewrite = 1;
        const std::u16string text = c.before + last;
        ASSERT_EQ(context.ParseText(text.c_str(), static_cast<int>(text.size()), &root, 1, 0, false), 0);
        ASSERT_EQ(context.GetLogCount(), 1) << U8(context.GetLogText());
        std::size_t pos = 0;
        long line = 0, column = 0;
        std::u16string entry;
        ASSERT_EQ(context.ReadLogEntry(pos, &line, &column, &entry), 1);
        EXPECT_EQ(line, c.line);
        if (firstColumn < 0)
            firstColumn = column;
        EXPECT_EQ(column, firstColumn);
    }
}

TEST_F(HTMLParserContextTest, ScriptRemembersItsLine)
{
    Parse("\n\n<script>x</script>");
    ::Run* script = nullptr;
    for (int i = 0; ::Run* r = Nth(i); ++i)
        if (r->IsTagRun() && r->GetTagId() == tagid::SCRIPT)
            script = r;
    ASSERT_NE(script, nullptr);
    EXPECT_EQ(U8(script->GetProperty(391, u"")), "3");
}

TEST_F(HTMLParserContextTest, CommentsOfTheProgramBecomeElements)
{
    const std::string library = "<!-- #BeginLibraryItem \"/l.lbi\" -->x<!-- #EndLibraryItem -->";
    Parse(library, NoRepairs());
    ::Run* item = nullptr;
    for (int i = 0; ::Run* r = Nth(i); ++i)
        if (r->m_kind == kRunObject)
            item = r;
    ASSERT_NE(item, nullptr) << Tree();
    EXPECT_EQ(item->GetTagId(), tagid::LIBITEM);
    EXPECT_EQ(U8(item->GetAttribute(attrid::SRC, u"")), "/l.lbi");
    EXPECT_EQ(U8(Written()), library);

    Parse("<!-- TemplateBeginEditable name=\"a&amp;b\" -->x<!-- TemplateEndEditable -->", NoRepairs());
    ::Run* editable = nullptr;
    for (int i = 0; ::Run* r = Nth(i); ++i)
        if (r->IsTagRun() && r->GetTagId() == tagid::LXTEMPLATE_EDITABLE)
            editable = r;
    ASSERT_NE(editable, nullptr) << Tree();
    EXPECT_EQ(U8(editable->GetAttribute(attrid::NAME, u"")), "a&b");
    EXPECT_EQ(U8(Written()), "<!-- TemplateBeginEditable name=\"a&amp;b\" -->x<!-- TemplateEndEditable -->");

    const std::string custom =
        "<!-- #BeginCustomObject src=\"a.swf\" width=\"10\" -->x<!-- #EndCustomObject -->";
    Parse(custom, NoRepairs());
    ::Run* object = nullptr;
    for (int i = 0; ::Run* r = Nth(i); ++i)
        if (r->GetTagId() == tagid::CUSTOMOBJ && r->IsListRun())
            object = r;
    ASSERT_NE(object, nullptr) << Tree();
    EXPECT_EQ(U8(object->GetAttribute(attrid::SRC, u"")), "a.swf");
    EXPECT_EQ(U8(Written()), custom);
}

TEST_F(HTMLParserContextTest, DirectivesCarryTheirMarks)
{
    struct Case
    {
        const char* name;
        const char* html;
        std::int64_t mark;
    } cases[] = {
        {"whole conditional comment", "<!--[if IE]>x<![endif]-->", 416},
        {"conditional comment end", "<![endif]-->", 415},
        {"unclosed comment", "<!-- open", 404},
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.name);
        Parse(c.html);
        ::Run* directive = nullptr;
        for (int i = 0; ::Run* r = Nth(i); ++i)
            if (r->m_kind == kRunDirective)
                directive = r;
        ASSERT_NE(directive, nullptr) << Tree();
        EXPECT_TRUE(directive->HasProperty(c.mark)) << Tree();
    }
}

TEST_F(HTMLParserContextTest, LayoutHintMarksTheCellWithoutARun)
{
    Parse("<table><tr><td><!-- ZVLayoutEmptyCell --></td></tr></table>");
    ::Run* cell = nullptr;
    for (int i = 0; ::Run* r = Nth(i); ++i)
        if (r->IsTagRun() && r->GetTagId() == tagid::TD)
            cell = r;
    ASSERT_NE(cell, nullptr) << Tree();
    EXPECT_EQ(::Run::GetFirstChild(cell), nullptr) << Tree();
    EXPECT_TRUE(cell->HasProperty(412));
}
} // namespace

namespace
{
// Markup soup from fixed fragments: whatever the order, nothing is lost with the repairs off and
// nothing breaks with them on.
TEST_F(HTMLParserContextTest, MarkupSoupNeverLosesInputOrBreaks)
{
    const char16_t* fragments[] = {u"<b>",
                                   u"</b>",
                                   u"<p>",
                                   u"</p>",
                                   u"<div class=\"a\">",
                                   u"</div>",
                                   u"<table>",
                                   u"<tr>",
                                   u"<td>",
                                   u"</td>",
                                   u"</table>",
                                   u"<a href=x>",
                                   u"</a>",
                                   u"<!-- c -->",
                                   u"<!--",
                                   u"-->",
                                   u"<",
                                   u">",
                                   u"&amp;",
                                   u"&",
                                   u"text ",
                                   u"\r\n",
                                   u"<script>",
                                   u"</script>",
                                   u"<body>",
                                   u"</body>",
                                   u"<html>",
                                   u"</html>",
                                   u"<foo>",
                                   u"</foo>",
                                   u"<li>",
                                   u"<ul>",
                                   u"\"",
                                   u"'",
                                   u"<?php x ?>",
                                   u"<br/>",
                                   u"<style>",
                                   u"</style>",
                                   u"<head>",
                                   u"<title>",
                                   u"=",
                                   u"<i class=x class=\"y",
                                   u"<td a='1' a=",
                                   u"\0"};
    std::uint32_t seed = 12345;
    auto next = [&seed] {
        seed = seed * 1103515245u + 12345u;
        return (seed >> 16) & 0x7FFF;
    };
    for (int round = 0; round < 300; ++round)
    {
        std::u16string input;
        for (int n = next() % 24; n >= 0; --n)
        {
            const char16_t* fragment = fragments[next() % std::size(fragments)];
            input += *fragment ? std::u16string(fragment) : std::u16string(1, u'\0');
        }
        SCOPED_TRACE(U8(input));
        factory.FreeChildren(&root);
        ASSERT_GE(ParseHTMLText(input, &root, factory, NoRepairs(), 1, HTMLParserContext::kKeepCR), -1);
        // Tokenizer events carry zero-terminated texts, so a NUL is kept only where it is read as
        // text; markup holding one is checked for not breaking alone.
        if (input.find(u'\0') == std::u16string::npos)
        {
            EXPECT_EQ(Written(), input) << Tree();
            zvtest::StNoRewriting plain;
            EntityCodec codec;
            EXPECT_EQ(U8(zvtest::WriteTree(root, codec, zvtest::LineEndModeOf(input))), U8(input)) << Tree();
        }
        factory.FreeChildren(&root);
        ASSERT_GE(ParseHTMLText(input, &root, factory, HTMLParseSettings{}), -1);
    }
}
} // namespace

TEST_F(HTMLParserContextTest, ParseWithoutTargetLeavesNoTextForTheNextParse)
{
    EntityCodec codec(65001);
    HTMLParserContext context(nullptr, nullptr, &codec, factory);
    const std::u16string stale = u"<p>stale</p>";
    EXPECT_EQ(context.ParseText(stale.data(), static_cast<int>(stale.size()), nullptr, 1, 0, false),
              HTMLParserContext::kNoSource);
    const std::u16string page = u"<p>fresh</p>";
    EXPECT_GE(context.ParseText(page.data(), static_cast<int>(page.size()), &root, 1, 0, false), -1);
    EXPECT_EQ(Tree(), "HTML*~(BODY*~(P(\"fresh\")))");
}

TEST_F(HTMLParserContextTest, TextRunsHoldTheirTextWithoutSlack)
{
    // Runs of a parsed page carry no room for typing: a large page would pay for it many times.
    Parse("<p>some text &amp; more</p>", HTMLParseSettings{.fixInvalidNesting = 0});
    int texts = 0;
    std::vector<::Run*> open{&root};
    while (!open.empty())
    {
        ::Run* list = open.back();
        open.pop_back();
        for (::Run* r = ::Run::GetFirstChild(list); r; r = ::Run::GetNextSibling(r))
        {
            open.push_back(r);
            if (RunText* t = AsRunText(r))
            {
                ++texts;
                EXPECT_EQ(t->m_capacity, t->m_length) << U8(t->GetTextView());
            }
        }
    }
    EXPECT_EQ(texts, 3);
}

// With localisable strings captured (flag 0x10) the tree holds the localised text in place of
// the markup that asks for it; without the flag that markup is kept as written.
TEST_F(HTMLParserContextTest, LocalisableStringsAreCapturedOnlyWhenAsked)
{
    IntlStringsParserContext::SetLocalizer([](const std::u16string& key) {
        return key == u"greet" ? std::u16string(u"Hello") : std::u16string();
    });
    const std::u16string page =
        u"<html xmlns:lxstring=\"u\"><body><p><lxstring:loadstring id=\"greet\"/></p></body></html>";
    ASSERT_GE(ParseHTMLText(page, &root, factory, NoRepairs(), 1 | HTMLParserContext::kParseIntlStrings), -1);
    const std::string captured = Generated();
    factory.FreeChildren(&root);
    ASSERT_GE(ParseHTMLText(page, &root, factory, NoRepairs(), 1), -1);
    const std::string kept = Generated();
    IntlStringsParserContext::SetLocalizer(nullptr);
    EXPECT_NE(captured.find("<p>Hello</p>"), std::string::npos) << captured;
    EXPECT_EQ(captured.find("loadstring"), std::string::npos) << captured;
    EXPECT_NE(kept.find("loadstring"), std::string::npos) << kept;
}

// The same context read one unit at a time: a subclass never takes stretches of text at once.
class UnitByUnitContext : public HTMLParserContext
{
public:
    using HTMLParserContext::HTMLParserContext;
};

TEST_F(HTMLParserContextTest, StretchesOfTextParseAsUnitByUnit)
{
    struct Case
    {
        const char* name;
        std::u16string text;
    };
    const std::u16string para = u"Some text, caf\u00E9 and \u00A0 and \u2014 here. ";
    std::u16string big;
    while (big.size() < 6000)
        big += para;
    const std::vector<Case> cases = {
        {"long text", std::u16string(5000, u'a') + u"<b>" + std::u16string(3000, u'b') + u"</b>"},
        {"buffer edges", std::u16string(2045, u'x') + u"\r\n" + std::u16string(2046, u'y') + u"\n" +
                             std::u16string(2047, u'z') + u"&amp;" + std::u16string(10, u'w')},
        {"line ends and warnings", u"<body>\r\n\r\ntext\rmore\n<body bgcolor=\"red\">y\r\n</i>z"},
        {"entities and wide characters", big + u"&lt;" + big},
        {"markup starts", u"a]b]]>c<d e&f#g%h<?x?>i<!--j-->k</l>m<%n%>o"},
        {"abandoned start tag", u"<p class=\"x\"" + std::u16string(3000, u'q')},
        {"U+FFFF in text", u"ab\uFFFFcd<p>e\uFFFF"},
        {"control characters", u"a\tb\x01"
                               u"c\x0B"
                               u"d<br>e\x0C"},
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.name);
        for (int repairs = 0; repairs < 2; ++repairs)
        {
            std::u16string trees[2], logs[2];
            for (int slow = 0; slow < 2; ++slow)
            {
                EntityCodec codec;
                HTMLParserContext fast(nullptr, nullptr, &codec, factory);
                UnitByUnitContext unit(nullptr, nullptr, &codec, factory);
                HTMLParserContext& context = slow ? unit : fast;
                context.settings.warnRewrite = 1;
                context.settings.fixInvalidNesting = repairs;
                context.settings.throwAwayExtraEndTags = repairs;
                RunList target;
                context.ParseText(c.text.data(), static_cast<int>(c.text.size()), &target, 0, 0, false);
                trees[slow] = zvtest::DescribeTree(&target);
                logs[slow] = context.GetLogText();
                factory.FreeChildren(&target);
            }
            EXPECT_EQ(U8(trees[0]), U8(trees[1]));
            EXPECT_EQ(U8(logs[0]), U8(logs[1]));
        }
    }
}

TEST_F(HTMLParserContextTest, WrittenTagNamesLeaveNoAtomReferencesBehind)
{
    AtomTable& table = RunPropertyAtomTable();
    const std::int64_t lower = InternTranslatedValue(u"div");
    const std::int64_t upper = InternTranslatedValue(u"Div");
    const std::int32_t lowerBefore = table.RefCountOf(lower), upperBefore = table.RefCountOf(upper);
    {
        EntityCodec codec;
        HTMLParserContext context(nullptr, nullptr, &codec, factory);
        const std::u16string text = u"<div>a</div><Div>b</Div><div>c</Div>";
        for (int pass = 0; pass < 2; ++pass)
        {
            RunList target;
            context.ParseText(text.data(), static_cast<int>(text.size()), &target, 0, 0, false);
            std::u16string names;
            for (::Run* r = ::Run::GetFirstChild(&target); r; r = ::Run::GetNextSibling(r))
                for (::Run* c = r; c; c = ::Run::GetFirstChild(c))
                    if (c->IsTagRun() && c->GetTagId() == tagid::DIV)
                    {
                        for (::Run* d = c; d; d = ::Run::GetNextSibling(d))
                            names += std::u16string(d->GetProperty(attrid::ORIG_START_TAG_NAME, u"?")) +
                                     u"/" + d->GetProperty(attrid::ORIG_END_TAG_NAME, u"?") + u" ";
                        break;
                    }
            EXPECT_EQ(U8(names), "div/div Div/Div div/Div ");
            factory.FreeChildren(&target);
        }
    }
    EXPECT_EQ(table.RefCountOf(lower), lowerBefore);
    EXPECT_EQ(table.RefCountOf(upper), upperBefore);
    ReleaseTranslatedValueAtom(lower);
    ReleaseTranslatedValueAtom(upper);
}

TEST_F(HTMLParserContextTest, RecurringPropertyValuesKeepTheirTextsAndNoAtomReferences)
{
    // More distinct entity sources than the context keeps atoms for, so that kept ones are
    // replaced, each source written twice; script text gets the "1" marker.
    std::u16string text = u"<p>";
    std::u16string expected;
    for (int i = 0; i < 200; ++i)
    {
        const std::string source = "&#" + std::to_string(8200 + i % 100) + ";";
        text += std::u16string(source.begin(), source.end()) + u"x";
        expected += std::u16string(source.begin(), source.end()) + u" ";
    }
    text += u"&amp;</p><script>a</script><script>b</script>";
    expected += u"&amp; ";
    AtomTable& table = RunPropertyAtomTable();
    const std::int64_t amp = InternTranslatedValue(u"&amp;");
    const std::int64_t one = InternTranslatedValue(u"1");
    const std::int32_t ampBefore = table.RefCountOf(amp), oneBefore = table.RefCountOf(one);
    {
        EntityCodec codec;
        HTMLParserContext context(nullptr, nullptr, &codec, factory);
        for (int pass = 0; pass < 2; ++pass)
        {
            RunList target;
            context.ParseText(text.data(), static_cast<int>(text.size()), &target, 0, 0, false);
            std::u16string sources;
            int marked = 0;
            std::vector<::Run*> stack{::Run::GetFirstChild(&target)};
            while (!stack.empty())
            {
                ::Run* r = stack.back();
                stack.pop_back();
                if (!r)
                    continue;
                stack.push_back(::Run::GetNextSibling(r));
                stack.push_back(::Run::GetFirstChild(r));
                if (const char16_t* source = r->GetProperty(attrid::TEXT_ENTITY_NAME, nullptr))
                    sources += std::u16string(source) + u" ";
                if (const char16_t* mark = r->GetProperty(383, nullptr))
                    marked += std::u16string_view(mark) == u"1";
            }
            EXPECT_EQ(U8(sources), U8(expected));
            EXPECT_EQ(marked, 2);
            factory.FreeChildren(&target);
        }
    }
    EXPECT_EQ(table.RefCountOf(amp), ampBefore);
    EXPECT_EQ(table.RefCountOf(one), oneBefore);
    ReleaseTranslatedValueAtom(amp);
    ReleaseTranslatedValueAtom(one);
}

TEST_F(HTMLParserContextTest, RepeatedTagAndAttributeNamesKeepTheirOwnIds)
{
    // Names sharing their first characters, differing in case, or too long to be kept aside;
    // each written twice, the second time in the other order.
    const std::vector<std::string> tags = {"span",
                                           "spam",
                                           "SPAN",
                                           "sPaN",
                                           "spacer",
                                           "b",
                                           "B",
                                           "big",
                                           "bdo",
                                           "sub",
                                           "sup",
                                           "font",
                                           "FONTS",
                                           "abcdefghijklmno",
                                           "abcdefghijklmnop",
                                           "ABCDEFGHIJKLMNOP",
                                           "i",
                                           "img",
                                           "ul",
                                           "u"};
    const std::vector<std::string> attrs = {"class",
                                            "CLASS",
                                            "clasS",
                                            "colspan",
                                            "color",
                                            "cols",
                                            "align",
                                            "alt",
                                            "height",
                                            "border",
                                            "title",
                                            "abcdefghijklmnop",
                                            "ABCDEFGHIJKLMNOP",
                                            "id",
                                            "href",
                                            "hre",
                                            "src",
                                            "srcset",
                                            "x",
                                            "X"};
    std::string html;
    for (int pass = 0; pass < 2; ++pass)
        for (std::size_t k = 0; k < tags.size(); ++k)
        {
            const std::size_t t = pass ? tags.size() - 1 - k : k;
            html += "<" + tags[t] + " " + attrs[t] + "=\"" + attrs[t] + "\">x</" + tags[t] + ">";
        }
    Parse(html, NoRepairs(), true);
    int elements = 0, attributes = 0;
    std::vector<const ::Run*> stack = {&root};
    while (!stack.empty())
    {
        const ::Run* run = stack.back();
        stack.pop_back();
        for (::Run* c = ::Run::GetFirstChild(run); c; c = ::Run::GetNextSibling(c))
            stack.push_back(c);
        if (!run->IsElement())
            continue;
        ++elements;
        const std::u16string written =
            run->GetProperty(attrid::ORIG_START_TAG_NAME, GetTagName(run->GetTagId()));
        EXPECT_EQ(LookupTagId(written.c_str(), false), run->GetTagId()) << U8(written);
        const AttrTriple* cursor = run->m_attrs.block;
        std::int64_t id, value;
        while (AttrList::NextEntry(cursor, id, value))
        {
            ++attributes;
            const char16_t* name = GetAtomString(value, u"");
            EXPECT_EQ(static_cast<std::int64_t>(LookupAttrId(name, false, true)), id) << U8(name);
        }
    }
    EXPECT_EQ(elements, 2 * static_cast<int>(tags.size()));
    EXPECT_EQ(attributes, elements);
}

TEST_F(HTMLParserContextTest, ParseSourceGivesTheTreeOfTheFilesText)
{
    struct Case
    {
        const char* name;
        const char* fileName;
        std::string bytes;
        std::u16string text;
    };
    const std::vector<Case> cases = {
        {"UTF-8 with a byte-order mark", "page.html", "\xEF\xBB\xBF<p>caf\xC3\xA9\r\n<b>x</p>",
         u"<p>caf\u00E9\r\n<b>x</p>"},
        {"UTF-16 with a byte-order mark", "page.htm", std::string("\xFF\xFE<\0i\0>\0\xE9\0<\0/\0i\0>\0", 18),
         u"<i>\u00E9</i>"},
        {"style sheet", "site.css", "p { color: red }", u"p { color: red }"},
        {"empty file", "empty.html", "", u""},
    };
    const char* tmp = std::getenv("ZV_TEST_TMP");
    const std::filesystem::path folder =
        std::filesystem::path(tmp ? tmp : std::filesystem::temp_directory_path().string()) / "parse_source";
    std::filesystem::create_directories(folder);
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.name);
        const std::filesystem::path path = folder / c.fileName;
        std::ofstream(path, std::ios::binary) << c.bytes;
        EntityCodec codec;
        HTMLParserContext fromFile(nullptr, nullptr, &codec, factory);
        RunList fileTree;
        int fileStatus = 0;
        {
            CFile file(CString::FromUtf8(path.string()), CFile::modeRead | CFile::typeBinary);
            ZVFileWrapper reader;
            reader.Attach(&file);
            fileStatus = fromFile.ParseSource(&reader, &fileTree, 1, 0, false);
        }
        HTMLParserContext fromText(nullptr, nullptr, &codec, factory);
        unsigned flags = 1;
        const std::u16string fileName = CString::FromUtf8(c.fileName).GetString();
        fromText.ParseFlagsForDocumentType(flags, fileName.c_str());
        RunList textTree;
        const int textStatus =
            fromText.ParseText(c.text.data(), static_cast<int>(c.text.size()), &textTree, flags, 0, false);
        EXPECT_EQ(fileStatus, textStatus);
        EXPECT_EQ(U8(zvtest::DescribeTree(&fileTree)), U8(zvtest::DescribeTree(&textTree)));
        factory.FreeChildren(&fileTree);
        factory.FreeChildren(&textTree);
    }

    EntityCodec codec;
    HTMLParserContext context(nullptr, nullptr, &codec, factory);
    RunList target;
    ZVFileWrapper unattached;
    EXPECT_EQ(context.ParseSource(&unattached, &target, 1, 0, false), HTMLParserContext::kNoSource);
    EXPECT_EQ(context.ParseSource(nullptr, &target, 1, 0, false), HTMLParserContext::kNoSource);
    EXPECT_EQ(::Run::GetFirstChild(&target), nullptr);
}
