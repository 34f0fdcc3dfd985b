#include "css/StyleSetWriter.h"
#include "css/StyleParser.h"
#include "css/StyleSet.h"
#include "css/StyleSheetElement.h"

#include <gtest/gtest.h>

#include <memory>
#include <string>

using namespace css;
using StyleParser::UnderConstructionStack;

namespace
{

// Restores the process-wide shorthand preferences a case changed.
class PreferencesScope
{
public:
    explicit PreferencesScope(const StyleShorthandPreferences& p) : m_saved(GetStyleShorthandPreferences())
    {
        SetStyleShorthandPreferences(p);
    }
    ~PreferencesScope() { SetStyleShorthandPreferences(m_saved); }

private:
    StyleShorthandPreferences m_saved;
};

// The declarations of a block as "name:value", disabled ones marked "!", joined by "; ".
std::u16string describe(const DeclarationList* list)
{
    std::u16string out;
    for (size_t i = 0; list && i < list->GetCount(); ++i)
    {
        const Declaration* d = list->GetItem(i);
        if (!out.empty())
            out += u"; ";
        if (d->IsDisabled())
            out += u"!";
        out += d->GetPropertyName() + u":" + d->GetValueText();
    }
    return out;
}

// A sheet whose rules all apply to one element, in source order.
struct SheetSet
{
    explicit SheetSet(const char16_t* css)
    {
        UnderConstructionStack builder(css);
        sheet.reset(builder.BuildStyleSheet().release());
        StyleSetEntry::ResetOrderCounter();
        for (size_t i = 0; i < sheet->GetRules()->GetCount(); ++i)
            set.AddRuleEntry(sheet->GetRules()->GetItem(i), 0);
    }
    std::u16string Rule(size_t i) const { return describe(sheet->GetRules()->GetItem(i)->GetDeclarations()); }

    std::unique_ptr<StyleSheet> sheet;
    StyleSet set;
};

struct WriteCase
{
    const char* name;
    StyleShorthandPreferences preferences;
    const char16_t* css;
    STYLE_PROPERTY_ID property;
    const char16_t* value;
    bool disabled;
    bool useBorderLogic;
    bool replaceLonghands;
    const char16_t* expected; // the first rule's declarations afterwards
};

StyleShorthandPreferences prefs(bool marginPadding, bool font, bool preserve, bool radius = false,
                                bool listStyle = false, bool border = false)
{
    StyleShorthandPreferences p;
    p.marginPaddingShorthand = marginPadding;
    p.fontShorthand = font;
    p.preserveShorthand = preserve;
    p.borderRadiusShorthand = radius;
    p.listStyleShorthand = listStyle;
    p.borderShorthand = border;
    return p;
}

void runCases(const WriteCase* begin, const WriteCase* end)
{
    for (const WriteCase* c = begin; c != end; ++c)
    {
        SCOPED_TRACE(c->name);
        PreferencesScope scope(c->preferences);
        SheetSet s(c->css);
        StyleSetWriter writer(s.set);
        StyleWriteFolder folder{s.sheet.get(), 0};
        writer.SetPropertyValue(c->property, c->value, &folder, c->disabled, false, c->useBorderLogic, false,
                                c->replaceLonghands, false);
        EXPECT_EQ(s.Rule(0), std::u16string(c->expected));
        // The written text reads back as the same declarations.
        std::u16string whole = s.sheet->GetWholeText();
        UnderConstructionStack reread(whole);
        std::unique_ptr<StyleSheet> again = reread.BuildStyleSheet();
        EXPECT_EQ(describe(again->GetRules()->GetItem(0)->GetDeclarations()), std::u16string(c->expected))
            << std::string(whole.begin(), whole.end());
        EXPECT_EQ(s.sheet->GetRules()->GetCount(), 1u) << "no rule may be added";
    }
}

} // namespace

