#include "foundation/CountedString.h"

#include "mfc/CArchive.h"
#include "mfc/CException.h"
#include "mfc/CString.h"

#include <algorithm>

namespace
{
constexpr DWORD_PTR kReserveLimit = 4096;
}

CountedString::CountedString(std::u16string_view text, CountedStringPool* pool)
    : std::u16string(text), m_pool(pool)
{}

void CountedString::Release()
{
    if (m_refCount == 1 && m_pool)
    {
        m_refCount = 0;
        m_pool->Remove(this);
        return;
    }
    --m_refCount;
}

void CountedString::Mark()
{
    if (m_archiveSlot != 0)
        return;
    m_archiveSlot = 1;
    if (m_pool)
        ++m_pool->m_markedCount;
}

CountedStringPool::CountedStringPool(std::u16string_view name) : m_name(name)
{}

CountedStringPool::~CountedStringPool()
{
    // Entries die with the pool whatever their counts; detached first, so that releasing
    // the index table's references only counts down.
    for (auto& e : m_entries)
        e->m_pool = nullptr;
    m_indexTable.clear();
    m_entries.clear();
}

CountedString* CountedStringPool::Intern(std::u16string_view text, bool* inserted)
{
    auto it = m_entries.find(text);
    bool isNew = it == m_entries.end();
    if (isNew)
        it = m_entries.insert(std::make_unique<CountedString>(text, this)).first;
    if (inserted)
        *inserted = isNew;
    CountedString* s = it->get();
    s->Retain();
    return s;
}

void CountedStringPool::Remove(CountedString* s)
{
    auto it = m_entries.find(std::u16string_view(*s));
    if (it != m_entries.end() && it->get() == s)
    {
        if (s->m_archiveSlot != 0 && m_markedCount > 0)
            --m_markedCount;
        m_entries.erase(it);
    }
}

CountedString* CountedStringPool::GetByIndex(std::int64_t index)
{
    if (index < 0 || index >= static_cast<std::int64_t>(m_indexTable.size()) || !m_indexTable[index])
        return Intern(u"");
    CountedString* s = m_indexTable[static_cast<std::size_t>(index)].get();
    s->Retain();
    return s;
}

void CountedStringPool::ResetIndexTable(CArchive& ar)
{
    if (ar.IsLoading())
        m_indexTable.clear();
}

void CountedStringPool::ClearMarks(CArchive& ar)
{
    if (!ar.IsStoring())
        return;
    for (auto& e : m_entries)
        e->m_archiveSlot = 0;
    m_markedCount = 0;
}

void CountedStringPool::SerializeStrings(CArchive& ar)
{
    if (ar.IsStoring())
    {
        ar.WriteCount(static_cast<DWORD_PTR>(m_markedCount));
        std::uint32_t next = 0;
        for (auto& e : m_entries)
        {
            if (e->m_archiveSlot == 0)
                continue;
            e->m_archiveSlot = next++;
            ar << CString(std::u16string_view(*e));
        }
        return;
    }
    DWORD_PTR count = ar.ReadCount();
    m_indexTable.clear();
    // A damaged count must not reserve memory the archive cannot fill; reading past its end throws.
    m_indexTable.reserve(static_cast<std::size_t>(std::min<DWORD_PTR>(count, kReserveLimit)));
    for (DWORD_PTR i = 0; i < count; ++i)
    {
        CString text;
        ar >> text;
        m_indexTable.push_back(InternPtr(std::u16string_view(text.GetString(), text.GetLength())));
    }
}

CountedStringPool& BrowserIdStringPool()
{
    // Never destroyed: holders in static objects may release their strings at exit.
    static auto* pool = new CountedStringPool(u"BrowserId");
    return *pool;
}

CountedStringPool& ExtDataStringPool()
{
    // Never destroyed: holders in static objects may release their strings at exit.
    static auto* pool = new CountedStringPool(u"ExtData");
    return *pool;
}

CountedStringPool& SiteMgrStringPool()
{
    // Never destroyed: holders in static objects may release their strings at exit.
    static auto* pool = new CountedStringPool(u"SiteMgr");
    return *pool;
}

CountedStringPool& TagDatabaseStringPool()
{
    // Never destroyed: holders in static objects may release their strings at exit.
    static auto* pool = new CountedStringPool(u"TagDatabase");
    return *pool;
}

void CountedStringVector::MarkAll(CArchive& ar)
{
    if (!ar.IsStoring())
        return;
    for (auto& s : *this)
        if (s)
            s->Mark();
}

void CountedStringVector::Serialize(CArchive& ar)
{
    if (ar.IsStoring())
    {
        ar.WriteCount(static_cast<DWORD_PTR>(size()));
        for (auto& s : *this)
            ar << static_cast<DWORD>(s ? s->GetArchiveSlot() : 0);
        return;
    }
    DWORD_PTR count = ar.ReadCount();
    clear();
    reserve(static_cast<std::size_t>(std::min<DWORD_PTR>(count, kReserveLimit)));
    for (DWORD_PTR i = 0; i < count; ++i)
    {
        DWORD index = 0;
        ar >> index;
        push_back(SmartPointer<CountedString>::Adopt(m_pool->GetByIndex(static_cast<std::int32_t>(index))));
    }
}

void CountedStringPtrArray::Serialize(CArchive& ar)
{
    if (ar.IsStoring())
    {
        ar << static_cast<DWORD>(GetSize());
        for (INT_PTR i = 0; i < GetSize(); ++i)
            ar << CString(std::u16string_view(*GetAt(i)));
        return;
    }
    DWORD count = 0;
    ar >> count;
    for (DWORD i = 0; i < count; ++i)
    {
        CString text;
        ar >> text;
        Add(m_pool->Intern(std::u16string_view(text.GetString(), text.GetLength())));
    }
}

void CountedStringPtrArray::CopyFrom(const CountedStringPtrArray& other)
{
    if (&other == this)
        return;
    RemoveAll();
    for (INT_PTR i = 0; i < other.GetSize(); ++i)
    {
        CountedString* s = other.GetAt(i);
        s->Retain();
        Add(s);
    }
}

void CountedStringPtrArray::RemoveAll()
{
    for (INT_PTR i = 0; i < GetSize(); ++i)
        GetAt(i)->Release();
    CTypedPtrArray<CPtrArray, CountedString*>::RemoveAll();
}
