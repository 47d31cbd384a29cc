// ============================================================================
//  zBSP_Render.cpp - drawing the render BSP through the current camera
//
//  Indoors the tree is walked with frustum tests only; polygons are batched
//  per texture and, with lightmaps, a lightmap pass follows. Outdoors it is
//  walked front to back: boxes are tested against the frustum (tops raised
//  to the eye so that what stands on the ground is not lost), against the
//  vob range plane and against the horizon; far nodes with level-of-detail
//  polygons stand in for their subtree; portals fade into the sectors
//  behind them. Every polygon, vertex and vob carries the stamp of the
//  render that last handled it, so nothing is handled twice in one frame.
// ============================================================================
#include "zBSP.h"

#include "zCamera.h"
#include "zError.h"
#include "zMaterial.h"
#include "zPolygon.h"
#include "zRenderer.h"
#include "zTexture.h"

#include <algorithm>
#include <cmath>

zTBspRenderState zCBspTree::s_renderState;
zTBspWorldCalls  zCBspTree::s_worldCalls;

namespace {

zTBspRenderState& S() { return zCBspTree::s_renderState; }
const zTBspWorldCalls& W() { return zCBspTree::s_worldCalls; }

const int zLIGHTMAP_LIST_START = 2048;
const float zLOD_SCREEN_AREA = 15000.0f;

// Screen coordinates clamped to the viewport; NaN (a corner at the eye) gives 0.
float zClampScreen(float value, float limit)
{
    return value >= 0.0f ? std::min(value, limit) : 0.0f;
}

// Transforms and projects the polygon's clipped corners once per render;
// returns how many lie at or beyond the far clip depth.
int zProjectClipped(zCPolygon* poly, const zCRenderCamera& cam)
{
    int numFar = 0;
    const int stamp = zCBspTree::s_renderFrame;
    for (int i = poly->numClipVert - 1; i >= 0; i--) {
        zCMeshVertex* vert = poly->clipVert[i];
        if (vert->transformed != stamp) {
            const zVEC3 p = cam.camMatrix * vert->position;
            vert->vertCamSpace = p;
            vert->transformed = stamp;
            const float invZ = 1.0f / p.z;
            vert->vertCamSpaceZInv = invZ;
            vert->vertScrX = zClampScreen(invZ * (cam.projScale * p.x) + cam.vpCenterX, cam.vpWidthF);
            vert->vertScrY = zClampScreen(cam.vpCenterY - invZ * (p.y * cam.projScale), cam.vpHeightF);
            S().numVertsTransformed++;
        }
        if (vert->vertCamSpace.z >= cam.farClipZ)
            numFar++;
    }
    return numFar;
}

// The camera vob's world position; the eye when the camera has no vob.
zVEC3 zCameraVobPosition()
{
    const zCRenderCamera* cam = zCRenderCamera::activeCam;
    if (cam && cam->connectedVob)
        return cam->connectedVob->trafoOSToWS.GetTranslation();
    return zCRenderCamera::activeCamPos;
}

bool zIsLeaf(const zCBspTreeNodeBase* node)
{
    return node->nodeType == zBSP_LEAF;
}

} // namespace

// ============================================================================
//  zTBspWalk
// ============================================================================
void zTBspWalk::Push(zCBspTreeNodeBase* node, int clipFlags, int vobTest)
{
    if (node)
        pending.push_back({node, clipFlags, vobTest});
}

bool zTBspWalk::Pop(zTEntry& entry)
{
    if (pending.empty())
        return false;
    entry = pending.back();
    pending.pop_back();
    return true;
}

void zTBspRenderState::Reset()
{
    zCBspTree::s_currentTree = nullptr;
    zCBspTree::s_renderFrame = 0;
    leafsRendered = vobsRendered = 0;
    horizonFill = 0;
    dynLights.FreeArray();
    texBatchList.FreeArray();
    batchPass = 0;
    lightmapList.FreeArray();
    batches.clear();
    numVertsTransformed = numPolysRendered = numTrisRendered = numNodesHidden = 0;
    numSectorsVisited = numSectorsRendered = 0;
    activatedSectors.FreeArray();
    camLightRange = 7000;
}

