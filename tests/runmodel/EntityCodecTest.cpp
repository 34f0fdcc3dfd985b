#include "runmodel/EntityCodec.h"

#include <gtest/gtest.h>

#include <string>

namespace
{
std::u16string Str(const char16_t* s)
{
    return s ? std::u16string(s) : u"(null)";
}

TEST(EntityCodecTest, TableHasAllHtmlEntities)
{
    std::size_t count = 0;
    const EntityCodec::Entry* table = EntityCodec::HtmlEntities(count);
    ASSERT_EQ(count, 252u);
    EXPECT_EQ(table[0].code, 160);
    EXPECT_EQ(Str(table[0].name), u"nbsp");
    EXPECT_EQ(table[95].code, 255);
    EXPECT_EQ(Str(table[count - 1].name), u"euro");
    EntityCodec codec(1252);
    const struct
    {
        const char16_t* name;
        char16_t ch;
    } known[] = {{u"eacute", 233},   {u"Omega", 937}, {u"hearts", 9829}, {u"rsaquo", 8250},
                 {u"thetasym", 977}, {u"apos", 39},   {u"nbsp", 160},    {u"amp", 38}};
    for (const auto& k : known)
    {
        const EntityCodec::Entry* e = codec.LookupEntity(k.name);
        ASSERT_NE(e, nullptr);
        EXPECT_EQ(e->code, k.ch);
    }
}

TEST(EntityCodecTest, WritingFollowsCodePage)
{
    EntityCodec codec(1252);
    EXPECT_EQ(Str(codec.GetEntityForChar(233)), u"eacute");
    EXPECT_EQ(Str(codec.GetEntityForChar(0x101)), u"#257");
    EXPECT_EQ(Str(codec.GetEntityForChar(u'a')), u"(null)");
    EntityCodec::SetBidirectionalLocale(true);
    EXPECT_EQ(Str(codec.GetEntityForChar(0x101)), u"(null)");
    EntityCodec::SetBidirectionalLocale(false);

    codec.SetCodePage(65001);
    EXPECT_EQ(Str(codec.GetEntityForChar(233)), u"(null)");
    EXPECT_EQ(Str(codec.GetEntityForChar(160)), u"(null)");
    EXPECT_EQ(Str(codec.GetEntityForChar(u'"')), u"quot");
    codec.SetCodePage(1252);
    EXPECT_EQ(Str(codec.GetEntityForChar(160)), u"nbsp");

    EntityCodec byDefault;
    EXPECT_TRUE(byDefault.IsDefaultCodePage());
    EXPECT_EQ(byDefault.GetCodePage(), EntityCodec::GetDefaultCodePage());
}

TEST(EntityCodecTest, ReadingNamesAndNumbers)
{
    EntityCodec codec(65001);
    const struct
    {
        const char16_t* name;
        int code; // 0: not found
    } cases[] = {{u"&amp;", 38}, {u"amp;", 38},   {u"amp", 38},     {u"&;", 0},  {u"", 0},
                 {u"AMP", 0},    {u"&", 0},       {u"Eacute", 201}, {u"lt", 60}, {u"&gt;", 62},
                 {u"quot", 34},  {u"nbsp;", 160}, {u"LT", 0},       {u"g", 0},   {u"am", 0},
                 {u"ampx", 0},   {u"nbs", 0},     {u"le", 8804}};
    for (const auto& c : cases)
    {
        SCOPED_TRACE(std::string(c.name, c.name + std::char_traits<char16_t>::length(c.name)));
        const EntityCodec::Entry* e = codec.LookupEntity(c.name);
        EXPECT_EQ(e ? e->code : 0, c.code);
    }
    EXPECT_EQ(codec.LookupEntity(nullptr), nullptr);
    EXPECT_EQ(codec.MapNumericCharacter(150), 8211);
    EXPECT_EQ(codec.MapNumericCharacter(128), 8364);
    EXPECT_EQ(codec.MapNumericCharacter(129), 0);
    EXPECT_EQ(codec.MapNumericCharacter(8209), 173);
    EXPECT_EQ(codec.MapNumericCharacter(65), 0);
}
} // namespace
