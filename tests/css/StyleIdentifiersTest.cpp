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

// Every name of the tables is found from its own spelling and from a case-changed one, a
// name that repeats an earlier row answers that row, and near misses answer nothing.
TEST(StyleIdentifiersTest, EveryTableNameIsFoundInAnyCase)
{
    auto upper = [](std::u16string s) {
        for (char16_t& c : s)
            if (c >= u'a' && c <= u'z')
                c = static_cast<char16_t>(c - 32);
        return s;
    };
    struct Table
    {
        const char* name;
        int32_t count;
        const char16_t* (*nameOf)(int32_t);
        int32_t (*lookup)(std::u16string_view);
    };
    const Table tables[] = {
        {"properties", kStylePropertyCount, &GetStylePropertyName, &LookupStylePropertyId},
        {"values", kStyleValueKeywordCount, &GetStyleValueName, &LookupStyleValueId},
        {"media features", kMediaQueryFeatureCount, &GetMediaQueryFeatureName, &LookupMediaQueryFeatureId},
    };
    for (const Table& t : tables)
    {
        SCOPED_TRACE(t.name);
        for (int32_t id = 1; id <= t.count; ++id)
        {
            const char16_t* name = t.nameOf(id);
            if (!name || !*name)
                continue;
            int32_t first = id;
            for (int32_t earlier = 1; earlier < id; ++earlier)
                if (const char16_t* other = t.nameOf(earlier); other && EqualsNoCase(other, name))
                {
                    first = earlier;
                    break;
                }
            std::u16string text(name);
            EXPECT_EQ(t.lookup(text), first) << std::string(text.begin(), text.end());
            EXPECT_EQ(t.lookup(upper(text)), first);
        }
        EXPECT_EQ(t.lookup(u""), 0);
        EXPECT_EQ(t.lookup(u"zz-no-such-name"), 0);
        EXPECT_EQ(t.lookup(std::u16string(200, u'a')), 0);
    }
}
