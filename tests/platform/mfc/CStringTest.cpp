#include "mfc/CString.h"

#include <gtest/gtest.h>

#include <functional>
#include <map>
#include <string>

namespace
{

std::string show(const CString& s)
{
    return s.ToUtf8();
}

struct FormatCase
{
    const char* name;
    std::function<CString()> make;
    const char16_t* expected;
};

template <typename... Args> CString fmt(const char16_t* format, const Args&... args)
{
    CString s;
    s.Format(format, args...);
    return s;
}

TEST(CStringFormat, ConversionsFlagsWidthsAndPositions)
{
    const LONG minusOne = -1;
    const LONGLONG big = 1LL << 40;
    const CString cstr(u"obj");
    const CStringA narrow("nar");
    const FormatCase cases[] = {
        {"plain decimal", [] { return fmt(u"%d", 42); }, u"42"},
        {"i conversion", [] { return fmt(u"%i", -7); }, u"-7"},
        {"width", [] { return fmt(u"[%5d]", 42); }, u"[   42]"},
        {"left justify", [] { return fmt(u"[%-5d]", 42); }, u"[42   ]"},
        {"zero pad negative", [] { return fmt(u"%05d", -42); }, u"-0042"},
        {"plus flag", [] { return fmt(u"%+d", 5); }, u"+5"},
        {"space flag", [] { return fmt(u"% d", 5); }, u" 5"},
        {"integer precision", [] { return fmt(u"%.3d", 7); }, u"007"},
        {"hex lower", [] { return fmt(u"%x", 255); }, u"ff"},
        {"hex upper zero padded", [] { return fmt(u"%08X", 0xBEEFu); }, u"0000BEEF"},
        {"alternate hex", [] { return fmt(u"%#x", 255); }, u"0xff"},
        {"two-digit hex byte", [] { return fmt(u"%02X", 7); }, u"07"},
        {"octal", [] { return fmt(u"%o", 8); }, u"10"},
        {"unsigned of minus one", [] { return fmt(u"%u", -1); }, u"4294967295"},
        {"l is 32 bits", [=] { return fmt(u"%ld|%lu", minusOne, static_cast<DWORD>(0xFFFFFFFFu)); },
         u"-1|4294967295"},
        {"I64", [=] { return fmt(u"%I64d", big); }, u"1099511627776"},
        {"ll", [=] { return fmt(u"%lld", -big); }, u"-1099511627776"},
        {"z", [] { return fmt(u"%zu", static_cast<size_t>(1) << 33); }, u"8589934592"},
        {"h truncates", [] { return fmt(u"%hd", 70000); }, u"4464"},
        {"star width", [] { return fmt(u"[%*d]", 4, 7); }, u"[   7]"},
        {"negative star width", [] { return fmt(u"[%*d]", -4, 7); }, u"[7   ]"},
        {"star precision", [] { return fmt(u"%.*f", 2, 3.14159); }, u"3.14"},
        {"fixed", [] { return fmt(u"%f", 1.5); }, u"1.500000"},
        {"fixed precision", [] { return fmt(u"%.2f", 1.25); }, u"1.25"},
        {"l double", [] { return fmt(u"%lf", 0.5); }, u"0.500000"},
        {"exponent", [] { return fmt(u"%e", 12345.678); }, u"1.234568e+04"},
        {"general small", [] { return fmt(u"%g", 0.0001); }, u"0.0001"},
        {"general large", [] { return fmt(u"%g", 1e20); }, u"1e+20"},
        {"float promoted", [] { return fmt(u"%.1f", 2.5f); }, u"2.5"},
        {"wide string", [] { return fmt(u"<%s>", u"abc"); }, u"<abc>"},
        {"string width", [] { return fmt(u"[%5s]", u"abc"); }, u"[  abc]"},
        {"string left", [] { return fmt(u"[%-5s]", u"abc"); }, u"[abc  ]"},
        {"string precision", [] { return fmt(u"%.2s", u"abc"); }, u"ab"},
        {"ls is wide", [] { return fmt(u"%ls", u"w"); }, u"w"},
        {"S is narrow UTF-8", [] { return fmt(u"%S", "h\xC3\xA9llo"); }, u"h\u00E9llo"},
        {"hs is narrow", [] { return fmt(u"%hs", "x"); }, u"x"},
        {"narrow astral", [] { return fmt(u"%S", "\xF0\x9F\x98\x80"); }, u"\U0001F600"},
        {"null string", [] { return fmt(u"%s", static_cast<const char16_t*>(nullptr)); }, u"(null)"},
        {"CString argument", [=] { return fmt(u"%s!", cstr); }, u"obj!"},
        {"CStringA argument", [=] { return fmt(u"%S!", narrow); }, u"nar!"},
        {"char", [] { return fmt(u"%c%c", u'Z', u'\u00E9'); }, u"Z\u00E9"},
        {"narrow char", [] { return fmt(u"%C", 'q'); }, u"q"},
        {"char width", [] { return fmt(u"[%3c]", u'x'); }, u"[  x]"},
        {"percent", [] { return fmt(u"100%%"); }, u"100%"},
        {"pointer", [] { return fmt(u"%p", reinterpret_cast<void*>(0x1234)); }, u"0000000000001234"},
        {"positional swap", [] { return fmt(u"%2$s %1$s", u"a", u"b"); }, u"b a"},
        {"positional repeat", [] { return fmt(u"%1$s-%1$s", u"a"); }, u"a-a"},
        {"positional mixed types", [] { return fmt(u"%2$d:%1$s:%3$.1f", u"s", 9, 0.25); }, u"9:s:0.2"},
        {"positional star width", [] { return fmt(u"[%1$*2$d]", 7, 4); }, u"[   7]"},
        {"unnumbered among numbered is copied", [] { return fmt(u"%1$s %s", u"a"); }, u"a %s"},
        {"unknown conversion copied", [] { return fmt(u"a%yb%d", 1); }, u"a%yb1"},
        {"trailing percent", [] { return fmt(u"50%"); }, u"50%"},
        {"n writes nothing",
         [] {
             int n = 5;
             CString s = fmt(u"ab%n", &n);
             return n == 5 ? s : CString(u"written");
         },
         u"ab"},
    };
    for (const auto& c : cases)
    {
        SCOPED_TRACE(c.name);
        EXPECT_EQ(show(c.make()), show(CString(c.expected)));
    }
}

TEST(CStringFormat, AppendFormatAndNarrowFormat)
{
    CString s(u"x=");
    s.AppendFormat(u"%d", 3);
    EXPECT_EQ(show(s), "x=3");
    // The string itself as format or argument.
    s.Format(u"[%s|%s]", s.GetString(), s.GetString());
    EXPECT_EQ(show(s), "[x=3|x=3]");
    s.AppendFormat(s);
    EXPECT_EQ(show(s), "[x=3|x=3][x=3|x=3]");

    CStringA a;
    a.Format("%s/%S/%ls/%c", "n", u"w\u00E9", u"l", 'c');
    EXPECT_STREQ(a.GetString(), "n/w\xC3\xA9/l/c");
}

TEST(CStringFormat, FormatMessageInserts)
{
    struct Case
    {
        const char* name;
        std::function<CString()> make;
        const char16_t* expected;
    };
    const Case cases[] = {
        {"reordered strings",
         [] {
             CString s;
             s.FormatMessage(u"%2 and %1", u"a", u"b");
             return s;
         },
         u"b and a"},
        {"printf insert",
         [] {
             CString s;
             s.FormatMessage(u"%1!d! items in %2", 5, u"x");
             return s;
         },
         u"5 items in x"},
        {"escapes",
         [] {
             CString s;
             s.FormatMessage(u"100%% %. %!%nend");
             return s;
         },
         u"100% . !\r\nend"},
        {"%0 ends the text",
         [] {
             CString s;
             s.FormatMessage(u"one%0two");
             return s;
         },
         u"one"},
    };
    for (const auto& c : cases)
    {
        SCOPED_TRACE(c.name);
        EXPECT_EQ(show(c.make()), show(CString(c.expected)));
    }
}

TEST(CString, SearchAndExtract)
{
    const CString s(u"abcabc");
    EXPECT_EQ(s.Find(u'c'), 2);
    EXPECT_EQ(s.Find(u'c', 3), 5);
    EXPECT_EQ(s.Find(u'c', 6), -1);
    EXPECT_EQ(s.Find(u'c', -1), -1);
    EXPECT_EQ(s.Find(u"bc", 2), 4);
    EXPECT_EQ(s.Find(u"zz"), -1);
    EXPECT_EQ(s.ReverseFind(u'a'), 3);
    EXPECT_EQ(s.FindOneOf(u"xc"), 2);
    EXPECT_EQ(s.FindOneOf(u""), -1);

    struct Case
    {
        const char* name;
        CString got;
        const char16_t* expected;
    };
    const Case cases[] = {
        {"Mid", s.Mid(2, 3), u"cab"},
        {"Mid to end", s.Mid(4), u"bc"},
        {"Mid negative start", s.Mid(-3, 2), u"ab"},
        {"Mid past end", s.Mid(10, 2), u""},
        {"Mid count clamped", s.Mid(4, 100), u"bc"},
        {"Mid negative count", s.Mid(1, -1), u""},
        {"Left", s.Left(2), u"ab"},
        {"Left too long", s.Left(99), u"abcabc"},
        {"Right", s.Right(2), u"bc"},
        {"Right negative", s.Right(-2), u""},
        {"SpanIncluding", CString(u"aabxa").SpanIncluding(u"ab"), u"aab"},
        {"SpanExcluding", CString(u"key=value").SpanExcluding(u"=;"), u"key"},
    };
    for (const auto& c : cases)
    {
        SCOPED_TRACE(c.name);
        EXPECT_EQ(show(c.got), show(CString(c.expected)));
    }
}

TEST(CString, TokenizeWalksTokensAndEnds)
{
    struct Case
    {
        const char* name;
        const char16_t* text;
        const char16_t* delimiters;
        std::vector<std::string> tokens;
    };
    const Case cases[] = {
        {"simple", u"a,b,c", u",", {"a", "b", "c"}},
        {"runs of delimiters", u",,a;;b,", u",;", {"a", "b"}},
        {"only delimiters", u",,,", u",", {}},
        {"empty text", u"", u",", {}},
        {"no delimiters given", u"whole text", u"", {"whole text"}},
    };
    for (const auto& c : cases)
    {
        SCOPED_TRACE(c.name);
        const CString text(c.text);
        std::vector<std::string> got;
        int pos = 0;
        for (int guard = 0; guard < 20; ++guard)
        {
            CString token = text.Tokenize(c.delimiters, pos);
            if (pos == -1)
            {
                EXPECT_TRUE(token.IsEmpty());
                break;
            }
            got.push_back(show(token));
        }
        EXPECT_EQ(pos, -1);
        EXPECT_EQ(got, c.tokens);
    }
}

TEST(CString, EditingOperations)
{
    CString s(u"a-b-c");
    EXPECT_EQ(s.Replace(u"-", u"--"), 2);
    EXPECT_EQ(show(s), "a--b--c");
    EXPECT_EQ(s.Replace(u"", u"x"), 0);
    EXPECT_EQ(s.Replace(u"--", u""), 2);
    EXPECT_EQ(show(s), "abc");
    EXPECT_EQ(s.Replace(u'b', u'B'), 1);
    EXPECT_EQ(s.Remove(u'B'), 1);
    EXPECT_EQ(show(s), "ac");
    EXPECT_EQ(s.Insert(1, u'b'), 3);
    EXPECT_EQ(s.Insert(99, u"de"), 5);
    EXPECT_EQ(s.Insert(-5, u"_"), 6);
    EXPECT_EQ(show(s), "_abcde");
    EXPECT_EQ(s.Delete(0), 5);
    EXPECT_EQ(s.Delete(3, 99), 3);
    EXPECT_EQ(s.Delete(10, 1), 3);
    EXPECT_EQ(show(s), "abc");
    EXPECT_EQ(show(s.MakeReverse()), "cba");

    CString t(u" \t\u3000 text \r\n");
    EXPECT_EQ(show(t.Trim()), "text");
    CString nbsp(u"\u00A0x\u00A0");
    EXPECT_EQ(nbsp.Trim().GetLength(), 3) << "no-break spaces are text";
    CString marks(u"xxabcxx");
    EXPECT_EQ(show(CString(marks).TrimLeft(u'x')), "abcxx");
    EXPECT_EQ(show(CString(marks).TrimRight(u"xc")), "xxab");
    EXPECT_EQ(show(CString(marks).Trim(u"x")), "abc");
}

TEST(CString, CaseMappingAndComparison)
{
    CString s(u"Stra\u00DFe \u00C9t\u00E9 \U00010400");
    EXPECT_EQ(show(CString(s).MakeUpper()), show(CString(u"STRA\u00DFE \u00C9T\u00C9 \U00010400")));
    EXPECT_EQ(show(CString(s).MakeLower()), show(CString(u"stra\u00DFe \u00E9t\u00E9 \U00010428")));

    struct Case
    {
        const char* name;
        const char16_t* a;
        const char16_t* b;
        int compare;
        int compareNoCase;
    };
    const Case cases[] = {
        {"equal", u"abc", u"abc", 0, 0},
        {"case only", u"ABC", u"abc", -1, 0},
        {"accented case", u"\u00C9T\u00C9", u"\u00E9t\u00E9", -1, 0},
        {"prefix", u"ab", u"abc", -1, -1},
        {"underscore folds as lower case", u"_", u"A", 1, -1},
        {"greater", u"b", u"A", 1, 1},
    };
    for (const auto& c : cases)
    {
        SCOPED_TRACE(c.name);
        EXPECT_EQ(CString(c.a).Compare(c.b), c.compare);
        EXPECT_EQ(CString(c.a).CompareNoCase(c.b), c.compareNoCase);
    }

    const CString a(u"apple"), b(u"banana");
    EXPECT_TRUE(a < b);
    EXPECT_TRUE(a == u"apple");
    EXPECT_TRUE(u"apple" == a);
    EXPECT_TRUE(a != b);
    EXPECT_EQ(show(a + u'-' + b + u"!"), "apple-banana!");
    EXPECT_EQ(show(u"<" + a), "<apple");
    std::map<CString, int> ordered{{b, 2}, {a, 1}};
    EXPECT_EQ(show(ordered.begin()->first), "apple");
}

TEST(CString, BufferAccess)
{
    CString s(u"ab");
    char16_t* p = s.GetBuffer(10);
    p[2] = u'c';
    p[3] = u'\0';
    s.ReleaseBuffer();
    EXPECT_EQ(show(s), "abc");

    p = s.GetBufferSetLength(5);
    for (int i = 0; i < 5; ++i)
    {
        p[i] = static_cast<char16_t>(u'0' + i);
    }
    s.ReleaseBuffer(4);
    EXPECT_EQ(show(s), "0123");
}

TEST(CString, Utf8Conversions)
{
    struct Case
    {
        const char* name;
        std::string utf8;
        std::u16string utf16;
    };
    const Case cases[] = {
        {"ascii", "abc", u"abc"},
        {"two and three bytes", "\xC3\xA9\xE2\x82\xAC", u"\u00E9\u20AC"},
        {"astral", "\xF0\x9F\x98\x80", u"\U0001F600"},
        {"invalid byte", "a\xFFz", u"a\uFFFDz"},
        {"truncated sequence", "a\xE2\x82", u"a\uFFFD"},
    };
    for (const auto& c : cases)
    {
        SCOPED_TRACE(c.name);
        EXPECT_EQ(std::u16string(CString::FromUtf8(c.utf8).GetString()), c.utf16);
        EXPECT_EQ(Utf8ToUtf16(c.utf8), c.utf16);
    }
    EXPECT_EQ(CString(u"\u00E9\U0001F600").ToUtf8(), "\xC3\xA9\xF0\x9F\x98\x80");
    const char16_t lone[] = {u'a', 0xD800, u'b', 0};
    EXPECT_EQ(CString(lone).ToUtf8(), "a\xEF\xBF\xBD"
                                      "b");
    EXPECT_STREQ(CStringA(CString(u"\u00E9")).GetString(), "\xC3\xA9");
    EXPECT_EQ(show(CString(CStringA("\xC3\xA9"))), "\xC3\xA9");
}

TEST(CString, LoadStringUsesInstalledFunction)
{
    CString s(u"keep");
    CString::SetLoadStringFunction(nullptr);
    EXPECT_FALSE(s.LoadString(7));
    EXPECT_EQ(show(s), "keep");
    CString::SetLoadStringFunction([](UINT id, CString& out) -> BOOL {
        if (id != 7)
        {
            return FALSE;
        }
        out = u"seven";
        return TRUE;
    });
    EXPECT_TRUE(s.LoadString(7));
    EXPECT_EQ(show(s), "seven");
    EXPECT_FALSE(s.LoadString(8));
    CString::SetLoadStringFunction(nullptr);
}

} // namespace
