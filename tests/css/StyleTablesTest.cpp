#include "css/StyleTables.h"
#include "css/SelectorMatching.h"
#include "css/StyleParser.h"

#include <gtest/gtest.h>

using namespace css;

TEST(StyleTablesTest, NameSetsAndLayoutProperties)
{
    InitStyleTables();
    EXPECT_TRUE(IsKnownPseudoClass(u"nth-child"));
    EXPECT_FALSE(IsKnownPseudoClass(u"first-line"));
    EXPECT_TRUE(IsKnownPseudoElement(u"first-line"));
    EXPECT_TRUE(IsKnownPseudoElement(u"selection"));
    EXPECT_TRUE(IsLayoutProperty(SP_FONT_WEIGHT));
    EXPECT_FALSE(IsLayoutProperty(SP_COLOR));
    EXPECT_FALSE(IsLayoutProperty(SP_BACKGROUND));
    int count = 0;
    for (STYLE_PROPERTY_ID id = 1; id <= kStylePropertyCount; ++id)
        count += IsLayoutProperty(id);
    EXPECT_EQ(count, 61);
    ReleaseStyleTables();
    EXPECT_TRUE(IsLayoutProperty(SP_MARGIN)); // filled again on demand
}
