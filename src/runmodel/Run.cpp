#include "runmodel/Run.h"

#include "foundation/TextUtilities.h"
#include "runmodel/BlockPool.h"
#include "runmodel/RunModelIds.h"
#include "runmodel/RunPosition.h"
#include "runmodel/TagIds.h"
#include "runmodel/ThirdPartyDirectiveList.h"

#include <algorithm>
#include <unordered_map>
#include <vector>

namespace
{
int g_nestedMode = 0;
bool g_handleTransfer = false;
LiveHandleRetarget g_liveRetarget = nullptr;
RunEventTargetHooks g_eventHooks;

bool InList(std::uint16_t id, std::initializer_list<std::uint16_t> ids)
{
    for (std::uint16_t x : ids)
        if (x == id)
            return true;
    return false;
}

bool IsTemplateRegionId(std::uint16_t id)
{
    using namespace tagid;
    return InList(id, {LX_EDITABLE, LXTEMPLATE_EDITABLE, LXTEMPLATE_IF, LXTEMPLATE_IFCLAUSE,
                       LXTEMPLATE_MULTIPLEIF, LXTEMPLATE_PASSTHROUGHIF, LXTEMPLATE_PASSTHROUGHIFCLAUSE,
                       LXTEMPLATE_PASSTHROUGHMULTIPLEIF, LXTEMPLATE_PASSTHROUGHREPEAT, LXTEMPLATE_REPEAT,
                       LXTINSTANCE_EDITABLE, LXTINSTANCE_REPEAT, LXTINSTANCE_REPEATENTRY});
}

bool IsDataControlTemplateId(std::uint16_t id)
{
    using namespace tagid;
    return InList(id, {ALTERNATINGITEMTEMPLATE, EDITITEMTEMPLATE, FOOTERTEMPLATE, HEADERTEMPLATE,
                       ITEMTEMPLATE, SELECTEDITEMTEMPLATE, SEPARATORTEMPLATE});
}

// Runs forward from a candidate, entering render sub-documents and leaving them after
// their hosts; stops (null) when it runs off the end of stopList.
Run* ResolveForward(const Run* cur, Run* next, const RunList* stopList)
{
    for (;;)
    {
        if (!next)
        {
            if (!cur)
                return nullptr;
            RunList* p = cur->m_parent;
            if (!p || p == stopList || !p->GetRenderHost())
                return nullptr;
            cur = p->GetRenderHost();
            next = Run::PlainNextSibling(cur);
            continue;
        }
        if (RunList* sub = next->GetRenderSubDoc())
        {
            if (Run* first = Run::PlainFirstChild(sub))
            {
                next = first;
                continue;
            }
            cur = next;
            next = Run::PlainNextSibling(next);
            continue;
        }
        return next;
    }
}

Run* ResolveBackward(const Run* cur, Run* prev, const RunList* stopList)
{
    for (;;)
    {
        if (!prev)
        {
            if (!cur)
                return nullptr;
            RunList* p = cur->m_parent;
            if (!p || p == stopList || !p->GetRenderHost())
                return nullptr;
            cur = p->GetRenderHost();
            prev = Run::PlainPrevSibling(cur);
            continue;
        }
        if (RunList* sub = prev->GetRenderSubDoc())
        {
            Run* last = Run::PlainLastChild(sub);
            if (last)
            {
                prev = last;
                continue;
            }
            cur = prev;
            prev = Run::PlainPrevSibling(prev);
            continue;
        }
        return prev;
    }
}

bool AdjacencyBeforeLink(Run* x)
{
    if (x->m_kind != kRunText)
    {
        x->m_flags |= kRunFlagWhiteSpaceChanged;
        return false;
    }
    if (!(x->m_flags & kRunFlagFormatter1))
        return false;
    return RunText::IsAdjacentToContentText(static_cast<RunText*>(x));
}

bool AdjacencyAfterLink(Run* x)
{
    if (x->m_kind != kRunText || !(x->m_flags & kRunFlagFormatter1))
        return false;
    return RunText::IsAdjacentToContentText(static_cast<RunText*>(x));
}

void FinishLinkChanged(Run* x)
{
    x->m_flags |= kRunFlagWhiteSpaceChanged;
    Run* prev = Run::PlainPrevSibling(x);
    Run* next = Run::PlainNextSibling(x);
    if (prev && prev->m_kind == kRunText)
        prev->m_flags |= kRunFlagWhiteSpaceChanged;
    if (next && next->m_kind == kRunText)
        next->m_flags |= kRunFlagWhiteSpaceChanged;
}

// Inline: most links change no adjacency and end here.
inline void FinishLink(Run* x, bool before)
{
    if (before != AdjacencyAfterLink(x))
        FinishLinkChanged(x);
}

std::unordered_map<std::int64_t, std::int64_t>& TranslatedKeyCache()
{
    static auto* cache = new std::unordered_map<std::int64_t, std::int64_t>(PickHashTableSize(1000));
    return *cache;
}

std::int64_t CachedTranslatedKey(std::int64_t attrId)
{
    auto& cache = TranslatedKeyCache();
    auto it = cache.find(attrId);
    if (it != cache.end())
        return it->second;
    std::int64_t key = TranslatedAttrKey(nullptr, attrId);
    cache.emplace(attrId, key);
    return key;
}

bool EqualsNoCaseAscii(const char16_t* a, const char16_t* b)
{
    if (!a || !b)
        return false;
    for (; *a && *b; ++a, ++b)
        if (FoldNameChar(*a) != FoldNameChar(*b))
            return false;
    return *a == *b;
}
} // namespace

