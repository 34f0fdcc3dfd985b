#include "css/StyleLookupTable.h"
#include "css/StyleParser.h"
#include "css/StyleShorthands.h"

#include "TestElementTree.h"

#include <gtest/gtest.h>

using namespace css;
using StyleParser::UnderConstructionStack;

namespace
{

StyleSheet* parseSheet(const char16_t* text)
{
    UnderConstructionStack builder(text);
    return builder.BuildStyleSheet().release();
}

std::u16string valueText(const StyleSet& set, STYLE_PROPERTY_ID property)
{
    ValueListCursor cursor;
    int code = set.GetPropertyValue(property, cursor);
    if (code == 1)
        return cursor.GetValue()->GetNormalizedText();
    if (code == 2)
        return cursor.GetURLText();
    return {};
}

} // namespace

TEST(StyleSetTest, CascadeOrder)
{
    struct Case
    {
        const char* name;
        const char16_t* author;     // origin 0
        const char16_t* designTime; // origin 1
        const char16_t* inlineStyle;
        STYLE_PROPERTY_ID property;
        const char16_t* expected;
    };
    const Case cases[] = {
        {"later rule wins a tie", u"p{color:red} p{color:blue}", u"", nullptr, SP_COLOR, u"blue"},
        {"class beats type", u".x{color:red} p{color:blue}", u"", nullptr, SP_COLOR, u"red"},
        {"id beats classes", u"#x{color:red} p.x.y{color:blue}", u"", nullptr, SP_COLOR, u"red"},
        {"important beats specificity", u"p{color:red !important} #x{color:blue}", u"", nullptr, SP_COLOR,
         u"red"},
        {"important of another origin beats important of the page", u"#x{color:red !important}",
         u"p{color:green !important}", nullptr, SP_COLOR, u"green"},
        {"normal page rule beats another origin", u"p{color:red}", u"#x{color:green}", nullptr, SP_COLOR,
         u"red"},
        {"inline beats rules", u"#x{color:red}", u"", u"color: purple", SP_COLOR, u"purple"},
        {"important rule beats inline", u"p{color:red !important}", u"", u"color: purple", SP_COLOR, u"red"},
        {"later declaration in a block", u"p{color:red; color:blue}", u"", nullptr, SP_COLOR, u"blue"},
        {"disabled declarations do not count", u"p{color:red} p{/* [disabled]color:blue; */}", u"", nullptr,
         SP_COLOR, u"red"},
        {"shorthand then longhand", u"p{margin:1px 2px} p{margin-left:5px}", u"", nullptr, SP_MARGIN_LEFT,
         u"5px"},
        {"longhand then shorthand", u"p{margin-left:5px} p{margin:1px 2px}", u"", nullptr, SP_MARGIN_LEFT,
         u"2px"},
        {"shorthand in a stronger rule", u".x{margin:3px} p{margin-left:5px}", u"", nullptr, SP_MARGIN_LEFT,
         u"3px"},
        {"side rule of the shorthand", u"p{padding:1px 2px 3px}", u"", nullptr, SP_PADDING_BOTTOM, u"3px"},
        {"two values give the bottom the first", u"p{margin:1px 2px}", u"", nullptr, SP_MARGIN_BOTTOM,
         u"1px"},
        {"rule of another element", u"em{color:red}", u"", nullptr, SP_COLOR, u""},
        {"media that does not apply", u"@media print { p{color:red} }", u"", nullptr, SP_COLOR, u""},
        {"several values", u"p{font-family: Georgia, serif}", u"", nullptr, SP_FONT_FAMILY,
         u"Georgia, serif"},
    };
    TestElement body(u"body");
    TestElement* p = body.Add(u"p", {{u"id", u"x"}, {u"class", u"x y"}});
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.name);
        StyleLookupTable table;
        table.AddStyleSheet(parseSheet(c.author), 0);
        table.AddStyleSheet(parseSheet(c.designTime), 1);
        std::unique_ptr<DeclarationList> inlineStyle;
        if (c.inlineStyle)
        {
            UnderConstructionStack builder(c.inlineStyle);
            inlineStyle = builder.BuildDeclarationList();
        }
        StyleSet* set = table.GetStyleSetForRun(
            *p, StyleLookupTable::kCombinators | StyleLookupTable::kInlineAlways, inlineStyle.get());
        EXPECT_EQ(valueText(*set, c.property), c.expected);
        set->Release();
    }
}

