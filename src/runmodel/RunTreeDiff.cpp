#include "runmodel/RunTreeDiff.h"

#include "runmodel/RunFactory.h"
#include "runmodel/RunModelIds.h"
#include "runmodel/RunScanner.h"

#include <algorithm>
#include <cstdlib>
#include <iterator>

namespace
{
constexpr std::int32_t kMod = RunTreeDiff::kBuckets;

std::int32_t Wrap(std::uint32_t v)
{
    return static_cast<std::int32_t>(v);
}

std::uint32_t CharSum(std::u16string_view text)
{
    std::uint32_t sum = 0;
    std::uint32_t e = 8;
    for (char16_t c : text)
    {
        sum += static_cast<std::uint32_t>(c) * e;
        e <<= 1;
    }
    return sum;
}

void GatherText(Run* run, std::u16string& out)
{
    out.clear();
    for (Run* r = run; r && r->m_kind == kRunText; r = Run::GetNextSibling(r))
    {
        const char16_t* entity =
            r->m_tagId == kTextEntity ? r->GetProperty(attrid::TEXT_ENTITY_NAME) : nullptr;
        if (entity)
            out += entity;
        else
            out += static_cast<RunText*>(r)->GetTextView();
    }
}

bool ListItem(const DiffItem& item)
{
    return item.run->IsListRun();
}

bool IsEnter(const DiffItem& item)
{
    return item.phase == 0;
}

void ClearUnchangedUp(Run* run)
{
    if (!run)
        return;
    run->m_diffMarks &= static_cast<std::uint8_t>(~kDiffUnchanged);
    for (Run* p = run->m_parent; p && (p->m_diffMarks & kDiffUnchanged); p = p->m_parent)
        p->m_diffMarks &= static_cast<std::uint8_t>(~kDiffUnchanged);
}

bool IsElementRun(const Run* r)
{
    return r->m_kind == kRunTag || r->m_kind == kRunEmptyTag;
}
} // namespace

std::int32_t HashDiffItem(Run* run, int phase, std::u16string& text)
{
    std::int32_t h = (run->m_kind + 4 * phase) % kMod;
    switch (run->m_kind)
    {
    case kRunText:
        GatherText(run, text);
        h = Wrap(static_cast<std::uint32_t>(h) + CharSum(text));
        break;
    case kRunDirective:
    case kRunInvalidMarkup:
        h = Wrap(static_cast<std::uint32_t>(h) + CharSum(static_cast<RunVerbatim*>(run)->m_text));
        break;
    case kRunEmptyTag:
    case kRunTag:
        h = Wrap(static_cast<std::uint32_t>(h) + 8u * run->m_tagId) % kMod;
        break;
    case kRunObject:
        h = Wrap(static_cast<std::uint32_t>(h) + 8u * run->m_tagId) % kMod;
        h = Wrap(static_cast<std::uint32_t>(h) +
                 16u * static_cast<std::uint32_t>(
                           reinterpret_cast<std::uintptr_t>(static_cast<RunObject*>(run)->m_objectData)));
        break;
    default:
        break;
    }
    h %= kMod;
    if (h == 0)
        return -1;
    return h > 0 ? -h : h;
}

int RunsHaveSameContent(const Run* a, const Run* b, const std::u16string& textA, const std::u16string& textB)
{
    if (!a || !b || a->m_kind != b->m_kind || a->m_tagId != b->m_tagId)
        return 0;
    switch (a->m_kind)
    {
    case kRunText:
        return textA == textB;
    case kRunDirective:
        return static_cast<const RunVerbatim*>(a)->m_text == static_cast<const RunVerbatim*>(b)->m_text;
    case kRunInvalidMarkup:
        return static_cast<const RunInvalidMarkup*>(a)->m_reason ==
                   static_cast<const RunInvalidMarkup*>(b)->m_reason &&
               static_cast<const RunVerbatim*>(a)->m_text == static_cast<const RunVerbatim*>(b)->m_text;
    default:
        return 1;
    }
}

int RunsHaveSameAttributes(const Run* a, const Run* b)
{
    static const std::int64_t kKeys[] = {attrid::OMIT_START_TAG,      attrid::OMIT_END_TAG,
                                         attrid::START_TAG_TRAILER,   attrid::END_TAG_TRAILER,
                                         attrid::ORIG_START_TAG_NAME, attrid::ORIG_END_TAG_NAME,
                                         attrid::DBL_BYTE_NBSP};
    for (std::int64_t key : kKeys)
        if (TranslatedValueList::FindAtom(a->m_props, key) != TranslatedValueList::FindAtom(b->m_props, key))
            return 0;
    if (!AttrList::EqualsIgnoringLiveEditId(a->m_attrs.block, b->m_attrs.block))
        return 0;
    const AttrTriple* cursor = a->m_attrs.block;
    std::int64_t id, value, source;
    while (AttrList::NextTriple(cursor, id, value, source))
    {
        if (id == attrid::DATA_LIVEEDIT_TAGID)
            continue;
        if (TranslatedValueList::FindAtom(a->m_props, id) != TranslatedValueList::FindAtom(b->m_props, id))
            return 0;
        std::int64_t mine = source != kNoAtom ? source : value;
        std::int64_t otherSource = FindAttrSource(id, kNoAtom, b->m_attrs.block);
        std::int64_t theirs =
            otherSource != kNoAtom ? otherSource : FindAttrValue(id, kNoAtom, b->m_attrs.block);
        if (mine != theirs)
            return 0;
    }
    return 1;
}

