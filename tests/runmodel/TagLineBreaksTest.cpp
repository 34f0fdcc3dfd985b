#include "runmodel/TagLineBreaks.h"

#include "mfc/CArchive.h"
#include "mfc/CException.h"
#include "mfc/CMemFile.h"

#include <gtest/gtest.h>

namespace
{
TEST(TagLineBreaksTest, EqualityFillAndArchive)
{
    TagLineBreaks a, b;
    for (int i = 0; i < 12; ++i)
        a.bytes[i] = b.bytes[i] = static_cast<std::uint8_t>(i * 3);
    EXPECT_TRUE(TagLineBreaks::Equals(a, b));
    b.bytes[4] = 99; // the minimum before the contents
    EXPECT_FALSE(TagLineBreaks::Equals(a, b));

    TagLineBreaks::FillGroup(b.Group(1), 7);
    EXPECT_EQ(b.bytes[2], 6);
    EXPECT_EQ(b.bytes[3], 7);
    EXPECT_EQ(b.bytes[5], 7);
    EXPECT_EQ(b.bytes[6], 18);
    TagLineBreaks::Fill(b, 1);
    for (std::uint8_t byte : b.bytes)
        EXPECT_EQ(byte, 1);

    CMemFile file;
    {
        CArchive ar(&file, CArchive::store);
        TagLineBreaks::Serialize(a, ar);
    }
    EXPECT_EQ(file.GetLength(), 12u);
    file.SeekToBegin();
    TagLineBreaks read;
    {
        CArchive ar(&file, CArchive::load);
        TagLineBreaks::Serialize(read, ar);
        EXPECT_TRUE(TagLineBreaks::Equals(read, a));
        TagLineBreaks more;
        bool thrown = false;
        try
        {
            TagLineBreaks::Serialize(more, ar);
        }
        catch (CArchiveException* e)
        {
            thrown = true;
            e->Delete();
        }
        EXPECT_TRUE(thrown) << "reading past the end";
    }
}

TEST(TagLineBreaksTest, EntityEncodeKeywords)
{
    const struct
    {
        const char16_t* text;
        int value;
    } cases[] = {{u"always", 1}, {u"Always", 1}, {u"NEVER", 2},   {u"sometimes", 0},
                 {u"", 0},       {nullptr, 0},   {u"alwaysx", 0}, {u"nev", 0}};
    for (const auto& c : cases)
        EXPECT_EQ(ParseEntityEncodeKeyword(c.text), c.value);
}
} // namespace
