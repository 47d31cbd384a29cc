// ============================================================================
//  zMeshWeld.h - welding many vertices into a mesh at once
// ============================================================================
#pragma once

#include "z3d.h"

#include <cstdint>
#include <unordered_map>
#include <vector>

// Welding for many vertices at once: the exact answer of VertexInMesh (the
// first vertex in mesh order closer than 0.01 on every axis) through unit
// cells, where VertexInMesh looks at every vertex. Vertices added to the mesh
// through the weld are found too, and so are vertices appended to the mesh
// otherwise; vertices must not be moved or taken out while a weld is in use.
class zCMeshWeld {
public:
    explicit        zCMeshWeld(zCMesh* mesh);                  // indexes the vertices the mesh holds
    zCMeshVertex*   VertexInMesh(const zVEC3& p) const;
    zCMeshVertex*   AddVertex(zCMeshVertex* vert);             // appended to the mesh and indexed
    zCMeshVertex*   AddVertexSmart(const zVEC3& p);            // found, else a new one
    zCMesh*         GetMesh() const { return target; }

private:
    void            Insert(int index) const;
    void            CatchUp() const;                           // vertices appended to the mesh meanwhile

    zCMesh*                             target;
    mutable std::unordered_map<uint64_t, int> heads;            // cell -> the newest index filed there
    mutable std::vector<int>            next;                   // index -> the one filed before it in its cell
    mutable int                         indexed = 0;            // the mesh's vertices filed so far
};
