// ============================================================================
//  zWorld_Trace.cpp - the world's ray tests
//
//  The static level is tested first, through the BSP tree, which also
//  collects the vobs of the leaves the ray passes; only those vobs are looked
//  at, boxes before polygons, and a mesh's polygons in the vob's own space.
// ============================================================================
#include "zWorld.h"
#include "zWorld_RayCount.h"

#include "zBSP_Ray.h"

#include "zPolygon.h"
#include "zVisual.h"
#include "zVob.h"
#include "z3d.h"

#include <algorithm>
#include <cfloat>
#include <vector>

// One vob that the ray meets.
struct zCWorld::zTVobHit {
    zCPolygon*      poly = nullptr;                             // mesh hits only
    zVEC3           point = zVEC3(0.0f);                        // world space
    float           distSq = 0.0f;                              // from the start
};

namespace {

// This thread's ray tests, their ticks while the ray clock is on and the ray
// log (see zWorld_RayCount.h); one record on one cache line, so a ray test
// finds them all at one address.
struct alignas(64) zTRayTally {
    uint64_t        tests = 0;
    std::vector<zTRayAsked>* log = nullptr;                     // null: off
    uint64_t        ticks = 0;
    uint64_t        timed = 0;
    uint64_t        longestTicks = 0;                           // 0: the clock is off
};
thread_local zTRayTally rayTally;

// The list the one-vob forms hand on their vob in; ray tests never nest, so
// one per thread serves every call without allocating.
zCArray<zCVob*>& OneVobList()
{
    thread_local zCArray<zCVob*> list;
    return list;
}

// Notes a ray test in the log, as the call was made.
[[gnu::noinline, gnu::cold]] void NoteRayTest(bool nearest, const zVEC3& start, const zVEC3& ray,
                                              const zCArray<zCVob*>* ignoreList, int flags)
{
    zTRayAsked& asked = rayTally.log->emplace_back();
    asked.flags = flags;
    asked.start = start;
    asked.ray = ray;
    if (ignoreList == &OneVobList()) {
        asked.test = nearest ? zTRayAsked::zRAY_NEAREST : zTRayAsked::zRAY_ANY;
        asked.ignoreVob = (*ignoreList)[0];
        return;
    }
    asked.test = nearest ? zTRayAsked::zRAY_NEAREST_LIST : zTRayAsked::zRAY_ANY_LIST;
    asked.listGiven = ignoreList != nullptr;
    if (ignoreList)
        asked.ignoreList.assign(ignoreList->array, ignoreList->array + ignoreList->GetNumInArray());
}

// Counts a ray test, notes it when the log is on and, with the clock on,
// adds its ticks when it ends (the note is made before the clock is read).
class zCRayTally {
public:
    zCRayTally(bool nearest, const zVEC3& start, const zVEC3& ray, const zCArray<zCVob*>* ignoreList, int flags)
    {
        ++rayTally.tests;
        if (rayTally.log)
            NoteRayTest(nearest, start, ray, ignoreList, flags);
        begin = rayTally.longestTicks ? zReadRayTicks() : 0;
    }
    ~zCRayTally()
    {
        if (!begin)
            return;
        const uint64_t took = zReadRayTicks() - begin;
        if (took <= rayTally.longestTicks) {
            rayTally.ticks += took;
            ++rayTally.timed;
        }
    }
    zCRayTally(const zCRayTally&) = delete;
    zCRayTally& operator=(const zCRayTally&) = delete;

private:
    uint64_t        begin = 0;                                  // 0: the clock is off
};

// The vobs of the leaves a ray passes, in the order met. Each thread keeps
// one array from ray to ray, so that collecting allocates nothing once it
// has grown; a ray test started while another one holds it (none does so
// now) takes an array of its own.
class zCRayVobs {
public:
    zCRayVobs() : vobs(own.inUse ? local : own.vobs) { held = !own.inUse; own.inUse = true; }
    ~zCRayVobs()
    {
        if (held)
            own.inUse = false;
    }
    zCRayVobs(const zCRayVobs&) = delete;
    zCRayVobs& operator=(const zCRayVobs&) = delete;

