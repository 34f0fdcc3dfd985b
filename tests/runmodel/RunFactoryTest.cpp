#include "RunTreeBuilder.h"

#include "runmodel/RunModelIds.h"
#include "runmodel/RunPosition.h"
#include "runmodel/ValidRunPtr.h"

#include <vector>

class RunFactoryTest : public zvtest::RunTreeTest
{
};

TEST(BlockPoolTest, CarvesMergesAndReturnsBlocks)
{
    BlockPool pool(u"test", 0x10000, 0x8000);
    void* a = pool.Alloc(100);
    void* b = pool.Alloc(100);
    void* c = pool.Alloc(100);
    ASSERT_TRUE(a && b && c);
    EXPECT_EQ(pool.CountBlocks(), 1u);
    EXPECT_EQ(pool.FreeBytesOfBlockHolding(a), 0x10000 - 3 * 112);

    // A request above the shared limit gets a block of its own, behind the ones with room.
    void* big = pool.Alloc(0x8001);
    EXPECT_EQ(pool.CountBlocks(), 2u);
    EXPECT_EQ(pool.FreeBytesOfBlockHolding(big), 0);
    EXPECT_TRUE(pool.IsBlockAtBack(big));
    EXPECT_TRUE(pool.IsBlockAtFront(a));

    // Freeing a chunk between two free chunks merges all three: the space is reusable at once.
    EXPECT_TRUE(pool.Free(a, 100));
    EXPECT_TRUE(pool.Free(c, 100));
    EXPECT_TRUE(pool.Free(b, 100));
    EXPECT_EQ(pool.CountBlocks(), 1u) << "the emptied block went back to the system";
    EXPECT_TRUE(pool.Free(big, 0x8001));
    EXPECT_EQ(pool.CountBlocks(), 0u);
    int local = 0;
    EXPECT_FALSE(pool.Free(&local, 4)) << "memory outside the pool is refused";
}

TEST(BlockPoolTest, FirstFitReusesMergedSpace)
{
    BlockPool pool(u"test", 0x1000, 0x800);
    void* a = pool.Alloc(16);
    void* b = pool.Alloc(16);
    void* keep = pool.Alloc(16);
    pool.Free(a, 16);
    pool.Free(b, 16);
    EXPECT_EQ(pool.Alloc(32), a) << "two merged 16-byte chunks serve a 32-byte request";
    (void)keep;
}

TEST(BlockPoolTest, FirstFitPassesOverASmallHoleAndFreesBringTheirBlockToTheFront)
{
    BlockPool pool(u"test", 0x1000, 0x800);
    void* a = pool.Alloc(16);
    void* b = pool.Alloc(64);
    void* c = pool.Alloc(64);
    ASSERT_TRUE(a && b && c);
    pool.Free(a, 16); // a 16-byte hole heads the free list
    pool.Free(c, 64); // merges with the free tail
    EXPECT_EQ(pool.Alloc(32), c) << "the hole is too small: the tail serves the request";
    EXPECT_EQ(pool.Alloc(16), a) << "the hole serves a request it fits";

    BlockPool two(u"test", 0x1000, 0x800);
    void* x = two.Alloc(0x800);
    void* y = two.Alloc(0x800); // the first block is full
    void* z = two.Alloc(0x100); // a second block, now at the front
    ASSERT_TRUE(x && y && z);
    EXPECT_TRUE(two.IsBlockAtFront(z));
    two.Free(x, 0x800);
    EXPECT_TRUE(two.IsBlockAtFront(x)) << "the block that got space back is tried first";
    EXPECT_EQ(two.Alloc(0x800), x);
    two.Free(z, 0x100);
    EXPECT_EQ(two.CountBlocks(), 1u) << "the emptied block went back to the system";
    EXPECT_EQ(two.FreeBytesOfBlockHolding(y), 0);
}

