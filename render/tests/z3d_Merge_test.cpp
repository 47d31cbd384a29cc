// ============================================================================
//  z3d_Merge_test.cpp - triangle merging and corner normals
// ============================================================================
#include "z3d.h"

#include "zBSP.h"
#include "zBSP_Constr.h"

#include "zMaterial.h"
#include "zTestSupport.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstring>
#include <random>
#include <string>
#include <vector>

namespace {

// Gives each test an empty mesh and one material. The fixture owns one reference to each, and
// TearDown releases the mesh before the material its polygons use.
class zCMeshMerge : public ::testing::Test {
protected:
    void SetUp() override
    {
        mesh = new zCMesh;
        mat = new zCMaterial;
    }
    void TearDown() override
    {
        mesh->Release();
        mat->Release();
    }
    zCMeshVertex* V(float x, float y) { return mesh->AddVertex(zVEC3(x, y, 0)); }
    // A triangle with u = x / 100, v = y / 100 at its corners, facing -z.
    zCPolygon* Tri(zCMeshVertex* a, zCMeshVertex* b, zCMeshVertex* c, zCMaterial* m)
    {
        // Texture positions follow directly from the corner positions, so triangles that share a
        // corner agree there. Merging needs that agreement, and a test that wants a mismatch has
        // to add it afterwards.
        zCPolygon* poly = mesh->AddPoly(a, b, c);
        for (int i = 0; i < 3; ++i)
            poly->SetMapping(i, zVEC2(poly->vertex[i]->position.x / 100, poly->vertex[i]->position.y / 100));
        poly->SetMaterial(m);
        return poly;
    }
    // The pass shrinks the mesh's own list. Read numPoly and polyList again afterwards, since a
    // polygon pointer taken earlier may belong to one that was merged away.
    void Merge(bool flaggedOnly = false) { zCMesh::ConvertTrisToNPolys(mesh->polyList, mesh->numPoly, mesh, flaggedOnly); }

