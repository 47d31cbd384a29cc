// ============================================================================
//  zWorld_Lightmap_test.cpp - lightmaps of compiled levels: grid layout,
//  surfaces, light and shadow, filter and fill, textures that survive a world
//  file, the same bytes on any thread count, degenerate level polygons
// ============================================================================
#include "zWorld_Lightmap.h"

#include "zLevelWorldTestKit.h"
#include "zWorldFileTestKit.h"

#include "z3d.h"
#include "zBareRenderer.h"
#include "zBSP_Constr.h"
#include "zDisk.h"
#include "zMaterial.h"
#include "zTexture.h"
#include "zVobLight.h"

#include <gtest/gtest.h>

#include <cmath>
#include <cstring>
#include <map>
#include <set>
#include <string>
#include <vector>

namespace {

// A lightmap that keeps the float triples it is filled with and writes them
// as its portable form.
class zCLmRecordTexture : public zCTexture {
public:
    void        GetDimensions(int& w, int& h) override { w = width; h = height; }
    void        LoadData() override {}
    void        ReleaseData() override {}
    void        Draw(int, int, int, int) override {}
    // Copies w * h float triples into the vector, so the record stays readable whatever becomes of
    // the source buffer. The format number is only stored, for a test to check.
    void        SetByArray(const void* texels, int w, int h, int format) override
    {
        width = w;
        height = h;
        this->format = format;
        const float* rgb = static_cast<const float*>(texels);
        data.assign(rgb, rgb + size_t(w) * size_t(h) * 3);
    }
    // Writes width, height, then the raw floats row by row. LoadPortableBinary reads in this same
    // order, so the two must change together.
    void        SavePortableBinary(zFILE& file) override
    {
        file.Write(&width, sizeof width);
        file.Write(&height, sizeof height);
        file.Write(data.data(), long(data.size() * sizeof(float)));
    }
    int         LoadPortableBinary(zFILE& file) override
    {
        if (file.Read(&width, sizeof width) != sizeof width || file.Read(&height, sizeof height) != sizeof height)
            return 0;
        // Sizes come from the file, so they are checked before they drive the resize. With 256 as
        // the limit per side, the vector can't grow past 256 * 256 * 3 = 196608 floats.
        if (width <= 0 || height <= 0 || width > 256 || height > 256)
            return 0;
        data.resize(size_t(width) * size_t(height) * 3);
        return file.Read(data.data(), long(data.size() * sizeof(float))) == long(data.size() * sizeof(float));
    }

    // Texel (u, v): row u along the surface's up axis, column v along its right axis.
    zVEC3       Texel(int u, int v) const
    {
        // Rows are width texels long and a texel takes three floats. With width 32, texel (1, 2)
        // starts at (1 * 32 + 2) * 3 = 102. There is no range check, so tests assert the size
        // before they index.
        const size_t i = (size_t(u) * size_t(width) + size_t(v)) * 3;
        return zVEC3(data[i], data[i + 1], data[i + 2]);
    }

    int         width = 0, height = 0, format = -1;
    std::vector<float> data;
};

using zCLmRenderer = zCTextureMakingRenderer<zCLmRecordTexture>;

// The cast is unchecked and holds only for lightmaps that were made through zCLmRenderer. A
// polygon without a lightmap gives null, which callers test for.
zCLmRecordTexture* Lightmap(const zCPolygon* poly)
{
    return static_cast<zCLmRecordTexture*>(poly->lightmap);
}

class zWorldLightmap : public zCWorldFileTest {
protected:
    // Declared before the world, so it is destroyed after it and outlives the lightmaps that the
    // world's polygons hold.
    zCLmRenderer renderer;
    zCWorld world;
    // Materials handed out by Mat, each with the reference from its creation, which the destructor
    // gives back.
    std::vector<zCMaterial*> mats;

    // The thread count and the static light list are static members and would carry over into the
    // next test, so both are reset here. This body runs before the members are destroyed, while
    // the world and its lights still exist.
    ~zWorldLightmap() override
    {
        zCLightmapGenerator::s_numThreads = 0;
        zCWorld::s_staticLightList.DeleteList();
        for (zCMaterial* mat : mats)
            mat->Release();
    }

    // The mesh that level polygons are added to before Compile. Results are read through
    // LevelMesh, the mesh of the finished tree.
    zCMesh* Mesh() { return world.constrBspTree.mesh; }

    zCMaterial* Mat(const char* name)
    {
        zCMaterial* mat = new zCMaterial;
        mat->name = name;
        mats.push_back(mat);
        return mat;
    }

