// ============================================================================
//  zSky.h - the outdoor sky: time of day, fog, cloud and star layers, sun
//  and moon, night bursts
//
//  zCSkyControler_Outdoor blends eight preset states (zCSkyState) by the time
//  of day into a master state: the light table that tints the level's vertex
//  light, the fog and clear colour, and the colour and opacity of two sky
//  layers (clouds by day, stars and night clouds by night). It draws the
//  layers, the sun and the moon with the camera moved to the origin, so they
//  stay at infinite distance, the sun's lens flare and glare, and at night
//  particle bursts now and then.
//
//  The world's render makes it the active sky of an outdoor world; the BSP
//  render's level pass calls RenderSkyPre, ApplyCloudShadow for the level's
//  polygons and RenderSkyPost. zSkyInstall puts its factory into the world's
//  zCreateSkyControlerHook.
//
//  The night bursts are a particle effect reached through zTSkyParticleCalls,
//  which the particle layer installs; without them the sky draws no bursts.
// ============================================================================
#pragma once

#include "zWorldServices.h"

#include "zAlgebra.h"
#include "zColor.h"
#include "zString.h"

class zCMesh;
class zCPolygon;
class zCTexture;
class zCVisual;
class zCVob;

// Installs the outdoor sky's factory (zCreateSkyControlerHook); indoor skies
// stay the plain ones.
void zSkyInstall();

// What the sky asks of a particle effect (zCParticleFX), installed by the
// particle layer. A null entry: no effect is made, so no bursts are drawn.
struct zTSkyParticleCalls {
    zCVisual*       (*Create)() = nullptr;                                      // a new effect, one reference
    void            (*SetKeepAlive)(zCVisual* fx, int keepAlive) = nullptr;     // never reports finished
    void            (*AssignEmitterByName)(zCVisual* fx, const zTEXT& name) = nullptr;   // shared
    void            (*EmitFrameParticles)(zCVisual* fx) = nullptr;
    int             (*HasLiveParticles)(zCVisual* fx) = nullptr;
};

// ----------------------------------------------------------------------------
//  One key of the time of day and what its layers show
// ----------------------------------------------------------------------------
struct zCSkyLayerData {
    zCTexture*      tex = nullptr;                              // loaded on first use and kept; one reference
    zTEXT           texName;                                    // empty: no texture at this key
    float           texAlpha = 0.0f;                            // 0..255
    float           texScale = 2.8571429e-05f;                  // texture units per world unit (1/35000)
    zVEC2           texSpeed = zVEC2(0.9f, 1.1f);               // scroll speed

                    zCSkyLayerData() = default;
                    ~zCSkyLayerData();                          // lets the texture go
                    zCSkyLayerData(const zCSkyLayerData&) = delete;
    zCSkyLayerData& operator=(const zCSkyLayerData&) = delete;
};

struct zCSkyState {
    float           time = 0.0f;
    zVEC3           polyColor = zVEC3(0.0f);                    // full vertex light reaches this (0..255)
    zVEC3           fogColor = zVEC3(0.0f);                     // fog and screen clear
    zVEC3           domeColor = zVEC3(0.0f);                    // vertex colour of the layers
    float           fogDist = 0.0f;                             // lower limit of the fog factor
    int             sunOn = 0;                                  // cloud shadows
    zCSkyLayerData  layer[2];
};

// ----------------------------------------------------------------------------
//  A drawn layer: one screen-filling quad above the horizon
// ----------------------------------------------------------------------------
class zCSkyLayer {
public:
                    zCSkyLayer();                               // a CreateSkyPolyMesh quad, offset (0, 0)
                    ~zCSkyLayer();
                    zCSkyLayer(const zCSkyLayer&) = delete;
    zCSkyLayer&     operator=(const zCSkyLayer&) = delete;

    // Draws layer `index` of `sky` with the texture data of `source`.
    void            Render(class zCSkyControler_Outdoor& sky, int index, const zCSkyState& source);

    zCMesh*         skyPolyMesh = nullptr;                      // one reference held
    zCPolygon*      skyPoly = nullptr;
    zVEC2           skyTexOffs = zVEC2(0.0f, 0.0f);
};

// ----------------------------------------------------------------------------
//  The sun or the moon
// ----------------------------------------------------------------------------
struct zCSkyPlanet {
    zCMesh*         mesh = nullptr;                             // a 100 x 100 quad; null until the first frame
    zVEC4           color0 = zVEC4(0.0f, 0.0f, 0.0f, 0.0f);     // at and below the horizon
    zVEC4           color1 = zVEC4(0.0f, 0.0f, 0.0f, 0.0f);     // well above it
    float           size = 0.0f;                                // screen depth: smaller draws larger
    zVEC3           pos = zVEC3(0.0f);                          // unit direction before the daily turn
    zVEC3           rotAxis = zVEC3(0.0f);
};

