#include "runmodel/AttrList.h"

#include "runmodel/BlockPool.h"
#include "runmodel/RunModelIds.h"
#include "runmodel/TagIds.h"

#include <cstring>
#include <deque>
#include <vector>

namespace
{
constexpr int kIndexBits = 22;
constexpr std::int64_t kIndexMask = (std::int64_t(1) << kIndexBits) - 1;

std::int64_t TableNumberOf(std::int64_t id)
{
    std::int64_t n = id >> kIndexBits;
    return (n >= 0 && n <= 1022) ? n : 0;
}

std::int64_t IndexOf(std::int64_t id)
{
    return id & kIndexMask;
}

ServerMarkupMatcher g_serverMarkupMatcher = nullptr;

AttrTriple* AllocTriples(std::int64_t count)
{
    return static_cast<AttrTriple*>(
        GetRunAttrPool().AllocSized(sizeof(AttrTriple) * static_cast<std::size_t>(count)));
}

void FreeTriples(AttrTriple* block)
{
    if (block)
        GetRunAttrPool().FreeSized(block);
}

AtomTable* TableForNumber(std::int64_t n)
{
    if (n == 1)
        return &AttrValueAtomTable();
    if (n == 2)
        return &AttrSourceAtomTable();
    return nullptr; // nothing registers further tables
}

void ReleasePropertyAtom(std::int64_t atom)
{
    if (atom != kNoAtom)
        RunPropertyAtomTable().ReleaseIndex(IndexOf(atom));
}

[[gnu::always_inline]] inline std::int64_t AddRefPropertyAtom(std::int64_t atom)
{
    if (atom == kNoAtom)
        return kNoAtom;
    // AddRefIndex, inline: the parser adds a reference for every property it sets.
    ValueString* e = RunPropertyAtomTable().EntryAt(IndexOf(atom));
    if (!e)
        return kNoAtom;
    ++e->count;
    return atom;
}

bool EqualsNoCase(std::u16string_view a, std::u16string_view b)
{
    if (a.size() != b.size())
        return false;
    for (std::size_t i = 0; i < a.size(); ++i)
        if (FoldNameChar(a[i]) != FoldNameChar(b[i]))
            return false;
    return true;
}
} // namespace

bool NameStartsWithNoCase(const char16_t* name, std::u16string_view prefix)
{
    if (!name)
        return false;
    for (std::size_t i = 0; i < prefix.size(); ++i)
    {
        if (name[i] == 0 || FoldNameChar(name[i]) != FoldNameChar(prefix[i]))
            return false;
    }
    return true;
}

// ---- AtomTable -------------------------------------------------------------

// Open addressing over the entry indexes: a lookup touches one slot array and, on a hash
// match, the entry's text; nothing is allocated per atom beyond the text itself. Erasing shifts
// the slots that follow back, so no erased slots linger to lengthen later probes.
struct AtomTable::Impl
{
    // 16 bytes, four to a cache line. The text's length is read from its pooled block only when
    // the hashes match.
    struct Slot
    {
        std::uint32_t hash;
        std::uint32_t index;  // entry index + 1; 0 empty
        const char16_t* text; // the entry's text, so a lookup skips the entry array
    };
    // Makes the entry of a text not in the table; slot is where Find said it would go.
    static std::int64_t AddNew(AtomTable& t, std::u16string_view text, std::uint32_t hash, Slot* slot);

    std::vector<Slot> slots = std::vector<Slot>(8192);
    std::size_t live = 0;
    // Erasures waiting for the slot line asked for when their atom died: a dying tree releases
    // its atoms in a stream, and erasing each at once would wait on a miss each. Their slots
    // still point at freed texts, so every lookup first finishes the waiting erasures; nothing
    // else reads the slots or reuses an index.
    struct PendingErase
    {
        std::uint32_t index;
        std::uint32_t hash;
    };
    static constexpr unsigned kPending = 16;
    unsigned pendingHead = 0;
    unsigned pendingCount = 0;
    PendingErase pending[kPending];
    // Freed entry indexes, the last freed reused first: its entry is the likeliest still cached.
    std::vector<std::uint32_t> freeList;

    // A text's hash is kept in the spare word of its pooled block, which a release reads anyway
    // to free it, so erasing costs no further line.
    static std::uint32_t& HashOfText(const char16_t* text)
    {
        return *reinterpret_cast<std::uint32_t*>(BlockPool::SizedSpare(const_cast<char16_t*>(text)));
    }

    static std::uint32_t Hash(std::u16string_view text)
    {
        std::uint64_t h = 0x9E3779B97F4A7C15ull ^ text.size();
        const char16_t* p = text.data();
        std::size_t n = text.size();
        while (n >= 4)
        {
            std::uint64_t chunk;
            std::memcpy(&chunk, p, 8);
            h = (h ^ chunk) * 0xFF51AFD7ED558CCDull;
            h ^= h >> 32;
            p += 4;
            n -= 4;
        }
        while (n--)
            h = (h ^ *p++) * 0xC4CEB9FE1A85EC53ull;
        h ^= h >> 29;
        return static_cast<std::uint32_t>(h);
    }

    // Atom texts are short: comparing in 8-byte steps beats the library call.
    static bool SameChars(const char16_t* a, const char16_t* b, std::size_t n)
    {
        for (; n >= 4; a += 4, b += 4, n -= 4)
        {
            std::uint64_t x, y;
            std::memcpy(&x, a, 8);
            std::memcpy(&y, b, 8);
            if (x != y)
                return false;
        }
        for (; n; --n)
            if (*a++ != *b++)
                return false;
        return true;
    }

