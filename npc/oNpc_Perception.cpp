// ============================================================================
//  oNpc_Perception.cpp - how an NPC notices the world: the scan of its
//  surroundings by sight and smell, noises, deeds it witnesses, owned items
//  taken, friends' warnings; the assessments that hand what it noticed to
//  the scripts; the sight and sense tests
//
//  A perception fires only when its priority in the running state's set is
//  above the priority of what the NPC does now (`percCurrent`). With
//  `debugAI` set every perception call is written to the log.
// ============================================================================
#include "oNpc.h"

#include "oMob.h"
#include "oMobInter.h"
#include "oSpell.h"
#include "oSpellBook.h"
#include "oSpell_Kinds.h"
#include "zError.h"
#include "zFrameClock.h"
#include "zParser.h"
#include "zParser_Symbol.h"
#include "zWorld.h"

#include <algorithm>
#include <cmath>

namespace {

constexpr int kScanTime = 3000;                                 // ms between two scans
constexpr int kScanNow = 100000;                                // a timer that scans in the next frame
// This is 500 squared. IsNear compares it with a squared distance, so no square root is taken.
constexpr float kNearSq = 250000.0f;                            // 500 units
constexpr float kWitnessReach = 2000.0f;
constexpr float kOwnerReach = 1000.0f;
constexpr float kMobSearchReach = 1000.0f;
constexpr float kNoiseNear = 500.0f;
constexpr int kNoFunction = -99;                                // WarnFriends' log: the priority only

// Without a parser the binding is skipped silently. A null object is passed on as it is, which
// AssessItem and AssessMob use for ITEM.
void Bind(const char* name, void* object)
{
    if (zCScriptParser* parser = oCNpcStateMachine::GetParser())
        parser->SetInstanceByName(name, object);
}

// The length of d by the square-root-free estimate: the largest component a
// and the others b, c give a - a/16 + (b + c)/4 + (b + c)/8.
float EstimateLength(const zVEC3& d)
{
    // For d = (300, 0, -400) the sorted parts are 0, 300, 400, which gives 400 - 25 + 75 + 37.5 =
    // 487.5 where the true length is 500. Along one axis the estimate is short by a sixteenth. For
    // other directions it can also come out slightly long, so use it only where such an error does
    // not matter.
    float c[3] = { std::fabs(d.x), std::fabs(d.y), std::fabs(d.z) };
    std::sort(c, c + 3);
    const float a = c[2], rest = c[0] + c[1];
    return a - a / 16.0f + rest / 4.0f + rest / 8.0f;
}

// The scan's candidates: the room stays for the next scan on this thread.
zCArray<zCVob*>& ScanBuffer()
{
    thread_local zCArray<zCVob*> buffer;
    return buffer;
}

// Only the storage pointer and the two counts change hands. No element is copied, and each array
// afterwards owns what the other held.
void SwapBuffers(zCArray<zCVob*>& a, zCArray<zCVob*>& b)
{
    std::swap(a.array, b.array);
    std::swap(a.numAlloc, b.numAlloc);
    std::swap(a.numInArray, b.numInArray);
}

// The type is tested before the lookup, so a null or a vob of another kind gives null and callers
// need a single test.
oCNpc* NpcOf(zCVob* vob)
{
    return vob && vob->vobType == zVOB_TYPE_NSC ? oCNpc::FindLive(vob) : nullptr;
}

} // namespace

// ----------------------------------------------------------------------------
//  The assessments
// ----------------------------------------------------------------------------

void oCNpc::LogPerceptionCall(const zTEXT& label, int function, int perception)
{
    // This only reports. The callers repeat the tests themselves, so switching debugAI on or off
    // does not change which perception fires.
    if (!debugAI)
        return;
    zTEXT line = "U:NPC:" + GetName() + ":Call " + label + "...";
    const int priority = stateMachine.GetPerceptionPriority(perception);
    zCScriptParser* parser = oCNpcStateMachine::GetParser();
    const zCScriptSymbol* symbol = parser && function > 0 ? parser->GetSymbol(function) : nullptr;
    // This has to be tested before the missing symbol, because -99 has no symbol either and would
    // be logged as a function that was not found.
    if (function == kNoFunction) {
        line += "(" + zTEXT(priority) + ") ";
    } else if (!symbol) {
        zLOG::Info(line + "failure : Script function not found.");
        return;
    } else {
        line += "(" + symbol->name + "/" + zTEXT(priority) + ") ";
    }
    if (CanInterrupt(perception))
        line += "success.";
    else
        line += "failure : Current perception higher (" + stateMachine.GetStateText() + ")";
    zLOG::Info(line);
}

