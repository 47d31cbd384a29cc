// ============================================================================
//  z3d_Render.cpp - drawing and lighting meshes
//
//  A mesh draws through the active camera: box test, back faces dropped,
//  polygons clipped to the planes still crossing, every shared vertex
//  projected once per draw (the mesh's stamp tells draws apart), the camera
//  light added and the polygon handed to zrenderer. The camera position in
//  the mesh's own space is zCRenderCamera::activeCamPos, which whoever sets
//  up the drawing of an object maintains.
// ============================================================================
#include "z3d.h"

#include "zCamera.h"
#include "zMaterial.h"
#include "zRenderer.h"

#include <cmath>

zTMeshWorldCalls zCMesh::s_worldCalls;

namespace {

inline float ClampScreen(float value, float largest)
{
    if (!(value >= 0.0f))
        return 0.0f;                            // also not a number
    return value > largest ? largest : value;
}

inline void SetScreenPos(zCMeshVertex* vert, const zCRenderCamera& cam, float x, float y, float w)
{
    vert->vertScrX = ClampScreen(cam.vpCenterX + cam.projScale * x * w, cam.vpRight);
    vert->vertScrY = ClampScreen(cam.vpCenterY - w * (y * cam.projScale), cam.vpBottom);
}

// The polygon's outline for this draw: clipped to the planes of `clipFlags`,
// or its own corners. False: nothing is left.
bool PrepareOutline(zCPolygon* poly, int clipFlags)
{
    if (poly->material)
        poly->material->ApplyTexAniMapping(poly);
    if (clipFlags > 0)
        return poly->ClipToFrustum(clipFlags);
    poly->ResetClipVertList();
    return poly->numClipVert >= 3;
}

// Projects the clipped corners not yet projected in this draw (last to
// first) with `project`, stamps and counts them.
template <typename F>
void ProjectNewCorners(zCPolygon* poly, int stamp, zTRnd_DrawStats& stats, F project)
{
    for (int i = poly->numClipVert - 1; i >= 0; --i) {
        zCMeshVertex* vert = poly->clipVert[i];
        if (vert->transformed == stamp)
            continue;
        project(vert);
        vert->transformed = stamp;
        stats.numVertTransformed++;
    }
}

void DrawLitPoly(zCPolygon* poly, const zVEC3& camPos)
{
    poly->ApplyCamLight(camPos, zCPolygon::s_camLightRange);
    zrenderer->DrawPoly(poly);
    zTRnd_DrawStats& stats = zrenderer->drawStats;
    stats.numPolysDrawn++;
    stats.numTrisDrawn += poly->numClipVert - 2;
}

// The box against the frustum when the flags ask for it (-1); false: outside.
bool TestBox(const zCRenderCamera& cam, const zAABB3D& box, int& clipFlags)
{
    if (clipFlags != -1)
        return true;
    clipFlags = zCRenderCamera::CLIP_FLAGS_ALL;
    return cam.ClassifyBBox3D(box, clipFlags) != 1;
}

} // namespace

int zCMesh::Render(zTRenderContext& renderContext)
{
    return Render(renderContext.clipFlags) ? 1 : 0;
}

bool zCMesh::Render(int clipFlags)
{
    const zCRenderCamera* cam = zCRenderCamera::activeCam;
    if (!cam || !zrenderer)
        return false;
    ++masterFrameCtr;
    if (!TestBox(*cam, bbox3D, clipFlags))
        return false;

    const zVEC3 camPos = zCRenderCamera::activeCamPos;
    const zMAT4& toView = cam->camMatrix;
    zTRnd_DrawStats& stats = zrenderer->drawStats;
    for (int p = 0; p < numPoly; ++p) {
        zCPolygon* poly = polyList[p];
        if (!(camPos * poly->polyPlane.normal > poly->polyPlane.distance))
            continue;
        if (!PrepareOutline(poly, clipFlags))
            continue;
        ProjectNewCorners(poly, masterFrameCtr, stats, [&](zCMeshVertex* vert) {
            vert->vertCamSpace = toView * vert->position;
            const float w = 1.0f / vert->vertCamSpace.z;
            vert->vertCamSpaceZInv = w;
            SetScreenPos(vert, *cam, vert->vertCamSpace.x, vert->vertCamSpace.y, w);
        });
        DrawLitPoly(poly, camPos);
    }
    return true;
}

