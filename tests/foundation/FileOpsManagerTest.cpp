#include "foundation/FileOpsManager.h"

#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

namespace
{
struct Recorder : FileOpsListener
{
    std::vector<std::string>* log = nullptr;
    std::string name;
    bool stopOnCreated = false;
    bool vetoCreation = false;
    std::unique_ptr<Recorder>* leaveWhenCalled = nullptr;

    bool OnWillCreate(CreateFileOpsEvent* e) override
    {
        log->push_back(name + " will create " + e->m_paths.GetHead().ToUtf8() + " " + e->m_text1.ToUtf8());
        if (vetoCreation)
            FileOpsManager::CancelOperation();
        return false;
    }
    bool OnCreated(CreateFileOpsEvent*) override
    {
        log->push_back(name + " created");
        const bool stop = stopOnCreated;
        if (leaveWhenCalled)
            leaveWhenCalled->reset(); // destroys this listener
        return stop;
    }
    bool OnSavedAs(FileSaveAsOpsEvent* e) override
    {
        log->push_back(name + " saved as " + e->m_newPath.ToUtf8());
        return false;
    }
};

TEST(FileOpsManagerTest, NoListeners)
{
    FileOpsManager().FireSaved(CString(), CString(u"/a.html"), 0, nullptr);
    EXPECT_FALSE(FileOpsManager::WasCancelled());
}

TEST(FileOpsManagerTest, DeliveryStopAndVeto)
{
    std::vector<std::string> log;
    // The latest listener hears first.
    Recorder second, first;
    first.log = second.log = &log;
    first.name = "first";
    second.name = "second";
    FileOpsManager manager;

    second.vetoCreation = true;
    manager.FireWillCreate(CString(u"/n.html"), CString(u"b"), CString(u"c"), 0, 0, nullptr);
    EXPECT_TRUE(FileOpsManager::WasCancelled()) << "a veto holds even when the listener answers false";
    EXPECT_EQ(log, (std::vector<std::string>{"first will create /n.html c", "second will create /n.html c"}));

    log.clear();
    first.stopOnCreated = true;
    manager.FireCreated(CString(u"/n.html"), CString(), CString(), 0, 0, nullptr);
    EXPECT_FALSE(FileOpsManager::WasCancelled()) << "every broadcast starts uncancelled";
    EXPECT_EQ(log, std::vector<std::string>{"first created"});

    log.clear();
    manager.FireSavedAs(CString(u"/new.html"), CString(u"/old.html"), 0, nullptr);
    EXPECT_EQ(log, (std::vector<std::string>{"first saved as /new.html", "second saved as /new.html"}));
}

TEST(FileOpsManagerTest, ListenerLeavingDuringDelivery)
{
    std::vector<std::string> log;
    Recorder last;
    auto leaving = std::make_unique<Recorder>();
    leaving->log = last.log = &log;
    leaving->name = "leaving";
    last.name = "last";
    leaving->leaveWhenCalled = &leaving;
    FileOpsManager().FireCreated(CString(u"/x"), CString(), CString(), 0, 0, nullptr);
    EXPECT_EQ(log, (std::vector<std::string>{"leaving created", "last created"}));
    EXPECT_EQ(leaving, nullptr);
}

TEST(FileOpsManagerTest, WrongEventClassIsNotDelivered)
{
    std::vector<std::string> log;
    Recorder r;
    r.log = &log;
    FileOpsEvent plain;
    EXPECT_FALSE(r.OnFileOpsEvent(&plain, kFileOpsSavedAs));
    EXPECT_FALSE(r.OnFileOpsEvent(&plain, static_cast<FileOpsEventID>(12)));
    EXPECT_TRUE(log.empty());
}
} // namespace
