#pragma once
// Every run is made, copied and freed through a run factory: one warehouse of recycled
// runs per class and a block pool to carve new ones from. Freed runs stay in their
// warehouse (their memory valid for ValidRunPtr) until Purge gives unpinned ones back.

#include "runmodel/BlockPool.h"
#include "runmodel/Run.h"
#include "win/WinTypes.h"

#include <cstdint>

struct RunPosition;
struct RunRange;

class IKernoRunFactory
{
public:
    virtual ~IKernoRunFactory() = default;
    virtual RunText* CreateText(const char16_t* text) = 0;
    // A text run holding count units at exactly that capacity, as the parser makes them.
    virtual RunText* CreateTextOfLength(const char16_t* chars, std::int64_t count)
    {
        RunText* run = CreateText(nullptr);
        if (run)
            run->TakeFirstText(chars, count);
        return run;
    }
    virtual RunDirective* CreateDirective() = 0;
    virtual RunEmptyTag* CreateEmptyTag(std::uint16_t tagId, const AttrList* attrs,
                                        const TranslatedValueList* props, bool trailer) = 0;
    virtual RunInvalidMarkup* CreateInvalidMarkup() = 0;
    virtual RunList* CreateList(RunKind kind, std::uint16_t tagId, const AttrList* attrs,
                                const TranslatedValueList* props) = 0;
    virtual RunTag* CreateTag(std::uint16_t tagId, const AttrList* attrs,
                              const TranslatedValueList* props) = 0;
    virtual RunObject* CreateObject(std::uint16_t tagId, const AttrList* attrs,
                                    const TranslatedValueList* props) = 0;
    virtual HRESULT CloneRun(Run* source, Run** out, bool withContent, bool liveIds) = 0;
    virtual HRESULT CloneChildren(Run* source, RunList* target, bool liveIds) = 0;
    virtual HRESULT FreeRun(Run* run) = 0;
    virtual HRESULT FreeChildren(Run* list) = 0;
    virtual HRESULT Purge() = 0;
    virtual RunText* SplitText(RunText* run, std::int64_t offset) = 0;
    virtual Run* SplitElement(Run* element, Run* lastStaying, Run* firstMoving, bool force) = 0;
    virtual Run* SplitAtPosition(RunPosition& pos, bool force, RunRange* outRange) = 0;
    virtual HRESULT InsertRunAtPosition(RunPosition& pos, Run* run) = 0;
    HRESULT InsertRun(RunPosition& pos, Run* run) { return InsertRunAtPosition(pos, run); }
};

// One class's recycled runs.
struct RunWarehouse
{
    NodeList recycled;
    std::size_t runSize = 0;
};

class RunFactory : public IKernoRunFactory
{
public:
    RunFactory(const char16_t* name, std::size_t blockSize);
    ~RunFactory() override;

    RunText* CreateText(const char16_t* text) override;
    RunText* CreateTextOfLength(const char16_t* chars, std::int64_t count) override;
    RunDirective* CreateDirective() override;
    RunEmptyTag* CreateEmptyTag(std::uint16_t tagId, const AttrList* attrs, const TranslatedValueList* props,
                                bool trailer) override;
    RunInvalidMarkup* CreateInvalidMarkup() override;
    RunList* CreateList(RunKind kind, std::uint16_t tagId, const AttrList* attrs,
                        const TranslatedValueList* props) override;
    RunTag* CreateTag(std::uint16_t tagId, const AttrList* attrs, const TranslatedValueList* props) override;
    RunObject* CreateObject(std::uint16_t tagId, const AttrList* attrs,
                            const TranslatedValueList* props) override;
    HRESULT CloneRun(Run* source, Run** out, bool withContent, bool liveIds) override;
    HRESULT CloneChildren(Run* source, RunList* target, bool liveIds) override;
    HRESULT FreeRun(Run* run) override;
    HRESULT FreeChildren(Run* list) override;
    HRESULT Purge() override;
    RunText* SplitText(RunText* run, std::int64_t offset) override;
    Run* SplitElement(Run* element, Run* lastStaying, Run* firstMoving, bool force) override;
    Run* SplitAtPosition(RunPosition& pos, bool force, RunRange* outRange) override;
    HRESULT InsertRunAtPosition(RunPosition& pos, Run* run) override;
    HRESULT ReleaseToggleGroup(Run* run);

    BlockPool& GetPool() { return m_pool; }
    std::size_t CountRecycled(RunKind kind) const;

private:
    enum Slot
    {
        kSlotText,
        kSlotDirective,
        kSlotEmptyTag,
        kSlotInvalidMarkup,
        kSlotList,
        kSlotTag,
        kSlotObject,
        kSlotCount
    };
    static int SlotOfKind(int kind);
    void* Take(Slot slot, std::uint32_t& generation, std::uint8_t& pinCount);
    void Recycle(Run* run);
    template <class C> void RecycleAs(C* run, Slot slot);
    Run* CloneOne(Run* source, bool withContent);
    // The makers' rare cases, out of line: a text that needs a buffer of its own, a tag made
    // with lists to copy or a trailer to set.
    [[gnu::noinline]] RunText* CreateTextWithBuffer(const char16_t* chars, std::int64_t count);
    [[gnu::noinline]] RunEmptyTag* CreateEmptyTagWithLists(std::uint16_t tagId, const AttrList* attrs,
                                                           const TranslatedValueList* props, bool trailer);
    [[gnu::noinline]] RunTag* CreateTagWithLists(std::uint16_t tagId, const AttrList* attrs,
                                                 const TranslatedValueList* props);
    HRESULT FreeOne(Run* run, bool markNeighbours);

    BlockPool m_pool;
    RunWarehouse m_warehouses[kSlotCount];
};

IKernoRunFactory* RunFactoryCreateInstance(const char16_t* name, std::size_t blockSize);

// Preferences the factory reads; set by the preference store when it loads.
void SetAllowBlocksWithNoVerticalSpace(bool on);
// Inline-style margins of a split block; the edit commands supply the real writer.
using SplitBlockStyleAdjuster = void (*)(Run* clone, bool allowNoVerticalSpace);
void SetSplitBlockStyleAdjuster(SplitBlockStyleAdjuster fn);
