// ============================================================================
//  zWorld_LodView_test.cpp - a far view of a compiled outdoor level drawn on
//  the software board with its LOD and without it
//
//  The level is hilly terrain mapped by position (one repetition of a smooth
//  pattern every 1500 units), compiled outdoors (LOD) and lit by the run's
//  sun. Seen from high above, distant nodes draw their LOD polygons; the
//  same frame with every LOD flag cleared draws the full terrain.
// ============================================================================
#include "zWorld.h"

#include "zRndGlide_Tex.h"

#include "zLevelWorldTestKit.h"
#include "zWorldFrameTestKit.h"

#include <gtest/gtest.h>

#include <cmath>
#include <cstdlib>
#include <map>
#include <utility>
#include <vector>

namespace {

const float kRepeat = 1500.0f;

// A 64 x 64 RGB 565 texture with its whole mip chain, each level the same
// smooth pattern (one repetition) sampled at its texel centres.
zCTex_RndGlide* PatternTexture()
{
    const int side = 64;
    zCTex_RndGlide* t = new zCTex_RndGlide;
    Glide3dfHeader& hd = t->fileData.header;
    hd.width = hd.height = side;
    hd.largeLod = 2;                                            // 256 >> 2
    hd.smallLod = 8;                                            // 1 x 1
    hd.aspectRatio = GR_ASPECT_1x1;
    hd.format = GR_TEXFMT_RGB_565;
    std::vector<uint16_t> texels;
    for (int s = side; s >= 1; s /= 2)
        for (int y = 0; y < s; y++)
            for (int x = 0; x < s; x++) {
                const float u = (float(x) + 0.5f) / float(s), v = (float(y) + 0.5f) / float(s), pi2 = 6.2831853f;
                const int r = int(128 + 90 * std::sin(pi2 * u)), g = int(128 + 90 * std::sin(pi2 * v));
                const int b = int(128 + 60 * std::cos(pi2 * (u + v)));
                texels.push_back(uint16_t((r >> 3) << 11 | (g >> 2) << 5 | (b >> 3)));
            }
    t->fileData.memRequired = uint32_t(texels.size() * 2);
    t->fileData.data = std::calloc(texels.size(), 2);
    std::copy(texels.begin(), texels.end(), static_cast<uint16_t*>(t->fileData.data));
    t->width = t->height = side;
    t->sScale = t->tScale = 256.0f;
    t->dataLoaded = 1;
    return t;
}

// Two long hills with ripples of 120 units across them.
float Hill(float x, float z)
{
    return 400.0f * std::sin(x / 1700.0f) * std::cos(z / 1300.0f) + 120.0f * std::sin((x + z) / 500.0f);
}

class zCLodViewTest : public zCLevelWorldTest {
protected:
    void TearDown() override { world.ClearWorld(); }

    // 48 x 48 cells over 12,000 units, compiled outdoors and lit.
    void CompileTerrain()
    {
        zCMaterial* grass = Mat("GRASS");
        grass->SetTexture(PatternTexture());
        zCMesh* mesh = new zCMesh;
        zCLevelMeshBuilder(mesh).HeightField(48, 12000.0f, Hill, grass);
        for (int p = 0; p < mesh->numPoly; p++) {
            zCPolygon* poly = mesh->polyList[p];
            for (int c = 0; c < poly->polyNumVert; c++) {
                poly->feature[c]->texu = poly->vertex[c]->position.x / kRepeat;
                poly->feature[c]->texv = poly->vertex[c]->position.z / kRepeat;
            }
        }
        mesh->SetMeshName("TERRAIN.3DS");
        AddCompo(mesh);
        world.CompileWorld(1, 1.0f, 1, 0, nullptr);
        const int vertexLight[1] = { 0 };
        world.ComputeStaticLighting(vertexLight);
        camVob = new zCVob;
        world.InsertVob(camVob);
    }

    // Clears every LOD flag of the render tree (the cleared nodes are kept),
    // or sets the kept ones again.
    void SetLod(bool on)
    {
        if (on) {
            for (zCBspTreeNode* node : lodNodes)
                node->lodFlag = 1;
            return;
        }
        std::vector<zCBspTreeNodeBase*> stack{ world.GetBspTree().GetRoot() };
        while (!stack.empty()) {
            zCBspTreeNodeBase* node = stack.back();
            stack.pop_back();
            if (!node || node->IsLeaf())
                continue;
            auto* inner = static_cast<zCBspTreeNode*>(node);
            if (inner->lodFlag)
                lodNodes.push_back(inner);
            inner->lodFlag = 0;
            stack.push_back(inner->front);
            stack.push_back(inner->back);
        }
    }

