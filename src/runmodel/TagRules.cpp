#include "runmodel/TagRules.h"

#include "runmodel/Run.h"

#include <algorithm>
#include <atomic>
#include <deque>
#include <mutex>
#include <stdexcept>

namespace
{
#include "runmodel/TagRulesA.inc"
#include "runmodel/TagRulesB.inc"

TagLibraryInfoHook g_tagLibraryInfo = nullptr;

const char16_t* const kDefaultSources[TagInfoTable::ListCount] = {
    u"P,UL,OL,MENU,DIR,PRE,DL,DIV,CENTER,BLOCKQUOTE,FORM,ISINDEX,HR,TABLE,LAYER,ILAYER,BUTTON,FIELDSET,"
    u"LEGEND,"
    u"IFRAME,{#CUSTOMOBJ}",
    u"{ANY},{CDATA},}TEXT{,TT,I,B,U,S,STRIKE,BIG,SMALL,SUB,SUP,EM,STRONG,DFN,CODE,SAMP,KBD,VAR,CITE,A,IMG,"
    u"APPLET,FONT,BASEFONT,BR,SCRIPT,STYLE,MAP,INPUT,SELECT,TEXTAREA,EMBED,OBJECT,SPAN,ACRONYM,ABBREV,ABBR,"
    u"INS,"
    u"DEL,BDO,Q,NOSCRIPT,LABEL,{#XQUELLOR}",
    u"P,H1,H2,H3,H4,H5,H6,PRE,BLOCKQUOTE,LI,DT,DD,TH,TD,UL,OL,DL,CAPTION,ADDRESS,FORM,DIV,CENTER,BODY,LAYER,"
    u"ILAYER,BUTTON,FIELDSET,LEGEND,IFRAME,{#CUSTOMOBJ},alternatingitemtemplate,edititemtemplate,"
    u"footertemplate,headertemplate,itemtemplate,selecteditemtemplate,separatortemplate",
    u"BODY,DIV,CENTER,BLOCKQUOTE,FORM,TH,TD,LAYER,ILAYER,UL,OL,DL,BUTTON,FIELDSET,IFRAME,NAV,{#CUSTOMOBJ},"
    u"alternatingitemtemplate,edititemtemplate,footertemplate,headertemplate,itemtemplate,"
    u"selecteditemtemplate,separatortemplate,",
    u"SELECT,TEXTAREA,MAP,APPLET,EMBED,OBJECT,SCRIPT,NOSCRIPT,STYLE,{#XQUELLOR},LX:TEMPLATE,"
    u"LXTInstance:FileInstance,LX:LIBITEM,LX:EDITABLE,LXTemplate:Editable,LXTemplate:If,LXTemplate:IfClause,"
    u"LXTemplate:MultipleIf,LXTemplate:PassthroughIf,LXTemplate:PassthroughIfClause,"
    u"LXTemplate:PassthroughMultipleIf,LXTemplate:PassthroughRepeat,LXTemplate:Repeat,LXTInstance:Editable,"
    u"LXTInstance:Repeat,LXTInstance:RepeatEntry",
    u"FORM,TABLE,TR,CAPTION,MENU,DIR,SCRIPT,STYLE,LAYER,ILAYER,DIV,IFRAME,LABEL,NOSCRIPT,{#CUSTOMOBJ},"
    u"LX:TEMPLATE,LXTInstance:FileInstance,LX:EDITABLE,LX:LIBITEM,LX:DECORATION,LXTemplate:Editable,"
    u"LXTemplate:If,LXTemplate:IfClause,LXTemplate:MultipleIf,LXTemplate:PassthroughIf,"
    u"LXTemplate:PassthroughIfClause,LXTemplate:PassthroughMultipleIf,LXTemplate:PassthroughRepeat,"
    u"LXTemplate:Repeat,LXTInstance:Editable,LXTInstance:Repeat,LXTInstance:RepeatEntry,"
    u"alternatingitemtemplate,edititemtemplate,footertemplate,headertemplate,itemtemplate,"
    u"selecteditemtemplate,separatortemplate,xsl:for-each",
    u"LABEL",
    u"}TEXT{,BR,IMG,APPLET,BUTTON,HR,INPUT,ISINDEX,SELECT,TEXTAREA,EMBED,OBJECT,TABLE",
};

const char16_t* const kTemplateRegionSource =
    u"LX:TEMPLATE,LXTInstance:FileInstance,LX:EDITABLE,LX:LIBITEM,LXTemplate:Editable,LXTemplate:If,"
    u"LXTemplate:IfClause,LXTemplate:MultipleIf,LXTemplate:PassthroughIf,LXTemplate:PassthroughIfClause,"
    u"LXTemplate:PassthroughMultipleIf,LXTemplate:PassthroughRepeat,LXTemplate:Repeat,LXTInstance:Editable,"
    u"LXTInstance:Repeat,LXTInstance:RepeatEntry";

const char16_t* const kSiblingGroupSources[] = {
    u"LI,DD,DT",
    u"UL,OL,DL,MENU,DIR",
    u"TR,TD,TH",
    u"SELECT,TEXTAREA,BUTTON,LEGEND,LABEL",
    u"FIELDSET",
    u"FORM,MAP,APPLET,EMBED,OBJECT,SCRIPT,STYLE,TABLE",
    u"HTML,HEAD,BODY,FRAMESET,LAYER,ILAYER,{#XQUELLOR},{#CUSTOMOBJ}",
};

const std::vector<std::int64_t>& Parsed(const char16_t* source)
{
    // Sets are parsed once and kept for the whole run; the key is the source's address.
    static std::deque<std::pair<const char16_t*, std::vector<std::int64_t>>> cache;
    for (const auto& entry : cache)
        if (entry.first == source)
            return entry.second;
    cache.emplace_back(source, ParseTagIdList(source));
    return cache.back().second;
}

const std::vector<std::vector<std::int64_t>>& SiblingGroups()
{
    static const std::vector<std::vector<std::int64_t>> groups = [] {
        std::vector<std::vector<std::int64_t>> g;
        for (const char16_t* s : kSiblingGroupSources)
            g.push_back(ParseTagIdList(s));
        return g;
    }();
    return groups;
}

bool Contains(std::int64_t id, const std::vector<std::int64_t>& list)
{
    return IdListContains(id, list.data());
}

} // namespace

