// ============================================================================
//  bench_spells.cpp - the NPCs' spell books and status timers, and the
//  status screen
//
//  - BM_SpellBooksAndTimers: 200 and 2,000 NPCs, each with a magic book
//    (light, fireball, heal) and a psi book (forget, control), run their
//    books' frame and their status timers once per 40 ms frame. "per_npc"
//    should stay flat over the counts (linear).
//  - BM_StatusScreen: the player's status screen with 25, 50 and 100 points
//    a row (will, mana, hit points, strength), drawn through a renderer that
//    only counts its blits. "per_blit" should stay flat over the counts.
//  NPCs, books and pictures are made outside the timing. No peer.
// ============================================================================
#include <benchmark/benchmark.h>

#include "oNpcTestKit.h"

#include "oSpell.h"
#include "oVisFX.h"
#include "zBareRenderer.h"
#include "zFrameClock.h"
#include "zGrafix.h"
#include "zScratchRoot.h"
#include "zView.h"

#include <fstream>
#include <memory>
#include <sstream>
#include <vector>

namespace {

std::vector<uint8_t> Shipped(const char* rel)
{
    std::ifstream in(std::string(SKARBEL_DATA_DIR) + "/scripts/" + rel, std::ios::binary);
    std::stringstream text;
    text << in.rdbuf();
    const std::string s = text.str();
    return std::vector<uint8_t>(s.begin(), s.end());
}

std::vector<uint8_t> Bytes(const std::string& s) { return std::vector<uint8_t>(s.begin(), s.end()); }

// Every spell's look, bare.
void PutLooks(zCScratchRoot& root)
{
    std::string looks;
    for (int id = 0; id < kSpellNumIDs; id++)
        looks += std::string("instance SPELLFX_") + CSpl_Spell::GetSpellName(id) + " (CFX_BASE) {};\n";
    root.Put("visualfx.src", Bytes("VFXCLASSES.D\nVFX.D\n"));
    root.Put("VFXCLASSES.D", Shipped("VISUALFX/VISUALFX_CLASSES.D"));
    root.Put("VFX.D", Bytes(looks));
}

void BM_SpellBooksAndTimers(benchmark::State& state)
{
    const int count = int(state.range(0));
    zCScratchRoot root;
    PutLooks(root);
    CFXVis_Base::InitVisualFXParser();
    oCNpcTestWorld kit;
    if (!kit.Parse("")) {
        state.SkipWithError("the NPC class does not compile");
        return;
    }
    std::vector<std::unique_ptr<oCNpc>> npcs;
    for (int i = 0; i < count; i++) {
        auto npc = std::make_unique<oCNpc>();
        npc->block.attribute[NPC_ATR_HITPOINTS] = 5;
        npc->block.attribute[NPC_ATR_HITPOINTS_MAX] = 10;
        for (int spell : { 0, 1, 5, 12, 15 })
            npc->LearnSpell(spell);
        npcs.push_back(std::move(npc));
    }
    zframeClock.SetFrameTime(40.0f);
    zframeClock.frameTime = 40;
    for (auto _ : state)
        for (auto& npc : npcs) {
            npc->UpdateSpellBooks();
            npc->UpdateStatusTimers();
        }
    state.counters["per_npc"] = benchmark::Counter(double(state.iterations()) * count,
                                                   benchmark::Counter::kIsRate | benchmark::Counter::kInvert);
    npcs.clear();
    CFXVis_Base::FreeVisualFXParser();
}

class zCCountingRenderer : public zCBareRenderer {
public:
    void Vid_BlitGfx(const uint16_t* pixels, int, int, int x, int, int) override { blits += pixels && x >= 0; }
    int64_t blits = 0;
};

class zCBenchScreen : public zCView {
public:
    zCBenchScreen(int w, int h)
    {
        pixelWidth = w;
        pixelHeight = h;
    }
};

std::vector<uint8_t> Tga(int w, int h)
{
    std::vector<uint8_t> b(18, 0);
    b[2] = 2, b[12] = uint8_t(w), b[14] = uint8_t(h), b[16] = 24;
    b.resize(b.size() + size_t(3 * w * h), 0x40);
    return b;
}

void BM_StatusScreen(benchmark::State& state)
{
    const int points = int(state.range(0));
    zCScratchRoot root;
    zCImage2D::ResetState();
    for (const char* name : { "le.tga", "man.tga", "psi.tga", "str.tga", "dex.tga", "swo.tga", "bow.tga" })
        root.Put(name, Tga(8, 8));
    oCNpcTestWorld kit;
    zCCountingRenderer renderer;
    zCBenchScreen screen(1600, 1200);
    zCRenderer* previousRenderer = zrenderer;
    zCView* previousScreen = zCView::s_screen;
    zrenderer = &renderer;
    zCView::s_screen = &screen;
    oCNpc::InitStatusScreen();
    oCNpc npc;
    npc.spells = 1ull << 0 | 1ull << 12;
    npc.SetFightMode(1);
    for (int a : { NPC_ATR_HITPOINTS, NPC_ATR_MANA, NPC_ATR_WILL, NPC_ATR_STRENGTH })
        npc.block.attribute[a] = points;
    for (auto _ : state)
        npc.DrawStatusScreen();
    state.counters["per_blit"] = benchmark::Counter(double(renderer.blits),
                                                    benchmark::Counter::kIsRate | benchmark::Counter::kInvert);
    oCNpc::FreeStatusScreen();
    zCView::s_screen = previousScreen;
    zrenderer = previousRenderer;
}

} // namespace

BENCHMARK(BM_SpellBooksAndTimers)->Arg(200)->Arg(2000);
BENCHMARK(BM_StatusScreen)->Arg(25)->Arg(50)->Arg(100);
