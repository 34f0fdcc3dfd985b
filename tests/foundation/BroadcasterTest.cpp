#include "foundation/Broadcaster.h"
#include "foundation/nulling_ptr.h"

#include <gtest/gtest.h>

#include <functional>
#include <memory>
#include <string>

namespace
{
using Caster = Broadcaster<int, int>;

struct Recorder : Listener<int, int>
{
    Recorder(std::string n, std::string& l) : name(std::move(n)), log(l) {}
    bool ListenToMessage(int, int message) override
    {
        log += name;
        if (onMessage)
            onMessage(message);
        return handles;
    }
    std::string name;
    std::string& log;
    bool handles = false;
    std::function<void(int)> onMessage;
};
} // namespace

TEST(BroadcasterTest, ListenersAreCalledOnceInReverseOrderOfLinking)
{
    std::string log;
    Caster caster;
    Recorder a("a", log), b("b", log);
    a.ListenTo(&caster);
    a.ListenTo(&caster);
    b.ListenTo(&caster);
    a.ListenTo(nullptr);
    EXPECT_FALSE(caster.Broadcast(0, 1));
    EXPECT_EQ(log, "ba");
    b.handles = true;
    log.clear();
    EXPECT_TRUE(caster.Broadcast(0, 1));
    EXPECT_EQ(log, "b") << "a handled message stops the broadcast";
}

TEST(BroadcasterTest, HandlerDestroyingTheNextListenerIsSafe)
{
    std::string log;
    Caster caster;
    auto victim = std::make_unique<Recorder>("v", log);
    victim->ListenTo(&caster);
    Recorder killer("k", log);
    killer.ListenTo(&caster);
    killer.onMessage = [&](int) { victim.reset(); };
    Recorder last("l", log);
    last.ListenTo(&caster);
    caster.Broadcast(0, 1);
    EXPECT_EQ(log, "lk") << "the destroyed listener is never called";
}

TEST(BroadcasterTest, HandlerDestroyingTheBroadcasterEndsTheLoop)
{
    std::string log;
    auto caster = std::make_unique<Caster>();
    Recorder first("1", log), second("2", log);
    second.ListenTo(caster.get());
    first.ListenTo(caster.get());
    first.onMessage = [&](int) { caster.reset(); };
    Caster* raw = caster.get();
    raw->Broadcast(0, 1);
    EXPECT_EQ(log, "1");
    EXPECT_EQ(caster, nullptr);
}

TEST(BroadcasterTest, NestedBroadcastVisitsAllThenOuterContinues)
{
    std::string log;
    Caster caster;
    Recorder a("a", log), b("b", log);
    a.ListenTo(&caster);
    b.ListenTo(&caster);
    b.onMessage = [&](int m) {
        if (m == 1)
            caster.Broadcast(0, 2);
    };
    caster.Broadcast(0, 1);
    EXPECT_EQ(log, "bbaa");
}

TEST(BroadcasterTest, ListenerOutlivingBroadcasterFreesItsLinks)
{
    std::string log;
    Recorder a("a", log);
    {
        Caster caster;
        a.ListenTo(&caster);
        EXPECT_EQ(caster.CountListeners(), 1);
    }
    Caster other;
    a.ListenTo(&other);
    other.Broadcast(0, 1);
    EXPECT_EQ(log, "a");
}

namespace
{
struct Target : nulling_ptr_target
{
};
} // namespace

TEST(NullingPtrTest, TargetDeathClearsEveryHolder)
{
    auto target = std::make_unique<Target>();
    nulling_ptr<Target> p1(target.get()), p2(target.get()), p3(target.get());
    EXPECT_EQ(target->CountHolders(), 3u);
    target.reset();
    EXPECT_EQ(p1.get(), nullptr);
    EXPECT_EQ(p2.get(), nullptr);
    EXPECT_EQ(p3.get(), nullptr);
}

TEST(NullingPtrTest, HolderDyingFirstLeavesTheArray)
{
    Target target;
    {
        nulling_ptr<Target> p(&target);
        nulling_ptr<Target> copy = p;
        EXPECT_EQ(target.CountHolders(), 2u);
    }
    EXPECT_EQ(target.CountHolders(), 0u);
    nulling_ptr<Target> a(&target);
    Target other;
    a = &other;
    EXPECT_EQ(target.CountHolders(), 0u) << "re-aiming detaches from the old target";
    EXPECT_EQ(other.CountHolders(), 1u);
}

TEST(NullingPtrTest, DetachRemovesOnlyTheLaterOfTwoEntries)
{
    nulling_ptr_base holder;
    {
        Target target;
        holder.m_target = &target;
        target.Attach(&holder);
        target.Attach(&holder);
        target.Detach(&holder);
        EXPECT_EQ(target.CountHolders(), 1u);
    }
    EXPECT_EQ(holder.m_target, nullptr) << "the remaining entry is nulled when the target dies";
}
