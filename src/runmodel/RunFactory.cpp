#include "runmodel/RunFactory.h"

#include "runmodel/RunModelIds.h"
#include "runmodel/RunPosition.h"

#include <cstdio>
#include <iterator>
#include <new>
#include <type_traits>
#include <vector>

namespace
{
bool g_allowNoVerticalSpace = false;
SplitBlockStyleAdjuster g_splitAdjuster = nullptr;

void SetLiveEditId(Run* copy, const Run* source)
{
    if (copy->m_kind == kRunObject && copy->m_tagId == tagid::LIBITEM)
        return;
    char buf[32];
    std::snprintf(buf, sizeof buf, "%llx",
                  static_cast<unsigned long long>(reinterpret_cast<std::uintptr_t>(source)));
    std::u16string id;
    for (const char* p = buf; *p; ++p)
        id += static_cast<char16_t>(*p);
    SetAttributeText(copy->m_attrs, attrid::DATA_LIVEEDIT_TAGID, id);
}

template <class C> std::size_t SizeOf()
{
    return sizeof(C);
}

// Each warehouse's run size, in the order of the factory's slots. A constant: every maker passes
// its slot as one, so the size and the pool's rounding of it fold.
constexpr std::size_t kRunSizes[] = {sizeof(RunText), sizeof(RunDirective), sizeof(RunEmptyTag),
                                     sizeof(RunInvalidMarkup), sizeof(RunList), sizeof(RunTag),
                                     sizeof(RunObject)};
} // namespace

void SetAllowBlocksWithNoVerticalSpace(bool on)
{
    g_allowNoVerticalSpace = on;
}

void SetSplitBlockStyleAdjuster(SplitBlockStyleAdjuster fn)
{
    g_splitAdjuster = fn;
}

IKernoRunFactory* RunFactoryCreateInstance(const char16_t* name, std::size_t blockSize)
{
    return new RunFactory(name, blockSize);
}

RunFactory::RunFactory(const char16_t* name, std::size_t blockSize)
    : m_pool(name, blockSize, (blockSize + 1) / 2)
{
    static_assert(std::size(kRunSizes) == kSlotCount);
    for (int slot = 0; slot < kSlotCount; ++slot)
        m_warehouses[slot].runSize = kRunSizes[slot];
    RegisterRunPool(&m_pool, true);
}

RunFactory::~RunFactory()
{
    // The pool gives every run's memory back at once; runs still in use die with it.
    RegisterRunPool(&m_pool, false);
    // The recycled runs live in the pool: emptying the lists is enough, no run is touched.
    for (RunWarehouse& w : m_warehouses)
    {
        w.recycled.Head()->m_next = w.recycled.Tail();
        w.recycled.Tail()->m_prev = w.recycled.Head();
    }
    m_pool.Destroy();
}

inline int RunFactory::SlotOfKind(int kind)
{
    // By kind: recycled, text, directive, empty tag, invalid markup, list, tag, object.
    static constexpr signed char kSlots[] = {
        -1, kSlotText, kSlotDirective, kSlotEmptyTag, kSlotInvalidMarkup, kSlotList, kSlotTag, kSlotObject};
    return kind >= 0 && kind < static_cast<int>(sizeof kSlots) ? kSlots[kind] : -1;
}

// Inline in every maker: a run is made for every tag and text of a page.
[[gnu::always_inline]] inline void* RunFactory::Take(Slot slot, std::uint32_t& generation,
                                                     std::uint8_t& pinCount)
{
    RunWarehouse& w = m_warehouses[slot];
    if (Node* n = w.recycled.PopFront())
    {
        Run* r = static_cast<Run*>(n);
        generation = r->m_generation;
        pinCount = r->m_pinCount;
        return r;
    }
    generation = 0;
    pinCount = 0;
    return m_pool.Alloc(kRunSizes[slot]);
}

