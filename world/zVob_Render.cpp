// ============================================================================
//  zVob_Render.cpp - drawing a vob for the BSP renderer: its visual, the
//  lights it is lit by, the occlusion quad and the ground shadow under models
// ============================================================================
#include "zVob.h"

#include "z3d.h"
#include "zBSP.h"
#include "zMaterial.h"
#include "zPolygon.h"
#include "zWorldServices.h"
#include "zCamera.h"
#include "zRenderer.h"
#include "zVisual.h"
#include "zWorld.h"

#include <algorithm>
#include <cfloat>
#include <cmath>

bool zCVob::GetGroundShadowSize(float heightAboveGround, const zAABB3D& box, float& width, float& depth)
{
    // No shadow from 190 units up; below, it shrinks with the height and never
    // covers more than 90 % of the box, nor less than 10 units a side.
    if (heightAboveGround >= kGroundShadowMaxHeight)
        return false;
    const float factor = std::min(1.0f - heightAboveGround / kGroundShadowMaxHeight, 0.9f);
    width = std::max(factor * (box.maxs.x - box.mins.x), 10.0f);
    depth = std::max(factor * (box.maxs.z - box.mins.z), 10.0f);
    return true;
}

// Draws the vob's visual; the BSP render has loaded the vob's object-to-camera
// transform into the active camera. Non-zero when the visual was drawn.
int zCVob::Render()
{
    zCRenderCamera* cam = zCRenderCamera::activeCam;
    if (!visual || !cam)
        return 0;
    renderedVob = this;
    const float distance = GetApproxLength(cam->camMatrix.GetTranslation());

    zCVisual* drawn = nullptr;
    float alpha = 1.0f;
    visual->SelectLOD(distance, drawn, alpha);
    if (!drawn)
        return 0;
    if (visualAlphaEnabled)
        alpha = std::min(alpha, visualAlpha);

    // Occlusion test: a visual hidden last time must first show its quad.
    const bool testVisibility = zrenderer && zrenderer->HasCapability(1) && drawn->CanTestVisibility();
    const bool hiddenLastTime = !visibleInLastTest;
    if (testVisibility) {
        zrenderer->BeginVisibilityTest();
        if (hiddenLastTime && !TestVisibilityZTest())
            return 0;
    }

    const bool blended = alpha < 1.0f && zrenderer;
    if (blended) {
        const int kind = drawn->visualKind;
        if (kind != zVISUAL_KIND_DECAL && kind != zVISUAL_KIND_PARTICLEFX) {
            const int blend = 2;
            zrenderer->SetAlphaFuncOverride(blend);
        }
        const int on = 1;
        zrenderer->SetAlphaOverride(on);
        zrenderer->SetPolyAlpha(alpha);
    }
    const auto endBlend = [&] {
        if (!blended)
            return;
        const int off = 0;
        zrenderer->SetAlphaOverride(off);
        zrenderer->SetAlphaFuncOverride(off);
    };

    zTRenderContext context;
    context.clipFlags = 63;
    if (cam->ClassifyBBox3D(bbox3DLocal, context.clipFlags) == 1) {
        endBlend();
        return 0;
    }

    zCArray<zCBspVob*> lights;
    CollectLights(lights);
    drawn->ApplyLights(lights, &trafoOSToWS);

    const bool decal = drawn->visualKind == zVISUAL_KIND_DECAL && zvisualCalls.RenderDecalAligned;
    const int result = decal ? zvisualCalls.RenderDecalAligned(drawn, visualCamAlign, context)
                             : drawn->Render(context);

    if (testVisibility)
        visibleInLastTest = hiddenLastTime ? 1 : (zrenderer->EndVisibilityTest() ? 1 : 0);
    endBlend();

    if (drawn->visualKind == zVISUAL_KIND_MODEL) {
        if (distance < kGroundShadowMaxDistance)
            RenderGroundShadow();
        if (zvisualCalls.SetModelDrawnThisFrame)
            zvisualCalls.SetModelDrawnThisFrame(drawn, result != 0 ? 1 : 0);
    }
    if (vobType == zVOB_TYPE_LIGHT && zlevelVobCalls.RenderLightFlare)
        zlevelVobCalls.RenderLightFlare(this);
    return result;
}

