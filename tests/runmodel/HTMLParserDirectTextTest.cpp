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

TEST(HTMLParserDirectText, StretchesBuildTheSameTreeAsSingleUnits)
{
    struct Case
    {
        const char* name;
        const char16_t* html;
    };
    const Case cases[] = {
        {"quoted values with slashes and the other quote",
         u"<a href=\"http://x.com/a/b?c=d&amp;e=f#top\" title='it\"s' class=\"a b\">t</a>"},
        {"unquoted values ending at space, > and />", u"<a x=a/b/c/ y=d>e</a><img src=p.png/><br c=d/>"},
        {"line ends and tabs inside values", u"<img alt=\"one\ntwo\r\nthree\rfour\tfive\" w=1>\n<p>x</p>"},
        {"non-ASCII in values and text",
         u"<div id=\"\u00e9t\u00e9 \u20ac\" title=\u00e9>caf\u00e9 \u00a9 \u2014</div>"},
        {"entities between stretches", u"<p title=\"a&lt;b&gt;c &copy; d\">x &amp; y &nbsp;z&#169;</p>"},
        {"unterminated quote", u"<p class=\"open>text<b x='y'>z</b>\n<i>w</i>"},
        {"values with markup inside", u"<a onclick=\"if(a<b)x()\" t='<b>y</b>'>q</a>"},
        {"server markup in values", u"<input value=\"<%= v %>\" n=<?php echo 1 ?> x=\"#v#\">"},
        {"empty and missing values", u"<option selected value=''>a<option value=>b<td nowrap width=10%>c"},
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.name);
        for (int codePage : {65001, 1252})
        {
            SCOPED_TRACE(codePage);
            EXPECT_EQ(Parse(c.html, codePage, true), Parse(c.html, codePage, false));
        }
    }
}
} // namespace
