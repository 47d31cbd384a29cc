// ============================================================================
//  zSimNpc.h - a character for the runner, the tests, benchmarks and fuzz
//  targets of the animation controller: it answers the NPC interface from
//  its fields and records what it is told
// ============================================================================
#pragma once

#include "oNpcInterface.h"

#include <algorithm>
#include <string>
#include <vector>

// Answers the NPC interface from plain public fields: a caller sets the fields up, runs the code
// that drives the character, then reads back what it was told. Queries mostly return a field;
// orders mostly append a word to `commands`, and other reports go into vectors or counters of
// their own. A few orders change later answers, as SetFightRanges does for GetFightRangeClass and
// ChangeAttribute for IsDead. Queued orders are recorded but not carried out. The object pointers
// it holds are not deleted here, so what they point to must outlive their use.
class zCSimNpc : public oCNpcInterface {
public:
    int             GetGuild() override { return guild; }
    int             GetTrueGuild() override { return trueGuild; }
    int             GetFightMode() override { return fightMode; }
    void            SetFightMode(int mode) override { fightMode = mode; }
    int             GetNextFightMode(int mode, int step) override
    {
        // The usable modes are the bits of `usableModes`, wrapping within 1 to 9.
        for (int i = 1; i <= 9; i++) {
            // In C++ the remainder of a negative number is negative, so 9 is added before the
            // second remainder. Mode 1 with step -1 gives (0 - 1) % 9 = -1, then 8, then mode 9;
            // mode 9 with step 1 gives 9 % 9 = 0, so mode 1. With a step of 1 or -1 the ninth try
            // lands on the starting mode again, so a sole usable mode is found from itself.
            const int m = ((mode - 1 + step * i) % 9 + 9) % 9 + 1;
            if (usableModes & (1 << m))
                return m;
        }
        // No mode reached has its bit set. Bit 0 of `usableModes` plays no part, as m runs from 1
        // to 9.
        return 0;
    }
    void            OpenSpellBook(int mode) override { commands.push_back("OPENBOOK" + std::to_string(mode)); }
    void            CloseSpellBook(int mode, int) override { commands.push_back("CLOSEBOOK" + std::to_string(mode)); }
    zCModel*        GetModel() override { return model; }
    bool            HasFightTalent(int mask) override
    {
        // The mask is recorded before the answer, so refused questions show too. One shared bit is
        // enough for a yes: talents 6 asked with mask 2 give true, and mask 0 gives false.
        talentAsks.push_back(mask);
        return (fightTalents & mask) != 0;
    }
    void            SetFightRanges(int step, int far, int third) override
    {
        // Replaces the earlier values, so the vector has three entries from the first call on. The
        // readers below test for that size to tell whether ranges were ever set.
        ranges = { step, far, third };
        rangeCalls++;
    }
    void            SetFightRangeBase(int base) override
    {
        rangeBase = base;
        rangeBaseCalls++;
    }
    bool            IsPlayer() override { return player; }
    bool            HasAnyTalent(int mask) override { return (talents & mask) != 0; }
    bool            IsInState(int s) override { return programState == s; }
    void            StartAIState(int s) override { programState = s; }
    void            GetAngles(zCVob*, float& azimuth, float& elevation) override
    {
        azimuth = angles[0];
        elevation = angles[1];
    }
    // Only indices 0 and 6 have a field behind them; any other index reads as 0.
    int             GetAttribute(int index) override { return index == 0 ? hitPoints : index == 6 ? strength : 0; }
    void            ChangeAttribute(int index, int delta) override
    {
        // Hit points stop at zero but have no upper limit: 5 with a delta of -8 leaves 0. Changes
        // to other attributes, strength included, are dropped, and reaching zero does not call
        // Die.
        if (index == 0)
            hitPoints = std::max(0, hitPoints + delta);
    }
    bool            IsDead() override { return hitPoints <= 0; }
    // Only counts the call. IsDead goes by the hit points alone, so the two can differ.
    void            Die() override { deaths++; }
    void            DeleteAllCommands() override { commands.clear(); }
    void            QueueRemoveWeapon() override { commands.push_back("REMOVEWEAPON"); }
    void            QueueDropAll() override { commands.push_back("DROPALL"); }
    void            SetTorchAni(int on) override { torchAni.push_back(on); }
    void            ApplyFallDamage(float distance) override { fallDamages.push_back(distance); }
    // melee
    oCNpcInterface* GetEnemy() override { return enemy; }
    oCAniCtrl_Human* GetAniCtrl() override { return aniCtrl; }
    int             GetFightRangeClass(float& distance) override
    {
        // Before SetFightRanges is called both values are 0 and only `rangeBase` carries a
        // distance setting into the call below.
        const int step = ranges.size() == 3 ? ranges[0] : 0, far = ranges.size() == 3 ? ranges[1] : 0;
        // Without an enemy the answer is 2 and `distance` is left unwritten, so the caller must
        // not rely on it then.
        return enemy ? oFightRangeClassTo(*this, *enemy, rangeBase, step, far, distance) : 2;
    }
    int             GetFightRangeBase() override { return rangeBase; }
    int             GetThirdFightRange() override { return ranges.size() == 3 ? ranges[2] : 0; }
    int             GetWeaponDamage() override { return weaponDamage; }
    void            GetAttackKind(const zTEXT& name, int& attackerClass, int& material) override
    {
        attackKindNames.push_back(name);
        attackerClass = 0;
        material = attackMaterial;
    }
    void            GetArmorHitKind(int& targetClass, int& material, int) override
    {
        targetClass = 0;
        material = armorMaterial;
    }
    void            ReceiveHitFromVob(zCVob* hitter, oCNpcInterface* attacker, const zVEC3* contact) override
    {
        // The contact point is copied, so the record outlives the caller's vector. A null contact
        // is stored as a zero vector; `hasContact` tells it from a real hit at the origin. Hit
        // points are not touched here.
        hitsReceived.push_back({ hitter, attacker, contact != nullptr, contact ? *contact : zVEC3(0.0f) });
    }

