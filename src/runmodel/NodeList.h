#pragma once
// Intrusive doubly linked list shared by run children, run warehouses and pool blocks.
// A node's links point at the neighbouring nodes (or at the list's markers), so
// insertion and removal never allocate.

class RunList;

class Node
{
public:
    Node* m_next = nullptr;      // next node, or the tail marker
    Node* m_prev = nullptr;      // previous node, or the head marker
    RunList* m_parent = nullptr; // list run whose children hold this node; null when unlinked

    bool IsHeadMarker() const { return m_prev == nullptr; }
    bool IsTailMarker() const { return m_next == nullptr; }
};

class NodeList
{
public:
    NodeList()
    {
        m_head.m_next = &m_tail;
        m_tail.m_prev = &m_head;
    }
    NodeList(const NodeList&) = delete;
    NodeList& operator=(const NodeList&) = delete;

    bool IsEmpty() const { return m_head.m_next == &m_tail; }
    Node* First() const { return IsEmpty() ? nullptr : m_head.m_next; }
    Node* Last() const { return IsEmpty() ? nullptr : m_tail.m_prev; }

    // Next/previous real node after n, or null at the list's end.
    static Node* NextOf(const Node* n) { return n->m_next->m_next ? n->m_next : nullptr; }
    static Node* PrevOf(const Node* n) { return n->m_prev->m_prev ? n->m_prev : nullptr; }

    void InsertAfterNode(Node* pos, Node* n)
    {
        n->m_prev = pos;
        n->m_next = pos->m_next;
        pos->m_next->m_prev = n;
        pos->m_next = n;
    }
    void PushFront(Node* n) { InsertAfterNode(&m_head, n); }
    void PushBack(Node* n) { InsertAfterNode(m_tail.m_prev, n); }
    void InsertBefore(Node* pos, Node* n) { InsertAfterNode(pos->m_prev, n); }

    static void Remove(Node* n)
    {
        n->m_prev->m_next = n->m_next;
        n->m_next->m_prev = n->m_prev;
        n->m_next = nullptr;
        n->m_prev = nullptr;
    }

    Node* PopFront()
    {
        Node* n = First();
        if (n)
            Remove(n);
        return n;
    }

    Node* Head() { return &m_head; }
    Node* Tail() { return &m_tail; }

private:
    Node m_head;
    Node m_tail;
};
