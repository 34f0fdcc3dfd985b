#include "runmodel/PairList.h"

#include "runmodel/BlockPool.h"

std::int64_t* AllocIdArray(std::int64_t count)
{
    if (count <= 0)
        return nullptr;
    return static_cast<std::int64_t*>(GetTagItemPool().AllocSized(8 * static_cast<std::size_t>(count)));
}

PairEntry* AllocPairArray(std::int64_t count)
{
    if (count <= 0)
        return nullptr;
    return static_cast<PairEntry*>(GetTagItemPool().AllocSized(16 * static_cast<std::size_t>(count)));
}

std::int64_t* AllocIdList(std::int64_t count)
{
    return AllocIdArray(count);
}

namespace PairList
{
void Free(void* list)
{
    if (list)
        GetTagItemPool().FreeSized(list);
}

PairEntry* Next(PairEntry*& cursor)
{
    PairEntry* p = cursor;
    while (p)
    {
        if (p->key == kPairEnd)
            break;
        if (p->key == kPairHidden)
            p += p->value + 1;
        else if (p->key == kPairContinue)
            p = reinterpret_cast<PairEntry*>(p->value);
        else if (p->key == kPairFree)
            ++p;
        else
        {
            cursor = p + 1;
            return p;
        }
    }
    cursor = nullptr;
    return nullptr;
}

std::int64_t Count(PairEntry* list)
{
    std::int64_t n = 0;
    PairEntry* cursor = list;
    while (Next(cursor))
        ++n;
    return n;
}

PairEntry* CloneWithSpare(PairEntry* list, std::int64_t spare)
{
    std::int64_t live = Count(list);
    if (live + spare == 0)
        return nullptr;
    PairEntry* copy = AllocPairArray(live + spare + 1);
    if (!copy)
        return nullptr;
    PairEntry* out = copy;
    PairEntry* cursor = list;
    while (PairEntry* p = Next(cursor))
        *out++ = *p;
    for (std::int64_t i = 0; i < spare; ++i)
        *out++ = {kPairFree, 0};
    out->key = kPairEnd;
    out->value = 0;
    return copy;
}

PairEntry* GetFreePair(PairEntry*& holder, std::int64_t spare)
{
    if (PairEntry* p = Find(kPairFree, holder))
        return p;
    PairEntry* copy = CloneWithSpare(holder, spare);
    if (!copy)
        return nullptr;
    Free(holder);
    holder = copy;
    return Find(kPairFree, holder);
}
} // namespace PairList

namespace IdList
{
std::int64_t* Find(std::int64_t id, std::int64_t* list)
{
    for (std::int64_t* p = list; *p != -1; ++p)
        if (*p == id)
            return p;
    return nullptr;
}

void Fill(std::int64_t* list, std::int64_t value)
{
    if (!list)
        return;
    for (std::int64_t* p = list; *p != -1; ++p)
        *p = value;
}

bool Append(std::int64_t*& holder, std::int64_t count, std::int64_t value)
{
    std::int64_t n = 0;
    if (holder)
        while (holder[n] != -1)
            ++n;
    std::int64_t* copy = AllocIdArray(n + count + 1);
    if (!copy)
        return false;
    for (std::int64_t i = 0; i < n; ++i)
        copy[i] = holder[i];
    for (std::int64_t i = 0; i < count; ++i)
        copy[n + i] = value;
    copy[n + count] = -1;
    PairList::Free(holder);
    holder = copy;
    return true;
}

std::int64_t* GetFreeSlot(std::int64_t*& holder, std::int64_t count)
{
    if (holder)
        if (std::int64_t* p = Find(-2, holder))
            return p;
    if (!Append(holder, count, -2))
        return nullptr;
    return Find(-2, holder);
}
} // namespace IdList

bool IdListContains(std::int64_t id, const std::int64_t* list)
{
    if (!list)
        return false;
    for (const std::int64_t* p = list; *p != -1; ++p)
        if (*p == id)
            return true;
    return false;
}

bool IdVector::Grow(IdVector& v)
{
    std::int64_t index = v.begin ? v.top - v.begin : 0;
    std::int64_t* list = v.begin;
    bool ok = IdList::Append(list, v.growth, -2);
    if (v.growth < 1024)
        v.growth *= 2;
    if (!ok)
        return false;
    v.begin = list;
    v.top = list + index;
    v.end = list;
    while (*v.end != -1)
        ++v.end;
    return true;
}

bool IdVector::Push(IdVector& v, std::int64_t id)
{
    if (v.top == v.end && !Grow(v))
        return false;
    *v.top++ = id;
    return true;
}

std::int64_t* IdVector::FindBelow(const IdVector& v, std::int64_t id, std::int64_t* start)
{
    if (!v.begin)
        return nullptr;
    std::int64_t* p = start ? start : v.top;
    while (p > v.begin)
    {
        --p;
        if (*p == id)
            return p;
    }
    return nullptr;
}

void IdVector::Free(IdVector& v)
{
    PairList::Free(v.begin);
    v.begin = v.end = v.top = nullptr;
}
