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
#include <memory>
#include <unordered_map>

// ----------------------------------------------------------------------------
//  zCLightmapWorkers
// ----------------------------------------------------------------------------
zCLightmapWorkers::zCLightmapWorkers(int numThreads)
{
    // Counting starts at 1 because the thread that calls Run drains items too: numThreads = 4
    // starts three threads, and 1 starts none.
    for (int i = 1; i < numThreads; ++i)
        workers.emplace_back([this] { WorkerLoop(); });
}

zCLightmapWorkers::~zCLightmapWorkers()
{
    {
        // The flag changes under the mutex, so a worker that has just tested its wait condition
        // cannot miss both the flag and the notify. The lock has to be released before the joins,
        // because the workers need it to leave WorkerLoop.
        std::lock_guard<std::mutex> lock(mutex);
        quit = true;
    }
    wake.notify_all();
    for (std::thread& worker : workers)
        worker.join();
}

// The atomic counter hands out disjoint ranges, so no two threads get the same item. With count 10
// and grain 4 the ranges are [0, 4), [4, 8) and [8, 10); the next fetch gives 12 and ends the
// loop. Returning means that everything has been handed out, not that other threads have finished
// their ranges.
void zCLightmapWorkers::Drain(const std::function<void(int, int)>& body, int count, int grain)
{
    for (int begin = next.fetch_add(grain); begin < count; begin = next.fetch_add(grain))
        body(begin, std::min(begin + grain, count));
}