// ---- hashing ----------------------------------------------------------------------------

namespace
{
struct TreeHasher : RunScanner
{
    std::vector<DiffItem>* items = nullptr;
    std::vector<std::int32_t>* buckets = nullptr;
    std::vector<bool>* tags = nullptr;
    std::vector<int> open;
    bool previousText = false;

    static int Callback(RunScanner* s, Run* run, int kind, int phase, void*)
    {
        auto* self = static_cast<TreeHasher*>(s);
        run->m_diffPartner = nullptr;
        if (phase == 0)
            run->m_diffMarks = 0;
        if (phase == 0 && kind == kRunTag && self->tags)
            (*self->tags)[run->m_tagId] = true;
        if (kind == kRunText && self->previousText)
            return kWalkContinue;
        self->previousText = kind == kRunText;
        DiffItem item;
        item.run = run;
        item.phase = phase;
        item.key = HashDiffItem(run, phase, item.text);
        int index = static_cast<int>(self->items->size());
        std::int32_t& count = (*self->buckets)[-item.key];
        if (count < 2)
            ++count;
        self->items->push_back(std::move(item));
        if (run->IsListRun())
        {
            if (phase == 0)
                self->open.push_back(index);
            else if (!self->open.empty())
            {
                int enter = self->open.back();
                self->open.pop_back();
                (*self->items)[enter].link = index;
                (*self->items)[index].link = enter;
            }
        }
        return kWalkContinue;
    }

    TreeHasher()
    {
        for (int k = kRunText; k <= kRunObject; ++k)
            m_callbacks[k] = &Callback;
    }
};
} // namespace

void RunTreeDiff::Prepare(RunTreeDiff& ctx, Run* oldRoot, Run* newRoot)
{
    ctx.oldRoot = oldRoot;
    ctx.newRoot = newRoot;
    ctx.itemsA.clear();
    ctx.itemsB.clear();
    ctx.matchedA.clear();
    ctx.bucketsA.assign(kBuckets, 0);
    ctx.bucketsB.assign(kBuckets, 0);
    ctx.countA = ctx.countB = 0;
}

void RunTreeDiff::Hash(Run* root, std::vector<DiffItem>& items, std::vector<std::int32_t>& buckets,
                       std::vector<bool>* tags)
{
    TreeHasher hasher;
    hasher.items = &items;
    hasher.buckets = &buckets;
    hasher.tags = tags;
    RunRange whole(root, 0, root, -1, 2);
    WalkRunRange(&hasher, whole, nullptr);
}

int RunTreeDiff::FindMatchNear(int i, int low) const
{
    const DiffItem& a = itemsA[i];
    auto matches = [&](int j) {
        const DiffItem& b = itemsB[j];
        return b.key == a.key && RunsHaveSameContent(a.run, b.run, a.text, b.text);
    };
    for (int d = 0;; ++d)
    {
        int fwd = i + d;
        int back = i - d;
        bool backInRange = back > low && back >= 0;
        if (fwd >= countB && !backInRange)
            return -1;
        if (fwd < countB && matches(fwd))
            return fwd;
        if (d > 0 && backInRange && back < countB && matches(back))
            return back;
    }
}

void RunTreeDiff::SetMatch(int i, int j)
{
    DiffItem& a = itemsA[i];
    DiffItem& b = itemsB[j];
    a.key = j;
    b.key = i;
    matchedA.insert(i);
    a.run->m_diffPartner = b.run;
    b.run->m_diffPartner = a.run;
    if (IsElementRun(a.run) && IsElementRun(b.run))
    {
        bool same = RunsHaveSameAttributes(a.run, b.run) &&
                    TranslatedValueList::Equals(a.run->m_props, b.run->m_props);
        for (Run* r : {a.run, b.run})
        {
            if (same)
                r->m_diffMarks |= kDiffSameAttributes;
            else
                r->m_diffMarks &= static_cast<std::uint8_t>(~kDiffSameAttributes);
        }
    }
    else
    {
        a.run->m_diffMarks &= static_cast<std::uint8_t>(~kDiffSameAttributes);
        b.run->m_diffMarks &= static_cast<std::uint8_t>(~kDiffSameAttributes);
    }
}

void RunTreeDiff::Unmatch(int i)
{
    DiffItem& a = itemsA[i];
    if (a.key < 0)
        return;
    DiffItem& b = itemsB[a.key];
    b.key = -1;
    a.key = -1;
    matchedA.erase(i);
    b.run->m_diffPartner = nullptr;
    a.run->m_diffPartner = nullptr;
}

