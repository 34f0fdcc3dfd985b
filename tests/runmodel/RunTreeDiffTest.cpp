#include "RunTreeBuilder.h"

#include "runmodel/RunModelIds.h"
#include "runmodel/RunTreeDiff.h"
#include "runmodel/ValidRunPtr.h"

#include <map>

using zvtest::RunTreeBuilder;

namespace
{
class TestDocument : public IRunTreeDiffDocument
{
public:
    explicit TestDocument(IKernoRunFactory& f) : factory(f) {}
    IKernoRunFactory* GetRunFactory() override { return &factory; }
    void DidChangeRange(const RunRange&) override { ++groups; }
    IKernoRunFactory& factory;
    int groups = 0;
};

// Elements written NAME{implied} stand for elements the parser implied: the marker
// becomes the omitted start and end tags.
void MarkImplied(RunList* root)
{
    const std::int64_t marker = static_cast<std::int64_t>(LookupAttrId(u"implied", false, true));
    for (::Run* r = ::Run::GetFirstChild(root); r;)
    {
        if (r->GetAttributeByName(u"implied", nullptr))
        {
            r->RemoveAttribute(marker);
            SetTranslatedValueString(r->m_props, attrid::OMIT_START_TAG, u"1");
            SetTranslatedValueString(r->m_props, attrid::OMIT_END_TAG, u"1");
        }
        if (::Run* child = ::Run::GetFirstChild(r))
            r = child;
        else
        {
            while (r && r != root && !::Run::GetNextSibling(r))
                r = ::Run::GetParent(r);
            r = r && r != root ? ::Run::GetNextSibling(r) : nullptr;
        }
    }
}

// Two trees from descriptions: the current one (A) and a fresh parse (B).
class RunTreeDiffTest : public ::testing::Test
{
protected:
    RunTreeDiffTest() : factory(u"_RunFactory_Diff", 0x10000), builder(factory), doc(factory) {}
    ~RunTreeDiffTest() override
    {
        factory.FreeChildren(&oldRoot);
        factory.FreeChildren(&newRoot);
    }

    int Diff(const std::string& a, const std::string& b)
    {
        builder.Append(&oldRoot, a);
        builder.Append(&newRoot, b);
        RunTreeDiff::Prepare(ctx, &oldRoot, &newRoot);
        return RunTreeDiff::Compare(ctx, changed, changes, &doc);
    }

    std::string Kinds() const
    {
        std::string out;
        for (const RunDiffChange& c : changes)
            out += static_cast<char>('0' + c.kind);
        return out;
    }

    RunFactory factory;
    RunTreeBuilder builder;
    TestDocument doc;
    RunList oldRoot;
    RunList newRoot;
    RunTreeDiff ctx;
    RunRange changed;
    std::vector<RunDiffChange> changes;
};
} // namespace

TEST_F(RunTreeDiffTest, IdenticalTreesHaveNoDifference)
{
    EXPECT_EQ(Diff("HTML(BODY(P(\"a\" B(\"b\")) !c!))", "HTML(BODY(P(\"a\" B(\"b\")) !c!))"), 0);
    EXPECT_TRUE(changes.empty());
    for (const DiffItem& item : ctx.itemsA)
        EXPECT_GE(item.key, 0) << "every item is matched";
}

struct DiffCase
{
    const char* name;
    const char* before;
    const char* after;
    const char* kinds; // change records in order
};

class RunTreeDiffCases : public RunTreeDiffTest, public ::testing::WithParamInterface<DiffCase>
{
};

