#pragma once

#include "runmodel/PairList.h"
#include "runmodel/Run.h"
#include "runmodel/TagIds.h"

#include <atomic>
#include <cstdint>
#include <memory>
#include <string>
#include <vector>

// Content-model keys besides tag ids.
inline constexpr std::int64_t kSequenceOpen = 299;
inline constexpr std::int64_t kSequenceClose = 300;
inline constexpr std::int64_t kGroupKey = 301;
inline constexpr std::int64_t kNoGroup = -1;

// Flags of a tag record.
namespace tagflag
{
inline constexpr std::uint32_t ImpliedStart = 0x1;
inline constexpr std::uint32_t OptionalEnd = 0x2;
inline constexpr std::uint32_t WhiteSpaceContent = 0x40;
inline constexpr std::uint32_t Empty = 0x100;
inline constexpr std::uint32_t ElementContent = 0x200;
inline constexpr std::uint32_t ParsedContent = 0x400;
inline constexpr std::uint32_t ReplaceableData = 0x800;
inline constexpr std::uint32_t CharacterData = 0x1000;
inline constexpr std::uint32_t ScriptData = 0x2000;
inline constexpr std::uint32_t SystemData = 0x4000;
inline constexpr std::uint32_t Transparent = 0x8000;
inline constexpr std::uint32_t EmptyElement = 0x100000;
inline constexpr std::uint32_t WithContent = 0x200000;
inline constexpr std::uint32_t FromTagLibrary = 0x40000000;
inline constexpr std::uint32_t PassThrough = 0x80000000;
} // namespace tagflag

// The transcribed form of the rule data (see TagRulesA.inc / TagRulesB.inc).
struct RuleItem
{
    std::int64_t key;
    std::int64_t value; // occurrence code, or a group number under kGroupKey
};

struct RuleRecord
{
    std::uint64_t tagId;
    std::uint32_t flags;
    const RuleItem* model;
    const std::int64_t* inclusions;
    const std::int64_t* exclusions;
    const std::int64_t* booleans;
    const std::int64_t* reallowed;
    const std::int64_t* disallowed;
};

struct AttrRule
{
    std::int64_t attrId; // -1 ends the list
    std::int32_t flags;  // sign bit: a boolean attribute
    std::int64_t value;
    std::int64_t zero;
};

// The keys a content model reaches, groups and continuations followed, so that a membership
// test is a bit test rather than a walk. Keys outside the bit range are only flagged; a query
// for such a key walks the list. Valid only for the list and the definitions it was made for.
struct ContentModelKeys
{
    static constexpr std::int64_t kLow = -8;
    static constexpr std::int64_t kCount = 512;

    void Collect(const PairEntry* list, std::uint64_t generation);

    const PairEntry* model = nullptr;
    std::uint64_t generation = 0;
    bool any = false;     // reaches {ANY}
    bool outside = false; // reaches a key outside the bit range
    std::uint64_t bits[kCount / 64] = {};
};

// One tag's rules. Lists are shared with the rule set and never owned here.
struct ValidTagInfo
{
    // The allowed-children test alone ({ANY} allows everything; nested groups are followed).
    bool InAllowedChildren(std::int64_t id) const;
    // Allowed children, inclusions or re-allowed descendants, unless both disallowed and excluded.
    bool AllowsChild(std::int64_t id) const;
    // The record of an attribute; without one the scratch record (id, flags 256). For id 0 the
    // scratch record names the attribute looked up (and added) from the value, flags bit 31.
    const AttrRule* GetAttributeInfo(std::int64_t attrId, const char16_t* value, AttrRule* scratch) const;
    bool AttributeAlwaysRecorded(std::int64_t attrId) const;

    std::uint64_t tagId = 0;
    std::uint32_t flags = 0;
    const PairEntry* contentModel = nullptr;
    const std::int64_t* inclusions = nullptr;
    const std::int64_t* exclusions = nullptr;
    const AttrRule* attributes = nullptr;
    const std::int64_t* reallowed = nullptr;
    const std::int64_t* disallowed = nullptr;
    // The keys of contentModel when the rule set built it; ignored once contentModel changes.
    const ContentModelKeys* childKeys = nullptr;
};

// Records of dynamic tags (ids from 4096), indexed by id - 4096.
class ValidTagArray
{
public:
    std::size_t Size() const { return m_records.size(); }
    void Resize(std::size_t size) { m_records.resize(size); }
    ValidTagInfo* At(std::size_t index)
    {
        return index < m_records.size() ? m_records[index].get() : nullptr;
    }
    const ValidTagInfo* At(std::size_t index) const
    {
        return index < m_records.size() ? m_records[index].get() : nullptr;
    }
    void Set(std::size_t index, const ValidTagInfo& record);
    // The record of a dynamic tag id; an id outside the array throws std::invalid_argument.
    ValidTagInfo* GetAt(KERNO_TAG_ID id);
    // The array holds bound - 4096 entries.
    void SetSize(KERNO_TAG_ID bound);
    void CopyFrom(const ValidTagArray& other);

private:
    std::vector<std::unique_ptr<ValidTagInfo>> m_records;
};