// The common path of nearly all assessments. A result of 1 means that the tests passed and the
// state machine was asked to react; what the state machine answered is not looked at.
int oCNpc::Assess(const char* label, int function, int perception, oCNpc* other, bool asState)
{
    LogPerceptionCall(label, function, perception);                             // 1
    const bool catchThief = perception == NPC_PERC_CATCHTHIEF;
    if (catchThief ? function < 0 : function == 0)                              // 2
        return 0;
    if (!CanInterrupt(perception))                                              // 3
        return 0;
    // The instances are bound before the start because CallScriptFunc runs the script at once. A
    // null other leaves OTHER bound to whatever it named before.
    Bind("SELF", this);                                                         // 4
    if (other)
        Bind("OTHER", other);
    // A state is only prepared here and runs in later frames through RunScriptState. The final 1
    // makes it run start, loop and end once each, without regard to the time of day.
    if (asState) {
        stateMachine.StartScriptState(function, perception, 1);
    } else {
        // Removing a weapon ends the running state first; damage does not.
        stateMachine.CallScriptFunc(function, perception, perception == NPC_PERC_REMOVEWEAPON ? 1 : 0);
    }
    return 1;
}

// Firing resets the timer, so the next scan is a full kScanTime away and does not break into the
// fresh reaction.
int oCNpc::AssessEnemy(oCNpc* other)
{
    const int fired = Assess("AssessEnemy", block.percAssessEnemy, NPC_PERC_ASSESSENEMY, other, true);
    if (fired)
        perceptionTimer = 0;
    return fired;
}

// One handler serves several perceptions and only the priority differs: NotifyAim passes
// NPC_PERC_ASSESSAIM, the scan and NotifyDrawWeapon pass NPC_PERC_ASSESSTHREAT. The timer reset
// matters for the calls from outside the scan, which has already zeroed it.
int oCNpc::AssessThreat(oCNpc* other, int perception)
{
    const int fired = Assess("AssessThreat", block.percAssessThreat, perception, other, true);
    if (fired)
        perceptionTimer = 0;
    return fired;
}

// An intruder at 500 units or more is not reacted to. The scan then gets 0 and goes on to the next
// lower perception.
int oCNpc::ObserveIntruder(oCNpc* other, int perception)
{
    if (!IsNear(other))                                         // silently: no log line
        return 0;
    const int fired = Assess("ObserveIntruder", block.percObserveIntruder, perception, other, true);
    if (fired)
        perceptionTimer = 0;
    return fired;
}

// The script is not told which item was sensed. ITEM is bound to null before the tests, so its old
// value is replaced even when nothing fires.
int oCNpc::AssessItem()
{
    Bind("ITEM", nullptr);
    const int fired = Assess("AssessItem", block.percAssessItem, NPC_PERC_ASSESSITEM, nullptr, true);
    if (fired)
        perceptionTimer = 0;
    return fired;
}

int oCNpc::AssessMob()
{
    Bind("ITEM", nullptr);
    const int fired = Assess("AssessMob", block.percAssessMob, NPC_PERC_ASSESSMOB, nullptr, true);
    if (fired)
        perceptionTimer = 0;
    return fired;
}

void oCNpc::AssessRemoveWeapon(oCNpc* other)
{
    Assess("RemoveWeapon", block.percRemoveWeapon, NPC_PERC_REMOVEWEAPON, other, false);
}