// Whether an edit goes through the shorthand follows the preferences and the form the rule has.
TEST(StyleSetWriterTest, ShorthandCompositionPerPreferences)
{
    const WriteCase cases[] = {
        {"margin longhand alone while the preference is off", prefs(false, false, true), u"p{margin-top:1px}",
         SP_MARGIN_LEFT, u"2px", false, false, false, u"margin-top:1px; margin-left:2px"},
        {"preference on but not every side declared", prefs(true, false, true), u"p{margin-top:1px}",
         SP_MARGIN_LEFT, u"2px", false, false, false, u"margin-top:1px; margin-left:2px"},
        {"all four sides compose where the first stood", prefs(true, false, true),
         u"p{color:red; margin-top:1px; margin-right:2px; margin-bottom:3px; margin-left:4px; width:5px}",
         SP_MARGIN_LEFT, u"2px", false, true, false, u"color:red; margin:1px 2px 3px; width:5px"},
        {"four equal sides give one value", prefs(true, false, true),
         u"p{padding-top:1px; padding-right:1px; padding-bottom:1px; padding-left:3px}", SP_PADDING_LEFT,
         u"1px", false, true, false, u"padding:1px"},
        {"equal pairs give two values", prefs(true, false, true),
         u"p{margin-top:1px; margin-right:2px; margin-bottom:1px; margin-left:9px}", SP_MARGIN_LEFT, u"2px",
         false, true, false, u"margin:1px 2px"},
        {"preserved margin shorthand is rewritten", prefs(false, false, true), u"p{margin:1px}",
         SP_MARGIN_TOP, u"4px", false, false, false, u"margin:4px 1px 1px"},
        {"shorthand not preserved: longhand after it", prefs(false, false, false), u"p{margin:1px}",
         SP_MARGIN_TOP, u"4px", false, false, false, u"margin:1px; margin-top:4px"},
        {"font shorthand kept while preserving", prefs(false, false, true), u"p{font:12px Arial}",
         SP_FONT_SIZE, u"14px", false, false, false, u"font:14px Arial"},
        {"font without a family stays a longhand", prefs(false, true, true), u"p{font-size:12px}",
         SP_FONT_SIZE, u"14px", false, false, false, u"font-size:14px"},
        {"font composed from its longhands", prefs(false, true, true),
         u"p{font-family:Arial; font-weight:bold; font-style:normal}", SP_FONT_SIZE, u"9px", false, true,
         false, u"font:bold normal 9px Arial"},
        {"font longhands stay while the font preference is off", prefs(false, false, true),
         u"p{font-family:Arial; font-size:9px}", SP_FONT_WEIGHT, u"bold", false, true, false,
         u"font-family:Arial; font-size:9px; font-weight:bold"},
        {"radius corners stay while the radius preference is off", prefs(true, true, true),
         u"p{border-top-left-radius:1px; border-top-right-radius:1px; border-bottom-right-radius:1px; "
         u"border-bottom-left-radius:1px}",
         58, u"2px", false, true, false,
         u"border-top-left-radius:2px; border-top-right-radius:1px; border-bottom-right-radius:1px; "
         u"border-bottom-left-radius:1px"},
        {"radius corners compose", prefs(false, false, true, true),
         u"p{border-top-left-radius:1px; border-top-right-radius:1px; border-bottom-right-radius:1px; "
         u"border-bottom-left-radius:1px}",
         58, u"1px 4px", false, true, false, u"border-radius:1px / 4px 1px 1px"},
        {"list-style with type none", prefs(false, false, true, false, true),
         u"p{list-style-type:none; list-style-image:url(a.png)}", 145, u"inside", false, true, false,
         u"list-style:url(a.png) none inside"},
        {"longhand that already beats the shorthand is edited in place", prefs(true, false, true),
         u"p{margin:1px; margin-left:2px}", SP_MARGIN_LEFT, u"3px", false, false, false,
         u"margin:1px; margin-left:3px"},
    };
    runCases(std::begin(cases), std::end(cases));
}