    // A floor rectangle at height y facing up (or down), its own corners.
    zCPolygon* Floor(float x0, float z0, float x1, float z1, float y = 0.0f, bool up = true)
    {
        zCMeshVertex* a = Mesh()->AddVertex(zVEC3(x0, y, z0));
        zCMeshVertex* b = Mesh()->AddVertex(zVEC3(x1, y, z0));
        zCMeshVertex* c = Mesh()->AddVertex(zVEC3(x1, y, z1));
        zCMeshVertex* d = Mesh()->AddVertex(zVEC3(x0, y, z1));
        // Walking the same corners in the opposite order turns the face over, so a, d, c, b looks
        // down where a, b, c, d looks up.
        return up ? Mesh()->AddQuad(a, b, c, d) : Mesh()->AddQuad(a, d, c, b);
    }

    // The inward faces of a closed box room, n x n quads per face sharing
    // their corners.
    void Room(const zVEC3& lo, const zVEC3& hi, int n, zCMaterial* mat)
    {
        const zVEC3 size = hi - lo;
        struct Face { zVEC3 origin, a, b; };
        // The inward normal of a face is a x b, so the order of the two edges matters. For the
        // floor, z x x gives +y; the ceiling swaps them and gets -y. Swapping the edges of one
        // entry would turn that wall away from the room.
        const Face faces[6] = {
            {lo, zVEC3(0, 0, size.z), zVEC3(size.x, 0, 0)},                                   // floor
            {zVEC3(lo.x, hi.y, lo.z), zVEC3(size.x, 0, 0), zVEC3(0, 0, size.z)},              // ceiling
            {lo, zVEC3(size.x, 0, 0), zVEC3(0, size.y, 0)},                                   // z = lo
            {zVEC3(lo.x, lo.y, hi.z), zVEC3(0, size.y, 0), zVEC3(size.x, 0, 0)},              // z = hi
            {lo, zVEC3(0, size.y, 0), zVEC3(0, 0, size.z)},                                   // x = lo
            {zVEC3(hi.x, lo.y, lo.z), zVEC3(0, 0, size.z), zVEC3(0, size.y, 0)},              // x = hi
        };
        for (const Face& f : faces) {
            // A fresh vertex list per face: quads of one face share corners, but two faces meeting
            // at an edge don't. Within a face that sharing is what lets coplanar quads join into
            // one surface.
            std::vector<zCMeshVertex*> v;
            for (int j = 0; j <= n; ++j)
                for (int i = 0; i <= n; ++i)
                    v.push_back(Mesh()->AddVertex(f.origin + f.b * (float(i) / n) + f.a * (float(j) / n)));
            for (int j = 0; j < n; ++j)
                for (int i = 0; i < n; ++i) {
                    // Index of the quad's first corner in a grid of n + 1 vertices per row. With n
                    // = 3, j = 1, i = 2, k is 6 and the quad takes vertices 6, 7, 11 and 10.
                    const int k = j * (n + 1) + i;
                    zCPolygon* p = Mesh()->AddQuad(v[k], v[k + 1], v[k + n + 2], v[k + n + 1]);
                    p->SetMaterial(mat);
                }
        }
    }

    // Adds a light to the world's vobs. With isStatic 0 it is a dynamic light, which the lightmap
    // run leaves out.
    zCVobLight* Light(const zVEC3& at, float range, zTRGBA color = {255, 255, 255, 255}, int isStatic = 1)
    {
        zCVobLight* light = new zCVobLight;
        world.InsertVob(light);
        light->SetWorldPosition(at);
        light->SetLightRange(range, true);
        light->lightData.color = color;
        light->lightData.lightStatic = isStatic;
        return light;                                           // the world holds it
    }

    // Builds the level tree from the polygons added so far, so the geometry must be in place
    // before this call. Lights may follow, since they are collected only when lightmaps are
    // generated.
    void Compile(int mode)
    {
        world.constrBspTree.InitParams(mode);
        world.constrBspTree.BuildTree(1.0f);
        world.bspTree.Build(&world.constrBspTree);
        // GenerateLightmaps does nothing in a world that isn't marked as compiled, and this
        // fixture builds the trees directly, so the mark is set by hand.
        world.compiled = 1;
    }

    void Generate(int threads = 1)
    {
        // The thread count is read from a static member, not passed as an argument, so it must be
        // set before the run.
        zCLightmapGenerator::s_numThreads = threads;
        // The first element switches the run on; a zero there, or a null pointer, makes it do
        // nothing.
        const int settings[1] = {1};
        world.GenerateLightmaps(settings);
    }

    zCMesh* LevelMesh() { return world.bspTree.GetMesh(); }

    // The set drops repeats, so its size is the number of distinct lightmaps, however many
    // polygons share one.
    std::set<zCTexture*> Lightmaps()
    {
        std::set<zCTexture*> all;
        for (int i = 0; i < LevelMesh()->numPoly; ++i)
            if (LevelMesh()->polyList[i]->lightmap)
                all.insert(LevelMesh()->polyList[i]->lightmap);
        return all;
    }

