#include "css/RuleKey.h"

#include "StyleFolderTestSupport.h"

namespace css::testing
{
namespace
{

using RuleKeys = StyleFolderFixture;

TEST_F(RuleKeys, KeysHoldTheirSheetAndFolder)
{
    FakeDocument document;
    StyleFolderDocRoot* root = MakeRoot(document);
    ASSERT_EQ(root->AddSheetByURL(FixtureURL("imported.css"), 0), 0);
    StyleFolder* folder = root->GetChild(0);
    Rule* rule = folder->GetSheet()->GetRules()->GetItem(1);
    {
        RuleKey key(rule->GetDeclarations()->GetItem(0), folder);
        EXPECT_EQ(key.GetSheet(), folder->GetSheet());
        RuleKey copy = key;
        root->DetachFromChildren();
        StyleFolder::ReleaseParkedFolders();
        ASSERT_EQ(copy.GetFolder()->GetRefCount(), 2) << "the keys keep the dropped folder";
        EXPECT_EQ(copy.GetSheet()->GetRules()->GetItem(1), rule);
    }
    EXPECT_EQ(StyleFolder::GetAllFolders().size(), 1u) << "the last key let the folder go";
}

TEST_F(RuleKeys, PersistentKeysResolveByPositionAndURL)
{
    FakeDocument document;
    StyleFolderDocRoot* root = MakeRoot(document);
    FakeRun first(kStyleTagId, {}), second(kStyleTagId, {});
    root->AddRunChild(&first, MakeSheet(".one {}"), false);
    root->AddRunChild(&second, MakeSheet("@import 'imported.css'; .a {} @media print { .b {} } .c {}"),
                      false);
    StyleFolder* embedded = root->GetChild(1);
    RuleList* rules = embedded->GetSheet()->GetRules();
    ASSERT_EQ(rules->GetCount(), 3u) << "rules inside @media count in document order";

    struct Case
    {
        const char* name;
        StyleSheetElement* element;
        int32_t ruleIndex;
    } cases[] = {
        {"rule after a media block", rules->GetItem(2), 2},
        {"rule in a media block", rules->GetItem(1), 1},
        {"an import", embedded->GetSheet()->GetImports()->GetItem(0), 0},
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.name);
        PersistentRuleKey key{RuleKey(c.element, embedded)};
        EXPECT_EQ(key.locator, PersistentRuleKey::kEmbeddedFolder);
        EXPECT_EQ(key.childIndex, 1);
        EXPECT_EQ(key.ruleIndex, c.ruleIndex);
        EXPECT_EQ(RuleKey(key).GetElement(), rules->GetItem(static_cast<size_t>(c.ruleIndex)));
    }

    PersistentRuleKey beyond{RuleKey(rules->GetItem(2), embedded)};
    beyond.ruleIndex = 9;
    RuleKey resolved(beyond);
    EXPECT_EQ(resolved.GetFolder(), embedded);
    EXPECT_EQ(resolved.GetElement(), nullptr);

    StyleFolder* imported = embedded->GetChild(0);
    PersistentRuleKey byURL{RuleKey(imported->GetSheet()->GetRules()->GetItem(1), imported)};
    EXPECT_EQ(byURL.locator, PersistentRuleKey::kFolderByURL);
    EXPECT_EQ(byURL.document, &document);
    EXPECT_EQ(RuleKey(byURL).GetElement(), imported->GetSheet()->GetRules()->GetItem(1));

    // Positional: once the first STYLE element is gone the key names what took its place.
    PersistentRuleKey ofSecond{RuleKey(rules->GetItem(0), embedded)};
    root->RemoveChild(0);
    EXPECT_EQ(RuleKey(ofSecond).GetFolder(), nullptr);
    ofSecond.childIndex = 0;
    EXPECT_EQ(RuleKey(ofSecond).GetElement(), rules->GetItem(0));
    EXPECT_TRUE(RuleKey(PersistentRuleKey()).IsEmpty());
}

} // namespace
} // namespace css::testing