void RunTreeDiff::MatchUniqueLists()
{
    int prev = -1;
    std::vector<int> open;
    for (int i = 0; i < countA; ++i)
    {
        DiffItem& item = itemsA[i];
        if (!ListItem(item))
            continue;
        if (!IsEnter(item))
        {
            if (Matched(item) && !open.empty())
            {
                if (open.back() == item.link)
                    open.pop_back();
                prev = item.link;
            }
            continue;
        }
        int k = item.link;
        if (Matched(item) || k <= i || Matched(itemsA[k]))
            continue;
        if (bucketsA[-item.key] != 1 || bucketsA[-itemsA[k].key] != 1)
            continue;
        int low = prev == -1 ? -1 : itemsA[prev].key;
        int j = FindMatchNear(i, low);
        int m = FindMatchNear(k, low);
        if (j < 0 || m < 0 || itemsB[j].link != m || m <= j)
            continue;
        if (!open.empty())
        {
            int t = open.back();
            if (!(itemsA[t].key < j && m < itemsA[itemsA[t].link].key))
                continue;
        }
        if (prev != -1 && (open.empty() || prev != open.back()))
        {
            int prevLeave = itemsA[prev].link;
            if (!(itemsA[prevLeave].key >= 0 && itemsA[prevLeave].key < j))
                continue;
        }
        SetMatch(i, j);
        SetMatch(k, m);
        open.push_back(i);
        prev = i;
    }
}

void RunTreeDiff::MatchUniqueItems()
{
    int lo = -1;
    int hi = -1;
    int scan = 0;
    for (int i = 0; i < countA; ++i)
    {
        DiffItem& item = itemsA[i];
        if (!Matched(item) && !ListItem(item) && bucketsA[-item.key] == 1)
        {
            if (scan <= i)
                scan = i + 1;
            while (hi <= lo)
            {
                while (scan < countA && itemsA[scan].key <= 0)
                    ++scan;
                if (scan >= countA)
                {
                    hi = countB;
                    break;
                }
                hi = itemsA[scan++].key;
            }
            int j = FindMatchNear(i, lo);
            if (j >= 0 && lo <= j && j <= hi)
                SetMatch(i, j);
        }
        if (Matched(item))
            lo = item.key;
    }
    if (countA == 0 || countB == 0)
        return;
    auto tryPair = [&](int i, int j) {
        DiffItem& a = itemsA[i];
        DiffItem& b = itemsB[j];
        if (!Matched(a) && !Matched(b) && a.key == b.key && RunsHaveSameContent(a.run, b.run, a.text, b.text))
            SetMatch(i, j);
    };
    tryPair(0, 0);
    tryPair(countA - 1, countB - 1);
}

bool RunTreeDiff::TryExtend(int i, int j)
{
    if (j < 0 || j >= countB)
        return false;
    DiffItem& a = itemsA[i];
    DiffItem& b = itemsB[j];
    if (Matched(a) || Matched(b) || a.key != b.key || !RunsHaveSameContent(a.run, b.run, a.text, b.text))
        return false;
    if (!ListItem(a))
    {
        SetMatch(i, j);
        return true;
    }
    if (!ListItem(b))
        return false;
    int k = a.link;
    int m = b.link;
    DiffItem& ak = itemsA[k];
    DiffItem& bm = itemsB[m];
    if (Matched(ak) || Matched(bm) || ak.key != bm.key ||
        !RunsHaveSameContent(ak.run, bm.run, ak.text, bm.text))
        return false;
    // The linked pair must keep the order of the matches around it.
    auto after = matchedA.lower_bound(k);
    if (after != matchedA.begin())
    {
        int p = *std::prev(after);
        if (p > 0 && itemsA[p].key >= m)
            return false;
    }
    auto next = matchedA.upper_bound(k);
    if (next != matchedA.end() && *next < countA - 1 && itemsA[*next].key <= m)
        return false;
    SetMatch(i, j);
    SetMatch(k, m);
    return true;
}

void RunTreeDiff::ExtendMatches()
{
    for (int i = 1; i < countA; ++i)
        if (!Matched(itemsA[i]) && Matched(itemsA[i - 1]))
            TryExtend(i, itemsA[i - 1].key + 1);
    for (int i = countA - 2; i >= 0; --i)
        if (!Matched(itemsA[i]) && Matched(itemsA[i + 1]))
            TryExtend(i, itemsA[i + 1].key - 1);
}

void RunTreeDiff::UnmatchSplitLocks()
{
    for (int i = 0; i < countA; ++i)
    {
        Run* r = itemsA[i].run;
        if (r->m_kind != kRunEmptyTag || r->m_tagId != tagid::LX_BEGINLOCK)
            continue;
        int depth = 0;
        int end = -1;
        for (int p = i; p < countA; ++p)
        {
            Run* q = itemsA[p].run;
            if (q->m_kind != kRunEmptyTag)
                continue;
            if (q->m_tagId == tagid::LX_BEGINLOCK)
                ++depth;
            else if (q->m_tagId == tagid::LX_ENDLOCK && --depth == 0)
            {
                end = p;
                break;
            }
        }
        if (end < 0)
            continue;
        if (Matched(itemsA[i]) && !Matched(itemsA[end]))
            Unmatch(i);
        if (!Matched(itemsA[i]) && Matched(itemsA[end]))
            Unmatch(end);
    }
}

