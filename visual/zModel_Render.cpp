// ============================================================================
//  zModel_Render.cpp - what the model does around its drawing: soft skins,
//  the skeleton display, attached vobs, lighting, node-against-node hits and
//  the two debug printouts of its animation state
// ============================================================================
#include "zModel.h"

#include "zCamera.h"
#include "zError.h"
#include "zMeshSoftSkin.h"
#include "zOBBox.h"
#include "zPolygon.h"
#include "zVob.h"
#include "zVobTree.h"
#include "zWorld.h"
#include "z3d.h"

#include <cmath>
#include <cstdio>
#include <vector>

namespace {

constexpr float kSkeletonAxisLength = 10.0f;
// Compared with an approximate length of the joint's camera-space origin, not with its depth
// alone.
constexpr float kSkeletonLabelRange = 40.0f;
const zTRGBA kSoftSkinLight{ 200, 200, 200, 255 };

int Color(uint8_t r, uint8_t g, uint8_t b)
{
    return int(zTRGBA{ r, g, b, 255 }.GetPacked());
}

// The longest float takes a minus sign and 39 digits; with the point and the 4 decimals asked for
// here at most, that is 45 characters, so the 48-byte buffer holds it with its terminator.
zTEXT Fixed(float value, int decimals)
{
    char buf[48];
    std::snprintf(buf, sizeof buf, "%.*f", decimals, double(value));
    return zTEXT(buf);
}

// A null view falls back to the screen. The result is still null when no GetScreen hook is set,
// and the two print methods hand that null on to PrintText.
zCView* ScreenOr(zCView* view)
{
    if (view)
        return view;
    return zCRenderCamera::viewCalls.GetScreen ? zCRenderCamera::viewCalls.GetScreen() : nullptr;
}

// Calls the hook unchecked, so each caller tests s_printCalls.PrintText first.
void Print(zCView* view, int x, int y, const zTEXT& text)
{
    zCModel::s_printCalls.PrintText(view, x, y, text);
}

// A vob tree node somewhere below `root`, found by address only: a node that
// has left the tree may already be freed and is never read.
// Walked without recursion: a world file may nest vobs deeply.
bool SubtreeHolds(const zCVobTreeNode* root, const zCVobTreeNode* wanted)
{
    // Root itself is not matched, and a childless root ends the search at once.
    const zCVobTreeNode* n = root->firstChild;
    while (n) {
        if (n == wanted)
            return true;
        if (n->firstChild) {
            n = n->firstChild;
            continue;
        }
        // Climbs from a last sibling to the nearest ancestor that still has a next one. Arriving
        // at root means the subtree is used up; stopping there keeps the walk out of root's own
        // siblings.
        while (n != root && !n->next)
            n = n->parent;
        n = n == root ? nullptr : n->next;
    }
    return false;
}

} // namespace

zCModel::zTPrintCalls zCModel::s_printCalls;

// ----------------------------------------------------------------------------
//  Soft skins and the skeleton
// ----------------------------------------------------------------------------
int zCModel::RenderSoftSkin(zCMeshSoftSkin* skin, int clipFlags)
{
    static std::vector<zMAT4> trafos;                           // main thread only
    trafos.resize(size_t(nodeList.GetNumInArray()));
    // Entry i belongs to nodeList[i]. trafoObjToCam must hold camera-space values at this point,
    // while LightNodes and CollectNodesHitByNode fill the same field for other spaces.
    for (int i = 0; i < nodeList.GetNumInArray(); i++)
        trafos[size_t(i)] = nodeList[i]->trafoObjToCam;
    skin->DeformVertices(trafos.data(), int(trafos.size()), modelDistToCam);
    return skin->RenderCamSpace(clipFlags);
}