// Unlike Assess, this also binds VICTIM, and it binds OTHER even when the attacker is null. The
// last argument of 0 leaves the NPC's queued commands in place while the script function runs.
int oCNpc::ReactToDamage(oCNpc* attacker)
{
    LogPerceptionCall("ReactToDamage", block.percReactToDamage, NPC_PERC_REACTTODAMAGE);
    if (block.percReactToDamage == 0 || !CanInterrupt(NPC_PERC_REACTTODAMAGE))
        return 0;
    Bind("SELF", this);
    Bind("OTHER", attacker);
    Bind("VICTIM", this);
    stateMachine.CallScriptFunc(block.percReactToDamage, NPC_PERC_REACTTODAMAGE, 0);
    return 1;
}

void oCNpc::CatchThief(oCNpc* thief)
{
    Assess("CatchThief", block.percCatchThief, NPC_PERC_CATCHTHIEF, thief, true);
}

// ----------------------------------------------------------------------------
//  The scan
// ----------------------------------------------------------------------------

void oCNpc::PerceiveSurroundings()
{
    const oCNpcStateMachine& sm = stateMachine;
    // With none of these four enabled the timer stands still, so enabling one later resumes the
    // count where it stopped.
    if (!sm.IsPerceptionEnabled(NPC_PERC_ASSESSENEMY) && !sm.IsPerceptionEnabled(NPC_PERC_OBSERVEINTRUDER) &&
        !sm.IsPerceptionEnabled(NPC_PERC_ASSESSITEM) && !sm.IsPerceptionEnabled(NPC_PERC_ASSESSMOB))
        return;                                                                 // 1
    // The sum is formed in 64 bits and capped, so a very long frame cannot wrap the timer to a
    // negative value. Fractions of a millisecond are dropped: frames of 16.7 ms count as 16 each,
    // so a scan comes after 188 frames.
    perceptionTimer = int(std::min<long long>(INT32_MAX, (long long)perceptionTimer + int(zframeClock.frameTimeFloat)));
    if (perceptionTimer < kScanTime)                                            // 2
        return;
    perceptionTimer = 0;
    scansMade++;
    // What the scan reads of its own lies on lines of their own, each met
    // far from the last: they are asked for together, while the box query
    // and the sight rays run.
    __builtin_prefetch(&stateMachine.percPriority[oCNpcStateMachine::NPC_PERC_COUNT - 1]);
    __builtin_prefetch(&block.sensesRange);
    __builtin_prefetch(&block.percObserveIntruder);
    __builtin_prefetch(&debugAI);
    __builtin_prefetch(&vobList);
    __builtin_prefetch(&trueGuild);
    __builtin_prefetch(&homeWorld);
    __builtin_prefetch(&bbox3DWS);

    // 3: the list is made anew; the candidates found are kept in place of
    // what they were gathered in, and the list takes them at the end (a scan
    // finding what the last one found leaves the list as it is).
    zCArray<zCVob*> found;
    SwapBuffers(found, ScanBuffer());                   // a nested scan finds the buffer empty
    // The storage of an earlier scan is reused, but its count is dropped so that none of its old
    // pointers is taken for a candidate.
    found.numInArray = 0;
    oGatherVobsAround(this, float(std::max(0, block.sensesRange)), found);
    int sensed = 0;

    oCNpc* enemyCandidate = nullptr;                                            // 4
    oCNpc* threat = nullptr;
    oCNpc* intruder = nullptr;
    bool sensedItem = false, sensedMob = false;
    // If a wolf, then the player, then another NPC are offered, the wolf is taken first, the
    // player replaces it, and the last one changes nothing.
    auto offer = [](oCNpc*& current, oCNpc* candidate) {
        // The first of a kind is taken; a later one only when it is the player.
        if (!current || candidate->IsPlayerIfRequired(current))
            current = candidate;
    };
    for (int i = 0; i < found.GetNumInArray(); i++) {
        zCVob* vob = found[i];
        if (!vob || vob == this)
            continue;
        const int kind = vob->vobType;
        if (kind != zVOB_TYPE_ITEM && kind != zVOB_TYPE_NSC && kind != zVOB_TYPE_MOB)
            continue;
        if (kind == zVOB_TYPE_ITEM && static_cast<oCItem*>(vob)->IsFlying())
            continue;
        // The sense test comes after the tests of kind because it may cost a sight ray.
        if (!CanSense(vob))
            continue;
        // The sensed vobs are packed to the front of the same array. As sensed is never above i,
        // the write lands on an entry already read. If the first and fourth of five are sensed,
        // they end up at 0 and 1. Dead NPCs are kept here too, though they become no candidate
        // below.
        found[sensed++] = vob;
        if (kind == zVOB_TYPE_ITEM) {
            sensedItem = true;
        } else if (kind == zVOB_TYPE_MOB) {
            sensedMob = true;
        } else if (oCNpc* other = FindLive(vob); other && !other->IsDead()) {
            // Each living NPC lands in one group only. Hostility is tested first, so a hostile NPC
            // with a drawn weapon is an enemy and not a threat. An armed one that neither stands
            // nor aims at this NPC counts as an intruder.
            if (GetAttitude(other) == NPC_ATT_HOSTILE)
                offer(enemyCandidate, other);
            else if (other->GetFightMode() != 0 &&
                     ((other->humanAI && other->humanAI->IsInStandState()) || other->IsAimingAt(this)))
                offer(threat, other);
            else
                offer(intruder, other);
        }
    }

    vobList.assign(found.array, sensed);
    // The storage goes back to the thread before the reactions and before the returns below, so
    // every way out leaves it for the next scan.
    SwapBuffers(found, ScanBuffer());

    int perception = sm.GetHighestPerception();                                 // 5
    // If even the highest priority cannot interrupt what the NPC does now, no lower one can, so
    // the search ends here.
    if (perception < 0 || !sm.CanInterrupt(perception))
        return;
    // Perceptions are tried in falling priority until one fires. One with nothing sensed, or whose
    // handler does not fire, gives 0 and passes the turn down. A priority of 0 ends the loop, as
    // it marks a perception that is off.
    while (perception >= 0 && sm.GetPerceptionPriority(perception) > 0) {
        int fired = 0;
        switch (perception) {
        case NPC_PERC_ASSESSENEMY:     fired = enemyCandidate ? AssessEnemy(enemyCandidate) : 0; break;
        case NPC_PERC_ASSESSTHREAT:    fired = threat ? AssessThreat(threat, NPC_PERC_ASSESSTHREAT) : 0; break;
        case NPC_PERC_OBSERVEINTRUDER: fired = intruder ? ObserveIntruder(intruder, NPC_PERC_OBSERVEINTRUDER) : 0; break;
        case NPC_PERC_ASSESSITEM:      fired = sensedItem ? AssessItem() : 0; break;
        case NPC_PERC_ASSESSMOB:       fired = sensedMob ? AssessMob() : 0; break;
        default: break;
        }
        if (fired)
            return;
        perception = sm.GetNextLowerPerception(perception);
    }
}