    // The slot holding the text, or the empty slot where it would go.
    Slot* Find(std::u16string_view text, std::uint32_t hash, bool& found)
    {
        const std::size_t mask = slots.size() - 1;
        for (std::size_t i = hash & mask;; i = (i + 1) & mask)
        {
            Slot& s = slots[i];
            if (s.index == 0)
            {
                found = false;
                return &s;
            }
            if (s.hash == hash && BlockPool::SizedSize(s.text) == sizeof(char16_t) * (text.size() + 1))
            {
                if (SameChars(s.text, text.data(), text.size()))
                {
                    found = true;
                    return &s;
                }
            }
        }
    }

    void Grow()
    {
        std::vector<Slot> old(slots.size() * 2);
        old.swap(slots);
        const std::size_t mask = slots.size() - 1;
        for (const Slot& s : old)
        {
            if (s.index == 0)
                continue;
            std::size_t i = s.hash & mask;
            while (slots[i].index != 0)
                i = (i + 1) & mask;
            slots[i] = s;
        }
    }

    void Erase(std::int64_t index, std::uint32_t hash)
    {
        const std::uint32_t wanted = static_cast<std::uint32_t>(index) + 1;
        const std::size_t mask = slots.size() - 1;
        std::size_t i = hash & mask;
        while (slots[i].index != wanted)
        {
            if (slots[i].index == 0)
                return;
            i = (i + 1) & mask;
        }
        --live;
        // Backward shift: a later slot of the run moves into the hole unless its home lies
        // cyclically after the hole, where a lookup would no longer reach it.
        for (std::size_t j = (i + 1) & mask; slots[j].index != 0; j = (j + 1) & mask)
        {
            const std::size_t home = slots[j].hash & mask;
            if (((j - home) & mask) >= ((j - i) & mask))
            {
                slots[i] = slots[j];
                i = j;
            }
        }
        slots[i] = Slot{0, 0, nullptr};
    }

    void DeferErase(std::uint32_t index, std::uint32_t hash)
    {
        // The home slot's line and the next one, which the shift after the erased slot reads.
        const std::size_t mask = slots.size() - 1;
        __builtin_prefetch(&slots[hash & mask], 1);
        __builtin_prefetch(&slots[(((hash & mask) | 3) + 1) & mask], 1);
        if (pendingCount == kPending)
        {
            Erase(pending[pendingHead].index, pending[pendingHead].hash);
            pending[pendingHead] = {index, hash};
            pendingHead = (pendingHead + 1) % kPending;
            return;
        }
        pending[(pendingHead + pendingCount) % kPending] = {index, hash};
        ++pendingCount;
    }

    [[gnu::noinline]] void ErasePending()
    {
        for (; pendingCount; --pendingCount, pendingHead = (pendingHead + 1) % kPending)
            Erase(pending[pendingHead].index, pending[pendingHead].hash);
    }

    void Clear()
    {
        std::fill(slots.begin(), slots.end(), Slot{0, 0, nullptr});
        live = 0;
        pendingHead = pendingCount = 0;
        freeList.clear();
    }
};

AtomTable::AtomTable(std::int64_t tableNumber)
    : m_tableNumber(tableNumber), m_baseId(tableNumber << kIndexBits), m_impl(new Impl)
{}

AtomTable::~AtomTable()
{
    Clear(*this);
    delete m_impl;
}

std::int64_t AtomTable::Intern(AtomTable& t, const char16_t* text)
{
    if (!text)
        return kNoAtom;
    return Intern(t, std::u16string_view(text));
}

std::int64_t AtomTable::Intern(AtomTable& t, std::u16string_view text)
{
    Impl& impl = *t.m_impl;
    if (impl.pendingCount)
        impl.ErasePending();
    if (text.size() > 0xFFFFFFFEu)
        return kNoAtom;
    const std::uint32_t hash = Impl::Hash(text);
    bool found = false;
    Impl::Slot* slot = impl.Find(text, hash, found);
    if (found)
    {
        ++t.m_entries[slot->index - 1].count;
        return t.m_baseId + (slot->index - 1);
    }
    return Impl::AddNew(t, text, hash, slot);
}

// Out of line, so that finding a text already interned (most calls) stays short.
[[gnu::noinline]] std::int64_t AtomTable::Impl::AddNew(AtomTable& t, std::u16string_view text,
                                                       std::uint32_t hash, Slot* slot)
{
    Impl& impl = *t.m_impl;
    bool found = false;
    std::int64_t index;
    bool fromEnd = false;
    if (!impl.freeList.empty())
    {
        index = impl.freeList.back();
        impl.freeList.pop_back();
    }
    else if (t.m_used != t.m_capacity)
    {
        index = t.m_used;
        fromEnd = true;
    }
    else
    {
        std::int64_t newCap = t.m_capacity + t.m_growth;
        if (newCap > kIndexMask + 1)
            return kNoAtom;
        auto* grown = static_cast<ValueString*>(
            GetRunAttrPool().AllocSized(sizeof(ValueString) * static_cast<std::size_t>(newCap)));
        if (!grown)
            return kNoAtom;
        if (t.m_entries)
        {
            std::memcpy(grown, t.m_entries, sizeof(ValueString) * static_cast<std::size_t>(t.m_capacity));
            GetRunAttrPool().FreeSized(t.m_entries);
        }
        for (std::int64_t i = t.m_capacity; i < newCap; ++i)
            grown[i] = {0, nullptr};
        t.m_entries = grown;
        index = t.m_capacity;
        t.m_capacity = newCap;
        t.m_growth *= 2;
        fromEnd = true;
    }
    auto* copy = static_cast<char16_t*>(GetRunAttrPool().AllocSized(sizeof(char16_t) * (text.size() + 1)));
    if (!copy)
    {
        if (!fromEnd)
            impl.freeList.push_back(static_cast<std::uint32_t>(index));
        return kNoAtom;
    }
    if (!text.empty())
        std::memcpy(copy, text.data(), sizeof(char16_t) * text.size());
    copy[text.size()] = 0;
    Impl::HashOfText(copy) = hash;
    ValueString& e = t.m_entries[index];
    e.text = copy;
    e.count += 1;
    // At most half full: runs of taken slots stay short, and so do the scans of a new text
    // and the shifts of an erasure, each of which reads to the end of its run.
    if ((impl.live + 1) * 2 > impl.slots.size())
    {
        impl.Grow();
        slot = impl.Find(text, hash, found);
    }
    *slot = {hash, static_cast<std::uint32_t>(index) + 1, copy};
    ++impl.live;
    if (fromEnd)
        ++t.m_used;
    return t.m_baseId + index;
}