// ---- process-wide state ------------------------------------------------------------

int GetNestedDocumentMode()
{
    return g_nestedMode;
}
void SetNestedDocumentMode(int mode)
{
    g_nestedMode = mode;
}
namespace
{
std::vector<const BlockPool*>& RunPools()
{
    static auto* pools = new std::vector<const BlockPool*>();
    return *pools;
}
} // namespace

void RegisterRunPool(const BlockPool* pool, bool add)
{
    auto& pools = RunPools();
    auto it = std::find(pools.begin(), pools.end(), pool);
    if (add && it == pools.end())
        pools.push_back(pool);
    else if (!add && it != pools.end())
        pools.erase(it);
}

bool IsLiveRun(const Run* run)
{
    if (!run)
        return false;
    // A run lives in a factory's pool and carries the stamp of its own address while it is
    // alive; only then is its memory read.
    for (const BlockPool* pool : RunPools())
        if (pool->Contains(run, sizeof(Run)))
            return run->m_stamp == Run::StampOf(run) && run->m_kind >= kRunText && run->m_kind <= kRunEditOp;
    return false;
}
void SetHandleTransfer(bool on)
{
    g_handleTransfer = on;
}
bool GetHandleTransfer()
{
    return g_handleTransfer;
}
void SetLiveHandleRetarget(LiveHandleRetarget fn)
{
    g_liveRetarget = fn;
}
void RetargetLiveHandle(Run* run)
{
    if (run && run->HasLiveHandle() && g_liveRetarget)
        g_liveRetarget(run->m_extras->liveHandle.get(), run);
}
void SetRunEventTargetHooks(const RunEventTargetHooks& hooks)
{
    g_eventHooks = hooks;
}
std::uint16_t GetEquivalentTag(std::uint16_t tagId)
{
    KERNO_TAG_ID equivalent = ThirdPartyTagMap::Current().GetEquivalentTag(tagId);
    return equivalent ? static_cast<std::uint16_t>(equivalent) : tagId;
}

bool EquivalenceSaysBlock(std::uint16_t tagId)
{
    return ThirdPartyTagMap::Current().IsBlockModelTag(tagId);
}

bool IsCollapsibleWhiteSpace(char16_t c, const Run* textRun)
{
    if (textRun)
    {
        const char16_t* entity = textRun->GetProperty(attrid::TEXT_ENTITY_NAME, nullptr);
        if (entity && std::u16string_view(entity) == u"&nbsp;")
            return false;
    }
    return c <= 0xFF && (c == u' ' || (c >= 0x09 && c <= 0x0D));
}

bool IsCollapsibleWhiteSpaceOrZeroWidth(char16_t c, const Run* textRun)
{
    return c == 0x200B || IsCollapsibleWhiteSpace(c, textRun);
}

// ---- construction ----------------------------------------------------------------

Run::Run(const Run& src, bool, std::uint32_t generation, std::uint8_t pinCount)
    : Node(), m_tagId(src.m_tagId), m_kind(src.m_kind),
      m_flags(static_cast<std::uint8_t>(kRunFlagFactory | (src.m_flags & kRunFlagCloned))),
      m_pinCount(pinCount), m_generation(generation), m_stateFlags(src.m_stateFlags & 0xFFFF0000u)
{
    AttrList::InitCopy(m_attrs, src.m_attrs);
    TranslatedValueList::CopyFrom(m_props, src.m_props);
    if (src.m_extras)
    {
        if (src.m_extras->eventTarget && g_eventHooks.copy)
            if (auto target = g_eventHooks.copy(this, src.m_extras->eventTarget))
                MakeExtras().eventTarget = std::move(target);
        if (src.m_extras->liveHandle)
        {
            MakeExtras().liveHandle = src.m_extras->liveHandle;
            if (g_handleTransfer && g_liveRetarget)
                g_liveRetarget(m_extras->liveHandle.get(), this);
        }
    }
    m_stamp = StampOf(this);
}

