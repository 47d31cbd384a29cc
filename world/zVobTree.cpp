// ============================================================================
//  zVobTree.cpp - vob tree nodes
// ============================================================================
#include "zVobTree.h"

zCVobTreeNode::~zCVobTreeNode()
{
    // Each child unlinks itself from this node as it goes, so the first
    // child moves on until none is left. Recursion follows the depth only.
    while (firstChild)
        delete firstChild;
    vob = nullptr;
    Unlink();
}

zCVobTreeNode* zCVobTreeNode::AddChild(zCVob* childVob)
{
    zCVobTreeNode* node = new zCVobTreeNode(childVob);
    InsertChildFront(node);
    return node;
}

void zCVobTreeNode::InsertChildFront(zCVobTreeNode* node)
{
    node->parent = this;
    node->prev   = nullptr;
    node->next   = firstChild;
    if (firstChild)
        firstChild->prev = node;
    else
        lastChild = node;
    firstChild = node;
}

void zCVobTreeNode::Unlink()
{
    if (parent && parent->firstChild == this)
        parent->firstChild = next;
    if (parent && parent->lastChild == this)
        parent->lastChild = prev;
    if (prev)
        prev->next = next;
    if (next)
        next->prev = prev;
    parent = next = prev = nullptr;
}

void zCVobTreeNode::MoveAfter(zCVobTreeNode* previous)
{
    if (!previous || previous == this || !parent || previous->parent != parent)
        return;
    zCVobTreeNode* holder = parent;
    Unlink();
    parent = holder;
    prev = previous;
    next = previous->next;
    if (previous->next)
        previous->next->prev = this;
    else
        holder->lastChild = this;
    previous->next = this;
}

int zCVobTreeNode::CountNodes() const
{
    // The same sum as counting the first-child chain and the next chain
    // recursively, but walking siblings in a loop: a world keeps most of its
    // vobs as siblings under the root, far more than the stack could nest.
    int count = 0;
    for (const zCVobTreeNode* node = this; node; node = node->next) {
        ++count;
        if (node->firstChild)
            count += node->firstChild->CountNodes();
    }
    return count;
}