// With C a run class, the run is known to be exactly that class: its destructor is called by
// name, inline, in place of the virtual call.
template <class C> inline void RunFactory::RecycleAs(C* run, Slot slot)
{
    std::uint32_t generation = run->m_generation + 1;
    std::uint8_t pinCount = run->m_pinCount;
    if constexpr (std::is_same_v<C, Run>)
        run->~Run();
    else
        run->C::~C();
    Run* recycled = new (run) Run(Run::RecycledTag{}, generation, pinCount);
    m_warehouses[slot].recycled.PushFront(recycled);
}

void RunFactory::Recycle(Run* run)
{
    int slot = SlotOfKind(run->m_kind);
    if (slot < 0)
        return;
    RecycleAs(run, static_cast<Slot>(slot));
}

std::size_t RunFactory::CountRecycled(RunKind kind) const
{
    int slot = SlotOfKind(kind);
    if (slot < 0)
        return 0;
    std::size_t n = 0;
    for (Node* r = m_warehouses[slot].recycled.First(); r; r = NodeList::NextOf(r))
        ++n;
    return n;
}

#define ZV_MAKE_RUN(Class, slot, ...)                                                                        \
    std::uint32_t generation;                                                                                \
    std::uint8_t pinCount;                                                                                   \
    void* mem = Take(slot, generation, pinCount);                                                            \
    if (!mem)                                                                                                \
        return nullptr;                                                                                      \
    auto* run = new (mem) Class(__VA_ARGS__);                                                                \
    run->m_generation = generation;                                                                          \
    run->m_pinCount = pinCount;

RunText* RunFactory::CreateText(const char16_t* text)
{
    ZV_MAKE_RUN(RunText, kSlotText, nullptr, nullptr, true)
    if (text)
        run->InsertText(0, text, -1);
    return run;
}

RunText* RunFactory::CreateTextOfLength(const char16_t* chars, std::int64_t count)
{
    // Most of a page's texts fit inside the run: taking one makes no call then, and the common
    // path saves no registers.
    if (!chars || count <= 0 || count >= RunText::kInlineUnits)
        return CreateTextWithBuffer(chars, count);
    ZV_MAKE_RUN(RunText, kSlotText, nullptr, nullptr, true)
    run->TakeFirstText(chars, count);
    return run;
}

RunText* RunFactory::CreateTextWithBuffer(const char16_t* chars, std::int64_t count)
{
    ZV_MAKE_RUN(RunText, kSlotText, nullptr, nullptr, true)
    run->TakeFirstText(chars, count);
    return run;
}

RunDirective* RunFactory::CreateDirective()
{
    ZV_MAKE_RUN(RunDirective, kSlotDirective, nullptr, nullptr, true)
    return run;
}

RunEmptyTag* RunFactory::CreateEmptyTag(std::uint16_t tagId, const AttrList* attrs,
                                        const TranslatedValueList* props, bool trailer)
{
    // As for tags: the parser's empty tags come with no lists and no trailer.
    if (attrs || props || trailer)
        return CreateEmptyTagWithLists(tagId, attrs, props, trailer);
    ZV_MAKE_RUN(RunEmptyTag, kSlotEmptyTag, tagId, nullptr, nullptr, true)
    return run;
}

RunEmptyTag* RunFactory::CreateEmptyTagWithLists(std::uint16_t tagId, const AttrList* attrs,
                                                 const TranslatedValueList* props, bool trailer)
{
    ZV_MAKE_RUN(RunEmptyTag, kSlotEmptyTag, tagId, attrs, props, true)
    if (trailer)
        SetTranslatedValueString(run->m_props, attrid::START_TAG_TRAILER, u" /");
    return run;
}

RunInvalidMarkup* RunFactory::CreateInvalidMarkup()
{
    ZV_MAKE_RUN(RunInvalidMarkup, kSlotInvalidMarkup, nullptr, nullptr, true)
    return run;
}

