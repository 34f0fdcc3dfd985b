#include "css/StyleFormatting.h"
#include "css/StyleParser.h"

#include <gtest/gtest.h>

using namespace css;
using StyleParser::UnderConstructionStack;

namespace
{

// Restores the default preferences when a test changed them.
struct FormatScope
{
    explicit FormatScope(const CssSourceFormat& format) { SetCssSourceFormat(format); }
    ~FormatScope() { SetCssSourceFormat(CssSourceFormat{}); }
};

} // namespace

TEST(StyleFormattingTest, Layouts)
{
    CssSourceFormat singleLine;
    singleLine.singlePropOnOneLine = true;
    CssSourceFormat spaces;
    spaces.useTabs = false;
    spaces.indentSize = 2;
    CssSourceFormat selectorLines;
    selectorLines.selectorsOnNewLine = true;
    selectorLines.openBraceOnNewLine = true;
    struct Case
    {
        const char* name;
        CssSourceFormat format;
        const char16_t* text;
        bool wholeSheet;
        const char16_t* expected;
    };
    const Case cases[] = {
        {"rule with the defaults", {}, u"a{b:c;}", false, u"a {\n\tb: c;\n}\n"},
        {"sheet with the defaults", {}, u"a{b:c;}", true, u"\na {\n\tb: c;\n}\n"},
        {"single declaration on one line", singleLine, u"a{b:c;}", false, u"a { b: c; }\n"},
        {"two declarations break", singleLine, u"a{b:c;d:e}", false, u"a {\n\tb: c;\n\td: e\n}\n"},
        {"spaces for indent", spaces, u"a{b:c}", false, u"a {\n  b: c\n}\n"},
        {"selectors and brace on new lines", selectorLines, u"a,b{c:d}", false, u"a,\nb\n{\n\tc: d\n}\n"},
        {"comment on its own line",
         {},
         u"a{\n  /* note */\n  b:c;}",
         false,
         u"a {\n\t/* note */\n\tb: c;\n}\n"},
        {"disabled declaration",
         {},
         u"a{b:c; /* [disabled]d:e; */}",
         false,
         u"a {\n\tb: c;\n\t/* [disabled]d:e; */\n}\n"},
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.name);
        FormatScope scope(c.format);
        UnderConstructionStack builder(c.text);
        std::unique_ptr<StyleSheet> sheet = builder.BuildStyleSheet();
        if (c.wholeSheet)
            sheet->Format(0);
        else
            sheet->GetRules()->GetItem(0)->Format(0);
        EXPECT_EQ(sheet->GetSourceText(), c.expected);
    }
}

TEST(StyleFormattingTest, DisablingAndEnabling)
{
    struct Case
    {
        const char* name;
        const char16_t* text;
        bool disable;
        bool changed;
        const char16_t* expected;
    };
    const Case cases[] = {
        {"disable", u"color: red", true, true, u"/* [disabled]color: red; */"},
        {"enable", u"/* [disabled]color: red; */", false, true, u"color: red;"},
        {"disable twice", u"/* [disabled]color: red; */", true, false, u"/* [disabled]color: red; */"},
        {"enable a plain declaration", u"color: red", false, false, u"color: red"},
        {"comment inside", u"color: red /* why */;", true, true, u"/* [disabled]color: red |* why *|;*/"},
        {"comment back", u"/* [disabled]color: red |* why *|;*/", false, true, u"color: red /* why */;"},
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.name);
        std::u16string text = c.text;
        EXPECT_EQ(ToggleDisabledText(nullptr, text, c.disable, true), c.changed);
        EXPECT_EQ(text, c.expected);
    }
}
