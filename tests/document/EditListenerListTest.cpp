#include "DocumentTestSupport.h"

#include "document/EditListenerList.h"

using namespace doctest;

namespace
{
std::vector<int> Priorities(EditListenerList& list)
{
    std::vector<int> out;
    list.Walk(0, [&](EditListenerEntry& e) { out.push_back(e.priority); });
    return out;
}
} // namespace

TEST(EditListenerListTest, ReprioritisingMovesBehindEqualPriorities)
{
    std::vector<std::string> log;
    LoggingListener a("a", log), b("b", log), c("c", log);
    EditListenerList list;
    EditListenerEntry* ea = list.Add(&a, 5);
    EditListenerEntry* eb = list.Add(&b, 5);
    list.Add(&c, 1);
    int old = 0;
    EXPECT_EQ(list.SetPriority(ea, 5, &old), S_OK);
    EXPECT_EQ(old, 5);
    EXPECT_EQ(list.First(), eb);
    EXPECT_EQ(list.SetPriority(nullptr, 1, nullptr), E_INVALIDARG);
    EXPECT_EQ(list.SetPriority(ea, 0, nullptr), S_OK);
    EXPECT_EQ(Priorities(list), (std::vector<int>{5, 1, 0}));
}

TEST(EditListenerListTest, BusyEntriesCannotMoveOrGo)
{
    std::vector<std::string> log;
    LoggingListener a("a", log);
    EditListenerList list;
    EditListenerEntry* ea = list.Add(&a, 5);
    struct Case
    {
        const char* name;
        unsigned busy;
        HRESULT move;
        HRESULT remove;
    };
    const Case cases[] = {
        {"being called", EditListenerEntry::kBeingCalled, E_FAIL, E_FAIL},
        {"in its deferred notice", EditListenerEntry::kInDeferred, E_FAIL, E_FAIL},
        {"in its after-edit notice", EditListenerEntry::kBeingCalled | EditListenerEntry::kInAfterEdit,
         E_FAIL, S_OK},
    };
    for (const auto& c : cases)
    {
        SCOPED_TRACE(c.name);
        HRESULT moved = 0, removed = 0;
        list.Walk(c.busy, [&](EditListenerEntry& e) {
            moved = list.SetPriority(&e, 9, nullptr);
            removed = list.Remove(&e);
        });
        EXPECT_EQ(moved, c.move);
        EXPECT_EQ(removed, c.remove);
        EXPECT_EQ(list.Count(), 1) << "still linked";
        EXPECT_EQ(ea->priority, 5);
    }
    // The entry removed in its after-edit notice (the last row) goes with the purge.
    EXPECT_TRUE(ea->flags & EditListenerEntry::kRemoved);
    EXPECT_TRUE(list.PurgeRequested());
    list.PurgeRemoved();
    EXPECT_EQ(list.Count(), 0);
}

TEST(EditListenerListTest, RemovalDuringAfterEditIsDeferredAndTheWalkGoesOn)
{
    std::vector<std::string> log;
    KernoDoc doc;
    LoggingListener a("a", log), b("b", log), c("c", log);
    EditListenerEntry* eb = nullptr;
    doc.AddEditListener(&a, 3, nullptr);
    doc.AddEditListener(&b, 2, &eb);
    doc.AddEditListener(&c, 1, nullptr);
    b.onAfterEdit = [&] { EXPECT_EQ(doc.RemoveEditListener(eb), S_OK); };
    doc.BeginEdit(nullptr, EditDescriptor(ET_EDIT_SOURCE));
    doc.EndEdit();
    EXPECT_EQ(log,
              (std::vector<std::string>{"a:begin", "b:begin", "c:begin", "a:after", "b:after", "c:after"}));
    EXPECT_EQ(doc.GetListeners().Count(), 2);

    // An entry added during a walk behind the current one is reached in the same walk.
    log.clear();
    LoggingListener d("d", log);
    a.onAfterEdit = [&] {
        doc.AddEditListener(&d, 0, nullptr);
        a.onAfterEdit = nullptr;
    };
    doc.BeginEdit(nullptr, EditDescriptor(ET_EDIT_SOURCE));
    doc.EndEdit();
    EXPECT_EQ(log, (std::vector<std::string>{"a:begin", "c:begin", "a:after", "c:after", "d:after"}));
}
