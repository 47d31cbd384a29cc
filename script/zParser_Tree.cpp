// ============================================================================
//  zParser_Tree.cpp - parse-tree nodes: ownership and the serial form
//
//  Lists may hold one node per statement of a whole source, so nothing here
//  recurses along `next`: deletion, counting, saving and loading all keep an
//  explicit stack.
// ============================================================================
#include "zParser_Tree.h"

#include "zParser_Symbol.h"

#include <vector>

zCScriptTreeNode::~zCScriptTreeNode()
{
    std::vector<zCScriptTreeNode*> pending;
    auto take = [&pending](zCScriptTreeNode*& link) {
        if (link)
            pending.push_back(link);
        link = nullptr;
    };
    take(left);
    take(right);
    take(next);
    while (!pending.empty()) {
        zCScriptTreeNode* node = pending.back();
        pending.pop_back();
        take(node->left);
        take(node->right);
        take(node->next);
        delete node;                                    // has no links left: deletes nothing further
    }
}

zCScriptTreeNode* zCScriptTreeNode::LastOf(zCScriptTreeNode* list)
{
    while (list && list->next)
        list = list->next;
    return list;
}

int zCScriptTreeNode::CountNodes() const
{
    int count = 0;
    std::vector<const zCScriptTreeNode*> pending{ this };
    while (!pending.empty()) {
        const zCScriptTreeNode* node = pending.back();
        pending.pop_back();
        ++count;
        for (const zCScriptTreeNode* link : { node->left, node->right, node->next })
            if (link)
                pending.push_back(link);
    }
    return count;
}

// ============================================================================
//  Serial form
// ============================================================================
void zCScriptTreeNode::Save(zCScriptByteWriter& out) const
{
    // Pre-order: the node, its first child's subtree, its second child's
    // subtree, then the next node's. Pushed in reverse so they pop in order.
    std::vector<const zCScriptTreeNode*> pending{ this };
    while (!pending.empty()) {
        const zCScriptTreeNode* node = pending.back();
        pending.pop_back();
        out.WriteInt(node->name.empty() ? 0 : 1);
        if (!node->name.empty())
            out.WriteText(node->name);
        out.WriteByte(node->kind);
        out.WriteInt(node->value);
        out.WriteInt(node->type);
        out.WriteInt(node->left ? 1 : 0);
        out.WriteInt(node->right ? 1 : 0);
        out.WriteInt(node->next ? 1 : 0);
        if (node->next)
            pending.push_back(node->next);
        if (node->right)
            pending.push_back(node->right);
        if (node->left)
            pending.push_back(node->left);
    }
}

zCScriptTreeNode* zCScriptTreeNode::Load(zCScriptByteReader& in, int maxDepth, int& labels, int& nodes)
{
    labels = 0;
    nodes = 0;
    zCScriptTreeNode* root = nullptr;

    // Each entry is a link still to be filled and the child depth it lies at.
    struct zTSlot {
        zCScriptTreeNode** link;
        int             depth;
    };
    std::vector<zTSlot> pending{ { &root, 0 } };
    bool ok = true;
    while (ok && !pending.empty()) {
        zTSlot slot = pending.back();
        pending.pop_back();

        zCScriptTreeNode* node = new zCScriptTreeNode;
        *slot.link = node;                              // owned by the tree from here on
        ++nodes;
        if (in.ReadInt() != 0)
            node->name = in.ReadText();
        node->kind = in.ReadByte();
        node->value = in.ReadInt();
        node->type = in.ReadInt();
        bool hasLeft = in.ReadInt() != 0;
        bool hasRight = in.ReadInt() != 0;
        bool hasNext = in.ReadInt() != 0;
        if (in.Failed()) {
            ok = false;
            break;
        }
        if (node->kind == zPAR_NODE_LABEL || node->kind == zPAR_NODE_JUMP || node->kind == zPAR_NODE_JUMPF) {
            if (node->value < 0) {
                ok = false;
                break;
            }
            if (node->value >= labels)
                labels = node->value + 1;
        }
        if ((hasLeft || hasRight) && slot.depth >= maxDepth) {
            ok = false;
            break;
        }
        if (hasNext)
            pending.push_back({ &node->next, slot.depth });
        if (hasRight)
            pending.push_back({ &node->right, slot.depth + 1 });
        if (hasLeft)
            pending.push_back({ &node->left, slot.depth + 1 });
    }
    if (!ok) {
        delete root;
        return nullptr;
    }
    return root;
}
