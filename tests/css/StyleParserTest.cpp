#include "css/StyleParser.h"

#include <gtest/gtest.h>

#include <fstream>
#include <sstream>
#include <thread>

using namespace css;
using StyleParser::UnderConstructionStack;

namespace
{

std::u16string u16(const std::string& s)
{
    // The fixtures are ASCII apart from what the tests spell out with u"" literals.
    return std::u16string(s.begin(), s.end());
}

std::string readFixture(const char* name)
{
    std::ifstream in(std::string(ZV_FIXTURES_DIR) + "/css/" + name, std::ios::binary);
    std::stringstream ss;
    ss << in.rdbuf();
    return ss.str();
}

} // namespace

TEST(StyleParserTest, SheetsRoundTripAndRecover)
{
    struct Case
    {
        const char* name;
        const char16_t* text;
        size_t rules;
        size_t imports;
        size_t errors;
    };
    const Case cases[] = {
        {"empty", u"", 0, 0, 0},
        {"only comments", u"/* a */\n  /* b */  ", 0, 0, 0},
        {"one rule", u"a { color: red; }", 1, 0, 0},
        {"stray closing brace", u"a{b:c}}\nd{e:f}", 2, 0, 1},
        {"unknown at-rule with block", u"@keyframes k { from { a: b } to { a: c } } p { x: y }", 1, 0, 1},
        {"second charset", u"@charset \"a\";\np{}\n@charset \"b\";\nq{}", 2, 0, 1},
        {"namespace then rule", u"@namespace svg url(x);\np{}", 1, 0, 1},
        {"markup wrappers", u"<!--\np{}\n-->", 1, 0, 0},
        {"imports", u"@import url(a.css);\n@import 'b.css' screen;\np{}", 1, 2, 0},
        {"declaration without colon", u"p { color red; margin: 0 }", 1, 0, 1},
        {"nested block in a broken rule", u"p { a { b } c: d }\nq{}", 2, 0, 2},
        {"media inside supports", u"@supports (x:y) { @media print { a { b: c } } }\np{}", 1, 0, 1},
        {"unclosed media block", u"@media screen { p { a: b }", 1, 0, 0},
        {"vendor hacks", u".x { width: 1px !ie; _width: 2px; *zoom: 1 }", 1, 0, 2},
        {"unterminated comment", u"p{a:b} /* open", 1, 0, 0},
        {"stray braces each recorded", u"p{((((((((((((((((((((}}}}}}}}}}}}", 1, 0, 12},
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.name);
        UnderConstructionStack builder(c.text);
        std::unique_ptr<StyleSheet> sheet = builder.BuildStyleSheet();
        ASSERT_NE(sheet, nullptr);
        EXPECT_EQ(sheet->GetSourceText(), c.text);
        EXPECT_EQ(sheet->GetRules()->GetCount(), c.rules);
        EXPECT_EQ(sheet->GetImports()->GetCount(), c.imports);
        EXPECT_EQ(builder.GetErrors().size(), c.errors);
    }
}

TEST(StyleParserTest, RealWorldSheetRoundTrips)
{
    std::u16string text = u16(readFixture("wild.css"));
    ASSERT_FALSE(text.empty());
    UnderConstructionStack builder(text);
    std::unique_ptr<StyleSheet> sheet = builder.BuildStyleSheet();
    EXPECT_EQ(sheet->GetSourceText(), text);
    EXPECT_EQ(sheet->GetImports()->GetCount(), 2u);
    EXPECT_GE(sheet->GetRules()->GetCount(), 12u);
    EXPECT_EQ(sheet->GetMediaContexts().size(), 1u);
    // The clone is parsed from the text again and has a token list of its own.
    std::unique_ptr<StyleSheetElement> clone = sheet->Clone();
    ASSERT_NE(clone, nullptr);
    EXPECT_EQ(clone->GetSourceText(), text);
    EXPECT_NE(clone->GetTokenList(), sheet->GetTokenList());
}

