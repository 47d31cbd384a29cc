// ============================================================================
//  zBSP_LOD_test.cpp - level of detail of outdoor construction nodes
// ============================================================================
#include "zBSP_Constr.h"

#include "z3d.h"
#include "zMaterial.h"
#include "zPolygon.h"
#include "zTestSupport.h"
#include "zTextureTestKit.h"

#include <gtest/gtest.h>

#include <cmath>
#include <set>
#include <vector>

namespace {

class zCBspLodTest : public ::testing::Test {
protected:
    zCClassRegistration foundation{ zGetFoundationClassList() };
    zCClassRegistration render{ zGetRenderClassList() };
    zCBspConstrTree tree;

    // A flat grid over x 0..5000, z 0..5000 of cells x cells quads cut into
    // triangles; each triangle goes to `front` when its centre lies at
    // x >= 2500, else to `back`; built in `m`, else in the tree's mesh.
    std::vector<zCPolygon*> Grid(int cells, zCBspConstrNode* front, zCBspConstrNode* back, zCMesh* m = nullptr)
    {
        m = m ? m : tree.mesh;
        const float step = 5000.0f / float(cells);
        std::vector<zCMeshVertex*> v;
        for (int z = 0; z <= cells; z++)
            for (int x = 0; x <= cells; x++)
                v.push_back(m->AddVertex(zVEC3(x * step, 0, z * step)));
        std::vector<zCPolygon*> polys;
        for (int z = 0; z < cells; z++)
            for (int x = 0; x < cells; x++) {
                const int i = z * (cells + 1) + x;
                for (zCPolygon* p : { m->AddPoly(v[i], v[i + 1], v[i + cells + 2]), m->AddPoly(v[i], v[i + cells + 2], v[i + cells + 1]) }) {
                    (p->GetCenter().x >= 2500.0f ? front : back)->AddPoly(p);
                    polys.push_back(p);
                }
            }
        return polys;
    }
    // Root: x = 2500 over a 5000 x 5000 split box.
    void Root()
    {
        tree.plane = zPLANE{2500.0f, zVEC3(1, 0, 0)};
        tree.splitBox.mins = zVEC3(0, 0, 0);
        tree.splitBox.maxs = zVEC3(5000, 0, 5000);
    }
    static std::set<const zCMeshVertex*> Corners(const zCBspConstrNode& node)
    {
        std::set<const zCMeshVertex*> out;
        for (const zTBspConstrPolyEntry* e = node.polyList; e; e = e->next)
            for (int i = 0; i < e->poly->polyNumVert; i++)
                out.insert(e->poly->vertex[i]);
        return out;
    }
};

TEST_F(zCBspLodTest, ANodeAboveTwoLeafsGetsReducedPolygonsAndKeepsItsBorder)
{
    Root();
    const std::vector<zCPolygon*> polys = Grid(6, tree.GetFront(), tree.GetBack());
    tree.GenerateLOD(tree.mesh);
    EXPECT_EQ(tree.lodDepth, 1);
    ASSERT_GT(tree.numPolys, 0);
    EXPECT_LT(tree.numPolys, int(polys.size()));
    const std::set<const zCMeshVertex*> used = Corners(tree);
    for (int i = 0; i < tree.mesh->numVert; i++) {
        const zVEC3& p = tree.mesh->vertList[i]->position;
        if (p.x == 0 || p.x == 5000 || p.z == 0 || p.z == 5000) {
            EXPECT_TRUE(used.count(tree.mesh->vertList[i])) << p.x << " " << p.z;
        }
    }
    EXPECT_EQ(tree.front->numPolys + tree.back->numPolys, int(polys.size()));   // the leafs keep theirs
}

// Terrain mapped by position (u = x / 1000, v = z / 1000): a simplified
// patch must map like the patch it replaces, so every corner of every LOD
// polygon keeps the mapping of the vertex it now stands on, up to whole
// repetitions the polygon shares (a textured material's polygons are moved
// towards 0 by whole numbers after each change). The originals may lie
// whole repetitions apart themselves, as the LOD copies of a lower node do
// when a higher node simplifies them.
TEST_F(zCBspLodTest, MovedCornersTakeTheMappingOfTheirNewVertex)
{
    struct { const char* name; bool textured, shifted; } cases[] = {
        {"untextured", false, false}, {"textured", true, false}, {"originals apart", true, true},
    };
    for (const auto& c : cases) {
        const bool textured = c.textured;
        SCOPED_TRACE(c.name);
        zCBspConstrTree tree;
        tree.plane = zPLANE{2500.0f, zVEC3(1, 0, 0)};
        tree.splitBox.mins = zVEC3(0, 0, 0);
        tree.splitBox.maxs = zVEC3(5000, 0, 5000);
        zCMaterial* grass = new zCMaterial;
        if (textured)
            grass->SetTexture(new zCTestTexture);
        const std::vector<zCPolygon*> polys = Grid(8, tree.GetFront(), tree.GetBack(), tree.mesh);
        for (size_t n = 0; n < polys.size(); n++) {
            zCPolygon* p = polys[n];
            p->SetMaterial(grass);
            const float shiftU = c.shifted ? float(int(n % 3) - 1) : 0.0f, shiftV = c.shifted ? float(int(n % 5) - 2) : 0.0f;
            for (int i = 0; i < p->polyNumVert; i++) {
                p->feature[i]->texu = p->vertex[i]->position.x / 1000.0f + shiftU;
                p->feature[i]->texv = p->vertex[i]->position.z / 1000.0f + shiftV;
            }
        }
        grass->Release();
        tree.GenerateLOD(tree.mesh);
        ASSERT_EQ(tree.lodDepth, 1);
        int moved = 0;
        for (const zTBspConstrPolyEntry* e = tree.polyList; e; e = e->next) {
            moved += (e->poly->flags & 0x10) != 0;
            const zVEC3& first = e->poly->vertex[0]->position;
            const float shiftU = e->poly->feature[0]->texu - first.x / 1000.0f;
            const float shiftV = e->poly->feature[0]->texv - first.z / 1000.0f;
            EXPECT_FLOAT_EQ(shiftU, std::round(shiftU));
            EXPECT_FLOAT_EQ(shiftV, std::round(shiftV));
            for (int i = 0; i < e->poly->polyNumVert; i++) {
                const zVEC3& at = e->poly->vertex[i]->position;
                EXPECT_NEAR(e->poly->feature[i]->texu, at.x / 1000.0f + shiftU, 1e-4f) << at.x << " " << at.z;
                EXPECT_NEAR(e->poly->feature[i]->texv, at.z / 1000.0f + shiftV, 1e-4f) << at.x << " " << at.z;
            }
        }
        EXPECT_GT(moved, 0);
    }
}

TEST_F(zCBspLodTest, ABigNodeOverAnInnerChildGetsNoLodButItsChildDoes)
{
    Root();
    zCBspConstrNode* inner = tree.GetFront();
    inner->plane = zPLANE{2500.0f, zVEC3(0, 0, 1)};
    inner->splitBox.mins = zVEC3(2500, 0, 0);
    inner->splitBox.maxs = zVEC3(5000, 0, 5000);
    // The inner node's two leafs hold the grid's front half, split at z = 2500.
    zCBspConstrNode* collect = new zCBspConstrNode;
    Grid(6, collect, tree.GetBack());
    while (collect->polyList) {
        zCPolygon* p = collect->polyList->poly;
        collect->RemovePoly(p);
        (p->GetCenter().z >= 2500.0f ? inner->GetFront() : inner->GetBack())->AddPoly(p);
    }
    delete collect;
    tree.GenerateLOD(tree.mesh);
    EXPECT_EQ(inner->lodDepth, 1);
    EXPECT_EQ(tree.lodDepth, 0);
    EXPECT_EQ(tree.numPolys, 0);
}

TEST_F(zCBspLodTest, NoReductionMeansNoLod)
{
    Root();
    zCMesh* m = tree.mesh;
    // One lone triangle on each side: every vertex is a border vertex.
    tree.GetFront()->AddPoly(m->AddPoly(m->AddVertex(zVEC3(3000, 0, 10)), m->AddVertex(zVEC3(3100, 0, 10)), m->AddVertex(zVEC3(3000, 0, 110))));
    tree.GetBack()->AddPoly(m->AddPoly(m->AddVertex(zVEC3(10, 0, 10)), m->AddVertex(zVEC3(110, 0, 10)), m->AddVertex(zVEC3(10, 0, 110))));
    tree.GenerateLOD(tree.mesh);
    EXPECT_EQ(tree.lodDepth, 0);
    EXPECT_EQ(tree.numPolys, 0);
}

} // namespace