    std::vector<zCVob*>& vobs;

private:
    struct zTShared {
        std::vector<zCVob*> vobs;
        bool inUse = false;
    };
    static thread_local zTShared own;
    std::vector<zCVob*> local;
    bool held = false;
};

thread_local zCRayVobs::zTShared zCRayVobs::own;

bool IsIgnored(const zCVob* vob, const zCArray<zCVob*>* ignoreList)
{
    if (!ignoreList)
        return false;
    for (int i = 0; i < ignoreList->GetNumInArray(); ++i)
        if ((*ignoreList)[i] == vob)
            return true;
    return false;
}

// What no ray looks at: vobs without a shown visual, lights, and vobs kept
// out of ray tests unless the world lets them in.
bool VobMayBeHit(const zCWorld& world, const zCVob* vob)
{
    if (!vob || !vob->showVisual || !vob->visual || vob->vobType == zVOB_TYPE_LIGHT)
        return false;
    return world.traceRayIgnoreVobFlag || !vob->ignoredByTraceRay;
}

// What the leaves' vobs are sifted by while they are collected: the world's
// rule, and what this ray passes over anyway (the vobs it ignores; models
// when it ignores models). A vob left out here is one TestVob would refuse,
// so the answer and the order of the others stay as they were.
struct zTRaySieve {
    const zCWorld*  world;
    int             flags;
    const zCArray<zCVob*>* ignoreList;
};

bool PassesSieve(const zCVob* vob, const void* context)
{
    const zTRaySieve& sieve = *static_cast<const zTRaySieve*>(context);
    if (!VobMayBeHit(*sieve.world, vob))
        return false;
    if ((sieve.flags & zTRACERAY_IGNORE_MODELS) && vob->visual->visualKind == zVISUAL_KIND_MODEL)
        return false;
    return !IsIgnored(vob, sieve.ignoreList);
}

// The static level through the tree, which also puts the vobs of the leaves
// the ray passes into `vobs`, in the order met.
void TraceLevel(zCWorld& world, const zVEC3& start, const zVEC3& ray, int flags, const zCArray<zCVob*>* ignoreList,
                std::vector<zCVob*>& vobs)
{
    zTTraceRayReport& report = world.rayReport;
    report.foundVob = nullptr;
    report.foundPoly = nullptr;
    const int opaqueOnly = (flags & zTRACERAY_OPAQUE_ONLY) ? 1 : 0;
    const int polyTest = ((flags & zTRACERAY_POLY_TEST) || opaqueOnly) ? 1 : 0;
    zVEC3 hit = report.foundIntersection;
    zCPolygon* poly = nullptr;
    vobs.clear();
    int found = 0;
    if (flags & zTRACERAY_STAT_ONLY) {
        // The static level alone needs no vobs of the leaves passed.
        found = world.bspTree.TestRay(start, start + ray, polyTest, opaqueOnly, 1, hit, poly, nullptr);
    } else {
        // Vobs the ray would pass over anyway are not listed: lights, filed
        // in every leaf they reach, and every vob whose box lies off the
        // ray's box (a large leaf holds many vobs far from the ray; the
        // tree's grid over a crowded leaf passes them over unseen), and
        // vobs without a visual, which the leaves mark rayInert and the
        // sieve refuses anyway (VobMayBeHit). A ray that is not a number
        // rejects nothing here.
        const zVEC3 end = start + ray;
        const zAABB3D rayBox{ zVEC3(std::min(start.x, end.x), std::min(start.y, end.y), std::min(start.z, end.z)),
                              zVEC3(std::max(start.x, end.x), std::max(start.y, end.y), std::max(start.z, end.z)) };
        const zTRaySieve sieve{ &world, flags, ignoreList };
        found = zBspTestRay(world.bspTree, start, end, polyTest, opaqueOnly, 1, hit, poly, vobs, PassesSieve, &sieve,
                            &rayBox, true);
    }
    report.foundHit = found ? 1 : 0;
    if (report.foundHit) {
        report.foundIntersection = hit;
        report.foundPoly = poly;
    }
}

} // namespace

bool zCWorld::MayBeHitByRay(const zCVob* vob) const
{
    return VobMayBeHit(*this, vob);
}

bool zCWorld::TestVob(zCVob* vob, const zVEC3& start, const zVEC3& ray, const zCArray<zCVob*>* ignoreList, int flags,
                      bool nearest, zTVobHit& hit)
{
    if (!MayBeHitByRay(vob) || IsIgnored(vob, ignoreList))
        return false;

    // The box first; a segment wholly inside it meets it at its start.
    zVEC3 boxHit;
    if (vob->bbox3DWS.IsSegmentInside(start, start + ray))
        boxHit = start;
    else if (!vob->bbox3DWS.TraceRay(start, ray, boxHit))
        return false;

    const int kind = vob->visual->visualKind;
    if (kind == zVISUAL_KIND_MODEL && (flags & zTRACERAY_IGNORE_MODELS))
        return false;

    if (kind == zVISUAL_KIND_MESH) {
        if (const zCMesh* mesh = dynamic_cast<const zCMesh*>(vob->visual)) {
            // Object space: rigid transforms keep distances.
            const zMAT4 toObject = vob->trafoOSToWS.InverseRigid();
            const zVEC3 startOS = toObject * start;
            const zVEC3 rayOS = toObject.Rotate(ray);
            zVEC3 hitOS;
            zCPolygon* poly = nearest ? mesh->TraceRayNearestHit(startOS, rayOS, hitOS)
                                      : mesh->TraceRayFirstHit(startOS, rayOS, hitOS);
            if (!poly)
                return false;
            hit.poly = poly;
            hit.point = vob->trafoOSToWS * hitOS;
            hit.distSq = (hitOS - startOS).LengthSquared();
            return true;
        }
    }
    hit.poly = nullptr;
    hit.point = boxHit;
    hit.distSq = (boxHit - start).LengthSquared();
    return true;
}

