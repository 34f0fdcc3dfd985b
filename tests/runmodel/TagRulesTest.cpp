#include "runmodel/TagRules.h"

#include <gtest/gtest.h>

namespace
{
const ValidTagInfo& Record(const TagRuleSet& rules, const char16_t* name)
{
    KERNO_TAG_ID id = LookupTagId(name, true);
    const ValidTagInfo* found = nullptr;
    for (const ValidTagInfo& r : rules.Records())
        if (r.tagId == id)
            found = &r;
    static ValidTagInfo none;
    return found ? *found : none;
}

TEST(TagRulesTest, RuleSetsHoldTheirTags)
{
    for (const TagRuleSet* rules : {&TagRuleSet::DocumentRules(), &TagRuleSet::PermissiveRules()})
    {
        ASSERT_EQ(rules->Records().size(), 144u);
        EXPECT_EQ(rules->Records().back().tagId, static_cast<std::uint64_t>(-1));
        EXPECT_EQ(rules->Records().front().flags, 0x80208003u);
        EXPECT_EQ(std::u16string(rules->PublicId()), u"-//W3C//DTD HTML 3.2 Draft//EN");
    }
    const TagRuleSet& a = TagRuleSet::DocumentRules();
    const TagRuleSet& b = TagRuleSet::PermissiveRules();
    struct Row
    {
        const char16_t* tag;
        std::uint32_t flagsA;
        std::uint32_t flagsB;
    } rows[] = {{u"BODY", 0x0f200403, 0x0f200403},
                {u"P", 0x09200402, 0x09200402},
                {u"TR", 0x09200406, 0x09200403},
                {u"SCRIPT", 0x00202000, 0x00202002},
                {u"A", 0x00200400, 0x00208000},
                {u"BR", 0x08100102, 0x08100102},
                {u"LXTemplate:Repeat", 0x00208400, 0x00208400},
                {u"}TABLE{", 0, 0x00208000},
                {u"NESTEDFRAMESET", 0x00200233, 0}};
    for (const Row& r : rows)
    {
        SCOPED_TRACE(std::string(r.tag, r.tag + std::char_traits<char16_t>::length(r.tag)));
        EXPECT_EQ(Record(a, r.tag).flags, r.flagsA);
        EXPECT_EQ(Record(b, r.tag).flags, r.flagsB);
    }
}

TEST(TagRulesTest, ContentModelsAndLists)
{
    const TagRuleSet& a = TagRuleSet::DocumentRules();
    const TagRuleSet& b = TagRuleSet::PermissiveRules();
    struct Case
    {
        const char16_t* parent;
        const char16_t* child;
        bool inA;
        bool inB;
    } cases[] = {{u"BODY", u"P", true, true},
                 {u"BODY", u"TABLE", true, true},
                 {u"TABLE", u"TR", true, true},
                 {u"TABLE", u"P", false, true},
                 {u"TR", u"TD", true, true},
                 {u"UL", u"LI", true, true},
                 {u"P", u"DIV", false, false},
                 {u"P", u"B", true, true},
                 {u"SELECT", u"OPTGROUP", false, true},
                 {u"HTML", u"BODY", true, true},
                 {u"LX:EDITABLE", u"TABLE", true, true},
                 {u"HR", u"B", false, false},
                 {u"BODY", u"LX:BEGINLOCK", true, true},
                 {u"TD", u"LI", false, true}};
    for (const Case& c : cases)
    {
        SCOPED_TRACE(std::string(c.parent, c.parent + std::char_traits<char16_t>::length(c.parent)) + " > " +
                     std::string(c.child, c.child + std::char_traits<char16_t>::length(c.child)));
        std::int64_t child = static_cast<std::int64_t>(LookupTagId(c.child, false));
        EXPECT_EQ(ContentModelContains(child, Record(a, c.parent).contentModel), c.inA);
        EXPECT_EQ(ContentModelContains(child, Record(b, c.parent).contentModel), c.inB);
    }
    // The later record of PRE wins: it excludes BIG, SMALL, SUB and SUP only.
    const ValidTagInfo& pre = Record(a, u"PRE");
    EXPECT_TRUE(IdListContains(23, pre.exclusions));
    EXPECT_FALSE(IdListContains(120, pre.exclusions));
    EXPECT_FALSE(IdListContains(87, pre.exclusions));
    const ValidTagInfo& input = Record(a, u"INPUT");
    ASSERT_NE(input.attributes, nullptr);
    EXPECT_EQ(input.attributes[0].attrId, 42);
    EXPECT_LT(input.attributes[0].flags, 0);
    EXPECT_EQ(input.attributes[2].attrId, 289);
    EXPECT_EQ(input.attributes[3].attrId, -1);
    EXPECT_TRUE(IdListContains(140, Record(b, u"UL").reallowed));
    EXPECT_TRUE(IdListContains(267, Record(b, u"TR").disallowed));
}

// The precomputed keys of a content model must answer exactly as walking the list, for every
// key the lists can hold (markers, pseudo tags, ids past the bit range) and ids of defined tags.
TEST(TagRulesTest, ContentModelKeysAnswerAsTheWalk)
{
    for (const TagRuleSet* rules : {&TagRuleSet::DocumentRules(), &TagRuleSet::PermissiveRules()})
        for (const ValidTagInfo& r : rules->Records())
        {
            if (!r.contentModel)
                continue;
            ASSERT_NE(r.childKeys, nullptr) << r.tagId;
            for (std::int64_t key = -12; key < 620; ++key)
            {
                const bool walked = ContentModelContains(key, r.contentModel);
                ASSERT_EQ(ContentModelContains(key, r.contentModel, r.childKeys), walked)
                    << "tag " << r.tagId << " key " << key;
                ASSERT_EQ(r.InAllowedChildren(key), walked) << "tag " << r.tagId << " key " << key;
            }
            EXPECT_EQ(r.InAllowedChildren(4100), ContentModelContains(4100, r.contentModel));
        }
}

TEST(TagRulesTest, ContentModelKeysFollowInstalledTagsAndChangedModels)
{
    // A rule set that has gone must not be reached when another one installs tags.
    TagRuleSet::Create(false).reset();
    auto rules = TagRuleSet::Create(false);
    const ValidTagInfo* body = rules->FindRecord(28);
    ASSERT_NE(body, nullptr);
    const std::int64_t defined = 4100, div = static_cast<std::int64_t>(LookupTagId(u"DIV", false));
    EXPECT_FALSE(body->InAllowedChildren(defined));
    EXPECT_TRUE(body->InAllowedChildren(div));
    ASSERT_TRUE(
        rules->InstallDefinedGroup(rules->GetGroup(TagRuleSet::BlockGroup), rules->MakeList({{defined, 2}})));
    EXPECT_TRUE(body->InAllowedChildren(defined)) << "the group reached through BODY's model changed";
    EXPECT_TRUE(body->InAllowedChildren(div));
    EXPECT_FALSE(TagRuleSet::DocumentRules().FindRecord(28)->InAllowedChildren(defined))
        << "the built-in set is untouched";

    // A copy given another model must not answer from the keys of the first.
    ValidTagInfo copy = *body;
    copy.contentModel = rules->MakeList({{17, 2}});
    EXPECT_TRUE(copy.InAllowedChildren(17));
    EXPECT_FALSE(copy.InAllowedChildren(div));
}

TEST(TagRulesTest, TagInfoTable)
{
    TagInfoTable& table = TagInfoTable::DocumentTable();
    ValidTagInfo scratch;
    const ValidTagInfo* body = table.GetTagInfo(28, &scratch);
    EXPECT_EQ(body->tagId, 28u);
    EXPECT_NE(body, &scratch);

    const ValidTagInfo* tblrow = table.GetTagInfo(296, &scratch);
    EXPECT_EQ(tblrow, &scratch);
    EXPECT_EQ(scratch.tagId, 296u);
    EXPECT_EQ(scratch.flags, 0x80208003u);
    EXPECT_TRUE(table.IsPassThrough(296));
    EXPECT_FALSE(table.IsPassThrough(28));
    EXPECT_FALSE(table.IsPassThrough(300));
    EXPECT_TRUE(table.IsPassThrough(LookupTagId(u"my-widget", false)));

    EXPECT_TRUE(table.IsStructuralTag(74));
    EXPECT_FALSE(table.IsStructuralButNotDivOrForm(74));
    EXPECT_FALSE(table.IsStructuralButNotDivOrForm(90));
    EXPECT_TRUE(table.IsStructuralButNotDivOrForm(254));
    EXPECT_EQ(table.GetSiblingGroup(135), 4);
    EXPECT_EQ(table.GetSiblingGroup(204), 0);
    EXPECT_EQ(table.GetSiblingGroup(109), 7);
    EXPECT_TRUE(table.IsLabelTag(135));
    EXPECT_TRUE(IdListContains(204, table.GetList(TagInfoTable::BlockTags)));
    EXPECT_TRUE(IdListContains(8, table.GetList(TagInfoTable::TextContainerTags)));
    EXPECT_EQ(table.Options(), 0x36000003u);

    EXPECT_TRUE(IdListContains(87, tagsets::InlineFormattingTags()));
    EXPECT_FALSE(IdListContains(87, tagsets::InlineFormattingTagsNoFont()));
    EXPECT_TRUE(IdListContains(157, tagsets::RegionTags()));
}

TEST(TagRulesTest, TagLibraryRefinesUnknownTags)
{
    SetTagLibraryInfoHook([](KERNO_TAG_ID id, std::uint32_t* flags) {
        *flags = 0x40 | 0x8; // never an end tag, empty
        return GetTagName(id) && std::u16string(GetTagName(id)) == u"cfset";
    });
    TagInfoTable& table = TagInfoTable::DocumentTable();
    ValidTagInfo scratch;
    const ValidTagInfo* info = table.GetTagInfo(LookupTagId(u"cfset", false), &scratch);
    EXPECT_EQ(info->flags, 0x80000000u | tagflag::FromTagLibrary | 0x100102u);
    info = table.GetTagInfo(LookupTagId(u"cfother", false), &scratch);
    EXPECT_EQ(info->flags, 0x80208003u);
    SetTagLibraryInfoHook(nullptr);

    struct Row
    {
        int kind, emptiness;
        std::uint32_t content, flags;
    } rows[] = {{1, 2, 0x400, 0x200400}, {2, 1, 0x400, 0x100102}, {3, 1, 0x8000, 0x108002},
                {3, 2, 0, 0x200002},     {4, 1, 0x400, 0x100400}, {5, 1, 0x400, 0}};
    for (const Row& r : rows)
        EXPECT_EQ(ComposeTagFlags(r.kind, r.emptiness, r.content), r.flags) << r.kind << "," << r.emptiness;
}
} // namespace