// ============================================================================
//  The frame
// ============================================================================
void zCBspTree::Render()
{
    zCRenderCamera* cam = zCRenderCamera::activeCam;
    if (!cam || !zrenderer || !bspRoot)
        return;

    S().leafsRendered = 0;
    S().vobsRendered = 0;
    S().numNodesHidden = 0;
    s_renderFrame = renderStampCtr++;
    s_currentTree = this;
    renderVobList.DeleteList();
    S().texBatchList.numInArray = 0;
    S().batchPass++;
    if (S().lightmapList.numAlloc < zLIGHTMAP_LIST_START)
        S().lightmapList.Grow(zLIGHTMAP_LIST_START - S().lightmapList.numAlloc);
    S().lightmapList.numInArray = 0;

    if (bspTreeMode == zBSP_MODE_INDOOR)
        RenderIndoorTree();
    else
        RenderOutdoorTree(*cam);

    zrenderer->SetRenderMode(4);
    RenderVobList();
    if (W().RenderSkyPost)
        W().RenderSkyPost();
    numLeafsRendered = S().leafsRendered;
    numVobsRendered = S().vobsRendered;
}

void zCBspTree::RenderIndoorTree()
{
    S().horizonFill = 0;
    if (W().RenderSkyPre)
        W().RenderSkyPre();
    if (!drawLightmaps) {
        zrenderer->SetRenderMode(0);
        zCBspTreeNode::RenderIndoor(bspRoot, zCRenderCamera::CLIP_FLAGS_ALL);
        DrawTextureBatches();
    } else if (zrenderer->HasCapability(0)) {
        zrenderer->SetRenderMode(1);
        zCBspTreeNode::RenderIndoor(bspRoot, zCRenderCamera::CLIP_FLAGS_ALL);
    } else {
        zrenderer->SetRenderMode(2);
        zCBspTreeNode::RenderIndoor(bspRoot, zCRenderCamera::CLIP_FLAGS_ALL);
        DrawTextureBatches();
        zrenderer->SetRenderMode(3);
        zrenderer->DrawLightmapPass(S().lightmapList.array, S().lightmapList.GetNumInArray());
    }
}

void zCBspTree::RenderOutdoorTree(zCRenderCamera& cam)
{
    zrenderer->SetRenderMode(2);

    // Vobs are gathered only from boxes not wholly behind this plane.
    const zVEC3 eye = cam.camMatrixInv.GetTranslation();
    const zVEC3 rangePoint = eye + cam.camMatrixInv.GetZAxis() * float(cam.vobFarClipZ);
    const zMAT4& m = cam.camMatrix;
    vobFarPlane.normal = zVEC3(-m.v[2].x, -m.v[2].y, -m.v[2].z);   // transposed rotation applied to (0, 0, -1)
    vobFarPlane.distance = vobFarPlane.normal * rangePoint;
    vobFarPlaneSignbits = vobFarPlane.GetSignBits();

    zCPolygon* ground = cam.connectedVob ? cam.connectedVob->groundPoly : nullptr;
    if (!ground && cam.connectedVob) {
        const zVEC3 start = zCameraVobPosition();
        zVEC3 hit;
        TestRay(start, start - zVEC3(0.0f, 50000.0f, 0.0f), 1, 0, 0, hit, ground, nullptr);
    }
    zCBspSector* sector = nullptr;
    if (ground && (ground->flags & 8) && ground->material)
        sector = ground->material->bspSectorFront;
    s_horizon.spanList.numInArray = 0;
    S().numSectorsVisited = S().numSectorsRendered = 0;

    if (!sector) {
        ResetHorizon();
        if (W().RenderSkyPre)
            W().RenderSkyPre();
        RenderOutdoorFill();
    } else {
        S().horizonFill = 0;
        zAABB2D screen;
        screen.mins = zVEC2(0.0f, 0.0f);
        screen.maxs = zVEC2(cam.vpRight, cam.vpBottom);
        sector->ActivateThroughPortal(screen, nullptr);
        if (s_horizon.spanList.GetNumInArray() > 0) {
            HorizonFromSpans();
            if (W().RenderSkyPre)
                W().RenderSkyPre();
            RenderActivatedSectors();
            RenderOutdoorFill();
        } else {
            zTRGBA black{0, 0, 0, 255};
            zrenderer->Vid_Clear(black);
        }
        RenderActivatedSectors();
    }

    DrawTextureBatches();
    if (S().lightmapList.GetNumInArray() > 0) {
        zrenderer->SetRenderMode(3);
        zrenderer->DrawLightmapPass(S().lightmapList.array, S().lightmapList.GetNumInArray());
    }
}

