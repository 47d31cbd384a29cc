// ============================================================================
//  zBSP_Vobs.cpp - gathering the vobs of the visited leafs and drawing them
//
//  The walk files every vob of a visited leaf once per frame into the tree's
//  rendered-vob list (the vob's render stamp says it is in); afterwards each
//  is drawn with the camera moved into the vob's own space. The tree reads
//  the vobs' zCBspVob part; how a vob is drawn and what becomes of it is the
//  world layer's, reached through zCBspTree::s_worldCalls.DrawVob, which
//  calls back into zCBspVobDraw for the camera, the list and the debug lines.
// ============================================================================
#include "zBSP.h"

#include "zCamera.h"
#include "zMaterial.h"
#include "zPolygon.h"

#include <cfloat>

namespace {

zTBspRenderState& S() { return zCBspTree::s_renderState; }
const zTBspWorldCalls& W() { return zCBspTree::s_worldCalls; }

// The sector a vob stands in: that of its ground polygon's material.
zCBspSector* zVobSector(const zCBspVob* vob)
{
    const zCPolygon* ground = vob->groundPoly;
    return ground && ground->material ? ground->material->bspSectorFront : nullptr;
}

// Files the vob into the current tree's list unless this frame did already.
void zGatherVob(zCBspVob* vob)
{
    if (!vob || !zCBspTree::s_currentTree || vob->renderStamp == zCBspTree::s_renderFrame)
        return;
    zCBspTree::s_currentTree->renderVobList.Insert(vob);
    vob->renderStamp = zCBspTree::s_renderFrame;
}

// The vob's rectangle on the active camera's screen; the whole screen
// without a camera.
void zVobScreenBox(const zCBspVob* vob, zAABB2D& box)
{
    box.mins = zVEC2(0.0f, 0.0f);
    box.maxs = zVEC2(FLT_MAX, FLT_MAX);
    if (zCRenderCamera::activeCam)
        vob->GetScreenRect(*zCRenderCamera::activeCam, box.mins.x, box.mins.y, box.maxs.x, box.maxs.y);
}

int zColorInt(uint8_t r, uint8_t g, uint8_t b)
{
    return int(zTRGBA{r, g, b, 255}.GetPacked());
}

// Depth-tested lines go straight to the board, which takes 5-6-5 colours.
int zColor565(uint8_t r, uint8_t g, uint8_t b)
{
    return ((r >> 3) << 11) | ((g >> 2) << 5) | (b >> 3);
}

} // namespace

void zCBspTreeLeaf::CollectVobs(zCBspTreeLeaf* leaf)
{
    for (int i = 0; leaf && i < leaf->leafVobList.GetNumInArray(); i++)
        zGatherVob(leaf->leafVobList[i]);
}

void zCBspTreeLeaf::CollectVobsOutdoor(zCBspTreeLeaf* leaf)
{
    for (int i = 0; leaf && i < leaf->leafVobList.GetNumInArray(); i++) {
        zCBspVob* vob = leaf->leafVobList[i];
        if (!zVobSector(vob))
            zGatherVob(vob);
    }
}

void zCBspTreeLeaf::CollectVobsInSector(zCBspTreeLeaf* leaf, zCBspSector* sector, const zAABB2D& box)
{
    for (int i = 0; leaf && i < leaf->leafVobList.GetNumInArray(); i++) {
        zCBspVob* vob = leaf->leafVobList[i];
        if (zVobSector(vob) != sector)
            continue;
        if (sector) {
            zAABB2D vobBox;
            zVobScreenBox(vob, vobBox);
            if (box.Classify(vobBox) == zBOX2D_OUTSIDE)
                continue;
        }
        zGatherVob(vob);
    }
}