void oCNpc::RequestPerceptionScan()
{
    // Nothing is scanned here. The raised timer lets PerceiveSurroundings pass its time test on
    // its next call, provided one of its perceptions is enabled.
    perceptionTimer = kScanNow;
}

// ----------------------------------------------------------------------------
//  Noises, deeds, owned items, warnings
// ----------------------------------------------------------------------------

void NotifyNoise(zCVob* vob)
{
    if (!vob)
        return;
    const zVEC3 at = vob->GetWorldPosition();
    // The place is recorded even when nobody hears the noise.
    oCNpc::lastNoisePos = at;
    for (oCNpc* npc = oCNpc::GetNpcList(); npc; npc = npc->nextNpc) {
        // Whoever makes the noise does not turn toward it.
        if (npc == vob || npc->IsPlayer() || !npc->HasSenseHearing() || npc->HasVobDetected(vob))
            continue;
        // Positions of different worlds cannot be compared, so only listeners in the world of the
        // noise count.
        if (!npc->homeWorld || npc->homeWorld != vob->homeWorld)
            continue;
        const float d = (npc->GetWorldPosition() - at).Length();
        if (d > float(npc->block.sensesRange))
            continue;
        // Exactly 500 units is still near. A listener with a range of 1500 gets NOISEFAR at 600
        // units, while one with a range of 400 is already skipped at that distance.
        const int perception = d > kNoiseNear ? oCNpc::NPC_PERC_NOISEFAR : oCNpc::NPC_PERC_NOISENEAR;
        if (!npc->CanInterrupt(perception))
            continue;
        // The order matters: ClearState zeroes percCurrent and deletes the queued commands, so the
        // new perception and the turn have to be set after it.
        npc->stateMachine.ClearState();
        npc->SetCurrentPerception(perception);
        npc->CreateNpcManager()->QueueTurnToVob(vob);
        // The timer is left at its threshold, so the next call of PerceiveSurroundings can scan at
        // once.
        npc->perceptionTimer = kScanTime;
    }
}

