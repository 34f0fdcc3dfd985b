#pragma once
// Pooled, reference-counted strings: each distinct text is held once in a named pool and
// compared by identity. A pool also numbers its strings for archives, so records write
// small indices and the texts are written once.

#include "foundation/RefCounted.h"
#include "mfc/CArray.h"

#include <cstdint>
#include <memory>
#include <set>
#include <string>
#include <string_view>
#include <vector>

class CArchive;
class CountedStringPool;

class CountedString : public std::u16string, public RefCounted
{
public:
    CountedString(std::u16string_view text, CountedStringPool* pool);
    // Removes its own entry from its pool when the count goes from 1 to 0.
    void Release() override;
    void Mark();

    CountedStringPool* GetPool() const { return m_pool; }
    std::uint32_t GetArchiveSlot() const { return m_archiveSlot; }

private:
    friend class CountedStringPool;
    CountedStringPool* m_pool;
    std::uint32_t m_archiveSlot = 0;
};

class CountedStringPool
{
public:
    explicit CountedStringPool(std::u16string_view name);
    ~CountedStringPool();
    CountedStringPool(const CountedStringPool&) = delete;
    CountedStringPool& operator=(const CountedStringPool&) = delete;

    // The pooled string for the text, retained once for the caller.
    CountedString* Intern(std::u16string_view text, bool* inserted = nullptr);
    SmartPointer<CountedString> InternPtr(std::u16string_view text)
    {
        return SmartPointer<CountedString>::Adopt(Intern(text));
    }
    // Retained; an index outside the table gives the pooled empty string.
    CountedString* GetByIndex(std::int64_t index);
    void ResetIndexTable(CArchive& ar);
    void ClearMarks(CArchive& ar);
    void SerializeStrings(CArchive& ar);

    const std::u16string& GetName() const { return m_name; }
    std::size_t Size() const { return m_entries.size(); }
    std::int32_t GetMarkedCount() const { return m_markedCount; }

private:
    friend class CountedString;
    struct Less
    {
        using is_transparent = void;
        bool operator()(const std::unique_ptr<CountedString>& a,
                        const std::unique_ptr<CountedString>& b) const
        {
            return static_cast<const std::u16string&>(*a) < static_cast<const std::u16string&>(*b);
        }
        bool operator()(const std::unique_ptr<CountedString>& a, std::u16string_view b) const
        {
            return std::u16string_view(*a) < b;
        }
        bool operator()(std::u16string_view a, const std::unique_ptr<CountedString>& b) const
        {
            return a < std::u16string_view(*b);
        }
    };
    void Remove(CountedString* s);

    std::u16string m_name;
    std::set<std::unique_ptr<CountedString>, Less> m_entries;
    std::vector<SmartPointer<CountedString>> m_indexTable;
    std::int32_t m_markedCount = 0;
};

// The process's pools.
CountedStringPool& BrowserIdStringPool();
CountedStringPool& ExtDataStringPool();
CountedStringPool& SiteMgrStringPool();
CountedStringPool& TagDatabaseStringPool();

class CountedStringVector : public std::vector<SmartPointer<CountedString>>
{
public:
    explicit CountedStringVector(CountedStringPool& pool) : m_pool(&pool) {}
    void MarkAll(CArchive& ar);
    void Serialize(CArchive& ar);
    CountedStringPool& GetPool() const { return *m_pool; }

private:
    CountedStringPool* m_pool;
};

class CountedStringPtrArray : public CTypedPtrArray<CPtrArray, CountedString*>
{
public:
    explicit CountedStringPtrArray(CountedStringPool& pool) : m_pool(&pool) {}
    ~CountedStringPtrArray() override { RemoveAll(); }
    void Serialize(CArchive& ar) override;
    void CopyFrom(const CountedStringPtrArray& other);
    void RemoveAll();

private:
    CountedStringPool* m_pool;
};
