// The node of a circular doubly linked ring. Every object is one, so that the children of a stack,
// card or group, the deletion rings and other engine lists are rings whose head pointer the owner
// keeps. A node alone is a ring of one (it points at itself both ways); a null head is an empty
// list; the head's previous is the tail, and nothing counts the nodes. All operations are O(1).
#pragma once

class ZRListNode {
public:
    ZRListNode() : m_next(this), m_previous(this) {}
    // A copy starts as a ring of its own: copying never links the copy into the source's ring.
    ZRListNode(const ZRListNode&) : ZRListNode() {}
    ZRListNode& operator=(const ZRListNode&) = delete;
    // Joins the neighbours to each other. It leaves list heads alone: an owner takes the node out
    // of its list (RemoveFrom) before destroying it.
    virtual ~ZRListNode();

    // The following and preceding node, as the type the caller knows the ring to hold.
    template <typename T = ZRListNode>
    T* Next() const
    {
        return static_cast<T*>(m_next);
    }
    template <typename T = ZRListNode>
    T* Previous() const
    {
        return static_cast<T*>(m_previous);
    }
    // True for a ring of one.
    bool IsAlone() const { return m_next == this; }

    // Puts this node into the ring of before, just ahead of it. When this node is itself part of a
    // ring, the whole ring goes in, in order, ahead of before.
    void InsertBefore(ZRListNode* before);
    // Joins the rings of a and b: the node before a now leads to b and the node before b to a.
    // Applied to two nodes of one ring, it splits that ring in two.
    static void Splice(ZRListNode* a, ZRListNode* b);

    // The list operations below take the list's head by reference and keep it up to date.

    // Adds this lone node at the tail; on an empty list it becomes the head.
    template <typename T>
    void AppendTo(T*& head)
    {
        WithHead(head, &ZRListNode::AppendToList);
    }
    // Adds this lone node in front of the head and makes it the head.
    template <typename T>
    void InsertAtHead(T*& head)
    {
        WithHead(head, &ZRListNode::InsertAtHeadOfList);
    }
    // Unlinks this node from the list, moving the head on when this node was it (to null when it
    // was alone). The node is a ring of one afterwards; returns it.
    template <typename T>
    T* RemoveFrom(T*& head)
    {
        WithHead(head, &ZRListNode::RemoveFromList);
        return static_cast<T*>(this);
    }
    // Makes this node the head of the list, taking it out of whatever ring holds it (this list's
    // or another); nothing happens when it already is the head.
    template <typename T>
    void MoveToHead(T*& head)
    {
        WithHead(head, &ZRListNode::MoveToHeadOfList);
    }

private:
    void AppendToList(ZRListNode*& head);
    void InsertAtHeadOfList(ZRListNode*& head);
    void RemoveFromList(ZRListNode*& head);
    void MoveToHeadOfList(ZRListNode*& head);
    void Unlink();

    template <typename T>
    void WithHead(T*& head, void (ZRListNode::*operation)(ZRListNode*&))
    {
        ZRListNode* node = head;
        (this->*operation)(node);
        head = static_cast<T*>(node);
    }

    ZRListNode* m_next;
    ZRListNode* m_previous;
};

// Walks a ring given by its head: calls f on each node, stopping when f answers false. f may take
// the node it is given out of the ring (into no ring or another one): the walk goes on with the
// node that followed it. f must not delete nodes, nor take out others; nodes it puts in behind
// the one it is given are walked too, unless the ring had that one node only.
template <typename T, typename F>
bool ZRRingForEach(T* head, F f)
{
    if (head == nullptr)
        return true;
    T* node = head;
    for (;;) {
        T* previous = node->template Previous<T>();
        T* next = node->template Next<T>();
        if (!f(node))
            return false;
        if (next == node)
            return true;  // a ring of one
        if (previous->template Next<T>() == node) {
            next = node->template Next<T>();
        } else if (node == head) {
            // The walk began at the node taken out: it now ends when it comes back to the next.
            head = next;
            node = next;
            continue;
        }
        if (next == head)
            return true;
        node = next;
    }
}
