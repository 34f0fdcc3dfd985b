#include "runmodel/AttrList.h"
#include "runmodel/BlockPool.h"
#include "runmodel/RunModelIds.h"
#include "runmodel/TagIds.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace
{
std::vector<std::int64_t> Ids(const AttrList& list)
{
    std::vector<std::int64_t> out;
    const AttrTriple* cursor = list.block;
    std::int64_t id, value;
    while (AttrList::NextEntry(cursor, id, value))
        out.push_back(id);
    return out;
}

struct ListHolder
{
    AttrList list;
    ~ListHolder() { AttrList::Free(list); }
};
} // namespace

TEST(AtomTableTest, InternReleaseAndReuse)
{
    AtomTable table(1);
    std::int64_t a = AtomTable::Intern(table, u"alpha");
    EXPECT_EQ(AtomTable::Intern(table, u"alpha"), a);
    EXPECT_EQ(table.RefCountOf(a), 2);
    table.ReleaseIndex(a - table.GetBaseId());
    table.ReleaseIndex(a - table.GetBaseId());
    EXPECT_EQ(table.EntryAt(a - table.GetBaseId())->text, nullptr) << "a free entry reads as null";
    std::int64_t b = AtomTable::Intern(table, u"beta");
    EXPECT_EQ(b, a) << "the freed index is reused";
    EXPECT_EQ(AtomTable::Intern(table, nullptr), kNoAtom);
}

TEST(AtomTableTest, TextsReleasedInAStreamAreFoundAgainAsNewAtoms)
{
    // More releases than wait for their slots at once, then lookups of the same texts: none
    // may meet a dead atom's slot.
    AtomTable table(1);
    const std::int64_t kept = AtomTable::Intern(table, u"kept");
    std::vector<std::u16string> texts;
    std::vector<std::int64_t> ids;
    for (int i = 0; i < 40; ++i)
    {
        texts.push_back(u"dying-" + std::u16string(1, static_cast<char16_t>(u'a' + i % 26)) +
                        std::u16string(static_cast<std::size_t>(i / 26 + 1), u'z'));
        ids.push_back(AtomTable::Intern(table, texts.back()));
    }
    for (std::size_t n : {std::size_t(1), std::size_t(40)})
    {
        SCOPED_TRACE(n);
        for (std::size_t i = 0; i < n; ++i)
            table.ReleaseIndex(ids[i] - table.GetBaseId());
        for (std::size_t i = 0; i < n; ++i)
        {
            ids[i] = AtomTable::Intern(table, texts[i]);
            EXPECT_EQ(table.RefCountOf(ids[i]), 1);
            EXPECT_EQ(std::u16string(table.EntryAt(ids[i] - table.GetBaseId())->text), texts[i]);
        }
        EXPECT_EQ(AtomTable::Intern(table, u"kept"), kept);
        table.ReleaseIndex(kept - table.GetBaseId());
    }
    EXPECT_EQ(table.GetUsed(), 41) << "the released entries were reused";

    // Another table's atom of the same text may take the freed text's memory, spelled alike.
    AtomTable other(2);
    const std::int64_t first = AtomTable::Intern(other, u"first"); // its entries are made now
    const std::int64_t gone = AtomTable::Intern(table, u"shared-text");
    table.ReleaseIndex(gone - table.GetBaseId());
    const std::int64_t elsewhere = AtomTable::Intern(other, u"shared-text");
    const std::int64_t again = AtomTable::Intern(table, u"shared-text");
    ASSERT_NE(table.EntryAt(again - table.GetBaseId())->text, nullptr);
    EXPECT_EQ(std::u16string(table.EntryAt(again - table.GetBaseId())->text), u"shared-text");
    EXPECT_EQ(table.RefCountOf(again), 1);
    other.ReleaseIndex(elsewhere - other.GetBaseId());
    other.ReleaseIndex(first - other.GetBaseId());
}