// The kind is ignored. The leading :: picks the free function, since the plain name would find
// this member instead.
void oCNpc::NotifyNoise(int /*kind*/)
{
    ::NotifyNoise(this);
}

void oCNpc::StartWitnessReaction(int function, oCNpc* doer, oCNpc* victim)
{
    if (function <= 0)
        return;
    Bind("SELF", this);
    Bind("OTHER", doer);
    Bind("VICTIM", victim);
    // The -1 sets no perception, so percCurrent is 0 after the start. CheckWitnesses sets the
    // deed's own once this returns.
    stateMachine.StartScriptState(function, -1, 0);
    stateMachine.SetScriptOnce(1);
}

// Called on the doer. Each living NPC within 2000 units that has a free line to the doer is
// considered, except the victim and the doer.
void oCNpc::CheckWitnesses(oCNpc* victim, int deed)
{
    zCArray<zCVob*> found;
    oGatherVobsAround(this, kWitnessReach, found);
    for (int i = 0; i < found.GetNumInArray(); i++) {
        oCNpc* witness = NpcOf(found[i]);
        if (!witness || witness == victim || witness == this || witness->IsDead() || !witness->FreeLineOfSight(this))
            continue;
        int function;
        switch (deed) {
        case NPC_PERC_WITNESSATTACK: function = witness->block.percWitnessAttack; break;
        case NPC_PERC_WITNESSTHEFT:  function = witness->block.percWitnessTheft; break;
        case NPC_PERC_WITNESSMURDER: function = witness->block.percWitnessMurder; break;
        default:                     function = 0; break;
        }
        witness->LogPerceptionCall("Witness", function, deed);
        if (!witness->CanInterrupt(deed))
            continue;
        // An attack moves only friends of the victim, and nobody when there is no victim. Theft
        // and murder move each witness that has a handler.
        const bool reacts = deed != NPC_PERC_WITNESSATTACK || (victim && witness->IsFriendly(victim));
        if (reacts && function > 0)
            witness->StartWitnessReaction(function, this, victim);
        // Whether or not it reacted, the deed's priority is what it does now.
        witness->SetCurrentPerception(deed);
    }
}

// Two priorities have to be passed: the given perception here, and NPC_PERC_CATCHTHIEF inside
// CatchThief. The object is bound first so that the reaction finds it, and a mob counts the
// reaction before CatchThief has decided.
int oCNpc::AssessTheft(oCNpc* thief, zCVob* object, int perception)
{
    if (block.percCatchThief <= 0 || !thief || !object || !CanInterrupt(perception))
        return 0;
    if (object->vobType == zVOB_TYPE_ITEM) {
        Bind("ITEM", object);
    } else if (object->vobType == zVOB_TYPE_MOB) {
        Bind("MOB", object);
        if (auto* mob = dynamic_cast<oCMob*>(object))
            mob->CountReaction();
    } else {
        return 0;
    }
    CatchThief(thief);
    return 0;
}

