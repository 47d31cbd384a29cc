// ============================================================================
//  quake_bsp_fuzz.cpp - the Quake BSP importer on any bytes
//
//  Each input is a file imported into a new mesh; when the first byte is odd
//  a world is given as well, so that the light entities are read and become
//  vobs in it. Whatever the importer accepted must be a mesh whose polygons
//  use only its own vertices and hold a material; a refused file leaves the
//  mesh empty. The world must come out as a consistent tree.
// ============================================================================
#include "zWorldFuzz.h"

#include "z3d.h"
#include "zFile3d.h"
#include "zPolygon.h"

#include <unordered_set>

extern "C" int LLVMFuzzerInitialize(int*, char***)
{
    zWorldFuzzInit("quakebspfuzz");
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    if (size < 1)
        return 0;
    zWorldFuzzWriteFile("FUZZ.BSP", data + 1, size - 1);

    zCVob* kept = nullptr;
    zCWorld* world = (data[0] & 1) ? zWorldFuzzNewWorld(kept) : nullptr;
    zCMesh* mesh = new zCMesh;
    zCFile3DS::LoadQuakeBSP("FUZZ.BSP", mesh, world);

    std::unordered_set<const zCMeshVertex*> verts(mesh->vertList, mesh->vertList + mesh->numVert);
    for (int i = 0; i < mesh->numPoly; ++i) {
        const zCPolygon* poly = mesh->polyList[i];
        if (!poly->material)
            abort();
        for (int c = 0; c < poly->polyNumVert; ++c)
            if (!verts.count(poly->vertex[c]))
                abort();
    }
    mesh->Release();
    if (world)
        zWorldFuzzCheckAndDelete(world);
    return 0;
}
