// ============================================================================
//  zLevelMeshTestKit.h - level meshes built in code for compiling and
//  lighting tests, the world tool's test and the benchmarks
//
//  zCLevelMeshBuilder adds triangles (or quads) facing a wanted side, so a
//  test says which way a wall looks instead of minding the winding. Rooms are
//  closed boxes seen from inside, cut into cells x cells quads per face.
// ============================================================================
#pragma once

#include "z3d.h"
#include "zMeshWeld.h"
#include "zMaterial.h"
#include "zPolygon.h"

#include <memory>
#include <string>
#include <vector>

class zCLevelMeshBuilder {
public:
    explicit zCLevelMeshBuilder(zCMesh* mesh) : mesh(mesh) {}

    // A triangle whose plane normal points to the side `facing` looks at.
    zCPolygon* Tri(const zVEC3& a, const zVEC3& b, const zVEC3& c, const zVEC3& facing, zCMaterial* mat)
    {
        zCPolygon* poly = Add({ a, b, c }, facing);
        poly->SetMaterial(mat);
        return poly;
    }
    // A quad as two triangles (triangles = true) or as one polygon.
    void Quad(const zVEC3& a, const zVEC3& b, const zVEC3& c, const zVEC3& d, const zVEC3& facing,
              zCMaterial* mat, bool triangles = true)
    {
        if (!triangles) {
            Add({ a, b, c, d }, facing)->SetMaterial(mat);
            return;
        }
        Tri(a, b, c, facing, mat);
        Tri(a, c, d, facing, mat);
    }
    // A closed box seen from inside; every face cut into cells x cells quads
    // sharing their corners. openFace (0..5: -x +x -y +y -z +z) leaves one out.
    void Room(const zVEC3& lo, const zVEC3& hi, zCMaterial* mat, int cells = 1, int openFace = -1,
              bool triangles = true)
    {
        Box(lo, hi, mat, cells, openFace, triangles, 1.0f);
    }
    // A closed box seen from outside (a pillar, a crate).
    void Block(const zVEC3& lo, const zVEC3& hi, zCMaterial* mat) { Box(lo, hi, mat, 1, -1, true, -1.0f); }
    // A flat ground of cells x cells quads at height y, facing up.
    void Ground(float x0, float z0, float size, int cells, float y, zCMaterial* mat)
    {
        const float step = size / float(cells);
        for (int i = 0; i < cells; i++)
            for (int j = 0; j < cells; j++) {
                const float x = x0 + step * float(i), z = z0 + step * float(j);
                Quad(zVEC3(x, y, z), zVEC3(x + step, y, z), zVEC3(x + step, y, z + step), zVEC3(x, y, z + step),
                     zVEC3(0.0f, 1.0f, 0.0f), mat);
            }
    }

    // Terrain of cells x cells quads over size x size units centred on the
    // origin, its heights height(x, z), facing up.
    template <class Height>
    void HeightField(int cells, float size, Height height, zCMaterial* mat)
    {
        const float step = size / float(cells), x0 = -size / 2;
        auto at = [&](int i, int j) {
            const float x = x0 + step * float(i), z = x0 + step * float(j);
            return zVEC3(x, height(x, z), z);
        };
        for (int i = 0; i < cells; i++)
            for (int j = 0; j < cells; j++)
                Quad(at(i, j), at(i, j + 1), at(i + 1, j + 1), at(i + 1, j), zVEC3(0.0f, 1.0f, 0.0f), mat);
    }

    zCMesh* mesh;

private:
    std::unique_ptr<zCMeshWeld> weld;                           // over `mesh`, made at its first corner

    void Box(const zVEC3& lo, const zVEC3& hi, zCMaterial* mat, int cells, int openFace, bool triangles,
             float inside)
    {
        for (int face = 0; face < 6; face++) {
            if (face == openFace)
                continue;
            const int axis = face / 2;
            const bool high = face % 2 == 1;
            const int ua = (axis + 1) % 3, va = (axis + 2) % 3;
            zVEC3 facing(0.0f);
            facing[axis] = (high ? -1.0f : 1.0f) * inside;
            for (int i = 0; i < cells; i++)
                for (int j = 0; j < cells; j++) {
                    auto corner = [&](int di, int dj) {
                        zVEC3 p;
                        p[axis] = high ? hi[axis] : lo[axis];
                        p[ua] = lo[ua] + (hi[ua] - lo[ua]) * float(i + di) / float(cells);
                        p[va] = lo[va] + (hi[va] - lo[va]) * float(j + dj) / float(cells);
                        return p;
                    };
                    Quad(corner(0, 0), corner(1, 0), corner(1, 1), corner(0, 1), facing, mat, triangles);
                }
        }
    }
    // Welded corners; the order is turned when the plane would face away.
    zCPolygon* Add(std::vector<zVEC3> corners, const zVEC3& facing)
    {
        zCPolygon* poly = mesh->AddPoly();
        std::vector<zCMeshVertex*> verts;
        if (!weld || weld->GetMesh() != mesh)
            weld = std::make_unique<zCMeshWeld>(mesh);
        for (const zVEC3& p : corners)
            verts.push_back(weld->AddVertexSmart(p));
        for (zCMeshVertex* v : verts)
            poly->AddVertex(v);
        poly->CalcNormal();
        if (poly->polyPlane.normal * facing < 0.0f) {
            poly->DeleteVertexLists();
            for (auto it = verts.rbegin(); it != verts.rend(); ++it)
                poly->AddVertex(*it);
            poly->CalcNormal();
        }
        return poly;
    }
};

// A material of the global list (one reference, the caller's).
inline zCMaterial* zMakeLevelMaterial(const std::string& name)
{
    zCMaterial* mat = new zCMaterial;
    mat->name = name.c_str();
    return mat;
}