TEST(AtomTableTest, TextsWithNulsAreAtomsOfTheirOwn)
{
    AtomTable table(1);
    const std::int64_t a = AtomTable::Intern(table, u"a");
    const std::int64_t withNul = AtomTable::Intern(table, std::u16string_view(u"a\0b", 3));
    EXPECT_NE(withNul, a);
    EXPECT_EQ(AtomTable::Intern(table, std::u16string_view(u"a\0b", 3)), withNul);
    table.ReleaseIndex(withNul - table.GetBaseId());
    table.ReleaseIndex(withNul - table.GetBaseId());
    // Freeing the longer text must leave the entry of "a" findable.
    EXPECT_EQ(AtomTable::Intern(table, u"a"), a);
    EXPECT_EQ(table.RefCountOf(a), 2);
}

TEST(AtomTableTest, ManyAtomsKeepTheirIdsThroughGrowthAndRelease)
{
    AtomTable table(1);
    auto text = [](int i) {
        return u"value-" + std::u16string(1, static_cast<char16_t>(u'a' + i % 26)) +
               std::u16string(static_cast<std::size_t>(i % 7), u'x') + static_cast<char16_t>(0x100 + i);
    };
    std::vector<std::int64_t> ids;
    for (int i = 0; i < 20000; ++i)
        ids.push_back(AtomTable::Intern(table, text(i)));
    for (int i = 0; i < 20000; i += 2)
        table.ReleaseIndex(ids[static_cast<std::size_t>(i)] - table.GetBaseId());
    for (int i = 0; i < 20000; ++i)
    {
        SCOPED_TRACE(i);
        const std::int64_t id = AtomTable::Intern(table, text(i));
        if (i % 2)
        {
            EXPECT_EQ(id, ids[static_cast<std::size_t>(i)]);
            EXPECT_EQ(table.RefCountOf(id), 2);
        }
        EXPECT_EQ(std::u16string(table.EntryAt(id - table.GetBaseId())->text), text(i));
    }
    EXPECT_EQ(table.GetUsed(), 20000) << "released entries are reused, not added";
}

TEST(AtomTableTest, GetAtomStringDefaults)
{
    std::int64_t atom = InternAttrValue(attrid::ID, u"x-value");
    EXPECT_EQ(std::u16string(GetAtomString(atom, u"def")), u"x-value");
    EXPECT_EQ(std::u16string(GetAtomString(-1, u"def")), u"def");
    EXPECT_EQ(std::u16string(GetAtomString((std::int64_t(1) << 22) + 0x3FFFFF, u"def")), u"def");
    ReleaseAtom(atom);
}

TEST(AttrListTest, AddReplaceRemoveAndReuseSlots)
{
    ListHolder h;
    AttrList& list = h.list;
    AttrList::SetStrings(list, 1, u"a", nullptr, false);
    EXPECT_EQ(list.reorderPending, 1);
    list.reorderPending = 0;
    AttrList::SetStrings(list, 1, u"b", nullptr, false);
    EXPECT_EQ(list.reorderPending, 0) << "replacing a value keeps the flag";
    AttrList::SetStrings(list, 2, u"c", nullptr, true);
    EXPECT_EQ(list.reorderPending, 0) << "the keep flag restores it";
    AttrList::SetValueKeepFlag(list, 3, u"d");
    AttrList::SetStrings(list, 4, u"e", nullptr, false);
    EXPECT_EQ(Ids(list), (std::vector<std::int64_t>{1, 2, 3, 4}));
    // Full: the next addition grows by exactly four slots.
    AttrList::SetStrings(list, 5, u"f", nullptr, false);
    EXPECT_EQ(BlockPool::SizedSize(list.block), sizeof(AttrTriple) * (4 + 4 + 1));
    EXPECT_EQ(AttrList::Remove(list, 2), 1);
    AttrList::SetStrings(list, 6, u"g", nullptr, false);
    EXPECT_EQ(Ids(list), (std::vector<std::int64_t>{1, 6, 3, 4, 5})) << "the freed slot is filled first";
    EXPECT_EQ(std::u16string(GetAtomString(FindAttrValue(1, -1, list.block), nullptr)), u"b");
    EXPECT_FALSE(AttrList::Set(list, 7, kNoAtom, kNoAtom));
}

