// ============================================================================
//  zPolygonLight_test.cpp - corner lighting and texture mapping
// ============================================================================
#include "zCameraTestKit.h"

#include "zMaterial.h"

namespace {

class zCPolygonLightTest : public zCRenderTestKit {
protected:
    zCPolyKit kit;
    zCArray<zCBspVob*> lights;
    std::deque<zTTestLight> lightStore;

    zCBspVob* Light(const zVEC3& pos, zTRGBA color, float range, int quality)
    {
        lightStore.emplace_back(pos, color, range, 1.0f / range, quality);
        lights.Append(lightStore.back().AsLight());
        return lightStore.back().AsLight();
    }
    // A lit triangle whose first corner sits at `corner`, normals along +z.
    zCPolygon* Tri(const zVEC3& corner, bool withMaterial = true)
    {
        zCPolygon* poly = kit.Make({corner, corner + zVEC3(1, 0, 0), corner + zVEC3(0, -1, 0)});
        for (int i = 0; i < 3; i++)
            poly->feature[i]->vertNormal = zVEC3(0, 0, 1);
        if (withMaterial) {
            zCMaterial* mat = new zCMaterial;
            poly->SetMaterial(mat);
            mat->Release();
        }
        return poly;
    }
    static zTRGBA Dyn(const zCPolygon* p, int i) { return p->feature[i]->lightDyn; }
};

TEST_F(zCPolygonLightTest, CheapQualitiesGiveFullLightAtTheLightAndNoneAtTheRange)
{
    for (int quality : {2, 3}) {
        lights.FreeArray();
        zCPolygon* poly = Tri(zVEC3(0, 0, 0));
        poly->SetStaticLight(zTRGBA{10, 20, 30, 40});
        poly->SetDynamicLight(zTRGBA{99, 99, 99, 99});
        // The second corner lies at the light's range: 1 for both distances' x axis
        // (Manhattan 1; approximate 15/16, so the range is set to that).
        const float range = quality == 3 ? 1.0f : 0.9375f;
        Light(zVEC3(0, 0, 0), zTRGBA{200, 100, 0, 0}, range, quality);
        zCPolygon* list[] = {poly};
        zCPolygon::LightPolyList(lights, list, 1, nullptr);
        EXPECT_EQ(Dyn(poly, 0).GetPacked(), (zTRGBA{10 + 199, 20 + 99, 30, 40}).GetPacked()) << quality;
        EXPECT_EQ(Dyn(poly, 1).GetPacked(), (zTRGBA{10, 20, 30, 40}).GetPacked()) << quality;
    }
}

TEST_F(zCPolygonLightTest, TwoStrongLightsSaturateAndAMatrixMovesTheLights)
{
    zCPolygon* poly = Tri(zVEC3(5, 0, 0));
    Light(zVEC3(0, 0, 0), zTRGBA{200, 0, 0, 0}, 10.0f, 3);
    Light(zVEC3(0, 0, 0), zTRGBA{200, 0, 0, 0}, 10.0f, 3);
    const zMAT4 toPoly = zMAT4::MakeTranslation(zVEC3(5, 0, 0));
    zCPolygon* list[] = {poly};
    zCPolygon::LightPolyList(lights, list, 1, &toPoly);
    EXPECT_EQ(Dyn(poly, 0).r, 255);
    EXPECT_EQ(Dyn(poly, 0).g, 0);
}

TEST_F(zCPolygonLightTest, NormalModeLightsFacingCornersOnlyAndSkipsPortalsAndBareOnes)
{
    zCPolygon* facing = Tri(zVEC3(0, 0, 0));
    zCPolygon* away = Tri(zVEC3(0, 0, 0));
    for (int i = 0; i < 3; i++)
        away->feature[i]->vertNormal = zVEC3(0, 0, -1);
    zCPolygon* portal = Tri(zVEC3(0, 0, 0));
    portal->flags = 1;
    zCPolygon* bare = Tri(zVEC3(0, 0, 0), false);
    for (zCPolygon* p : {facing, away, portal, bare})
        p->SetDynamicLight(zTRGBA{7, 7, 7, 255});

    Light(zVEC3(0, 0, 1), zTRGBA{255, 255, 255, 0}, 10.0f, 0);
    zCPolygon* list[] = {facing, away, portal, bare};
    zCPolygon::LightPolyList(lights, list, 4, nullptr);
    EXPECT_GT(Dyn(facing, 0).r, 200);                // reset to static (0), then lit
    EXPECT_EQ(Dyn(away, 0).r, 0);                    // reset, facing away: nothing added
    EXPECT_EQ(Dyn(portal, 0).r, 7);                  // not even reset
    EXPECT_EQ(Dyn(bare, 0).r, 7);
}

TEST_F(zCPolygonLightTest, NegativeLightTermsNeverDarkenBelowZero)
{
    zCPolygon* poly = Tri(zVEC3(0, 0, 0));
    poly->material->offset = -2.0f;
    poly->SetStaticLight(zTRGBA{5, 5, 5, 255});
    Light(zVEC3(0, 0, 1), zTRGBA{255, 255, 255, 0}, 10.0f, 0);
    zCPolygon* list[] = {poly};
    zCPolygon::LightPolyList(lights, list, 1, nullptr);
    EXPECT_EQ(Dyn(poly, 0).GetPacked(), (zTRGBA{5, 5, 5, 255}).GetPacked());
}

TEST_F(zCPolygonLightTest, ClippedCornersTakeTheLightByTheirNormals)
{
    zCPolygon* poly = Tri(zVEC3(0, 0, 0));
    poly->feature[1]->vertNormal = zVEC3(0, 0, -1);
    poly->ResetClipVertList();
    poly->CopyStaticToDynamicLight();
    Light(zVEC3(0, 0, 2), zTRGBA{0, 0, 255, 0}, 4.0f, 0);
    Light(zVEC3(0, 0, 2), zTRGBA{0, 0, 255, 0}, 1.0f, 0);   // out of reach
    poly->LightDynamicClipped(lights);
    // d = 2 x 15/16, cos = 2 / d, v = cos x (1 - d / 4) x 255 = 144.5
    EXPECT_NEAR(Dyn(poly, 0).b, 144, 1);
    EXPECT_EQ(Dyn(poly, 1).b, 0);                    // facing away
    EXPECT_EQ(Dyn(poly, 0).alpha, 255);

    poly->flags = 2;                                 // a portal takes no light
    poly->CopyStaticToDynamicLight();
    poly->LightDynamicClipped(lights);
    EXPECT_EQ(Dyn(poly, 0).b, 0);
}

TEST_F(zCPolygonLightTest, CameraLightNeedsARangeOfFiftyAndReachesThatDepth)
{
    zCPolygon* poly = Tri(zVEC3(0, 0, 0));
    poly->material->offset = 0.2f;
    poly->ResetClipVertList();
    const float depths[3] = {50.0f, 51.0f, 10.0f};
    for (int i = 0; i < 3; i++)
        poly->vertex[i]->vertCamSpace = zVEC3(0, 0, depths[i]);

    poly->ApplyCamLight(zVEC3(0, 0, 100), 49);
    EXPECT_EQ(Dyn(poly, 2).GetPacked(), 0xFF000000u);
    poly->ApplyCamLight(zVEC3(0, 0, 100), 50);
    EXPECT_EQ(Dyn(poly, 0).GetPacked(), (zTRGBA{51, 51, 51, 255}).GetPacked());  // only the offset at the edge
    EXPECT_EQ(Dyn(poly, 1).GetPacked(), 0xFF000000u);
    EXPECT_GT(Dyn(poly, 2).r, 51);
    EXPECT_EQ(Dyn(poly, 2).r, Dyn(poly, 2).b);       // white
}

TEST_F(zCPolygonLightTest, MappingFromAxesAndCorrectionTowardZero)
{
    zCPolygon* poly = kit.Make({zVEC3(3, 4, 0), zVEC3(5, 4, 0), zVEC3(3, 7, 0)});
    poly->TexApplyMapping(zVEC3(1, 1, 0), zVEC3(1, 0, 0), zVEC3(0, 1, 0), false);
    EXPECT_EQ(poly->feature[1]->texu, 4.0f);
    EXPECT_EQ(poly->feature[1]->texv, 3.0f);
    EXPECT_EQ(poly->feature[2]->texv, 6.0f);

    zCMaterial* mat = new zCMaterial;
    mat->texScale = zVEC2(0.5f, 2.0f);
    poly->SetMaterial(mat);
    mat->Release();
    poly->TexApplyMapping(zVEC3(1, 1, 0), zVEC3(1, 0, 0), zVEC3(0, 1, 0), true);
    EXPECT_EQ(poly->feature[1]->texu, 8.0f);
    EXPECT_EQ(poly->feature[1]->texv, 1.5f);

    struct { float u0, u1, shifted0, shifted1; } cases[] = {
        { 10.2f, 11.8f, -0.8f, 0.8f }, { -3.5f, -1.5f, -1.5f, 0.5f }, { -0.4f, 0.6f, -0.4f, 0.6f },
    };
    for (const auto& c : cases) {
        poly->SetMapping(zVEC2(c.u0, 0), zVEC2(c.u1, 0), zVEC2(c.u0, 0));
        poly->TexCorrectUV();
        EXPECT_NEAR(poly->feature[0]->texu, c.shifted0, 1e-5f);
        EXPECT_NEAR(poly->feature[1]->texu, c.shifted1, 1e-5f);
    }
}

TEST_F(zCPolygonLightTest, PlanarMappingLiesInThePlane)
{
    zCPolygon* poly = kit.Make({zVEC3(0, 0, 0), zVEC3(2, 0, 0), zVEC3(0, 2, 0)});
    poly->TexApplyPlanarMapping(1.0f, 1.0f, false);
    // Distances along the plane stay distances in u and v.
    const float du = poly->feature[1]->texu - poly->feature[0]->texu;
    const float dv = poly->feature[1]->texv - poly->feature[0]->texv;
    EXPECT_NEAR(du * du + dv * dv, 4.0f, 1e-4f);
}

} // namespace