std::int32_t AtomTable::RefCountOf(std::int64_t id) const
{
    ValueString* e = EntryAt(IndexOf(id));
    return e ? e->count : 0;
}

bool AtomTable::AddRefIndex(std::int64_t index)
{
    ValueString* e = EntryAt(index);
    if (!e)
        return false;
    ++e->count;
    return true;
}

void AtomTable::ReleaseLastReference(std::int64_t index)
{
    ValueString* e = EntryAt(index);
    if (!e || e->count <= 0)
        return; // a damaged id must not free an entry twice
    if (e->count == 1)
    {
        if (e->text)
            m_impl->DeferErase(static_cast<std::uint32_t>(index), Impl::HashOfText(e->text));
        GetRunAttrPool().FreeSized(e->text);
        e->text = nullptr;
        e->count = 0;
        m_impl->freeList.push_back(static_cast<std::uint32_t>(index));
        return;
    }
    --e->count;
}

void AtomTable::Clear(AtomTable& t)
{
    for (std::int64_t i = 0; i < t.m_capacity; ++i)
    {
        if (t.m_entries[i].text)
            GetRunAttrPool().FreeSized(t.m_entries[i].text);
    }
    if (t.m_entries)
        GetRunAttrPool().FreeSized(t.m_entries);
    t.m_entries = nullptr;
    t.m_impl->Clear();
    t.m_capacity = 0;
    t.m_used = 0;
}

namespace atomtables
{
std::atomic<AtomTable*> g_tables[kTableCount];

AtomTable& Make(Which which)
{
    // Each is made when first asked for and outlives every run that holds its atoms.
    AtomTable* table;
    switch (which)
    {
    case kAttrValues: {
        static AtomTable* values = new AtomTable(1);
        table = values;
        break;
    }
    case kAttrSources: {
        static AtomTable* sources = new AtomTable(2);
        table = sources;
        break;
    }
    default: {
        static AtomTable* properties = new AtomTable(1);
        table = properties;
        break;
    }
    }
    g_tables[which].store(table, std::memory_order_release);
    return *table;
}
} // namespace atomtables

std::int64_t InternAttrValue(std::int64_t, std::u16string_view text)
{
    return AtomTable::Intern(AttrValueAtomTable(), text);
}

std::int64_t AddRefAtom(std::int64_t atom)
{
    if (atom == kNoAtom)
        return kNoAtom;
    AtomTable* t = TableForNumber(TableNumberOf(atom));
    if (!t || !t->AddRefIndex(IndexOf(atom)))
        return kNoAtom;
    return atom;
}

namespace
{
// Inline for the list frees, which release two atoms a slot.
inline void ReleaseAtomInline(std::int64_t atom)
{
    if (atom == kNoAtom)
        return;
    if (AtomTable* t = TableForNumber(TableNumberOf(atom)))
        t->ReleaseIndex(IndexOf(atom));
}
} // namespace

void ReleaseAtom(std::int64_t atom)
{
    ReleaseAtomInline(atom);
}

const char16_t* GetAtomString(std::int64_t atom, const char16_t* def)
{
    AtomTable* t = TableForNumber(TableNumberOf(atom));
    if (!t)
        return def;
    ValueString* e = t->EntryAt(IndexOf(atom));
    return e ? e->text : def;
}

const char16_t* GetTranslatedAtomString(std::int64_t atom, const char16_t* def)
{
    if (atom == kNoAtom)
        return def;
    ValueString* e = RunPropertyAtomTable().EntryAt(IndexOf(atom));
    return e ? e->text : def;
}

void ClearAtomTableRegistry()
{
    // No further tables are ever registered; the two built-in ones stay.
}

void SetServerMarkupMatcher(ServerMarkupMatcher matcher)
{
    g_serverMarkupMatcher = matcher;
}

bool AnyTranslatorMatches(const char16_t* text)
{
    return text && g_serverMarkupMatcher && g_serverMarkupMatcher(text);
}

// ---- AttrList -------------------------------------------------------------

void AttrList::Init(AttrList& h)
{
    h.block = nullptr;
    h.reorderPending = 0;
}

void AttrList::InitCopy(AttrList& h, const AttrList& src)
{
    h.block = nullptr;
    h.reorderPending = src.reorderPending;
    Assign(h, src);
}