void RunTreeDiff::UnmatchOutOfPlace()
{
    // Applying the changes inserts and deletes runs but never moves a kept one, so a match
    // may stand only where its partner sits in the same place: under the partner of its
    // parent, and after the partners of the matches before it. Parents come before their
    // content, so one pass in document order settles both.
    int lastPartner = -1;
    for (int i = 0; i < countA; ++i)
    {
        DiffItem& a = itemsA[i];
        if (!Matched(a))
            continue;
        if (ListItem(a) && !IsEnter(a))
        {
            // The leave item follows its enter item's fate.
            if (!Matched(itemsA[a.link]))
                Unmatch(i);
            else
                lastPartner = std::max(lastPartner, a.key);
            continue;
        }
        const int j = a.key;
        Run* parentA = a.run->m_parent;
        Run* parentB = itemsB[j].run->m_parent;
        const bool sameParent = a.run == oldRoot || parentA == oldRoot
                                    ? (a.run == oldRoot) == (itemsB[j].run == newRoot) &&
                                          (parentA != oldRoot || parentB == newRoot)
                                    : parentA && parentA->m_diffPartner == parentB;
        if (sameParent && j > lastPartner)
        {
            lastPartner = j;
            continue;
        }
        Unmatch(i);
        if (ListItem(a))
            Unmatch(a.link);
    }
}

int RunTreeDiff::ComputeChangedRange(RunRange& range)
{
    range.kind = 2;
    auto same = [&](int i, int j) {
        return itemsA[i].key == j && RunsHaveSameAttributes(itemsA[i].run, itemsB[j].run);
    };
    int i = 1;
    while (i < countA && i < countB && same(i, i))
        ++i;
    if (i >= countA && i >= countB)
        return 0;
    int start = i - 1;
    int end = countA - 1;
    if (i < countA && i < countB)
    {
        int k = countA - 2;
        int l = countB - 2;
        while (k > start && l >= 0 && same(k, l))
        {
            --k;
            --l;
        }
        if (k > start && l >= 0)
            end = k + 1;
        else if (k <= start)
            end = std::min(start + 1, countA - 1);
    }
    if (end <= start)
        end = std::min(start + 1, countA - 1);
    // Widen to whole lists: every list item inside the range pulls its partner item in.
    // Each item is looked at once, also the ones the widening brings in.
    int doneLo = start + 1;
    int doneHi = start; // items in [doneLo, doneHi] are processed
    auto visit = [&](int p) {
        if (!ListItem(itemsA[p]))
            return;
        int link = itemsA[p].link;
        if (link <= start && link - 1 >= 0)
            start = link - 1;
        else if (link >= end && link + 1 < countA)
            end = link + 1;
    };
    while (doneHi < end - 1 || doneLo > start + 1)
    {
        while (doneHi < end - 1)
            visit(++doneHi);
        while (doneLo > start + 1)
            visit(--doneLo);
    }
    const DiffItem& s = itemsA[start];
    const DiffItem& e = itemsA[end];
    range.start.Set(s.run, ListItem(s) && IsEnter(s) ? kOffsetInsideStart : -1);
    range.end.Set(e.run, ListItem(e) && !IsEnter(e) ? kOffsetInsideEnd : 0);
    return 1;
}

void RunTreeDiff::MarkUnchanged()
{
    int ia = 0;
    int ib = 0;
    while (ia < countA && ib < countB)
    {
        if (!Matched(itemsA[ia]))
        {
            ClearUnchangedUp(itemsB[ib].run->m_parent);
            while (ia < countA && !Matched(itemsA[ia]))
                ClearUnchangedUp(itemsA[ia++].run);
            continue;
        }
        if (!Matched(itemsB[ib]))
        {
            ClearUnchangedUp(itemsA[ia].run->m_parent);
            while (ib < countB && !Matched(itemsB[ib]))
                ClearUnchangedUp(itemsB[ib++].run);
            continue;
        }
        const DiffItem& a = itemsA[ia];
        const DiffItem& b = itemsB[ib];
        if (!ListItem(a) || IsEnter(a))
        {
            if (RunsHaveSameAttributes(a.run, b.run))
            {
                a.run->m_diffMarks |= kDiffUnchanged;
                b.run->m_diffMarks |= kDiffUnchanged;
            }
            else
            {
                ClearUnchangedUp(a.run);
                ClearUnchangedUp(b.run);
            }
        }
        ++ia;
        ++ib;
    }
    while (ia < countA)
        ClearUnchangedUp(itemsA[ia++].run);
    while (ib < countB)
        ClearUnchangedUp(itemsB[ib++].run);
}

