#pragma once

#include "runmodel/TagRules.h"

#include <array>
#include <cstdint>
#include <vector>

class Run;
struct RunPosition;

// The open elements at an insertion point with the content rules they impose: whether a tag
// may be inserted there, and which omissible start tag would have to be implied first.
class NestingChecker
{
public:
    explicit NestingChecker(TagInfoTable& table);
    ~NestingChecker();
    NestingChecker(const NestingChecker&) = delete;
    NestingChecker& operator=(const NestingChecker&) = delete;

    bool Reset(const RunPosition& position, KERNO_TAG_ID rootTag, bool applyRootRules);
    bool PushOpenTag(Run* run);
    // Inline where the checker is defined (pushing an element calls it): callable from there only.
    bool ApplyRules(Run* run);
    Run* PopOpenTag();
    bool IsChildAllowed(std::int64_t tag)
    {
        // The runs of one element are asked about one after another, its texts most of all: the
        // last answers stand until the open elements change.
        if (static_cast<std::uint64_t>(tag - 283) < 2)
        {
            const std::int8_t answer = m_asked.text[tag - 283];
            if (answer >= 0)
                return answer != 0;
        }
        else if (tag == m_asked.tag)
            return m_asked.answer;
        return AskChildAllowed(tag);
    }
    bool FindImpliedTag(std::int64_t tag, ValidTagInfo* out, std::uint32_t flagMask);
    Run* FindOpenTag(KERNO_TAG_ID tag) const;

    const ValidTagInfo& CurrentRecord() const { return *m_current; }
    std::uint32_t CurrentFlags() const { return m_flags; }
    Run* InnermostOpen() const { return m_open.empty() ? nullptr : m_open.back().run; }
    std::size_t OpenCount() const { return m_open.size(); }

    // Whether the record allows t as a child, re-allowed descendant or inclusion.
    static bool Allows(const ValidTagInfo& record, std::int64_t t);

private:
    // The last answers given in the current state: white space (283) and text (284), asked
    // between the elements, apart from the last other built-in tag. One word, which pushing an
    // element saves and popping it restores.
    struct Asked
    {
        std::int8_t text[2] = {-1, -1}; // -1: not asked
        bool answer = false;
        std::int32_t tag = -1;
    };

    struct OpenEntry
    {
        Run* run;
        // The current record when the element was pushed; null when not known.
        const ValidTagInfo* before;
        // The answers of the state before the push, which popping the element restores, and the
        // content-model generation they were given in.
        Asked asked;
        std::uint64_t generation;
    };

    struct AllowEntry
    {
        const std::int64_t* list;
        int allow;
    };

    // Merged id lists: slots in merge order (free slots reused first), with a count per small
    // id so that membership needs no scan.
    struct IdSlots
    {
        static constexpr std::int64_t kCounted = 512;
        std::vector<std::int64_t> slots; // -2 marks a free slot
        std::uint32_t counts[kCounted] = {};
        std::size_t firstFree = 0; // every slot before it is taken
        std::size_t taken = 0;     // slots not free
        // The list merged alone into the empty set, its ids in the first slots in order, while
        // nothing else has changed the set.
        const std::int64_t* whole = nullptr;
        // A list merged into the empty set and not yet copied into the slots: the set holds
        // exactly its ids. Most such lists (SCRIPT's many exclusions) are taken out again before
        // anything else changes the set, and meanwhile only membership is asked.
        const std::int64_t* deferred = nullptr;
    };

    // A remembered implied-tag search: the answer depends only on what the key holds, since
    // the candidates' records are fixed (searches that asked the tag libraries are not kept).
    struct ImpliedSearch
    {
        bool used = false;
        const PairEntry* model = nullptr;
        std::uint64_t current = 0;
        std::int64_t tag = 0;
        std::uint32_t mask = 0;
        std::uint64_t generation = 0;
        std::vector<std::int64_t> inclusions; // as searched, -1 ended
        std::vector<std::int64_t> exclusions; // sorted, distinct
        bool found = false;
        ValidTagInfo record;
    };

    const ValidTagInfo* RecordOf(KERNO_TAG_ID tag, ValidTagInfo* scratch);
    bool AskChildAllowed(std::int64_t tag);
    void ForgetAnswers() { m_asked = Asked(); }
    bool ChildAllowed(std::int64_t tag);
    void SetModel(const ValidTagInfo& record);
    void SetCurrent(KERNO_TAG_ID tag);
    void LoadRoot(bool applyRules);
    // Most records have no such lists: those calls end here.
    static bool Merge(IdSlots& target, const std::int64_t* source)
    {
        if (!source || *source == -1)
            return true;
        if (target.taken == 0 && !target.deferred)
        {
            target.deferred = source;
            return true;
        }
        return Settle(target) && MergeList(target, source);
    }
    static void Unmerge(IdSlots& target, const std::int64_t* source)
    {
        if (!source || *source == -1)
            return;
        // The set held just this list: it is empty again, as taking the list out would leave it.
        if (target.deferred == source)
        {
            target.deferred = nullptr;
            return;
        }
        Settle(target);
        UnmergeList(target, source);
    }
    // Copies a deferred list into the slots, where the other steps expect the set.
    static bool Settle(IdSlots& target)
    {
        if (!target.deferred)
            return true;
        const std::int64_t* source = target.deferred;
        target.deferred = nullptr;
        return MergeList(target, source);
    }
    static bool MergeList(IdSlots& target, const std::int64_t* source);
    static void UnmergeList(IdSlots& target, const std::int64_t* source);
    static void ReleaseFirst(IdSlots& target, std::size_t n);
    static bool Holds(const IdSlots& list, std::int64_t id)
    {
        if (list.deferred)
            return HoldsDeferred(list.deferred, id);
        return id >= 0 && id < IdSlots::kCounted ? list.counts[id] != 0 : HoldsUncounted(list, id);
    }
    static bool HoldsDeferred(const std::int64_t* source, std::int64_t id);
    static bool HoldsUncounted(const IdSlots& list, std::int64_t id);
    void PushAllowEntries(const ValidTagInfo& record);
    void PopAllowEntries(const ValidTagInfo& record);
    void Recompute();
    void Clear();
    bool Search(const PairEntry* model, const std::int64_t* extra, std::int64_t t, std::uint32_t mask,
                ValidTagInfo* out);
    bool TryCandidate(std::int64_t c, const PairEntry* rest, bool fromExtra, std::int64_t t,
                      std::uint32_t mask, ValidTagInfo* out);

    TagInfoTable& m_table;
    KERNO_TAG_ID m_root = 0;
    IdSlots m_inclusions;
    IdSlots m_exclusions;
    std::vector<AllowEntry> m_allow; // newest last
    std::vector<OpenEntry> m_open;   // innermost last
    std::vector<std::int64_t> m_visited;
    std::vector<std::int64_t> m_extra;
    std::vector<std::int64_t> m_heldExclusions;
    std::array<ImpliedSearch, 64> m_implied;
    bool m_searchMetScratch = false;
    // The last built-in tags asked about in this state and their answers.
    Asked m_asked;
    std::uint32_t m_flags = 0;
    const PairEntry* m_model = nullptr;
    const ContentModelKeys* m_modelKeys = nullptr;
    // The innermost tag's record: the table's own or m_currentCopy (see SetCurrent).
    const ValidTagInfo* m_current = &m_currentCopy;
    ValidTagInfo m_currentCopy;
    ValidTagInfo m_scratch;
};