void zCVob::CollectLights(zCArray<zCBspVob*>& lights)
{
    if (vobType == zVOB_TYPE_LIGHT) {
        lights.Append(this);                                    // a light is lit by itself alone
        return;
    }
    if (!homeWorld || !homeWorld->compiled)
        return;
    // Lights are filed in the leaves they reach, beside the other vobs.
    for (int i = 0; i < leafList.GetNumInArray(); ++i) {
        const zCBspTreeLeaf* leaf = leafList[i];
        for (int k = 0; leaf && k < leaf->leafVobList.GetNumInArray(); ++k) {
            zCBspVob* light = leaf->leafVobList[k];
            if (!light || light->vobType != zVOB_TYPE_LIGHT)
                continue;
            bool known = false;
            for (int n = 0; n < lights.GetNumInArray() && !known; ++n)
                known = lights[n] == light;
            if (!known)
                lights.Append(light);
        }
    }
}

// ----------------------------------------------------------------------------
//  The occlusion quad
// ----------------------------------------------------------------------------
namespace {

zCMesh*     s_zTestMesh = nullptr;                              // made on first use, kept for the process
zCMesh*     s_groundShadowMesh = nullptr;                       // one reference held

// The camera's screen position of a camera-space point at inverse depth w.
void zProjectAt(zCMeshVertex* vert, const zCRenderCamera& cam, float w)
{
    const auto clamp = [](float value, float largest) {
        if (!(value >= 0.0f))
            return 0.0f;
        return value > largest ? largest : value;
    };
    vert->vertCamSpaceZInv = w;
    vert->vertScrX = clamp(cam.vpCenterX + cam.projScale * vert->vertCamSpace.x * w, cam.vpRight);
    vert->vertScrY = clamp(cam.vpCenterY - w * (vert->vertCamSpace.y * cam.projScale), cam.vpBottom);
}

} // namespace

int zCVob::TestVisibilityZTest()
{
    zCRenderCamera* cam = zCRenderCamera::activeCam;
    if (!cam || !zrenderer)
        return 1;
    if (!s_zTestMesh) {
        s_zTestMesh = zCMesh::MakeQuadMesh(false);
        zCMaterial* mat = new zCMaterial;
        mat->name = "ZTEST";
        s_zTestMesh->SetMaterial(mat);
        mat->Release();                                         // the mesh holds it
    }
    zCPolygon* quad = s_zTestMesh->polyList[0];

    // Object space: the camera's right and up axes come from its inverse.
    const zVEC3 centre = bbox3DLocal.GetCenter();
    const float radius = 0.5f * GetApproxLength(bbox3DWS.maxs - bbox3DWS.mins);
    const zVEC3 right = cam->camMatrixInv.GetXAxis() * radius;
    const zVEC3 up = cam->camMatrixInv.GetYAxis() * radius;
    quad->vertex[0]->position = centre - right - up;
    quad->vertex[1]->position = centre + right - up;
    quad->vertex[2]->position = centre + right + up;
    quad->vertex[3]->position = centre - right + up;

    zrenderer->SetZBufferWriteEnabled(0);
    zrenderer->SetColorWriteEnabled(0);
    int result = 0;
    if (quad->ClipToFrustum(15) && quad->numClipVert >= 3) {
        zCMeshVertex* last = quad->clipVert[quad->numClipVert - 1];
        last->vertCamSpace = cam->camMatrix * last->position;
        const float w = 1.0f / last->vertCamSpace.z;
        if (!(w > 0.0f) || w > 0.05f) {
            result = 1;                                         // closer than 20 units (or at the eye)
        } else {
            for (int i = 0; i < quad->numClipVert; ++i) {
                zCMeshVertex* vert = quad->clipVert[i];
                vert->vertCamSpace = cam->camMatrix * vert->position;
                zProjectAt(vert, *cam, w);
            }
            zrenderer->DrawPoly(quad);
            zrenderer->drawStats.numPolysDrawn++;
            zrenderer->drawStats.numTrisDrawn += quad->numClipVert - 2;
            result = 2;
        }
    }
    zrenderer->SetZBufferWriteEnabled(1);
    zrenderer->SetColorWriteEnabled(1);
    if (result == 2)
        result = zrenderer->EndVisibilityTest() ? 2 : 0;
    return result;
}