void zCMesh::RenderTwoSided(bool fixedDepth, int clipFlags)
{
    const zCRenderCamera* cam = zCRenderCamera::activeCam;
    if (numPoly <= 0 || !cam || !zrenderer)
        return;
    ++masterFrameCtr;
    const zVEC3 c = zCRenderCamera::activeCamPos;
    if (!TestBox(*cam, bbox3D, clipFlags))
        return;

    // One projection for every vertex: the camera looks along +z from c.
    const float w = -1.0f / c.z;
    zTRnd_DrawStats& stats = zrenderer->drawStats;
    for (int p = numPoly - 1; p >= 0; --p) {
        zCPolygon* poly = polyList[p];
        if (!PrepareOutline(poly, clipFlags))
            continue;
        ProjectNewCorners(poly, masterFrameCtr, stats, [&](zCMeshVertex* vert) {
            vert->vertCamSpace = vert->position - c;
            SetScreenPos(vert, *cam, vert->vertCamSpace.x, vert->vertCamSpace.y, w);
            vert->vertCamSpaceZInv = fixedDepth ? 10.0f : w;
        });
        if (cam->farClipZ > poly->clipVert[0]->vertCamSpace.z)
            DrawLitPoly(poly, c);
    }
}

void zCMesh::RenderAtScreenPos(float x, float y, float z, bool fixedDepth)
{
    zCRenderCamera* cam = zCRenderCamera::activeCam;
    if (!cam)
        return;
    const float e = cam->invProjScale;
    const float tx = z * e * (x - cam->vpCenterX);
    const float ty = z * e * (cam->vpCenterY - y);
    cam->camMatrix = zMAT4::MakeIdentity();
    cam->camMatrix.SetTranslation(zVEC3(tx, ty, z));
    cam->camMatrixInv = zMAT4::MakeIdentity();
    cam->camMatrixInv.SetTranslation(zVEC3(-tx, -ty, -z));
    zCRenderCamera::activeCamPos = zVEC3(-tx, -ty, -z);
    cam->BuildFrustumPlanes();
    RenderTwoSided(fixedDepth, -1);
}

// ---- Light -------------------------------------------------------------------------------------------------
void zCMesh::ApplyLights(const zCArray<zCBspVob*>& lights, const zMAT4* /*trafoObjToWorld*/)
{
    if (lights.GetNumInArray() > 0)
        return;
    if (s_worldCalls.RenderedVobOutdoors && s_worldCalls.RenderedVobOutdoors())
        return;
    SetDynamicLight(zTRGBA{0, 0, 0, 255});
}

void zCMesh::CopyDynamicToStaticLight()
{
    for (int p = 0; p < numPoly; ++p) {
        zCPolygon* poly = polyList[p];
        for (int i = 0; i < poly->polyNumVert; ++i)
            poly->feature[i]->lightStat = poly->feature[i]->lightDyn;
    }
}

void zCMesh::PrelightDefault(const zMAT4* trafoObjToWorld)
{
    // Two white lights high in front, two grey ones behind: imported object
    // meshes get a readable shape before any world lights them.
    struct zTRow { float range; uint8_t grey; zVEC3 pos; };
    static const zTRow kRows[4] = {
        {1100.0f, 255, zVEC3(-400.0f, 100.0f, 400.0f)},
        {1100.0f, 255, zVEC3(400.0f, 50.0f, 400.0f)},
        {1000.0f, 205, zVEC3(400.0f, 300.0f, -400.0f)},
        {1100.0f, 205, zVEC3(-400.0f, -50.0f, -400.0f)},
    };
    zTPolyLight lights[4];
    for (int i = 0; i < 4; ++i) {
        const zTRow& row = kRows[i];
        lights[i] = zTPolyLight{row.pos, zTRGBA{row.grey, row.grey, row.grey, 255}, row.range, 1.0f / row.range, 1};
    }

    ClearStaticLight();
    CopyStaticToDynamicLight();
    if (trafoObjToWorld) {
        const zMAT4 worldToObj = trafoObjToWorld->InverseRigid();
        zCPolygon::LightPolyList(lights, 4, polyList, numPoly, &worldToObj);
    } else {
        zCPolygon::LightPolyList(lights, 4, polyList, numPoly);
    }
    CopyDynamicToStaticLight();
}