    // A room with a shadowing slab and six coloured lights, generated on one
    // thread and on five: every lightmap the same, float for float.
    void SameBytesOnAnyThreadCount(int mode)
    {
        Room(zVEC3(0, 0, 0), zVEC3(1200, 400, 900), 3, Mat("STONE"));
        Floor(300, 0, 700, 500, 140.0f, false);
        Floor(300, 0, 700, 500, 150.0f, true);
        Compile(mode);
        // Outdoors only polygons with flag 8 are given lightmaps. Without this loop nothing would
        // be lit and the count at the end would fail.
        if (mode == zBSP_MODE_OUTDOOR)
            for (int i = 0; i < LevelMesh()->numPoly; ++i)
                LevelMesh()->polyList[i]->flags |= 8;
        // The lights run diagonally through the room, from (100, 300, 100) to (1050, 150, 750),
        // with a different colour each. Overlapping ranges make texels sum several lights, where a
        // changed order of addition could alter the last bits.
        for (int i = 0; i < 6; ++i)
            Light(zVEC3(100.0f + 190.0f * i, 300.0f - 30.0f * i, 100.0f + 130.0f * i), 900.0f,
                  {uint8_t(255 - 30 * i), 200, uint8_t(40 * i), 255});

        std::vector<std::vector<float>> runs[2];
        for (int r = 0; r < 2; ++r) {
            Generate(r == 0 ? 1 : 5);
            for (int i = 0; i < LevelMesh()->numPoly; ++i) {
                // The texels are copied out because the second run replaces the lightmaps of the
                // first.
                const zCLmRecordTexture* lm = Lightmap(LevelMesh()->polyList[i]);
                // An unlit polygon adds an empty entry, so index i means the same polygon in both
                // runs.
                runs[r].push_back(lm ? lm->data : std::vector<float>{});
            }
        }
        ASSERT_EQ(runs[0].size(), runs[1].size());
        int lit = 0;
        for (size_t i = 0; i < runs[0].size(); ++i) {
            // Also catches a polygon that was lit in one run only, and keeps memcmp within both
            // buffers.
            ASSERT_EQ(runs[0][i].size(), runs[1][i].size());
            if (runs[0][i].empty())
                continue;
            // Compares bits, not values: even 0.0 against -0.0 would count as a difference.
            EXPECT_EQ(std::memcmp(runs[0][i].data(), runs[1][i].data(), runs[0][i].size() * sizeof(float)), 0);
            ++lit;
        }
        // Keeps the test from passing with nothing compared. The scene is made of 54 room quads
        // and 2 slab quads.
        EXPECT_GT(lit, 20);
    }

    // Picks the lightmap lines out of the log and cuts off whatever precedes the marker, so tests
    // can compare whole strings.
    std::vector<std::string> LmLines()
    {
        std::vector<std::string> lines;
        for (const std::string& line : log.Lines())
            if (line.find("D: WORLD: LM:") != std::string::npos)
                lines.push_back(line.substr(line.find("D: WORLD: LM:")));
        return lines;
    }
};

// ----------------------------------------------------------------------------
//  Layout and colour
// ----------------------------------------------------------------------------
TEST_F(zWorldLightmap, GridsSnapTo56UnitTexelsInPowersOfTwoWithinEightToOne)
{
    // U runs along z and V along x here. For the strip, 1000 / 56 needs 18 columns, rounded up to
    // 32, and its single row is raised to 32 / 8 = 4. The long case needs 358 columns, which is
    // clamped to 256, so its single row becomes 32.
    struct Case { float x0, z0, x1, z1; int fits, countU, countV, sizeU, sizeV; };
    const Case cases[] = {
        {0, 0, 100, 100, 1, 2, 2, 2, 2},                // a 100 x 100 square
        {0, 0, 1000, 50, 1, 1, 18, 4, 32},              // a strip: the short side raised to an eighth
        {30, 0, 130, 50, 1, 1, 3, 1, 4},                // off the texel lines: 0 .. 168
        {0, 0, 20000, 50, 0, 1, 358, 32, 256},          // too long: refused, the grid clamped
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.x1);
        const std::vector<zCPolygon*> polys{Floor(c.x0, c.z0, c.x1, c.z1)};
        zTLightmapBounds bounds;
        int counts[2];
        // Bounds and counts are checked for the refused case too: a result of 0 still leaves the
        // clamped grid and the unclamped counts behind.
        EXPECT_EQ(zCLightmapGenerator::LayoutLightmapSurface(polys, bounds, counts), c.fits);
        EXPECT_EQ(counts[0], c.countU);
        EXPECT_EQ(counts[1], c.countV);
        // Exact comparison works because multiples of 56 of this size are exact in a float. A
        // negative bound gives -0, which equals 0.
        EXPECT_EQ(std::fmod(bounds.minU, 56.0f), 0.0f);
        EXPECT_EQ(std::fmod(bounds.minV, 56.0f), 0.0f);
        EXPECT_EQ(int((bounds.maxU - bounds.minU) / 56.0f), c.sizeU);
        EXPECT_EQ(int((bounds.maxV - bounds.minV) / 56.0f), c.sizeV);
    }
}

