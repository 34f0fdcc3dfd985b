#include "foundation/URLEscaping.h"

#include <gtest/gtest.h>

#include <string>

namespace
{
// Recognises <? ... ?> blocks, as the PHP markup of a page would be.
int findPhpBlock(std::u16string_view text, std::u16string& out, int start, const DocTypeContext*)
{
    if (text.substr(static_cast<size_t>(start), 2) != u"<?")
        return -1;
    size_t end = text.find(u"?>", static_cast<size_t>(start) + 2);
    end = end == std::u16string_view::npos ? text.size() : end + 2;
    out.append(text.substr(static_cast<size_t>(start), end - static_cast<size_t>(start)));
    return static_cast<int>(end);
}

class URLEscapingTest : public ::testing::Test
{
protected:
    void SetUp() override { SetURLEscapingServices({findPhpBlock, nullptr, nullptr}); }
    void TearDown() override { SetURLEscapingServices({}); }
};

std::string unescaped(const char16_t* in, int codePage = -1, unsigned flags = 0)
{
    CString out;
    UnescapeURL(CString(in), out, nullptr, codePage, flags);
    return out.ToUtf8();
}

std::string escaped(const char16_t* in, unsigned flags, int codePage = 65001)
{
    CString out;
    EscapeURL(CString(in), out, flags, codePage);
    return out.ToUtf8();
}

TEST_F(URLEscapingTest, Unescape)
{
    struct Case
    {
        const char* name;
        const char16_t* input;
        int codePage;
        const char* expected;
    };
    const Case cases[] = {
        {"space", u"a%20b", -1, "a b"},
        {"upper-case %3A stays", u"a%3Ab", -1, "a%3Ab"},
        {"lower-case %3a decodes", u"a%3ab", -1, "a:b"},
        {"utf-8 bytes", u"%C3%A9", -1, "\u00e9"},
        {"lone high byte is ansi", u"%E9t%E9", -1, "\u00e9t\u00e9"},
        {"given code page wins", u"%C3%A9", 1252, "\u00c3\u00a9"},
        {"numeric reference", u"&#65;x", -1, "Ax"},
        {"reference without semicolon eats one", u"&#65 x", -1, "Ax"},
        {"bad escapes copied", u"50% %zz &#x41; &a", -1, "50% %zz &#x41; &a"},
        {"literal text kept beside escapes", u"\u65e5\u672c/%E6%97%A5", -1, "\u65e5\u672c/\u65e5"},
        {"empty", u"", -1, ""},
        {"javascript untouched", u"JavaScript:a%20b", -1, "JavaScript:a%20b"},
        {"server markup untouched", u"a<?php %20 ?>%20", -1, "a<?php %20 ?> "},
    };
    for (const auto& c : cases)
    {
        SCOPED_TRACE(c.name);
        EXPECT_EQ(unescaped(c.input, c.codePage), c.expected);
    }
    EXPECT_EQ(unescaped(u"a<?php %20 ?>", -1, kUnescapeNoServerMarkup), "a<?php   ?>");
}

TEST_F(URLEscapingTest, UnescapeReportsFirstServerMarkup)
{
    CString out;
    int index = 99;
    UnescapeURL(CString(u"%20%20<?= x ?>b<?y?>"), out, &index);
    EXPECT_EQ(index, 2);
    UnescapeURL(CString(u"plain"), out, &index);
    EXPECT_EQ(index, -1);
}

TEST_F(URLEscapingTest, Escape)
{
    struct Case
    {
        const char* name;
        const char16_t* input;
        unsigned flags;
        const char* expected;
    };
    const Case cases[] = {
        {"mode 0 only normalises", u"a be\u0301", 0, "a b\u00e9"},
        {"space and bracket", u"a b>d", kEscapeAsBytes, "a%20b%3Ed"},
        {"always-escaped set", u"\"<>[\\]^{}~`", kEscapeAsBytes, "%22%3C%3E%5B%5C%5D%5E%7B%7D%7E%60"},
        {"copied set", u"!#$()*+,-./:;=?@_|", kEscapeAsBytes, "!#$()*+,-./:;=?@_|"},
        {"non-ascii as utf-8", u"\u00e9", kEscapeAsBytes, "%C3%A9"},
        {"astral character whole", u"\U0001F600", kEscapeAsBytes, "%F0%9F%98%80"},
        {"lone percent", u"50%", kEscapeAsBytes, "50%25"},
        {"escape kept", u"%41", kEscapeAsBytes, "%41"},
        {"ampersand kept", u"a&#1", kEscapeAsBytes, "a&#1"},
        {"ampersand of reference", u"a&#1", kEscapeAsBytes | kEscapeNumericReferenceAmpersand, "a%26#1"},
        {"server markup kept", u"a b<?php x y ?>", kEscapeAsBytes, "a%20b<?php x y ?>"},
        {"javascript untouched", u"javascript:a b", kEscapeAsBytes, "javascript:a b"},
        {"empty", u"", kEscapeAsBytes, ""},
    };
    for (const auto& c : cases)
    {
        SCOPED_TRACE(c.name);
        EXPECT_EQ(escaped(c.input, c.flags), c.expected);
    }
}

TEST_F(URLEscapingTest, EscapeModesFromThePreference)
{
    SetURLEscapingServices({findPhpBlock, [] { return 1; }, nullptr});
    EXPECT_EQ(escaped(u"\u00e9 x", 0), "&#233;%20x");
    SetURLEscapingServices({findPhpBlock, [] { return 7; }, nullptr});
    EXPECT_EQ(escaped(u"\u00e9", 0, 1252), "%E9");
}

TEST_F(URLEscapingTest, XsltAttributeValueTemplatesKept)
{
    SetURLEscapingServices({findPhpBlock, nullptr, [] { return true; }});
    EXPECT_EQ(escaped(u"{$base}/a b", kEscapeAsBytes), "{$base}/a%20b");
}

TEST_F(URLEscapingTest, SplitURLQuery)
{
    struct Case
    {
        const char16_t* url;
        bool found;
        int position;
        const char* query;
    };
    const Case cases[] = {
        {u"page.php?id=<?php echo $x ?>", true, 8, "?id=<?php echo $x ?>"},
        {u"a<?php $b ? 1 : 2 ?>.php", false, -1, ""},
        {u"plain.html", false, -1, ""},
        {u"x.php?", true, 5, "?"},
    };
    for (const auto& c : cases)
    {
        SCOPED_TRACE(CString(c.url).ToUtf8());
        CString query(u"junk");
        int position = 7;
        EXPECT_EQ(SplitURLQuery(CString(c.url), query, position), c.found);
        EXPECT_EQ(position, c.position);
        EXPECT_EQ(query.ToUtf8(), c.query);
    }
}

TEST_F(URLEscapingTest, CachesLiveOnlyWhileAScopeHoldsThem)
{
    const CString url(u"a<?x?>?q");
    CString query, out;
    int position;
    {
        StSplitURLQueryCache outer;
        StUnescapeURLCache unescapeScope;
        EXPECT_TRUE(SplitURLQuery(url, query, position));
        EXPECT_EQ(position, 6);
        UnescapeURL(CString(u"<?%20?>"), out);
        // Without server markup recognition the answers would differ; the cache keeps the first ones.
        SetURLEscapingServices({});
        {
            StSplitURLQueryCache inner;
        }
        EXPECT_TRUE(SplitURLQuery(url, query, position));
        EXPECT_EQ(position, 6);
        UnescapeURL(CString(u"<?%20?>"), out);
        EXPECT_EQ(out.ToUtf8(), "<?%20?>");
    }
    EXPECT_TRUE(SplitURLQuery(url, query, position));
    EXPECT_EQ(position, 2);
    UnescapeURL(CString(u"<?%20?>"), out);
    EXPECT_EQ(out.ToUtf8(), "<? ?>");
}
} // namespace
