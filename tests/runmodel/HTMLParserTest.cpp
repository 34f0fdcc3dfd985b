#include "runmodel/HTMLParser.h"
#include "RecordingContext.h"
#include "TokenEchoContext.h"
#include "runmodel/IEConditional.h"
#include "runmodel/ThirdPartyDirectiveList.h"

#include <gtest/gtest.h>

#include <fstream>
#include <iterator>
#include <map>
#include <set>
#include <string>
#include <vector>

namespace
{
struct Result
{
    std::string trace;
    int code;
};

Result Tokenize(const char* input, unsigned options = 0, void (*setup)(RecordingContext&) = nullptr)
{
    RecordingContext context(Widen(input));
    if (setup)
        setup(context);
    HTMLParser parser(&context, options);
    int code = parser.Parse();
    return {context.trace, code};
}

struct Case
{
    const char* name;
    const char* input;
    const char* trace;
    int result;
    unsigned options;
    void (*setup)(RecordingContext&);
};

void CheckCases(const Case* cases, std::size_t count)
{
    for (std::size_t i = 0; i < count; ++i)
    {
        const Case& c = cases[i];
        SCOPED_TRACE(c.name);
        Result r = Tokenize(c.input, c.options, c.setup);
        EXPECT_EQ(r.trace, c.trace);
        EXPECT_EQ(r.code, c.result);
    }
}

void LtHasEntity(RecordingContext& c)
{
    c.entityChars.insert(u'<');
}
void CDataOn(RecordingContext& c)
{
    c.cdata = 1;
}
void AcceptPI(RecordingContext& c)
{
    c.acceptUnclosedPI = 1;
}
void RefuseEarlyEnd(RecordingContext& c)
{
    c.earlyEndAnswer = 0;
}
void ServerExpressions(RecordingContext& c)
{
    c.serverExpressions = 1;
}
void Locked(RecordingContext& c)
{
    c.lockedRegion = 1;
}

TEST(HTMLParserTest, TagsAndText)
{
    const Case cases[] = {
        {"start tag alone", "<p>", "F | <p | > | F | EOF", 0},
        {"text and tags", "a<b>c</b>d", "c:a | F | <b | > | c:c | F | </b | end() | c:d | F | EOF", 0},
        {"lt and space is text", "a < b", "c:a < b | F | EOF", 0},
        {"lt and space with entity", "< b", "e:</< | c: b | F | EOF", 0, 0, LtHasEntity},
        {"end tag without name", "</>", "e:</< | c:/> | F | EOF", 0},
        {"lt at end of input", "a<", "c:a | inv: | F | EOF", 0},
        {"name cut by input end", "<p", "inv:p | F | EOF", 0},
        {"name with bad char", "<p\"x>y", "inv:p\"x> | c:y | F | EOF", 0},
        {"at-sign name", "<@x@ a=1>", "F | <@x@ | @a=1{ a=} | > | F | EOF", 0},
        {"dollar name", "<$ab$>", "F | <$ab$ | > | F | EOF", 0},
        {"end tag trailer", "</p  x>", "F | </p | end(  x) | F | EOF", 0},
        {"end tag cut short", "</p<b>", "F | </p | end() | F | <b | > | F | EOF", 0},
        {"end tag bad char", "</p\"x>", "inv:/p\"x> | F | EOF", 0},
        {"end tag at input end", "</p", "e:</< | c:/p | F | EOF", 0},
        {"end tag trailer cut by input end", "</p x", "inv:/p x | F | EOF", 0},
    };
    CheckCases(cases, std::size(cases));
}

TEST(HTMLParserTest, NameCharactersAtTheAsciiEdges)
{
    // Which units start and continue tag names, ASCII and beyond it.
    const Case cases[] = {
        {"every ASCII name part", "<a-b.c:d_e9Z>", "F | <a-b.c:d_e9Z | > | F | EOF", 0},
        {"end tag with every part", "</a-b.c:d_e9Z>", "F | </a-b.c:d_e9Z | end() | F | EOF", 0},
        {"underscore and colon start", "<_x><:y>", "F | <_x | > | F | <:y | > | F | EOF", 0},
        {"digit does not start", "<9x>", "c:<9x> | F | EOF", 0},
        {"dash does not start", "<-x>", "c:<-x> | F | EOF", 0},
        {"DEL ends a name", "<a\x7f>", "inv:a\x7f> | F | EOF", 0},
        {"non-ASCII starts and continues", "<\xc3\xa9x\xc3\xa9>",
         "F | <\\u65475\\u65449x\\u65475\\u65449 | > | F | EOF", 0},
    };
    CheckCases(cases, std::size(cases));
}

TEST(HTMLParserTest, Attributes)
{
    const Case cases[] = {
        {"quoted and bare", "<a href=\"x\" b c='d'>",
         "F | <a | @href=x{ href=\"} | @=b{ b} | @c=d{ c='} | > | F | EOF", 0},
        {"unquoted", "<a x=1 y = 2>", "F | <a | @x=1{ x=} | @y=2{ y = } | > | F | EOF", 0},
        {"self closing", "<br/>", "F | <br | >/ | F | EOF", 0},
        {"self closing after value", "<img src=a/>", "F | <img | @src=a{ src=} | >/ | F | EOF", 0},
        {"trailing space kept", "<p  >", "F | <p | >   | F | EOF", 0},
        {"bare before close keeps space", "<p x >", "F | <p | @=x{ x} | >  | F | EOF", 0},
        {"empty value", "<p x=>", "F | <p | empty( x=>) | @x={ x=} | > | F | EOF", 0},
        {"entity in value", "<a t=\"a&amp;b\">", "F | <a | @t=a&b{ t=\"}[a&amp;b] | > | F | EOF", 0},
        {"unknown entity in value", "<a t=\"&zz;\">", "F | <a | @t=&zz;{ t=\"} | > | F | EOF", 0},
        {"lt aborts tag", "<a b<c>", "F | <a | @=b{ b} | abort(,0) | F | <c | > | F | EOF", 0},
        {"stray characters", "<a \"x\">", "F | <a | @=x{ \"x} | >\" | F | EOF", 0},
        {"unclosed quote, continue", "<a b=\"x>y", "F | <a | early(b) | @b=x{ b=\"} | > | c:y | F | EOF", 0},
        {"unclosed quote, refused", "<a b=\"x>y",
         "F | <a | early(b) | @b=x>{ b=\"} | abort(,1) | c:y | F | EOF", 0, 0, RefuseEarlyEnd},
        {"unclosed quote before next attribute", "<a b=\"x c='y'>",
         "F | <a | early(b) | @b=x{ b=\"} | @c=y{ c='} | > | F | EOF", 0},
        {"input ends in value", "<a b=\"xy", "F | <a | @b=xy{ b=\"} | abort(,1) | F | EOF", 0},
        {"input ends after name", "<a b", "F | <a | @b={ b} | abort(,0) | F | EOF", 0},
    };
    CheckCases(cases, std::size(cases));
}

TEST(HTMLParserTest, DirectivesCommentsAndCData)
{
    SetConditionalCommentMode(0);
    const Case cases[] = {
        {"empty comment", "<!---->", "F | d0:---- | F | EOF", 0},
        {"three dashes do not close", "<!--->x", "F | d0:--->x! | EOF", -1},
        {"comments", "<!-- a -- -- b -->", "F | d0:-- a -- -- b -- | F | EOF", 0},
        {"text between comments", "<!-- a -- b -->", "inv:!-- a -- b --> | F | EOF", 0},
        {"text after comment close", "<!-- a --x>", "inv:!-- a --x> | F | EOF", 0},
        {"doctype", "<!DOCTYPE html \"a>b\">", "F | d0:DOCTYPE html \"a>b\" | F | EOF", 0},
        {"bang close", "<!>", "F | d0:(null) | F | EOF", 0},
        {"bang junk", "<!%x>", "inv:!%x> | F | EOF", 0},
        {"xml declaration", "<?xml v=\"1\"?>", "F | d2:xml v=\"1\" | F | EOF", 0},
        {"pi refused", "<?php x", "pi?(php x) | inv:?php x | F | EOF", 0},
        {"pi accepted", "<?php x", "pi?(php x) | F | EOF", 0, 0, AcceptPI},
        {"cdata", "<![CDATA[x]]>", "F | cdata | c:x | F | /cdata | F | EOF", 0, 0, CDataOn},
        {"cdata refused reads as declaration", "<![CDATA[x]]>", "F | cdata | F | d0:[CDATA[x]] | F | EOF", 0},
        {"bracket text", "a]]>b]", "c:a | F | /cdata | c:]]>b] | F | EOF", 0},
        {"conditional revealed is a comment in downlevel", "<!--[if IE]>x<![endif]-->",
         "F | d0:--[if IE]>x<![endif]-- | F | EOF", 0},
        {"lock-aware comment ends before lock tag", "<!-- a <lx:beginlock>",
         "F | d0:-- a  | F | <lx:beginlock | > | F | EOF", 0, HTMLParser::LockAwareDeclarations},
        {"lock-aware triple dash", "<!--- a --- b --->", "F | d0:--- a --- b --- | F | EOF", 0,
         HTMLParser::LockAwareDeclarations},
    };
    CheckCases(cases, std::size(cases));
}

TEST(HTMLParserTest, XmlDeclarationsAndInstructions)
{
    auto xml = [](RecordingContext& c) { c.xmlSyntax = 1; };
    auto xmlAcceptingPI = [](RecordingContext& c) {
        c.xmlSyntax = 1;
        c.acceptUnclosedPI = 1;
    };
    const char* subset = "<!DOCTYPE r [<!-- a -- ] > --><?pi ]>?><!ENTITY e \"x -- ']>'\">]><r/>";
    const char* subsetTrace =
        "F | d0:DOCTYPE r [<!-- a -- ] > --><?pi ]>?><!ENTITY e \"x -- ']>'\">] | F | <r | >/ | F | EOF";
    const Case cases[] = {
        {"'>' in an instruction's data", "<?pi a>b?>", "F | d2:pi a>b | F | EOF", 0, 0, xml},
        {"'<' in an instruction's data", "x<?pi a<b?>y", "c:x | F | d2:pi a<b | c:y | F | EOF", 0, 0, xml},
        {"quotes do not hide the end", "<?pi '?>'", "F | d2:pi ' | c:' | F | EOF", 0, 0, xml},
        {"question marks before the end", "<?pi ?\?>", "F | d2:pi ? | F | EOF", 0, 0, xml},
        {"unclosed instruction kept whole", "<?pi a>b", "pi?(pi a>b) | F | d2:pi a>b! | EOF", -1, 0,
         xmlAcceptingPI},
        {"unclosed instruction refused", "<?pi a>b", "pi?(pi a>b) | inv:?pi a> | c:b | F | EOF", 0, 0, xml},
        {"internal subset", subset, subsetTrace, 0, 0, xml},
        {"internal subset, lock-aware", subset, subsetTrace, 0, HTMLParser::LockAwareDeclarations, xml},
        {"'>' in a system literal", "<!DOCTYPE r SYSTEM \"a>b\"><r/>",
         "F | d0:DOCTYPE r SYSTEM \"a>b\" | F | <r | >/ | F | EOF", 0, 0, xml},
        {"subset cut by the end of input", "<!DOCTYPE r [<!-- x", "F | d0:DOCTYPE r [<!-- x! | EOF", -1, 0,
         xml},
        {"comments keep their reading", "<!-- a -- -- b -->", "F | d0:-- a -- -- b -- | F | EOF", 0, 0, xml},
        // The same markup in HTML reads as before.
        {"html: instruction ends at '>'", "<?pi a>b?>", "pi?(pi a) | inv:?pi a> | c:b?> | F | EOF", 0},
        {"html: declaration comment", "<!DOCTYPE r -- a -->", "F | d0:DOCTYPE r -- a -- | F | EOF", 0},
    };
    CheckCases(cases, std::size(cases));
}

TEST(HTMLParserTest, ConditionalCommentModes)
{
    const char* hidden = "<!--[if IE 6]>x<![endif]-->";
    struct ModeCase
    {
        int mode;
        const char* trace;
    } cases[] = {
        {0, "F | d0:--[if IE 6]>x<![endif]-- | F | EOF"},
        {1, "F | d0:--[if IE 6] | c:x | inv:![endif]--> | F | EOF"},
        {2, "F | d0:--[if IE 6]>x<![endif]-- | F | EOF"},
        {3, "F | d0:--[if IE 6] | c:x | inv:![endif]--> | F | EOF"},
    };
    for (const ModeCase& c : cases)
    {
        SCOPED_TRACE(c.mode);
        SetConditionalCommentMode(c.mode);
        EXPECT_EQ(Tokenize(hidden).trace, c.trace);
    }
    SetConditionalCommentMode(2);
    EXPECT_EQ(Tokenize("<![if !IE]>y<![endif]>").trace, "F | d0:[if !IE]>y<![endif] | F | EOF");
    SetConditionalCommentMode(0);
    EXPECT_EQ(Tokenize("<![if !IE]>y<![endif]>").trace, "inv:![if !IE]> | c:y | inv:![endif]> | F | EOF");

    struct Condition
    {
        const char16_t* text;
        bool valid;
        int major, minor;
        bool ie6;
    } conditions[] = {
        {u"[if IE]", true, -1, -1, true},       {u"--[if !IE]", true, -1, -1, false},
        {u"[if lt IE 7]", true, 7, -1, true},   {u"[if gte IE 7]", true, 7, -1, false},
        {u"[if IE 5.5]", true, 5, 5000, false}, {u"[if !!IE 6]", true, 6, -1, true},
        {u"[ifIE]", false, -1, -1, false},      {u"[if IE 6a]", false, -1, -1, false},
        {u"[if ]", false, -1, -1, false},       {u"  [if IE 6]  ", true, 6, -1, true},
    };
    for (const Condition& c : conditions)
    {
        SCOPED_TRACE(Narrow(c.text));
        IEConditional condition(c.text);
        EXPECT_EQ(condition.IsValid(), c.valid);
        if (!c.valid)
            continue;
        EXPECT_EQ(condition.Major(), c.major);
        EXPECT_EQ(condition.Minor(), c.minor);
        EXPECT_EQ(condition.Evaluate(u"IE", 6, -1), c.ie6);
    }
    EXPECT_TRUE(IEConditional(u"[if IE 5.5]").Evaluate(u"ie", 5, 5000));
    EXPECT_FALSE(IEConditional(u"[if gt IE 6]").Evaluate(u"IE", -1, -1));
    EXPECT_TRUE(IEConditional(u"[if IE 6]").Evaluate(u"IE", -1, -1));
}

TEST(HTMLParserTest, ReferencesAndContentModes)
{
    const Case cases[] = {
        {"decimal", "&#65;", "e:A/&#65; | F | EOF", 0},
        {"hex lower x", "&#x41;b", "e:A/&#x41; | c:b | F | EOF", 0},
        {"hex upper X stays text", "&#X41;", "c:&#X41; | F | EOF", 0},
        {"named without semicolon", "&amp b", "e:&/&amp | c: b | F | EOF", 0},
        {"unknown name", "&zz;", "c:&zz; | F | EOF", 0},
        {"zero", "&#0;", "c:&#0; | F | EOF", 0},
        {"digits then letters", "&#65x", "e:A/&#65 | c:x | F | EOF", 0},
        {"beyond basic plane", "&#128512;", "e:\\u55357\\u56832/&#128512; | F | EOF", 0},
        {"script content", "<script>a<b</c>&amp;</script>x",
         "F | <script | > | c:a<b | e:</< | c:/c>&amp; | F | </script | end() | c:x | F | EOF", 0},
        {"script lt at end", "<script>a<", "F | <script | > | c:a< | F | EOF", 0},
        {"raw text closes at any end tag", "<xmp>a<b</i>", "F | <xmp | > | c:a<b | F | </i | end() | F | EOF",
         0},
        {"entity text", "<textarea>&lt;x</textarea>",
         "F | <textarea | > | e:</&lt; | c:x | F | </textarea | end() | F | EOF", 0},
    };
    CheckCases(cases, std::size(cases));
}

TEST(HTMLParserTest, StopsWhenAnEventSaysSo)
{
    Result r = Tokenize("ab<p>", 0, [](RecordingContext& c) { c.stopAtChar = u'b'; });
    EXPECT_EQ(r.trace, "c:a | EOF");
    EXPECT_EQ(r.code, HTMLParser::Stopped);
}

TEST(HTMLParserTest, ServerMarkup)
{
    ThirdPartyDirectiveList list;
    ThirdPartyDirective asp;
    asp.kind = 7;
    asp.insideTags = true;
    asp.endDelimiter = u"%>";
    asp.quotes = {{u"\"", u"\""}, {u"//", u""}};
    ASSERT_TRUE(list.Add(u"<%", asp));
    ThirdPartyDirective php;
    php.kind = 8;
    php.endDelimiter = u"?>";
    php.allowUnclosed = true;
    ASSERT_TRUE(list.Add(u"<?php", php));
    ThirdPartyDirectiveList::SetCurrent(&list);

    const Case cases[] = {
        {"directive in text", "a<%= x %>b", "c:a | F | d7:<%= x %> | c:b | F | EOF", 0},
        {"string hides end", "<% \"%>\" %>", "F | d7:<% \"%>\" %> | F | EOF", 0},
        {"unclosed string ends at first end seen", "<% \"a %> b", "F | d7:<% \"a %> | c: b | F | EOF", 0},
        {"line comment holds end", "<% // x %>\n%>", "F | d7:<% // x %> | c:\n%> | F | EOF", 0},
        {"in attribute value", "<a h=\"<%= \"q\" %>\">", "F | <a | @h=<%= \"q\" %>{ h=\"} | > | F | EOF", 0},
        {"unclosed allowed", "<?php x", "F | d8:<?php x! | F | EOF", 0},
        {"unclosed refused", "<% x", "c:<% x | F | EOF", 0},
        {"not inside tags", "<a b=\"<?php x ?>\">", "F | <a | @b=<?php x ?>{ b=\"} | > | F | EOF", 0},
        {"switched off", "<%x%>", "c:<%x%> | F | EOF", 0, HTMLParser::NoServerMarkup},
    };
    CheckCases(cases, std::size(cases));
    ThirdPartyDirectiveList::SetCurrent(nullptr);
}

TEST(HTMLParserTest, ServerExpressionsAndLocks)
{
    const Case cases[] = {
        {"expression in text", "a#f(\"#\")#b", "c:a | F | c:#f(\"#\")# | F | c:b | F | EOF", 0, 0,
         ServerExpressions},
        {"unbalanced quote waits", "#f(\"a)#\")#", "F | c:#f(\"a)#\")# | F | F | EOF", 0, 0,
         ServerExpressions},
        {"no expression", "#a<b>", "c:#a | F | <b | > | F | EOF", 0, 0, ServerExpressions},
        {"off outside server tags", "#a#", "c:#a# | F | EOF", 0},
        {"lock end closes script", "<script>x<lx:endlock>",
         "F | <script | > | c:x | F | </script | end() | F | <lx:endlock | > | F | EOF", 0, 0, Locked},
        {"lock end ignored when end tag follows", "<script>x<lx:endlock></script>",
         "F | <script | > | c:x<lx:endlock> | F | </script | end() | F | EOF", 0, 0, Locked},
        {"lock start ends quoted value", "<a b=\"x<lx:beginlock>",
         "F | <a | early(b) | @b=x{ b=\"} | abort(,0) | F | <lx:beginlock | > | F | EOF", 0},
    };
    CheckCases(cases, std::size(cases));
}

TEST(HTMLParserTest, OverlongServerExpressionIsText)
{
    // Expressions are bounded so that text full of "#(" stays linear to read.
    std::string body(3000, 'a');
    std::string input = "#" + body + "#";
    EXPECT_EQ(Tokenize(input.c_str(), 0, ServerExpressions).trace, "c:" + input + " | F | EOF");
    std::string shortOne = "#" + std::string(100, 'a') + "#";
    EXPECT_EQ(Tokenize(shortOne.c_str(), 0, ServerExpressions).trace, "F | c:" + shortOne + " | F | F | EOF");
}

TEST(HTMLParserTest, ExtractTagNameAndDecodeEntities)
{
    EXPECT_EQ(HTMLParser::ExtractTagName(u"<p class=x>", 0), u"p");
    EXPECT_EQ(HTMLParser::ExtractTagName(u"</Td>", 0), u"Td");
    EXPECT_EQ(HTMLParser::ExtractTagName(u"<a/b\\c d>", 1), u"a/b\\c");
    EXPECT_EQ(HTMLParser::ExtractTagName(u"<a/b>", 0), u"a");
    EXPECT_EQ(HTMLParser::ExtractTagName(nullptr, 0), u"");

    RecordingContext context(u"");
    HTMLParser parser(&context, 0);
    std::u16string out;
    parser.DecodeEntities(u"a&amp;b&lt&#66;&zz;&#x43x&", out);
    EXPECT_EQ(out, u"a&b<B&zz;Cx&");

    HTMLParser::StringCharGetter none(nullptr);
    EXPECT_EQ(none.GetChar(), 0);
    HTMLParser::StringCharGetter ab(u"a");
    EXPECT_EQ(ab.GetChar(), u'a');
    EXPECT_EQ(ab.GetChar(), 0);
    EXPECT_EQ(ab.GetChar(), 0);
}

TEST(HTMLParserTest, ReaderChangesAndContextDestruction)
{
    struct Counting : RecordingContext
    {
        using RecordingContext::RecordingContext;
    };
    Counting context(u"ab");
    int notifications = 0;
    context.SetReaderChangedCallback([](IHTMLParserContext*, void* n) { ++*static_cast<int*>(n); },
                                     &notifications);
    context.SetCurrentHandler(context.readChar, context.readObject);
    EXPECT_EQ(notifications, 0);
    context.SetCurrentHandler(nullptr, nullptr);
    EXPECT_EQ(notifications, 1);
    context.ClearReaderChangedCallback();

    // A tokenizer still attached when its context goes stops reading and does not touch it again.
    auto* owned = new RecordingContext(u"x");
    HTMLParser parser(owned, 0);
    delete owned;
    EXPECT_EQ(parser.Parse(), HTMLParser::Stopped);
}

TEST(HTMLParserTest, BaseContextAnswers)
{
    struct Xml : RecordingContext
    {
        Xml() : RecordingContext(u"") { xmlSyntax = 1; }
        BOOL BeginCData() override { return IHTMLParserContext::BeginCData(); }
    } xml;
    EXPECT_FALSE(xml.AllowsConditionalComments());
    EXPECT_TRUE(xml.BeginCData());
    EXPECT_TRUE(xml.AddProcessingInstruction(u"x"));
    RecordingContext html(u"");
    EXPECT_TRUE(html.AllowsConditionalComments());
    char16_t ch = 1;
    const char16_t* extra = u"x";
    EXPECT_FALSE(html.IHTMLParserContext::LookupEntity(u"amp", &ch, &extra));
    EXPECT_EQ(ch, 0);
    EXPECT_EQ(extra, nullptr);
}
} // namespace

