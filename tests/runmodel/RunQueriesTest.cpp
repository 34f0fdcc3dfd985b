#include "RunTreeBuilder.h"

#include "runmodel/RangeQueries.h"
#include "runmodel/RunModelIds.h"
#include "runmodel/RunQueries.h"
#include "runmodel/TagRules.h"
#include "runmodel/ThirdPartyDirectiveList.h"

class RunQueriesTest : public zvtest::RunTreeTest
{
protected:
    TagInfoTable& tags = TagInfoTable::DocumentTable();
};

TEST_F(RunQueriesTest, RangeContentQueries)
{
    struct Case
    {
        const char* name;
        const char* tree;
        int onlyInline;
        int substantive;
    };
    const Case cases[] = {
        {"bold and italic text", "P(\"a \" B(\"b\") I(\"c\"))", 1, 1},
        {"an image", "P(\"a\" IMG/)", 0, 1},
        {"a comment", "P(\"a\" !c!)", 0, 1},
        {"a DIV", "P(DIV(\"x\"))", 0, 1},
        {"white space and FONT tags", "P(\" \" FONT(\"  \"))", 1, 0},
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.name);
        ::Run* p = Build(c.tree);
        EXPECT_EQ(RangeHasOnlyTextAndInlineTags(RunRange(p, 1, p, kOffsetInsideEnd, 2)), c.onlyInline);
        EXPECT_EQ(RangeHasSubstantiveContent(RunRange(p, 1, p, kOffsetInsideEnd, 2), tags), c.substantive);
    }
}

TEST_F(RunQueriesTest, BlockProbesAndBlankContent)
{
    ::Run* p = Build("P(\"  \" SPAN)");
    EXPECT_EQ(RunHasOnlyBlankInlineContent(p, tags), 1);
    ::Run* div = Build("DIV(FORM(P(\"x\")))");
    bool form = false;
    EXPECT_EQ(RunHasBlockTagInside(div, tags, &form), 1);
    EXPECT_TRUE(form);
    EXPECT_EQ(RangeHasBlockTag(RunRange(p, 0, p, -1, 2), tags), 1) << "P itself is a block";
    EXPECT_EQ(RangeHasTemplateTag(RunRange(div, 0, div, -1, 2)), 0);
    ::Run* region = Build("DIV(LXTemplate:Editable(\"e\"))");
    EXPECT_EQ(RangeHasTemplateTag(RunRange(region, 0, region, -1, 2)), 1);
}

TEST_F(RunQueriesTest, Classification)
{
    ::Run* a = Build("A{name=top}(\"x\")");
    ::Run* plainA = Build("A{href=x}(\"x\")");
    ::Run* div = Build("DIV");
    EXPECT_EQ(IsTransparentFormattingTag(a), 0);
    EXPECT_EQ(IsTransparentFormattingTag(plainA), 1);
    EXPECT_EQ(IsTransparentFormattingTag(div), 1);
    SetTranslatedValueString(div->m_props, attrid::ABSOLUTELY_POSITIONED, u"1");
    EXPECT_EQ(IsTransparentFormattingTag(div), 0) << "a positioned DIV is not transparent";
    EXPECT_EQ(IsNamedAnchor(a), 1);
    EXPECT_EQ(IsSectioningTagId(tagid::NAV), 1);
    ::Run* implied = Build("P");
    SetTranslatedValueString(implied->m_props, attrid::OMIT_START_TAG, u"1");
    SetTranslatedValueString(implied->m_props, attrid::OMIT_END_TAG, u"1");
    EXPECT_EQ(IsImpliedElement(implied), 1);
    EXPECT_EQ(IsBlankTextBlock(Build("P(\" \")")), 1);
    EXPECT_EQ(IsBlankTextBlock(implied), 0) << "an omitted end tag keeps it";
}

TEST_F(RunQueriesTest, FormElementName)
{
    ::Run* radio = Build("INPUT{TYPE=Radio;id=i;name=n}/");
    ::Run* text = Build("INPUT{TYPE=text;id=i;name=n}/");
    EXPECT_EQ(std::u16string(GetFormElementName(radio, true)), u"n");
    EXPECT_EQ(std::u16string(GetFormElementName(text, true)), u"i");
    EXPECT_EQ(std::u16string(GetFormElementName(text, false)), u"n");
}

TEST_F(RunQueriesTest, IdentifierText)
{
    struct Case
    {
        const char16_t* text;
        int valid;
    };
    for (Case c : {Case{u"a-b.c:d_e", 1}, Case{u"1abc", 0}, Case{u"a b", 0}, Case{u"", 1}})
    {
        SCOPED_TRACE(zvtest::U8(c.text));
        EXPECT_EQ(IsValidIdentifierText(c.text, true), c.valid);
    }
}