    // ---- the human AI's frame and the player's keys ----
    void            Note(const char* call)
    {
        if (recordCalls)
            calls.push_back(call);
    }
    void            UpdateTempAttitude() override { Note("UpdateTempAttitude"); }
    void            StateMachineDoAI() override { Note("StateMachineDoAI"); }
    void            UpdateStealing() override { Note("UpdateStealing"); }
    void            PerceiveSurroundings() override { Note("PerceiveSurroundings"); }
    void            NpcAIStep() override { Note("NpcAIStep"); }
    void            UpdateSpellBooks() override { Note("UpdateSpellBooks"); }
    void            UpdateSlotVobs() override { Note("UpdateSlotVobs"); }
    void            UpdateStatusTimers() override { Note("UpdateStatusTimers"); }
    void            UpdateNews() override { Note("UpdateNews"); }
    // The answer comes from `queueEmpty`, not from `commands`: recording an order does not make
    // the queue look filled. The question itself is logged among the upkeep calls.
    int             IsAIQueueEmpty() override
    {
        Note("IsAIQueueEmpty");
        return queueEmpty;
    }
    int             GetMoveLock() override { return moveLock; }
    zCVob*          GetFocusVob() override { return focus; }
    zCVob*          GetCarryVob() override { return carried; }
    zCVob*          GetPushVob() override { return pushed; }
    void            SetPushVob(zCVob* vob) override { pushed = vob; }
    // Hand 0 is the right and 1 the left; any other number answers null.
    zCVob*          GetItemInHand(int hand) override { return hand == 0 ? rightHand : hand == 1 ? leftHand : nullptr; }
    bool            FreeLineOfSight(zCVob*) override { return sight; }
    int             MayTake(zCVob*) override { return mayTake; }
    void            TurnToEnemy() override { commands.push_back("TURNTOENEMY"); }
    int             FollowersJump(const zVEC3&, const zVEC3&) override { commands.push_back("FOLLOWERSJUMP"); return 0; }
    void            NotifyNoise(int kind) override { noises.push_back(kind); }
    void            StartStealing(oCNpcInterface*) override { commands.push_back("STEAL"); }
    void            StartPlundering(oCNpcInterface*) override { commands.push_back("PLUNDER"); }
    void            CallFromAfar(oCNpcInterface*, const zTEXT& state) override { commands.push_back("CALL " + state); }
    void            AddressForDialogue(oCNpcInterface*) override { commands.push_back("TALK"); }
    // Takes effect at once, so GetCarryVob answers null afterwards. QueueDropMob only records its
    // word and leaves `carried` set.
    void            ExecDropFall() override { commands.push_back("DROPFALL"); carried = nullptr; }
    void            QueueDropItemInHand(int hand) override { commands.push_back("DROPITEM" + std::to_string(hand)); }
    void            QueueDrawWeapon1(int mode) override { commands.push_back("DRAWWEAPON" + std::to_string(mode)); }
    void            QueueRemoveWeapon1() override { commands.push_back("REMOVEWEAPON1"); }
    void            QueueSetWalkMode(int mode) override { commands.push_back("WALKMODE" + std::to_string(mode)); }
    void            QueueFightAim() override { commands.push_back("FIGHTAIM"); }
    void            QueuePutTorchRight() override { commands.push_back("TORCHRIGHT"); }
    void            QueuePutTorchLeft() override { commands.push_back("TORCHLEFT"); }
    // The recorded words of this method and the next do not follow their names: this one leaves
    // TAKEITEM, QueueTakeItem leaves TAKENPC. Checks on `commands` must match the words.
    void            QueueTakeItemAlt(zCVob*) override { commands.push_back("TAKEITEM"); }
    void            QueueTakeItem(zCVob*) override { commands.push_back("TAKENPC"); }
    void            QueueTakeMob(zCVob*) override { commands.push_back("TAKEMOB"); }
    // Both throws share `throwSpeeds`, in call order. DeleteAllCommands empties `commands` but not
    // the speeds, so the two lists no longer line up after it.
    void            QueueThrowItemInHand(float speed) override { commands.push_back("THROWITEM"); throwSpeeds.push_back(speed); }
    void            QueueThrowMob(float speed) override { commands.push_back("THROWMOB"); throwSpeeds.push_back(speed); }
    void            QueueDropMob() override { commands.push_back("DROPMOB"); }
    void            QueuePlayAniEx(const zTEXT& aniName, int) override { commands.push_back("PLAYANI " + std::string(aniName.c_str())); }

