// ============================================================================
//  zWorld_Lightmap.cpp - lightmaps over the coplanar surfaces of a compiled
//  level mesh
// ============================================================================
#include "zWorld_Lightmap.h"

#include "zWorld.h"

#include "z3d.h"
#include "zBSP.h"
#include "zError.h"
#include "zMaterial.h"
#include "zPolygon.h"
#include "zRenderer.h"
#include "zTexture.h"
#include "zVobLight.h"

#include <algorithm>
#include <cfloat>
#include <cmath>
#include <cstdlib>

// ----------------------------------------------------------------------------
//  zCLightmapWorkers
// ----------------------------------------------------------------------------
zCLightmapWorkers::zCLightmapWorkers(int numThreads)
{
    for (int i = 1; i < numThreads; ++i)
        workers.emplace_back([this] { WorkerLoop(); });
}

zCLightmapWorkers::~zCLightmapWorkers()
{
    {
        std::lock_guard<std::mutex> lock(mutex);
        quit = true;
    }
    wake.notify_all();
    for (std::thread& worker : workers)
        worker.join();
}

void zCLightmapWorkers::Drain(const std::function<void(int, int)>& body, int count, int grain)
{
    for (int begin = next.fetch_add(grain); begin < count; begin = next.fetch_add(grain))
        body(begin, std::min(begin + grain, count));
}

void zCLightmapWorkers::Run(int count, int grain, const std::function<void(int, int)>& body)
{
    if (count <= 0)
        return;
    grain = std::max(grain, 1);
    if (workers.empty() || count <= grain) {
        body(0, count);
        return;
    }
    {
        std::lock_guard<std::mutex> lock(mutex);
        job = &body;
        jobCount = count;
        jobGrain = grain;
        next.store(0);
        ++generation;
    }
    wake.notify_all();
    Drain(body, count, grain);
    // A worker that joins after this sees no job and goes back to sleep.
    std::unique_lock<std::mutex> lock(mutex);
    job = nullptr;
    idle.wait(lock, [this] { return busy == 0; });
}

void zCLightmapWorkers::WorkerLoop()
{
    uint64_t seen = 0;
    std::unique_lock<std::mutex> lock(mutex);
    for (;;) {
        wake.wait(lock, [&] { return quit || generation != seen; });
        if (quit)
            return;
        seen = generation;
        if (!job)
            continue;
        const std::function<void(int, int)>* body = job;
        const int count = jobCount, grain = jobGrain;
        ++busy;
        lock.unlock();
        Drain(*body, count, grain);
        lock.lock();
        if (--busy == 0)
            idle.notify_all();
    }
}

// ----------------------------------------------------------------------------
//  The run
// ----------------------------------------------------------------------------
namespace {

constexpr float kHalfTexel = zCLightmapGenerator::TEXEL_SIZE * 0.5f;
constexpr float kSampleFront = 10.0f;                           // sample rays start this far in front
constexpr float kSampleLength = 20.0f;                          // and run this far back
constexpr float kShadowOffsetOutdoor = 9.0f;
constexpr float kShadowOffsetIndoor = 3.0f;
constexpr int   kParallelWork = 256;                            // less work than this stays on one thread

bool IsFinite(const zVEC3& v)
{
    return std::isfinite(v.x) && std::isfinite(v.y) && std::isfinite(v.z);
}

// A plane the grid can be laid on: a finite unit normal and distance.
bool HasUsablePlane(const zCPolygon* poly)
{
    const zPLANE& plane = poly->polyPlane;
    if (!IsFinite(plane.normal) || !std::isfinite(plane.distance))
        return false;
    const float length = plane.normal.LengthSquared();
    return poly->polyNumVert >= 3 && length > 0.98f && length < 1.02f;
}

// The smallest power of two >= n (1 for n <= 1); past the largest grid the
// doubling stops, which is enough to tell that a group does not fit.
int GridSize(double n)
{
    int size = 1;
    while (size < n && size <= zCLightmapGenerator::MAX_TEXELS)
        size *= 2;
    return size;
}

// Snaps one axis to the texel edge; returns its texel count n and grid size.
void SnapAxis(float& minimum, float& maximum, int& count, int& size)
{
    const float edge = zCLightmapGenerator::TEXEL_SIZE;
    minimum = std::floor(minimum / edge) * edge;
    maximum = std::ceil(maximum / edge) * edge;
    const double n = std::trunc((double(maximum) - double(minimum)) / edge);
    count = n < 1.0e9 ? int(n) : 1000000000;
    size = GridSize(n);
    maximum = minimum + float(size) * edge;
}

// Three corners of a smoothed surface's first polygon and their normals: a
// patch normal is interpolated over the two edges from the middle corner.
struct zTSmoothFrame {
    bool            used = false;
    zVEC3           middle, edgePrev, edgeNext;
    zVEC3           normalMiddle, normalPrev, normalNext;
    float           e11 = 0, e12 = 0, e22 = 0, det = 0;