TEST_F(RunQueriesTest, SelectorPath)
{
    Build("HTML(BODY(DIV(P P(\"x\")) DIV{id=main}(P P)) X)");
    ::Run* body = Nth(1);
    ::Run* firstDiv = Nth(2);
    ::Run* secondP = Nth(4);
    ::Run* mainSecondP = Nth(8);
    EXPECT_EQ(BuildSelectorPath(body), u"body");
    EXPECT_EQ(BuildSelectorPath(firstDiv), u"body>div:nth-of-type(1)");
    EXPECT_EQ(BuildSelectorPath(secondP), u"body>div:nth-of-type(1)>p:nth-of-type(2)");
    EXPECT_EQ(BuildSelectorPath(mainSecondP), u"#main>p:nth-of-type(2)");
    EXPECT_EQ(BuildSelectorPath(Build("SPAN(\"loose\")")), u"") << "no BODY, HEAD or id above";
    EXPECT_EQ(BuildSelectorPath(nullptr), u"");
}

TEST_F(RunQueriesTest, SelectedAndEnclosingElements)
{
    ::Run* p = Build("BODY(P{id=x}(\"text\" B(\"b\")) TABLE(TR(TD(TH(\"h\")))))");
    (void)p;
    ::Run* para = Nth(1);
    ::Run* text = Nth(2);
    ::Run* th = Nth(8);
    EXPECT_EQ(RangeQueries::GetSelectedElement(RunRange(para, 0, para, -1, 2)), para);
    EXPECT_EQ(RangeQueries::GetSelectedElement(RunRange(para, 1, para, kOffsetInsideEnd, 2)), para);
    EXPECT_EQ(RangeQueries::GetSelectedElement(RunRange(text, 2, text, 2, 2)), para)
        << "a caret in text selects its containing list";
    EXPECT_EQ(RangeQueries::GetEnclosingElement(RunRange(text, 1, text, 1, 2), tags), para);
    EXPECT_EQ(RangeQueries::FindEnclosingCell(RunPosition(Nth(9), 0)), th);
    EXPECT_EQ(RangeQueries::IsAtEndOfTextBlock(RunPosition(Nth(4), -1), tags), 1);
    EXPECT_EQ(RangeQueries::IsAtEndOfTextBlock(RunPosition(text, 2), tags), 0);
}

TEST_F(RunQueriesTest, EnclosingElementSkipsImpliedOnes)
{
    Build("DIV(P(\"x\"))");
    ::Run* p = Nth(1);
    SetTranslatedValueString(p->m_props, attrid::OMIT_START_TAG, u"1");
    SetTranslatedValueString(p->m_props, attrid::OMIT_END_TAG, u"1");
    EXPECT_EQ(RangeQueries::GetEnclosingElement(RunRange(Nth(2), 0, Nth(2), 0, 2), tags), Nth(0));
}

TEST_F(RunQueriesTest, TagSelectorLabels)
{
    ::Run* div = Build("DIV{id=main;CLASS=a  b}");
    ::Run* noId = Build("DIV{CLASS=a b}");
    EXPECT_EQ(ElementSelectorLabel(div, 0), u"#main .a .b");
    EXPECT_EQ(ElementSelectorLabel(noId, 0), u".a .b");
    EXPECT_EQ(ElementSelectorLabel(div, 1), u"");
    EXPECT_EQ(ElementTagLabel(div, 0, false), u"div#main.a.b");
    EXPECT_EQ(ElementTagLabel(div, 0, true), u"div...");
    SetTranslatedValueString(div->m_props, attrid::ORIG_START_TAG_NAME, u"Div");
    EXPECT_EQ(ElementTagLabel(div, 1, false), u"Div.a.b") << "XML keeps the written name and drops the id";
}

TEST_F(RunQueriesTest, MapIntoRenderDocuments)
{
    ::Run* span = Build("SPAN");
    RunList* sub = factory.CreateList(kRunList, 0, nullptr, nullptr);
    builder.Append(sub, "\"r1\" \"r2\"");
    span->SetRenderSubDoc(sub);
    sub->SetRenderHost(span);
    RunRange r(span, 0, span, -1, 2);
    EXPECT_TRUE(r.MapIntoRenderDocuments());
    EXPECT_EQ(r.start.run, ::Run::PlainFirstChild(sub));
    EXPECT_EQ(r.start.offset, 0);
    EXPECT_EQ(r.end.run, ::Run::PlainLastChild(sub));
    EXPECT_EQ(r.end.offset, -1);
    EXPECT_EQ(GetNestedDocumentMode(), 0) << "the switch is restored";
    span->SetRenderSubDoc(nullptr);
    factory.FreeRun(sub);
}

namespace
{
// Letters and the apostrophe's neighbours are word characters (class 1); CJK ideographs 0x40.
unsigned FakeClasses(char16_t c, int)
{
    if ((c >= u'a' && c <= u'z') || (c >= u'A' && c <= u'Z'))
        return 0x01;
    if (c >= 0x4E00 && c <= 0x9FFF)
        return 0x40;
    return 0;
}
} // namespace

