#include "css/StyleScriptDump.h"
#include "css/StyleParser.h"

#include <gtest/gtest.h>

using namespace css;
using StyleParser::UnderConstructionStack;

TEST(StyleScriptDumpTest, MediaQueries)
{
    struct Case
    {
        const char16_t* text;
        const char16_t* expected;
    };
    const Case cases[] = {
        {u"screen and (min-width: 500px)", u"[{restrictor : '',mediaType : 'screen',mediaFeatures : "
                                           u"[{feature:'width',comparisonType:'min',value:'500px'}]}]"},
        {u"not print", u"[{restrictor : 'not',mediaType : 'print',mediaFeatures : []}]"},
        {u"only screen, (orientation:landscape)",
         u"[{restrictor : 'only',mediaType : 'screen',mediaFeatures : []},{restrictor : '',mediaType : '',"
         u"mediaFeatures : [{feature:'orientation',comparisonType:'exact',value:'landscape'}]}]"},
    };
    for (const Case& c : cases)
    {
        UnderConstructionStack builder(c.text);
        std::unique_ptr<MediaQueryList> list;
        ASSERT_TRUE(builder.ParseMediaQueryList(list));
        EXPECT_EQ(MediaQueryListToScript(*list), c.expected);
    }
}

TEST(StyleScriptDumpTest, Elements)
{
    UnderConstructionStack builder(u"p{content:'a\\\\b'}\n@media print{q{x:y}}");
    std::unique_ptr<StyleSheet> sheet = builder.BuildStyleSheet();
    std::u16string rules = ElementToScriptShallow(*sheet->GetRules());
    EXPECT_EQ(rules.substr(0, 47), u"{type:'RuleList',children:[{type:'Rule',offset:");
    EXPECT_NE(rules.find(u"mediaQueryListOffset:-1,"), std::u16string::npos);
    EXPECT_NE(rules.find(u"mediaQueryListText:'print',mediaQueryListOffset:25,"), std::u16string::npos);
    // Quote marks, backslashes and line breaks are escaped.
    EXPECT_NE(rules.find(u"text:'p{content:\\'a\\\\\\\\b\\'}\\n'"), std::u16string::npos);

    std::u16string out;
    EXPECT_FALSE(AppendElementScript(nullptr, &out));
    EXPECT_TRUE(AppendElementScript(sheet->GetMediaContexts()[0].block, &out));
    EXPECT_EQ(out.substr(0, 15), u"{type:'Unknown'");
    EXPECT_EQ(EscapeForScript(u"a'\t\r"), u"a\\'\\t\\r");
}