TEST(StyleParserTest, ErrorRanges)
{
    UnderConstructionStack builder(u"p { color red; margin: 0 }");
    std::unique_ptr<StyleSheet> sheet = builder.BuildStyleSheet();
    ASSERT_EQ(builder.GetErrors().size(), 1u);
    EXPECT_EQ(builder.GetErrors()[0].start, 4); // "color"
    EXPECT_EQ(builder.GetErrors()[0].end, 14);  // past ";"
    Rule* rule = sheet->GetRules()->GetItem(0);
    ASSERT_EQ(rule->GetDeclarations()->GetCount(), 1u);
    EXPECT_EQ(rule->GetDeclarations()->GetItem(0)->m_property, SP_MARGIN);
}

TEST(StyleParserTest, MediaBlocks)
{
    UnderConstructionStack builder(u"@media screen { p { color: red } q { color: blue } }\nr { x: y }");
    std::unique_ptr<StyleSheet> sheet = builder.BuildStyleSheet();
    ASSERT_EQ(sheet->GetRules()->GetCount(), 3u);
    Rule* p = sheet->GetRules()->GetItem(0);
    Rule* q = sheet->GetRules()->GetItem(1);
    ASSERT_EQ(p->GetMediaContexts().size(), 1u);
    EXPECT_EQ(p->GetMediaContexts()[0].text, u"screen");
    EXPECT_EQ(p->GetMediaContexts()[0].number, 1);
    ASSERT_EQ(sheet->GetMediaContexts().size(), 1u);
    EXPECT_EQ(p->GetMediaContexts()[0].block, sheet->GetMediaContexts()[0].block);
    EXPECT_EQ(q->GetMediaContexts()[0].block, nullptr);
    EXPECT_EQ(GetStyleElementKindName(sheet->GetMediaContexts()[0].block->GetType()),
              std::u16string(u"Unknown"));
    ASSERT_NE(p->m_media, nullptr);
    Declaration* colour = p->GetDeclarations()->GetItem(0);
    EXPECT_TRUE(colour->AppliesToMedium(u"screen", nullptr));
    EXPECT_FALSE(colour->AppliesToMedium(u"print", nullptr));
    EXPECT_TRUE(sheet->GetRules()->GetItem(2)->AppliesToMedium(u"print", nullptr));

    UnderConstructionStack open(u"@media screen { p { a: b }");
    std::unique_ptr<StyleSheet> unclosed = open.BuildStyleSheet();
    EXPECT_EQ(unclosed->GetMediaContexts().size(), 0u);
    ASSERT_EQ(unclosed->GetRules()->GetCount(), 1u);
    EXPECT_EQ(unclosed->GetRules()->GetItem(0)->GetMediaContexts()[0].block, nullptr);
}

TEST(StyleParserTest, MediaQueriesMatchTheView)
{
    struct Case
    {
        const char* name;
        const char16_t* query;
        int width;
        int height;
        bool matches;
    };
    const Case cases[] = {
        {"type", u"screen", 800, 600, true},
        {"other type", u"print", 800, 600, false},
        {"all", u"ALL", 800, 600, true},
        {"not", u"not print", 800, 600, true},
        {"min width met", u"screen and (min-width: 600px)", 800, 600, true},
        {"min width missed", u"screen and (min-width: 900px)", 800, 600, false},
        {"max width", u"(max-width: 500px)", 400, 600, true},
        {"max width missed", u"(max-width: 500px)", 800, 600, false},
        {"exact width", u"(width: 800px)", 800, 600, true},
        {"exact width missed", u"(width: 800px)", 801, 600, false},
        {"max width in em", u"(max-width: 40em)", 600, 600, true},
        {"width alone", u"(width)", 1, 1, true},
        {"pixel ratio alone", u"(device-pixel-ratio)", 800, 600, false},
        {"min pixel ratio", u"(min-device-pixel-ratio: 1.5)", 800, 600, false},
        {"vendor pixel ratio", u"(-webkit-min-device-pixel-ratio: 1)", 800, 600, false},
        {"landscape", u"(orientation: landscape)", 1000, 500, true},
        {"portrait square", u"(orientation: portrait)", 500, 500, true},
        {"aspect ratio", u"(min-aspect-ratio: 16/9)", 1000, 500, true},
        {"aspect ratio missed", u"(max-aspect-ratio: 1/1)", 1000, 500, false},
        {"colour", u"(min-color: 8)", 1, 1, true},
        {"monochrome", u"(monochrome)", 1, 1, false},
        {"escaped feature name", u"(min-wid\\th: 10px)", 800, 600, true},
        {"unknown feature", u"(hover: hover)", 800, 600, false},
        {"one of a list", u"print, (orientation: landscape)", 800, 600, true},
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.name);
        UnderConstructionStack builder(c.query);
        std::unique_ptr<MediaQueryList> list;
        ASSERT_TRUE(builder.ParseMediaQueryList(list));
        MediaViewContext view{c.width, c.height};
        EXPECT_EQ(list->MatchesMedia(u"screen", &view), c.matches);
    }
    UnderConstructionStack widthBuilder(u"(min-width: 1px)");
    std::unique_ptr<MediaQueryList> width;
    ASSERT_TRUE(widthBuilder.ParseMediaQueryList(width));
    EXPECT_FALSE(width->MatchesMedia(u"screen", nullptr)); // no view to measure
    EXPECT_TRUE(width->DependsOnView());
    SetMediaMatchAll(true);
    EXPECT_TRUE(width->MatchesMedia(u"print", nullptr));
    SetMediaMatchAll(false);
    EXPECT_EQ(RemoveEscapes(u"col\\or a\\\\b"), u"color a\\b");
    for (const char16_t* bad : {u"only", u"(min-width)", u"screen and", u"(width: 1px"}) // each fails
    {
        UnderConstructionStack builder(bad);
        std::unique_ptr<MediaQueryList> list;
        EXPECT_FALSE(builder.ParseMediaQueryList(list));
    }
}