TEST(StyleSetTest, KeysAndWalkOrder)
{
    UnderConstructionStack builder(u"#a.b.c p q::before{x:y}");
    std::unique_ptr<FullSelector> selector;
    ASSERT_TRUE(builder.ParseFullSelector(selector));
    uint32_t key = StyleSetEntry::ComputeKey(selector.get(), 0, 7);
    EXPECT_EQ(key, 0x80000000u | 1u << 26 | 2u << 21 | 3u << 16 | 7u);
    EXPECT_EQ(StyleSetEntry::ComputeKey(nullptr, 0, 0xFFFF), 0xFFFFFFFFu);
    EXPECT_EQ(StyleSetEntry::ComputeKey(nullptr, 1, 0xFFFF), 0x7FFFFFFFu);

    // Walk: !important of origin 1, !important of origin 0, then normal, latest first.
    std::unique_ptr<StyleSheet> page(parseSheet(u"p{a-1:1 !important; a-2:2}"));
    std::unique_ptr<StyleSheet> tool(parseSheet(u"p{b-1:3; b-2:4 !important}"));
    StyleSet set;
    StyleSetEntry::ResetOrderCounter();
    set.AddRuleEntry(page->GetRules()->GetItem(0), 0);
    set.AddRuleEntry(tool->GetRules()->GetItem(0), 1);
    StyleSet::DeclarationWalk walk(set);
    std::vector<std::u16string> order;
    while (const Declaration* d = walk.Next())
        order.push_back(d->GetValueText());
    EXPECT_EQ(order, (std::vector<std::u16string>{u"4", u"1", u"2", u"3"}));
    EXPECT_EQ(set.GetImportantState(), 1);
}

TEST(StyleSetTest, CascadeGrowsWithTheElementsOnly)
{
    // Many rules that an element cannot match stay out of its candidates.
    std::u16string css;
    for (int i = 0; i < 500; ++i)
        css += u".c" + std::u16string(1, static_cast<char16_t>(u'a' + i % 26)) + u"x" +
               std::u16string(1, static_cast<char16_t>(u'0' + i % 10)) + u"{color:red}";
    css += u"p{color:blue}";
    StyleLookupTable table;
    table.AddStyleSheet(parseSheet(css.c_str()), 0);
    table.Rebuild();
    EXPECT_EQ(table.GetIndexedSelectorCount(), 501u);
    TestElement p(u"p");
    StyleSet* set = table.GetStyleSetForRun(p, StyleLookupTable::kCombinators);
    EXPECT_EQ(set->GetCount(), 1u);
    set->Release();
}

TEST(StyleSetTest, LonghandsFromShorthands)
{
    struct Case
    {
        const char* name;
        const char16_t* css; // rules for a <p class="x">, weakest first
        STYLE_PROPERTY_ID property;
        int code;
        const char16_t* expected;
        bool singleRule = false;
    };
    const Case cases[] = {
        {"margin left of two", u"p{margin:1px 2px}", SP_MARGIN_LEFT, 1, u"2px"},
        {"margin bottom of two", u"p{margin:1px 2px}", SP_MARGIN_BOTTOM, 1, u"1px"},
        {"border side colour", u"p{border:2px solid red}", 57, 1, u"red"},
        {"later side longhand wins", u"p{border:2px solid red} p{border-top-color:blue}", 57, 1, u"blue"},
        {"border colour list", u"p{border-color:red green}", SP_BORDER_COLOR, 1, u"red"},
        {"border colour list in one rule", u"p{border-color:red green}", SP_BORDER_COLOR, 0, u"", true},
        {"border left width from the aspect", u"p{border-width:1px 2px 3px}", 48, 1, u"2px"},
        {"side shorthand beats a weaker aspect", u"p{border-width:1px} .x{border-left:5px dotted}", 48, 1,
         u"5px"},
        {"radius corner", u"p{border-radius:10px 20px / 5px}", 33, 1, u"20px 5px"},
        {"font weight", u"p{font:italic bold 12px/30px Georgia, serif}", SP_FONT_WEIGHT, 1, u"bold"},
        {"font line height", u"p{font:italic bold 12px/30px Georgia, serif}", SP_LINE_HEIGHT, 1, u"30px"},
        {"font family", u"p{font:italic bold 12px/30px Georgia, serif}", SP_FONT_FAMILY, 2,
         u"Georgia, serif"},
        {"font normal style", u"p{font:normal 12px Arial}", SP_FONT_STYLE, 1, u"normal"},
        {"font size", u"p{font:normal 12px Arial}", SP_FONT_SIZE, 1, u"12px"},
        {"background colour", u"p{background:url(a.png) no-repeat red}", SP_BACKGROUND_COLOR, 1, u"red"},
        {"background image", u"p{background:url(a.png) no-repeat red}", SP_BACKGROUND_IMAGE, 1,
         u"url(a.png)"},
        {"background position pair", u"p{background:0 0}", 23, 2, u"0 0"},
        {"stronger outline hides a weaker longhand", u"p{outline-color:red} .x{outline:thin}", 275, 0, u""},
        {"list style type", u"p{list-style:square inside}", 146, 1, u"square"},
        {"list style position", u"p{list-style:square inside}", 145, 1, u"inside"},
    };
    TestElement p(u"p", {{u"class", u"x"}});
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.name);
        StyleLookupTable table;
        table.AddStyleSheet(parseSheet(c.css), 0);
        StyleSet* set = table.GetStyleSetForRun(p, StyleLookupTable::kCombinators);
        set->m_singleRuleMode = c.singleRule;
        ValueListCursor cursor;
        EXPECT_EQ(set->GetPropertyValue(c.property, cursor), c.code);
        std::u16string text = c.code == 1   ? cursor.GetValue()->GetNormalizedText()
                              : c.code == 2 ? cursor.GetURLText()
                                            : std::u16string();
        EXPECT_EQ(text, c.expected);
        set->Release();
    }
}

