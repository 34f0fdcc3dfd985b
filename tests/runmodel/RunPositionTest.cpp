#include "RunTreeBuilder.h"

#include "runmodel/RunModelIds.h"
#include "runmodel/RunPosition.h"

class RunPositionTest : public zvtest::RunTreeTest
{
protected:
    // BODY(P("abc" B("x")) P() "   ")
    void SetUp() override
    {
        Build("BODY(P(\"abc\" B(\"x\")) P \" \")");
        body = Nth(0);
        p = Nth(1);
        abc = Nth(2);
        b = Nth(3);
        x = Nth(4);
        emptyP = Nth(5);
        ws = Nth(6);
    }
    ::Run *body, *p, *abc, *b, *x, *emptyP, *ws;
};

TEST_F(RunPositionTest, Normalization)
{
    struct Case
    {
        const char* name;
        ::Run* run;
        std::int64_t offset;
        bool backward;
        ::Run* run2;
        std::int64_t offset2;
    };
    const Case cases[] = {
        {"text end backward", abc, -1, true, abc, 3},
        {"text end forward", abc, -1, false, b, 0},
        {"last child end forward", x, -1, false, b, kOffsetInsideEnd},
        {"empty list end backward", emptyP, kOffsetInsideEnd, true, emptyP, kOffsetInsideStart},
        {"empty list start forward", emptyP, kOffsetInsideStart, false, emptyP, kOffsetInsideEnd},
        {"before first child of BODY", p, 0, true, body, kOffsetInsideStart},
        {"list start forward enters it", p, kOffsetInsideStart, false, abc, 0},
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.name);
        RunPosition pos(c.run, c.offset, 7);
        if (c.backward)
            pos.NormalizeBackward();
        else
            pos.NormalizeForward();
        EXPECT_EQ(pos.run, c.run2);
        EXPECT_EQ(pos.offset, c.offset2);
        EXPECT_EQ(pos.hint, -1);
    }
}

TEST_F(RunPositionTest, SamePointInDifferentForms)
{
    EXPECT_TRUE(RunPosition(abc, 3).IsSamePoint(RunPosition(b, 0)));
    EXPECT_TRUE(RunPosition(abc, -1).IsSamePoint(RunPosition(b, 0)));
    EXPECT_FALSE(RunPosition(abc, 2).IsSamePoint(RunPosition(b, 0)));
}

TEST_F(RunPositionTest, ComparePositions)
{
    PositionComparer cmp;
    struct Case
    {
        const char* name;
        RunPosition a;
        RunPosition b;
        int order;
    };
    const Case cases[] = {
        {"after run vs its last character", {abc, -1}, {abc, 3}, 1},
        {"list start before its content", {p, kOffsetInsideStart}, {x, 0}, -1},
        {"list end after its content", {p, kOffsetInsideEnd}, {x, 1}, 1},
        {"siblings", {abc, 1}, {x, 0}, -1},
        {"later subtree", {ws, 0}, {x, 1}, 1},
        {"same", {b, 0}, {b, 0}, 0},
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.name);
        int order = 99;
        ASSERT_EQ(ComparePositions(cmp, c.a, c.b, order), 1);
        EXPECT_EQ(order, c.order);
    }
}

TEST_F(RunPositionTest, RangeRelations)
{
    PositionComparer cmp;
    RunRange para(p, 0, p, -1, 2);
    struct Case
    {
        const char* name;
        RunRange a;
        int plain;
        int touching;
    };
    const Case cases[] = {
        {"caret at start", RunRange(p, 0, p, 0, 2), kRangeBefore, kRangeInside},
        {"caret at end", RunRange(p, -1, p, -1, 2), kRangeAfter, kRangeInside},
        {"inside", RunRange(abc, 1, x, 1, 2), kRangeInside, kRangeInside},
        {"equal", RunRange(p, 0, p, -1, 2), kRangeEqual, kRangeEqual},
        {"contains", RunRange(body, kOffsetInsideStart, body, kOffsetInsideEnd, 2), kRangeContains,
         kRangeContains},
        {"overlaps start", RunRange(body, kOffsetInsideStart, abc, 2, 2), kRangeOverlapsStart,
         kRangeOverlapsStart},
        {"after", RunRange(emptyP, 0, ws, -1, 2), kRangeAfter, kRangeAfter},
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.name);
        EXPECT_EQ(CompareRunRanges(cmp, c.a, para, false), c.plain);
        EXPECT_EQ(CompareRunRanges(cmp, c.a, para, true), c.touching);
    }
}

TEST_F(RunPositionTest, MergeAndIntersectDisjointRanges)
{
    RunRange first(abc, 0, abc, 1, 2);
    RunRange second(x, 0, x, 1, 2);
    RunRange merged = first;
    RunRange::Merge(merged, second);
    EXPECT_TRUE(merged.start.SameAs(first.start));
    EXPECT_TRUE(merged.end.SameAs(second.end));
    RunRange common;
    RunRange::Intersect(common, first, second);
    EXPECT_EQ(common.kind, 0);
    RunRange overlap;
    RunRange::Intersect(overlap, RunRange(abc, 0, abc, 2, 2), RunRange(abc, 1, x, 1, 2));
    EXPECT_EQ(overlap.start.offset, 1);
    EXPECT_EQ(overlap.end.offset, 2);
}