// Out of line: few runs have extras, and the common destructor stays short without them.
[[gnu::noinline]] void Run::ReleaseExtras()
{
    Extras* x = m_extras;
    delete x->inlineStyleData;
    delete x->tableCellCache;
    delete x->scriptData;
    delete x->selectionData;
    x->inlineStyleData = x->tableCellCache = x->scriptData = x->selectionData = nullptr;
    if (x->retiredScriptData)
    {
        for (RunAttachedData* d : *x->retiredScriptData)
            delete d;
        delete x->retiredScriptData;
        x->retiredScriptData = nullptr;
    }
    // The run reads as dead before its link records and event target let go of it.
    m_stamp = 0;
    x->liveHandle.reset();
    x->eventTarget.reset();
    m_extras = nullptr;
    delete x;
}

RunEmptyTag::RunEmptyTag(const RunEmptyTag& src, bool withContent, std::uint32_t generation,
                         std::uint8_t pinCount)
    : Run(src, withContent, generation, pinCount)
{}

RunDirective::RunDirective(const AttrList* attrs, const TranslatedValueList* props, bool factoryFlag)
    : RunVerbatim(kRunDirective, 0, attrs, props, factoryFlag)
{}

RunDirective::RunDirective(const RunDirective& src, bool withContent, std::uint32_t generation,
                           std::uint8_t pinCount)
    : RunVerbatim(src, withContent, generation, pinCount)
{
    if (withContent)
        m_text = src.m_text;
}

RunDirective::~RunDirective() = default;

RunInvalidMarkup::RunInvalidMarkup(const AttrList* attrs, const TranslatedValueList* props, bool factoryFlag)
    : RunVerbatim(kRunInvalidMarkup, 0, attrs, props, factoryFlag)
{}

RunInvalidMarkup::RunInvalidMarkup(const RunInvalidMarkup& src, bool withContent, std::uint32_t generation,
                                   std::uint8_t pinCount)
    : RunVerbatim(src, withContent, generation, pinCount)
{
    if (withContent)
    {
        m_text = src.m_text;
        m_reason = src.m_reason;
        m_displayText = src.m_displayText;
    }
}

RunList::RunList(const RunList& src, bool withContent, std::uint32_t generation, std::uint8_t pinCount)
    : Run(src, withContent, generation, pinCount)
{}

RunTag::RunTag(const RunTag& src, bool withContent, std::uint32_t generation, std::uint8_t pinCount)
    : RunList(src, withContent, generation, pinCount)
{}

RunObject::RunObject(std::uint16_t tagId, const AttrList* attrs, const TranslatedValueList* props,
                     bool factoryFlag)
    : RunList(kRunObject, tagId, attrs, props, factoryFlag), m_contentModelTag(tagid::ANY)
{}

RunObject::RunObject(const RunObject& src, bool withContent, std::uint32_t generation, std::uint8_t pinCount)
    : RunList(src, withContent, generation, pinCount), m_contentModelTag(src.m_contentModelTag)
{}

RunObject::~RunObject()
{
    if (m_objectData && m_releaseCallback)
        m_releaseCallback(this, m_callbackContext, m_objectData);
    m_objectData = nullptr;
}

// ---- navigation --------------------------------------------------------------------

Run* Run::PlainNextSibling(const Run* run)
{
    if (!run || !run->m_next || !run->m_next->m_next)
        return nullptr;
    return static_cast<Run*>(run->m_next);
}

Run* Run::PlainPrevSibling(const Run* run)
{
    if (!run || !run->m_prev || !run->m_prev->m_prev)
        return nullptr;
    return static_cast<Run*>(run->m_prev);
}

Run* Run::PlainFirstChild(const Run* run)
{
    const RunList* list = AsRunList(run);
    return list ? static_cast<Run*>(list->m_children.First()) : nullptr;
}

Run* Run::PlainLastChild(const Run* run)
{
    const RunList* list = AsRunList(run);
    return list ? static_cast<Run*>(list->m_children.Last()) : nullptr;
}

Run* Run::GetNextSibling(const Run* run)
{
    if (!run)
        return nullptr;
    if (g_nestedMode != 1)
        return PlainNextSibling(run);
    return ResolveForward(run, PlainNextSibling(run), nullptr);
}

Run* Run::GetPrevSibling(const Run* run)
{
    if (!run)
        return nullptr;
    if (g_nestedMode != 1)
        return PlainPrevSibling(run);
    return ResolveBackward(run, PlainPrevSibling(run), nullptr);
}

Run* Run::GetFirstChild(const Run* run)
{
    Run* first = PlainFirstChild(run);
    if (!first || g_nestedMode != 1)
        return first;
    return ResolveForward(nullptr, first, AsRunList(run));
}

Run* Run::GetLastChild(const Run* run)
{
    Run* last = PlainLastChild(run);
    if (!last || g_nestedMode != 1)
        return last;
    return ResolveBackward(nullptr, last, AsRunList(run));
}