// Reads trafoObjToCam of the node and of its parent, so both must be current for this camera. The
// bone to the parent is drawn even when the joint itself lies behind the eye.
void zCModel::DrawNodeSkeleton(const zCModelNodeState* node) const
{
    const zVEC3 origin = node->trafoObjToCam.GetTranslation();
    if (node->parentNode)
        zCRenderCamera::DrawCamSpaceLine(node->parentNode->trafoObjToCam.GetTranslation(), origin,
                                         Color(255, 255, 255));
    // The negated test also stops on a NaN depth.
    if (!(origin.z > 0))
        return;
    const zVEC3 axes[3] = { node->trafoObjToCam.GetXAxis(), node->trafoObjToCam.GetYAxis(),
                            node->trafoObjToCam.GetZAxis() };
    const int colors[3] = { Color(255, 0, 0), Color(0, 255, 0), Color(0, 0, 255) };
    for (int a = 0; a < 3; a++) {
        const float len = axes[a].Length();
        // Dividing by the axis's own length draws it 10 units long whatever the node's scale; an
        // axis scaled to zero has no direction and is skipped.
        if (len > 0)
            zCRenderCamera::DrawCamSpaceLine(origin, origin + axes[a] * (kSkeletonAxisLength / len), colors[a]);
    }
    // The label only near the eye: the cheap length of the origin.
    const float ax = std::fabs(origin.x), ay = std::fabs(origin.y), az = std::fabs(origin.z);
    const float m = std::max({ ax, ay, az });
    const float s = ax + ay + az - m;
    // 15/16 of the largest component plus 3/8 of the other two, which needs no square root: (3, 4,
    // 12) gives 11.25 + 2.625 = 13.875 where the true length is 13.
    const float approx = m - m / 16.0f + (s / 4.0f + s / 8.0f);
    const zTCameraViewCalls& calls = zCRenderCamera::viewCalls;
    zCRenderCamera* cam = zCRenderCamera::activeCam;
    zCView* screen = calls.GetScreen ? calls.GetScreen() : nullptr;
    if (!(approx < kSkeletonLabelRange) || !cam || !screen || !calls.PixelToVirtualX || !calls.PixelToVirtualY ||
        !s_printCalls.PrintText)
        return;
    float px, py;
    cam->ProjectToScreen(origin, px, py);
    const zTEXT label = node->parentNode ? node->GetNodeName() : "root: >" + node->GetNodeName() + "<";
    const int vx = calls.PixelToVirtualX(screen, zFloatToIntTrunc(px));
    const int vy = calls.PixelToVirtualY(screen, zFloatToIntTrunc(py));
    // Virtual coordinates run from 0 to 8191 whatever the pixel resolution; a label whose anchor
    // falls outside is left out, not shifted.
    if (vx >= 0 && vx <= 8191 && vy >= 0 && vy <= 8191)
        Print(screen, vx, vy, label);
}

// ----------------------------------------------------------------------------
//  Attached vobs
// ----------------------------------------------------------------------------
void zCModel::AddAttachedVob(zCVobTreeNode* vobNode, zCModelNodeState* node)
{
    if (!vobNode || !node)
        return;
    zTAttachedVob entry;
    entry.vobNode = vobNode;
    entry.nodeState = node;
    // No search for an earlier pair: a vob added twice has two entries, and whichever stands later
    // in the list sets its final transform.
    attachedVobList.Append(entry);
}

// Places each vob by its node's current transform and weeds out stale pairs in the same pass.
// Without a homeVob, a world or a tree node the whole list is emptied.
void zCModel::UpdateAttachedVobs()
{
    for (int i = 0; i < attachedVobList.GetNumInArray();) {
        const zTAttachedVob& entry = attachedVobList[i];
        // An attached vob hangs below its owner; one that left the owner's
        // subtree (or the world) is dropped, the last pair takes its place.
        const bool held = homeVob && homeVob->homeWorld && homeVob->vobTreeNode &&
                          SubtreeHolds(homeVob->vobTreeNode, entry.vobNode);
        // The node is dereferenced only after the tree walk has found it; testing vob first could
        // read freed memory.
        if (held && entry.vobNode->vob) {
            entry.vobNode->vob->SetLocalTransform(CalcNodeToModelTrafo(entry.nodeState));
            i++;
            continue;
        }
        // The index stays put so that the pair moved into the slot is tested too: from A, B, C
        // with A gone the list becomes C, B, and C is next.
        const int last = attachedVobList.GetNumInArray() - 1;
        attachedVobList[i] = attachedVobList[last];
        attachedVobList.numInArray = last;
    }
}