// Blocks until each item has been worked on. The body may run on several threads at once and must
// cope with that. There is one set of job fields, so two Run calls must not overlap, and a body
// must not call Run on the same pool.
void zCLightmapWorkers::Run(int count, int grain, const std::function<void(int, int)>& body)
{
    if (count <= 0)
        return;
    grain = std::max(grain, 1);
    // One range would cover everything here, so the caller does it alone and no worker is woken.
    if (workers.empty() || count <= grain) {
        body(0, count);
        return;
    }
    {
        // The job, its sizes and the reset counter are published together under the mutex. No
        // worker can still be draining at this point, as the previous Run waited for busy to reach
        // 0. The new generation is what tells sleeping workers that there is work.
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
    // Workers may still be inside their last ranges. They use the caller's body through a pointer,
    // so returning before busy is 0 would leave them with a dangling one.
    idle.wait(lock, [this] { return busy == 0; });
}

// Each worker remembers the last generation it saw, so one job is not taken twice and a worker
// that slept through several runs joins just the latest. The mutex is held except while draining.
void zCLightmapWorkers::WorkerLoop()
{
    uint64_t seen = 0;
    std::unique_lock<std::mutex> lock(mutex);
    for (;;) {
        wake.wait(lock, [&] { return quit || generation != seen; });
        if (quit)
            return;
        seen = generation;
        // This worker woke after the run was over: Run has already cleared the job, and the
        // pointer must not be used.
        if (!job)
            continue;
        // The job is copied and busy raised before the mutex is released. Run clears the job and
        // checks busy under the same mutex, so it either sees this worker counted or the worker
        // sees no job.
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
// Shadow rays end this far in front of the surface instead of on it, so that the lit polygon
// itself does not count as the blocker.
constexpr float kShadowOffsetOutdoor = 9.0f;
constexpr float kShadowOffsetIndoor = 3.0f;
// The unit differs by caller: SampleBatch counts texels times polygons, LightBatch counts patches
// times lights.
constexpr int   kParallelWork = 256;                            // less work than this stays on one thread
constexpr float kBoundsMargin = 0.5f;                           // rounding room around a polygon's (u, v) box
// The total is tested after a surface has been added, so a batch can exceed this by up to one
// surface's texels.
constexpr int   kBatchTexels = 1 << 15;                         // surfaces are worked on in batches this big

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
    // This is the squared length, so the limits accept normals of about 0.99 to 1.01. Three
    // corners are the least that zTLightmapSmoothing::Set can read.
    const float length = plane.normal.LengthSquared();
    return poly->polyNumVert >= 3 && length > 0.98f && length < 1.02f;
}

// The smallest power of two >= n (1 for n <= 1); past the largest grid the
// doubling stops, which is enough to tell that a group does not fit.
int GridSize(double n)
{
    // For example n = 5 gives 8. With a limit of 256, n = 300 and n = 100000 both stop at 512,
    // which FitGrid reads as too large.
    int size = 1;
    while (size < n && size <= zCLightmapGenerator::MAX_TEXELS)
        size *= 2;
    return size;
}

// Snaps one axis to the texel edge; returns its texel count n and grid size.
void SnapAxis(float& minimum, float& maximum, int& count, int& size)
{
    // With 56-unit texels, the range 0 to 250 snaps to 0 to 280, which is 5 texels; the grid size
    // becomes 8 and the maximum moves out to 448.
    const float edge = zCLightmapGenerator::TEXEL_SIZE;
    minimum = std::floor(minimum / edge) * edge;
    maximum = std::ceil(maximum / edge) * edge;
    const double n = std::trunc((double(maximum) - double(minimum)) / edge);
    // The cap keeps the conversion to int in range for huge extents.
    count = n < 1.0e9 ? int(n) : 1000000000;
    size = GridSize(n);
    maximum = minimum + float(size) * edge;
}

// An inverted range: the first corner passed to Extend replaces all four limits.
const zTLightmapBounds kNoRange{FLT_MAX, -FLT_MAX, FLT_MAX, -FLT_MAX};

// The (u, v) frame of a surface: its first polygon's plane axes.
struct zTLightmapAxes {
    // Throughout the file u is measured along up and v along right, both from origin.
    zVEC3           origin, up, right;

    explicit zTLightmapAxes(const zCPolygon* first) { first->polyPlane.GetUpRight(origin, up, right); }

    // Grows the range to take in the polygon's corners, so calls can be chained over several
    // polygons. A margin widens the box on each side.
    void Extend(zTLightmapBounds& range, const zCPolygon* poly, float margin = 0.0f) const
    {
        for (int i = 0; i < poly->polyNumVert; ++i) {
            const zVEC3 d = poly->vertex[i]->position - origin;
            const float u = d * up, v = d * right;
            range.minU = std::min(range.minU, u - margin);
            range.maxU = std::max(range.maxU, u + margin);
            range.minV = std::min(range.minV, v - margin);
            range.maxV = std::max(range.maxV, v + margin);
        }
    }
};

// The grid over a (u, v) range: 56-unit texels, powers of two, 8 : 1 at
// most; 1 when it fits 256 x 256.
int FitGrid(zTLightmapBounds range, zTLightmapBounds& bounds, int texelCounts[2])
{
    bounds = zTLightmapBounds{};
    texelCounts[0] = texelCounts[1] = 0;
    // Infinite limits would make the snapping and the conversion to int meaningless, so such a
    // range is reported as not fitting, with zero texel counts.
    if (!std::isfinite(range.minU) || !std::isfinite(range.maxU) || !std::isfinite(range.minV) ||
        !std::isfinite(range.maxV))
        return 0;
    constexpr int kMax = zCLightmapGenerator::MAX_TEXELS;
    int sizeU, sizeV;
    SnapAxis(range.minU, range.maxU, texelCounts[0], sizeU);
    SnapAxis(range.minV, range.maxV, texelCounts[1], sizeV);
    // Fitting is judged before the clamp, so the caller still gets a usable grid, cut to the
    // limit, when the answer is 0. That matters for a single polygon too large for any grid:
    // LayOutSurface takes the clamped bounds and ignores the result.
    const int fits = sizeU <= kMax && sizeV <= kMax;
    sizeU = std::clamp(sizeU, 0, kMax);
    sizeV = std::clamp(sizeV, 0, kMax);
    // At most 8 : 1 - the shorter side is raised to an eighth of the longer.
    if (sizeU > 8 * sizeV)
        sizeV = int(float(sizeV) * float(sizeU / sizeV) * 0.125f);
    else if (sizeV > 8 * sizeU)
        sizeU = int(float(sizeU) * float(sizeV / sizeU) * 0.125f);
    // The maxima are rebuilt from the final sizes, since these may have been clamped or raised
    // after snapping. For 256 x 4 texels the ratio is 64, and 4 * 64 * 0.125 raises the short side
    // to 32, an eighth of 256.
    bounds.minU = range.minU;
    bounds.minV = range.minV;
    bounds.maxU = range.minU + float(sizeU) * zCLightmapGenerator::TEXEL_SIZE;
    bounds.maxV = range.minV + float(sizeV) * zCLightmapGenerator::TEXEL_SIZE;
    return fits;
}

} // namespace

// ----------------------------------------------------------------------------
//  zTLightmapSmoothing
// ----------------------------------------------------------------------------
// The first triple of corners whose two edge directions differ (polygons of
// more than three corners), else corners 0, 1 and 2.
void zTLightmapSmoothing::Set(const zCPolygon* poly)
{
    // Neighbouring corners of a larger polygon can lie on one line, and such a triple spans no
    // plane. For (0,0), (1,0), (2,0), (2,1) the first triple has equal directions and is passed
    // over; the second turns at (2,0), so corners 1, 2 and 3 are used.
    const int n = poly->polyNumVert;
    int prev = 0, mid = 1, nxt = 2;
    if (n > 3) {
        for (int i = 0; i < n; ++i) {
            const zVEC3& a = poly->vertex[i]->position;
            const zVEC3& b = poly->vertex[(i + 1) % n]->position;
            const zVEC3& c = poly->vertex[(i + 2) % n]->position;
            zVEC3 d1 = b - a, d2 = c - b;
            // Coinciding corners give an edge without a direction, which could not be normalized.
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
    // The corner features are read without a test; LayOutSurface checks the polygon's feature
    // pointer before it calls this.
    normalMiddle = poly->feature[mid]->vertNormal;
    normalPrev = poly->feature[prev]->vertNormal;
    normalNext = poly->feature[nxt]->vertNormal;
    // These dot products depend on the edges alone, so they are computed once here and reused for
    // each point in Normal. The determinant is 0 when the two edges are parallel.
    e11 = edgePrev * edgePrev;
    e12 = edgePrev * edgeNext;
    e22 = edgeNext * edgeNext;
    det = e11 * e22 - e12 * e12;
    used = true;
}

// The point's coordinates along the two edges, solved in the plane from the
// edges' dot products, weight the corner normals' differences.
zVEC3 zTLightmapSmoothing::Normal(const zVEC3& point, const zVEC3& planeNormal) const
{
    if (!used)
        return planeNormal;
    float a = 0.0f, b = 0.0f;
    // With edges (2,0) and (0,4) and p = (1,1), e11 = 4, e22 = 16, e12 = 0 and det = 64, so a = 2
    // * 16 / 64 = 0.5 and b = 4 * 4 / 64 = 0.25. The weights are not clamped: points outside the
    // corner triangle extrapolate the normals. With a determinant near 0 both weights stay 0 and
    // the middle corner's normal is used.
    if (std::fabs(det) > 1.0e-12f && std::isfinite(det)) {
        const zVEC3 p = point - middle;
        const float p1 = p * edgePrev, p2 = p * edgeNext;
        a = (p1 * e22 - p2 * e12) / det;
        b = (p2 * e11 - p1 * e12) / det;
    }
    zVEC3 normal = normalMiddle + (normalPrev - normalMiddle) * a + (normalNext - normalMiddle) * b;
    const float length = normal.Length();
    // Written as a negated comparison so that a NaN length also falls back to the plane normal, as
    // do corner normals that cancel out.
    if (!(length > 1.0e-6f) || !std::isfinite(length))
        return planeNormal;
    return normal * (1.0f / length);
}

// ----------------------------------------------------------------------------
//  zCLightmapGenerator
// ----------------------------------------------------------------------------
int zCLightmapGenerator::s_numThreads = 0;

int zCLightmapGenerator::GetNumThreads()
{
    // A positive s_numThreads wins over the environment variable, which wins over the hardware
    // count. Text that atoi cannot read gives 0 and is ignored, and so is a negative number. The
    // final max covers hardware_concurrency returning 0 when the count is unknown.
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
    // The lights are copied, so s_staticLightList must be filled before construction and may be
    // emptied afterwards. Surfaces refer to lights by their index in this copy, so it must not be
    // reordered while they are in use.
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
        // LightPatch divides by the range, so lights with a zero, negative or non-finite range are
        // left out.
        if (IsFinite(entry.position) && std::isfinite(entry.range) && entry.range > 0.0f)
            lights.push_back(entry);
    }
}

// Index i of [0, offsets.back()) is item i - offsets[k] of batch[k].
void zCLightmapGenerator::ForEachInBatch(const std::vector<int>& offsets, int work,
                                         const std::function<void(size_t, int)>& body)
{
    // offsets has one entry more than the batch, the last being the total. The body can run on
    // several threads at once, so it must write to nothing but its own item.
    const int count = offsets.back();
    auto range = [&](int begin, int end) {
        // upper_bound steps past surfaces without items: for offsets {0, 4, 4, 9}, index 4 gives k
        // = 2, item 0.
        size_t k = size_t(std::upper_bound(offsets.begin(), offsets.end(), begin) - offsets.begin()) - 1;
        for (int i = begin; i < end; ++i) {
            // A loop rather than a single step, because several empty surfaces may follow one
            // another.
            while (i >= offsets[k + 1])
                ++k;
            body(k, i - offsets[k]);
        }
    };
    const int threads = workers.GetNumThreads();
    if (threads == 1 || work < kParallelWork) {
        range(0, count);
        return;
    }
    // Several ranges per thread, so that uneven ones even out.
    workers.Run(count, std::max(1, count / (threads * 8)), range);
}

void zCLightmapGenerator::ReportProgress(int done, int total, int& nextReport) const
{
    if (done < nextReport)
        return;
    zLOG::Info("D: WORLD: LM: ... still working ... (" + zTEXT(done) + " of " + zTEXT(total) + ")");
    // A surface can advance done by many polygons, so several steps may be skipped at once: with
    // total 95 the step is 9, and done = 20 moves nextReport from 9 to 27. The minimum of 1 keeps
    // the loop finite for totals below 10.
    const int step = std::max(1, total / 10);
    while (nextReport <= done)
        nextReport += step;
}

zVEC3 zCLightmapGenerator::ClampLightColor(const zVEC3& color)
{
    // All three channels are scaled by the same factor, which keeps their proportions: (510, 255,
    // 0) becomes (255, 127.5, 0), where clamping each channel would give (255, 255, 0).
    const float largest = std::max(color.x, std::max(color.y, color.z));
    if (largest > 255.0f)
        return color * (255.0f / largest);
    return color;
}

int zCLightmapGenerator::LayoutLightmapSurface(const std::vector<zCPolygon*>& polygons, zTLightmapBounds& bounds,
                                               int texelCounts[2])
{
    // The first polygon sets the axes for the whole group, so the order of the list affects the
    // grid. Returns 1 when the grid fits; otherwise bounds can still hold a clamped grid.
    bounds = zTLightmapBounds{};
    texelCounts[0] = texelCounts[1] = 0;
    if (polygons.empty())
        return 0;
    zTLightmapAxes axes(polygons[0]);
    zTLightmapBounds range = kNoRange;
    for (const zCPolygon* poly : polygons)
        axes.Extend(range, poly);
    return FitGrid(range, bounds, texelCounts);
}

// The ray runs along the surface's normal, so where it meets a polygon has
// the (u, v) of its start: a polygon whose corners' (u, v) box leaves that
// out cannot be met and is not tested.
bool zCLightmapGenerator::FindSamplePoint(const zTLightmapSurface& surface, const zVEC3& centre, zVEC3& point) const
{
    // The ray covers 10 units on either side of the centre, so members slightly off the first
    // polygon's plane are still met.
    const zVEC3 start = centre + surface.normal * kSampleFront;
    const zVEC3 ray = surface.normal * -kSampleLength;
    const zVEC3 d = centre - surface.planeOrigin;
    const float u = d * surface.up, v = d * surface.right;
    // The first polygon hit in member order is taken, not the nearest one. The point counts only
    // when the result is true.
    for (size_t i = 0; i < surface.polygons.size(); ++i) {
        const zTLightmapBounds& box = surface.polygonBounds[i];
        if (u < box.minU || u > box.maxU || v < box.minV || v > box.maxV)
            continue;
        float t;
        if (surface.polygons[i]->CheckRayIntersection(start, ray, point, t))
            return true;
    }
    return false;
}

void zCLightmapGenerator::LayOutSurface(const std::vector<zCPolygon*>& polygons, zTLightmapSurface& surface) const
{
    // Everything in the surface is reset, its number included, so callers assign the number after
    // this call.
    surface = zTLightmapSurface{};
    surface.polygons = polygons;
    if (polygons.empty())
        return;
    zTLightmapBounds bounds;
    int counts[2];
    LayoutLightmapSurface(polygons, bounds, counts);
    const zCPolygon* first = polygons[0];
    zVEC3& planeOrigin = surface.planeOrigin;
    first->polyPlane.GetUpRight(planeOrigin, surface.up, surface.right);
    surface.normal = first->polyPlane.normal;
    const zTLightmapAxes axes(first);
    // polygonBounds runs parallel to polygons, and FindSamplePoint pairs the two by index. The
    // margin keeps points on a polygon's edge from being lost to rounding.
    for (const zCPolygon* poly : polygons) {
        zTLightmapBounds box = kNoRange;
        axes.Extend(box, poly, kBoundsMargin);
        surface.polygonBounds.push_back(box);
    }
    surface.texelsU = int16_t((bounds.maxU - bounds.minU) / TEXEL_SIZE);
    surface.texelsV = int16_t((bounds.maxV - bounds.minV) / TEXEL_SIZE);
    // The origin is the grid's corner in world space, and the two edges span the whole grid, not
    // one texel. The same three vectors later map the texture onto the polygons.
    surface.origin = planeOrigin + surface.up * bounds.minU + surface.right * bounds.minV;
    surface.uEdge = surface.up * (TEXEL_SIZE * float(surface.texelsU));
    surface.vEdge = surface.right * (TEXEL_SIZE * float(surface.texelsV));
    // The corner normals of the first polygon serve the whole surface. Without smoothing, Normal
    // returns the plane's normal.
    if (first->material && first->material->smooth && first->feature)
        surface.smoothing.Set(first);
}

// Texel `index` (u outer, v inner): the sample ray through its centre, then
// through the 7 x 7 points of the texel. No hit: the patch stays unused.
void zCLightmapGenerator::SamplePatch(const zTLightmapSurface& surface, int index, zTLightmapPatch& patch) const
{
    // With texelsV = 8, index 19 is u = 2, v = 3. A surface without texels contributes no indices,
    // so this does not divide by 0.
    const int u = index / surface.texelsV, v = index % surface.texelsV;
    const zVEC3 centre = surface.origin + surface.up * (TEXEL_SIZE * float(u) + kHalfTexel)
                                        + surface.right * (TEXEL_SIZE * float(v) + kHalfTexel);
    zVEC3 point;
    bool hit = FindSamplePoint(surface, centre, point);
    // A polygon may cover part of a texel and miss its centre. The extra points run from edge to
    // edge in steps of a sixth of a texel, and the first hit ends the search.
    if (!hit) {
        const zVEC3 corner = centre - surface.up * kHalfTexel - surface.right * kHalfTexel;
        for (int k = 0; k <= 6 && !hit; ++k)
            for (int m = 0; m <= 6 && !hit; ++m)
                hit = FindSamplePoint(surface, corner + surface.right * (float(k) * TEXEL_SIZE / 6.0f)
                                                      + surface.up * (float(m) * TEXEL_SIZE / 6.0f), point);
    }
    if (!hit)
        return;
    // The two points differ in use: the shadow ray aims at the point found on the polygon, while
    // distance and angle are taken from the texel's centre, which after the search above can lie
    // off the polygon.
    patch.surfacePoint = point;
    patch.texelCentre = centre;
    patch.normal = surface.smoothing.Normal(point, surface.normal);
    patch.texelU = int16_t(u);
    patch.texelV = int16_t(v);
    patch.reached = 1;                                          // marks a found sample until lighting
}

void zCLightmapGenerator::SampleBatch(const std::vector<zTLightmapSurface*>& batch)
{
    std::vector<int> offsets{0};
    int work = 0;
    for (const zTLightmapSurface* surface : batch) {
        const int texels = int(surface->texelsU) * int(surface->texelsV);
        offsets.push_back(offsets.back() + texels);
        // The estimate just decides whether to use threads. Capping the polygon count at 64 also
        // keeps the sum well within int for a full batch.
        work += texels * int(std::min<size_t>(surface->polygons.size(), 64));
    }
    // The patches keep the texels' order whatever the thread count.
    std::vector<zTLightmapPatch> slots(size_t(offsets.back()));
    // Each index writes its own slot, so the threads need no lock.
    ForEachInBatch(offsets, work, [&](size_t k, int index) {
        SamplePatch(*batch[k], index, slots[size_t(offsets[k] + index)]);
    });
    for (size_t k = 0; k < batch.size(); ++k) {
        zTLightmapSurface& surface = *batch[k];
        surface.patches.clear();
        // Slots without a hit are dropped on this one thread, in index order. The mark is then
        // cleared, because from here on reached means that a light arrived.
        for (int i = offsets[k]; i < offsets[k + 1]; ++i)
            if (slots[size_t(i)].reached) {
                surface.patches.push_back(slots[size_t(i)]);
                surface.patches.back().reached = 0;
            }
    }
}

// Prepares one surface on its own; LightLightmapSurface and then MakeLightmapTexture have to
// follow in that order.
void zCLightmapGenerator::BuildLightmapSurface(const std::vector<zCPolygon*>& polygons, zTLightmapSurface& surface)
{
    LayOutSurface(polygons, surface);
    surface.number = ++numSurfaces;
    SampleBatch({&surface});
}

// Needs the light list that LightBatch sets up for the surface. The result is added to
// patch.light, so lighting the same patches twice without sampling them again would count the
// lights twice.
void zCLightmapGenerator::LightPatch(const zTLightmapSurface& surface, zTLightmapPatch& patch) const
{
    zCBspTree& tree = world.bspTree;
    const bool outdoor = tree.bspTreeMode == zBSP_MODE_OUTDOOR;
    const zVEC3 target = patch.surfacePoint + surface.normal * (outdoor ? kShadowOffsetOutdoor : kShadowOffsetIndoor);
    for (const int index : surface.lights) {
        const zTLightmapLight& light = lights[size_t(index)];
        const zVEC3 toPatch = patch.texelCentre - light.position;
        const float d2 = toPatch.LengthSquared();
        if (d2 > light.range * light.range)
            continue;
        const float d = std::sqrt(d2);
        if (!(d > 0.0f))
            continue;                                           // the light sits on the texel: no direction
        // toPatch runs from the light to the texel, hence the minus sign: c is the cosine between
        // the normal and the direction back to the light. A smoothed normal can face away from a
        // light that is in front of the plane.
        const float c = -((toPatch * (1.0f / d)) * patch.normal);
        if (c < 0.0f)
            continue;
        // Falls off linearly: with range 1000 and distance 250, light falling straight on gives
        // 0.75, and c = 0.5 gives 0.375.
        const float intensity = std::clamp(1.0f - d / light.range, 0.0f, 1.0f) * c;
        int blocked;
        if (outdoor) {
            zVEC3 hit;
            zCPolygon* hitPoly = nullptr;
            blocked = tree.TestRay(light.position, target, 1, 1, 1, hit, hitPoly, nullptr);
        } else {
            // A tree without a root blocks nothing.
            blocked = tree.GetRoot() ? tree.GetRoot()->RayHitsSolid(light.position, target) : 0;
        }
        if (blocked)
            continue;
        // The sum may pass 255; MakeLightmapTexture scales it back through ClampLightColor.
        patch.light += zVEC3(light.color[0], light.color[1], light.color[2]) * intensity;
        patch.reached = 1;
    }
}

// Each patch sums its lights in the list's order on one thread.
void zCLightmapGenerator::LightBatch(const std::vector<zTLightmapSurface*>& batch)
{
    std::vector<int> offsets{0};
    int work = 0;
    for (zTLightmapSurface* surface : batch) {
        surface->lights.clear();
        if (!surface->polygons.empty()) {
            // Texel centres are laid out in this plane, so none of them is nearer to a light than
            // the light's distance to the plane. Lights behind the plane or farther off than their
            // range are dropped once here instead of at each patch.
            const zPLANE& plane = surface->polygons[0]->polyPlane;
            for (size_t i = 0; i < lights.size(); ++i) {
                const float distance = plane.GetDistanceToPlane(lights[i].position);
                if (distance > 0.0f && distance <= lights[i].range)
                    surface->lights.push_back(int(i));
            }
        }
        // A surface without lights adds no items, and its patches are passed over.
        const int count = surface->lights.empty() ? 0 : int(surface->patches.size());
        offsets.push_back(offsets.back() + count);
        work += count * int(surface->lights.size());
    }
    ForEachInBatch(offsets, work, [&](size_t k, int index) {
        LightPatch(*batch[k], batch[k]->patches[size_t(index)]);
    });
    // The threads mark just their own patches; the shared flag is gathered here after they have
    // finished.
    for (zTLightmapSurface* surface : batch)
        for (const zTLightmapPatch& patch : surface->patches)
            if (patch.reached)
                surface->lit = 1;
}

void zCLightmapGenerator::LightLightmapSurface(zTLightmapSurface& surface)
{
    LightBatch({&surface});
}

void zCLightmapGenerator::MakeLightmapTexture(zTLightmapSurface& surface)
{
    // Surfaces that no light reached get no texture.
    if (!surface.lit)
        return;
    const int width = surface.texelsV, height = surface.texelsU;   // rows along up, columns along right
    const int count = width * height;
    if (count <= 0)
        return;
    std::vector<zVEC3> gridA(size_t(count), zVEC3(0.0f, 0.0f, 0.0f));
    std::vector<uint8_t> filledA(size_t(count), 0);
    // Coordinates outside the grid fall back to the nearest edge texel, so the filters need no
    // border cases: with width 4, at(-1, 2) is the same as at(0, 2). The index order matches
    // SamplePatch.
    auto at = [width, height](int u, int v) {
        return size_t(std::clamp(u, 0, height - 1)) * size_t(width) + size_t(std::clamp(v, 0, width - 1));
    };
    for (const zTLightmapPatch& patch : surface.patches) {
        const size_t i = at(patch.texelU, patch.texelV);
        gridA[i] = ClampLightColor(patch.light);
        // Filled means that a polygon was found at the texel, not that light arrived: an unlit
        // patch counts as filled and black, and so darkens its neighbours in the filter.
        filledA[i] = 1;
    }

    // 1-2-1 filter where the whole neighbourhood is filled.
    std::vector<zVEC3> gridB(gridA);
    // The filter reads the A grids and writes B, so texels already smoothed do not feed into the
    // next ones.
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
                    // The weights are 4 for the centre, 2 for each side and 1 for each corner, 16
                    // in all, which the scale below divides out. Any gap in the neighbourhood
                    // leaves the texel with its own colour.
                    sum += gridA[j] * (weights[du + 1] * weights[dv + 1]);
                }
            if (full)
                gridB[at(u, v)] = sum * (1.0f / 16.0f);
        }

    // Empty texels take the mean of their filled neighbours, else black.
    for (int u = 0; u < height; ++u)
        for (int v = 0; v < width; ++v) {
            // Now B is read and A written, so colour spreads into empty texels by one texel and no
            // further. This puts colour just outside the polygons' edges.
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
                    // At the border, clamping can count a neighbour more than once. It can also
                    // land on the texel itself, which is empty and adds nothing.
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
        // The counter limits the warning to one per generator, however many surfaces fail.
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
    texture->name = "lm" + zTEXT(surface.number);
    texture->SetByArray(rgb.data(), width, height, 2);
    texture->SetLightmapMapping(surface.origin, surface.uEdge, surface.vEdge);
    for (zCPolygon* poly : surface.polygons)
        poly->SetLightmap(texture);
    // This has to come after the loop above, which hands the texture to the polygons.
    texture->Release();                                         // the polygons own it
    numTexels += count;
    ++numLightmaps;
}

// Filters the mesh's polygons, splits them into groups of nearly equal planes, grows connected
// surfaces inside each group and finishes these in batches. Each candidate ends up in exactly one
// surface.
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
        // This check also lets the grouping below end: a plane with NaN or infinite values would
        // not match even itself, and its candidate would stay in the list forever.
        if (HasUsablePlane(poly))
            candidates.push_back(poly);
    }
    const int total = int(candidates.size());
    int done = 0;
    int nextReport = std::max(1, total / 10);

    // Surfaces wait in a batch until it holds enough texels to keep every
    // thread busy; they are finished in their order.
    std::vector<std::unique_ptr<zTLightmapSurface>> batch;
    int batchTexels = 0;
    // The order is fixed: sampling creates the patches, lighting fills them, and the texture is
    // made from the result. Textures are made on this thread, one surface after another.
    auto finishBatch = [&] {
        std::vector<zTLightmapSurface*> surfaces;
        for (const auto& surface : batch)
            surfaces.push_back(surface.get());
        SampleBatch(surfaces);
        LightBatch(surfaces);
        for (zTLightmapSurface* surface : surfaces) {
            MakeLightmapTexture(*surface);
            done += int(surface->polygons.size());
            ReportProgress(done, total, nextReport);
        }
        // Frees the surfaces; the raw pointers collected above are valid until here.
        batch.clear();
        batchTexels = 0;
    };

    std::vector<zCPolygon*> group, members;
    while (!candidates.empty()) {
        // The plane group of the first candidate; members leave the list, the
        // last candidate taking each one's place.
        const zPLANE seed = candidates[0]->polyPlane;
        group.clear();
        for (size_t i = 0; i < candidates.size();) {
            const zPLANE& plane = candidates[i]->polyPlane;
            // Planes are compared with the seed and not with each other, so a group cannot drift
            // along a gentle curve. Opposite-facing polygons differ too much in their normals to
            // meet.
            if (std::fabs(plane.distance - seed.distance) <= 0.5f &&
                std::fabs(plane.normal.x - seed.normal.x) <= 0.1f &&
                std::fabs(plane.normal.y - seed.normal.y) <= 0.1f &&
                std::fabs(plane.normal.z - seed.normal.z) <= 0.1f) {
                group.push_back(candidates[i]);
                // i stays where it is, because the candidate moved into this place has not been
                // tested yet.
                candidates[i] = candidates.back();
                candidates.pop_back();
            } else {
                ++i;
            }
        }

        // A surface starts with the first polygon left in the group and grows
        // by polygons sharing a vertex object with one of its polygons (in
        // the group's order), while its grid still fits. The group's
        // polygons are found through their vertices; the bounds grow with them.
        std::unordered_map<const zCMeshVertex*, std::vector<int>> users;
        // Vertices are matched by address: two vertex objects at the same position do not connect
        // their polygons.
        for (int i = 0; i < int(group.size()); ++i)
            for (int k = 0; k < group[size_t(i)]->polyNumVert; ++k)
                users[group[size_t(i)]->vertex[k]].push_back(i);
        std::vector<uint8_t> taken(group.size(), 0);
        std::vector<int> sharing;
        for (size_t firstLeft = 0;; ++firstLeft) {
            while (firstLeft < group.size() && taken[firstLeft])
                ++firstLeft;
            if (firstLeft == group.size())
                break;
            taken[firstLeft] = 1;
            members.assign(1, group[firstLeft]);
            // LayOutSurface also takes its axes from the first member, so the grid tested while
            // growing is the one laid out in the end.
            const zTLightmapAxes axes(members[0]);
            zTLightmapBounds range = kNoRange;
            axes.Extend(range, members[0]);
            // members grows inside this loop, so it is walked by index: new members are searched
            // for neighbours in turn until none can be added.
            for (size_t s = 0; s < members.size(); ++s) {
                sharing.clear();
                for (int k = 0; k < members[s]->polyNumVert; ++k)
                    for (const int i : users[members[s]->vertex[k]])
                        if (!taken[size_t(i)])
                            sharing.push_back(i);
                // A polygon sharing an edge is found through both vertices; {5, 2, 5} becomes {2,
                // 5}, which removes the repeat and restores the group's order.
                std::sort(sharing.begin(), sharing.end());
                sharing.erase(std::unique(sharing.begin(), sharing.end()), sharing.end());
                for (const int i : sharing) {
                    // The growth is tried on a copy and kept only if it fits. A polygon that does
                    // not fit stays untaken and goes to a later surface, while the remaining
                    // neighbours are still tried.
                    zTLightmapBounds grown = range, bounds;
                    axes.Extend(grown, group[size_t(i)]);
                    int counts[2];
                    if (FitGrid(grown, bounds, counts)) {
                        taken[size_t(i)] = 1;
                        members.push_back(group[size_t(i)]);
                        range = grown;
                    }
                }
            }

            batch.push_back(std::make_unique<zTLightmapSurface>());
            LayOutSurface(members, *batch.back());
            batch.back()->number = ++numSurfaces;
            batchTexels += int(batch.back()->texelsU) * int(batch.back()->texelsV);
            if (batchTexels >= kBatchTexels)
                finishBatch();
        }
    }
    // Finishes the surfaces left below the batch limit; an empty batch passes through without
    // work.
    finishBatch();
    zLOG::Info("D: WORLD: LM: numPolys: " + zTEXT(mesh->numPoly) + ", numSurfaces: " + zTEXT(numSurfaces));
}

