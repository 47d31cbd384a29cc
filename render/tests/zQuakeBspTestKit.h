// ============================================================================
//  zQuakeBspTestKit.h - tiny version 29 Quake BSP files written by tests
//
//  zCQuakeBspBuilder collects the lumps the importer reads (entities, planes,
//  vertices, faces, edges, surface edges, the world model) and lays them out
//  after the 124-byte header in lump order. AddFace makes one edge per corner
//  whose second vertex is that corner, so its surface edges are positive;
//  edge 0 is a spare, since a surface edge 0 is reported. The world model
//  covers every face unless told otherwise.
// ============================================================================
#pragma once

#include <cstdint>
#include <cstring>
#include <string>
#include <vector>

class zCQuakeBspBuilder {
public:
    struct Face { uint16_t plane; int16_t side; int32_t firstEdge; int16_t numEdges; };

    zCQuakeBspBuilder() { edges.push_back({0, 0}); }

    int AddPlane(float nx, float ny, float nz, float dist)
    {
        planes.push_back({nx, ny, nz, dist});
        return int(planes.size()) - 1;
    }
    int AddVertex(float x, float y, float z)
    {
        verts.push_back({x, y, z});
        return int(verts.size()) - 1;
    }
    int AddEdge(uint16_t first, uint16_t second)
    {
        edges.push_back({first, second});
        return int(edges.size()) - 1;
    }
    // A face over the given surface edges as they are.
    int AddFaceEdges(int plane, int side, const std::vector<int32_t>& surfaceEdges)
    {
        faces.push_back({uint16_t(plane), int16_t(side), int32_t(surfEdges.size()), int16_t(surfaceEdges.size())});
        surfEdges.insert(surfEdges.end(), surfaceEdges.begin(), surfaceEdges.end());
        return int(faces.size()) - 1;
    }
    // A face whose corners are these vertices, in file order.
    int AddFace(int plane, int side, const std::vector<int>& corners)
    {
        std::vector<int32_t> refs;
        for (int v : corners)
            refs.push_back(AddEdge(0, uint16_t(v)));
        return AddFaceEdges(plane, side, refs);
    }

    std::string Build() const
    {
        std::string lumps[15];
        lumps[0] = entities;
        for (const auto& p : planes) {
            for (float f : p)
                Put(lumps[1], f);
            Put(lumps[1], int32_t(0));                          // type
        }
        for (const auto& v : verts)
            for (float f : v)
                Put(lumps[3], f);
        for (const Face& f : faces) {
            Put(lumps[7], f.plane);
            Put(lumps[7], f.side);
            Put(lumps[7], f.firstEdge);
            Put(lumps[7], f.numEdges);
            Put(lumps[7], int16_t(0));                          // texture info
            Put(lumps[7], int32_t(0));                          // light styles
            Put(lumps[7], int32_t(-1));                         // light offset
        }
        for (const auto& e : edges) {
            Put(lumps[12], e[0]);
            Put(lumps[12], e[1]);
        }
        for (int32_t e : surfEdges)
            Put(lumps[13], e);
        std::string model(56, '\0');
        Put(model, modelFirstFace);
        Put(model, modelNumFaces >= 0 ? modelNumFaces : int32_t(faces.size()));
        lumps[14] = model;

        std::string file;
        Put(file, int32_t(29));
        int32_t offset = 124;
        for (const std::string& lump : lumps) {
            Put(file, offset);
            Put(file, int32_t(lump.size()));
            offset += int32_t(lump.size());
        }
        for (const std::string& lump : lumps)
            file += lump;
        return file;
    }

    // Offset of a lump's (offset, size) entry in the header.
    static size_t LumpEntry(int lump) { return 4 + size_t(lump) * 8; }

    template <typename T>
    static void Put(std::string& out, T value)
    {
        char bytes[sizeof(T)];
        std::memcpy(bytes, &value, sizeof(T));
        out.append(bytes, sizeof(T));
    }

    std::string entities;
    std::vector<std::vector<float>> planes;
    std::vector<std::vector<float>> verts;
    std::vector<Face> faces;
    std::vector<std::vector<uint16_t>> edges;
    std::vector<int32_t> surfEdges;
    int32_t modelFirstFace = 0;
    int32_t modelNumFaces = -1;                                 // -1: every face
};
