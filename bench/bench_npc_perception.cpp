// ============================================================================
//  bench_npc_perception.cpp - what NPCs notice: the surroundings scan and
//  noises
//
//  The NPCs stand in groups of `neighbours` + 1 on a level of 1000-unit
//  ground tiles, the members of a group within 100 of each other, the groups
//  3000 apart on a square grid: every NPC has its neighbours within its
//  senses range of 500 and nobody else, and the density stays the same
//  whatever the count (the level grows with it).
//  - BM_PerceptionScan: 10, 100, 500 NPCs at 1 and 10 neighbours, each scans
//    once by sight. "per_scan" should follow the neighbours, not the count
//    (within 1.3 times between 10 and 500 at the same neighbours);
//    "rays_per_neighbour" is the sight rays per neighbour in range, 1;
//    "sensed_per_scan" the NPCs sensed, the neighbours (each faces its
//    group's middle); "nodes_from_root" and "nodes_from_start" the tree
//    nodes and leaves a scan's box query passes from the root and from the
//    node the tree's index starts it at.
//  - BM_NotifyNoise: one noise among 10, 100, 500 NPCs (1 neighbour);
//    "per_npc" stays flat: a noise costs a test per NPC.
//  A group of 11 among 10 NPCs has 9 neighbours.
//  The level and the NPCs are made outside the timing. No peer.
// ============================================================================
#include <benchmark/benchmark.h>

#include "oNpcMoveKit.h"
#include "oNpcTestKit.h"
#include "zBSP.h"

#include <cmath>
#include <functional>
#include <memory>
#include <vector>

namespace {

constexpr float kGroupSpacing = 3000.0f;
constexpr float kTile = 1000.0f;
constexpr int kSensesRange = 500;

struct zTPerceptionScene {
    zTPerceptionScene(int count, int neighbours)
    {
        const int groupSize = neighbours + 1;
        const int groups = (count + groupSize - 1) / groupSize;
        const int side = int(std::ceil(std::sqrt(double(groups))));
        const float extent = float(side) * kGroupSpacing;
        for (float x = -kTile; x < extent + kTile; x += kTile)
            for (float z = -kTile; z < extent + kTile; z += kTile)
                level.Ground(x, z, x + kTile, z + kTile);
        level.Compile();
        for (int i = 0; i < count; i++) {
            const int group = i / groupSize, member = i % groupSize;
            const float angle = float(member) * 6.2831853f / float(groupSize);
            const zVEC3 at(float(group % side) * kGroupSpacing + 50.0f * std::sin(angle), 100.0f,
                           float(group / side) * kGroupSpacing + 50.0f * std::cos(angle));
            auto npc = std::make_unique<oCNpc>();
            npc->block.attribute[NPC_ATR_HITPOINTS] = npc->block.attribute[NPC_ATR_HITPOINTS_MAX] = 10;
            npc->block.senses = 3;                              // sight and hearing
            npc->block.sensesRange = kSensesRange;
            npc->stateMachine.percPriority[oCNpc::NPC_PERC_OBSERVEINTRUDER] = 1;
            npc->Enable(at.x, at.y, at.z, nullptr, &level.world);
            npc->FaceDirection(zVEC3(-std::sin(angle), 0.0f, -std::cos(angle)));     // the group's middle ahead
            inRange = std::min(groupSize, count) - 1;
            npcs.push_back(std::move(npc));
        }
    }
    ~zTPerceptionScene()
    {
        for (auto& npc : npcs)
            npc->Disable();
    }

    oTNpcMoveClasses classes;
    oCNpcTestWorld  kit;
    zCSimLevel      level;
    std::vector<std::unique_ptr<oCNpc>> npcs;
    int             inRange = 0;                                // neighbours of every NPC within its senses range
};

void BM_PerceptionScan(benchmark::State& state)
{
    zTPerceptionScene scene(int(state.range(0)), int(state.range(1)));
    zframeClock.frameTimeFloat = 40.0f;
    int64_t scans = 0, sensed = 0;
    for (auto _ : state) {
        for (auto& npc : scene.npcs) {
            npc->RequestPerceptionScan();
            npc->PerceiveSurroundings();
        }
        scans += int64_t(scene.npcs.size());
    }
    int64_t rays = 0;
    for (auto& npc : scene.npcs) {
        rays += npc->sightRays;
        sensed += std::distance(npc->vobList.begin(), npc->vobList.end());
    }
    // The tree nodes a scan's box query passes, walking from the root and
    // from the node the tree's index starts it at.
    const zCBspTree& tree = scene.level.world.GetBspTree();
    std::function<int(const zCBspTreeNodeBase*, const zAABB3D&)> nodes = [&](const zCBspTreeNodeBase* n, const zAABB3D& box) {
        int count = 0;
        while (n && !n->IsLeaf()) {
            const auto* inner = static_cast<const zCBspTreeNode*>(n);
            const int side = inner->ClassifyBox(box);
            count++;
            if (side == zPLANE_SPANNING)
                count += nodes(inner->front, box);
            n = side == zPLANE_INFRONT ? inner->front : inner->back;
        }
        return count + (n ? 1 : 0);
    };
    int64_t fromRoot = 0, fromStart = 0;
    for (auto& npc : scene.npcs) {
        const zVEC3 at = npc->GetWorldPosition();
        zAABB3D box;
        box.mins = at - zVEC3(float(kSensesRange));
        box.maxs = at + zVEC3(float(kSensesRange));
        fromRoot += nodes(tree.GetRoot(), box);
        fromStart += nodes(tree.GetBoxStart(box), box);
    }
    state.counters["nodes_from_root"] = double(fromRoot) / double(scene.npcs.size());
    state.counters["nodes_from_start"] = double(fromStart) / double(scene.npcs.size());
    state.counters["per_scan"] = benchmark::Counter(double(scans), benchmark::Counter::kIsRate | benchmark::Counter::kInvert);
    state.counters["sensed_per_scan"] = double(sensed) / double(scene.npcs.size());
    state.counters["rays_per_neighbour"] = scans && scene.inRange ? double(rays) / (double(scans) * scene.inRange) : 0.0;
}

void BM_NotifyNoise(benchmark::State& state)
{
    zTPerceptionScene scene(int(state.range(0)), 1);
    oCNpc* maker = scene.npcs.front().get();
    for (auto _ : state) {
        maker->NotifyNoise(0);
        for (auto& npc : scene.npcs) {                          // heard again next time
            npc->SetCurrentPerception(0);
            if (npc->npcManager)
                npc->npcManager->DeleteAllCommands();
        }
    }
    state.counters["per_npc"] = benchmark::Counter(double(state.iterations()) * double(scene.npcs.size()),
                                                   benchmark::Counter::kIsRate | benchmark::Counter::kInvert);
}

} // namespace

BENCHMARK(BM_PerceptionScan)->ArgsProduct({ { 10, 100, 500 }, { 1, 10 } });
BENCHMARK(BM_NotifyNoise)->Arg(10)->Arg(100)->Arg(500);
