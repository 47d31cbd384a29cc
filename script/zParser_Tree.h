// ============================================================================
//  zParser_Tree.h - zCScriptTreeNode, the parse tree of one script source
//
//  The compiler turns each source into a list of nodes chained by `next`;
//  expression nodes carry their operands as children. Link walks the list
//  once, writes the byte code and patches the jumps. A node owns its children
//  and its next node; deleting a root deletes the whole tree (without
//  recursing along lists, so a source of any length can be freed).
//
//  Code of one node: first its second child, then its first child, then the
//  node itself. So a binary operator keeps its left operand in `left` (pushed
//  last, popped first) and its right operand in `right`; unary operators keep
//  their operand in `right`.
//
//  Serial form (the parse cache), per node, root first:
//      4   1 when the node has a name, then the name and a line feed
//      1   kind
//      4   value
//      4   type
//      12  three flags: first child, second child, next present
//  followed by the first child, the second child and the next node that
//  exist. Names are written with zCScriptByteWriter::WriteText, so a string
//  literal holding a line feed comes back unchanged.
// ============================================================================
#pragma once

#include "zString.h"

class zCScriptByteWriter;
class zCScriptByteReader;

// Node kinds; operators (0..22, 30..33) and the assignments (70..74) use
// their opcode numbers.
enum {
    zPAR_NODE_CONST     = 51,   // int constant, or a float's bits; value
    zPAR_NODE_NAME      = 52,   // variable or member; value = element, type = expected type
    zPAR_NODE_RETURN    = 60,
    zPAR_NODE_CALL      = 61,   // name = function
    zPAR_NODE_INSTARG   = 67,   // instance argument; value = required class index (0: none)
    zPAR_NODE_FUNCREF   = 68,   // function reference; name = function, prototype or instance
    zPAR_NODE_JUMP      = 75,   // value = label; type = code offset of the operand once generated
    zPAR_NODE_JUMPF     = 76,
    zPAR_NODE_EMPTY     = 90,   // tree root, call wrapper
    zPAR_NODE_LABEL     = 91,   // value = label number
    zPAR_NODE_FUNCSTART = 92,   // name = function
    zPAR_NODE_FUNCEND   = 93,
    zPAR_NODE_INSTSTART = 96,   // name = instance or prototype
    zPAR_NODE_INSTEND   = 97,
    zPAR_NODE_STRING    = 98,   // name = the literal text
};

class zCScriptTreeNode {
public:
    explicit        zCScriptTreeNode(int nodeKind = zPAR_NODE_EMPTY) : kind(nodeKind) {}
                    zCScriptTreeNode(const zCScriptTreeNode&) = delete;
    zCScriptTreeNode& operator=(const zCScriptTreeNode&) = delete;
                    ~zCScriptTreeNode();                        // children and the rest of the list too

    static zCScriptTreeNode* LastOf(zCScriptTreeNode* list);    // the end of a next chain (null for null)
    int             CountNodes() const;                         // this node, its children and its list

    // Serial form. Load returns null on malformed input; children nest at
    // most maxDepth deep (lists do not count), `labels` receives the highest
    // label number used + 1 and `nodes` the number of nodes read.
    void            Save(zCScriptByteWriter& out) const;
    static zCScriptTreeNode* Load(zCScriptByteReader& in, int maxDepth, int& labels, int& nodes);

    zTEXT           name;
    int             kind;                                       // one byte in the serial form
    int             value = 0;
    int             type = 0;
    zCScriptTreeNode* left = nullptr;                           // first child
    zCScriptTreeNode* right = nullptr;                          // second child
    zCScriptTreeNode* next = nullptr;
};