TEST_P(RunTreeDiffCases, YieldsOnlyTheChangedRunsAndAppliesToTheNewTree)
{
    const DiffCase& c = GetParam();
    // Pin every old run to see which objects survive the replacement.
    std::vector<std::unique_ptr<ValidRunPtr<>>> pins;
    builder.Append(&oldRoot, c.before);
    builder.Append(&newRoot, c.after);
    MarkImplied(&oldRoot);
    MarkImplied(&newRoot);
    for (::Run* r = ::Run::GetFirstChild(&oldRoot); r;)
    {
        pins.push_back(std::make_unique<ValidRunPtr<>>(r));
        if (::Run* child = ::Run::GetFirstChild(r))
            r = child;
        else
        {
            while (r && r != &oldRoot && !::Run::GetNextSibling(r))
                r = ::Run::GetParent(r);
            r = r && r != &oldRoot ? ::Run::GetNextSibling(r) : nullptr;
        }
    }
    std::string expected = RunTreeBuilder::DumpChildren(&newRoot);
    RunTreeDiff::Prepare(ctx, &oldRoot, &newRoot);
    ASSERT_EQ(RunTreeDiff::Compare(ctx, changed, changes, &doc), 1);
    EXPECT_EQ(Kinds(), c.kinds);

    // Runs of the old tree that a deletion frees: the deleted run and its subtree.
    std::size_t freed = 0;
    for (const RunDiffChange& ch : changes)
    {
        if (ch.kind != kDiffDelete)
            continue;
        for (auto& p : pins)
        {
            for (::Run* r = p->GetRaw(); r; r = r->m_parent)
                if (r == ch.run)
                {
                    ++freed;
                    break;
                }
        }
    }
    RunTreeDiff::ApplyChanges(ctx, changed, changes, &doc);
    EXPECT_EQ(RunTreeBuilder::DumpChildren(&oldRoot), expected);
    EXPECT_EQ(::Run::GetFirstChild(&newRoot), nullptr) << "the scratch list is emptied";
    std::size_t survived = 0;
    for (auto& p : pins)
        survived += p->IsValid() ? 1 : 0;
    EXPECT_EQ(survived, pins.size() - freed) << "every run outside a deletion keeps its object";
}

INSTANTIATE_TEST_SUITE_P(
    Changes, RunTreeDiffCases,
    ::testing::Values(DiffCase{"attribute changed", "BODY(P{CLASS=a}(\"x\") P(\"y\"))",
                               "BODY(P{CLASS=b}(\"x\") P(\"y\"))", "53"},
                      DiffCase{"paragraph deleted", "BODY(P(\"one\") P(\"two\" B(\"t\")) P(\"three\"))",
                               "BODY(P(\"one\") P(\"three\"))", "52"},
                      DiffCase{"two paragraphs inserted", "BODY(P(\"one\") P(\"four\"))",
                               "BODY(P(\"one\") P(\"two\") P(\"three\") P(\"four\"))", "511"},
                      DiffCase{"text replaced", "BODY(P(\"one\") P(\"old text\") P(\"three\"))",
                               "BODY(P(\"one\") P(\"new text\") P(\"three\"))", "5251"},
                      DiffCase{"directive inserted first", "BODY(P(\"a\"))", "BODY(!c! P(\"a\"))", "51"},
                      // A match whose partner sits under another parent cannot stand:
                      // nothing moves a kept run.
                      DiffCase{"partner under a different parent", "BODY(SPAN(\"x y\" \"hello\") SPAN LI)",
                               "BODY(SPAN(SPAN(\"x y\" \"hello\")) LI)", "5225251"},
                      // The implied HEAD of A gives way to the HEAD typed into B.
                      DiffCase{"implied element gives way to a typed one",
                               "HTML(HEAD{implied} \"t\" BODY(P(\"a\")))",
                               "HTML(\"t\" HEAD \"u\" HEAD BODY(P(\"a\")))", "525111"}),
    [](const ::testing::TestParamInfo<DiffCase>& info) {
        std::string n = info.param.name;
        for (char& ch : n)
            if (!isalnum(static_cast<unsigned char>(ch)))
                ch = '_';
        return n;
    });

// A fresh parse without the implied structure: the implied element of A stays.
TEST_F(RunTreeDiffTest, ImpliedEmptyElementStaysWhileTheNewTreeHasNoneOfItsKind)
{
    builder.Append(&oldRoot, "HTML(HEAD{implied} BODY(P(\"a\")))");
    builder.Append(&newRoot, "HTML(BODY(P(\"b\")))");
    MarkImplied(&oldRoot);
    RunTreeDiff::Prepare(ctx, &oldRoot, &newRoot);
    ASSERT_EQ(RunTreeDiff::Compare(ctx, changed, changes, &doc), 1);
    for (const RunDiffChange& c : changes)
        EXPECT_FALSE(c.kind == kDiffDelete && c.run->m_tagId == tagid::HEAD);
    RunTreeDiff::ApplyChanges(ctx, changed, changes, &doc);
    EXPECT_EQ(RunTreeBuilder::DumpChildren(&oldRoot), "HTML(HEAD BODY(P(\"b\")))");
}