// Installing defined tags changes lists in place, and a list may reach groups of other rule
// sets; every set then collects its keys again under a new generation, and keys of an older
// generation are never trusted.
std::atomic<std::uint64_t> g_contentModelKeysGeneration{1};

namespace
{
struct LiveRuleSets
{
    std::mutex lock;
    std::vector<TagRuleSet*> sets;
};

LiveRuleSets& Live()
{
    static auto* live = new LiveRuleSets; // outlives the static rule sets
    return *live;
}

const PairEntry* GroupList(const PairEntry* entry)
{
    return reinterpret_cast<const PairEntry*>(static_cast<std::intptr_t>(entry->value));
}

// The walk shared by the membership test and the key collection: visit(key) returning true
// stops it. Groups are shallow; the stack spills to the heap only past its fixed part.
template <class Visit> bool WalkContentModel(const PairEntry* model, Visit&& visit)
{
    const PairEntry* fixed[32];
    std::vector<const PairEntry*> spilled;
    std::size_t depth = 0;
    auto push = [&](const PairEntry* list) {
        if (depth < std::size(fixed))
            fixed[depth++] = list;
        else
            spilled.push_back(list);
    };
    if (model)
        push(model);
    while (depth > 0 || !spilled.empty())
    {
        const PairEntry* p;
        if (!spilled.empty())
        {
            p = spilled.back();
            spilled.pop_back();
        }
        else
            p = fixed[--depth];
        for (; p && p->key != kPairEnd; ++p)
        {
            if (visit(p->key))
                return true;
            if (p->key == kGroupKey && p->value)
                push(GroupList(p));
            else if (p->key == kPairContinue)
            {
                p = GroupList(p);
                if (!p)
                    break;
                --p;
            }
            else if (p->key == kPairHidden)
                p += p->value;
        }
    }
    return false;
}
} // namespace

void ContentModelKeys::Collect(const PairEntry* list, std::uint64_t gen)
{
    any = false;
    outside = false;
    std::fill(std::begin(bits), std::end(bits), 0);
    // Malformed lists that loop would never end a full walk; such a list keeps no keys and is
    // always walked, where a match ends the walk as before.
    std::size_t steps = 0;
    bool bounded = !WalkContentModel(list, [&](std::int64_t key) {
        if (++steps > (1u << 20))
            return true;
        if (key == 283)
            any = true;
        const std::int64_t bit = key - kLow;
        if (bit >= 0 && bit < kCount)
            bits[bit / 64] |= std::uint64_t{1} << (bit % 64);
        else
            outside = true;
        return false;
    });
    model = bounded ? list : nullptr;
    generation = gen;
}

