#pragma once

#include "runmodel/TagRules.h"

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
    bool ApplyRules(Run* run);
    Run* PopOpenTag();
    bool IsChildAllowed(std::int64_t tag);
    bool FindImpliedTag(std::int64_t tag, ValidTagInfo* out, std::uint32_t flagMask);
    Run* FindOpenTag(KERNO_TAG_ID tag) const;

    const ValidTagInfo& CurrentRecord() const { return m_current; }
    std::uint32_t CurrentFlags() const { return m_flags; }
    Run* InnermostOpen() const { return m_open.empty() ? nullptr : m_open.back(); }
    std::size_t OpenCount() const { return m_open.size(); }

    // Whether the record allows t as a child, re-allowed descendant or inclusion.
    static bool Allows(const ValidTagInfo& record, std::int64_t t);

private:
    struct AllowEntry
    {
        const std::int64_t* list;
        int allow;
    };

    ValidTagInfo RecordOf(KERNO_TAG_ID tag);
    void LoadRoot(bool applyRules);
    bool Merge(std::vector<std::int64_t>& target, const std::int64_t* source);
    static void Unmerge(std::vector<std::int64_t>& target, const std::int64_t* source);
    static bool Holds(const std::vector<std::int64_t>& list, std::int64_t id);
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
    std::vector<std::int64_t> m_inclusions; // -2 marks a free slot
    std::vector<std::int64_t> m_exclusions;
    std::vector<AllowEntry> m_allow; // newest last
    std::vector<Run*> m_open;        // innermost last
    std::vector<std::int64_t> m_visited;
    std::uint32_t m_flags = 0;
    const PairEntry* m_model = nullptr;
    ValidTagInfo m_current;
    ValidTagInfo m_scratch;
};
