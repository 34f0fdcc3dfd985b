#include "runmodel/vTag.h"
#include "runmodel/ErrorInterface.h"

#include <gtest/gtest.h>

TEST(vTagTest, OwnsItsAttributesButNotTheirList)
{
    std::vector<Attribute*> list{new Attribute(u"href", 2, 10, 14), new Attribute(u"id", 2, 16, 18)};
    list[0]->SetValue(u"\"a.html\"");
    {
        vTag tag(u"a", u"x", false, 2, 7, 30, false);
        tag.attributes = &list;
        EXPECT_EQ(tag.name, u"a");
        EXPECT_EQ(tag.prefix, u"x");
        EXPECT_EQ(list[0]->value, u"\"a.html\"");
    } // the sanitizer build reports the attributes if the tag does not free them
    EXPECT_EQ(list.size(), 2u);

    vTag end(u"x:y", true, 3, 40, 45, false);
    EXPECT_EQ(end.name, u"x:y");
    EXPECT_TRUE(end.prefix.empty());
    EXPECT_EQ(end.endTag, 1);
    EXPECT_EQ(end.attributes, nullptr);
}

TEST(vTagTest, MessageRecords)
{
    const ErrorRef records[] = {std::make_shared<vError>(3, u"bad", 4, -1, -1),
                                std::make_shared<vWarning>(3, u"odd", 5, 1, 2)};
    const int kinds[] = {0, 1};
    for (int i = 0; i < 2; ++i)
    {
        int kind = -1, category = 0, line = 0, start = 0, end = 0;
        std::u16string message;
        records[i]->GetInformation(kind, category, message, line, start, end);
        EXPECT_EQ(kind, kinds[i]);
        EXPECT_EQ(records[i]->IsWarning(), kind == 1);
        EXPECT_EQ(category, 3);
        EXPECT_EQ(line, 4 + i);
    }
}