ValidTagInfo* ValidTagArray::GetAt(KERNO_TAG_ID id)
{
    if (id < kFirstDynamicTagId || id - kFirstDynamicTagId >= m_records.size())
        throw std::invalid_argument("tag id outside the dynamic records");
    return m_records[id - kFirstDynamicTagId].get();
}

void ValidTagArray::SetSize(KERNO_TAG_ID bound)
{
    m_records.resize(bound > kFirstDynamicTagId ? bound - kFirstDynamicTagId : 0);
}

void ValidTagArray::CopyFrom(const ValidTagArray& other)
{
    m_records.clear();
    m_records.resize(other.m_records.size());
    for (std::size_t i = 0; i < other.m_records.size(); ++i)
        if (other.m_records[i])
            m_records[i] = std::make_unique<ValidTagInfo>(*other.m_records[i]);
}

bool ValidTagInfo::InAllowedChildren(std::int64_t id) const
{
    return ContentModelContains(id, contentModel, childKeys);
}

bool ValidTagInfo::AllowsChild(std::int64_t id) const
{
    bool allowed = InAllowedChildren(id) || IdListContains(id, reallowed) || IdListContains(id, inclusions);
    bool forbidden = IdListContains(id, disallowed) && IdListContains(id, exclusions);
    return allowed && !forbidden;
}

const AttrRule* ValidTagInfo::GetAttributeInfo(std::int64_t attrId, const char16_t* value,
                                               AttrRule* scratch) const
{
    if (attrId != 0)
    {
        for (const AttrRule* r = attributes; r && r->attrId != -1; ++r)
            if (r->attrId == attrId)
                return r;
        *scratch = {attrId, 256, 0, 0};
        return scratch;
    }
    *scratch = {0, static_cast<std::int32_t>(0x80000000u),
                static_cast<std::int64_t>(LookupAttrId(value, false, true)), 0};
    return scratch;
}

bool ValidTagInfo::AttributeAlwaysRecorded(std::int64_t attrId) const
{
    for (const AttrRule* r = attributes; r && r->attrId != -1; ++r)
        if (r->attrId == attrId)
            return r->flags < 0;
    return false;
}

void ValidTagArray::Set(std::size_t index, const ValidTagInfo& record)
{
    if (index >= m_records.size())
        m_records.resize(index + 1);
    m_records[index] = std::make_unique<ValidTagInfo>(record);
}

TagRuleSet::TagRuleSet(const RuleRecord* records, std::size_t count, const RuleItem* const* groups,
                       std::size_t groupCount)
{
    // Groups refer only to groups before them, so one pass builds them all.
    for (std::size_t i = 0; i < groupCount; ++i)
        m_groups.push_back(BuildList(groups[i]));
    m_records.reserve(count + 1);
    for (std::size_t i = 0; i < count; ++i)
    {
        const RuleRecord& r = records[i];
        ValidTagInfo info;
        info.tagId = r.tagId;
        info.flags = r.flags;
        info.contentModel = r.model ? BuildList(r.model) : nullptr;
        info.childKeys = r.model ? m_keys.back().get() : nullptr;
        info.inclusions = r.inclusions;
        info.exclusions = r.exclusions;
        info.attributes = BuildBooleans(r.booleans);
        info.reallowed = r.reallowed;
        info.disallowed = r.disallowed;
        m_records.push_back(info);
    }
    ValidTagInfo end;
    end.tagId = static_cast<std::uint64_t>(-1);
    m_records.push_back(end);
    LiveRuleSets& live = Live();
    std::lock_guard<std::mutex> guard(live.lock);
    CollectKeys(g_contentModelKeysGeneration.load());
    live.sets.push_back(this);
}

TagRuleSet::~TagRuleSet()
{
    LiveRuleSets& live = Live();
    std::lock_guard<std::mutex> guard(live.lock);
    std::erase(live.sets, this);
}