std::int64_t AttrList::Count(const AttrTriple* block)
{
    std::int64_t n = 0;
    if (block)
        for (const AttrTriple* p = block; p->id != -1; ++p)
            if (p->id != -2)
                ++n;
    return n;
}

AttrTriple* AttrList::CloneBlock(const AttrTriple* block, std::int64_t spare)
{
    std::int64_t live = Count(block);
    if (live + spare == 0)
        return nullptr;
    AttrTriple* copy = AllocTriples(live + spare + 1);
    if (!copy)
        return nullptr;
    AttrTriple* out = copy;
    if (block)
        for (const AttrTriple* p = block; p->id != -1; ++p)
            if (p->id != -2)
                *out++ = *p;
    for (std::int64_t i = 0; i < spare; ++i)
        *out++ = {-2, -1, -1};
    *out = {-1, -1, -1};
    return copy;
}

AttrTriple* AttrList::CloneBlockAddRef(const AttrTriple* block)
{
    AttrTriple* copy = CloneBlock(block, 0);
    if (!copy)
        return nullptr;
    for (AttrTriple* p = copy; p->id != -1; ++p)
    {
        bool ok = AddRefAtom(p->value) != kNoAtom;
        if (ok && p->source != kNoAtom && AddRefAtom(p->source) == kNoAtom)
        {
            ReleaseAtom(p->value);
            ok = false;
        }
        if (!ok)
        {
            for (AttrTriple* q = copy; q != p; ++q)
            {
                ReleaseAtom(q->value);
                ReleaseAtom(q->source);
            }
            FreeTriples(copy);
            return nullptr;
        }
    }
    return copy;
}

void AttrList::ReleaseAtoms(AttrList& h)
{
    if (!h.block)
        return;
    for (AttrTriple* p = h.block; p->id != -1; ++p)
    {
        if (p->id == -2)
            continue;
        ReleaseAtom(p->value);
        ReleaseAtom(p->source);
        *p = {-2, -1, -1};
    }
}

void AttrList::Free(AttrList& h)
{
    // ReleaseAtoms' walk, in its order, without marking the slots free: the block goes now.
    if (h.block)
        for (const AttrTriple* p = h.block; p->id != -1; ++p)
            if (p->id != -2)
            {
                ReleaseAtomInline(p->value);
                ReleaseAtomInline(p->source);
            }
    FreeTriples(h.block);
    h.block = nullptr;
}

namespace
{
// AttrList::Set, inline for this file's callers (the parser stores every value through one).
[[gnu::always_inline]] inline bool SetTriple(AttrList& h, std::int64_t attrId, std::int64_t valueAtom,
                                             std::int64_t sourceAtom)
{
    if (valueAtom == kNoAtom)
        return false;
    if (!h.block)
    {
        // The first attribute: the block CloneBlock(nullptr, 4) would give, its first slot taken.
        AttrTriple* block = AllocTriples(5);
        if (!block)
            return false;
        block[0] = {attrId, valueAtom, sourceAtom};
        for (int i = 1; i < 4; ++i)
            block[i] = {-2, -1, -1};
        block[4] = {-1, -1, -1};
        h.block = block;
        h.reorderPending = 1;
        return true;
    }
    AttrTriple* freeSlot = nullptr;
    if (h.block)
    {
        for (AttrTriple* p = h.block; p->id != -1; ++p)
        {
            if (p->id == attrId)
            {
                ReleaseAtom(p->value);
                ReleaseAtom(p->source);
                p->value = valueAtom;
                p->source = sourceAtom;
                return true;
            }
            if (p->id == -2 && !freeSlot)
                freeSlot = p;
        }
    }
    if (!freeSlot)
    {
        AttrTriple* copy = AttrList::CloneBlock(h.block, 4);
        if (!copy)
            return false;
        FreeTriples(h.block);
        h.block = copy;
        for (AttrTriple* p = copy; p->id != -1; ++p)
            if (p->id == -2)
            {
                freeSlot = p;
                break;
            }
    }
    *freeSlot = {attrId, valueAtom, sourceAtom};
    h.reorderPending = 1;
    return true;
}
} // namespace

bool AttrList::Set(AttrList& h, std::int64_t attrId, std::int64_t valueAtom, std::int64_t sourceAtom)
{
    return SetTriple(h, attrId, valueAtom, sourceAtom);
}

bool AttrList::SetStrings(AttrList& h, std::int64_t attrId, std::u16string_view value, const char16_t* source,
                          bool keepFlag)
{
    std::int32_t flag = h.reorderPending;
    std::int64_t src = source ? AtomTable::Intern(AttrSourceAtomTable(), source) : kNoAtom;
    std::int64_t val = InternAttrValue(attrId, value);
    bool ok = Set(h, attrId, val, src);
    if (!ok)
    {
        ReleaseAtom(val);
        ReleaseAtom(src);
    }
    if (keepFlag)
        h.reorderPending = flag;
    return ok;
}

bool AttrList::SetValueKeepFlag(AttrList& h, std::int64_t attrId, std::u16string_view value)
{
    std::int32_t flag = h.reorderPending;
    std::int64_t val = InternAttrValue(attrId, value);
    std::int64_t src = AddRefAtom(val);
    bool ok = Set(h, attrId, val, src);
    if (!ok)
    {
        ReleaseAtom(val);
        ReleaseAtom(src);
    }
    h.reorderPending = flag;
    return ok;
}