#include "RunTreeBuilder.h"
#include "runmodel/AttrList.h"
#include "runmodel/Run.h"

namespace
{
class TagRulesRunTest : public zvtest::RunTreeTest
{
};

TEST_F(TagRulesRunTest, RunTests)
{
    TagInfoTable& table = TagInfoTable::DocumentTable();
    ::Run* body =
        Build("BODY(A{href=x}(\"t\") A{name=n}(\" \") SPAN(\"s\") CENTER() DIV() LX:LIBITEM() LAYER())");
    ::Run* anchor = ::Run::GetFirstChild(body);
    ::Run* named = ::Run::GetNextSibling(anchor);
    ::Run* span = ::Run::GetNextSibling(named);
    ::Run* center = ::Run::GetNextSibling(span);
    ::Run* div = ::Run::GetNextSibling(center);
    ::Run* libitem = ::Run::GetNextSibling(div);
    ::Run* layer = ::Run::GetNextSibling(libitem);

    EXPECT_EQ(GetRunContentTagId(::Run::GetFirstChild(anchor)), 284u);
    EXPECT_EQ(GetRunContentTagId(::Run::GetFirstChild(named)), 283u) << "white space";
    EXPECT_EQ(GetRunContentTagId(div), 74u);
    EXPECT_EQ(GetRunContentTagId(libitem), 283u);
    EXPECT_EQ(GetRunContentTagId(nullptr), 283u);

    EXPECT_TRUE(IsSplittableFormattingRun(table, anchor, nullptr));
    EXPECT_FALSE(IsSplittableFormattingRun(table, named, nullptr)) << "a named anchor";
    EXPECT_TRUE(IsSplittableFormattingRun(table, span, nullptr));
    EXPECT_TRUE(IsSplittableFormattingRun(table, center, nullptr));
    EXPECT_FALSE(IsSplittableFormattingRun(table, div, nullptr));
    EXPECT_TRUE(IsStructuralRun(table, div, nullptr));
    EXPECT_FALSE(IsStructuralRun(table, span, nullptr));
    EXPECT_TRUE(IsLayerRun(table, layer, nullptr));
    EXPECT_TRUE(IsLayerOrTableRun(table, layer, nullptr));
    EXPECT_FALSE(IsLayerOrTableRun(table, div, nullptr));
    EXPECT_TRUE(IsOpaqueRun(table, libitem));
    EXPECT_FALSE(IsOpaqueRun(table, div));

    // An absolutely positioned SPAN is neither splittable nor ordinary.
    ASSERT_TRUE(SetTranslatedValueString(span->m_props, 380, u"1"));
    EXPECT_FALSE(IsSplittableFormattingRun(table, span, nullptr));
    EXPECT_TRUE(IsStructuralRun(table, span, nullptr));
    EXPECT_TRUE(IsLayerRun(table, span, nullptr));
}
} // namespace
