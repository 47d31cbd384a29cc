// ============================================================================
//  zSky_test.cpp - the outdoor sky: presets, time of day, light table, fog,
//  layers, sun and moon, glare and night bursts
// ============================================================================
#include "zSkyTestKit.h"

#include "zRandom.h"
#include "zScratchRoot.h"
#include "zVobLight.h"
#include "zTestSupport.h"

#include <algorithm>
#include <cmath>
#include <filesystem>
#include <limits>
#include <memory>
#include <numeric>

namespace {

// Drives the outdoor sky controller through single calls or whole frames and compares its fields,
// its polygons and the renderer's recorded log with literal numbers. A test sets a time with
// SetTime, then runs Interpolate or Frame, which bring the blended state, the layers' textures and
// the light table up to that time. Sun, moon and night effect exist after the first frame, so
// tests that need them run one beforehand. The renderer pointer, frame clock, particle calls and
// sun flare position are shared state that the kit sets up anew for each test. Tests that install
// the sky factory save the hook and put it back.
class zSky : public zCSkyTestKit {};

// Expected colours, indexed like sky.states. They are written out here and not read from the
// controller, so a changed preset shows up, and the interpolation test uses the same rows as the
// two ends of its blends.
const zVEC3 kPolyColor[8] = {{255, 255, 255}, {255, 255, 255}, {220, 200, 155}, {50, 50, 120},
                             {50, 50, 120},   {50, 50, 120},   {200, 155, 155}, {255, 255, 255}};
// Neighbouring rows differ even where the polygon colours agree. At time 0.6, halfway from row 4
// (0, 0, 30) to row 5 (0, 0, 60), the blend must be (0, 0, 45), while the polygon colour stays at
// (50, 50, 120).
const zVEC3 kFogColor[8] = {{140, 140, 140}, {130, 130, 130}, {230, 148, 138}, {0, 0, 60},
                            {0, 0, 30},      {0, 0, 60},      {230, 177, 245}, {130, 130, 130}};

// The default tolerance of 0 makes EXPECT_NEAR demand equal values, and a NaN component fails at
// any tolerance. The checks are not fatal, so one call reports all the components that are off.
void ExpectVec(const zVEC3& got, const zVEC3& want, float tolerance = 0.0f)
{
    EXPECT_NEAR(got.x, want.x, tolerance);
    EXPECT_NEAR(got.y, want.y, tolerance);
    EXPECT_NEAR(got.z, want.z, tolerance);
}

// Looks the state up by address, not by content, because presets can share colours and textures. A
// pointer that is none of the eight gives -1, which no expected index equals.
int IndexOf(const zCSkyControler_Outdoor& sky, const zCSkyState* state)
{
    for (int i = 0; i < 8; ++i)
        if (sky.states[i] == state)
            return i;
    return -1;
}

// ---- Construction ----------------------------------------------------------------------------------------------

TEST_F(zSky, ANewSkyIsAtNoonWithFarDistance60000AndEightPresetsInTimeOrder)
{
    zCSkyControler_Outdoor sky;
    EXPECT_EQ(sky.GetTime(), 0.0f);
    EXPECT_EQ(sky.GetFarZ(), 60000.0f);
    EXPECT_EQ(sky.IsOutdoor(), 1);
    EXPECT_EQ(sky.cloudShadowScale, 1.0f);
    EXPECT_EQ(sky.initDone, 0);
    EXPECT_EQ(sky.glareAlpha, 0);
    EXPECT_EQ(sky.planets[0].mesh, nullptr);                   // made by the first frame

    // Key times are fractions of a day counted from noon, so 0.5 is midnight. They ascend, and the
    // last interval runs from 0.8 across the day's end to the first key.
    const float times[8] = {0.0f, 0.2f, 0.25f, 0.3f, 0.5f, 0.7f, 0.75f, 0.8f};
    const char* tex0[8] = {"sunclouds.tga", "", "", "starsky.tga", "", "", "", "sunclouds.tga"};
    const char* tex1[8] = {"", "", "", "nightclouds.tga", "nightclouds.tga", "dawnclouds.tga", "", "bluesky.tga"};
    const float alpha0[8] = {215, 0, 128, 255, 255, 255, 128, 0};
    const float alpha1[8] = {255, 255, 128, 0, 215, 0, 128, 255};
    for (int i = 0; i < 8; ++i) {
        SCOPED_TRACE(i);
        const zCSkyState& s = *sky.states[i];
        EXPECT_EQ(s.time, times[i]);
        ExpectVec(s.polyColor, kPolyColor[i]);
        ExpectVec(s.fogColor, kFogColor[i]);
        EXPECT_EQ(s.fogDist, i == 7 ? 1.0f : 0.0f);
        EXPECT_EQ(s.sunOn, 0);
        EXPECT_EQ(s.layer[0].texName, tex0[i]);
        EXPECT_EQ(s.layer[1].texName, tex1[i]);
        EXPECT_EQ(s.layer[0].texAlpha, alpha0[i]);
        EXPECT_EQ(s.layer[1].texAlpha, alpha1[i]);
        EXPECT_EQ(s.layer[0].texScale, i == 3 ? 4.0f * 2.8571429e-05f : 2.8571429e-05f);
        EXPECT_EQ(s.layer[1].texScale, 2.8571429e-05f);
    }
    // Zero speed keeps the star layer still however long the clock runs. The later scrolling test
    // builds on this and on the speeds (0.09, 0.11) of state 7's upper layer.
    EXPECT_EQ(sky.states[3]->layer[0].texSpeed.x, 0.0f);
    EXPECT_EQ(sky.states[3]->layer[0].texSpeed.y, 0.0f);
    EXPECT_FLOAT_EQ(sky.states[7]->layer[1].texSpeed.x, 0.09f);
    EXPECT_FLOAT_EQ(sky.states[7]->layer[1].texSpeed.y, 0.11f);
    EXPECT_EQ(sky.states[0]->layer[0].texSpeed.x, 0.9f);
    EXPECT_EQ(sky.states[0]->layer[0].texSpeed.y, 1.1f);
    ExpectVec(sky.states[2]->domeColor, zVEC3(255.0f));
    ExpectVec(sky.states[4]->domeColor, zVEC3(0.0f));
}

TEST_F(zSky, SkyQuadsAreOneReversedQuadWithAMaterialOfTheirOwnAndTheGlareLiesInFront)
{
    zCSkyControler_Outdoor sky;
    zCPolygon* polys[3] = {sky.skyLayer[0].skyPoly, sky.skyLayer[1].skyPoly, sky.glarePoly};
    for (zCPolygon* poly : polys) {
        ASSERT_EQ(poly->polyNumVert, 4);
        ExpectVec(poly->vertex[0]->position, zVEC3(500, 500, 500));
        ExpectVec(poly->vertex[1]->position, zVEC3(500, 500, -500));
        ExpectVec(poly->vertex[2]->position, zVEC3(-500, 500, -500));
        ExpectVec(poly->vertex[3]->position, zVEC3(-500, 500, 500));
        EXPECT_EQ(poly->material->name.substr(0, 7), "SKYPOLY");
        EXPECT_EQ(poly->feature[2]->lightStat.r, 255);
        EXPECT_EQ(poly->feature[2]->lightDyn.g, 255);
    }
    // CountDrawn finds polygons in the log by material name alone. Two sky polygons under one name
    // would be counted together and the drawing tests would no longer tell them apart.
    EXPECT_NE(polys[0]->material->name, polys[1]->material->name);
    EXPECT_NE(polys[1]->material->name, polys[2]->material->name);
    EXPECT_EQ(sky.glarePoly->material->alphaFunc, zRND_ALPHA_FUNC_ADD);
    // The corners on the left and top screen edges stand at 0 from the start; the right and bottom
    // edges take the view's size when the glare is drawn. An inverse depth of 10000 means a depth
    // of 0.0001, in front of the level.
    EXPECT_EQ(sky.glarePoly->vertex[0]->vertScrX, 0.0f);
    EXPECT_EQ(sky.glarePoly->vertex[3]->vertScrX, 0.0f);
    EXPECT_EQ(sky.glarePoly->vertex[1]->vertScrY, 0.0f);
    EXPECT_EQ(sky.glarePoly->vertex[2]->vertCamSpaceZInv, 10000.0f);
}

TEST_F(zSky, ASkyLetsGoOfEverythingItMadeOrLoaded)
{
    // The counts are taken before the sky exists, so what the fixture already holds drops out of
    // the comparison. The inner block ends the sky's life before the counts are read again.
    const int textures = zCTexture::GetNumTextures(), materials = zCMaterial::GetNumMaterials();
    const int meshes = zCMesh::s_numMeshes;
    {
        zCSkyControler_Outdoor sky;
        // These times have states 0, 1, 3, 4, 5 and 7 before them. Together their layers show five
        // different textures: sun clouds, blue sky, stars, night clouds and dawn clouds.
        for (float t : {0.0f, 0.22f, 0.4f, 0.6f, 0.72f, 0.9f}) {
            sky.SetTime(t);
            Frame(sky);
        }
        // With the sun's and the moon's textures there are at least seven new ones. The check
        // makes sure that something was loaded at all; without it the equal counts after the block
        // would prove little.
        EXPECT_GT(zCTexture::GetNumTextures(), textures + 5);
    }
    EXPECT_EQ(zCTexture::GetNumTextures(), textures);
    EXPECT_EQ(zCMaterial::GetNumMaterials(), materials);
    EXPECT_EQ(zCMesh::s_numMeshes, meshes);
}

TEST_F(zSky, TheFirstFrameMakesSunMoonAndTheNightEffect)
{
    zCSkyControler_Outdoor sky;
    Frame(sky);
    EXPECT_EQ(sky.initDone, 1);
    for (int i = 0; i < 2; ++i) {
        SCOPED_TRACE(i);
        const zCSkyPlanet& planet = sky.planets[i];
        ASSERT_NE(planet.mesh, nullptr);
        zCMaterial* mat = planet.mesh->polyList[0]->material;
        EXPECT_EQ(mat->name, i == 0 ? "ZSKYPLANET0" : "ZSKYPLANET1");
        EXPECT_EQ(mat->alphaFunc, zRND_ALPHA_FUNC_ADD);
        EXPECT_EQ(mat->GetTextureName(), i == 0 ? "UNSUN5.TGA" : "MOON.TGA");
        EXPECT_EQ(planet.mesh->polyList[0]->feature[0]->lightStat.alpha, 180);
        // The stored place is a unit direction, so after turning it about the axis its y is the
        // sine of the height above the horizon. The sunset test relies on that.
        EXPECT_NEAR(planet.pos.Length(), 1.0f, 1e-6f);
        ExpectVec(planet.rotAxis, zVEC3(1, 0, 0));
    }
    EXPECT_EQ(sky.planets[1].mesh->polyList[0]->material->color.alpha, 180);
    EXPECT_EQ(sky.planets[1].color0.w, -450.0f);
    EXPECT_EQ(sky.planets[0].size, 100.0f);
    EXPECT_EQ(sky.planets[1].size, 400.0f);

    ASSERT_NE(zCNightFXDouble::last, nullptr);
    const zCNightFXDouble& fx = *zCNightFXDouble::last;
    EXPECT_EQ(fx.emitter, "ZSKYNIGHT1");
    EXPECT_EQ(fx.keepAlive, 1);
    // Making the effect emits once by itself. The burst tests therefore start counting from 1, not
    // from 0.
    EXPECT_EQ(fx.emits, 1);
    ASSERT_NE(fx.owner, nullptr);
    ExpectVec(fx.owner->GetWorldPosition(), zVEC3(0, 500, -1000));
    EXPECT_EQ(fx.owner->cdStatic, 0);
    EXPECT_EQ(fx.owner->cdDyn, 0);
    EXPECT_NEAR(fx.owner->GetWorldAtVector().x, std::sqrt(0.5f), 1e-6f);    // 45 degrees about y
}

// ---- Time of day ------------------------------------------------------------------------------------------------

TEST_F(zSky, InterpolationFindsTheKeysAroundTheTimeAndWrapsAfterTheLast)
{
    zCSkyControler_Outdoor sky;
    struct zTCase { float time; int before, after; float f; };
    // On a key's own time that key is the one before, with fraction 0. Time 1.0 is the exception:
    // it stays at the end of the last interval, 7 to 0 with fraction 1, which gives the same
    // values as time 0. For 0.9 the interval is 0.8 to 1.0, so the fraction is 0.1 / 0.2 = 0.5.
    const zTCase cases[] = {
        {1.0f, 7, 0, 1.0f},  {0.9f, 7, 0, 0.5f},  {0.0f, 0, 1, 0.0f},  {0.1f, 0, 1, 0.5f},
        {0.2f, 1, 2, 0.0f},  {0.25f, 2, 3, 0.0f}, {0.3f, 3, 4, 0.0f},  {0.5f, 4, 5, 0.0f},
        {0.7f, 5, 6, 0.0f},  {0.75f, 6, 7, 0.0f}, {0.8f, 7, 0, 0.0f},  {0.6f, 4, 5, 0.5f},
    };
    // One sky goes through the cases out of order, jumping from 0.9 back to 0.0 and from 0.8 to
    // 0.6. The search for the keys must therefore not depend on where the previous call ended.
    for (const zTCase& c : cases) {
        SCOPED_TRACE(c.time);
        sky.SetTime(c.time);
        sky.Interpolate();
        EXPECT_EQ(IndexOf(sky, sky.stateBefore), c.before);
        EXPECT_EQ(IndexOf(sky, sky.stateAfter), c.after);
        const zVEC3 want = kPolyColor[c.before] + (kPolyColor[c.after] - kPolyColor[c.before]) * c.f;
        ExpectVec(sky.masterState.polyColor, want, 0.01f);
        const zVEC3 fog = kFogColor[c.before] + (kFogColor[c.after] - kFogColor[c.before]) * c.f;
        ExpectVec(sky.masterState.fogColor, fog, 0.01f);
    }
    sky.SetTime(1.0f);
    sky.Interpolate();
    // Preset 7 has 1 here and preset 0 has 0, so an exact 0 needs a blend fraction of exactly 1 at
    // the day's end. A fraction slightly short would leave a trace of fog.
    EXPECT_EQ(sky.masterState.fogDist, 0.0f);                 // preset 0 exactly
    sky.SetTime(0.8f);
    sky.Interpolate();
    EXPECT_EQ(sky.masterState.fogDist, 1.0f);
    // A new sky starts with strength 1, so the 0 read here was set by Interpolate.
    EXPECT_EQ(sky.cloudShadowScale, 0.0f);                    // no preset casts cloud shadows
}

TEST_F(zSky, LightTableClimbsFromOneStepAboveBlackToTheMasterColour)
{
    zCSkyControler_Outdoor sky;
    sky.SetTime(0.0f);
    sky.Interpolate();
    // For white each step is 255 / 255 = 1, so entry 0 is 1, entry 127 is 128 and entry 254 is
    // 255. The table ends at 254: light level 255 has no entry of its own and has to be clamped
    // before the lookup.
    EXPECT_EQ(sky.polyLightTable[0].ToText(), "1 1 1 255");
    EXPECT_EQ(sky.polyLightTable[127].ToText(), "128 128 128 255");
    EXPECT_EQ(sky.polyLightTable[254].ToText(), "255 255 255 255");

    // Entry k holds (k + 1) steps, in 16.16 fixed point.
    sky.BuildLightTable(zVEC3(0.0f), zVEC3(220, 200, 155));
    for (int k : {0, 100, 254}) {
        SCOPED_TRACE(k);
        // One unit of tolerance covers the fraction that fixed point drops. Entry 100 lies near
        // 220 x 101 / 255 = 87.1 in red and 155 x 101 / 255 = 61.4 in blue.
        EXPECT_NEAR(sky.polyLightTable[k].r, 220.0f * float(k + 1) / 255.0f, 1.0f);
        EXPECT_NEAR(sky.polyLightTable[k].b, 155.0f * float(k + 1) / 255.0f, 1.0f);
    }
    // With equal ends the step is zero, so the first and last entries both hold the start colour.
    // This also shows that the table begins at the first argument and not at black.
    sky.BuildLightTable(zVEC3(100, 0, 0), zVEC3(100, 0, 0));
    EXPECT_EQ(sky.polyLightTable[0].r, 100);
    EXPECT_EQ(sky.polyLightTable[254].r, 100);
}

TEST_F(zSky, LayerTexturesComeFromTheSourceTable)
{
    zCSkyControler_Outdoor sky;
    // Per state before the time: the state each layer shows, and its texture.
    const int source[8][2] = {{0, 7}, {3, 7}, {3, 7}, {3, 3}, {3, 4}, {3, 5}, {3, 7}, {7, 7}};
    const char* texture[8][2] = {
        {"SUNCLOUDS.TGA", "BLUESKY.TGA"}, {"STARSKY.TGA", "BLUESKY.TGA"}, {"STARSKY.TGA", "BLUESKY.TGA"},
        {"STARSKY.TGA", "NIGHTCLOUDS.TGA"}, {"STARSKY.TGA", "NIGHTCLOUDS.TGA"}, {"STARSKY.TGA", "DAWNCLOUDS.TGA"},
        {"STARSKY.TGA", "BLUESKY.TGA"}, {"SUNCLOUDS.TGA", "BLUESKY.TGA"},
    };
    for (int i = 0; i < 8; ++i) {
        SCOPED_TRACE(i);
        // The closest keys are 0.05 apart, so 0.01 past a key is still inside the interval that
        // starts there.
        sky.SetTime(sky.states[i]->time + 0.01f);
        sky.Interpolate();
        // The expected rows below are picked by i, so the test stops here if another state was
        // found; otherwise each later mismatch would be misleading.
        ASSERT_EQ(IndexOf(sky, sky.stateBefore), i);
        for (int j = 0; j < 2; ++j) {
            // Between them the layers show three things. Layer 0 takes the stars of state 3 while
            // states 1 to 6 are before the time, and the clouds of 0 and 7 otherwise. Layer 1
            // takes the blue sky of state 7 except for states 3, 4 and 5, which show their own
            // clouds.
            EXPECT_EQ(IndexOf(sky, sky.layerSource[j]), source[i][j]) << "layer " << j;
            zCTexture* tex = sky.skyLayer[j].skyPoly->material->texture;
            ASSERT_NE(tex, nullptr);
            EXPECT_EQ(tex->name, texture[i][j]);
            EXPECT_EQ(tex, sky.layerSource[j]->layer[j].tex);   // loaded once and kept by the state
        }
    }
    // The opacities are the keys' blended and truncated: 0.9 lies halfway from 7 to 0.
    sky.SetTime(0.9f);
    sky.Interpolate();
    // Layer 0 goes from 0 to 215, which is 107.5 at the half; truncation gives 107 where rounding
    // would give 108. Layer 1 is 255 in both keys and must not lose a unit in the blend.
    EXPECT_EQ(sky.skyLayer[0].skyPoly->material->color.alpha, 107);
    EXPECT_EQ(sky.skyLayer[1].skyPoly->material->color.alpha, 255);
}

TEST_F(zSky, FindTextureStateSearchesFromTheStartBothWaysAndWraps)
{
    zCSkyControler_Outdoor sky;
    // The last argument picks the direction, true for rising and false for falling indices. A
    // state matches when its texture name for that layer is not empty, so state 5 with its dawn
    // clouds answers for itself.
    EXPECT_EQ(sky.FindTextureState(5, 1, true), 5);             // its own texture first
    EXPECT_EQ(sky.FindTextureState(6, 1, true), 7);
    EXPECT_EQ(sky.FindTextureState(0, 1, false), 7);            // 0 back to 7
    EXPECT_EQ(sky.FindTextureState(1, 0, false), 0);
    for (int i = 0; i < 8; ++i)
        sky.states[i]->layer[1].texName.clear();
    // With layer 1's names cleared in all eight states the search must end after one round and
    // give back its start. A search that stopped only on a match would never return.
    EXPECT_EQ(sky.FindTextureState(2, 1, true), 2);             // none anywhere: the start
}

TEST_F(zSky, CloudShadowStrengthFollowsTheSwitchesOfStates3And7)
{
    zCSkyControler_Outdoor sky;
    struct zTCase { int on3, on7; float time; float strength; };
    const zTCase cases[] = {
        {1, 1, 0.4f, 1.0f},
        {1, 0, 0.4f, 255.0f / 256.0f},      // night: layer 0's opacity
        {1, 0, 0.1f, 0.0f},
        {0, 1, 0.1f, 255.0f / 256.0f},      // day: layer 1's opacity
        {0, 1, 0.4f, 0.0f},
        {0, 0, 0.1f, 0.0f},
    };
    // State 3's switch counts at 0.4 and state 7's at 0.1. With both on the strength is simply 1;
    // with one on it is the opacity of the layer concerned divided by 256, here 255 / 256, and 0
    // during the other half of the day.
    for (const zTCase& c : cases) {
        SCOPED_TRACE(c.time);
        sky.states[3]->sunOn = c.on3;
        sky.states[7]->sunOn = c.on7;
        sky.SetTime(c.time);
        sky.Interpolate();
        EXPECT_FLOAT_EQ(sky.cloudShadowScale, c.strength);
    }
}

// ---- The level's light -------------------------------------------------------------------------------------------

TEST_F(zSky, CloudShadowTintsVertexLightThroughTheTable)
{
    zCSkyControler_Outdoor sky;
    sky.SetTime(0.4f);                                          // night: table up to (50, 50, 120)
    sky.Interpolate();
    zCPolyKit kit;
    // x + z = -pi / 0.001: the sine is 1 at total time 0, the darkest; +pi / 0.001: -1, no shadow.
    const float dark = -3141.5927f, bright = 3141.5927f;
    zCPolygon* poly = kit.Make({zVEC3(dark, 0, 0), zVEC3(bright, 0, 0), zVEC3(0, 0, 10), zVEC3(0, 0, 20)}, false);
    // The red channel alone carries the light level. Green and blue hold 9, which must leave no
    // trace, since results are compared with whole table entries.
    const uint8_t level[4] = {255, 255, 0, 128};
    for (int i = 0; i < 4; ++i)
        poly->feature[i]->lightStat = zTRGBA{level[i], 9, 9, 255};
    poly->ResetClipVertList();
    zframeClock.totalTimeFloat = 0.0f;

    // Level 255 is clamped to entry 254, and levels 0 and 128 take the entries of the same number.
    sky.ApplyCloudShadow(poly);                                 // no shadows: the table by level
    EXPECT_EQ(poly->feature[0]->lightDyn.ToText(), sky.polyLightTable[254].ToText());
    EXPECT_EQ(poly->feature[2]->lightDyn.ToText(), sky.polyLightTable[0].ToText());
    EXPECT_EQ(poly->feature[3]->lightDyn.ToText(), sky.polyLightTable[128].ToText());

    // Half strength times the fixed 0.35 is 0.175. Where the sine is 1 the shade is (1 - 2 x
    // 0.175) x 255 = 165.75, rounded to 166; where it is -1 nothing is taken off and the shade
    // stays 255.
    sky.cloudShadowScale = 0.5f;
    sky.ApplyCloudShadow(poly);
    EXPECT_EQ(poly->feature[0]->lightDyn.ToText(), sky.polyLightTable[165].ToText()); // m = 166 (165.75): (255 x 166) >> 8
    EXPECT_EQ(poly->feature[1]->lightDyn.ToText(), sky.polyLightTable[254].ToText()); // m = 255
    EXPECT_EQ(poly->feature[2]->lightDyn.ToText(), sky.polyLightTable[0].ToText());

    // The strength is still 0.5 from above, so the flag alone must switch the clouds off for this
    // polygon. Corner 0 returns from entry 165 to 254.
    poly->flags |= 8;                                           // a sector's polygon keeps the plain table
    sky.ApplyCloudShadow(poly);
    EXPECT_EQ(poly->feature[0]->lightDyn.ToText(), sky.polyLightTable[254].ToText());
    // A null polygon is accepted and skipped; the call must simply return.
    sky.ApplyCloudShadow(nullptr);
}

// Corners are shaded four at a time: every corner of polygons of 3 to 9
// corners (short last groups included) takes the light of its own place and
// level, as the sine gives it; a corner far off or not a number does not
// disturb the others.
TEST_F(zSky, CloudShadowShadesEveryCornerByItsOwnPlace)
{
    zCSkyControler_Outdoor sky;
    sky.SetTime(0.4f);
    sky.Interpolate();
    sky.cloudShadowScale = 0.8f;
    zframeClock.totalTimeFloat = 123456.0f;
    // Both values repeat the controller's own scaling, about 88.18 for the clock and 0.28 for the
    // strength. The shade then runs from (1 - 0.56) x 255, about 112, to 255, so no corner is
    // clamped because of a negative shade.
    const float t = 123456.0f * 0.0007142857f, strength = 0.8f * 0.35f;
    zCPolyKit kit;
    // The generator is local and starts from a fixed number, so the polygons repeat from run to
    // run without touching the game's random numbers. Unsigned arithmetic wraps at 32 bits by
    // definition.
    uint32_t seed = 99;
    auto next = [&seed] { return seed = seed * 1664525u + 1013904223u; };
    for (int corners = 3; corners <= 9; ++corners) {
        SCOPED_TRACE(corners);
        zCPolygon* poly = kit.Make({zVEC3(0, 0, 0), zVEC3(1, 0, 0), zVEC3(0, 0, 1)}, false);
        while (poly->polyNumVert < corners)
            poly->AddVertex(kit.Vert(zVEC3(0, 0, 0)));
        // -1 marks a corner that is not compared. It stays where the expected value lies too near
        // a rounding tie to be decided.
        std::vector<int> want(size_t(corners), -1);
        for (int i = 0; i < corners; ++i) {
            zCMeshVertex* v = poly->vertex[i];
            v->position = zVEC3(float(next() % 40000) - 20000.0f, 5.0f, float(next() % 40000) - 20000.0f);
            const uint8_t level = uint8_t(next());
            poly->feature[i]->lightStat = zTRGBA{level, 0, 0, 255};
            poly->feature[i]->lightDyn = zTRGBA{1, 2, 3, 4};
            // The expectation is worked out in double with the library's sine, independent of the
            // code that shades several corners at once. Near a tie, float and double may round to
            // different whole numbers, hence the margin of 0.01 before a corner is compared.
            const double m = (1.0 - (std::sin(double(t) - double(v->position.x + v->position.z) * 0.0005) + 1.0) *
                                        strength) * 255.0;
            if (std::fabs(m - std::floor(m) - 0.5) > 0.01)      // clear of a rounding tie
                want[size_t(i)] = std::clamp(int((long(level) * std::lround(m)) >> 8), 0, 254);
        }
        // Times 0.0005 this place gives a phase near 1.5 million, where neighbouring floats are
        // 0.125 apart. The double expectation no longer describes the float result, so this corner
        // is left out below and its neighbours are what the case checks.
        if (corners == 9)
            poly->vertex[4]->position.x = 3.0e9f;               // far off: the library's sine, on its own
        if (corners == 8) {                                     // not a number: no shade, the first light
            poly->vertex[5]->position.z = std::numeric_limits<float>::quiet_NaN();
            want[5] = 0;
        }
        // Has to follow the last change to the corners, so that shading works on the polygon as it
        // now stands.
        poly->ResetClipVertList();
        sky.ApplyCloudShadow(poly);
        for (int i = 0; i < corners; ++i) {
            if (want[size_t(i)] < 0 || (corners == 9 && i == 4))
                continue;
            EXPECT_EQ(poly->feature[i]->lightDyn.ToText(), sky.polyLightTable[want[size_t(i)]].ToText()) << i;
        }
    }
}

// The corners shaded several at a time take exactly the light the single
// corner's shade gives, over generated polygons of 1 to 11 corners (short
// and overlapping last groups), times, strengths, levels and places near and
// far, a few not numbers.
TEST_F(zSky, CloudShadowOfEveryCornerIsTheSingleCornersShade)
{
    zCSkyControler_Outdoor sky;
    sky.SetTime(0.4f);
    sky.Interpolate();
    zCPolyKit kit;
    uint32_t seed = 7;
    auto next = [&seed] { return seed = seed * 1664525u + 1013904223u; };
    // Dropping the low 8 bits leaves 24, which a float holds exactly, and the factor is 2 to the
    // power -24. The result therefore lies in 0 up to, but never reaching, 1.
    auto unit = [&next] { return float(next() >> 8) * (1.0f / 16777216.0f); };
    int compared = 0;
    for (int round = 0; round < 3000; ++round) {
        const int corners = 1 + round % 11;
        zCPolygon* poly = kit.Make({}, false);
        for (int i = 0; i < corners; ++i)
            poly->AddVertex(kit.Vert(zVEC3(0.0f)));
        // The spread follows the round modulo 3, the strength modulo 5 and the corner count modulo
        // 11. These share no factor, so within 165 rounds every spread has met every corner count
        // and both kinds of strength.
        const float spread = round % 3 == 0 ? 2.0e6f : round % 3 == 1 ? 40000.0f : 300.0f;
        for (int i = 0; i < corners; ++i) {
            float x = (unit() - 0.5f) * spread, z = (unit() - 0.5f) * spread;
            if (next() % 997 == 0)
                z = std::numeric_limits<float>::quiet_NaN();
            poly->vertex[i]->position = zVEC3(x, unit() * 100.0f, z);
            poly->feature[i]->lightStat = zTRGBA{uint8_t(next()), 0, 0, 255};
        }
        poly->ResetClipVertList();
        sky.cloudShadowScale = round % 5 == 0 ? 170.0f : 0.05f + unit() * 3.0f;     // 170: over the lanes' range
        zframeClock.totalTimeFloat = unit() * 1.0e6f;
        sky.ApplyCloudShadow(poly);
        const float t = zframeClock.totalTimeFloat * 0.0007142857f, strength = sky.cloudShadowScale * 0.35f;
        for (int i = 0; i < corners; ++i, ++compared) {
            const int shade = zCSkyControler_Outdoor::CornerCloudShade(t, strength, poly->vertex[i]->position);
            // Once the strength passes 0.5 the shade can turn negative, for example (1 - 2 x 0.6)
            // x 255 = -51, and the clamp then gives entry 0. At the other end level 255 with shade
            // 255 gives 65025 >> 8 = 254, the last entry.
            const long index = std::clamp<long>((long(poly->feature[i]->lightStat.r) * shade) >> 8, 0, 254);
            ASSERT_EQ(poly->feature[i]->lightDyn.ToText(), sky.polyLightTable[index].ToText())
                << "round " << round << " corner " << i;
        }
    }
    // 3000 rounds of 1 to 11 corners come to 17988 comparisons. The bound catches a loop that
    // quietly stops building corners.
    EXPECT_GT(compared, 15000);
}

// A batch gives, corner for corner and in order, the light one call per
// polygon gives and the single corner's shade: generated runs of mostly quads
// (under the clouds two by two in the AVX lanes) with triangles, pentagons,
// sector polygons and empty places between them, corners near, far and not
// numbers, strengths inside and beyond the lanes' range and no shadows.
TEST_F(zSky, CloudShadowOverABatchIsEachPolygonsAndEachCornersLight)
{
    zCSkyControler_Outdoor sky;
    sky.SetTime(0.4f);
    sky.Interpolate();
    uint32_t seed = 11;
    auto next = [&seed] { return seed = seed * 1664525u + 1013904223u; };
    auto unit = [&next] { return float(next() >> 8) * (1.0f / 16777216.0f); };
    // Six strengths over 24 rounds, so each is used four times. The last one, 0, takes the path
    // without shadows, where the level itself is the table index.
    const float scales[] = {1.0f, 0.05f, 0.8f, 2.5f, 170.0f, 0.0f};
    long compared = 0;
    for (int round = 0; round < 24; ++round) {
        zCPolyKit kit;
        std::vector<zCPolygon*> polys;
        size_t corners = 0;
        for (int q = 0; q < 301; ++q) {
            const uint32_t kind = next() % 12;
            if (kind == 11 && next() % 4 == 0) {
                polys.push_back(nullptr);
                continue;
            }
            const int count = kind == 0 ? 3 : kind == 1 ? 5 : kind == 2 ? 9 : 4;
            const float spread = next() % 40 == 0 ? 4.0e6f : 30000.0f;
            zCPolygon* poly = kit.Make({}, false);
            for (int k = 0; k < count; ++k) {
                float z = (unit() - 0.5f) * spread;
                if (next() % 300 == 0)
                    z = std::numeric_limits<float>::quiet_NaN();
                poly->AddVertex(kit.Vert(zVEC3((unit() - 0.5f) * spread, unit() * 100.0f, z)));
                poly->feature[k]->lightStat = zTRGBA{uint8_t(next()), 0, 0, 255};
            }
            // About one polygon in fifteen gets the sector flag and must come out of the plain
            // table, also when its neighbours in the batch lie under clouds.
            poly->flags = next() % 15 == 0 ? 8 : 0;
            // Makes the clip list match the polygon's own corners. The comparison below walks
            // numClipVert, and its total must equal the corners counted here.
            poly->ResetClipVertList();
            polys.push_back(poly);
            corners += size_t(count);
        }
        const float scale = scales[round % 6];
        SCOPED_TRACE(testing::Message() << "round " << round << " scale " << scale);
        sky.cloudShadowScale = scale;
        zframeClock.totalTimeFloat = unit() * 1.0e6f;
        const zTRGBA sentinel{1, 2, 3, 4};
        // One record more than the corners need. It keeps its marker value only if the batch
        // writes no further than its own corners.
        std::vector<zTRGBA> light(corners + 1, sentinel);
        ASSERT_TRUE(sky.ApplyCloudShadowToBatch(polys.data(), int(polys.size()), light.data()));
        EXPECT_EQ(light[corners].ToText(), sentinel.ToText());  // nothing beyond the batch's corners
        const float t = zframeClock.totalTimeFloat * 0.0007142857f, strength = scale * 0.35f;
        size_t at = 0;
        for (size_t q = 0; q < polys.size(); ++q) {
            zCPolygon* poly = polys[q];
            if (!poly)
                continue;
            // The batch has written into the separate light array, while this call writes into the
            // polygon's features. Both results are thus at hand and are checked against the same
            // expected entry.
            sky.ApplyCloudShadow(poly);
            for (int k = 0; k < poly->numClipVert; ++k, ++at, ++compared) {
                const zCMeshFeature& f = *poly->feature[k];
                // Starts as the plain lookup, with level 255 clamped to 254. It is replaced by the
                // shaded index when there are shadows and the polygon is not flagged as a
                // sector's.
                long index = std::min<long>(f.lightStat.r, 254);
                if (scale > 0.0f && !(poly->flags & 8))
                    index = std::clamp<long>(
                        (long(f.lightStat.r) * zCSkyControler_Outdoor::CornerCloudShade(t, strength,
                                                                                        poly->vertex[k]->position))
                            >> 8, 0, 254);
                const zTEXT want = sky.polyLightTable[index].ToText();
                ASSERT_EQ(light[at].ToText(), want) << "polygon " << q << " corner " << k;
                ASSERT_EQ(f.lightDyn.ToText(), want) << "polygon " << q << " corner " << k << ", alone";
            }
        }
        // The light array is packed without gaps in polygon order, so after the last polygon the
        // running index must stand exactly at the number of corners.
        EXPECT_EQ(at, corners);
    }
    EXPECT_GT(compared, 25000);
    zTRGBA light[4];
    // A null list is fine when the count is 0 and gives true. With a count of 3 the call refuses
    // and returns false, so a caller can tell that no light was written.
    EXPECT_TRUE(sky.ApplyCloudShadowToBatch(nullptr, 0, light));                    // nothing to shade
    EXPECT_FALSE(sky.ApplyCloudShadowToBatch(nullptr, 3, light));
}

namespace {

// An eye vob put into `world` at `at`, facing `dir`, and `cam` looking
// through it onto `view`.
void zLookFromEye(zCWorld& world, zCRenderCamera& cam, zCView* view, const zVEC3& at, const zVEC3& dir)
{
    // The vob is handed to the world and not deleted here. Both callers remove it with DeleteVobs
    // before their world ends, and both pass a direction that is already normalised.
    zCVob* eye = new zCVob;
    world.InsertVob(eye);
    eye->SetWorldPosition(at);
    eye->FaceDirection(dir);
    cam.SetFarClipZ(50000.0f);
    cam.SetVob(eye);
    cam.SetTargetView(view);
}

// Cells of `size` units, each a leaf of a grid tree, refilled with rows of
// 7 x 7 quads at slightly varied heights, a triangle and a pentagon among
// them and one polygon in 23 untextured. Neighbouring quads share their
// corners' vertices, and one quad in six its first corner's light record
// with the quad before (two polygons, one record).
void zFillSkyLevelLeafs(zCBspTree& tree, zCMesh& mesh, float size, zCMaterial* const* materials)
{
    constexpr int kQuads = 7;
    const float step = size / float(kQuads);
    std::vector<zCPolygon*> all;
    // Index ranges, not pointers, because the vector may move its storage while it grows and the
    // final polygon array does not exist yet.
    std::vector<std::pair<size_t, size_t>> ranges;
    int count = 0;
    auto height = [](float x, float z) { return 6.0f * std::sin(x * 0.011f) * std::cos(z * 0.017f); };
    auto add = [&](std::initializer_list<zCMeshVertex*> corners) {
        zCPolygon* poly = mesh.AddPoly();
        for (zCMeshVertex* v : corners)
            poly->AddVertex(v);
        poly->CalcNormal();
        // Corners come in as they lie on the grid, so the winding may face down. Turning it round
        // comes before the light is set, so light k belongs to the final corner k; the plane is
        // then computed again from the new order.
        if (poly->polyPlane.normal.y < 0.0f) {                  // the front side up
            std::reverse(poly->vertex, poly->vertex + poly->polyNumVert);
            poly->CalcNormal();
        }
        // Levels wrap at 256, which spreads them over the whole range: polygon 4, corner 2 gives
        // 148 + 142 = 290, stored as 34. Different corners mostly get different light, so a
        // swapped corner shows.
        for (int k = 0; k < poly->polyNumVert; ++k)
            poly->feature[k]->lightStat = zTRGBA{uint8_t(count * 37 + k * 71), 0, 0, 255};
        // Polygons 22, 45 and so on take the untextured third material. The others alternate
        // between the two textured ones, so neighbours in the list usually differ in material.
        poly->SetMaterial(materials[count % 23 == 22 ? 2 : count % 2]);
        ++count;
        all.push_back(poly);
        return poly;
    };
    for (int l = 0; l < tree.numLeafs; ++l) {
        const zVEC3 origin = tree.leafList[l].bbox3D.mins;
        // Snaps the leaf's corner to the cell grid, so a box that is a little off still gives the
        // cell's true corner and the quads fill it from edge to edge.
        const float x0 = std::round(origin.x / size) * size, z0 = std::round(origin.z / size) * size;
        std::vector<zCMeshVertex*> v;
        for (int j = 0; j <= kQuads; ++j)
            for (int i = 0; i <= kQuads; ++i) {
                const float x = x0 + float(i) * step, z = z0 + float(j) * step;
                v.push_back(mesh.AddVertex(zVEC3(x, height(x, z), z)));
            }
        // Vertices are stored row by row, eight to a row. Cell (i, j) uses the vertices at i and i
        // + 1 in rows j and j + 1, which is why neighbours share them.
        auto at = [&](int i, int j) { return v[size_t(j * (kQuads + 1) + i)]; };
        const size_t first = all.size();
        for (int j = 0; j < kQuads; ++j)
            for (int i = 0; i < kQuads; ++i) {
                // This cell is split along its diagonal into two triangles, so the 49 cells of a
                // leaf give 50 polygons. Runs of quads in a batch are interrupted here and at the
                // pentagon.
                if (i == 3 && j == 2) {
                    add({at(i, j), at(i + 1, j), at(i, j + 1)});
                    add({at(i + 1, j), at(i + 1, j + 1), at(i, j + 1)});
                    continue;
                }
                if (i == 5 && j == 4) {
                    zCMeshVertex* mid = mesh.AddVertex(zVEC3(x0 + (float(i) + 1.0f) * step,
                                                             height(0, 0), z0 + (float(j) + 0.5f) * step));
                    add({at(i, j), at(i + 1, j), mid, at(i + 1, j + 1), at(i, j + 1)});
                    continue;
                }
                zCPolygon* quad = add({at(i, j), at(i + 1, j), at(i + 1, j + 1), at(i, j + 1)});
                // The new quad is already at the end of the list, so the one before it is at size
                // - 2. In either winding corner 0 of this quad and corner 1 of the previous one
                // stand on the same vertex, so the shared record belongs to one place. The check
                // for four corners keeps the triangles and the pentagon out.
                if (i > 0 && (i + j) % 6 == 0 && all[all.size() - 2]->polyNumVert == 4)
                    quad->feature[0] = all[all.size() - 2]->feature[1];
            }
        ranges.emplace_back(first, all.size());
    }
    // The leaves still point into the old array after this, so each leaf must be given its new
    // list and count before the tree is used. The loop at the end does that from the saved ranges.
    delete[] tree.treePolyList;
    tree.treePolyList = new zCPolygon*[all.size()];
    tree.numPolys = int(all.size());
    std::copy(all.begin(), all.end(), tree.treePolyList);
    for (int l = 0; l < tree.numLeafs; ++l) {
        zCBspTreeLeaf& leaf = tree.leafList[l];
        leaf.polyList = tree.treePolyList + ranges[size_t(l)].first;
        leaf.numPolys = int(ranges[size_t(l)].second - ranges[size_t(l)].first);
    }
}

} // namespace

// The level pass lights each leaf's polygons in batches, the sky shading a
// batch at once: the renderer is given every polygon, in the same order, with
// the same light on every corner as when each polygon is lit on its own,
// with and without cloud shadows. The level is seen from inside, so the
// frustum clips polygons near the eye and the camera light reaches them all.
TEST_F(zSky, TheLevelPassLightsInBatchesAsPolygonByPolygon)
{
    auto* saved = zCreateSkyControlerHook;
    zSkyInstall();
    {
        zCWorld outdoor;
        constexpr float kCell = 400.0f;
        zBspGridTree grid(outdoor.bspTree, zBSP_MODE_OUTDOOR, 6, kCell);
        outdoor.compiled = 1;
        zCMaterial* materials[3];
        for (int m = 0; m < 3; ++m) {
            materials[m] = new zCMaterial;
            materials[m]->name = "LEVEL" + zTEXT(m);
            materials[m]->smooth = 0;                           // the camera light by the polygons' planes
            if (m < 2)
                materials[m]->SetTexture(new zCTestTexture);
        }
        zFillSkyLevelLeafs(outdoor.bspTree, *grid.mesh, kCell, materials);
        // Gives up the test's own reference once the polygons have taken the materials, which from
        // then on live as long as their users.
        for (zCMaterial* mat : materials)
            mat->Release();
        zCRenderCamera cam;
        zLookFromEye(outdoor, cam, screen.AsView(), zVEC3(500, 260, 450), zVEC3(1, -0.35f, 0.8f).Normalize());
        auto* sky = static_cast<zCSkyControler_Outdoor*>(outdoor.SelectSkyControler());
        sky->SetTime(0.4f);
        outdoor.Render(&cam);                                   // the first frame makes the sky's parts

        zTBspWorldCalls& w = zCBspTree::s_worldCalls;
        // The replacement call is a plain function pointer, so its lambda cannot capture locals
        // and reaches these through static storage. Statics outlive the test body, hence the
        // counters are reset before use.
        static int (*shade)(zCPolygon* const*, int, zTRGBA*) = nullptr;
        static int batches = 0, largest = 0;
        shade = w.ApplyCloudShadowToBatch;
        ASSERT_NE(shade, nullptr);
        batches = largest = 0;
        auto frame = [&](bool inBatches) {
            // Without this call the level pass lights each polygon on its own. With it, the
            // counting wrapper passes the work on to the real call, so both frames use the sky's
            // own shading.
            w.ApplyCloudShadowToBatch = nullptr;                // one polygon at a time
            if (inBatches)
                w.ApplyCloudShadowToBatch = [](zCPolygon* const* polys, int count, zTRGBA* light) {
                    ++batches;
                    largest = std::max(largest, count);
                    return shade(polys, count, light);
                };
            rnd.drawn.clear();
            rnd.lights.clear();
            outdoor.Render(&cam);
            w.ApplyCloudShadowToBatch = shade;
            // Each line joins material name, position in the drawing order and the light of the
            // corners. A polygon drawn at another place in the order therefore fails just as wrong
            // light does.
            std::vector<std::string> given;
            for (size_t i = 0; i < rnd.drawn.size(); ++i)
                given.push_back(std::string(rnd.drawn[i]->material->name) + " " + std::to_string(i) + ": "
                                + rnd.lights[i]);
            return given;
        };
        for (float scale : {1.0f, 0.0f}) {
            SCOPED_TRACE(testing::Message() << "cloud shadows " << scale);
            sky->cloudShadowScale = scale;
            const std::vector<std::string> batched = frame(true), single = frame(false);
            ASSERT_EQ(batched.size(), single.size());
            // Two empty frames would also be equal; this demands that a good part of the level was
            // really drawn.
            EXPECT_GT(batched.size(), 400u);
            for (size_t i = 0; i < batched.size(); ++i)
                ASSERT_EQ(batched[i], single[i]);
        }
        // Shows that the batch path was taken, and with batches of useful size, while none went
        // beyond the limit the level pass sets.
        EXPECT_GT(batches, 10);
        EXPECT_GT(largest, 20);
        EXPECT_LT(largest, zBSP_LIGHT_BATCH_POLYS + 1);
        outdoor.DeleteVobs(nullptr);
    }
    zCreateSkyControlerHook = saved;
}

// ---- Fog ---------------------------------------------------------------------------------------------------------

TEST_F(zSky, FogThickensAsTheCameraSinksIntoTheLevelsLowerBand)
{
    zCSkyControler_Outdoor sky;
    Frame(sky);                                                 // the fog band from the level's box
    // The band lies between 30 and 60 percent of the box's height. For a box from -20 to 20 that
    // is -8 to 4.
    const zAABB3D& box = world.GetBspTree().GetRoot()->bbox3D;
    const float h = box.maxs.y - box.mins.y;
    EXPECT_FLOAT_EQ(sky.fogLow, box.mins.y + 0.3f * h);
    EXPECT_FLOAT_EQ(sky.fogHigh, box.mins.y + 0.6f * h);

    struct zTCase { float time; float camY; float factor; };
    // The factor rises with the camera's height: 0 below the band and 1 above it. A preset's
    // fogDist sets a lower limit, so at 0.9, halfway from preset 7's 1 to preset 0's 0, even the
    // lowest camera gets 0.5.
    const zTCase cases[] = {
        {0.0f, box.maxs.y + 10.0f, 1.0f},   // above 60 %: in the fog
        {0.0f, box.mins.y - 10.0f, 0.0f},   // below 30 %: clear
        {0.8f, box.mins.y - 10.0f, 1.0f},   // preset 7's fog minimum
        {0.9f, box.mins.y - 10.0f, 0.5f},   // and thinning towards noon
    };
    for (const zTCase& c : cases) {
        SCOPED_TRACE(c.time);
        sky.SetTime(c.time);
        PlaceCamera(zVEC3(150, c.camY, 150), zVEC3(0, 0, 1));
        Frame(sky);
        EXPECT_NEAR(sky.fogFactor, c.factor, 1e-5f);
        const float nearZ = 24000.0f;                           // 60000 x 0.4
        // Factor 1 gives 24000, factor 0.5 gives 42000 and factor 0 the full 60000. The sky's own
        // range for the same factors is 10000, 25000 and 40000.
        EXPECT_NEAR(sky.fogFar, nearZ + (1.0f - c.factor) * (60000.0f - nearZ), 0.5f);
        EXPECT_NEAR(sky.fogNear, sky.fogFar * 0.2f, 0.5f);
        EXPECT_NEAR(sky.skyFogFar, (1.0f - c.factor) * 30000.0f + 10000.0f, 0.5f);
        EXPECT_EQ(rnd.fogFar, sky.fogFar);                      // the level's range after the sky
    }
    // 10000 x 0.4 would be 4000, so the minimum of 20000 applies and lies beyond the far distance.
    // With the factor of 0.5 left from the last case the result is 20000 - 5000 = 15000.
    sky.SetFarZ(10000.0f);                                      // the near value never drops below 20000
    Frame(sky);
    EXPECT_NEAR(sky.fogFar, 20000.0f + (1.0f - sky.fogFactor) * (10000.0f - 20000.0f), 0.5f);
}

TEST_F(zSky, ALevelWithoutHeightGivesNoFog)
{
    zCSkyControler_Outdoor sky;
    zCBspTreeNodeBase* root = world.bspTree.GetRoot();         // flattened; the camera stays filed in the tree
    ASSERT_NE(root, nullptr);
    // Done before the first frame, because that is when the sky takes the band from the box. The
    // camera at height 100 is above the box and would otherwise be in full fog; a band of no
    // height must give 0 and no division by zero.
    root->bbox3D.maxs.y = root->bbox3D.mins.y;
    Frame(sky);
    EXPECT_EQ(sky.fogLow, sky.fogHigh);
    EXPECT_EQ(sky.fogFactor, 0.0f);
}

TEST_F(zSky, FogColourMixesTowardsGreyWithTheFogAndClearsTheScreen)
{
    zCSkyControler_Outdoor sky;
    sky.SetTime(0.25f);                                         // (230, 148, 138)
    PlaceCamera(zVEC3(150, 500, 150), zVEC3(0, 0, 1));          // factor 1: half grey (120)
    Frame(sky);
    // Full fog mixes in half of the grey: (230 + 120) / 2 = 175, (148 + 120) / 2 = 134 and (138 +
    // 120) / 2 = 129.
    EXPECT_EQ(rnd.fogColor.ToText(), "175 134 129 255");
    EXPECT_EQ(rnd.clearColor.ToText(), rnd.fogColor.ToText());
}

// ---- Layers ------------------------------------------------------------------------------------------------------

TEST_F(zSky, TheStarLayerStandsStillWhileTheCameraMovesAndTheDayLayerScrolls)
{
    zCSkyControler_Outdoor sky;
    sky.SetTime(0.4f);
    Frame(sky);
    zCPolygon* stars = sky.skyLayer[0].skyPoly;
    const float u = stars->feature[0]->texu, v = stars->feature[0]->texv;
    // The camera moves in all three axes and the clock has advanced by a frame. The exact
    // comparison below thus covers both the movement and the layer's own scrolling.
    PlaceCamera(zVEC3(380, 40, 20), zVEC3(0, 0, 1));
    Frame(sky);
    EXPECT_EQ(stars->feature[0]->texu, u);
    EXPECT_EQ(stars->feature[0]->texv, v);
    EXPECT_EQ(stars->material->alphaFunc, zRND_ALPHA_FUNC_NONE);    // opaque at night

    sky.SetTime(0.9f);
    Frame(sky);
    const zVEC2 before = sky.skyLayer[1].skyTexOffs;
    Frame(sky);
    // The offset falls by speed x frame time / 120000, so 0.09 x 40 / 120000 = 0.00003 per frame.
    EXPECT_NEAR(sky.skyLayer[1].skyTexOffs.x - before.x, -0.09f * 40.0f / 120000.0f, 1e-8f);
    EXPECT_NEAR(sky.skyLayer[1].skyTexOffs.y - before.y, -0.11f * 40.0f / 120000.0f, 1e-8f);
    EXPECT_EQ(sky.skyLayer[0].skyPoly->material->alphaFunc, zRND_ALPHA_FUNC_BLEND);
}

TEST_F(zSky, LayersCoverTheScreenDownToTheHorizonAndNothingWhenItLiesAboveTheScreen)
{
    zCSkyControler_Outdoor sky;
    sky.SetTime(0.9f);
    Frame(sky);
    zCPolygon* layer = sky.skyLayer[1].skyPoly;
    ASSERT_EQ(CountDrawn(layer->material->name), 1);
    EXPECT_EQ(layer->vertex[0]->vertScrX, 0.0f);
    EXPECT_EQ(layer->vertex[1]->vertScrX, 640.0f);
    // Looking straight ahead the horizon runs through the middle of the screen.
    EXPECT_NEAR(layer->vertex[2]->vertScrY, 239.0f, 1.0f);
    EXPECT_EQ(layer->vertex[3]->vertScrY, layer->vertex[2]->vertScrY);
    for (int i = 0; i < 4; ++i)
        EXPECT_GT(layer->vertex[i]->vertCamSpaceZInv, 0.0f);
    EXPECT_EQ(layer->feature[0]->lightDyn.ToText(), "255 255 255 255");

    // CountDrawn reads the whole log, so the first frame's entries have to go before the second is
    // counted.
    rnd.log.clear();
    PlaceCamera(zVEC3(150, 100, 150), zVEC3(0, -1, 0.2f));    // looking down: no sky on screen
    Frame(sky);
    EXPECT_EQ(CountDrawn(layer->material->name), 0);
}

// ---- Sun, moon, glare ----------------------------------------------------------------------------------------------

// The planet's direction at a time, as the sky turns it.
zVEC3 PlanetDir(const zCSkyControler_Outdoor& sky, int i, float time)
{
    // The sun is a quarter turn ahead at noon and the moon three quarters, so they always stand
    // opposite each other. The moon at midnight has 0.5 + 0.75 = 1.25 turns, the same angle as the
    // sun at noon. Axis and direction are set by the first frame, so one must have run.
    const float angle = (time + (i == 0 ? 0.25f : 0.75f)) * 6.2831853f;
    return zMAT4::MakeRotation(sky.planets[i].rotAxis, -angle).Rotate(sky.planets[i].pos);
}

TEST_F(zSky, TheMoonFadesOutBeforeTheHorizonWhileTheSunSinksBelowIt)
{
    zCSkyControler_Outdoor sky;
    PlaceCamera(zVEC3(150, -100, 150), zVEC3(0, 0, 1));       // below the fog band
    Frame(sky);
    // The height starts at 1, the highest possible. If a planet were never drawn, the upper bounds
    // below would fail.
    float lowestMoon = 1.0f, lowestSun = 1.0f;
    for (int step = 0; step < 200; ++step) {
        const float t = float(step) / 200.0f;
        if (std::fabs(t - 0.8f) < 0.1f)
            continue;                                           // preset 7's fog hides both
        sky.SetTime(t);
        rnd.log.clear();
        Frame(sky);
        if (CountDrawn("ZSKYPLANET1") > 0)
            lowestMoon = std::min(lowestMoon, PlanetDir(sky, 1, t).y);
        if (CountDrawn("ZSKYPLANET0") > 0)
            lowestSun = std::min(lowestSun, PlanetDir(sky, 0, t).y);
    }
    // The moon's last visible height has a sine between 0.01 and 0.1, roughly half a degree to six
    // degrees above the horizon. The sun must still be drawn more than eleven degrees below it.
    EXPECT_GT(lowestMoon, 0.01f);
    EXPECT_LT(lowestMoon, 0.1f);
    EXPECT_LT(lowestSun, -0.2f);
}

// A camera looking straight at the sun at noon.
class zSkySun : public zCSkyTestKit {
protected:
    std::unique_ptr<zCScratchRoot> flareDir;

