#include "StyleEditTestSupport.h"

#include "css/StyleSheetElement.h"
#include "document/StyleInlineConverter.h"
#include "runmodel/RunModelIds.h"

using namespace doctest;

namespace
{
std::u16string Page(const char16_t* head, const char16_t* body)
{
    return std::u16string(u"<html><head><title>t</title>") + head + u"</head><body>" + body +
           u"</body></html>";
}
} // namespace

TEST(StyleInlineConverterTest, InlineStyleBecomesARule)
{
    struct Case
    {
        const char* name;
        const char16_t* head;
        const char16_t* body;
        const char16_t* selector; // null: the dialog is cancelled
        const char16_t* headAfter;
        const char16_t* bodyAfter;
    };
    const Case cases[] = {
        {"class rule in a new STYLE element", u"", u"<p style=\"color: red\">t</p>", u".x",
         u"<style type=\"text/css\">.x {\n\tcolor: red;\n}\n</style>", u"<p class=\"x\">t</p>"},
        {"rule added to the page's STYLE element", u"<style>p{}</style>",
         u"<p id=\"a\" style=\"color:red;margin:0\">t</p>", u".x",
         u"<style>p{}.x {\n\tcolor: red;\n\tmargin: 0;\n}\n</style>", u"<p id=\"a\" class=\"x\">t</p>"},
        {"a class already there is not repeated", u"<style>p{}</style>",
         u"<p class=\"x y\" style=\"color:red\">t</p>", u"p.x",
         u"<style>p{}p.x {\n\tcolor: red;\n}\n</style>", u"<p class=\"x y\">t</p>"},
        {"id selector leaves the classes alone", u"<style>p{}</style>",
         u"<p class=\"y\" style=\"color:red\">t</p>", u"#q", u"<style>p{}#q {\n\tcolor: red;\n}\n</style>",
         u"<p class=\"y\">t</p>"},
        {"white space only gives an empty rule", u"<style>p{}</style>", u"<p style=\" \">t</p>", u".e",
         u"<style>p{}.e {\n}\n</style>", u"<p class=\"e\">t</p>"},
        {"cancelled", u"<style>p{}</style>", u"<p style=\"color:red\">t</p>", nullptr, u"<style>p{}</style>",
         u"<p style=\"color:red\">t</p>"},
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.name);
        StyledPage page(Page(c.head, c.body));
        StyleInlineConverter converter(page.doc, page);
        ::Run* p = page.Find(tagid::P);
        ::Run* text = ::Run::GetFirstChild(p);
        // A caret in the paragraph's text converts the paragraph's style.
        RunRange selection(text, 1, text, 1, 1);
        ASSERT_TRUE(converter.CanConvert(&page.doc, selection));
        EXPECT_FALSE(converter.CanConvert(nullptr, selection));
        std::u16string proposed;
        bool converted = converter.Convert(&page.doc, selection,
                                           [&](const std::u16string& suggestion, css::StyleFolder*,
                                               const ::Run*, StyleInlineConverter::Choice& choice) {
                                               proposed = suggestion;
                                               if (!c.selector)
                                                   return false;
                                               choice.selector = c.selector;
                                               choice.folder = nullptr;
                                               return true;
                                           });
        EXPECT_EQ(converted, c.selector != nullptr);
        EXPECT_EQ(page.Source(), Page(c.headAfter, c.bodyAfter));
        EXPECT_EQ(page.history->undo.size(), c.selector ? 1u : 0u);
    }
}

TEST(StyleInlineConverterTest, DeclarationsAndClasses)
{
    EXPECT_EQ(StyleInlineConverter::DeclarationsFromStyle(u" color:red "),
              StyleInlineConverter::DeclarationsFromStyle(u"color:red;"));
    EXPECT_EQ(StyleInlineConverter::AddClassWord(u"", u"x"), u"x");
    EXPECT_EQ(StyleInlineConverter::AddClassWord(u"a\tx", u"x"), u"a\tx");
    EXPECT_EQ(StyleInlineConverter::AddClassWord(u"a X", u"x"), u"a X x");

    // An element without inline style, or a selection that leaves its start run, has no target.
    StyledPage page(Page(u"", u"<p style=\"\">a</p><p style=\"color:red\">b</p>"));
    ::Run* first = ::Run::GetFirstChild(page.Find(tagid::P));
    ::Run* second = ::Run::GetFirstChild(page.Find(tagid::P, 1));
    EXPECT_EQ(StyleInlineConverter::FindTargetElement(RunRange(first, 0, first, 1, 1)), nullptr);
    EXPECT_EQ(StyleInlineConverter::FindTargetElement(RunRange(second, 0, second, 1, 1)),
              page.Find(tagid::P, 1));
    EXPECT_EQ(StyleInlineConverter::FindTargetElement(RunRange(first, 0, second, 1, 1)), nullptr);
}