TEST(AttrListTest, ReorderForTagPutsDeclaredAttributesFirst)
{
    ListHolder h;
    std::int64_t title = LookupAttrId(u"title", false, true);
    std::int64_t src = LookupAttrId(u"src", false, true);
    std::int64_t alt = LookupAttrId(u"alt", false, true);
    std::int64_t custom = LookupAttrId(u"data-custom-reorder", false, true);
    for (std::int64_t id : {title, src, custom, alt})
        AttrList::SetStrings(h.list, id, u"v", nullptr, false);
    std::vector<std::u16string> declared = {u"src", u"alt", u"title"};
    EXPECT_TRUE(AttrList::ReorderForTag(h.list, &declared));
    EXPECT_EQ(Ids(h.list), (std::vector<std::int64_t>{src, alt, title, custom}));
    EXPECT_EQ(h.list.reorderPending, 0);
}

TEST(AttrListTest, EqualsIgnoringLiveEditId)
{
    ListHolder a, b, c;
    AttrList::SetStrings(a.list, attrid::ID, u"a", nullptr, false);
    AttrList::SetStrings(b.list, attrid::ID, u"a", nullptr, false);
    AttrList::SetStrings(b.list, attrid::DATA_LIVEEDIT_TAGID, u"7", nullptr, false);
    AttrList::SetStrings(c.list, attrid::ID, u"A", nullptr, false);
    EXPECT_EQ(AttrList::EqualsIgnoringLiveEditId(a.list.block, b.list.block), 1);
    EXPECT_EQ(AttrList::EqualsIgnoringLiveEditId(b.list.block, a.list.block), 1);
    EXPECT_EQ(AttrList::EqualsIgnoringLiveEditId(a.list.block, c.list.block), 0) << "values compare exactly";
}

TEST(AttrListTest, AssignCopiesWithReferences)
{
    ListHolder a, b;
    AttrList::SetStrings(a.list, attrid::ID, u"shared-value", u"'shared-value'", false);
    std::int64_t atom = FindAttrValue(attrid::ID, -1, a.list.block);
    EXPECT_TRUE(AttrList::Assign(b.list, a.list));
    EXPECT_EQ(AttrValueAtomTable().RefCountOf(atom), 2);
    AttrList::Free(a.list);
    EXPECT_EQ(std::u16string(GetAtomString(FindAttrValue(attrid::ID, -1, b.list.block), nullptr)),
              u"shared-value");
    EXPECT_EQ(std::u16string(GetAtomString(FindAttrSource(attrid::ID, -1, b.list.block), nullptr)),
              u"'shared-value'");
}

TEST(TranslatedValueListTest, KeysAndValues)
{
    EXPECT_EQ(TranslatedAttrKeyName(nullptr, attrid::SRC), u"LX_TA_src");
    TranslatedValueList list;
    std::int64_t key = TranslatedAttrKey(nullptr, attrid::SRC);
    EXPECT_TRUE(SetTranslatedValueString(list, key, u"design.png"));
    EXPECT_EQ(std::u16string(GetTranslatedValueString(list, key, u"")), u"design.png");
    TranslatedValueList copy;
    EXPECT_TRUE(TranslatedValueList::CopyFrom(copy, list));
    EXPECT_EQ(TranslatedValueList::Equals(copy, list), 1);
    TranslatedValueList::RemoveAllTranslations(list);
    EXPECT_EQ(PairList::Count(list.list), 0);
    EXPECT_EQ(TranslatedValueList::Equals(copy, list), 0);
    TranslatedValueList::Free(list);
    TranslatedValueList::Free(copy);
}

