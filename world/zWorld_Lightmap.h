// ============================================================================
//  zWorld_Lightmap.h - lightmaps over the coplanar surfaces of a compiled
//  level mesh (zCWorld::GenerateLightmaps)
//
//  The polygons of the BSP tree's mesh are grouped by plane, each plane group
//  into surfaces of polygons that share vertices, as long as the surface's
//  grid of 56-unit texels stays within 256 x 256. Every texel finds a sample
//  point on the surface, sums the direct light of the static lights with
//  shadow rays through the BSP tree, and the filtered grid becomes a lightmap
//  texture ("lm" + the surface's number in the run) that the polygons own.
//
//  The patches of a surface are lit in parallel: each patch sums its lights
//  in the list's order on one thread, so any thread count gives the same
//  bytes. The thread count is s_numThreads, else the environment variable
//  SKARBEL_LIGHTMAP_THREADS, else the machine's hardware threads.
// ============================================================================
#pragma once

#include "zAlgebra.h"

#include <atomic>
#include <condition_variable>
#include <cstdint>
#include <functional>
#include <mutex>
#include <thread>
#include <vector>

class zCPolygon;
class zCTexture;
class zCWorld;

// ----------------------------------------------------------------------------
//  zCLightmapWorkers - a small pool: Run hands ranges of [0, count) to the
//  workers and the calling thread, and returns when all are done
// ----------------------------------------------------------------------------
class zCLightmapWorkers {
public:
    explicit        zCLightmapWorkers(int numThreads);          // numThreads - 1 workers; the caller is one
                    ~zCLightmapWorkers();
                    zCLightmapWorkers(const zCLightmapWorkers&) = delete;
    zCLightmapWorkers& operator=(const zCLightmapWorkers&) = delete;

    int             GetNumThreads() const { return int(workers.size()) + 1; }
    void            Run(int count, int grain, const std::function<void(int begin, int end)>& body);

private:
    void            WorkerLoop();
    void            Drain(const std::function<void(int, int)>& body, int count, int grain);

    std::vector<std::thread> workers;
    std::mutex      mutex;
    std::condition_variable wake;
    std::condition_variable idle;
    const std::function<void(int, int)>* job = nullptr;         // the running job; null between jobs
    int             jobCount = 0;
    int             jobGrain = 1;
    std::atomic<int> next{0};
    int             busy = 0;                                   // workers inside the running job
    uint64_t        generation = 0;
    bool            quit = false;
};

// ----------------------------------------------------------------------------
//  Surfaces and patches
// ----------------------------------------------------------------------------
struct zTLightmapPatch {
    zVEC3           surfacePoint;                               // where the texel's sample ray met the surface
    zVEC3           texelCentre;                                // on the lightmap plane
    zVEC3           normal;                                     // used for lighting
    zVEC3           light = zVEC3(0.0f, 0.0f, 0.0f);            // summed colour
    int16_t         texelU = 0, texelV = 0;                     // grid position
    uint8_t         reached = 0;                                // some light got through
};

// Smoothed surfaces: three corners of the first polygon and their normals; a
// patch normal is interpolated over the two edges from the middle corner.
struct zTLightmapSmoothing {
    bool            used = false;
    zVEC3           middle, edgePrev, edgeNext;
    zVEC3           normalMiddle, normalPrev, normalNext;
    float           e11 = 0.0f, e12 = 0.0f, e22 = 0.0f, det = 0.0f;

    void            Set(const zCPolygon* poly);
    zVEC3           Normal(const zVEC3& point, const zVEC3& planeNormal) const;   // the plane's when not used
};

// The texel grid of a polygon group in plane coordinates (u along up, v along right).
struct zTLightmapBounds {
    float           minU = 0.0f, maxU = 0.0f;
    float           minV = 0.0f, maxV = 0.0f;
};

struct zTLightmapSurface {
    int             lit = 0;                                    // some light reached a patch
    std::vector<zTLightmapPatch> patches;                       // texels that found a sample point
    int16_t         texelsU = 0, texelsV = 0;                   // along up, along right
    std::vector<zCPolygon*> polygons;
    zVEC3           origin;                                     // texel (0, 0)'s corner
    zVEC3           uEdge;                                      // up x 56 x texelsU
    zVEC3           vEdge;                                      // right x 56 x texelsV

    // The run's working data.
    int             number = 0;                                 // in the run, from 1: the texture's name
    zVEC3           up, right, normal;                          // the first polygon's plane axes
    zVEC3           planeOrigin;
    std::vector<zTLightmapBounds> polygonBounds;                // each polygon's corners in (u, v), widened
    zTLightmapSmoothing smoothing;
    std::vector<int> lights;                                    // the lights that can reach it, in list order
};

// A static light as the run reads it.
struct zTLightmapLight {
    zVEC3           position;
    float           range;
    float           color[3];
};

// ----------------------------------------------------------------------------
//  zCLightmapGenerator - one run over a compiled world's level mesh
// ----------------------------------------------------------------------------
class zCLightmapGenerator {
public:
    static constexpr float TEXEL_SIZE = 56.0f;
    static constexpr int   MAX_TEXELS = 256;

                    zCLightmapGenerator(zCWorld& world, int numThreads);   // lights from the run's light list

    void            BuildLightmapSurfaces();                    // groups, surfaces, their textures
    static int      LayoutLightmapSurface(const std::vector<zCPolygon*>& polygons, zTLightmapBounds& bounds,
                                          int texelCounts[2]);  // 1 when the grid fits 256 x 256
    void            BuildLightmapSurface(const std::vector<zCPolygon*>& polygons, zTLightmapSurface& surface);
                                                                // numbered next in the run
    void            LightLightmapSurface(zTLightmapSurface& surface);
    void            MakeLightmapTexture(zTLightmapSurface& surface);   // lit surfaces only
    static zVEC3    ClampLightColor(const zVEC3& color);        // largest channel 255 at most, hue kept

    int             numLightmaps = 0;
    int             numTexels = 0;
    int             numSurfaces = 0;

    // 0: SKARBEL_LIGHTMAP_THREADS, else the hardware threads.
    static int      s_numThreads;
    static int      GetNumThreads();

private:
    // Surfaces are laid out one by one and then worked on in batches: every
    // texel of a batch looks for its sample point, every patch of a batch is
    // lit, each on one thread, spread over the workers.
    void            LayOutSurface(const std::vector<zCPolygon*>& polygons, zTLightmapSurface& surface) const;
    void            SampleBatch(const std::vector<zTLightmapSurface*>& batch);
    void            LightBatch(const std::vector<zTLightmapSurface*>& batch);
    bool            FindSamplePoint(const zTLightmapSurface& surface, const zVEC3& centre, zVEC3& point) const;
    void            SamplePatch(const zTLightmapSurface& surface, int index, zTLightmapPatch& patch) const;
    void            LightPatch(const zTLightmapSurface& surface, zTLightmapPatch& patch) const;
    void            ForEachInBatch(const std::vector<int>& offsets, int work,
                                   const std::function<void(size_t batchIndex, int item)>& body);
    void            ReportProgress(int done, int total, int& nextReport) const;

    zCWorld&        world;
    std::vector<zTLightmapLight> lights;
    zCLightmapWorkers workers;
    int             missingTextureReported = 0;
};
