// ============================================================================
//  zWorld_Render.cpp - what the render layer below asks of vobs and worlds
//
//  The render BSP reads a vob's zCBspVob part itself; the camera and the mesh
//  drawing know vobs only by pointer. What they cannot know they reach through
//  call tables they declare, which a world fills in when it is constructed
//  (once for the process); zCWorld::Render then draws its BSP tree, which
//  calls back here for each vob it draws.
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

void zVobDrawInfo(const zCBspVob* record, zTBspVobDrawInfo& info)
{
    const zCVob* vob = record->owner;
    info.showVisual = vob->showVisual;
    info.drawBBox3D = vob->drawBBox3D;
    info.visualCamAlign = vob->visualCamAlign;
    info.hasVisual = vob->visual != nullptr;
    info.hiddenByVisTest = !vob->visibleInLastTest;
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
    cam.GetTrafoLocal = [](const zCBspVob* v) -> const zMAT4& { return v->owner->trafo; };
    cam.HasHomeWorld = [](const zCBspVob* v) { return v->owner->homeWorld != nullptr; };
    cam.Translate = [](zCBspVob* v, float dx, float dy, float dz) {
        v->owner->SetWorldPosition(v->owner->GetWorldPosition() + zVEC3(dx, dy, dz));
    };
    cam.SetWorldPosition = [](zCBspVob* v, const zVEC3& position) { v->owner->SetWorldPosition(position); };

    zTBspWorldCalls& w = zCBspTree::s_worldCalls;
    w.GetVobDrawInfo = zVobDrawInfo;
    w.SetVobWorldTransform = [](zCBspVob* v, const zMAT4& m) {
        const zVEC3 pos = m.GetTranslation();
        v->trafoOSToWS = m;
        zSetVobWorldPosition(v->owner, pos);
    };
    w.RenderVob = [](zCBspVob* v) { return v->owner->Render(); };
    w.AnimateLight = [](zCBspVob* v) {
        if (zlevelVobCalls.AnimateLight)
            zlevelVobCalls.AnimateLight(v->owner);
    };
    w.IsVisualFinished = [](zCBspVob* v) { return v->owner->visual && v->owner->visual->IsFinished() ? 1 : 0; };
    w.DestroyVob = [](zCBspVob* v) { delete v->owner; };       // detaches it from its world first
    w.RenderSkyPre = [] { if (zskyControler) zskyControler->RenderSkyPre(); };
    w.RenderSkyPost = [] { if (zskyControler) zskyControler->RenderSkyPost(); };
    w.ApplyCloudShadow = [](zCPolygon* poly) { if (zskyControler) zskyControler->ApplyCloudShadow(poly); };

    zCMesh::s_worldCalls.RenderedVobOutdoors = zRenderedVobOutdoors;
    zCVobLight::InstallLevelVobCalls();
}