// A built-in set of tag rules: records in order (the last record of a tag wins), ending with a
// record whose tag id is -1.
class TagRuleSet
{
public:
    static TagRuleSet& DocumentRules();   // rule set A
    static TagRuleSet& PermissiveRules(); // rule set B
    // A fresh copy of a built-in set, for definitions committed apart from the process-wide ones.
    static std::unique_ptr<TagRuleSet> Create(bool permissive);

    enum Group
    {
        LockGroup,
        InlineGroup,
        BlockGroup,
        FlowGroup,
        TitleGroup
    };
    const PairEntry* GetGroup(Group group) const { return m_groups.at(group); }
    // A content model of its own for defined tags: tag entries (code 2) and groups.
    const PairEntry* MakeList(const std::vector<PairEntry>& items);
    // Points the last group slot of a list (a built-in group, or HEAD's content model) at the
    // list of defined tags.
    bool InstallDefinedGroup(const PairEntry* inList, const PairEntry* definedTags);
    const ValidTagInfo* FindRecord(KERNO_TAG_ID id) const;

    const std::vector<ValidTagInfo>& Records() const { return m_records; }
    ValidTagArray& DynamicRecords() const { return m_dynamic; }
    const char16_t* PublicId() const { return u"-//W3C//DTD HTML 3.2 Draft//EN"; }
    const char16_t* Name() const { return u"HTML 3.2 Draft"; }
    const char16_t* Description() const { return u"Preliminary HTML 3.2 Document Type Definition"; }

    TagRuleSet(const RuleRecord* records, std::size_t count, const RuleItem* const* groups,
               std::size_t groupCount);
    ~TagRuleSet();
    TagRuleSet(const TagRuleSet&) = delete;
    TagRuleSet& operator=(const TagRuleSet&) = delete;

private:
    const PairEntry* BuildList(const RuleItem* items);
    void CollectKeys(std::uint64_t generation);
    const AttrRule* BuildBooleans(const std::int64_t* ids);

    std::vector<ValidTagInfo> m_records;
    std::vector<std::unique_ptr<PairEntry[]>> m_lists;
    std::vector<std::unique_ptr<AttrRule[]>> m_attrRules;
    std::vector<const PairEntry*> m_groups;
    // Keys of the built content models, parallel to the built lists (null for other lists).
    std::vector<std::unique_ptr<ContentModelKeys>> m_keys;
    mutable ValidTagArray m_dynamic;
};

// Whether a tag id is allowed by a content model: {ANY} everywhere, nested groups depth-first.
bool ContentModelContains(std::int64_t tagId, const PairEntry* model);
// Changes whenever defined tags are installed into lists; keys of another generation are stale.
// Inline, as the next: asked for every element pushed and popped and every child placed.
extern std::atomic<std::uint64_t> g_contentModelKeysGeneration;
inline std::uint64_t ContentModelKeysGeneration()
{
    return g_contentModelKeysGeneration.load(std::memory_order_relaxed);
}
// The same answer, from keys when they are still those of model.
inline bool ContentModelContains(std::int64_t tagId, const PairEntry* model, const ContentModelKeys* keys)
{
    if (!keys || keys->model != model || !model || keys->generation != ContentModelKeysGeneration())
        return ContentModelContains(tagId, model);
    if (tagId == 283 || keys->any)
        return true;
    const std::int64_t bit = tagId - ContentModelKeys::kLow;
    if (bit >= 0 && bit < ContentModelKeys::kCount)
        return (keys->bits[bit / 64] >> (bit % 64)) & 1;
    return keys->outside && ContentModelContains(tagId, model);
}

std::uint32_t ComposeTagFlags(int endTagKind, int emptiness, std::uint32_t contentBits);

// The tag libraries are built later; they answer through this hook (entry flags of the tag).
using TagLibraryInfoHook = bool (*)(KERNO_TAG_ID id, std::uint32_t* entryFlags);
void SetTagLibraryInfoHook(TagLibraryInfoHook hook);
bool TagLibraryInfoHookInstalled();

// A rule set wrapped with the records of dynamic tags and the eight named tag lists.
class TagInfoTable
{
public:
    enum List
    {
        BlockTags,
        InlineTags,
        TextContainerTags,
        FlowContainerTags,
        OpaqueTags,
        StructuralTags,
        LabelTags,
        AtomicTags,
        ListCount
    };

    TagInfoTable(const TagRuleSet& rules, int codePage, std::uint32_t options);

    static TagInfoTable& DocumentTable();
    static TagInfoTable& PermissiveTable();

