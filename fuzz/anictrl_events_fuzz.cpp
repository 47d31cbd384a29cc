// ============================================================================
//  anictrl_events_fuzz.cpp - the human controller after animations with any
//  event tags: its per-frame actions, and attacks, parades and hits among
//  doubles
//
//  Model scripts give animations event tags with any words ("DEF_OPT_FRAME"
//  bare or with junk, "DEF_HIT_LIMB" with no, empty or too many names,
//  MODELTAGs naming missing nodes, unknown tags). The input's first byte
//  picks one of two scenes, both built once; the rest drives it:
//  - even: the moving scene. A level built in code (ground, ledges of the
//    three heights, a cliff, deep water); each input brings a new human.
//    A count of tags, each (animation, tag kind, frame, four words of a
//    length byte and its letters), then steps of two bytes (action,
//    argument): the controller jumps, climbs, falls and turns frame by frame
//    in whatever state the input drives it into.
//  - odd: the melee scene. The attacks' tags first (DEF_OPT_FRAME with any
//    text, DEF_HIT_LIMB and the model's MODELTAG with up to four names,
//    known, unknown or empty), then 4-byte steps of an operation byte and
//    three argument bytes: attacks, frames, parades, moves, the grab test,
//    damages and weapon values of any size, enemies coming and going,
//    objects placed at the limbs.
//  Nothing may crash, the vobs' places and the controllers' numbers stay
//  finite, and no movement bracket is left open.
// ============================================================================
#include "zAniCtrlFuzz.h"

#include "zFrameClock.h"
#include "zModel.h"
#include "zModelProto.h"
#include "zSimHuman.h"
#include "zSimMelee.h"
#include "zSimPlayer.h"
#include "zVob.h"

#include <climits>
#include <cmath>
#include <cstdlib>
#include <iterator>
#include <string>
#include <vector>

namespace moving {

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

void Build()
{
    s_sim = new zCPlayerSim;
    zCSimLevel& level = s_sim->level;
    level.Ground(-2000, -2000, 2000, 2000);
    level.Block(zVEC3(-300, -10, 60), zVEC3(-100, 90, 400));
    level.Block(zVEC3(-100, -10, 60), zVEC3(100, 150, 400));
    level.Block(zVEC3(100, -10, 60), zVEC3(300, 230, 400));
    level.Block(zVEC3(-300, -10, -800), zVEC3(300, 400, -400));
    level.WaterSurface(400, -400, 1000, 400, 200);
    level.Compile();
}

void Run(const uint8_t* data, size_t size)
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
}

} // namespace moving