RunList* RunFactory::CreateList(RunKind kind, std::uint16_t tagId, const AttrList* attrs,
                                const TranslatedValueList* props)
{
    switch (kind)
    {
    case kRunTag:
        return CreateTag(tagId, attrs, props);
    case kRunObject:
        return CreateObject(tagId, attrs, props);
    case kRunList: {
        ZV_MAKE_RUN(RunList, kSlotList, kRunList, tagId, attrs, props, true)
        return run;
    }
    default:
        return nullptr;
    }
}

RunTag* RunFactory::CreateTag(std::uint16_t tagId, const AttrList* attrs, const TranslatedValueList* props)
{
    // The parser makes its tags with no lists: then the constructor makes no call, and the common
    // path saves no registers.
    if (attrs || props)
        return CreateTagWithLists(tagId, attrs, props);
    ZV_MAKE_RUN(RunTag, kSlotTag, tagId, nullptr, nullptr, true)
    return run;
}

RunTag* RunFactory::CreateTagWithLists(std::uint16_t tagId, const AttrList* attrs,
                                       const TranslatedValueList* props)
{
    ZV_MAKE_RUN(RunTag, kSlotTag, tagId, attrs, props, true)
    return run;
}

RunObject* RunFactory::CreateObject(std::uint16_t tagId, const AttrList* attrs,
                                    const TranslatedValueList* props)
{
    ZV_MAKE_RUN(RunObject, kSlotObject, tagId, attrs, props, true)
    return run;
}

Run* RunFactory::CloneOne(Run* q, bool withContent)
{
    switch (q->m_kind)
    {
    case kRunText: {
        ZV_MAKE_RUN(RunText, kSlotText, *static_cast<RunText*>(q), withContent, generation, pinCount)
        return run;
    }
    case kRunDirective: {
        ZV_MAKE_RUN(RunDirective, kSlotDirective, *static_cast<RunDirective*>(q), withContent, generation,
                    pinCount)
        return run;
    }
    case kRunEmptyTag: {
        ZV_MAKE_RUN(RunEmptyTag, kSlotEmptyTag, *static_cast<RunEmptyTag*>(q), withContent, generation,
                    pinCount)
        return run;
    }
    case kRunInvalidMarkup: {
        ZV_MAKE_RUN(RunInvalidMarkup, kSlotInvalidMarkup, *static_cast<RunInvalidMarkup*>(q), withContent,
                    generation, pinCount)
        return run;
    }
    case kRunList: {
        ZV_MAKE_RUN(RunList, kSlotList, *static_cast<RunList*>(q), withContent, generation, pinCount)
        return run;
    }
    case kRunTag: {
        ZV_MAKE_RUN(RunTag, kSlotTag, *static_cast<RunTag*>(q), withContent, generation, pinCount)
        return run;
    }
    case kRunObject: {
        ZV_MAKE_RUN(RunObject, kSlotObject, *static_cast<RunObject*>(q), withContent, generation, pinCount)
        return run;
    }
    default:
        return nullptr;
    }
}

#undef ZV_MAKE_RUN

HRESULT RunFactory::CloneRun(Run* q, Run** out, bool withContent, bool liveIds)
{
    if (!q || !out || q->m_kind < kRunText || q->m_kind > kRunEditOp)
        return E_INVALIDARG;
    *out = nullptr;
    Run* copy = CloneOne(q, withContent);
    if (!copy)
        return E_FAIL;
    if (withContent && q->m_kind >= kRunList && q->m_kind <= kRunObject)
    {
        if (FAILED(CloneChildren(q, static_cast<RunList*>(copy), liveIds)))
        {
            FreeRun(copy);
            return E_FAIL;
        }
    }
    if (liveIds)
        SetLiveEditId(copy, q);
    *out = copy;
    return S_OK;
}

