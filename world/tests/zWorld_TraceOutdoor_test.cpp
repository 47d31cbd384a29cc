// ============================================================================
//  zWorld_TraceOutdoor_test.cpp - ray tests in a compiled outdoor level with
//  many vobs answer as the plain walk and a test of every vob do
//
//  The level: ground of 4000 x 4000 and blocks; vobs of every kind the rays
//  treat apart (box visuals, models, hidden ones, lights, vobs kept out of
//  rays) stand between them. Each ray is asked twice, once through the
//  tree's ray index (where rays start down the tree, the leaves' grids and
//  packed planes) and once with the index taken away (from the root over
//  whole polygon lists): every answer must be the same to the bit. The
//  nearest vob is also checked against a test of every vob in the world.
// ============================================================================
#include "zWorld.h"

#include "zBSP_RayGrid.h"
#include "zLevelWorldTestKit.h"
#include "zVob.h"

#include <gtest/gtest.h>

#include <cfloat>
#include <memory>
#include <random>
#include <vector>

namespace {

class zWorldTraceOutdoor : public zCLevelWorldTest {
protected:
    std::vector<zCVob*> vobs;

    void Build(unsigned seed)
    {
        std::mt19937 rng(seed);
        std::uniform_real_distribution<float> pos(-1900.0f, 1900.0f), size(10.0f, 80.0f), height(20.0f, 200.0f);
        zCMesh* mesh = new zCMesh;
        zCLevelMeshBuilder b(mesh);
        zCMaterial* stone = Mat("STONE");
        b.Ground(-2000.0f, -2000.0f, 4000.0f, 8, 0.0f, Mat("GRASS"));
        for (int i = 0; i < 300; ++i) {
            const float x = pos(rng), z = pos(rng);
            b.Block(zVEC3(x, -5.0f, z), zVEC3(x + size(rng), height(rng), z + size(rng)), stone);
        }
        AddCompo(mesh);
        world.CompileWorld(1, 0.5f, 1, 1, nullptr);

        // Kinds: 0 box, 1 model, 2 hidden, 3 light, 4 kept out of rays.
        for (int i = 0; i < 400; ++i) {
            const int kind = i % 5;
            zCVob* vob = new zCVob;
            const float s = size(rng) * 0.5f;
            vob->SetVisual(new zCTestVisual(kind == 1 ? zVISUAL_KIND_MODEL : zVISUAL_KIND_DECAL, zMakeBox(s, s * 2.0f, s)));
            vob->trafo = zMAT4::MakeTranslation(zVEC3(pos(rng), 1.0f + float(i % 7) * 10.0f, pos(rng)));
            world.InsertVob(vob);
            if (kind == 2)
                vob->showVisual = 0;
            if (kind == 3)
                vob->vobType = zVOB_TYPE_LIGHT;
            if (kind == 4)
                vob->ignoredByTraceRay = 1;
            vobs.push_back(vob);
        }
    }

    struct zTAnswer {
        int         hit = 0;
        zCVob*      vob = nullptr;
        zCPolygon*  poly = nullptr;
        zVEC3       point;
    };
    zTAnswer Ask(bool nearest, const zVEC3& start, const zVEC3& ray, const zCArray<zCVob*>* ignore, int flags)
    {
        zTAnswer a;
        a.hit = nearest ? world.RayTestNearestIgnoreList(start, ray, ignore, flags)
                        : world.RayTestAnyIgnoreList(start, ray, ignore, flags);
        a.vob = world.rayReport.foundVob;
        a.poly = world.rayReport.foundPoly;
        a.point = world.rayReport.foundIntersection;
        return a;
    }