// The outdoor walk with every drawn polygon offered to the horizon.
void zCBspTree::RenderOutdoorFill()
{
    S().horizonFill = 1;
    zCBspTreeNode::RenderOutdoor(bspRoot, zCRenderCamera::CLIP_FLAGS_ALL, 1);
    S().horizonFill = 0;
}

// ============================================================================
//  One level polygon
// ============================================================================
int zCBspTree::RenderPoly(zCPolygon* poly, int clipFlags)
{
    const int seen = PreparePoly(poly, clipFlags);
    if (seen == 2)
        LightAndDrawPoly(poly, nullptr);
    return seen != 0;
}

int zCBspTree::PreparePoly(zCPolygon* poly, int clipFlags)
{
    const zCRenderCamera* cam = zCRenderCamera::activeCam;
    if (!poly || !cam || poly->renderStamp == zCBspTree::s_renderFrame)
        return 0;
    poly->renderStamp = zCBspTree::s_renderFrame;
    poly->PrefetchFeatures();                                   // lit next: here while the corners are projected
    const bool isPortal = poly->GetPortalKind() != 0;
    if (!isPortal && !(zCRenderCamera::activeCamPos * poly->polyPlane.normal > poly->polyPlane.distance))
        return 0;                                               // back face, or a plane through the eye
    zCMaterial* mat = poly->material;
    if (!mat)
        return 0;                                               // a damaged mesh: nothing to draw it with
    mat->ApplyTexAniMapping(poly);

    if (clipFlags <= 0)
        poly->ResetClipVertList();
    else if (!poly->ClipToFrustum(clipFlags))
        return 0;
    if (zProjectClipped(poly, *cam) >= poly->numClipVert)
        return 0;
    return isPortal ? 1 : 2;
}

void zCBspTree::LightAndDrawPoly(zCPolygon* poly, const zTRGBA* skyLight)
{
    const bool lightmapped = poly->lightmap && zCBspTree::s_currentTree && zCBspTree::s_currentTree->drawLightmaps;
    const zTRGBA black{0, 0, 0, 255};
    // The sky gives at most MAX_CLIP_VERT corners (all there can be); any
    // beyond keep the reset light.
    const int fromSky = skyLight ? std::clamp<int>(poly->numClipVert, 0, zCPolygon::MAX_CLIP_VERT) : 0;
    for (int i = 0; i < fromSky; i++)
        poly->clipFeat[i]->lightDyn = skyLight[i];
    for (int i = fromSky; i < poly->numClipVert; i++) {
        zCMeshFeature* feat = poly->clipFeat[i];
        feat->lightDyn = lightmapped ? black : feat->lightStat;
    }
    if (!skyLight && W().ApplyCloudShadow)
        W().ApplyCloudShadow(poly);
    if (S().dynLights.GetNumInArray() > 0)
        poly->LightDynamicClipped(S().dynLights);
    poly->ApplyCamLight(zCRenderCamera::activeCamPos, S().camLightRange);

    zCMaterial* mat = poly->material;
    if (mat->texture)
        AddToTextureBatch(mat->texture, poly);
    else
        zrenderer->DrawPoly(poly);
    if (S().horizonFill)
        HorizonAddPoly(poly);

    S().numPolysRendered++;
    S().numTrisRendered += poly->numClipVert - 2;
}

int zCBspTree::TransformPoly(zCPolygon* poly)
{
    const zCRenderCamera* cam = zCRenderCamera::activeCam;
    if (!poly || !cam)
        return 0;
    if (zProjectClipped(poly, *cam) >= poly->numClipVert)
        return 0;
    poly->ApplyCamLight(zCRenderCamera::activeCamPos, S().camLightRange);
    return 1;
}

// ============================================================================
//  Texture batches
// ============================================================================
// A texture joins this frame's list on its first polygon. Its batch is
// emptied then: a frame drawn without a flush (the multi-texture path)
// must not leave its polygons behind for a later one.
void zCBspTree::AddToTextureBatch(zCTexture* tex, zCPolygon* poly)
{
    zTBspTexBatch& batch = S().batches[tex];
    if (batch.stamp != S().batchPass) {
        batch.stamp = S().batchPass;
        batch.polys.numInArray = 0;
        S().texBatchList.Append(tex);
    }
    batch.polys.Append(poly);
}