int AttrList::Remove(AttrList& h, std::int64_t attrId)
{
    if (!h.block)
        return 0;
    for (AttrTriple* p = h.block; p->id != -1; ++p)
    {
        if (p->id == attrId)
        {
            ReleaseAtom(p->value);
            ReleaseAtom(p->source);
            *p = {-2, -1, -1};
            return 1;
        }
    }
    return 0;
}

bool AttrList::Assign(AttrList& h, const AttrList& src)
{
    bool ok = true;
    if (h.block)
    {
        ReleaseAtoms(h);
        if (Count(src.block) == 0)
        {
            FreeTriples(h.block);
            h.block = nullptr;
        }
        else
        {
            for (const AttrTriple* p = src.block; p->id != -1 && ok; ++p)
            {
                if (p->id == -2)
                    continue;
                std::int64_t v = AddRefAtom(p->value);
                std::int64_t s = p->source == kNoAtom ? kNoAtom : AddRefAtom(p->source);
                ok = Set(h, p->id, v, s);
            }
        }
    }
    else if (src.block)
    {
        h.block = CloneBlockAddRef(src.block);
        ok = h.block != nullptr || Count(src.block) == 0;
    }
    h.reorderPending = src.reorderPending;
    return ok;
}

bool AttrList::Merge(AttrList& h, const AttrList& src)
{
    if (!src.block)
        return true;
    for (const AttrTriple* p = src.block; p->id != -1; ++p)
    {
        if (p->id == -2)
            continue;
        std::int64_t v = AddRefAtom(p->value);
        std::int64_t s = p->source == kNoAtom ? kNoAtom : AddRefAtom(p->source);
        if (!Set(h, p->id, v, s))
            return false;
    }
    return true;
}

void AttrList::SetNameAndId(AttrList& h, std::u16string_view text, bool alsoId, bool idFirst)
{
    if (idFirst)
    {
        Set(h, attrid::ID, InternAttrValue(attrid::ID, text), kNoAtom);
        if (FindAttrValue(attrid::NAME, kNoAtom, h.block) != kNoAtom)
            Set(h, attrid::NAME, InternAttrValue(attrid::NAME, text), kNoAtom);
        return;
    }
    Set(h, attrid::NAME, InternAttrValue(attrid::NAME, text), kNoAtom);
    if (alsoId)
        Set(h, attrid::ID, InternAttrValue(attrid::ID, text), kNoAtom);
}

int AttrList::ValueEqualsNoCase(const AttrList& h, std::int64_t attrId, std::u16string_view text)
{
    std::int64_t atom = FindAttrValue(attrId, kNoAtom, h.block);
    if (atom == kNoAtom)
        return 0;
    const char16_t* s = GetAtomString(atom, nullptr);
    return s && EqualsNoCase(s, text) ? 1 : 0;
}

bool AttrList::NextEntry(const AttrTriple*& cursor, std::int64_t& id, std::int64_t& value)
{
    std::int64_t source;
    return NextTriple(cursor, id, value, source);
}

bool AttrList::NextTriple(const AttrTriple*& cursor, std::int64_t& id, std::int64_t& value,
                          std::int64_t& source)
{
    while (cursor)
    {
        const AttrTriple* p = cursor;
        if (p->id == -1)
            break;
        ++cursor;
        if (p->id == -2)
            continue;
        id = p->id;
        value = p->value;
        source = p->source;
        return true;
    }
    cursor = nullptr;
    return false;
}

bool AttrList::ReorderForTag(AttrList& h, const std::vector<std::u16string>* declaredNames)
{
    if (!h.reorderPending)
        return true;
    if (!declaredNames)
        return false;
    AttrTriple* scratch = CloneBlock(h.block, 0);
    if (!h.block || !scratch)
    {
        FreeTriples(scratch);
        h.reorderPending = 0;
        return true;
    }
    for (AttrTriple* p = h.block; p->id != -1; ++p)
        *p = {-2, -1, -1};
    AttrTriple* out = h.block;
    for (const std::u16string& name : *declaredNames)
    {
        std::int64_t id = static_cast<std::int64_t>(LookupAttrId(name.c_str(), false, true));
        for (AttrTriple* s = scratch; s->id != -1; ++s)
        {
            if (s->id == id)
            {
                *out++ = *s;
                *s = {-2, -1, -1};
                break;
            }
        }
    }
    for (AttrTriple* s = scratch; s->id != -1; ++s)
        if (s->id != -2)
            *out++ = *s;
    FreeTriples(scratch);
    h.reorderPending = 0;
    return true;
}

int AttrList::EqualsIgnoringLiveEditId(const AttrTriple* a, const AttrTriple* b)
{
    std::int64_t ca = Count(a), cb = Count(b);
    bool aHasLive = FindAttrValue(attrid::DATA_LIVEEDIT_TAGID, kNoAtom, a) != kNoAtom;
    bool bHasLive = FindAttrValue(attrid::DATA_LIVEEDIT_TAGID, kNoAtom, b) != kNoAtom;
    if (ca != cb)
    {
        bool ok = (ca == cb + 1 && aHasLive && !bHasLive) || (cb == ca + 1 && bHasLive && !aHasLive);
        if (!ok)
            return 0;
    }
    // Walk the longer side too, so a live-edit id on either side is the only tolerated extra.
    const AttrTriple* lists[2][2] = {{a, b}, {b, a}};
    for (auto& pair : lists)
    {
        if (!pair[0])
            continue;
        for (const AttrTriple* p = pair[0]; p->id != -1; ++p)
        {
            if (p->id == -2 || p->id == attrid::DATA_LIVEEDIT_TAGID)
                continue;
            std::int64_t other = FindAttrValue(p->id, kNoAtom, pair[1]);
            if (other != p->value)
                return 0;
        }
    }
    return 1;
}

