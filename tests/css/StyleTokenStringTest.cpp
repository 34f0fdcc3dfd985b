#include "css/StyleToken.h"

#include <gtest/gtest.h>

#include <string>
#include <utility>

using namespace css;

namespace
{

// Texts cross between the in-place form and the pool block; the text must come through every
// crossing, including a text fed from its own characters.
template <typename Text> void checkAcrossBothForms()
{
    struct Case
    {
        const char* name;
        std::u16string first;
        std::u16string appended;
    };
    const Case cases[] = {
        {"short stays short", u"\n ", u"  "},
        {"short grows long", u"\n    ", u"/* a comment */"},
        {"long grows longer", u"/* a comment */", u"\n\t\t\t\t\t\t\t\t\t\t\t\t"},
        {"empty", u"", u""},
        {"exactly in place", u"abc", u"def"},
        {"one past in place", u"abcde", u"fghijk"},
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.name);
        Text t(c.first);
        t += c.appended;
        std::u16string expected = c.first + c.appended;
        EXPECT_EQ(t, expected);
        EXPECT_EQ(t.size(), expected.size());

        Text copy = t;
        Text moved = std::move(copy);
        EXPECT_EQ(moved, expected);
        EXPECT_TRUE(copy.empty());
        copy = moved;
        EXPECT_EQ(copy, moved);

        Text self = t;
        self = std::u16string_view(self).substr(self.size() / 2);
        EXPECT_EQ(self, expected.substr(expected.size() / 2));
        Text doubled = t;
        doubled += std::u16string_view(doubled);
        EXPECT_EQ(doubled, expected + expected);
        Text front = t;
        front.insert(0, std::u16string_view(front).substr(0, 2));
        EXPECT_EQ(front, expected.substr(0, 2) + expected);
        Text replaced = t;
        replaced.replace(1, 2, u"0123456789abcdef");
        std::u16string expectedReplaced = expected;
        if (!expectedReplaced.empty())
            expectedReplaced.replace(1, 2, u"0123456789abcdef");
        else
            expectedReplaced = u"0123456789abcdef";
        EXPECT_EQ(replaced, expectedReplaced);

        std::u16string joined = u"[" + t + u"]";
        EXPECT_EQ(joined, u"[" + expected + u"]");
        t.clear();
        EXPECT_TRUE(t.empty());
        EXPECT_EQ(t, u"");
    }
}

} // namespace

TEST(StyleTokenStringTest, TriviaKeepsTextAcrossBothForms)
{
    checkAcrossBothForms<StyleTrivia>();
}

TEST(StyleTokenStringTest, TokenTextKeepsTextAcrossBothForms)
{
    checkAcrossBothForms<StyleTokenText>();
}
