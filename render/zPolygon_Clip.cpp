// ============================================================================
//  zPolygon_Clip.cpp - per-frame clipping of polygons into the clip pools
//
//  Everything a frame's clipping creates comes from four fixed pools that
//  ResetClipPools empties at the start of the frame: vertices, features and
//  the two lists of pointers the clipped outlines are made of. Two scratch
//  lists hold the outline between planes; they are sized for the largest
//  outline a polygon can have (255 corners plus one per side plane).
// ============================================================================
#include "zPolygon.h"

#include "zCamera.h"
#include "zError.h"
#include "zMaterial.h"

#include <algorithm>
#include <cmath>

namespace {

struct zTClipPools {
    zCMeshVertex    vert[zCPolygon::CLIP_VERT_POOL];
    zCMeshFeature   feat[zCPolygon::CLIP_FEAT_POOL];
    zCMeshVertex*   vertList[zCPolygon::CLIP_LIST_POOL];
    zCMeshFeature*  featList[zCPolygon::CLIP_LIST_POOL];
    zCMeshVertex*   scratchVert[zCPolygon::MAX_CLIP_VERT];
    zCMeshFeature*  scratchFeat[zCPolygon::MAX_CLIP_VERT];
    int             numVert = 0;                                // vertex and feature pools advance together
    int             numList = 0;                                // both list pools advance together
};

zTClipPools s_pools;
bool        s_listPoolReported = false;                         // the list-pool fault is reported once per run

// The share t x 255 of a light step, rounded; kept in 0..255 whatever t is.
int LightStep(float t)
{
    const float s = t * 255.0f + 0.5f;
    if (!(s >= 0.0f)) return 0;
    if (s >= 255.0f)  return 255;
    return int(s);
}

// P + ((C - P) x s) / 256, the division rounding toward minus infinity.
uint8_t LerpByte(uint8_t p, uint8_t c, int s)
{
    return uint8_t(p + ((int(c) - int(p)) * s >> 8));
}

zTRGBA LerpLight(const zTRGBA& p, const zTRGBA& c, int s)
{
    return zTRGBA{LerpByte(p.r, c.r, s), LerpByte(p.g, c.g, s), LerpByte(p.b, c.b, s), LerpByte(p.alpha, c.alpha, s)};
}

} // namespace

void zCPolygon::ResetClipPools()
{
    s_pools.numVert = 0;
    s_pools.numList = 0;
}

int zCPolygon::GetNumClipVertUsed() { return s_pools.numVert; }
int zCPolygon::GetNumClipListUsed() { return s_pools.numList; }

bool zCPolygon::IsClipPoolList(zCMeshFeature* const* list)
{
    return list >= s_pools.featList && list < s_pools.featList + CLIP_LIST_POOL;
}

void zCPolygon::ResetClipVertList()
{
    numClipVert = polyNumVert;
    clipVert = vertex;
    clipFeat = feature;
}

// One Sutherland-Hodgman step; a corner is inside when it lies strictly in
// front of the plane.
bool zCPolygon::ClipToPlane(zCMeshVertex** inVert, zCMeshFeature** inFeat, int inCount,
                            zCMeshVertex** outVert, zCMeshFeature** outFeat, int& outCount,
                            const zPLANE& plane, int outCapacity)
{
    outCount = 0;
    if (s_pools.numVert + 4 * inCount > CLIP_VERT_POOL) {
        zLOG::Report(4, 1000, "D: z3d(zCPolygon::ClipToPlane)  To many clipped verts in scene");
        return false;                               // reached only when Fatal reports do not end the program
    }
    if (inCount <= 0)
        return false;
    const bool smooth = material && material->smooth;
    int prev = inCount - 1;
    float dPrev = plane.GetDistanceToPlane(inVert[prev]->position);
    for (int cur = 0; cur < inCount; cur++) {
        const float dCur = plane.GetDistanceToPlane(inVert[cur]->position);
        const bool prevIn = dPrev > 0.0f, curIn = dCur > 0.0f;
        if (prevIn) {
            if (outCount >= outCapacity)
                return false;
            outVert[outCount] = inVert[prev];
            outFeat[outCount] = inFeat[prev];
            outCount++;
        }
        if (prevIn != curIn) {
            if (outCount >= outCapacity)
                return false;
            const float t = dPrev / (dPrev - dCur);
            const zCMeshVertex& vp = *inVert[prev];
            const zCMeshVertex& vc = *inVert[cur];
            const zCMeshFeature& fp = *inFeat[prev];
            const zCMeshFeature& fc = *inFeat[cur];
            zCMeshVertex& v = s_pools.vert[s_pools.numVert];
            zCMeshFeature& f = s_pools.feat[s_pools.numVert];
            s_pools.numVert++;
            v.position = vp.position + (vc.position - vp.position) * t;
            v.transformed = -1;
            f.texu = fp.texu + (fc.texu - fp.texu) * t;
            f.texv = fp.texv + (fc.texv - fp.texv) * t;
            f.lightStat = LerpLight(fp.lightStat, fc.lightStat, LightStep(t));
            f.lightDyn = f.lightStat;
            if (smooth)
                f.vertNormal = fp.vertNormal + (fc.vertNormal - fp.vertNormal) * t;
            outVert[outCount] = &v;
            outFeat[outCount] = &f;
            outCount++;
        }
        prev = cur;
        dPrev = dCur;
    }
    return outCount >= 3;
}