    // The project's own lens-flare effects, read from the current directory.
    void LoadFlares()
    {
        flareDir = std::make_unique<zCScratchRoot>("skarbel-skyflare", true);
        std::filesystem::create_directories(flareDir->root + "/_intern");
        std::filesystem::copy_file(std::string(SKARBEL_DATA_DIR) + "/meshes/_intern/lensflare.txt",
                                   flareDir->root + "/_intern/lensflare.txt");
        zCVobLight::LoadLensFlareScript();
        ASSERT_EQ(zCVobLightSettings::s_numLensFlareFX, 4);
    }
    void TearDown() override
    {
        // The flares go first, then the directory they were read from, and the kit's own clean-up
        // comes last. This also runs after tests that never loaded any flares.
        zCVobLight::ReleaseLensFlares();
        flareDir.reset();
        zCSkyTestKit::TearDown();
    }
    void LookAtSun(zCSkyControler_Outdoor& sky, const zVEC3& eye)
    {
        // The planet's axis and direction are needed to aim the camera, hence a frame before it.
        // The aim is the sun's noon place whatever the sky's time is: at 0.9 the sun stands a
        // tenth of a turn, 36 degrees, away from it. Clearing the log leaves the second frame
        // alone to be counted.
        Frame(sky);                                             // planets made
        PlaceCamera(eye, PlanetDir(sky, 0, 0.0f));
        rnd.log.clear();
        Frame(sky);
    }
};

TEST_F(zSkySun, TheSunInSightGivesFlareAtItsScreenPointAndGlare)
{
    zCSkyControler_Outdoor sky;
    LookAtSun(sky, zVEC3(150, -100, 150));
    EXPECT_EQ(CountDrawn("ZSKYPLANET0") > 0, true);
    // The camera looks straight at the sun, so its point is the middle of the 640 x 480 screen.
    EXPECT_NEAR(zCSkyControler_Outdoor::s_sunFlarePos.x, 320.0f, 0.5f);
    EXPECT_NEAR(zCSkyControler_Outdoor::s_sunFlarePos.y, 240.0f, 0.5f);
    EXPECT_EQ(sky.glareAlpha, 204);                             // 255 / 255 x 0.4 x 510
    const zTRGBA& glare = sky.glarePoly->material->color;
    EXPECT_EQ(glare.r, 255);
    EXPECT_EQ(glare.g, 200);
    EXPECT_EQ(glare.b, 120);
    // Glare over the finished picture, the whole screen, z off meanwhile.
    EXPECT_EQ(CountDrawn(sky.glarePoly->material->name), 1);
    EXPECT_EQ(glare.alpha, 204);
    EXPECT_EQ(sky.glarePoly->vertex[2]->vertScrX, 640.0f);
    EXPECT_EQ(sky.glarePoly->vertex[2]->vertScrY, 480.0f);
    EXPECT_EQ(rnd.log.back(), "z write 1");
}

TEST_F(zSkySun, GlareBelow10DrawsNothing)
{
    zCSkyControler_Outdoor sky;
    LookAtSun(sky, zVEC3(150, -100, 150));
    for (int alpha : {9, 10}) {
        rnd.log.clear();
        // The strength is set by hand and only the closing half of the frame is run, so nothing
        // computes it anew. 9 and 10 are the two sides of the limit.
        sky.glareAlpha = alpha;
        sky.RenderSkyPost();
        EXPECT_EQ(CountDrawn(sky.glarePoly->material->name), alpha >= 10 ? 1 : 0) << alpha;
    }
}

TEST_F(zSkySun, TheSunsStringIsLensFlareSet4DrawnFromItsScreenPoint)
{
    LoadFlares();
    zCSkyControler_Outdoor sky;
    Frame(sky);
    zVEC3 at = PlanetDir(sky, 0, 0.0f);
    at.z += 0.3f;                                               // the sun off the middle, still in sight
    PlaceCamera(zVEC3(150, -100, 150), at);
    rnd.draws.clear();
    Frame(sky);
    const zVEC2 sun = zCSkyControler_Outdoor::s_sunFlarePos;
    // If the sun stood in the middle, a star wrongly drawn at the centre of the screen would pass
    // as well. More than 20 pixels of distance keeps the two apart.
    ASSERT_GT(std::fabs(sun.x - 320.0f), 20.0f);
    int stars = 0;
    for (const zCSkyRecorder::zTDraw& d : rnd.draws)
        if (d.texture == "FLARE_STAR.TGA") {
            ++stars;
            EXPECT_NEAR(d.x, sun.x, 1.0f);
            EXPECT_NEAR(d.y, sun.y, 1.0f);
        }
    EXPECT_EQ(stars, 1);
    const zCArray<zTLensFlare>* fx = zCVobLight::GetLensFlareFX(4);
    ASSERT_NE(fx, nullptr);
    // The product of the two directions is the cosine of the angle between view and sun. A cosine
    // of 0.96 leaves 0.36 above the threshold of 0.6 and gives an opacity of 90.
    const float k = at.Normalize() * PlanetDir(sky, 0, 0.0f) - 0.6f;
    EXPECT_EQ((*fx)[0].material->color.alpha, std::lround(k * 250.0f));
}

class zSkyIndoorSun : public zSkySun {
protected:
    // Builds the rooms in place of the terrain, so that walls stand between the camera and the
    // sky.
    void SetUp() override { SetUpWorld(zBSP_MODE_INDOOR); }
};

TEST_F(zSkyIndoorSun, TheSunBehindAWallGivesNoFlareAndNoGlare)
{
    zCSkyControler_Outdoor sky;
    LookAtSun(sky, zVEC3(150, 25, 150));                        // inside a room
    // A negative x means that there is no flare to draw this frame.
    EXPECT_EQ(zCSkyControler_Outdoor::s_sunFlarePos.x, -1.0f);
    EXPECT_EQ(sky.glareAlpha, 0);
    EXPECT_EQ(CountDrawn(sky.glarePoly->material->name), 0);
}

// ---- The order of a frame ---------------------------------------------------------------------------------------

TEST_F(zSkySun, RenderSkyPreCallsTheRendererInItsOrder)
{
    LoadFlares();
    zCSkyControler_Outdoor sky;
    sky.SetTime(0.9f);
    LookAtSun(sky, zVEC3(150, -100, 150));
    rnd.log.clear();
    sky.RenderSkyPre();
    const std::string l0 = "poly " + std::string(sky.skyLayer[0].skyPoly->material->name);
    const std::string l1 = "poly " + std::string(sky.skyLayer[1].skyPoly->material->name);
    // Depth testing and writing go off before the sky is drawn and come back after it. The sky's
    // fog range holds for the layers and planets, and the level's range is set before the flares.
    // The deferred polygons are flushed between layers and planets, so a planet lands on top of
    // the clouds. Flare materials have no name, hence the bare entry at the end.
    const std::vector<std::string> want = {
        "fog colour", "clear", "z 0", "z write 0",
        "fog range " + zSkyNum(sky.skyFogNear) + " " + zSkyNum(sky.skyFogFar) + " 0",   // the sky's fog
        l0, l1, "deferred", "poly ZSKYPLANET0",
        "deferred",
        "fog range " + zSkyNum(sky.fogNear) + " " + zSkyNum(sky.fogFar) + " 0",
        "z 1", "z write 1", "poly ",                            // the sun's flares
    };
    std::vector<std::string> got;
    // Only repeated planet or flare lines in a row are folded into one. Any other line that comes
    // twice in succession stays in the list and makes the comparison fail.
    for (const std::string& line : rnd.log)
        if (got.empty() || got.back() != line || (line.rfind("poly ZSKYPLANET", 0) != 0 && line != "poly "))
            got.push_back(line);                                // a planet's two faces, the flares, count once
    EXPECT_EQ(got, want);
    EXPECT_EQ(camera.GetFarClipZ(), sky.fogFar + 500.0f);       // last frame's level fog + 500
    EXPECT_EQ(zCRenderCamera::activeCamPos.y, -100.0f);         // the real camera again
}

// ---- Night bursts ------------------------------------------------------------------------------------------------

TEST_F(zSky, NoBurstFromMorningThroughNoonToEvening)
{
    zCSkyControler_Outdoor sky;
    // A hundred frames of 40 ms are 4 seconds at each time, longer than the longest wait between
    // bursts at night. A burst that was allowed at any of these times would have come.
    for (float t : {0.75f, 0.9f, 0.0f, 0.1f, 0.25f}) {
        sky.SetTime(t);
        for (int i = 0; i < 100; ++i)
            Frame(sky);
    }
    ASSERT_NE(zCNightFXDouble::last, nullptr);
    EXPECT_EQ(zCNightFXDouble::last->emits, 1);                 // the one at its making
    EXPECT_EQ(zCNightFXDouble::last->renders, 0);
}

// Quiet frames (40 ms each) from one burst's end to the next; a burst lives 3 frames.
class zSkyNight : public zCSkyTestKit {
protected:
    std::vector<int> Trace(unsigned seed, std::vector<zVEC3>* places = nullptr)
    {
        zSRand(seed);
        zCNightFXDouble::last = nullptr;                        // an earlier trace's effect went with its sky
        // Set before the sky exists, because the effect takes the number over at each emission,
        // the one at its making included.
        zCNightFXDouble::liveFrames = 3;
        zCSkyControler_Outdoor sky;
        sky.SetTime(0.5f);
        std::vector<int> waits;
        int quiet = 0, emits = 0;
        for (int frame = 0; frame < 1000; ++frame) {
            // Both values are read before the frame. The frame itself may emit, and asking whether
            // the burst lives uses up one of its frames.
            const int before = zCNightFXDouble::last ? zCNightFXDouble::last->emits : 0;
            const bool live = zCNightFXDouble::last && zCNightFXDouble::last->live > 0;
            Frame(sky);
            emits = zCNightFXDouble::last->emits;
            // Frame 0 is left out because its emission belongs to the making of the effect and
            // ends no wait.
            if (emits > before && frame > 0) {
                waits.push_back(quiet);
                quiet = 0;
            } else if (!live && frame > 0) {
                // Counts frames that neither found a burst alive nor started one. The effect must
                // have been rendered in the remaining frames, so the check below takes 1000 minus
                // all waits; the accumulation starts from the last, unfinished wait.
                ++quiet;
            }
        }
        // Drawn while a burst lives; the waits draw nothing.
        EXPECT_EQ(zCNightFXDouble::last->renders, 1000 - std::accumulate(waits.begin(), waits.end(), quiet));
        EXPECT_EQ(zCNightFXDouble::last->clipFlags, -1);
        if (places)
            *places = zCNightFXDouble::last->burstAt;
        return waits;
    }
};

TEST_F(zSkyNight, ANewBurstComesHalfASecondToTwoAndAHalfAfterTheLastDied)
{
    std::vector<zVEC3> places;
    std::vector<int> waits = Trace(11, &places);
    ASSERT_GT(waits.size(), 10u);
    EXPECT_EQ(waits[0], 0);                                     // the first burst starts with no wait
    // Dropped before the shortest wait is sought, since its 0 would break the lower bound.
    waits.erase(waits.begin());
    int shortest = 1000, longest = 0;
    for (int quiet : waits) {
        shortest = std::min(shortest, quiet);
        longest = std::max(longest, quiet);
    }
    // The timer counts down 40 ms per quiet frame; the burst comes on the frame it runs out.
    EXPECT_GE(shortest * 40, 500);
    // The two extra frames allow for a timer that runs out inside a frame. 2500 ms are 62.5
    // frames, so a wait of 63 frames, 2520 ms, is still right, and the shortest wait of 500 ms
    // takes 13.
    EXPECT_LE(longest * 40, 2500 + 80);
    EXPECT_GT(longest - shortest, 10);                          // the waits differ
    // Starts at 1 because entry 0 is the emission at the effect's making, before any burst was
    // placed. The others lie 800 units from the origin although the camera stands elsewhere, so
    // bursts are placed around an eye at the origin.
    for (size_t i = 1; i < places.size(); ++i) {
        EXPECT_NEAR(places[i].Length(), 800.0f, 0.01f);
        EXPECT_GT(places[i].y, 0.0f);                           // above the eye
        EXPECT_GT(places[i].z, 0.0f);                           // ahead of the camera (+z)
    }
    // A second trace with the same seed, compared after dropping its first entry in the same way.
    // The earlier sky is gone by then, so only the random seed can tie the two together.
    std::vector<int> again = Trace(11);
    again.erase(again.begin());
    EXPECT_EQ(again, waits);                                    // the seed fixes the trace
}

// ---- Bad input ---------------------------------------------------------------------------------------------------

TEST_F(zSky, WildTimesAndFarDistancesGiveFiniteColoursAndNoCrash)
{
    zCSkyControler_Outdoor sky;
    zCLogRecorder log;
    // Each of the six times is tried with each of the four distances, on one sky, so a bad value
    // must not linger and spoil the next frame.
    for (float t : {std::nanf(""), INFINITY, -3.0f, 5.0f, 1e30f, -1e30f}) {
        SCOPED_TRACE(t);
        sky.SetTime(t);
        EXPECT_TRUE(std::isfinite(sky.GetTime()));
        for (float farZ : {-10.0f, 0.0f, 1e30f, std::nanf("")}) {
            sky.SetFarZ(farZ);
            Frame(sky);
            for (float c : {sky.masterState.polyColor.x, sky.masterState.fogColor.z, sky.masterState.domeColor.y})
                EXPECT_TRUE(c >= 0.0f && c <= 255.0f);
            EXPECT_GE(camera.GetFarClipZ(), 0.0f);
        }
    }
    // Refused input has to be reported under the name of the method that got it, not just
    // swallowed.
    EXPECT_TRUE(log.Contains("zCSkyControler_Outdoor::SetTime"));
    EXPECT_TRUE(log.Contains("zCSkyControler_Outdoor::SetFarZ"));
}

TEST_F(zSky, WithoutACameraTheSkyOnlyClearsAndWithoutEffectsNoBursts)
{
    // Emptying the calls before the sky is made leaves it nothing to create a night effect with.
    // The kit empties them again at the end, which changes nothing.
    zCNightFXDouble::Uninstall();
    zCSkyControler_Outdoor sky;
    sky.SetTime(0.5f);
    // The two halves of the frame are called directly below, because Frame would make the camera
    // current again.
    zCRenderCamera::activeCam = nullptr;
    sky.RenderSkyPre();
    sky.RenderSkyPost();
    EXPECT_EQ(CountDrawn(sky.skyLayer[0].skyPoly->material->name), 0);
    EXPECT_EQ(std::count(rnd.log.begin(), rnd.log.end(), "clear"), 1);
    EXPECT_EQ(sky.nightEffect, nullptr);
    Frame(sky);                                                 // with the camera again: drawn, no bursts
    // The log was not cleared, so one entry stands for both passes: none without the camera, one
    // with it.
    EXPECT_EQ(CountDrawn(sky.skyLayer[0].skyPoly->material->name), 1);
}

TEST_F(zSky, AnOutdoorWorldClearsToItsFogAndTintsItsLevelByTheTimeOfDay)
{
    auto* saved = zCreateSkyControlerHook;
    zSkyInstall();
    {
        zCWorld outdoor;
        zBspGridTree grid(outdoor.bspTree, zBSP_MODE_OUTDOOR, 4);
        outdoor.compiled = 1;
        zCMaterial* ground = new zCMaterial;
        ground->name = "GROUND";
        grid.mesh->SetMaterial(ground);
        ground->Release();
        grid.mesh->SetStaticLight(zTRGBA{200, 0, 0, 255});
        // High above the level, out of the camera light's reach, looking down.
        zCRenderCamera cam;
        zLookFromEye(outdoor, cam, screen.AsView(), zVEC3(200, 8000, 200), zVEC3(0, -1, 0.01f).Normalize());
        auto* sky = static_cast<zCSkyControler_Outdoor*>(outdoor.SelectSkyControler());
        ASSERT_EQ(sky->IsOutdoor(), 1);
        sky->SetTime(0.4f);
        // The camera's far clip comes from the fog range of the frame before.
        outdoor.Render(&cam);
        EXPECT_EQ(cam.GetFarClipZ(), 500.0f);                   // the recorder's range was (0, 0)
        // The first frame ran with the far clip of 500 from the line above, so only the second
        // frame's polygons are examined.
        rnd.drawn.clear();
        outdoor.Render(&cam);
        EXPECT_EQ(cam.GetFarClipZ(), sky->fogFar + 500.0f);
        EXPECT_EQ(zskyControler, sky);
        EXPECT_EQ(rnd.clearColor.ToText(), rnd.fogColor.ToText());
        int level = 0;
        for (zCPolygon* poly : rnd.drawn)
            if (poly->material == ground) {
                ++level;
                // The presets cast no cloud shadows, so the static level of 200 is used directly
                // as the table index.
                EXPECT_EQ(poly->clipFeat[0]->lightDyn.ToText(), sky->polyLightTable[200].ToText());
            }
        EXPECT_GT(level, 0);
        // Entry 200 holds 201 of 255 steps towards (50, 50, 120): 50 x 201 / 255 = 39.4 and 120 x
        // 201 / 255 = 94.6, both cut to whole numbers.
        EXPECT_EQ(sky->polyLightTable[200].ToText(), "39 39 94 255");     // the night's blue
        outdoor.DeleteVobs(nullptr);
    }
    zCreateSkyControlerHook = saved;
}

TEST_F(zSky, TheInstalledFactoryMakesOutdoorSkiesForNewWorlds)
{
    auto* saved = zCreateSkyControlerHook;
    zSkyInstall();
    {
        zCWorld other;
        zCSkyControler* indoor = other.SelectSkyControler();
        EXPECT_EQ(indoor->IsOutdoor(), 0);
        // The factory's argument 1 asks for the outdoor kind. The caller owns the result, and the
        // pointer deletes it at the end of the block, before the hook is put back.
        std::unique_ptr<zCSkyControler> outdoor(zCreateSkyControlerHook(1));
        EXPECT_EQ(outdoor->IsOutdoor(), 1);
    }
    zCreateSkyControlerHook = saved;
}

} // namespace