TEST(BlockPoolTest, NearlyFullBlockLeavesTheFront)
{
    BlockPool pool(u"test", 0x1000, 0x800);
    void* a = pool.Alloc(0x800);
    void* b = pool.Alloc(0x800 - 80); // the first block keeps 80 bytes
    void* c = pool.Alloc(0x400);      // a second block
    void* d = pool.Alloc(0x800);
    void* e = pool.Alloc(0x800); // fits neither: a third block
    ASSERT_TRUE(a && b && c && d && e);
    EXPECT_EQ(pool.CountBlocks(), 3u);
    pool.Free(a, 0x800);
    EXPECT_TRUE(pool.IsBlockAtFront(b));
    EXPECT_EQ(pool.Alloc(0x800), a) << "first fit still finds the freed space";
    // The first block is at the front again with 80 bytes: a request it cannot serve sends it
    // to the back, so later requests do not try it first.
    ASSERT_TRUE(pool.Alloc(1000));
    EXPECT_TRUE(pool.IsBlockAtFront(e));
    EXPECT_TRUE(pool.IsBlockAtBack(a));
    EXPECT_EQ(pool.FreeBytesOfBlockHolding(a), 80);
}

TEST(BlockPoolTest, FindsTheBlocksOfPointersSpreadOverManyBlocksAsBlocksComeAndGo)
{
    // Each request takes a block of its own, so every lookup below lands in another block.
    BlockPool pool(u"test", 0x10000, 0xC000);
    constexpr std::size_t kSize = 0xC000;
    std::vector<void*> held;
    for (int i = 0; i < 64; ++i)
        held.push_back(pool.Alloc(kSize));
    std::vector<void*> released;
    for (std::size_t i = 0; i < held.size(); i += 2)
    {
        EXPECT_TRUE(pool.Contains(held[i], kSize));
        EXPECT_TRUE(pool.Free(held[i], kSize));
        released.push_back(held[i]);
    }
    for (void* p : released)
        EXPECT_FALSE(pool.Contains(p, 1)) << "a released block is no longer found";
    // New blocks take the released blocks' descriptors.
    std::vector<void*> fresh;
    for (int i = 0; i < 32; ++i)
        fresh.push_back(pool.Alloc(kSize));
    for (std::size_t i = 1; i < held.size(); i += 2)
        EXPECT_EQ(pool.FreeBytesOfBlockHolding(held[i]), 0x10000 - static_cast<long long>(kSize));
    for (void* p : fresh)
        EXPECT_TRUE(pool.Contains(p, kSize));
    for (std::size_t i = 1; i < held.size(); i += 2)
        EXPECT_TRUE(pool.Free(held[i], kSize));
    for (void* p : fresh)
        EXPECT_TRUE(pool.Free(p, kSize));
    EXPECT_EQ(pool.CountBlocks(), 0u);
}

TEST_F(RunFactoryTest, CreatesRunsOfEachKind)
{
    RunText* t = factory.CreateText(u"ab");
    EXPECT_EQ(t->m_kind, kRunText);
    EXPECT_EQ(t->m_tagId, kTextContent);
    RunEmptyTag* br = factory.CreateEmptyTag(tagid::BR, nullptr, nullptr, true);
    EXPECT_EQ(std::u16string(br->GetProperty(attrid::START_TAG_TRAILER)), u" /");
    RunObject* obj = factory.CreateObject(tagid::LIBITEM, nullptr, nullptr);
    EXPECT_EQ(obj->GetContentModelTag(), tagid::ANY);
    EXPECT_EQ(factory.CreateInvalidMarkup()->m_reason, -1);
    for (::Run* r : {static_cast<::Run*>(t), static_cast<::Run*>(br), static_cast<::Run*>(obj)})
    {
        EXPECT_TRUE(IsLiveRun(r));
        EXPECT_TRUE(r->m_flags & kRunFlagFactory);
        RunList::AppendChild(&root, r);
    }
    RunList::AppendChild(&root, ::Run::GetFirstChild(&root) ? factory.CreateDirective() : nullptr);
}

