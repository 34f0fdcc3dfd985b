#include "css/StyleTokenList.h"

#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

using namespace css;

namespace
{

std::u16string u16(const char* s)
{
    return std::u16string(s, s + std::char_traits<char>::length(s));
}

std::vector<int32_t> kinds(const StyleTokenList& list)
{
    std::vector<int32_t> out;
    for (StyleTokenNode* n = list.First(); n; n = StyleTokenList::Next(n))
        out.push_back(n->token.type);
    return out;
}

std::vector<std::u16string> texts(const StyleTokenList& list)
{
    std::vector<std::u16string> out;
    for (StyleTokenNode* n = list.First(); n; n = StyleTokenList::Next(n))
        out.push_back(n->token.text);
    return out;
}

} // namespace

TEST(StyleTokenListTest, TokenKinds)
{
    struct Case
    {
        const char* name;
        const char* input;
        std::vector<int32_t> kinds;
        std::vector<const char*> texts; // empty: not checked
    };
    const Case cases[] = {
        {"rule", "a { color: red; }", {IDENT, '{', IDENT, ':', IDENT, ';', '}'}, {}},
        {"disabled block",
         "/* [disabled]color:red; */",
         {DISABLED_OPEN, IDENT, ':', IDENT, ';', DISABLED_CLOSE},
         {"[disabled]", "color", ":", "red", ";", "*/"}},
        {"disabled marker later in a comment", "/* x [disabled] */", {}, {}},
        {"fraction with unit", "margin:.5em;", {IDENT, ':', 279, ';'}, {"margin", ":", ".5em", ";"}},
        {"fraction with unit at the end", ".5em", {279}, {".5em"}},
        {"number with unit at the end", "10px", {272}, {"10px"}},
        {"resolution unit at the end stays apart", "2dppx", {NUMBER, IDENT}, {"2", "dppx"}},
        {"resolution unit inside", "2dppx;", {290, ';'}, {}},
        {"unit followed by a name character", "10pxx;", {NUMBER, IDENT, ';'}, {"10", "pxx", ";"}},
        {"unit followed by a full stop", "10px.", {272, OTHER}, {}},
        {"percentage", "50%", {PERCENTAGE}, {}},
        {"no exponent", "1e3 ", {NUMBER, IDENT}, {"1", "e3"}},
        {"no sign", "-5a", {'-', NUMBER, IDENT}, {"-", "5", "a"}},
        {"double hyphen", "--x", {'-', IDENT}, {"-", "-x"}},
        {"names", "-x _5 \\61", {IDENT, IDENT, IDENT}, {"-x", "_5", "\\61"}},
        {"at keywords in any case",
         "@MEDIA @supports @-webkit-keyframes @",
         {MEDIA_SYM, ATKEYWORD, ATKEYWORD, OTHER},
         {}},
        {"at rules",
         "@import @charset @page @font-face @namespace",
         {IMPORT_SYM, CHARSET_SYM, PAGE_SYM, FONT_FACE_SYM, NAMESPACE_SYM},
         {}},
        {"markup close after a name", "a-->", {IDENT, '>'}, {"a--", ">"}},
        {"markup wrappers",
         "<!-- --> <![CDATA[ ]]> <XSL:comment> </xsl:comment>",
         {MARKUP_OPEN, MARKUP_CLOSE, MARKUP_OPEN, MARKUP_CLOSE, MARKUP_OPEN, MARKUP_CLOSE},
         {}},
        {"attached id and class", "p.x#y", {IDENT, CLASS_ATTACHED, HASH_ATTACHED}, {}},
        {"detached class", "p .x", {IDENT, CLASS}, {}},
        {"hashes", "#a ##b # x", {HASH, HASH, '#', IDENT}, {"#a", "##b", "#", "x"}},
        {"important with space", "! Important", {IMPORTANT_SYM}, {"! Important"}},
        {"lone bang", "!x", {OTHER, IDENT}, {}},
        {"strings", "'a\\'b' \"c\\\nd\"", {STRING, STRING}, {}},
        {"unterminated string", "'ab", {OTHER, IDENT}, {"'", "ab"}},
        {"urls", "url( 'a b' ) url(x.png) URL(\"q\")", {URI, URI, URI}, {}},
        {"url falls back to function", "url(a b)", {FUNCTION, IDENT, IDENT, ')'}, {}},
        {"colour functions",
         "rgb( 1 , 2 , 3 ) RGBA(1,2,3,0.5) hsl(1, 2%, 3%) hsla(1,2%,3%,1)",
         {RGB, RGBA, HSL, HSLA},
         {}},
        {"colour function with a sign",
         "rgb(-1,2,3)",
         {FUNCTION, '-', NUMBER, ',', NUMBER, ',', NUMBER, ')'},
         {}},
        {"rect", "rect(1px, 2px, 3px, auto) rect(1px 2px)", {RECT, RECT}, {}},
        {"rect with three parts", "rect(1px 2px 3px)", {FUNCTION, 272, 272, 272, ')'}, {}},
        {"function", "calc(1px + 2%)", {FUNCTION, 272, '+', PERCENTAGE, ')'}, {}},
        {"match operators", "^= $= ~= |= *=", {PREFIXMATCH, SUFFIXMATCH, '~', '=', '|', '=', '*', '='}, {}},
        {"disabled close outside a comment", "a */", {IDENT, DISABLED_CLOSE}, {}},
        {"unicode range", "U+0025-00FF u+4??", {UNICODE_RANGE, UNICODE_RANGE}, {}},
        {"template marker", "a @@(x;y)@@ b", {IDENT, IDENT}, {}},
        {"escaped comment", "a |* x; *| b", {IDENT, IDENT}, {}},
        {"others", "$ % & ? ` \\\n", {OTHER, OTHER, OTHER, OTHER, OTHER, OTHER}, {}},
        {"single characters",
         "(),/:;=>[]{}~+",
         {'(', ')', ',', '/', ':', ';', '=', '>', '[', ']', '{', '}', '~', '+'},
         {}},
        {"comments only", "/* a */ \n /* b */", {}, {}},
        {"unterminated comment", "a /* b", {IDENT}, {}},
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.name);
        std::u16string input = u16(c.input);
        StyleTokenList list(input);
        EXPECT_EQ(kinds(list), c.kinds);
        if (!c.texts.empty())
        {
            std::vector<std::u16string> expected;
            for (const char* t : c.texts)
                expected.push_back(u16(t));
            EXPECT_EQ(texts(list), expected);
        }
        EXPECT_EQ(list.GetText(), input);
    }
}

