#pragma once
// Flat, marker-terminated lists of 64-bit words from the "_Utility_TagItem" pool.
// Pair lists: (key, value) pairs; key -1 ends, -2 is a free pair, -3 continues in
// another array (value = address), -4 hides the next n pairs (value = n).
// Id lists: ids ended by -1, -2 for free slots.

#include <cstdint>

struct PairEntry
{
    std::int64_t key;
    std::int64_t value;
};

constexpr std::int64_t kPairEnd = -1;
constexpr std::int64_t kPairFree = -2;
constexpr std::int64_t kPairContinue = -3;
constexpr std::int64_t kPairHidden = -4;

std::int64_t* AllocIdArray(std::int64_t count);
PairEntry* AllocPairArray(std::int64_t count);
// A list of count ids; the caller writes them and the -1 terminator.
std::int64_t* AllocIdList(std::int64_t count);

namespace PairList
{
void Free(void* list);
// Inline: every translated-value lookup and update starts here.
inline PairEntry* Find(std::int64_t key, PairEntry* p)
{
    while (p)
    {
        const std::int64_t k = p->key;
        if (k == key)
            return p;
        // Keys and free pairs are stepped over; only the other markers need a look.
        if (k >= 0 || k == kPairFree)
            ++p;
        else if (k == kPairEnd)
            return nullptr;
        else if (k == kPairHidden)
            p += p->value + 1;
        else if (k == kPairContinue)
            p = reinterpret_cast<PairEntry*>(p->value);
        else
            ++p;
    }
    return nullptr;
}
// Iterator: cursor starts at the list; null at the end (and the cursor becomes null).
PairEntry* Next(PairEntry*& cursor);
std::int64_t Count(PairEntry* list);
PairEntry* CloneWithSpare(PairEntry* list, std::int64_t spare);
PairEntry* GetFreePair(PairEntry*& holder, std::int64_t spare);
} // namespace PairList

namespace IdList
{
std::int64_t* Find(std::int64_t id, std::int64_t* list);
void Fill(std::int64_t* list, std::int64_t value);
bool Append(std::int64_t*& holder, std::int64_t count, std::int64_t value);
std::int64_t* GetFreeSlot(std::int64_t*& holder, std::int64_t count);
} // namespace IdList

// False for a null list.
bool IdListContains(std::int64_t id, const std::int64_t* list);
inline std::int64_t* IdListFind(std::int64_t id, std::int64_t* list)
{
    return list ? IdList::Find(id, list) : nullptr;
}

// Growable id list used as a stack (the parser's tag stacks).
struct IdVector
{
    std::int64_t* begin = nullptr;
    std::int64_t* end = nullptr; // the -1 terminator: the capacity
    std::int64_t* top = nullptr; // next free slot
    std::uint32_t growth = 8;

    static bool Push(IdVector& v, std::int64_t id);
    static bool Grow(IdVector& v);
    static std::int64_t* FindBelow(const IdVector& v, std::int64_t id, std::int64_t* start);
    static std::int64_t* FindLast(const IdVector& v, std::int64_t id, std::int64_t* before)
    {
        return FindBelow(v, id, before);
    }
    static void Free(IdVector& v);
};