TEST_F(RunFactoryTest, ValidRunPtrInvalidAfterRecycling)
{
    RunText* t = factory.CreateText(u"x");
    ValidRunPtr<RunText> ptr(t);
    EXPECT_TRUE(ptr.IsValid());
    EXPECT_EQ(t->m_pinCount, 1);
    ptr.Reset(t);
    EXPECT_EQ(t->m_pinCount, 1) << "resetting to the same run keeps one pin";

    factory.FreeRun(t);
    EXPECT_FALSE(ptr.IsValid());
    EXPECT_FALSE(IsLiveRun(t));
    factory.Purge();
    EXPECT_EQ(factory.CountRecycled(kRunText), 1u) << "a pinned run survives Purge";

    // The same memory comes back as a new run: the old pointer stays invalid.
    RunText* again = factory.CreateText(u"y");
    EXPECT_EQ(static_cast<::Run*>(again), static_cast<::Run*>(t));
    EXPECT_FALSE(ptr.IsValid());
    EXPECT_EQ(ptr.Get(), nullptr);
    ValidRunPtr<RunText> fresh(again);
    EXPECT_TRUE(fresh.IsValid());
    fresh.Reset(nullptr);
    ptr.Reset(nullptr);
    EXPECT_EQ(again->m_pinCount, 0);
    factory.FreeRun(again);
    factory.Purge();
    EXPECT_EQ(factory.CountRecycled(kRunText), 0u) << "unpinned, the memory goes back to the pool";
}

TEST_F(RunFactoryTest, TeardownSwitchMakesPointersInertAndInvalid)
{
    RunText* t = factory.CreateText(u"x");
    RunList::AppendChild(&root, t);
    {
        ValidRunPtr<RunText> ptr(t);
        SetRunTeardown(true);
        EXPECT_FALSE(ptr.IsValid());
    }
    SetRunTeardown(false);
    EXPECT_EQ(t->m_pinCount, 1) << "with the switch set, destruction leaves run memory alone";
    t->m_pinCount = 0;
}

TEST_F(RunFactoryTest, CloneKeepsAttributesAndCopiesContentOnRequest)
{
    Build("P{id=a;CLASS=c}(\"x\" B(\"y\"))");
    ::Run* p = Nth(0);
    p->m_stateFlags = 0x00030005;
    p->m_flags |= kRunFlagCloned | kRunFlagFormatter1;
    ::Run* shallow = nullptr;
    ASSERT_EQ(factory.CloneRun(p, &shallow, false, false), S_OK);
    EXPECT_EQ(::Run::GetFirstChild(shallow), nullptr);
    EXPECT_EQ(shallow->m_stateFlags, 0x00030000u);
    EXPECT_EQ(shallow->m_flags, kRunFlagFactory | kRunFlagCloned);
    EXPECT_EQ(std::u16string(shallow->GetAttribute(attrid::CLASS, u"")), u"c");
    factory.FreeRun(shallow);

    ::Run* deep = nullptr;
    ASSERT_EQ(factory.CloneRun(p, &deep, true, true), S_OK);
    EXPECT_EQ(zvtest::RunTreeBuilder::Dump(deep), "P(\"x\" B(\"y\"))");
    EXPECT_NE(deep->GetAttribute(attrid::DATA_LIVEEDIT_TAGID, nullptr), nullptr);
    factory.FreeRun(deep);

    RunText* text = static_cast<RunText*>(Nth(1));
    SetTranslatedValueString(text->m_props, attrid::TEXT_ENTITY_NAME, u"&amp;");
    ::Run* emptyText = nullptr;
    factory.CloneRun(text, &emptyText, false, false);
    EXPECT_EQ(static_cast<RunText*>(emptyText)->m_length, 0);
    EXPECT_NE(emptyText->GetProperty(attrid::TEXT_ENTITY_NAME), nullptr);
    factory.FreeRun(emptyText);

    ::Run* out = nullptr;
    EXPECT_EQ(factory.CloneRun(nullptr, &out, true, false), E_INVALIDARG);
    RunObject* lib = factory.CreateObject(tagid::LIBITEM, nullptr, nullptr);
    factory.CloneRun(lib, &out, true, true);
    EXPECT_EQ(out->GetAttribute(attrid::DATA_LIVEEDIT_TAGID, nullptr), nullptr)
        << "library items get no live id";
    factory.FreeRun(out);
    factory.FreeRun(lib);
}