int IsTranslatedAttrId(std::int64_t attrId)
{
    return NameStartsWithNoCase(GetAttrName(static_cast<KERNO_ATTR_ID>(attrId)), u"lxTranslatedValue") ? 1
                                                                                                       : 0;
}

int AttrList::HasTranslatedAttrs(const AttrList& h)
{
    if (h.block)
        for (const AttrTriple* p = h.block; p->id != -1; ++p)
            if (p->id != -2 && IsTranslatedAttrId(p->id))
                return 1;
    return 0;
}

int AttrList::HasOnlyTranslatedAttrs(const AttrList& h)
{
    if (Count(h.block) == 0)
        return 0;
    for (const AttrTriple* p = h.block; p->id != -1; ++p)
        if (p->id != -2 && !IsTranslatedAttrId(p->id))
            return 0;
    return 1;
}

void AttrList::RemoveTranslatedAttrAfter(AttrList& h, std::int64_t attrId)
{
    if (!h.block)
        return;
    AttrTriple* p = h.block;
    while (p->id != -1 && p->id != attrId)
        ++p;
    if (p->id == -1)
        return;
    for (++p; p->id != -1; ++p)
    {
        if (p->id == -2)
            continue;
        if (IsTranslatedAttrId(p->id))
            Remove(h, p->id);
        return;
    }
}

void AttrList::RemoveTranslatedAttrs(AttrList& h)
{
    if (!h.block)
        return;
    for (AttrTriple* p = h.block; p->id != -1; ++p)
        if (p->id != -2 && IsTranslatedAttrId(p->id))
            Remove(h, p->id);
}

int AttrList::HasServerMarkup(const AttrList& h)
{
    if (!h.block)
        return 0;
    for (const AttrTriple* p = h.block; p->id != -1; ++p)
    {
        if (p->id == -2 || IsTranslatedAttrId(p->id))
            continue;
        if (AnyTranslatorMatches(GetAtomString(p->value, nullptr)) ||
            AnyTranslatorMatches(GetAttrName(static_cast<KERNO_ATTR_ID>(p->id))))
            return 1;
    }
    return 0;
}

int AttrList::AttrHasServerMarkup(const AttrList& h, std::int64_t attrId)
{
    if (IsTranslatedAttrId(attrId))
        return 0;
    std::int64_t atom = FindAttrValue(attrId, kNoAtom, h.block);
    if (atom != kNoAtom && AnyTranslatorMatches(GetAtomString(atom, nullptr)))
        return 1;
    return AnyTranslatorMatches(GetAttrName(static_cast<KERNO_ATTR_ID>(attrId))) ? 1 : 0;
}

std::int64_t FindAttrValue(std::int64_t attrId, std::int64_t def, const AttrTriple* block)
{
    if (block)
        for (const AttrTriple* p = block; p->id != -1; ++p)
            if (p->id == attrId)
                return p->value;
    return def;
}

std::int64_t FindAttrSource(std::int64_t attrId, std::int64_t def, const AttrTriple* block)
{
    if (block)
        for (const AttrTriple* p = block; p->id != -1; ++p)
            if (p->id == attrId)
                return p->source;
    return def;
}

namespace
{
// SetAttributeText, inline for SetString, which the parser calls for every attribute.
[[gnu::always_inline]] inline bool SetValueText(AttrList& h, std::int64_t attrId, std::u16string_view text)
{
    std::int64_t atom = AtomTable::Intern(AttrValueAtomTable(), text);
    if (SetTriple(h, attrId, atom, kNoAtom))
        return true;
    ReleaseAtom(atom);
    return false;
}
} // namespace

bool AttrList::SetString(AttrList& h, std::int64_t attrId, std::u16string_view text)
{
    std::int32_t flag = h.reorderPending;
    bool ok = SetValueText(h, attrId, text);
    h.reorderPending = flag;
    return ok;
}

bool SetAttributeText(AttrList& h, std::int64_t attrId, std::u16string_view text)
{
    return SetValueText(h, attrId, text);
}

std::int64_t LookupAttrIdAdding(const char16_t* name, bool caseSensitive)
{
    return static_cast<std::int64_t>(LookupAttrId(name, caseSensitive, true));
}

std::int64_t LookupAttrIdNoCase(const char16_t* name, bool add)
{
    return static_cast<std::int64_t>(LookupAttrId(name, false, add));
}

const char16_t* GetAttrNameById(std::int64_t id)
{
    return GetAttrName(static_cast<KERNO_ATTR_ID>(id));
}

// ---- TranslatedValueList ----------------------------------------------------

std::int64_t TranslatedValueList::FindAtom(const TranslatedValueList& h, std::int64_t key)
{
    PairEntry* p = PairList::Find(key, h.list);
    return p ? p->value : kNoAtom;
}

const char16_t* GetTranslatedValueString(const TranslatedValueList& h, std::int64_t key, const char16_t* def)
{
    if (key < 0)
        return def;
    PairEntry* p = PairList::Find(key, h.list);
    if (!p || p->value == kNoAtom)
        return def;
    ValueString* e = RunPropertyAtomTable().EntryAt(IndexOf(p->value));
    return e && e->text ? e->text : def;
}

