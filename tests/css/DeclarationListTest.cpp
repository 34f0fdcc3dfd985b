#include "css/StyleParser.h"

#include <gtest/gtest.h>

using namespace css;
using StyleParser::UnderConstructionStack;

namespace
{

const char16_t kSheet[] = u"/* head */\n"
                          u"p {\n"
                          u"  color: red; /* keep */\n"
                          u"  margin: 0 auto\n"
                          u"}\n"
                          u"q { }\n"
                          u"r{font-size:1px}\n";

} // namespace

// A change lays out the edited rule in the user's format; every other byte stays.
TEST(DeclarationListTest, EditingReformatsOnlyTheEditedRule)
{
    struct Case
    {
        const char* name;
        int rule;
        STYLE_PROPERTY_ID property;
        const char16_t* value;
        bool changed;
        const char16_t* expected;
    };
    const Case cases[] = {
        {"replace a value", 0, SP_COLOR, u"blue", true,
         u"/* head */\np {\n\tcolor: blue; /* keep */\n\tmargin: 0 auto\n}\nq { }\nr{font-size:1px}\n"},
        {"replace the last value", 0, SP_MARGIN, u"1px 2px", true,
         u"/* head */\np {\n\tcolor: red; /* keep */\n\tmargin: 1px 2px\n}\nq { }\nr{font-size:1px}\n"},
        {"same value", 0, SP_COLOR, u"red", false, kSheet},
        {"remove", 0, SP_COLOR, u"", true,
         u"/* head */\np {\n\tmargin: 0 auto\n}\nq { }\nr{font-size:1px}\n"},
        {"remove missing", 0, SP_PADDING, u"", false, kSheet},
        {"add after a declaration without semicolon", 0, SP_PADDING, u"2px", true,
         u"/* head */\np {\n\tcolor: red; /* keep */\n\tmargin: 0 auto;\n\tpadding: 2px;\n}\nq { }\n"
         u"r{font-size:1px}\n"},
        {"add to an empty rule", 1, SP_COLOR, u"green", true,
         u"/* head */\np {\n  color: red; /* keep */\n  margin: 0 auto\n}\nq {\n\tcolor: green;\n}\n"
         u"r{font-size:1px}\n"},
        {"replace in a tight rule", 2, SP_FONT_SIZE, u"2em", true,
         u"/* head */\np {\n  color: red; /* keep */\n  margin: 0 auto\n}\nq { }\nr{\n\tfont-size: 2em\n}\n"},
        {"value that does not parse", 0, SP_COLOR, u"red; x", false, kSheet},
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.name);
        UnderConstructionStack builder(kSheet);
        std::unique_ptr<StyleSheet> sheet = builder.BuildStyleSheet();
        DeclarationList* list = sheet->GetRules()->GetItem(static_cast<size_t>(c.rule))->GetDeclarations();
        EXPECT_EQ(list->SetDeclarationValue(c.property, c.value), c.changed);
        EXPECT_EQ(sheet->GetSourceText(), c.expected);
        // The tree still describes the text: a fresh parse of it agrees.
        UnderConstructionStack again(sheet->GetSourceText());
        std::unique_ptr<StyleSheet> reparsed = again.BuildStyleSheet();
        DeclarationList* fresh =
            reparsed->GetRules()->GetItem(static_cast<size_t>(c.rule))->GetDeclarations();
        EXPECT_TRUE(DeclarationList::SameDeclarations(list, fresh));
        EXPECT_EQ(list->GetSourceText(), fresh->GetSourceText());
    }
}

TEST(DeclarationListTest, WinningDeclaration)
{
    struct Case
    {
        const char* name;
        const char16_t* text;
        const char16_t* winner;
    };
    const Case cases[] = {
        {"last wins", u"color: red; color: blue", u"blue"},
        {"important wins", u"color: red !important; color: blue", u"red"},
        {"enabled before disabled", u"color: red; /* [disabled]color: blue; */", u"red"},
        {"none", u"margin: 0", nullptr},
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.name);
        UnderConstructionStack builder(c.text);
        std::unique_ptr<DeclarationList> list = builder.BuildDeclarationList();
        int index = -2;
        Declaration* d = list->FindDeclaration(SP_COLOR, &index);
        if (!c.winner)
        {
            EXPECT_EQ(d, nullptr);
            EXPECT_EQ(index, -1);
            EXPECT_TRUE(list->HasPropertyValue(SP_COLOR, u""));
            continue;
        }
        ASSERT_NE(d, nullptr);
        EXPECT_EQ(d->GetValueText(), c.winner);
        EXPECT_EQ(list->GetItem(static_cast<size_t>(index)), d);
        EXPECT_TRUE(list->HasPropertyValue(SP_COLOR, c.winner));
        EXPECT_FALSE(list->HasPropertyValue(SP_COLOR, u""));
    }
    UnderConstructionStack none(u"a: b");
    EXPECT_EQ(none.BuildDeclarationList()->FindDeclaration(0), nullptr);
}

