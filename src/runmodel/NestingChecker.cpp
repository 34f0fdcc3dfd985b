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

ValidTagInfo NestingChecker::RecordOf(KERNO_TAG_ID tag)
{
    return *m_table.GetTagInfo(tag, &m_scratch);
}

void NestingChecker::LoadRoot(bool applyRules)
{
    m_current = RecordOf(m_root);
    m_flags = m_current.flags;
    m_model = m_current.contentModel;
    if (applyRules)
    {
        PushAllowEntries(m_current);
        Merge(m_inclusions, m_current.inclusions);
        Merge(m_exclusions, m_current.exclusions);
    }
}

bool NestingChecker::Merge(std::vector<std::int64_t>& target, const std::int64_t* source)
{
    for (const std::int64_t* p = source; p && *p != -1; ++p)
    {
        if (*p == kFree)
            continue;
        auto slot = std::find(target.begin(), target.end(), kFree);
        if (slot == target.end())
        {
            try
            {
                target.resize(target.size() + 16, kFree);
            }
            catch (const std::bad_alloc&)
            {
                return false;
            }
            slot = std::find(target.begin(), target.end(), kFree);
        }
        *slot = *p;
    }
    return true;
}

void NestingChecker::Unmerge(std::vector<std::int64_t>& target, const std::int64_t* source)
{
    for (const std::int64_t* p = source; p && *p != -1; ++p)
    {
        auto slot = std::find(target.begin(), target.end(), *p);
        if (slot != target.end())
            *slot = kFree;
    }
}

bool NestingChecker::Holds(const std::vector<std::int64_t>& list, std::int64_t id)
{
    return id != kFree && std::find(list.begin(), list.end(), id) != list.end();
}

void NestingChecker::PushAllowEntries(const ValidTagInfo& record)
{
    if (record.reallowed)
        m_allow.push_back({record.reallowed, 1});
    if (record.disallowed)
        m_allow.push_back({record.disallowed, 0});
}

void NestingChecker::PopAllowEntries(const ValidTagInfo& record)
{
    if (record.disallowed && !m_allow.empty())
        m_allow.pop_back();
    if (record.reallowed && !m_allow.empty())
        m_allow.pop_back();
}

void NestingChecker::Clear()
{
    std::fill(m_inclusions.begin(), m_inclusions.end(), kFree);
    std::fill(m_exclusions.begin(), m_exclusions.end(), kFree);
    m_allow.clear();
    m_open.clear();
}

bool NestingChecker::Reset(const RunPosition& position, KERNO_TAG_ID rootTag, bool applyRootRules)
{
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
            m_open.push_back(r);
            if (!ApplyRules(r))
                throw std::bad_alloc();
        }
    }
    catch (const std::bad_alloc&)
    {
        // Out of memory: a neutral state that allows everything rather than a wrong one.
        Clear();
        m_current = RecordOf(0);
        m_current.tagId = 0;
        m_flags = m_current.flags;
        m_model = m_current.contentModel;
    }
    return true;
}

bool NestingChecker::PushOpenTag(Run* run)
{
    m_open.push_back(run);
    return ApplyRules(run);
}

bool NestingChecker::ApplyRules(Run* run)
{
    if (!run || !run->IsTagRun())
        return true;
    ValidTagInfo record = RecordOf(run->GetTagId());
    m_current = record;
    if (!(record.flags & tagflag::Transparent))
    {
        m_flags = record.flags;
        m_model = record.contentModel;
    }
    PushAllowEntries(record);
    return Merge(m_inclusions, record.inclusions) && Merge(m_exclusions, record.exclusions);
}

Run* NestingChecker::PopOpenTag()
{
    if (m_open.empty())
        return nullptr;
    Run* run = m_open.back();
    m_open.pop_back();
    if (run->IsTagRun())
    {
        ValidTagInfo record = RecordOf(run->GetTagId());
        Unmerge(m_inclusions, record.inclusions);
        Unmerge(m_exclusions, record.exclusions);
        PopAllowEntries(record);
    }
    Recompute();
    return run;
}

void NestingChecker::Recompute()
{
    auto it = std::find_if(m_open.rbegin(), m_open.rend(), [](Run* r) { return r->IsTagRun(); });
    if (it == m_open.rend())
    {
        LoadRoot(false);
        return;
    }
    m_current = RecordOf((*it)->GetTagId());
    if (!(m_current.flags & tagflag::Transparent))
    {
        m_flags = m_current.flags;
        m_model = m_current.contentModel;
        return;
    }
    for (++it; it != m_open.rend(); ++it)
    {
        if (!(*it)->IsTagRun())
            continue;
        ValidTagInfo outer = RecordOf((*it)->GetTagId());
        if (!(outer.flags & tagflag::Transparent))
        {
            m_flags = outer.flags;
            m_model = outer.contentModel;
            return;
        }
    }
    ValidTagInfo root = RecordOf(m_root);
    m_flags = root.flags;
    m_model = root.contentModel;
}

bool NestingChecker::IsChildAllowed(std::int64_t t)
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
    if (ContentModelContains(t, m_model))
        return true;
    return Holds(m_inclusions, t);
}

bool NestingChecker::Allows(const ValidTagInfo& record, std::int64_t t)
{
    return record.AllowsChild(t);
}

bool NestingChecker::FindImpliedTag(std::int64_t t, ValidTagInfo* out, std::uint32_t mask)
{
    m_visited.clear();
    m_visited.push_back(static_cast<std::int64_t>(m_current.tagId));
    if (m_table.IsPassThrough(static_cast<KERNO_TAG_ID>(t)))
        return false;
    std::vector<std::int64_t> extra;
    for (std::int64_t id : m_inclusions)
        if (id != kFree)
            extra.push_back(id);
    extra.push_back(-1);
    return Search(m_model, extra.data(), t, mask, out);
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
    ValidTagInfo record = RecordOf(static_cast<KERNO_TAG_ID>(c));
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
    bool found = Search(record.contentModel, record.inclusions, t, mask, out);
    Unmerge(m_exclusions, record.exclusions);
    m_visited.pop_back();
    return found;
}

Run* NestingChecker::FindOpenTag(KERNO_TAG_ID tag) const
{
    for (auto it = m_open.rbegin(); it != m_open.rend(); ++it)
        if ((*it)->IsTagRun() && (*it)->GetTagId() == tag)
            return *it;
    return nullptr;
}