RunList* Run::GetParent(const Run* run)
{
    if (!run)
        return nullptr;
    RunList* p = run->m_parent;
    if (g_nestedMode != 1)
        return p;
    while (p && p->GetRenderHost())
        p = p->GetRenderHost()->m_parent;
    return p;
}

RunList* Run::GetContainingList(const RunPosition& pos)
{
    Run* r = pos.run;
    if (!r)
        return nullptr;
    if (r->IsListRun() && pos.offset != 0 && pos.offset != -1)
        return static_cast<RunList*>(r);
    return GetParent(r);
}

Run* Run::GetRootOfPosition(const RunPosition& pos)
{
    Run* list = GetContainingList(pos);
    if (!list)
        return pos.run && pos.run->IsListRun() ? pos.run : nullptr;
    while (Run* p = GetParent(list))
        list = p;
    return list;
}

int Run::GetDepthBelow(const Run* run, const Run* ancestor)
{
    int depth = 0;
    for (const Run* p = GetParent(run); p; p = GetParent(p))
    {
        ++depth;
        if (p == ancestor)
            return depth;
    }
    return 0;
}

bool Run::IsInMainDocument(const Run* run)
{
    for (const Run* r = run; r; r = r->m_parent)
        if (r->GetRenderHost())
            return false;
    return true;
}

bool Run::IsNotShadowedByRender(const Run* run)
{
    for (const Run* r = run; r; r = r->m_parent)
        if ((r->IsElement() && r->m_tagId == tagid::BODY) || r->GetRenderSubDoc())
            return r->GetRenderSubDoc() == nullptr;
    return true;
}

Run* Run::FindRenderHostOf(Run* run)
{
    for (Run* r = run; r; r = r->m_parent)
        if (Run* host = r->GetRenderHost())
            return host;
    return run;
}

Run* Run::FindRenderSubDocument(Run* run)
{
    for (Run* r = run; r; r = r->m_parent)
        if ((r->IsElement() && r->m_tagId == tagid::BODY) || r->GetRenderSubDoc())
            return r->GetRenderSubDoc() ? r->GetRenderSubDoc() : run;
    return run;
}

// ---- ancestor queries -----------------------------------------------------------------

namespace
{
template <class Pred> Run* FindUp(const Run* cstart, Pred pred)
{
    for (Run* p = const_cast<Run*>(cstart); p; p = Run::GetParent(p))
        if (pred(p))
            return p;
    return nullptr;
}

std::uint16_t MaybeEquivalent(std::uint16_t id, bool equivalence)
{
    return equivalence ? GetEquivalentTag(id) : id;
}
} // namespace

Run* Run::FindEnclosingTag(const Run* run, std::uint16_t tagId)
{
    return run ? FindUp(GetParent(run), [&](Run* r) { return r->m_kind == kRunTag && r->m_tagId == tagId; })
               : nullptr;
}

Run* Run::FindEnclosingTagRun(const Run* run)
{
    return run ? FindUp(GetParent(run), [](Run* r) { return r->m_kind == kRunTag; }) : nullptr;
}

Run* Run::FindAncestorOfKind(const Run* run, RunKind kind)
{
    return run ? FindUp(GetParent(run), [&](Run* r) { return r->m_kind == kind; }) : nullptr;
}

Run* Run::FindEnclosingObject(const Run* run, std::uint16_t tagId)
{
    return run ? FindUp(GetParent(run),
                        [&](Run* r) { return r->m_kind == kRunObject && r->m_tagId == tagId; })
               : nullptr;
}

Run* Run::FindEnclosingObjectOfPosition(const RunPosition& pos, std::uint16_t tagId)
{
    return FindUp(GetContainingList(pos),
                  [&](Run* r) { return r->m_kind == kRunObject && r->m_tagId == tagId; });
}

Run* Run::FindEnclosingTagOfPosition(const RunPosition& pos, std::uint16_t tagId, bool equivalence)
{
    return FindUp(GetContainingList(pos), [&](Run* r) {
        return r->m_kind == kRunTag && MaybeEquivalent(r->m_tagId, equivalence) == tagId;
    });
}

Run* Run::FindEnclosingTagInSetOfPosition(const RunPosition& pos, const std::int64_t* ids, bool equivalence)
{
    return FindUp(GetContainingList(pos), [&](Run* r) {
        return r->m_kind == kRunTag && IdListContains(MaybeEquivalent(r->m_tagId, equivalence), ids);
    });
}

Run* Run::FindEnclosingTagOfPositionAny(const RunPosition& pos)
{
    return FindUp(GetContainingList(pos), [](Run* r) { return r->m_kind == kRunTag; });
}

