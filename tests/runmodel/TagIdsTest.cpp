#include "runmodel/TagIds.h"

#include <gtest/gtest.h>

#include <string>

namespace
{
struct Row
{
    std::uint64_t id;
    const char16_t* name;
};

TEST(TagIdsTest, TablesHaveTheirCountsAndKnownRows)
{
    const Row tags[] = {{0, u"{INVALID_TAG_ID}"},
                        {1, u"A"},
                        {28, u"BODY"},
                        {43, u"class"},
                        {168, u"LXTemplate:Editable"},
                        {185, u"LXTInstance:RepeatEntry"},
                        {251, u"http://www.w3.org/2000/svg:svg"},
                        {279, u"{#CUSTOMOBJ}"},
                        {297, u"}TEXT{"}};
    for (const Row& r : tags)
    {
        EXPECT_EQ(BuiltInTagTable()[r.id].id, r.id);
        EXPECT_EQ(std::u16string(GetTagName(r.id)), r.name) << r.id;
    }
    const Row attrs[] = {
        {0, u"#INVALID_ATTR_ID"},       {1, u"ABBR"},      {45, u"CLASS"},  {162, u"id"},
        {320, u"SHOWEDITBUTTON"},       {378, u"Z-INDEX"}, {379, u"class"}, {413, u"showEditButton"},
        {416, u"{IECC-DIRECTIVE-FULL}"}};
    for (const Row& r : attrs)
    {
        EXPECT_EQ(BuiltInAttrTable()[r.id].id, r.id);
        EXPECT_EQ(std::u16string(GetAttrName(r.id)), r.name) << r.id;
    }
    for (std::uint64_t i = 0; i < kBuiltInTagCount; ++i)
        ASSERT_EQ(BuiltInTagTable()[i].id, i);
    for (std::uint64_t i = 0; i < kBuiltInAttrCount; ++i)
        ASSERT_EQ(BuiltInAttrTable()[i].id, i);
    EXPECT_EQ(GetTagName(kBuiltInTagCount), nullptr);
    EXPECT_EQ(GetTagName(300), nullptr);
    EXPECT_EQ(GetAttrName(kBuiltInAttrCount), nullptr);
}

TEST(TagIdsTest, EveryMappedNameFindsItsOwnRow)
{
    for (std::uint64_t i = 1; i < kBuiltInTagCount; ++i)
    {
        const char16_t* name = BuiltInTagTable()[i].name;
        EXPECT_EQ(LookupTagId(name, true), i) << i;
        EXPECT_EQ(LookupTagId(name, false), i) << i;
    }
    for (std::uint64_t i = 2; i <= 378; ++i)
        EXPECT_EQ(LookupAttrId(BuiltInAttrTable()[i].name, false, false), i) << i;
}

TEST(TagIdsTest, FoldedAttributeLookupsMatchALinearSearch)
{
    ClearDynamicAttrNames();
    auto fold = [](std::u16string s) {
        for (char16_t& c : s)
            c = FoldNameChar(c);
        return s;
    };
    auto upper = [](std::u16string s) {
        for (char16_t& c : s)
            if (c >= u'a' && c <= u'z')
                c = static_cast<char16_t>(c - 32);
        return s;
    };
    for (std::uint64_t i = 2; i <= 378; ++i)
    {
        const std::u16string name = BuiltInAttrTable()[i].name;
        std::uint64_t folded = 0, exact = 0;
        for (std::uint64_t j = 2; j <= 378 && !folded; ++j)
            if (fold(BuiltInAttrTable()[j].name) == fold(upper(name)))
                folded = j;
        for (std::uint64_t j = 2; j <= 378 && !exact; ++j)
            if (BuiltInAttrTable()[j].name == upper(name))
                exact = j;
        SCOPED_TRACE(i);
        EXPECT_EQ(LookupAttrId(upper(name).c_str(), false, false), folded);
        EXPECT_EQ(LookupAttrId(upper(name).c_str(), true, false), exact);
    }
}

TEST(TagIdsTest, FoldedTagLookupsMatchALinearSearchInEveryCase)
{
    ClearDynamicTagNames();
    auto fold = [](std::u16string s) {
        for (char16_t& c : s)
            c = FoldNameChar(c);
        return s;
    };
    // Mixed case in both phases, so that every packed word of a name holds both cases.
    auto mixed = [](std::u16string s, int phase) {
        for (std::size_t k = 0; k < s.size(); ++k)
            if ((k + phase) % 2 && s[k] >= u'a' && s[k] <= u'z')
                s[k] = static_cast<char16_t>(s[k] - 32);
            else if (!((k + phase) % 2) && s[k] >= u'A' && s[k] <= u'Z')
                s[k] = static_cast<char16_t>(s[k] + 32);
        return s;
    };
    for (std::uint64_t i = 1; i < kBuiltInTagCount; ++i)
        for (int phase = 0; phase < 2; ++phase)
        {
            const std::u16string name = mixed(BuiltInTagTable()[i].name, phase);
            std::uint64_t expected = 0;
            for (std::uint64_t j = 1; j < kBuiltInTagCount && !expected; ++j)
                if (fold(BuiltInTagTable()[j].name) == fold(name))
                    expected = j;
            // Template and instance names count only in their exact case.
            if (expected >= 168 && expected <= 185 && name != BuiltInTagTable()[expected].name)
                expected = 0;
            SCOPED_TRACE(std::string(name.begin(), name.end()));
            const KERNO_TAG_ID id = LookupTagId(name.c_str(), false);
            if (expected)
                EXPECT_EQ(id, expected);
            else
            {
                ASSERT_GE(id, kFirstDynamicTagId);
                EXPECT_EQ(fold(GetTagName(id)), fold(name));
            }
        }
    ClearDynamicTagNames();
}

TEST(TagIdsTest, OnlyLettersFoldAndLongOrWideNamesStillFold)
{
    ClearDynamicTagNames();
    struct Case
    {
        const char* name;
        const char16_t* first;
        const char16_t* second;
        bool same;
    };
    const Case cases[] = {
        {"neighbours of A-Z", u"q@[", u"q`{", false},
        {"letters fold", u"zQ@[x", u"Zq@[X", true},
        {"word boundary", u"abcdEFGH", u"ABCDefgh", true},
        {"thirty-two characters", u"abcdefghijklmnopqrstuvwxyzABCDEF", u"ABCDEFGHIJKLMNOPQRSTUVWXYZabcdef",
         true},
        {"longer than thirty-two", u"abcdefghijklmnopqrstuvwxyzABCDEFGHIJ",
         u"ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghij", true},
        {"long names differing late", u"abcdefghijklmnopqrstuvwxyzABCDEFGHIJ",
         u"abcdefghijklmnopqrstuvwxyzABCDEFGHIK", false},
        {"latin-1 letters", u"\u00C0bc", u"\u00E0BC", true},
        {"latin-1 times sign", u"x\u00D7", u"x\u00F7", false},
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.name);
        const KERNO_TAG_ID a = LookupTagId(c.first, false), b = LookupTagId(c.second, false);
        EXPECT_GE(a, kFirstDynamicTagId);
        EXPECT_EQ(a == b, c.same);
        const KERNO_ATTR_ID x = LookupAttrId(c.first, false, true), y = LookupAttrId(c.second, false, true);
        EXPECT_GE(x, kFirstDynamicAttrId);
        EXPECT_EQ(x == y, c.same);
    }
    EXPECT_EQ(LookupTagId(u"http://www.w3.org/2000/SVG:SVG", false), 251u);
    EXPECT_EQ(LookupTagId(u"", false), LookupTagId(u"", false));
    ClearDynamicTagNames();
    ClearDynamicAttrNames();
}

