// ============================================================================
//  zBspConstrTree.h - the construction BSP a world embeds
//
//  It holds the level mesh while a world is compiled. Only what the world
//  itself needs is here: the construction of the tree from the level mesh
//  comes with the BSP construction code, which replaces this class.
// ============================================================================
#pragma once

class zCMesh;

class zCBspConstrTree {
public:
                    zCBspConstrTree() = default;
                    zCBspConstrTree(const zCBspConstrTree&) = delete;
    zCBspConstrTree& operator=(const zCBspConstrTree&) = delete;

    zCMesh*         mesh = nullptr;                             // the level mesh being compiled; not owned here
};
