// ============================================================================
//  zPolygon_Light.cpp - corner lighting and texture mapping of polygons
//
//  Every corner feature carries a static light (baked) and a dynamic light
//  (drawn): each frame the dynamic light starts from the static one and the
//  dynamic lights and the camera light are added. These loops run per corner
//  and light every frame, so distances are approximated without square roots
//  and colours are blended with integer products and shifts.
// ============================================================================
#include "zPolygon.h"

#include "zMaterial.h"

#include <algorithm>
#include <cmath>

void (*zCPolygon::getLightHook)(const zCBspVob* light, zTPolyLight& out) = nullptr;
int zCPolygon::s_camLightRange = 7000;

namespace {

// A light share scaled to 0..255 and rounded; wild values (NaN, huge) are kept
// in a range whose products cannot overflow.
inline int RoundLight(float value)
{
    if (!(value > 0.0f)) return 0;
    if (value > 65535.0f) return 65535;
    return int(value + 0.5f);
}

inline uint8_t AddChannel(uint8_t channel, int add)
{
    const int sum = int(channel) + add;
    return uint8_t(sum > 255 ? 255 : sum);
}

// Each colour channel plus (colour x v) / 256, saturated; alpha kept.
inline void AddLight(zTRGBA& light, const zTRGBA& color, int v)
{
    light.r = AddChannel(light.r, (int(color.r) * v) >> 8);
    light.g = AddChannel(light.g, (int(color.g) * v) >> 8);
    light.b = AddChannel(light.b, (int(color.b) * v) >> 8);
}

inline float ManhattanDistance(const zVEC3& d)
{
    return std::fabs(d.x) + std::fabs(d.y) + std::fabs(d.z);
}

} // namespace

// ============================================================================
//  Light setters
// ============================================================================
void zCPolygon::ResetStaticLight()
{
    SetStaticLight(zTRGBA{0, 0, 0, 255});
}

void zCPolygon::SetStaticLight(const zTRGBA& color)
{
    for (int i = 0; i < polyNumVert; i++)
        feature[i]->lightStat = color;
}

void zCPolygon::SetDynamicLight(const zTRGBA& color)
{
    for (int i = 0; i < polyNumVert; i++)
        feature[i]->lightDyn = color;
}

void zCPolygon::CopyStaticToDynamicLight()
{
    for (int i = 0; i < polyNumVert; i++)
        feature[i]->lightDyn = feature[i]->lightStat;
}

// ============================================================================
//  Dynamic lights
// ============================================================================
void zCPolygon::LightPolyList(const zCArray<zCBspVob*>& lights, zCPolygon** polys, int numPolys,
                              const zMAT4* worldToPoly)
{
    if (lights.GetNumInArray() <= 0 || !getLightHook || !polys)
        return;
    for (int li = 0; li < lights.GetNumInArray(); li++) {
        zTPolyLight light;
        getLightHook(lights[li], light);
        LightPolysBy(light, li == 0, polys, numPolys, worldToPoly);
    }
}

void zCPolygon::LightPolyList(const zTPolyLight* lights, int numLights, zCPolygon** polys, int numPolys,
                              const zMAT4* worldToPoly)
{
    if (!lights || !polys)
        return;
    for (int li = 0; li < numLights; li++)
        LightPolysBy(lights[li], li == 0, polys, numPolys, worldToPoly);
}

// One light's share; the first light of a list starts each dynamic light from the static one.
void zCPolygon::LightPolysBy(const zTPolyLight& light, bool first, zCPolygon** polys, int numPolys,
                             const zMAT4* worldToPoly)
{
    const zVEC3 pos = worldToPoly ? (*worldToPoly) * light.position : light.position;
    const bool cheap = light.lightQuality == 2 || light.lightQuality == 3;
    for (int p = 0; p < numPolys; p++) {
        zCPolygon* poly = polys[p];
        if (!poly)
            continue;
        const zCMaterial* mat = poly->material;
        if (!cheap && (poly->GetPortalKind() != 0 || !mat))
            continue;
        for (int i = poly->polyNumVert - 1; i >= 0; i--) {
            zCMeshFeature& feat = *poly->feature[i];
            if (first)
                feat.lightDyn = feat.lightStat;
            const zVEC3 diff = poly->vertex[i]->position - pos;
            if (cheap) {
                const float d = light.lightQuality == 3 ? ManhattanDistance(diff) : diff.LengthApprox();
                if (d <= light.range)
                    AddLight(feat.lightDyn, light.color, RoundLight((1.0f - d * light.rangeInv) * 255.0f));
                continue;
            }
            const float d = diff.LengthApprox();
            if (!(d <= light.range))
                continue;
            const zVEC3& normal = mat->smooth ? feat.vertNormal : poly->polyPlane.normal;
            const float att = 1.0f - d * light.rangeInv;
            const zVEC3 dir = d != 0.0f ? diff / d : diff;
            const float cosine = -(dir * normal);
            if (cosine >= 0.0f)
                AddLight(feat.lightDyn, light.color,
                         RoundLight((mat->offset + att * (cosine * mat->diffuse + mat->ambient)) * 255.0f));
        }
    }
}