// ----------------------------------------------------------------------------
//  The ground shadow
// ----------------------------------------------------------------------------
void zCVob::LoadGroundShadowMesh(zCMesh* mesh)
{
    if (!mesh)
        mesh = zCMesh::Load("_intern\\groundShadow.3ds");
    if (s_groundShadowMesh)
        s_groundShadowMesh->Release();
    s_groundShadowMesh = mesh;
    if (!mesh) {
        zLOG::Warn("D: VOB: ground shadow mesh \"_intern\\groundShadow.3ds\" not found; no ground shadows");
        return;
    }
    if (mesh->numPoly > 0 && mesh->polyList[0]->material)
        mesh->polyList[0]->material->alphaFunc = zRND_ALPHA_FUNC_MUL;
    mesh->SetStaticLight(zTRGBA{255, 255, 255, 0});
    mesh->CopyStaticToDynamicLight();
}

zCMesh* zCVob::GetGroundShadowMesh()
{
    return s_groundShadowMesh;
}

int zCVob::RenderGroundShadow()
{
    zCRenderCamera* cam = zCRenderCamera::activeCam;
    zCMesh* mesh = s_groundShadowMesh;
    if (!mesh || !groundPoly || !cam || !zrenderer)
        return 0;

    // The ground point below the box centre, on the ground polygon's plane.
    const zPLANE& plane = groundPoly->polyPlane;
    if (std::fabs(plane.normal.y) < 1e-4f)
        return 0;                                               // a wall: no point below
    const zVEC3 centre = bbox3DWS.GetCenter();
    const float groundY = (plane.distance - plane.normal.x * centre.x - plane.normal.z * centre.z) / plane.normal.y
                        + 4.0f;
    float width = 0.0f, depth = 0.0f;
    if (!GetGroundShadowSize(bbox3DWS.mins.y - groundY, bbox3DWS, width, depth))
        return 0;

    // Scaled to the shadow's size, up along the ground normal, at the ground point.
    const zAABB3D& meshBox = mesh->bbox3D;
    const float meshX = meshBox.maxs.x - meshBox.mins.x;
    const float meshZ = meshBox.maxs.z - meshBox.mins.z;
    const float sx = meshX > 0.0f ? width / meshX : 1.0f;
    const float sz = meshZ > 0.0f ? depth / meshZ : 1.0f;
    zVEC3 up = plane.normal;
    up.Normalize();
    zVEC3 side = zVEC3(0.0f, 0.0f, 1.0f) ^ up;
    if (side.LengthSquared() < 1e-8f)
        side = zVEC3(1.0f, 0.0f, 0.0f);
    side.Normalize();
    const zVEC3 ahead = side ^ up;
    zMAT4 place = zMAT4::MakeIdentity();
    place.SetXAxis(side * sx);
    place.SetYAxis(up);
    place.SetZAxis(ahead * sz);
    place.SetTranslation(zVEC3(centre.x, groundY, centre.z));

    // The camera holds this vob's object-to-camera transform: swap in the shadow's.
    const zMAT4 savedCam = cam->camMatrix, savedCamInv = cam->camMatrixInv;
    const zVEC3 savedPos = zCRenderCamera::activeCamPos;
    cam->camMatrix = savedCam * trafoOSToWS.InverseRigid() * place;
    cam->camMatrixInv = cam->camMatrix.Inverse();
    zCRenderCamera::activeCamPos = cam->camMatrixInv.GetTranslation();
    cam->BuildFrustumPlanes();

    const int fog = zrenderer->GetFog();
    if (fog)
        zrenderer->SetFog(0);
    zTRenderContext context;
    const int drawn = mesh->Render(context);
    if (fog)
        zrenderer->SetFog(1);

    cam->camMatrix = savedCam;
    cam->camMatrixInv = savedCamInv;
    zCRenderCamera::activeCamPos = savedPos;
    cam->BuildFrustumPlanes();
    return drawn;
}
