#include "document/StylePropertyValues.h"

#include "StyleDocumentSupport.h"
#include "css/StyleParser.h"
#include "runmodel/RunModelIds.h"
#include "runmodel/RunPosition.h"

#include <gtest/gtest.h>

using namespace styletest;

namespace
{

std::u16string Squeezed(std::u16string_view text)
{
    std::u16string out;
    for (char16_t c : text)
        if (c != u' ')
            out.push_back(c);
    return out;
}

// The state of the declaration with that text (spaces aside) in the joined set (the n-th one).
int StateOf(const StylePropertyValuesInEffect& effect, std::u16string_view declaration, int n = 0)
{
    const css::StyleSet* joined = effect.GetJoined();
    if (!joined)
        return -1;
    const auto& entries = joined->GetEntries();
    for (size_t e = 0; e < entries.size(); ++e)
        for (size_t d = 0; entries[e].declarations && d < entries[e].declarations->GetCount(); ++d)
            if (Squeezed(entries[e].declarations->GetItem(d)->GetNormalizedText()) == Squeezed(declaration) &&
                n-- == 0)
                return effect.GetState(static_cast<int>(e), static_cast<int>(d));
    return -1;
}

std::unique_ptr<StylePropertyValuesInEffect> InEffect(ParsedStyleDocument& doc, ::Run* run,
                                                      uint32_t flags = 0x93)
{
    return doc.GetStyleLookupTable()->ComputeValuesInEffect(RunPosition(run, kOffsetInsideStart), run, true,
                                                            0, flags);
}

} // namespace

TEST(StylePropertyValues, PartsThatDisagreeAreMixed)
{
    ParsedStyleDocument doc;
    doc.Load(
        u"<html><head><style>p{color:red; font-size:10px} .b{color:blue} .c{color:red}</style></head><body>"
        u"<p>alpha beta</p><p class=\"b\">gamma</p><p class=\"b\">delta</p>"
        u"<p class=\"c\">eps</p><p class=\"b c\">zeta</p></body></html>");
    RunStyleLookupTable& table = *doc.GetStyleLookupTable();
    struct Case
    {
        const char* name;
        const char16_t* from;
        const char16_t* to;
        int colorCode;
        const char16_t* color;
    };
    const Case cases[] = {
        {"two paragraphs of different colours", u"alpha", u"gamma", 2, u""},
        {"two paragraphs of one class", u"gamma", u"delta", 1, u"blue"},
        {"an overridden declaration does not make a part differ", u"eps", u"zeta", 1, u"red"},
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.name);
        RunRange range(doc.FindText(c.from), 0, doc.FindText(c.to), 2, 1);
        StylePropertyValues values;
        table.CollectSelectionStyles(range, values, 0x3);
        std::u16string text;
        EXPECT_EQ(values.GetValue(css::SP_COLOR, text), c.colorCode);
        EXPECT_EQ(Narrow(text), Narrow(c.color));
        text.clear();
        EXPECT_EQ(values.GetValue(css::SP_FONT_SIZE, text), 1);
        EXPECT_EQ(Narrow(text), "10px");
        table.ReleaseSelectionStyles(values);
        EXPECT_EQ(values.GetValue(css::SP_FONT_SIZE, text), 0);
    }
}

TEST(StylePropertyValues, WordsOfOneParagraphAgree)
{
    ParsedStyleDocument doc;
    doc.Load(
        u"<html><head><style>p{color:red}</style></head><body><p>alpha <b>beta</b> gamma</p></body></html>");
    RunRange range(doc.FindText(u"alpha"), 0, doc.FindText(u" gamma"), 3, 1);
    StylePropertyValues values;
    doc.GetStyleLookupTable()->CollectSelectionStyles(range, values, 0xB);
    std::u16string text;
    EXPECT_EQ(values.GetValue(css::SP_COLOR, text), 1);
    EXPECT_EQ(Narrow(text), "red");
    EXPECT_EQ(values.GetValue(css::SP_FONT_WEIGHT, text), 2)
        << "the bold word differs when attribute styles count";
}

TEST(StylePropertyValues, CollapsedSelectionTakesDeferredFormatting)
{
    ParsedStyleDocument doc;
    doc.Load(u"<html><head><style>p{color:red}</style></head><body><p>alpha</p></body></html>");
    RunRange caret(doc.FindText(u"alpha"), 2, doc.FindText(u"alpha"), 2, 1);
    RunStyleLookupTable& table = *doc.GetStyleLookupTable();
    StylePropertyValues values;
    table.CollectSelectionStyles(caret, values, 0x3);
    StyleDeferredState state;
    state.SetFontFamily(u"Georgia", 1);
    state.SetColor(u"green", 0);
    table.ApplyDeferredFormatting(caret, state, values);
    std::u16string text;
    EXPECT_EQ(values.GetValue(css::SP_FONT_FAMILY, text), 1);
    EXPECT_EQ(Narrow(text), "\"Georgia\"");
    EXPECT_EQ(values.GetValue(css::SP_COLOR, text), 1);
    EXPECT_EQ(Narrow(text), "red") << "a deferred colour of mode 0 is not in force";
    state.Reset();
    EXPECT_FALSE(state.GetSlot(StyleDeferredState::kFontFamily).set);
}