void TagRuleSet::CollectKeys(std::uint64_t generation)
{
    for (std::size_t i = 0; i < m_keys.size(); ++i)
        if (m_keys[i])
            m_keys[i]->Collect(m_lists[i].get(), generation);
}

const PairEntry* TagRuleSet::BuildList(const RuleItem* items)
{
    std::size_t n = 0;
    while (items[n].key != -1)
        ++n;
    auto list = std::make_unique<PairEntry[]>(n + 1);
    for (std::size_t i = 0; i < n; ++i)
    {
        list[i].key = items[i].key;
        list[i].value = items[i].value;
        if (items[i].key == kGroupKey)
        {
            const PairEntry* group = items[i].value == kNoGroup ? nullptr : m_groups.at(items[i].value);
            list[i].value = static_cast<std::int64_t>(reinterpret_cast<std::intptr_t>(group));
        }
    }
    list[n] = {kPairEnd, 0};
    m_lists.push_back(std::move(list));
    m_keys.push_back(std::make_unique<ContentModelKeys>());
    return m_lists.back().get();
}

const AttrRule* TagRuleSet::BuildBooleans(const std::int64_t* ids)
{
    if (!ids)
        return nullptr;
    std::size_t n = 0;
    while (ids[n] != -1)
        ++n;
    auto rules = std::make_unique<AttrRule[]>(n + 1);
    for (std::size_t i = 0; i < n; ++i)
        rules[i] = {ids[i], static_cast<std::int32_t>(0x80000000u), ids[i], 0};
    rules[n] = {-1, 0, 0, 0};
    m_attrRules.push_back(std::move(rules));
    return m_attrRules.back().get();
}

TagRuleSet& TagRuleSet::DocumentRules()
{
    static TagRuleSet rules(kARecords, std::size(kARecords), kAGroups, std::size(kAGroups));
    return rules;
}

std::unique_ptr<TagRuleSet> TagRuleSet::Create(bool permissive)
{
    if (permissive)
        return std::make_unique<TagRuleSet>(kBRecords, std::size(kBRecords), kBGroups, std::size(kBGroups));
    return std::make_unique<TagRuleSet>(kARecords, std::size(kARecords), kAGroups, std::size(kAGroups));
}

TagRuleSet& TagRuleSet::PermissiveRules()
{
    static TagRuleSet rules(kBRecords, std::size(kBRecords), kBGroups, std::size(kBGroups));
    return rules;
}

const PairEntry* TagRuleSet::MakeList(const std::vector<PairEntry>& items)
{
    auto list = std::make_unique<PairEntry[]>(items.size() + 1);
    std::copy(items.begin(), items.end(), list.get());
    list[items.size()] = {kPairEnd, 0};
    m_lists.push_back(std::move(list));
    m_keys.push_back(nullptr);
    return m_lists.back().get();
}

bool TagRuleSet::InstallDefinedGroup(const PairEntry* inList, const PairEntry* definedTags)
{
    // Only lists this rule set owns are changed; the slot is the last group entry.
    PairEntry* owned = nullptr;
    for (auto& list : m_lists)
        if (list.get() == inList)
            owned = list.get();
    if (!owned)
        return false;
    PairEntry* slot = nullptr;
    for (PairEntry* p = owned; p->key != kPairEnd; ++p)
        if (p->key == kGroupKey)
            slot = p;
    if (!slot)
        return false;
    slot->value = static_cast<std::int64_t>(reinterpret_cast<std::intptr_t>(definedTags));
    LiveRuleSets& live = Live();
    std::lock_guard<std::mutex> guard(live.lock);
    const std::uint64_t generation = g_contentModelKeysGeneration.load() + 1;
    for (TagRuleSet* set : live.sets)
        set->CollectKeys(generation);
    g_contentModelKeysGeneration.store(generation);
    return true;
}

const ValidTagInfo* TagRuleSet::FindRecord(KERNO_TAG_ID id) const
{
    const ValidTagInfo* found = nullptr;
    for (const ValidTagInfo& r : m_records)
        if (r.tagId == id)
            found = &r;
    return found;
}

bool ContentModelContains(std::int64_t tagId, const PairEntry* model)
{
    if (tagId == 283)
        return true;
    return WalkContentModel(model, [tagId](std::int64_t key) { return key == tagId || key == 283; });
}

