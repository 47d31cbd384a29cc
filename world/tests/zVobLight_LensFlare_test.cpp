// ============================================================================
//  zVobLight_LensFlare_test.cpp - the lens-flare script, coronas and flares
//
//  A compiled indoor grid of 2 x 2 cells of 600 units, a camera vob at
//  (300, 25, 100) looking along +z through a 640 x 480 view, and a renderer
//  that writes down every polygon drawn with the flares' alpha function:
//  its material, opacity, screen centre and corner light.
// ============================================================================
#include "zVobLight.h"

#include "zBspTestKit.h"
#include "zCameraTestKit.h"
#include "zMaterial.h"
#include "zTextureTestKit.h"
#include "zVob.h"
#include "zWorld.h"

#include "zTestSupport.h"
#include "zWorldTestSupport.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

namespace {

// Every polygon drawn with the flares' alpha function (ADD).
class zCFlareRecorder : public zCTestTexRenderer {
public:
    // The opacity is copied at the time of drawing, because the material holds only the latest
    // value and the next flare drawn with it may change that.
    struct zTDraw {
        zCMaterial* material;
        int         alpha;
        float       x, y;                                       // the mean of the drawn corners
        zTRGBA      light;                                      // the first corner's dynamic light
    };
    void        DrawPoly(zCPolygon* poly) override
    {
        // Other alpha functions belong to ordinary surfaces and are left out, so the list holds
        // flares even when a whole world is drawn. A polygon clipped away entirely has no corners
        // to average.
        if (!poly->material || poly->material->alphaFunc != zRND_ALPHA_FUNC_ADD || poly->numClipVert < 1)
            return;
        zTDraw d{poly->material, poly->material->color.alpha, 0.0f, 0.0f, poly->feature[0]->lightDyn};
        // Each corner adds its share of the mean: x values of 300, 340, 340 and 300 add 75 + 85 +
        // 85 + 75 = 320.
        for (int i = 0; i < poly->numClipVert; ++i) {
            d.x += poly->clipVert[i]->vertScrX / float(poly->numClipVert);
            d.y += poly->clipVert[i]->vertScrY / float(poly->numClipVert);
        }
        draws.push_back(d);
    }
    std::vector<zTDraw> draws;
};

const zVEC3 kEye(300.0f, 25.0f, 100.0f);                       // rooms are 50 high

// Holds the scene shared by the tests: world, camera and recording renderer. Members are destroyed
// in reverse order, so the camera goes before the world, and the world before the renderer and the
// log.
class zLensFlare : public zCRenderTestKit {
protected:
    zCWorldTestClasses classes;
    zCWorldScratchDir dir;
    zCFlareRecorder rnd;
    zCLogRecorder   log;
    zCWorld         world;
    zCRenderCamera  camera;
    zCVob*          camVob = nullptr;
    // Visuals on which a test still holds its own reference; TearDown gives these back.
    std::vector<zCTestVisual*> visuals;

    void SetUp() override
    {
        zCRenderTestKit::SetUp();
        zCWorld::InstallRenderCalls();                          // real vobs behind the camera's calls
        // Set after the base SetUp, so that the recorder is the renderer in use when the test
        // draws.
        zrenderer = &rnd;
        zBspGridTree grid(world.bspTree, zBSP_MODE_INDOOR, 2, 600.0f);
        // The tree is built directly by the grid kit, so the world has to be marked as compiled by
        // hand.
        world.compiled = 1;
        camVob = new zCVob;
        // Place only writes matrices, so the camera vob gets its position before the world takes
        // it in.
        Place(camVob, kEye);
        world.InsertVob(camVob);
        camera.SetFarClipZ(50000.0f);
        // The camera takes its vob and its view first and becomes the current one last, when both
        // are in place.
        camera.SetVob(camVob);
        camera.SetTargetView(screen.AsView());
        camera.MakeCurrent();
    }
    void TearDown() override
    {
        // The vobs go first, while the visuals they may use are still held by the references
        // released next. The loaded effects are static and would otherwise reach the following
        // test, and renderedVob could still point to a vob just deleted.
        world.DeleteVobs(nullptr);
        for (zCTestVisual* v : visuals)
            v->Release();
        zCVobLight::ReleaseLensFlares();
        zCVob::renderedVob = nullptr;
        zCRenderTestKit::TearDown();
    }

