#include "RunTreeBuilder.h"

#include "runmodel/RunModelIds.h"
#include "runmodel/RunPosition.h"

using zvtest::RunTreeBuilder;

class RunTest : public zvtest::RunTreeTest
{
};

TEST_F(RunTest, BuildsAndNavigatesPlainTree)
{
    Build("P(\"a\" B(\"b\") \"c\") DIV(HR/)");
    EXPECT_EQ(Dump(), "P(\"a\" B(\"b\") \"c\") DIV(HR/)");
    ::Run* p = ::Run::GetFirstChild(&root);
    ::Run* a = ::Run::GetFirstChild(p);
    ::Run* c = ::Run::GetLastChild(p);
    EXPECT_EQ(::Run::GetParent(a), p);
    EXPECT_EQ(::Run::GetPrevSibling(a), nullptr);
    EXPECT_EQ(::Run::GetNextSibling(c), nullptr);
    EXPECT_EQ(::Run::GetFirstChild(a), nullptr) << "a leaf run has no children";
    EXPECT_EQ(::Run::GetDepthBelow(::Run::GetFirstChild(::Run::GetNextSibling(a)), &root), 3);
}

TEST_F(RunTest, NestedDocumentModeSeesRenderSubDocuments)
{
    Build("P(\"a\" SPAN \"z\")");
    ::Run* p = ::Run::GetFirstChild(&root);
    ::Run* host = ::Run::GetNextSibling(::Run::GetFirstChild(p));
    ::Run* after = ::Run::GetNextSibling(host);
    RunList* sub = factory.CreateList(kRunList, 0, nullptr, nullptr);
    builder.Append(sub, "\"r1\" \"r2\"");
    host->SetRenderSubDoc(sub);
    sub->SetRenderHost(host);

    ::Run* r1 = ::Run::GetFirstChild(sub);
    ::Run* r2 = ::Run::GetLastChild(sub);
    EXPECT_EQ(::Run::GetNextSibling(r2), nullptr) << "switch off: a sub-document is its own world";
    {
        StNestedDocumentMode nested(1);
        EXPECT_EQ(::Run::GetNextSibling(::Run::GetFirstChild(p)), r1);
        EXPECT_EQ(::Run::GetNextSibling(r2), after);
        EXPECT_EQ(::Run::GetPrevSibling(after), r2);
        EXPECT_EQ(::Run::GetParent(r1), p);
        EXPECT_FALSE(::Run::IsInMainDocument(r1));
    }
    // An empty sub-document makes its host vanish from navigation.
    factory.FreeChildren(sub);
    {
        StNestedDocumentMode nested(1);
        EXPECT_EQ(::Run::GetNextSibling(::Run::GetFirstChild(p)), after);
    }
    host->SetRenderSubDoc(nullptr);
    factory.FreeRun(sub);
}

TEST_F(RunTest, FirstChildSkipsEmptyRenderedRun)
{
    Build("P(SPAN \"x\")");
    ::Run* p = ::Run::GetFirstChild(&root);
    ::Run* span = ::Run::GetFirstChild(p);
    RunList* sub = factory.CreateList(kRunList, 0, nullptr, nullptr);
    span->SetRenderSubDoc(sub);
    sub->SetRenderHost(span);
    {
        StNestedDocumentMode nested(1);
        EXPECT_EQ(::Run::GetFirstChild(p), ::Run::GetNextSibling(span));
        EXPECT_EQ(::Run::GetLastChild(p), ::Run::GetNextSibling(span));
    }
    span->SetRenderSubDoc(nullptr);
    factory.FreeRun(sub);
}

TEST_F(RunTest, ContainingListDependsOnOffset)
{
    Build("P(\"a\")");
    ::Run* p = ::Run::GetFirstChild(&root);
    struct Case
    {
        const char* name;
        std::int64_t offset;
        ::Run* expected;
    };
    const Case cases[] = {{"inside start", kOffsetInsideStart, p},
                          {"inside end", kOffsetInsideEnd, p},
                          {"before", 0, &root},
                          {"after", -1, &root}};
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.name);
        EXPECT_EQ(::Run::GetContainingList(RunPosition(p, c.offset)), c.expected);
    }
}

