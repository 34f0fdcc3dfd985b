#include "runmodel/RunPtrStack.h"

#include "runmodel/BlockPool.h"
#include "runmodel/Run.h"

#include <cstring>

int RunPtrStack::Push(Run* run)
{
    if (top == endOfCapacity)
    {
        std::int64_t capacity = Capacity();
        std::int64_t grown = capacity < 16 ? 16 : capacity * 4;
        auto** block = static_cast<Run**>(
            GetTagItemPool().AllocSized(static_cast<std::size_t>(grown + 1) * sizeof(Run*)));
        if (!block)
            return 0;
        std::uint64_t guard = kRunPtrGuard;
        std::memcpy(&block[grown], &guard, sizeof(guard));
        std::int64_t count = Count();
        if (count)
            std::memcpy(block, begin, static_cast<std::size_t>(count) * sizeof(Run*));
        if (begin)
            GetTagItemPool().FreeSized(begin);
        begin = block;
        top = block + count;
        endOfCapacity = block + grown;
    }
    *top++ = run;
    return 1;
}

Run* RunPtrStack::Pop()
{
    if (!top || top == begin)
        return nullptr;
    return *--top;
}

Run* RunPtrStack::IterateForward(Run**& cursor) const
{
    if (!cursor || cursor >= top)
        return nullptr;
    return *cursor++;
}

Run* RunPtrStack::IterateBackward(Run**& cursor) const
{
    if (!cursor || cursor <= begin)
        return nullptr;
    return *--cursor;
}

Run** RunPtrStack::FindLast(int kind, std::uint16_t tagId, Run** cursor) const
{
    Run** p = cursor ? cursor : top;
    while (p && p > begin)
    {
        --p;
        if (*p && (*p)->m_kind == kind && (*p)->m_tagId == tagId)
            return p;
    }
    return nullptr;
}

Run* RunPtrStack::RemoveAt(Run** slot)
{
    if (!slot || slot < begin || slot >= top)
        return nullptr;
    Run* run = *slot;
    std::memmove(slot, slot + 1, static_cast<std::size_t>(top - slot - 1) * sizeof(Run*));
    --top;
    return run;
}

void RunPtrStack::Reverse()
{
    if (!begin)
        return;
    Run** end = top;
    if (!end)
    {
        end = begin;
        while (reinterpret_cast<std::intptr_t>(*end) != -1)
            ++end;
    }
    for (Run **a = begin, **b = end - 1; a < b; ++a, --b)
    {
        Run* t = *a;
        *a = *b;
        *b = t;
    }
}

void RunPtrStack::Free()
{
    if (begin)
        GetTagItemPool().FreeSized(begin);
    begin = endOfCapacity = top = nullptr;
}

void ReverseRunPtrArray(Run** array)
{
    if (!array)
        return;
    Run** end = array;
    while (reinterpret_cast<std::intptr_t>(*end) != -1)
        ++end;
    for (Run **a = array, **b = end - 1; a < b; ++a, --b)
    {
        Run* t = *a;
        *a = *b;
        *b = t;
    }
}

void FreePairList(RunPtrStack& array)
{
    array.Free();
}
