#include "css/StyleShorthands.h"

#include <gtest/gtest.h>

#include <stdexcept>

using namespace css;

TEST(StyleShorthandsTest, SideLists)
{
    struct Case
    {
        const char* name;
        const char16_t* top;
        const char16_t* right;
        const char16_t* bottom;
        const char16_t* left;
        const char16_t* expected;
    };
    const Case cases[] = {
        {"four equal", u"1px", u"1px", u"1px", u"1px", u"1px"},
        {"pairs", u"1px", u"2px", u"1px", u"2px", u"1px 2px"},
        {"equal sides only", u"1px", u"2px", u"3px", u"2px", u"1px 2px 3px"},
        {"all different", u"1px", u"2px", u"3px", u"4px", u"1px 2px 3px 4px"},
        {"case counts", u"auto", u"AUTO", u"auto", u"AUTO", u"auto AUTO"},
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.name);
        StyleShorthandValues margin(SP_MARGIN);
        margin.Set(SP_MARGIN_TOP, c.top);
        margin.Set(SP_MARGIN_RIGHT, c.right);
        margin.Set(SP_MARGIN_BOTTOM, c.bottom);
        margin.Set(SP_MARGIN_LEFT, c.left);
        EXPECT_EQ(ComposeShorthandText(margin), c.expected);
    }
    EXPECT_EQ(ComposeSideList(u"1px", u"1px", u"1px", u"1px", true), u"1px 1px");
}

TEST(StyleShorthandsTest, Composers)
{
    struct Case
    {
        const char* name;
        STYLE_PROPERTY_ID shorthand;
        std::vector<std::pair<STYLE_PROPERTY_ID, const char16_t*>> parts;
        const char16_t* expected;
    };
    const Case cases[] = {
        {"font with a normal style",
         SP_FONT,
         {{SP_FONT_STYLE, u"normal"},
          {SP_FONT_WEIGHT, u"bold"},
          {SP_FONT_SIZE, u"12px"},
          {SP_FONT_FAMILY, u"Arial"}},
         u"bold normal 12px Arial"},
        {"font with line height",
         SP_FONT,
         {{SP_FONT_STYLE, u"italic"},
          {SP_FONT_SIZE, u"12px"},
          {SP_LINE_HEIGHT, u"1.5"},
          {SP_FONT_FAMILY, u"serif"}},
         u"italic 12px/1.5 serif"},
        {"font without a family", SP_FONT, {{SP_FONT_SIZE, u"12px"}}, u""},
        {"font without a size", SP_FONT, {{SP_FONT_FAMILY, u"serif"}}, u""},
        {"list style none with an image", 143, {{146, u"none"}, {144, u"url(a.png)"}}, u"url(a.png) none"},
        {"list style none image",
         143,
         {{146, u"disc"}, {144, u"none"}, {145, u"inside"}},
         u"disc none inside"},
        {"background order",
         SP_BACKGROUND,
         {{18, u"fixed"}, {20, u"red"}, {21, u"url(x)"}, {23, u"0 0"}, {26, u"no-repeat"}},
         u"red url(x) no-repeat fixed 0 0"},
        {"outline order", SP_OUTLINE, {{278, u"thin"}, {275, u"red"}, {277, u"solid"}}, u"red solid thin"},
        {"radius with one vertical",
         49,
         {{58, u"1px 5px"}, {59, u"2px"}, {34, u"1px"}, {33, u"2px"}},
         u"1px 2px / 5px 2px 1px"},
        {"radius missing a corner", 49, {{58, u"1px"}, {59, u"2px"}, {34, u"1px"}}, u""},
        {"radius equal", 49, {{58, u"3px"}, {59, u"3px"}, {34, u"3px"}, {33, u" 3px "}}, u"3px"},
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.name);
        StyleShorthandValues values(c.shorthand);
        for (const auto& [id, text] : c.parts)
            values.Set(id, text);
        EXPECT_EQ(ComposeShorthandText(values), c.expected);
    }
}

TEST(StyleShorthandsTest, SlotsAndRadiusSplit)
{
    EXPECT_EQ(GetShorthandLonghand(0, SP_MARGIN), SP_MARGIN_BOTTOM);
    EXPECT_EQ(GetShorthandLonghand(4, SP_MARGIN), 0);
    EXPECT_TRUE(IsExpandableShorthand(345));
    EXPECT_FALSE(IsExpandableShorthand(SP_BORDER_TOP));
    StyleShorthandValues margin(SP_MARGIN);
    EXPECT_THROW(margin.Get(SP_COLOR), std::invalid_argument);

    std::u16string h = u"x", v = u"y";
    SplitRadius(u"  10px   20px ", h, v);
    EXPECT_EQ(h, u"10px");
    EXPECT_EQ(v, u"20px");
    SplitRadius(u"", h, v);
    EXPECT_TRUE(h.empty() && v.empty());
}