    zCMesh*     mesh;
    zCMaterial* mat;
};

// The triangles a, b, c and a, c, d share the diagonal from a to c. Merging removes it, which
// leaves one polygon with four corners and a removed count of 1.
TEST_F(zCMeshMerge, TwoTrianglesOfASquareBecomeOneQuad)
{
    zCMeshVertex* a = V(0, 0);
    zCMeshVertex* b = V(0, 100);
    zCMeshVertex* c = V(100, 100);
    zCMeshVertex* d = V(100, 0);
    Tri(a, b, c, mat);
    Tri(a, c, d, mat);
    zCLogRecorder log;
    Merge();
    ASSERT_EQ(mesh->numPoly, 1);
    EXPECT_EQ(mesh->polyList[0]->polyNumVert, 4);
    EXPECT_TRUE(log.Contains("D: MSH: Converting tris to n-Polys..."));
    EXPECT_TRUE(log.Contains("D: MSH: ..polys removed: 1, maxVert: 4"));
    // There were three references: the test's and one for each triangle. The removed triangle must
    // give its own back.
    EXPECT_EQ(mat->GetRefCtr(), 2);
}

// Each case breaks exactly one condition for merging and leaves the others met, so a failure
// points at the condition named in its text.
TEST_F(zCMeshMerge, MismatchesKeepTheTrianglesApart)
{
    struct Case { const char* what; float uvShift; bool otherMaterial; float lift; bool flaggedOnly; };
    const Case cases[] = {
        { "uv off by 0.02",        0.02f, false, 0.0f, false },
        { "another material",      0.0f,  true,  0.0f, false },
        { "plane 0.2 away",        0.0f,  false, 0.2f, false },
        { "not flagged",           0.0f,  false, 0.0f, true },
    };
    for (const Case& k : cases) {
        // Each case needs an unmerged mesh. The first pass releases the one from SetUp, and
        // TearDown releases the one from the last case.
        mesh->Release();
        mesh = new zCMesh;
        zCMaterial* other = new zCMaterial;
        zCMeshVertex* a = V(0, 0);
        zCMeshVertex* b = V(0, 100);
        zCMeshVertex* c = V(100, 100);
        zCMeshVertex* d = V(100, 0);
        Tri(a, b, c, mat);
        zCPolygon* second = Tri(a, c, d, k.otherMaterial ? other : mat);
        // Feature 1 of the second triangle belongs to corner c, on the shared diagonal, so the
        // shift makes the two triangles disagree about a common corner.
        second->feature[1]->texu += k.uvShift;
        // Only the stored plane moves; the vertices stay where they are. The pair is kept apart by
        // comparing planes, not positions.
        second->polyPlane.distance += k.lift;
        // With flaggedOnly set and no polygon flagged by the test, nothing qualifies for merging.
        Merge(k.flaggedOnly);
        EXPECT_EQ(mesh->numPoly, 2) << k.what;
        other->Release();
    }
}

TEST_F(zCMeshMerge, AFanOfTwentyTrianglesStopsAtTwentyOneCorners)
{
    // A convex 22-gon on a circle, cut into a fan from corner 0.
    zCMeshVertex* corners[22];
    for (int i = 0; i < 22; ++i) {
        // The negative angle gives the corners the same turning direction as the triangles of the
        // other tests. Rounding keeps the coordinates whole numbers.
        const float angle = -2.0f * 3.14159265f * i / 22;
        corners[i] = V(std::round(1000 * std::cos(angle)), std::round(1000 * std::sin(angle)));
    }
    // i runs from 1 to 20, which makes 20 triangles that all have corner 0. A run of n of them
    // merged has n + 2 corners.
    for (int i = 1; i < 21; ++i)
        Tri(corners[0], corners[i], corners[i + 1], mat);
    zCLogRecorder log;
    Merge();
    // Nineteen triangles merged have 21 corners. Adding the last would make 22, so it stays a
    // triangle: 20 - 18 = 2 polygons. Minimum and maximum are used so that the order of the two in
    // the list does not matter.
    ASSERT_EQ(mesh->numPoly, 2);
    const int a = mesh->polyList[0]->polyNumVert, b = mesh->polyList[1]->polyNumVert;
    EXPECT_EQ(std::max(a, b), 21);
    EXPECT_EQ(std::min(a, b), 3);
    EXPECT_TRUE(log.Contains("..polys removed: 18, maxVert: 21"));
}

// The whole outline bends inwards at p11, where the edge from p02 meets the one to p21, so the
// five triangles cannot become one polygon. Which of them merge depends on the order of the pass,
// so the test only sets bounds: fewer than five polygons, more than one.
TEST_F(zCMeshMerge, AnLShapeMergesOnlyWhileTheOutlineStaysConvex)
{
    zCMeshVertex* p00 = V(0, 0);
    zCMeshVertex* p01 = V(0, 100);
    zCMeshVertex* p11 = V(100, 100);
    zCMeshVertex* p10 = V(100, 0);
    zCMeshVertex* p20 = V(200, 0);
    zCMeshVertex* p21 = V(200, 100);
    zCMeshVertex* p02 = V(0, 200);
    Tri(p00, p01, p11, mat);
    Tri(p00, p11, p10, mat);
    Tri(p10, p11, p21, mat);
    Tri(p10, p21, p20, mat);
    Tri(p01, p02, p11, mat);
    Merge();
    for (int i = 0; i < mesh->numPoly; ++i)
        EXPECT_LE(mesh->polyList[i]->polyNumVert, 5);
    EXPECT_LT(mesh->numPoly, 5);
    EXPECT_GT(mesh->numPoly, 1);
}

// A grid of cells x cells squares, two triangles each, built the same way
// from `seed` each time: random diagonals, texture seams, a second material,
// corners moved off the grid (bent outlines), tilted cells (other planes)
// and the polygon order shuffled, each by its rate in percent.
struct zTMergeInput {
    int cells;
    // Percentages from 0 to 100. Seams are rolled for each triangle, jitter for each axis of an
    // inner corner, and materials, tilt and diagonals once for each cell.
    int seams, materials, jitter, tilt, diagonals;
    bool shuffle;
};

zCMesh* MakeMergeInput(const zTMergeInput& in, unsigned seed, zCMaterial* const mats[2])
{
    // All random choices come from this one generator, so the same input and seed give the same
    // mesh within a run. Adding, removing or reordering a draw changes every mesh built after it.
    std::mt19937 rnd(seed);
    // The remainder lies between 0 and 99, so 0 percent never hits and 100 always does. A number
    // is drawn in both cases.
    auto chance = [&rnd](int percent) { return static_cast<int>(rnd() % 100) < percent; };
    zCMesh* mesh = new zCMesh;
    // A row has one more corner than cells: 12 cells give 13 by 13 = 169 vertices and 2 * 144 =
    // 288 triangles.
    const int n = in.cells + 1;
    for (int y = 0; y < n; ++y)
        for (int x = 0; x < n; ++x) {
            // Border corners stay on the grid, so the outer outline remains a square however
            // strong the jitter is.
            const bool inner = x > 0 && y > 0 && x < in.cells && y < in.cells;
            // The remainder is 0 to 60, so the offset is a whole number from -30 to 30.
            const float dx = inner && chance(in.jitter) ? static_cast<float>(rnd() % 61) - 30 : 0.0f;
            const float dy = inner && chance(in.jitter) ? static_cast<float>(rnd() % 61) - 30 : 0.0f;
            mesh->AddVertex(zVEC3(x * 100.0f + dx, y * 100.0f + dy, 0));
        }
    struct Tri { int a, b, c; float du; int mat; bool lift; };
    std::vector<Tri> tris;
    for (int y = 0; y < in.cells; ++y)
        for (int x = 0; x < in.cells; ++x) {
            // These indices rely on the row-by-row order in which the vertices were added. With n
            // = 13, the cell at x = 2, y = 1 has p00 = 15, p10 = 16, p01 = 28 and p11 = 29.
            const int p00 = y * n + x, p01 = (y + 1) * n + x, p11 = (y + 1) * n + x + 1, p10 = y * n + x + 1;
            // Material and lift are chosen once for the cell, so its two halves agree on them. A
            // seam is rolled separately for each half and can keep even these two apart.
            const int mat = chance(in.materials) ? 1 : 0;
            const bool lift = chance(in.tilt);
            if (chance(in.diagonals)) {
                tris.push_back({ p00, p01, p10, chance(in.seams) ? 0.5f : 0.0f, mat, lift });
                tris.push_back({ p01, p11, p10, chance(in.seams) ? 0.5f : 0.0f, mat, lift });
            } else {
                tris.push_back({ p00, p01, p11, chance(in.seams) ? 0.5f : 0.0f, mat, lift });
                tris.push_back({ p00, p11, p10, chance(in.seams) ? 0.5f : 0.0f, mat, lift });
            }
        }
    if (in.shuffle)
        std::shuffle(tris.begin(), tris.end(), rnd);
    for (const Tri& t : tris) {
        zCPolygon* poly = mesh->AddPoly(mesh->vertList[t.a], mesh->vertList[t.b], mesh->vertList[t.c]);
        for (int i = 0; i < 3; ++i) {
            const zVEC3& at = poly->vertex[i]->position;
            // The seam shifts all three corners by the same amount. Neighbours that both have it
            // agree again along their common edge.
            poly->SetMapping(i, zVEC2(at.x / 100 + t.du, at.y / 100));
        }
        poly->SetMaterial(mats[t.mat]);
        if (t.lift)
            poly->polyPlane.distance += 5.0f;
    }
    return mesh;
}

// The log lines without their time.
std::vector<std::string> Texts(const zCLogRecorder& log)
{
    std::vector<std::string> out;
    // A line without "Info:" gives npos from find. The minimum turns that into the line's length
    // and so into an empty text; passing npos to substr would throw.
    for (const std::string& line : log.Lines())
        out.push_back(line.substr(std::min(line.find("Info:"), line.size())));
    return out;
}

// Every polygon's outline as vertex numbers and texture positions, in order.
std::string DescribeMesh(const zCMesh* mesh)
{
    std::string out;
    for (int i = 0; i < mesh->numPoly; ++i) {
        const zCPolygon* poly = mesh->polyList[i];
        // The material is used without a check, so each polygon of the mesh must have one.
        out += poly->material->name + ":";
        for (int c = 0; c < poly->polyNumVert; ++c) {
            // The two meshes compared have different vertex objects, so pointers are turned into
            // list positions, which do match. A vertex outside the list would show as numVert.
            const int v = static_cast<int>(std::find(mesh->vertList, mesh->vertList + mesh->numVert, poly->vertex[c]) - mesh->vertList);
            out += " " + std::to_string(v) + "(" + std::to_string(poly->feature[c]->texu) + "," + std::to_string(poly->feature[c]->texv) + ")";
        }
        out += "\n";
    }
    return out;
}

// The plain pass serves as the reference for the quick one. The comparison covers the log, the
// polygon order, the first corner of each outline and the texture positions, so a result that is
// equally good but ordered differently fails.
TEST(zCMeshMergeQuick, MergesExactlyAsThePlainPass)
{
    zCMaterial* mats[2] = { new zCMaterial, new zCMaterial };
    mats[0]->name = "A";
    mats[1]->name = "B";
    const zTMergeInput inputs[] = {
        { 12, 0,  0,  0,  0,  0,  false },                      // plain grid: one merge after another
        { 12, 0,  0,  0,  0,  0,  true },
        { 10, 15, 20, 0,  0,  50, true },
        { 10, 0,  0,  40, 0,  50, true },
        { 10, 10, 10, 30, 10, 30, true },
        { 3,  20, 30, 50, 20, 50, true },
    };
    int merged = 0;
    for (const zTMergeInput& in : inputs)
        for (unsigned seed = 1; seed <= 8; ++seed) {
            // Merging works in place, so each pass needs its own mesh built from the same input
            // and seed.
            zCMesh* quick = MakeMergeInput(in, seed, mats);
            zCMesh* plain = MakeMergeInput(in, seed, mats);
            const int before = quick->numPoly;
            zCLogRecorder quickLog;
            zCMesh::ConvertTrisToNPolys(quick->polyList, quick->numPoly, quick, false);
            const std::vector<std::string> quickLines = Texts(quickLog);
            // One recorder serves both passes. Without clearing it, the second list would also
            // hold the lines of the first.
            quickLog.Clear();
            zCMesh::ConvertTrisToNPolysPlain(plain->polyList, plain->numPoly, plain, false);
            const std::string what = "cells " + std::to_string(in.cells) + " jitter " + std::to_string(in.jitter) + " seed " + std::to_string(seed);
            EXPECT_EQ(quickLines, Texts(quickLog)) << what;
            // One line at the start and one with the totals. Their equality also compares the
            // number of polygons removed and the largest corner count.
            EXPECT_EQ(quickLines.size(), 2u) << what;
            ASSERT_EQ(quick->numPoly, plain->numPoly) << what;
            EXPECT_EQ(DescribeMesh(quick), DescribeMesh(plain)) << what;
            merged += before - quick->numPoly;
            quick->Release();
            plain->Release();
        }
    // Two passes that both did nothing would agree as well, so at least one merge over all the
    // inputs is required.
    EXPECT_GT(merged, 0);
    mats[0]->Release();
    mats[1]->Release();
}

// Two triangles sharing the edge (0,0,0)-(0,100,0), the second tilted by `degrees`.
zCMesh* Hinge(float degrees, zCMaterial* mat)
{
    zCMesh* mesh = new zCMesh;
    zCMeshVertex* a = mesh->AddVertex(zVEC3(0, 0, 0));
    zCMeshVertex* b = mesh->AddVertex(zVEC3(0, 100, 0));
    zCMeshVertex* c = mesh->AddVertex(zVEC3(-100, 0, 0));
    const float r = degrees * 3.14159265f / 180.0f;
    // At 0 degrees d lies opposite c and the two triangles are flat. The angle between their
    // normals is therefore the given one. The second triangle names the shared edge the other way
    // round, b before a, so that both face the same side.
    zCMeshVertex* d = mesh->AddVertex(zVEC3(100 * std::cos(r), 0, 100 * std::sin(r)));
    mesh->AddPoly(a, b, c)->SetMaterial(mat);
    mesh->AddPoly(b, a, d)->SetMaterial(mat);
    return mesh;
}

// At 30 degrees, below the material's 45, each shared corner gets the normalized sum of both plane
// normals, 15 degrees from either. At 60 degrees the corner keeps its own polygon's normal.
TEST(zCMeshNormals, ByMaterialSmoothsBelowTheAngleOnly)
{
    zCMaterial* mat = new zCMaterial;                           // smoothAngle 45
    for (float degrees : { 30.0f, 60.0f }) {
        zCMesh* mesh = Hinge(degrees, mat);
        mesh->ComputeVertexNormals(0);
        const zCPolygon* p = mesh->polyList[0];
        const zCPolygon* q = mesh->polyList[1];
        zVEC3 expected = p->polyPlane.normal;
        if (degrees < 45.0f)
            (expected = p->polyPlane.normal + q->polyPlane.normal).Normalize();
        EXPECT_NEAR(p->feature[0]->vertNormal.x, expected.x, 1e-5f) << degrees;
        EXPECT_NEAR(p->feature[0]->vertNormal.z, expected.z, 1e-5f) << degrees;
        EXPECT_NEAR(p->feature[2]->vertNormal.z, p->polyPlane.normal.z, 1e-5f) << degrees;   // corner c is not shared
        mesh->Release();
    }
    mat->Release();
}

TEST(zCMeshNormals, WithATreeAnySmoothMaterialQualifies)
{
    // The hinge at 30 degrees with two materials: alone, mode 0 smooths only
    // within one material; with the level's BSP tree any smooth neighbour
    // found near the polygon counts.
    zCMaterial* first = new zCMaterial;
    zCMaterial* second = new zCMaterial;
    zCMesh* hinge = Hinge(30.0f, first);
    hinge->polyList[1]->SetMaterial(second);
    zCBspConstrTree constr;
    zMAT4 identity;
    identity.SetIdentity();
    constr.AddPolys(hinge, identity);
    // The tree is made in two steps: the construction tree collects and splits the polygons, then
    // the BSP tree is built from it. The mesh tested is the tree's own, not the hinge, and the
    // test does not release it.
    constr.BuildTree(1.0f);
    zCBspTree bsp;
    bsp.Build(&constr);
    zCMesh* level = bsp.GetMesh();
    // The checks below need both triangles to come through the build whole.
    ASSERT_EQ(level->numPoly, 2);
    const zCPolygon* p = level->polyList[0];
    const zCPolygon* q = level->polyList[1];
    zVEC3 smoothed = p->polyPlane.normal + q->polyPlane.normal;
    smoothed.Normalize();

    // Without the tree the two different materials keep the corner flat, which gives the baseline
    // for the next call.
    level->ComputeVertexNormals(0);
    EXPECT_NEAR(p->feature[0]->vertNormal.z, p->polyPlane.normal.z, 1e-5f);
    level->ComputeVertexNormals(0, &bsp);
    EXPECT_NEAR(p->feature[0]->vertNormal.x, smoothed.x, 1e-5f);
    EXPECT_NEAR(p->feature[0]->vertNormal.z, smoothed.z, 1e-5f);
    EXPECT_NEAR(p->feature[2]->vertNormal.z, p->polyPlane.normal.z, 1e-5f);
    // A neighbour whose material does not smooth is left out.
    second->smooth = 0;
    // Normals are worked out afresh on each call and not added to the earlier ones, so the
    // smoothed result from the call before must disappear.
    level->ComputeVertexNormals(0, &bsp);
    EXPECT_NEAR(p->feature[0]->vertNormal.z, p->polyPlane.normal.z, 1e-5f);

    hinge->Release();
    first->Release();
    second->Release();
}

TEST(zCMeshNormals, SmoothEverywhereAndFlat)
{
    zCMaterial* mat = new zCMaterial;
    zCMesh* mesh = Hinge(60.0f, mat);
    // Mode 1 ignores the angle: 60 degrees is above the material's 45 and is smoothed all the
    // same.
    mesh->ComputeVertexNormals(1);
    const zCPolygon* p = mesh->polyList[0];
    zVEC3 sum = p->polyPlane.normal + mesh->polyList[1]->polyPlane.normal;
    sum.Normalize();
    EXPECT_NEAR(p->feature[1]->vertNormal.z, sum.z, 1e-5f);
    mesh->ComputeVertexNormals(2);
    for (int c = 0; c < 3; ++c)
        EXPECT_EQ(p->feature[c]->vertNormal.z, p->polyPlane.normal.z);
    mesh->Release();
    mat->Release();
}

// Without a tree each corner adds the normals of the other polygons holding
// its vertex, in polygon order: the same bits as a walk over every polygon,
// for shared vertices, quads, a polygon naming a vertex twice and a vertex
// outside the mesh's list.
TEST(zCMeshNormals, CornerNeighboursAreThoseOfAWalkOverEveryPolygon)
{
    zCMaterial* mats[2] = { new zCMaterial, new zCMaterial };
    mats[0]->smooth = 1;
    mats[1]->smooth = 1;
    // A different angle for each material makes mode 0 accept different neighbours for each half
    // of the polygons.
    mats[1]->smoothAngle = 20.0f;
    std::mt19937 random(7);
    std::uniform_real_distribution<float> jitter(-30.0f, 30.0f);
    zCMesh* mesh = new zCMesh;
    for (int i = 0; i < 64; ++i)
        mesh->AddVertex(zVEC3(float(i % 8) * 100.0f, jitter(random), float(i / 8) * 100.0f));
    // This vertex is not in the mesh's list, so the mesh does not free it. The test deletes it,
    // after the mesh whose polygons refer to it has been released.
    zCMeshVertex* outside = new zCMeshVertex;                   // held by polygons only
    outside->position = zVEC3(350, 200, 350);
    // Wraps the index into 0 to 63, so that offsets past the end still name a grid vertex: 63 + 9
    // = 72 becomes 8.
    auto vert = [&](int i) { return mesh->vertList[(i % 64 + 64) % 64]; };
    for (int i = 0; i < 300; ++i) {
        const int a = int(random() % 64);
        zCPolygon* poly;
        if (i % 5 == 0)
            poly = mesh->AddQuad(vert(a), vert(a + 1), vert(a + 9), vert(a + 8));
        else if (i % 17 == 0)
            poly = mesh->AddPoly(vert(a), vert(a + 1), vert(a));
        else
            poly = mesh->AddPoly(i % 11 == 0 ? outside : vert(a), vert(a + int(random() % 3) + 1), vert(a + 8));
        poly->SetMaterial(mats[i % 2]);
    }
    for (int mode : { 0, 1 }) {
        mesh->ComputeVertexNormals(mode);
        for (int pi = 0; pi < mesh->numPoly; ++pi) {
            const zCPolygon* b = mesh->polyList[pi];
            for (int c = 0; c < b->polyNumVert; ++c) {
                zVEC3 want = b->polyPlane.normal;
                const bool smoothing = mode == 1 || b->material->smooth;
                for (int ni = 0; ni < mesh->numPoly && smoothing; ++ni) {
                    const zCPolygon* n = mesh->polyList[ni];
                    // The polygon's own normal already starts the sum, so it is skipped here.
                    if (n == b || !n->HasVertex(b->vertex[c]))
                        continue;
                    if (mode == 0) {
                        if (n->material != b->material)
                            continue;
                        const float dot = b->polyPlane.normal * n->polyPlane.normal;
                        // Rounding can push the product of two unit normals slightly past 1 or -1,
                        // where acos gives NaN. The clamp turns those cases into 0 and 180
                        // degrees.
                        const float angle = (dot > 1.0f ? 0.0f : dot < -1.0f ? 3.14159265f : std::acos(dot)) * 57.29578f;
                        // Written as a negated comparison so that a NaN angle, as a polygon
                        // without area might give, leaves the neighbour out instead of letting it
                        // in.
                        if (!(angle < std::max(b->material->smoothAngle, n->material->smoothAngle)))
                            continue;
                    }
                    // Float addition depends on the order of its terms. The neighbours must be
                    // added in polygon order, or the last bits would differ and the memcmp below
                    // would fail.
                    want = want + n->polyPlane.normal;
                }
                if (smoothing)
                    want.Normalize();
                const zVEC3 got = b->feature[c]->vertNormal;
                ASSERT_EQ(std::memcmp(&got, &want, sizeof got), 0) << "mode " << mode << " polygon " << pi << " corner " << c;
            }
        }
    }
    mesh->Release();
    delete outside;
    mats[0]->Release();
    mats[1]->Release();
}

TEST(zCMeshNormals, CheckForMaterialsReportsANonPortalPolygonWithoutOne)
{
    zCMesh* mesh = zCMesh::MakeTriangleMesh();
    mesh->polyList[0]->flags = 1;                               // a portal: fine
    // Runs outside the capture below: a polygon flagged as a portal may lack a material, and this
    // call must not report.
    mesh->CheckForMaterials();
    mesh->polyList[0]->flags = 0;
    {
        zCFatalCapture fatal;
        EXPECT_THROW(mesh->CheckForMaterials(), zTFatalReport);
        EXPECT_NE(fatal.LastFatal().find("poly without material ! (#1)"), std::string::npos);
    }
    mesh->Release();
}

} // namespace
