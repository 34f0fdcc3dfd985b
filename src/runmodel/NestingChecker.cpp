#include "runmodel/NestingChecker.h"

#include "runmodel/Run.h"
#include "runmodel/RunPosition.h"

#include <algorithm>
#include <new>

namespace
{
constexpr std::int64_t kFree = -2;
constexpr std::int64_t kTR = 267;
constexpr std::int64_t kTD = 258;
constexpr std::int64_t kTablePseudo = 295;
constexpr std::int64_t kRowPseudo = 296;

// Whether id occurs in the rest of a pair list (continuations followed, groups not entered).
bool LaterInList(const PairEntry* p, std::int64_t id)
{
    while (p && p->key != kPairEnd)
    {
        if (p->key == id)
            return true;
        if (p->key == kPairContinue)
        {
            p = reinterpret_cast<const PairEntry*>(static_cast<std::intptr_t>(p->value));
            continue;
        }
        if (p->key == kPairHidden)
            p += p->value;
        ++p;
    }
    return false;
}
} // namespace

NestingChecker::NestingChecker(TagInfoTable& table) : m_table(table)
{
    m_visited.reserve(8);
    LoadRoot(false);
}

NestingChecker::~NestingChecker() = default;

// The table's own record, or scratch filled in; valid while scratch is.
inline const ValidTagInfo* NestingChecker::RecordOf(KERNO_TAG_ID tag, ValidTagInfo* scratch)
{
    return m_table.GetTagInfo(tag, scratch);
}

inline void NestingChecker::SetModel(const ValidTagInfo& record)
{
    m_flags = record.flags;
    m_model = record.contentModel;
    m_modelKeys = record.childKeys;
}

// A built-in tag's record stays where it is for the table's life and is only pointed at; any
// other is scratch or may change with the tag libraries, and is copied as it is now.
inline void NestingChecker::SetCurrent(KERNO_TAG_ID tag)
{
    const ValidTagInfo* record = RecordOf(tag, &m_currentCopy);
    if (record != &m_currentCopy && tag >= kFirstDynamicTagId)
    {
        m_currentCopy = *record;
        record = &m_currentCopy;
    }
    m_current = record;
}

void NestingChecker::LoadRoot(bool applyRules)
{
    ForgetAnswers();
    SetCurrent(m_root);
    const ValidTagInfo& current = *m_current;
    SetModel(current);
    if (applyRules)
    {
        PushAllowEntries(current);
        Merge(m_inclusions, current.inclusions);
        Merge(m_exclusions, current.exclusions);
    }
}

namespace
{
bool Counted(std::int64_t id, std::int64_t bound)
{
    return id >= 0 && id < bound;
}
} // namespace

bool NestingChecker::MergeList(IdSlots& target, const std::int64_t* source)
{
    std::vector<std::int64_t>& slots = target.slots;
    // Into an empty set with room, the search below would put the ids in the first slots in
    // list order: they go there directly (a tag excluding many, like SCRIPT, is common).
    if (target.taken == 0)
    {
        // Every slot is free: copied in one pass, and taken back out if the list does not fit.
        std::size_t at = 0;
        const std::int64_t* p = source;
        for (; *p != -1; ++p)
        {
            if (*p == kFree)
                continue;
            if (at == slots.size())
                break;
            slots[at++] = *p;
            if (Counted(*p, IdSlots::kCounted))
                ++target.counts[*p];
        }
        if (*p == -1)
        {
            target.taken = at;
            target.firstFree = at;
            target.whole = source;
            return true;
        }
        ReleaseFirst(target, at);
    }
    target.whole = nullptr;
    for (const std::int64_t* p = source; p && *p != -1; ++p)
    {
        if (*p == kFree)
            continue;
        // The first free slot: none lies before firstFree.
        auto slot = std::find(slots.begin() + target.firstFree, slots.end(), kFree);
        if (slot == slots.end())
        {
            try
            {
                slots.resize(slots.size() + 16, kFree);
            }
            catch (const std::bad_alloc&)
            {
                return false;
            }
            slot = std::find(slots.begin() + target.firstFree, slots.end(), kFree);
        }
        *slot = *p;
        ++target.taken;
        target.firstFree = static_cast<std::size_t>(slot - slots.begin()) + 1;
        if (Counted(*p, IdSlots::kCounted))
            ++target.counts[*p];
    }
    return true;
}

// Frees the first n slots, which hold every taken id.
void NestingChecker::ReleaseFirst(IdSlots& target, std::size_t n)
{
    std::vector<std::int64_t>& slots = target.slots;
    for (std::size_t i = 0; i < n; ++i)
    {
        if (Counted(slots[i], IdSlots::kCounted))
            --target.counts[slots[i]];
        slots[i] = kFree;
    }
    target.taken = 0;
    target.firstFree = 0;
    target.whole = nullptr;
}