TEST_F(zWorldLightmap, ClampingKeepsTheHue)
{
    // The largest channel is 510, so all three are scaled by 255 / 510 = 0.5. Cutting each channel
    // off at 255 instead would turn this orange into yellow.
    const zVEC3 high = zCLightmapGenerator::ClampLightColor(zVEC3(510.0f, 255.0f, 0.0f));
    EXPECT_FLOAT_EQ(high.x, 255.0f);
    EXPECT_FLOAT_EQ(high.y, 127.5f);
    EXPECT_FLOAT_EQ(high.z, 0.0f);
    // A largest channel of exactly 255 is still in range, so the colour must come back unchanged,
    // hence the exact comparisons.
    const zVEC3 low = zCLightmapGenerator::ClampLightColor(zVEC3(10.0f, 255.0f, 3.0f));
    EXPECT_EQ(low.x, 10.0f);
    EXPECT_EQ(low.y, 255.0f);
    EXPECT_EQ(low.z, 3.0f);
}

// ----------------------------------------------------------------------------
//  Surfaces and the run
// ----------------------------------------------------------------------------
TEST_F(zWorldLightmap, ASquareFloorGetsATwoByTwoLightmapAndTheRunReportsIt)
{
    Floor(0, 0, 100, 100);
    Compile(zBSP_MODE_INDOOR);
    Light(zVEC3(50, 100, 50), 1000);
    log.Clear();
    Generate();

    zCLmRecordTexture* lm = Lightmap(LevelMesh()->polyList[0]);
    ASSERT_NE(lm, nullptr);
    EXPECT_EQ(lm->name, "lm1");
    EXPECT_EQ(lm->width, 2);
    EXPECT_EQ(lm->height, 2);
    EXPECT_EQ(lm->format, 2);
    EXPECT_EQ(lm->refCtr, 1);                                   // the polygon holds the only reference
    EXPECT_GT(lm->Texel(0, 0).x, 0.0f);
    // Texture coordinates run 0 .. 1 across the 112 x 112 grid: t along z
    // (the up axis), s along -x (the right axis) from x = 112.
    const zVEC3 origin = lm->lmOrigin;
    EXPECT_NEAR((zVEC3(112, 0, 0) - origin) * lm->lmAxisS, 0.0f, 1e-4f);
    EXPECT_NEAR((zVEC3(0, 0, 0) - origin) * lm->lmAxisS, 1.0f, 1e-4f);
    EXPECT_NEAR((zVEC3(112, 0, 0) - origin) * lm->lmAxisT, 0.0f, 1e-4f);
    EXPECT_NEAR((zVEC3(112, 0, 112) - origin) * lm->lmAxisT, 1.0f, 1e-4f);
    EXPECT_EQ(LevelMesh()->hasLightmaps, 1);
    EXPECT_EQ(world.hasLightmaps, 1);
    EXPECT_EQ(world.bspTree.drawLightmaps, 1);
    // The run collects the static lights into this list and must leave it empty again.
    EXPECT_EQ(zCWorld::s_staticLightList.next, nullptr);
    EXPECT_EQ(LmLines(), (std::vector<std::string>{
        "D: WORLD: LM: Generating Lightmaps..",
        "D: WORLD: LM: ... still working ... (1 of 1)",
        "D: WORLD: LM: numPolys: 1, numSurfaces: 1",
        "D: WORLD: LM: ok. numLightmaps: 1, numTexel: 4, mem: 0k",
    }));
}

TEST_F(zWorldLightmap, CoplanarPolygonsShareALightmapOnlyThroughASharedVertex)
{
    // Two quads sharing an edge, and a third beside them without a shared vertex.
    zCMeshVertex* v[6];
    for (int i = 0; i < 3; ++i) {
        v[i] = Mesh()->AddVertex(zVEC3(100.0f * i, 0, 0));
        v[i + 3] = Mesh()->AddVertex(zVEC3(100.0f * i, 0, 100));
    }
    // Vertices 0 to 2 lie at z = 0 and 3 to 5 at z = 100. The two quads have v[1] and v[4] in
    // common, and that joins them into one surface.
    Mesh()->AddQuad(v[0], v[1], v[4], v[3]);
    Mesh()->AddQuad(v[1], v[2], v[5], v[4]);
    zCPolygon* apart = Floor(200, 0, 300, 100);                 // touches, own vertices
    Compile(zBSP_MODE_INDOOR);
    Light(zVEC3(150, 200, 50), 2000);
    Generate();

    EXPECT_EQ(LevelMesh()->polyList[0]->lightmap, LevelMesh()->polyList[1]->lightmap);
    ASSERT_NE(apart->lightmap, nullptr);
    EXPECT_NE(apart->lightmap, LevelMesh()->polyList[0]->lightmap);
    EXPECT_EQ(Lightmaps().size(), 2u);
    ASSERT_NE(LevelMesh()->polyList[0]->lightmap, nullptr);
    // 200 / 56 rounds up to 4 columns and 100 / 56 to 2 rows, so the one grid spans both quads.
    EXPECT_EQ(Lightmap(LevelMesh()->polyList[0])->width, 4);    // 200 x 100: 4 x 2
    EXPECT_EQ(Lightmap(LevelMesh()->polyList[0])->height, 2);
}