    void Set(const zCPolygon* poly)
    {
        const int n = poly->polyNumVert;
        int prev = 0, mid = 1, nxt = 2;
        if (n > 3) {
            for (int i = 0; i < n; ++i) {
                const zVEC3& a = poly->vertex[i]->position;
                const zVEC3& b = poly->vertex[(i + 1) % n]->position;
                const zVEC3& c = poly->vertex[(i + 2) % n]->position;
                zVEC3 d1 = b - a, d2 = c - b;
                if (d1.LengthSquared() <= 0.0f || d2.LengthSquared() <= 0.0f)
                    continue;
                d1.Normalize();
                d2.Normalize();
                if (std::fabs(d1.x - d2.x) >= 0.001f || std::fabs(d1.y - d2.y) >= 0.001f ||
                    std::fabs(d1.z - d2.z) >= 0.001f) {
                    prev = i;
                    mid = (i + 1) % n;
                    nxt = (i + 2) % n;
                    break;
                }
            }
        }
        middle = poly->vertex[mid]->position;
        edgePrev = poly->vertex[prev]->position - middle;
        edgeNext = poly->vertex[nxt]->position - middle;
        normalMiddle = poly->feature[mid]->vertNormal;
        normalPrev = poly->feature[prev]->vertNormal;
        normalNext = poly->feature[nxt]->vertNormal;
        e11 = edgePrev * edgePrev;
        e12 = edgePrev * edgeNext;
        e22 = edgeNext * edgeNext;
        det = e11 * e22 - e12 * e12;
        used = true;
    }

    zVEC3 Normal(const zVEC3& point, const zVEC3& planeNormal) const
    {
        if (!used)
            return planeNormal;
        float a = 0.0f, b = 0.0f;
        if (std::fabs(det) > 1.0e-12f && std::isfinite(det)) {
            const zVEC3 p = point - middle;
            const float p1 = p * edgePrev, p2 = p * edgeNext;
            a = (p1 * e22 - p2 * e12) / det;
            b = (p2 * e11 - p1 * e12) / det;
        }
        zVEC3 normal = normalMiddle + (normalPrev - normalMiddle) * a + (normalNext - normalMiddle) * b;
        const float length = normal.Length();
        if (!(length > 1.0e-6f) || !std::isfinite(length))
            return planeNormal;
        return normal * (1.0f / length);
    }
};

} // namespace

int zCLightmapGenerator::s_numThreads = 0;

int zCLightmapGenerator::GetNumThreads()
{
    if (s_numThreads > 0)
        return s_numThreads;
    if (const char* text = std::getenv("SKARBEL_LIGHTMAP_THREADS")) {
        const int n = std::atoi(text);
        if (n > 0)
            return std::min(n, 256);
    }
    return std::max(1, int(std::thread::hardware_concurrency()));
}

zCLightmapGenerator::zCLightmapGenerator(zCWorld& world, int numThreads)
    : world(world), workers(std::max(1, numThreads))
{
    for (zCLinkList<zCVobLight*>* node = zCWorld::s_staticLightList.next; node; node = node->next) {
        const zCVobLight* light = node->data;
        if (!light)
            continue;
        zTLightmapLight entry;
        entry.position = light->GetWorldPosition();
        entry.range = light->lightData.range;
        entry.color[0] = light->lightData.color.r;
        entry.color[1] = light->lightData.color.g;
        entry.color[2] = light->lightData.color.b;
        if (IsFinite(entry.position) && std::isfinite(entry.range) && entry.range > 0.0f)
            lights.push_back(entry);
    }
}