TEST(StyleParserTest, Selectors)
{
    struct Case
    {
        const char* name;
        const char16_t* text;
        size_t parts;
        std::vector<int32_t> combinators;
        const char16_t* pseudoElement;
    };
    const Case cases[] = {
        {"combinators", u"a > b + c ~ d e", 5, {1, 2, 3, 0, 0}, u""},
        {"compound", u"p.x#y", 1, {0}, u""},
        {"separate", u"p .x", 2, {0, 0}, u""},
        {"double colon pseudo-element", u"p::before", 1, {0}, u"before"},
        {"single colon pseudo-element", u"a:hover:first-line", 1, {0}, u"first-line"},
        {"universal", u"* html", 2, {0, 0}, u""},
        {"functional pseudo-class", u"li:nth-child(2n+1)", 1, {0}, u""},
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.name);
        UnderConstructionStack builder(c.text);
        std::unique_ptr<FullSelector> selector;
        ASSERT_TRUE(builder.ParseFullSelector(selector));
        EXPECT_EQ(selector->GetCount(), c.parts);
        std::vector<int32_t> got(selector->m_combinators.begin(), selector->m_combinators.end());
        EXPECT_EQ(got, c.combinators);
        EXPECT_EQ(GetTokenText(selector->m_pseudoElement), c.pseudoElement);
    }
    UnderConstructionStack star(u"*");
    std::unique_ptr<SimpleSelector> simple;
    ASSERT_TRUE(star.ParseSimpleSelector(simple));
    EXPECT_EQ(simple->m_tagId, kAnyTagId);

    struct AttributeCase
    {
        const char16_t* text;
        int32_t op;
        const char16_t* value;
    };
    const AttributeCase attributes[] = {
        {u"[a]", 0, u""},         {u"[a=b]", 1, u"b"},  {u"[a~=b]", 2, u"b"}, {u"[a^='b']", 3, u"b"},
        {u"[a*=\"b\"]", 4, u"b"}, {u"[a$=b]", 5, u"b"}, {u"[a|=b]", 6, u"b"}};
    for (const AttributeCase& c : attributes)
    {
        SCOPED_TRACE(std::string(c.text, c.text + std::char_traits<char16_t>::length(c.text)).c_str());
        UnderConstructionStack builder(c.text);
        std::unique_ptr<AttributeSelector> attribute;
        ASSERT_TRUE(builder.ParseAttributeSelector(attribute));
        EXPECT_EQ(attribute->m_operator, c.op);
        std::u16string value;
        EXPECT_EQ(attribute->GetValue(value), c.op != 0);
        EXPECT_EQ(value, c.value);
    }
}

