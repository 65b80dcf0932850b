// Ring operations of list nodes. Every operation only rewires next and previous links, so a node
// can be moved between rings without allocating.
#include "objects/list_node.h"

ZRListNode::~ZRListNode()
{
    Unlink();
}

void ZRListNode::Unlink()
{
    m_previous->m_next = m_next;
    m_next->m_previous = m_previous;
    m_next = this;
    m_previous = this;
}

void ZRListNode::Splice(ZRListNode* a, ZRListNode* b)
{
    ZRListNode* beforeA = a->m_previous;
    ZRListNode* beforeB = b->m_previous;
    beforeA->m_next = b;
    beforeB->m_next = a;
    a->m_previous = beforeB;
    b->m_previous = beforeA;
}

void ZRListNode::InsertBefore(ZRListNode* before)
{
    Splice(this, before);
}

void ZRListNode::AppendToList(ZRListNode*& head)
{
    if (head == nullptr)
        head = this;
    else
        InsertBefore(head);
}

void ZRListNode::InsertAtHeadOfList(ZRListNode*& head)
{
    if (head != nullptr)
        InsertBefore(head);
    head = this;
}

void ZRListNode::RemoveFromList(ZRListNode*& head)
{
    if (head == this)
        head = IsAlone() ? nullptr : m_next;
    Unlink();
}

void ZRListNode::MoveToHeadOfList(ZRListNode*& head)
{
    if (head == this)
        return;
    Unlink();
    InsertAtHeadOfList(head);
}