void NestingChecker::UnmergeList(IdSlots& target, const std::int64_t* source)
{
    std::vector<std::int64_t>& slots = target.slots;
    // When the set holds just this list, in order from the first slot, the search below would
    // free every taken slot: the set empties directly. A list merged alone is known to be so.
    if (target.whole == source && target.taken > 0)
    {
        ReleaseFirst(target, target.taken);
        return;
    }
    target.whole = nullptr;
    {
        std::size_t n = 0;
        bool same = true;
        for (const std::int64_t* p = source; *p != -1 && same; ++p)
        {
            if (*p == kFree)
                continue;
            same = n < target.taken && n < slots.size() && slots[n] == *p;
            ++n;
        }
        if (same && n == target.taken && n > 0)
        {
            ReleaseFirst(target, n);
            return;
        }
    }
    // A list merged in one piece lies in consecutive slots: an id held only once is often in the
    // slot after the one the previous id was freed from.
    std::size_t next = slots.size();
    for (const std::int64_t* p = source; p && *p != -1; ++p)
    {
        const bool counted = Counted(*p, IdSlots::kCounted);
        if (counted && target.counts[*p] == 0)
            continue;
        auto slot = counted && target.counts[*p] == 1 && next < slots.size() && slots[next] == *p
                        ? slots.begin() + next
                        : std::find(slots.begin(), slots.end(), *p);
        if (slot != slots.end())
        {
            if (counted)
                --target.counts[*p];
            if (*slot != kFree)
                --target.taken;
            *slot = kFree;
            next = static_cast<std::size_t>(slot - slots.begin());
            target.firstFree = std::min(target.firstFree, next);
            ++next;
        }
    }
}

bool NestingChecker::HoldsUncounted(const IdSlots& list, std::int64_t id)
{
    return id != kFree && std::find(list.slots.begin(), list.slots.end(), id) != list.slots.end();
}

// As the slots would answer: merging skips free marks, and a free mark is never held.
bool NestingChecker::HoldsDeferred(const std::int64_t* source, std::int64_t id)
{
    if (id == kFree)
        return false;
    for (const std::int64_t* p = source; *p != -1; ++p)
        if (*p == id)
            return true;
    return false;
}

inline void NestingChecker::PushAllowEntries(const ValidTagInfo& record)
{
    if (record.reallowed)
        m_allow.push_back({record.reallowed, 1});
    if (record.disallowed)
        m_allow.push_back({record.disallowed, 0});
}

inline void NestingChecker::PopAllowEntries(const ValidTagInfo& record)
{
    if (record.disallowed && !m_allow.empty())
        m_allow.pop_back();
    if (record.reallowed && !m_allow.empty())
        m_allow.pop_back();
}

void NestingChecker::Clear()
{
    for (IdSlots* list : {&m_inclusions, &m_exclusions})
    {
        for (std::int64_t& slot : list->slots)
        {
            if (Counted(slot, IdSlots::kCounted))
                list->counts[slot] = 0;
            slot = kFree;
        }
        list->firstFree = 0;
        list->taken = 0;
        list->whole = nullptr;
        list->deferred = nullptr;
    }
    m_allow.clear();
    m_open.clear();
    ForgetAnswers();
}

bool NestingChecker::Reset(const RunPosition& position, KERNO_TAG_ID rootTag, bool applyRootRules)
{
    ForgetAnswers();
    m_root = rootTag;
    Clear();
    LoadRoot(applyRootRules);
    Run* list = Run::GetContainingList(position);
    if (!list)
        return true;
    std::vector<Run*> chain;
    for (Run* r = list; r; r = Run::GetParent(r))
        chain.push_back(r);
    // Rules apply from the outermost element inwards; the stack keeps the innermost last.
    std::reverse(chain.begin(), chain.end());
    try
    {
        for (Run* r : chain)
        {
            m_open.push_back({r, nullptr, Asked(), 0});
            if (!ApplyRules(r))
                throw std::bad_alloc();
        }
    }
    catch (const std::bad_alloc&)
    {
        // Out of memory: a neutral state that allows everything rather than a wrong one.
        Clear();
        m_currentCopy = *RecordOf(0, &m_scratch);
        m_currentCopy.tagId = 0;
        m_current = &m_currentCopy;
        SetModel(m_currentCopy);
    }
    return true;
}