std::uint32_t ComposeTagFlags(int endTagKind, int emptiness, std::uint32_t contentBits)
{
    const std::uint32_t shape = emptiness == 1 ? tagflag::EmptyElement : tagflag::WithContent;
    switch (endTagKind)
    {
    case 1:
        return contentBits | tagflag::WithContent;
    case 2:
        return 0x100102;
    case 3:
        return contentBits | tagflag::OptionalEnd | shape;
    case 4:
        return contentBits | shape;
    default:
        return 0;
    }
}

void SetTagLibraryInfoHook(TagLibraryInfoHook hook)
{
    g_tagLibraryInfo = hook;
}

bool TagLibraryInfoHookInstalled()
{
    return g_tagLibraryInfo != nullptr;
}

TagInfoTable::TagInfoTable(const TagRuleSet& rules, int, std::uint32_t options)
    : m_options(options), m_rules(rules)
{
    for (int i = 0; i < ListCount; ++i)
        m_sources[i] = kDefaultSources[i];
    std::uint64_t highest = 0;
    for (const ValidTagInfo& r : rules.Records())
        if (r.tagId != static_cast<std::uint64_t>(-1))
            highest = std::max(highest, r.tagId);
    m_index.assign(highest + 1, &rules.Records().front());
    for (const ValidTagInfo& r : rules.Records())
        if (r.tagId != static_cast<std::uint64_t>(-1))
            m_index[r.tagId] = &r;
    CopyDynamicRecords();
    for (int i = 0; i < ListCount; ++i)
        m_lists[i] = Parsed(kDefaultSources[i]);
}

TagInfoTable& TagInfoTable::DocumentTable()
{
    static TagInfoTable table(TagRuleSet::DocumentRules(), 1252, 0x36000003);
    return table;
}

TagInfoTable& TagInfoTable::PermissiveTable()
{
    static TagInfoTable table(TagRuleSet::PermissiveRules(), 1252, 0x36000003);
    return table;
}

void TagInfoTable::CopyDynamicRecords()
{
    const ValidTagArray& source = m_rules.DynamicRecords();
    m_dynamic.CopyFrom(source);
    m_dynamicCount = source.Size();
}

void TagInfoTable::RefreshDefinedTagLists(const std::u16string* definedTexts)
{
    if (m_ownsSources || !definedTexts)
        return;
    CopyDynamicRecords();
    for (int i = 0; i < ListCount; ++i)
    {
        if (i == LabelTags)
            continue;
        m_sources[i] = std::u16string(kDefaultSources[i]) + definedTexts[i];
        m_lists[i] = ParseTagIdList(m_sources[i].c_str());
    }
    m_ownsSources = true;
}

const ValidTagInfo* TagInfoTable::GetTagInfoOther(KERNO_TAG_ID id, ValidTagInfo* scratch)
{
    if (id < m_index.size() && !(m_index[id]->flags & tagflag::PassThrough))
        return m_index[id];
    if (id >= kFirstDynamicTagId && id - kFirstDynamicTagId < m_dynamicCount)
    {
        const ValidTagInfo* r = m_dynamic.At(id - kFirstDynamicTagId);
        if (r && (!(r->flags & tagflag::PassThrough) || (r->flags & tagflag::FromTagLibrary)))
            return r;
    }
    *scratch = *m_index.front();
    scratch->tagId = id;
    if (id == 0)
        return scratch;
    std::uint32_t entry = 0;
    if (g_tagLibraryInfo && g_tagLibraryInfo(id, &entry) && (entry & 0x1e0))
    {
        int kind = (entry & 0x20) ? 1 : (entry & 0x40) ? 2 : (entry & 0x80) ? 3 : 4;
        int emptiness = (entry & 0x8) ? 1 : (entry & 0x10) ? 2 : 0;
        scratch->flags = (scratch->flags & 0xC0000000u) | tagflag::FromTagLibrary |
                         ComposeTagFlags(kind, emptiness, tagflag::Transparent);
        if (id >= kFirstDynamicTagId && id - kFirstDynamicTagId < m_dynamicCount)
            m_dynamic.Set(id - kFirstDynamicTagId, *scratch);
    }
    return scratch;
}

const ValidTagInfo* TagInfoTable::GetTagInfoByName(const char16_t* name, ValidTagInfo* scratch)
{
    return GetTagInfo(LookupTagId(name, true), scratch);
}