void zCLightmapGenerator::ForRanges(int count, int work, const std::function<void(int, int)>& body)
{
    const int threads = workers.GetNumThreads();
    if (threads == 1 || work < kParallelWork) {
        body(0, count);
        return;
    }
    // A few ranges per thread, so that uneven ranges even out.
    workers.Run(count, std::max(1, count / (threads * 4)), body);
}

void zCLightmapGenerator::ReportProgress(int done, int total, int& nextReport) const
{
    if (done < nextReport)
        return;
    zLOG::Info("D: WORLD: LM: ... still working ... (" + zTEXT(done) + " of " + zTEXT(total) + ")");
    const int step = std::max(1, total / 10);
    while (nextReport <= done)
        nextReport += step;
}

zVEC3 zCLightmapGenerator::ClampLightColor(const zVEC3& color)
{
    const float largest = std::max(color.x, std::max(color.y, color.z));
    if (largest > 255.0f)
        return color * (255.0f / largest);
    return color;
}

int zCLightmapGenerator::LayoutLightmapSurface(const std::vector<zCPolygon*>& polygons, zTLightmapBounds& bounds,
                                               int texelCounts[2])
{
    bounds = zTLightmapBounds{};
    texelCounts[0] = texelCounts[1] = 0;
    if (polygons.empty())
        return 0;
    zVEC3 origin, up, right;
    polygons[0]->polyPlane.GetUpRight(origin, up, right);
    float minU = FLT_MAX, maxU = -FLT_MAX, minV = FLT_MAX, maxV = -FLT_MAX;
    for (const zCPolygon* poly : polygons)
        for (int i = 0; i < poly->polyNumVert; ++i) {
            const zVEC3 d = poly->vertex[i]->position - origin;
            const float u = d * up, v = d * right;
            minU = std::min(minU, u);
            maxU = std::max(maxU, u);
            minV = std::min(minV, v);
            maxV = std::max(maxV, v);
        }
    if (!std::isfinite(minU) || !std::isfinite(maxU) || !std::isfinite(minV) || !std::isfinite(maxV))
        return 0;

    int sizeU, sizeV;
    SnapAxis(minU, maxU, texelCounts[0], sizeU);
    SnapAxis(minV, maxV, texelCounts[1], sizeV);
    const int fits = sizeU <= MAX_TEXELS && sizeV <= MAX_TEXELS;
    sizeU = std::clamp(sizeU, 0, MAX_TEXELS);
    sizeV = std::clamp(sizeV, 0, MAX_TEXELS);
    // At most 8 : 1 - the shorter side is raised to an eighth of the longer.
    if (sizeU > 8 * sizeV)
        sizeV = int(float(sizeV) * float(sizeU / sizeV) * 0.125f);
    else if (sizeV > 8 * sizeU)
        sizeU = int(float(sizeU) * float(sizeV / sizeU) * 0.125f);
    bounds.minU = minU;
    bounds.minV = minV;
    bounds.maxU = minU + float(sizeU) * TEXEL_SIZE;
    bounds.maxV = minV + float(sizeV) * TEXEL_SIZE;
    return fits;
}

bool zCLightmapGenerator::FindSamplePoint(const zTLightmapSurface& surface, const zVEC3& centre,
                                          const zVEC3& normal, zVEC3& point) const
{
    const zVEC3 ray = normal * -kSampleLength;
    for (const zCPolygon* poly : surface.polygons) {
        float t;
        if (poly->CheckRayIntersection(centre + normal * kSampleFront, ray, point, t))
            return true;
    }
    return false;
}