TEST(StyleSetWriterTest, DisablingRemovingAndReplacing)
{
    const WriteCase cases[] = {
        {"disabling a side of a winning shorthand expands it", prefs(false, false, true),
         u"p{margin:1px 2px}", SP_MARGIN_LEFT, u"2px", true, true, false,
         u"margin-top:1px; margin-right:2px; margin-bottom:1px; !margin-left:2px"},
        {"disabling a longhand alone", prefs(false, false, true), u"p{color:red; width:1px}", SP_COLOR,
         u"red", true, false, false, u"!color:red; width:1px"},
        {"enabling a disabled declaration", prefs(false, false, true),
         u"p{width:1px; /* [disabled]color:red; */ height:2px}", SP_COLOR, u"red", false, false, false,
         u"width:1px; color:red; height:2px"},
        {"empty value removes", prefs(false, false, true), u"p{color:red; width:1px}", SP_COLOR, u"", false,
         false, false, u"width:1px"},
        {"empty value creates nothing", prefs(false, false, true), u"p{width:1px}", SP_COLOR, u"", false,
         false, false, u"width:1px"},
        {"replacing longhands removes every component", prefs(false, false, true),
         u"p{padding-top:1px; color:red; padding-left:2px}", SP_PADDING, u"5px", false, false, true,
         u"padding:5px; color:red"},
        {"background expanded for a component edit", prefs(false, false, true), u"p{background:red}",
         SP_BACKGROUND_IMAGE, u"url(a.png)", false, true, false,
         u"background-color:red; background-image:url(a.png)"},
        {"border longhands that agree become one border", prefs(false, false, true, false, false, true),
         u"p{border-top-width:1px; border-top-style:solid; border-top-color:red; border-right-width:1px; "
         u"border-right-style:solid; border-right-color:red; border-bottom-width:1px; "
         u"border-bottom-style:solid; border-bottom-color:red; border-left-width:2px; "
         u"border-left-style:solid; border-left-color:red}",
         48, u"1px", false, true, false, u"border:1px solid red"},
        {"border longhand alone while the preference is off", prefs(false, false, true),
         u"p{border-top-width:1px}", 48, u" 2px ", false, true, false,
         u"border-top-width:1px; border-left-width:2px"},
    };
    runCases(std::begin(cases), std::end(cases));
}

// Where no block can take a new declaration, a rule of its own is written.
TEST(StyleSetWriterTest, NewRuleWhenNoBlockTakesTheWrite)
{
    {
        SCOPED_TRACE("set without entries uses the scratch sheet");
        StyleSet set;
        StyleSetWriter writer(set);
        writer.SetPropertyValue(SP_COLOR, u"red", nullptr, false, false, false, false, false, false);
        ASSERT_NE(writer.GetScratchSheet(), nullptr);
        ASSERT_EQ(writer.GetScratchSheet()->GetRules()->GetCount(), 1u);
        EXPECT_EQ(writer.GetScratchSheet()->GetRules()->GetItem(0)->GetSelectors()->GetNormalizedText(),
                  u"dummy");
        ASSERT_EQ(set.GetCount(), 1u);
        EXPECT_EQ(describe(set.GetEntries()[0].declarations), u"color:red");
    }
    {
        SCOPED_TRACE("a grouped rule is left alone");
        SheetSet s(u"h1, p{color:red}");
        StyleSetWriter writer(s.set);
        StyleWriteFolder folder{s.sheet.get(), 0};
        writer.SetPropertyValue(SP_MARGIN_TOP, u"1px", &folder, false, false, false, false, false, false);
        EXPECT_EQ(s.Rule(0), u"color:red");
        ASSERT_EQ(s.sheet->GetRules()->GetCount(), 2u);
        EXPECT_EQ(s.Rule(1), u"margin-top:1px");
        EXPECT_EQ(s.sheet->GetRules()->GetItem(1)->GetSelectors()->GetNormalizedText(), u"h1");
        EXPECT_EQ(s.set.GetCount(), 2u);
    }
    {
        SCOPED_TRACE("the most significant single rule takes a new declaration");
        SheetSet s(u"p{color:red} .x{width:1px}");
        StyleSetWriter writer(s.set);
        StyleWriteFolder folder{s.sheet.get(), 0};
        writer.SetPropertyValue(SP_MARGIN_TOP, u"1px", &folder, false, false, false, false, false, false);
        EXPECT_EQ(s.Rule(0), u"color:red");
        EXPECT_EQ(s.Rule(1), u"width:1px; margin-top:1px");
    }
}

TEST(StyleSetWriterTest, TransitionVendorVariants)
{
    SheetSet s(u"p{-moz-transition:all 1s; -webkit-transition-delay:2s; -o-transition:x 1s; "
               u"transition-duration:3s; color:red}");
    StyleSetWriter writer(s.set);
    StyleWriteFolder folder{s.sheet.get(), 0};
    writer.SetTransitionValue(u"opacity 2s", TransitionPrefixes{true, false}, &folder);
    EXPECT_EQ(s.Rule(0), u"color:red; -webkit-transition:opacity 2s; transition:opacity 2s");
}

// Composing moves the insertion point for its own use and gives the caller's back.
TEST(StyleSetWriterTest, ComposeRestoresTheInsertionPoint)
{
    PreferencesScope scope(prefs(true, false, true));
    SheetSet s(u"p{color:red; margin-top:1px; margin-right:1px; margin-bottom:1px; margin-left:1px}");
    StyleSetWriter writer(s.set);
    StyleWriteFolder folder{s.sheet.get(), 0};
    writer.SetInsertionPoint(SP_COLOR, 1, true);
    ASSERT_EQ(writer.GetInsertionIndex(), 0);
    writer.SetPropertyValue(SP_MARGIN_TOP, u"1px", &folder, false, false, true, false, false, false);
    EXPECT_EQ(s.Rule(0), u"color:red; margin:1px");
    EXPECT_EQ(writer.GetInsertionList(), s.set.GetEntries()[0].declarations);
    EXPECT_EQ(writer.GetInsertionIndex(), 0);
}