TEST(StyleParserTest, Declarations)
{
    UnderConstructionStack builder(u"color: red !important; /* [disabled]margin: 0; */\n  font-size: 12PX");
    std::unique_ptr<DeclarationList> list = builder.BuildDeclarationList();
    ASSERT_EQ(list->GetCount(), 3u);
    Declaration* colour = list->GetItem(0);
    Declaration* margin = list->GetItem(1);
    Declaration* size = list->GetItem(2);
    EXPECT_TRUE(colour->m_important);
    EXPECT_TRUE(margin->m_disabled);
    EXPECT_EQ(margin->GetFirstToken()->token.text, u"/* [disabled]");
    EXPECT_EQ(margin->GetLastToken()->token.type, DISABLED_CLOSE);
    EXPECT_EQ(size->m_property, SP_FONT_SIZE);
    Value* px = size->GetValues()->GetItem(0);
    EXPECT_EQ(px->m_kind, SV_LENGTH);
    EXPECT_EQ(px->m_unit, 8);
    EXPECT_DOUBLE_EQ(px->m_number, 12.0);
    EXPECT_EQ(list->GetSourceText(), u"color: red !important; /* [disabled]margin: 0; */\n  font-size: 12PX");

    // The comment opener moves into the marker token without adding or losing a character.
    UnderConstructionStack tight(u"/*[disabled]a:b;*/");
    std::unique_ptr<DeclarationList> tightList = tight.BuildDeclarationList();
    ASSERT_EQ(tightList->GetCount(), 1u);
    EXPECT_EQ(tightList->GetSourceText(), u"/*[disabled]a:b;*/");

    struct ValueCase
    {
        const char16_t* text;
        STYLE_VALUE_ID kind;
        double number;
    };
    const ValueCase values[] = {{u"-1.5em", SV_LENGTH, -1.5}, {u"50%", SV_PERCENTAGE, 50},
                                {u"#fff", SV_HASH_COLOR, 0},  {u"rgb(255, 0, 0)", SV_FUNCTION_COLOR, 0},
                                {u"'x'", SV_STRING, 0},       {u"url(a.png)", SV_URL, 0},
                                {u"inherit", SV_INHERIT, 0},  {u"2s", SV_TIME, 2}};
    for (const ValueCase& c : values)
    {
        UnderConstructionStack b(c.text);
        std::unique_ptr<Value> v;
        ASSERT_TRUE(b.ParseValue(v));
        EXPECT_EQ(v->m_kind, c.kind);
        EXPECT_DOUBLE_EQ(v->m_number, c.number);
    }
    UnderConstructionStack red(u"rgb(255, 0, 0)");
    std::unique_ptr<Value> v;
    ASSERT_TRUE(red.ParseValue(v));
    EXPECT_FLOAT_EQ(v->m_colour[0], 1.0f);
    EXPECT_FLOAT_EQ(v->m_colour[1], 0.0f);
}

TEST(StyleParserTest, ColourFunctionParts)
{
    struct Case
    {
        const char* name;
        const char16_t* text;
        STYLE_VALUE_ID kind;
        float colour[4];
    };
    const Case cases[] = {
        {"rgb numbers", u"rgb(255, 0, 51)", SV_FUNCTION_COLOR, {1, 0, 0.2f, 1}},
        {"rgb percentages", u"rgb(100%,50%, 0%)", SV_FUNCTION_COLOR, {1, 0.5f, 0, 1}},
        {"rgba fractions", u"rgba(0, 0, 0, .2)", SV_FUNCTION_COLOR, {0, 0, 0, 0.2f}},
        {"rgba percent alpha", u"RGBA( 255 ,255\n,0 , 40% )", SV_FUNCTION_COLOR, {1, 1, 0, 0.4f}},
        {"hsl", u"hsl(120, 100%, 25%)", SV_FUNCTION_COLOR, {120, 1, 0.25f, 1}},
        {"hsla", u"hsla(240.5,50%,50%,0.75)", SV_FUNCTION_COLOR, {240.5f, 0.5f, 0.5f, 0.75f}},
        // Not the colour grammar: a plain function, colour untouched.
        {"rgb with a unit", u"rgb(1px, 0, 0)", SV_FUNCTION, {0, 0, 0, 1}},
        {"rgb missing part", u"rgb(1, 2)", SV_FUNCTION, {0, 0, 0, 1}},
        {"rect", u"rect(1px, 2px, 3px, auto)", SV_FUNCTION, {0, 0, 0, 1}},
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.name);
        UnderConstructionStack b(c.text);
        std::unique_ptr<Value> v;
        ASSERT_TRUE(b.ParseValue(v));
        EXPECT_EQ(v->m_kind, c.kind);
        for (int i = 0; i < 4; ++i)
            EXPECT_FLOAT_EQ(v->m_colour[i], c.colour[i]) << i;
    }
}