// ----------------------------------------------------------------------------
//  Lighting
// ----------------------------------------------------------------------------
void zCModel::LightNodes(const zMAT4& base, const zCArray<zCBspVob*>* lights)
{
    // A parent must stand before its children in nodeList, because a child multiplies by the
    // parent's result from this same pass. The products land in trafoObjToCam but lead to the
    // space of base, so any camera transforms held there are lost and must be set again before
    // drawing.
    for (int i = 0; i < nodeList.GetNumInArray(); i++) {
        zCModelNodeState* node = nodeList[i];
        node->trafoObjToCam = (node->parentNode ? node->parentNode->trafoObjToCam : base) * node->trafo;
        zCVisual* visual = node->nodeVisual;
        if (!visual || visual->visualKind != zVISUAL_KIND_MESH)
            continue;
        zCMesh* mesh = static_cast<zCMesh*>(visual);
        if (lights) {
            // The lights are given in the space of base; the inverse lets them be compared with
            // polygons that stay in mesh space.
            const zMAT4 worldToMesh = node->trafoObjToCam.Inverse();
            zCPolygon::LightPolyList(*lights, mesh->polyList, mesh->numPoly, &worldToMesh);
        } else if (dynLightMode == 0) {
            // Without lights the mode decides: 0 prelights the mesh for the node's placement, any
            // other value clears the static light.
            mesh->PrelightDefault(&node->trafoObjToCam);
        } else {
            mesh->ClearStaticLight();
        }
    }
    // Soft skins take one even light, whatever the lights of the frame.
    for (int s = 0; s < meshSoftSkinList.GetNumInArray(); s++) {
        meshSoftSkinList[s]->SetStaticLight(kSoftSkinLight);
        meshSoftSkinList[s]->SetDynamicLight(kSoftSkinLight);
    }
}

// With identity as base the nodes are lit in model space, regardless of where the model stands in
// the world.
void zCModel::PrelightNodes()
{
    LightNodes(zMAT4::MakeIdentity(), nullptr);
}

void zCModel::SetDynamicLightMode(int mode)
{
    // Stored before the call because LightNodes reads it to choose between prelighting and
    // clearing.
    dynLightMode = mode;
    PrelightNodes();
}

void zCModel::ApplyLights(const zCArray<zCBspVob*>& lights, const zMAT4* trafoObjToWorld)
{
    // Mode 0 keeps the prelit light of the meshes.
    if (dynLightMode == 0)
        return;
    LightNodes(trafoObjToWorld ? *trafoObjToWorld : zMAT4::MakeIdentity(), &lights);
}

// ----------------------------------------------------------------------------
//  Node hits
// ----------------------------------------------------------------------------
void zCModel::CollectNodesHitByNode(zCModel* srcModel, zCModelNodeState* srcNode, const zMAT4& trafoToSrcModel,
                                    zCArray<zCModelNodeState*>& nodesHit)
{
    if (!srcModel || !srcNode || !srcNode->nodeVisual)
        return;
    // base leads from this model's space into the source node's: trafoToSrcModel first, then the
    // inverse of the node's transform within its model.
    const zMAT4 srcNodeToModel = srcModel->CalcNodeToModelTrafo(srcNode);
    const zMAT4 base = (modelScaleOn ? srcNodeToModel.Inverse() : srcNodeToModel.InverseRigid()) * trafoToSrcModel;
    const zOBB3D* srcBox = srcNode->nodeVisual->GetOBBox3D();
    if (!srcBox)
        return;
    for (int i = 0; i < nodeList.GetNumInArray(); i++) {
        zCModelNodeState* node = nodeList[i];
        // Done for every node, even one without a visual, since its children and the soft-skin
        // boxes below build on the result.
        node->trafoObjToCam = (node->parentNode ? node->parentNode->trafoObjToCam : base) * node->trafo;
        const zOBB3D* box = node->nodeVisual ? node->nodeVisual->GetOBBox3D() : nullptr;
        // nodesHit is not cleared first, and hits go in at the front, so later nodes come before
        // earlier ones.
        if (box && srcBox->TestOBBTree(box, node->trafoObjToCam))
            nodesHit.InsertFront(node);
    }
    for (int s = 0; s < meshSoftSkinList.GetNumInArray(); s++) {
        const zCMeshSoftSkin* skin = meshSoftSkinList[s];
        // Box k belongs to the node at nodeIndexList[k]; stopping at the shorter list keeps both
        // reads in range. A node already found through its visual or another skin is inserted
        // again.
        for (int k = 0; k < skin->nodeOBBList.GetNumInArray() && k < skin->nodeIndexList.GetNumInArray(); k++) {
            const int idx = skin->nodeIndexList[k];
            if (idx < 0 || idx >= nodeList.GetNumInArray() || !skin->nodeOBBList[k])
                continue;
            if (srcBox->TestOBBTree(skin->nodeOBBList[k], nodeList[idx]->trafoObjToCam))
                nodesHit.InsertFront(nodeList[idx]);
        }
    }
}

