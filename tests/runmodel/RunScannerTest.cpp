#include "RunTreeBuilder.h"

#include "runmodel/RunModelIds.h"
#include "runmodel/RunScanner.h"

namespace
{
// Logs each visit as <name><phase>; answers a chosen code for one run.
struct LogScanner : OneMethodRunScanner
{
    int ScanRun(RunScanner*, ::Run* run, int, int phase, void*) override
    {
        log += zvtest::RunTreeBuilder::Dump(run).substr(0, 3) + std::to_string(phase) + " ";
        return run == special ? code : kWalkContinue;
    }
    std::string log;
    ::Run* special = nullptr;
    int code = kWalkContinue;
};
} // namespace

class RunScannerTest : public zvtest::RunTreeTest
{
protected:
    void SetUp() override
    {
        Build("P(\"t1\" \"t2\")");
        p = Nth(0);
    }
    ::Run* p = nullptr;
};

TEST_F(RunScannerTest, ForwardAndBackwardWalks)
{
    struct Case
    {
        const char* name;
        RunRange range;
        bool backward;
        int result;
        const char* log;
    };
    const Case cases[] = {
        {"whole paragraph", RunRange(p, 0, p, -1, 2), false, 0, "P(\"0 \"t10 \"t20 P(\"1 "},
        {"content only", RunRange(p, 1, p, kOffsetInsideEnd, 2), false, 0, "\"t10 \"t20 "},
        {"backward", RunRange(p, 0, p, -1, 2), true, 0, "P(\"0 \"t20 \"t10 P(\"1 "},
        {"end before start", RunRange(Nth(1), 2, Nth(1), 1, 2), false, 1, ""},
        {"unset kind", RunRange(p, 0, p, -1, 0), false, 1, ""},
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.name);
        LogScanner s;
        int result = c.backward ? s.WalkBackward(c.range) : s.Walk(c.range);
        EXPECT_EQ(result, c.result);
        EXPECT_EQ(s.log, c.log);
    }
}

TEST_F(RunScannerTest, ScanRangeWalksBackward)
{
    LogScanner s;
    EXPECT_EQ(RunScanner::ScanRange(&s, RunRange(p, 0, p, -1, 2), &s), 0);
    EXPECT_EQ(s.log, "P(\"0 \"t20 \"t10 P(\"1 ");
}

TEST_F(RunScannerTest, SkipChildrenStillLeaves)
{
    LogScanner s;
    s.special = p;
    s.code = kWalkSkipChildren;
    EXPECT_EQ(s.Walk(RunRange(p, 0, p, -1, 2)), 0);
    EXPECT_EQ(s.log, "P(\"0 P(\"1 ");
    LogScanner stop;
    stop.special = Nth(1);
    stop.code = kWalkStop;
    EXPECT_EQ(stop.Walk(RunRange(p, 0, p, -1, 2)), 2);
}

TEST_F(RunScannerTest, NoCallbacksYields2)
{
    RunScanner bare;
    EXPECT_EQ(WalkRunRange(&bare, RunRange(p, 0, p, -1, 2), nullptr), 2);
}

TEST_F(RunScannerTest, SmallTOCScannerOverridingOneKindSeesOnlyIt)
{
    struct TagOnly : SmallTOCRunScanner
    {
        int ScanTag(RunScanner*, ::Run*, int, int phase, void*) override
        {
            ++visits[phase];
            return kWalkContinue;
        }
        int visits[2] = {0, 0};
    } s;
    EXPECT_EQ(s.Walk(RunRange(p, 0, p, -1, 2)), 0);
    EXPECT_EQ(s.visits[0], 1);
    EXPECT_EQ(s.visits[1], 1);
}

TEST_F(RunScannerTest, CollectorsReturnDocumentOrder)
{
    Build("DIV(IMG/ P(SPAN) !c!)");
    ::Run* div = ::Run::GetLastChild(&root);
    CollectTagScanner tags;
    tags.CollectInRange(RunRange(div, 0, div, -1, 2));
    EXPECT_EQ(tags.m_count, 4);
    EXPECT_EQ(tags.m_result.Pop(), div) << "popping yields document order";
    EXPECT_EQ(tags.m_result.Pop()->m_tagId, tagid::IMG);
    EXPECT_EQ(FindRunWithTag(RunRange(div, 0, div, -1, 2), tagid::SPAN)->m_tagId, tagid::SPAN);
    EXPECT_EQ(FindRunWithTag(RunRange(div, 0, div, -1, 2), tagid::TABLE), nullptr);

    CollectDynAttrScanner attrs(u"data-never-seen-before");
    attrs.CollectInRange(RunRange(div, 0, div, -1, 2));
    EXPECT_EQ(attrs.m_count, 0);
    EXPECT_GE(attrs.m_attrId, static_cast<std::int64_t>(kFirstDynamicAttrId)) << "the name was added";
}

TEST_F(RunScannerTest, StrayTagMatching)
{
    Build("?<B>? \"x\" ?</B>? P ?<I>? \"y\" ?</I>?");
    // Nth counts from the fixture's paragraph: P "t1" "t2" come first.
    ::Run* plainP = Nth(6);
    ::Run* startI = Nth(7);
    ::Run* y = Nth(8);
    ::Run* endI = Nth(9);
    const std::int64_t set[] = {tagid::I, -1};
    for (::Run* r = ::Run::GetFirstChild(&root); r; r = ::Run::GetNextSibling(r))
    {
        if (r->m_kind != kRunInvalidMarkup)
            continue;
        auto* m = static_cast<RunInvalidMarkup*>(r);
        m->m_tagId = m->m_text.find(u'B') != std::u16string::npos ? tagid::B : tagid::I;
    }
    EXPECT_EQ(FindUnmatchedStrayTag(plainP, nullptr, nullptr, false), nullptr)
        << "B is closed before the run: no open stray tag";
    EXPECT_EQ(FindUnmatchedStrayTag(y, nullptr, nullptr, false), startI);
    EXPECT_EQ(FindUnmatchedStrayTag(endI, nullptr, nullptr, false), nullptr)
        << "the run itself is not counted";
    EXPECT_EQ(FindUnmatchedStrayTagInSet(endI, set), startI) << "the set form counts the run itself";
    const std::int64_t dup[] = {tagid::I, tagid::I, -1};
    EXPECT_EQ(FindUnmatchedStrayTagInSet(endI, dup), nullptr);
}
