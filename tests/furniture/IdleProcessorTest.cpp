#include "furniture/IdleProcessor.h"

#include <algorithm>
#include <climits>
#include <functional>
#include <gtest/gtest.h>
#include <map>
#include <string>
#include <vector>

namespace
{
std::vector<std::string> g_runs;

class LoggingHandler : public IdleHandler
{
public:
    LoggingHandler(std::string name, int32_t priority, bool polling = false, int32_t minIdle = -1000,
                   int32_t repeat = 0, bool registerNow = true)
        : IdleHandler(u"test", priority, minIdle, repeat, polling, registerNow), m_name(std::move(name))
    {}
    int OnIdle() override
    {
        g_runs.push_back(m_name);
        if (onIdle)
            return onIdle();
        return more;
    }
    int more = 0;
    std::function<int()> onIdle;

private:
    std::string m_name;
};

// A processor with a fake clock, fake timers and a recorded message-handler list.
class IdleProcessorTest : public ::testing::Test
{
protected:
    void SetUp() override
    {
        g_runs.clear();
        IdleProcessorServices s;
        s.addMessageHandler = [this](AppMessageHandler*) { ++handlerAdds; };
        s.removeMessageHandler = [this](AppMessageHandler*) { ++handlerRemoves; };
        s.postWakeUp = [this] { ++posts; };
        s.mainWindow = []() -> HWND { return nullptr; };
        s.tickCount = [this] { return clock; };
        s.setTimer = [this](UINT elapse, TIMERPROC) {
            timers[++lastTimerId] = elapse;
            return lastTimerId;
        };
        s.killTimer = [this](UINT_PTR id) { timers.erase(id); };
        SetIdleProcessorServices(std::move(s));
        processor = GetIdleProcessor();
    }
    void TearDown() override { ShutdownIdleProcessor(); }

    // The interval of the running timer, 0 when none runs.
    UINT runningTimer() const { return timers.empty() ? 0 : timers.rbegin()->second; }
    void runAll()
    {
        for (int guard = 0; guard < 50 && processor->RunNextDueHandler(); ++guard)
        {}
    }

    IdleProcessor* processor = nullptr;
    DWORD clock = 100000;
    std::map<UINT_PTR, UINT> timers;
    UINT_PTR lastTimerId = 0;
    int posts = 0;
    int handlerAdds = 0;
    int handlerRemoves = 0;
};

TEST_F(IdleProcessorTest, HandlersRunByPriorityOncePerIdlePeriod)
{
    LoggingHandler a("a", 0), b("b", INT_MAX), c("c", 0), d("d", INT_MIN + 1), s("suspended", INT_MIN);
    processor->BeginIdle();
    runAll();
    EXPECT_EQ(g_runs, (std::vector<std::string>{"b", "a", "c", "d"}));
    g_runs.clear();
    EXPECT_FALSE(processor->RunNextDueHandler());
    processor->BeginIdle();
    runAll();
    EXPECT_EQ(g_runs, (std::vector<std::string>{"b", "a", "c", "d"}));
}

TEST_F(IdleProcessorTest, EqualPrioritiesWithMoreWorkAlternate)
{
    LoggingHandler a("a", 5), b("b", 5), low("low", 0);
    a.more = b.more = 1;
    processor->BeginIdle();
    for (int i = 0; i < 4; ++i)
        ASSERT_TRUE(processor->RunNextDueHandler());
    EXPECT_EQ(g_runs, (std::vector<std::string>{"a", "b", "a", "b"}));
}

TEST_F(IdleProcessorTest, NewHandlerWaitsAtTheEndUntilSorted)
{
    LoggingHandler a("a", 0), b("b", 0);
    processor->BeginIdle();
    LoggingHandler late("late", INT_MAX);
    runAll();
    EXPECT_EQ(g_runs, (std::vector<std::string>{"a", "b", "late"}));
    g_runs.clear();
    processor->BeginIdle();
    runAll();
    EXPECT_EQ(g_runs, (std::vector<std::string>{"late", "a", "b"}));
}

TEST_F(IdleProcessorTest, SuspendedHandlerNeverRunsAndKeepsNoTimer)
{
    LoggingHandler h("h", INT_MIN, true);
    processor->BeginIdle();
    EXPECT_FALSE(processor->RunNextDueHandler());
    EXPECT_EQ(runningTimer(), 0u);
    h.SetPriority(0);
    EXPECT_TRUE(processor->RunNextDueHandler());
    EXPECT_EQ(g_runs, (std::vector<std::string>{"h"}));
}

TEST_F(IdleProcessorTest, TimersFollowWhatWaits)
{
    struct Case
    {
        const char* name;
        bool polling;
        int32_t minIdle;
        int32_t repeat;
        UINT timerAfterEmptyPass;
        DWORD advanceToRunAgain;
    };
    const Case cases[] = {
        {"ready work waiting for its idle time", false, 1000, 0, 333, 1000},
        {"polling handler waiting for its interval", true, -1000, 10000, 1000, 10000},
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.name);
        g_runs.clear();
        LoggingHandler h("h", 0, c.polling, c.minIdle, c.repeat);
        // A first run, then a new idle period in which the handler is ready but not yet due.
        processor->BeginIdle();
        clock += std::max<int32_t>(c.minIdle, 0);
        ASSERT_TRUE(processor->RunNextDueHandler());
        processor->BeginIdle();
        EXPECT_FALSE(processor->RunNextDueHandler());
        EXPECT_EQ(runningTimer(), c.timerAfterEmptyPass);
        clock += c.advanceToRunAgain;
        EXPECT_TRUE(processor->RunNextDueHandler());
        EXPECT_EQ(g_runs.back(), "h");
        h.Unregister();
    }
}