// Called on the taker. An owner of 0 together with a guild of 0 or less means that the item
// belongs to nobody, and the search is skipped.
int oCNpc::CheckOwnedItemTaken(oCItem* item)
{
    if (!item || item->vobType != zVOB_TYPE_ITEM || (item->block.owner == 0 && item->block.ownerGuild <= 0))
        return 0;
    zCArray<zCVob*> found;
    oGatherVobsAround(this, kOwnerReach, found);
    for (int i = 0; i < found.GetNumInArray(); i++) {
        oCNpc* npc = NpcOf(found[i]);
        if (!npc)
            continue;
        // The first NPC found that is the owner or belongs to the owning guild ends the search,
        // whether or not it reacts. A guild member gathered before the owner is therefore the one
        // asked.
        if (item->block.owner != 0 && item->block.owner == npc->instance)
            return npc->AssessTheft(this, item, NPC_PERC_OWNEDTAKEN);
        if (item->block.ownerGuild > 0 && npc->trueGuild == item->block.ownerGuild)
            return npc->AssessTheft(this, item, NPC_PERC_GUILDOWNEDTAKEN);
    }
    return 0;
}

// The friends come from the list of the last scan, without a new search. What counts is the
// friend's attitude to this NPC, not the reverse.
int oCNpc::WarnFriends(oCNpc* enemyNpc)
{
    for (zCVob* vob : std::forward_list<zCVob*>(vobList.begin(), vobList.end())) { // a copy: clearing a friend's state may change ours
        oCNpc* friendNpc = NpcOf(vob);
        if (!friendNpc || friendNpc == enemyNpc || friendNpc == this || friendNpc->GetAttitude(this) != NPC_ATT_FRIENDLY)
            continue;
        friendNpc->LogPerceptionCall("WarnFriends", kNoFunction, NPC_PERC_WARNFRIENDS);
        if (!friendNpc->CanInterrupt(NPC_PERC_WARNFRIENDS))
            continue;
        // The whirl is queued after the clearing, which would delete it otherwise. Without an
        // enemy the friend is still cleared but gets no command.
        friendNpc->stateMachine.ClearState();
        if (enemyNpc)
            friendNpc->CreateNpcManager()->QueueWhirlAround(enemyNpc);
    }
    return 1;
}

void oCNpc::NotifyDrawWeapon()
{
    // The NPC in focus is the one that assesses, with this NPC as its OTHER. Without an NPC in
    // focus nothing happens.
    if (oCNpc* focus = GetFocusNpc())
        focus->AssessThreat(this, NPC_PERC_ASSESSTHREAT);
}

void oCNpc::NotifyAim()
{
    if (oCNpc* focus = GetFocusNpc())
        focus->AssessThreat(this, NPC_PERC_ASSESSAIM);
}

// ----------------------------------------------------------------------------
//  Senses and sight
// ----------------------------------------------------------------------------

bool oCNpc::CanSense(zCVob* vob)
{
    if (!vob || vob == this)
        return false;
    // Smell needs only the distance and ignores walls and direction. Testing it first saves the
    // ray when it succeeds.
    if (HasSenseSmell() && (vob->GetWorldPosition() - GetWorldPosition()).Length() <= float(block.sensesRange))
        return true;
    return HasSenseSight() && CanSee(vob);
}

bool oCNpc::CanSee(zCVob* vob)
{
    if (!vob || !homeWorld)
        return false;
    const zVEC3 d = vob->GetWorldPosition() - GetWorldPosition();              // 1
    // The estimate runs before the costly ray. On a single axis it is a sixteenth short, so with a
    // range of 1500 a target 1600 units straight ahead still passes: 1600 - 100 = 1500.
    if (EstimateLength(d) > float(block.sensesRange))                           // 2
        return false;
    zVEC3 from = GetWorldPosition();                                            // 3
    // The ray starts at the top of the NPC's box but keeps the direction between the two
    // positions. If the top lies 90 units above the NPC's position, the ray also ends 90 units
    // above the target's.
    from.y = bbox3DWS.maxs.y;
    // The ray test runs no script and no other sight test: one list per
    // thread serves every call.
    thread_local zCArray<zCVob*> ignore;
    ignore.numInArray = 0;
    // Both ends are ignored, as the ray begins inside the NPC and ends at the target. Without this
    // either could block the view of itself.
    ignore.Append(this);
    ignore.Append(vob);
    sightRays++;
    if (homeWorld->RayTestAnyIgnoreList(from, d, &ignore, 0x50))
        return false;
    float azimuth, elevation;                                                   // 4
    GetAngles(vob, azimuth, elevation);
    // Truncation widens the limit to just under 161 degrees: 160.9 becomes 160 and passes, 161
    // fails. Only a wedge behind the NPC, and the like above and below, stays unseen.
    return std::fabs(std::trunc(azimuth)) <= 160.0f && std::fabs(std::trunc(elevation)) <= 160.0f;
}