namespace
{
TEST(HTMLParserTest, EveryCharacterComesBack)
{
    const char* inputs[] = {
        "<html><head><title>T</title></head><body class=\"x\" id='y' hidden>text &amp; more</body></html>",
        "<p>a<br/><img src=a.gif alt = \"b\" /></p>",
        "<!DOCTYPE html><!-- comment --><?xml version=\"1.0\"?>",
        "<script>if (a < b && c > d) { x = '</div>'; }</script>after",
        "a < b > c & d &#65; &#x41; &zz; &",
        "<a b=\"c\"d=e f>",
        "<p  >",
        "< p>",
        "<>",
        "</>",
        "</ p>",
        "<!>",
        "<!x",
        "<!--",
        "<!-- a --x>",
        "<?",
        "<?x",
        "<a",
        "<a b",
        "<a b=",
        "<a b=\"",
        "<a b='c",
        "<a b=\"c\" ",
        "</a",
        "</a b",
        "<a<b>",
        "<@x@>",
        "<a/b>",
        "<a //>",
        "</p<b>",
        "x]]>y",
        "<![CDATA[x]]>",
        "<!--[if IE]>x<![endif]-->",
        "<a b=\"<c>\">",
        "<a b=c/>",
        "<a \"x\" 'y'>",
        "<a =b>",
        "<p\"x>y",
        "<a b=\"x c='y'>",
    };
    for (const char* input : inputs)
    {
        SCOPED_TRACE(input);
        std::u16string in = Widen(input);
        EXPECT_EQ(Narrow(EchoTokens(in)), input);
    }
}

TEST(HTMLParserTest, AnyInputEndsAndKeepsItsCharacters)
{
    // Deterministic pseudo-random documents built from markup fragments and odd code units.
    const std::u16string pieces[] = {
        u"<",   u">",      u"</",   u"<!--",   u"-->",    u"\"",     u"'",  u"=",  u"&",  u"&amp;",
        u"#",   u"a",      u" ",    u"<p",     u"<a b",   u"/>",     u"<?", u"?>", u"<!", u"[",
        u"]]>", u"script", u"\r\n", u"\xD800", u"\xDFFF", u"\x00e9", u"\t", u"%>", u"<%", u"<![CDATA["};
    // What XML reads by rules of its own: internal subsets and instructions.
    const std::u16string xmlPieces[] = {u"<!DOCTYPE r [", u"]", u"<?pi", u" --", u"'>'", u"?"};
    std::vector<std::u16string> all(std::begin(pieces), std::end(pieces));
    all.insert(all.end(), std::begin(xmlPieces), std::end(xmlPieces));
    std::uint32_t seed = 12345;
    auto next = [&seed]() {
        seed = seed * 1103515245 + 12345;
        return (seed >> 16) & 0x7FFF;
    };
    // Also with server markup recognised, since its bodies are read with look-ahead of their own.
    ThirdPartyDirectiveList list;
    ThirdPartyDirective asp;
    asp.kind = 7;
    asp.insideTags = true;
    asp.endDelimiter = u"%>";
    asp.quotes = {{u"\"", u"\""}, {u"'", u"'"}, {u"//", u""}};
    list.Add(u"<%", asp);
    // And read as XML, where declarations and instructions follow other rules.
    for (int round = 0; round < 6000; ++round)
    {
        ThirdPartyDirectiveList::SetCurrent(round % 2 ? &list : nullptr);
        const bool xml = round % 3 == 2;
        const unsigned options = round % 4 == 3 ? unsigned{HTMLParser::LockAwareDeclarations} : 0u;
        std::u16string input;
        int n = static_cast<int>(next() % 60);
        for (int i = 0; i < n; ++i)
            input += all[next() % all.size()];
        int code = 0;
        std::u16string out = EchoTokens(input, &code, xml, options);
        EXPECT_TRUE(code == 0 || code == -1) << round;
        EXPECT_EQ(Narrow(out), Narrow(input)) << round;
    }
    ThirdPartyDirectiveList::SetCurrent(nullptr);
}

TEST(HTMLParserTest, FixturePagesComeBackUnitForUnit)
{
    const char* pages[] = {"table-layout.html", "modern-crlf.html", "server-markup.php", "broken.html"};
    ThirdPartyDirectiveList list;
    ThirdPartyDirective php;
    php.kind = 8;
    php.endDelimiter = u"?>";
    php.allowUnclosed = true;
    php.quotes = {{u"\"", u"\""}, {u"'", u"'"}, {u"//", u""}};
    list.Add(u"<?php", php);
    list.Add(u"<?=", php);
    ThirdPartyDirective asp;
    asp.kind = 7;
    asp.insideTags = true;
    asp.endDelimiter = u"%>";
    asp.quotes = {{u"\"", u"\""}};
    list.Add(u"<%", asp);
    for (const char* page : pages)
    {
        SCOPED_TRACE(page);
        std::ifstream in(std::string(ZV_FIXTURES_DIR) + "/runmodel/pages/" + page, std::ios::binary);
        ASSERT_TRUE(in) << page;
        std::string bytes((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
        std::u16string text; // one unit a byte is enough here
        for (unsigned char b : bytes)
            text.push_back(b);
        for (const ThirdPartyDirectiveList* directives :
             {static_cast<const ThirdPartyDirectiveList*>(nullptr),
              static_cast<const ThirdPartyDirectiveList*>(&list)})
        {
            ThirdPartyDirectiveList::SetCurrent(directives);
            int code = 0;
            EXPECT_TRUE(EchoTokens(text, &code) == text);
            EXPECT_TRUE(code == 0 || code == -1);
        }
    }
    ThirdPartyDirectiveList::SetCurrent(nullptr);
}

TEST(HTMLParserTest, DeepNestingIsFlat)
{
    std::u16string input;
    for (int i = 0; i < 100000; ++i)
        input += u"<div><span a=\"";
    int code = 0;
    std::u16string out = EchoTokens(input, &code);
    EXPECT_EQ(out.size(), input.size());
    input.clear();
    for (int i = 0; i < 100000; ++i)
        input += u"<b>";
    EXPECT_EQ(EchoTokens(input), input);
}
} // namespace