TEST_F(zWorldLightmap, OnlyLitSurfacesOfTheStaticLightsGetLightmaps)
{
    zCPolygon* lit = Floor(0, 0, 100, 100);
    zCPolygon* beyond = Floor(5000, 0, 5100, 100);              // out of every range
    zCPolygon* facingAway = Floor(0, 0, 100, 100, -100.0f, false);  // the light lies behind it
    // Lies within reach of the white light and faces it, so only the material's noLightmap can
    // keep it dark.
    zCPolygon* excluded = Floor(200, 0, 300, 100);
    excluded->SetMaterial(Mat("NOLM"));
    excluded->material->noLightmap = 1;
    Compile(zBSP_MODE_INDOOR);
    Light(zVEC3(50, 200, 50), 1000);
    Light(zVEC3(250, 50, 50), 1000, {255, 0, 0, 255}, 0);       // dynamic: not counted
    Generate();

    EXPECT_NE(lit->lightmap, nullptr);
    EXPECT_EQ(beyond->lightmap, nullptr);
    EXPECT_EQ(facingAway->lightmap, nullptr);
    EXPECT_EQ(excluded->lightmap, nullptr);
    const zVEC3 texel = Lightmap(lit)->Texel(0, 0);
    // White light gives equal red and green. Any share of the dynamic red light, which also
    // reaches this floor, would raise x above y.
    EXPECT_EQ(texel.x, texel.y);                                // the red light added nothing
    EXPECT_EQ(Lightmaps().size(), 1u);
}

TEST_F(zWorldLightmap, SolidSpaceCastsShadowsIndoors)
{
    // A slab lit from above; the floor under it sees the light only through
    // the slab's solid inside.
    zCPolygon* upper = Floor(0, 0, 100, 100, 100.0f);
    // Faces down, 10 units below the upper face, so the two enclose the solid between them. The
    // lower floor is 300 units from the light with range 1000, so distance can't be why it stays
    // dark.
    Floor(0, 0, 100, 100, 90.0f, false);
    zCPolygon* lower = Floor(0, 0, 100, 100, 0.0f);
    Compile(zBSP_MODE_INDOOR);
    Light(zVEC3(50, 300, 50), 1000);
    Generate();
    EXPECT_NE(upper->lightmap, nullptr);
    EXPECT_EQ(lower->lightmap, nullptr);
}

TEST_F(zWorldLightmap, OpaquePolygonsCastShadowsOutdoors)
{
    // Two sector floors under a roof each: an opaque one and a blended one.
    zCPolygon* underOpaque = Floor(0, 0, 100, 100);
    zCPolygon* underGlass = Floor(400, 0, 500, 100);
    // The roofs reach 50 units past the floors on each side, so no ray from the light slips by the
    // edge. They don't carry flag 8, yet the opaque one still blocks light.
    Floor(-50, -50, 150, 150, 100.0f);
    zCPolygon* glass = Floor(350, -50, 550, 150, 100.0f);
    glass->SetMaterial(Mat("GLASS"));
    // The blending mode that lets light through; it is the only difference between the two roofs
    // that matters here.
    glass->material->alphaFunc = 2;
    Compile(zBSP_MODE_OUTDOOR);
    underOpaque->flags |= 8;
    underGlass->flags |= 8;
    // The other floor is at least 350 units away sideways and 300 down, about 461 in all and
    // beyond the range of 400. The farthest corner of its own floor is about 308 away.
    Light(zVEC3(50, 300, 50), 400);                             // each reaches only the floor below it
    Light(zVEC3(450, 300, 50), 400);
    Generate();
    EXPECT_EQ(underOpaque->lightmap, nullptr);
    ASSERT_NE(underGlass->lightmap, nullptr);
    EXPECT_GT(Lightmap(underGlass)->Texel(0, 0).x, 0.0f);
}

TEST_F(zWorldLightmap, OutdoorsOnlySectorPolygonsThatAreNoPortalsGetLightmaps)
{
    zCPolygon* terrain = Floor(0, 0, 100, 100);
    zCPolygon* sector = Floor(300, 0, 400, 100);
    zCPolygon* portal = Floor(600, 0, 700, 100);
    Compile(zBSP_MODE_OUTDOOR);
    sector->flags |= 8;
    // The portal carries the sector flag as well, which shows that bit 1 overrules it. All three
    // floors face the light within its range, so only the flags tell them apart.
    portal->flags |= 8 | 1;
    Light(zVEC3(350, 200, 50), 5000);
    Generate();
    EXPECT_EQ(terrain->lightmap, nullptr);
    EXPECT_NE(sector->lightmap, nullptr);
    EXPECT_EQ(portal->lightmap, nullptr);
}

