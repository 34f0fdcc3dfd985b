#include "css/StyleFolder.h"

#include "StyleFolderTestSupport.h"
#include "css/StyleSet.h"

namespace css::testing
{
namespace
{

// A page whose first STYLE element takes new rules.
class RulePage : public StyleFolderFixture
{
protected:
    struct Document : FakeDocument
    {
        StyleSheet* GetSheetForNewRules(StyleFolder* root) override
        {
            return root->GetChildCount() ? root->GetChild(0)->GetSheet() : nullptr;
        }
    };

    void SetUp() override
    {
        m_savedPrefix = GetAutoStylePrefix();
        SetAutoStylePrefix(u".style");
        m_root = MakeRoot(m_document);
    }
    void TearDown() override
    {
        SetAutoStylePrefix(m_savedPrefix);
        StyleFolderFixture::TearDown();
    }
    StyleFolder* AddStyle(FakeRun& run, std::string_view text)
    {
        int index = m_root->AddRunChild(&run, MakeSheet(text), false);
        return index < 0 ? nullptr : m_root->GetChild(static_cast<size_t>(index));
    }
    std::u16string SelectorOf(const Rule* rule)
    {
        return rule ? rule->GetSelectors()->GetNormalizedText() : u"(none)";
    }

    Document m_document;
    StyleFolderDocRoot* m_root = nullptr;
    std::u16string m_savedPrefix;
};

TEST_F(RulePage, GeneratedNamesSkipPastNumbersInUse)
{
    FakeRun style(kStyleTagId, {});
    StyleFolder* embedded = AddStyle(style, ".style1 {} .style2 {} .style3 {} .style10 {}");
    ASSERT_NE(embedded, nullptr);
    Rule* first = m_root->CreateRule(u"", u"color: red");
    EXPECT_EQ(SelectorOf(first), u".style11");
    EXPECT_EQ(SelectorOf(m_root->CreateRule(u"", u"")), u".style12");
    EXPECT_EQ(embedded->GetSheet()->GetRules()->GetCount(), 6u);
    EXPECT_EQ(embedded->FindRuleBySelectorText(u".style11"), first);
    EXPECT_NE(embedded->GetSheet()->GetWholeText().find(u".style11 {color: red}"), std::u16string::npos);

    struct Case
    {
        const char* name;
        std::u16string entered, selector;
    } cases[] = {
        {"plain class", u".mine", u".mine"},
        {"element and class", u"p.mine", u".style13"},
        {"two selectors", u".x, .y", u".style14"},
        {"not a selector", u"{", u".style15"},
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.name);
        EXPECT_EQ(SelectorOf(m_root->CreateRule(u"", u"", nullptr, &c.entered)), c.selector);
    }
}

TEST_F(RulePage, NoSheetForNewRulesCreatesNothing)
{
    EXPECT_EQ(m_root->CreateRule(u".a", u"color: red"), nullptr);
    EXPECT_EQ(StyleFolder::GetAllFolders().size(), 1u);
}

TEST_F(RulePage, NameSetsAreCachedUntilASheetChanges)
{
    FakeRun style(kStyleTagId, {});
    StyleFolder* embedded = AddStyle(style, ".a, #top {} p.b {} #side .c {}");
    std::set<std::u16string> classes, ids;
    m_root->GetNames(classes, 0);
    m_root->GetNames(ids, 1);
    EXPECT_EQ(classes, (std::set<std::u16string>{u".a", u".b", u".c"}));
    EXPECT_EQ(ids, (std::set<std::u16string>{u"#top", u"#side"}));
    EXPECT_TRUE(m_root->IsNameCacheValid(0));

    embedded->ReplaceSheet(nullptr, u".d {}");
    EXPECT_FALSE(m_root->IsNameCacheValid(0));
    m_root->GetNames(classes, 0);
    EXPECT_EQ(classes, (std::set<std::u16string>{u".d"}));
    EXPECT_THROW(m_root->GetNames(classes, 2), std::invalid_argument);
}

TEST_F(RulePage, QueriesAcrossLinkedAndImportedSheets)
{
    FakeRun link = LinkRun("shared.css");
    ASSERT_EQ(m_root->AddRunChild(&link, nullptr, false), 0);
    std::vector<DeclarationList*> rules;
    EXPECT_TRUE(m_root->FindClassRules(u"P.INTRO", &rules));
    EXPECT_EQ(rules.size(), 1u);
    EXPECT_FALSE(m_root->FindClassRules(u".intro", nullptr)) << "the element name belongs to the name";
    EXPECT_TRUE(m_root->HasIdRule(u"#main"));
    std::u16string url;
    ASSERT_TRUE(m_root->FindSheetDefiningClass(u".shared", url));
    EXPECT_EQ(url, FixtureURL("shared.css"));
    EXPECT_FALSE(m_root->FindSheetDefiningClass(u".nowhere", url));
    EXPECT_EQ(m_root->IndexOfLinkRun(&link), 0);

    StyleFolder* imported = m_root->GetChild(0)->GetChild(0);
    Rule* lead = imported->GetSheet()->GetRules()->GetItem(1);
    EXPECT_TRUE(StyleFolder::ContainsElementFromTop(imported, lead->GetDeclarations()));
    EXPECT_TRUE(StyleFolder::IsFolderOfDocument(imported, &m_document));
}

TEST_F(RulePage, DeletingARuleKeepsTheOtherRulesAndTheirIndex)
{
    FakeRun style(kStyleTagId, {});
    StyleFolder* embedded = AddStyle(style, ".a { color: red }\n.b { color: blue }\n.c { color: red }\n");
    Rule* c = embedded->GetSheet()->GetRules()->GetItem(2);
    EXPECT_EQ(embedded->FindRuleWithSameDeclarations(c, u".c"), embedded->GetSheet()->GetRules()->GetItem(0));

    ASSERT_TRUE(m_root->DeleteRuleFromChildren(embedded->GetSheet()->GetRules()->GetItem(1)));
    EXPECT_EQ(embedded->GetSheet()->GetWholeText(), u".a { color: red }\n.c { color: red }\n");
    StyleFolder* found = nullptr;
    int number = -1;
    EXPECT_FALSE(StyleFolder::FindSetBySelectorText(m_root, u".b", found, number, false));
    EXPECT_TRUE(StyleFolder::FindSetBySelectorText(m_root, u".c", found, number, false));
    EXPECT_FALSE(embedded->DeleteRuleAt(5));
}

// A rule put in at a position keeps its own element and lands at that place in the text, the
// front of a sheet included.
TEST(StyleFolderInsertRuleTest, RuleGoesToItsPosition)
{
    struct Case
    {
        const char* name;
        const char16_t* css;
        size_t index;
        const char16_t* expected;
    };
    const Case cases[] = {
        {"front of the token list", u".a{}\n.b{}\n", 0, u"em{}.a{}\n.b{}\n"},
        {"the comment before a rule stays with it", u"/* c */ .a{}", 0, u"em{}/* c */ .a{}"},
        {"between two", u".a{}\n.b{}\n", 1, u".a{}\nem{}.b{}\n"},
        {"end", u".a{}", 1, u".a{}em{}"},
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.name);
        StyleParser::UnderConstructionStack builder(c.css);
        std::unique_ptr<StyleSheet> sheet = builder.BuildStyleSheet();
        StyleParser::UnderConstructionStack ruleBuilder(u"em{}");
        std::unique_ptr<Rule> rule;
        ASSERT_TRUE(ruleBuilder.ParseRule(rule));
        Rule* added = rule.get();
        ASSERT_TRUE(StyleFolder::InsertRuleAt(sheet->GetRules(), std::move(rule), c.index));
        EXPECT_EQ(sheet->GetRules()->GetItem(c.index), added);
        EXPECT_EQ(added->GetSourceText(), u"em{}");
        EXPECT_EQ(sheet->GetSourceText(), c.expected);
        // The spans grew to cover the new tokens.
        EXPECT_EQ(sheet->GetRules()->GetFirstToken(), sheet->GetRules()->GetItem(0)->GetFirstToken());
        EXPECT_EQ(sheet->GetFirstToken(), sheet->GetTokenList()->First());
    }
}

} // namespace
} // namespace css::testing