int RunTreeDiff::Compare(RunTreeDiff& ctx, RunRange& changed, std::vector<RunDiffChange>& changes,
                         IRunTreeDiffDocument* doc)
{
    changes.clear();
    if (ctx.bucketsA.size() != kBuckets)
        Prepare(ctx, ctx.oldRoot, ctx.newRoot);
    ctx.tagsInB.assign(std::size_t{1} << 16, false);
    ctx.Hash(ctx.oldRoot, ctx.itemsA, ctx.bucketsA, nullptr);
    ctx.Hash(ctx.newRoot, ctx.itemsB, ctx.bucketsB, &ctx.tagsInB);
    ctx.countA = static_cast<std::int32_t>(ctx.itemsA.size());
    ctx.countB = static_cast<std::int32_t>(ctx.itemsB.size());
    for (int b = 0; b < kBuckets; ++b)
        ctx.bucketsA[b] &= ctx.bucketsB[b];
    ctx.MatchUniqueLists();
    ctx.MatchUniqueItems();
    ctx.ExtendMatches();
    if (doc && doc->HasLockedRegionManager())
        ctx.UnmatchSplitLocks();
    ctx.UnmatchOutOfPlace();
    if (!ctx.ComputeChangedRange(changed))
        return 0;
    ctx.MarkUnchanged();
    BuildChangeList(ctx, changed, changes, doc);
    return changes.empty() ? 0 : 1;
}

// ---- change list -------------------------------------------------------------------------

namespace
{
bool IsImpliedEmptyTag(const Run* r)
{
    return r->m_kind == kRunTag && r->HasProperty(attrid::OMIT_START_TAG) &&
           r->HasProperty(attrid::OMIT_END_TAG) && !Run::GetFirstChild(r);
}

bool IsBodyElement(const Run* r)
{
    return IsElementRun(r) && r->m_tagId == tagid::BODY;
}

Run* LastOfTextSequence(Run* r)
{
    if (!r || r->m_kind != kRunText)
        return r;
    while (Run* n = Run::GetNextSibling(r))
    {
        if (n->m_kind != kRunText)
            break;
        r = n;
    }
    return r;
}

struct ChangeScanner : RunScanner
{
    std::vector<RunDiffChange>* out = nullptr;
    int pass = 0;
    Run* lastMatchedB = nullptr;
    Run* anchor = nullptr;       // where the next insertion goes (an A run, or the run inserted last)
    Run* anchorB = nullptr;      // the B run the anchor stands for
    Run* lastInserted = nullptr; // last run recorded as inserted
    Run* lastDeleted = nullptr;
    Run* skipping = nullptr;
    bool previousText = false;
    int openRecord = -1;
    Run* rootA = nullptr;
    bool wholeRange = false;
    RunRange changed;
    IRunTreeDiffDocument* doc = nullptr;
    const std::vector<bool>* tagsInB = nullptr;

    // An element the parser implied with nothing in it is left alone while B has no
    // element of its kind; once B has one, it is matched or it goes like any other run.
    bool KeepsImpliedElement(const Run* r) const
    {
        return IsImpliedEmptyTag(r) && !(tagsInB && r->m_tagId < tagsInB->size() && (*tagsInB)[r->m_tagId]);
    }

    RunDiffChange& Add(int kind, Run* run, Run* other)
    {
        RunDiffChange c;
        c.kind = kind;
        c.run = run;
        c.other = other;
        out->push_back(c);
        return out->back();
    }

    void EnterWholeRange(bool body)
    {
        if (wholeRange)
            return;
        wholeRange = true;
        if (openRecord < 0)
        {
            Add(kDiffSourceRange, nullptr, nullptr);
            openRecord = static_cast<int>(out->size()) - 1;
        }
        RunRange& r = (*out)[openRecord].range;
        if (body)
            r.Set(rootA, kOffsetInsideStart, rootA, kOffsetInsideEnd, 2);
        else
            r = changed;
    }

    void OpenNew(const RunRange& range)
    {
        if (wholeRange)
            return;
        RunDiffChange& c = Add(kDiffSourceRange, nullptr, nullptr);
        c.range = range;
        openRecord = static_cast<int>(out->size()) - 1;
    }

    void AddToOpen(Run* run)
    {
        if (wholeRange || openRecord < 0 || !run)
            return;
        RunRange whole(run, 0, LastOfTextSequence(run), -1, 2);
        RunRange::Merge((*out)[openRecord].range, whole);
    }

    void RecordDeletion(Run* run)
    {
        bool continues =
            !wholeRange && openRecord >= 0 && lastDeleted && Run::GetNextSibling(lastDeleted) == run;
        Run* last = LastOfTextSequence(run);
        if (!wholeRange)
        {
            if (continues)
                (*out)[openRecord].range.SetEnd(last, -1);
            else
                OpenNew(RunRange(run, 0, last, -1, 2));
        }
        for (Run* r = run;; r = Run::GetNextSibling(r))
        {
            Add(kDiffDelete, r, nullptr);
            if (r == last)
                break;
        }
        lastDeleted = last;
    }