TEST_F(zWorldLightmap, AnUncompiledWorldOrAZeroSettingMakesNothing)
{
    Floor(0, 0, 100, 100);
    Light(zVEC3(50, 100, 50), 1000);
    log.Clear();
    // Comes before Compile on purpose: the world has a polygon and a light but isn't compiled, so
    // the run must end without a log line.
    Generate();
    EXPECT_TRUE(LmLines().empty());
    Compile(zBSP_MODE_INDOOR);
    const int off[1] = {0};
    world.GenerateLightmaps(off);
    world.GenerateLightmaps(nullptr);
    EXPECT_TRUE(LmLines().empty());
    EXPECT_EQ(world.hasLightmaps, 0);
}

TEST_F(zWorldLightmap, ASecondRunReplacesTheLightmapsAndProgressComesInTenths)
{
    // Gaps of 100 units and separate vertices keep the floors apart, so 40 polygons make 40
    // surfaces.
    for (int i = 0; i < 40; ++i)
        Floor(200.0f * i, 0, 200.0f * i + 100, 100);
    Compile(zBSP_MODE_INDOOR);
    Light(zVEC3(4000, 300, 50), 100000);
    Generate();
    zCTexture* first = LevelMesh()->polyList[0]->lightmap;
    ASSERT_NE(first, nullptr);
    // Drops the first run's lines, so the progress count below covers the second run alone.
    log.Clear();
    Generate();
    EXPECT_EQ(Lightmaps().size(), 40u);
    int progress = 0;
    for (const std::string& line : LmLines())
        progress += line.find("still working") != std::string::npos;
    EXPECT_EQ(progress, 10);
    // One line per tenth of 40 surfaces means one every 4. Index 0 holds the opening line, so the
    // first progress line is at index 1.
    EXPECT_EQ(LmLines()[1], "D: WORLD: LM: ... still working ... (4 of 40)");
    std::set<std::string> names;
    for (zCTexture* lm : Lightmaps())
        names.insert(lm->name);
    EXPECT_EQ(names.size(), 40u);                               // one name per surface
}

// ----------------------------------------------------------------------------
//  Filter and fill
// ----------------------------------------------------------------------------
TEST_F(zWorldLightmap, TexelsOffTheSurfaceAreFilledFromTheirNeighboursOrBlack)
{
    // The strip covers row 0 of its 4 x 32 grid: row 1 takes the mean of its
    // filled neighbours in row 0, rows 2 and 3 have none and stay black.
    zCPolygon* strip = Floor(0, 0, 1000, 50);
    Compile(zBSP_MODE_INDOOR);
    Light(zVEC3(500, 200, 25), 2000);
    Generate();
    zCLmRecordTexture* lm = Lightmap(strip);
    ASSERT_NE(lm, nullptr);
    ASSERT_EQ(lm->height, 4);
    ASSERT_EQ(lm->width, 32);
    // The strip covers 18 of the 32 columns, 0 to 17. Stopping at 16 keeps both v - 1 and v + 1 on
    // covered texels, so the mean always has three terms.
    for (int v = 1; v < 17; ++v) {
        SCOPED_TRACE(v);
        const zVEC3 mean = (lm->Texel(0, v - 1) + lm->Texel(0, v) + lm->Texel(0, v + 1)) * (1.0f / 3.0f);
        EXPECT_GT(lm->Texel(0, v).x, 0.0f);
        EXPECT_NEAR(lm->Texel(1, v).x, mean.x, 1e-3f);
        // Row 1 has been filled, yet row 2 beside it stays black: the fill takes only texels the
        // surface itself covers and doesn't spread from filled ones.
        EXPECT_EQ(lm->Texel(2, v).x, 0.0f);
        EXPECT_EQ(lm->Texel(3, v).y, 0.0f);
    }
    EXPECT_EQ(lm->Texel(0, 30).x, 0.0f);                        // beyond the strip's end
}