TEST(TagIdsTest, RepeatedLookupsAnswerAsTheFirst)
{
    ClearDynamicTagNames();
    ClearDynamicAttrNames();
    auto fold = [](std::u16string s) {
        for (char16_t& c : s)
            c = FoldNameChar(c);
        return s;
    };
    auto builtIn = [&](const std::u16string& name) {
        for (std::uint64_t j = 1; j < kBuiltInTagCount; ++j)
            if (fold(BuiltInTagTable()[j].name) == fold(name))
                return j;
        return std::uint64_t(0);
    };
    // Names sharing their first characters, asked in turns so that they push each other out.
    const std::u16string names[] = {u"s",     u"sub",  u"sup",    u"span",   u"SPAN", u"spacer",
                                    u"small", u"samp", u"strong", u"strike", u"Sub",  u"su"};
    for (int round = 0; round < 3; ++round)
        for (const std::u16string& name : names)
        {
            SCOPED_TRACE(std::string(name.begin(), name.end()));
            const std::uint64_t expected = builtIn(name);
            const KERNO_TAG_ID id = LookupTagId(name.c_str(), false);
            if (expected)
                EXPECT_EQ(id, expected);
            else
                EXPECT_GE(id, kFirstDynamicTagId);
        }
    // Template names count in their exact case only, however often asked.
    const KERNO_TAG_ID exact = LookupTagId(u"LXTemplate:If", false);
    EXPECT_LT(exact, kBuiltInTagCount);
    EXPECT_EQ(LookupTagId(u"LXTemplate:If", false), exact);
    EXPECT_GE(LookupTagId(u"lxtemplate:if", false), kFirstDynamicTagId);
    // Dynamic ids are not kept: after the names are cleared a name gets the id it is given anew.
    ClearDynamicTagNames();
    EXPECT_EQ(LookupTagId(u"blink2", false), kFirstDynamicTagId);
    ClearDynamicTagNames();
    EXPECT_EQ(LookupTagId(u"marquee2", false), kFirstDynamicTagId);
    EXPECT_EQ(LookupTagId(u"blink2", false), kFirstDynamicTagId + 1);
    // Folded answers kept do not answer exact-case lookups.
    EXPECT_EQ(LookupAttrId(u"class", false, false), 45u);
    EXPECT_EQ(LookupAttrId(u"class", false, false), 45u);
    EXPECT_EQ(LookupAttrId(u"class", true, false), 0u);
    EXPECT_EQ(LookupTagId(u"body", false), 28u);
    EXPECT_GE(LookupTagId(u"body", true), kFirstDynamicTagId);
    ClearDynamicTagNames();
    ClearDynamicAttrNames();
}