    // The nearest vob of the whole world the ray may meet (a box visual is
    // hit on its box), with its squared distance; null when none.
    zCVob* NearestOfAll(const zVEC3& start, const zVEC3& ray, const zCArray<zCVob*>* ignore, int flags, float& distSq,
                        float& secondSq) const
    {
        zCVob* best = nullptr;
        distSq = secondSq = FLT_MAX;
        for (zCVob* vob : vobs) {
            if (!vob->showVisual || vob->vobType == zVOB_TYPE_LIGHT || vob->ignoredByTraceRay)
                continue;
            if ((flags & zTRACERAY_IGNORE_MODELS) && vob->visual->visualKind == zVISUAL_KIND_MODEL)
                continue;
            bool ignored = false;
            for (int i = 0; ignore && i < ignore->GetNumInArray(); ++i)
                ignored |= (*ignore)[i] == vob;
            if (ignored)
                continue;
            zVEC3 hit;
            if (vob->bbox3DWS.IsSegmentInside(start, start + ray))
                hit = start;
            else if (!vob->bbox3DWS.TraceRay(start, ray, hit))
                continue;
            const float d = (hit - start).LengthSquared();
            if (d > ray.LengthSquared())
                continue;                                       // beyond the end
            if (d < distSq) {
                secondSq = distSq;
                distSq = d;
                best = vob;
            } else if (d < secondSq) {
                secondSq = d;
            }
        }
        return best;
    }
};

TEST_F(zWorldTraceOutdoor, RaysAnswerAsThePlainWalkAndTheNearestVobOfAll)
{
    Build(5);
    ASSERT_TRUE(world.bspTree.rayIndex);
    ASSERT_EQ(world.bspTree.GetBspTreeMode(), zBSP_MODE_OUTDOOR);

    std::mt19937 rng(9);
    std::uniform_real_distribution<float> pos(-2100.0f, 2100.0f), up(1.0f, 250.0f), unit(-1.0f, 1.0f);
    struct zTRay { zVEC3 start, ray; int flags; int ignore; };
    const int kFlags[] = { 0, 0x10, 0x20, 0x40, 0x50, 0x60, 0x70, 0x51, 0x90 };
    std::vector<zTRay> rays;
    for (int i = 0; i < 900; ++i) {
        const zVEC3 a(pos(rng), up(rng), pos(rng));
        const int flags = kFlags[size_t(i) % (sizeof(kFlags) / sizeof(kFlags[0]))];
        const int ignore = int(rng() % 3);                      // none, one vob, three vobs
        switch (i % 5) {
        case 0: rays.push_back({a, zVEC3(0.0f, -100000.0f, 0.0f), flags, ignore}); break;   // the floor below
        case 1: rays.push_back({a, zVEC3(0.0f, 100000.0f, 0.0f), flags, ignore}); break;    // the ceiling above
        case 2: rays.push_back({a, zVEC3(unit(rng), unit(rng) * 0.3f, unit(rng)) * 120.0f, flags, ignore}); break;
        case 3: rays.push_back({a, zVEC3(pos(rng), up(rng), pos(rng)) - a, flags, ignore}); break;
        default: {
            // Aimed at a vob, from near it: the box and the level compete.
            const zCVob* target = vobs[rng() % vobs.size()];
            const zVEC3 at = target->bbox3DWS.GetCenter();
            rays.push_back({at + zVEC3(unit(rng), 0.2f, unit(rng)) * 150.0f, zVEC3(0.0f), flags, ignore});
            rays.back().ray = (at - rays.back().start) * 1.5f;
        }
        }
    }
    auto ignoreList = [&](size_t i, zCArray<zCVob*>& list) -> const zCArray<zCVob*>* {
        list.numInArray = 0;
        for (int k = 0; k < rays[i].ignore; ++k)
            list.Append(vobs[(i * 7 + size_t(k) * 13) % vobs.size()]);
        return rays[i].ignore ? &list : nullptr;
    };

    std::vector<zTAnswer> indexed[2];
    zCArray<zCVob*> list;
    for (size_t i = 0; i < rays.size(); ++i)
        for (int nearest = 0; nearest < 2; ++nearest)
            indexed[nearest].push_back(Ask(nearest, rays[i].start, rays[i].ray, ignoreList(i, list), rays[i].flags));

    std::unique_ptr<zCBspRayIndex> index = std::move(world.bspTree.rayIndex);
    int vobHits = 0, polyHits = 0, checked = 0;
    for (size_t i = 0; i < rays.size(); ++i) {
        const zTRay& r = rays[i];
        for (int nearest = 0; nearest < 2; ++nearest) {
            const zTAnswer plain = Ask(nearest, r.start, r.ray, ignoreList(i, list), r.flags);
            const zTAnswer& got = indexed[nearest][i];
            SCOPED_TRACE(testing::Message() << "ray " << i << " flags " << r.flags << " nearest " << nearest);
            ASSERT_EQ(got.hit, plain.hit);
            ASSERT_EQ(got.vob, plain.vob);
            ASSERT_EQ(got.poly, plain.poly);
            if (plain.hit) {
                EXPECT_EQ(got.point.x, plain.point.x);
                EXPECT_EQ(got.point.y, plain.point.y);
                EXPECT_EQ(got.point.z, plain.point.z);
            }
            vobHits += plain.vob ? 1 : 0;
            polyHits += plain.poly ? 1 : 0;
        }
        // The nearest vob against every vob: where the answer is a vob, it
        // is the nearest of all; where the level answered, no vob lies
        // clearly nearer. Near ties are passed over.
        if (r.flags & zTRACERAY_STAT_ONLY)
            continue;
        const zTAnswer& got = indexed[1][i];
        float distSq, secondSq;
        zCVob* best = NearestOfAll(r.start, r.ray, ignoreList(i, list), r.flags, distSq, secondSq);
        if (got.vob) {
            if (secondSq - distSq > 1.0f) {
                EXPECT_EQ(got.vob, best) << "ray " << i;
                ++checked;
            }
        } else if (best && got.hit) {
            EXPECT_GE(distSq + 1.0f, (got.point - r.start).LengthSquared()) << "ray " << i;
        } else if (!got.hit) {
            EXPECT_EQ(best, nullptr) << "ray " << i;
        }
    }
    world.bspTree.rayIndex = std::move(index);
    EXPECT_GT(vobHits, 100);
    EXPECT_GT(polyHits, 300);
    EXPECT_GT(checked, 50);
}

} // namespace