    const ValidTagInfo* GetTagInfo(KERNO_TAG_ID id, ValidTagInfo* scratch)
    {
        // Asked for every tag parsed: built-in tags with rules answer here.
        if (id < m_index.size() && !(m_index[id]->flags & tagflag::PassThrough))
            return m_index[id];
        return GetTagInfoOther(id, scratch);
    }
    const ValidTagInfo* GetTagInfoByName(const char16_t* name, ValidTagInfo* scratch);
    const ValidTagInfo* GetTagInfoAndName(KERNO_TAG_ID id, ValidTagInfo* scratch, const char16_t** name);
    bool IsPassThrough(KERNO_TAG_ID id) const
    {
        // Asked for every run inserted: built-in ids answer here.
        if (id < kFirstDynamicTagId && id < m_index.size())
            return (m_index[id]->flags & tagflag::PassThrough) != 0;
        return IsPassThroughOther(id);
    }
    bool IsUndefinedTag(KERNO_TAG_ID id) const
    {
        // Asked for every end tag: built-in ids answer here.
        if (id < kFirstDynamicTagId)
            return id < m_index.size() ? (m_index[id]->flags & tagflag::PassThrough) != 0 : true;
        return IsUndefinedOther(id);
    }
    bool IsLibraryTag(KERNO_TAG_ID id) const;
    bool IsCustomTag(KERNO_TAG_ID id) const;
    bool IsStructuralTag(KERNO_TAG_ID id) const;
    bool IsStructuralButNotDivOrForm(KERNO_TAG_ID id) const;
    bool IsLabelTag(KERNO_TAG_ID id) const;
    int GetSiblingGroup(KERNO_TAG_ID id) const;
    const std::int64_t* GetList(List list) const { return m_lists[list].data(); }
    const std::u16string& GetListSource(List list) const { return m_sources[list]; }
    std::uint32_t Options() const { return m_options; }

    // Appends the names of defined server tags once the definitions are committed.
    void RefreshDefinedTagLists(const std::u16string* definedTexts);

private:
    void CopyDynamicRecords();
    bool IsPassThroughOther(KERNO_TAG_ID id) const;
    bool IsUndefinedOther(KERNO_TAG_ID id) const;
    const ValidTagInfo* GetTagInfoOther(KERNO_TAG_ID id, ValidTagInfo* scratch);

    std::uint32_t m_options;
    const TagRuleSet& m_rules;
    std::vector<const ValidTagInfo*> m_index;
    ValidTagArray m_dynamic;
    std::size_t m_dynamicCount = 0;
    std::vector<std::int64_t> m_lists[ListCount];
    std::u16string m_sources[ListCount];
    bool m_ownsSources = false;
};

class Run;

// Run tests over a table. Positioning (absolute 1, relative 2, else 0) and the design view's
// layout kind belong to later parts of the program; they answer through these hooks.
using RunPositioningHook = int (*)(const Run* run, const void* styleContext);
using RunLayoutKindHook = int (*)(const Run* run);
void SetRunPositioningHook(RunPositioningHook hook);
void SetRunLayoutKindHook(RunLayoutKindHook hook);

// The id a run counts as in content models: white space 283, other text 284. Inline: asked
// for every run inserted.
inline KERNO_TAG_ID GetRunContentTagId(const Run* run)
{
    if (!run)
        return 283;
    switch (run->GetKind())
    {
    case kRunText:
        return run->IsWhiteSpaceText() ? 283 : 284;
    case kRunEmptyTag:
    case kRunTag:
        return run->GetTagId() == 160 ? 283 : run->GetTagId();
    case kRunObject:
        return run->GetTagId();
    default:
        return 283;
    }
}
bool IsStructuralRun(const TagInfoTable& table, const Run* run, const void* styleContext);
bool IsOpaqueRun(const TagInfoTable& table, const Run* run);
bool IsLayerOrTableRun(const TagInfoTable& table, const Run* run, const void* styleContext);
bool IsLayerRun(const TagInfoTable& table, const Run* run, const void* styleContext);
bool IsSplittableFormattingRun(const TagInfoTable& table, const Run* run, const void* styleContext);

// Process-wide tag sets, each a -1-terminated id list.
namespace tagsets
{
const std::int64_t* InlineFormattingTags();
const std::int64_t* InlineFormattingTagsNoFont();
const std::int64_t* ParagraphTags();
const std::int64_t* ListTags();
const std::int64_t* ListItemTags();
const std::int64_t* ItemListTags();
const std::int64_t* TableCellTags();
const std::int64_t* BlockBreakTags();
const std::int64_t* BlockFormatTags();
const std::int64_t* DocumentFrameTags();
const std::int64_t* LayerOrTableTags();
const std::int64_t* TextBlockTags();
const std::int64_t* LayerTags();
const std::int64_t* GQStatementTags();
const std::int64_t* RegionTags();
const std::int64_t* TemplateRegionTags();
const char16_t* DefaultListSource(TagInfoTable::List list);
} // namespace tagsets
