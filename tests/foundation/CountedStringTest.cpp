#include "foundation/CountedString.h"

#include "mfc/CArchive.h"
#include "mfc/CMemFile.h"

#include <gtest/gtest.h>

TEST(CountedStringTest, InterningSharesOneEntryPerText)
{
    CountedStringPool pool(u"test");
    bool inserted = false;
    CountedString* a = pool.Intern(u"Name", &inserted);
    EXPECT_TRUE(inserted);
    CountedString* b = pool.Intern(u"Name", &inserted);
    EXPECT_FALSE(inserted);
    EXPECT_EQ(a, b);
    EXPECT_EQ(a->GetRefCount(), 2);
    CountedString* other = pool.Intern(u"name");
    EXPECT_NE(other, a) << "case matters";

    other->Release();
    a->Release();
    b->Release();
    EXPECT_EQ(pool.Size(), 0u) << "the last release removes the entry";
    SmartPointer<CountedString> again = pool.InternPtr(u"Name");
    EXPECT_EQ(again->GetRefCount(), 1);
}

TEST(CountedStringTest, GetByIndexOutsideTheTableGivesEmptyString)
{
    CountedStringPool pool(u"test");
    for (std::int64_t index : {-1, 0, 5})
    {
        SCOPED_TRACE(index);
        SmartPointer<CountedString> s = SmartPointer<CountedString>::Adopt(pool.GetByIndex(index));
        EXPECT_TRUE(s->empty());
    }
}

TEST(CountedStringTest, MarkedStringsRoundTripThroughAnArchive)
{
    CountedStringPool pool(u"test");
    CountedStringVector vec(pool);
    for (auto text : {u"zeta", u"alpha", u"zeta", u"mid"})
        vec.push_back(pool.InternPtr(text));
    SmartPointer<CountedString> unmarked = pool.InternPtr(u"never written");

    CMemFile file;
    {
        CArchive ar(&file, CArchive::store);
        pool.ClearMarks(ar);
        vec.MarkAll(ar);
        vec[0]->Mark(); // a second mark counts once
        EXPECT_EQ(pool.GetMarkedCount(), 3);
        pool.SerializeStrings(ar);
        vec.Serialize(ar);
        EXPECT_EQ(vec[1]->GetArchiveSlot(), 0u) << "strings are numbered in text order";
        EXPECT_EQ(vec[3]->GetArchiveSlot(), 1u);
        EXPECT_EQ(vec[0]->GetArchiveSlot(), 2u);
    }
    file.SeekToBegin();

    CountedStringPool readPool(u"read");
    SmartPointer<CountedString> existing = readPool.InternPtr(u"mid");
    CountedStringVector read(readPool);
    {
        CArchive ar(&file, CArchive::load);
        readPool.ResetIndexTable(ar);
        readPool.SerializeStrings(ar);
        read.Serialize(ar);
    }
    ASSERT_EQ(read.size(), 4u);
    const char16_t* expected[] = {u"zeta", u"alpha", u"zeta", u"mid"};
    for (std::size_t i = 0; i < read.size(); ++i)
        EXPECT_EQ(static_cast<std::u16string&>(*read[i]), expected[i]);
    EXPECT_EQ(read[0].get(), read[2].get());
    EXPECT_EQ(read[3].get(), existing.get()) << "read strings join the pool's single entry";
}

TEST(CountedStringTest, EmptyWriteHasZeroCount)
{
    CountedStringPool pool(u"test");
    SmartPointer<CountedString> s = pool.InternPtr(u"x");
    CMemFile file;
    {
        CArchive ar(&file, CArchive::store);
        pool.ClearMarks(ar);
        pool.SerializeStrings(ar);
    }
    EXPECT_EQ(file.GetLength(), 2u) << "just the count word";
}

TEST(CountedStringTest, PtrArrayCopiesWithReferencesAndSerializes)
{
    CountedStringPool pool(u"test");
    CountedStringPtrArray a(pool);
    a.Add(pool.Intern(u"one"));
    a.Add(pool.Intern(u"two"));
    CountedStringPtrArray b(pool);
    b.CopyFrom(a);
    EXPECT_EQ(a.GetAt(0)->GetRefCount(), 2);
    CMemFile file;
    {
        CArchive ar(&file, CArchive::store);
        a.Serialize(ar);
    }
    file.SeekToBegin();
    CountedStringPtrArray c(pool);
    {
        CArchive ar(&file, CArchive::load);
        c.Serialize(ar);
    }
    ASSERT_EQ(c.GetSize(), 2);
    EXPECT_EQ(c.GetAt(1), a.GetAt(1));
    a.RemoveAll();
    b.RemoveAll();
    EXPECT_EQ(c.GetAt(0)->GetRefCount(), 1);
}

TEST(CountedStringTest, DamagedCountThrowsArchiveErrorInsteadOfAllocating)
{
    // A count word of 0xFFFF escapes to a 32-bit count of 0x7FFFFFFF with no strings behind it.
    BYTE bytes[] = {0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0x7F};
    CMemFile file(bytes, sizeof bytes);
    CountedStringPool pool(u"test");
    CArchive ar(&file, CArchive::load);
    bool threw = false;
    try
    {
        pool.SerializeStrings(ar);
    }
    catch (CArchiveException* e)
    {
        threw = true;
        e->Delete();
    }
    EXPECT_TRUE(threw);
}
