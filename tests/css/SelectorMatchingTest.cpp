#include "css/SelectorMatching.h"
#include "css/StyleParser.h"

#include "TestElementTree.h"

#include <gtest/gtest.h>

using namespace css;
using StyleParser::UnderConstructionStack;

namespace
{

// html > body > div#Main.box.wide[lang=en-GB] > (p, "text", em.note, span > a[href])
struct Page
{
    TestElement html{u"html"};
    TestElement* body;
    TestElement* div;
    TestElement* p;
    TestElement* em;
    TestElement* span;
    TestElement* link;
    TestElement* bare;

    Page()
    {
        body = html.Add(u"body");
        div = body->Add(u"div", {{u"id", u"Main"}, {u"class", u"box  wide"}, {u"lang", u"en-GB"}});
        p = div->Add(u"p", {{u"title", u"a b c"}});
        div->AddText();
        em = div->Add(u"em", {{u"class", u"note"}, {u"data-x", u"prefix-middle-suffix"}});
        span = div->Add(u"SPAN");
        link = span->Add(u"a", {{u"href", u"http://x"}});
        bare = span->Add(u"a");
    }
};

} // namespace

TEST(SelectorMatchingTest, SelectorsAgainstElements)
{
    Page page;
    struct Case
    {
        const char* name;
        const char16_t* selector;
        TestElement* Page::*target;
        bool matches;
    };
    const Case cases[] = {
        {"type", u"p", &Page::p, true},
        {"type in other case", u"span", &Page::span, true},
        {"wrong type", u"div", &Page::p, false},
        {"universal", u"*", &Page::em, true},
        {"id ignores case by default", u"#main", &Page::div, true},
        {"classes", u"div.box.wide", &Page::div, true},
        {"missing class", u".box.tall", &Page::div, false},
        {"descendant", u"body em", &Page::em, true},
        {"descendant missing", u"table em", &Page::em, false},
        {"child", u"div > p", &Page::p, true},
        {"child skips a level", u"body > p", &Page::p, false},
        {"adjacent across text", u"p + em", &Page::em, true},
        {"adjacent blocked by an element", u"p + span", &Page::span, false},
        {"general sibling", u"p ~ span", &Page::span, true},
        {"attribute presence", u"[lang]", &Page::div, true},
        {"attribute equals", u"[lang=en-gb]", &Page::div, true},
        {"attribute dash match", u"[lang|=en]", &Page::div, true},
        {"attribute dash mismatch", u"[lang|=eng]", &Page::div, false},
        {"attribute word", u"[title~=b]", &Page::p, true},
        {"attribute prefix", u"[data-x^=prefix]", &Page::em, true},
        {"attribute suffix", u"[data-x$='suffix']", &Page::em, true},
        {"attribute contains", u"[data-x*=middle]", &Page::em, true},
        {"attribute missing", u"[data-y]", &Page::em, false},
        {"link pseudo-class", u"a:link", &Page::link, true},
        {"hover is not in force", u"a:hover", &Page::link, false},
        {"pseudo-class needs href", u"a:link", &Page::bare, false},
        {"pseudo-element never matches the element", u"p::first-line", &Page::p, false},
        {"long chain", u"html body div#Main > span a", &Page::link, true},
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.name);
        UnderConstructionStack builder(c.selector);
        std::unique_ptr<FullSelector> selector;
        ASSERT_TRUE(builder.ParseFullSelector(selector));
        EXPECT_EQ(MatchesFullSelector(*selector, *(page.*c.target), true, false, 0, false), c.matches);
    }
}

TEST(SelectorMatchingTest, Options)
{
    Page page;
    auto parse = [](const char16_t* text) {
        UnderConstructionStack builder(text);
        std::unique_ptr<FullSelector> selector;
        builder.ParseFullSelector(selector);
        return selector;
    };
    EXPECT_FALSE(MatchesFullSelector(*parse(u"#main"), *page.div, true, false, 0, true));
    EXPECT_TRUE(MatchesFullSelector(*parse(u"#Main"), *page.div, true, false, 0, true));
    EXPECT_FALSE(MatchesFullSelector(*parse(u"div > p"), *page.p, false, false, 0, false));
    EXPECT_TRUE(MatchesFullSelector(*parse(u"a:hover"), *page.link, true, true, 0, false));
    EXPECT_TRUE(MatchesFullSelector(*parse(u"p::first-line"), *page.p, true, false, PE_FIRST_LINE, false));
    EXPECT_TRUE(
        MatchesFullSelector(*parse(u"p:first-letter"), *page.p, true, false, PE_FIRST_LETTER_LINE, false));
    EXPECT_FALSE(MatchesFullSelector(*parse(u"p::before"), *page.p, true, false, PE_AFTER, false));

    SetCurrentPseudoClasses(u":hover  :LINK");
    EXPECT_TRUE(MatchesFullSelector(*parse(u"a:hover"), *page.link, true, false, 0, false));
    SetCurrentPseudoClasses(u"link");
    EXPECT_FALSE(MatchesFullSelector(*parse(u"a:hover"), *page.link, true, false, 0, false));

    EXPECT_TRUE(IsTagOnlySelector(*parse(u"A:Visited"), u"a", u"visited"));
    EXPECT_FALSE(IsTagOnlySelector(*parse(u"a.x"), u"a", u""));
    EXPECT_TRUE(IsTagOnlySelector(*parse(u"a"), u"A", u""));
}

TEST(SelectorMatchingTest, PseudoElementNamesAndClassLists)
{
    struct Case
    {
        const char16_t* name;
        bool alone;
        uint32_t flags;
    };
    const Case cases[] = {{u"::before", false, PE_BEFORE},
                          {u":before", false, PE_BEFORE},
                          {u"  before ", false, PE_BEFORE},
                          {u"FIRST-LINE", false, PE_FIRST_LINE},
                          {u"first-letter", true, PE_FIRST_LETTER},
                          {u"first-letter", false, PE_FIRST_LETTER_LINE},
                          {u"marker", false, 0},
                          {u"", false, 0}};
    for (const Case& c : cases)
        EXPECT_EQ(PseudoElementFromName(c.name, c.alone), c.flags);
    EXPECT_EQ(PseudoElementName(PE_FIRST_LETTER_LINE), u"first-letter");
    EXPECT_EQ(PseudoElementName(0x10), u"");

    EXPECT_EQ(GetClassNameList(u" a\tb\r\nc "), (std::vector<std::u16string>{u"a", u"b", u"c"}));
    EXPECT_EQ(GetClassNameList(u"single"), (std::vector<std::u16string>{u"single"}));
    EXPECT_EQ(&GetClassNameList(u"x y"), &GetClassNameList(u"x y"));
}