TEST(StylePropertyValuesInEffect, StrongestDeclarationOfEachPropertyIsInEffect)
{
    struct Case
    {
        const char* name;
        const char16_t* sheet;
        const char16_t* declaration;
        int state;
    };
    const Case cases[] = {
        {"class beats type: the winner", u"p{color:red} .x{color:blue}", u"color: blue", 1},
        {"class beats type: the loser", u"p{color:red} .x{color:blue}", u"color: red", 0},
        {"important type beats class", u"p{color:red !important} .x{color:blue}", u"color: red !important",
         1},
        {"important type beats class: the loser", u"p{color:red !important} .x{color:blue}", u"color: blue",
         0},
        {"parent's border is not inherited", u"div{border:1px solid; color:green}", u"border: 1px solid", 0},
        {"parent's colour is inherited", u"div{border:1px solid; color:green}", u"color: green", 1},
        {"own declaration overrides the parent's", u"div{color:green} p{color:red}", u"color: green", 0},
        {"disabled important lets the weaker one stay",
         u"p{color:red} .x{/* [disabled]color:blue !important; */}", u"color: red", 1},
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.name);
        ParsedStyleDocument doc;
        doc.Load(u"<html><head><style>" + std::u16string(c.sheet) +
                 u"</style></head><body><div><p class=\"x\">t</p></div></body></html>");
        auto effect = InEffect(doc, doc.Find(tagid::P));
        EXPECT_EQ(StateOf(*effect, c.declaration), c.state);
    }
}

TEST(StylePropertyValuesInEffect, TablesStopTextStylesInRenderingMode2)
{
    for (int mode : {0, 2})
    {
        SCOPED_TRACE(mode);
        ParsedStyleDocument doc;
        doc.m_renderingMode = mode;
        doc.Load(u"<html><head><style>div{font-size:20px; font-family:serif}</style></head><body>"
                 u"<div><table><tr><td>cell</td></tr></table></div></body></html>");
        auto effect = InEffect(doc, doc.Find(tagid::TD));
        EXPECT_EQ(StateOf(*effect, u"font-size: 20px"), mode == 2 ? 0 : 1);
        EXPECT_EQ(StateOf(*effect, u"font-family: serif"), 1);
    }
}

TEST(StylePropertyValuesInEffect, ForeignPseudoClassesBlockNothing)
{
    ParsedStyleDocument doc;
    doc.Load(u"<html><head><style>a{color:blue} a:hover{color:red}</style></head>"
             u"<body><p><a href=\"x.html\">t</a></p></body></html>");
    auto effect = InEffect(doc, doc.Find(tagid::A), 0x92);
    EXPECT_EQ(StateOf(*effect, u"color: red"), 1);
    EXPECT_EQ(StateOf(*effect, u"color: blue"), 1);
    int entry = 0, declaration = 0;
    EXPECT_TRUE(effect->FindInEffect(css::SP_COLOR, entry, declaration, false));
    EXPECT_EQ(entry, 0) << "the weakest entry in effect comes first";
    EXPECT_EQ(effect->GetState(99, 0), 0);
    EXPECT_EQ(effect->GetState(0, -1), 0);
    EXPECT_FALSE(effect->FindInEffect(css::SP_FONT_SIZE, entry, declaration, true));
    EXPECT_EQ(entry, -1);
    EXPECT_EQ(declaration, -1);
}

TEST(StylePropertyValuesInEffect, RuleWithTwoMatchingSelectorsGivesOneEntry)
{
    ParsedStyleDocument doc;
    doc.Load(u"<html><head><style>p, .x {color:red}</style></head><body><p class=\"x\">t</p></body></html>");
    auto effect = InEffect(doc, doc.Find(tagid::P));
    ASSERT_NE(effect->GetJoined(), nullptr);
    size_t own = 0;
    for (::Run* r : effect->GetRuns())
        own += r == doc.Find(tagid::P);
    EXPECT_EQ(own, 1u);
    EXPECT_EQ(StateOf(*effect, u"color: red"), 1);
}

TEST(StylePropertyValuesInEffect, InheritedProperties)
{
    struct Case
    {
        css::STYLE_PROPERTY_ID property;
        bool inherited;
        bool underTableRule;
    };
    const Case cases[] = {{css::SP_COLOR, true, false},
                          {css::SP_FONT_FAMILY, true, true},
                          {css::SP_MARGIN_LEFT, false, false},
                          {css::SP_FONT_SIZE, true, false},
                          {Property(u"white-space"), true, true}};
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.property);
        EXPECT_EQ(IsInheritedProperty(c.property, false), c.inherited);
        EXPECT_EQ(IsInheritedProperty(c.property, true), c.underTableRule);
    }
}