TEST(StyleSetWriterTest, SideListsAndJoins)
{
    struct Case
    {
        const char* name;
        const char16_t *top, *right, *bottom, *left;
        bool composed;
        const char16_t* expected;
    };
    const Case cases[] = {
        {"all equal", u"1px", u"1px", u"1px", u"1px", true, u"1px"},
        {"pairs", u"1px", u"2px", u"1px", u"2px", true, u"1px 2px"},
        {"right equals left", u"1px", u"2px", u"3px", u"2px", true, u"1px 2px 3px"},
        {"all differ", u"1px", u"2px", u"3px", u"4px", true, u"1px 2px 3px 4px"},
        {"case counts", u"RED", u"red", u"RED", u"red", true, u"RED red"},
        {"an empty side", u"1px", u"", u"1px", u"1px", false, u""},
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.name);
        std::u16string out;
        EXPECT_EQ(ComposeFourSides(c.top, c.right, c.bottom, c.left, out), c.composed);
        if (c.composed)
        {
            EXPECT_EQ(out, c.expected);
        }
    }
    std::u16string joined;
    EXPECT_TRUE(JoinNonEmpty(u"1px", u"", u"red", joined));
    EXPECT_EQ(joined, u"1px red");
    EXPECT_FALSE(JoinNonEmpty(u"", u"", u"", joined));
}

TEST(StyleSetWriterTest, ShorthandCompleteness)
{
    struct Case
    {
        const char* name;
        const char16_t* css;
        STYLE_PROPERTY_ID shorthand, edited;
        bool complete;
    };
    const Case cases[] = {
        {"side shorthand declared", u"p{border-top:1px solid}", SP_BORDER_TOP, 57, true},
        {"disabled side shorthand does not count", u"p{width:0; /* [disabled]border-top:1px solid; */}",
         SP_BORDER_TOP, 57, false},
        {"the other longhands of a side", u"p{border-top-width:1px; border-top-style:solid}", SP_BORDER_TOP,
         57, true},
        {"a missing longhand of a side", u"p{border-top-width:1px}", SP_BORDER_TOP, 57, false},
        {"margin sides but the edited one", u"p{margin-top:1px; margin-right:1px; margin-bottom:1px}",
         SP_MARGIN, SP_MARGIN_LEFT, true},
        {"margin shorthand alone is not enough", u"p{margin:1px}", SP_MARGIN, SP_MARGIN_LEFT, false},
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.name);
        SheetSet s(c.css);
        StyleSetWriter writer(s.set);
        EXPECT_EQ(writer.IsShorthandComplete(c.shorthand, c.edited), c.complete);
    }
}

// The border family: side, aspect and whole-border shorthands.
TEST(StyleSetWriterTest, BorderFamily)
{
    const WriteCase cases[] = {
        {"a side shorthand takes its colour", prefs(false, false, true), u"p{border-top:1px solid red}", 57,
         u"blue", false, true, false, u"border-top:1px solid blue"},
        {"border-width with uniform style and colour becomes border",
         prefs(false, false, true, false, false, true),
         u"p{border-width:1px; border-style:solid; border-color:red}", SP_BORDER_WIDTH, u"2px", false, true,
         false, u"border:2px solid red"},
        {"border-width alone while the preference is off", prefs(false, false, true),
         u"p{border-width:1px; border-style:solid; border-color:red}", SP_BORDER_WIDTH, u"2px", false, true,
         false, u"border-width:2px; border-style:solid; border-color:red"},
        {"disabling a side width of an enabled border", prefs(false, false, true), u"p{border:1px solid red}",
         48, u"1px", true, true, false,
         u"border-top-width:1px; border-bottom-width:1px; border-right-width:1px; !border-left-width:1px; "
         u"border-style:solid; border-color:red"},
    };
    runCases(std::begin(cases), std::end(cases));
}

