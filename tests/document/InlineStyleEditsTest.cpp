#include "StyleEditTestSupport.h"

#include "document/InlineStyleEdits.h"
#include "runmodel/RunModelIds.h"
#include "runmodel/RunScanner.h"

using namespace doctest;

TEST(InlineStyleEditsTest, OnePropertyChangesOnlyTheStyleAttribute)
{
    struct Case
    {
        const char* name;
        const char16_t* before;
        std::uint16_t tag;
        css::STYLE_PROPERTY_ID property;
        const char16_t* value;
        bool layerSync;
        const char16_t* after; // null: the page stays as it was
    };
    const Case cases[] = {
        {"new attribute", u"<body>\r\n<p class=x>t</p>\r\n</body>", tagid::P, css::SP_COLOR, u"red", false,
         u"<body>\r\n<p class=x style=\"color: red\">t</p>\r\n</body>"},
        {"declaration added", u"<div style='left:1px'>t</div>", tagid::DIV, css::SP_COLOR, u"red", false,
         u"<div style='left: 1px; color: red;'>t</div>"},
        {"value replaced", u"<p style=\"color:blue\">t</p>", tagid::P, css::SP_COLOR, u"red", false,
         u"<p style=\"color: red\">t</p>"},
        {"same value", u"<p style=\"color:red\">t</p>", tagid::P, css::SP_COLOR, u"red", false, nullptr},
        {"empty image tag", u"<img src=a.png>", tagid::IMG, css::SP_COLOR, u"red", false,
         u"<img src=a.png style=\"color: red\">"},
        {"layer background", u"<div style=\"left: 0\">t</div>", tagid::DIV, css::SP_BACKGROUND_COLOR, u"#fff",
         true,
         u"<div style=\"left: 0; background-color: #fff; layer-background-color: #fff; border: 1px none "
         u"#000000;\">t</div>"},
        {"no layer sync", u"<div>t</div>", tagid::DIV, css::SP_BACKGROUND_COLOR, u"#fff", false,
         u"<div style=\"background-color: #fff\">t</div>"},
        {"a STYLE element holds no inline style", u"<style>p{}</style>", tagid::STYLE, css::SP_COLOR, u"red",
         false, nullptr},
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.name);
        StyledPage page(c.before);
        ::Run* run = page.Find(c.tag);
        ASSERT_NE(run, nullptr);
        css::InlineStyleEditOptions options;
        options.noLayerSync = !c.layerSync;
        EXPECT_EQ(SetElementStyleProperty(page.doc, run, c.property, c.value, options), c.after != nullptr);
        EXPECT_EQ(page.Source(), c.after ? c.after : c.before);
        EXPECT_EQ(page.history->undo.size(), c.after ? 1u : 0u);
    }
}

TEST(InlineStyleEditsTest, PositionedElementsAreReportedForTheirLayerMarks)
{
    StyledPage page(u"<html><head><style>.abs{position:absolute} .rel{position:relative}</style></head>"
                    u"<body><div class=abs>a</div><span class=rel>b</span><p>c</p>"
                    u"<table><tr><td style=\"position:absolute\">d</td></tr></table></body></html>");
    std::vector<::Run*> runs;
    std::vector<std::int64_t> ids;
    ASSERT_TRUE(CollectLayerMarkChanges(page, ContentRange(page.doc.GetRoot()), runs, ids));
    ASSERT_EQ(runs.size(), 2u);
    EXPECT_EQ(runs[0], page.Find(tagid::DIV));
    EXPECT_EQ(ids[0], attrid::ABSOLUTELY_POSITIONED);
    EXPECT_EQ(runs[1], page.Find(tagid::SPAN));
    EXPECT_EQ(ids[1], attrid::RELATIVELY_POSITIONED);

    // A marked element that is no longer positioned is asked to lose its mark; one that
    // already has the right mark is not reported.
    ::Run* div = page.Find(tagid::DIV);
    ::Run* p = page.Find(tagid::P);
    SetTranslatedValueString(div->m_props, attrid::ABSOLUTELY_POSITIONED, u"1");
    SetTranslatedValueString(p->m_props, attrid::ABSOLUTELY_POSITIONED, u"1");
    runs.clear();
    ids.clear();
    ASSERT_TRUE(CollectLayerMarkChanges(page, ContentRange(page.doc.GetRoot()), runs, ids));
    ASSERT_EQ(runs.size(), 2u);
    EXPECT_EQ(runs[0], page.Find(tagid::SPAN));
    EXPECT_EQ(runs[1], p);
    EXPECT_EQ(ids[1], 0);
}