HRESULT RunFactory::CloneChildren(Run* source, RunList* target, bool liveIds)
{
    if (!source || !target)
        return E_FAIL;
    // An explicit stack keeps deep trees off the call stack.
    struct Frame
    {
        RunList* target;
        Run* next;
    };
    std::vector<Frame> stack;
    stack.push_back({target, Run::GetFirstChild(source)});
    while (!stack.empty())
    {
        Frame& f = stack.back();
        Run* child = f.next;
        if (!child)
        {
            stack.pop_back();
            continue;
        }
        f.next = Run::GetNextSibling(child);
        RunList* parentCopy = f.target;
        if (child->m_kind == kRunEditOp)
            return E_FAIL;
        Run* copy = CloneOne(child, true);
        if (!copy)
            return E_FAIL;
        if (liveIds)
            SetLiveEditId(copy, child);
        RunList::AppendChild(parentCopy, copy);
        if (child->m_kind >= kRunList && child->m_kind <= kRunObject)
            stack.push_back({static_cast<RunList*>(copy), Run::GetFirstChild(child)});
    }
    return S_OK;
}

HRESULT RunFactory::FreeRun(Run* x)
{
    return FreeOne(x, true);
}

HRESULT RunFactory::FreeOne(Run* x, bool markNeighbours)
{
    if (!x || x->m_kind == kRunRecycled || x->m_kind == kRunEditOp)
        return S_OK;
    if (RunList* sub = x->GetRenderSubDoc())
    {
        x->SetRenderSubDoc(nullptr);
        sub->SetRenderHost(nullptr);
        FreeRun(sub);
    }
    if (markNeighbours && x->m_parent)
    {
        Run::MarkWhiteSpaceFrom(Run::PlainPrevSibling(x), false);
        Run::MarkWhiteSpaceFrom(Run::PlainNextSibling(x), true);
    }
    if (x->GetToggleGroup())
        x->SetToggleGroup(nullptr);
    switch (x->m_kind)
    {
    case kRunDirective: {
        auto* d = static_cast<RunDirective*>(x);
        if (Run* owned = d->m_ownedRun)
        {
            d->m_ownedRun = nullptr;
            FreeRun(owned);
        }
        break;
    }
    case kRunEmptyTag:
        ReleaseToggleGroup(x);
        break;
    case kRunList:
    case kRunTag:
    case kRunObject:
        // The walk of FreeChildren frees a list's children first.
        if (!static_cast<RunList*>(x)->m_children.IsEmpty())
            FreeChildren(x);
        break;
    default:
        break;
    }
    Recycle(x);
    return S_OK;
}

HRESULT RunFactory::FreeChildren(Run* l)
{
    if (!l || !l->IsListRun())
        return 1;
    // p is always a list run here, so its children are read directly.
    RunList* p = static_cast<RunList*>(l);
    for (;;)
    {
        Run* c = static_cast<Run*>(p->m_children.First());
        if (!c)
        {
            if (p == l)
                break;
            c = p;
            p = p->m_parent;
        }
        else if (c->IsListRun() && !static_cast<RunList*>(c)->m_children.IsEmpty())
        {
            p = static_cast<RunList*>(c);
            continue;
        }
        // The common kinds are asked first; the kinds are distinct, so the order changes nothing.
        if (!c->m_extras && c->m_kind == kRunText)
        {
            // All FreeOne does for these: without extras there is no sub-document or toggle
            // group, and the walk has already freed the children.
            RecycleAs(static_cast<RunText*>(c), kSlotText);
        }
        else if (!c->m_extras && c->m_kind == kRunTag)
        {
            RecycleAs(static_cast<RunTag*>(c), kSlotTag);
        }
        else if (c->m_kind == kRunRecycled)
        {
            NodeList::Remove(c);
            c->m_parent = nullptr;
        }
        else if (c->m_kind == kRunEditOp)
        {
            Run::Unlink(c); // never ours to free; leave it to its owner
        }
        else if (!c->m_extras && c->m_kind == kRunEmptyTag)
        {
            // Without extras an empty tag has no toggle group to release either.
            RecycleAs(static_cast<RunEmptyTag*>(c), kSlotEmptyTag);
        }
        else if (!c->m_extras && c->m_kind == kRunDirective && !static_cast<RunDirective*>(c)->m_ownedRun)
        {
            // A comment or other directive that owns no run: all FreeOne would do is recycle it.
            RecycleAs(static_cast<RunDirective*>(c), kSlotDirective);
        }
        else
        {
            // Its neighbours die with it: nothing is left to tell about white space.
            FreeOne(c, false);
        }
    }
    return S_OK;
}

