// ============================================================================
//  zSky.cpp - the outdoor sky's data: presets, layers, glare, construction
//
//  The per-frame work (interpolation, fog, drawing) is zSky_Render.cpp.
// ============================================================================
#include "zSky.h"

#include "z3d.h"
#include "zError.h"
#include "zMaterial.h"
#include "zPolygon.h"
#include "zRenderer.h"
#include "zTexture.h"
#include "zVisual.h"
#include "zVob.h"

#include <cmath>

// Builds what the outdoor sky keeps between frames and gives it back at the end. Construction
// fills eight time-ordered presets and makes the glare quad, while the two layers make their own
// quads as members. The frame code blends the presets, loads their textures on first use and
// writes screen corners into the quads. SetTime and SetFarZ only store checked values, which the
// next RenderSkyPre picks up.
const char* const  zCSkyControler_Outdoor::kNightEmitter = "ZSKYNIGHT1";
// Must be filled before a sky's first RenderSkyPre: that frame's InitPlanets is what runs
// InitNightEffect, and with no Create entry it makes no effect.
zTSkyParticleCalls zCSkyControler_Outdoor::s_particleCalls;
// Shared by all outdoor skies. RenderSkyPre compares x with exactly -1, so the mark must stay that
// value.
zVEC2              zCSkyControler_Outdoor::s_sunFlarePos = zVEC2(-1.0f, 0.0f);

// Rows are layers, columns the state before the time. A search begins at that state itself: layer
// 0 at index 1 finds no name in states 1 and 2 and takes state 3's stars, while layer 1 at index 5
// stays with state 5, which has a texture.
const int zCSkyControler_Outdoor::kLayerSource[2][NUM_STATES] = {
    {0, 1, 1, 0, -1, -1, -1, 0},
    {-1, -1, -1, 0, 0, 1, 1, 0},
};

namespace {

zCSkyControler* CreateSky(int outdoor)
{
    return outdoor ? new zCSkyControler_Outdoor : nullptr;
}

// Unique among the sky polygons made in this run.
int s_skyPolyCtr = 0;

} // namespace

void zSkyInstall()
{
    zCreateSkyControlerHook = CreateSky;
}

// ----------------------------------------------------------------------------
//  States and layers
// ----------------------------------------------------------------------------

zCSkyLayerData::~zCSkyLayerData()
{
    if (tex)
        tex->Release();
}

zCSkyLayer::zCSkyLayer()
{
    skyPolyMesh = zCSkyControler_Outdoor::CreateSkyPolyMesh();
    // Borrowed from the mesh, so it is valid only while skyPolyMesh is held and is not released by
    // itself.
    skyPoly = skyPolyMesh->polyList[0];
}

zCSkyLayer::~zCSkyLayer()
{
    if (skyPolyMesh)
        skyPolyMesh->Release();
}

// ----------------------------------------------------------------------------
//  The sky quad and the glare
// ----------------------------------------------------------------------------

zCMesh* zCSkyControler_Outdoor::CreateSkyPolyMesh()
{
    // The square at height 500 is only a starting shape; the frame code writes screen corners over
    // it before drawing.
    zCMesh* mesh = new zCMesh;
    zCMeshVertex* a = mesh->AddVertex(zVEC3(-500.0f, 500.0f, 500.0f));
    zCMeshVertex* b = mesh->AddVertex(zVEC3(-500.0f, 500.0f, -500.0f));
    zCMeshVertex* c = mesh->AddVertex(zVEC3(500.0f, 500.0f, -500.0f));
    zCMeshVertex* d = mesh->AddVertex(zVEC3(500.0f, 500.0f, 500.0f));
    zCPolygon* poly = mesh->AddQuad(d, c, b, a);
    zCMaterial* mat = new zCMaterial;
    mat->name = "SkyPoly" + zTEXT(s_skyPolyCtr++);
    mat->name.ToUpper();
    poly->SetMaterial(mat);
    mat->Release();                                             // the polygon holds it
    mesh->SetStaticLight(zTRGBA{255, 255, 255, 255});
    mesh->SetDynamicLight(zTRGBA{255, 255, 255, 255});
    mesh->ComputeBBox3D();
    mesh->ComputeVertexNormals(2);
    return mesh;
}

void zCSkyControler_Outdoor::InitGlare()
{
    glareAlpha = 0;
    glareMesh = CreateSkyPolyMesh();
    glarePoly = glareMesh->polyList[0];
    glareMesh->SetStaticLight(zTRGBA{255, 255, 255, 255});
    // RenderSkyPost writes the screen corners and the alpha before each draw but not the depth, so
    // the depth set below has to last.
    glareMesh->CopyStaticToDynamicLight();
    glarePoly->material->alphaFunc = zRND_ALPHA_FUNC_ADD;
    zCMeshVertex** v = glarePoly->vertex;
    v[0]->vertScrX = 0.0f;
    v[0]->vertScrY = 0.0f;
    v[1]->vertScrY = 0.0f;
    v[3]->vertScrX = 0.0f;
    for (int i = 0; i < glarePoly->polyNumVert; ++i)
        v[i]->vertCamSpaceZInv = 10000.0f;                      // in front of everything
}

// Leaves alpha alone: RenderSkyPost sets it from glareAlpha.
void zCSkyControler_Outdoor::SetGlareColor(const zTRGBA& color)
{
    zTRGBA& c = glarePoly->material->color;
    c.r = color.r;
    c.g = color.g;
    c.b = color.b;
}

// ----------------------------------------------------------------------------
//  The presets
// ----------------------------------------------------------------------------