bool zCPolygon::ClipToFrustum(int clipFlags)
{
    if (!(clipFlags & 15)) {
        ResetClipVertList();                        // far and eye planes are never clipped against
        return true;
    }
    const int listRoom = CLIP_LIST_POOL - s_pools.numList;
    if (s_pools.numList > CLIP_LIST_LIMIT || listRoom < polyNumVert) {
        if (!s_listPoolReported) {
            s_listPoolReported = true;
            zLOG::Fault("D:z3d(zCPolygon::ClipToFrustum) too many clipped Polys in Scene (modeling error?)");
        }
        numClipVert = 0;
        return false;
    }
    const zCRenderCamera* cam = zCRenderCamera::activeCam;
    if (!cam) {
        numClipVert = 0;
        return false;
    }
    clipVert = &s_pools.vertList[s_pools.numList];
    clipFeat = &s_pools.featList[s_pools.numList];
    std::copy(vertex, vertex + polyNumVert, clipVert);
    std::copy(feature, feature + polyNumVert, clipFeat);

    // The outline alternates between the polygon's clip lists and the scratch lists.
    const int listCapacity = std::min<int>(listRoom, MAX_CLIP_VERT);
    int count = polyNumVert;
    bool inScratch = false;
    for (int i = 0; i < 4; i++) {
        if (!(clipFlags & (1 << i)))
            continue;
        int outCount;
        const bool ok = inScratch
            ? ClipToPlane(s_pools.scratchVert, s_pools.scratchFeat, count, clipVert, clipFeat, outCount,
                          cam->frustumPlanes[i], listCapacity)
            : ClipToPlane(clipVert, clipFeat, count, s_pools.scratchVert, s_pools.scratchFeat, outCount,
                          cam->frustumPlanes[i], MAX_CLIP_VERT);
        if (!ok) {
            numClipVert = 0;
            return false;
        }
        count = outCount;
        inScratch = !inScratch;
    }
    if (inScratch) {
        if (count > listCapacity) {
            numClipVert = 0;
            return false;
        }
        std::copy(s_pools.scratchVert, s_pools.scratchVert + count, clipVert);
        std::copy(s_pools.scratchFeat, s_pools.scratchFeat + count, clipFeat);
    }
    numClipVert = count;
    s_pools.numList += count;
    return true;
}

void zCPolygon::GetScreenBBox2D(zAABB2D& box) const
{
    box.mins = zVEC2(3.4028235e38f, 3.4028235e38f);
    box.maxs = zVEC2(-3.4028235e38f, -3.4028235e38f);
    for (int i = 0; i < numClipVert; i++) {
        const zCMeshVertex& v = *clipVert[i];
        box.mins.x = std::min(box.mins.x, v.vertScrX);
        box.mins.y = std::min(box.mins.y, v.vertScrY);
        box.maxs.x = std::max(box.maxs.x, v.vertScrX);
        box.maxs.y = std::max(box.maxs.y, v.vertScrY);
    }
}

void zCPolygon::DrawWire(int color) const
{
    for (int i = 0; i < numClipVert; i++) {
        const zCMeshVertex& a = *clipVert[i];
        const zCMeshVertex& b = *clipVert[(i + 1) % numClipVert];
        zlineCache.AddLine(zFloatToIntRound(a.vertScrX), zFloatToIntRound(a.vertScrY),
                           zFloatToIntRound(b.vertScrX), zFloatToIntRound(b.vertScrY), color);
    }
}
