#include "StyleEditTestSupport.h"

#include "css/StyleFolder.h"
#include "css/StyleParser.h"
#include "css/StyleSheetElement.h"
#include "document/ElementSourceEdit.h"
#include "document/PageStyleSheetHolder.h"
#include "document/StyleRunData.h"
#include "runmodel/RunModelIds.h"

using namespace doctest;

namespace
{
void AddRule(css::StyleSheet* sheet, const char16_t* text)
{
    css::StyleParser::UnderConstructionStack builder(text);
    std::unique_ptr<css::Rule> rule;
    ASSERT_TRUE(builder.ParseRule(rule));
    ASSERT_TRUE(
        css::StyleFolder::InsertRuleAt(sheet->GetRules(), std::move(rule), sheet->GetRules()->GetCount()));
}
} // namespace

TEST(PageStyleSheetHolderTest, AnExistingStyleElementIsChosen)
{
    struct Case
    {
        const char* name;
        const char16_t* head;
        const char16_t* media;
        bool requireMedium;
        int chosen; // index among the page's STYLE elements; -1 a new one is prepared
    };
    const Case cases[] = {
        {"one element", u"<style>p{}</style>", u"", false, 0},
        {"the later of two", u"<style>p{}</style><style>a{}</style>", u"", false, 1},
        {"print media not taken for the screen", u"<style>p{}</style><style media=\"print\">a{}</style>", u"",
         true, 0},
        {"asked media", u"<style>p{}</style><style media=\"PRINT\">a{}</style>", u"print", false, 1},
        {"no element with the asked media", u"<style>p{}</style>", u"print", false, -1},
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.name);
        StyledPage page(std::u16string(u"<html><head>") + c.head + u"</head><body><p>t</p></body></html>");
        PageStyleSheetHolder holder(page.doc, page);
        css::StyleSheet* sheet = holder.GetOrCreatePageStyleSheet(true, c.requireMedium, c.media, nullptr);
        ASSERT_NE(sheet, nullptr);
        if (c.chosen >= 0)
        {
            EXPECT_EQ(sheet, GetStyleElementSheet(page.Find(tagid::STYLE, c.chosen)));
            EXPECT_FALSE(holder.HasPreparedElement());
        }
        else
            EXPECT_TRUE(holder.HasPreparedElement());
    }
}

TEST(PageStyleSheetHolderTest, APreparedElementEntersThePageOnlyWithRules)
{
    const std::u16string before =
        u"<html>\n<head>\n<title>t</title>\n</head>\n<body><p>t</p></body>\n</html>";
    struct Case
    {
        const char* name;
        int wrap;
        const char16_t* media;
        bool addRule;
        const char16_t* after; // null: unchanged
    };
    const Case cases[] = {
        {"empty sheet discarded", 0, u"", false, nullptr},
        {"rule committed at the end of the head", 0, u"", true,
         u"<html>\n<head>\n<title>t</title>\n<style type=\"text/css\">.n{color:red}</style></head>\n"
         u"<body><p>t</p></body>\n</html>"},
        {"wrapped in a comment with media", 1, u"print", true,
         u"<html>\n<head>\n<title>t</title>\n<style type=\"text/css\" "
         u"media=\"print\">\n<!--\n.n{color:red}-->\n"
         u"</style></head>\n<body><p>t</p></body>\n</html>"},
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.name);
        StyledPage page(before);
        PageStyleSheetHolder holder(page.doc, page);
        holder.SetWrapKind(c.wrap);
        css::StyleSheet* sheet = holder.GetOrCreatePageStyleSheet(false, false, c.media, nullptr);
        ASSERT_NE(sheet, nullptr);
        ASSERT_TRUE(holder.HasPreparedElement());
        EXPECT_EQ(sheet->GetSourceText(), holder.GetWrapperText());
        if (c.addRule)
            AddRule(sheet, u".n{color:red}");
        EXPECT_EQ(holder.CommitPageStyleElement(), c.after != nullptr);
        EXPECT_FALSE(holder.HasPreparedElement());
        EXPECT_EQ(page.Source(), c.after ? c.after : before);
    }
}