void zCSkyControler_Outdoor::InitSkyStates()
{
    struct zTPreset {
        float       time;
        zVEC3       poly, fog, dome;
        float       fogMin;
        const char* tex0;
        float       alpha0;
        const char* tex1;
        float       alpha1;
    };
    // Times must ascend, because Interpolate takes the first later key and the one before it.
    // After the last key it wraps to the first by adding 1: at 0.9, between 0.8 and 1.0, the blend
    // is 0.5.
    static const zTPreset kPresets[NUM_STATES] = {
        {0.0f,  zVEC3(255, 255, 255), zVEC3(140, 140, 140), zVEC3(255, 255, 255), 0.0f, "sunclouds.tga", 215, "", 255},
        {0.2f,  zVEC3(255, 255, 255), zVEC3(130, 130, 130), zVEC3(255, 255, 255), 0.0f, "", 0, "", 255},
        {0.25f, zVEC3(220, 200, 155), zVEC3(230, 148, 138), zVEC3(255, 255, 255), 0.0f, "", 128, "", 128},
        {0.3f,  zVEC3(50, 50, 120),   zVEC3(0, 0, 60),      zVEC3(0, 0, 0),       0.0f, "starsky.tga", 255, "nightclouds.tga", 0},
        {0.5f,  zVEC3(50, 50, 120),   zVEC3(0, 0, 30),      zVEC3(0, 0, 0),       0.0f, "", 255, "nightclouds.tga", 215},
        {0.7f,  zVEC3(50, 50, 120),   zVEC3(0, 0, 60),      zVEC3(0, 0, 0),       0.0f, "", 255, "dawnclouds.tga", 0},
        {0.75f, zVEC3(200, 155, 155), zVEC3(230, 177, 245), zVEC3(255, 255, 255), 0.0f, "", 128, "", 128},
        {0.8f,  zVEC3(255, 255, 255), zVEC3(130, 130, 130), zVEC3(255, 255, 255), 1.0f, "sunclouds.tga", 0, "bluesky.tga", 255},
    };
    for (int i = 0; i < NUM_STATES; ++i) {
        const zTPreset& p = kPresets[i];
        zCSkyState* s = new zCSkyState;
        s->time = p.time;
        s->polyColor = p.poly;
        s->fogColor = p.fog;
        s->domeColor = p.dome;
        // A floor for the fog factor, not a distance. At time 0.9 it is 0.5, so with farZ 60000
        // the fog ends at 42000 or nearer, however high the camera is.
        s->fogDist = p.fogMin;
        s->layer[0].texName = p.tex0;
        s->layer[0].texAlpha = p.alpha0;
        s->layer[1].texName = p.tex1;
        s->layer[1].texAlpha = p.alpha1;
        states[i] = s;
    }
    // The star sky is drawn larger and stands still; the blue sky drifts slowly.
    states[3]->layer[0].texScale *= 4.0f;
    // The fixed indices follow the preset order; moving a preset means changing them here, in
    // kLayerSource and in Interpolate.
    states[3]->layer[0].texSpeed = zVEC2(0.0f, 0.0f);
    states[7]->layer[1].texSpeed *= 0.1f;
}

// ----------------------------------------------------------------------------
//  Construction and destruction
// ----------------------------------------------------------------------------

zCSkyControler_Outdoor::zCSkyControler_Outdoor()
    : lastInterpolatedTime(-1.0e30f)                            // no time equals it: the first frame interpolates
{
    // Black until the first Interpolate builds the table.
    for (zTRGBA& c : polyLightTable)
        c = zTRGBA{0, 0, 0, 255};
    // Named with its class because a constructor's virtual call would not reach an override
    // anyway.
    zCSkyControler_Outdoor::SetFarZ(60000.0f);
    InitSkyStates();
    InitGlare();
}

zCSkyControler_Outdoor::~zCSkyControler_Outdoor()
{
    ReleaseNightEffect();
    for (zCSkyState*& s : states) {
        // Drops the states' texture references only; the layer materials hold their own until the
        // members are destroyed after this body.
        delete s;
        s = nullptr;
    }
    for (zCSkyPlanet& planet : planets)
        if (planet.mesh)
            planet.mesh->Release();
    if (glareMesh)
        glareMesh->Release();
}

// The vob holds the effect; an effect counts no references, so the vob's
// release of it frees it.
void zCSkyControler_Outdoor::ReleaseNightEffect()
{
    if (nightEffectVob)
        nightEffectVob->Release();
    else if (nightEffect)
        nightEffect->Release();
    // Cleared so that a second call does nothing and InitNightEffect can make a new effect.
    nightEffectVob = nullptr;
    nightEffect = nullptr;
}

void zCSkyControler_Outdoor::SetTime(float t)
{
    // NaN would never equal lastInterpolatedTime, so every frame would interpolate again. Finite
    // times outside the day are stored as given and Interpolate holds them at a key: 1.2 shows
    // state 0, -0.1 state 7.
    if (!std::isfinite(t)) {
        zLOG::Warn("D: zSky(zCSkyControler_Outdoor::SetTime): time of day is not a number, noon taken");
        t = 0.0f;
    }
    time = t;
}

void zCSkyControler_Outdoor::SetFarZ(float distance)
{
    // CalcFog derives the fog range from this value, so a non-finite one would spread into it.
    if (!std::isfinite(distance)) {
        zLOG::Warn("D: zSky(zCSkyControler_Outdoor::SetFarZ): far distance is not a number, kept");
        return;
    }
    farZ = distance;
}