void zCWorld::UpdateFoundPolyNormal(int flags)
{
    if (!(flags & zTRACERAY_POLY_NORMAL) || !rayReport.foundPoly)
        return;
    const zVEC3& normal = rayReport.foundPoly->polyPlane.normal;
    rayReport.foundPolyNormal = rayReport.foundVob ? rayReport.foundVob->trafoOSToWS.Rotate(normal) : normal;
}

uint64_t zGetRayTestsOfThread() { return rayTally.tests; }
void zSetRayClockOfThread(uint64_t longestTicks) { rayTally.longestTicks = longestTicks; }
uint64_t zGetRayTicksOfThread() { return rayTally.ticks; }
uint64_t zGetTimedRaysOfThread() { return rayTally.timed; }
void zSetRayLogOfThread(std::vector<zTRayAsked>* log) { rayTally.log = log; }

int zCWorld::RayTestAnyIgnoreList(const zVEC3& start, const zVEC3& ray, const zCArray<zCVob*>* ignoreList, int flags)
{
    zCRayTally tally(false, start, ray, ignoreList, flags);
    zCRayVobs met;
    TraceLevel(*this, start, ray, flags, ignoreList, met.vobs);
    if (rayReport.foundHit) {
        UpdateFoundPolyNormal(flags);
        return 1;
    }
    if (flags & zTRACERAY_STAT_ONLY)
        return 0;

    // Last met first, as the leaves' vob lists have always been walked.
    for (auto it = met.vobs.rbegin(); it != met.vobs.rend(); ++it) {
        zTVobHit hit;
        if (!TestVob(*it, start, ray, ignoreList, flags, false, hit))
            continue;
        rayReport.foundVob = *it;
        rayReport.foundPoly = hit.poly;
        rayReport.foundIntersection = hit.point;
        rayReport.foundHit = 1;
        if (hit.poly)
            UpdateFoundPolyNormal(flags);
        return 1;
    }
    return 0;
}

int zCWorld::RayTestNearestIgnoreList(const zVEC3& start, const zVEC3& ray, const zCArray<zCVob*>* ignoreList,
                                      int flags)
{
    zCRayTally tally(true, start, ray, ignoreList, flags);
    zCRayVobs met;
    TraceLevel(*this, start, ray, flags, ignoreList, met.vobs);
    if (!(flags & zTRACERAY_STAT_ONLY)) {
        float bestDistSq = rayReport.foundHit ? (rayReport.foundIntersection - start).LengthSquared() : FLT_MAX;
        zCVob* bestVob = nullptr;
        zTVobHit best;
        for (auto it = met.vobs.rbegin(); it != met.vobs.rend(); ++it) {
            zTVobHit hit;
            if (TestVob(*it, start, ray, ignoreList, flags, true, hit) && hit.distSq < bestDistSq) {
                bestDistSq = hit.distSq;                        // ties keep the earlier one (last met)
                bestVob = *it;
                best = hit;
            }
        }
        if (bestVob) {
            rayReport.foundVob = bestVob;
            rayReport.foundPoly = best.poly;
            rayReport.foundIntersection = best.point;
            rayReport.foundHit = 1;
        }
    }
    if (rayReport.foundHit)
        UpdateFoundPolyNormal(flags);
    return rayReport.foundHit;
}

namespace {

// The one-vob forms: no list for no vob, else a list of that vob.
int WithIgnoreList(zCWorld& world, int (zCWorld::*test)(const zVEC3&, const zVEC3&, const zCArray<zCVob*>*, int),
                   const zVEC3& start, const zVEC3& ray, zCVob* ignoreVob, int flags)
{
    if (!ignoreVob)
        return (world.*test)(start, ray, nullptr, flags);
    zCArray<zCVob*>& list = OneVobList();
    list.numInArray = 0;
    list.Append(ignoreVob);
    return (world.*test)(start, ray, &list, flags);
}

} // namespace

int zCWorld::RayTestAny(const zVEC3& start, const zVEC3& ray, zCVob* ignoreVob, int flags)
{
    return WithIgnoreList(*this, &zCWorld::RayTestAnyIgnoreList, start, ray, ignoreVob, flags);
}

int zCWorld::RayTestNearest(const zVEC3& start, const zVEC3& ray, zCVob* ignoreVob, int flags)
{
    return WithIgnoreList(*this, &zCWorld::RayTestNearestIgnoreList, start, ray, ignoreVob, flags);
}