TEST_F(RunTest, LinkingMarksWhiteSpaceNeighbours)
{
    Build("\"a\" \"b\"");
    ::Run* a = ::Run::GetFirstChild(&root);
    ::Run* b = ::Run::GetNextSibling(a);
    a->m_flags = b->m_flags = kRunFlagFactory;
    RunText* ws = factory.CreateText(u"  ");
    ws->m_flags |= kRunFlagFormatter1;
    ::Run::InsertAfter(ws, a);
    EXPECT_TRUE(ws->m_flags & kRunFlagWhiteSpaceChanged);
    EXPECT_TRUE(a->m_flags & kRunFlagWhiteSpaceChanged);
    EXPECT_TRUE(b->m_flags & kRunFlagWhiteSpaceChanged);

    // A run that is no text is always marked.
    RunEmptyTag* br = factory.CreateEmptyTag(tagid::BR, nullptr, nullptr, false);
    RunList::AppendChild(&root, br);
    EXPECT_TRUE(br->m_flags & kRunFlagWhiteSpaceChanged);
}

TEST_F(RunTest, UnlinkMarksWhiteSpaceRunsOnBothSides)
{
    Build("B \" \" \"  \" I \" \" U");
    ::Run* bTag = Nth(0);
    ::Run* i = Nth(3);
    ::Run* u = Nth(5);
    for (::Run* r = ::Run::GetFirstChild(&root); r; r = ::Run::GetNextSibling(r))
        r->m_flags = kRunFlagFactory;
    ::Run::Unlink(i);
    EXPECT_EQ(i->m_parent, nullptr);
    EXPECT_TRUE(bTag->m_flags & kRunFlagWhiteSpaceChanged) << "the run that ends the white space is marked";
    EXPECT_TRUE(u->m_flags & kRunFlagWhiteSpaceChanged);
    EXPECT_TRUE(Nth(1)->m_flags & kRunFlagWhiteSpaceChanged);
    factory.FreeRun(i);
}

TEST_F(RunTest, HoistChildrenMovesThemAfterTheList)
{
    Build("DIV(\"a\" \"b\") \"c\"");
    RunList* div = AsRunList(::Run::GetFirstChild(&root));
    RunList::HoistChildren(div);
    EXPECT_EQ(Dump(), "DIV \"a\" \"b\" \"c\"");
}

TEST_F(RunTest, BlockAndInlineElementClasses)
{
    Build("HR/ HR P SPAN(\"x\") BR/ BLINK");
    struct Case
    {
        const char* name;
        int index;
        bool block;
        bool inlineNoEquiv;
        bool inlineEquiv;
    };
    const Case cases[] = {
        {"HR empty tag", 0, true, false, false},
        {"HR tag run", 1, false, false, true},
        {"P (the map calls nothing a block)", 2, true, false, true},
        {"SPAN", 3, false, true, true},
        {"BR empty tag", 5, false, true, true},
        {"unlisted tag", 6, false, false, true},
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.name);
        ::Run* r = Nth(c.index);
        ASSERT_NE(r, nullptr);
        EXPECT_EQ(::Run::IsBlockElement(r, false), c.block);
        EXPECT_EQ(::Run::IsInlineElement(r, false), c.inlineNoEquiv);
        EXPECT_EQ(::Run::IsInlineElement(r, true), c.inlineEquiv);
    }
}

TEST_F(RunTest, AncestorQueries)
{
    Build("OBJECT(OBJECT(P(\"x\"))) LXTemplate:Repeat(LX:EDITABLE(\"y\"))");
    ::Run* x = Nth(3);
    EXPECT_EQ(::Run::FindOuterObjectTag(x), Nth(0));
    EXPECT_EQ(::Run::FindEnclosingTag(x, tagid::P), Nth(2));
    ::Run* y = Nth(6);
    EXPECT_EQ(::Run::FindEditableRegion(y), Nth(5));
    EXPECT_EQ(::Run::FindRepeatingRegion(y), Nth(4));
    EXPECT_TRUE(::Run::IsInTemplateRegion(y));
    EXPECT_FALSE(::Run::IsInTemplateRegion(x));
    const std::int64_t stop[] = {tagid::P, -1};
    EXPECT_EQ(::Run::FindEnclosingTagBeforeSet(x, tagid::OBJECT, stop), nullptr)
        << "P stops the search first";
}

TEST_F(RunTest, HasOnlyWhiteSpace)
{
    Build("P P(\" \" \"\n\") P(\" \" B)");
    EXPECT_TRUE(RunList::HasOnlyWhiteSpace(AsRunList(Nth(0))));
    EXPECT_TRUE(RunList::HasOnlyWhiteSpace(AsRunList(Nth(1))));
    EXPECT_FALSE(RunList::HasOnlyWhiteSpace(AsRunList(Nth(4))));
}