void zCBspTreeNode::CollectVobsSubtree(zCBspTreeNodeBase* root, int rootClipFlags)
{
    const zCBspTree* tree = zCBspTree::s_currentTree;
    const zCRenderCamera* cam = zCRenderCamera::activeCam;
    if (!tree)
        return;
    const bool outdoor = tree->bspTreeMode != zBSP_MODE_INDOOR;
    auto collectLeaf = [outdoor](zCBspTreeLeaf* leaf) {
        if (outdoor)
            zCBspTreeLeaf::CollectVobsOutdoor(leaf);
        else
            zCBspTreeLeaf::CollectVobs(leaf);
    };
    zTBspWalk walk;
    walk.Push(root, rootClipFlags);
    zTBspWalk::zTEntry e;
    while (walk.Pop(e)) {
        if (e.node->nodeType == zBSP_LEAF) {
            collectLeaf(static_cast<zCBspTreeLeaf*>(e.node));
            continue;
        }
        zCBspTreeNode* inner = static_cast<zCBspTreeNode*>(e.node);
        if (e.clipFlags <= 0) {
            for (int i = 0; inner->firstLeaf && i < inner->numLeafs; i++)
                collectLeaf(&inner->firstLeaf[i]);
            continue;
        }
        if (cam && cam->ClassifyBBox3D(inner->bbox3D, e.clipFlags) == 1)
            continue;
        walk.Push(inner->back, e.clipFlags);
        walk.Push(inner->front, e.clipFlags);
    }
}

// ============================================================================
//  Drawing the list
// ============================================================================
zCBspVobDraw::zCBspVobDraw(zCBspTree& tree, zCBspVob& vob, const zMAT4& camMatrix)
    : tree(tree), vob(vob), camMatrix(camMatrix)
{
}

// Straight above or below the camera there is no direction to face.
bool zCBspVobDraw::FaceCameraYaw(zMAT4& trafo) const
{
    const zCRenderCamera* cam = zCRenderCamera::activeCam;
    if (!cam || !cam->connectedVob)
        return false;
    const zVEC3 d = vob.trafoOSToWS.GetTranslation() - cam->connectedVob->trafoOSToWS.GetTranslation();
    if (d.x == 0.0f && d.z == 0.0f)
        return false;
    trafo = vob.trafoOSToWS;
    trafo.SetZAxis(zVEC3(d.x, 0.0f, d.z));
    trafo.SetYAxis(zVEC3(0.0f, 1.0f, 0.0f));
    trafo.MakeOrthonormal();
    return true;
}

void zCBspVobDraw::EnterVobSpace(int fullCamAlign)
{
    zCRenderCamera* cam = zCRenderCamera::activeCam;
    if (fullCamAlign) {
        const zVEC3 t = camMatrix * vob.trafoOSToWS.GetTranslation();
        cam->camMatrix = zMAT4::MakeIdentity();
        cam->camMatrix.SetTranslation(t);
        cam->camMatrixInv = zMAT4::MakeIdentity();
        cam->camMatrixInv.SetTranslation(-t);
    } else {
        cam->camMatrix = camMatrix * vob.trafoOSToWS;
        cam->camMatrixInv = cam->camMatrix.InverseRigid();
    }
    zCRenderCamera::activeCamPos = cam->camMatrixInv.GetTranslation();
    cam->BuildFrustumPlanes();
}

void zCBspVobDraw::Drawn(int drawn)
{
    if (drawn)
        S().vobsRendered++;
    else
        Remove();
}

void zCBspVobDraw::DrawDebug(int drawBBox3D, int hiddenVisual)
{
    if (!drawBBox3D && !tree.drawVobBBox3D)
        return;
    zCRenderCamera::activeCam->camMatrix = camMatrix;
    zCRenderCamera::DrawBBox3D(vob.bbox3DWS, zColor565(255, 0, 0));
    const zMAT4& trafo = vob.trafoOSToWS;
    const zVEC3 pos = trafo.GetTranslation();
    const int blue = zColorInt(0, 0, 255);
    zCRenderCamera::DrawLine3D(pos, pos + trafo.GetYAxis() * 30.0f, hiddenVisual ? blue : zColorInt(255, 255, 255));
    zCRenderCamera::DrawLine3D(pos, pos + trafo.GetZAxis() * 30.0f, hiddenVisual ? blue : zColorInt(255, 255, 0));
    zCRenderCamera::DrawLine3D(pos, pos + trafo.GetXAxis() * 30.0f, hiddenVisual ? blue : zColorInt(255, 128, 0));
}

void zCBspVobDraw::Remove()
{
    tree.renderVobList.Remove(&vob);
}

void zCBspTree::RenderVobList()
{
    zCRenderCamera* cam = zCRenderCamera::activeCam;
    if (!cam)
        return;
    const zMAT4 saved = cam->camMatrix;
    zCLinkList<zCBspVob*>* node = renderVobList.next;
    while (node) {
        zCBspVob* vob = node->data;
        node = node->next;                                      // the vob may leave the list, or its world
        zCBspVobDraw draw(*this, *vob, saved);
        if (W().DrawVob)
            W().DrawVob(draw);
    }
}
