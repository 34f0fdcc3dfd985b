#pragma once
// Walks over a run range calling one callback per run kind. Walk codes: 0 stop,
// 1 continue, 2 skip this list run's children (its leave visit still comes), 3 visit
// the same run again after recomputing the callbacks.

#include "runmodel/RunPosition.h"
#include "runmodel/RunPtrStack.h"

#include <cstdint>

class RunScanner;
using RunScanCallback = int (*)(RunScanner* scanner, Run* run, int kind, int phase, void* userData);

enum RunWalkCode
{
    kWalkStop = 0,
    kWalkContinue = 1,
    kWalkSkipChildren = 2,
    kWalkRestart = 3,
};

class RunScanner
{
public:
    RunScanner() = default;
    virtual ~RunScanner() = default;
    // The backward walk: from the range's end towards its start.
    static int ScanRange(RunScanner* scanner, const RunRange& range, void* userData);
    void* m_userData = nullptr;
    RunScanCallback m_callbacks[8] = {};
};

// 0 end reached, 1 invalid range or walk left the tree, 2 stopped by a callback (or no callbacks).
int WalkRunRange(RunScanner* scanner, const RunRange& range, void* userData);
int WalkRunRangeBackward(RunScanner* scanner, const RunRange& range, void* userData);
// Whole subtree of a run, from just before it to just after it.
inline RunRange WholeRunRange(Run* run)
{
    return RunRange(run, 0, run, -1, 2);
}
// Content of a list run, from just inside its start to just inside its end.
inline RunRange ContentRange(Run* run)
{
    return RunRange(run, kOffsetInsideStart, run, kOffsetInsideEnd, 2);
}

// Dispatches every kind to a virtual operation; each continues by default.
class SmallTOCRunScanner : public RunScanner
{
public:
    SmallTOCRunScanner();
    virtual int ScanRecycled(RunScanner*, Run*, int, int, void*) { return 1; }
    virtual int ScanText(RunScanner*, Run*, int, int, void*) { return 1; }
    virtual int ScanDirective(RunScanner*, Run*, int, int, void*) { return 1; }
    virtual int ScanEmptyTag(RunScanner*, Run*, int, int, void*) { return 1; }
    virtual int ScanInvalidMarkup(RunScanner*, Run*, int, int, void*) { return 1; }
    virtual int ScanList(RunScanner*, Run*, int, int, void*) { return 1; }
    virtual int ScanTag(RunScanner*, Run*, int, int, void*) { return 1; }
    virtual int ScanObject(RunScanner*, Run*, int, int, void*) { return 1; }

    // Walks with the scanner itself as the walk's user data.
    int Walk(const RunRange& range) { return WalkRunRange(this, range, this); }
    int WalkBackward(const RunRange& range) { return WalkRunRangeBackward(this, range, this); }

    void* m_ownUserData = nullptr;

private:
    static int Dispatch(RunScanner* scanner, Run* run, int kind, int phase, void* userData);
};

// Every kind goes to one operation.
class OneMethodRunScanner : public SmallTOCRunScanner
{
public:
    virtual int ScanRun(RunScanner* s, Run* run, int kind, int phase, void* ud) = 0;
    int ScanRecycled(RunScanner* s, Run* r, int k, int p, void* u) override { return ScanRun(s, r, k, p, u); }
    int ScanText(RunScanner* s, Run* r, int k, int p, void* u) override { return ScanRun(s, r, k, p, u); }
    int ScanDirective(RunScanner* s, Run* r, int k, int p, void* u) override
    {
        return ScanRun(s, r, k, p, u);
    }
    int ScanEmptyTag(RunScanner* s, Run* r, int k, int p, void* u) override { return ScanRun(s, r, k, p, u); }
    int ScanInvalidMarkup(RunScanner* s, Run* r, int k, int p, void* u) override
    {
        return ScanRun(s, r, k, p, u);
    }
    int ScanList(RunScanner* s, Run* r, int k, int p, void* u) override { return ScanRun(s, r, k, p, u); }
    int ScanTag(RunScanner* s, Run* r, int k, int p, void* u) override { return ScanRun(s, r, k, p, u); }
    int ScanObject(RunScanner* s, Run* r, int k, int p, void* u) override { return ScanRun(s, r, k, p, u); }
};

class RunFinder : public OneMethodRunScanner
{
public:
    explicit RunFinder(std::uint16_t tagId) : m_tagId(tagId) {}
    int ScanRun(RunScanner*, Run* run, int, int, void*) override;
    std::uint16_t m_tagId;
    Run* m_result = nullptr;
};
Run* FindRunWithTag(const RunRange& range, std::uint16_t tagId);

class HasTranslatedAttributesScanner : public OneMethodRunScanner
{
public:
    int ScanRun(RunScanner*, Run* run, int, int, void*) override;
    bool m_found = false;
};
bool HasTranslatedAttributes(const RunRange& range);

class CollectTagScanner : public RunScanner
{
public:
    CollectTagScanner();
    ~CollectTagScanner() override;
    virtual bool AcceptTag(Run*) { return true; }
    virtual bool AcceptDirective(Run*, int, int) { return false; }
    virtual bool AcceptInvalidMarkup(Run*, int, int) { return false; }
    virtual bool IncludeHead(Run*, int, int) { return true; }
    virtual bool IncludeHead(const RunRange&) { return true; }
    void CollectInRange(const RunRange& range);

    RunPtrStack m_result;
    std::int64_t m_count = 0;
};

class CollectDynAttrScanner : public RunScanner
{
public:
    explicit CollectDynAttrScanner(const char16_t* attrName);
    void CollectInRange(const RunRange& range);
    RunPtrStack m_result;
    std::int64_t m_count = 0;
    std::int64_t m_attrId;
};

class CollectObjectScanner : public RunScanner
{
public:
    CollectObjectScanner();
    ~CollectObjectScanner() override;
    virtual bool AcceptObject(Run*, int, int) { return true; }
    void CollectInRange(const RunRange& range);
    RunPtrStack m_result;
    Run* m_templateRoot = nullptr;
};

Run* FindUnmatchedStrayTag(Run* run, const RunRange* range, const std::int64_t* ids, bool tagLibraryOnly);
Run* FindUnmatchedStrayTagInSet(Run* run, const std::int64_t* ids);