namespace
{
// A full list grows by four free pairs, as PairList::GetFreePair would give it.
constexpr std::int64_t kGrowthSpare = 4;

// Where Set and Remove stand in a list without hidden or continued pairs (those of runs being
// parsed), found in one walk: the pair of the key, else the first free pair, else the end.
// False for any other list; PairList answers those.
bool WalkPlainList(PairEntry* list, std::int64_t key, PairEntry*& match, PairEntry*& firstFree,
                   PairEntry*& end)
{
    match = firstFree = nullptr;
    PairEntry* p = list;
    for (;; ++p)
    {
        if (p->key == key)
        {
            match = p;
            return true;
        }
        if (p->key >= 0)
            continue;
        if (p->key == kPairEnd)
            break;
        if (p->key != kPairFree)
            return false;
        if (!firstFree)
            firstFree = p;
    }
    end = p;
    return true;
}
} // namespace

namespace
{
// The allocating and general cases of TranslatedValueList::Set, out of line so that the common
// store into a free pair of a parsed run's list makes no call and saves no registers.
[[gnu::always_inline]] inline bool MakeFirstPair(TranslatedValueList& h, std::int64_t key, std::int64_t atom)
{
    // Most runs that get a property get a second one (a tag's written start and end
    // names): room for two at once saves growing the list for the second.
    // AllocPairArray(3), without its call.
    auto* list = static_cast<PairEntry*>(GetTagItemPool().AllocSized(3 * sizeof(PairEntry)));
    if (!list)
        return false;
    list[0] = {key, atom};
    list[1] = {kPairFree, 0};
    list[2] = {kPairEnd, 0};
    h.list = list;
    return true;
}

[[gnu::noinline]] bool StartPropertyList(TranslatedValueList& h, std::int64_t key, std::int64_t atom)
{
    return MakeFirstPair(h, key, atom);
}

[[gnu::noinline]] bool AppendToFullList(TranslatedValueList& h, PairEntry* end, std::int64_t key,
                                        std::int64_t atom)
{
    // What PairList::GetFreePair does to a full list of live pairs: a copy with spare room.
    // The pool's calls are taken in place of AllocPairArray's and PairList::Free's, and the few
    // live pairs copied one by one.
    const std::int64_t live = end - h.list;
    BlockPool& pool = GetTagItemPool();
    auto* copy = static_cast<PairEntry*>(pool.AllocSized(sizeof(PairEntry) * (live + kGrowthSpare + 1)));
    if (!copy)
        return false;
    for (std::int64_t i = 0; i < live; ++i)
        copy[i] = h.list[i];
    for (std::int64_t i = 0; i < kGrowthSpare; ++i)
        copy[live + i] = {kPairFree, 0};
    copy[live + kGrowthSpare] = {kPairEnd, 0};
    pool.FreeSized(h.list);
    h.list = copy;
    copy[live] = {key, atom};
    return true;
}

[[gnu::noinline]] bool SetInMarkedList(TranslatedValueList& h, std::int64_t key, std::int64_t atom)
{
    if (PairEntry* p = PairList::Find(key, h.list))
    {
        ReleasePropertyAtom(p->value);
        p->value = atom;
        return true;
    }
    PairEntry* slot = PairList::GetFreePair(h.list, kGrowthSpare);
    if (!slot)
        return false;
    slot->key = key;
    slot->value = atom;
    return true;
}

// TranslatedValueList::Set, inline here so that the parser's stores of an atom make one call less.
[[gnu::always_inline]] inline bool SetPairAtom(TranslatedValueList& h, std::int64_t key, std::int64_t atom)
{
    if (atom == kNoAtom || key < 0)
        return false;
    if (!h.list)
        return StartPropertyList(h, key, atom);
    PairEntry *match, *firstFree, *end;
    if (!WalkPlainList(h.list, key, match, firstFree, end))
        return SetInMarkedList(h, key, atom);
    if (match)
    {
        ReleasePropertyAtom(match->value);
        match->value = atom;
        return true;
    }
    if (!firstFree)
        return AppendToFullList(h, end, key, atom);
    *firstFree = {key, atom};
    return true;
}
} // namespace

bool TranslatedValueList::Set(TranslatedValueList& h, std::int64_t key, std::int64_t atom)
{
    return SetPairAtom(h, key, atom);
}

bool SetTranslatedValueString(TranslatedValueList& h, std::int64_t key, std::u16string_view text)
{
    std::int64_t atom = AtomTable::Intern(RunPropertyAtomTable(), text);
    if (SetPairAtom(h, key, atom))
        return true;
    ReleasePropertyAtom(atom);
    return false;
}

std::int64_t InternTranslatedValue(std::u16string_view text)
{
    return AtomTable::Intern(RunPropertyAtomTable(), text);
}

void ReleaseTranslatedValueAtom(std::int64_t atom)
{
    ReleasePropertyAtom(atom);
}

bool SetTranslatedValueAtom(TranslatedValueList& h, std::int64_t key, std::int64_t atom)
{
    if (AddRefPropertyAtom(atom) == kNoAtom)
        return false;
    if (SetPairAtom(h, key, atom))
        return true;
    ReleasePropertyAtom(atom);
    return false;
}

bool StartTranslatedValueList(TranslatedValueList& h, std::int64_t key, std::int64_t atom)
{
    if (h.list)
        return SetTranslatedValueAtom(h, key, atom);
    // SetTranslatedValueAtom's steps for an empty list, the refusals tested before the reference
    // is added rather than after.
    if (atom == kNoAtom || key < 0 || AddRefPropertyAtom(atom) == kNoAtom)
        return false;
    if (MakeFirstPair(h, key, atom))
        return true;
    ReleasePropertyAtom(atom);
    return false;
}