TEST(DeclarationListTest, RemovingTokensNarrowsSpans)
{
    UnderConstructionStack builder(u"p{a:b;c:d}");
    std::unique_ptr<StyleSheet> sheet = builder.BuildStyleSheet();
    Rule* rule = sheet->GetRules()->GetItem(0);
    DeclarationList* list = rule->GetDeclarations();
    ASSERT_TRUE(list->RemoveAt(1));
    EXPECT_EQ(list->GetSourceText(), u"a:b");
    EXPECT_EQ(rule->GetSourceText(), u"p{a:b}");
    ASSERT_TRUE(list->RemoveAt(0));
    EXPECT_EQ(list->GetFirstToken(), nullptr);
    EXPECT_EQ(list->GetLastToken(), nullptr);
    EXPECT_EQ(sheet->GetSourceText(), u"p{}");
    EXPECT_FALSE(list->RemoveAt(0));
    // An emptied list still knows where new declarations go.
    EXPECT_TRUE(list->SetDeclarationValue(SP_COLOR, u"red"));
    EXPECT_EQ(sheet->GetSourceText(), u"p{\n\tcolor: red;\n}");
}

TEST(DeclarationListTest, AddingAfterADisabledDeclarationAddsNoSeparator)
{
    UnderConstructionStack builder(u"a:b; /* [disabled]c:d; */");
    std::unique_ptr<DeclarationList> list = builder.BuildDeclarationList();
    ASSERT_EQ(list->GetCount(), 2u);
    ASSERT_TRUE(list->SetDeclarationValue(SP_COLOR, u"red"));
    EXPECT_EQ(list->GetSourceText(), u"a: b; /* [disabled]c:d; */ color: red; ");
}

TEST(DeclarationListTest, DisablingKeepsTheWhiteSpaceAround)
{
    const std::u16string original = u"p {\n  color: red;\n  margin: 0 /* x */;\n  color: blue\n}\nq{}";
    UnderConstructionStack builder(original);
    std::unique_ptr<StyleSheet> sheet = builder.BuildStyleSheet();
    DeclarationList* list = sheet->GetRules()->GetItem(0)->GetDeclarations();

    ASSERT_TRUE(list->SetPropertyDisabled(SP_MARGIN, true));
    EXPECT_EQ(sheet->GetSourceText(),
              u"p {\n  color: red;\n  /* [disabled]margin: 0 |* x *|;*/\n  color: blue\n}\nq{}");
    EXPECT_TRUE(list->IsPropertyDisabled(SP_MARGIN));
    EXPECT_FALSE(list->SetPropertyDisabled(SP_MARGIN, true));
    ASSERT_TRUE(list->SetPropertyDisabled(SP_MARGIN, false));
    EXPECT_EQ(sheet->GetSourceText(), original);

    // Every declaration of the property, the last one without a semicolon included.
    ASSERT_TRUE(list->SetPropertyDisabledAll(SP_COLOR, true));
    EXPECT_EQ(
        sheet->GetSourceText(),
        u"p {\n  /* [disabled]color: red;*/\n  margin: 0 /* x */;\n  /* [disabled]color: blue; */\n}\nq{}");
    EXPECT_EQ(list->FindDeclaration(SP_COLOR)->GetValueText(), u"blue");
    EXPECT_FALSE(list->SetPropertyDisabled(SP_PADDING, true));

    // The tree still describes the text.
    UnderConstructionStack again(sheet->GetSourceText());
    std::unique_ptr<StyleSheet> reparsed = again.BuildStyleSheet();
    DeclarationList* fresh = reparsed->GetRules()->GetItem(0)->GetDeclarations();
    ASSERT_EQ(list->GetCount(), fresh->GetCount());
    for (size_t i = 0; i < list->GetCount(); ++i)
    {
        EXPECT_EQ(list->GetItem(i)->m_property, fresh->GetItem(i)->m_property);
        EXPECT_EQ(list->GetItem(i)->IsDisabled(), fresh->GetItem(i)->IsDisabled());
        EXPECT_EQ(list->GetItem(i)->GetSourceText(), fresh->GetItem(i)->GetSourceText());
    }
    EXPECT_EQ(list->GetSourceText(), fresh->GetSourceText());
}

TEST(DeclarationListTest, GradientBackgroundImageWins)
{
    struct Case
    {
        const char16_t* text;
        const char16_t* winner;
    };
    const Case cases[] = {
        {u"background-image: linear-gradient(red, blue); background-image: url(a.png)",
         u"linear-gradient(red, blue)"},
        {u"background-image: -webkit-linear-gradient(red, blue); background-image: url(a.png)",
         u"url(a.png)"},
        {u"background-image: url(a.png); background-image: repeating-linear-gradient(red, blue)",
         u"repeating-linear-gradient(red, blue)"},
        {u"background-image: url(a.png)", u"url(a.png)"},
    };
    for (const Case& c : cases)
    {
        UnderConstructionStack builder(c.text);
        std::unique_ptr<DeclarationList> list = builder.BuildDeclarationList();
        Declaration* d = list->FindDeclaration(SP_BACKGROUND_IMAGE);
        ASSERT_NE(d, nullptr);
        EXPECT_EQ(d->GetValueText(), c.winner);
    }
}