Run* Run::FindEnclosingTagInSet(const Run* run, const std::int64_t* ids)
{
    return run ? FindUp(GetParent(run),
                        [&](Run* r) { return r->m_kind == kRunTag && IdListContains(r->m_tagId, ids); })
               : nullptr;
}

Run* Run::FindEnclosingTagInSetBefore(const Run* run, const std::int64_t* ids, const std::int64_t* stop)
{
    for (Run* p = run ? GetParent(run) : nullptr; p; p = GetParent(p))
    {
        if (p->m_kind != kRunTag)
            continue;
        if (IdListContains(p->m_tagId, ids))
            return p;
        if (IdListContains(p->m_tagId, stop))
            return nullptr;
    }
    return nullptr;
}

Run* Run::FindEnclosingTagBefore(const Run* run, std::uint16_t tagId, std::uint16_t stopTagId)
{
    for (Run* p = run ? GetParent(run) : nullptr; p; p = GetParent(p))
    {
        if (p->m_kind != kRunTag)
            continue;
        if (p->m_tagId == tagId)
            return p;
        if (p->m_tagId == stopTagId)
            return nullptr;
    }
    return nullptr;
}

namespace
{
Run* FindTagBeforeSetFrom(Run* start, std::uint16_t tagId, const std::int64_t* stop)
{
    for (Run* p = start; p; p = Run::GetParent(p))
    {
        if (p->m_kind != kRunTag)
            continue;
        if (p->m_tagId == tagId)
            return p;
        if (IdListContains(p->m_tagId, stop))
            return nullptr;
    }
    return nullptr;
}
} // namespace

Run* Run::FindEnclosingTagBeforeSet(const Run* run, std::uint16_t tagId, const std::int64_t* stop)
{
    return run ? FindTagBeforeSetFrom(GetParent(run), tagId, stop) : nullptr;
}

Run* Run::FindEnclosingTagBeforeSetOfPosition(const RunPosition& pos, std::uint16_t tagId,
                                              const std::int64_t* stop)
{
    return FindTagBeforeSetFrom(GetContainingList(pos), tagId, stop);
}

Run* Run::FindEditableRegion(const Run* run)
{
    using namespace tagid;
    return run ? FindUp(GetParent(run),
                        [](Run* r) {
                            return r->m_kind == kRunTag &&
                                   InList(r->m_tagId,
                                          {LX_EDITABLE, LXTEMPLATE_EDITABLE, LXTINSTANCE_EDITABLE});
                        })
               : nullptr;
}

Run* Run::FindRepeatingRegion(const Run* run)
{
    using namespace tagid;
    return run ? FindUp(GetParent(run),
                        [](Run* r) {
                            return r->m_kind == kRunTag &&
                                   InList(r->m_tagId, {LXTEMPLATE_REPEAT, LXTINSTANCE_REPEAT});
                        })
               : nullptr;
}

Run* Run::FindTemplateRoot(const Run* run)
{
    using namespace tagid;
    return run ? FindUp(GetParent(run),
                        [](Run* r) {
                            return r->m_kind == kRunTag &&
                                   InList(r->m_tagId, {LX_TEMPLATE, LXTINSTANCE_FILEINSTANCE});
                        })
               : nullptr;
}

bool Run::IsInTemplateRegion(const Run* run)
{
    return run && FindUp(GetParent(run), [](Run* r) { return r->IsTemplateRegionTag(); }) != nullptr;
}

Run* Run::FindPositionedAncestor(const Run* run)
{
    return run ? FindUp(GetParent(run),
                        [](Run* r) {
                            return r->m_kind == kRunTag &&
                                   (r->m_tagId == tagid::LAYER || r->m_tagId == tagid::ILAYER ||
                                    r->HasProperty(attrid::ABSOLUTELY_POSITIONED));
                        })
               : nullptr;
}

Run* Run::FindOuterObjectTag(Run* run)
{
    Run* obj = nullptr;
    for (Run* r = run; r; r = GetParent(r))
        if (r->m_kind == kRunTag && r->m_tagId == tagid::OBJECT)
        {
            obj = r;
            break;
        }
    if (!obj)
        return nullptr;
    Run* p = GetParent(obj);
    if (p && p->m_kind == kRunTag && p->m_tagId == tagid::OBJECT)
        return p;
    return obj;
}

bool Run::IsTemplateRegionTag() const
{
    return m_kind == kRunTag && IsTemplateRegionId(m_tagId);
}

bool Run::IsTemplateMarkupTag() const
{
    return IsElement() &&
           (m_tagId == tagid::LX_EDITABLE || m_tagId == tagid::LX_TEMPLATE ||
            (m_tagId >= tagid::LXTEMPLATE_EDITABLE && m_tagId <= tagid::LXTINSTANCE_REPEATENTRY));
}

bool Run::IsEditableRegionTag() const
{
    using namespace tagid;
    return m_kind == kRunTag && InList(m_tagId, {LX_EDITABLE, LXTEMPLATE_EDITABLE, LXTINSTANCE_EDITABLE});
}