TEST_F(RunQueriesTest, WordExtentKeepsContractionsTogether)
{
    RangeQueries::SetCharClassProvider(&FakeClasses);
    unsigned running = 0;
    EXPECT_EQ(RangeQueries::CharClassBreak(u'n', 1, running), 0);
    EXPECT_EQ(RangeQueries::CharClassBreak(u'\'', 1, running), 0) << "an apostrophe inside a word";
    EXPECT_EQ(RangeQueries::CharClassBreak(u't', 1, running), 0);
    EXPECT_EQ(RangeQueries::CharClassBreak(u'\u4E2D', 1, running), 1) << "a change of class breaks";

    ::Run* p = Build("P(\"say don't \" B(\"go\"))");
    ::Run* text = Nth(1);
    RunPosition start, end;
    RangeQueries::FindWordExtent(RunPosition(p, kOffsetInsideEnd), RunPosition(p, kOffsetInsideStart),
                                 RunPosition(text, 6), start, end, false);
    EXPECT_EQ(start.run, text);
    EXPECT_EQ(start.offset, 4);
    EXPECT_EQ(end.offset, 9);
    RangeQueries::SetCharClassProvider(nullptr);
}

TEST_F(RunQueriesTest, AlignEndsToSameList)
{
    Build("BODY(B(\"bold\") \"after\" P(\"x\"))");
    ::Run* b = Nth(1);
    ::Run* bold = Nth(2);
    ::Run* after = Nth(3);
    RunRange r(b, kOffsetInsideEnd, after, 2, 2);
    EXPECT_EQ(RangeQueries::AlignEndsToSameList(r, tags), 1);
    EXPECT_EQ(r.start.run, after) << "the start steps out of the inline B";
    EXPECT_EQ(r.start.offset, 0);
    RunRange inText(bold, 1, after, 2, 2);
    EXPECT_EQ(RangeQueries::AlignEndsToSameList(inText, tags), 0) << "text content stops both walks";
    RunRange same(after, 0, after, 3, 2);
    EXPECT_EQ(RangeQueries::AlignEndsToSameList(same, tags), 1);
}

TEST_F(RunQueriesTest, ThirdPartyTagsActLikeTheirBuiltInEquivalents)
{
    ::Run* panel = Build("cf:panel(P(\"x\"))");
    ::Run* plain = Build("DIV(P(\"y\"))");
    ThirdPartyTagMap map;
    ThirdPartyTagSpec definition;
    definition.tagId = panel->m_tagId;
    definition.equivalentTag = tagid::DIV;
    definition.kind = ThirdPartyTagSpec::BlockModel;
    map.Define(panel->m_tagId, definition);
    EXPECT_FALSE(::Run::IsBlockElement(panel, true)) << "no definitions loaded";
    ThirdPartyTagMap::SetCurrent(&map);
    EXPECT_TRUE(::Run::IsBlockElement(panel, true));
    EXPECT_FALSE(::Run::IsBlockElement(panel, false));
    EXPECT_EQ(RangeHasThirdPartyBlock(RunRange(panel, 0, panel, -1, 2), tags), 1);
    EXPECT_EQ(RangeHasThirdPartyBlock(RunRange(plain, 0, plain, -1, 2), tags), 0);
    ThirdPartyTagMap::SetCurrent(nullptr);
}

TEST_F(RunQueriesTest, StyleTargetOfASelection)
{
    Build("BODY(P{CLASS=c}(\"styled\") P(B(\"bold\")) P(\"plain text\") IMG/ TABLE(TR(TD(\"cell\"))))");
    ::Run* styled = Nth(1);
    ::Run* bold = Nth(4);
    ::Run* plainText = Nth(7);
    ::Run* img = Nth(8);
    ::Run* td = Nth(11);
    struct Case
    {
        const char* name;
        RunRange given;
        int result;
        ::Run* target; // taken whole when the result is 1
    };
    const Case cases[] = {
        {"an element with a class", RunRange(styled, 0, styled, -1, 2), 1, styled},
        {"the content of a bold run", RunRange(bold, kOffsetInsideStart, bold, kOffsetInsideEnd, 2), 1, bold},
        {"a caret in plain text", RunRange(plainText, 2, plainText, 2, 2), 0, nullptr},
        {"part of a text", RunRange(plainText, 1, plainText, 4, 2), 0, nullptr},
        {"an image", RunRange(img, 0, img, -1, 2), 1, img},
        {"a whole cell", RunRange(td, 0, td, -1, 2), 0, nullptr},
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.name);
        RunRange out;
        EXPECT_EQ(RangeQueries::FindStyleTarget(c.given, out, tags), c.result);
        if (c.result)
        {
            EXPECT_EQ(out.start.run, c.target);
            EXPECT_EQ(out.start.offset, 0);
            EXPECT_EQ(out.end.run, c.target);
            EXPECT_EQ(out.end.offset, -1);
        }
        else
        {
            EXPECT_TRUE(out == c.given) << "the selection is used as it is";
        }
    }
}