    int             guild = 1;
    int             trueGuild = 1;
    int             fightMode = 0;
    int             fightTalents = 0;
    bool            player = false;
    // Several modes are combined by or: modes 1 and 3 are (1 << 1) | (1 << 3) = 10.
    int             usableModes = 1 << 1;                       // bit m: mode m usable (fists)
    int             programState = 0;
    float           angles[2] = {};                             // what GetAngles answers
    // Above zero, so a fresh character counts as alive; a single change of -1 makes IsDead true.
    int             hitPoints = 1;
    int             talents = 0;                                // bit 0 (mask 1): sneaking
    zCModel*        model = nullptr;                            // not owned
    // What it was told and asked.
    std::vector<int> talentAsks;                                // HasFightTalent's masks
    std::vector<int> ranges;                                    // the last SetFightRanges
    int             rangeCalls = 0;
    // Passed on as it stands by GetFightRangeClass until a base is set; `rangeBaseCalls` tells
    // whether SetFightRangeBase was called.
    int             rangeBase = -12345;
    int             rangeBaseCalls = 0;
    int             deaths = 0;
    std::vector<std::string> commands;                          // the queued AI commands, by name
    std::vector<int> torchAni;                                  // SetTorchAni's arguments
    std::vector<float> fallDamages;                             // ApplyFallDamage's distances
    // melee
    oCNpcInterface* enemy = nullptr;                            // not owned
    oCAniCtrl_Human* aniCtrl = nullptr;                         // what GetAniCtrl answers; not owned
    int             strength = 0;                               // attribute 6
    int             weaponDamage = 0;
    int             attackMaterial = 0;
    int             armorMaterial = 0;
    // One ReceiveHitFromVob call. The two pointers are kept as given, so they may only be followed
    // while their objects live.
    struct zTHit {
        zCVob*          hitter;
        oCNpcInterface* attacker;
        bool            hasContact;
        zVEC3           contact;
    };
    std::vector<zTHit> hitsReceived;
    std::vector<std::string> attackKindNames;                   // GetAttackKind's names
    // the human AI's frame and the player's keys
    int             queueEmpty = 1;                             // what IsAIQueueEmpty answers
    int             moveLock = 0;
    int             mayTake = 1;
    bool            sight = true;                               // what FreeLineOfSight answers
    zCVob*          focus = nullptr;                            // the vobs it answers with; not owned
    zCVob*          carried = nullptr;
    zCVob*          pushed = nullptr;
    zCVob*          rightHand = nullptr;
    zCVob*          leftHand = nullptr;
    std::vector<std::string> calls;                             // the frame's upkeep calls, in order
    bool            recordCalls = true;                         // false: `calls` stays as it is (benchmarks)
    std::vector<int> noises;                                    // NotifyNoise's kinds
    std::vector<float> throwSpeeds;
};