TEST_F(IdleProcessorTest, RegistrationStartsTheTimerOnlyAfterTheFirstIdlePeriod)
{
    LoggingHandler before("before", 0);
    EXPECT_EQ(runningTimer(), 0u);
    processor->BeginIdle();
    runAll();
    LoggingHandler after("after", 0);
    EXPECT_EQ(runningTimer(), 333u);
}

TEST_F(IdleProcessorTest, AsleepHandlerRunsAgainOnWakeUpOrMakeReady)
{
    LoggingHandler h("h", 0), other("other", 0);
    processor->BeginIdle();
    runAll();
    g_runs.clear();
    h.WakeUp();
    EXPECT_EQ(posts, 1);
    EXPECT_EQ(handlerAdds, 1);
    // The wake-up message runs the woken handler and lets the processor go from the handlers.
    EXPECT_EQ(processor->HandleAppMessage(MSG{nullptr, kIdleWakeUpMessage, 0, 0, 0, {0, 0}}), 1);
    EXPECT_EQ(g_runs, (std::vector<std::string>{"h"}));
    EXPECT_EQ(handlerRemoves, 1);
    EXPECT_EQ(processor->HandleAppMessage(MSG{nullptr, WM_TIMER, 0, 0, 0, {0, 0}}), 0);
    processor->MakeReady(&other);
    EXPECT_TRUE(processor->RunNextDueHandler());
    EXPECT_EQ(g_runs.back(), "other");
}

TEST_F(IdleProcessorTest, WakingARunningHandlerPostsNothing)
{
    LoggingHandler h("h", 0);
    h.onIdle = [&] {
        h.WakeUp();
        return 0;
    };
    processor->BeginIdle();
    EXPECT_TRUE(processor->RunNextDueHandler());
    EXPECT_EQ(posts, 0);
    EXPECT_FALSE(processor->RunNextDueHandler());
}

TEST_F(IdleProcessorTest, BlockerSwallowsPassesAndOneMore)
{
    LoggingHandler h("h", 0);
    processor->BeginIdle();
    {
        StIdleBlocker saving;
        EXPECT_TRUE(processor->RunNextDueHandler());
        EXPECT_TRUE(processor->RunNextDueHandler());
    }
    EXPECT_TRUE(processor->RunNextDueHandler());
    EXPECT_TRUE(g_runs.empty());
    EXPECT_TRUE(processor->RunNextDueHandler());
    EXPECT_EQ(g_runs, (std::vector<std::string>{"h"}));
}

TEST_F(IdleProcessorTest, HandlerMayDestroyItselfWhileRunning)
{
    auto* h = new LoggingHandler("self", 0);
    LoggingHandler next("next", 0);
    h->onIdle = [h] {
        delete h;
        return 1;
    };
    processor->BeginIdle();
    EXPECT_TRUE(processor->RunNextDueHandler());
    EXPECT_FALSE(IsIdleHandlerRegistered(h));
    EXPECT_TRUE(processor->RunNextDueHandler());
    EXPECT_EQ(g_runs, (std::vector<std::string>{"self", "next"}));
}

TEST_F(IdleProcessorTest, TypingDelayHoldsHandlersUntilItsTimerFires)
{
    LoggingHandler h("h", 0);
    processor->SetIdleDelay(333);
    processor->BeginIdle();
    EXPECT_EQ(runningTimer(), 333u);
    EXPECT_FALSE(processor->RunNextDueHandler());
    processor->TimerFired(lastTimerId);
    processor->BeginIdle();
    EXPECT_TRUE(processor->RunNextDueHandler());
    EXPECT_EQ(g_runs, (std::vector<std::string>{"h"}));
}

TEST_F(IdleProcessorTest, RepeatedMovesAndModifierRepeatsDoNotStartIdlePeriods)
{
    struct Case
    {
        const char* name;
        UINT message;
        WPARAM wParam;
        bool idle;
    };
    const Case cases[] = {
        {"first mouse move", WM_MOUSEMOVE, 0, true},   {"repeated mouse move", WM_MOUSEMOVE, 0, false},
        {"key press", WM_KEYDOWN, 'A', true},          {"mouse move after a key", WM_MOUSEMOVE, 0, true},
        {"shift", WM_KEYDOWN, VK_SHIFT, true},         {"shift repeating", WM_KEYDOWN, VK_SHIFT, false},
        {"letter repeating", WM_KEYDOWN, 'A', true},   {"another timer", WM_TIMER, 99, false},
        {"system key", WM_SYSKEYDOWN, VK_MENU, false},
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.name);
        EXPECT_EQ(processor->IsIdleMessage(MSG{nullptr, c.message, c.wParam, 0, 0, {0, 0}}), c.idle);
    }
}
} // namespace