TEST(StyleSetTest, ShorthandOrLonghandByThePreferences)
{
    StyleShorthandPreferences marginOn;
    marginOn.marginPaddingShorthand = true;
    StyleShorthandPreferences nothingPreserved;
    nothingPreserved.preserveShorthand = false;
    struct Case
    {
        const char* name;
        StyleShorthandPreferences preferences;
        const char16_t* css;
        STYLE_PROPERTY_ID shorthand;
        STYLE_PROPERTY_ID longhand;
        bool keepForm;
        bool useShorthand;
    };
    const Case cases[] = {
        {"one side declared, preference off",
         {},
         u"p{margin-top:1px}",
         SP_MARGIN,
         SP_MARGIN_LEFT,
         false,
         false},
        {"all sides declared, preference on", marginOn,
         u"p{margin-top:1px;margin-right:1px;margin-bottom:1px;margin-left:1px}", SP_MARGIN, SP_MARGIN_LEFT,
         false, true},
        {"sides missing, preference on", marginOn, u"p{margin-top:1px}", SP_MARGIN, SP_MARGIN_LEFT, false,
         false},
        {"font shorthand preserved", {}, u"p{font:12px serif}", SP_FONT, SP_FONT_SIZE, false, true},
        {"font longhands stay longhands", {}, u"p{font-size:12px}", SP_FONT, SP_FONT_SIZE, false, false},
        {"nothing preserved, preference off", nothingPreserved, u"p{font:12px serif}", SP_FONT, SP_FONT_SIZE,
         false, false},
        {"keep the form", nothingPreserved, u"p{font:12px serif}", SP_FONT, SP_FONT_SIZE, true, true},
        {"background only when declared",
         {},
         u"p{background:red}",
         SP_BACKGROUND,
         SP_BACKGROUND_COLOR,
         false,
         true},
        {"background longhand",
         {},
         u"p{background-color:red}",
         SP_BACKGROUND,
         SP_BACKGROUND_COLOR,
         false,
         false},
    };
    TestElement p(u"p");
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.name);
        SetStyleShorthandPreferences(c.preferences);
        StyleLookupTable table;
        table.AddStyleSheet(parseSheet(c.css), 0);
        StyleSet* set = table.GetStyleSetForRun(p, StyleLookupTable::kCombinators);
        EXPECT_EQ(set->ShouldUseShorthand(c.shorthand, c.longhand, c.keepForm, true), c.useShorthand);
        set->Release();
    }
    SetStyleShorthandPreferences({});
}

TEST(StyleSetTest, ShorthandComposedFromTheCascade)
{
    struct Case
    {
        const char* name;
        const char16_t* css;
        STYLE_PROPERTY_ID shorthand;
        const char16_t* expected;
    };
    const Case cases[] = {
        {"four margin sides", u"p{margin-top:1px; margin-right:2px; margin-bottom:1px; margin-left:2px}",
         SP_MARGIN, u"1px 2px"},
        {"longhand over a shorthand", u"p{padding:3px} p{padding-left:4px}", SP_PADDING, u"3px 3px 3px 4px"},
        {"font from its parts", u"p{font:italic 12px/2 serif} p{font-weight:bold}", SP_FONT,
         u"italic bold 12px/2 serif"},
        {"font without a family", u"p{font-size:12px}", SP_FONT, u""},
    };
    TestElement p(u"p");
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.name);
        StyleLookupTable table;
        table.AddStyleSheet(parseSheet(c.css), 0);
        StyleSet* set = table.GetStyleSetForRun(p, StyleLookupTable::kCombinators);
        StyleShorthandValues values(c.shorthand);
        set->CollectShorthandValues(c.shorthand, values);
        EXPECT_EQ(ComposeShorthandText(values), c.expected);
        set->Release();
    }
}
