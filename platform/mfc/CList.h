#pragma once
// Doubly linked lists walked by POSITION: the CList template, the framework's named
// lists and the typed pointer list over CPtrList / CObList.

#include "mfc/CObject.h"
#include "mfc/CollectionSupport.h"

#include <cassert>
#include <utility>

template <class TYPE, class ARG_TYPE = const TYPE&> class CList : public CObject
{
    struct CNode
    {
        CNode* pNext;
        CNode* pPrev;
        TYPE data;
    };

public:
    CList() = default;
    explicit CList(INT_PTR /*nBlockSize*/) {}
    ~CList() override { RemoveAll(); }

    INT_PTR GetCount() const { return m_nCount; }
    INT_PTR GetSize() const { return m_nCount; }
    BOOL IsEmpty() const { return m_nCount == 0; }

    TYPE& GetHead() { return front()->data; }
    const TYPE& GetHead() const { return front()->data; }
    TYPE& GetTail() { return back()->data; }
    const TYPE& GetTail() const { return back()->data; }

    TYPE RemoveHead()
    {
        CNode* pNode = front();
        TYPE value(std::move(pNode->data));
        unlink(pNode);
        return value;
    }
    TYPE RemoveTail()
    {
        CNode* pNode = back();
        TYPE value(std::move(pNode->data));
        unlink(pNode);
        return value;
    }

    POSITION AddHead(ARG_TYPE newElement) { return InsertBefore(GetHeadPosition(), newElement); }
    POSITION AddTail(ARG_TYPE newElement) { return InsertAfter(GetTailPosition(), newElement); }
    void AddHead(CList* pNewList)
    {
        if (pNewList == this)
        {
            CList copy;
            copy.AddTail(this);
            AddHead(&copy);
            return;
        }
        // Walk backwards so that the other list keeps its order in front of ours.
        for (POSITION pos = pNewList->GetTailPosition(); pos;)
        {
            AddHead(pNewList->GetPrev(pos));
        }
    }
    void AddTail(CList* pNewList)
    {
        if (pNewList == this)
        {
            CList copy;
            copy.AddTail(this);
            AddTail(&copy);
            return;
        }
        for (POSITION pos = pNewList->GetHeadPosition(); pos;)
        {
            AddTail(pNewList->GetNext(pos));
        }
    }

    void RemoveAll()
    {
        for (CNode* p = m_pNodeHead; p;)
        {
            CNode* pNext = p->pNext;
            delete p;
            p = pNext;
        }
        m_pNodeHead = m_pNodeTail = nullptr;
        m_nCount = 0;
    }

    POSITION GetHeadPosition() const { return toPos(m_pNodeHead); }
    POSITION GetTailPosition() const { return toPos(m_pNodeTail); }
    // The element at rPosition; rPosition moves on (null past the end).
    TYPE& GetNext(POSITION& rPosition)
    {
        CNode* p = node(rPosition);
        rPosition = toPos(p->pNext);
        return p->data;
    }
    const TYPE& GetNext(POSITION& rPosition) const
    {
        CNode* p = node(rPosition);
        rPosition = toPos(p->pNext);
        return p->data;
    }
    TYPE& GetPrev(POSITION& rPosition)
    {
        CNode* p = node(rPosition);
        rPosition = toPos(p->pPrev);
        return p->data;
    }
    const TYPE& GetPrev(POSITION& rPosition) const
    {
        CNode* p = node(rPosition);
        rPosition = toPos(p->pPrev);
        return p->data;
    }
    TYPE& GetAt(POSITION position) { return node(position)->data; }
    const TYPE& GetAt(POSITION position) const { return node(position)->data; }
    void SetAt(POSITION pos, ARG_TYPE newElement) { node(pos)->data = newElement; }
    void RemoveAt(POSITION position) { unlink(node(position)); }

    // A null position inserts at the head (InsertBefore) or the tail (InsertAfter).
    POSITION InsertBefore(POSITION position, ARG_TYPE newElement)
    {
        CNode* pOld = position ? node(position) : m_pNodeHead;
        CNode* pNew = new CNode{pOld, pOld ? pOld->pPrev : m_pNodeTail, TYPE(newElement)};
        link(pNew);
        return toPos(pNew);
    }
    POSITION InsertAfter(POSITION position, ARG_TYPE newElement)
    {
        CNode* pOld = position ? node(position) : m_pNodeTail;
        CNode* pNew = new CNode{pOld ? pOld->pNext : m_pNodeHead, pOld, TYPE(newElement)};
        link(pNew);
        return toPos(pNew);
    }

    // The first element equal to searchValue after startAfter (null: from the head).
    POSITION Find(ARG_TYPE searchValue, POSITION startAfter = nullptr) const
    {
        for (CNode* p = startAfter ? node(startAfter)->pNext : m_pNodeHead; p; p = p->pNext)
        {
            if (CompareElements(&p->data, &searchValue))
            {
                return toPos(p);
            }
        }
        return nullptr;
    }
    // The position of the nIndex-th element (from 0), or null.
    POSITION FindIndex(INT_PTR nIndex) const
    {
        if (nIndex < 0 || nIndex >= m_nCount)
        {
            return nullptr;
        }
        CNode* p = m_pNodeHead;
        while (nIndex--)
        {
            p = p->pNext;
        }
        return toPos(p);
    }

    void Serialize(CArchive& ar) override
    {
        CObject::Serialize(ar);
        if (ar.IsStoring())
        {
            ar.WriteCount(static_cast<DWORD_PTR>(m_nCount));
            for (CNode* p = m_pNodeHead; p; p = p->pNext)
            {
                SerializeElements<TYPE>(ar, &p->data, 1);
            }
            return;
        }
        for (DWORD_PTR n = ar.ReadCount(); n > 0; --n)
        {
            TYPE value{};
            SerializeElements<TYPE>(ar, &value, 1);
            AddTail(value);
        }
    }

private:
    static POSITION toPos(CNode* p) { return reinterpret_cast<POSITION>(p); }
    static CNode* node(POSITION pos)
    {
        assert(pos && pos != BEFORE_START_POSITION);
        return reinterpret_cast<CNode*>(pos);
    }
    CNode* front() const
    {
        assert(m_pNodeHead);
        return m_pNodeHead;
    }
    CNode* back() const
    {
        assert(m_pNodeTail);
        return m_pNodeTail;
    }
    // pNew carries its neighbours; fix theirs.
    void link(CNode* pNew)
    {
        if (pNew->pPrev)
            pNew->pPrev->pNext = pNew;
        else
            m_pNodeHead = pNew;
        if (pNew->pNext)
            pNew->pNext->pPrev = pNew;
        else
            m_pNodeTail = pNew;
        ++m_nCount;
    }
    void unlink(CNode* p)
    {
        if (p->pPrev)
            p->pPrev->pNext = p->pNext;
        else
            m_pNodeHead = p->pNext;
        if (p->pNext)
            p->pNext->pPrev = p->pPrev;
        else
            m_pNodeTail = p->pPrev;
        --m_nCount;
        delete p;
    }

    CNode* m_pNodeHead = nullptr;
    CNode* m_pNodeTail = nullptr;
    INT_PTR m_nCount = 0;
};