    zCWorldFrameBoard board;
    zCVob* camVob = nullptr;
    std::vector<zCBspTreeNode*> lodNodes;
};

// Far away the LOD stands for the terrain: the frame drawn with it differs
// from the full terrain's only by a small mean, over the pixels either
// frame covers. What differs is the shape: the simplified surface leaves
// out the ripples, so at this view the texture lies a few hundredths of a
// repetition away (about 6 of the 7 levels measured), and the light runs
// over longer polygons (about 1). A LOD that fans the texture over its
// polygons differs by 44.
TEST_F(zCLodViewTest, AFarViewWithLodLooksLikeTheFullTerrain)
{
    ASSERT_TRUE(board.Up());
    CompileTerrain();
    const zVEC3 eye(0, 12000, -4000);
    const std::vector<uint8_t> lod = board.Frame(world, camVob, eye, 0, 70);
    const int lodLeafs = world.GetBspTree().numLeafsRendered;
    SetLod(false);
    ASSERT_FALSE(lodNodes.empty());
    const std::vector<uint8_t> full = board.Frame(world, camVob, eye, 0, 70);
    const int fullLeafs = world.GetBspTree().numLeafsRendered;
    SetLod(true);
    EXPECT_LT(lodLeafs * 4, fullLeafs);                         // the LOD was drawn in place of most leafs

    double sum = 0;
    long covered = 0;
    ASSERT_EQ(lod.size(), full.size());
    for (size_t i = 0; i < lod.size(); i += 3) {
        if (!(full[i] | full[i + 1] | full[i + 2] | lod[i] | lod[i + 1] | lod[i + 2]))
            continue;
        for (size_t c = i; c < i + 3; c++)
            sum += std::abs(int(lod[c]) - int(full[c]));
        covered += 3;
    }
    EXPECT_GT(covered, long(lod.size() / 5));                   // the terrain fills a good part of the view
    EXPECT_LT(sum / double(covered), 12.0);
}

// What the picture rests on, polygon by polygon: every LOD copy maps as
// the terrain does (up to whole repetitions of its own) and is lit at each
// corner as the terrain's own polygons are at that vertex.
TEST_F(zCLodViewTest, LodCopiesMapAndAreLitAsTheTerrainBelow)
{
    ASSERT_TRUE(board.Up());
    CompileTerrain();
    const zCMesh* mesh = world.GetBspTree().GetMesh();
    ASSERT_NE(mesh, nullptr);
    std::map<const zCMeshVertex*, zTRGBA> terrainLight;
    for (int i = 0; i < mesh->numPoly; i++) {
        const zCPolygon* p = mesh->polyList[i];
        if (!(p->flags & 0x10))
            for (int c = 0; c < p->polyNumVert; c++)
                terrainLight.emplace(p->vertex[c], p->feature[c]->lightStat);
    }
    int copies = 0;
    for (int i = 0; i < mesh->numPoly; i++) {
        const zCPolygon* p = mesh->polyList[i];
        if (!(p->flags & 0x10))
            continue;
        copies++;
        const float shiftU = p->feature[0]->texu - p->vertex[0]->position.x / kRepeat;
        const float shiftV = p->feature[0]->texv - p->vertex[0]->position.z / kRepeat;
        EXPECT_NEAR(shiftU, std::round(shiftU), 1e-3f);
        EXPECT_NEAR(shiftV, std::round(shiftV), 1e-3f);
        for (int c = 0; c < p->polyNumVert; c++) {
            const zVEC3& at = p->vertex[c]->position;
            EXPECT_NEAR(p->feature[c]->texu - at.x / kRepeat, shiftU, 1e-3f) << at.x << " " << at.z;
            EXPECT_NEAR(p->feature[c]->texv - at.z / kRepeat, shiftV, 1e-3f) << at.x << " " << at.z;
            const auto own = terrainLight.find(p->vertex[c]);
            ASSERT_NE(own, terrainLight.end());
            EXPECT_EQ(p->feature[c]->lightStat.r, own->second.r) << at.x << " " << at.z;
        }
    }
    EXPECT_GT(copies, 100);
}

} // namespace
