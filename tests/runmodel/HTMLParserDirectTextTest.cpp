// Plain text, attribute values and entities read in stretches straight from the context's input
// must build exactly the tree the unit-by-unit reading builds. A subclass of the context never
// offers its input directly, so parsing through it takes the slow path.
#include "ParseWriteSupport.h"

#include <gtest/gtest.h>

namespace
{
class UnitByUnitContext : public HTMLParserContext
{
public:
    using HTMLParserContext::HTMLParserContext;
};

std::u16string Parse(std::u16string_view text, int codePage, bool direct)
{
    EntityCodec codec(codePage);
    RunFactory factory(u"_RunFactory_DirectText", 0x10000);
    RunList root;
    std::unique_ptr<HTMLParserContext> context =
        direct ? std::make_unique<HTMLParserContext>(nullptr, nullptr, &codec, factory)
               : std::make_unique<UnitByUnitContext>(nullptr, nullptr, &codec, factory);
    context->settings.fixInvalidNesting = 0;
    context->settings.throwAwayExtraEndTags = 0;
    context->settings.warnRewrite = 0;
    context->ParseText(text.data(), static_cast<int>(text.size()), &root, 0, 0, false);
    std::u16string tree = zvtest::DescribeTree(&root);
    tree += u"@";
    for (char c : std::to_string(context->GetSourceOffset()))
        tree += static_cast<char16_t>(c);
    factory.FreeChildren(&root);
    return tree;
}

struct Case
{
    const char* name;
    std::u16string html;
};

// Each case must build the same tree read in stretches as read unit by unit, in each code page.
void ExpectSameTreeBothWays(std::initializer_list<Case> cases, std::initializer_list<int> codePages = {65001})
{
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.name);
        for (int codePage : codePages)
        {
            SCOPED_TRACE(codePage);
            EXPECT_EQ(Parse(c.html, codePage, true), Parse(c.html, codePage, false));
        }
    }
}

TEST(HTMLParserDirectText, StretchesBuildTheSameTreeAsSingleUnits)
{
    ExpectSameTreeBothWays(
        {
            {"quoted values with slashes and the other quote",
             u"<a href=\"http://x.com/a/b?c=d&amp;e=f#top\" title='it\"s' class=\"a b\">t</a>"},
            {"unquoted values ending at space, > and />", u"<a x=a/b/c/ y=d>e</a><img src=p.png/><br c=d/>"},
            {"line ends and tabs inside values",
             u"<img alt=\"one\ntwo\r\nthree\rfour\tfive\" w=1>\n<p>x</p>"},
            {"non-ASCII in values and text",
             u"<div id=\"\u00e9t\u00e9 \u20ac\" title=\u00e9>caf\u00e9 \u00a9 \u2014</div>"},
            {"entities between stretches", u"<p title=\"a&lt;b&gt;c &copy; d\">x &amp; y &nbsp;z&#169;</p>"},
            {"unterminated quote", u"<p class=\"open>text<b x='y'>z</b>\n<i>w</i>"},
            {"values with markup inside", u"<a onclick=\"if(a<b)x()\" t='<b>y</b>'>q</a>"},
            {"server markup in values", u"<input value=\"<%= v %>\" n=<?php echo 1 ?> x=\"#v#\">"},
            {"empty and missing values",
             u"<option selected value=''>a<option value=>b<td nowrap width=10%>c"},
        },
        {65001, 1252});
}

TEST(HTMLParserDirectText, LongTextAcrossTheWriteOutMarkBuildsTheSameTree)
{
    // Long stretches, and stretches that meet or cross the point where the context writes its text
    // buffer out (2047 units), must build the tree units taken one by one build.
    const std::u16string a2040(2040, u'a'), b3000(3000, u'b'), c100(100, u'c'), d6(6, u'd');
    ExpectSameTreeBothWays({
        {"one stretch past the mark", u"<p>" + b3000 + u"</p>"},
        {"stretches meeting at the mark",
         u"<p>" + a2040 + u"&amp;" + d6 + u"<b>" + a2040 + u" < " + d6 + u"</b>"},
        {"literal lt then a stretch across the mark", u"<p>" + a2040 + u" < " + c100 + u"</p>"},
        {"line ends between stretches", u"<p>" + a2040 + u"\r\n" + c100 + u"\n" + b3000},
        {"XML has no mark", u"<?xml version=\"1.0\"?><r>" + b3000 + u" < " + a2040 + u"</r>"},
    });
}
} // namespace