bool TranslatedValueList::SetByName(TranslatedValueList& h, const char16_t* attrName,
                                    std::u16string_view text)
{
    std::int64_t key = static_cast<std::int64_t>(LookupAttrId(attrName, false, true));
    return SetTranslatedValueString(h, key, text);
}

int TranslatedValueList::Remove(TranslatedValueList& h, std::int64_t key)
{
    if (key < 0 || !h.list)
        return 0;
    PairEntry *p, *firstFree, *end;
    if (!WalkPlainList(h.list, key, p, firstFree, end))
        p = PairList::Find(key, h.list);
    if (!p)
        return 0;
    ReleasePropertyAtom(p->value);
    p->key = kPairFree;
    p->value = -1;
    return 1;
}

void TranslatedValueList::RemoveTranslationOf(TranslatedValueList& h, std::int64_t attrId)
{
    if (h.list)
        Remove(h, TranslatedAttrKey(&h, attrId));
}

void TranslatedValueList::RemoveAllTranslations(TranslatedValueList& h)
{
    PairEntry* cursor = h.list;
    while (PairEntry* p = PairList::Next(cursor))
    {
        if (NameStartsWithNoCase(GetAttrName(static_cast<KERNO_ATTR_ID>(p->key)), u"LX_TA_"))
        {
            ReleasePropertyAtom(p->value);
            p->key = kPairFree;
            p->value = -1;
        }
    }
}

namespace
{
// The walk of PairList::Next, written out: every run that dies passes here. A list about to be
// freed need not have its pairs marked free.
template <bool kMarkFree> void ReleasePairAtoms(PairEntry* list)
{
    AtomTable& table = RunPropertyAtomTable();
    for (PairEntry* p = list; p;)
    {
        const std::int64_t k = p->key;
        // A live pair is tested first: keys are ids, and a negative key that is no marker
        // counts as one too.
        if (k >= 0 || k < kPairHidden)
        {
            if (p->value != kNoAtom)
                table.ReleaseIndex(IndexOf(p->value));
            if constexpr (kMarkFree)
            {
                p->key = kPairFree;
                p->value = -1;
            }
            ++p;
        }
        else if (k == kPairEnd)
            break;
        else if (k == kPairFree)
            ++p;
        else if (k == kPairHidden)
            p += p->value + 1;
        else
            p = reinterpret_cast<PairEntry*>(p->value);
    }
}
} // namespace

void TranslatedValueList::ReleaseAtoms(TranslatedValueList& h)
{
    if (h.list)
        ReleasePairAtoms<true>(h.list);
}

void TranslatedValueList::Free(TranslatedValueList& h)
{
    if (!h.list)
        return;
    ReleasePairAtoms<false>(h.list);
    GetTagItemPool().FreeSized(h.list); // PairList::Free, without its call
    h.list = nullptr;
}

PairEntry* TranslatedValueList::CloneAddRef(PairEntry* list)
{
    PairEntry* copy = PairList::CloneWithSpare(list, 0);
    if (!copy)
        return nullptr;
    for (PairEntry* p = copy; p->key != kPairEnd; ++p)
    {
        if (AddRefPropertyAtom(p->value) == kNoAtom)
        {
            for (PairEntry* q = copy; q != p; ++q)
                ReleasePropertyAtom(q->value);
            PairList::Free(copy);
            return nullptr;
        }
    }
    return copy;
}

bool TranslatedValueList::CopyFrom(TranslatedValueList& h, const TranslatedValueList& src)
{
    if (!h.list)
    {
        if (PairList::Count(src.list) == 0)
            return true;
        h.list = CloneAddRef(src.list);
        return h.list != nullptr;
    }
    ReleaseAtoms(h);
    if (!src.list)
    {
        PairList::Free(h.list);
        h.list = nullptr;
        return true;
    }
    return Merge(h, src);
}

bool TranslatedValueList::Merge(TranslatedValueList& h, const TranslatedValueList& src)
{
    PairEntry* cursor = src.list;
    while (PairEntry* p = PairList::Next(cursor))
    {
        if (!Set(h, p->key, AddRefPropertyAtom(p->value)))
            return false;
    }
    return true;
}

int TranslatedValueList::Equals(const TranslatedValueList& a, const TranslatedValueList& b)
{
    if (PairList::Count(a.list) != PairList::Count(b.list))
        return 0;
    PairEntry* cursor = a.list;
    while (PairEntry* p = PairList::Next(cursor))
    {
        PairEntry* q = PairList::Find(p->key, b.list);
        if (!q || q->value != p->value)
            return 0;
    }
    return 1;
}

bool TranslatedValueList::NextPair(PairEntry*& cursor, std::int64_t& key, std::int64_t& atom)
{
    PairEntry* p = PairList::Next(cursor);
    if (!p)
        return false;
    key = p->key;
    atom = p->value;
    return true;
}

std::u16string TranslatedAttrKeyName(const TranslatedValueList*, std::int64_t attrId)
{
    return u"LX_TA_" + GetAttrNameLower(static_cast<KERNO_ATTR_ID>(attrId));
}

std::int64_t TranslatedAttrKey(const TranslatedValueList* h, std::int64_t attrId)
{
    std::u16string name = TranslatedAttrKeyName(h, attrId);
    return static_cast<std::int64_t>(LookupAttrId(name.c_str(), false, true));
}
