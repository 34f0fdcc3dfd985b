#include "document/SourceText.h"

#include <gtest/gtest.h>

#include <random>
#include <string>

namespace
{
// A text long enough that the gap moves across the compare blocks.
std::u16string Sample(std::size_t n)
{
    std::u16string s;
    for (std::size_t i = 0; i < n; ++i)
        s += static_cast<char16_t>(u'a' + i % 23);
    return s;
}
} // namespace

TEST(SourceTextTest, SplicesAgreeWithAPlainStringWhereverTheGapIs)
{
    std::mt19937 random(7);
    std::u16string expected = Sample(3000);
    SourceText text(expected);
    for (int i = 0; i < 2000; ++i)
    {
        const std::size_t offset = random() % (expected.size() + 1);
        const std::size_t count = std::min<std::size_t>(random() % 5, expected.size() - offset);
        const std::u16string inserted(random() % 4, static_cast<char16_t>(u'A' + i % 26));
        expected.replace(offset, count, inserted);
        text.Replace(offset, count, inserted);
        // A reader in between closes the gap; typing must go on from there.
        if (i % 97 == 0)
        {
            ASSERT_EQ(text.View(), expected) << "after " << i << " splices";
        }
    }
    EXPECT_EQ(text.size(), expected.size());
    EXPECT_EQ(text.ToString(), expected);
    EXPECT_EQ(text.CStr()[text.size()], u'\0');
    EXPECT_EQ(text.Substr(1000, 600), expected.substr(1000, 600));
    EXPECT_TRUE(text.Matches(1500, expected.substr(1500, 900)));
    EXPECT_FALSE(text.Matches(1500, u"#"));
    EXPECT_FALSE(text.Matches(expected.size() - 1, u"xx")) << "a match may not run past the end";
}

TEST(SourceTextTest, ReplacementTakesItsOwnCharacters)
{
    SourceText text(u"abcdef");
    text.Replace(0, 0, text.View().substr(2, 3));
    EXPECT_EQ(text.ToString(), u"cdeabcdef");
    text.Assign(text.View().substr(3));
    EXPECT_EQ(text.ToString(), u"abcdef");
    text.Replace(4, 100, u"");
    EXPECT_EQ(text.ToString(), u"abcd") << "a removal is clipped to the text";
}

TEST(SourceTextTest, CommonHeadAndTailAreFoundAcrossTheGap)
{
    struct Case
    {
        const char* name;
        std::size_t gapAt; // where a splice leaves the gap before the comparison
        std::size_t changeAt;
        std::size_t removed;
        std::u16string inserted;
    };
    const Case cases[] = {
        {"insert before the gap", 2500, 100, 0, u"xy"},
        {"insert after the gap", 100, 2500, 0, u"xy"},
        {"replace at the gap", 1200, 1200, 3, u"Q"},
        {"remove everything after a point", 10, 2000, 1000, u""},
        {"change the first character", 1500, 0, 1, u"#"},
        {"change the last character", 0, 2999, 1, u"#"},
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.name);
        const std::u16string original = Sample(3000);
        SourceText text(original);
        text.Replace(c.gapAt, 0, u"");
        text.Replace(c.gapAt, 0, u"g");
        text.Replace(c.gapAt, 1, u"");
        std::u16string next = original;
        next.replace(c.changeAt, c.removed, c.inserted);
        const std::size_t head = text.CommonPrefix(next);
        const std::size_t tail = text.CommonSuffix(next, head);
        // Whatever the head and tail, splicing the middle must give the new text.
        text.Replace(head, original.size() - head - tail,
                     std::u16string_view(next).substr(head, next.size() - head - tail));
        EXPECT_EQ(text.ToString(), next);
        EXPECT_LE(original.size() - head - tail, c.removed + 1) << "only the changed stretch is replaced";
    }
    // Identical texts: the head is everything and the tail never overlaps it.
    SourceText same(u"aaaa");
    EXPECT_EQ(same.CommonPrefix(u"aaaa"), 4u);
    EXPECT_EQ(same.CommonSuffix(u"aaaa", 4), 0u);
    EXPECT_EQ(same.CommonSuffix(u"aaaaaa", 4), 0u);
    EXPECT_TRUE(same.Equals(u"aaaa"));
    EXPECT_FALSE(same.Equals(u"aaa"));
    SourceText empty;
    EXPECT_EQ(empty.View(), u"");
    EXPECT_EQ(empty.CommonPrefix(u"x"), 0u);
}
