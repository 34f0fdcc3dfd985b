#pragma once
// Growable array of run pointers from the tag-item pool, used as stack, path and
// result list. The entry after the last usable one holds a guard value.

#include <cstdint>

class Run;

struct RunPtrStack
{
    Run** begin = nullptr;
    Run** endOfCapacity = nullptr;
    Run** top = nullptr;

    RunPtrStack() = default;
    ~RunPtrStack() { Free(); }
    RunPtrStack(const RunPtrStack&) = delete;
    RunPtrStack& operator=(const RunPtrStack&) = delete;

    void Init() { begin = endOfCapacity = top = nullptr; }
    int Push(Run* run);
    Run* Pop();
    Run* Top() const { return top && top > begin ? top[-1] : nullptr; }
    void Clear() { top = begin; }
    bool IsEmpty() const { return top == begin; }
    std::int64_t Count() const { return top - begin; }
    std::int64_t Capacity() const { return endOfCapacity - begin; }
    Run* At(std::int64_t i) const { return begin[i]; }
    Run* IterateForward(Run**& cursor) const;
    Run* IterateBackward(Run**& cursor) const;
    Run** FindLast(int kind, std::uint16_t tagId, Run** cursor) const;
    Run* RemoveAt(Run** slot);
    void Reverse();
    void Free();
};

// Reverses a -1-terminated array of run pointers in place.
void ReverseRunPtrArray(Run** array);
void FreePairList(RunPtrStack& array);

constexpr std::uint64_t kRunPtrGuard = 0xCDCDCDCDCDCDCDCDull;
