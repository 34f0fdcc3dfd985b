#include "runmodel/ThirdPartyTagParser.h"

#include <gtest/gtest.h>

#include <set>
#include <string>

// The project's own server-markup definitions load without a refused entry.
TEST(ShippedThirdPartyTags, DefinitionsLoad)
{
    const std::string folder = std::string(ZV_SOURCE_DIR) + "/Configuration/ThirdPartyTags/";
    ThirdPartyTagParser parser(std::u16string(folder.begin(), folder.end()));
    ASSERT_EQ(parser.LoadFolder(std::u16string(folder.begin(), folder.end())), 0);

    std::set<std::string> directives, tags;
    for (const auto& e : parser.Entries())
    {
        const std::string name(e.tagName.begin(), e.tagName.end());
        (e.IsDirective() ? directives : tags).insert(name);
        EXPECT_GE(e.tagId, 4096u) << name;
        if (e.IsDirective())
        {
            EXPECT_FALSE(e.endString.empty()) << name;
        }
    }
    for (const char* d : {"PHP", "PHP_echo", "ASP", "ASP_comment", "JSP", "JSP_comment"})
        EXPECT_EQ(directives.count(d), 1u) << d;
    for (const char* t : {"jsp:include", "jsp:usebean", "asp:placeholder"})
        EXPECT_EQ(tags.count(t), 1u) << t;

    for (const auto& e : parser.Entries())
        if (e.tagName == u"PHP")
        {
            EXPECT_EQ(e.startString, u"<?php");
            EXPECT_EQ(e.endString, u"?>");
            EXPECT_EQ(e.serverModel, u"PHP MySQL");
            EXPECT_EQ(e.blocks.size(), 3u);
        }
}