TEST(TranslatedValueListTest, SetAndRemoveKeepPairOrderThroughGrowthHolesAndMarkers)
{
    auto keys = [](const TranslatedValueList& h) {
        std::vector<std::int64_t> out;
        PairEntry* cursor = h.list;
        std::int64_t key, atom;
        while (TranslatedValueList::NextPair(cursor, key, atom))
            out.push_back(key);
        return out;
    };
    auto value = [](const TranslatedValueList& h, std::int64_t key) {
        return std::u16string(GetTranslatedValueString(h, key, u"-"));
    };
    TranslatedValueList list;
    for (std::int64_t key = 1; key <= 8; ++key)
        ASSERT_TRUE(
            SetTranslatedValueString(list, key, std::u16string(1, static_cast<char16_t>(u'a' + key))));
    EXPECT_EQ(keys(list), (std::vector<std::int64_t>{1, 2, 3, 4, 5, 6, 7, 8}));
    EXPECT_EQ(TranslatedValueList::Remove(list, 2), 1);
    EXPECT_EQ(TranslatedValueList::Remove(list, 5), 1);
    EXPECT_EQ(TranslatedValueList::Remove(list, 2), 0);
    EXPECT_EQ(TranslatedValueList::Remove(list, 99), 0);
    ASSERT_TRUE(SetTranslatedValueString(list, 20, u"first hole"));
    ASSERT_TRUE(SetTranslatedValueString(list, 21, u"second hole"));
    ASSERT_TRUE(SetTranslatedValueString(list, 22, u"spare room"));
    ASSERT_TRUE(SetTranslatedValueString(list, 3, u"replaced"));
    EXPECT_EQ(keys(list), (std::vector<std::int64_t>{1, 20, 3, 4, 21, 6, 7, 8, 22}));
    EXPECT_EQ(value(list, 3), u"replaced");
    EXPECT_EQ(value(list, 21), u"second hole");
    EXPECT_EQ(value(list, 8), u"i");
    TranslatedValueList::Free(list);

    // Hidden and continued pairs: a hidden key is not found, a continued one is.
    PairEntry* tail = AllocPairArray(2);
    tail[0] = {7, InternTranslatedValue(u"continued")};
    tail[1] = {kPairEnd, 0};
    PairEntry* head = AllocPairArray(5);
    head[0] = {kPairHidden, 1};
    head[1] = {5, InternTranslatedValue(u"hidden")};
    head[2] = {6, InternTranslatedValue(u"six")};
    head[3] = {kPairFree, 0};
    head[4] = {kPairContinue, static_cast<std::int64_t>(reinterpret_cast<std::intptr_t>(tail))};
    TranslatedValueList marked;
    marked.list = head;
    ASSERT_TRUE(SetTranslatedValueString(marked, 5, u"visible"));
    EXPECT_EQ(head[3].key, 5) << "the hidden pair is not the one replaced";
    EXPECT_EQ(TranslatedValueList::Remove(marked, 7), 1);
    EXPECT_EQ(tail[0].key, kPairFree);
    EXPECT_EQ(keys(marked), (std::vector<std::int64_t>{6, 5}));
    ReleaseTranslatedValueAtom(head[1].value);
    head[1] = {kPairFree, -1};
    TranslatedValueList::Free(marked);
    PairList::Free(tail);
}