bool Run::IsContainingBlockTag() const
{
    using namespace tagid;
    return m_kind == kRunTag && InList(m_tagId, {BODY, CAPTION, ILAYER, LAYER, TD, TH});
}

bool Run::IsBlockElement(const Run* run, bool equivalence)
{
    using namespace tagid;
    if (!run)
        return false;
    std::uint16_t id = MaybeEquivalent(run->m_tagId, equivalence);
    if (run->m_kind == kRunEmptyTag && id == HR)
        return true;
    if (run->m_kind == kRunTag &&
        (InList(id,
                {ADDRESS, ARTICLE, ASIDE, ASP_DATAGRID, ASP_DATALIST, BLOCKQUOTE, BODY,     BQ,     CAPTION,
                 CENTER,  DD,      DIR,   DIV,          DL,           DT,         FIELDSET, FOOTER, FORM,
                 H1,      H2,      H3,    H4,           H5,           H6,         HEADER,   HGROUP, HTML,
                 ILAYER,  LAYER,   LI,    MAIN,         MENU,         NAV,        OL,       P,      PRE,
                 SECTION, TABLE,   TD,    TH,           TR,           UL}) ||
         IsDataControlTemplateId(id)))
        return true;
    return equivalence && EquivalenceSaysBlock(run->m_tagId);
}

bool Run::IsInlineElement(const Run* run, bool equivalence)
{
    using namespace tagid;
    if (!run)
        return false;
    std::uint16_t id = MaybeEquivalent(run->m_tagId, equivalence);
    if (run->m_kind == kRunEmptyTag)
    {
        if (InList(id, {A, BR, IMG, INPUT}))
            return true;
        if (id == HR)
            return false;
    }
    if (run->m_kind == kRunTag)
    {
        if (InList(id, {ABBR,   ACRONYM, B,    BDO,    BIG, BUTTON, CITE,     CODE, DFN,
                        EM,     I,       KBD,  LABEL,  MAP, OBJECT, Q,        SAMP, SCRIPT,
                        SELECT, SMALL,   SPAN, STRONG, SUB, SUP,    TEXTAREA, TT,   VAR}))
            return true;
        if (IsDataControlTemplateId(id))
            return false;
    }
    return equivalence && !EquivalenceSaysBlock(run->m_tagId);
}

// ---- linking ---------------------------------------------------------------------------

void Run::MarkWhiteSpaceFrom(Run* neighbour, bool forward)
{
    if (!neighbour || !neighbour->IsWhiteSpaceText())
        return;
    for (Run* r = neighbour; r; r = forward ? PlainNextSibling(r) : PlainPrevSibling(r))
    {
        r->m_flags |= kRunFlagWhiteSpaceChanged;
        if (!r->IsWhiteSpaceText())
            break;
    }
}

Run* Run::InsertAfter(Run* run, Run* sibling)
{
    if (!run || !sibling || !sibling->m_parent || run->m_parent)
        return nullptr;
    bool before = AdjacencyBeforeLink(run);
    sibling->m_parent->m_children.InsertAfterNode(sibling, run);
    run->m_parent = sibling->m_parent;
    FinishLink(run, before);
    return run;
}

Run* Run::InsertBefore(Run* run, Run* sibling)
{
    if (!run || !sibling || !sibling->m_parent || run->m_parent)
        return nullptr;
    bool before = AdjacencyBeforeLink(run);
    sibling->m_parent->m_children.InsertBefore(sibling, run);
    run->m_parent = sibling->m_parent;
    FinishLink(run, before);
    return run;
}

Run* Run::Unlink(Run* run)
{
    if (!run || !run->m_parent)
        return run;
    MarkWhiteSpaceFrom(PlainPrevSibling(run), false);
    MarkWhiteSpaceFrom(PlainNextSibling(run), true);
    NodeList::Remove(run);
    run->m_parent = nullptr;
    return run;
}

Run* Run::UnlinkIfLinked(Run* run)
{
    return run && run->m_parent ? Unlink(run) : run;
}

Run* RunList::InsertFirstChild(RunList* list, Run* run)
{
    if (!list || !run || run->m_parent)
        return nullptr;
    bool before = AdjacencyBeforeLink(run);
    list->m_children.PushFront(run);
    run->m_parent = list;
    FinishLink(run, before);
    return run;
}

// Out of line, so that appending a run with no adjacency to test saves no registers.
[[gnu::noinline]] Run* RunList::AppendTestingAdjacency(RunList* list, Run* run)
{
    bool before = AdjacencyBeforeLink(run);
    list->m_children.PushBack(run);
    run->m_parent = list;
    FinishLink(run, before);
    return run;
}