    void RecordInsertion(Run* run)
    {
        Run* at = LastOfTextSequence(anchor);
        RunPosition pos;
        if (at == lastInserted && lastInserted)
            pos.Set(at, -1);
        else if (run->m_parent == anchorB && anchorB)
            pos.Set(at, kOffsetInsideStart);
        else
            pos.Set(at, -1);
        bool continues = at == lastInserted && lastInserted && pos.offset == -1 && openRecord >= 0;
        if (!continues)
            OpenNew(RunRange(pos.run, pos.offset, pos.run, pos.offset, 2));
        Run* last = LastOfTextSequence(run);
        for (Run* r = run;; r = Run::GetNextSibling(r))
        {
            RunDiffChange& c = Add(kDiffInsert, r, nullptr);
            c.position = pos;
            pos.Set(r, -1);
            if (r == last)
                break;
        }
        lastInserted = last;
        anchor = last;
        anchorB = last;
    }

    // Inside an inserted subtree: old runs that did not change take the place of their copies.
    int InsideInserted(Run* run, int kind)
    {
        Run* partner = run->m_diffPartner;
        if (!partner)
            return kWalkContinue;
        AddToOpen(partner);
        if (run->m_diffMarks & kDiffUnchanged)
        {
            RunDiffChange& ins = Add(kDiffInsert, partner, nullptr);
            ins.position.Set(run, -1);
            Add(kDiffDelete, run, nullptr);
            return kWalkSkipChildren;
        }
        Add(kDiffContent, run, partner);
        if (kind == kRunText)
            for (Run *prev = run, *r = Run::GetNextSibling(run); r && r->m_kind == kRunText;
                 prev = r, r = Run::GetNextSibling(r))
                Add(kDiffContent, r, prev);
        if (IsElementRun(run) && !(partner->m_diffMarks & kDiffSameAttributes))
            Add(kDiffAttributes, run, partner);
        return kWalkContinue;
    }

    static int Callback(RunScanner* s, Run* run, int kind, int phase, void*)
    {
        auto* self = static_cast<ChangeScanner*>(s);
        bool textFollowsText = kind == kRunText && self->previousText;
        self->previousText = kind == kRunText;
        if (self->skipping)
        {
            if (run == self->skipping)
            {
                if (phase == 1)
                    self->skipping = nullptr;
                return kWalkContinue;
            }
            if (phase != 0 || textFollowsText)
                return kWalkContinue;
            if (self->pass == 0)
            {
                if (run->m_diffPartner)
                    run->m_diffPartner->m_diffPartner = nullptr;
                if (IsBodyElement(run) || (self->doc && self->doc->WantsWholeRange(run)))
                    self->EnterWholeRange(IsBodyElement(run));
                return kWalkContinue;
            }
            return self->InsideInserted(run, kind);
        }
        if (phase != 0 || textFollowsText)
        {
            if (self->pass == 1 && run->m_diffPartner)
            {
                self->anchor = run->m_diffPartner;
                self->anchorB = run;
                self->lastInserted = nullptr;
            }
            return kWalkContinue;
        }
        if (self->pass == 0)
        {
            if (run->m_diffPartner || run == self->rootA || self->KeepsImpliedElement(run))
                return kWalkContinue;
            if (IsBodyElement(run) || (self->doc && self->doc->WantsWholeRange(run)))
                self->EnterWholeRange(IsBodyElement(run));
            self->RecordDeletion(run);
            if (run->IsListRun())
                self->skipping = run;
            return kWalkContinue;
        }
        if (Run* partner = run->m_diffPartner)
        {
            if (IsElementRun(run) && !(run->m_diffMarks & kDiffSameAttributes))
            {
                self->OpenNew(RunRange(partner, 0, partner, -1, 2));
                self->Add(kDiffAttributes, run, partner);
            }
            self->lastMatchedB = run;
            self->anchor = partner;
            self->anchorB = run;
            self->lastInserted = nullptr;
            return kWalkContinue;
        }
        if (!self->anchor)
            return kWalkContinue;
        self->RecordInsertion(run);
        if (run->IsListRun())
            self->skipping = run;
        return kWalkContinue;
    }

    ChangeScanner()
    {
        for (int k = kRunText; k <= kRunObject; ++k)
            m_callbacks[k] = &Callback;
    }
};

bool GroupIsWhiteSpaceDeletion(const std::vector<RunDiffChange>& changes, std::size_t at)
{
    return at + 1 < changes.size() && changes[at + 1].kind == kDiffDelete &&
           changes[at + 1].run->IsWhiteSpaceText();
}
} // namespace

