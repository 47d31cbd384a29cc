// ============================================================================
//  zWorldServices.cpp - the plain (indoor) sky controller
//
//  The base sky only clears the screen with its background colour and hands
//  the far distance to the active camera and the renderer's fog.
// ============================================================================
#include "zWorldServices.h"

#include "zCamera.h"
#include "zError.h"
#include "zRenderer.h"

#include <cmath>

void zCSkyControler::SetFarZ(float distance)
{
    if (!std::isfinite(distance)) {
        zLOG::Warn("D: zSky(zCSkyControler::SetFarZ): far distance is not a number, kept");
        return;
    }
    if (zCRenderCamera* camera = zCRenderCamera::activeCam)
        camera->SetFarClipZ(distance < 0.0f ? 0.0f : distance);
    if (zrenderer)
        zrenderer->SetFogRange(distance * 0.25f, distance, 0);
}

float zCSkyControler::GetFarZ()
{
    zCRenderCamera* camera = zCRenderCamera::activeCam;
    return camera ? camera->GetFarClipZ() : -1.0f;
}

void zCSkyControler::RenderSkyPre()
{
    if (zrenderer)
        zrenderer->Vid_Clear(backgroundColor);
}