const ValidTagInfo* TagInfoTable::GetTagInfoAndName(KERNO_TAG_ID id, ValidTagInfo* scratch,
                                                    const char16_t** name)
{
    *name = GetTagName(id);
    return GetTagInfo(id, scratch);
}

bool TagInfoTable::IsPassThroughOther(KERNO_TAG_ID id) const
{
    if (id >= kFirstDynamicTagId)
    {
        if (id - kFirstDynamicTagId >= m_dynamicCount)
            return true;
        const ValidTagInfo* r = m_dynamic.At(id - kFirstDynamicTagId);
        return !r || (r->flags & tagflag::PassThrough);
    }
    if (id < m_index.size())
        return (m_index[id]->flags & tagflag::PassThrough) != 0;
    return false;
}

bool TagInfoTable::IsUndefinedOther(KERNO_TAG_ID id) const
{
    const ValidTagInfo* r =
        id - kFirstDynamicTagId < m_dynamicCount ? m_dynamic.At(id - kFirstDynamicTagId) : nullptr;
    return !r || (r->flags & tagflag::PassThrough);
}

bool TagInfoTable::IsLibraryTag(KERNO_TAG_ID id) const
{
    if (id < kFirstDynamicTagId || id - kFirstDynamicTagId >= m_dynamicCount)
        return false;
    const ValidTagInfo* r = m_dynamic.At(id - kFirstDynamicTagId);
    return r && (r->flags & tagflag::FromTagLibrary);
}

bool TagInfoTable::IsCustomTag(KERNO_TAG_ID id) const
{
    return IsLibraryTag(id);
}

bool TagInfoTable::IsStructuralTag(KERNO_TAG_ID id) const
{
    return Contains(static_cast<std::int64_t>(id), m_lists[StructuralTags]) || IsPassThrough(id);
}

bool TagInfoTable::IsStructuralButNotDivOrForm(KERNO_TAG_ID id) const
{
    return IsStructuralTag(id) && id != 74 && id != 90;
}

bool TagInfoTable::IsLabelTag(KERNO_TAG_ID id) const
{
    return Contains(static_cast<std::int64_t>(id), m_lists[LabelTags]);
}

int TagInfoTable::GetSiblingGroup(KERNO_TAG_ID id) const
{
    const auto& groups = SiblingGroups();
    for (std::size_t i = 0; i < groups.size(); ++i)
        if (Contains(static_cast<std::int64_t>(id), groups[i]))
            return static_cast<int>(i + 1);
    return 0;
}

namespace
{
RunPositioningHook g_positioning = nullptr;
RunLayoutKindHook g_layoutKind = nullptr;

// Without the edit contexts' test, the marks the parser recorded from it answer.
bool IsPositioned(const Run* run, const void* styleContext)
{
    if (g_positioning)
        return g_positioning(run, styleContext) != 0;
    return run->GetProperty(380) || run->GetProperty(400);
}
} // namespace

void SetRunPositioningHook(RunPositioningHook hook)
{
    g_positioning = hook;
}

void SetRunLayoutKindHook(RunLayoutKindHook hook)
{
    g_layoutKind = hook;
}

bool IsStructuralRun(const TagInfoTable& table, const Run* run, const void* styleContext)
{
    if (!run)
        return false;
    if (run->IsTagRun() && table.IsStructuralTag(run->GetTagId()))
        return true;
    const KERNO_ATTR_ID noSplit = LookupAttrId(u"zvedit:nosplit", false, false);
    if (noSplit && run->GetAttribute(static_cast<std::int64_t>(noSplit), nullptr))
        return true;
    return IsPositioned(run, styleContext);
}

bool IsOpaqueRun(const TagInfoTable& table, const Run* run)
{
    if (!run)
        return false;
    if (IdListContains(run->GetTagId(), table.GetList(TagInfoTable::OpaqueTags)) && run->IsElement())
        return true;
    int kind = g_layoutKind ? g_layoutKind(run) : 0;
    return kind == 2 || kind == 4 || kind == 6;
}

bool IsLayerOrTableRun(const TagInfoTable&, const Run* run, const void* styleContext)
{
    if (!run)
        return false;
    if (run->IsTagRun() && IdListContains(run->GetTagId(), tagsets::LayerOrTableTags()))
        return true;
    return IsPositioned(run, styleContext);
}