TEST(StyleParserTest, FontFaceRules)
{
    UnderConstructionStack builder(u"p{} @font-face { font-family: A } q{} @font-face { src: url(b) }");
    RuleList rules;
    builder.ReadFontFaceRules(rules);
    EXPECT_EQ(rules.GetCount(), 2u);
}

TEST(StyleParserTest, RemovingAMediaBlock)
{
    UnderConstructionStack builder(u"a{}\n@media print {\n  b{} c{}\n}\n@media screen { d{} }\ne{}");
    std::unique_ptr<StyleSheet> sheet = builder.BuildStyleSheet();
    ASSERT_EQ(sheet->GetRules()->GetCount(), 5u);
    ASSERT_EQ(sheet->GetMediaContexts().size(), 2u);
    MediaContextEntry first = sheet->GetMediaContexts()[0];
    sheet->GetRules()->RemoveBlockItems(first.block, first.number);
    EXPECT_EQ(sheet->GetSourceText(), u"a{}\n@media screen { d{} }\ne{}");
    ASSERT_EQ(sheet->GetRules()->GetCount(), 3u);
    EXPECT_EQ(sheet->GetRules()->GetItem(1)->GetSourceText(), u"d{} ");
    ASSERT_EQ(sheet->GetMediaContexts().size(), 1u);
    EXPECT_EQ(sheet->GetMediaContexts()[0].text, u"screen");
    sheet->Format(0); // nothing left points at the removed tokens
    EXPECT_EQ(sheet->GetRules()->GetCount(), 3u);
}

namespace
{

// Kinds, texts and the values the media code reads, of every element below `element`.
std::u16string dumpMedia(StyleSheetElement* element)
{
    std::u16string out;
    struct Walk
    {
        static bool visit(StyleSheetElement* e, void* context)
        {
            auto& text = *static_cast<std::u16string*>(context);
            text += u"[" + std::u16string(GetStyleElementKindName(e->GetKind())) + u":" + e->GetSourceText();
            if (auto* value = dynamic_cast<Value*>(e))
                text +=
                    u" kind " + u16(std::to_string(value->m_kind)) + u" number " +
                    u16(std::to_string(value->m_number)) + u" colour " +
                    u16(std::to_string(value->m_colour[0]) + "," + std::to_string(value->m_colour[1]) + "," +
                        std::to_string(value->m_colour[2]) + "," + std::to_string(value->m_colour[3]));
            if (auto* expr = dynamic_cast<MediaQueryExpr*>(e))
                text += u" feature " + u16(std::to_string(expr->m_feature)) + u" comparison " +
                        u16(std::to_string(expr->m_comparison)) + u" flags " +
                        u16(std::to_string(expr->m_flags));
            if (auto* query = dynamic_cast<MediaQuery*>(e))
                text += std::u16string(query->m_not ? u" not" : u"") + (query->m_only ? u" only" : u"") +
                        (query->m_complete ? u" complete" : u"");
            e->ForEachChild(&visit, context);
            text += u"]";
            return true;
        }
    };
    Walk::visit(element, &out);
    return out;
}

bool onList(StyleSheetElement* e, void* list)
{
    return e->GetTokenList() == list && e->ForEachChild(&onList, list);
}

} // namespace

