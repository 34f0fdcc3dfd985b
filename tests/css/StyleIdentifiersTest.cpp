#include "css/StyleIdentifiers.h"

#include <gtest/gtest.h>

#include <stdexcept>

using namespace css;

TEST(StyleIdentifiersTest, TablesHoldTheirRowsInOrder)
{
    struct Case
    {
        const char* name;
        const char16_t* text;
        int32_t id;
    };
    const Case properties[] = {
        {"first", u"alignment-adjust", 1},
        {"background", u"background", 17},
        {"border", u"border", 30},
        {"colour", u"color", 73},
        {"font", u"font", 112},
        {"font size", u"font-size", 114},
        {"margin", u"margin", 147},
        {"outline", u"outline", 274},
        {"padding", u"padding", 283},
        {"vendor", u"-moz-appearance", 162},
        {"last", u"zoom", 427},
    };
    for (const Case& c : properties)
    {
        SCOPED_TRACE(c.name);
        EXPECT_EQ(LookupStylePropertyId(c.text), c.id);
        EXPECT_EQ(std::u16string(GetStylePropertyName(c.id)), c.text);
    }
    EXPECT_EQ(GetAllStylePropertyNames().size() >= 427u, true);
    EXPECT_EQ(GetStyleValueName(1), std::u16string(u"absolute"));
    EXPECT_EQ(LookupStyleValueId(u"inherit"), SV_INHERIT);
    EXPECT_EQ(LookupStyleValueId(u"TRANSPARENT"), SV_TRANSPARENT);
    EXPECT_EQ(LookupStyleValueId(u"scalex"), LookupStyleValueId(u"scaleX"));
    EXPECT_EQ(GetStyleValueName(281), std::u16string(u"yellow"));
    EXPECT_EQ(GetStyleValueName(282), nullptr);
    EXPECT_EQ(LookupMediaQueryFeatureId(u"Width"), 18);
    EXPECT_EQ(LookupMediaQueryFeatureId(u"aspect-ratio"), 1);
    EXPECT_EQ(LookupMediaQueryFeatureId(u"-webkit-min-device-pixel-ratio"), 17);
    EXPECT_EQ(GetMediaQueryFeatureName(19), nullptr);
}

TEST(StyleIdentifiersTest, PropertyNameForms)
{
    struct Case
    {
        const char* name;
        const char16_t* text;
        int32_t id;
    };
    const Case cases[] = {
        {"capitals", u"COLOR", 73},          {"no hyphens", u"backgroundcolor", 20},
        {"camel case", u"fontSize", 114},    {"plain", u"background-color", 20},
        {"unknown", u"no-such-property", 0}, {"empty", u"", 0},
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.name);
        EXPECT_EQ(LookupStylePropertyId(c.text), c.id);
    }
    EXPECT_EQ(GetStylePropertyName(0), nullptr);
    EXPECT_THROW(GetStylePropertyName(kStylePropertyNone), std::invalid_argument);
}

TEST(StyleIdentifiersTest, ExtraPropertiesGetIdsFromTheDynamicRange)
{
    size_t before = GetExtraStylePropertyCount();
    EXPECT_EQ(RegisterExtraStyleProperty(u"Font-Size"), 0); // built-in, in any case
    int32_t first = RegisterExtraStyleProperty(u"x-test-first");
    int32_t second = RegisterExtraStyleProperty(u"x-test-second");
    EXPECT_EQ(first, kFirstDynamicStyleProperty + static_cast<int32_t>(before));
    EXPECT_EQ(second, first + 1);
    EXPECT_EQ(RegisterExtraStyleProperty(u"X-TEST-FIRST"), first);
    EXPECT_EQ(LookupStylePropertyId(u"x-test-second"), second);
    EXPECT_EQ(std::u16string(GetStylePropertyName(first)), u"x-test-first");
    EXPECT_EQ(
        GetStylePropertyName(kFirstDynamicStyleProperty + static_cast<int32_t>(GetExtraStylePropertyCount())),
        nullptr);
}

TEST(StyleIdentifiersTest, ShorthandSet)
{
    int count = 0;
    for (int32_t id = 0; id <= 430; ++id)
        if (id != kStylePropertyNone && IsShorthandProperty(id))
            ++count;
    EXPECT_EQ(count, 10);
    EXPECT_TRUE(IsShorthandProperty(SP_BORDER_TOP));
    EXPECT_FALSE(IsShorthandProperty(SP_BORDER_COLOR));
}

TEST(StyleIdentifiersTest, ExtraPropertiesFromConfigurationFiles)
{
    size_t before = GetExtraStylePropertyCount();
    // Two new names; a built-in name, a repeat and a file that does not parse add nothing.
    EXPECT_EQ(LoadExtraStyleProperties(ZV_FIXTURES_DIR "/css/CSSProperties"), 2u);
    EXPECT_EQ(GetExtraStylePropertyCount(), before + 2);
    EXPECT_EQ(LookupStylePropertyId(u"x-fixture-two"), LookupStylePropertyId(u"x-fixture-one") + 1);
    EXPECT_EQ(LookupStylePropertyId(u"x-fixture-broken"), 0);
    EXPECT_EQ(LoadExtraStyleProperties(ZV_FIXTURES_DIR "/css/no-such-folder"), 0u);
}