// ----------------------------------------------------------------------------
//  zCSkyControler_Outdoor
// ----------------------------------------------------------------------------
class zCSkyControler_Outdoor : public zCSkyControler {
public:
    enum { NUM_STATES = 8, LIGHT_TABLE_SIZE = 255, SUN_FLARE_FX = 4 };

                    zCSkyControler_Outdoor();
                    ~zCSkyControler_Outdoor() override;
                    zCSkyControler_Outdoor(const zCSkyControler_Outdoor&) = delete;
    zCSkyControler_Outdoor& operator=(const zCSkyControler_Outdoor&) = delete;

    // The controller's operations
    void            SetTime(float t) override;                  // a non-finite time is reported, noon kept
    float           GetTime() override { return time; }
    void            SetFarZ(float distance) override;           // stored; a non-finite one is reported, kept
    float           GetFarZ() override { return farZ; }
    void            UpdateWorldLight() override;
    void            ApplyCloudShadow(zCPolygon* poly) override;
    // The render's batches: neighbouring quads under the clouds two by two.
    bool            ApplyCloudShadowToBatch(zCPolygon* const* polys, int count, zTRGBA* light) override;
    // One corner's shade at cloud time t (255 in full light): what
    // ApplyCloudShadow gives each corner, several at once where it can.
    static int      CornerCloudShade(float t, float strength, const zVEC3& position);
    void            RenderSkyPre() override;
    void            RenderSkyPost() override;
    int             IsOutdoor() const override { return 1; }

    // Set-up
    void            InitSkyStates();                            // the eight presets
    static zCMesh*  CreateSkyPolyMesh();                        // one reference for the caller
    void            InitGlare();
    void            SetGlareColor(const zTRGBA& color);

    // Per frame (zSky_Render.cpp)
    void            InitPlanets();
    void            Interpolate();
    void            BuildLightTable(const zVEC3& from, const zVEC3& to);
    int             FindTextureState(int start, int layer, bool forward) const;
    void            SetLayerTexture(int stateIndex, int layer);
    void            CalcFog();
    void            ApplyFogColor();
    void            RenderSkyLayers();
    void            RenderPlanets();
    void            InitNightEffect();
    void            RenderNightEffect();

    // The night emitter's name and the wait after a burst.
    static const char* const kNightEmitter;                     // "ZSKYNIGHT1"
    static zTSkyParticleCalls s_particleCalls;

    // Screen point of this frame's sun flare; x = -1 when there is none.
    static zVEC2    s_sunFlarePos;

    // The data, in this order.
    zCPolygon*      glarePoly = nullptr;
    zCMesh*         glareMesh = nullptr;                        // one reference held
    int             glareAlpha = 0;                             // 0..255; 0: no glare
    int             initDone = 0;                               // 1 after the first RenderSkyPre
    float           time = 0.0f;
    float           lastInterpolatedTime;                       // starts where no time is
    zCSkyState      masterState;
    zCSkyState*     stateBefore = nullptr;
    zCSkyState*     stateAfter = nullptr;
    zCSkyState*     states[NUM_STATES] = {};                    // owned, in time order
    zTRGBA          polyLightTable[LIGHT_TABLE_SIZE];
    float           cloudShadowScale = 1.0f;                    // 0: no cloud shadows
    float           fogFactor = 0.0f;                           // 0..1: how deep the camera is in the fog
    float           fogLow = 0.0f, fogHigh = 0.0f;              // world heights of the fog band
    float           farZ = 0.0f;
    float           fogNear = 0.0f, fogFar = 0.0f;
    float           skyFogNear = 0.0f, skyFogFar = 0.0f;
    zCSkyLayer      skyLayer[2];                                // 0 drawn first
    zCSkyState*     layerSource[2] = {};                        // whose textures the layers show
    zCSkyPlanet     planets[2];                                 // 0 the sun, 1 the moon
    zCVob*          nightEffectVob = nullptr;                   // owned
    zCVisual*       nightEffect = nullptr;                      // the vob's visual
    float           nightEffectTimer = 0.0f;                    // ms until the next burst

    // Which state each layer takes its texture from, by the index of the state
    // before the time: 0 itself, 1 the next with a texture, -1 the previous.
    static const int kLayerSource[2][NUM_STATES];

private:
    void            ReleaseNightEffect();
};
