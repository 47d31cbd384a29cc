// ============================================================================
//  anictrl_events_fuzz.cpp - the human controller's per-frame actions after
//  animations with any event tags
//
//  Model scripts give animations event tags with any words ("DEF_OPT_FRAME"
//  bare or with junk, "DEF_HIT_LIMB" with no, empty or too many names,
//  unknown tags); the controller reads them and then jumps, climbs, falls and
//  turns frame by frame in whatever state the input drives it into. Nothing
//  may crash, the vob's place and the controller's numbers stay finite, and
//  no movement bracket is left open.
//
//  The level is built once in code (ground, ledges of the three heights, a
//  cliff, deep water); each input brings a new human. The input: a count of
//  tags, each (animation, tag kind, frame, four words of a length byte and
//  its letters), then steps of two bytes (action, argument).
// ============================================================================
#include "zFuzzApp.h"
#include "zWorldFuzz.h"

#include "oAniCtrl_Human.h"
#include "zFrameClock.h"
#include "zModel.h"
#include "zSimHuman.h"
#include "zSimNpc.h"
#include "zSimPlayer.h"
#include "zVob.h"

#include <cmath>
#include <cstdlib>
#include <iterator>
#include <string>
#include <vector>

namespace {

using H = oCAniCtrl_Human;

zCPlayerSim* s_sim = nullptr;

const char* const kTags[] = { "DEF_OPT_FRAME", "DEF_HIT_LIMB", "DEF_WINDOW", "", "DEF_OPT_FRAMEX" };
const char* const kAnis[] = { "S_RUN", "S_RUNL", "S_JUMPSTAND", "T_JUMPSTAND_2_JUMPUPLOW", "S_JUMPUPLOW",
                              "T_JUMPUPMID_2_STAND", "S_JUMPUP", "S_HANG", "T_HANG_2_STAND", "S_FALLDN",
                              "S_FALL", "S_JUMP", "T_FALLDN_2_FALL", "S_FALLEN" };

// Reads `n` bytes from the input, or fewer at its end.
struct zTReader {
    const uint8_t* data;
    size_t size;
    size_t at = 0;
    int Byte() { return at < size ? data[at++] : 0; }
    std::string Word()
    {
        const int len = Byte() % 24;
        std::string w;
        for (int i = 0; i < len && at < size; i++)
            w += char(data[at++]);
        return w;
    }
};

// The tags of the input on the figure's animations (shared by every model
// of the figure: they are cleared first).
void PutTags(zTReader& in, zCModel* model)
{
    for (const char* name : kAnis)
        if (zCModelAniInst* inst = model->GetAniInst(name)) {
            delete[] inst->protoAni->aniEvents;
            inst->protoAni->aniEvents = nullptr;
            inst->protoAni->numAniEvents = 0;
        }
    const int count = in.Byte() % 8;
    for (int i = 0; i < count; i++) {
        zCModelAniInst* inst = model->GetAniInst(kAnis[in.Byte() % std::size(kAnis)]);
        zCModelAni* ani = inst ? inst->protoAni : nullptr;
        const int kind = in.Byte() % int(std::size(kTags));
        const int frame = in.Byte() - 64;
        std::string words[4];
        for (std::string& w : words)
            w = in.Word();
        if (!ani)
            continue;
        zCModelAniEventRec* events = new zCModelAniEventRec[size_t(ani->numAniEvents + 1)];
        for (int k = 0; k < ani->numAniEvents; k++) {
            events[k].aniEventType = ani->aniEvents[k].aniEventType;
            events[k].frameNr = ani->aniEvents[k].frameNr;
            events[k].tagString = ani->aniEvents[k].tagString;
            for (int s = 0; s < 4; s++)
                events[k].string[s] = ani->aniEvents[k].string[s];
        }
        zCModelAniEventRec& e = events[ani->numAniEvents];
        e.aniEventType = zCModelAniEventRec::zMDL_EVENT_TAG;
        e.frameNr = frame;
        e.tagString = kTags[kind];
        for (int s = 0; s < 4; s++)
            e.string[s] = words[s].c_str();
        delete[] ani->aniEvents;
        ani->aniEvents = events;
        ani->numAniEvents++;
    }
}

bool Finite(const zVEC3& v) { return std::isfinite(v.x) && std::isfinite(v.y) && std::isfinite(v.z); }

} // namespace