class CPtrList : public CList<void*, void*>
{
    DECLARE_DYNAMIC(CPtrList)
public:
    CPtrList() = default;
    explicit CPtrList(INT_PTR nBlockSize) : CList(nBlockSize) {}
};

class CObList : public CList<CObject*, CObject*>
{
    DECLARE_SERIAL(CObList)
public:
    CObList() = default;
    explicit CObList(INT_PTR nBlockSize) : CList(nBlockSize) {}
};

class CStringList : public CList<CString, const CString&>
{
    DECLARE_SERIAL(CStringList)
public:
    CStringList() = default;
    explicit CStringList(INT_PTR nBlockSize) : CList(nBlockSize) {}
    using CList::AddHead;
    using CList::AddTail;
    POSITION AddHead(LPCTSTR newElement) { return CList::AddHead(CString(newElement)); }
    POSITION AddTail(LPCTSTR newElement) { return CList::AddTail(CString(newElement)); }
};

// A list of TYPE pointers kept in a CPtrList or CObList.
template <class BASE_CLASS, class TYPE> class CTypedPtrList : public BASE_CLASS
{
public:
    CTypedPtrList() = default;
    explicit CTypedPtrList(INT_PTR nBlockSize) : BASE_CLASS(nBlockSize) {}

    TYPE& GetHead() { return reinterpret_cast<TYPE&>(BASE_CLASS::GetHead()); }
    TYPE GetHead() const { return static_cast<TYPE>(BASE_CLASS::GetHead()); }
    TYPE& GetTail() { return reinterpret_cast<TYPE&>(BASE_CLASS::GetTail()); }
    TYPE GetTail() const { return static_cast<TYPE>(BASE_CLASS::GetTail()); }
    TYPE RemoveHead() { return static_cast<TYPE>(BASE_CLASS::RemoveHead()); }
    TYPE RemoveTail() { return static_cast<TYPE>(BASE_CLASS::RemoveTail()); }
    TYPE& GetNext(POSITION& rPosition) { return reinterpret_cast<TYPE&>(BASE_CLASS::GetNext(rPosition)); }
    TYPE GetNext(POSITION& rPosition) const { return static_cast<TYPE>(BASE_CLASS::GetNext(rPosition)); }
    TYPE& GetPrev(POSITION& rPosition) { return reinterpret_cast<TYPE&>(BASE_CLASS::GetPrev(rPosition)); }
    TYPE GetPrev(POSITION& rPosition) const { return static_cast<TYPE>(BASE_CLASS::GetPrev(rPosition)); }
    TYPE& GetAt(POSITION position) { return reinterpret_cast<TYPE&>(BASE_CLASS::GetAt(position)); }
    TYPE GetAt(POSITION position) const { return static_cast<TYPE>(BASE_CLASS::GetAt(position)); }
    void SetAt(POSITION pos, TYPE newElement) { BASE_CLASS::SetAt(pos, newElement); }
    POSITION AddHead(TYPE newElement) { return BASE_CLASS::AddHead(newElement); }
    POSITION AddTail(TYPE newElement) { return BASE_CLASS::AddTail(newElement); }
    void AddHead(CTypedPtrList* pNewList) { BASE_CLASS::AddHead(pNewList); }
    void AddTail(CTypedPtrList* pNewList) { BASE_CLASS::AddTail(pNewList); }
    POSITION InsertBefore(POSITION position, TYPE newElement)
    {
        return BASE_CLASS::InsertBefore(position, newElement);
    }
    POSITION InsertAfter(POSITION position, TYPE newElement)
    {
        return BASE_CLASS::InsertAfter(position, newElement);
    }
    POSITION Find(TYPE searchValue, POSITION startAfter = nullptr) const
    {
        return BASE_CLASS::Find(searchValue, startAfter);
    }
};
