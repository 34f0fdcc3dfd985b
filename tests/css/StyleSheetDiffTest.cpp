#include "css/StyleSheetDiff.h"
#include "css/StyleParser.h"

#include <gtest/gtest.h>

using namespace css;
using StyleParser::UnderConstructionStack;

namespace
{

// A parsed sheet held by reference count, as the style folders hold them.
struct HeldSheet
{
    StyleSheet* sheet;
    explicit HeldSheet(const std::u16string& text)
    {
        UnderConstructionStack builder(text);
        sheet = builder.BuildStyleSheet().release();
        sheet->AddRef();
    }
    ~HeldSheet() { sheet->Release(); }
};

std::u16string manyRules(int changed)
{
    std::u16string text;
    for (int i = 0; i < 30; ++i)
        text += u".r" + std::u16string(1, static_cast<char16_t>(u'a' + i % 26)) +
                std::u16string(1, static_cast<char16_t>(u'a' + i / 26)) + u"{color:" +
                (i < changed ? u"blue" : u"red") + u"}\n";
    return text;
}

} // namespace

TEST(StyleSheetDiffTest, Grades)
{
    struct Case
    {
        const char* name;
        std::u16string before;
        std::u16string after;
        int32_t level;
        size_t restyleSelectors;
        size_t layoutSelectors;
    };
    const Case cases[] = {
        {"colour of one rule", u"p{color:red} .a, .b{color:red}", u"p{color:red} .a, .b{color:blue}",
         SCL_RESTYLE, 2, 0},
        {"width of one rule", u"p{width:1px} q{color:red}", u"p{width:2px} q{color:red}", SCL_RELAYOUT, 0, 1},
        {"body selector with a layout property", u"body{margin:0}", u"body{margin:1px}", SCL_EVERYTHING, 0,
         0},
        {"an added import", u"p{color:red}", u"@import 'x.css';\np{color:red}", SCL_EVERYTHING, 0, 0},
        {"media that does not apply", u"@media print{p{width:1px}}", u"@media print{p{width:2px}}", SCL_NONE,
         0, 0},
        {"more than fifty changes", manyRules(0), manyRules(26), SCL_EVERYTHING, 0, 0},
        {"same selector added twice", u"p{color:red}", u"p{color:red} q, q{color:red}", SCL_RESTYLE, 1, 0},
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.name);
        HeldSheet before(c.before);
        HeldSheet after(c.after);
        StyleChangeSet changes(SCL_NOT_GRADED);
        StyleSheetDiff diff(before.sheet, after.sheet);
        EXPECT_TRUE(diff.IsChanged());
        StyleSheetDiff again(before.sheet, after.sheet);
        EXPECT_EQ(again.Compare(changes), c.level >= SCL_RESTYLE);
        EXPECT_EQ(changes.GetLevel(), c.level);
        EXPECT_EQ(changes.GetRestyleSelectors().size(), c.restyleSelectors);
        EXPECT_EQ(changes.GetLayoutSelectors().size(), c.layoutSelectors);
    }
}

TEST(StyleSheetDiffTest, UnchangedReparseMatchesInPlace)
{
    std::u16string text = u"@import 'a.css';\n@media screen{p{color:red}}\nq, r > s{margin:0 !important}";
    HeldSheet before(text);
    HeldSheet after(text);
    StyleSheetDiff diff(before.sheet, after.sheet);
    EXPECT_FALSE(diff.IsChanged());
    StyleChangeSet changes(SCL_NOT_GRADED);
    StyleSheetDiff compare(before.sheet, after.sheet);
    EXPECT_FALSE(compare.Compare(changes));
    EXPECT_EQ(changes.GetChangeCount(), 0u);
    EXPECT_EQ(before.sheet->GetRules()->GetItem(1)->GetPeer(), after.sheet->GetRules()->GetItem(1));

    // Moving a rule is a change even though every element still has its twin.
    HeldSheet moved(u"@import 'a.css';\nq, r > s{margin:0 !important}\n@media screen{p{color:red}}");
    StyleSheetDiff reordered(before.sheet, moved.sheet);
    EXPECT_TRUE(reordered.IsChanged());
    StyleSheetDiff empty(nullptr, nullptr);
    EXPECT_FALSE(empty.IsChanged());
}