bool NestingChecker::PushOpenTag(Run* run)
{
    m_open.push_back({run, m_current, m_asked, ContentModelKeysGeneration()});
    if (ApplyRules(run))
        return true;
    // Rules only partly applied: popping would not give back the state the answers belong to.
    m_open.back().asked = Asked();
    return false;
}

inline bool NestingChecker::ApplyRules(Run* run)
{
    ForgetAnswers();
    if (!run || !run->IsTagRun())
        return true;
    SetCurrent(run->GetTagId());
    const ValidTagInfo& current = *m_current;
    if (!(current.flags & tagflag::Transparent))
        SetModel(current);
    // Most records re-allow and forbid nothing: those skip the call.
    if (current.reallowed || current.disallowed)
        PushAllowEntries(current);
    return Merge(m_inclusions, current.inclusions) && Merge(m_exclusions, current.exclusions);
}

Run* NestingChecker::PopOpenTag()
{
    if (m_open.empty())
        return nullptr;
    ForgetAnswers();
    const OpenEntry top = m_open.back();
    Run* run = top.run;
    m_open.pop_back();
    if (run->IsTagRun())
    {
        const ValidTagInfo& record = *RecordOf(run->GetTagId(), &m_scratch);
        Unmerge(m_inclusions, record.inclusions);
        Unmerge(m_exclusions, record.exclusions);
        if (record.reallowed || record.disallowed)
            PopAllowEntries(record);
    }
    // The record current before the push is the one Recompute would find again. When it is a
    // built-in record (fixed, not the copy) that sets the model itself, it is taken back as it is.
    const ValidTagInfo* before = top.before;
    if (before && before != &m_currentCopy && !(before->flags & tagflag::Transparent))
    {
        m_current = before;
        SetModel(*before);
        // The state is the one before the push again: so are its answers, unless the content
        // models changed meanwhile.
        if (top.generation == ContentModelKeysGeneration())
            m_asked = top.asked;
    }
    else
        Recompute();
    return run;
}

void NestingChecker::Recompute()
{
    auto it =
        std::find_if(m_open.rbegin(), m_open.rend(), [](const OpenEntry& e) { return e.run->IsTagRun(); });
    if (it == m_open.rend())
    {
        LoadRoot(false);
        return;
    }
    SetCurrent(it->run->GetTagId());
    if (!(m_current->flags & tagflag::Transparent))
    {
        SetModel(*m_current);
        return;
    }
    for (++it; it != m_open.rend(); ++it)
    {
        if (!it->run->IsTagRun())
            continue;
        const ValidTagInfo& outer = *RecordOf(it->run->GetTagId(), &m_scratch);
        if (!(outer.flags & tagflag::Transparent))
        {
            SetModel(outer);
            return;
        }
    }
    SetModel(*RecordOf(m_root, &m_scratch));
}

inline bool NestingChecker::ChildAllowed(std::int64_t t)
{
    if (m_table.IsPassThrough(static_cast<KERNO_TAG_ID>(t)))
        return true;
    const AllowEntry* found = nullptr;
    for (auto it = m_allow.rbegin(); it != m_allow.rend() && !found; ++it)
        if (IdListContains(t, it->list))
            found = &*it;
    if (Holds(m_exclusions, t))
        return false;
    if (found && found->allow == 0)
        return false;
    if (ContentModelContains(t, m_model, m_modelKeys))
        return true;
    return Holds(m_inclusions, t);
}

bool NestingChecker::AskChildAllowed(std::int64_t t)
{
    const bool allowed = ChildAllowed(t);
    // A built-in tag's answer depends on the open elements alone.
    if (t >= 0 && t < static_cast<std::int64_t>(kFirstDynamicTagId))
    {
        if (static_cast<std::uint64_t>(t - 283) < 2)
            m_asked.text[t - 283] = allowed ? 1 : 0;
        else
        {
            m_asked.tag = static_cast<std::int32_t>(t);
            m_asked.answer = allowed;
        }
    }
    return allowed;
}

bool NestingChecker::Allows(const ValidTagInfo& record, std::int64_t t)
{
    return record.AllowsChild(t);
}