// ----------------------------------------------------------------------------
//  Debug output
// ----------------------------------------------------------------------------
void zCModel::GetNodeWeightRange(const zCModelAniInst* inst, float& weightMin, float& weightMax) const
{
    // Reversed starting values, so that the first weight between -2 and 2 replaces both. If no
    // node carries the instance they stay, and PrintActiveAnis shows 2.0 and -2.0.
    weightMin = 2;
    weightMax = -2;
    for (int i = 0; i < nodeList.GetNumInArray(); i++) {
        const zCModelNodeState* node = nodeList[i];
        // Both checks only report; the state is left as it is.
        if (numActiveAnis == 0 && node->numNodeAnis > 0)
            zLOG::Report(zERR_WARN, zMDL_REPORT_ID, "D: ((numActiveAnis==0) && (mnode->numNodeAnis>0))");
        if (numActiveAnis > 0 && node->numNodeAnis > 0 && node->masterAni >= node->numNodeAnis)
            zLOG::Report(zERR_WARN, zMDL_REPORT_ID, "D: masterAni: " + zTEXT(node->masterAni));
        const int e = node->FindAni(inst);
        if (e < 0)
            continue;
        weightMin = std::min(weightMin, node->nodeAniList[e].weight);
        weightMax = std::max(weightMax, node->nodeAniList[e].weight);
    }
}

void zCModel::PrintActiveAnis(int x, int y, zCView* view) const
{
    zCView* out = ScreenOr(view);
    if (!s_printCalls.PrintText)
        return;
    const zCModelPrototype* base = GetBaseProto();
    Print(out, x, y, "AniName");
    Print(out, x + 1800, y, "AscName");
    Print(out, x + 3300, y, "Layer");
    Print(out, x + 3900, y, "Frame");
    Print(out, x + 4500, y, "dir");
    Print(out, x + 4800, y, "fps");
    Print(out, x + 5100, y, "(#anis: " + zTEXT(base ? base->anis.GetNumInArray() : 0) + ")");
    for (int a = 0; a < numActiveAnis; a++) {
        const zCModelAniInst* inst = aniChannels[a];
        const zCModelAni* ani = inst->protoAni;
        // The heading stands at y itself, so animation 0 goes to y + 250 and animation 3 to y +
        // 1000.
        const int line = y + 250 * (a + 1);
        zTEXT asc = ani->ascName;
        // Cuts at the last dot: WALK.ASC prints as WALK, and a name without a dot prints whole.
        const size_t dot = asc.rfind('.');
        if (dot != zTEXT::npos)
            asc.resize(dot);
        float weightMin, weightMax;
        GetNodeWeightRange(inst, weightMin, weightMax);
        Print(out, x, line, ani->aniName);
        Print(out, x + 1800, line, asc);
        Print(out, x + 3600, line, zTEXT(ani->layer));
        Print(out, x + 3900, line, Fixed(inst->actFrame, 4));
        Print(out, x + 4200, line, ", " + zTEXT(ani->numFrames));
        Print(out, x + 4500, line, zTEXT(inst->direction));
        Print(out, x + 4800, line, Fixed(ani->fpsRate, 3));
        Print(out, x + 5100, line, Fixed(weightMin, 1));
        Print(out, x + 5400, line, Fixed(weightMax, 1));
    }
}

void zCModel::PrintDebugLines(int x, zCView* view) const
{
    zCView* out = ScreenOr(view);
    if (!s_printCalls.PrintText)
        return;
    const int h = s_printCalls.GetFontHeight ? s_printCalls.GetFontHeight(out) : 0;
    // Starts 17 lines above the bottom edge: a font height of 200 puts the first name at 8191 -
    // 3400 = 4791.
    int y = 8191 - 17 * h;
    for (const zCModelAni* ani : aniHistory) {
        // An empty history slot takes up no line, so the remaining names close up.
        if (!ani)
            continue;
        Print(out, x, y, ani->aniName);
        y += h;
    }
}
