#include "runmodel/ThirdPartyTagParser.h"

#include "runmodel/HTMLParser.h"
#include "runmodel/NestingChecker.h"
#include "runmodel/ThirdPartyDirectiveList.h"

#include <gtest/gtest.h>

#include <string>

namespace
{
std::u16string FixtureFolder(const char* name)
{
    std::string path = std::string(ZV_FIXTURES_DIR) + "/runmodel/" + name + "/";
    return std::u16string(path.begin(), path.end());
}

TEST(ThirdPartyTagParserTest, ReadsEntriesAndRefusesBadOnes)
{
    ThirdPartyTagParser parser(FixtureFolder("ThirdPartyTags"));
    ASSERT_EQ(parser.LoadFolder(FixtureFolder("ThirdPartyTags")), 0);
    const auto& entries = parser.Entries();
    ASSERT_EQ(entries.size(), 8u);
    const auto& asp = entries[0];
    EXPECT_TRUE(asp.IsDirective());
    EXPECT_EQ(asp.startString, u"<%");
    EXPECT_EQ(asp.endString, u"%>");
    EXPECT_EQ(asp.ContentKind(), 4);
    ASSERT_EQ(asp.blocks.size(), 2u);
    EXPECT_EQ(asp.blocks[1].first, u"//");
    EXPECT_EQ(asp.tagId, LookupTagId(u"{#XDIRECTIVE-asp}", false));
    const auto& tpl = entries[1];
    EXPECT_TRUE(tpl.flags & ThirdPartyTagParser::ThirdPartyTagSpec::kInAttribute) << "only implies detected";
    EXPECT_TRUE(tpl.flags & ThirdPartyTagParser::ThirdPartyTagSpec::kEndOptional);
    const auto& panel = entries[2];
    EXPECT_FALSE(panel.IsDirective());
    EXPECT_EQ(panel.EndTagKind(), 1);
    EXPECT_EQ(panel.iconWidth, 24);
    EXPECT_EQ(panel.iconHeight, 16);
    EXPECT_TRUE(panel.flags & ThirdPartyTagParser::ThirdPartyTagSpec::kParseAttributes);
    EXPECT_EQ(entries[3].EndTagKind(), 2) << "an empty tag never has an end tag by default";
    EXPECT_EQ(entries[4].EndTagKind(), 3);
    EXPECT_FALSE(entries[5].flags & ThirdPartyTagParser::ThirdPartyTagSpec::kParseAttributes);
    EXPECT_EQ(entries[6].ContentKind(), 2) << "an unknown model is the other model";

    ThirdPartyTagParser bad(FixtureFolder("ThirdPartyTagsBad"));
    EXPECT_EQ(bad.LoadFolder(FixtureFolder("ThirdPartyTagsBad")), 2) << "a built-in tag cannot be redefined";
    EXPECT_TRUE(bad.Entries().empty());
    EXPECT_EQ(bad.LoadText(u"<tagspec tag_type=\"empty\">"), 2) << "no tag_name";
    EXPECT_EQ(bad.LoadText(u"<directive_spec tag_name=\"x\" start_string=\"[[\">"), 2) << "no end_string";
    EXPECT_EQ(bad.LoadText(u"<tagspec tag_name=\"zq:notype\">"), 2) << "no tag_type";
    EXPECT_EQ(ThirdPartyTagParser(u"/nowhere/").LoadFolder(u"/nowhere/"), 0);
}

TEST(ThirdPartyTagParserTest, CommitFeedsRulesMapAndDirectives)
{
    ThirdPartyTagParser parser(u"/defs/");
    ASSERT_EQ(parser.LoadFolder(FixtureFolder("ThirdPartyTags")), 0);
    auto documentRules = TagRuleSet::Create(false);
    auto permissiveRules = TagRuleSet::Create(true);
    ThirdPartyTagMap map;
    ThirdPartyDirectiveList directives;
    ThirdPartyTagParser::NameTexts names;
    ASSERT_EQ(parser.Commit(*documentRules, *permissiveRules, map, directives, names), 1);

    const KERNO_TAG_ID panel = LookupTagId(u"zq:panel", false);
    const KERNO_TAG_ID set = LookupTagId(u"zq:set", false);
    const ThirdPartyTagSpec* panelInfo = map.Lookup(panel);
    ASSERT_NE(panelInfo, nullptr);
    EXPECT_EQ(panelInfo->folderUrl, u"file:////defs/");
    EXPECT_EQ(panelInfo->icon, u"panel.gif");
    EXPECT_TRUE(map.IsBlockModelTag(panel));
    EXPECT_TRUE(map.RendersContents(panel));
    EXPECT_TRUE(map.IsMarkerTag(set));
    EXPECT_TRUE(map.HidesContents(set));
    EXPECT_TRUE(map.ParsesAttributes(LookupTagId(u"undefined-here", false)));
    std::u16string other = u"Other", third = u"Third";
    EXPECT_EQ(map.Lookup(set, &other)->serverModel, u"Other");
    EXPECT_TRUE(map.Lookup(set, &third)->serverModel.empty()) << "the older definition serves any model";

    // Block tags may stand wherever block content may; the table lists get their names.
    TagInfoTable table(*documentRules, 1252, 0x36000003);
    std::u16string texts[TagInfoTable::ListCount];
    for (int i = 0; i < TagInfoTable::ListCount; ++i)
        texts[i] = names.texts[i];
    table.RefreshDefinedTagLists(texts);
    EXPECT_TRUE(IdListContains(static_cast<std::int64_t>(panel), table.GetList(TagInfoTable::BlockTags)));
    EXPECT_TRUE(
        IdListContains(static_cast<std::int64_t>(panel), table.GetList(TagInfoTable::StructuralTags)));
    EXPECT_TRUE(IdListContains(static_cast<std::int64_t>(set), table.GetList(TagInfoTable::InlineTags)));
    EXPECT_EQ(names.texts[TagInfoTable::LabelTags], u"");
    ValidTagInfo scratch;
    EXPECT_EQ(table.GetTagInfo(panel, &scratch)->flags, 0x200400u);
    EXPECT_TRUE(table.GetTagInfo(LookupTagId(u"gqquery", false), &scratch)->contentModel != nullptr);
    EXPECT_TRUE(table.GetTagInfo(LookupTagId(u"zq:script", false), &scratch)->flags & tagflag::ScriptData);
    const ValidTagInfo* body = documentRules->FindRecord(28);
    EXPECT_TRUE(ContentModelContains(static_cast<std::int64_t>(panel), body->contentModel));
    EXPECT_TRUE(
        ContentModelContains(static_cast<std::int64_t>(set), documentRules->FindRecord(254)->contentModel))
        << "marker tags ride on the lock group";
    EXPECT_FALSE(ContentModelContains(static_cast<std::int64_t>(panel),
                                      TagRuleSet::DocumentRules().FindRecord(28)->contentModel))
        << "the process-wide rules are untouched";

    // The directives reach the tokenizer.
    ThirdPartyDirectiveList::SetCurrent(&directives);
    std::u16string out;
    // In attribute values the end string is searched plainly; blocks count in the tokenizer only.
    EXPECT_EQ(directives.MatchServerMarkupAt(nullptr, u"<% \"%>\" %>x", out, 0, -1, u""), 6);
    EXPECT_EQ(directives.MatchServerMarkupAt(nullptr, u"{{a}}", out, 0, -1, u""), -1) << "model-bound";
    std::u16string tpl = u"Tpl";
    EXPECT_EQ(directives.MatchServerMarkupAt(nullptr, u"{{a}}", out, 0, -1, tpl), 5);
    ThirdPartyDirectiveList::SetCurrent(nullptr);
}
} // namespace