// Each rule of an @media block owns media of its own, on a token list of its own, exactly as
// parsing the block's query text again gives it; editing one rule's media touches nothing else.
TEST(StyleParserTest, EveryRuleOfAMediaBlockOwnsItsMedia)
{
    std::u16string longQuery = u"screen";
    for (int i = 0; i < 20; ++i)
        longQuery += u" and (min-width: " + u16(std::to_string(i)) + u"px)";
    struct Case
    {
        const char* name;
        std::u16string query;
    };
    const Case cases[] = {
        {"type and features", u"only screen and (min-width: 768px) and (max-width:1024px), print"},
        {"comments and ratio", u"/* c */ not print and (min-aspect-ratio: 16/9) /* d */"},
        {"colour function", u"screen and (color: rgb(1, 2, 3))"},
        {"long query", longQuery},
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.name);
        std::u16string text =
            u"@media " + c.query + u" {\n a { b: c }\n d { e: f }\n g { h: i } }\nz { y: x }";
        UnderConstructionStack builder(text);
        std::unique_ptr<StyleSheet> sheet = builder.BuildStyleSheet();
        ASSERT_EQ(sheet->GetRules()->GetCount(), 4u);
        ASSERT_EQ(sheet->GetMediaContexts().size(), 1u);
        std::unique_ptr<StyleSheetElement> clone = sheet->GetMediaContexts()[0].block->m_media->Clone();
        ASSERT_NE(clone, nullptr);
        std::vector<StyleTokenList*> lists;
        for (size_t i = 0; i < 3; ++i)
        {
            Rule* rule = sheet->GetRules()->GetItem(i);
            MediaQueryList* media = rule->m_media.get();
            ASSERT_NE(media, nullptr);
            EXPECT_EQ(media->GetParent(), rule);
            EXPECT_EQ(dumpMedia(media), dumpMedia(clone.get()));
            EXPECT_EQ(media->GetTokenList()->GetText(), clone->GetTokenList()->GetText());
            EXPECT_EQ(media->GetTokenList()->GetCount(), clone->GetTokenList()->GetCount());
            EXPECT_TRUE(onList(media, media->GetTokenList()));
            EXPECT_NE(media->GetTokenList(), sheet->GetTokenList());
            for (StyleTokenList* other : lists)
                EXPECT_NE(media->GetTokenList(), other);
            lists.push_back(media->GetTokenList());
        }
        EXPECT_EQ(sheet->GetRules()->GetItem(3)->m_media, nullptr);

        std::u16string before = dumpMedia(sheet->GetRules()->GetItem(2)->m_media.get());
        ASSERT_TRUE(SetMediaFromText(sheet->GetRules()->GetItem(1)->m_media.get(), u"handheld"));
        MediaQueryList* edited = sheet->GetRules()->GetItem(1)->m_media.get();
        ASSERT_EQ(edited->GetCount(), 1u);
        EXPECT_EQ(edited->GetItem(0)->GetFirstToken()->token.text, u"handheld");
        EXPECT_EQ(dumpMedia(sheet->GetRules()->GetItem(2)->m_media.get()), before);
        EXPECT_EQ(sheet->GetWholeText(), text);
    }
}

// Trees are built from blocks each thread keeps: a sheet may outlive the thread that built
// it and be freed on another, and the memory it held is reused intact.
TEST(StyleParserTest, SheetsOutliveAndChangeThreads)
{
    std::u16string text = u"@media screen {\n";
    for (int i = 0; i < 400; ++i)
        text += u"div.c" + u16(std::to_string(i)) + u" > a:hover, p { color: #3a3a3a; margin: 0 auto }\n";
    text += u"}\n";
    for (int round = 0; round < 3; ++round)
    {
        std::unique_ptr<StyleSheet> first, second;
        std::thread builder([&] { first = UnderConstructionStack(text).BuildStyleSheet(); });
        builder.join();
        std::thread other([&] {
            first.reset();
            second = UnderConstructionStack(text).BuildStyleSheet();
        });
        other.join();

        std::unique_ptr<StyleSheet> third = UnderConstructionStack(text).BuildStyleSheet();
        ASSERT_EQ(second->GetRules()->GetCount(), 400u);
        EXPECT_EQ(second->GetWholeText(), text);
        EXPECT_EQ(third->GetWholeText(), text);
        EXPECT_EQ(third->GetRules()->GetItem(399)->m_media->GetItem(0)->GetSourceText(), u"screen ");
    }
}
