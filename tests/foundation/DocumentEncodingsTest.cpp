#include "foundation/DocumentEncodings.h"

#include <gtest/gtest.h>

#include <algorithm>

namespace
{
TEST(DocumentEncodingsTest, Registry)
{
    CharSetRegistry& r = GetCharSetRegistry();
    ASSERT_NE(r.FindByCodePage(949), nullptr);
    EXPECT_EQ(r.FindByCodePage(949)->m_name.ToUtf8(), "euc-kr") << "the alias replaces ks_c_5601-1987";
    EXPECT_EQ(r.CodePageFromName(CString(u"EUC-KR")), 949);
    EXPECT_EQ(r.CodePageFromName(CString(u"iso-x-sjis")), 932)
        << "names the registry lacks go through the charset rules";
    EXPECT_EQ(r.CodePageFromName(CString(u"x-user-defined")), -1);
    EXPECT_EQ(r.CodePageFromName(CString()), -1);
    EXPECT_EQ(r.FindByCodePage(1252)->m_shortDescription.ToUtf8(), "Western European");
    EXPECT_EQ(r.GetDisplayName(4242).ToUtf8(), "Western");
    EXPECT_EQ(r.GetGdiCharset(932), 128);
    EXPECT_EQ(r.GetGdiCharset(4242), 0);

    std::vector<CString> names;
    r.GetSortedNames(names);
    ASSERT_GT(names.size(), 5u);
    EXPECT_EQ(names[0].ToUtf8(), "utf-8");
    EXPECT_TRUE(std::is_sorted(names.begin() + 5, names.end()));
    EXPECT_EQ(std::count(names.begin(), names.end(), CString(u"x-user-defined")), 0);
}

TEST(DocumentEncodingsTest, DeclaredCharsets)
{
    struct Case
    {
        const char16_t* text;
        bool found;
        const char* name;
        int codePage;
    };
    const Case cases[] = {
        {u"text/html; charset=Shift_JIS", true, "Shift_JIS", 932},
        {u"text/html; charset: utf-8 ; charset=iso-8859-2", true, "utf-8", 65001},
        {u"text/html; charset=\"koi8-r\"", true, "\"koi8-r", 20866},
        {u"text/html; charset=", false, "", -1},
        {u"text/html", false, "", -1},
    };
    for (const auto& c : cases)
    {
        SCOPED_TRACE(CString(c.text).ToUtf8());
        CString name;
        int cp = -1;
        EXPECT_EQ(GetCharSetRegistry().CodePageFromContentType(CString(c.text), name, cp), c.found);
        if (c.found)
        {
            EXPECT_EQ(name.ToUtf8(), c.name);
            EXPECT_EQ(cp, c.codePage);
        }
    }
    CString name;
    int cp = 0;
    EXPECT_TRUE(
        FindEncodingInXmlDeclaration(CString(u"<?xml version='1.0' Encoding='windows-1251'?>"), name, cp));
    EXPECT_EQ(name.ToUtf8(), "windows-1251");
    EXPECT_EQ(cp, 1251);
    EXPECT_FALSE(FindEncodingInXmlDeclaration(CString(u"<?xml encoding=\"bogus\"?>"), name, cp));
    EXPECT_EQ(cp, -1);
}

TEST(DocumentEncodingsTest, DefaultAndNewDocumentCodePages)
{
    EXPECT_EQ(GetDefaultCodePage(), 1252);
    EXPECT_EQ(GetNewDocumentCodePage(), 65001);
    SetDocumentEncodingSettings({[] { return 128; }, [] { return 4242; }, [] { return false; }});
    EXPECT_EQ(GetDefaultCodePage(), 932);
    EXPECT_EQ(GetNewDocumentCodePage(), 932) << "an unknown preferred code page falls back to the default";
    EXPECT_FALSE(UseDefaultEncodingForUndeclaredFiles());
    SetDocumentEncodingSettings({});
}
} // namespace