// Toggling and removing keep the sheet whole wherever the declaration stands, first included.
TEST(DeclarationListTest, DisabledDeclarationsAnywhereInTheBlock)
{
    enum Action
    {
        Enable,
        Disable,
        Remove,
    };
    struct Case
    {
        const char* name;
        const char16_t* css;
        Action action;
        size_t index; // for Remove
        const char16_t* expected;
    };
    const Case cases[] = {
        {"enable the first", u"p{/* [disabled]color:red; */ margin:0}", Enable, 0, u"p{color:red; margin:0}"},
        {"enable the first on its own line", u"p {\n  /* [disabled]color: red; */\n  margin: 0\n}", Enable, 0,
         u"p {\n  color: red;\n  margin: 0\n}"},
        {"disable the first", u"p{color:red; margin:0}", Disable, 0,
         u"p{/* [disabled]color:red;*/ margin:0}"},
        {"remove the first disabled", u"p{/* [disabled]color:red; */ margin:0}", Remove, 0, u"p{margin:0}"},
        {"remove the only disabled", u"p {\n  /* [disabled]color: red; */\n}", Remove, 0, u"p {\n}"},
        {"remove a later disabled without a separator", u"p{top:0; /* [disabled]color:red; */ left:1px}",
         Remove, 1, u"p{top:0; left:1px}"},
        {"a later one takes the separator before it", u"p{top:0; left:1px ;width:2px}", Remove, 1,
         u"p{top:0;width:2px}"},
        {"the first takes the separator after it", u"p{top:0 ;left:1px; width:2px}", Remove, 0,
         u"p{left:1px; width:2px}"},
        {"the last takes the separator before it", u"p{top:0; left:1px}", Remove, 1, u"p{top:0}"},
        {"the only one takes both", u"p{;top:0;}", Remove, 0, u"p{}"},
        {"a comment after the separator stays", u"p {\n  top: 0; /* why */\n  left: 1px;\n  width: 2px\n}",
         Remove, 1, u"p {\n  top: 0; /* why */\n  width: 2px\n}"},
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.name);
        UnderConstructionStack builder(c.css);
        std::unique_ptr<StyleSheet> sheet = builder.BuildStyleSheet();
        ASSERT_EQ(sheet->GetSourceText(), c.css);
        DeclarationList* list = sheet->GetRules()->GetItem(0)->GetDeclarations();
        if (c.action == Remove)
            ASSERT_TRUE(list->RemoveAt(c.index));
        else
            ASSERT_TRUE(list->SetPropertyDisabled(SP_COLOR, c.action == Disable));
        EXPECT_EQ(sheet->GetSourceText(), c.expected);
        UnderConstructionStack again(sheet->GetSourceText());
        std::unique_ptr<StyleSheet> reparsed = again.BuildStyleSheet();
        DeclarationList* fresh = reparsed->GetRules()->GetItem(0)->GetDeclarations();
        EXPECT_TRUE(DeclarationList::SameDeclarations(list, fresh));
        if (c.action != Remove)
        {
            EXPECT_EQ(list->IsPropertyDisabled(SP_COLOR), c.action == Disable);
        }
    }
}

// A declaration put in at a position sits there in the text, with one separator between neighbours.
TEST(DeclarationListTest, InsertingAtAPosition)
{
    struct Case
    {
        const char* name;
        const char16_t* css;
        size_t index;
        const char16_t* expected;
    };
    const Case cases[] = {
        {"at the front", u"p{color:red}", 0, u"p{margin:0; color:red}"},
        {"between two", u"p{top:0;left:1px}", 1, u"p{top:0;margin:0; left:1px}"},
        {"after a disabled one", u"p{/* [disabled]top:0; */left:1px}", 1,
         u"p{/* [disabled]top:0; */margin:0; left:1px}"},
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.name);
        UnderConstructionStack builder(c.css);
        std::unique_ptr<StyleSheet> sheet = builder.BuildStyleSheet();
        DeclarationList* list = sheet->GetRules()->GetItem(0)->GetDeclarations();
        // The token after which the new one goes: the "{" or the end of the declaration before it.
        StyleTokenNode* after = c.index == 0 ? GetTokenBefore(list) : GetTokenBefore(list->GetItem(c.index));
        UnderConstructionStack declaration(u"margin:0");
        std::unique_ptr<Declaration> parsed;
        ASSERT_TRUE(declaration.ParseDeclaration(parsed));
        EXPECT_EQ(list->InsertItemAtBase(parsed.release(), after, c.index), static_cast<int>(c.index));
        EXPECT_EQ(sheet->GetSourceText(), c.expected);
        EXPECT_EQ(list->GetItem(c.index)->m_property, SP_MARGIN);
        UnderConstructionStack again(sheet->GetSourceText());
        std::unique_ptr<StyleSheet> reparsed = again.BuildStyleSheet();
        EXPECT_TRUE(
            DeclarationList::SameDeclarations(list, reparsed->GetRules()->GetItem(0)->GetDeclarations()));
    }
}