bool IsLayerRun(const TagInfoTable&, const Run* run, const void* styleContext)
{
    if (!run)
        return false;
    if (run->IsTagRun() && (run->GetTagId() == 137 || run->GetTagId() == 119))
        return true;
    return IsPositioned(run, styleContext);
}

bool IsSplittableFormattingRun(const TagInfoTable&, const Run* run, const void* styleContext)
{
    if (!run || !run->IsTagRun() || IsPositioned(run, styleContext))
        return false;
    const KERNO_TAG_ID tag = run->GetTagId();
    if (tag == 1)
        return !run->GetAttribute(217, nullptr) && !run->GetAttribute(162, nullptr); // no named anchor
    if (tag == 34)
        return true;
    return IdListContains(static_cast<std::int64_t>(tag), tagsets::InlineFormattingTags());
}

namespace tagsets
{
#define ZV_TAG_SET(name, source)                                                                             \
    const std::int64_t* name()                                                                               \
    {                                                                                                        \
        return Parsed(source).data();                                                                        \
    }
ZV_TAG_SET(
    InlineFormattingTags,
    u"TT,I,B,U,S,STRIKE,BIG,SMALL,SUB,SUP,EM,STRONG,DFN,CODE,SAMP,KBD,VAR,CITE,SPAN,A,ACRONYM,ABBR,INS,DEL,Q,"
    u"BDO,FONT")
ZV_TAG_SET(
    InlineFormattingTagsNoFont,
    u"TT,I,B,U,S,STRIKE,BIG,SMALL,SUB,SUP,EM,STRONG,DFN,CODE,SAMP,KBD,VAR,CITE,SPAN,A,ACRONYM,ABBR,INS,DEL,Q,"
    u"BDO")
ZV_TAG_SET(ParagraphTags, u"P,H1,H2,H3,H4,H5,H6,PRE")
ZV_TAG_SET(ListTags, u"UL,OL,MENU,DIR,DL")
ZV_TAG_SET(ListItemTags, u"LI,DT,DD")
ZV_TAG_SET(ItemListTags, u"UL,OL,MENU,DIR")
ZV_TAG_SET(TableCellTags, u"TD,TH")
ZV_TAG_SET(BlockBreakTags, u"P,H1,H2,H3,H4,H5,H6,DIV,HR,IFRAME,LX:BEGINLOCK,LX:ENDLOCK")
ZV_TAG_SET(
    BlockFormatTags,
    u"P,H1,H2,H3,H4,H5,H6,UL,OL,MENU,DIR,DL,DIV,CENTER,BLOCKQUOTE,FORM,TABLE,TR,TD,TH,LI,DD,DT,MAP,OBJECT,"
    u"APPLET,HEAD,SELECT")
ZV_TAG_SET(DocumentFrameTags, u"HTML,FRAMESET,BODY,LAYER,ILAYER,SELECT,TEXTAREA,MAP,APPLET,OBJECT,SCRIPT,"
                              u"STYLE,{#XQUELLOR},{#CUSTOMOBJ}")
ZV_TAG_SET(LayerOrTableTags, u"TABLE,LAYER,ILAYER")
ZV_TAG_SET(TextBlockTags, u"P,H1,H2,H3,H4,H5,H6,PRE,BLOCKQUOTE,TD,TH,DT,DD,CAPTION")
ZV_TAG_SET(LayerTags, u"LAYER,ILAYER")
ZV_TAG_SET(GQStatementTags, u"GQDIRECTORY,GQELSE,GQELSEIF,GQEXIT,GQFTP,GQIF,GQSCHEDULE,GQSET,GQSETTING")
ZV_TAG_SET(TemplateRegionTags, kTemplateRegionSource)
#undef ZV_TAG_SET

const std::int64_t* RegionTags()
{
    static const std::u16string source =
        std::u16string(u"{#CUSTOMOBJ},") + kTemplateRegionSource +
        u",alternatingitemtemplate,edititemtemplate,footertemplate,"
        u"headertemplate,itemtemplate,selecteditemtemplate,separatortemplate,"
        u"xsl:for-each";
    return Parsed(source.c_str()).data();
}

const char16_t* DefaultListSource(TagInfoTable::List list)
{
    return kDefaultSources[list];
}
} // namespace tagsets