TEST(StyleTokenListTest, ByteOrderMarkIsNoPartOfTheFirstToken)
{
    StyleTokenList list(u"\uFEFFp{}");
    EXPECT_EQ(kinds(list), (std::vector<int32_t>{IDENT, '{', '}'}));
    EXPECT_EQ(list.First()->token.text, u"p");
    EXPECT_EQ(list.First()->token.leading, u"\uFEFF");
    EXPECT_EQ(list.GetText(), u"\uFEFFp{}");
    StyleTokenList alone(u"\uFEFF");
    EXPECT_TRUE(alone.IsEmpty());
    EXPECT_EQ(alone.GetText(), u"\uFEFF");
}

TEST(StyleTokenListTest, TriviaBelongsToTheTokenOnItsLine)
{
    StyleTokenList list(u"a;\n  b");
    StyleTokenNode* semi = StyleTokenList::Next(list.First());
    ASSERT_NE(semi, nullptr);
    EXPECT_EQ(semi->token.trailing, u"\n");
    EXPECT_EQ(StyleTokenList::Next(semi)->token.leading, u"  ");

    StyleTokenList rule(u"a { color: red; }");
    EXPECT_EQ(rule.First()->token.trailing, u" ");

    StyleTokenList disabled(u"/* [disabled]color:red; */");
    EXPECT_EQ(disabled.First()->token.leading, u"/* ");

    // A comment that spans lines is split at its first line break.
    StyleTokenList split(u"a /* x\ny */ b");
    EXPECT_EQ(split.First()->token.trailing, u" /* x\n");
    EXPECT_EQ(split.Last()->token.leading, u"y */ ");
}

TEST(StyleTokenListTest, OffsetsAndLines)
{
    StyleTokenList list(u"a\r\n{\n  b:1px }");
    std::vector<std::pair<int32_t, int32_t>> got;
    for (StyleTokenNode* n = list.First(); n; n = StyleTokenList::Next(n))
        got.emplace_back(n->token.offset, n->token.line);
    EXPECT_EQ(got,
              (std::vector<std::pair<int32_t, int32_t>>{{0, 0}, {3, 1}, {7, 2}, {8, 2}, {9, 2}, {13, 2}}));
}

TEST(StyleTokenListTest, SpanTextsAndKindsOfStrayCharacters)
{
    StyleTokenList list(u"a  /* c */ b\n c");
    EXPECT_EQ(GetSpanText(list.First(), list.Last(), false), u"a b c");
    EXPECT_EQ(GetSpanText(list.First(), list.Last(), true), u"a  /* c */ b\n c");
    EXPECT_EQ(GetTokenText(nullptr), u"");

    StyleToken stray{OTHER, u"", u"", u">", 0, 0};
    EXPECT_EQ(GetTokenKind(stray), '>');
    stray.text = u"$";
    EXPECT_EQ(GetTokenKind(stray), OTHER);
}

TEST(StyleTokenListTest, PrependMovesEveryToken)
{
    StyleTokenList target(u"b c");
    StyleTokenList source(u"a ");
    target.PrependTokens(source);
    EXPECT_TRUE(source.IsEmpty());
    EXPECT_EQ(target.GetText(), u"a b c");
    EXPECT_EQ(target.GetCount(), 3u);
}