TEST(StyleSetWriterTest, BorderLonghandEdit)
{
    {
        SCOPED_TRACE("a side shorthand is expanded for its colour");
        SheetSet s(u"p{width:0; border-top:1px solid red; height:0}");
        StyleSetWriter writer(s.set);
        StyleWriteFolder folder{s.sheet.get(), 0};
        BorderFamilyValues values;
        writer.CollectBorderValues(values);
        values.Set(57, u"blue");
        EXPECT_TRUE(writer.WriteBorderLonghandEdit(57, values, false, false, &folder));
        EXPECT_EQ(s.Rule(0),
                  u"width:0; border-top-width:1px; border-top-style:solid; border-top-color:blue; height:0");
    }
    {
        SCOPED_TRACE("a disabled side shorthand takes no disabling edit");
        const char16_t* css = u"p{width:0; /* [disabled]border-left:1px solid; */}";
        SheetSet s(css);
        StyleSetWriter writer(s.set);
        StyleWriteFolder folder{s.sheet.get(), 0};
        BorderFamilyValues values;
        writer.CollectBorderValues(values);
        EXPECT_FALSE(writer.WriteBorderLonghandEdit(48, values, true, false, &folder));
        EXPECT_EQ(s.sheet->GetWholeText(), css);
    }
}

TEST(StyleSetWriterTest, ScratchDeclarations)
{
    SheetSet s(u"p{color:blue}");
    StyleSetWriter writer(s.set);
    writer.AddScratchDeclaration(SP_COLOR, u"red");
    writer.AddScratchDeclaration(SP_FONT_FAMILY, u"Times New Roman");
    StyleSheet* scratch = writer.GetScratchSheet();
    ASSERT_NE(scratch, nullptr);
    ASSERT_EQ(scratch->GetRules()->GetCount(), 2u);
    ASSERT_EQ(s.set.GetCount(), 3u);
    const StyleSetEntry& first = s.set.GetEntries()[1];
    const StyleSetEntry& second = s.set.GetEntries()[2];
    EXPECT_EQ(first.origin, StyleSetWriter::kScratchOrigin);
    EXPECT_EQ(first.selector->GetNormalizedText(), u"dummy");
    EXPECT_EQ(describe(first.declarations), u"color:red");
    EXPECT_EQ(describe(second.declarations), u"font-family:\"Times New Roman\"");
    ASSERT_EQ(second.declarations->GetItem(0)->GetValues()->GetCount(), 1u) << "one string value";
    EXPECT_EQ(s.Rule(0), u"color:blue") << "the page's sheet is left alone";
}

// Whatever path an edit takes, the sheet's text must read back as the declarations the model holds.
TEST(StyleSetWriterTest, EveryPathLeavesTextThatReadsBack)
{
    const char16_t* sheets[] = {
        u"p{border:1px solid red; margin:1px 2px}",
        u"p{border-top:1px solid; /* [disabled]border-left:2px dotted; */ border-width:3px}",
        u"p{width:0; /* [disabled]border:1px solid blue; */ padding-top:1px; padding:2px}",
        u"p{font:bold 12px/2 Arial; background:url(a.png) red; list-style:none; outline:thin solid}",
        u"h1, p{color:red} p{border-color:red green; border-style:solid; margin-left:1px}",
    };
    const STYLE_PROPERTY_ID properties[] = {SP_BORDER_TOP,
                                            48,
                                            57,
                                            60,
                                            SP_BORDER_WIDTH,
                                            SP_BORDER_STYLE,
                                            SP_BORDER_COLOR,
                                            SP_MARGIN_LEFT,
                                            SP_PADDING_TOP,
                                            SP_FONT_SIZE,
                                            SP_BACKGROUND_IMAGE,
                                            145,
                                            277,
                                            SP_MARGIN,
                                            SP_COLOR};
    for (bool preferences : {false, true})
    {
        StyleShorthandPreferences p =
            prefs(preferences, preferences, true, preferences, preferences, preferences);
        PreferencesScope scope(p);
        for (const char16_t* css : sheets)
            for (STYLE_PROPERTY_ID property : properties)
                for (int flags = 0; flags < 16; ++flags)
                {
                    bool disabled = flags & 1, borderLogic = flags & 2, removing = flags & 4,
                         keepForm = flags & 8;
                    SheetSet s(css);
                    StyleSetWriter writer(s.set);
                    StyleWriteFolder folder{s.sheet.get(), 0};
                    writer.SetPropertyValue(property, removing ? u"" : u"3px", &folder, disabled, keepForm,
                                            borderLogic, removing, false, false);
                    std::u16string whole = s.sheet->GetWholeText();
                    UnderConstructionStack reread(whole);
                    std::unique_ptr<StyleSheet> again = reread.BuildStyleSheet();
                    ASSERT_EQ(again->GetRules()->GetCount(), s.sheet->GetRules()->GetCount());
                    for (size_t i = 0; i < again->GetRules()->GetCount(); ++i)
                        ASSERT_EQ(describe(again->GetRules()->GetItem(i)->GetDeclarations()), s.Rule(i))
                            << "property " << property << " flags " << flags << "\n"
                            << std::string(whole.begin(), whole.end());
                    EXPECT_EQ(writer.GetInsertionList(), nullptr) << "the insertion point is given back";
                }
    }
}