// The list a run just made gets in one step is the one the stores one by one leave: the same
// pairs, the same free room (two pairs first, four more when full), the same references.
TEST(TranslatedValueListTest, AListStartedInOneStepIsTheOneStoresMake)
{
    auto layout = [](const TranslatedValueList& h) {
        std::vector<std::int64_t> out;
        for (const PairEntry* p = h.list; p; ++p)
        {
            out.push_back(p->key);
            if (p->key == kPairEnd)
                break;
        }
        return out;
    };
    AtomTable& table = RunPropertyAtomTable();
    const std::int64_t atom = InternTranslatedValue(u"held name");
    const std::int32_t before = table.RefCountOf(atom);
    TranslatedValueList started, stored;
    ASSERT_TRUE(StartTranslatedValueList(started, 11, atom));
    ASSERT_TRUE(SetTranslatedValueAtom(stored, 11, atom));
    EXPECT_EQ(layout(started), (std::vector<std::int64_t>{11, kPairFree, kPairEnd}));
    EXPECT_EQ(layout(started), layout(stored));
    EXPECT_EQ(table.RefCountOf(atom), before + 2);
    for (std::int64_t key : {12, 13})
    {
        ASSERT_TRUE(StartTranslatedValueList(started, key, atom)) << "a list already made takes the store";
        ASSERT_TRUE(SetTranslatedValueAtom(stored, key, atom));
    }
    EXPECT_EQ(layout(started),
              (std::vector<std::int64_t>{11, 12, 13, kPairFree, kPairFree, kPairFree, kPairEnd}));
    EXPECT_EQ(layout(started), layout(stored));
    EXPECT_EQ(table.RefCountOf(atom), before + 6);

    TranslatedValueList refused;
    EXPECT_FALSE(StartTranslatedValueList(refused, -5, atom));
    EXPECT_FALSE(StartTranslatedValueList(refused, 11, kNoAtom));
    EXPECT_EQ(refused.list, nullptr);
    EXPECT_EQ(table.RefCountOf(atom), before + 6);
    TranslatedValueList::Free(started);
    TranslatedValueList::Free(stored);
    EXPECT_EQ(table.RefCountOf(atom), before);
    ReleaseTranslatedValueAtom(atom);
}

TEST(PairListTest, MarkersAndFreePairs)
{
    PairEntry* list = AllocPairArray(6);
    list[0] = {10, 1};
    list[1] = {kPairHidden, 2};
    list[2] = {20, 2};
    list[3] = {30, 3};
    list[4] = {40, 4};
    list[5] = {kPairEnd, 0};
    EXPECT_EQ(PairList::Find(20, list), nullptr) << "hidden pairs are skipped";
    EXPECT_EQ(PairList::Count(list), 2);
    list[0] = {kPairFree, -1};
    EXPECT_EQ(PairList::Count(list), 1);
    EXPECT_EQ(PairList::CloneWithSpare(nullptr, 0), nullptr);
    PairEntry* spare = PairList::CloneWithSpare(nullptr, 1);
    EXPECT_EQ(spare[0].key, kPairFree);
    EXPECT_EQ(spare[1].key, kPairEnd);
    PairList::Free(spare);
    PairList::Free(list);
}

TEST(PairListTest, IdVectorGrowth)
{
    IdVector v;
    v.growth = 8;
    ASSERT_TRUE(IdVector::Push(v, 42));
    EXPECT_EQ(v.end - v.begin, 8);
    EXPECT_EQ(v.growth, 16u);
    EXPECT_EQ(v.begin[0], 42);
    for (int i = 0; i < 200; ++i)
        IdVector::Push(v, i);
    EXPECT_EQ(IdVector::FindBelow(v, 42, v.begin), nullptr) << "the start slot itself is never returned";
    EXPECT_EQ(IdVector::FindBelow(v, 42, nullptr), &v.begin[43]);
    v.growth = 1024;
    IdVector::Grow(v);
    EXPECT_EQ(v.growth, 1024u) << "growth stops doubling at 1024";
    IdVector::Free(v);
}

TEST(AttrListTest, SetStringKeepsTheChangedFlag)
{
    ListHolder h;
    EXPECT_TRUE(AttrList::SetString(h.list, attrid::ID, u"fresh"));
    EXPECT_EQ(h.list.reorderPending, 0) << "a new attribute through SetString does not ask for reordering";
    EXPECT_EQ(AttrList::CountAttributes(h.list), 1);
    EXPECT_EQ(FindAttrSource(attrid::ID, 99, h.list.block), kNoAtom);
}