void zCLightmapGenerator::BuildLightmapSurface(const std::vector<zCPolygon*>& polygons, zTLightmapSurface& surface)
{
    surface = zTLightmapSurface{};
    surface.polygons = polygons;
    zTLightmapBounds bounds;
    int counts[2];
    LayoutLightmapSurface(polygons, bounds, counts);
    if (polygons.empty())
        return;
    const zCPolygon* first = polygons[0];
    zVEC3 planeOrigin, up, right;
    first->polyPlane.GetUpRight(planeOrigin, up, right);
    const zVEC3 normal = first->polyPlane.normal;
    surface.texelsU = int16_t((bounds.maxU - bounds.minU) / TEXEL_SIZE);
    surface.texelsV = int16_t((bounds.maxV - bounds.minV) / TEXEL_SIZE);
    surface.origin = planeOrigin + up * bounds.minU + right * bounds.minV;
    surface.uEdge = up * (TEXEL_SIZE * float(surface.texelsU));
    surface.vEdge = right * (TEXEL_SIZE * float(surface.texelsV));

    zTSmoothFrame smooth;
    if (first->material && first->material->smooth && first->feature)
        smooth.Set(first);

    // Every texel looks for its sample point on its own; the patches keep the
    // texels' order (u outer, v inner) whatever the thread count.
    const int texelsU = surface.texelsU, texelsV = surface.texelsV;
    const int texelCount = texelsU * texelsV;
    std::vector<zTLightmapPatch> slots(size_t(std::max(texelCount, 0)));
    std::vector<uint8_t> found(slots.size(), 0);
    ForRanges(texelCount, texelCount * int(std::min<size_t>(polygons.size(), 64)), [&](int begin, int end) {
        for (int index = begin; index < end; ++index) {
            const int u = index / texelsV, v = index % texelsV;
            const zVEC3 centre = surface.origin + up * (TEXEL_SIZE * float(u) + kHalfTexel)
                                                + right * (TEXEL_SIZE * float(v) + kHalfTexel);
            zVEC3 point;
            bool hit = FindSamplePoint(surface, centre, normal, point);
            if (!hit) {
                const zVEC3 corner = centre - up * kHalfTexel - right * kHalfTexel;
                for (int k = 0; k <= 6 && !hit; ++k)
                    for (int m = 0; m <= 6 && !hit; ++m)
                        hit = FindSamplePoint(surface, corner + right * (float(k) * TEXEL_SIZE / 6.0f)
                                                              + up * (float(m) * TEXEL_SIZE / 6.0f),
                                              normal, point);
            }
            if (!hit)
                continue;
            zTLightmapPatch& patch = slots[size_t(index)];
            patch.surfacePoint = point;
            patch.texelCentre = centre;
            patch.normal = smooth.Normal(point, normal);
            patch.texelU = int16_t(u);
            patch.texelV = int16_t(v);
            found[size_t(index)] = 1;
        }
    });
    for (size_t i = 0; i < slots.size(); ++i)
        if (found[i])
            surface.patches.push_back(slots[i]);
}

void zCLightmapGenerator::LightPatches(const zTLightmapSurface& surface, const std::vector<int>& used,
                                       zTLightmapPatch* patches, int count, bool& reached) const
{
    zCBspTree& tree = world.bspTree;
    const bool outdoor = tree.bspTreeMode == zBSP_MODE_OUTDOOR;
    const zVEC3 planeNormal = surface.polygons[0]->polyPlane.normal;
    const zVEC3 offset = planeNormal * (outdoor ? kShadowOffsetOutdoor : kShadowOffsetIndoor);
    for (int p = 0; p < count; ++p) {
        zTLightmapPatch& patch = patches[p];
        const zVEC3 target = patch.surfacePoint + offset;
        for (const int index : used) {
            const zTLightmapLight& light = lights[size_t(index)];
            const zVEC3 toPatch = patch.texelCentre - light.position;
            const float d2 = toPatch.LengthSquared();
            if (d2 > light.range * light.range)
                continue;
            const float d = std::sqrt(d2);
            if (!(d > 0.0f))
                continue;                                       // the light sits on the texel: no direction
            const float c = -((toPatch * (1.0f / d)) * patch.normal);
            if (c < 0.0f)
                continue;
            const float intensity = std::clamp(1.0f - d / light.range, 0.0f, 1.0f) * c;
            int blocked;
            if (outdoor) {
                zVEC3 hit;
                zCPolygon* hitPoly = nullptr;
                blocked = tree.TestRay(light.position, target, 1, 1, 1, hit, hitPoly, nullptr);
            } else {
                blocked = tree.GetRoot() ? tree.GetRoot()->RayHitsSolid(light.position, target) : 0;
            }
            if (blocked)
                continue;
            patch.light += zVEC3(light.color[0], light.color[1], light.color[2]) * intensity;
            reached = true;
        }
    }
}

