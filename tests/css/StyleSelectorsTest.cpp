#include "css/StyleParser.h"

#include <gtest/gtest.h>

using namespace css;
using StyleParser::UnderConstructionStack;

namespace
{

std::unique_ptr<FullSelector> selector(const char16_t* text)
{
    UnderConstructionStack builder(text);
    std::unique_ptr<FullSelector> out;
    EXPECT_TRUE(builder.ParseFullSelector(out));
    return out;
}

} // namespace

TEST(StyleSelectorsTest, Equality)
{
    struct Case
    {
        const char16_t* a;
        const char16_t* b;
        bool caseSensitive;
        bool equal;
    };
    const Case cases[] = {
        {u"p.b.a", u"P.a.b", false, true},        {u"#Main", u"#main", false, true},
        {u"#Main", u"#main", true, false},        {u"a > b", u"a b", false, false},
        {u"p::before", u"p:BEFORE", false, true}, {u"p::before", u"p", false, false},
        {u"[x=Y]", u"[X='y']", false, true},      {u"a:hover", u"a:focus", false, false},
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(std::string(c.a, c.a + std::char_traits<char16_t>::length(c.a)));
        EXPECT_EQ(selector(c.a)->Equals(*selector(c.b), c.caseSensitive), c.equal);
    }
    EXPECT_EQ(HashText(u""), -1);
    EXPECT_EQ(HashText(u"ab"), -(u'a' + 2 * u'b'));
    EXPECT_EQ(HashText(u"abc"), -(u'a' + 2 * u'b' + 4 * u'c'));
    EXPECT_LT(HashText(std::u16string(100, u'z')), 0);
}

TEST(StyleSelectorsTest, Names)
{
    std::u16string text;
    bool isClass = false;
    EXPECT_TRUE(selector(u"#a .bb.c.dd")->GetClassesOrId(text, isClass));
    EXPECT_EQ(text, u"bb dd"); // one-character names are left out
    EXPECT_TRUE(isClass);
    EXPECT_TRUE(selector(u".xx #main")->GetClassesOrId(text, isClass));
    EXPECT_EQ(text, u"main");
    EXPECT_FALSE(isClass);
    EXPECT_FALSE(selector(u"p a")->GetClassesOrId(text, isClass));

    SetAutoStylePrefix(u".style");
    struct Case
    {
        const char16_t* name;
        bool autoStyle;
    };
    for (const Case& c : {Case{u".style12", true}, Case{u".style", true}, Case{u".style1a", false},
                          Case{u".style1.b", false}, Case{u".other1", false}})
        EXPECT_EQ(IsAutoStyleName(c.name), c.autoStyle);

    UnderConstructionStack builder(u".style3 { } p.x, .y, #z { }");
    std::unique_ptr<StyleSheet> sheet = builder.BuildStyleSheet();
    Rule* autoRule = sheet->GetRules()->GetItem(0);
    Rule* grouped = sheet->GetRules()->GetItem(1);
    EXPECT_TRUE(autoRule->GetAutoStyleClassName(text));
    EXPECT_EQ(text, u".style3");
    EXPECT_FALSE(grouped->GetAutoStyleClassName(text));
    EXPECT_TRUE(grouped->GetSimpleNames(text, false, false, true, true));
    EXPECT_EQ(text, u"p.x, .y");
    EXPECT_TRUE(grouped->GetSimpleNames(text, false, true, false, true));
    EXPECT_EQ(text, u"#z");
    EXPECT_FALSE(grouped->GetSimpleNames(text, false, false, false, false));
}

TEST(StyleSelectorsTest, EditsKeepTheRestOfTheSheet)
{
    UnderConstructionStack builder(u"/* a */ H1 , P.x  ,Div { color: red }\nq{}");
    std::unique_ptr<StyleSheet> sheet = builder.BuildStyleSheet();
    Rule* rule = sheet->GetRules()->GetItem(0);
    SelectorList* list = rule->GetSelectors();
    int index = -1;
    ASSERT_TRUE(list->ReplaceSelector(u"P.x  ", u"em", index));
    EXPECT_EQ(index, 2);
    // A later selector goes with the comma before it.
    EXPECT_EQ(sheet->GetSourceText(), u"/* a */ H1 ,Div , em{ color: red }\nq{}");
    ASSERT_TRUE(list->RemoveSelectorByText(u"H1")); // the comment before it is no part of its text
    EXPECT_EQ(sheet->GetSourceText(), u"/* a */ Div , em{ color: red }\nq{}");
    EXPECT_FALSE(list->RemoveSelectorByText(u"nothing"));
    EXPECT_FALSE(list->ReplaceSelector(u"Div ", u"[", index));

    EXPECT_EQ(sheet->LowerCaseElementNames(), 1);
    EXPECT_EQ(sheet->GetSourceText(), u"/* a */ div , em{ color: red }\nq{}");

    ASSERT_TRUE(rule->SetSelectorsFromText(u"  ul > li "));
    EXPECT_EQ(sheet->GetSourceText(), u"/* a */ ul > li{ color: red }\nq{}");
    EXPECT_EQ(rule->GetSelectors()->GetItem(0)->GetCount(), 2u);
    EXPECT_FALSE(rule->SetSelectorsFromText(u"ul {"));
}