HRESULT RunFactory::Purge()
{
    for (RunWarehouse& w : m_warehouses)
    {
        Node* n = w.recycled.First();
        while (n)
        {
            Node* next = NodeList::NextOf(n);
            if (static_cast<Run*>(n)->m_pinCount == 0)
            {
                NodeList::Remove(n);
                m_pool.Free(static_cast<Run*>(n), w.runSize);
            }
            n = next;
        }
    }
    return S_OK;
}

RunText* RunFactory::SplitText(RunText* x, std::int64_t offset)
{
    if (!x)
        return nullptr;
    bool countCurrent = x->m_nonWhite == x->CountNonWhite();
    RunText* n = CreateText(nullptr);
    if (!n)
        return nullptr;
    const char16_t* span = nullptr;
    std::int64_t len = x->GetTextSpan(offset, &span, -1);
    if (len <= 0)
    {
        FreeRun(n);
        return nullptr;
    }
    if (n->InsertText(0, span, len) != len || x->DeleteText(offset, len) != len)
    {
        FreeRun(n);
        return nullptr;
    }
    if (countCurrent)
        x->RecountNonWhite();
    if (x->m_parent)
    {
        if (countCurrent)
            n->RecountNonWhite();
        RunList::InsertChildAfter(x->m_parent, n, x);
        n->m_flags |= x->m_flags & (kRunFlagFormatter1 | kRunFlagFormatter2 | kRunFlagWhiteSpaceChanged);
    }
    return n;
}

Run* RunFactory::SplitElement(Run* e, Run* a, Run* b, bool force)
{
    using namespace tagid;
    if (!e || ((!a || !b) && !force))
        return nullptr;
    Run* cloneRun = nullptr;
    if (FAILED(CloneRun(e, &cloneRun, false, false)) || !cloneRun)
        return nullptr;
    AttrList::Remove(cloneRun->m_attrs, attrid::ID);
    cloneRun->m_flags &= static_cast<std::uint8_t>(~(kRunFlagFormatter1 | kRunFlagFormatter2));
    Run::InsertAfter(cloneRun, e);
    switch (e->m_tagId)
    {
    case MENU:
    case OL:
    case P:
    case DIR:
    case DL:
    case FORM:
    case H1:
    case H2:
    case H3:
    case H4:
    case H5:
    case H6:
    case BLOCKQUOTE:
    case PRE:
    case UL:
        if (g_splitAdjuster)
            g_splitAdjuster(cloneRun, g_allowNoVerticalSpace);
        break;
    default:
        break;
    }
    RunList* clone = AsRunList(cloneRun);
    while (b && clone)
    {
        Run::Unlink(b);
        RunList::AppendChild(clone, b);
        b = a ? Run::GetNextSibling(a) : Run::GetFirstChild(e);
    }
    return cloneRun;
}

