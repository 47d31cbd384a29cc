// ============================================================================
//  obbtree_fuzz.cpp - random polygon sets through the oriented box trees
//
//  The input gives a pool of raw-float vertices, polygons over them (shared
//  by index, up to 255 corners), a tree depth, a placement matrix and 60 bytes
//  of a stored box. Two trees are built, tested against each other and
//  against each polygon; the stored box is loaded and measured.
// ============================================================================
#include "zOBBox.h"
#include "zPolygon.h"
#include "zRenderFuzz.h"

#include <memory>
#include <vector>

extern "C" int LLVMFuzzerInitialize(int*, char***)
{
    RenderFuzzInit("obbtreefuzz");
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    zCFuzzReader in(data, size);

    std::vector<zCMeshVertex> verts(1 + in.Byte());
    for (zCMeshVertex& v : verts)
        v.position = in.Vec();
    std::vector<std::unique_ptr<zCPolygon>> polys;
    std::vector<zCPolygon*> list;
    const int numPolys = in.Byte();
    for (int p = 0; p < numPolys; p++) {
        polys.push_back(std::make_unique<zCPolygon>());
        const int corners = in.Byte() % 8;
        for (int i = 0; i < corners; i++)
            polys.back()->AddVertex(&verts[in.Byte() % verts.size()]);
        polys.back()->CalcNormal();
        list.push_back(polys.back().get());
    }
    const int depth = in.Byte() % 12;

    zMAT4 place = zMAT4::MakeIdentity();
    for (int r = 0; r < 3; r++)
        place[r] = zVEC4(in.Float(), in.Float(), in.Float(), in.Float());

    zOBB3D a, b;
    a.BuildOBBTree(int(list.size()), list.data(), depth);
    b.BuildOBBTree(int(list.size()) / 2, list.data(), depth);
    a.TestOBBTree(&b, place);
    for (zCPolygon* poly : list)
        a.CheckOBBPolyIntersection(poly, place);

    uint8_t stored[zOBB3D::BINARY_SIZE];
    for (uint8_t& byte : stored)
        byte = in.Byte();
    zOBB3D loaded;
    loaded.SetByBinary(stored);
    zAABB3D box;
    loaded.GetBBox3D(box);
    loaded.Transform(place);
    loaded.TestOBBTree(&a, place);
    return 0;
}
