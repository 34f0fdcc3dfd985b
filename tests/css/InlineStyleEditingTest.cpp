#include "css/InlineStyleEditing.h"

#include "css/StyleIdentifiers.h"

#include <gtest/gtest.h>

#include <optional>
#include <string>

using namespace css;

namespace
{
std::string U8(const std::u16string& s)
{
    return std::string(s.begin(), s.end());
}
std::u16string U16(const char* s)
{
    std::string a(s);
    return std::u16string(a.begin(), a.end());
}
} // namespace

// The edited attribute is laid out like any edited declaration block.
TEST(InlineStyleEditingTest, SetsOnePropertyAndLaysOutTheEditedAttribute)
{
    struct Case
    {
        const char* name;
        const char* before; // null: no STYLE attribute
        STYLE_PROPERTY_ID property;
        const char* value;
        bool noLayerSync;
        bool important;
        bool changed;
        const char* after; // when changed
    };
    const Case cases[] = {
        {"new attribute", nullptr, SP_COLOR, "red", true, false, true, "color: red"},
        {"no attribute and no value", nullptr, SP_COLOR, "", true, false, false, ""},
        {"added after the others", "margin-top:0;  font-weight:bold", SP_COLOR, "red", true, false, true,
         "margin-top: 0; font-weight: bold; color: red;"},
        {"value replaced in place", "color:blue; left:3px", SP_COLOR, "red", true, false, true,
         "color: red; left: 3px"},
        {"same text, other case, still written", "color: red", SP_COLOR, "RED", true, false, true,
         "color: RED"},
        {"same text", "color: red", SP_COLOR, "red", true, false, false, ""},
        {"empty value removes", "left: 3px; color: red", SP_COLOR, "", true, false, true, "left: 3px"},
        {"made important", "color: red; left: 1px", SP_COLOR, "red", true, true, true,
         "color: red !important; left: 1px"},
        {"important dropped", "color: red !important", SP_COLOR, "red", true, false, true, "color: red"},
        {"layer sync off: only the property", "", SP_BACKGROUND_COLOR, "#fff", true, false, true,
         "background-color: #fff;"},
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.name);
        std::optional<std::u16string> before;
        if (c.before)
            before = U16(c.before);
        InlineStyleEditOptions options;
        options.noLayerSync = c.noLayerSync;
        options.important = c.important;
        std::u16string out = u"stale";
        bool changed =
            SetInlineStyleProperty(before ? &*before : nullptr, c.property, U16(c.value), options, out);
        EXPECT_EQ(changed, c.changed);
        EXPECT_EQ(U8(out), c.changed ? c.after : "");
    }
}

TEST(InlineStyleEditingTest, LayerBackgroundFollowsTheBackgroundWithItsBorder)
{
    InlineStyleEditOptions sync;
    std::u16string text;
    std::u16string start = u"left: 10px";
    ASSERT_TRUE(SetInlineStyleProperty(&start, SP_BACKGROUND_COLOR, u"#ff0000", sync, text));
    EXPECT_EQ(
        U8(text),
        "left: 10px; background-color: #ff0000; layer-background-color: #ff0000; border: 1px none #000000;");

    // Clearing the background takes the border it brought along.
    std::u16string cleared;
    ASSERT_TRUE(SetInlineStyleProperty(&text, SP_BACKGROUND_COLOR, u"", sync, cleared));
    EXPECT_EQ(U8(cleared), "left: 10px;");

    // A border of the page's own stays.
    std::u16string own = u"border: 2px solid blue; background-color: red; layer-background-color: red";
    ASSERT_TRUE(SetInlineStyleProperty(&own, SP_BACKGROUND_COLOR, u"", sync, cleared));
    EXPECT_EQ(U8(cleared), "border: 2px solid blue");

    // A layer background set apart from the background is left alone.
    std::u16string apart = u"background-color: red; layer-background-color: blue green";
    ASSERT_TRUE(SetInlineStyleProperty(&apart, SP_BACKGROUND_COLOR, u"white", sync, text));
    EXPECT_EQ(U8(text), "background-color: white; layer-background-color: blue green");
}
