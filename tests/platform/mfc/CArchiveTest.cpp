#include "mfc/CArchive.h"
#include "mfc/CMemFile.h"

#include <gtest/gtest.h>

#include <cstring>
#include <functional>
#include <vector>

namespace zvtest
{

// A serializable node with a name and a link to another node (possibly itself).
class CArchiveTestNode : public CObject
{
    DECLARE_SERIAL(CArchiveTestNode)
public:
    CString m_name;
    CArchiveTestNode* m_pLink = nullptr;
    bool m_ownsLink = false;
    UINT m_loadedSchema = 0;

    ~CArchiveTestNode() override
    {
        if (m_ownsLink)
        {
            delete m_pLink;
        }
    }
    void Serialize(CArchive& ar) override
    {
        if (ar.IsStoring())
        {
            ar << m_name;
            ar << m_pLink;
        }
        else
        {
            m_loadedSchema = ar.GetObjectSchema();
            ar >> m_name;
            ar >> m_pLink;
        }
    }
};
IMPLEMENT_SERIAL(CArchiveTestNode, CObject, 1)

// A class that never appears in archives.
class CArchiveTestOther : public CObject
{
    DECLARE_SERIAL(CArchiveTestOther)
};
IMPLEMENT_SERIAL(CArchiveTestOther, CObject, 1)

} // namespace zvtest

