// ============================================================================
//  zBenchGrid.h - the flat grid mesh the mesh benchmarks share
// ============================================================================
#pragma once

#include "z3d.h"
#include "zMaterial.h"

#include <algorithm>
#include <cmath>

// A square grid of about `triangles` triangles in the z = 0 plane, two per
// 100 x 100 cell, every polygon on `mat`; the box is computed.
inline zCMesh* MakeGrid(int triangles, zCMaterial* mat)
{
    const int cells = std::max(1, static_cast<int>(std::sqrt(triangles / 2.0)));
    zCMesh* mesh = new zCMesh;
    mesh->GrowVertArray((cells + 1) * (cells + 1));
    mesh->GrowPolyArray(cells * cells * 2);
    for (int y = 0; y <= cells; ++y)
        for (int x = 0; x <= cells; ++x)
            mesh->AddVertex(zVEC3(x * 100.0f, y * 100.0f, 0.0f));
    auto at = [mesh, cells](int x, int y) { return mesh->vertList[y * (cells + 1) + x]; };
    for (int y = 0; y < cells; ++y)
        for (int x = 0; x < cells; ++x) {
            mesh->AddPoly(at(x, y), at(x, y + 1), at(x + 1, y + 1))->SetMaterial(mat);
            mesh->AddPoly(at(x, y), at(x + 1, y + 1), at(x + 1, y))->SetMaterial(mat);
        }
    mesh->ComputeBBox3D();
    return mesh;
}
