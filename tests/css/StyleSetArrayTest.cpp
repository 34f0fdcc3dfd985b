#include "css/StyleSetArray.h"

#include "css/StyleParser.h"
#include "css/StyleSet.h"
#include "css/StyleSheetElement.h"

#include <gtest/gtest.h>

namespace css
{
namespace
{

// Indexes every selector of a sheet the way a folder does.
struct IndexedSheet
{
    explicit IndexedSheet(std::u16string_view text, int32_t mode = 0)
    {
        StyleParser::UnderConstructionStack builder(text);
        sheet = builder.BuildStyleSheet();
        sets.SetMatchMode(mode);
        RuleList* rules = sheet->GetRules();
        for (size_t r = 0; rules && r < rules->GetCount(); ++r)
        {
            Rule* rule = rules->GetItem(r);
            for (size_t s = 0; s < rule->GetSelectors()->GetCount(); ++s)
                sets.AddEntry(
                    StyleSetEntry::Make(rule->GetSelectors()->GetItem(s), rule->GetDeclarations(), 0));
        }
    }
    std::unique_ptr<StyleSheet> sheet;
    StyleSetArray sets;
};

TEST(StyleSetArrayTest, GroupsRulesBySelector)
{
    // Class names keep their case in either mode.
    IndexedSheet indexed(u".a { color: red } .b, .a { margin: 0 } .A { padding: 0 } P.a {} p.a {}", 1);
    ASSERT_EQ(indexed.sets.GetCount(), 4u);
    EXPECT_EQ(indexed.sets.GetAt(0)->GetCount(), 2u);
    EXPECT_EQ(indexed.sets.GetAt(3)->GetCount(), 2u) << "element names compare without case";
    EXPECT_EQ(indexed.sets.FindSetIndex(u".A", 1), 2);
    EXPECT_EQ(indexed.sets.FindSetIndex(u"p.a", 0), 3);
    EXPECT_EQ(indexed.sets.FindSetIndex(u"{", 0), -1);
    EXPECT_EQ(indexed.sets.FindSetIndex(u".c", 0), -1);
}

TEST(StyleSetArrayTest, StaleNumbersNeverAnswerAnotherSelector)
{
    IndexedSheet indexed(u".a {} .b {} .c {}");
    indexed.sets.RemoveSetAt(0, true);
    EXPECT_EQ(indexed.sets.FindSetIndex(u".a", 0), -1);
    // .b and .c moved down; their stored numbers are stale but checked.
    int b = indexed.sets.FindSetIndex(u".b", 0);
    int c = indexed.sets.FindSetIndex(u".c", 0);
    EXPECT_TRUE(b == -1 || indexed.sets.GetAt(b)->GetEntries()[0].selector->GetSourceText() == u".b ");
    EXPECT_TRUE(c == -1 || indexed.sets.GetAt(c)->GetEntries()[0].selector->GetSourceText() == u".c ");
    EXPECT_NE(b, 1) << "number 1 now holds .c";
}

TEST(StyleSetArrayTest, MakesUniqueClassNames)
{
    IndexedSheet indexed(u".box {} .boxCopy {} .boxCopy2 {} .x7 {}");
    struct Case
    {
        const char* name;
        std::u16string in, out;
    } cases[] = {
        {"first copy", u".free", u".freeCopy"},
        {"copy taken", u".box", u".boxCopy3"},
        {"copy of a copy", u".boxCopy", u".boxCopy3"},
        {"trailing digits", u".x7", u".x7Copy"},
        {"not a class", u"#box", u"#box"},
        {"compound", u".box:hover", u".box:hover"},
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.name);
        std::u16string name = c.in;
        indexed.sets.MakeUniqueClassName(name);
        EXPECT_EQ(name, c.out);
    }
}

} // namespace
} // namespace css
