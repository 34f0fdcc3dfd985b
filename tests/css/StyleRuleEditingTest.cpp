#include "css/StyleRuleEditing.h"

#include "StyleFolderTestSupport.h"
#include "css/StyleFolder.h"

namespace css::testing
{
namespace
{

TEST(StyleRuleEditingTest, SuggestsSelectors)
{
    EXPECT_EQ(ClassListToSelector(u"a  b c"), u".a.b.c");
    EXPECT_EQ(ClassListToSelector(u"one"), u".one");

    using Chain = std::vector<StyleElementInfo>;
    struct Case
    {
        const char* name;
        Chain chain;
        bool keepTag, upper, allParagraphs;
        std::u16string expected;
    } cases[] = {
        {"classes under an id", Chain{{u"span", u"", u"a  b"}, {u"div", u"main", u""}}, false, false, false,
         u"#main .a.b"},
        {"plain tags between", Chain{{u"SPAN"}, {u"em"}, {u"div", u"", u"box"}, {u"body"}}, false, false,
         false, u".box em span"},
        {"upper-case tags", Chain{{u"span"}, {u"div", u"x", u""}}, false, true, false, u"#x SPAN"},
        {"program markup left out", Chain{{u"lx:item", u"", u"", true}, {u"div", u"", u"c"}}, false, false,
         false, u".c "},
        {"no anchor", Chain{{u"p"}, {u"body"}}, false, false, false, u""},
        {"no anchor, tag kept", Chain{{u"p"}, {u"body"}}, true, false, false, u"p"},
        {"every paragraph selected", Chain{{u"P"}, {u"body"}}, false, false, true, u"body p"},
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.name);
        EXPECT_EQ(SuggestSelector(c.chain, c.keepTag, c.upper, c.allParagraphs), c.expected);
    }
}

struct EditingDocument : FakeDocument
{
    StyleSheet* GetSheetForNewRules(StyleFolder* root) override
    {
        return root->GetChildCount() ? root->GetChild(0)->GetSheet() : nullptr;
    }
    bool CommitStyleFolder(StyleFolder*, int32_t editType) override
    {
        commits.push_back(editType);
        return true;
    }
    std::vector<int32_t> commits;
};

class RuleEditing : public StyleFolderFixture
{
protected:
    void SetUp() override
    {
        m_root = MakeRoot(m_document);
        m_root->AddRunChild(&m_style, MakeSheet(".a { color: red }\n.b {}\n@media print { .c {} }\n"), false);
        m_embedded = m_root->GetChild(0);
    }
    EditingDocument m_document;
    FakeRun m_style{kStyleTagId, {}};
    StyleFolderDocRoot* m_root = nullptr;
    StyleFolder* m_embedded = nullptr;
};

TEST_F(RuleEditing, CreatesAndDeletesRules)
{
    RuleKey key;
    ASSERT_TRUE(CreateRuleInFolder(m_root, u".new", u"margin: 0  \n", nullptr, -1, key));
    EXPECT_EQ(key.GetFolder(), m_embedded);
    EXPECT_EQ(m_embedded->IndexOfRule(static_cast<Rule*>(key.GetElement())), 3);
    RuleKey inserted;
    ASSERT_TRUE(CreateRuleInFolder(m_embedded, u".first", u"", m_embedded, 0, inserted));
    EXPECT_EQ(m_embedded->IndexOfRule(static_cast<Rule*>(inserted.GetElement())), 0);
    EXPECT_EQ(m_document.commits, (std::vector<int32_t>{246, 246}));

    ASSERT_TRUE(DeleteRuleOfKey(key));
    EXPECT_EQ(m_embedded->FindRuleBySelectorText(u".new"), nullptr);
    EXPECT_EQ(m_document.commits.back(), 250);
    EXPECT_FALSE(DeleteRuleOfKey(RuleKey()));

    ASSERT_EQ(m_root->AddSheetByURL(u"lxres://user_interface.css", 3), 1);
    RuleKey refused;
    EXPECT_FALSE(CreateRuleInFolder(m_root->GetChild(1), u".x", u"", nullptr, -1, refused));
}

// A page whose commit rebuilds its styles, as listeners of the closing edit may: the STYLE
// element's folder leaves the tree (and is freed) and a new one reads the written text.
struct RebuildingDocument : FakeDocument
{
    ~RebuildingDocument() override
    {
        for (StyleSheet* sheet : sheets)
            sheet->Release();
    }
    StyleSheet* GetSheetForNewRules(StyleFolder* root) override
    {
        return root->GetChildCount() ? root->GetChild(0)->GetSheet() : nullptr;
    }
    bool CommitStyleFolder(StyleFolder* folder, int32_t) override
    {
        auto* root = static_cast<StyleFolderDocRoot*>(StyleFolder::GetRootFolder(folder));
        StyleParser::UnderConstructionStack builder(root->GetChild(0)->GetSheet()->GetSourceText());
        sheets.push_back(builder.BuildStyleSheet().release());
        sheets.back()->AddRef();
        root->RemoveChild(0);
        root->AddRunChild(&runs[++written % 2], sheets.back(), false);
        return true;
    }
    std::vector<StyleSheet*> sheets;
    FakeRun runs[2] = {{kStyleTagId, {}}, {kStyleTagId, {}}};
    int written = 0;
};

class RebuildingRuleEditing : public StyleFolderFixture
{
protected:
    RebuildingDocument m_document; // outlives the folders the fixture tears down
};

TEST_F(RebuildingRuleEditing, KeyNamesTheRuleInTheRebuiltTree)
{
    struct Case
    {
        const char* name;
        bool throughRoot;
    } cases[] = {{"rule made through the root", true}, {"rule made in the element's folder", false}};
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.name);
        StyleFolderDocRoot* root = MakeRoot(m_document);
        root->AddRunChild(&m_document.runs[0], MakeSheet(".a { color: red }\n"), false);
        m_document.written = 0;
        StyleFolder* target = c.throughRoot ? static_cast<StyleFolder*>(root) : root->GetChild(0);
        RuleKey key;
        ASSERT_TRUE(CreateRuleInFolder(target, u".new", u"margin: 0", nullptr, -1, key));
        ASSERT_EQ(root->GetChildCount(), 1u);
        StyleFolder* rebuilt = root->GetChild(0);
        EXPECT_EQ(key.GetFolder(), rebuilt);
        ASSERT_NE(rebuilt->FindRuleBySelectorText(u".new"), nullptr);
        EXPECT_EQ(key.GetElement(), rebuilt->FindRuleBySelectorText(u".new"));
    }
}

