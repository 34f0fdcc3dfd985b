#include "foundation/CSSColor.h"

#include <gtest/gtest.h>

#include <cmath>
#include <string>

namespace
{
struct Bytes
{
    int r, g, b;
    bool valid;
};

void expectColor(const CSSColorBytes& c, const Bytes& e)
{
    EXPECT_EQ(c.invalid == 0, e.valid);
    if (e.valid)
    {
        EXPECT_EQ(c.red, e.r);
        EXPECT_EQ(c.green, e.g);
        EXPECT_EQ(c.blue, e.b);
    }
}

TEST(CSSColorTest, NamedColorTableIsCompleteAndSorted)
{
    EXPECT_EQ(GetNamedColorCount(), 168);
    CSSColorBytes c;
    expectColor(LookupNamedColor(CString(u"LightGoldenrodYellow"), c), {250, 250, 210, true});
    CSSColorBytes grey;
    EXPECT_EQ(LookupNamedColor(CString(u"grey"), grey).invalid, 1) << "one spelling of each gray pair";
    CSSColorBytes lightgray;
    EXPECT_EQ(LookupNamedColor(CString(u"lightgray"), lightgray).invalid, 1);
}

TEST(CSSColorTest, GetCSSColorFormat)
{
    struct Case
    {
        const char16_t* text;
        int notation;
        double alpha;
    };
    const Case cases[] = {
        {u"rgba(1,2,3,0.5)", kColorRGBA, 0.5},
        {u"hsla(10,20%,30%,0.25)", kColorHSLA, 0.25},
        {u"rgba(10%,20%,30%,1)", kColorRGBAPercent, 1},
        {u"#abc", kColorHex3, 1},
        {u"#aabbcc", kColorHex6, 1},
        {u"RGB(1,2,3)", kColorOther, 1},
        {u"rgb(1%,2%,3%)", kColorRGBPercent, 1},
        {u"hsl(1,2%,3%)", kColorHSL, 1},
        {u"rgba(1,2,3,", kColorRGBA, 1},
        {u"", kColorOther, 1},
        {u"red", kColorOther, 1},
    };
    for (const auto& c : cases)
    {
        SCOPED_TRACE(CString(c.text).ToUtf8());
        int notation = -1;
        double alpha = -1;
        EXPECT_EQ(GetCSSColorFormat(CString(c.text), notation, alpha), c.notation);
        EXPECT_EQ(notation, c.notation);
        EXPECT_DOUBLE_EQ(alpha, c.alpha);
    }
}

TEST(CSSColorTest, ParseCSSColor)
{
    SetCSSColorServices({[](int index) { return index == 8 ? RGB(1, 2, 3) : RGB(9, 9, 9); }, nullptr});
    struct Case
    {
        const char16_t* text;
        Bytes expected;
    };
    const Case cases[] = {
        {u"#ABC", {170, 187, 204, true}},
        {u"#1234567", {0x12, 0x34, 0x56, true}},
        {u"#12345", {0x12, 0x34, 0x05, true}},
        {u"##102030", {0x10, 0x20, 0x30, true}},
        {u"#", {0, 0, 0, true}},
        {u"#xyz", {0, 0, 0, false}},
        {u"Red", {255, 0, 0, true}},
        {u"windowtext", {1, 2, 3, true}},
        {u"rgb(100%,0%,50%)", {255, 0, 127, true}},
        {u"rgb(10%,20,30)", {0, 0, 0, false}},
        {u"rgb(256,0,0)", {0, 0, 0, true}},
        {u"rgba(1,2,3,0.5)", {1, 2, 3, true}},
        {u"rgb(1,2)", {0, 0, 0, false}},
        {u"hsl(120,100%,50%)", {0, 255, 0, true}},
        {u"hsl(-240,100%,50%)", {0, 255, 0, true}},
        {u"hsl(120,100,50)", {0, 0, 0, false}},
        {u"hsl(120,100%,50%,1)", {0, 0, 0, false}},
        {u"hsl(x,100%,50%)", {0, 0, 0, false}},
        {u"nocolour", {0, 0, 0, false}},
        {u"", {0, 0, 0, false}},
    };
    for (const auto& c : cases)
    {
        SCOPED_TRACE(CString(c.text).ToUtf8());
        CSSColorBytes color;
        expectColor(ParseCSSColor(CString(c.text), color), c.expected);
    }
    CSSColorBytes huge;
    EXPECT_EQ(ParseCSSColor(CString(u"hsl(1e300,100%,50%)"), huge).invalid, 0)
        << "any hue is brought into range";
    EXPECT_EQ(ParseCSSColor(CString(u"hsl(inf,100%,50%)"), huge).invalid, 1);
    SetCSSColorServices({});
}

TEST(CSSColorTest, ParseCSSColorRGBA)
{
    struct Case
    {
        const char16_t* text;
        bool ok;
        float r, g, b, a;
    };
    const Case cases[] = {
        {u"transparent", true, 0, 0, 0, 0},
        {u"rgba(255,0,0,2)", true, 1, 0, 0, 1},
        {u"rgba(50%,0%,0%,0.5)", true, 0.5f, 0, 0, 0.5f},
        {u"hsla(0,100%,50%,0.25)", true, 1, 0, 0, 0.25f},
        {u"#ff0000", true, 1, 0, 0, 1},
        {u"bogus", false, 0, 0, 0, 0},
        {u"rgba(1,2,3)", false, 0, 0, 0, 0},
    };
    for (const auto& c : cases)
    {
        SCOPED_TRACE(CString(c.text).ToUtf8());
        CSSColorRGBA out;
        ASSERT_EQ(ParseCSSColorRGBA(CString(c.text), out), c.ok);
        if (!c.ok)
            continue;
        EXPECT_NEAR(out.red, c.r, 1e-6);
        EXPECT_NEAR(out.green, c.g, 1e-6);
        EXPECT_NEAR(out.blue, c.b, 1e-6);
        EXPECT_NEAR(out.alpha, c.a, 1e-6);
    }
}

TEST(CSSColorTest, IsHexColorText)
{
    struct Case
    {
        const char16_t* text;
        bool ok;
        int kind;
    };
    const Case cases[] = {{u" #abc ", true, 1}, {u"##abcdef", true, 2}, {u"#abcdefa", false, 1},
                          {u"#", false, 1},     {u"abc", false, 0},     {u"#ab x", false, 1}};
    for (const auto& c : cases)
    {
        int kind = 0;
        EXPECT_EQ(IsHexColorText(CString(c.text), kind), c.ok) << CString(c.text).ToUtf8();
        if (c.ok)
        {
            EXPECT_EQ(kind, c.kind);
        }
    }
}

TEST(CSSColorTest, FormatCSSColorText)
{
    struct Case
    {
        int r, g, b, notation;
        const char* plain;
        const char* withAlpha;
    };
    const Case cases[] = {
        {17, 34, 51, kColorHex3, "#123", "#123"},
        {17, 34, 50, kColorHex3, "#112232", "#112232"},
        {255, 0, 0, kColorRGBPercent, "rgb(100%,0%,0%)", "rgb(100%,0%,0%)"},
        {255, 0, 0, kColorHSLA, "hsla(0,100%,50%,1)", "hsla(0,100%,50%,0.50)"},
        {0, 255, 0, kColorHSL, "hsl(120,100%,50%)", "hsl(120,100%,50%)"},
        {1, 2, 3, kColorRGBA, "rgba(1,2,3,1)", "rgba(1,2,3,0.50)"},
        {255, 0, 128, kColorRGBAPercent, "rgba(100%,0%,50%,1)", "rgba(100%,0%,50%,0.50)"},
        {1, 2, 3, kColorOther, "#010203", "#010203"},
    };
    for (const auto& c : cases)
    {
        SCOPED_TRACE(c.plain);
        EXPECT_EQ(FormatCSSColorText(c.r, c.g, c.b, c.notation).ToUtf8(), c.plain);
        EXPECT_EQ(FormatCSSColorWithAlpha(c.r, c.g, c.b, 0.5f, c.notation).ToUtf8(), c.withAlpha);
    }
    EXPECT_TRUE(CSSColorToText(CSSColorBytes{}, kColorHex6).IsEmpty());
}

TEST(CSSColorTest, HSLRoundTrip)
{
    for (int v = 0; v < 256; v += 15)
    {
        double h, s, l, r, g, b;
        RGBToHSL(v / 255.0, (255 - v) / 255.0, 0.3, h, s, l);
        HSLToRGB(h, s, l, r, g, b);
        EXPECT_NEAR(r, v / 255.0, 1e-9);
        EXPECT_NEAR(g, (255 - v) / 255.0, 1e-9);
        EXPECT_NEAR(b, 0.3, 1e-9);
    }
}

TEST(CSSColorTest, ConvertLength)
{
    SetCSSColorServices({nullptr, [](int& x, int& y) { x = 96, y = 120; }});
    struct Case
    {
        double value;
        int from, to;
        double reference, expected;
    };
    const Case cases[] = {
        {1, kUnitIn, kUnitPt, 12, 72},
        {12, kUnitPt, kUnitEm, 12, 1},
        {2, kUnitEm, kUnitEx, 12, 4},
        {1, kUnitEm, kUnitPxHorizontal, 12, 16},
        {1, kUnitIn, kUnitPxVertical, 12, 120},
        {2.54, kUnitCm, kUnitMm, 12, 25.4},
        {5, kUnitPercent, kUnitPercent, 12, 5},
        {1, kUnitPc, kUnitPt, 12, 12},
        {3, kUnitPt, kUnitEm, 0, 0},
    };
    for (const auto& c : cases)
        EXPECT_NEAR(ConvertLength(c.value, c.from, c.to, c.reference), c.expected, 1e-9)
            << c.value << " " << c.from << "->" << c.to;
    SetCSSColorServices({});
}
} // namespace
