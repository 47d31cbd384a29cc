// ============================================================================
//  zBenchAssimp.h - assimp, the import peer, loaded at run time
//
//  Its C entry points when the library is there, and the first members of its
//  scene and mesh (as its C headers lay them out). The build needs no peer.
//
//  zBenchReadersInTurns times one of our readers against the peer reading
//  the same file, so that neither side is flattered by the other:
//   - both run in the same state: warm (each has read the file before), call
//     by call in turns (ours, the peer's, ours, ...), so each call follows one
//     of the other side's;
//   - each call is timed in the thread's CPU time, which holds the page
//     faults and kernel copies a call causes but not the time other programs
//     on a loaded machine take from it (wall time does);
//   - the figures are medians of single calls, so one call disturbed by the
//     machine does not move them.
// ============================================================================
#pragma once

#include "zBenchTime.h"

#include <dlfcn.h>
#include <sys/resource.h>
#include <time.h>

#include <vector>

struct zTAssimp {
    struct Mesh { unsigned int primitiveTypes, numVertices, numFaces; };
    struct Scene { unsigned int flags; const void* rootNode; unsigned int numMeshes; const Mesh* const* meshes; };

    const Scene* (*import)(const char* file, unsigned int flags) = nullptr;
    void         (*release)(const Scene* scene) = nullptr;

    static const zTAssimp& Get()
    {
        static const zTAssimp api = [] {
            zTAssimp a;
            if (void* lib = dlopen("libassimp.so.5", RTLD_NOW | RTLD_LOCAL)) {
                a.import = reinterpret_cast<const Scene* (*)(const char*, unsigned int)>(dlsym(lib, "aiImportFile"));
                a.release = reinterpret_cast<void (*)(const Scene*)>(dlsym(lib, "aiReleaseImport"));
                if (!a.release)
                    a.import = nullptr;
            }
            return a;
        }();
        return api;
    }

    // One read of `path` and the freeing of what it made; false when it failed.
    bool            Read(const char* path) const
    {
        const Scene* scene = import ? import(path, 0) : nullptr;
        if (scene)
            release(scene);
        return scene != nullptr;
    }
};

inline double zBenchThreadSeconds()
{
    timespec t{};
    clock_gettime(CLOCK_THREAD_CPUTIME_ID, &t);
    return double(t.tv_sec) + double(t.tv_nsec) * 1e-9;
}

inline long zBenchThreadPageFaults()
{
    rusage use{};
    getrusage(RUSAGE_THREAD, &use);
    return use.ru_minflt + use.ru_majflt;
}

struct zTBenchReaders {
    double          ours = 0;                                   // CPU seconds per call, medians
    double          peer = 0;
    double          oursFaults = 0;                             // page faults per call, medians
    double          peerFaults = 0;
    zTBenchRatio    ratio;                                      // ours over the peer's, pair by pair
};

// `pairs` timed pairs of calls after `warm` untimed ones of each side.
template <class F, class G>
zTBenchReaders zBenchReadersInTurns(F own, G peer, int pairs = 9, int warm = 2)
{
    auto timed = [](auto& work, std::vector<double>& faults) {
        const long faultsBefore = zBenchThreadPageFaults();
        const double start = zBenchThreadSeconds();
        work();
        const double spent = zBenchThreadSeconds() - start;
        faults.push_back(double(zBenchThreadPageFaults() - faultsBefore));
        return spent;
    };
    for (int i = 0; i < warm; ++i) {
        own();
        peer();
    }
    std::vector<double> ours, theirs, ratios, oursFaults, theirFaults;
    for (int i = 0; i < pairs; ++i) {
        ours.push_back(timed(own, oursFaults));
        theirs.push_back(timed(peer, theirFaults));
        ratios.push_back(ours.back() / theirs.back());
    }
    zTBenchReaders r;
    r.ours = zBenchMedian(ours);
    r.peer = zBenchMedian(theirs);
    r.oursFaults = zBenchMedian(oursFaults);
    r.peerFaults = zBenchMedian(theirFaults);
    r.ratio.median = zBenchMedian(ratios);
    r.ratio.lowest = *std::min_element(ratios.begin(), ratios.end());
    r.ratio.highest = *std::max_element(ratios.begin(), ratios.end());
    return r;
}

// The counters NAME, "NAME lowest", "NAME highest", both sides' CPU
// milliseconds per call ("ours_cpu_ms", "assimp_cpu_ms") and page faults
// per call ("ours_faults", "assimp_faults").
inline void zBenchSetReaders(benchmark::State& state, const std::string& name, const zTBenchReaders& r)
{
    zBenchSetRatio(state, name, r.ratio);
    state.counters["ours_cpu_ms"] = r.ours * 1e3;
    state.counters["assimp_cpu_ms"] = r.peer * 1e3;
    state.counters["ours_faults"] = r.oursFaults;
    state.counters["assimp_faults"] = r.peerFaults;
}