TEST_F(RunFactoryTest, SplitTextAndElement)
{
    Build("P{id=para}(\"hello\" B(\"b\"))");
    ::Run* p = Nth(0);
    auto* hello = static_cast<RunText*>(Nth(1));
    RunText* tail = factory.SplitText(hello, 2);
    ASSERT_NE(tail, nullptr);
    EXPECT_EQ(Dump(), "P(\"he\" \"llo\" B(\"b\"))");
    EXPECT_EQ(factory.SplitText(hello, 2), nullptr) << "nothing after the offset";

    ::Run* second = factory.SplitElement(p, hello, tail, false);
    ASSERT_NE(second, nullptr);
    EXPECT_EQ(Dump(), "P(\"he\") P(\"llo\" B(\"b\"))");
    EXPECT_EQ(second->GetAttribute(attrid::ID, nullptr), nullptr) << "the split-off element loses its id";
}

TEST_F(RunFactoryTest, SplitAtPositionWithoutForceAtStartSplitsNothing)
{
    Build("BODY(P(\"ab\"))");
    RunPosition pos(Nth(2), 0);
    ::Run* r = factory.SplitAtPosition(pos, false, nullptr);
    EXPECT_EQ(r, Nth(1));
    EXPECT_EQ(pos.run, Nth(1));
    EXPECT_EQ(pos.offset, 0);
    EXPECT_EQ(Dump(), "BODY(P(\"ab\"))");

    RunPosition mid(Nth(2), 1);
    RunRange split;
    ASSERT_NE(factory.SplitAtPosition(mid, false, &split), nullptr);
    EXPECT_EQ(Dump(), "BODY(P(\"a\") P(\"b\"))");
    EXPECT_EQ(split.kind, 2);
}

TEST_F(RunFactoryTest, InsertRunAtPositionMergesOrSplitsText)
{
    Build("P(\"abc\")");
    RunPosition pos(Nth(1), 1);
    EXPECT_EQ(factory.InsertRunAtPosition(pos, factory.CreateText(u"XY")), 1);
    EXPECT_EQ(Dump(), "P(\"aXYbc\")");
    EXPECT_EQ(pos.offset, 3);

    std::u16string big(3000, u'x');
    Build("P(\"" + std::string(3000, 'x') + "\")");
    RunPosition far(::Run::GetFirstChild(::Run::GetLastChild(&root)), 100);
    EXPECT_EQ(factory.InsertRunAtPosition(far, factory.CreateText(u"new")), S_OK);
    ::Run* second = ::Run::GetLastChild(&root);
    EXPECT_EQ(zvtest::RunTreeBuilder::Dump(::Run::GetNextSibling(::Run::GetFirstChild(second))), "\"new\"");
    EXPECT_EQ(static_cast<RunText*>(::Run::GetFirstChild(second))->m_length, 100);

    RunPosition inside(Nth(0), kOffsetInsideStart);
    factory.InsertRunAtPosition(inside, factory.CreateEmptyTag(tagid::BR, nullptr, nullptr, false));
    EXPECT_EQ(zvtest::RunTreeBuilder::Dump(Nth(0)), "P(BR/ \"aXYbc\")");
}

