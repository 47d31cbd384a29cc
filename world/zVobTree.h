// ============================================================================
//  zVobTree.h - one node of a world's vob tree
//
//  The tree holds vobs; it never owns them. A vob that is in a tree keeps a
//  pointer to its own node (zCVob::vobTreeNode), so the tree can be walked
//  from any vob. New children are linked in front of the existing ones: a
//  walk over children sees them in the reverse order of insertion, and every
//  walk (searches, dumps, world files) follows that order. A node also knows
//  its last child, so that its children can be walked from either end.
// ============================================================================
#pragma once

class zCVob;

class zCVobTreeNode {
public:
                    zCVobTreeNode() = default;                  // a root: no vob, no links
    explicit        zCVobTreeNode(zCVob* vob) : vob(vob) {}
                    ~zCVobTreeNode();                           // deletes the child nodes (never vobs), unlinks itself
                    zCVobTreeNode(const zCVobTreeNode&) = delete;
    zCVobTreeNode&  operator=(const zCVobTreeNode&) = delete;

    zCVobTreeNode*  AddChild(zCVob* vob);                       // a new node, linked as the first child
    void            InsertChildFront(zCVobTreeNode* node);      // links an unlinked node as the first child
    void            Unlink();                                   // out of its parent and sibling chain
    void            MoveAfter(zCVobTreeNode* previous);         // behind a sibling; readers keep the written order

    // This node's subtree plus those of all its following siblings: the
    // count of the first-child chain + the count of the next chain + 1.
    int             CountNodes() const;

    zCVobTreeNode*  GetParent() const     { return parent; }
    zCVobTreeNode*  GetFirstChild() const { return firstChild; }
    zCVobTreeNode*  GetLastChild() const  { return lastChild; }
    zCVobTreeNode*  GetNextChild() const  { return next; }
    zCVob*          GetVob() const        { return vob; }
    void            SetVob(zCVob* v)      { vob = v; }

    // The data, in this order.
    zCVobTreeNode*  parent = nullptr;
    zCVobTreeNode*  firstChild = nullptr;
    zCVobTreeNode*  next = nullptr;                             // next sibling
    zCVobTreeNode*  prev = nullptr;                             // previous sibling
    zCVob*          vob = nullptr;                              // not owned; null at the root
    zCVobTreeNode*  lastChild = nullptr;                        // the end of the children's chain
};