namespace melee {

zCSimMeleeRig* s_rig = nullptr;
oCAniCtrl_Human::zTMeleeObjectCalls s_calls;                   // the rig's, which the moving scene resets

const char* const kNames[] = { "BIP01 R HAND", "BIP01 L HAND", "BIP01 R FOOT", "BIP01 L FOOT",
                               "ZS_RIGHTHAND", "BIP01",        "",             "BIP01 TAIL" };
const char* const kAttacks[] = { "T_FISTAT1", "T_FISTAT1STEP", "T_FISTAT2", "T_FISTATTACKL", "S_FISTAIM", "" };
const int kValues[] = { 0, 1, 10, 20, 39, 40, -5, INT_MAX, INT_MIN, 1000000 };

// Reads the tags' texts from the front of the input; returns the bytes used.
size_t ReadTags(const uint8_t* data, size_t size)
{
    zCModel* model = s_rig->model;
    zCModelAniEventRec* tags = model->GetAniInst("T_FISTAT1")->protoAni->aniEvents;
    zCModelAniEventRec* modelTag = model->GetBaseProto()->modelTags[0];
    size_t at = 0;
    // The optimal frame: up to 12 bytes of any text.
    const size_t length = size > 0 ? std::min<size_t>(data[0] % 13, size - 1) : 0;
    tags[0].string[0] = zTEXT(reinterpret_cast<const char*>(data + 1), length);
    at = size > 0 ? 1 + length : 0;
    for (int i = 0; i < 4; i++) {
        const uint8_t pick = at < size ? data[at++] : 6;
        tags[1].string[i] = kNames[pick % 8];
        modelTag->string[i] = kNames[(pick >> 3) % 8];
    }
    return at;
}

void CheckState(const oCAniCtrl_Human& ctrl)
{
    const float values[] = { ctrl.moveDistance, ctrl.moveDone, ctrl.moveNow, ctrl.attackerFrame };
    for (float v : values)
        if (!std::isfinite(v))
            abort();
    if (ctrl.hitCheckArmed != 0 && ctrl.hitCheckArmed != 1)
        abort();
    const zVEC3 p = s_rig->fighter->GetWorldPosition();
    if (!std::isfinite(p.x) || !std::isfinite(p.y) || !std::isfinite(p.z))
        abort();
}

// Everything an input added to the world (objects, sparks) goes again; the
// fighter goes home.
void Clear()
{
    std::vector<zCVob*> added;
    zCVobTreeNode& root = s_rig->level.world.GetGlobalVobTree();
    for (zCVobTreeNode* n = root.GetFirstChild(); n; n = n->GetNextChild())
        if (n->GetVob() && n->GetVob() != s_rig->fighter && n->GetVob() != s_rig->enemy)
            added.push_back(n->GetVob());
    for (zCVob* vob : added)
        delete vob;
    s_rig->objectHits.clear();
    s_rig->fighter->SetWorldPosition(zVEC3(0, 100, 0));
    s_rig->fighter->enemy = s_rig->enemy;
    s_rig->enemy->hitsReceived.clear();
    s_rig->fighter->attackKindNames.clear();
}

void Build()
{
    s_rig = new zCSimMeleeRig;
    s_calls = oCAniCtrl_Human::meleeObjectCalls;
}

void Run(const uint8_t* data, size_t size)
{
    zCSimMeleeRig& rig = *s_rig;
    oCAniCtrl_Human::ResetStatics();
    oCAniCtrl_Human::meleeObjectCalls = s_calls;
    oCAniCtrl_Human& ctrl = rig.ctrl;
    oCAniCtrl_Human& defender = rig.enemyCtrl;
    int objects = 0;
    zframeClock.SetFrameTime(40.0f);
    ctrl.moveAni = nullptr;
    ctrl.hitCheckArmed = 0;
    ctrl.Slot(oCAniCtrl_Human::ANI_ATTACK) = nullptr;
    defender.paradeAttacker = nullptr;

    for (size_t at = ReadTags(data, size); at + 4 <= size; at += 4) {
        const uint8_t op = data[at], a = data[at + 1], b = data[at + 2], c = data[at + 3];
        switch (op % 12) {
        case 0: {                                       // an attack (the empty name: none)
            const char* name = kAttacks[a % 6];
            ctrl.StartAttackAni(*name ? rig.model->GetAniInst(name) : nullptr);
            break;
        }
        case 1:                                         // frames
            for (int i = 0; i <= b % 8; i++) {
                zframeClock.SetFrameTime(float(a % 120));
                rig.model->ProcessAniFrame();
                ctrl.UpdateAniMove();
                ctrl.CheckMeleeHit();
            }
            break;
        case 2:                                         // the enemy somewhere, or none
            rig.fighter->enemy = a % 5 == 0 ? nullptr : rig.enemy;
            rig.enemy->SetWorldPosition(rig.fighter->GetWorldPosition() +
                                        zVEC3(float(int8_t(b)) * 4.0f, float(int8_t(c)), float(a) * 2.0f));
            break;
        case 3:                                         // strength and weapons
            rig.fighter->strength = kValues[a % 10];
            rig.fighter->weaponDamage = kValues[b % 10];
            rig.enemy->weaponDamage = kValues[c % 10];
            break;
        case 4:                                         // the defender's side
            defender.SetParadeAttacker(a & 1 ? rig.fighter : nullptr);
            if (defender.CheckParadeAgainst(rig.fighter) && (b & 1))
                defender.StartParade(rig.fighter, kValues[b % 10], kValues[c % 10]);
            defender.HasPendingParade();
            defender.IsDefending();
            break;
        case 5:                                         // a move of any length
            ctrl.StartAniWithMove(rig.model->GetAniInst(kAttacks[a % 5]), float(int16_t(b | (c << 8))));
            ctrl.UpdateAniMove();
            break;
        case 6:                                         // an object at a limb
            if (objects++ < 16)
                rig.AddObject(rig.NodePosition(kNames[a % 6]), float(b % 64),
                              (c & 3) == 0 ? zVOB_TYPE_MOB : (c & 3) == 1 ? zVOB_TYPE_ITEM : zVOB_TYPE_NORMAL);
            break;
        case 7:                                         // the grab test
            ctrl.HitVobWithNode(kNames[a % 8]);
            break;
        case 8:
            ctrl.EnterFightStand();
            break;
        case 9:                                         // an attack from a body of any height
            rig.fighter->bbox3DWS.maxs.y = rig.fighter->bbox3DWS.mins.y + float(int8_t(a));
            ctrl.StartAttackAni(rig.model->GetAniInst("T_FISTAT2"));
            break;
        case 10:                                        // the session's values are 0 here; the move ends
            ctrl.moveAni = nullptr;
            break;
        default:
            ctrl.SetHitCheckArmed(a & 1);
            break;
        }
        CheckState(ctrl);
        CheckState(defender);
    }
    Clear();
}

} // namespace melee

extern "C" int LLVMFuzzerInitialize(int*, char***)
{
    zAniCtrlFuzzInit("anictrleventsfuzz");
    moving::Build();
    melee::Build();
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    if (size > 0 && (data[0] & 1))
        melee::Run(data + 1, size - 1);
    else
        moving::Run(size > 0 ? data + 1 : data, size > 0 ? size - 1 : 0);
    return 0;
}
