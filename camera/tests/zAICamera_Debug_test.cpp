// ============================================================================
//  zAICamera_Debug_test.cpp - the camera's debugging aids: world lines through
//  the render camera, the control dots, the marker vobs and the overlay
// ============================================================================
#include "zMeleeTestKit.h"

#include "cMath.h"
#include "zBareRenderer.h"
#include "zFile3d.h"
#include "zVobLight.h"
#include "zWorldTestSupport.h"

#include <cstring>
#include <string>
#include <utility>
#include <vector>

namespace {

// Records the depth-tested lines while it stands in for the board.
class zCLineRecorder : public zCBareRenderer {
public:
    // The two ends in screen pixels, each with w, the reciprocal of its depth: depth 100 gives
    // 0.01.
    struct zTLine { int x1, y1; float w1; int x2, y2; float w2; int color; };
    std::vector<zTLine> lines;

    // Takes the place of zrenderer until the destructor puts the former one back, so recorders
    // must end in the reverse order of their making.
    zCLineRecorder() : board(zrenderer) { zrenderer = this; }
    ~zCLineRecorder() override { zrenderer = board; }
    void DrawLineDepth(int x1, int y1, float w1, int x2, int y2, float w2, int color) override
    {
        lines.push_back({ x1, y1, w1, x2, y2, w2, color });
    }

private:
    zCRenderer* board;
};

class zAICameraDebugTest : public zCMeleeCameraTest {
protected:
    zCTestVisualLoaders loaders;