void zCBspTree::DrawTextureBatches()
{
    if (!zrenderer)
        return;
    for (int t = 0; t < S().texBatchList.GetNumInArray(); t++) {
        zTBspTexBatch& batch = S().batches[S().texBatchList[t]];
        for (int i = 0; i < batch.polys.GetNumInArray(); i++)
            zrenderer->DrawPoly(batch.polys[i]);
        batch.polys.numInArray = 0;
    }
}

// ============================================================================
//  Indoor walk
// ============================================================================
void zCBspTreeNode::RenderIndoor(zCBspTreeNodeBase* root, int rootClipFlags)
{
    const zCRenderCamera* cam = zCRenderCamera::activeCam;
    if (!cam)
        return;
    zTBspWalk walk;
    walk.Push(root, rootClipFlags);
    zTBspWalk::zTEntry e;
    while (walk.Pop(e)) {
        switch (cam->ClassifyBBox3D(e.node->bbox3D, e.clipFlags)) {
        case 0:
            RenderIndoorNoClip(e.node);
            continue;
        case 1:
            continue;
        default:
            break;
        }
        if (zIsLeaf(e.node)) {
            zCBspTreeLeaf* leaf = static_cast<zCBspTreeLeaf*>(e.node);
            zCBspTreeLeaf::CollectVobs(leaf);
            zCBspTreeLeaf::RenderPolysIndoor(leaf, e.clipFlags);
            continue;
        }
        const zCBspTreeNode* inner = static_cast<const zCBspTreeNode*>(e.node);
        walk.Push(inner->back, e.clipFlags);                    // the front subtree goes first
        walk.Push(inner->front, e.clipFlags);
    }
}

void zCBspTreeNode::RenderIndoorNoClip(zCBspTreeNodeBase* root)
{
    zTBspWalk walk;
    walk.Push(root, 0);
    zTBspWalk::zTEntry e;
    while (walk.Pop(e)) {
        if (zIsLeaf(e.node)) {
            zCBspTreeLeaf* leaf = static_cast<zCBspTreeLeaf*>(e.node);
            zCBspTreeLeaf::CollectVobs(leaf);
            zCBspTreeLeaf::RenderPolysIndoor(leaf, 0);
            continue;
        }
        const zCBspTreeNode* inner = static_cast<const zCBspTreeNode*>(e.node);
        walk.Push(inner->back, 0);
        walk.Push(inner->front, 0);
    }
}

void zCBspTreeLeaf::RenderPolysIndoor(zCBspTreeLeaf* leaf, int clipFlags)
{
    CollectLights(leaf);
    for (int i = 0; i < leaf->numPolys; i++) {
        zCPolygon* poly = leaf->polyList[i];
        if (!poly)
            continue;
        if (poly->GetPortalKind() != 0)
            break;                                              // portals and sector polygons follow
        if (zCBspTree::RenderPoly(poly, clipFlags & 15) && poly->lightmap)
            S().lightmapList.Append(poly);
    }
    S().leafsRendered++;
}

void zCBspTreeLeaf::CollectLights(zCBspTreeNodeBase* node)
{
    S().dynLights.numInArray = 0;
    if (!node || !zIsLeaf(node) || node->numPolys < 1)
        return;
    const zCBspTreeLeaf* leaf = static_cast<const zCBspTreeLeaf*>(node);
    for (int i = 0; i < leaf->leafVobList.GetNumInArray(); i++) {
        zCBspVob* vob = leaf->leafVobList[i];
        if (vob->IsLight() && !vob->IsStaticLight())
            S().dynLights.Append(vob);
    }
}

