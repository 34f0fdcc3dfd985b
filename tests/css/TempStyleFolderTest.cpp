#include "css/TempStyleFolder.h"

#include "css/StyleParser.h"
#include "css/StyleSet.h"
#include "css/StyleSheetElement.h"

#include <gtest/gtest.h>

#include <string>

namespace css
{
namespace
{

std::string S8(const std::u16string& text)
{
    return std::string(text.begin(), text.end());
}

std::string DeclarationsOf(const StyleSetEntry& entry)
{
    return entry.declarations ? S8(entry.declarations->GetNormalizedText()) : std::string();
}

class TempStyleFolderTest : public ::testing::Test
{
protected:
    void TearDown() override { ReleaseSharedScratchFolder(); }
};

TEST_F(TempStyleFolderTest, ScratchDeclarationsBecomeOneRuleEachAtTheEndOfTheSet)
{
    struct Case
    {
        const char* name;
        STYLE_PROPERTY_ID property;
        const char16_t* value;
        const char* declarations;
    };
    const Case cases[] = {
        {"colour", SP_COLOR, u"red", "color: red"},
        {"a face name with spaces stays one family", SP_FONT_FAMILY, u"Times New Roman",
         "font-family: \"Times New Roman\""},
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.name);
        StyleSet set;
        StyleSetScratch scratch(set);
        scratch.AddScratchDeclaration(c.property, c.value);
        ASSERT_EQ(set.GetCount(), 1u);
        const StyleSetEntry& entry = set.GetEntries()[0];
        EXPECT_EQ(entry.origin, 3);
        ASSERT_NE(entry.selector, nullptr);
        EXPECT_EQ(S8(entry.selector->GetNormalizedText()), "dummy");
        EXPECT_EQ(DeclarationsOf(entry), c.declarations);
        ASSERT_NE(scratch.GetOwnFolder(), nullptr);
        EXPECT_EQ(scratch.GetOwnFolder()->GetURL(), TempStyleFolder::kSetURL);
        EXPECT_EQ(scratch.GetOwnFolder()->GetOrigin(), 3);
        // Only the winning value counts for the cascade: the set answers it.
        ValueListCursor cursor;
        EXPECT_NE(set.GetPropertyValue(c.property, cursor), 0);
    }
}

TEST_F(TempStyleFolderTest, LaterDeclarationsShareTheSheetAndFollowExistingEntries)
{
    const char16_t* text = u"p { margin: 0 }";
    StyleParser::UnderConstructionStack builder(text);
    std::unique_ptr<StyleSheet> own = builder.BuildStyleSheet();
    ASSERT_TRUE(own);
    StyleSet set;
    set.AddRuleEntry(own->GetRules()->GetItem(0), 0);

    StyleSetScratch scratch(set);
    scratch.AddScratchDeclaration(SP_COLOR, u"red");
    scratch.AddScratchDeclaration(SP_FONT_WEIGHT, u"bold");
    ASSERT_EQ(set.GetCount(), 3u);
    EXPECT_EQ(DeclarationsOf(set.GetEntries()[1]), "color: red");
    EXPECT_EQ(DeclarationsOf(set.GetEntries()[2]), "font-weight: bold");

    StyleSheet* sheet = scratch.GetOwnFolder()->GetStyleSheet(false);
    ASSERT_NE(sheet, nullptr);
    ASSERT_EQ(sheet->GetRules()->GetCount(), 2u);
    EXPECT_EQ(sheet->GetRules()->GetItem(0)->GetDeclarations(), set.GetEntries()[1].declarations);
    EXPECT_EQ(sheet->GetRules()->GetItem(1)->GetDeclarations(), set.GetEntries()[2].declarations);
    EXPECT_NE(sheet->GetWholeText().find(u"font-weight: bold"), std::u16string::npos);
}

TEST_F(TempStyleFolderTest, TheSharedFolderIsUsedWhileItExistsAndEntriesOutliveIt)
{
    CreateSharedScratchFolder();
    TempStyleFolder* shared = GetSharedScratchFolder();
    ASSERT_NE(shared, nullptr);
    CreateSharedScratchFolder(); // a second call keeps the folder
    EXPECT_EQ(GetSharedScratchFolder(), shared);
    EXPECT_EQ(shared->GetURL(), TempStyleFolder::kSharedURL);

    StyleSet set;
    {
        StyleSetScratch scratch(set);
        scratch.AddScratchDeclaration(SP_COLOR, u"blue");
        EXPECT_EQ(scratch.GetOwnFolder(), nullptr);
        ASSERT_EQ(set.GetCount(), 1u);
        EXPECT_EQ(shared->GetStyleSheet(false)->GetRules()->GetCount(), 1u);

        ReleaseSharedScratchFolder();
        EXPECT_EQ(GetSharedScratchFolder(), nullptr);
        // The sheet stays alive for the set's entries (the sanitizer checks this read).
        EXPECT_EQ(DeclarationsOf(set.GetEntries()[0]), "color: blue");

        scratch.AddScratchDeclaration(SP_COLOR, u"green");
        ASSERT_NE(scratch.GetOwnFolder(), nullptr);
        EXPECT_EQ(set.GetCount(), 2u);
    }
}

TEST_F(TempStyleFolderTest, ValuesThatCannotBeWrittenAddNothing)
{
    StyleSet set;
    StyleSetScratch scratch(set);
    scratch.AddScratchDeclaration(0, u"red"); // no property name
    EXPECT_EQ(set.GetCount(), 0u);
    EXPECT_FALSE(scratch.AddParsedDeclaration(u"dummy", SP_COLOR, u"red", nullptr));
    EXPECT_FALSE(scratch.AddParsedDeclaration(u"{", SP_COLOR, u"red", scratch.GetOwnFolder()));
    EXPECT_EQ(set.GetCount(), 0u);
}

} // namespace
} // namespace css
