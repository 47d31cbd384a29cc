// ============================================================================
//  lightning_fuzz.cpp - the lightning among candidates that move, stand
//  behind a wall, leave the world, and its phases in any order
//
//  The level is a floor with a wall across +z at 800. Per case a caster and
//  six figures (boxes with a shown visual) stand where the first bytes put
//  them; the lightning of the shipped SPELLFX_LIGHTNING is bound, put into
//  the world and opened. Each further byte pair is an action and its
//  argument: a candidate list (bits of the argument pick the figures, the
//  caster first and maybe twice, a vob outside the world too), InvestNext,
//  Cast, Stop, Open again, a figure moved, a figure taken out of the world,
//  or frames only; every action is followed by a frame of every effect in
//  the world. A Fatal report ends the case; positions must stay finite.
// ============================================================================
#include "zFXFuzz.h"

#include "oVisFX_Lightning.h"
#include "zSimLevel.h"

namespace {

zCSimLevel* s_level = nullptr;

zCVob* Figure(const zVEC3& at) { return s_level->FigureStandIn(at, zVEC3(50.0f, 100.0f, 50.0f)); }

zVEC3 Place(zCFXFuzzInput& in)
{
    return zVEC3(float(int8_t(in.Byte())) * 10.0f, 100.0f, float(in.Byte()) * 6.0f);
}

void Play(zCFXFuzzInput& in)
{
    zCWorld& world = s_level->world;
    zCVob* caster = Figure(zVEC3(0.0f, 100.0f, 0.0f));
    zCVob* figures[6];
    int ids[6];
    for (int i = 0; i < 6; i++) {
        figures[i] = Figure(Place(in));
        ids[i] = figures[i]->GetID();
    }
    auto alive = [&](int i) { return world.HoldsVob(figures[i]) && figures[i]->GetID() == ids[i]; };
    zCVob outside;
    try {
        CFXVis_Lightning* bolt = new CFXVis_Lightning;
        bolt->SetByScript("SPELLFX_LIGHTNING");
        world.InsertVob(bolt->GetVob());
        bolt->Open();
        zCVob* boltVob = bolt->GetVob();
        const int boltID = boltVob->GetID();
        for (int step = 0; step < 60 && in.More(); step++) {
            if (!world.HoldsVob(boltVob) || boltVob->GetID() != boltID || boltVob->ai != bolt)
                break;
            const uint8_t action = in.Byte(), arg = in.Byte();
            switch (action % 9) {
            case 0: {
                zCArray<zCVob*> list;
                list.Append(caster);
                for (int i = 0; i < 6; i++)
                    if ((arg & (1 << i)) && alive(i))
                        list.Append(figures[i]);
                if (arg & 0x40)
                    list.Append(caster);
                if (arg & 0x80)
                    list.Append(&outside);
                bolt->Init(list);
                break;
            }
            case 1: case 2: bolt->InvestNext(); break;
            case 3: bolt->Cast(); break;
            case 4: bolt->Stop(arg & 1); break;
            case 5: bolt->Open(); break;
            case 6:
                if (alive(arg % 6))
                    figures[arg % 6]->SetWorldPosition(Place(in));
                break;
            case 7:
                if (alive(arg % 6)) {
                    world.TakeOutVob(figures[arg % 6]);
                    figures[arg % 6]->Release();
                }
                break;
            default: break;
            }
            for (int f = 0; f < 1 + (arg >> 6); f++)
                zFXFuzzFrame(&world);
        }
    } catch (const zTFuzzFatalEnd&) {
    }
    world.DeleteVobs(nullptr);                                  // the lightning goes with its vob
}

}  // namespace

extern "C" int LLVMFuzzerInitialize(int*, char***)
{
    zFXFuzzInit("boltfuzz");
    static zCSimLevel level;
    level.Ground(-2000.0f, -2000.0f, 2000.0f, 3000.0f);
    level.Wall(zVEC3(0.0f, 0.0f, 800.0f), zVEC3(0.0f, 0.0f, -1.0f), 4000.0f, 0.0f, 600.0f);
    level.Compile();
    s_level = &level;
    if (!zFXFuzzLoadEffects(zFXFuzzShipped("VISUALFX/VISUALFX.D")))
        abort();
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    zCFXFuzzInput in(data, size);
    zSRand(1);
    zframeClock.Reset();
    Play(in);
    return 0;
}