// ============================================================================
//  Outdoor walk
// ============================================================================
// The far child waits on the walk's stack while the near one is drawn, so
// the order is front to back without recursion.
void zCBspTreeNode::RenderOutdoor(zCBspTreeNodeBase* root, int rootClipFlags, int rootVobTest)
{
    const zCRenderCamera* cam = zCRenderCamera::activeCam;
    zCBspTree* tree = zCBspTree::s_currentTree;
    if (!cam || !tree || !tree->bspRoot)
        return;
    const zVEC3 camPos = zCameraVobPosition();
    const float reach = std::min(tree->bspRoot->bbox3D.maxs.y, zCRenderCamera::activeCamPos.y);
    zTBspWalk walk;
    walk.Push(root, rootClipFlags, rootVobTest);
    zTBspWalk::zTEntry e;
    while (walk.Pop(e)) {
        zCBspTreeNodeBase* node = e.node;
        int clipFlags = e.clipFlags, vobTest = e.vobTest;
        if (clipFlags > 0) {
            zAABB3D testBox = node->bbox3D;                     // what stands below the eye stays in view
            testBox.maxs.y = std::max(testBox.maxs.y, reach);
            if (cam->ClassifyBBox3D(testBox, clipFlags) == 1)
                continue;
        }
        if (vobTest)
            vobTest = node->bbox3D.ClassifyToPlaneType(tree->vobFarPlane, tree->vobFarPlaneSignbits) != zPLANE_BEHIND;
        if (node->numPolys > 2 && !zCBspTree::HorizonTestBox(node->bbox3D, clipFlags)) {
            S().numNodesHidden++;
            continue;
        }

        const bool leaf = zIsLeaf(node);
        const zCBspTreeNode* inner = leaf ? nullptr : static_cast<const zCBspTreeNode*>(node);
        if (leaf || (inner->lodFlag && zCRenderCamera::GetScreenArea(node->bbox3D) <= zLOD_SCREEN_AREA)) {
            if (vobTest)
                CollectVobsSubtree(node, clipFlags);
            if (clipFlags <= 0 || cam->ClassifyBBox3D(node->bbox3D, clipFlags) != 1)
                zCBspTreeLeaf::RenderPolysOutdoor(node, clipFlags);
            continue;
        }
        const bool inFront = camPos * inner->plane.normal > inner->plane.distance;
        walk.Push(inFront ? inner->back : inner->front, clipFlags, vobTest);
        walk.Push(inFront ? inner->front : inner->back, clipFlags, vobTest);
    }
}

namespace {

// Fade of a portal into a sector by the squared distance of its reference
// point: alpha 0 near, 255 far, and beyond `far` the portal is a wall.
struct zTPortalFade {
    int     refMid;                                             // midpoint of corners 0 and 2
    float   farDist, nearDist, scale;
};

const zTPortalFade s_portalFade[4] = {
    {0, 0.0f, 0.0f, 0.0f},
    {0, 3240000.0f, 1440000.0f, 0.00014166666f},
    {1, 30250000.0f, 16000000.0f, 1.7894738e-5f},
    {0, 16000000.0f, -1.0f, 0.0f},                              // always opaque
};

// The portal's fade by its kind and the camera's squared distance to its
// reference point: alpha (rounded) and whether it may be looked through.
int zPortalFade(const zCPolygon* poly, bool& open)
{
    const zTPortalFade& fade = s_portalFade[poly->GetPortalKind()];
    zVEC3 ref = poly->vertex[0]->position;
    if (fade.refMid && poly->polyNumVert > 2)
        ref = (ref + poly->vertex[2]->position) * 0.5f;
    const float d2 = (zCRenderCamera::activeCamPos - ref).LengthSquared();
    open = d2 <= fade.farDist;
    if (fade.nearDist >= 0.0f && open)
        return d2 < fade.nearDist ? 0 : std::clamp(zFloatToIntRound((d2 - fade.nearDist) * fade.scale), 0, 255);
    return 255;
}

} // namespace

void zCBspTreeLeaf::RenderPortal(zCPolygon* poly, int clipFlags)
{
    zCMaterial* mat = poly->material;
    if (poly->flags & 64) {                                     // only raises the horizon
        if (poly->ClipToFrustum(clipFlags)) {
            zCBspTree::TransformPoly(poly);
            zCBspTree::HorizonAddPoly(poly);
        }
        return;
    }
    if (!mat || mat->bspSectorFront || !mat->bspSectorBack || poly->polyNumVert == 0)
        return;
    if (!(zCRenderCamera::activeCamPos * poly->polyPlane.normal > poly->polyPlane.distance))
        return;
    bool open = false;
    const int alpha = zPortalFade(poly, open);
    mat->color.alpha = uint8_t(alpha);

    if (!open) {                                    // too far to look through: an opaque wall
        mat->alphaFunc = zRND_ALPHA_FUNC_NONE;
        poly->renderStamp = zCBspTree::s_renderFrame - 1;
        const uint8_t flags = poly->flags;
        poly->flags = uint8_t(flags & ~3);
        zCBspTree::RenderPoly(poly, clipFlags);
        poly->flags = flags;
        return;
    }
    if (!poly->ClipToFrustum(clipFlags))
        return;
    zCBspTree::TransformPoly(poly);
    if (alpha > 1) {
        mat->alphaFunc = zRND_ALPHA_FUNC_BLEND;
        zrenderer->DrawPoly(poly);
    }
    zAABB2D box;
    poly->GetScreenBBox2D(box);
    mat->bspSectorBack->ActivateThroughPortal(box, nullptr);
    if (zCBspTree::s_currentTree)
        zCBspTree::s_currentTree->RenderActivatedSectors();
}

