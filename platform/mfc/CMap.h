#pragma once
// Hash maps walked by POSITION: the CMap template, the framework's named maps and the
// typed pointer map. The bucket count is fixed by InitHashTable (17 by default) and
// never changes by itself, so callers size the table for the entries they expect.

#include "mfc/CObject.h"
#include "mfc/CollectionSupport.h"

#include <cassert>
#include <utility>
#include <vector>

template <class KEY, class ARG_KEY, class VALUE, class ARG_VALUE> class CMap : public CObject
{
protected:
    struct CAssoc
    {
        CAssoc* pNext;
        UINT nHashValue;
        KEY key;
        VALUE value;
    };

public:
    using BASE_KEY = KEY;
    using BASE_ARG_KEY = ARG_KEY;
    using BASE_VALUE = VALUE;
    using BASE_ARG_VALUE = ARG_VALUE;

    explicit CMap(INT_PTR /*nBlockSize*/ = 10) {}
    ~CMap() override { RemoveAll(); }

    INT_PTR GetCount() const { return m_nCount; }
    INT_PTR GetSize() const { return m_nCount; }
    BOOL IsEmpty() const { return m_nCount == 0; }

    BOOL Lookup(ARG_KEY key, VALUE& rValue) const
    {
        const CAssoc* pAssoc = find(key, HashKey(key));
        if (!pAssoc)
        {
            return FALSE;
        }
        rValue = pAssoc->value;
        return TRUE;
    }
    // The value of key, added (value-initialised) when missing.
    VALUE& operator[](ARG_KEY key)
    {
        const UINT nHash = HashKey(key);
        if (CAssoc* pAssoc = find(key, nHash))
        {
            return pAssoc->value;
        }
        if (m_buckets.empty())
        {
            m_buckets.assign(m_nHashTableSize, nullptr);
        }
        CAssoc*& head = m_buckets[nHash % m_nHashTableSize];
        head = new CAssoc{head, nHash, KEY(key), VALUE()};
        ++m_nCount;
        return head->value;
    }
    void SetAt(ARG_KEY key, ARG_VALUE newValue) { (*this)[key] = newValue; }
    BOOL RemoveKey(ARG_KEY key)
    {
        if (m_buckets.empty())
        {
            return FALSE;
        }
        const UINT nHash = HashKey(key);
        for (CAssoc** pp = &m_buckets[nHash % m_nHashTableSize]; *pp; pp = &(*pp)->pNext)
        {
            if ((*pp)->nHashValue == nHash && CompareElements(&(*pp)->key, &key))
            {
                CAssoc* pDead = *pp;
                *pp = pDead->pNext;
                delete pDead;
                --m_nCount;
                return TRUE;
            }
        }
        return FALSE;
    }
    void RemoveAll()
    {
        for (CAssoc*& head : m_buckets)
        {
            for (CAssoc* p = head; p;)
            {
                CAssoc* pNext = p->pNext;
                delete p;
                p = pNext;
            }
            head = nullptr;
        }
        m_buckets.clear();
        m_nCount = 0;
    }

    // Iteration follows the buckets; removing the entry just returned is safe.
    POSITION GetStartPosition() const { return m_nCount == 0 ? nullptr : BEFORE_START_POSITION; }
    void GetNextAssoc(POSITION& rNextPosition, KEY& rKey, VALUE& rValue) const
    {
        const CAssoc* pAssoc = (rNextPosition == BEFORE_START_POSITION)
                                   ? firstFrom(0)
                                   : reinterpret_cast<CAssoc*>(rNextPosition);
        assert(pAssoc);
        const CAssoc* pNext =
            pAssoc->pNext ? pAssoc->pNext : firstFrom(pAssoc->nHashValue % m_nHashTableSize + 1);
        rNextPosition = reinterpret_cast<POSITION>(const_cast<CAssoc*>(pNext));
        rKey = pAssoc->key;
        rValue = pAssoc->value;
    }

    UINT GetHashTableSize() const { return m_nHashTableSize; }
    // Sets the bucket count; only while the map is empty.
    void InitHashTable(UINT nHashSize, BOOL bAllocNow = TRUE)
    {
        assert(m_nCount == 0 && nHashSize > 0);
        if (m_nCount != 0 || nHashSize == 0)
        {
            return;
        }
        m_buckets.clear();
        m_nHashTableSize = nHashSize;
        if (bAllocNow)
        {
            m_buckets.assign(m_nHashTableSize, nullptr);
        }
    }

    // A count, then key and value of each entry.
    void Serialize(CArchive& ar) override
    {
        CObject::Serialize(ar);
        if (ar.IsStoring())
        {
            ar.WriteCount(static_cast<DWORD_PTR>(m_nCount));
            for (CAssoc* head : m_buckets)
            {
                for (CAssoc* p = head; p; p = p->pNext)
                {
                    SerializeElements<KEY>(ar, &p->key, 1);
                    SerializeElements<VALUE>(ar, &p->value, 1);
                }
            }
            return;
        }
        for (DWORD_PTR n = ar.ReadCount(); n > 0; --n)
        {
            KEY key{};
            VALUE value{};
            SerializeElements<KEY>(ar, &key, 1);
            SerializeElements<VALUE>(ar, &value, 1);
            SetAt(key, value);
        }
    }

protected:
    CAssoc* find(ARG_KEY key, UINT nHash) const
    {
        if (m_buckets.empty())
        {
            return nullptr;
        }
        for (CAssoc* p = m_buckets[nHash % m_nHashTableSize]; p; p = p->pNext)
        {
            if (p->nHashValue == nHash && CompareElements(&p->key, &key))
            {
                return p;
            }
        }
        return nullptr;
    }
    const CAssoc* firstFrom(size_t nBucket) const
    {
        for (; nBucket < m_buckets.size(); ++nBucket)
        {
            if (m_buckets[nBucket])
            {
                return m_buckets[nBucket];
            }
        }
        return nullptr;
    }

    std::vector<CAssoc*> m_buckets;
    UINT m_nHashTableSize = 17;
    INT_PTR m_nCount = 0;
};

