#include "document/RunStyleElement.h"

#include "StyleDocumentSupport.h"
#include "css/SelectorMatching.h"
#include "css/StyleParser.h"
#include "runmodel/RunModelIds.h"

#include <gtest/gtest.h>

using namespace styletest;

namespace
{

::Run* ById(ParsedStyleDocument& doc, std::u16string_view id)
{
    for (std::uint16_t tag : {tagid::P, tagid::DIV, tagid::IMG, tagid::HTML, tagid::BODY})
        for (int n = 0; ::Run* r = doc.Find(tag, n); ++n)
        {
            const char16_t* value = r->GetAttribute(attrid::ID, nullptr);
            if ((value && value == id) || (id == u"html" && tag == tagid::HTML))
                return r;
        }
    return nullptr;
}

} // namespace

TEST(RunStyleElement, SelectorsMatchAgainstTheRunTree)
{
    ParsedStyleDocument doc;
    doc.Load(u"<html><body><div id=\"d\"><p id=\"a\">x</p> text <img id=\"i\"><p id=\"b\" class=\"k\">y</p>"
             u"<!-- note --><p id=\"c\">z</p></div><p id=\"out\">o</p></body></html>");
    struct Case
    {
        const char* name;
        const char16_t* selector;
        const char16_t* element;
        bool matches;
    };
    const Case cases[] = {
        {"descendant", u"div p", u"b", true},
        {"descendant outside", u"div p", u"out", false},
        {"child", u"div > p", u"b", true},
        {"child of body", u"body > p", u"out", true},
        {"not a child", u"html > p", u"b", false},
        {"whole chain up to html", u"html body div p", u"a", true},
        {"nothing above html", u"* > html", u"html", false},
        {"adjacent over a comment", u"p + p", u"c", true},
        {"empty tag is an element", u"img + p", u"b", true},
        {"text does not separate", u"p + img", u"i", true},
        {"not adjacent", u"p + p", u"b", false},
        {"general sibling", u"p ~ p", u"c", true},
        {"no earlier sibling", u"p ~ p", u"a", false},
        {"id and class", u"#d p.k", u"b", true},
        {"attribute value", u"[id=b]", u"b", true},
        {"missing attribute", u"p[title]", u"b", false},
        {"tag names without regard to case", u"P", u"a", true},
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.name);
        ::Run* run = ById(doc, c.element);
        ASSERT_NE(run, nullptr);
        css::StyleParser::UnderConstructionStack builder(c.selector);
        std::unique_ptr<css::FullSelector> selector;
        ASSERT_TRUE(builder.ParseFullSelector(selector));
        RunStyleElement element(run);
        EXPECT_EQ(css::MatchesFullSelector(*selector, element, true, false, 0, false), c.matches);
    }
}

TEST(RunStyleElement, ReadsWhatTheRunHolds)
{
    ParsedStyleDocument doc;
    doc.Load(u"<html><head><title>t</title></head><body><p id=\"a\" class=\"x y\">text</p></body></html>");
    ::Run* p = doc.Find(tagid::P);
    RunStyleElement element(p);
    std::u16string value;
    EXPECT_TRUE(element.GetAttribute(u"CLASS", value));
    EXPECT_EQ(Narrow(value), "x y");
    EXPECT_FALSE(element.GetAttribute(u"title", value));
    EXPECT_FALSE(element.GetAttribute(u"no-such-attribute-anywhere", value));
    EXPECT_EQ(element.GetAttributeCount(), 2u);
    EXPECT_EQ(element.GetTagId(), tagid::P);
    EXPECT_FALSE(element.IsInsideHead());
    EXPECT_TRUE(element.IsTagRun());

    RunStyleElement text(Run::GetFirstChild(p));
    EXPECT_FALSE(text.IsElementLike());
    EXPECT_EQ(text.GetTagId(), 0);
    EXPECT_EQ(text.GetMatchParent(), text.GetMatchParent()) << "relatives are made once";
    EXPECT_EQ(static_cast<const RunStyleElement*>(text.GetMatchParent())->GetRun(), p);

    RunStyleElement title(doc.Find(264));
    EXPECT_TRUE(title.IsInsideHead());
}