void zCLightmapGenerator::LightLightmapSurface(zTLightmapSurface& surface)
{
    if (surface.polygons.empty() || surface.patches.empty())
        return;
    const zPLANE& plane = surface.polygons[0]->polyPlane;
    std::vector<int> used;
    for (size_t i = 0; i < lights.size(); ++i) {
        const float distance = plane.GetDistanceToPlane(lights[i].position);
        if (distance > 0.0f && distance <= lights[i].range)
            used.push_back(int(i));
    }
    if (used.empty())
        return;
    // Each patch is summed by one thread in the lights' order.
    const int count = int(surface.patches.size());
    std::atomic<bool> anyReached{false};
    ForRanges(count, count * int(used.size()), [&](int begin, int end) {
        bool reached = false;
        LightPatches(surface, used, surface.patches.data() + begin, end - begin, reached);
        if (reached)
            anyReached.store(true, std::memory_order_relaxed);
    });
    if (anyReached.load())
        surface.lit = 1;
}

void zCLightmapGenerator::MakeLightmapTexture(zTLightmapSurface& surface)
{
    if (!surface.lit)
        return;
    const int width = surface.texelsV, height = surface.texelsU;   // rows along up, columns along right
    const int count = width * height;
    if (count <= 0)
        return;
    std::vector<zVEC3> gridA(size_t(count), zVEC3(0.0f, 0.0f, 0.0f));
    std::vector<uint8_t> filledA(size_t(count), 0);
    auto at = [width, height](int u, int v) {
        return size_t(std::clamp(u, 0, height - 1)) * size_t(width) + size_t(std::clamp(v, 0, width - 1));
    };
    for (const zTLightmapPatch& patch : surface.patches) {
        const size_t i = at(patch.texelU, patch.texelV);
        gridA[i] = ClampLightColor(patch.light);
        filledA[i] = 1;
    }

    // 1-2-1 filter where the whole neighbourhood is filled.
    std::vector<zVEC3> gridB(gridA);
    std::vector<uint8_t> filledB(filledA);
    static const float weights[3] = {1.0f, 2.0f, 1.0f};
    for (int u = 0; u < height; ++u)
        for (int v = 0; v < width; ++v) {
            bool full = true;
            zVEC3 sum(0.0f, 0.0f, 0.0f);
            for (int du = -1; du <= 1 && full; ++du)
                for (int dv = -1; dv <= 1; ++dv) {
                    const size_t j = at(u + du, v + dv);
                    if (!filledA[j]) {
                        full = false;
                        break;
                    }
                    sum += gridA[j] * (weights[du + 1] * weights[dv + 1]);
                }
            if (full)
                gridB[at(u, v)] = sum * (1.0f / 16.0f);
        }

    // Empty texels take the mean of their filled neighbours, else black.
    for (int u = 0; u < height; ++u)
        for (int v = 0; v < width; ++v) {
            const size_t i = at(u, v);
            gridA[i] = gridB[i];
            filledA[i] = filledB[i];
            if (filledB[i])
                continue;
            zVEC3 sum(0.0f, 0.0f, 0.0f);
            int n = 0;
            for (int du = -1; du <= 1; ++du)
                for (int dv = -1; dv <= 1; ++dv) {
                    if (du == 0 && dv == 0)
                        continue;
                    const size_t j = at(u + du, v + dv);
                    if (filledB[j]) {
                        sum += gridB[j];
                        ++n;
                    }
                }
            gridA[i] = n ? sum * (1.0f / float(n)) : zVEC3(0.0f, 0.0f, 0.0f);
        }

    zCTexture* texture = zrenderer ? zrenderer->CreateTexture() : nullptr;
    if (!texture) {
        if (!missingTextureReported++)
            zLOG::Warn("D: WORLD: LM: the renderer makes no textures, surfaces stay without lightmaps");
        return;
    }
    std::vector<float> rgb(size_t(count) * 3);
    for (size_t i = 0; i < gridA.size(); ++i) {
        rgb[i * 3 + 0] = gridA[i].x;
        rgb[i * 3 + 1] = gridA[i].y;
        rgb[i * 3 + 2] = gridA[i].z;
    }
    texture->name = "lm" + zTEXT(numSurfaces);
    texture->SetByArray(rgb.data(), width, height, 2);
    texture->SetLightmapMapping(surface.origin, surface.uEdge, surface.vEdge);
    for (zCPolygon* poly : surface.polygons)
        poly->SetLightmap(texture);
    texture->Release();                                         // the polygons own it
    numTexels += count;
    ++numLightmaps;
}

