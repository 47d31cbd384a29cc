// ============================================================================
//  zMeshRender_test.cpp - drawing meshes through the camera, and their light
//
//  The camera kit's camera sits at a chosen eye looking along +z over a
//  640 x 480 view; the renderer here keeps a copy of every polygon it is
//  handed (its clipped corners' screen positions and depths).
// ============================================================================
#include "z3d.h"

#include "zCameraTestKit.h"
#include "zFrameClock.h"
#include "zMaterial.h"
#include "zTexture.h"

#include <gtest/gtest.h>

namespace {

// Small meshes are drawn through a camera into a renderer that records each polygon it receives,
// and the tests compare those records and the draw counters with values worked out by hand. The
// fixture installs the recorder and makes one material and one mesh. A test then places the
// camera, adds triangles, computes the bounding box and draws, in that order, since drawing relies
// on both an active camera and a current box. Records and counters add up over several draws, so a
// test that draws again clears the records or expects the sum. The last tests check the light
// stored at the corners instead of the drawing.
struct zTDrawnCorner {
    float x, y, oow, depth;
};

// The polygon pointer only tells which polygon was drawn and is valid as long as the mesh is. The
// corners are copied by value, because the vertices behind them are projected anew by the next
// draw.
struct zTDrawnPoly {
    const zCPolygon*            poly;
    std::vector<zTDrawnCorner>  corners;
};

class zCPolyRecorder : public zCBareRenderer {
public:
    void DrawPoly(zCPolygon* poly) override
    {
        zTDrawnPoly drawn{poly, {}};
        // This walks the clipped corners, not the polygon's own ones, so a triangle cut by the
        // view can yield more than three.
        for (int i = 0; i < poly->numClipVert; ++i) {
            const zCMeshVertex* v = poly->clipVert[i];
            drawn.corners.push_back({v->vertScrX, v->vertScrY, v->vertCamSpaceZInv, v->vertCamSpace.z});
        }
        polys.push_back(drawn);
    }
    std::vector<zTDrawnPoly> polys;
};

class zCMeshRenderTest : public zCRenderTestKit {
protected:
    void SetUp() override
    {
        zCRenderTestKit::SetUp();
        // Drawing goes through this global pointer, so from here on the polygons end up in the
        // recorder.
        zrenderer = &recorder;
        material = new zCMaterial;
        material->smooth = 0;                   // lit by the plane normal
        mesh = new zCMesh;
    }

    void TearDown() override
    {
        mesh->Release();
        material->Release();
        // The hooks are static and one light test sets them, so they are emptied here to keep them
        // from reaching the next test.
        zCMesh::s_worldCalls = zTMeshWorldCalls{};
        zCRenderTestKit::TearDown();
    }

    // The camera at `eye` looking along +z.
    void Camera(const zVEC3& eye = zVEC3(0.0f, 0.0f, 0.0f))
    {
        cam.SetFarClipZ(10000.0f);
        SetUpCamera(cam, camVob, eye);
    }

    zCPolygon* Tri(const zVEC3& a, const zVEC3& b, const zVEC3& c)
    {
        // The order of a, b and c decides which way the normal points. AddVertexSmart returns an
        // existing vertex for a matching position, so triangles that touch share their corners.
        zCPolygon* poly = mesh->AddPoly(mesh->AddVertexSmart(a), mesh->AddVertexSmart(b), mesh->AddVertexSmart(c));
        poly->SetMaterial(material);
        return poly;
    }

    // A triangle facing the camera at the origin from depth z (normal towards -z).
    zCPolygon* FacingTri(float z, float size = 10.0f)
    {
        return Tri(zVEC3(-size, -size, z), zVEC3(size, -size, z), zVEC3(0.0f, size, z));
    }