    // The camera at the origin looking along +z, current.
    void LookAlongZ()
    {
        camVob->SetWorldTransform(zMAT4::MakeIdentity());
        // The vob is set before the camera is made current, so the current camera already has the
        // pose given above.
        renderCamera.SetVob(camVob);
        renderCamera.MakeCurrent();
    }
    // The control dots, drawn as the frame step draws them: inside the bracket.
    void DrawDots()
    {
        camVob->BeginMovement();
        cam->DrawControlDots();
        camVob->EndMovement();
    }
};

TEST_F(zAICameraDebugTest, WorldLinesAreCutAtDepthOneAndClippedToTheScreen)
{
    Start();
    LookAlongZ();
    // A line is cut where its depth is 1, so an end moved there has w = 1. From z = -99 to 101 the
    // cut lies halfway, and the far end keeps 1/101; from 400 to -400 the first end keeps 1/400 =
    // 0.0025.
    const struct { const char* what; zVEC3 a, b; int drawn; float w1, w2; } cases[] = {
        { "both ends nearer than depth 1", zVEC3(-50, 0, 0.5f), zVEC3(50, 0, 0.9f), 0, 0, 0 },
        { "both ends behind the eye", zVEC3(0, 0, -10), zVEC3(5, 0, -100), 0, 0, 0 },
        { "in front", zVEC3(0, 0, 100), zVEC3(50, 0, 200), 1, 0.01f, 0.005f },
        { "first end behind: moved onto depth 1", zVEC3(10, 0, -99), zVEC3(10, 0, 101), 1, 1.0f, 1.0f / 101.0f },
        { "second end behind: moved onto depth 1", zVEC3(0, 10, 400), zVEC3(0, 10, -400), 1, 0.0025f, 1.0f },
        { "beside the screen", zVEC3(5000, 0, 100), zVEC3(6000, 0, 100), 0, 0, 0 },
    };
    for (const auto& c : cases) {
        // A recorder for each case, so lines[0] belongs to this case.
        zCLineRecorder rec;
        zCAICamera::DrawWorldLine(c.a, c.b, 0x1234);
        ASSERT_EQ(int(rec.lines.size()), c.drawn) << c.what;
        // Without a drawn line there is no lines[0] to look at.
        if (!c.drawn)
            continue;
        EXPECT_FLOAT_EQ(rec.lines[0].w1, c.w1) << c.what;
        EXPECT_FLOAT_EQ(rec.lines[0].w2, c.w2) << c.what;
        EXPECT_EQ(rec.lines[0].color, 0x1234);
        for (int v : { rec.lines[0].x1, rec.lines[0].x2 })
            EXPECT_TRUE(v >= 0 && v < 640) << c.what << " " << v;
    }
    EXPECT_EQ(zCLineRecorder().lines.size(), 0u);
    // The same line as the "in front" case, which is drawn when a camera is current; now it must
    // be dropped without touching the missing camera.
    zCRenderCamera::activeCam = nullptr;
    zCLineRecorder rec;
    zCAICamera::DrawWorldLine(zVEC3(0, 0, 100), zVEC3(50, 0, 200), 1);
    EXPECT_TRUE(rec.lines.empty()) << "no current camera";
}

// In CAMMODMELEE the fans stand around the middle of the fight: 34 pairs,
// 68 of the 80 dots, each pair at minRange and maxRange.
TEST_F(zAICameraDebugTest, ControlDotsShowTheMeleeFans)
{
    Start();
    const zVEC3 F(0, 150, 0);
    // With the opponent 300 along +z, the middle of the fight is F + (0, 0, 150), which is where
    // the expected pose below stands.
    zCVob* opp = Fight(F, F + zVEC3(0, 0, 300));
    zTEXT reply;
    cam->EvalConsole("TOGGLE CAMDEBUG", reply);
    camVob->SetWorldTransform(cMath::DirToMatrix(F + zVEC3(600, 300, 150), zVEC3(-0.89f, -0.45f, 0.0f).Normalize()));
    // A vob other than the camera's own, so that the check after drawing can tell whether the
    // render camera got its former vob back.
    zCVob other;
    renderCamera.SetVob(&other);
    zCLineRecorder rec;
    DrawDots();
    EXPECT_EQ(renderCamera.GetVob(), &other) << "the render camera's vob is given back";
    EXPECT_EQ(opp->drawBBox3D, 1);

    const zTCamModeRecord& m = cam->modeRecord;
    const zMAT4 pose = cMath::DirToMatrix(F + zVEC3(0, 0, 150), zVEC3(0, 0, 1));
    float az[40];
    // ASSERT, since the loop below reads az[0] to az[33] and with fewer azimuths would read unset
    // values.
    ASSERT_EQ(zCAICamera::MeleeAzimuthOrder(10.0f, 1, az, 40), 34);
    for (int i = 0; i < 34; i++) {
        // Pair i takes dots 2i (near end) and 2i + 1 (far end), so the last pair, 33, uses dots 66
        // and 67.
        EXPECT_TRUE(Near(cam->debugDots[2 * i]->GetWorldPosition(), zCAICamera::OrbitPosition(az[i], m.bestElevation, m.minRange, pose))) << i;
        EXPECT_TRUE(Near(cam->debugDots[2 * i + 1]->GetWorldPosition(), zCAICamera::OrbitPosition(az[i], m.bestElevation, m.maxRange, pose))) << i;
    }
    // The dots left over by the fans stay at the origin, where they were made.
    for (int i = 68; i < 80; i++)
        EXPECT_TRUE(cam->debugDots[i]->GetWorldPosition() == zVEC3(0.0f)) << i;
    // A band rather than an exact figure: one line for each pair is the most, and lines that miss
    // the screen are not drawn.
    EXPECT_GT(rec.lines.size(), 10u);
    EXPECT_LE(rec.lines.size(), 34u);

    // Outside the melee modes the dots stay where they are, and nothing is drawn.
    const zVEC3 first = cam->debugDots[0]->GetWorldPosition();
    cam->LoadCamSys(CAMMODNORMAL, 1, None());
    // Target and focus move well away, so dots that were still being placed would show it.
    targetVob->SetWorldPosition(zVEC3(500, 100, 500));
    cam->focusPos = zVEC3(500, 120, 500);
    rec.lines.clear();
    DrawDots();
    EXPECT_TRUE(cam->debugDots[0]->GetWorldPosition() == first);
    EXPECT_TRUE(rec.lines.empty());
    // `other` is a local of this test; the render camera must not keep pointing at it after the
    // scope ends.
    renderCamera.SetVob(camVob);
}

TEST_F(zAICameraDebugTest, GroupModeDrawsTheSphereAndMarksEveryOpponent)
{
    Start();
    zCVob* a = Opponent(zVEC3(0, 100, 300));
    zCVob* b = Opponent(zVEC3(200, 100, 250));
    zCArray<zCVob*> list;
    list.Append(a);
    list.Append(b);
    // Asked for CAMMODMELEE with two opponents, the camera ends up in CAMMODMELEEMULT, which the
    // ASSERT below makes sure of before anything is drawn.
    cam->LoadCamSys(CAMMODMELEE, 1, list);
    SettleTransition();
    ASSERT_EQ(cam->GetMode(), CAMMODMELEEMULT);
    cam->CreateDebugVobs();
    cam->showDots = 1;
    // The line cache is global; emptied here so that the count below is this drawing's alone, and
    // again at the end so that nothing is left for later tests.
    zlineCache.Clear();
    DrawDots();
    EXPECT_EQ(a->drawBBox3D, 1);
    EXPECT_EQ(b->drawBBox3D, 1);
    EXPECT_GT(zlineCache.GetNumLines(), 0) << "the sphere's outline";
    // The group's pose stands at the focus and faces the centre of the target sphere; dot 0
    // belongs at azimuth 45 on it, at the minimum range.
    const zVEC3 dir = (cam->targetSphereCentre - cam->focusPos).Normalize();
    const zVEC3 expected = zCAICamera::OrbitPosition(45.0f, cam->modeRecord.bestElevation, cam->modeRecord.minRange,
                                                     cMath::DirToMatrix(cam->focusPos, dir));
    EXPECT_TRUE(Near(cam->debugDots[0]->GetWorldPosition(), expected));
    zlineCache.Clear();
}

TEST_F(zAICameraDebugTest, MarkersAreOneSetWhateverTheSwitching)
{
    Start();
    const int vobs = world.CountVobs();
    cam->CreateDebugVobs();
    // The second call must not add another set: the count stays at 81 more than before.
    cam->CreateDebugVobs();
    EXPECT_EQ(world.CountVobs(), vobs + 81);
    EXPECT_EQ(cam->debugLight->homeWorld, &world);
    EXPECT_EQ(cam->debugLight->drawBBox3D, 1);
    EXPECT_EQ(cam->debugLight->ignoredByTraceRay, 1);
    // Compared bit for bit: the light takes over the target's matrix as it is, with nothing
    // recomputed.
    EXPECT_EQ(std::memcmp(&cam->debugLight->trafoOSToWS, &cam->targetTrafo, sizeof(zMAT4)), 0);
    for (zCVob* dot : cam->debugDots) {
        EXPECT_EQ(dot->showVisual, 1);
        EXPECT_EQ(dot->drawBBox3D, 0);
        EXPECT_EQ(dot->ignoredByTraceRay, 1);
        // The OR is 0 just when both collision flags are off, so a marker can't block anything.
        EXPECT_EQ(dot->cdStatic | dot->cdDyn, 0);
    }
    // Odd dots, the far ends of the pairs, carry the light mesh, and even ones the apple.
    EXPECT_EQ(std::string(cam->debugDots[5]->visual->GetVisualName().c_str()), "LIGHT.3DS");
    EXPECT_EQ(std::string(cam->debugDots[4]->visual->GetVisualName().c_str()), "APPLE.3DS");
    EXPECT_EQ(std::string(cam->debugLight->visual->GetVisualName().c_str()), "ANVIL.3DS");
    cam->RemoveDebugVobs();
    EXPECT_EQ(world.CountVobs(), vobs);
    // The pointers are cleared with the vobs, which lets the second removal pass without effect.
    EXPECT_EQ(cam->debugDots[0], nullptr);
    cam->RemoveDebugVobs();
    EXPECT_EQ(world.CountVobs(), vobs);
}

// The overlay's lines, as printed into the screen.
TEST_F(zAICameraDebugTest, OverlayLinesGolden)
{
    // Static, so that the hook's lambda can reach it without a capture.
    static std::vector<std::pair<int, std::string>> s_lines;
    Start();
    Fight(zVEC3(0, 120, 0), zVEC3(0, 120, 300));
    cam->rayTestCount = 12;
    // Chosen for the golden lines: the camera is 250 units straight behind the focus, which prints
    // as a range of 2.5 (100 units to the metre) and an azimuth of 0.
    cam->focusPos = zVEC3(1.5f, 120.25f, -20.0f);
    cam->aiPos = cam->focusPos - zVEC3(0, 0, 250);
    cam->distanceDelta = 0.5f;
    cam->moveFlags = TARGET_STAND | 0x4000000;
    zCAICamera::overlayPrintHook = [](int x, int y, const zTEXT& text) {
        EXPECT_EQ(x, 0);
        s_lines.push_back({ y, text.c_str() });
    };
    cam->DrawDebugInfo();
    // Unhooked before the comparison, so that later overlays don't print into this list.
    zCAICamera::overlayPrintHook = nullptr;
    // Pairs of screen y and text. The rows are 300 apart, but 3900 is skipped, and the line at
    // 5100 is printed although it is empty. The line breaks are part of the texts.
    const std::vector<std::pair<int, std::string>> golden = {
        { 2700, "Rays casted:12" },
        { 3000, "FocusPos : 1.5 120.25 -20.\n" },
        { 3300, "target velo     : 0.5" },
        { 3600, "TARGET_RUN\n" },
        { 4200, "Range To Player : 2.5" },
        { 4500, "TARGET_STAND\n" },
        { 4800, "TARGET_ROTATED\n" },
        { 5100, "" },
        { 5400, " Azimuth   : 0." },
        { 5700, " Elevation : -0." },                        // level with the focus: the negative side
        { 6000, "Player in Range\n" },
        { 6300, "CamPos valid\n" },
        { 6600, "NPC/focus count:\n1" },
        { 6900, "time Head: 0" },
    };
    EXPECT_EQ(s_lines, golden);
    EXPECT_EQ(std::memcmp(&cam->debugLight->trafo, &cam->targetTrafo, sizeof(zMAT4)), 0);
}

// The marker meshes the project ships: small, closed, each polygon facing out.
TEST(zAICameraMarkerMeshes, ShippedMarkersLoadAsSmallMeshesFacingOut)
{
    // Collects what the three loads log, for the check after the loop that no fault was reported.
    zCLogRecorder log;
    for (const char* name : { "anvil.3ds", "apple.3ds", "light.3ds" }) {
        zCMesh* mesh = new zCMesh;
        zCFile3DS::Load3DS((std::string(SKARBEL_DATA_DIR) + "/meshes/" + name).c_str(), mesh);
        ASSERT_GT(mesh->numPoly, 11) << name;
        // The box has to be computed before its corners are read for the size and the middle.
        mesh->ComputeBBox3D();
        const zVEC3 size = mesh->bbox3D.maxs - mesh->bbox3D.mins;
        EXPECT_TRUE(size.x > 5.0f && size.x < 50.0f && size.y > 5.0f && size.y < 50.0f) << name;
        const zVEC3 mid = (mesh->bbox3D.maxs + mesh->bbox3D.mins) * 0.5f;
        int inward = 0;
        for (int p = 0; p < mesh->numPoly; p++) {
            zCPolygon* poly = mesh->polyList[p];
            poly->CalcNormal();
            // The product is positive for a polygon facing away from the middle: a face at x = 10
            // with normal +x gives 10, turned round -10. The small margin lets planes through the
            // middle pass.
            if (poly->polyPlane.normal * (poly->vertex[0]->position - mid) < -0.01f)
                inward++;
        }
        // Whole-number division: a mesh of 12 polygons may have one facing inward, one of 16 may
        // have two.
        EXPECT_LE(inward, mesh->numPoly / 8) << name << ": the lamp's post stands apart from its middle";
        mesh->Release();
    }
    EXPECT_FALSE(log.Contains("Fault"));
}

} // namespace