Run* RunList::InsertChildAfter(RunList* list, Run* run, Run* after)
{
    if (!list || !run || run->m_parent || (after && after->m_parent != list))
        return nullptr;
    MarkWhiteSpaceFrom(after ? PlainNextSibling(after) : PlainFirstChild(list), true);
    bool before = AdjacencyBeforeLink(run);
    if (after)
        list->m_children.InsertAfterNode(after, run);
    else
        list->m_children.PushFront(run);
    run->m_parent = list;
    FinishLink(run, before);
    return run;
}

Run* RunList::RemoveFirstChild(RunList* list)
{
    if (!list)
        return nullptr;
    return static_cast<Run*>(list->m_children.PopFront());
}

Run* RunList::RemoveLastChild(RunList* list)
{
    if (!list || list->m_children.IsEmpty())
        return nullptr;
    Node* n = list->m_children.Last();
    NodeList::Remove(n);
    return static_cast<Run*>(n);
}

void RunList::HoistChildren(RunList* list)
{
    if (!list)
        return;
    if (list->m_parent)
    {
        Node* pos = list;
        while (Node* n = list->m_children.PopFront())
        {
            list->m_parent->m_children.InsertAfterNode(pos, n);
            static_cast<Run*>(n)->m_parent = list->m_parent;
            pos = n;
        }
        return;
    }
    while (!list->m_children.IsEmpty())
    {
        Node* n = list->m_children.Last();
        NodeList::Remove(n);
        static_cast<Run*>(n)->m_parent = nullptr;
    }
}

bool RunList::HasOnlyWhiteSpace(const RunList* list)
{
    for (Run* c = Run::GetFirstChild(list); c; c = Run::GetNextSibling(c))
        if (!c->IsWhiteSpaceText())
            return false;
    return true;
}

void RunList::SwapChildren(Run* a, Run* b)
{
    RunList* la = AsRunList(a);
    RunList* lb = AsRunList(b);
    if (!la || !lb || la == lb)
        return;
    NodeList tmp;
    while (Node* n = la->m_children.PopFront())
        tmp.PushBack(n);
    while (Node* n = lb->m_children.PopFront())
    {
        la->m_children.PushBack(n);
        static_cast<Run*>(n)->m_parent = la;
    }
    while (Node* n = tmp.PopFront())
    {
        lb->m_children.PushBack(n);
        static_cast<Run*>(n)->m_parent = lb;
    }
}

// ---- attributes ------------------------------------------------------------------------

const char16_t* Run::GetAttribute(std::int64_t attrId, const char16_t* def, bool translatedOnly) const
{
    if (m_props.list)
    {
        std::int64_t key = CachedTranslatedKey(attrId);
        if (const char16_t* tv = GetTranslatedValueString(m_props, key, nullptr))
            return EqualsNoCaseAscii(tv, u"LX:NULL") ? def : tv;
    }
    if (translatedOnly)
        return nullptr;
    std::int64_t atom = FindAttrValue(attrId, kNoAtom, m_attrs.block);
    if (atom == kNoAtom)
        return def;
    return GetAtomString(atom, def);
}

const char16_t* Run::GetAttributeByName(const char16_t* name, const char16_t* def) const
{
    return GetAttribute(static_cast<std::int64_t>(LookupAttrId(name, false, true)), def);
}

bool Run::SetAttribute(std::int64_t attrId, std::u16string_view text, bool* hasServerMarkup)
{
    AttrList::RemoveTranslatedAttrAfter(m_attrs, attrId);
    TranslatedValueList::RemoveTranslationOf(m_props, attrId);
    std::int64_t atom = InternAttrValue(attrId, text);
    bool ok = AttrList::Set(m_attrs, attrId, atom, kNoAtom);
    if (!ok)
        ReleaseAtom(atom);
    if (hasServerMarkup)
    {
        *hasServerMarkup = false;
        if (!IsTranslatedAttrId(attrId))
        {
            std::u16string value(text);
            *hasServerMarkup = AnyTranslatorMatches(value.c_str()) ||
                               AnyTranslatorMatches(GetAttrName(static_cast<KERNO_ATTR_ID>(attrId)));
        }
    }
    return ok;
}

void Run::RemoveAttribute(std::int64_t attrId)
{
    AttrList::RemoveTranslatedAttrAfter(m_attrs, attrId);
    TranslatedValueList::RemoveTranslationOf(m_props, attrId);
    AttrList::Remove(m_attrs, attrId);
}

bool Run::IsPositioned() const
{
    return IsContainingBlockTag() || HasProperty(attrid::ABSOLUTELY_POSITIONED) ||
           HasProperty(attrid::RELATIVELY_POSITIONED);
}

void Run::GetTemplateReference(std::u16string& out) const
{
    const char16_t* v = GetAttribute(m_tagId == tagid::LX_TEMPLATE ? attrid::SRC : attrid::TEMPLATE, nullptr);
    out = v ? v : u"";
}

