// ============================================================================
//  bench_projectiles.cpp - arrows flying through a hall into wood, and
//  burning torches, frame after frame
//
//  100 and 1,000 arrows leave a line of archers' places toward a wooden wall
//  with figure stand-ins in between; an arrow that stuck or dropped is shot
//  again. "per arrow frame" should stay flat within 1.3x from 100 to 1,000;
//  the same vobs flown on physics alone (no AI) give the AI's share. 100
//  and 1,000 torches burn with their ray to the ceiling each frame, beside
//  the same vobs without the torch AI.
// ============================================================================
#include "oAIArrow.h"
#include "oAIThrow.h"
#include "oItem.h"
#include "oMob.h"
#include "oNpc.h"
#include "z3d.h"
#include "zAIPlayer.h"
#include "zFrameClock.h"
#include "zSimLevel.h"
#include "zVobRigidBody.h"
#include "zWorldClasses.h"

#include <benchmark/benchmark.h>

#include <memory>
#include <vector>

namespace {

constexpr float kWallZ = 3000.0f;

struct zTHall {
    zTHall()
        : foundation(zGetFoundationClassList()), render(zGetRenderClassList()), world(zGetWorldClassList()),
          gameBase(zGetGameBaseClassList()), character(zGetCharacterClassList()), items(zGetItemClassList()),
          npcs(zGetNpcClassList())
    {
        level.Ground(-3000.0f, -500.0f, 3000.0f, kWallZ + 100.0f, 0.0f);
        level.Quad(zVEC3(-3000, 0, kWallZ), zVEC3(3000, 0, kWallZ), zVEC3(3000, 600, kWallZ), zVEC3(-3000, 600, kWallZ),
                   zVEC3(0, 0, -1), level.Wood());
        level.Quad(zVEC3(-3000, 600, -500), zVEC3(3000, 600, -500), zVEC3(3000, 600, kWallZ),
                   zVEC3(-3000, 600, kWallZ), zVEC3(0, -1, 0), level.Stone());
        level.Compile();
        for (int i = 0; i < 20; i++)
            level.FigureStandIn(zVEC3(-2800.0f + i * 300.0f, 90.0f, 1500.0f), zVEC3(30.0f, 90.0f, 20.0f));
    }
    zCClassRegistration foundation, render, world, gameBase, character, items, npcs;
    zCSimLevel level;
};

zMAT4 Shot(int i, int n)
{
    // The arrow points along its minus X axis: turned a quarter about Y to face +z.
    zMAT4 trafo = zMAT4::MakeRotationDeg(zVEC3(0, 1, 0), -90.0f);
    trafo.SetTranslation(zVEC3(-2900.0f + 5800.0f * float(i) / float(n), 50.0f + float(i % 7) * 60.0f, 0.0f));
    return trafo;
}

void Arrows(benchmark::State& state, bool withAI)
{
    const int n = int(state.range(0));
    zTHall hall;
    std::vector<oCItem*> arrows;
    for (int i = 0; i < n; i++) {
        auto* arrow = new oCItem;
        oScriptBound::InsertAtOrigin(&hall.level.world, arrow, nullptr);
        arrows.push_back(arrow);
    }
    const auto launch = [&](int i) {
        oCItem* arrow = arrows[i];
        if (withAI) {
            delete arrow->ai;
            auto* ai = new oCAIArrow;
            arrow->ai = ai;
            ai->InitWithTrafo(arrow, nullptr, Shot(i, n));
        } else {
            arrow->SetWorldTransform(Shot(i, n));
            arrow->SetAsleep(false);
            arrow->EnablePhysics(true);
            arrow->rigidBody->gravityOn = false;
            arrow->rigidBody->SetVelocity(zVEC3(0.0f, 0.0f, oCAIArrowBase::kSpeed));
            arrow->SetStaticCollision(true);
            arrow->SetDynamicCollision(true);
        }
    };
    for (int i = 0; i < n; i++)
        launch(i);
    zframeClock.SetFrameTime(20.0f);
    for (auto _ : state) {
        for (int i = 0; i < n; i++) {
            oCItem* arrow = arrows[i];
            arrow->DoFrameActivity();
            const auto* ai = static_cast<const oCAIArrow*>(arrow->ai);
            if (withAI ? ai->timeLeft != -1.0f : !arrow->physicsEnabled)
                launch(i);                                      // stuck or dropped: shot again
        }
    }
    state.counters["per arrow frame"] =
        benchmark::Counter(double(state.iterations()) * n, benchmark::Counter::kIsRate | benchmark::Counter::kInvert);
    for (oCItem* arrow : arrows)
        delete arrow;
}

void Torches(benchmark::State& state, bool withAI)
{
    const int n = int(state.range(0));
    zTHall hall;
    std::vector<zCVob*> torches;
    for (int i = 0; i < n; i++) {
        auto* torch = new zCVob;
        oScriptBound::InsertAtOrigin(&hall.level.world, torch, nullptr);
        torch->SetWorldPosition(zVEC3(-2900.0f + 5800.0f * float(i) / float(n), 40.0f, 200.0f + float(i % 9) * 250.0f));
        if (withAI) {
            auto* ai = new oCAITorch;
            torch->ai = ai;
            ai->Init(torch, nullptr);
            ai->timeLeft = 1e30f;                               // burns through the run
        }
        torch->EnablePhysics(false);
        torch->SetSleepMode(withAI ? zVOB_AWAKE_DOAI_ONLY : zVOB_AWAKE);
        torches.push_back(torch);
    }
    zframeClock.SetFrameTime(20.0f);
    for (auto _ : state)
        for (zCVob* torch : torches)
            torch->DoFrameActivity();
    state.counters["per torch frame"] =
        benchmark::Counter(double(state.iterations()) * n, benchmark::Counter::kIsRate | benchmark::Counter::kInvert);
    for (zCVob* torch : torches)
        delete torch;
}

void BM_ArrowsWithAI(benchmark::State& state) { Arrows(state, true); }
void BM_ArrowsPhysicsAlone(benchmark::State& state) { Arrows(state, false); }
void BM_TorchesBurning(benchmark::State& state) { Torches(state, true); }
void BM_TorchesWithoutAI(benchmark::State& state) { Torches(state, false); }

} // namespace

BENCHMARK(BM_ArrowsWithAI)->Arg(100)->Arg(1000)->Unit(benchmark::kMicrosecond);
BENCHMARK(BM_ArrowsPhysicsAlone)->Arg(100)->Arg(1000)->Unit(benchmark::kMicrosecond);
BENCHMARK(BM_TorchesBurning)->Arg(100)->Arg(1000)->Unit(benchmark::kMicrosecond);
BENCHMARK(BM_TorchesWithoutAI)->Arg(100)->Arg(1000)->Unit(benchmark::kMicrosecond);