TEST(StyleTokenListTest, ScanCssUrls)
{
    std::u16string text = u"@import \"a.css\";\np{background:url( 'é.png' )} q{b:url(x)}";
    std::vector<std::tuple<size_t, size_t, std::u16string>> got;
    EXPECT_TRUE(ScanCssUrls(text, [&](size_t s, size_t e, const std::u16string& a) {
        got.emplace_back(s, e, a);
        return true;
    }));
    ASSERT_EQ(got.size(), 3u);
    EXPECT_EQ(got[0], std::make_tuple(size_t(9), size_t(14), std::u16string(u"a.css")));
    // "é" takes two bytes in UTF-8, so the address ends one byte further than its UTF-16 length.
    EXPECT_EQ(std::get<2>(got[1]), u"é.png");
    EXPECT_EQ(std::get<1>(got[1]) - std::get<0>(got[1]), 6u);
    EXPECT_EQ(std::get<2>(got[2]), u"x");

    int calls = 0;
    EXPECT_FALSE(ScanCssUrls(text, [&](size_t, size_t, const std::u16string&) { return ++calls < 1; }));
    EXPECT_EQ(calls, 1);
    EXPECT_FALSE(ScanCssUrls(u"", [](size_t, size_t, const std::u16string&) { return true; }));
}

TEST(StyleTokenListTest, HostileInputRoundTrips)
{
    std::u16string deep(20000, u'{');
    deep += std::u16string(20000, u'(');
    std::u16string mixed = u"\\";
    mixed += u"'\"/*";
    mixed.push_back(static_cast<char16_t>(0xD800)); // lone surrogate
    mixed += u"url(";
    for (const std::u16string& text :
         {deep, mixed, std::u16string(u"@"), std::u16string(u"u+"), std::u16string(u"#")})
    {
        StyleTokenList list(text);
        EXPECT_EQ(list.GetText(), text);
    }
}

// Nodes live in their list's chunks: a removed node's place is reused, a list grown by
// many insertions takes new chunks, and a splice hands the source's chunks to the target,
// which keeps the nodes after the source is gone.
TEST(StyleTokenListTest, EditsAndSplicesKeepEveryNode)
{
    auto target = std::make_unique<StyleTokenList>(u"a b c d");
    {
        StyleTokenList source(u"x /* a comment long enough to leave the string's own buffer */ y z");
        target->SpliceAfter(target->First(), source);
        EXPECT_TRUE(source.IsEmpty());
    }
    EXPECT_EQ(target->GetText(),
              u"a x /* a comment long enough to leave the string's own buffer */ y zb c d");
    StyleTokenNode* x = StyleTokenList::Next(target->First());
    target->RemoveRange(x, StyleTokenList::Next(StyleTokenList::Next(x)));
    EXPECT_EQ(target->GetText(), u"a b c d");

    std::u16string expected = u"a ";
    StyleTokenNode* at = target->First();
    for (int i = 0; i < 700; ++i)
    {
        std::u16string name = u"name-long-enough-for-the-heap-" + std::u16string(1, u'a' + i % 26);
        at = target->InsertAfter(at, StyleToken{IDENT, u"", u" ", name, 0, 0});
        expected += name + u" ";
    }
    expected += u"b c d";
    EXPECT_EQ(target->GetCount(), 704u);
    EXPECT_EQ(target->GetText(), expected);

    StyleTokenList taker;
    taker.SpliceAfter(nullptr, *target);
    target.reset();
    taker.Append(StyleToken{IDENT, u" ", u"", u"e", 0, 0});
    EXPECT_EQ(taker.GetText(), expected + u" e");
    taker.RemoveRange(taker.First(), taker.Last());
    EXPECT_TRUE(taker.IsEmpty());
    taker.Append(StyleToken{IDENT, u"", u"", u"f", 0, 0});
    EXPECT_EQ(taker.GetText(), u"f");
}

TEST(StyleTokenListTest, DimensionUnitsInAnyCase)
{
    for (size_t i = 0; i < std::size(kDimensionUnits); ++i)
    {
        std::u16string unit(kDimensionUnits[i]);
        SCOPED_TRACE(std::string(unit.begin(), unit.end()));
        EXPECT_EQ(DimensionKindOfUnit(unit), DIM_FIRST + static_cast<int32_t>(i));
        for (char16_t& c : unit)
            c = static_cast<char16_t>(c - 32);
        EXPECT_EQ(DimensionKindOfUnit(unit), DIM_FIRST + static_cast<int32_t>(i));
    }
    for (std::u16string_view other : {u"", u"pxx", u"p", u"dppxx", u"p\u00f8", u"\u0170x", u"p-"})
        EXPECT_EQ(DimensionKindOfUnit(other), 0) << std::string(other.begin(), other.end());
}
