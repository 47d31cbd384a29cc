// ============================================================================
//  zCameraFuzz.h - what the camera fuzz targets share: a model visual for the
//  target, the small outdoor level and a camera AI following a target there
// ============================================================================
#pragma once

#include "zAICamera.h"
#include "zBspTestKit.h"
#include "zParser.h"
#include "zVisual.h"
#include "zVob.h"
#include "zWorld.h"

#include <cmath>

class zCFuzzModel : public zCVisual {
public:
    zCFuzzModel() { visualKind = zVISUAL_KIND_MODEL; }
    int             Render(zTRenderContext&) override { return 0; }
    zAABB3D         GetBBox3D() override { return zAABB3D{ zVEC3(-20, 0, -20), zVEC3(20, 180, 20) }; }
    zTEXT           GetVisualName() override { return "FUZZMODEL"; }
};

inline bool zFuzzFinite(const zVEC3& v) { return std::isfinite(v.x) && std::isfinite(v.y) && std::isfinite(v.z); }

// An outdoor grid ground of 8 x 8 cells of 200.
inline zCWorld* zFuzzCameraWorld()
{
    zCClassDef::RegisterList(zGetCameraClassList());
    zCWorld* world = new zCWorld;
    zBspGridTree ground(world->bspTree, zBSP_MODE_OUTDOOR, 8, 200.0f);
    world->compiled = 1;
    return world;
}

// The camera statics fresh, the script parsed, a camera AI with a model
// target and a camera vob 150 behind it.
struct zTCameraFuzzRig {
    zCAICamera* cam = nullptr;
    zCVob*      target = nullptr;
    zCVob*      camVob = nullptr;

    zTCameraFuzzRig(zCWorld* world, const char* script)
    {
        zCAICamera::ResetStatics();
        camScriptParser = new zCScriptParser(100);
        camScriptParser->ParseText(script, "FUZZ.D");
        camScriptParser->Link();
        cam = new zCAICamera;
        target = new zCVob;
        target->SetVisual(new zCFuzzModel);
        world->InsertVob(target);
        target->SetWorldPosition(zVEC3(800.0f, 150.0f, 800.0f));
        camVob = new zCVob;
        world->InsertVob(camVob);
        camVob->SetWorldPosition(zVEC3(800.0f, 150.0f, 650.0f));
        cam->SetWorld(world);
        cam->SwitchCamera(camVob, 1);
        cam->prevCamVob = camVob;
        cam->SetTarget(target);
    }
    ~zTCameraFuzzRig()
    {
        delete cam;
        delete target;
        delete camVob;
        zCAICamera::ResetStatics();
    }
};
