#include "css/StyleApplier.h"
#include "css/StyleParser.h"
#include "css/StyleSet.h"
#include "css/StyleSheetElement.h"

#include <gtest/gtest.h>

#include <functional>
#include <memory>

using namespace css;

namespace
{

constexpr uint32_t colourWord(uint32_t red, uint32_t green, uint32_t blue)
{
    return 0x02000000u | blue << 16 | green << 8 | red;
}

} // namespace

TEST(StyleApplierTest, AppliesTheCascade)
{
    struct Case
    {
        const char* name;
        const char16_t* css; // every rule applies, later rules stronger
        bool blockRun;
        int sizeMode;
        std::function<void(const TextFormat&)> check;
    };
    const Case cases[] = {
        {"stronger colour wins", u"p{color:red} p{color:blue}", false, 0,
         [](const TextFormat& f) { EXPECT_EQ(f.textColour, colourWord(0, 0, 255)); }},
        {"cyan reads as aqua", u"p{color:cyan}", false, 0,
         [](const TextFormat& f) { EXPECT_EQ(f.textColour, colourWord(0, 255, 255)); }},
        {"disabled declaration skipped", u"p{color:red} p{width:0; /* [disabled]color:blue; */}", false, 0,
         [](const TextFormat& f) { EXPECT_EQ(f.textColour, colourWord(255, 0, 0)); }},
        {"background image sets no background", u"p{background:url(a.png) no-repeat}", false, 0,
         [](const TextFormat& f) { EXPECT_EQ(f.hasBackground, 0); }},
        {"background colour among positions", u"p{background:url(a.png) top #00ff00}", false, 0,
         [](const TextFormat& f) {
             EXPECT_EQ(f.hasBackground, 1);
             EXPECT_EQ(f.backgroundColour, colourWord(0, 255, 0));
         }},
        {"transparent clears the background", u"p{background-color:red} p{background:transparent}", false, 0,
         [](const TextFormat& f) { EXPECT_EQ(f.hasBackground, 0); }},
        {"a block keeps its background off the text", u"p{background-color:red}", true, 0,
         [](const TextFormat& f) { EXPECT_EQ(f.hasBackground, 0); }},
        {"font shorthand", u"p{font:bold 12pt/1.5 Arial}", false, 0,
         [](const TextFormat& f) {
             EXPECT_EQ(f.bold, 1);
             EXPECT_DOUBLE_EQ(f.fontSize, 12);
             EXPECT_EQ(f.lineHeight.kind, 3);
             EXPECT_EQ(f.lineHeight.number, 150);
             EXPECT_EQ(f.face, u"Arial");
         }},
        {"font beginning with normal clears style and weight",
         u"p{font-weight:bold; font-style:italic} p{font:normal 10pt Georgia}", false, 0,
         [](const TextFormat& f) {
             EXPECT_EQ(f.bold, 0);
             EXPECT_EQ(f.italic, 0);
         }},
        {"normal does not clear a style that follows", u"p{font:normal italic 10pt Georgia}", false, 0,
         [](const TextFormat& f) { EXPECT_EQ(f.italic, 1); }},
        {"larger in size mode 0", u"p{font-size:larger}", false, 0,
         [](const TextFormat& f) { EXPECT_DOUBLE_EQ(f.fontSize, 13); }},
        {"larger in size mode 1", u"p{font-size:larger}", false, 1,
         [](const TextFormat& f) { EXPECT_DOUBLE_EQ(f.fontSize, 11.5); }},
        {"size keyword from the default font", u"p{font-size:medium}", false, 0,
         [](const TextFormat& f) { EXPECT_DOUBLE_EQ(f.fontSize, 12); }},
        {"size mode 2 shifts the scale", u"p{font-size:medium}", false, 2,
         [](const TextFormat& f) { EXPECT_DOUBLE_EQ(f.fontSize, 13.5); }},
        {"percentage size", u"p{font-size:150%}", false, 0,
         [](const TextFormat& f) { EXPECT_DOUBLE_EQ(f.fontSize, 15); }},
        {"generic family", u"p{font-family:monospace}", false, 0,
         [](const TextFormat& f) { EXPECT_EQ(f.face, u"Courier New"); }},
        {"quoted family", u"p{font-family:\"Times New Roman\", serif}", false, 0,
         [](const TextFormat& f) { EXPECT_EQ(f.face, u"Times New Roman"); }},
        {"both decorations", u"p{text-decoration:underline line-through}", false, 0,
         [](const TextFormat& f) {
             EXPECT_EQ(f.underline, 1);
             EXPECT_EQ(f.lineThrough, 1);
         }},
        {"none clears decorations", u"p{text-decoration:underline} p{text-decoration:none}", false, 0,
         [](const TextFormat& f) {
             EXPECT_EQ(f.underline, 0);
             EXPECT_EQ(f.lineThrough, 0);
         }},
        {"letter spacing in pixels", u"p{letter-spacing:6pt}", false, 0,
         [](const TextFormat& f) {
             EXPECT_EQ(f.letterSpacing.kind, 4);
             EXPECT_EQ(f.letterSpacing.value, 8);
         }},
        {"percentage line height", u"p{line-height:120%}", false, 0,
         [](const TextFormat& f) {
             EXPECT_EQ(f.lineHeight.kind, 1);
             EXPECT_EQ(f.lineHeight.number, 120);
         }},
        {"transform and weight number", u"p{text-transform:uppercase; font-weight:600}", false, 0,
         [](const TextFormat& f) {
             EXPECT_EQ(f.textTransform, 2);
             EXPECT_EQ(f.bold, 1);
         }},
        {"other properties ignored", u"p{width:10px; margin:0}", false, 0,
         [](const TextFormat& f) {
             EXPECT_EQ(f.face, u"");
             EXPECT_DOUBLE_EQ(f.fontSize, 0);
         }},
    };
    StyleApplierContext context;
    context.defaultFont = [](int, std::u16string& face, double& points) {
        face = u"Default Face";
        points = 12;
    };
    StyleApplier applier(10, 10, context);
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.name);
        StyleParser::UnderConstructionStack builder(c.css);
        std::unique_ptr<StyleSheet> sheet = builder.BuildStyleSheet();
        StyleSet set;
        StyleSetEntry::ResetOrderCounter();
        for (size_t i = 0; i < sheet->GetRules()->GetCount(); ++i)
            set.AddRuleEntry(sheet->GetRules()->GetItem(i), 0);
        TextFormat format;
        applier.ApplyStyleSet(format, &set, c.blockRun, 1252, c.sizeMode);
        c.check(format);
    }
}

TEST(StyleApplierTest, NullSetAndGenericNames)
{
    StyleApplier applier(10, 10);
    TextFormat format;
    applier.ApplyStyleSet(format, nullptr, false, 1252, 0);
    EXPECT_EQ(format.face, u"");
    std::u16string name = u"SANS-SERIF";
    StyleApplier::SubstituteGenericFamily(name);
    EXPECT_EQ(name, u"Arial");
    name = u"Verdana";
    StyleApplier::SubstituteGenericFamily(name);
    EXPECT_EQ(name, u"Verdana");
    EXPECT_EQ(applier.PointsToPixels(9), 12);
}