TEST_F(RunTreeDiffTest, AttributeChangeMarksElementAndAncestors)
{
    ASSERT_EQ(Diff("BODY(DIV(P{CLASS=a}(\"x\")) P(\"y\"))", "BODY(DIV(P{CLASS=b}(\"x\")) P(\"y\"))"), 1);
    ::Run* body = ::Run::GetFirstChild(&oldRoot);
    ::Run* div = ::Run::GetFirstChild(body);
    ::Run* p = ::Run::GetFirstChild(div);
    ::Run* other = ::Run::GetLastChild(body);
    for (const DiffItem& item : ctx.itemsA)
        EXPECT_GE(item.key, 0) << "every item is matched";
    EXPECT_FALSE(p->m_diffMarks & kDiffSameAttributes);
    EXPECT_FALSE(p->m_diffMarks & kDiffUnchanged);
    EXPECT_FALSE(div->m_diffMarks & kDiffUnchanged);
    EXPECT_FALSE(body->m_diffMarks & kDiffUnchanged);
    EXPECT_TRUE(other->m_diffMarks & kDiffUnchanged);
    EXPECT_TRUE(::Run::GetFirstChild(p)->m_diffMarks & kDiffUnchanged);
    EXPECT_EQ(changed.start.run, div);
    EXPECT_EQ(changed.start.offset, kOffsetInsideStart);
}

TEST_F(RunTreeDiffTest, RemovingBodySwitchesToWholeRange)
{
    ASSERT_EQ(Diff("HTML(BODY(P(\"a\")) !end!)", "HTML(P(\"a\") !end!)"), 1);
    int ranges = 0;
    for (const RunDiffChange& c : changes)
        if (c.kind == kDiffSourceRange)
        {
            ++ranges;
            EXPECT_EQ(c.range.start.run, &oldRoot);
            EXPECT_EQ(c.range.start.offset, kOffsetInsideStart);
            EXPECT_EQ(c.range.end.offset, kOffsetInsideEnd);
        }
    EXPECT_EQ(ranges, 1) << "one record covers the whole root content";
    const std::int64_t body[] = {tagid::BODY, -1};
    bool involvesBody = false;
    for (const RunDiffChange& c : changes)
        involvesBody |= RunDiffChange::InvolvesTags(c, body) != 0;
    EXPECT_TRUE(involvesBody);
    RunTreeDiff::ApplyChanges(ctx, changed, changes, &doc);
    EXPECT_EQ(RunTreeBuilder::DumpChildren(&oldRoot), "HTML(P(\"a\") !end!)");
}

TEST_F(RunTreeDiffTest, AdjacentTextsHashAsOne)
{
    builder.Append(&oldRoot, "P(\"ab\" \"c\")");
    builder.Append(&newRoot, "P(\"abc\")");
    RunTreeDiff::Prepare(ctx, &oldRoot, &newRoot);
    RunTreeDiff::Compare(ctx, changed, changes, &doc);
    ::Run* ab = ::Run::GetFirstChild(::Run::GetFirstChild(&oldRoot));
    ::Run* abc = ::Run::GetFirstChild(::Run::GetFirstChild(&newRoot));
    EXPECT_EQ(ab->m_diffPartner, abc);
    EXPECT_EQ(ctx.countA, ctx.countB) << "the two text runs are one item";
}

TEST(RunTreeDiffHash, TextsDifferingAfter29UnitsHashAlikeButDifferInContent)
{
    RunFactory factory(u"_RunFactory_Hash", 0x10000);
    std::u16string prefix(29, u'x');
    RunText* a = factory.CreateText((prefix + u"A").c_str());
    RunText* b = factory.CreateText((prefix + u"B").c_str());
    std::u16string ta, tb;
    EXPECT_EQ(HashDiffItem(a, 0, ta), HashDiffItem(b, 0, tb));
    EXPECT_FALSE(RunsHaveSameContent(a, b, ta, tb));
    factory.FreeRun(a);
    factory.FreeRun(b);
}