TEST_F(RunPositionTest, SkipOmittedTagsAndWhiteSpace)
{
    SetTranslatedValueString(p->m_props, attrid::OMIT_START_TAG, u"1");
    RunRange r(p, 0, x, 1, 2);
    r.SkipOmittedTags();
    EXPECT_EQ(r.start.run, abc);
    EXPECT_EQ(r.start.offset, 0);

    RunPosition pos(emptyP, -1);
    pos.SkipWhitespaceForward();
    EXPECT_EQ(pos.run, body);
    EXPECT_EQ(pos.offset, kOffsetInsideEnd) << "the white-space-only run is passed over";
}

TEST_F(RunPositionTest, NbspEntityIsNotSkipped)
{
    RunText* nbsp = factory.CreateText(u"\u00A0");
    SetTranslatedValueString(nbsp->m_props, attrid::TEXT_ENTITY_NAME, u"&nbsp;");
    EXPECT_FALSE(IsCollapsibleWhiteSpace(u'\u00A0', nbsp));
    EXPECT_FALSE(IsCollapsibleWhiteSpace(u' ', nbsp));
    EXPECT_TRUE(IsCollapsibleWhiteSpace(u'\t', nullptr));
    factory.FreeRun(nbsp);
}

TEST_F(RunPositionTest, ContainsRunAndPosition)
{
    RunRange r(abc, 1, x, 1, 2);
    EXPECT_TRUE(r.ContainsRun(b));
    EXPECT_FALSE(r.ContainsRun(emptyP));
    EXPECT_TRUE(r.ContainsPosition(RunPosition(abc, 2)));
    EXPECT_FALSE(r.ContainsPosition(RunPosition(abc, 0)));
    EXPECT_TRUE(r.ContainsTag(tagid::B));
    EXPECT_FALSE(r.ContainsTag(tagid::P));
}

TEST_F(RunPositionTest, ExpandOverWhiteSpace)
{
    RunRange caret(emptyP, -1, emptyP, -1, 2);
    caret.ExpandOverWhiteSpace();
    EXPECT_TRUE(caret.IsCollapsed());
    EXPECT_EQ(caret.end.run, body);
    EXPECT_EQ(caret.end.offset, kOffsetInsideEnd) << "moved past the white-space run";
    RunRange r(p, 0, ws, -1, 2);
    r.ExpandOverWhiteSpace();
    EXPECT_EQ(r.end.run, body);
    EXPECT_EQ(r.end.offset, kOffsetInsideEnd);
}

namespace
{
// Every position of a tree: before and after each run, inside both ends of each list, and
// each character offset of each text run.
std::vector<RunPosition> AllPositions(::Run* root)
{
    std::vector<RunPosition> out;
    std::vector<::Run*> stack;
    for (::Run* c = ::Run::GetLastChild(root); c; c = ::Run::GetPrevSibling(c))
        stack.push_back(c);
    while (!stack.empty())
    {
        ::Run* r = stack.back();
        stack.pop_back();
        out.emplace_back(r, 0);
        out.emplace_back(r, -1);
        if (r->IsListRun())
        {
            out.emplace_back(r, kOffsetInsideStart);
            out.emplace_back(r, kOffsetInsideEnd);
            for (::Run* c = ::Run::GetLastChild(r); c; c = ::Run::GetPrevSibling(c))
                stack.push_back(c);
        }
        if (const RunText* t = AsRunText(r))
            for (std::int64_t i = 1; i <= t->m_length; ++i)
                out.emplace_back(r, i);
    }
    return out;
}
} // namespace

TEST_F(RunPositionTest, ComparisonAndNormalizationAreConsistentOverEveryPosition)
{
    Build("DIV(\"ab\" I(B(\"c\") \" \") UL(LI LI(\"d\")) HR/ !x!) \"tail\"");
    std::vector<RunPosition> all = AllPositions(&root);
    PositionComparer cmp;
    for (const RunPosition& a : all)
    {
        RunPosition back = a;
        back.NormalizeBackward();
        RunPosition again = back;
        again.NormalizeBackward();
        EXPECT_TRUE(again.SameAs(back)) << "backward normalisation is idempotent";
        EXPECT_TRUE(back.IsSamePoint(a));
        RunPosition fwd = a;
        fwd.NormalizeForward();
        RunPosition fwd2 = fwd;
        fwd2.NormalizeForward();
        EXPECT_TRUE(fwd2.SameAs(fwd)) << "forward normalisation is idempotent";
        for (const RunPosition& b : all)
        {
            int ab = 0, ba = 0;
            ASSERT_EQ(ComparePositions(cmp, a, b, ab), 1);
            ASSERT_EQ(ComparePositions(cmp, b, a, ba), 1);
            EXPECT_EQ(ab, -ba) << "comparison is antisymmetric";
        }
    }
}