TEST(TagIdsTest, RepeatedAttributeLookupsTellLongNamesApart)
{
    ClearDynamicAttrNames();
    auto builtIn = [](const std::u16string& name) {
        for (std::uint64_t j = 2; j <= 378; ++j)
        {
            const std::u16string row = BuiltInAttrTable()[j].name;
            bool same = row.size() == name.size();
            for (std::size_t k = 0; same && k < row.size(); ++k)
                same = FoldNameChar(row[k]) == FoldNameChar(name[k]);
            if (same)
                return j;
        }
        return std::uint64_t(0);
    };
    // Names alike in their first four, eight or twelve units, at sixteen units and past them,
    // and a name ending where another goes on: asked in turns, each keeps its own answer.
    const std::u16string names[] = {u"BORDERCOLORDARK",
                                    u"BORDERCOLORLIGHT",
                                    u"BORDERCOLOR",
                                    u"bordercolorlight",
                                    u"BORDERCOLORLIGHTS",
                                    u"COLHEADERFONT",
                                    u"COLHEADERFONTSIZE",
                                    u"COLHEADERFONTS",
                                    u"CLIENTMANAGEMENT",
                                    u"codeOutsideHTMLIsLocked",
                                    u"border",
                                    u"borders",
                                    u"bord",
                                    u"BORDER"};
    for (int round = 0; round < 3; ++round)
        for (const std::u16string& name : names)
        {
            SCOPED_TRACE(std::string(name.begin(), name.end()));
            const std::uint64_t expected = builtIn(name);
            const KERNO_ATTR_ID id = LookupAttrId(name.c_str(), false, false);
            EXPECT_EQ(id, expected);
        }
    ClearDynamicAttrNames();
}

TEST(TagIdsTest, TagLookupsFollowCaseRules)
{
    ClearDynamicTagNames();
    EXPECT_EQ(GetTagName(4096), nullptr);
    EXPECT_EQ(LookupTagId(u"BODY", false), 28u);
    EXPECT_EQ(LookupTagId(u"body", false), 28u);
    EXPECT_EQ(LookupTagId(u"LXTemplate:Editable", false), 168u);

    KERNO_TAG_ID bodyExact = LookupTagId(u"body", true);
    EXPECT_GE(bodyExact, kFirstDynamicTagId);
    KERNO_TAG_ID editable = LookupTagId(u"lxtemplate:editable", false);
    EXPECT_GE(editable, kFirstDynamicTagId);
    EXPECT_NE(editable, bodyExact);
    EXPECT_EQ(LookupTagId(u"LXTEMPLATE:EDITABLE", false), editable);
    EXPECT_EQ(std::u16string(GetTagName(editable)), u"lxtemplate:editable");

    EXPECT_TRUE(IsBuiltInTagName(u"table"));
    EXPECT_FALSE(IsBuiltInTagName(u"lxtemplate:if"));
    EXPECT_FALSE(IsBuiltInTagName(u"blink2"));
    EXPECT_EQ(LookupTagId(u"blink2", false), editable + 1) << "IsBuiltInTagName entered a name";
    ClearDynamicTagNames();
}