namespace
{
// Small random pages and edits of them, from a fixed seed.
struct PageGenerator
{
    unsigned state;
    unsigned Next()
    {
        state = state * 1103515245u + 12345u;
        return (state >> 16) & 0x7FFF;
    }
    std::string Node(int depth)
    {
        static const char* const kTags[] = {"P", "DIV", "B", "SPAN", "UL", "LI"};
        static const char* const kTexts[] = {"\"a\"", "\"hello\"", "\" \"",      "\"x y\"",
                                             "!c!",   "BR/",       "IMG{SRC=i}/"};
        if (depth > 3 || Next() % 3 == 0)
            return kTexts[Next() % 7];
        std::string out = kTags[Next() % 6];
        if (Next() % 4 == 0)
            out += "{CLASS=c" + std::to_string(Next() % 3) + "}";
        out += "(";
        int n = static_cast<int>(Next() % 4);
        for (int i = 0; i < n; ++i)
            out += (i ? " " : "") + Node(depth + 1);
        return out + ")";
    }
    std::vector<std::string> Page()
    {
        std::vector<std::string> nodes;
        int n = 1 + static_cast<int>(Next() % 6);
        for (int i = 0; i < n; ++i)
            nodes.push_back(Node(1));
        return nodes;
    }
    static std::string Join(const std::vector<std::string>& nodes)
    {
        std::string out = "BODY(";
        for (std::size_t i = 0; i < nodes.size(); ++i)
            out += (i ? " " : "") + nodes[i];
        return out + ")";
    }
};
} // namespace

TEST(RunTreeDiffRandom, ApplyingTheChangesAlwaysYieldsTheNewTree)
{
    PageGenerator gen{12345};
    for (int iteration = 0; iteration < 500; ++iteration)
    {
        std::vector<std::string> before = gen.Page();
        std::vector<std::string> after = before;
        switch (gen.Next() % 6)
        {
        case 4:
        case 5: {
            // An edit deep inside one node: a text, a class, an inserted run or a changed tag.
            static const char* const kFrom[] = {"hello", "c0", "\"a\"", "BR/", "SPAN("};
            static const char* const kTo[] = {"hullo", "c2", "\"a\" \"zz\"", "HR/", "EM("};
            std::string& node = after[gen.Next() % after.size()];
            int k = static_cast<int>(gen.Next() % 5);
            std::size_t at = node.find(kFrom[k]);
            if (at != std::string::npos)
                node.replace(at, std::string(kFrom[k]).size(), kTo[k]);
            break;
        }
        case 0:
            after.insert(after.begin() + gen.Next() % (after.size() + 1), gen.Node(1));
            break;
        case 1:
            after.erase(after.begin() + gen.Next() % after.size());
            break;
        case 2:
            after[gen.Next() % after.size()] = gen.Node(1);
            break;
        default:
            std::swap(after.front(), after.back());
            break;
        }
        std::string a = PageGenerator::Join(before);
        std::string b = PageGenerator::Join(after);
        SCOPED_TRACE(a + "  ->  " + b);
        RunFactory factory(u"_RunFactory_Random", 0x10000);
        RunTreeBuilder builder(factory);
        TestDocument doc(factory);
        RunList oldRoot, newRoot;
        builder.Append(&oldRoot, a);
        builder.Append(&newRoot, b);
        std::string expected = RunTreeBuilder::DumpChildren(&newRoot);
        RunTreeDiff ctx;
        RunRange changed;
        std::vector<RunDiffChange> changes;
        RunTreeDiff::Prepare(ctx, &oldRoot, &newRoot);
        int differ = RunTreeDiff::Compare(ctx, changed, changes, &doc);
        if (differ)
            RunTreeDiff::ApplyChanges(ctx, changed, changes, &doc);
        EXPECT_EQ(RunTreeBuilder::DumpChildren(&oldRoot), expected);
        if (a == b)
        {
            EXPECT_EQ(differ, 0);
        }
        factory.FreeChildren(&oldRoot);
        factory.FreeChildren(&newRoot);
        if (HasFailure())
            break;
    }
}

