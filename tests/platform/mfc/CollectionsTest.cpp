#include "mfc/CArray.h"
#include "mfc/CList.h"
#include "mfc/CMap.h"
#include "mfc/CMemFile.h"

#include <gtest/gtest.h>

#include <functional>
#include <map>
#include <set>
#include <string>
#include <vector>

namespace
{

template <class T> std::vector<T> items(const CArray<T, const T&>& a)
{
    return std::vector<T>(a.GetData(), a.GetData() + a.GetSize());
}

std::vector<std::string> texts(const CStringList& list)
{
    std::vector<std::string> out;
    for (POSITION pos = list.GetHeadPosition(); pos;)
    {
        out.push_back(list.GetNext(pos).ToUtf8());
    }
    return out;
}

// Stores with one archive, then loads into `into` with another.
void roundTrip(CObject& from, CObject& into)
{
    CMemFile file;
    {
        CArchive ar(&file, CArchive::store);
        from.Serialize(ar);
    }
    file.SeekToBegin();
    CArchive ar(&file, CArchive::load);
    into.Serialize(ar);
}

TEST(CArray, GrowsInsertsAndRemoves)
{
    CArray<int> a;
    EXPECT_EQ(a.Add(1), 0);
    a.Add(2);
    a.InsertAt(1, 9, 2);
    EXPECT_EQ(items(a), (std::vector<int>{1, 9, 9, 2}));
    a.RemoveAt(1, 2);
    a.SetAtGrow(4, 5);
    EXPECT_EQ(items(a), (std::vector<int>{1, 2, 0, 0, 5}));
    a.InsertAt(7, 8);
    EXPECT_EQ(a.GetSize(), 8);
    EXPECT_EQ(a.GetUpperBound(), 7);
    a[0] = 4;
    EXPECT_EQ(a.GetAt(0), 4);

    // Elements passed by reference into the same array survive its growth.
    CArray<CString, const CString&> s;
    s.Add(CString(u"long enough not to fit any small buffer"));
    for (int i = 0; i < 50; ++i)
    {
        s.Add(s[0]);
    }
    s.SetAtGrow(200, s[0]);
    s.InsertAt(0, s[200], 3);
    EXPECT_TRUE(s[203] == s[0]);
    EXPECT_TRUE(s[202].IsEmpty());
    EXPECT_EQ(s.GetSize(), 204);

    CArray<int> b;
    b.Add(7);
    b.Append(b);
    b.InsertAt(1, &a);
    EXPECT_EQ(b.GetSize(), 10);
    EXPECT_EQ(b[9], 7);
}

TEST(CArray, NamedArraysSerializeAndCheckTheirCounts)
{
    CStringArray strings;
    strings.Add(u"one");
    strings.Add(CString(u"two"));
    CStringArray readStrings;
    readStrings.Add(u"stale");
    roundTrip(strings, readStrings);
    ASSERT_EQ(readStrings.GetSize(), 2);
    EXPECT_EQ(readStrings[1].ToUtf8(), "two");

    CDWordArray numbers;
    numbers.Add(0x01020304);
    CMemFile file;
    {
        CArchive ar(&file, CArchive::store);
        numbers.Serialize(ar);
    }
    EXPECT_EQ(file.GetLength(), 2u + 4u) << "count WORD, then the raw element";

    // A count far beyond the data ends at the end of the data.
    BYTE corrupt[] = {0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0x0F, 0x01, 0x02};
    CMemFile in(corrupt, sizeof corrupt);
    CArchive ar(&in, CArchive::load);
    CDWordArray target;
    try
    {
        target.Serialize(ar);
        ADD_FAILURE() << "a short array must raise";
    }
    catch (CArchiveException* e)
    {
        EXPECT_EQ(e->m_cause, CArchiveException::endOfFile);
        e->Delete();
    }

    // Pointers to framework objects are stored as objects.
    CObArray objects;
    auto* inner = new CStringArray;
    inner->Add(u"x");
    objects.Add(inner);
    objects.Add(inner);
    CObArray readObjects;
    roundTrip(objects, readObjects);
    ASSERT_EQ(readObjects.GetSize(), 2);
    EXPECT_EQ(readObjects[0], readObjects[1]);
    ASSERT_TRUE(readObjects[0]->IsKindOf(RUNTIME_CLASS(CStringArray)));
    EXPECT_EQ(static_cast<CStringArray*>(readObjects[0])->GetAt(0).ToUtf8(), "x");
    delete inner;
    delete readObjects[0];
}

// A value type that stores itself.
struct Point3
{
    int x = 0, y = 0, z = 0;
    void Serialize(CArchive& ar)
    {
        if (ar.IsStoring())
            ar << x << y << z;
        else
            ar >> x >> y >> z;
    }
};

class CPoint3Array : public CArray<Point3>
{
};

TEST(CArray, ValueTypesWithTheirOwnSerialize)
{
    CPoint3Array points;
    points.Add(Point3{1, 2, 3});
    points.Add(Point3{4, 5, 6});
    CPoint3Array read;
    roundTrip(points, read);
    ASSERT_EQ(read.GetSize(), 2);
    EXPECT_EQ(read[1].y, 5);

    CArray<std::string> unsupported;
    unsupported.Add("x");
    CMemFile file;
    CArchive ar(&file, CArchive::store);
    try
    {
        unsupported.Serialize(ar);
        ADD_FAILURE() << "elements that cannot be stored must raise";
    }
    catch (CNotSupportedException* e)
    {
        e->Delete();
    }
}

TEST(CList, PositionsWalkInsertAndRemove)
{
    CStringList list;
    list.AddTail(u"b");
    list.AddHead(u"a");
    const POSITION c = list.AddTail(u"c");
    list.InsertBefore(c, CString(u"b2"));
    list.InsertAfter(c, CString(u"d"));
    EXPECT_EQ(texts(list), (std::vector<std::string>{"a", "b", "b2", "c", "d"}));
    EXPECT_EQ(list.Find(CString(u"c")), c);
    EXPECT_EQ(list.Find(CString(u"a"), c), nullptr);
    EXPECT_EQ(list.FindIndex(3), c);
    EXPECT_EQ(list.FindIndex(5), nullptr);

    // Removing the element just returned does not disturb the walk.
    for (POSITION pos = list.GetHeadPosition(); pos;)
    {
        const POSITION here = pos;
        if (list.GetNext(pos).Find(u'b') == 0)
        {
            list.RemoveAt(here);
        }
    }
    EXPECT_EQ(texts(list), (std::vector<std::string>{"a", "c", "d"}));
    EXPECT_EQ(list.RemoveHead().ToUtf8(), "a");
    EXPECT_EQ(list.RemoveTail().ToUtf8(), "d");
    EXPECT_EQ(list.GetCount(), 1);

    CStringList other;
    other.AddTail(u"x");
    other.AddTail(u"y");
    list.AddHead(&other);
    list.AddTail(&other);
    EXPECT_EQ(texts(list), (std::vector<std::string>{"x", "y", "c", "x", "y"}));
    other.AddTail(&other);
    EXPECT_EQ(texts(other), (std::vector<std::string>{"x", "y", "x", "y"}));

    CStringList read;
    roundTrip(list, read);
    EXPECT_EQ(texts(read), texts(list));
}

TEST(CMap, LookupRemoveAndWalkEveryEntry)
{
    CMapStringToString map;
    map.InitHashTable(7);
    for (int i = 0; i < 40; ++i)
    {
        CString key, value;
        key.Format(u"k%d", i);
        value.Format(u"v%d", i);
        map.SetAt(key, value);
    }
    map[u"k3"] = u"three";
    EXPECT_EQ(map.GetCount(), 40);
    EXPECT_EQ(map.GetHashTableSize(), 7u);
    CString value;
    EXPECT_TRUE(map.Lookup(u"k3", value));
    EXPECT_EQ(value.ToUtf8(), "three");
    EXPECT_FALSE(map.Lookup(u"K3", value)) << "keys are case-sensitive";
    EXPECT_TRUE(map.RemoveKey(u"k4"));
    EXPECT_FALSE(map.RemoveKey(u"k4"));

    // Every entry once, even while the walk removes what it has just seen.
    std::set<std::string> seen;
    CString key;
    for (POSITION pos = map.GetStartPosition(); pos;)
    {
        map.GetNextAssoc(pos, key, value);
        EXPECT_TRUE(seen.insert(key.ToUtf8()).second);
        if (key.Right(1) == u"7")
        {
            map.RemoveKey(key);
        }
    }
    EXPECT_EQ(seen.size(), 39u);
    EXPECT_EQ(map.GetCount(), 39 - 4);

    CMapStringToString read;
    roundTrip(map, read);
    EXPECT_EQ(read.GetCount(), map.GetCount());
    EXPECT_TRUE(read.Lookup(u"k3", value));
    EXPECT_EQ(value.ToUtf8(), "three");

    CMapStringToString empty;
    EXPECT_EQ(empty.GetStartPosition(), nullptr);
    EXPECT_FALSE(empty.Lookup(u"x", value));
}

struct Item
{
    int n;
};

TEST(CTypedPtrCollections, CastToTheirElementType)
{
    Item one{1}, two{2};
    CTypedPtrArray<CPtrArray, Item*> array;
    array.Add(&one);
    array.Add(&two);
    array[0] = &two;
    EXPECT_EQ(array.GetAt(0)->n, 2);
    EXPECT_EQ(array.GetData()[1]->n, 2);

    CTypedPtrList<CPtrList, Item*> list;
    list.AddTail(&one);
    list.AddHead(&two);
    EXPECT_EQ(list.GetHead()->n, 2);
    EXPECT_EQ(list.GetTail()->n, 1);
    EXPECT_NE(list.Find(&one), nullptr);

    CTypedPtrMap<CMapStringToPtr, CString, Item*> map;
    map.SetAt(u"one", &one);
    map[u"two"] = &two;
    Item* found = nullptr;
    EXPECT_TRUE(map.Lookup(u"two", found));
    EXPECT_EQ(found, &two);
    std::map<std::string, int> walked;
    CString key;
    for (POSITION pos = map.GetStartPosition(); pos;)
    {
        map.GetNextAssoc(pos, key, found);
        walked[key.ToUtf8()] = found->n;
    }
    EXPECT_EQ(walked, (std::map<std::string, int>{{"one", 1}, {"two", 2}}));

    CMapPtrToPtr pointers;
    pointers[&one] = &two;
    void* target = nullptr;
    EXPECT_TRUE(pointers.Lookup(&one, target));
    EXPECT_EQ(target, &two);
    EXPECT_FALSE(pointers.Lookup(&two, target));
}

} // namespace