void zCPolygon::LightDynamicClipped(const zCArray<zCBspVob*>& lights)
{
    if (GetPortalKind() != 0 || !getLightHook)
        return;
    for (int li = 0; li < lights.GetNumInArray(); li++) {
        zTPolyLight light;
        getLightHook(lights[li], light);
        for (int i = numClipVert - 1; i >= 0; i--) {
            const zVEC3 diff = clipVert[i]->position - light.position;
            const float d = diff.LengthApprox();
            if (!(d <= light.range))
                continue;
            zCMeshFeature& feat = *clipFeat[i];
            const float cosine = -(diff * feat.vertNormal) / d;
            if (cosine >= 0.0f)
                AddLight(feat.lightDyn, light.color, RoundLight(cosine * (1.0f - d * light.rangeInv) * 255.0f));
        }
    }
}

// A white light at the eye, divided by the depth rather than the distance.
void zCPolygon::ApplyCamLight(const zVEC3& camPos, int range)
{
    if (range < 50 || !material)
        return;
    const float rangeF = float(range);
    const bool smooth = material->smooth != 0;
    for (int i = 0; i < numClipVert; i++) {
        const float z = clipVert[i]->vertCamSpace.z;
        if (!(z <= rangeF))
            continue;
        zCMeshFeature& feat = *clipFeat[i];
        const zVEC3& normal = smooth ? feat.vertNormal : polyPlane.normal;
        const float cosine = -(((clipVert[i]->position - camPos) / z) * normal);
        const float value = (1.0f - z / rangeF) * (cosine * material->diffuse + material->ambient) + material->offset;
        const int v = RoundLight(value * 255.0f);
        feat.lightDyn.r = AddChannel(feat.lightDyn.r, v);
        feat.lightDyn.g = AddChannel(feat.lightDyn.g, v);
        feat.lightDyn.b = AddChannel(feat.lightDyn.b, v);
    }
}

// ============================================================================
//  Texture mapping
// ============================================================================
void zCPolygon::TexApplyPlanarMapping(float scaleU, float scaleV, bool useMatScale)
{
    zVEC3 origin, up, right;
    polyPlane.GetUpRight(origin, up, right);
    TexApplyMapping(origin, up * scaleU, right * scaleV, useMatScale);
}

// u x U + v x V is the part of (corner - origin) in the plane of U and V:
// the least-squares solution when the axes are not perpendicular.
void zCPolygon::TexApplyMapping(const zVEC3& origin, zVEC3 axisU, zVEC3 axisV, bool useMatScale)
{
    if (useMatScale && material) {
        axisU *= material->texScale.x;
        axisV *= material->texScale.y;
    }
    const float uv = axisU * axisV;
    const float vv = axisV * axisV;
    const float w = (axisU * axisU) * vv - uv * uv;
    for (int i = 0; i < polyNumVert; i++) {
        const zVEC3 d = vertex[i]->position - origin;
        const float du = axisU * d, dv = axisV * d;
        const float u = (vv * du - uv * dv) / w;
        feature[i]->texu = u;
        feature[i]->texv = (dv - uv * u) / vv;
    }
}

// Whole repetitions toward 0: the picture is the same, the numbers small.
void zCPolygon::TexCorrectUV()
{
    if (polyNumVert == 0)
        return;
    float minU = 99999.0f, maxU = -99999.0f, minV = 99999.0f, maxV = -99999.0f;
    for (int i = 0; i < polyNumVert; i++) {
        minU = std::min(minU, feature[i]->texu);
        maxU = std::max(maxU, feature[i]->texu);
        minV = std::min(minV, feature[i]->texv);
        maxV = std::max(maxV, feature[i]->texv);
    }
    const float shiftU = std::trunc(-(minU + maxU) * 0.5f);
    const float shiftV = std::trunc(-(minV + maxV) * 0.5f);
    for (int i = 0; i < polyNumVert; i++) {
        feature[i]->texu += shiftU;
        feature[i]->texv += shiftV;
    }
}