// Names, script and style bodies and the units between events are read from the same input in
// place; line ends, U+FFFF and units that may start something else must still take the careful path.
TEST(HTMLParserDirectText, NamesAndRawTextReadInPlaceBuildTheSameTree)
{
    std::u16string longScript = u"<script>";
    for (int i = 0; i < 300; ++i)
        longScript += u"var a = b < c && d > e; // line\n";
    longScript += u"</script><p>after</p>";
    ExpectSameTreeBothWays(
        {
            {"script with line ends, < and an end tag of another element",
             u"<script>\nif (a < b)\r\n  document.write('</p>');\r x = '<b>';\n</script><p>t</p>"},
            {"script longer than the text buffer", longScript},
            {"style and title bodies",
             u"<style>\np > a { color: red }\r\n</style><title>a &amp; b\n<i></title>x"},
            {"textarea with entities and non-ASCII", u"<textarea>a &lt; b \u00e9 &copy;\n\u20ac</textarea>"},
            {"U+FFFF in names, scripts and text",
             u"<di\uFFFFv>a</div><script>x\uFFFFy</script><p cl\uFFFFass=1>z</p><a\uFFFF>"},
            {"names split by line ends and odd units",
             u"<p\nclass=a\r\nid=b>x</p\n><img\tsrc=c\x01alt=d><a data-x.y:z_w=1 \u00e9t\u00e9=2>e</a>"},
            {"server markup and expressions in names", u"<a b<%= x %>c=1 d#v#e=2 <?php echo 3 ?>=4>q</a>"},
            {"dollar and at names", u"<$name$ x=1>a</$name$><@tag@>b</@tag@>"},
            {"unclosed names at the end", u"<p>text</p><abc"},
            {"an XML declaration changing how the input is read",
             u"<?xml version=\"1.0\"?>\r\n<p a='b'>x &amp; y\r</p><![CDATA[z<]]>w\uFFFFv<q>"},
            {"values left open, with and without references",
             u"<a t=\"a &amp; b\n<i>c</i><a u=\"x y<lx:beginlock>z<a v=\"w &lt;<q>\"q\"><a x='open"},
            {"unclosed script at the end", u"<p>x</p><script>if (a < b) {\n"},
            {"comments with line ends, dashes and U+FFFF",
             u"<!-- a\r\nb - c -- d -->x<!-- e --->y<!--\rz\uFFFF-->w<!-- open -- \n"},
            {"conditional comments, CDATA and words matched across line ends",
             u"<!--[if IE]><p>x</p><![endif]--><!--[IF\nlt IE "
             u"9]>y<![endif]--><![CDATA[a]]>b<![CDAT\rA[c]]><!-- "
             u"d -\n--><a u=\"x <LX:BeginLock>z<b>"},
            {"comment elements among comments",
             u"<!-- item 1 --><!-- #BeginEditable \"e\" -->x<!-- #EndEditable --><!-- TemplateBeginEditable "
             u"name=\"t\" -->y<!-- #TemplateEndEditable --><!---->"},
        },
        {65001, 1252});
}