// ----------------------------------------------------------------------------
//  zCWorld
// ----------------------------------------------------------------------------
void zCWorld::GenerateLightmaps(const int* lightmapSettings)
{
    // Only the first setting is read here, and 0 leaves any present lightmaps as they are.
    if (!compiled || !lightmapSettings || !lightmapSettings[0])
        return;
    zLOG::Info("D: WORLD: LM: Generating Lightmaps..");
    // The list is static, so entries left from earlier use would otherwise add their light to this
    // run.
    s_staticLightList.DeleteList();
    CollectStaticLights(&globalVobTree);

    zCMesh* mesh = bspTree.GetMesh();
    if (mesh) {
        // Old lightmaps go first, because the generator sets textures on lit surfaces alone;
        // polygons that are now dark or skipped would keep their previous ones.
        for (int i = 0; i < mesh->numPoly; ++i)
            if (mesh->polyList[i])
                mesh->polyList[i]->SetLightmap(nullptr);
        mesh->hasLightmaps = 0;
    }

    // Built after the lights are collected, since the constructor copies them. Its worker threads
    // live until this function returns.
    zCLightmapGenerator generator(*this, zCLightmapGenerator::GetNumThreads());
    generator.BuildLightmapSurfaces();

    // The mesh's flag depends on whether a texture was made, while the world's flag below is set
    // even when none was.
    if (mesh)
        mesh->hasLightmaps = generator.numLightmaps > 0 ? 1 : 0;
    s_staticLightList.DeleteList();
    hasLightmaps = 1;
    bspTree.drawLightmaps = 1;
    zLOG::Info("D: WORLD: LM: ok. numLightmaps: " + zTEXT(generator.numLightmaps) + ", numTexel: " +
               zTEXT(generator.numTexels) + ", mem: " + zTEXT(generator.numTexels / 1024) + "k");
}
