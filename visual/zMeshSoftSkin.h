// ============================================================================
//  zMeshSoftSkin.h - the skinned mesh of an animated model
//
//  A zCMeshSoftSkin is a mesh whose vertices follow up to a few model nodes
//  with weights. Per vertex the weight stream holds a count and that many
//  20-byte entries (node index, weight, the vertex in that node's space); the
//  first entry is the vertex's dominant node. The node index list names the
//  distinct nodes the entries use, in order of first use, and one oriented
//  box per listed node stands for the part of the mesh that node carries.
//
//  The bind pose lives only in the stream: deforming overwrites the vertex
//  positions with camera-space positions every render.
// ============================================================================
#pragma once

#include "z3d.h"

#include <cstdint>
#include <vector>

class zCFileBin;

// One weight entry as it stands in the stream.
struct zTWeightEntry {
    int32_t         nodeIndex = 0;
    float           weight = 0;
    zVEC3           vertPosOS = zVEC3(0, 0, 0);                 // the vertex in the node's space
};

class zCMeshSoftSkin : public zCMesh {
public:
    enum { zENTRY_SIZE = 20 };

                    zCMeshSoftSkin();                           // kind 5, empty stream and lists
                    ~zCMeshSoftSkin() override;
                    zCMeshSoftSkin(const zCMeshSoftSkin&) = delete;
    zCMeshSoftSkin& operator=(const zCMeshSoftSkin&) = delete;

    // The weight stream. Writing past the allocation is refused; reading past
    // the written end gives counts of 0.
    void            AllocVertWeightStream(int numVerts, int numEntries);   // (verts + 5 x entries) x 4 bytes
    void            AddNumWeightEntry(int count);
    void            AddWeightEntry(const zTWeightEntry& entry);
    void            ResetVertWeightIterator() { cursor = 0; }
    int             GetNumWeightEntries();                      // the next count
    zTWeightEntry   GetWeightEntry();                           // the next entry
    void            SkipWeightEntries(int count);
    int             GetVertWeightStreamSize() const;            // sum over the vertices of 4 + 20 x count
    bool            WeightStreamMatchesMesh() const;            // one count per vertex, every entry inside

    // Nodes and their boxes
    void            BuildNodeIndexList();
    void            BuildNodeOBBList();
    void            DeleteNodeOBBList();
    bool            NodeIndicesBelow(int numNodes) const;       // every index in the list and the stream

    // The cache form (chunks 0xE100 .. 0xE110 around the mesh's own)
    static uint16_t GetFileVersion() { return 0; }
    void            Save(zCFileBin& file);
    int             Load(zCFileBin& file);                      // 1, or 0 for a damaged or other version

    // Drawing: nodeTrafos[i] is node i's camera-space transform; beyond a
    // camera distance of 500 a vertex follows its first entry only.
    void            DeformVertices(const zMAT4* nodeTrafos, int numNodes, float camDistance);
    int             RenderCamSpace(int clipFlags);              // 1

    // The data, in this order.
    std::vector<uint8_t> vertWeightStream;
    size_t          cursor = 0;                                 // next read or write
    size_t          streamEnd = 0;                              // bytes written
    zCArray<int>    nodeIndexList;
    zCArray<zOBB3D*> nodeOBBList;                               // owned
};