// Attributes, references and comments taken whole in the window, and the forms just beside them
// that are read unit by unit.
TEST(HTMLParserDirectText, TokensTakenWholeBuildTheSameTree)
{
    ExpectSameTreeBothWays(
        {
            {"attributes in one pass and their near misses",
             u"<p  a=\"x\" b='y' c=z d=\"\" e=f>t</p><p a=\"x\"b='y'c=z/><p a = \"x\" b=\tc d=e/f g=h\n"
             u"i=&amp; j=\"k&amp;l\" m=n>u</p><p a=\"open><q b='y'>v"},
            {"attributes ending the tag and the input", u"<p a=b/><p a=\"b\"/><p a=b><p a=\"b"},
            {"references closed, unclosed, partial and long",
             u"<p t=\"&amp;&ampx;&#65;&#x41;&#65x;&#;&#xZ;\">&amp;&amp &ampx;&#8220;&#65&#x1F600;&#0;"
             u"&CounterClockwiseContourIntegral;&aaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaa;&unknown;&</p>"},
            {"references in quoted values",
             u"<a h=\"x?a=1&amp;b=2&copy;&#65;\" t='&lt;q&gt;' u=\"&amp\" v=\"&ampx;\" w=\"&amp;\"x=y>q</a>"
             u"<lx:beginlock orig=\"a&amp;b\" ORIG='&lt;'>r<p orig=\"&amp;\">s</p>"},
            {"comments plain and near plain",
             u"<!---->a<!--->b<!-- c-d -->e<!-- f --->g<!--[if IE]>h<![endif]-->i<!-- j\n-->k<!-- l --"},
        },
        {65001, 1252});
}

// Attributes read in one pass beside ones read in steps into the same buffers, and values that
// decode to a NUL.
TEST(HTMLParserDirectText, AttributesReadInOnePassAndInStepsMix)
{
    ExpectSameTreeBothWays({
        {"long values read in one pass, shorter ones in steps",
         u"<p title=\"abcdefghij\" alt = \"z\" id= q lang =r>t</p><img    src=\"abcdef\" alt\n=\"\">"},
        {"a value decoding to a NUL", u"<p title=\"a&#0;bcdef\" alt=\"c&#0;\" id=d>t</p>"},
        {"a repeated attribute keeps the tag as written",
         u"<p title=\"abcdefgh\" title=\"x\" alt = \"yz\" alt=w>t</p>"},
    });
}

// Script and raw text are scanned several units at a time: each unit that ends a stretch must be
// found at every place in and across those blocks.
TEST(HTMLParserDirectText, RawStretchesEndAtEveryOffset)
{
    const std::u16string stops[] = {
        u"<", u"\r", u"\n", u"\r\n", u"\t", std::u16string(1, u'\0'), std::u16string(1, u'\uffff'), u"</x>"};
    for (const std::u16string& stop : stops)
        for (std::size_t at = 0; at < 20; ++at)
        {
            SCOPED_TRACE(static_cast<int>(at));
            const std::u16string before(at, u'a'), after = u"b\u00e9\u3042=;" + std::u16string(9, u'c');
            for (const char16_t* tag : {u"script", u"textarea", u"xmp"})
            {
                const std::u16string html = u"<" + std::u16string(tag) + u">" + before + stop + after +
                                            u"</" + std::u16string(tag) + u">" + before + u"<b>x</b>";
                EXPECT_EQ(Parse(html, 65001, true), Parse(html, 65001, false));
            }
        }
}

// The keywords of the program's comment elements match in any case, "#" included where allowed.
TEST(HTMLParserDirectText, CommentKeywordsMakeTheirElements)
{
    struct Case
    {
        const char* name;
        const char16_t* html;
        const char16_t* tagId; // as the tree description writes it
    };
    const Case cases[] = {
        {"editable region", u"<!-- #BeginEditable \"e\" -->x<!-- #EndEditable -->", u" 157"},
        {"editable region in lower case", u"<!-- #beginEDITABLE \"e\" -->x<!-- #endeditable -->", u" 157"},
        {"template region", u"<!-- TemplateBeginEditable name=\"t\" -->y<!-- TemplateEndEditable -->",
         u" 168"},
        {"template region with #",
         u"<!-- #TemplateBeginEditable name=\"t\" -->y<!-- #TemplateEndEditable -->", u" 168"},
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.name);
        const std::u16string tree = Parse(c.html, 65001, true);
        const std::u16string id = c.tagId;
        EXPECT_TRUE(tree.find(id + u" ") != std::u16string::npos ||
                    tree.find(id + u")") != std::u16string::npos);
    }
    // A comment with no keyword of the program stays a directive.
    EXPECT_EQ(Parse(u"<!-- TemplateBeginEditables -->", 65001, true).find(u" 168"), std::u16string::npos);
}