// Freeing a tree takes a short way for plain text and tag runs; runs with a render
// sub-document must still take theirs along.
TEST_F(RunFactoryTest, FreeingATreeFreesRenderSubDocumentsOfTagAndTextRuns)
{
    Build("P(\"a\" SPAN(\"b\") \"c\")");
    ::Run* p = ::Run::GetFirstChild(&root);
    ::Run* text = ::Run::GetFirstChild(p);
    ::Run* span = ::Run::GetNextSibling(text);
    std::vector<ValidRunPtr<::Run>> subRuns;
    for (::Run* host : {text, span})
    {
        RunList* sub = factory.CreateList(kRunList, 0, nullptr, nullptr);
        builder.Append(sub, "\"r1\" B(\"r2\")");
        host->SetRenderSubDoc(sub);
        sub->SetRenderHost(host);
        subRuns.emplace_back(sub);
        subRuns.emplace_back(::Run::GetFirstChild(sub));
        subRuns.emplace_back(::Run::GetFirstChild(::Run::GetLastChild(sub)));
    }
    ValidRunPtr<::Run> plain(::Run::GetLastChild(p));
    const std::size_t textsBefore = factory.CountRecycled(kRunText);
    factory.FreeChildren(&root);
    EXPECT_EQ(::Run::GetFirstChild(&root), nullptr);
    EXPECT_FALSE(plain.IsValid());
    for (std::size_t i = 0; i < subRuns.size(); ++i)
    {
        SCOPED_TRACE(i);
        EXPECT_FALSE(subRuns[i].IsValid()) << "the sub-document's runs are freed with their host";
    }
    // Three texts of the page and two of each sub-document.
    EXPECT_EQ(factory.CountRecycled(kRunText), textsBefore + 7);
}

TEST_F(RunFactoryTest, FreeingATreeShowsARunFreedTheGeneralWayFirstInItsListAndAncestors)
{
    // Plain runs are recycled without being unlinked one by one; a run that takes the general way
    // must still find itself, and every list above it, first in its list, as one-by-one unlinking
    // leaves them, with the runs after it still there.
    Build("DIV(\"a\" B(\"b\") \"c\") P(\"d\" !e! \"f\")");
    ::Run* div = ::Run::GetFirstChild(&root);
    ::Run* p = ::Run::GetNextSibling(div);
    struct Seen
    {
        bool called = false;
        bool firstInLists = false;
        std::u16string next;
    };
    Seen seen[2];
    auto check = [](RunObject* object, void* context, void*) {
        auto* s = static_cast<Seen*>(context);
        s->called = true;
        s->firstInLists = true;
        for (::Run* r = object; r->m_parent; r = r->m_parent)
            s->firstInLists = s->firstInLists && ::Run::PlainFirstChild(r->m_parent) == r;
        ::Run* next = ::Run::PlainNextSibling(object);
        s->next = next && next->m_kind == kRunText
                      ? std::u16string(static_cast<RunText*>(next)->GetTextView())
                      : u"-";
    };
    ::Run* anchors[2] = {::Run::GetNextSibling(::Run::GetFirstChild(div)), ::Run::GetLastChild(p)};
    int i = 0;
    for (::Run* anchor : anchors)
    {
        RunObject* object = factory.CreateObject(tagid::LIBITEM, nullptr, nullptr);
        object->m_objectData = object;
        object->m_callbackContext = &seen[i++];
        object->m_releaseCallback = check;
        ::Run::InsertAfter(object, anchor);
    }
    factory.FreeChildren(&root);
    EXPECT_EQ(::Run::GetFirstChild(&root), nullptr);
    for (int k = 0; k < 2; ++k)
    {
        SCOPED_TRACE(k);
        EXPECT_TRUE(seen[k].called);
        EXPECT_TRUE(seen[k].firstInLists);
    }
    EXPECT_EQ(seen[0].next, u"c");
    EXPECT_EQ(seen[1].next, u"-") << "the last run of its list has nothing after it";
}
