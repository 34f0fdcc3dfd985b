#include "foundation/LocalizedFormat.h"

#include <gtest/gtest.h>

namespace
{
struct Case
{
    const char* name;
    const char16_t* format;
    std::vector<FormatArgument> args;
    const char* expected;
    bool ok;
};

TEST(LocalizedFormatTest, FormatChecked)
{
    const char16_t* wide = u"text";
    const Case cases[] = {
        {"markers reorder", u"%s^1 before %d^0", {42, wide}, "text before 42", true},
        {"no markers", u"%d and %s", {42, wide}, "42 and text", true},
        {"partial markers keep the order", u"%s^1 and %d", {wide, 42}, "text and 42", true},
        {"duplicate markers keep the order", u"%d^0 %d^0", {1, 2}, "1 2", true},
        {"out of range marker", u"%d^0 %d^5", {1, 2}, "1 2", true},
        {"single marked conversion", u"[%s^0]", {wide}, "[text]", true},
        {"percent literal", u"100%% %s^1 %d^0", {7, wide}, "100% text 7", true},
        {"star width travels with its value", u"%*d^1|%s^0", {wide, 5, 42}, "   42|text", true},
        {"precision star", u"%.*f", {2, 3.14159}, "3.14", true},
        {"int64", u"%I64d", {1LL << 40}, "1099511627776", true},
        {"narrow text", u"%S", {"utf-8 \xC3\xA9"}, "utf-8 \xC3\xA9", true},
        {"character", u"%c", {u'Z'}, "Z", true},
        {"unknown conversion stands", u"%k %d", {3}, "%k 3", true},
        {"text for a number refused", u"%d items", {wide}, "%d items", false},
        {"number for a text refused", u"name %s", {42}, "name %s", false},
        {"missing argument refused", u"%d %d", {1}, "1 %d", false},
        {"count conversion refused", u"%n", {static_cast<int*>(nullptr)}, "%n", false},
        {"empty format", u"", {}, "", true},
    };
    for (const auto& c : cases)
    {
        SCOPED_TRACE(c.name);
        CString out(u"junk");
        EXPECT_EQ(FormatChecked(out, c.format, c.args), c.ok);
        EXPECT_EQ(out.ToUtf8(), c.expected);
    }
}

TEST(LocalizedFormatTest, OnlySixteenConversionsAreExamined)
{
    std::u16string format;
    std::vector<FormatArgument> args;
    for (int i = 0; i < 16; ++i)
    {
        format += u"%d^" + std::u16string(1, u'0' + (15 - i) % 10) + u" ";
        args.emplace_back(i);
    }
    // Positions 15..0 with two-digit markers for 10..15.
    format.clear();
    for (int i = 0; i < 16; ++i)
    {
        int p = 15 - i;
        format += u"%d^";
        if (p >= 10)
            format += u'1';
        format += static_cast<char16_t>(u'0' + p % 10);
        format += u' ';
    }
    format += u"%d";
    args.emplace_back(99);
    CString out;
    EXPECT_TRUE(FormatChecked(out, format.c_str(), args));
    EXPECT_EQ(out.ToUtf8(), "15 14 13 12 11 10 9 8 7 6 5 4 3 2 1 0 99");
}
} // namespace