TEST(TagIdsTest, AttributeLookupsFollowCaseAndAddRules)
{
    ClearDynamicAttrNames();
    EXPECT_EQ(LookupAttrId(u"Class", false, false), 45u);
    EXPECT_EQ(LookupAttrId(u"CLASS", true, false), 45u);
    EXPECT_EQ(LookupAttrId(u"class", true, false), 0u);
    EXPECT_EQ(LookupAttrId(u"showEditButton", false, false), 320u);
    EXPECT_EQ(LookupAttrId(nullptr, false, true), 0u);
    EXPECT_EQ(LookupAttrId(u"ABBR", false, false), 0u);
    EXPECT_EQ(LookupAttrId(u"{OMIT-END-TAG}", false, false), 0u);

    EXPECT_EQ(LookupAttrId(u"data-Foo", false, false), 0u);
    EXPECT_EQ(LookupAttrId(u"data-Foo", false, true), kFirstDynamicAttrId);
    EXPECT_EQ(LookupAttrId(u"DATA-FOO", true, false), kFirstDynamicAttrId);
    EXPECT_EQ(std::u16string(GetAttrName(kFirstDynamicAttrId)), u"data-Foo");
    EXPECT_EQ(LookupAttrId(u"ABBR", false, true), kFirstDynamicAttrId + 1);
    EXPECT_EQ(std::u16string(GetAttrName(1)), u"ABBR");
    ClearDynamicAttrNames();
}

TEST(TagIdsTest, OutputNamesAndIdLists)
{
    ClearDynamicTagNames();
    EXPECT_EQ(std::u16string(GetTagNameForOutput(279)), u"lx:custom");
    EXPECT_EQ(std::u16string(GetTagNameForOutput(281)), u"lx:libitem");
    EXPECT_EQ(GetTagNameLower(1), u"a");
    EXPECT_EQ(GetTagNameLower(279), u"lx:custom");
    EXPECT_EQ(GetAttrNameLower(162), u"id");

    EXPECT_EQ(ParseTagIdList(u"A,,B"), (std::vector<std::int64_t>{1, 17, -1}));
    std::vector<std::int64_t> spaced = ParseTagIdList(u"A, B");
    ASSERT_EQ(spaced.size(), 3u);
    EXPECT_EQ(spaced[0], 1);
    EXPECT_EQ(std::u16string(GetTagName(spaced[1])), u" B");
    EXPECT_EQ(ParseTagIdList(u""), (std::vector<std::int64_t>{-1}));
    ClearDynamicTagNames();
}

TEST(TagIdsTest, Predicates)
{
    struct Case
    {
        const char16_t* name;
        bool gq;
    } gq[] = {{u"gqoutput", true}, {u"GQx", true}, {u"gq", false}, {u"g", false}, {u"qg1", false}};
    for (const Case& c : gq)
        EXPECT_EQ(IsGqTagName(c.name), c.gq);
    EXPECT_FALSE(IsGqTagName(nullptr));

    EXPECT_TRUE(IsLxTagId(151));
    EXPECT_TRUE(IsLxTagId(168));
    EXPECT_TRUE(IsLxTagId(185));
    EXPECT_FALSE(IsLxTagId(1));
    EXPECT_TRUE(IsTemplateTagId(168) && IsTemplateTagId(180) && !IsTemplateTagId(181));
    EXPECT_TRUE(IsInstanceTagId(181) && IsInstanceTagId(185) && !IsInstanceTagId(186));
    // Dynamic names keep the case of their first arrival, and the test is case-sensitive.
    ClearDynamicTagNames();
    EXPECT_FALSE(IsXslRootTagId(LookupTagId(u"xsl:Stylesheet", true)));
    EXPECT_TRUE(IsXslRootTagId(LookupTagId(u"xsl:template", true)));

    EXPECT_TRUE(HasTagLibraryDetail(162, true));
    EXPECT_FALSE(HasTagLibraryDetail(162, false));
    EXPECT_FALSE(ShouldTrackOutputItem(1, 2));
    EXPECT_TRUE(ShouldTrackOutputItem(162, 2));
    EXPECT_FALSE(ShouldTrackOutputItem(153, 1));
    EXPECT_TRUE(ShouldTrackOutputItem(1, 1));
    for (int reason : {0, 5, 6})
        EXPECT_FALSE(ShouldTrackOutputItem(1, reason));
    EXPECT_TRUE(ShouldTrackOutputItem(1, 8));
    ClearDynamicTagNames();
}
} // namespace