    // Writes the position into the local and the world matrix alike, without a parent's transform
    // and without refreshing boxes or filing. For a child vob the given position is therefore the
    // world position.
    static void Place(zCVob* vob, const zVEC3& pos)
    {
        vob->trafo = zMAT4::MakeIdentity();
        vob->trafo.SetTranslation(pos);
        vob->trafoOSToWS = vob->trafo;
    }

    void Script(const std::string& text)
    {
        std::filesystem::create_directories(dir.Path("_intern"));
        // The temporary stream is closed at the end of this statement, so the file is complete
        // before a loader opens it. Binary mode keeps line ends exactly as the test wrote them.
        std::ofstream(dir.Path("_intern/lensflare.txt"), std::ios::binary) << text;
    }

    // A vob standing in the way: a two-sided square of 100 across the view
    // at `centre` (a mesh, which rays meet only within their length).
    zCVob* Obstacle(const zVEC3& centre, zCVob* parent = nullptr)
    {
        zCMesh* square = zCMesh::MakeQuadMesh(true);
        zCVob* vob = new zCVob;
        vob->SetVisual(square);
        square->Release();                                      // the vob holds it
        // An obstacle is placed before it is inserted, so the world takes it in where it stands.
        Place(vob, centre);
        if (parent)
            world.InsertVobUnderVob(vob, parent);
        else
            world.InsertVob(vob);
        return vob;
    }

    zCVobLight* Light(const zVEC3& pos, zCVob* parent = nullptr)
    {
        auto* light = new zCVobLight;
        if (parent)
            world.InsertVobUnderVob(light, parent);
        else
            world.InsertVob(light);
        // Placing comes after insertion, so this position stands whatever the insertion did to the
        // matrices.
        Place(light, pos);                                      // where the flares look for it
        return light;
    }

