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

void zSetVobWorldTransform(zCVob* vob, const zMAT4& trafo)
{
    vob->trafoOSToWS = trafo;
    zSetVobWorldPosition(vob, trafo.GetTranslation());
}

// One vob of the BSP's rendered list, as its flags ask (read before it draws,
// which may change them). A light animates once per rendered frame; a visual
// that has played out takes its vob out of its world.
void zDrawVob(zCBspVobDraw& draw)
{
    zCVob* vob = draw.Vob().owner;
    const bool hasVisual = vob->visual != nullptr;
    if (vob->showVisual) {
        const int camAlign = vob->visualCamAlign;
        const int drawBBox3D = vob->drawBBox3D;
        const int hidden = hasVisual && !vob->visibleInLastTest;
        zMAT4 facing;
        if (camAlign == zVISUAL_CAMALIGN_YAW && draw.FaceCameraYaw(facing))
            zSetVobWorldTransform(vob, facing);
        draw.EnterVobSpace(camAlign == zVISUAL_CAMALIGN_FULL);
        draw.Drawn(vob->Render());
        draw.DrawDebug(drawBBox3D, hidden);
    }
    if (draw.Vob().IsLight() && zlevelVobCalls.AnimateLight)
        zlevelVobCalls.AnimateLight(vob);
    if (hasVisual && vob->visual && vob->visual->IsFinished()) {
        draw.Remove();
        delete vob;                                             // detaches it from its world first
    }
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
    w.DrawVob = zDrawVob;
    w.RenderSkyPre = [] { if (zskyControler) zskyControler->RenderSkyPre(); };
    w.RenderSkyPost = [] { if (zskyControler) zskyControler->RenderSkyPost(); };
    w.ApplyCloudShadow = [](zCPolygon* poly) { if (zskyControler) zskyControler->ApplyCloudShadow(poly); };
    w.ApplyCloudShadowToBatch = [](zCPolygon* const* polys, int count, zTRGBA* light) {
        return zskyControler && zskyControler->ApplyCloudShadowToBatch(polys, count, light) ? 1 : 0;
    };

    zCMesh::s_worldCalls.RenderedVobOutdoors = zRenderedVobOutdoors;
    zCVobLight::InstallLevelVobCalls();
}
