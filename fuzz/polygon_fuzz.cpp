// ============================================================================
//  polygon_fuzz.cpp - random outlines and cameras through the polygon code
//
//  The input describes a camera (viewport, field of view, far plane, pose)
//  and then outlines of up to 255 corners with raw float coordinates. Each
//  outline gets its plane, is clipped against the frustum with the flags the
//  input gives, and is asked the ray, box and sphere questions. Nothing may
//  write outside a pool or list, loop without end or crash.
// ============================================================================
#include "zCamera.h"
#include "zPolygon.h"
#include "zRenderFuzz.h"

#include <deque>

extern "C" int LLVMFuzzerInitialize(int*, char***)
{
    RenderFuzzInit("polygonfuzz");
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    zCFuzzReader in(data, size);

    static zCRenderCamera cam;
    cam.vpWidth = 1 + in.Byte() * 4;
    cam.vpHeight = 1 + in.Byte() * 4;
    cam.SetFOV(in.Float());
    cam.SetFarClipZ(in.Float());
    for (int r = 0; r < 3; r++)
        cam.camMatrixInv[r] = zVEC4(in.Float(), in.Float(), in.Float(), in.Float());
    cam.camMatrixInv[3] = zVEC4(0, 0, 0, 1);
    cam.MakeCurrent();
    zCPolygon::ResetClipPools();

    std::deque<zCMeshVertex> verts;
    for (int outline = 0; outline < 8 && in.More(); outline++) {
        zCPolygon poly;
        const int corners = in.Byte();
        for (int i = 0; i < corners; i++) {
            verts.emplace_back();
            verts.back().position = in.Vec();
            poly.AddVertex(&verts.back());
        }
        poly.CalcNormal();
        if (poly.ClipToFrustum(in.Byte() & 63)) {
            zAABB2D box;
            poly.GetScreenBBox2D(box);
        }
        zVEC3 hit;
        float t;
        const zVEC3 start = in.Vec(), dir = in.Vec();
        poly.CheckRayIntersection(start, dir, hit, t);
        poly.CheckRayPolyIntersection(start, dir, hit, t);
        const zVEC3 lo = in.Vec(), hi = in.Vec();
        poly.CheckBBoxIntersection(zAABB3D{lo, hi});
        poly.CheckSphereIntersection(zSPHERE3D{in.Vec(), in.Float()});
        poly.GetArea();
        poly.TexApplyPlanarMapping(in.Float(), in.Float(), false);
        poly.TexCorrectUV();
    }
    int flags = 63;
    cam.ClassifyBBox3D(zAABB3D{in.Vec(), in.Vec()}, flags);
    zCRenderCamera::DrawLine3D(in.Vec(), in.Vec(), 1);
    zCRenderCamera::DrawSphere3D(zSPHERE3D{in.Vec(), in.Float()}, 1);
    zCRenderCamera::GetScreenArea(zAABB3D{in.Vec(), in.Vec()});
    zlineCache.Clear();
    return 0;
}