TEST_F(RunTest, TranslatedValueOverridesAttribute)
{
    Build("IMG{SRC=real.png}/");
    ::Run* img = Nth(0);
    EXPECT_EQ(std::u16string(img->GetAttribute(attrid::SRC, u"def")), u"real.png");
    std::int64_t key = TranslatedAttrKey(nullptr, attrid::SRC);
    SetTranslatedValueString(img->m_props, key, u"design.png");
    EXPECT_EQ(std::u16string(img->GetAttribute(attrid::SRC, u"def")), u"design.png");
    SetTranslatedValueString(img->m_props, key, u"lx:null");
    EXPECT_EQ(std::u16string(img->GetAttribute(attrid::SRC, u"def")), u"def") << "LX:NULL means the default";
    TranslatedValueList::Remove(img->m_props, key);
    EXPECT_EQ(img->GetAttribute(attrid::SRC, u"def", true), nullptr) << "translated-only without a value";
}

TEST_F(RunTest, RemoveAttributeTakesTranslatedFollowerOnlyWhenAdjacent)
{
    Build("IMG{SRC=a;lxTranslatedValueX=1;ALT=b;lxTranslatedValueY=2}/");
    ::Run* img = Nth(0);
    img->RemoveAttribute(attrid::SRC);
    EXPECT_EQ(AttrList::Count(img->m_attrs.block), 2)
        << "SRC and its follower are gone, ALT and its follower stay";
}

TEST_F(RunTest, DestroyingVeryDeepTreeDoesNotRecurse)
{
    RunList* parent = &root;
    for (int i = 0; i < 100000; ++i)
    {
        RunTag* div = factory.CreateTag(tagid::DIV, nullptr, nullptr);
        RunList::AppendChild(parent, div);
        parent = div;
    }
    RunList::AppendChild(parent, factory.CreateText(u"leaf"));
    ::Run* clone = nullptr;
    ASSERT_EQ(factory.CloneRun(::Run::GetFirstChild(&root), &clone, true, false), S_OK);
    EXPECT_EQ(::Run::GetDepthBelow(::Run::GetFirstChild(parent), &root), 100001);
    factory.FreeRun(clone);
    factory.FreeChildren(&root);
    EXPECT_EQ(::Run::GetFirstChild(&root), nullptr);
}

namespace
{
// Counts live attached-data objects, so that a run losing or double-freeing one shows.
struct CountedData : RunAttachedData
{
    explicit CountedData(int& live) : live(live) { ++live; }
    ~CountedData() override { --live; }
    int& live;
};
} // namespace

TEST_F(RunTest, AttachedDataIsKeptReplacedAndFreedWithTheRun)
{
    int live = 0;
    ::Run* b = Build("B(\"x\")");
    ::Run* text = ::Run::GetFirstChild(b);
    EXPECT_EQ(text->GetScriptData(), nullptr);
    EXPECT_FALSE(text->HasLiveHandle());

    auto* first = new CountedData(live);
    b->SetScriptData(first, false);
    auto* second = new CountedData(live);
    b->SetScriptData(second, true); // the first is retired, not deleted
    EXPECT_EQ(b->GetScriptData(), second);
    EXPECT_EQ(live, 2);
    b->SetTableCellCache(new CountedData(live));
    b->SetTableCellCache(new CountedData(live)); // replaces and deletes the old cache
    b->SetSelectionData(new CountedData(live));
    EXPECT_EQ(live, 4);
    auto handle = std::make_shared<CountedData>(live);
    b->SetLiveHandle(handle);
    b->SetRenderHost(nullptr); // clearing what a run never had leaves the rest alone
    EXPECT_EQ(b->GetLiveHandle(), handle);
    EXPECT_EQ(b->GetTableCellCache(), b->GetTableCellCache<CountedData>());

    ::Run* copy = nullptr;
    ASSERT_EQ(factory.CloneRun(b, &copy, true, false), S_OK);
    EXPECT_EQ(copy->GetLiveHandle(), handle) << "a clone shares the live-view link record";
    EXPECT_EQ(copy->GetScriptData(), nullptr) << "owned data stays with its run";

    factory.FreeRun(b);
    EXPECT_EQ(live, 1) << "retired, current and cached data die with the run";
    factory.FreeRun(copy);
    handle.reset();
    EXPECT_EQ(live, 0);
}

TEST_F(RunTest, LinkRecordLetGoByADyingRunSeesItDead)
{
    struct Record : RunAttachedData
    {
        ~Record() override { *sawLive = IsLiveRun(run); }
        const ::Run* run = nullptr;
        bool* sawLive = nullptr;
    };
    ::Run* b = Build("B(\"x\")");
    bool sawLive = true;
    auto record = std::make_shared<Record>();
    record->run = b;
    record->sawLive = &sawLive;
    b->SetLiveHandle(std::move(record));
    EXPECT_TRUE(IsLiveRun(b));
    factory.FreeRun(b);
    EXPECT_FALSE(sawLive);
}