TEST_F(zWorldLightmap, OnlyFullNeighbourhoodsAreSmoothed)
{
    zCPolygon* floor = Floor(0, 0, 448, 448);                   // 8 x 8 texels, all on the floor
    Compile(zBSP_MODE_INDOOR);
    Light(zVEC3(100, 80, 300), 600);
    // The generator is driven step by step here instead of through GenerateLightmaps, so the
    // lights must be collected by hand before any surface is lit.
    world.CollectStaticLights(&world.GetGlobalVobTree());
    zCLightmapGenerator generator(world, 1);
    zTLightmapSurface surface;
    generator.BuildLightmapSurface({floor}, surface);
    ASSERT_EQ(surface.patches.size(), 64u);
    generator.LightLightmapSurface(surface);
    ASSERT_EQ(surface.lit, 1);
    // The unfiltered light per texel, saved before MakeLightmapTexture, so the expected filter
    // result can be worked out independently.
    std::map<std::pair<int, int>, zVEC3> raw;
    for (const zTLightmapPatch& p : surface.patches)
        raw[{p.texelU, p.texelV}] = p.light;
    generator.MakeLightmapTexture(surface);
    zCLmRecordTexture* lm = Lightmap(floor);
    ASSERT_NE(lm, nullptr);
    // Neighbours beyond the grid repeat the border texel. At corner (0, 0) that texel therefore
    // weighs (1 + 2) * (1 + 2) / 16 = 9 / 16, and the weights still add up to 1.
    auto at = [&](int u, int v) { return raw[{std::clamp(u, 0, 7), std::clamp(v, 0, 7)}]; };
    // These rows and columns take in corners, borders and the interior, so both the clamped and
    // the plain neighbourhoods are checked.
    for (int u : {0, 3, 7})
        for (int v : {0, 5, 7}) {
            SCOPED_TRACE(u * 10 + v);
            const float w[3] = {1, 2, 1};
            zVEC3 expect(0, 0, 0);
            for (int du = -1; du <= 1; ++du)
                for (int dv = -1; dv <= 1; ++dv)
                    expect += at(u + du, v + dv) * (w[du + 1] * w[dv + 1] / 16.0f);
            EXPECT_NEAR(lm->Texel(u, v).x, expect.x, 1e-3f);
        }
    EXPECT_EQ(generator.numLightmaps, 1);
    EXPECT_EQ(generator.numTexels, 64);
    zCWorld::s_staticLightList.DeleteList();
}

// ----------------------------------------------------------------------------
//  World files, threads, bad input
// ----------------------------------------------------------------------------
TEST_F(zWorldLightmap, LightmapsSurviveAWorldFile)
{
    Room(zVEC3(0, 0, 0), zVEC3(600, 300, 400), 2, Mat("STONE"));
    Compile(zBSP_MODE_INDOOR);
    Light(zVEC3(300, 150, 200), 1000);
    Generate();
    // Fewer lightmaps than polygons are expected, since the four quads of a wall share vertices.
    // The count is compared again after loading.
    const size_t count = Lightmaps().size();
    ASSERT_GT(count, 0u);
    ASSERT_EQ(world.SaveWorldArchive("LIT.TVX", zWLD_SAVE_EDITOR_COMPILED, 1, 0), 1);

    zCWorld loaded;
    loaded.LoadWorldArchive("LIT.TVX", zWLD_LOAD_GAME_STARTUP);
    ASSERT_EQ(loaded.compiled, 1);
    EXPECT_EQ(loaded.hasLightmaps, 1);
    zCMesh* mesh = loaded.bspTree.GetMesh();
    // The loop below pairs polygons by index, so it relies on the file keeping their number and
    // order.
    ASSERT_EQ(mesh->numPoly, LevelMesh()->numPoly);
    std::set<zCTexture*> read;
    for (int i = 0; i < mesh->numPoly; ++i) {
        const zCPolygon* before = LevelMesh()->polyList[i];
        const zCPolygon* after = mesh->polyList[i];
        ASSERT_EQ(after->lightmap != nullptr, before->lightmap != nullptr);
        if (!after->lightmap)
            continue;
        read.insert(after->lightmap);
        EXPECT_EQ(after->lightmap->name.substr(0, 2), "lm");
        // Exact equality is right here, because the texture writes and reads its floats as raw
        // bytes.
        EXPECT_EQ(Lightmap(after)->data, Lightmap(before)->data);
        EXPECT_EQ(after->lightmap->lmOrigin.x, before->lightmap->lmOrigin.x);
        EXPECT_EQ(after->lightmap->lmAxisS.z, before->lightmap->lmAxisS.z);
    }
    // Shows that sharing survives: a file that stored one copy per polygon would load more
    // distinct textures than were saved.
    EXPECT_EQ(read.size(), count);
}

TEST_F(zWorldLightmap, AnyThreadCountGivesTheSameBytesIndoors)
{
    SameBytesOnAnyThreadCount(zBSP_MODE_INDOOR);
}

TEST_F(zWorldLightmap, AnyThreadCountGivesTheSameBytesOutdoors)
{
    SameBytesOnAnyThreadCount(zBSP_MODE_OUTDOOR);
}