void zCLightmapGenerator::BuildLightmapSurfaces()
{
    zCMesh* mesh = world.bspTree.GetMesh();
    if (!mesh)
        return;
    const bool outdoor = world.bspTree.bspTreeMode == zBSP_MODE_OUTDOOR;
    std::vector<zCPolygon*> candidates;
    for (int i = 0; i < mesh->numPoly; ++i) {
        zCPolygon* poly = mesh->polyList[i];
        if (!poly || (poly->material && poly->material->noLightmap))
            continue;
        if (outdoor && (!(poly->flags & 8) || poly->GetPortalKind() != 0))
            continue;                                           // outdoors only the sectors' own polygons
        if (HasUsablePlane(poly))
            candidates.push_back(poly);
    }
    const int total = int(candidates.size());
    int done = 0;
    int nextReport = std::max(1, total / 10);

    std::vector<zCPolygon*> group, members;
    zTLightmapSurface surface;
    while (!candidates.empty()) {
        // The plane group of the first candidate; members leave the list, the
        // last candidate taking each one's place.
        const zPLANE seed = candidates[0]->polyPlane;
        group.clear();
        for (size_t i = 0; i < candidates.size();) {
            const zPLANE& plane = candidates[i]->polyPlane;
            if (std::fabs(plane.distance - seed.distance) <= 0.5f &&
                std::fabs(plane.normal.x - seed.normal.x) <= 0.1f &&
                std::fabs(plane.normal.y - seed.normal.y) <= 0.1f &&
                std::fabs(plane.normal.z - seed.normal.z) <= 0.1f) {
                group.push_back(candidates[i]);
                candidates[i] = candidates.back();
                candidates.pop_back();
            } else {
                ++i;
            }
        }

        while (!group.empty()) {
            // A surface grows by polygons sharing a vertex object with one of
            // its polygons, while its grid still fits.
            members.assign(1, group.front());
            group.erase(group.begin());
            for (size_t s = 0; s < members.size(); ++s)
                for (size_t g = 0; g < group.size();) {
                    const zCPolygon* inSurface = members[s];
                    zCPolygon* candidate = group[g];
                    bool shares = false;
                    for (int k = 0; k < candidate->polyNumVert && !shares; ++k)
                        shares = inSurface->HasVertex(candidate->vertex[k]);
                    if (shares) {
                        members.push_back(candidate);
                        zTLightmapBounds bounds;
                        int counts[2];
                        if (LayoutLightmapSurface(members, bounds, counts)) {
                            group.erase(group.begin() + long(g));
                            continue;
                        }
                        members.pop_back();
                    }
                    ++g;
                }

            ++numSurfaces;
            BuildLightmapSurface(members, surface);
            LightLightmapSurface(surface);
            MakeLightmapTexture(surface);
            done += int(members.size());
            ReportProgress(done, total, nextReport);
        }
    }
    surface = zTLightmapSurface{};
    zLOG::Info("D: WORLD: LM: numPolys: " + zTEXT(mesh->numPoly) + ", numSurfaces: " + zTEXT(numSurfaces));
}

// ----------------------------------------------------------------------------
//  zCWorld
// ----------------------------------------------------------------------------
void zCWorld::GenerateLightmaps(const int* lightmapSettings)
{
    if (!compiled || !lightmapSettings || !lightmapSettings[0])
        return;
    zLOG::Info("D: WORLD: LM: Generating Lightmaps..");
    s_staticLightList.DeleteList();
    CollectStaticLights(&globalVobTree);

    zCMesh* mesh = bspTree.GetMesh();
    if (mesh) {
        for (int i = 0; i < mesh->numPoly; ++i)
            if (mesh->polyList[i])
                mesh->polyList[i]->SetLightmap(nullptr);
        mesh->hasLightmaps = 0;
    }

    zCLightmapGenerator generator(*this, zCLightmapGenerator::GetNumThreads());
    generator.BuildLightmapSurfaces();

    if (mesh)
        mesh->hasLightmaps = generator.numLightmaps > 0 ? 1 : 0;
    s_staticLightList.DeleteList();
    hasLightmaps = 1;
    bspTree.drawLightmaps = 1;
    zLOG::Info("D: WORLD: LM: ok. numLightmaps: " + zTEXT(generator.numLightmaps) + ", numTexel: " +
               zTEXT(generator.numTexels) + ", mem: " + zTEXT(generator.numTexels / 1024) + "k");
}