void RunTreeDiff::BuildChangeList(RunTreeDiff& ctx, const RunRange& changed,
                                  std::vector<RunDiffChange>& changes, IRunTreeDiffDocument* doc)
{
    ChangeScanner pass0;
    pass0.out = &changes;
    pass0.pass = 0;
    pass0.rootA = ctx.oldRoot;
    pass0.changed = changed;
    pass0.doc = doc;
    pass0.tagsInB = &ctx.tagsInB;
    WalkRunRange(&pass0, RunRange(ctx.oldRoot, 0, ctx.oldRoot, -1, 2), nullptr);

    ChangeScanner pass1;
    pass1.out = &changes;
    pass1.pass = 1;
    pass1.rootA = ctx.oldRoot;
    pass1.changed = changed;
    pass1.doc = doc;
    pass1.wholeRange = pass0.wholeRange;
    pass1.openRecord = pass0.wholeRange ? pass0.openRecord : -1;
    WalkRunRange(&pass1, RunRange(ctx.newRoot, 0, ctx.newRoot, -1, 2), nullptr);

    // Post-pass: group sizes, canonical points, and pairing of a deletion with an insertion at the same
    // point.
    std::vector<std::size_t> insertionGroups;
    std::size_t next = changes.size();
    for (std::size_t i = changes.size(); i-- > 0;)
    {
        RunDiffChange& c = changes[i];
        if (c.kind != kDiffSourceRange)
            continue;
        c.groupSize = static_cast<std::uint32_t>(next - i - 1);
        c.index = static_cast<std::uint32_t>(i);
        next = i;
        if (c.groupSize == 0)
            continue;
        RunPosition start = c.range.start;
        start.NormalizeBackward();
        if (changes[i + 1].kind == kDiffInsert)
        {
            c.position = start;
            insertionGroups.push_back(i);
        }
        else if (changes[i + 1].kind == kDiffDelete)
        {
            for (std::size_t g : insertionGroups)
            {
                if (!changes[g].position.SameAs(start))
                    continue;
                if (!GroupIsWhiteSpaceDeletion(changes, i))
                    c.paired = 1;
                const RunDiffChange& del = changes[i + 1];
                const RunDiffChange& ins = changes[g + 1];
                if (c.groupSize == 1 && changes[g].groupSize == 1 && del.run->m_kind == kRunDirective &&
                    ins.run->m_kind == kRunDirective)
                {
                    const auto& a = static_cast<RunVerbatim*>(del.run)->m_text;
                    const auto& b = static_cast<RunVerbatim*>(ins.run)->m_text;
                    if (doc ? doc->DirectivesEqual(a, b) : a == b)
                        changes[g].paired = 1;
                }
                break;
            }
        }
    }
}

int RunDiffChange::InvolvesTags(const RunDiffChange& c, const std::int64_t* tagIds)
{
    auto inTree = [&](const Run* r) {
        for (; r; r = Run::GetParent(r))
            if (IsElementRun(r) && IdListContains(r->m_tagId, tagIds))
                return true;
        return false;
    };
    switch (c.kind)
    {
    case kDiffInsert:
    case kDiffDelete:
        return inTree(c.run);
    case kDiffAttributes:
        return IdListContains(c.run->m_tagId, tagIds) ||
               (c.other && IdListContains(c.other->m_tagId, tagIds));
    case kDiffContent:
        return inTree(c.run) || inTree(c.other);
    default:
        return 0;
    }
}

int RunDiffChange::AffectsRelatedFiles(const RunDiffChange& c, IRelatedFilesModel* model)
{
    if (!model || !c.run)
        return 0;
    auto test = [&](Run* r) { return r && model->RangeChangesReference(RunRange(r, 0, r, -1, 2)); };
    switch (c.kind)
    {
    case kDiffInsert:
    case kDiffDelete:
        return test(c.run) ? 1 : 0;
    case kDiffAttributes:
        return test(c.run) ? 1 : 0;
    case kDiffContent:
        if (test(c.run))
            return 1;
        return c.run->m_kind == kRunText && test(Run::GetNextSibling(c.run)) ? 1 : 0;
    default:
        return 0;
    }
}

// ---- applying ---------------------------------------------------------------------------

Run* LiveEditIdToRun(const char16_t* id)
{
    if (!id || !*id)
        return nullptr;
    std::uintptr_t value = 0;
    for (const char16_t* p = id; *p; ++p)
    {
        char16_t c = *p;
        int digit = c >= u'0' && c <= u'9'   ? c - u'0'
                    : c >= u'a' && c <= u'f' ? c - u'a' + 10
                    : c >= u'A' && c <= u'F' ? c - u'A' + 10
                                             : -1;
        if (digit < 0)
            return nullptr;
        value = value * 16 + static_cast<std::uintptr_t>(digit);
    }
    auto* run = reinterpret_cast<Run*>(value);
    // Only addresses in the set of live runs are ever dereferenced.
    if (!IsLiveRun(run) || run->m_kind < kRunText || run->m_kind > kRunObject)
        return nullptr;
    return run;
}

void RelinkSelectionSyncRunData(Run* run)
{
    if (!run)
        return;
    if (run->HasLiveHandle())
    {
        RetargetLiveHandle(run);
        return;
    }
    Run* source = LiveEditIdToRun(run->GetAttribute(attrid::DATA_LIVEEDIT_TAGID, nullptr));
    if (source && source != run && source->HasLiveHandle())
    {
        run->SetLiveHandle(source->GetLiveHandle());
        RetargetLiveHandle(run);
    }
}

