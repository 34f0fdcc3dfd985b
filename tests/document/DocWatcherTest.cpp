#include "document/DocWatcher.h"

#include "DocumentTestSupport.h"

#include <map>
#include <string>
#include <vector>

namespace
{
// Views are opaque to the watcher; distinct addresses stand in for them.
CView* FakeView(int n)
{
    static char views[4];
    return reinterpret_cast<CView*>(&views[n]);
}

struct Calls
{
    std::vector<std::pair<CView*, int>> events;
    int closeAnswer = 0;
};

int Record(void* userData, CView* view, int event, RunRange)
{
    auto* calls = static_cast<Calls*>(userData);
    calls->events.emplace_back(view, event);
    return event == DocWatcher::kViewClosed ? calls->closeAnswer : 0;
}

class DocWatcherTest : public ::testing::Test
{
protected:
    void SetUp() override
    {
        ViewClosedCallbacks::SetDocumentOfView([this](CView* view) -> IKernoDoc* {
            auto it = documents.find(view);
            return it == documents.end() ? nullptr : it->second;
        });
        doc.ReplaceSourceText(u"<p>a</p>", 8, 0, TRUE);
        documents[FakeView(0)] = &doc;
    }
    void TearDown() override { ViewClosedCallbacks::SetDocumentOfView(nullptr); }

    KernoDoc doc;
    std::map<CView*, IKernoDoc*> documents;
    Calls calls;
};

TEST_F(DocWatcherTest, EditsOfTheWatchedDocumentReachTheCallbackUntilDeleted)
{
    const int before = doc.GetListeners().Count();
    auto* watcher = new DocWatcher(FakeView(0), &Record, &calls);
    EXPECT_EQ(watcher->GetDocument(), &doc);
    EXPECT_EQ(doc.GetListeners().Count(), before + 1);

    doc.ReplaceSourceText(u"<p>b</p>", 8, 0, FALSE);
    ASSERT_FALSE(calls.events.empty());
    for (const auto& [view, event] : calls.events)
    {
        EXPECT_EQ(view, FakeView(0));
        EXPECT_EQ(event, DocWatcher::kDocumentEdited);
    }

    delete watcher;
    EXPECT_EQ(doc.GetListeners().Count(), before);
    calls.events.clear();
    doc.ReplaceSourceText(u"<p>c</p>", 8, 0, FALSE);
    ViewClosedCallbacks::NotifyViewClosed(FakeView(0));
    EXPECT_TRUE(calls.events.empty());
}

TEST_F(DocWatcherTest, WithoutAViewNothingIsRegisteredOrCalled)
{
    const int before = doc.GetListeners().Count();
    DocWatcher watcher(nullptr, &Record, &calls);
    EXPECT_EQ(watcher.GetDocument(), nullptr);
    EXPECT_EQ(doc.GetListeners().Count(), before);
    doc.ReplaceSourceText(u"<p>b</p>", 8, 0, FALSE);
    ViewClosedCallbacks::NotifyViewClosed(nullptr);
    EXPECT_TRUE(calls.events.empty());
}

TEST_F(DocWatcherTest, ViewWithoutAPageDocumentStillReportsItsClosing)
{
    DocWatcher watcher(FakeView(1), &Record, &calls);
    EXPECT_EQ(watcher.GetDocument(), nullptr);
    ViewClosedCallbacks::NotifyViewClosed(FakeView(1));
    ASSERT_EQ(calls.events.size(), 1u);
    EXPECT_EQ(calls.events[0].second, DocWatcher::kViewClosed);
}

TEST_F(DocWatcherTest, CloseAnswerDecidesWhetherTheWatcherDeletesItself)
{
    struct Case
    {
        const char* name;
        int answer;
        bool deleted;
    };
    const Case cases[] = {{"zero keeps it", 0, false}, {"non-zero deletes it", 1, true}};
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.name);
        calls = Calls{};
        calls.closeAnswer = c.answer;
        const int before = doc.GetListeners().Count();
        auto* watcher = new DocWatcher(FakeView(0), &Record, &calls);

        // Another view's closing is not the watcher's business.
        ViewClosedCallbacks::NotifyViewClosed(FakeView(2));
        EXPECT_TRUE(calls.events.empty());

        ViewClosedCallbacks::NotifyViewClosed(FakeView(0));
        ASSERT_EQ(calls.events.size(), 1u);
        EXPECT_EQ(calls.events[0].first, FakeView(0));
        EXPECT_EQ(calls.events[0].second, DocWatcher::kViewClosed);
        EXPECT_EQ(doc.GetListeners().Count(), c.deleted ? before : before + 1);
        if (!c.deleted)
            delete watcher; // the owner's late delete unregisters cleanly
        EXPECT_EQ(doc.GetListeners().Count(), before);
        calls.events.clear();
        ViewClosedCallbacks::NotifyViewClosed(FakeView(0));
        EXPECT_TRUE(calls.events.empty());
    }
}
} // namespace