void GetTemplateReference(const Run* run, std::u16string& out)
{
    out.clear();
    if (!run)
        return;
    std::int64_t attr = run->m_tagId == tagid::LX_TEMPLATE ? attrid::SRC : attrid::TEMPLATE;
    std::int64_t atom = FindAttrValue(attr, kNoAtom, run->m_attrs.block);
    if (atom != kNoAtom)
        out = GetAtomString(atom, u"");
}

// ---- attached data ----------------------------------------------------------------------

void Run::SetStyleData(StyleRunDataBase* data)
{
    RunStyleDataHost* table =
        m_styleData ? static_cast<StyleRunDataBase*>(m_styleData)->GetLookupTable() : nullptr;
    delete m_styleData;
    if (m_extras)
    {
        delete m_extras->inlineStyleData;
        m_extras->inlineStyleData = nullptr;
    }
    m_styleData = data;
    if (!table && data)
        table = data->GetLookupTable();
    if (!table)
        return;
    if ((m_kind == kRunTag && m_tagId == tagid::STYLE) || (m_kind == kRunEmptyTag && m_tagId == tagid::LINK))
        table->StyleSheetsChanged();
    else
        table->RunStylesChanged(this);
}

RunAttachedData* Run::GetInlineStyleData()
{
    if (m_extras && m_extras->inlineStyleData)
        return m_extras->inlineStyleData;
    if (!m_styleData)
        return nullptr;
    if (!GetAttribute(attrid::STYLE, nullptr, true))
        return m_styleData;
    std::int64_t atom = FindAttrValue(attrid::STYLE, kNoAtom, m_attrs.block);
    if (atom == kNoAtom)
        return nullptr;
    RunAttachedData* made =
        static_cast<StyleRunDataBase*>(m_styleData)->MakeInlineStyleData(GetAtomString(atom, u""));
    if (made || m_extras)
        MakeExtras().inlineStyleData = made;
    return made;
}

Run::Extras& Run::MakeExtras()
{
    if (!m_extras)
        m_extras = new Extras();
    return *m_extras;
}

void Run::SetRenderSubDoc(RunList* sub)
{
    if (sub || m_extras)
        MakeExtras().renderSubDoc = sub;
}

void Run::SetRenderHost(Run* host)
{
    if (host || m_extras)
        MakeExtras().renderHost = host;
}

void Run::SetLiveHandle(std::shared_ptr<RunAttachedData> handle)
{
    if (handle || m_extras)
        MakeExtras().liveHandle = std::move(handle);
}

void Run::SetToggleGroup(ToggleVisibilityGroup* group)
{
    if (group || m_extras)
        MakeExtras().toggleGroup = group;
}

void Run::SetTableCellCache(RunAttachedData* cache)
{
    RunAttachedData* old = GetTableCellCache();
    if (cache != old)
        delete old;
    if (cache || m_extras)
        MakeExtras().tableCellCache = cache;
}

void Run::SetSelectionData(RunAttachedData* data)
{
    RunAttachedData* old = GetSelectionData();
    if (data != old)
        delete old;
    if (data || m_extras)
        MakeExtras().selectionData = data;
}

void Run::SetScriptData(RunAttachedData* data, bool retire)
{
    RunAttachedData* old = GetScriptData();
    if (old && old != data)
    {
        if (retire)
        {
            Extras& x = MakeExtras();
            if (!x.retiredScriptData)
                x.retiredScriptData = new std::vector<RunAttachedData*>();
            x.retiredScriptData->insert(x.retiredScriptData->begin(), old);
        }
        else
        {
            delete old;
        }
    }
    if (data || m_extras)
        MakeExtras().scriptData = data;
}

std::shared_ptr<RunAttachedData> Run::GetEventTarget()
{
    if ((!m_extras || !m_extras->eventTarget) && g_eventHooks.make)
        if (auto made = g_eventHooks.make(this))
            MakeExtras().eventTarget = std::move(made);
    return m_extras ? m_extras->eventTarget : std::shared_ptr<RunAttachedData>();
}

bool Run::HasEventListeners() const
{
    return m_extras && m_extras->eventTarget && g_eventHooks.hasListeners &&
           g_eventHooks.hasListeners(m_extras->eventTarget.get());
}

void Run::CopyEventTargetFrom(const Run* other)
{
    if (!other || other == this)
        return;
    if (other->HasEventListeners() && g_eventHooks.copy)
    {
        auto copy = g_eventHooks.copy(this, other->m_extras->eventTarget);
        if (copy || m_extras)
            MakeExtras().eventTarget = std::move(copy);
    }
    else
        ReleaseEventTarget();
}

bool Run::IsToggleGroupEnd() const
{
    // The toggle-visibility records belong to the design view; without one no run ends a group.
    return false;
}