void SwapRunAttributes(Run* newRun, Run* oldRun)
{
    std::int64_t keep = TranslatedValueList::FindAtom(oldRun->m_props, attrid::SHOW_EDIT_BUTTON);
    std::u16string keptText;
    if (keep != kNoAtom)
        keptText = GetTranslatedAtomString(keep, u"");
    std::swap(newRun->m_attrs, oldRun->m_attrs);
    std::swap(newRun->m_props, oldRun->m_props);
    if (keep != kNoAtom)
        SetTranslatedValueString(oldRun->m_props, attrid::SHOW_EDIT_BUTTON, keptText);
}

void SwapRunPlaces(Run* a, Run* b)
{
    if (a == b)
        return;
    RunList* pa = a->m_parent;
    RunList* pb = b->m_parent;
    Node markA;
    Node markB;
    auto linkAfter = [](Node* pos, Node* n) {
        n->m_prev = pos;
        n->m_next = pos->m_next;
        pos->m_next->m_prev = n;
        pos->m_next = n;
    };
    if (pa)
        linkAfter(a, &markA);
    if (pb)
        linkAfter(b, &markB);
    if (pa)
        NodeList::Remove(a);
    if (pb)
        NodeList::Remove(b);
    a->m_parent = b->m_parent = nullptr;
    if (pa)
    {
        linkAfter(markA.m_prev, b);
        b->m_parent = pa;
        NodeList::Remove(&markA);
    }
    if (pb)
    {
        linkAfter(markB.m_prev, a);
        a->m_parent = pb;
        NodeList::Remove(&markB);
    }
}

namespace
{
struct SelectionSyncRunDataUpdater : RunScanner
{
    static int Callback(RunScanner*, Run* run, int kind, int phase, void*)
    {
        if (phase == 0 && kind >= kRunEmptyTag)
            RelinkSelectionSyncRunData(run);
        return kWalkContinue;
    }
    SelectionSyncRunDataUpdater()
    {
        for (int k = kRunEmptyTag; k <= kRunObject; ++k)
            m_callbacks[k] = &Callback;
    }
};

RunRange CanonicalRange(const RunRange& r)
{
    RunRange out = r;
    out.start.NormalizeBackward();
    out.end.NormalizeForward();
    return out;
}
} // namespace

int RunTreeDiff::ApplyChanges(RunTreeDiff& ctx, const RunRange& changed, std::vector<RunDiffChange>& changes,
                              IRunTreeDiffDocument* doc)
{
    if (!doc)
        return 0;
    IKernoRunFactory* factory = doc->GetRunFactory();
    if (!factory)
        return 0;
    doc->BeginFormatterRange(changed);
    RunList* scratch = AsRunList(ctx.newRoot);
    bool groupOpen = false;
    bool groupPaired = false;
    RunRange groupRange;
    auto closeGroup = [&]() {
        if (!groupOpen)
            return;
        doc->Synchronize();
        if (groupPaired)
            doc->RaiseNesting();
        doc->DidChangeRange(groupRange);
        if (groupPaired)
            doc->LowerNesting();
        groupOpen = false;
    };
    for (RunDiffChange& c : changes)
    {
        switch (c.kind)
        {
        case kDiffInsert: {
            Run* run = c.run;
            Run::UnlinkIfLinked(run);
            std::uint16_t tag = run->m_tagId;
            bool text = run->m_kind == kRunText;
            if (text)
                run->m_tagId = kTextEntity; // keeps the factory from merging it into a neighbour
            RunPosition pos = c.position;
            factory->InsertRun(pos, run);
            if (text)
                run->m_tagId = tag;
            if (!run->m_parent && scratch)
            {
                // The insertion point was gone: keep the run with the scratch list, which frees it.
                RunList::AppendChild(scratch, run);
                break;
            }
            if (!text && run->m_kind != kRunDirective)
            {
                SelectionSyncRunDataUpdater updater;
                WalkRunRange(&updater, RunRange(run, 0, run, -1, 2), nullptr);
            }
            break;
        }
        case kDiffDelete:
            factory->FreeRun(c.run);
            break;
        case kDiffAttributes:
            SwapRunAttributes(c.run, c.other);
            break;
        case kDiffContent:
            SwapRunPlaces(c.run, c.other);
            if (c.other->m_kind != kRunText && c.other->m_kind != kRunDirective)
                RelinkSelectionSyncRunData(c.other);
            RunList::SwapChildren(c.run, c.other);
            Run::UnlinkIfLinked(c.run);
            if (scratch)
                RunList::InsertFirstChild(scratch, c.run);
            break;
        case kDiffSourceRange:
            closeGroup();
            if (c.paired)
                doc->RaiseNesting();
            doc->WillChangeRange(c.range);
            if (c.paired)
                doc->LowerNesting();
            groupRange = CanonicalRange(c.range);
            groupPaired = c.paired != 0;
            groupOpen = true;
            break;
        default:
            break;
        }
    }
    closeGroup();
    if (!doc->SuppressesSynchronize())
        doc->Synchronize();
    if (scratch)
        factory->FreeChildren(scratch);
    doc->EndFormatterRange();
    return groupPaired ? 1 : 0;
}