namespace {

// A leaf's textured polygons, clipped and projected one after the other,
// then lit and filed in that order, the sky shading the whole batch at once.
// What a polygon's light and drawing read (its corners' static light and
// places, the camera, the leaf's lights) the next ones' clipping leaves
// alone; clipped corners are new each frame; and each corner's light is set
// from the sky's answer just before its polygon is lit, so corners shared by
// polygons of a batch end as they would one polygon at a time. Polygons
// drawn at once (no texture) and portals first finish the batch.
class zCBspLightBatch {
public:
    void Render(zCPolygon* poly, int clipFlags)
    {
        if (!W().ApplyCloudShadowToBatch || !poly->material || !poly->material->texture) {
            Flush();
            zCBspTree::RenderPoly(poly, clipFlags);
            return;
        }
        if (numPolys == zBSP_LIGHT_BATCH_POLYS || numCorners > zBSP_LIGHT_BATCH_CORNERS - zCPolygon::MAX_CLIP_VERT)
            Flush();
        if (zCBspTree::PreparePoly(poly, clipFlags) != 2)
            return;
        polys[numPolys++] = poly;
        numCorners += std::clamp<int>(poly->numClipVert, 0, zCPolygon::MAX_CLIP_VERT);
    }

    void Flush()
    {
        if (numPolys == 0)
            return;
        const bool given = W().ApplyCloudShadowToBatch && W().ApplyCloudShadowToBatch(polys, numPolys, light);
        const zTRGBA* next = light;
        for (int i = 0; i < numPolys; i++) {
            zCPolygon* poly = polys[i];
            const int corners = std::clamp<int>(poly->numClipVert, 0, zCPolygon::MAX_CLIP_VERT);
            zCBspTree::LightAndDrawPoly(poly, given ? next : nullptr);
            next += corners;
        }
        numPolys = numCorners = 0;
    }

private:
    zCPolygon*  polys[zBSP_LIGHT_BATCH_POLYS];
    zTRGBA      light[zBSP_LIGHT_BATCH_CORNERS];
    int         numPolys = 0;
    int         numCorners = 0;
};

} // namespace

void zCBspTreeLeaf::RenderPolysOutdoor(zCBspTreeNodeBase* node, int clipFlags)
{
    const int clip = clipFlags & 15;
    S().leafsRendered++;
    CollectLights(node);
    zCBspLightBatch batch;
    for (int i = 0; i < node->numPolys; i++) {
        zCPolygon* poly = node->polyList[i];
        if (!poly || poly->renderStamp == zCBspTree::s_renderFrame)
            continue;
        if (poly->GetPortalKind() == 0) {
            if (poly->flags & 8)
                break;                                          // sector polygons are the sector pass's
            batch.Render(poly, clip);
            continue;
        }
        batch.Flush();
        poly->renderStamp = zCBspTree::s_renderFrame;
        RenderPortal(poly, clip);
    }
    batch.Flush();
}

// ============================================================================
//  The sector pass
//
//  A sector is activated through the portals that lead into it; its screen
//  box is narrowed portal by portal. Portal decisions are made once per
//  frame, on the first visit; a later visit only widens the box and goes on
//  through the portals found open. A later visit whose box adds nothing to
//  what the sector already received goes no further, so that a ring of
//  sectors cannot be walked round for ever.
// ============================================================================
namespace {

void zUniteBox(zAABB2D& box, const zAABB2D& other)
{
    box.mins.x = std::min(box.mins.x, other.mins.x);
    box.mins.y = std::min(box.mins.y, other.mins.y);
    box.maxs.x = std::max(box.maxs.x, other.maxs.x);
    box.maxs.y = std::max(box.maxs.y, other.maxs.y);
}

bool zBoxHolds(const zAABB2D& box, const zAABB2D& other)
{
    return other.mins.x >= box.mins.x && other.mins.y >= box.mins.y && other.maxs.x <= box.maxs.x && other.maxs.y <= box.maxs.y;
}

} // namespace