namespace
{

using Bytes = std::vector<BYTE>;
using zvtest::CArchiveTestNode;

Bytes store(const std::function<void(CArchive&)>& write)
{
    CMemFile file;
    {
        CArchive ar(&file, CArchive::store);
        write(ar);
        ar.Close();
    }
    const auto n = static_cast<size_t>(file.GetLength());
    BYTE* p = file.Detach();
    Bytes bytes(p, p + n);
    free(p);
    return bytes;
}

void load(const Bytes& bytes, const std::function<void(CArchive&)>& read)
{
    Bytes copy = bytes;
    CMemFile file(copy.empty() ? nullptr : copy.data(), static_cast<UINT>(copy.size()));
    CArchive ar(&file, CArchive::load);
    read(ar);
}

// The cause of the CArchiveException that reading raises, or -1.
int loadFailure(const Bytes& bytes, const std::function<void(CArchive&)>& read)
{
    try
    {
        load(bytes, read);
    }
    catch (CArchiveException* e)
    {
        const int cause = e->m_cause;
        e->Delete();
        return cause;
    }
    return -1;
}

Bytes repeat(size_t n, BYTE b)
{
    return Bytes(n, b);
}

Bytes cat(Bytes a, const Bytes& b)
{
    a.insert(a.end(), b.begin(), b.end());
    return a;
}

TEST(CArchive, CountsUseTheirEscapes)
{
    struct Case
    {
        const char* name;
        DWORD_PTR count;
        Bytes bytes;
    };
    const Case cases[] = {
        {"zero", 0, {0x00, 0x00}},
        {"below escape", 0xFFFE, {0xFE, 0xFF}},
        {"escape value itself", 0xFFFF, {0xFF, 0xFF, 0xFF, 0xFF, 0x00, 0x00}},
        {"beyond a word", 0x12345, {0xFF, 0xFF, 0x45, 0x23, 0x01, 0x00}},
        {"below dword escape", 0xFFFFFFFE, {0xFF, 0xFF, 0xFE, 0xFF, 0xFF, 0xFF}},
        {"dword escape value",
         0xFFFFFFFF,
         {0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0x00, 0x00, 0x00, 0x00}},
        {"beyond a dword",
         0x100000002ULL,
         {0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0x02, 0x00, 0x00, 0x00, 0x01, 0x00, 0x00, 0x00}},
    };
    for (const auto& c : cases)
    {
        SCOPED_TRACE(c.name);
        EXPECT_EQ(store([&](CArchive& ar) { ar.WriteCount(c.count); }), c.bytes);
        DWORD_PTR read = 0;
        load(c.bytes, [&](CArchive& ar) { read = ar.ReadCount(); });
        EXPECT_EQ(read, c.count);
    }
}

TEST(CArchive, StringLengthsUseTheirEscapesAndTheUnicodeMarker)
{
    struct Case
    {
        const char* name;
        size_t length;
        bool wide;
        Bytes prefix;
    };
    const Case cases[] = {
        {"empty narrow", 0, false, {0x00}},
        {"254 narrow", 0xFE, false, {0xFE}},
        {"255 narrow", 0xFF, false, {0xFF, 0xFF, 0x00}},
        {"0xFFFD narrow", 0xFFFD, false, {0xFF, 0xFD, 0xFF}},
        {"0xFFFE narrow is not the marker", 0xFFFE, false, {0xFF, 0xFF, 0xFF, 0xFE, 0xFF, 0x00, 0x00}},
        {"0xFFFF narrow", 0xFFFF, false, {0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0x00, 0x00}},
        {"empty wide", 0, true, {0xFF, 0xFE, 0xFF, 0x00}},
        {"254 wide", 0xFE, true, {0xFF, 0xFE, 0xFF, 0xFE}},
        {"255 wide", 0xFF, true, {0xFF, 0xFE, 0xFF, 0xFF, 0xFF, 0x00}},
        {"0xFFFE wide", 0xFFFE, true, {0xFF, 0xFE, 0xFF, 0xFF, 0xFF, 0xFF, 0xFE, 0xFF, 0x00, 0x00}},
    };
    for (const auto& c : cases)
    {
        SCOPED_TRACE(c.name);
        const CString wide(u'w', static_cast<int>(c.length));
        const CStringA narrow('n', static_cast<int>(c.length));
        const Bytes bytes = store([&](CArchive& ar) {
            if (c.wide)
                ar << wide;
            else
                ar << narrow;
        });
        ASSERT_EQ(bytes.size(), c.prefix.size() + c.length * (c.wide ? 2 : 1));
        EXPECT_EQ(Bytes(bytes.begin(), bytes.begin() + static_cast<long>(c.prefix.size())), c.prefix);
        if (c.length > 0)
        {
            EXPECT_EQ(bytes.back(), c.wide ? 0x00 : 'n');
            EXPECT_EQ(bytes[c.prefix.size()], c.wide ? 'w' : 'n');
        }
        // Both string classes read both forms.
        CString readWide;
        CStringA readNarrow;
        load(bytes, [&](CArchive& ar) { ar >> readWide; });
        load(bytes, [&](CArchive& ar) { ar >> readNarrow; });
        EXPECT_EQ(readWide.GetLength(), static_cast<int>(c.length));
        EXPECT_EQ(readNarrow.GetLength(), static_cast<int>(c.length));
    }
}

TEST(CArchive, TextIsStoredAsUtf16AndNarrowTextReadsAsUtf8)
{
    EXPECT_EQ(store([](CArchive& ar) { ar << CString(u"a\u00E9"); }),
              (Bytes{0xFF, 0xFE, 0xFF, 0x02, 'a', 0x00, 0xE9, 0x00}));
    CString s;
    load({0x03, 'a', 0xC3, 0xA9}, [&](CArchive& ar) { ar >> s; });
    EXPECT_EQ(s.ToUtf8(), "a\xC3\xA9");
}

TEST(CArchive, ScalarsAreLittleEndianAndRoundTrip)
{
    const Bytes bytes = store([](CArchive& ar) {
        ar << static_cast<BYTE>(1) << static_cast<WORD>(0x0203) << static_cast<DWORD>(0x04050607)
           << static_cast<LONG>(-2) << true << 1.5 << static_cast<ULONGLONG>(0x08090A0B0C0D0E0FULL);
    });
    const Bytes expected = {0x01, 0x03, 0x02, 0x07, 0x06, 0x05, 0x04, 0xFE, 0xFF, 0xFF,
                            0xFF, 0x01, 0x00, 0x00, 0x00, 0x00, 0x00, 0x00, 0xF8, 0x3F,
                            0x0F, 0x0E, 0x0D, 0x0C, 0x0B, 0x0A, 0x09, 0x08};
    EXPECT_EQ(bytes, expected);
    BYTE b = 0;
    WORD w = 0;
    DWORD dw = 0;
    LONG l = 0;
    bool flag = false;
    double d = 0;
    ULONGLONG q = 0;
    load(bytes, [&](CArchive& ar) { ar >> b >> w >> dw >> l >> flag >> d >> q; });
    EXPECT_EQ(b, 1);
    EXPECT_EQ(w, 0x0203);
    EXPECT_EQ(dw, 0x04050607u);
    EXPECT_EQ(l, -2);
    EXPECT_TRUE(flag);
    EXPECT_EQ(d, 1.5);
    EXPECT_EQ(q, 0x08090A0B0C0D0E0FULL);
}

TEST(CArchive, ObjectsAreStoredByClassThenByIndex)
{
    CArchiveTestNode a, b;
    a.m_name = u"A";
    b.m_name = u"B";
    a.m_pLink = &b;
    b.m_pLink = &a;
    const Bytes bytes = store([&](CArchive& ar) {
        ar << &a;
        ar << static_cast<CObject*>(nullptr);
    });
    const char name[] = "CArchiveTestNode";
    Bytes expected = {0xFF, 0xFF, 0x01, 0x00, static_cast<BYTE>(sizeof name - 1), 0x00};
    expected.insert(expected.end(), name, name + sizeof name - 1);
    expected = cat(expected, {0xFF, 0xFE, 0xFF, 0x01, 'A', 0x00}); // a.m_name, a is index 2
    expected = cat(expected, {0x01, 0x80});                        // known class 1 for b
    expected = cat(expected, {0xFF, 0xFE, 0xFF, 0x01, 'B', 0x00}); // b.m_name, b is index 3
    expected = cat(expected, {0x02, 0x00});                        // b.m_pLink: a again
    expected = cat(expected, {0x00, 0x00});                        // null
    EXPECT_EQ(bytes, expected);

    CObject* pRead = nullptr;
    CObject* pNull = &a;
    load(bytes, [&](CArchive& ar) { ar >> pRead >> pNull; });
    ASSERT_NE(pRead, nullptr);
    EXPECT_EQ(pNull, nullptr);
    auto* ra = dynamic_cast<CArchiveTestNode*>(pRead);
    ASSERT_NE(ra, nullptr);
    ASSERT_NE(ra->m_pLink, nullptr);
    EXPECT_EQ(ra->m_name.ToUtf8(), "A");
    EXPECT_EQ(ra->m_pLink->m_name.ToUtf8(), "B");
    EXPECT_EQ(ra->m_pLink->m_pLink, ra) << "the shared reference comes back as the same object";
    EXPECT_EQ(ra->m_loadedSchema, 1u);
    ra->m_ownsLink = true;
    ra->m_pLink->m_pLink = nullptr;
    delete ra;
}

TEST(CArchive, BigIndexesUseTheEscapeTag)
{
    // Fill the map past 0x7FFF entries so that the class gets a big index.
    std::vector<char> keys(0x7FFF);
    CArchiveTestNode node;
    node.m_name = u"n";
    const Bytes bytes = store([&](CArchive& ar) {
        for (char& k : keys)
        {
            ar.MapObject(reinterpret_cast<const CObject*>(&k));
        }
        ar.WriteClass(RUNTIME_CLASS(CArchiveTestNode)); // index 0x8000
        ar.WriteClass(RUNTIME_CLASS(CArchiveTestNode));
        ar << &node; // index 0x8001
        ar << &node;
    });
    const size_t nameBytes = 6 + sizeof("CArchiveTestNode") - 1;
    ASSERT_GE(bytes.size(), nameBytes + 6);
    EXPECT_EQ(
        Bytes(bytes.begin() + static_cast<long>(nameBytes), bytes.begin() + static_cast<long>(nameBytes) + 6),
        (Bytes{0xFF, 0x7F, 0x00, 0x80, 0x00, 0x80}));
    EXPECT_EQ(Bytes(bytes.end() - 6, bytes.end()), (Bytes{0xFF, 0x7F, 0x01, 0x80, 0x00, 0x00}));

    CObject* pFirst = nullptr;
    CObject* pSecond = nullptr;
    load(bytes, [&](CArchive& ar) {
        for (size_t i = 0; i < keys.size(); ++i)
        {
            ar.MapObject(nullptr);
        }
        EXPECT_EQ(ar.ReadClass(), RUNTIME_CLASS(CArchiveTestNode));
        EXPECT_EQ(ar.ReadClass(), RUNTIME_CLASS(CArchiveTestNode));
        ar >> pFirst >> pSecond;
    });
    EXPECT_NE(pFirst, nullptr);
    EXPECT_EQ(pFirst, pSecond);
    delete pFirst;
}

TEST(CArchive, CorruptOrTruncatedDataRaisesArchiveExceptions)
{
    auto readString = [](CArchive& ar) {
        CString s;
        ar >> s;
    };
    auto readObject = [](CArchive& ar) {
        CObject* p = nullptr;
        ar >> p;
        delete p;
    };
    auto readTwoObjects = [](CArchive& ar) {
        CObject* p = nullptr;
        CObject* q = nullptr;
        try
        {
            ar >> p >> q;
        }
        catch (...)
        {
            delete p;
            throw;
        }
        delete p;
    };
    auto readNode = [](CArchive& ar) { delete ar.ReadObject(RUNTIME_CLASS(zvtest::CArchiveTestOther)); };
    auto newClass = [](const char* name, WORD schema) {
        const auto len = static_cast<BYTE>(std::strlen(name));
        Bytes b = {0xFF, 0xFF, static_cast<BYTE>(schema), static_cast<BYTE>(schema >> 8), len, BYTE{0}};
        b.insert(b.end(), name, name + len);
        return b;
    };
    const Bytes nodeA = cat(newClass("CArchiveTestNode", 1), {0xFF, 0xFE, 0xFF, 0x01, 'A', 0x00, 0x00, 0x00});

    struct Case
    {
        const char* name;
        Bytes bytes;
        std::function<void(CArchive&)> read;
        int cause;
    };
    const Case cases[] = {
        {"empty data", {}, readString, CArchiveException::endOfFile},
        {"scalar cut short",
         {0x01},
         [](CArchive& ar) {
             DWORD d;
             ar >> d;
         },
         CArchiveException::endOfFile},
        {"text cut short", {0xFF, 0xFE, 0xFF, 0x05, 'a', 0x00}, readString, CArchiveException::endOfFile},
        {"length cut short", {0xFF, 0xFE}, readString, CArchiveException::endOfFile},
        {"huge length without text", cat(repeat(2, 0xFF), cat(Bytes{0xFE}, repeat(15, 0xFF))), readString,
         CArchiveException::endOfFile},
        {"count cut short",
         {0xFF, 0xFF, 0x01},
         [](CArchive& ar) { ar.ReadCount(); },
         CArchiveException::endOfFile},
        {"unknown class", newClass("CNoSuchClass", 1), readObject, CArchiveException::badClass},
        {"class not serializable", newClass("CObject", 0xFFFF), readObject, CArchiveException::badClass},
        {"class name too long", cat(Bytes{0xFF, 0xFF, 0x01, 0x00, 0xC8, 0x00}, repeat(200, 'A')), readObject,
         CArchiveException::badClass},
        {"wrong schema", cat(newClass("CArchiveTestNode", 2), {0x00}), readObject,
         CArchiveException::badSchema},
        {"unknown class index", {0x05, 0x80}, readObject, CArchiveException::badIndex},
        {"unknown object index", {0x07, 0x00}, readObject, CArchiveException::badIndex},
        {"object index naming a class", cat(nodeA, {0x01, 0x00}), readTwoObjects,
         CArchiveException::badClass},
        {"class index naming an object", cat(nodeA, {0x02, 0x80}), readTwoObjects,
         CArchiveException::badClass},
        {"object of an unexpected class", nodeA, readNode, CArchiveException::badClass},
        {"object cut short", cat(newClass("CArchiveTestNode", 1), {0xFF, 0xFE, 0xFF, 0x09, 'A'}), readObject,
         CArchiveException::endOfFile},
    };
    for (const auto& c : cases)
    {
        SCOPED_TRACE(c.name);
        EXPECT_EQ(loadFailure(c.bytes, c.read), c.cause);
    }
}

TEST(CArchive, NestingDeeperThanAnyDocumentRaises)
{
    // Each node links to the next: known class tag, empty name, then the link.
    const char name[] = "CArchiveTestNode";
    auto chain = [&](int depth) {
        Bytes b = {0xFF, 0xFF, 0x01, 0x00, static_cast<BYTE>(sizeof name - 1), 0x00};
        b.insert(b.end(), name, name + sizeof name - 1);
        b.push_back(0x00);
        for (int i = 1; i < depth; ++i)
        {
            b.insert(b.end(), {0x01, 0x80, 0x00});
        }
        b.insert(b.end(), {0x00, 0x00});
        return b;
    };
    auto readChain = [](CArchive& ar) {
        CObject* p = nullptr;
        ar >> p;
        // Free the chain without recursing through it.
        for (auto* node = dynamic_cast<CArchiveTestNode*>(p); node;)
        {
            CArchiveTestNode* next = node->m_pLink;
            node->m_pLink = nullptr;
            delete node;
            node = next;
        }
    };
    EXPECT_EQ(loadFailure(chain(1000), readChain), -1);
    EXPECT_EQ(loadFailure(chain(20000), readChain), CArchiveException::genericException);
}

TEST(CArchive, WrongDirectionRaises)
{
    EXPECT_EQ(loadFailure({0x01}, [](CArchive& ar) { ar << static_cast<BYTE>(1); }),
              CArchiveException::readOnly);
    CMemFile file;
    CArchive ar(&file, CArchive::store);
    BYTE b = 0;
    try
    {
        ar >> b;
        ADD_FAILURE() << "reading a storing archive must raise";
    }
    catch (CArchiveException* e)
    {
        EXPECT_EQ(e->m_cause, CArchiveException::writeOnly);
        e->Delete();
    }
}

TEST(CArchive, LargeStringsAndBlocksRoundTripThroughTheBuffer)
{
    CString big;
    for (int i = 0; i < 70000; ++i)
    {
        big.AppendChar(static_cast<char16_t>(u'a' + i % 26));
    }
    Bytes block(10000);
    for (size_t i = 0; i < block.size(); ++i)
    {
        block[i] = static_cast<BYTE>(i * 7);
    }
    const Bytes bytes = store([&](CArchive& ar) {
        ar << big;
        ar.Write(block.data(), static_cast<UINT>(block.size()));
        ar << static_cast<WORD>(0xABCD);
    });
    CString readBig;
    Bytes readBlock(block.size());
    WORD tail = 0;
    load(bytes, [&](CArchive& ar) {
        ar >> readBig;
        EXPECT_EQ(ar.Read(readBlock.data(), static_cast<UINT>(readBlock.size())), readBlock.size());
        EXPECT_FALSE(ar.IsBufferEmpty());
        ar >> tail;
        EXPECT_TRUE(ar.IsBufferEmpty());
        EXPECT_EQ(ar.Read(&tail, 1), 0u) << "nothing after the data";
    });
    EXPECT_TRUE(readBig == big);
    EXPECT_EQ(readBlock, block);
    EXPECT_EQ(tail, 0xABCD);
}

} // namespace
