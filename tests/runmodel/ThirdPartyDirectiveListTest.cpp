#include "runmodel/ThirdPartyDirectiveList.h"

#include "RunTreeBuilder.h"
#include "runmodel/Run.h"

#include <gtest/gtest.h>

namespace
{
ThirdPartyDirective Directive(const char16_t* name, const char16_t* end, const char16_t* model = u"")
{
    ThirdPartyDirective d;
    d.name = name;
    d.tagId = LookupTagId(GetDirectivePseudoTagName(name).c_str(), false);
    d.endDelimiter = end;
    d.serverModel = model;
    d.insideTags = true;
    return d;
}

std::string N(const std::u16string& s)
{
    return zvtest::U8(s);
}

TEST(ThirdPartyDirectiveListTest, LongestStartStringForTheServerModel)
{
    ThirdPartyDirectiveList list;
    ASSERT_TRUE(list.Add(u"<%", Directive(u"ASP", u"%>")));
    ASSERT_TRUE(list.Add(u"<%=", Directive(u"asp-expr", u"%>", u"ASP.NET")));
    ThirdPartyDirective php = Directive(u"php", u"?>", u"PHP");
    ThirdPartyDirectiveList::AddDirectiveBlocks(php, {{u"\"", u"\""}, {u"\"", u"x"}, {u"\u00e9", u"y"}});
    ASSERT_EQ(php.quotes.size(), 1u);
    EXPECT_TRUE(php.quoteFirst[u'"']);
    ASSERT_TRUE(list.Add(u"<?php", php));
    EXPECT_FALSE(list.Add(u"<\u00e9", Directive(u"wide", u">")));
    EXPECT_EQ(list.AspTagId(), LookupTagId(u"{#XDIRECTIVE-ASP}", false));
    EXPECT_EQ(list.FindDirective(list.PhpTagId())->name, u"php");

    struct Case
    {
        const char* name;
        const char16_t* text;
        const char16_t* model;
        std::int64_t end;
        const char16_t* out;
    } cases[] = {
        {"longer opener for its model", u"<%= a %>b", u"ASP.NET", 8, u"<%= a %>"},
        {"shorter opener elsewhere", u"<%= a %>b", u"PHP", 8, u"<%= a %>"},
        {"unclosed runs to the end", u"<% a", u"", 4, u"<% a"},
        {"model-bound directive", u"<?php x ?>", u"ASP.NET", -1, u""},
        {"own model", u"<?php x ?> y", u"PHP", 10, u"<?php x ?>"},
        {"gq tag to the first bracket outside quotes", u"<gqif a=\">\">x", u"", 12, u"<gqif a=\">\">"},
        {"at-sign tag", u"<@x>y", u"", 4, u"<@x>"},
        {"ordinary tag", u"<b>x", u"", -1, u""},
        {"expression", u"#f()#x", u"", 5, u"#f()#"},
        {"nested expression", u"#f(#g(\"a\")#)#", u"", 13, u"#f(#g(\"a\")#)#"},
        {"quote outside parentheses", u"#\"a\"#", u"", -1, u""},
        {"bracket fails an expression", u"#a<b#", u"", -1, u""},
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.name);
        std::u16string out;
        EXPECT_EQ(list.MatchServerMarkupAt(nullptr, c.text, out, 0, -1, c.model), c.end);
        EXPECT_EQ(N(out), N(c.out));
    }
    std::u16string out;
    EXPECT_EQ(list.MatchServerMarkupAt(nullptr, u"<% abc %>", out, 0, 4, u""), 4) << "limited search";
    EXPECT_EQ(N(out), "<% a");
    out.clear();
    EXPECT_TRUE(list.ContainsServerMarkup(nullptr, u"a.php?id=<%= id %>", out, u""));
    EXPECT_EQ(N(out), "<%= id %>");
    out.clear();
    EXPECT_FALSE(list.ContainsServerMarkup(nullptr, u"plain & simple", out, u""));
    EXPECT_FALSE(list.ContainsServerMarkup(nullptr, u"", out, u""));
}

class GQExpressionTest : public zvtest::RunTreeTest
{
};

TEST_F(GQExpressionTest, ExpressionsOnlyInsideGqOutput)
{
    ::Run* outside = Build("DIV(\"x\")");
    ::Run* inside = Build("gqoutput(SPAN(\"y\"))");
    std::u16string out;
    EXPECT_EQ(ThirdPartyDirectiveList::MatchGQExpression(outside, u"#a#", out, 0, -1), -1);
    EXPECT_EQ(ThirdPartyDirectiveList::MatchGQExpression(::Run::GetFirstChild(inside), u"#a#", out, 0, -1),
              3);
    EXPECT_EQ(N(out), "#a#");
    EXPECT_EQ(ThirdPartyDirectiveList::MatchGQExpression(nullptr, u"#a#", out, 0, 2), -1)
        << "limit before the end";
}
} // namespace