TEST(RunTreeDiffDeep, VeryDeepTreesCompareAndApplyWithoutRecursion)
{
    RunFactory factory(u"_RunFactory_Deep", 0x10000);
    TestDocument doc(factory);
    RunList oldRoot, newRoot;
    for (RunList* root : {&oldRoot, &newRoot})
    {
        RunList* parent = root;
        for (int i = 0; i < 50000; ++i)
        {
            RunTag* div = factory.CreateTag(tagid::DIV, nullptr, nullptr);
            RunList::AppendChild(parent, div);
            parent = div;
        }
        RunList::AppendChild(parent, factory.CreateText(root == &oldRoot ? u"old" : u"new"));
    }
    RunTreeDiff ctx;
    RunRange changed;
    std::vector<RunDiffChange> changes;
    RunTreeDiff::Prepare(ctx, &oldRoot, &newRoot);
    ASSERT_EQ(RunTreeDiff::Compare(ctx, changed, changes, &doc), 1);
    RunTreeDiff::ApplyChanges(ctx, changed, changes, &doc);
    ::Run* r = &oldRoot;
    while (::Run* c = ::Run::GetFirstChild(r))
        r = c;
    EXPECT_EQ(zvtest::RunTreeBuilder::Dump(r), "\"new\"");
    EXPECT_LE(changes.size(), 4u) << "only the innermost text changed";
    factory.FreeChildren(&oldRoot);
    factory.FreeChildren(&newRoot);
}

namespace
{
struct LinkRecord : RunAttachedData
{
    ::Run* run = nullptr;
};
void PointRecordAt(RunAttachedData* record, ::Run* run)
{
    static_cast<LinkRecord*>(record)->run = run;
}
} // namespace

TEST_F(RunTreeDiffTest, ArrivingRunSharesTheLiveDataItsIdNames)
{
    SetLiveHandleRetarget(&PointRecordAt);
    builder.Append(&oldRoot, "P(\"x\")");
    ::Run* oldP = ::Run::GetFirstChild(&oldRoot);
    auto record = std::make_shared<LinkRecord>();
    record->run = oldP;
    oldP->SetLiveHandle(record);
    ::Run* copy = nullptr;
    ASSERT_EQ(factory.CloneRun(oldP, &copy, true, true), S_OK);
    EXPECT_EQ(LiveEditIdToRun(copy->GetAttribute(attrid::DATA_LIVEEDIT_TAGID, nullptr)), oldP);
    copy->SetLiveHandle(nullptr);
    RelinkSelectionSyncRunData(copy);
    EXPECT_EQ(copy->GetLiveHandle(), record);
    EXPECT_EQ(record->run, copy) << "the shared record now points at the arriving run";
    EXPECT_EQ(LiveEditIdToRun(u"12zz"), nullptr);
    EXPECT_EQ(LiveEditIdToRun(u"10"), nullptr) << "an address outside the run pools is never read";
    factory.FreeRun(copy);
    SetLiveHandleRetarget(nullptr);
}

TEST_F(RunTreeDiffTest, AttributeSwapKeepsTheOldEditButton)
{
    builder.Append(&oldRoot, "DIV{CLASS=old}");
    builder.Append(&newRoot, "DIV{CLASS=new}");
    ::Run* a = ::Run::GetFirstChild(&oldRoot);
    ::Run* b = ::Run::GetFirstChild(&newRoot);
    SetTranslatedValueString(a->m_props, attrid::SHOW_EDIT_BUTTON, u"1");
    SwapRunAttributes(b, a);
    EXPECT_EQ(std::u16string(a->GetAttribute(attrid::CLASS, u"")), u"new");
    EXPECT_EQ(std::u16string(b->GetAttribute(attrid::CLASS, u"")), u"old");
    EXPECT_NE(a->GetProperty(attrid::SHOW_EDIT_BUTTON), nullptr);
}