Run* RunFactory::SplitAtPosition(RunPosition& s, bool force, RunRange* outRange)
{
    Run* q = s.run;
    std::int64_t o = s.offset;
    if (!q || q->m_kind < kRunText || q->m_kind > kRunEditOp)
        return nullptr;
    Run* e = Run::GetContainingList(s);
    if (outRange)
        outRange->kind = 0;
    Run* a = q;
    Run* b = q;
    if (o == -1)
        b = Run::GetNextSibling(q);
    else if (o == 0)
        a = Run::GetPrevSibling(q);
    else if (q->IsLeafRun())
    {
        RunText* t = AsRunText(q);
        if (t && t->TextLengthFrom(o) > 0)
        {
            b = SplitText(t, o);
            if (!b)
                e = nullptr;
            else if (outRange)
                outRange->Set(q, o, b, 0, 2);
        }
        else
        {
            b = Run::GetNextSibling(q);
        }
    }
    else if (o == kOffsetInsideStart)
    {
        b = Run::GetFirstChild(q);
        a = nullptr;
    }
    else if (o == kOffsetInsideEnd)
    {
        a = Run::GetLastChild(q);
        b = nullptr;
    }
    else
    {
        e = nullptr;
        a = b = nullptr;
    }
    if (!e)
        return nullptr;
    Run* result;
    if ((a && b) || force)
    {
        result = SplitElement(e, a, b, force);
        s.Set(e, -1);
    }
    else
    {
        result = e;
        if (a && !b)
            s.Set(e, -1);
        else if (b && !a)
            s.Set(e, 0);
        else
            s.Set(e, o == kOffsetInsideEnd ? -1 : 0);
    }
    s.hint = -1;
    return result;
}

HRESULT RunFactory::InsertRunAtPosition(RunPosition& s, Run* x)
{
    Run* q = s.run;
    RunList* l = q ? Run::GetContainingList(s) : nullptr;
    if (!q || !l || !x)
        return 1;
    std::int64_t o = s.offset;
    auto linkAfterPrev = [&](Run* anchor) {
        Run* prev = Run::GetPrevSibling(anchor);
        RunList::InsertChildAfter(anchor->m_parent, x,
                                  prev && prev->m_parent == anchor->m_parent ? prev : nullptr);
    };
    if (q->m_kind == kRunText)
    {
        auto* qt = static_cast<RunText*>(q);
        RunText* xt = AsRunText(x);
        if (xt && qt->m_tagId != kTextEntity && xt->m_tagId != kTextEntity && qt->m_length < 2048 &&
            !qt->HasProperty(attrid::LIST_DUMMY_MARKER))
        {
            if (xt->m_length > 0)
            {
                std::int64_t inserted = qt->InsertText(o, xt->m_text, xt->m_length);
                if (inserted != xt->m_length)
                    return E_FAIL;
                if (o != -1)
                    s.offset = o + inserted;
                TranslatedValueList::Merge(qt->m_props, xt->m_props);
            }
            FreeRun(xt);
            return 1;
        }
        if (o != 0)
        {
            if (o != -1 && o != qt->m_length)
                if (!SplitText(qt, o))
                    return E_FAIL;
            Run::InsertAfter(x, q);
        }
        else
        {
            linkAfterPrev(q);
        }
    }
    else if (q->IsLeafRun())
    {
        if (o == 0)
            linkAfterPrev(q);
        else
            Run::InsertAfter(x, q);
    }
    else
    {
        auto* ql = static_cast<RunList*>(q);
        if (o == 0)
            linkAfterPrev(q);
        else if (o == kOffsetInsideStart)
            RunList::InsertFirstChild(ql, x);
        else if (o == kOffsetInsideEnd)
            RunList::AppendChild(ql, x);
        else
            Run::InsertAfter(x, q);
    }
    if (x->IsLeafRun() || x->m_kind == kRunObject)
        s.Set(x, -1);
    else
        s.Set(x, kOffsetInsideStart);
    return S_OK;
}

HRESULT RunFactory::ReleaseToggleGroup(Run* x)
{
    if (x && x->m_tagId == tagid::LX_TOGGLEVISIBILITY)
        x->SetToggleGroup(nullptr); // the design view's group records are not built here
    return S_OK;
}
