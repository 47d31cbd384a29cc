// ============================================================================
//  anictrl_melee_fuzz.cpp - attacks, parades and hits among doubles, with
//  the hit tags of any model script
//
//  The melee scene is built once; each input first gives the attacks their
//  tags (DEF_OPT_FRAME with any text, DEF_HIT_LIMB and the model's MODELTAG
//  with up to four names, known, unknown or empty), then runs a series of
//  4-byte steps: an operation byte and three argument bytes. Attacks,
//  frames, parades, moves, the grab test, damages and weapon values of any
//  size, enemies coming and going, objects placed at the limbs. Nothing may
//  crash, and the controller's numbers and the fighter's place stay numbers.
// ============================================================================
#include "zAniCtrlFuzz.h"

#include "zFrameClock.h"
#include "zModelProto.h"
#include "zSimMelee.h"

#include <climits>
#include <string>
#include <vector>

namespace {

zCSimMeleeRig* s_rig = nullptr;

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

} // namespace

extern "C" int LLVMFuzzerInitialize(int*, char***)
{
    zAniCtrlFuzzInit("anictrlmeleefuzz");
    s_rig = new zCSimMeleeRig;
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    zCSimMeleeRig& rig = *s_rig;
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
    return 0;
}