class CMapStringToPtr : public CMap<CString, LPCTSTR, void*, void*>
{
    DECLARE_DYNAMIC(CMapStringToPtr)
public:
    explicit CMapStringToPtr(INT_PTR nBlockSize = 10) : CMap(nBlockSize) {}
};

class CMapStringToOb : public CMap<CString, LPCTSTR, CObject*, CObject*>
{
    DECLARE_SERIAL(CMapStringToOb)
public:
    explicit CMapStringToOb(INT_PTR nBlockSize = 10) : CMap(nBlockSize) {}
};

class CMapStringToString : public CMap<CString, LPCTSTR, CString, LPCTSTR>
{
    DECLARE_SERIAL(CMapStringToString)
public:
    explicit CMapStringToString(INT_PTR nBlockSize = 10) : CMap(nBlockSize) {}
};

class CMapPtrToPtr : public CMap<void*, void*, void*, void*>
{
    DECLARE_DYNAMIC(CMapPtrToPtr)
public:
    explicit CMapPtrToPtr(INT_PTR nBlockSize = 10) : CMap(nBlockSize) {}
};

class CMapPtrToWord : public CMap<void*, void*, WORD, WORD>
{
    DECLARE_DYNAMIC(CMapPtrToWord)
public:
    explicit CMapPtrToWord(INT_PTR nBlockSize = 10) : CMap(nBlockSize) {}
};

class CMapWordToPtr : public CMap<WORD, WORD, void*, void*>
{
    DECLARE_DYNAMIC(CMapWordToPtr)
public:
    explicit CMapWordToPtr(INT_PTR nBlockSize = 10) : CMap(nBlockSize) {}
};

class CMapWordToOb : public CMap<WORD, WORD, CObject*, CObject*>
{
    DECLARE_SERIAL(CMapWordToOb)
public:
    explicit CMapWordToOb(INT_PTR nBlockSize = 10) : CMap(nBlockSize) {}
};

// A map of typed pointers kept in one of the pointer maps above.
template <class BASE_CLASS, class KEY, class VALUE> class CTypedPtrMap : public BASE_CLASS
{
public:
    explicit CTypedPtrMap(INT_PTR nBlockSize = 10) : BASE_CLASS(nBlockSize) {}

    BOOL Lookup(typename BASE_CLASS::BASE_ARG_KEY key, VALUE& rValue) const
    {
        typename BASE_CLASS::BASE_VALUE value{};
        if (!BASE_CLASS::Lookup(key, value))
        {
            return FALSE;
        }
        rValue = static_cast<VALUE>(value);
        return TRUE;
    }
    VALUE& operator[](typename BASE_CLASS::BASE_ARG_KEY key)
    {
        return reinterpret_cast<VALUE&>(BASE_CLASS::operator[](key));
    }
    void SetAt(KEY key, VALUE newValue) { BASE_CLASS::SetAt(key, newValue); }
    BOOL RemoveKey(KEY key) { return BASE_CLASS::RemoveKey(key); }
    void GetNextAssoc(POSITION& rPosition, KEY& rKey, VALUE& rValue) const
    {
        typename BASE_CLASS::BASE_KEY key{};
        typename BASE_CLASS::BASE_VALUE value{};
        BASE_CLASS::GetNextAssoc(rPosition, key, value);
        rKey = static_cast<KEY>(key);
        rValue = static_cast<VALUE>(value);
    }
};