    zCPolyRecorder  recorder;
    zCRenderCamera  cam;
    zTTestVob       camVob;
    zCMaterial*     material = nullptr;
    zCMesh*         mesh = nullptr;
};

TEST_F(zCMeshRenderTest, FacingTriangleIsProjectedLitAndCounted)
{
    Camera();
    zCPolygon* tri = FacingTri(100.0f);
    ASSERT_LT(tri->polyPlane.normal.z, 0.0f) << "the triangle must face the camera";
    // The box does not follow from adding polygons by hand. It has to be computed after the last
    // one and before drawing, as Render uses it to reject the whole mesh.
    mesh->ComputeBBox3D();
    // -1 has all bits set, which asks for clipping against every plane, while 0 asks for none.
    EXPECT_TRUE(mesh->Render(-1));
    ASSERT_EQ(recorder.polys.size(), 1u);
    const float focal = cam.projScale;
    for (const zTDrawnCorner& c : recorder.polys[0].corners) {
        // The stored value is the inverse of the depth: 1 / 100 = 0.01.
        EXPECT_FLOAT_EQ(c.oow, 0.01f);
        EXPECT_FLOAT_EQ(c.depth, 100.0f);
    }
    // corner 2 at (0, 10, 100): above the centre by focal / 10
    EXPECT_FLOAT_EQ(recorder.polys[0].corners[2].x, cam.vpCenterX);
    EXPECT_FLOAT_EQ(recorder.polys[0].corners[2].y, cam.vpCenterY - focal * 0.1f);
    EXPECT_EQ(recorder.drawStats.numVertTransformed, 3);
    EXPECT_EQ(recorder.drawStats.numPolysDrawn, 1);
    EXPECT_EQ(recorder.drawStats.numTrisDrawn, 1);
    // the camera light reached the corners (7000 range, diffuse 0.9)
    EXPECT_GT(tri->feature[0]->lightDyn.r, 0);
}

TEST_F(zCMeshRenderTest, BoxBehindTheCameraDrawsNothing)
{
    Camera();
    FacingTri(-100.0f);
    mesh->ComputeBBox3D();
    EXPECT_FALSE(mesh->Render(-1));
    EXPECT_TRUE(recorder.polys.empty());
    // No vertex was transformed, so the mesh was turned down by its box before any projection took
    // place.
    EXPECT_EQ(recorder.drawStats.numVertTransformed, 0);
}

TEST_F(zCMeshRenderTest, BackFaceIsDroppedByRenderAndDrawnTwoSided)
{
    Camera(zVEC3(0.0f, 0.0f, -100.0f));
    // This is FacingTri's shape with left and right swapped, which reverses the winding and turns
    // the normal towards +z, away from the camera.
    zCPolygon* back = Tri(zVEC3(10.0f, -10.0f, 0.0f), zVEC3(-10.0f, -10.0f, 0.0f), zVEC3(0.0f, 10.0f, 0.0f));
    ASSERT_GT(back->polyPlane.normal.z, 0.0f);
    FacingTri(0.0f);
    mesh->ComputeBBox3D();
    EXPECT_TRUE(mesh->Render(0));
    ASSERT_EQ(recorder.polys.size(), 1u);
    EXPECT_NE(recorder.polys[0].poly, back);

    // The recorder only appends, so the first draw's record has to go before the new ones are
    // counted.
    recorder.polys.clear();
    mesh->RenderTwoSided(false, 0);
    ASSERT_EQ(recorder.polys.size(), 2u);
    EXPECT_NE(recorder.polys[0].poly, back);      // last polygon first
    EXPECT_EQ(recorder.polys[1].poly, back);
}

TEST_F(zCMeshRenderTest, OffScreenCornersClampToTheScreen)
{
    Camera();
    // unclipped (flags 0), far outside to the left and below
    Tri(zVEC3(-5000.0f, -5000.0f, 100.0f), zVEC3(-3000.0f, -5000.0f, 100.0f), zVEC3(-4000.0f, 10.0f, 100.0f));
    mesh->ComputeBBox3D();
    // The whole triangle lies to the left of the view, yet with flags 0 no plane rejects it and it
    // still reaches the renderer.
    EXPECT_TRUE(mesh->Render(0));
    ASSERT_EQ(recorder.polys.size(), 1u);
    for (const zTDrawnCorner& c : recorder.polys[0].corners)
        EXPECT_EQ(c.x, 0.0f);
    // Screen y grows downwards, so the two corners at y = -5000 end on the bottom edge.
    EXPECT_EQ(recorder.polys[0].corners[0].y, cam.vpBottom);
    EXPECT_EQ(recorder.polys[0].corners[1].y, cam.vpBottom);
}

TEST_F(zCMeshRenderTest, AVertexSharedByFourPolygonsIsTransformedOncePerDraw)
{
    Camera();
    // a fan of four triangles around the centre, all facing the camera
    const zVEC3 centre(0.0f, 0.0f, 100.0f);
    const zVEC3 rim[4] = {zVEC3(-10, -10, 100), zVEC3(-10, 10, 100), zVEC3(10, 10, 100), zVEC3(10, -10, 100)};
    // The modulo closes the fan: for i = 3 the triangle uses rim[0] and rim[3].
    for (int i = 0; i < 4; ++i)
        Tri(centre, rim[(i + 1) % 4], rim[i]);
    // Four triangles have 12 corners, which weld to the centre and four rim vertices. Without the
    // weld the transform count below would be 12 instead of 5.
    ASSERT_EQ(mesh->numVert, 5);
    mesh->ComputeBBox3D();
    EXPECT_TRUE(mesh->Render(-1));
    EXPECT_EQ(recorder.polys.size(), 4u);
    EXPECT_EQ(recorder.drawStats.numVertTransformed, 5);
    EXPECT_EQ(recorder.drawStats.numTrisDrawn, 4);
    // the next draw projects them again
    EXPECT_TRUE(mesh->Render(-1));
    // The counter is not reset between draws, so the second one adds another 5.
    EXPECT_EQ(recorder.drawStats.numVertTransformed, 10);
}

TEST_F(zCMeshRenderTest, ClippingFlagsClipThePolygonToTheView)
{
    Camera();
    // wider than the view at this depth: clipped against the side planes
    FacingTri(100.0f, 1000.0f);
    mesh->ComputeBBox3D();
    EXPECT_TRUE(mesh->Render(-1));
    ASSERT_EQ(recorder.polys.size(), 1u);
    // Cutting off a triangle's corner replaces it with an edge, which leaves more than three
    // corners.
    EXPECT_GT(recorder.polys[0].corners.size(), 3u);
    for (const zTDrawnCorner& c : recorder.polys[0].corners) {
        EXPECT_GE(c.x, 0.0f);
        EXPECT_LE(c.x, cam.vpRight);
    }
}

TEST_F(zCMeshRenderTest, RenderAtScreenPosPutsTheOriginAtThePixelAndLeavesTheCameraSo)
{
    Camera();
    // Lowered from the fixture's 10000 so that the last draw, at a distance of 2000, lies beyond
    // it.
    cam.SetFarClipZ(1000.0f);
    FacingTri(0.0f, 5.0f);
    zCMeshVertex* origin = mesh->AddVertex(zVEC3(0.0f, 0.0f, 0.0f));
    // The winding matches FacingTri's, so this polygon faces the camera as well. Its corner 0 is
    // the mesh origin, whose pixel can then be checked directly.
    zCPolygon* withOrigin = mesh->AddPoly(origin, mesh->vertList[0], mesh->vertList[1]);
    withOrigin->SetMaterial(material);
    mesh->ComputeBBox3D();

    mesh->RenderAtScreenPos(100.0f, 50.0f, 200.0f, false);
    ASSERT_EQ(recorder.polys.size(), 2u);
    // Polygons arrive last one first, so record 0 is withOrigin, which was added second.
    const zTDrawnCorner& o = recorder.polys[0].corners[0];
    EXPECT_NEAR(o.x, 100.0f, 1e-3f);
    EXPECT_NEAR(o.y, 50.0f, 1e-3f);
    EXPECT_FLOAT_EQ(o.oow, 1.0f / 200.0f);
    EXPECT_FLOAT_EQ(cam.camMatrix.GetTranslation().z, 200.0f);
    // The camera is left 200 in front of the mesh's origin: the matrix moves points by +200 in z,
    // which puts the eye at z = -200.
    EXPECT_FLOAT_EQ(zCRenderCamera::activeCamPos.z, -200.0f);

    // fixed depth: every corner's inverse depth is 10
    recorder.polys.clear();
    mesh->RenderAtScreenPos(100.0f, 50.0f, 200.0f, true);
    ASSERT_FALSE(recorder.polys.empty());
    for (const zTDrawnCorner& c : recorder.polys[0].corners)
        EXPECT_EQ(c.oow, 10.0f);

    // beyond the far clip distance nothing is drawn
    recorder.polys.clear();
    mesh->RenderAtScreenPos(100.0f, 50.0f, 2000.0f, false);
    EXPECT_TRUE(recorder.polys.empty());
}

TEST_F(zCMeshRenderTest, RenderWithoutCameraOrPolygonsDrawsNothing)
{
    FacingTri(100.0f);
    mesh->ComputeBBox3D();
    // This has to run before Camera() is called. The mesh has a polygon and a box, so the missing
    // camera is the only thing that stops it.
    EXPECT_FALSE(mesh->Render(-1));             // no active camera
    zCMesh* empty = new zCMesh;
    Camera();
    empty->RenderTwoSided(false, -1);
    empty->Release();
    EXPECT_TRUE(recorder.polys.empty());
}

TEST_F(zCMeshRenderTest, AScrollingMaterialMovesOncePerFrameHoweverOftenTheMeshIsDrawn)
{
    Camera();
    zCPolygon* tri = FacingTri(100.0f);
    mesh->ComputeBBox3D();
    material->texAniMapMode = zMAT_TEXANIMAP_LINEAR;
    material->texAniMapDir = zVEC2(0.001f, 0.0f);
    // The frame step is shared with other tests, so it is saved here and put back at the end.
    const float savedStep = zframeClock.frameTimeFloat;
    zframeClock.frameTimeFloat = 100.0f;                // 0.1 in u per frame
    const float u0 = tri->feature[1]->texu;
    // Advancing the counter starts a new frame. The three draws that follow share its value, so
    // together they move u by 0.1, and both ways of drawing obey the same limit.
    zCTexture::s_frameCtr++;
    mesh->Render(-1);
    mesh->Render(-1);                                   // a second vob showing the same mesh
    mesh->RenderTwoSided(false, -1);
    EXPECT_NEAR(tri->feature[1]->texu - u0, 0.1f, 1e-5f);
    zCTexture::s_frameCtr++;
    mesh->Render(-1);
    EXPECT_NEAR(tri->feature[1]->texu - u0, 0.2f, 1e-5f);
    zframeClock.frameTimeFloat = savedStep;
}

// ---- Light -----------------------------------------------------------------------------------------------------
TEST_F(zCMeshRenderTest, PrelightDefaultLightsTheSideFacingTheFirstLight)
{
    // two triangles at the origin: one facing (-400, 100, 400), one facing away
    zVEC3 n = zVEC3(-400.0f, 100.0f, 400.0f);
    n.Normalize();
    zVEC3 u = n ^ zVEC3(0.0f, 1.0f, 0.0f);
    u.Normalize();
    // The ^ operator is the cross product, so u and v are unit vectors at right angles to n and to
    // each other, and a triangle spanned by them has n or -n as its normal.
    const zVEC3 v = u ^ n;
    zCPolygon* toward = Tri(v * 10.0f, u * -10.0f, u * 10.0f);
    // The corner order is reversed to face away. The shift by n * 0.5 keeps these corners from
    // welding with those of the first triangle, so each has vertices of its own.
    zCPolygon* away = Tri(u * -10.0f + n * 0.5f, v * 10.0f + n * 0.5f, u * 10.0f + n * 0.5f);
    ASSERT_GT(toward->polyPlane.normal * n, 0.99f);
    ASSERT_LT(away->polyPlane.normal * n, -0.99f);
    mesh->PrelightDefault(nullptr);

    auto brightness = [](const zCPolygon* p) {
        int sum = 0;
        for (int i = 0; i < p->polyNumVert; ++i)
            sum += p->feature[i]->lightStat.r;
        return sum;
    };
    EXPECT_GT(brightness(toward), brightness(away));
    for (const zCPolygon* p : {toward, away})
        for (int i = 0; i < 3; ++i) {
            EXPECT_EQ(p->feature[i]->lightStat.GetPacked(), p->feature[i]->lightDyn.GetPacked());
            EXPECT_EQ(p->feature[i]->lightStat.alpha, 255);
        }

    // a pose moves the lights with it: turned half round, the sides swap
    zMAT4 turned = zMAT4::MakeIdentity();
    turned.v[0].x = -1.0f;
    // Negating the x and z axes is a half turn about y. It takes (-400, 100, 400) to (400, 100,
    // -400), which lies on the other side of both triangles.
    turned.v[2].z = -1.0f;
    mesh->PrelightDefault(&turned);
    EXPECT_LT(brightness(toward), brightness(away));
}

TEST_F(zCMeshRenderTest, ApplyLightsDarkensOnlyWithoutLightsOutsideAnOutdoorWorld)
{
    FacingTri(100.0f);
    const zTRGBA lit{90, 80, 70, 255};
    zCArray<zCBspVob*> none;
    zTTestLight light{zVEC3(0, 0, 0), zTRGBA{255, 255, 255, 255}, 100.0f, 0.01f, 1};
    zCArray<zCBspVob*> some;
    some.Append(light.AsLight());

    // Static because the hook is a plain function pointer: a lambda converts to one only when it
    // captures nothing, so it cannot read the case through a capture.
    static bool outdoors;
    // The light goes dark only when no lights are given and no hook reports an outdoor world. A
    // missing hook counts as indoors.
    const struct {
        bool hook, outdoors, lights, dark;
    } cases[] = {
        {false, false, false, true},            // no vob being drawn
        {true, false, false, true},             // an indoor world
        {true, true, false, false},             // an outdoor world keeps its light
        {true, false, true, false},             // lights given: left as they are
        {false, false, true, false},
    };
    for (const auto& c : cases) {
        // Set again for each case, as the one before may have blackened it.
        mesh->SetDynamicLight(lit);
        outdoors = c.outdoors;
        zCMesh::s_worldCalls.RenderedVobOutdoors = c.hook ? +[] { return outdoors; } : nullptr;
        mesh->ApplyLights(c.lights ? some : none, nullptr);
        const zTRGBA want = c.dark ? zTRGBA{0, 0, 0, 255} : lit;
        EXPECT_EQ(mesh->polyList[0]->feature[0]->lightDyn.GetPacked(), want.GetPacked())
            << c.hook << c.outdoors << c.lights;
    }
}

} // namespace
