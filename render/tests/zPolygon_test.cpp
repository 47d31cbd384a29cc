// ============================================================================
//  zPolygon_test.cpp - building, geometry, collision tests and clipping
// ============================================================================
#include "zCameraTestKit.h"

#include "zMaterial.h"
#include "zTestSupport.h"

#include <vector>

namespace {

class zCPolygonTest : public zCRenderTestKit {
protected:
    zCPolyKit kit;
};

// ---- Building ------------------------------------------------------------------

TEST_F(zCPolygonTest, GrowingKeepsCornersAndFeaturesAndStopsAt255)
{
    zCPolygon poly;
    zCMeshFeature feat{};
    feat.texu = 0.25f;
    feat.lightStat = zTRGBA{1, 2, 3, 4};
    zCMeshVertex* a = kit.Vert(zVEC3(0, 0, 0));
    poly.AddVertexAndFeature(a, &feat);
    poly.AddVertex(kit.Vert(zVEC3(1, 0, 0)));
    ASSERT_EQ(poly.polyNumVert, 2);
    EXPECT_EQ(poly.vertex[0], a);
    EXPECT_EQ(poly.feature[0]->texu, 0.25f);
    EXPECT_EQ(poly.feature[0]->lightStat.GetPacked(), feat.lightStat.GetPacked());
    EXPECT_EQ(poly.feature[1]->lightStat.GetPacked(), 0xFF000000u);   // new features start dark, opaque
    EXPECT_EQ(poly.feature[1], poly.feature[0] + 1);                  // one block

    poly.SetVertex(254, a);
    EXPECT_EQ(poly.polyNumVert, 255);
    zCLogRecorder log;
    poly.AddVertex(a);
    EXPECT_EQ(poly.polyNumVert, 255);
    EXPECT_TRUE(log.Contains("at most 255 vertices"));
}

TEST_F(zCPolygonTest, CopiesOwnTheirFeaturesAndShareVerticesAndMaterial)
{
    zCPolygon* src = kit.Make({zVEC3(0, 0, 0), zVEC3(1, 0, 0), zVEC3(0, 1, 0)});
    zCMaterial* mat = new zCMaterial;
    src->SetMaterial(mat);
    src->SetMapping(zVEC2(1, 2), zVEC2(3, 4), zVEC2(5, 6));
    {
        zCPolygon copy;
        src->CopyTo(&copy);
        EXPECT_EQ(mat->GetRefCtr(), 3);
        EXPECT_EQ(copy.vertex[2], src->vertex[2]);
        EXPECT_NE(copy.feature[2], src->feature[2]);
        EXPECT_EQ(copy.feature[2]->texv, 6.0f);
        EXPECT_EQ(copy.polyPlane.normal, src->polyPlane.normal);
    }
    EXPECT_EQ(mat->GetRefCtr(), 2);
    mat->Release();
}

// ---- Plane and measures ----------------------------------------------------------

TEST_F(zCPolygonTest, NormalFollowsTheCornerOrder)
{
    zCPolygon* tri = kit.Make({zVEC3(0, 0, 5), zVEC3(1, 0, 5), zVEC3(0, 1, 5)});
    EXPECT_EQ(tri->polyPlane.normal, zVEC3(0, 0, -1));
    EXPECT_EQ(tri->polyPlane.distance, -5.0f);
    EXPECT_EQ(tri->GetDominantAxis(), 2);
    EXPECT_FLOAT_EQ(tri->GetArea(), 0.5f);
    EXPECT_EQ(kit.Make({zVEC3(0, 0, 0), zVEC3(0, 0, 1), zVEC3(0, 1, 0)})->polyPlane.normal, zVEC3(1, 0, 0));
}

TEST_F(zCPolygonTest, DegenerateOutlineWarnsWithItsCentreAndKeepsThePlane)
{
    zCPolygon* poly = kit.Make({zVEC3(0, 0, 0), zVEC3(1, 0, 0), zVEC3(2, 0, 0)}, false);
    poly->polyPlane = zPLANE{3.0f, zVEC3(0, 1, 0)};
    zCLogRecorder log;
    EXPECT_FALSE(poly->CalcNormal());
    EXPECT_TRUE(log.Contains("D: z3d(zCPolygon::CalcNormal): Degenerate Polygon, center at:" + zVEC3(1, 0, 0).ToString()));
    EXPECT_EQ(poly->polyPlane.distance, 3.0f);

    // An outline that turns straight back is as flat; it never gives a NaN plane.
    zCPolygon* back = kit.Make({zVEC3(0, 0, 0), zVEC3(1, 0, 0), zVEC3(0, 0, 0)}, false);
    EXPECT_FALSE(back->CalcNormal());
    EXPECT_EQ(back->polyPlane.normal, zVEC3(0, 0, 0));
}

TEST_F(zCPolygonTest, DominantAxisTakesXOnATieAndZOnlyWhenStrictlyLargest)
{
    struct { zVEC3 n; int axis; } cases[] = {
        { zVEC3(1, 1, 0), 0 }, { zVEC3(0, 1, 1), 1 }, { zVEC3(1, 0, 1), 0 },
        { zVEC3(1, 1, 1), 0 }, { zVEC3(0.1f, -0.2f, 0.9f), 2 }, { zVEC3(0, -1, 0), 1 },
    };
    zCPolygon poly;
    for (const auto& c : cases) {
        poly.polyPlane.normal = c.n;
        poly.CalcDominantAxis();
        EXPECT_EQ(poly.GetDominantAxis(), c.axis) << c.n.ToString();
    }
}

TEST_F(zCPolygonTest, EdgesFollowTheCornerOrderIncludingTheClosingEdge)
{
    zCPolygon* tri = kit.Make({zVEC3(0, 0, 0), zVEC3(1, 0, 0), zVEC3(0, 1, 0)});
    EXPECT_TRUE(tri->HasEdge(tri->vertex[2], tri->vertex[0]));
    EXPECT_FALSE(tri->HasEdge(tri->vertex[0], tri->vertex[2]));
    EXPECT_TRUE(tri->HasVertex(tri->vertex[1]));
    EXPECT_FALSE(tri->HasVertex(kit.Vert(zVEC3(0, 0, 0))));
}

TEST_F(zCPolygonTest, ClassificationToleranceIsTinyOrHalfAUnit)
{
    const zPLANE plane{0.0f, zVEC3(0, 0, 1)};
    zCPolygon* nearly = kit.Make({zVEC3(0, 0, 0), zVEC3(1, 0, 0.01f), zVEC3(0, 1, 0)});
    EXPECT_EQ(nearly->ClassifyPlane(plane), 0);
    EXPECT_EQ(nearly->ClassifyPlaneBSPBuild(plane), 2);
    zCPolygon* across = kit.Make({zVEC3(0, 0, -0.3f), zVEC3(1, 0, 0.3f), zVEC3(0, 1, 0)});
    EXPECT_EQ(across->ClassifyPlane(plane), 3);
    EXPECT_EQ(across->ClassifyPlaneBSPBuild(plane), 2);
    zCPolygon* below = kit.Make({zVEC3(0, 0, -1), zVEC3(1, 0, -1), zVEC3(0, 1, 0)});
    EXPECT_EQ(below->ClassifyPlane(plane), 1);
}

// ---- Rays, boxes, spheres ----------------------------------------------------------

TEST_F(zCPolygonTest, RaysHitTheFrontOnlyOrEitherSide)
{
    zCPolygon* tri = kit.Make({zVEC3(0, 0, 0), zVEC3(1, 0, 0), zVEC3(0, 1, 0)});   // faces -z
    zVEC3 hit;
    float t;
    EXPECT_TRUE(tri->CheckRayIntersection(zVEC3(0.2f, 0.2f, -1), zVEC3(0, 0, 2), hit, t));
    EXPECT_EQ(t, 0.5f);
    EXPECT_EQ(hit, zVEC3(0.2f, 0.2f, 0));
    EXPECT_FALSE(tri->CheckRayIntersection(zVEC3(0.2f, 0.2f, 1), zVEC3(0, 0, -2), hit, t));   // from behind
    EXPECT_TRUE(tri->CheckRayPolyIntersection(zVEC3(0.2f, 0.2f, 1), zVEC3(0, 0, -2), hit, t));
    EXPECT_FALSE(tri->CheckRayIntersection(zVEC3(0.2f, 0.2f, -1), zVEC3(0, 0, 0.5f), hit, t));  // too short
    EXPECT_FALSE(tri->CheckRayIntersection(zVEC3(0.8f, 0.8f, -1), zVEC3(0, 0, 2), hit, t));     // beside it
    EXPECT_FALSE(tri->CheckRayIntersection(zVEC3(-1, 0.1f, 0), zVEC3(3, 0, 0), hit, t));        // along the plane
    EXPECT_FALSE(tri->CheckRayPolyIntersection(zVEC3(-1, 0.1f, 0), zVEC3(3, 0, 0), hit, t));
}

TEST_F(zCPolygonTest, BoxTestRejectsQuicklyAndFindsEdgesAndDiagonals)
{
    zCPolygon* square = kit.Make({zVEC3(-2, -2, 0), zVEC3(2, -2, 0), zVEC3(2, 2, 0), zVEC3(-2, 2, 0)});
    zCPolygon* tri = kit.Make({zVEC3(0, 0, 0), zVEC3(4, 0, 0), zVEC3(0, 4, 0)});
    struct { zCPolygon* poly; zAABB3D box; bool hit; const char* what; } cases[] = {
        { square, {zVEC3(3, 3, -1), zVEC3(4, 4, 1)},           false, "beyond every corner" },
        { square, {zVEC3(-0.5f, -0.5f, 0.5f), zVEC3(0.5f, 0.5f, 1)}, false, "in front of the plane" },
        { square, {zVEC3(1.5f, -0.5f, -1), zVEC3(2.5f, 0.5f, 1)}, true, "an edge through a face" },
        { square, {zVEC3(-0.5f, -0.5f, -1), zVEC3(0.5f, 0.5f, 1)}, true, "inside: the diagonals only" },
        { tri,    {zVEC3(2.5f, 2.5f, -1), zVEC3(3.5f, 3.5f, 1)}, false, "plane crossed beside the polygon" },
    };
    for (const auto& c : cases)
        EXPECT_EQ(c.poly->CheckBBoxIntersection(c.box), c.hit) << c.what;
}

TEST_F(zCPolygonTest, SpheresTouchThroughTheFaceOrAnEdge)
{
    zCPolygon* square = kit.Make({zVEC3(-2, -2, 0), zVEC3(2, -2, 0), zVEC3(2, 2, 0), zVEC3(-2, 2, 0)});
    EXPECT_TRUE(square->CheckSphereIntersection(zSPHERE3D{zVEC3(0, 0, -0.1f), 0.5f}));
    EXPECT_TRUE(square->CheckSphereIntersection(zSPHERE3D{zVEC3(2.5f, 0, 0.1f), 0.6f}));   // the edge x = 2
    EXPECT_FALSE(square->CheckSphereIntersection(zSPHERE3D{zVEC3(3, 0, 0.1f), 0.6f}));
    EXPECT_FALSE(square->CheckSphereIntersection(zSPHERE3D{zVEC3(0, 0, 1), 0.5f}));        // off the plane
}

// ---- Clipping ----------------------------------------------------------------------

class zCPolygonClipTest : public zCPolygonTest {
protected:
    const zPLANE plusX{0.0f, zVEC3(1, 0, 0)};
    zCMeshVertex* outV[zCPolygon::MAX_CLIP_VERT];
    zCMeshFeature* outF[zCPolygon::MAX_CLIP_VERT];
    int outN = -1;