    // Warnings of the script reader.
    int Warnings() const { return log.Count("Warn: "); }
};

// ----------------------------------------------------------------------------
//  The script
// ----------------------------------------------------------------------------

TEST_F(zLensFlare, ABlockWithoutElementsTakesNoNumber)
{
    // One script gathers the forms the reader has to accept: an empty block, a commented-out
    // element, keywords in small letters, tabs between values and a line ending in a carriage
    // return.
    Script("// effects\n"
           "LENSFLARE EMPTY\n"
           "{\n"
           "}\n"
           "lensflare full\n"
           "{\n"
           "  // *FLARE (\"COMMENTED.TGA\" 100 100 1)\n"
           "\t*corona (\"flare_glow.tga\" 400 30 200 1000)\r\n"
           "  *FLARE (\"FLARE_RING.TGA\"\t900 120 0.5)\n"
           "}\n");
    zCVobLight::LoadLensFlareScript();

    // The empty block is skipped when numbers are given out, so the second block becomes effect 1.
    // Numbers start at 1.
    EXPECT_EQ(zCVobLightSettings::s_numLensFlareFX, 1);
    EXPECT_EQ(log.Count("Info:"), 1);
    EXPECT_TRUE(log.Contains("D: Loading lensflare-script 'lensflare.txt' (1 fx)."));
    EXPECT_EQ(Warnings(), 0);
    const zCArray<zTLensFlare>* fx = zCVobLight::GetLensFlareFX(1);
    ASSERT_NE(fx, nullptr);
    ASSERT_EQ(fx->GetNumInArray(), 2);

    const zTLensFlare& corona = (*fx)[0];
    // The corona line lists size, least opacity, opacity and fade distance, in that order.
    EXPECT_EQ(corona.size, 400.0f);
    EXPECT_EQ(corona.minAlpha, 30);
    EXPECT_EQ(corona.alpha, 200);
    EXPECT_EQ(corona.fadeDistance, 1000);
    const zTLensFlare& flare = (*fx)[1];
    // A flare line lists size, opacity and position. It has no least opacity, and the -1 below
    // marks that.
    EXPECT_EQ(flare.size, 900.0f);
    EXPECT_EQ(flare.alpha, 120);
    EXPECT_EQ(flare.position, 0.5f);
    EXPECT_EQ(flare.minAlpha, -1);
    for (const zTLensFlare* e : {&corona, &flare}) {
        ASSERT_NE(e->material, nullptr);
        EXPECT_EQ(e->material->alphaFunc, zRND_ALPHA_FUNC_ADD);
        EXPECT_EQ(e->material->color.r, 255);                   // not the texture's mean colour
        EXPECT_EQ(e->material->color.g, 255);
        EXPECT_EQ(e->material->color.b, 255);
        EXPECT_EQ(e->material->color.alpha, e->alpha);
    }
    // The script names this texture in small letters; the material reports it in capitals.
    EXPECT_EQ(corona.material->GetTextureName(), "FLARE_GLOW.TGA");
    EXPECT_EQ(flare.material->GetTextureName(), "FLARE_RING.TGA");

    // The lights accept the numbers loaded.
    zCVobLightSettings settings;
    // With one effect loaded, 1 is the highest number a light accepts. Asking for 2 changes
    // nothing, so the setting stays at 1.
    settings.SetLensFlareFX(1);
    EXPECT_EQ(settings.lensflareFXNo, 1);
    settings.SetLensFlareFX(2);
    EXPECT_EQ(settings.lensflareFXNo, 1);
}

TEST_F(zLensFlare, AMissingScriptIsReportedAndLeavesNoEffects)
{
    // A good script is loaded first, so that the failed load has an effect to discard.
    Script("LENSFLARE A\n{\n*FLARE (\"FLARE_RING.TGA\" 900 120 0.5)\n}\n");
    zCVobLight::LoadLensFlareScript();
    ASSERT_EQ(zCVobLightSettings::s_numLensFlareFX, 1);

    std::filesystem::remove(dir.Path("_intern/lensflare.txt"));
    log.Clear();
    zCVobLight::LoadLensFlareScript();
    EXPECT_EQ(Warnings(), 1);
    EXPECT_TRUE(log.Contains("D: zVob(zCVobLight::LoadLensFlareScript): File not found: lensflare.txt"));
    EXPECT_FALSE(log.Contains("Loading lensflare-script"));
    // A failed load does not keep the earlier effects: the count drops to 0 and number 1 no longer
    // resolves.
    EXPECT_EQ(zCVobLightSettings::s_numLensFlareFX, 0);
    EXPECT_EQ(zCVobLight::GetLensFlareFX(1), nullptr);
}

// Damaged element lines: each is reported, its values fall back, and the
// effect still loads.
TEST_F(zLensFlare, DamagedElementLinesAreReportedAndReadWithDefaults)
{
    struct zTCase {
        const char* line;
        const char* report;
        const char* texture;
        float       size;
        int         minAlpha, alpha, fadeDistance;
        float       position;
    };
    // A number is read as far as it goes, so 9X0 gives 9 and ABC gives 0. NAN and INF become 0.
    // Opacities are pulled into 0..255, so 300 becomes 255 and -7 becomes 0, while the oversized
    // fade distance stops at the largest int. Without the opening bracket nothing on the line is
    // read, not even the texture. A size of 0 is kept as written and only reported.
    const zTCase cases[] = {
        {"*FLARE (FLARE_RING.TGA 900 120 0.5)", "is not in double quotes", "FLARE_RING.TGA", 900, -1, 120, 0, 0.5f},
        {"*FLARE (\"FLARE_RING.TGA 900 120 0.5)", "is not in double quotes", "FLARE_RING.TGA", 900, -1, 120, 0, 0.5f},
        {"*FLARE \"FLARE_RING.TGA\" 900 120 0.5", "without \"(\"", "", 0, -1, 0, 0, 0.0f},
        {"*FLARE (\"FLARE_RING.TGA\" 900 120 0.5", "without \")\"", "FLARE_RING.TGA", 900, -1, 120, 0, 0.5f},
        {"*FLARE (\"FLARE_RING.TGA\" 9X0 ABC)", "malformed size, alpha, position", "FLARE_RING.TGA", 9, -1, 0, 0, 0.0f},
        {"*FLARE (\"FLARE_RING.TGA\" NAN 300 INF)", "alpha 300 is outside 0..255", "FLARE_RING.TGA", 0, -1, 255, 0, 0.0f},
        {"*CORONA (\"FLARE_GLOW.TGA\" 400 -1 -7 99999999999)", "minAlpha -1 is outside", "FLARE_GLOW.TGA", 400, 0, 0,
         2147483647, 0.0f},
        {"*CORONA (\"FLARE_GLOW.TGA\" 0 10 20 30)", "is not above 0; the element is never drawn", "FLARE_GLOW.TGA", 0, 10, 20, 30, 0.0f},
    };
    for (const zTCase& c : cases) {
        SCOPED_TRACE(c.line);
        log.Clear();
        Script(std::string("LENSFLARE X\n{\n") + c.line + "\n}\n");
        zCVobLight::LoadLensFlareScript();
        EXPECT_TRUE(log.Contains(c.report)) << (log.Lines().empty() ? "" : log.Lines().back());
        EXPECT_TRUE(log.Contains("D: zVob(zCVobLight::LoadLensFlareScript): lensflare.txt line 3: "));
        ASSERT_EQ(zCVobLightSettings::s_numLensFlareFX, 1);
        const zTLensFlare& e = (*zCVobLight::GetLensFlareFX(1))[0];
        EXPECT_EQ(e.material->GetTextureName(), c.texture);
        EXPECT_EQ(e.size, c.size);
        EXPECT_EQ(e.minAlpha, c.minAlpha);
        EXPECT_EQ(e.alpha, c.alpha);
        EXPECT_EQ(e.fadeDistance, c.fadeDistance);
        EXPECT_EQ(e.position, c.position);
    }
}

TEST_F(zLensFlare, AnUnclosedLastBlockIsReportedAndLeftOut)
{
    // Block B runs into the end of the file. Only A may be counted, although B's element line is
    // sound.
    Script("LENSFLARE A\n{\n*FLARE (\"FLARE_RING.TGA\" 900 120 0.5)\n}\n"
           "LENSFLARE B\n{\n*FLARE (\"FLARE_DISC.TGA\" 900 120 0.5)\n");
    zCVobLight::LoadLensFlareScript();
    EXPECT_EQ(zCVobLightSettings::s_numLensFlareFX, 1);
    EXPECT_TRUE(log.Contains("has no closing \"}\" and is left out"));
}

// ----------------------------------------------------------------------------
//  Drawing over a light
// ----------------------------------------------------------------------------

class zLensFlareDraw : public zLensFlare {
protected:
    void SetUp() override
    {
        zLensFlare::SetUp();
        // The corona becomes effect 1 and the string of three flares effect 2. The opacities 100,
        // 110 and 120 differ, so a recorded draw can be traced to its element.
        Script("LENSFLARE CORONA\n{\n*CORONA (\"FLARE_GLOW.TGA\" 400 30 200 1000)\n}\n"
               "LENSFLARE STRING\n{\n"
               "*FLARE (\"FLARE_RING.TGA\" 4000 100 0)\n"
               "*FLARE (\"FLARE_RING.TGA\" 4000 110 1)\n"
               "*FLARE (\"FLARE_DISC.TGA\" 4000 120 2)\n"
               "}\n");
        zCVobLight::LoadLensFlareScript();
        // A fatal failure in SetUp keeps the test body from running, so the tests can rely on both
        // effects.
        ASSERT_EQ(zCVobLightSettings::s_numLensFlareFX, 2);
    }
};

TEST_F(zLensFlareDraw, ACoronaFadesWhenNearAndBeforeTheFarClip)
{
    zCVobLight* light = Light(kEye);
    light->lightData.color = zTRGBA{255, 160, 60, 255};
    // The range is a static shared with other tests, so it is saved here and put back at the end.
    const int camLight = zCPolygon::s_camLightRange;
    zCPolygon::s_camLightRange = 0;                             // the renderer's camera light would brighten it
    struct zTCase { float depth, farClip; int alpha; };
    // Near the eye the opacity is depth * 200 / 1000, never below the least value of 30 and never
    // above 200. Towards the far clip a second fade applies: at depth 2000 with the clip at 2325
    // only 325 units remain.
    const zTCase cases[] = {
        {250.0f, 50000.0f, 50},                                 // 250 * 200 / 1000
        {100.0f, 50000.0f, 30},                                 // 20, raised to the least
        {2000.0f, 50000.0f, 200},                               // beyond the fade distance
        {2000.0f, 2325.0f, 100},                                // 200 * 325 / 650 before the far clip
        {1000.0f, 50000.0f, 200},                               // at the fade distance: 1000 * 200 / 1000
    };
    for (const zTCase& c : cases) {
        SCOPED_TRACE(c.depth);
        rnd.draws.clear();
        // The light moves straight ahead of the eye, so only its depth changes and the corona
        // stays in the middle of the 640 x 480 view.
        Place(light, kEye + zVEC3(0.0f, 0.0f, c.depth));
        camera.SetFarClipZ(c.farClip);
        zCVobLight::RenderLensFlare(1, light);
        ASSERT_EQ(rnd.draws.size(), 1u);
        EXPECT_EQ(rnd.draws[0].alpha, c.alpha);
        EXPECT_NEAR(rnd.draws[0].x, 320.0f, 0.5f);             // on the light, here the screen centre
        EXPECT_NEAR(rnd.draws[0].y, 240.0f, 0.5f);
        EXPECT_EQ(rnd.draws[0].light.r, 255);                   // in the light's colour
        EXPECT_EQ(rnd.draws[0].light.g, 160);
        EXPECT_EQ(rnd.draws[0].light.b, 60);
    }

    // Behind the eye or beyond the far clip: nothing.
    rnd.draws.clear();
    Place(light, kEye + zVEC3(0.0f, 0.0f, -50.0f));
    zCVobLight::RenderLensFlare(1, light);
    camera.SetFarClipZ(1000.0f);
    // The light lies exactly at the far clip of 1000, which already counts as beyond it.
    Place(light, kEye + zVEC3(0.0f, 0.0f, 1000.0f));
    zCVobLight::RenderLensFlare(1, light);
    EXPECT_TRUE(rnd.draws.empty());
    zCPolygon::s_camLightRange = camLight;
}

TEST_F(zLensFlareDraw, FlaresLieOnTheLineThroughTheScreenCentre)
{
    // 1000 ahead, 200 right and 100 up: the light's point lies right of and
    // above the centre.
    zCVobLight* light = Light(kEye + zVEC3(200.0f, 100.0f, 1000.0f));
    // The light is 200 to the right at a depth of 1000, hence 200 / 1000 = 0.2 of the projection
    // scale. The 0.1 for the height is subtracted because screen y grows downwards.
    const float sx = camera.vpCenterX + 0.2f * camera.projScale;
    const float sy = camera.vpCenterY - 0.1f * camera.projScale;
    zCVobLight::RenderLensFlare(2, light);
    ASSERT_EQ(rnd.draws.size(), 3u);
    EXPECT_NEAR(rnd.draws[0].x, sx, 0.5f);                      // position 0: on the light
    EXPECT_NEAR(rnd.draws[0].y, sy, 0.5f);
    EXPECT_NEAR(rnd.draws[1].x, camera.vpCenterX, 0.5f);        // 1: the centre
    EXPECT_NEAR(rnd.draws[1].y, camera.vpCenterY, 0.5f);
    // A position p puts a flare at light + p * (centre - light). With the centre at 320 and the
    // light at 420, position 2 gives 420 - 200 = 220, as far to the left as the light is to the
    // right.
    EXPECT_NEAR(rnd.draws[2].x, 2.0f * camera.vpCenterX - sx, 0.5f);    // 2: mirrored
    EXPECT_NEAR(rnd.draws[2].y, 2.0f * camera.vpCenterY - sy, 0.5f);
    EXPECT_EQ(rnd.draws[2].alpha, 120);

    // From the screen point alone (the sun), the same places.
    rnd.draws.clear();
    // This entry point takes no vob, only the screen position, and must spread the same three
    // flares along the same line.
    zCVobLight::RenderLensFlareAtScreenPos(2, sx, sy);
    ASSERT_EQ(rnd.draws.size(), 3u);
    EXPECT_NEAR(rnd.draws[2].x, 2.0f * camera.vpCenterX - sx, 0.5f);
    EXPECT_NEAR(rnd.draws[2].y, 2.0f * camera.vpCenterY - sy, 0.5f);

    // Off the screen: nothing.
    rnd.draws.clear();
    // One pixel left of the view is enough to draw nothing. The light placed next is five times as
    // far to the side as it is ahead, well outside the view.
    zCVobLight::RenderLensFlareAtScreenPos(2, -1.0f, sy);
    Place(light, kEye + zVEC3(5000.0f, 0.0f, 1000.0f));
    zCVobLight::RenderLensFlare(2, light);
    EXPECT_TRUE(rnd.draws.empty());
}

TEST_F(zLensFlareDraw, TheCameraKeepsItsTransformsAfterTheFlares)
{
    zCVobLight* light = Light(kEye + zVEC3(0.0f, 0.0f, 800.0f));
    const zMAT4 before = camera.camMatrix;
    const zVEC3 eyeBefore = zCRenderCamera::activeCamPos;
    zCVobLight::RenderLensFlare(2, light);
    // Unchanged matrices would prove nothing if no flare had been drawn.
    ASSERT_FALSE(rnd.draws.empty());
    for (int r = 0; r < 4; ++r)
        for (int c = 0; c < 4; ++c)
            EXPECT_EQ(camera.camMatrix[r][c], before[r][c]);
    EXPECT_EQ(zCRenderCamera::activeCamPos.z, eyeBefore.z);
}

TEST_F(zLensFlareDraw, AnObstacleHidesTheFlaresOnlyWithinNineTenthsOfTheWayUnlessItIsTheLightsParent)
{
    // Whether the string of three flares is drawn.
    const auto shown = [&](zCVobLight* light) {
        // The recorder collects over the whole test, so each question starts from an empty list.
        rnd.draws.clear();
        zCVobLight::RenderLensFlare(2, light);
        return rnd.draws.size() == 3u;
    };
    // With the light 1000 away, only obstacles nearer than 900 count. The lantern at 450 would
    // block the view, but it is the light's parent and is passed over.
    zCVob* lantern = Obstacle(kEye + zVEC3(0.0f, 0.0f, 450.0f));
    zCVobLight* light = Light(kEye + zVEC3(0.0f, 0.0f, 1000.0f), lantern);
    EXPECT_TRUE(shown(light));                                  // its own lantern stands in the way
    // Obstacles stay in the world, so the order matters: the squares that must not hide the flares
    // come first, and the one at 850 is the only new reason for the last answer.
    Obstacle(kEye + zVEC3(0.0f, 0.0f, 950.0f));
    EXPECT_TRUE(shown(light));                                  // in the last tenth
    Obstacle(kEye + zVEC3(0.0f, 0.0f, 850.0f));
    EXPECT_FALSE(shown(light));
}

TEST_F(zLensFlareDraw, NumbersOutsideTheLoadedEffectsDoNothing)
{
    zCVobLight* light = Light(kEye + zVEC3(0.0f, 0.0f, 1000.0f));
    // A reference to the loaded list itself, so changes made through SetLensFlareFXAlpha are
    // visible in it.
    const zCArray<zTLensFlare>& string = *zCVobLight::GetLensFlareFX(2);
    // With two effects loaded these are the numbers just outside either end, 0 and 3, a negative
    // one and a very large one.
    for (int fxNo : {0, -1, 3, 1 << 30}) {
        SCOPED_TRACE(fxNo);
        zCVobLight::RenderLensFlare(fxNo, light);
        zCVobLight::RenderLensFlareAtScreenPos(fxNo, 320.0f, 240.0f);
        zCVobLight::SetLensFlareFXAlpha(fxNo, 7);
        EXPECT_EQ(zCVobLight::GetLensFlareFX(fxNo), nullptr);
    }
    EXPECT_TRUE(rnd.draws.empty());
    // Still the 100 from the script, so none of the refused calls wrote its 7 into a material.
    EXPECT_EQ(string[0].material->color.alpha, 100);

    zCVobLight::SetLensFlareFXAlpha(2, 77);
    for (int i = 0; i < string.GetNumInArray(); ++i)
        EXPECT_EQ(string[i].material->color.alpha, 77);
    // An opacity above the range is limited, so 300 is stored as 255.
    zCVobLight::SetLensFlareFXAlpha(2, 300);
    EXPECT_EQ(string[0].material->color.alpha, 255);
}

TEST_F(zLensFlareDraw, TheWorldDrawsALightsEffectAfterItsVisual)
{
    zCVobLight* light = Light(kEye + zVEC3(0.0f, 0.0f, 400.0f));
    auto* visual = new zCTestVisual(zVISUAL_KIND_MESH, zBspBox(-10, -10, -10, 10, 10, 10), "", true);
    // The test's own reference outlives the vob and is released in TearDown, after the vobs are
    // gone.
    visuals.push_back(visual);
    light->SetVisual(visual);
    light->SetLightRange(50.0f, true);

    // The first pass is the control: light and visual are there, but without an effect number no
    // additive polygon is drawn. The second pass then differs only in that number.
    world.Render(&camera);                                      // no effect named
    EXPECT_TRUE(rnd.draws.empty());

    light->lightData.SetLensFlareFX(1);
    world.Render(&camera);
    // Effect 1 has a single element, so exactly one draw is expected, and comparing material
    // pointers shows that it is the corona.
    ASSERT_EQ(rnd.draws.size(), 1u);
    EXPECT_EQ(rnd.draws[0].material, (*zCVobLight::GetLensFlareFX(1))[0].material);
}

} // namespace