TEST_F(zWorldLightmap, DegeneratePolygonsGetNoNaNAndNoCrash)
{
    zCMeshVertex* a = Mesh()->AddVertex(zVEC3(0, 0, 0));
    zCMeshVertex* b = Mesh()->AddVertex(zVEC3(100, 0, 0));
    zCMeshVertex* c = Mesh()->AddVertex(zVEC3(200, 0, 0));
    // The three corners lie on one line along x, so the triangle has no plane of its own and its
    // normal can't be normalised.
    Mesh()->AddPoly(a, b, c);                                   // no area
    Mesh()->AddPoly(a, a, b);                                   // a repeated corner
    zCPolygon* smooth = Floor(0, 0, 100, 100);
    smooth->SetMaterial(Mat("SMOOTH"));
    smooth->material->smooth = 1;                               // zero corner normals
    Floor(300, 0, 400, 100);                                    // no material
    Compile(zBSP_MODE_INDOOR);
    // Lies in the plane of the floors, at distance zero from it. Together with the light of range
    // 0 below, it tries the divisions that could yield NaN or infinity.
    Light(zVEC3(50, 0, 50), 1000);                              // on the floor's plane
    Light(zVEC3(50, 100, 50), 1000);
    Light(zVEC3(50, 100, 50), 0);                               // no range
    Generate(3);
    for (zCTexture* t : Lightmaps())
        for (float f : static_cast<zCLmRecordTexture*>(t)->data)
            ASSERT_TRUE(std::isfinite(f));
    // The bad polygons and lights must not cost a sound floor its lightmap; the light 100 units
    // above still has to reach it.
    EXPECT_NE(smooth->lightmap, nullptr);
}

TEST_F(zWorldLightmap, WithoutTexturesFromTheRendererTheRunWarnsOnce)
{
    zCBareRenderer none;
    zCRenderer* saved = zrenderer;
    zrenderer = &none;
    Floor(0, 0, 100, 100);
    Floor(300, 0, 400, 100);
    Compile(zBSP_MODE_INDOOR);
    Light(zVEC3(200, 100, 50), 1000);
    Generate();
    zrenderer = saved;
    EXPECT_TRUE(Lightmaps().empty());
    int warnings = 0;
    for (const std::string& line : LmLines())
        warnings += line.find("makes no textures") != std::string::npos;
    // The two floors share no vertex and make two surfaces, so a single warning shows that it
    // comes once per run and not once per surface.
    EXPECT_EQ(warnings, 1);
    EXPECT_EQ(LevelMesh()->hasLightmaps, 0);
}

// ----------------------------------------------------------------------------
//  Levels compiled from level components
// ----------------------------------------------------------------------------
class zWorldLightmapCompiled : public zCLevelWorldTest {
protected:
    zCLmRenderer renderer;

    ~zWorldLightmapCompiled() override { zCLightmapGenerator::s_numThreads = 0; }

    void Generate()
    {
        // More than one thread, so levels from the full compile also go through the threaded path.
        // The destructor resets the count.
        zCLightmapGenerator::s_numThreads = 3;
        const int settings[1] = {1};
        world.GenerateLightmaps(settings);
    }
};

TEST_F(zWorldLightmapCompiled, AnOutdoorLevelLightsOnlyItsSectors)
{
    BuildOutdoorLevel(true);
    AddLight(zVEC3(200, 150, 200), 600);                        // in the house
    // Its wide range covers the open ground, so the ground stays without lightmaps because of the
    // sector rule and not for lack of light.
    AddLight(zVEC3(1000, 200, 1000), 3000);                     // over the ground
    world.CompileWorld(1, 1.0f, 1, 0, nullptr);
    ASSERT_EQ(world.compiled, 1);
    Generate();
    const zCMesh* mesh = world.bspTree.GetMesh();
    int lit = 0, ground = 0;
    for (int i = 0; i < mesh->numPoly; ++i) {
        const zCPolygon* poly = mesh->polyList[i];
        // The same rule the generator applies outdoors: flag 8 set and not a portal. Portals are
        // therefore counted with the ground below.
        const bool sector = (poly->flags & 8) && poly->GetPortalKind() == 0;
        ground += !sector;
        if (poly->lightmap) {
            ++lit;
            EXPECT_TRUE(sector) << i;
        }
    }
    EXPECT_GT(lit, 0);
    // Without any polygon outside the sectors, the check in the loop would prove nothing.
    EXPECT_GT(ground, 0);
}

TEST_F(zWorldLightmapCompiled, AnIndoorRoomIsLitAllAround)
{
    AddRoom(zVEC3(0, 0, 0), zVEC3(400, 300, 400), Mat("STONE"));
    // Placed at the room's centre, where it faces the six walls from inside and nothing stands
    // between, so no polygon may stay unlit.
    AddLight(zVEC3(200, 150, 200), 1000);
    world.CompileWorld(0, 1.0f, 1, 0, nullptr);
    ASSERT_EQ(world.compiled, 1);
    Generate();
    const zCMesh* mesh = world.bspTree.GetMesh();
    std::set<zCTexture*> lightmaps;
    for (int i = 0; i < mesh->numPoly; ++i) {
        ASSERT_NE(mesh->polyList[i]->lightmap, nullptr) << i;
        lightmaps.insert(mesh->polyList[i]->lightmap);
    }
    // A surface joins only coplanar polygons, so the six planes of the room need at least one
    // lightmap each.
    EXPECT_GE(lightmaps.size(), 6u);                            // no surface bends round a corner
    EXPECT_EQ(mesh->hasLightmaps, 1);
}

} // namespace
