// ============================================================================
//  zWorld_Render.cpp - what the render layer below asks of vobs and worlds
//
//  The render BSP, the camera and the mesh drawing know vobs only by pointer
//  and reach them through call tables they declare. A world fills those tables
//  in when it is constructed (once for the process); zCWorld::Render then
//  draws its BSP tree, which calls back here for each vob it reaches.
// ============================================================================
#include "zWorld.h"

#include "z3d.h"
#include "zBSP.h"
#include "zCamera.h"
#include "zVisual.h"
#include "zVob.h"
#include "zVobLight.h"
#include "zVobTree.h"
#include "zWorldServices.h"

#include <cfloat>

namespace {

// The camera moves its vob by world positions; the local transform follows
// from the parent's world transform.
void zSetVobWorldPosition(zCVob* vob, const zVEC3& pos)
{
    vob->trafoOSToWS.SetTranslation(pos);
    const zCVobTreeNode* parent = vob->vobTreeNode ? vob->vobTreeNode->GetParent() : nullptr;
    const zCVob* parentVob = parent ? parent->GetVob() : nullptr;
    vob->trafo = parentVob ? parentVob->trafoOSToWS.InverseRigid() * vob->trafoOSToWS : vob->trafoOSToWS;
}

void zVobDrawInfo(const zCVob* vob, zTBspVobDrawInfo& info)
{
    info.showVisual = vob->showVisual;
    info.drawBBox3D = vob->drawBBox3D;
    info.visualCamAlign = vob->visualCamAlign;
    info.hasVisual = vob->visual != nullptr;
    info.hiddenByVisTest = !vob->visibleInLastTest;
}

void zVobScreenBox(zCVob* vob, zAABB2D& box)
{
    box.mins = zVEC2(0.0f, 0.0f);
    box.maxs = zVEC2(FLT_MAX, FLT_MAX);
    if (zCRenderCamera::activeCam)
        vob->GetScreenRect(*zCRenderCamera::activeCam, box.mins.x, box.mins.y, box.maxs.x, box.maxs.y);
}

int zIsStaticLight(const zCVob* vob)
{
    float range = 0.0f;
    int lightStatic = 0;
    if (zCBspTree::s_lightInfoHook)
        zCBspTree::s_lightInfoHook(vob, range, lightStatic);
    return lightStatic;
}

bool zRenderedVobOutdoors()
{
    const zCVob* vob = zCVob::renderedVob;
    return vob && vob->homeWorld && vob->homeWorld->GetBspTree().GetBspTreeMode() != zBSP_MODE_INDOOR;
}

} // namespace

void zCWorld::InstallRenderCalls()
{
    InstallImportCalls();
    zTCameraVobCalls& cam = zCRenderCamera::vobCalls;
    cam.GetTrafoLocal = [](const zCVob* v) -> const zMAT4& { return v->trafo; };
    cam.GetTrafoWorld = [](const zCVob* v) -> const zMAT4& { return v->trafoOSToWS; };
    cam.HasHomeWorld = [](const zCVob* v) { return v->homeWorld != nullptr; };
    cam.Translate = [](zCVob* v, float dx, float dy, float dz) {
        v->SetWorldPosition(v->GetWorldPosition() + zVEC3(dx, dy, dz));
    };
    cam.SetWorldPosition = [](zCVob* v, const zVEC3& position) { v->SetWorldPosition(position); };

    zTBspWorldCalls& w = zCBspTree::s_worldCalls;
    w.GetVobRenderStamp = [](const zCVob* v) { return v->renderStamp; };
    w.SetVobRenderStamp = [](zCVob* v, int stamp) { v->renderStamp = stamp; };
    w.GetVobType = [](const zCVob* v) { return v->vobType; };
    w.IsStaticLight = zIsStaticLight;
    w.GetGroundPoly = [](const zCVob* v) { return v->groundPoly; };
    w.GetVobScreenBBox = zVobScreenBox;
    w.GetVobDrawInfo = zVobDrawInfo;
    w.GetVobBBoxWS = [](const zCVob* v, zAABB3D& box) { box = v->bbox3DWS; };
    w.SetVobWorldTransform = [](zCVob* v, const zMAT4& m) {
        const zVEC3 pos = m.GetTranslation();
        v->trafoOSToWS = m;
        zSetVobWorldPosition(v, pos);
    };
    w.RenderVob = [](zCVob* v) { return v->Render(); };
    w.AnimateLight = [](zCVob* v) {
        if (zlevelVobCalls.AnimateLight)
            zlevelVobCalls.AnimateLight(v);
    };
    w.IsVisualFinished = [](zCVob* v) { return v->visual && v->visual->IsFinished() ? 1 : 0; };
    w.DestroyVob = [](zCVob* v) { delete v; };                 // detaches it from its world first
    // A new tree takes over the old one's vobs: their leaves are the old
    // tree's, so each is unlinked first (a static light would otherwise keep
    // them past the old tree's end).
    w.RefileVob = [](zCBspTree* tree, zCVob* v) {
        zCBspTree::UnlinkVob(v);
        tree->RefileVob(v);
    };
    w.RenderSkyPre = [] { if (zskyControler) zskyControler->RenderSkyPre(); };
    w.RenderSkyPost = [] { if (zskyControler) zskyControler->RenderSkyPost(); };
    w.ApplyCloudShadow = [](zCPolygon* poly) { if (zskyControler) zskyControler->ApplyCloudShadow(poly); };

    zCMesh::s_worldCalls.RenderedVobOutdoors = zRenderedVobOutdoors;
    zCVobLight::InstallLevelVobCalls();
}