void zCBspSector::ActivateThroughPortal(const zAABB2D& box, zCBspSector* from)
{
    S().numSectorsVisited++;
    const bool firstVisit = activated != zCBspTree::s_renderFrame;
    if (firstVisit) {
        activated = zCBspTree::s_renderFrame;
        S().activatedSectors.Append(this);
        sectorPortalInfo.numInArray = 0;
        for (int i = 0; i < sectorPortals.GetNumInArray(); i++)
            sectorPortalInfo.Append(zTBspPortalInfo());
        activePortal = box;
    } else {
        if (zBoxHolds(activePortal, box))
            return;                                             // nothing new to see through this sector
        zUniteBox(activePortal, box);
    }

    for (int i = 0; i < sectorPortals.GetNumInArray() && i < sectorPortalInfo.GetNumInArray(); i++) {
        zCPolygon* portal = sectorPortals[i];
        zCMaterial* mat = portal ? portal->material : nullptr;
        if (!mat || !mat->bspSectorFront || portal->polyNumVert == 0)
            continue;
        zTBspPortalInfo& info = sectorPortalInfo[i];
        if (firstVisit) {
            bool open = false;
            int alpha = 0;
            if (zCRenderCamera::activeCamPos * portal->polyPlane.normal > portal->polyPlane.distance
                && portal->ClipToFrustum(15)) {
                alpha = zPortalFade(portal, open);
                mat->color.alpha = uint8_t(alpha);
            }
            info.visible = open ? 1 : 0;
            info.alpha = uint8_t(alpha);
            if (!open && alpha < 2)
                continue;
            zCBspTree::TransformPoly(portal);                   // drawn, or looked through, this frame
            if (!open)
                continue;
        } else if (!info.visible) {
            continue;
        }
        zAABB2D portalBox;
        portal->GetScreenBBox2D(portalBox);
        if (portalBox.Classify(box) == zBOX2D_OUTSIDE)
            continue;
        portalBox.ClipToBBox2D(box);
        if (!mat->bspSectorBack)
            zCBspTree::s_horizon.spanList.Append(portalBox);
        else if (mat->bspSectorBack != from)
            mat->bspSectorBack->ActivateThroughPortal(portalBox, this);
    }
}

void zCBspSector::Render()
{
    if (rendered == zCBspTree::s_renderFrame)
        return;
    rendered = zCBspTree::s_renderFrame;
    S().numSectorsRendered++;
    const zCRenderCamera* cam = zCRenderCamera::activeCam;
    for (int l = 0; l < sectorLeafs.GetNumInArray(); l++) {
        zCBspTreeLeaf* leaf = sectorLeafs[l];
        int clip = 63;
        if (!leaf || (cam && cam->ClassifyBBox3D(leaf->bbox3D, clip) == 1))
            continue;
        zCBspTreeLeaf::CollectLights(leaf);
        zCBspTreeLeaf::CollectVobsInSector(leaf, this, activePortal);
        for (int i = leaf->numPolys - 1; i >= 0; i--) {
            zCPolygon* poly = leaf->polyList[i];
            if (!poly || !(poly->flags & 8) || poly->GetPortalKind() != 0)
                break;                                          // sector polygons stand at the end
            if (poly->material && poly->material->bspSectorFront == this)
                zCBspTree::RenderPoly(poly, 15);
        }
    }
    for (int i = 0; i < sectorPortals.GetNumInArray() && i < sectorPortalInfo.GetNumInArray(); i++) {
        if (sectorPortalInfo[i].alpha <= 1 || !sectorPortals[i]->material)
            continue;
        sectorPortals[i]->material->color.alpha = sectorPortalInfo[i].alpha;
        zrenderer->DrawPoly(sectorPortals[i]);
    }
}

void zCBspTree::RenderActivatedSectors()
{
    for (int i = 0; i < S().activatedSectors.GetNumInArray(); i++)
        S().activatedSectors[i]->Render();
    S().activatedSectors.numInArray = 0;
}