TEST(PageStyleSheetHolderTest, StyleElementsInsideConditionalCommentsAreNeverChosen)
{
    StyledPage page(u"<html><head><style>a{}</style><!--[if IE]><!--><style>p{}</style><!--<![endif]-->"
                    u"<style>q{}</style></head><body></body></html>");
    ::Run* head = page.Find(tagid::HEAD);
    std::vector<::Run*> directives;
    for (::Run* c = ::Run::GetFirstChild(head); c; c = ::Run::GetNextSibling(c))
        if (c->GetKind() == kRunDirective)
            directives.push_back(c);
    ASSERT_EQ(directives.size(), 2u);
    // The parser marks the opening and the closing directive of the conditional comment.
    EXPECT_TRUE(directives[0]->HasProperty(414));
    EXPECT_TRUE(directives[1]->HasProperty(415));
    ::Run* inside = page.Find(tagid::STYLE, 1);
    ::Run* after = page.Find(tagid::STYLE, 2);
    EXPECT_EQ(IsInsideConditionalComment(inside), directives[0]);
    EXPECT_EQ(IsInsideConditionalComment(after), nullptr);
    EXPECT_EQ(IsInsideConditionalComment(page.Find(tagid::STYLE)), nullptr);

    PageStyleSheetHolder holder(page.doc, page);
    EXPECT_EQ(holder.GetOrCreatePageStyleSheet(false, false, u"", nullptr), GetStyleElementSheet(after));
    SetTranslatedValueString(directives[1]->m_props, 415, u"");
    TranslatedValueList::Remove(directives[1]->m_props, 415);
    // With the comment left open the later element is inside it too: the first is taken.
    EXPECT_EQ(holder.GetOrCreatePageStyleSheet(false, false, u"", nullptr),
              GetStyleElementSheet(page.Find(tagid::STYLE)));
}

TEST(PageStyleSheetHolderTest, APreparedSheetIsKeptUntilOtherMediaAreAsked)
{
    StyledPage page(u"<html><head></head><body></body></html>");
    PageStyleSheetHolder holder(page.doc, page);
    css::StyleSheet* prepared = holder.GetOrCreatePageStyleSheet(false, false, u"", nullptr);
    ASSERT_NE(prepared, nullptr);
    AddRule(prepared, u".n{}");
    EXPECT_EQ(holder.GetOrCreatePageStyleSheet(true, true, u"", nullptr), prepared);
    css::StyleSheet* held = holder.GetPreparedSheet();
    EXPECT_EQ(held, prepared);
    held->Release();

    css::StyleSheet* print = holder.GetOrCreatePageStyleSheet(false, false, u"print", nullptr);
    ASSERT_NE(print, nullptr);
    EXPECT_EQ(print->GetRules()->GetCount(), 0u);
    EXPECT_TRUE(holder.ForgetSheet(print));
    EXPECT_FALSE(holder.ForgetSheet(print));
    EXPECT_EQ(holder.GetPreparedSheet(), nullptr);
    EXPECT_FALSE(holder.HasPreparedElement());
    EXPECT_NE(holder.GetOrCreatePageStyleSheet(false, false, u"", nullptr), nullptr);
}

// Another edit that writes the prepared sheet (the conversion of inline styles does) brings
// the prepared element in, with the page's line ends; the holder then holds nothing prepared.
TEST(PageStyleSheetHolderTest, WritingAPreparedSheetBringsItsElementIn)
{
    StyledPage page(u"<html>\r\n<head>\r\n</head>\r\n<body></body>\r\n</html>");
    PageStyleSheetHolder holder(page.doc, page);
    holder.SetWrapKind(1);
    css::StyleSheet* sheet = holder.GetOrCreatePageStyleSheet(false, false, u"", nullptr);
    ASSERT_NE(sheet, nullptr);
    EXPECT_EQ(PageStyleSheetHolder::FindPreparingHolder(page.doc, sheet), &holder);
    AddRule(sheet, u".n{color:red}");
    ElementSourceEdit edit(page.doc);
    ASSERT_TRUE(AddStyleElementSheetTo(edit, sheet));
    ASSERT_TRUE(edit.Commit(246));
    EXPECT_EQ(page.Source(), u"<html>\r\n<head>\r\n<style type=\"text/css\">\r\n<!--\r\n.n{color:red}-->\r\n"
                             u"</style></head>\r\n<body></body>\r\n</html>");
    EXPECT_FALSE(holder.HasPreparedElement());
    EXPECT_EQ(PageStyleSheetHolder::FindPreparingHolder(page.doc, sheet), nullptr);
}