TEST_F(RuleEditing, SourceOffsetsAndRulesInARange)
{
    // ".a { color: red }\n" is 0-17, ".b {}\n" 18-23, "@media print { .c {} }" from 24.
    int start = -1, end = -1;
    RuleList* rules = m_embedded->GetSheet()->GetRules();
    ASSERT_TRUE(GetStyleSourceOffsets(m_embedded, rules->GetItem(1), 0, nullptr, nullptr, start, end));
    EXPECT_EQ(start, 18);
    EXPECT_EQ(end, 18);
    ASSERT_TRUE(GetStyleSourceOffsets(m_embedded, nullptr, 0, rules->GetItem(0)->GetFirstToken(),
                                      rules->GetItem(0)->GetLastToken(), start, end));
    EXPECT_EQ(end, 17);

    struct Case
    {
        const char* name;
        int start, end;
        size_t found;
    } cases[] = {{"inside the first", 3, 4, 1},
                 {"across two", 10, 19, 2},
                 {"between rules", 17, 17, 0},
                 {"everything", 0, 60, 3},
                 {"negative", -1, 5, 0}};
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.name);
        std::vector<RuleKey> keys;
        EXPECT_EQ(FindRulesInSourceRange(m_embedded, c.start, c.end, false, keys), c.found > 0);
        EXPECT_EQ(keys.size(), c.found);
    }
}

} // namespace
} // namespace css::testing