    bool Clip(zCPolygon* p, const zPLANE& plane)
    {
        return p->ClipToPlane(p->vertex, p->feature, p->polyNumVert, outV, outF, outN, plane);
    }
};

TEST_F(zCPolygonClipTest, TriangleInsideComesOutUnchangedFromItsLastCorner)
{
    zCPolygon* tri = kit.Make({zVEC3(1, 0, 0), zVEC3(2, 0, 0), zVEC3(1, 1, 0)});
    ASSERT_TRUE(Clip(tri, plusX));
    ASSERT_EQ(outN, 3);
    EXPECT_EQ(outV[0], tri->vertex[2]);
    EXPECT_EQ(outV[1], tri->vertex[0]);
    EXPECT_EQ(outV[2], tri->vertex[1]);
    EXPECT_EQ(outF[0], tri->feature[2]);
    EXPECT_EQ(zCPolygon::GetNumClipVertUsed(), 0);
}

TEST_F(zCPolygonClipTest, CornerOnThePlaneCountsAsOutside)
{
    zCPolygon* twoIn = kit.Make({zVEC3(0, 0, 0), zVEC3(1, 0, 0), zVEC3(1, 1, 0)});
    ASSERT_TRUE(Clip(twoIn, plusX));
    ASSERT_EQ(outN, 4);
    EXPECT_EQ(outV[1]->position, zVEC3(0, 0, 0));
    EXPECT_EQ(outV[2]->position, zVEC3(0, 0, 0));
    EXPECT_EQ(outV[1]->transformed, -1);

    zCPolygon* twoOut = kit.Make({zVEC3(0, 0, 0), zVEC3(-1, 0, 0), zVEC3(-1, 1, 0)});
    EXPECT_FALSE(Clip(twoOut, plusX));
    EXPECT_EQ(outN, 0);
}

TEST_F(zCPolygonClipTest, SquareAcrossThePlaneGainsTwoCornersWithBlendedFeatures)
{
    zCPolygon* square = kit.Make({zVEC3(-1, -1, 0), zVEC3(1, -1, 0), zVEC3(1, 1, 0), zVEC3(-1, 1, 0)});
    zCMaterial* smooth = new zCMaterial;
    square->SetMaterial(smooth);
    smooth->Release();
    square->feature[0]->lightStat = zTRGBA{1, 0, 200, 255};
    square->feature[1]->lightStat = zTRGBA{0, 0, 100, 255};
    square->feature[0]->texu = 0.0f;
    square->feature[1]->texu = 1.0f;
    square->feature[0]->vertNormal = zVEC3(0, 0, 1);
    square->feature[1]->vertNormal = zVEC3(1, 0, 0);

    ASSERT_TRUE(Clip(square, plusX));
    ASSERT_EQ(outN, 4);
    int fresh = 0;
    for (int i = 0; i < outN; i++) {
        EXPECT_GE(outV[i]->position.x, 0.0f);
        fresh += outV[i]->position.x == 0.0f;
    }
    EXPECT_EQ(fresh, 2);
    // The corner on the bottom edge: t = 0.5, light step 128, floor division.
    const zCMeshFeature& f = *outF[0];
    EXPECT_EQ(outV[0]->position, zVEC3(0, -1, 0));
    EXPECT_EQ(f.texu, 0.5f);
    EXPECT_EQ(f.lightStat.r, 0);                     // 1 + (-128 >> 8) = 0
    EXPECT_EQ(f.lightStat.b, 150);
    EXPECT_EQ(f.lightDyn.GetPacked(), f.lightStat.GetPacked());
    EXPECT_EQ(f.vertNormal, zVEC3(0.5f, 0, 0.5f));
}

TEST_F(zCPolygonClipTest, FrustumFlagsOfTheFarAndEyePlanesLeaveThePolygonUnclipped)
{
    zTTestVob vob;
    zCRenderCamera cam;
    SetUpCamera(cam, vob, zVEC3(0, 0, 0));
    zCPolygon* tri = kit.Make({zVEC3(-50, 0, 10), zVEC3(50, 0, 10), zVEC3(0, 1, 10)});
    for (int flags : {0, 16, 32, 48}) {
        ASSERT_TRUE(tri->ClipToFrustum(flags));
        EXPECT_EQ(tri->clipVert, tri->vertex);
        EXPECT_EQ(tri->numClipVert, 3);
    }
    EXPECT_EQ(zCPolygon::GetNumClipListUsed(), 0);
}

TEST_F(zCPolygonClipTest, FrustumClipCutsOnlyTheFlaggedSidePlanes)
{
    zTTestVob vob;
    zCRenderCamera cam;
    SetUpCamera(cam, vob, zVEC3(0, 0, 0));
    // At depth 10 the right side plane is x = 10 and the top one y = 7.5.
    zCPolygon* tri = kit.Make({zVEC3(0, 0, 10), zVEC3(30, 0, 10), zVEC3(0, 30, 10)});
    ASSERT_TRUE(tri->ClipToFrustum(2 | 8));
    ASSERT_EQ(tri->numClipVert, 4);
    for (int i = 0; i < 4; i++) {
        EXPECT_LE(tri->clipVert[i]->position.x, 10.001f);
        EXPECT_LE(tri->clipVert[i]->position.y, 7.501f);
    }
    EXPECT_EQ(zCPolygon::GetNumClipListUsed(), 4);
    EXPECT_EQ(tri->vertex[1]->position, zVEC3(30, 0, 10));           // the outline itself is untouched

    zCPolygon* outside = kit.Make({zVEC3(100, 0, 10), zVEC3(130, 0, 10), zVEC3(100, 30, 10)});
    EXPECT_FALSE(outside->ClipToFrustum(15));
    EXPECT_EQ(outside->numClipVert, 0);
}

TEST_F(zCPolygonClipTest, EightyCornerOutlineClipsAgainstAllFourPlanes)
{
    zTTestVob vob;
    zCRenderCamera cam;
    SetUpCamera(cam, vob, zVEC3(0, 0, 0));
    zCPolygon* big = kit.Regular(80, 100.0f, 10.0f);
    ASSERT_TRUE(big->ClipToFrustum(15));
    EXPECT_GE(big->numClipVert, 4);
    EXPECT_LE(big->numClipVert, 84);
    for (int i = 0; i < big->numClipVert; i++)
        for (int p = 0; p < 4; p++)
            EXPECT_GT(cam.frustumPlanes[p].GetDistanceToPlane(big->clipVert[i]->position), -0.01f);
}

TEST_F(zCPolygonClipTest, FullVertexPoolIsFatalAndNeverWrittenPast)
{
    zCPolygon* tri = kit.Make({zVEC3(-1, 0, 0), zVEC3(1, 0, 0), zVEC3(1, 1, 0)});
    std::vector<zCMeshVertex*> manyV(2049, tri->vertex[0]);
    std::vector<zCMeshFeature*> manyF(2049, tri->feature[0]);
    {
        zCFatalCapture fatal;
        EXPECT_THROW(tri->ClipToPlane(manyV.data(), manyF.data(), 2049, outV, outF, outN, plusX), zTFatalReport);
        EXPECT_NE(fatal.LastFatal().find("D: z3d(zCPolygon::ClipToPlane)  To many clipped verts in scene"),
                  std::string::npos);
    }
    // With Fatal reports not ending the program the clip simply fails.
    const zLOG::zTExitCallback previous = zLOG::exitCallback;
    zLOG::exitCallback = nullptr;
    int clips = 0;
    while (Clip(tri, plusX))                         // two new corners each
        clips++;
    EXPECT_EQ(clips, 4091);                          // 8182 + 4 x 3 > 8192 stops it
    EXPECT_EQ(zCPolygon::GetNumClipVertUsed(), 8182);
    EXPECT_LE(zCPolygon::GetNumClipVertUsed(), zCPolygon::CLIP_VERT_POOL);
    zLOG::exitCallback = previous;
}

TEST_F(zCPolygonClipTest, FullListPoolDropsPolygonsAndReportsOnce)
{
    zTTestVob vob;
    zCRenderCamera cam;
    SetUpCamera(cam, vob, zVEC3(0, 0, 0));
    zCPolygon* tri = kit.Make({zVEC3(-1, 0, 10), zVEC3(1, 0, 10), zVEC3(0, 1, 10)});
    zCLogRecorder log;
    int drawn = 0, dropped = 0;
    for (int i = 0; i < 5460; i++)
        (tri->ClipToFrustum(1) ? drawn : dropped)++;
    EXPECT_EQ(drawn, 5451);                          // 3 x 5451 = 16353 > 16352
    EXPECT_EQ(dropped, 9);
    EXPECT_EQ(log.Count("D:z3d(zCPolygon::ClipToFrustum) too many clipped Polys in Scene (modeling error?)"), 1);
    zCPolygon::ResetClipPools();
    EXPECT_TRUE(tri->ClipToFrustum(1));
}

TEST_F(zCPolygonClipTest, ScreenBoxAndWireOfTheClippedOutline)
{
    zCPolygon* tri = kit.Make({zVEC3(0, 0, 1), zVEC3(1, 0, 1), zVEC3(0, 1, 1)});
    tri->ResetClipVertList();
    const float xy[3][2] = {{10.4f, 20.0f}, {30.6f, 20.0f}, {10.4f, 5.5f}};
    for (int i = 0; i < 3; i++) {
        tri->vertex[i]->vertScrX = xy[i][0];
        tri->vertex[i]->vertScrY = xy[i][1];
    }
    zAABB2D box;
    tri->GetScreenBBox2D(box);
    EXPECT_EQ(box.mins.x, 10.4f);
    EXPECT_EQ(box.maxs.y, 20.0f);
    tri->DrawWire(4);
    ASSERT_EQ(zlineCache.GetNumLines(), 3);
    EXPECT_EQ(zlineCache.GetLine(0).x2, 31);
    EXPECT_EQ(zlineCache.GetLine(2).y1, 6);          // rounded: 5.5 goes to the even 6
    EXPECT_EQ(zlineCache.GetLine(2).x2, 10);
}

} // namespace