bool NestingChecker::FindImpliedTag(std::int64_t t, ValidTagInfo* out, std::uint32_t mask)
{
    m_visited.clear();
    m_visited.push_back(static_cast<std::int64_t>(m_current->tagId));
    if (m_table.IsPassThrough(static_cast<KERNO_TAG_ID>(t)))
        return false;
    // The taken slots in order; the walk ends with the last of them.
    auto takenIds = [](IdSlots& list, std::vector<std::int64_t>& out) {
        Settle(list);
        out.clear();
        for (auto it = list.slots.begin(); it != list.slots.end() && out.size() < list.taken; ++it)
            if (*it != kFree)
                out.push_back(*it);
    };
    takenIds(m_inclusions, m_extra);
    m_extra.push_back(-1);
    // The same question in the same state is asked for most tags of a page: remember answers.
    takenIds(m_exclusions, m_heldExclusions);
    std::sort(m_heldExclusions.begin(), m_heldExclusions.end());
    m_heldExclusions.erase(std::unique(m_heldExclusions.begin(), m_heldExclusions.end()),
                           m_heldExclusions.end());
    const std::uint64_t generation = ContentModelKeysGeneration();
    std::uint64_t hash = reinterpret_cast<std::uintptr_t>(m_model) ^ (m_current->tagId << 40) ^
                         (static_cast<std::uint64_t>(t) << 20) ^ mask;
    hash = (hash ^ (hash >> 30)) * 0xBF58476D1CE4E5B9ull;
    hash = (hash ^ (hash >> 27)) * 0x94D049BB133111EBull;
    ImpliedSearch& entry = m_implied[(hash ^ (hash >> 31)) % m_implied.size()];
    if (entry.used && entry.model == m_model && entry.current == m_current->tagId && entry.tag == t &&
        entry.mask == mask && entry.generation == generation && entry.inclusions == m_extra &&
        entry.exclusions == m_heldExclusions)
    {
        if (!entry.found)
            return false;
        *out = entry.record;
        return true;
    }
    m_searchMetScratch = false;
    const bool ok = Search(m_model, m_extra.data(), t, mask, out);
    if (!m_searchMetScratch)
    {
        entry.used = true;
        entry.model = m_model;
        entry.current = m_current->tagId;
        entry.tag = t;
        entry.mask = mask;
        entry.generation = generation;
        entry.inclusions = m_extra;
        entry.exclusions = m_heldExclusions;
        entry.found = ok;
        if (ok)
            entry.record = *out;
    }
    return ok;
}

bool NestingChecker::Search(const PairEntry* model, const std::int64_t* extra, std::int64_t t,
                            std::uint32_t mask, ValidTagInfo* out)
{
    for (const PairEntry* p = model; p && p->key != kPairEnd; ++p)
    {
        if (p->key == kGroupKey)
        {
            const auto* group = reinterpret_cast<const PairEntry*>(static_cast<std::intptr_t>(p->value));
            if (group && Search(group, extra, t, mask, out))
                return true;
            continue;
        }
        if (p->key == kPairContinue)
        {
            p = reinterpret_cast<const PairEntry*>(static_cast<std::intptr_t>(p->value));
            if (!p)
                break;
            --p;
            continue;
        }
        if (p->key == kPairHidden)
        {
            p += p->value;
            continue;
        }
        if (p->key < 0 || p->key > 282)
            continue;
        if (TryCandidate(p->key, p + 1, false, t, mask, out))
            return true;
    }
    for (const std::int64_t* e = extra; e && *e != -1; ++e)
    {
        if (*e < 0 || *e > 282)
            continue;
        if (TryCandidate(*e, nullptr, true, t, mask, out))
            return true;
    }
    return false;
}

bool NestingChecker::TryCandidate(std::int64_t c, const PairEntry* rest, bool fromExtra, std::int64_t t,
                                  std::uint32_t mask, ValidTagInfo* out)
{
    ValidTagInfo scratch;
    const ValidTagInfo& record = *RecordOf(static_cast<KERNO_TAG_ID>(c), &scratch);
    // A record made up for a tag without rules is fixed unless the tag libraries answered.
    if (&record == &scratch && c != 0 && TagLibraryInfoHookInstalled())
        m_searchMetScratch = true;
    if (!(record.flags & mask))
        return false;
    if (c == kTR && (fromExtra || !LaterInList(rest, kTablePseudo)))
        return false;
    if (c == kTD && (fromExtra || !LaterInList(rest, kRowPseudo)))
        return false;
    if (Allows(record, t) && !Holds(m_exclusions, t))
    {
        *out = record;
        return true;
    }
    if (std::find(m_visited.begin(), m_visited.end(), c) != m_visited.end())
        return false;
    m_visited.push_back(c);
    Merge(m_exclusions, record.exclusions);
    bool ok = Search(record.contentModel, record.inclusions, t, mask, out);
    Unmerge(m_exclusions, record.exclusions);
    m_visited.pop_back();
    return ok;
}

Run* NestingChecker::FindOpenTag(KERNO_TAG_ID tag) const
{
    for (auto it = m_open.rbegin(); it != m_open.rend(); ++it)
        if (it->run->IsTagRun() && it->run->GetTagId() == tag)
            return it->run;
    return nullptr;
}