bool oCNpc::IsNear(zCVob* vob) const
{
    if (!vob)
        return false;
    const zVEC3 d = vob->GetWorldPosition() - GetWorldPosition();
    return d.x * d.x + d.y * d.y + d.z * d.z < kNearSq;
}

bool oCNpc::IsAimingAt(oCNpc* npc)
{
    if (!npc || GetFocusNpc() != npc)
        return false;
    // In modes above 7 an invested spell of category 2 counts as aiming by itself. Otherwise the
    // body's own aim decides, as in the lower modes.
    if (GetFightMode() > 7) {
        oCSpellBook* book = GetBook(-1);
        CSpl_Spell* spell = book ? book->GetSelectedSpell() : nullptr;
        if (spell && spell->IsInvested() && spell->data.spellCategory == 2)
            return true;
    }
    return humanAI && humanAI->IsInAim();
}

bool oCNpc::IsInFightModeCategory(int category)
{
    // A category is named by the lowest mode of its group: 2 stands for modes 2 to 5, 6 for 6 and
    // 7, 8 for 8 and 9. A number inside a group is no category, so asking for 3 gives false even
    // in mode 3.
    const int m = GetFightMode();
    switch (category) {
    case 0:  return m == 0;
    case 1:  return m == 1;
    case 2:  return m >= 2 && m <= 5;
    case 6:  return m == 6 || m == 7;
    case 8:  return m == 8 || m == 9;
    default: return false;
    }
}

int oCNpc::IsPlayerIfRequired(oCNpc* candidate)
{
    // The argument is the NPC already held, not the one tested. With none held any NPC will do;
    // otherwise this one has to be the player.
    return candidate ? (IsPlayer() ? 1 : 0) : 1;
}

// ----------------------------------------------------------------------------
//  Interactive objects nearby
// ----------------------------------------------------------------------------
template <class Matches>
static oCMobInter* FindUsableMob(oCNpc* npc, Matches matches)
{
    zCArray<zCVob*> found;
    oGatherVobsAround(npc, kMobSearchReach, found);
    for (int i = 0; i < found.GetNumInArray(); i++) {
        auto* mob = dynamic_cast<oCMobInter*>(found[i]);
        // The sight line is tested last, after the cheaper refusals. The first mob in gathered
        // order that passes is returned, and distances are not compared, so it need not be the
        // nearest.
        if (mob && matches(mob) && mob->CanInteractWith(npc) && npc->FreeLineOfSight(mob))
            return mob;
    }
    return nullptr;
}

oCMobInter* oCNpc::FindMobInter(const zTEXT& scheme)
{
    // The text may stand anywhere in the mob's scheme, so a longer scheme name that contains it
    // matches too.
    return FindUsableMob(this, [&](oCMobInter* mob) { return mob->GetScheme().Search(scheme) >= 0; });
}

oCMobInter* oCNpc::FindFreeBed()
{
    // Beds are told by their class and not by the scheme's name as seats are.
    return FindUsableMob(this, [](oCMobInter* mob) { return dynamic_cast<oCMobBed*>(mob) != nullptr; });
}

oCMobInter* oCNpc::FindFreeSeat()
{
    return FindUsableMob(this, [](oCMobInter* mob) {
        const zTEXT scheme = mob->GetScheme();
        return scheme.Search("CHAIR") >= 0 || scheme.Search("STOOL") >= 0 || scheme.Search("BENCH") >= 0;
    });
}