extern "C" int LLVMFuzzerInitialize(int*, char***)
{
    zWorldFuzzInit("anictrleventsfuzz");
    zCClassDef::RegisterList(zGetGameBaseClassList());
    zCClassDef::RegisterList(zGetCharacterClassList());
    s_sim = new zCPlayerSim;
    zCSimLevel& level = s_sim->level;
    level.Ground(-2000, -2000, 2000, 2000);
    level.Block(zVEC3(-300, -10, 60), zVEC3(-100, 90, 400));
    level.Block(zVEC3(-100, -10, 60), zVEC3(100, 150, 400));
    level.Block(zVEC3(100, -10, 60), zVEC3(300, 230, 400));
    level.Block(zVEC3(-300, -10, -800), zVEC3(300, 400, -400));
    level.WaterSurface(400, -400, 1000, 400, 200);
    level.Compile();
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    zTReader in{ data, size };
    zframeClock.Reset();
    zframeClock.SetFrameTime(40.0f);
    oCAniCtrl_Human::ResetStatics();
    zCVob* vob = s_sim->AddHuman(zVEC3(0.0f), zVEC3(0, 0, 1));
    zCHumanSimAI& ai = *s_sim->human;
    zCSimNpc& npc = *s_sim->humanNpc;
    zCModel* model = s_sim->model;
    PutTags(in, model);
    npc.hitPoints = 10;
    npc.usableModes = 0x3FE;
    ai.SetVob(&npc);                                    // the table read again, with the tags
    for (int row = 1; row <= H::NUM_ROWS; row++)
        ai.GetOptimalFrame(ai.GetAni(row));

    for (int steps = 0; in.at < in.size && steps < 400; steps++) {
        const int action = in.Byte();
        const int arg = in.Byte();
        switch (action % 18) {
        case 0: ai.SetWalkMode(arg % 8 - 1); break;
        case 1: ai.StartForward(); break;
        case 2: ai.GoToStand(); break;
        case 3: model->StartAniInst(ai.GetAni(1 + arg * 7 % H::NUM_ROWS), zCModel::zMDL_STARTANI_DEFAULT); break;
        case 4: ai.JumpUpOrForward(); break;
        case 5: ai.UpdateJump(); break;
        case 6: ai.UpdateFall(); break;
        case 7: ai.UpdateForwardJump(); break;
        case 8: {
            zVEC3 face(0.0f);
            const float a = float(arg) * 0.0246f;
            ai.ProbeGroundAt(vob->GetWorldPosition(), zVEC3(std::sin(a), 0.0f, std::cos(a)) * float(arg * 2), face);
            if (!Finite(face))
                abort();
            break;
        }
        case 9: ai.Turn(float(arg - 128) / 32.0f, arg & 1); break;
        case 10: npc.hitPoints = arg % 3; ai.CheckDeath(); break;
        case 11: ai.StartDrawWeapon(arg % 10); break;
        case 12: ai.velocity.y = float(arg - 128) * 10.0f; ai.fallDistance = float(arg) * 4.0f; break;
        case 13: vob->SetWorldPosition(zVEC3(float(arg % 16) * 60.0f - 400.0f, float(arg / 16) * 40.0f,
                                             float(arg % 7) * 100.0f - 700.0f)); break;
        case 14: model->StartAni(kAnis[arg % std::size(kAnis)], zCModel::zMDL_STARTANI_FORCE); break;
        case 15: ai.ledgeFound = arg & 1; ai.ledgePos = zVEC3(0.0f, float(arg), 60.0f); break;
        default:                                        // frames of any length up to 100 ms
            zframeClock.SetFrameTime(float(arg % 101));
            s_sim->Frame(zframeClock.frameTimeFloat);
            break;
        }
        if (zCVob::movingVobFlag || vob->movementMode != 0)
            abort();                                    // a bracket was left open
        if (!Finite(vob->GetWorldPosition()) || !std::isfinite(ai.climbSpeed) || ai.walkMode < 0 || ai.walkMode > 5)
            abort();
    }
    delete vob;
    return 0;
}