// An edit of a grouped rule changes only the rule of the entry's own selector, as the set asks.
TEST(StyleSetWriterTest, GroupedRulesSplitBeforeAnEdit)
{
    struct Case
    {
        const char* name;
        const char16_t* css;
        STYLE_PROPERTY_ID property;
        const char16_t* value;
        bool disabled;
        int32_t split;
        const char16_t* expected; // the whole sheet afterwards
    };
    const Case cases[] = {
        {"the selector leaves its group", u"h1, p{color:red; margin:0}", SP_COLOR, u"blue", false, 1,
         u"p{color:red; margin:0}h1 {\n\tcolor: blue;\n\tmargin: 0\n} "},
        {"one of three", u"h1 , p, em {color:red}", SP_COLOR, u"blue", false, 1,
         u"p, em {color:red}h1 {\n\tcolor: blue\n} "},
        {"a removal splits too", u"h1, p{color:red; margin:0}", SP_COLOR, u"", false, 1,
         u"p{color:red; margin:0}h1 {\n\tmargin: 0\n} "},
        {"comments and disabled declarations come along", u"h1, p{color:red /* c */; /* [disabled]top:0; */}",
         SP_COLOR, u"blue", false, 1,
         u"p{color:red /* c */; /* [disabled]top:0; */}h1 {\n\tcolor: blue /* c */;\n\t/* [disabled]top:0; "
         u"*/\n} "},
        {"a single selector is edited in place", u"h1{color:red}", SP_COLOR, u"blue", false, 1,
         u"h1{\n\tcolor: blue\n}"},
        {"only the flag changes: no split", u"h1, p{color:red}", SP_COLOR, u"red", true, 1,
         u"h1, p{/* [disabled]color:red; */}"},
        {"splitting turned off", u"h1, p{color:red}", SP_COLOR, u"blue", false, 0,
         u"h1, p{\n\tcolor: blue\n}"},
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.name);
        SheetSet s(c.css);
        s.set.m_splitGroupedRules = c.split;
        StyleSetWriter writer(s.set);
        StyleWriteFolder folder{s.sheet.get(), 0};
        writer.SetPropertyValue(c.property, c.value, &folder, c.disabled, false, false, false, false, false);
        EXPECT_EQ(s.sheet->GetWholeText(), c.expected);
        // The set now describes the edited rule through the entry's own selector.
        ASSERT_EQ(s.set.GetCount(), 1u);
        const StyleSetEntry& entry = s.set.GetEntries()[0];
        EXPECT_EQ(entry.selector->GetText(), u"h1");
        EXPECT_EQ(FindAncestorOfKind(entry.declarations, SET_RULE),
                  FindAncestorOfKind(const_cast<FullSelector*>(entry.selector), SET_RULE));
        UnderConstructionStack reread(s.sheet->GetWholeText());
        EXPECT_EQ(reread.BuildStyleSheet()->GetSourceText(), s.sheet->GetWholeText());
    }
    SheetSet s(u"h1, p{color:red}");
    {
        SCOPED_TRACE("without a folder the split rule stays in the entry's own sheet");
        SheetSet own(u"h1, p{color:red}");
        StyleSetWriter writer(own.set);
        writer.SetPropertyValue(SP_COLOR, u"blue", nullptr, false, false, false, false, false, false);
        EXPECT_EQ(own.sheet->GetWholeText(), u"p{color:red}h1 {\n\tcolor: blue\n} ");
        ASSERT_NE(writer.GetScratchSheet(), nullptr);
        EXPECT_EQ(writer.GetScratchSheet()->GetRules()->GetCount(), 0u);
    }
    EXPECT_THROW(s.set.SplitGroupedEntry(1, s.sheet.get(), 0), std::out_of_range);
    EXPECT_THROW(s.set.RemoveEntryAt(1), std::out_of_range);
}
