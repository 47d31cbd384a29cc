// ============================================================================
//  oNpc_Perception_test.cpp - what NPCs notice (the scan, noises, deeds,
//  owned items, warnings, the perception log) and what hits do to them (the
//  attack places, damage, stumbles and falls, fall damage, death)
// ============================================================================
#include "oAniCtrl_Human.h"
#include "oGuilds.h"
#include "oMobInter.h"
#include "oNpc.h"
#include "oNpcTestKit.h"
#include "zFrameClock.h"
#include "zTestSupport.h"

#include <gtest/gtest.h>

#include <cmath>
#include <string>
#include <vector>

namespace {

// Guilds 1 and 2 are hostile to each other, everything else friendly.
std::string Scripts()
{
    // The table holds 17 x 17 = 289 entries, row after row. Only the first entry has no comma
    // before it, and only the pairs 1/2 and 2/1 get 0, the hostile value.
    std::string text = "const int GIL_ATTITUDES[289] = {";
    for (int j = 0; j < 17; j++)
        for (int k = 0; k < 17; k++)
            text += std::string(j || k ? "," : "") + (((j == 1 && k == 2) || (j == 2 && k == 1)) ? "0" : "3");
    text += "};\n";
    // Each reaction leaves a number that tells who caused it: an enemy its id, an intruder 100 +
    // id, a witnessed deed the doer's id x 10 + the victim's. A deed of NPC 1 against NPC 2 gives
    // 12.
    text += R"(
instance OTHER(C_NPC);
instance VICTIM(C_NPC);
instance ITEM(C_ITEM);
var int SEEN; var int REACTED; var int WITNESSED; var int CAUGHT;
func void ZS_ENEMY() { SEEN = other.id; };
func void ZS_INTRUDER() { SEEN = 100 + other.id; };
func void ZS_ITEM() { SEEN = 200; };
func void ZS_MOB() { SEEN = 300; };
func void B_DAMAGE() { REACTED = other.id; };
func void ZS_WITNESS() { WITNESSED = other.id * 10 + victim.id; };
func void ZS_CATCH() { CAUGHT = other.id; };
)";
    return text;
}

// Hands the NPCs the guild table that the fixture builds. The pointer does not own the table and
// is null until SetUp has set it.
class oCPerceptionWorld : public oCNpcTestWorld {
public:
    oCGuildAttitudeTable* GetGuildAttitudes() override { return table; }
    oCGuildAttitudeTable* table = nullptr;
};

// Builds small scenes of NPCs whose scripts write what they noticed into integers. A test makes
// the NPCs, gives perceptions a priority, triggers a scan or a deed, and then lets DoAI run the
// state that was chosen before it reads the result. The frame clock, the player pointer and the
// focus mode are shared by all tests, so each test has to set the ones it depends on.
class oCNpcPerceptionTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        // The scripts come first, because the attitude table is built from the parser that holds
        // them.
        ASSERT_TRUE(kit.Parse(Scripts()));
        table = std::make_unique<oCGuildAttitudeTable>(&kit.parser);
        kit.table = table.get();
        // Both clock values are set to 100 ms; single tests change the length when they need
        // another step.
        zframeClock.frameTime = 100;
        zframeClock.SetFrameTime(100.0f);
    }
    void TearDown() override
    {
        // Does not empty the list. Tests that call this between their cases must clear npcs
        // afterwards, or the next call would delete the same NPCs again.
        for (oCNpc* npc : npcs) {
            npc->Disable();
            delete npc;
        }
        // The pointer is static and would otherwise still point to a deleted NPC in the next test.
        oCNpc::player = nullptr;
    }

    // A living NPC of a guild at a place, facing +z, with every sense over
    // 1500 and its reactions bound.
    oCNpc* Make(int id, int guild, const zVEC3& at)
    {
        // The block is filled before Enable, so the NPC enters the world with its guild, hit
        // points and reactions complete. The fixture deletes the NPC in TearDown.
        auto* npc = new oCNpc;
        npc->block.id = id;
        npc->block.guild = npc->trueGuild = guild;
        npc->block.attribute[NPC_ATR_HITPOINTS] = npc->block.attribute[NPC_ATR_HITPOINTS_MAX] = 60;
        npc->block.attribute[NPC_ATR_STRENGTH] = 10;
        // All three senses together: the tests below use 1 alone for sight, 2 for hearing and 4
        // for smell.
        npc->block.senses = 7;
        npc->block.sensesRange = 1500;
        npc->block.percAssessEnemy = Index("ZS_ENEMY");
        npc->block.percObserveIntruder = Index("ZS_INTRUDER");
        npc->block.percAssessItem = Index("ZS_ITEM");
        npc->block.percAssessMob = Index("ZS_MOB");
        npc->block.percReactToDamage = Index("B_DAMAGE");
        // Attack and murder lead to the same script, so a test tells them apart by the priority it
        // gives them.
        npc->block.percWitnessAttack = npc->block.percWitnessMurder = Index("ZS_WITNESS");
        npc->block.percCatchThief = Index("ZS_CATCH");
        npc->SetName("N" + zTEXT(id));
        npc->Enable(at.x, at.y, at.z, nullptr, &kit.world);
        npcs.push_back(npc);
        return npc;
    }
    void Perceive(oCNpc* npc, std::initializer_list<std::pair<int, int>> priorities)
    {
        // Sets only the perceptions listed; those set before keep their priority.
        for (auto [perception, priority] : priorities)
            npc->stateMachine.percPriority[perception] = priority;
    }
    // Frames of 100 ms until the NPC scanned once.
    void ScanNow(oCNpc* npc)
    {
        // The request makes the scan due, so the single pass after it scans without waiting out
        // the three seconds.
        npc->RequestPerceptionScan();
        npc->PerceiveSurroundings();
    }
    int Index(const char* name) { return kit.parser.GetIndex(name); }
    int Int(const char* name) { return kit.GetInt(name); }
    int Queued(oCNpc* npc, int type)
    {
        // Counts the queued commands of one type. Deleted ones and entries of other classes are
        // skipped, and an NPC without a manager has 0.
        int n = 0;
        if (npc->npcManager)
            for (int i = 0; i < npc->npcManager->GetNumCommands(); i++)
                if (auto* c = dynamic_cast<oCAI_NpcCommand*>(npc->npcManager->GetCommand(i)))
                    n += c->commandType == type && !c->IsDeleted() ? 1 : 0;
        return n;
    }

    // The table is built from kit.parser, so it is declared after the kit and destroyed before it.
    oCPerceptionWorld kit;
    std::unique_ptr<oCGuildAttitudeTable> table;
    std::vector<oCNpc*> npcs;
    zCLogRecorder log;
};

TEST_F(oCNpcPerceptionTest, ScansEveryThreeSecondsOnlyWithItsPerceptionsOn)
{
    oCNpc* npc = Make(1, 1, zVEC3(0, 0, 0));
    Make(2, 3, zVEC3(0, 0, 300));
    // The NPC puts itself into its own list as a marker: a scan never finds the scanner, so the
    // entry lasts exactly until the list is built anew.
    npc->vobList.push_front(npc);                               // what an earlier scan left
    // Frames of a second make the three-second interval three calls long.
    zframeClock.SetFrameTime(1000.0f);
    for (int i = 0; i < 5; i++)
        npc->PerceiveSurroundings();
    EXPECT_EQ(npc->scansMade, 0) << "perceptions 1, 14, 17 and 18 off";
    EXPECT_EQ(npc->perceptionTimer, 0) << "the timer stands still";
    EXPECT_EQ(npc->vobList.front(), npc) << "the old list stays";

    Perceive(npc, { { oCNpc::NPC_PERC_OBSERVEINTRUDER, 1 } });
    std::vector<int> scans;
    for (int i = 0; i < 7; i++) {
        npc->PerceiveSurroundings();
        scans.push_back(npc->scansMade);
    }
    // The third call reaches 3000 ms and scans, which sets the timer back to 0. Three more calls
    // are needed for the next scan, so the sixth is the second one.
    EXPECT_EQ(scans, (std::vector<int>{ 0, 0, 1, 1, 1, 2, 2 }));
    EXPECT_TRUE(npc->HasVobDetected(npcs[1]));
    EXPECT_FALSE(npc->HasVobDetected(npc));
}

// The guard of guild 1 has two enemies at the same distance and a closer intruder. The result
// therefore depends on priority and on the player's preference, not on the distance.
TEST_F(oCNpcPerceptionTest, TheScanAssessesTheHighestRunnablePerceptionAndPrefersThePlayer)
{
    oCNpc* guard = Make(1, 1, zVEC3(0, 0, 0));
    Make(2, 2, zVEC3(100, 0, 300));                             // an enemy, first in the world
    oCNpc* hero = Make(3, 2, zVEC3(-100, 0, 300));
    Make(4, 3, zVEC3(0, 0, 200));                               // an intruder
    oCNpc::player = hero;
    // Makes the guard hostile to the player as well, who is the one expected to be chosen.
    guard->tmpAttitude = NPC_ATT_HOSTILE;
    Perceive(guard, { { oCNpc::NPC_PERC_ASSESSENEMY, 5 }, { oCNpc::NPC_PERC_OBSERVEINTRUDER, 3 } });
    ScanNow(guard);
    // The scan only picks the state; its script runs in DoAI. An intruder chosen instead would
    // have written 104.
    guard->stateMachine.DoAI();
    EXPECT_EQ(Int("SEEN"), 3) << "the player rather than the first enemy";
    EXPECT_EQ(guard->stateMachine.percCurrent, 5);
    EXPECT_EQ(guard->perceptionTimer, 0);

    // With the enemy perception running, the intruder cannot interrupt it:
    // a scan fires nothing while the highest perception cannot run.
    ScanNow(guard);
    guard->stateMachine.DoAI();
    EXPECT_EQ(Int("SEEN"), 3);

    // Without enemies the next lower perception fires.
    oCNpc* watch = Make(5, 3, zVEC3(2000, 0, 0));
    Make(6, 3, zVEC3(2000, 0, 400));
    Perceive(watch, { { oCNpc::NPC_PERC_ASSESSENEMY, 5 }, { oCNpc::NPC_PERC_OBSERVEINTRUDER, 3 } });
    ScanNow(watch);
    watch->stateMachine.DoAI();
    // 100 + 6: the intruder script ran, and for NPC 6.
    EXPECT_EQ(Int("SEEN"), 106);
}

TEST_F(oCNpcPerceptionTest, SmellReachesBehindSightDoesNot)
{
    oCNpc* npc = Make(1, 3, zVEC3(0, 0, 0));
    oCNpc* behind = Make(2, 3, zVEC3(0, 0, -400));
    oCNpc* ahead = Make(3, 3, zVEC3(0, 0, 400));
    npc->SetSenses(1);
    EXPECT_TRUE(npc->CanSee(ahead));
    // The NPC faces +z, so the one at z -400 is at 180 degrees.
    EXPECT_FALSE(npc->CanSee(behind)) << "beyond 160 degrees";
    EXPECT_FALSE(npc->CanSense(behind));
    npc->SetSenses(4);
    EXPECT_TRUE(npc->CanSense(behind));
    // One unit less than the 400 to the other: the range limits smell too.
    npc->block.sensesRange = 399;
    EXPECT_FALSE(npc->CanSense(behind));
    EXPECT_FALSE(npc->CanSense(npc));
}

TEST_F(oCNpcPerceptionTest, NoiseNearAndFarTurnsTheHearers)
{
    // The distance of 500 itself still counts as near and 500.1 as far; 1600 lies beyond the range
    // of 1500.
    struct { float distance; int perception; } cases[] = { { 500.0f, 9 }, { 500.1f, 8 }, { 1600.0f, -1 } };
    for (const auto& c : cases) {
        oCNpc* ear = Make(1, 3, zVEC3(0, 0, 0));
        oCNpc* source = Make(2, 3, zVEC3(0, 0, c.distance));
        ear->SetSenses(2);
        // The two priorities differ, so percCurrent shows which of the two perceptions was taken.
        Perceive(ear, { { 8, 4 }, { 9, 6 } });
        NotifyNoise(source);
        const int expected = c.perception < 0 ? 0 : ear->stateMachine.GetPerceptionPriority(c.perception);
        EXPECT_EQ(ear->stateMachine.percCurrent, expected) << c.distance;
        EXPECT_EQ(Queued(ear, AIT_TURNTOVOB), c.perception < 0 ? 0 : 1) << c.distance;
        // 3000 is the scan interval, so a hearer is due to look around on its next pass.
        EXPECT_EQ(ear->perceptionTimer, c.perception < 0 ? 0 : 3000) << c.distance;
        EXPECT_EQ(Queued(source, AIT_TURNTOVOB), 0) << "the source does not hear itself";
        // Every case starts with new NPCs, as priorities and queued turns would carry over.
        // TearDown runs once more after the test, hence the cleared list.
        TearDown();
        npcs.clear();
    }
}

TEST_F(oCNpcPerceptionTest, WitnessesReactOnlyForFriendsButTakeThePriorityAnyway)
{
    oCNpc* doer = Make(1, 3, zVEC3(0, 0, 0));
    oCNpc* victim = Make(2, 1, zVEC3(0, 0, 200));
    oCNpc* friendOfVictim = Make(3, 3, zVEC3(300, 0, 0));
    oCNpc* stranger = Make(4, 2, zVEC3(-300, 0, 0));            // guild 2: hostile to the victim's guild 1
    for (oCNpc* w : { friendOfVictim, stranger })
        Perceive(w, { { oCNpc::NPC_PERC_WITNESSATTACK, 4 } });
    // The doer tells the others itself, so the witnesses need no scan of their own.
    doer->CheckWitnesses(victim, oCNpc::NPC_PERC_WITNESSATTACK);
    EXPECT_EQ(friendOfVictim->stateMachine.script, 1);
    EXPECT_EQ(stranger->stateMachine.script, 0) << "no state for a stranger";
    // The priority is raised even without a state, so a lower perception cannot interrupt the
    // stranger afterwards either.
    EXPECT_EQ(stranger->stateMachine.percCurrent, 4) << "but the priority taken";
    EXPECT_EQ(friendOfVictim->stateMachine.percCurrent, 4);
    friendOfVictim->stateMachine.DoAI();
    // Doer 1 x 10 + victim 2.
    EXPECT_EQ(Int("WITNESSED"), 12);
    EXPECT_EQ(friendOfVictim->stateMachine.GetScriptOnce(), 1);
}

TEST_F(oCNpcPerceptionTest, OneOwnerReactsToItsItemTaken)
{
    oCNpc* thief = Make(1, 3, zVEC3(0, 0, 0));
    oCNpc* owner = Make(2, 4, zVEC3(200, 0, 0));
    oCNpc* guildMate = Make(3, 4, zVEC3(-200, 0, 0));
    // Both guild members get the same priorities and stand equally far away, so either may be the
    // one to react.
    for (oCNpc* n : { owner, guildMate })
        Perceive(n, { { oCNpc::NPC_PERC_OWNEDTAKEN, 5 }, { oCNpc::NPC_PERC_GUILDOWNEDTAKEN, 5 }, { 10, 6 } });
    oCItem item;
    item.vobType = zVOB_TYPE_ITEM;
    item.block.ownerGuild = 4;
    thief->CheckOwnedItemTaken(&item);
    // Counts the states set without asking whose: the test requires one reaction, not a certain
    // owner.
    const int reacted = (owner->stateMachine.script ? 1 : 0) + (guildMate->stateMachine.script ? 1 : 0);
    EXPECT_EQ(reacted, 1);
    EXPECT_EQ(Int("CAUGHT"), 0) << "the state runs on the next frame";
    (owner->stateMachine.script ? owner : guildMate)->stateMachine.DoAI();
    // The id of the thief, who was passed to the state as other.
    EXPECT_EQ(Int("CAUGHT"), 1);

    oCItem unowned;
    unowned.vobType = zVOB_TYPE_ITEM;
    // Without an owner there is nobody to react, and the call returns 0.
    EXPECT_EQ(thief->CheckOwnedItemTaken(&unowned), 0);
}

// An interactive object whose use the test decides.
template <class Base>
class oCTestMob : public Base {
public:
    // Ignores who asks, so that a test can switch an object between free and in use by its flag
    // alone.
    bool CanInteractWith(oCVob* npc) override { (void)npc; return usable; }
    bool usable = true;
};

TEST_F(oCNpcPerceptionTest, SeatsBedsAndObjectsAreFoundBySchemeWithinReachAndUsable)
{
    oCNpc* npc = Make(1, 3, zVEC3(0, 0, 0));
    // Returns the pointer with its own class, so that the caller can still reach usable. The
    // scheme is set before the object enters the world.
    auto place = [&](auto* mob, const char* scheme, float z, bool usable) {
        mob->schemeName = scheme;
        mob->usable = usable;
        kit.world.InsertVob(mob);                               // the world's to release
        mob->SetWorldPosition(zVEC3(0, 0, z));
        return mob;
    };
    // Nothing near: no seat, no bed, no lever.
    place(new oCTestMob<oCMobInter>, "CHAIR", 1500, true);
    place(new oCTestMob<oCMobInter>, "BENCH", 300, false);      // near but in use
    auto* bed = place(new oCTestMob<oCMobBed>, "BED", 400, false);
    // The chair fails by distance alone and the bench by use alone, so both conditions are checked
    // separately.
    EXPECT_EQ(npc->FindFreeSeat(), nullptr) << "the chair beyond 1000, the bench not usable";
    EXPECT_EQ(npc->FindFreeBed(), nullptr);
    EXPECT_EQ(npc->FindMobInter("LEVER"), nullptr);

    oCMobInter* lever = place(new oCTestMob<oCMobInter>, "LEVER", -500, true);
    EXPECT_EQ(npc->FindFreeSeat(), nullptr) << "a lever is no seat";
    // The lever stands behind the NPC at z -500 and is found all the same, so the search does not
    // depend on the facing.
    EXPECT_EQ(npc->FindMobInter("LEV"), lever) << "part of the scheme";
    EXPECT_EQ(npc->FindMobInter("lever"), nullptr) << "case-sensitive";
    EXPECT_EQ(npc->FindFreeBed(), nullptr) << "a lever is no bed";

    oCMobInter* stool = place(new oCTestMob<oCMobInter>, "SMALLSTOOL", 700, true);
    // The bench at 300 is nearer but still not usable, so the stool at 700 is taken. Its longer
    // scheme name shows that seats are matched by part of the name too.
    EXPECT_EQ(npc->FindFreeSeat(), stool);
    // Only the flag changes; the same bed at the same place is now found.
    bed->usable = true;
    EXPECT_EQ(npc->FindFreeBed(), bed);
    EXPECT_EQ(npc->FindMobInter("BED"), bed);
    // The commands reach the same searches through the NPC's actor.
    EXPECT_EQ(npc->aiHost.FindFreeSeat(), stool);
    EXPECT_EQ(npc->aiHost.FindFreeBed(), bed);
}

TEST_F(oCNpcPerceptionTest, ThePerceptionLogTellsWhyACallFailed)
{
    oCNpc* npc = Make(1, 3, zVEC3(0, 0, 0));
    oCNpc* other = Make(2, 3, zVEC3(0, 0, 100));
    // Switches on the log lines that are checked at the end.
    npc->debugAI = 1;
    Perceive(npc, { { oCNpc::NPC_PERC_OBSERVEINTRUDER, 3 }, { oCNpc::NPC_PERC_ASSESSTHREAT, 2 } });
    // The success leaves the NPC busy with priority 3, which the third call below depends on.
    EXPECT_EQ(npc->ObserveIntruder(other, oCNpc::NPC_PERC_OBSERVEINTRUDER), 1);
    // Without a script the call fails for that reason, before the priority is looked at.
    npc->block.percAssessThreat = 0;
    EXPECT_EQ(npc->AssessThreat(other, oCNpc::NPC_PERC_ASSESSTHREAT), 0);
    npc->block.percAssessThreat = Index("ZS_ENEMY");
    // The script is back, but threat has priority 2 and the running intruder perception 3, so the
    // call is refused.
    EXPECT_EQ(npc->AssessThreat(other, oCNpc::NPC_PERC_ASSESSTHREAT), 0);
    oCNpc* far = Make(3, 3, zVEC3(0, 0, 600));
    // 600 away is too far for an intruder, although it is well within the senses' range of 1500.
    EXPECT_EQ(npc->ObserveIntruder(far, oCNpc::NPC_PERC_OBSERVEINTRUDER), 0);
    EXPECT_TRUE(log.Contains(":Call ObserveIntruder...(ZS_INTRUDER/3) success."));
    EXPECT_TRUE(log.Contains(":Call AssessThreat...failure : Script function not found."));
    EXPECT_TRUE(log.Contains(":Call AssessThreat...(ZS_ENEMY/2) failure : Current perception higher (ZS_INTRUDER/S/(3))"));
    EXPECT_EQ(log.Count("ObserveIntruder"), 1) << "a far intruder writes nothing";
}

// ---- the enemy and hits ------------------------------------------------------------------------------------

TEST_F(oCNpcPerceptionTest, AttackersTakeThePlacesAroundTheirVictimInOrder)
{
    oCNpc* victim = Make(100, 3, zVEC3(0, 0, 0));
    std::vector<int> angles;
    std::vector<oCNpc*> attackers;
    // The attackers come from nearly the same direction, so the angles follow the order of arrival
    // and not where each one stands.
    for (int i = 0; i < 9; i++) {
        oCNpc* a = Make(i + 1, 3, zVEC3(float(i) * 10.0f, 0, 500));
        a->SetEnemy(victim);
        angles.push_back(int(a->enemySlotDegree));
        attackers.push_back(a);
    }
    // A victim has eight places. The ninth attacker gets 1000 as the mark for no place and keeps
    // no enemy.
    EXPECT_EQ(angles, (std::vector<int>{ 0, 180, 90, -90, 45, -45, 135, -135, 1000 }));
    EXPECT_EQ(attackers[8]->enemy, nullptr) << "no place, no enemy";
    EXPECT_EQ(attackers[7]->enemy, victim);

    // A retarget gives the old place back first; a death does as well.
    oCNpc* other = Make(50, 3, zVEC3(0, 0, -500));
    attackers[0]->SetEnemy(other);
    EXPECT_EQ(attackers[0]->enemySlotDegree, 0.0f) << "the first place at the new victim";
    // The ninth had found no place before; this second try succeeds because attacker 0 has just
    // given up the first one.
    attackers[8]->SetEnemy(nullptr);
    attackers[8]->SetEnemy(victim);
    EXPECT_EQ(attackers[8]->enemySlotDegree, 0.0f) << "the place given back is free again";
    // Attacker 1 holds the second place, at 180 degrees, which is bit 1 of the mask and so the
    // value 2 below.
    attackers[1]->block.attribute[NPC_ATR_HITPOINTS] = 0;
    attackers[1]->Die();
    EXPECT_EQ(victim->enemySlots & 2, 0);
    EXPECT_EQ(attackers[1]->enemySlotHolder, nullptr);

    attackers[2]->SetEnemy(attackers[2]);
    EXPECT_TRUE(log.Contains("U:NPC:NPC attacks himself !"));
}

TEST_F(oCNpcPerceptionTest, DamageBeyondTheProtectionStumblesOrFells)
{
    // With 60 hit points and a protection of 10, a hit of 30 takes 20 and leaves 40, and one of 50
    // takes 40 and leaves 20. A hit of 10 is fully absorbed but still makes the victim stumble.
    struct { int damage; int hitPoints; const char* reaction; } cases[] = {
        { 30, 40, "T_STUMBLEB" }, { 50, 20, "T_FALLB_2_FALLENB" }, { 10, 60, "T_STUMBLEB" },
    };
    for (const auto& c : cases) {
        oCNpc* npc = Make(1, 3, zVEC3(0, 0, 0));
        oCNpc* attacker = Make(2, 3, zVEC3(0, 0, 100));
        npc->block.attribute[NPC_ATR_PROTECTION] = 10;
        npc->ReceiveDamage(c.damage, attacker, attacker, nullptr);
        EXPECT_EQ(npc->GetAttribute(NPC_ATR_HITPOINTS), c.hitPoints) << c.damage;
        EXPECT_EQ(npc->lastHitReaction, c.reaction) << c.damage;
        TearDown();
        npcs.clear();
    }
}

TEST_F(oCNpcPerceptionTest, AHitWithoutHitterHurtsWithoutReactionAndKills)
{
    oCNpc* npc = Make(1, 3, zVEC3(0, 0, 0));
    npc->ReceiveDamage(30, nullptr, nullptr, nullptr);
    EXPECT_EQ(npc->GetAttribute(NPC_ATR_HITPOINTS), 30);
    // With no hitter there is no reaction and no animation is queued, though the hit points fall
    // from 60 to 30.
    EXPECT_EQ(npc->lastHitReaction, "");
    EXPECT_EQ(Queued(npc, AIT_PLAYANI), 0);
    npc->ReceiveDamage(10000, nullptr, nullptr, nullptr);
    EXPECT_TRUE(npc->IsDead());
    EXPECT_EQ(npc->deathCount, 1);
    EXPECT_EQ(npc->GetProgramState(), oCNpcStateMachine::NPC_AISTATE_DEAD);
    npc->ReceiveDamage(10000, nullptr, nullptr, nullptr);
    // The count shows that dying is handled once, however many hits follow.
    EXPECT_EQ(npc->deathCount, 1) << "the dead take no hits";
}

TEST_F(oCNpcPerceptionTest, TheVictimReactsAndTheDeedIsWitnessed)
{
    oCNpc* npc = Make(1, 3, zVEC3(0, 0, 0));
    oCNpc* attacker = Make(2, 3, zVEC3(0, 0, 100));
    oCNpc* witness = Make(3, 3, zVEC3(300, 0, 0));
    Perceive(npc, { { oCNpc::NPC_PERC_REACTTODAMAGE, 5 } });
    // The witness listens for murder only, so the first, survivable hit leaves it free for the
    // second.
    Perceive(witness, { { oCNpc::NPC_PERC_WITNESSMURDER, 5 } });
    npc->ReceiveDamage(20, attacker, attacker, nullptr);
    // No DoAI was needed: the damage reaction is called directly, while the witness below gets a
    // state that waits for its next frame.
    EXPECT_EQ(Int("REACTED"), 2) << "called at once";
    npc->ReceiveDamage(100, attacker, attacker, nullptr);
    EXPECT_TRUE(npc->IsDead());
    witness->stateMachine.DoAI();
    // Attacker 2 x 10 + victim 1.
    EXPECT_EQ(Int("WITNESSED"), 21);
}

TEST_F(oCNpcPerceptionTest, FallDamageByHeightAndTalent)
{
    // A fall starts to hurt at 350. Talent 64 moves that start up, so 649 costs nothing, and
    // lowers the loss from 1300 from 10 to 6. At 1550 all 60 hit points are gone.
    struct { float height; int talent; int loss; } cases[] = {
        { 1300.0f, 0, 10 }, { 1300.0f, 64, 6 }, { 349.0f, 0, 0 }, { 350.0f, 0, 1 }, { 649.0f, 64, 0 }, { 1550.0f, 0, 60 },
    };
    for (const auto& c : cases) {
        oCNpc* npc = Make(1, 3, zVEC3(0, 0, 0));
        npc->block.talents = c.talent;
        npc->ApplyFallDamage(c.height);
        EXPECT_EQ(60 - npc->GetAttribute(NPC_ATR_HITPOINTS), c.loss) << c.height << " " << c.talent;
        // Only the fall that takes all hit points may count as a death.
        EXPECT_EQ(npc->deathCount, c.loss == 60 ? 1 : 0);
        TearDown();
        npcs.clear();
    }
}

TEST_F(oCNpcPerceptionTest, FightRangeClassesAndVerticalReach)
{
    oCNpc* npc = Make(1, 3, zVEC3(0, 0, 0));
    npc->SetFightRangeBase(100);
    npc->SetFightRanges(50, 200, 0);
    // The distances lie just beside the limits. Those at 100, 150 and 300 match the base of 100
    // alone, with 50 added and with 200 added.
    struct { float d; int cls; } cases[] = { { 99, 0 }, { 149, 1 }, { 199, 2 }, { 299, 3 }, { 499, 4 }, { 501, 5 } };
    for (const auto& c : cases) {
        zCVob target;
        target.SetWorldPosition(zVEC3(0, 0, c.d));
        float distance = 0.0f;
        EXPECT_EQ(npc->GetFightRangeClassTo(&target, distance), c.cls) << c.d;
        EXPECT_FLOAT_EQ(distance, c.d);
    }
    float untouched = -1.0f;
    // Without an enemy the class is 2 and the distance is not written, so a caller must not read
    // it then.
    EXPECT_EQ(npc->GetFightRangeClass(untouched), 2) << "no enemy";
    EXPECT_EQ(untouched, -1.0f);
}

TEST_F(oCNpcPerceptionTest, AlarmSendsTheGuildAfterTheAttacker)
{
    oCNpc* caller = Make(1, 4, zVEC3(0, 0, 0));
    oCNpc* mate = Make(2, 4, zVEC3(500, 0, 0));
    oCNpc* farMate = Make(3, 4, zVEC3(1500, 0, 0));
    oCNpc* attacker = Make(4, 3, zVEC3(0, 0, 500));
    // Mates within reach take the attacker as enemy and go into the attack state at once. The mate
    // at 1500 is too far away, and the caller's own enemy is left as it was.
    caller->AlarmGuild(attacker);
    EXPECT_EQ(mate->enemy, attacker);
    EXPECT_EQ(mate->GetProgramState(), oCNpcStateMachine::NPC_AISTATE_ATTACK);
    EXPECT_EQ(farMate->enemy, nullptr);
    EXPECT_EQ(caller->enemy, nullptr);
}

} // namespace

// ---- the focus ---------------------------------------------------------------------------------------------

namespace {

TEST_F(oCNpcPerceptionTest, FocusIsCollectedEverySixthFrameAndTheBarFollowsTheHitPoints)
{
    oCNpc* hero = Make(1, 3, zVEC3(0, 0, 0));
    SetFocusMode(0);
    std::vector<int> collected;
    for (int frame = 1; frame <= 12; frame++) {
        hero->CollectFocus();
        if (hero->focusCollections > int(collected.size()))
            collected.push_back(frame);
    }
    // Frames 1 to 5 gather 500 ms and frame 6 collects. The collecting frame adds nothing, so
    // frames 7 to 11 gather the next 500 and frame 12 collects again.
    EXPECT_EQ(collected, (std::vector<int>{ 6, 12 })) << "500 ms gathered from earlier 100 ms frames";

    // The values fit whole-number division done first: 3000 / 40 = 75 and 75 x 30 = 2250, but 3000
    // / 3001 = 0 and so no bar. A maximum of 0 or less gives -1 instead of a division.
    struct { int hp, max, length; } bars[] = { { 30, 40, 2250 }, { 30, 3001, 0 }, { 5, 0, -1 }, { 5, -3, -1 } };
    for (const auto& b : bars)
        EXPECT_EQ(oCNpc::GetFocusBarLength(b.hp, b.max), b.length) << b.hp << "/" << b.max;
}

TEST_F(oCNpcPerceptionTest, TheFocusPrefersTheNearerLineOfViewAndNeverTakesTheDeadAsEnemy)
{
    oCNpc* hero = Make(1, 3, zVEC3(0, 0, 0));
    // From the hero this one is about 34 degrees off the line of view and the next about 4.
    oCNpc* aside = Make(2, 3, zVEC3(200, 0, 300));
    oCNpc* ahead = Make(3, 3, zVEC3(20, 0, 300));
    SetFocusMode(0);
    oCFocusMode* mode = GetFocusMode();
    *mode = oCFocusMode();
    // The ranges per kind are squared distances, while maxRange below is a plain one.
    mode->npcMaxRange = mode->mobMaxRange = 1000.0f * 1000.0f;
    mode->maxRange = 1000.0f;
    mode->npcAzimuth = mode->mobAzimuth = 90.0f;
    mode->npcElevationMin = mode->mobElevationMin = -90.0f;
    mode->npcElevationMax = mode->mobElevationMax = 90.0f;
    // Equal priorities for NPCs and objects leave the angle to the line of view to decide.
    mode->npcPriority = mode->mobPriority = 1;
    // Makes the collection due in this very call instead of after five gathering frames.
    hero->focusTimer = 500.0f;
    hero->CollectFocus();
    EXPECT_EQ(hero->GetFocusNpc(), ahead);
    EXPECT_EQ(hero->enemy, ahead);
    EXPECT_EQ(ahead->perceptionTimer, 500000) << "a new focus scans at once";

    // The hit points are set without Die, so the hero's enemy is still set when the next
    // collection looks at it.
    ahead->block.attribute[NPC_ATR_HITPOINTS] = 0;
    aside->block.attribute[NPC_ATR_HITPOINTS] = 0;
    hero->focusTimer = 500.0f;
    hero->CollectFocus();
    EXPECT_EQ(hero->GetFocusVob(), ahead) << "the dead rank as objects";
    EXPECT_EQ(hero->enemy, nullptr);

    // A usable object keeps the plain vob kind and ranks as an object: nearer
    // the line of view than the dead, it takes the focus.
    auto* chest = new oCMobInter;
    chest->SetName("Truhe");
    kit.world.InsertVob(chest);
    chest->SetWorldPosition(zVEC3(0, 0, 200));
    // The chest has to be found without an item or character kind; if the kind ever changes, the
    // check below would no longer prove that.
    ASSERT_EQ(chest->vobType, zVOB_TYPE_NORMAL);
    hero->focusTimer = 500.0f;
    hero->CollectFocus();
    EXPECT_EQ(hero->GetFocusVob(), chest);
    EXPECT_EQ(hero->GetFocusNpc(), nullptr);
    // Has to happen while the world of the fixture still exists.
    delete chest;                                               // detaches itself
}

} // namespace

// ---- the fight executors -----------------------------------------------------------------------------------

namespace {

TEST_F(oCNpcPerceptionTest, ADeadEnemyEndsTheFightInOneFrame)
{
    oCNpc* fighter = Make(1, 3, zVEC3(0, 0, 0));
    oCNpc* enemy = Make(2, 3, zVEC3(0, 0, 100));
    fighter->SetEnemy(enemy);
    fighter->stateMachine.ChangeProgramState(oCNpcStateMachine::NPC_AISTATE_ATTACK);
    // Without a call to Die the fighter keeps its enemy, so the executor itself has to notice the
    // death.
    enemy->block.attribute[NPC_ATR_HITPOINTS] = 0;
    oCAI_NpcManager* queue = fighter->CreateNpcManager();
    oCAI_NpcCommand fight(AIT_FIGHT);
    // The command is run directly and never queued, so its NPC is set by hand.
    fight.npc = queue->npc;
    EXPECT_TRUE(queue->ExecuteCommand(&fight));
    EXPECT_EQ(fighter->GetProgramState(), oCNpcStateMachine::NPC_AISTATE_NONE);
    // The executor ends the fight by queueing what follows, so these two commands wait in the
    // fighter's queue after it has returned true.
    EXPECT_EQ(Queued(fighter, AIT_STAND), 1);
    EXPECT_EQ(Queued(fighter, AIT_REMOVEWEAPON), 1) << "a human puts the weapon away";
}

TEST_F(oCNpcPerceptionTest, ABowmanWalksBeyondThreeThousand)
{
    oCNpc* archer = Make(1, 3, zVEC3(0, 0, 0));
    oCNpc* far = Make(2, 3, zVEC3(0, 0, 3000));
    archer->block.fightMode = 6;
    archer->SetEnemy(far);
    oCAI_NpcManager* queue = archer->CreateNpcManager();
    oCAI_NpcCommand fight(AIT_FIGHT);
    fight.npc = queue->npc;
    // False keeps the fight going: at this distance the archer first comes closer, and no shot is
    // queued.
    EXPECT_FALSE(queue->ExecuteCommand(&fight));
    EXPECT_EQ(queue->rangedApproaches, 1);
    EXPECT_EQ(Queued(archer, AIT_BOWSHOOT), 0);
}

TEST_F(oCNpcPerceptionTest, TheBowAimsWithinTheSideAndUpAngles)
{
    // x blends the aim from side to side: 0.5 is straight ahead, and at 40 degrees it stops at the
    // edge, 1 or 0. The shot then counts as a miss, as does an elevation of 46, which leaves x in
    // the middle.
    struct { float azimuth, elevation, x; int hit; } cases[] = {
        { 0.0f, 0.0f, 0.5f, 1 }, { 30.9f, 0.0f, 1.0f, 1 }, { 40.0f, 0.0f, 1.0f, 0 }, { -40.0f, 0.0f, 0.0f, 0 }, { 0.0f, 46.0f, 0.5f, 0 },
    };
    for (const auto& c : cases) {
        // Left without a value on purpose of the check: the call has to write all three, also for
        // a miss.
        float x, y;
        int hit;
        oCAI_NpcManager::GetBowAim(c.azimuth, c.elevation, x, y, hit);
        EXPECT_FLOAT_EQ(x, c.x) << c.azimuth;
        EXPECT_EQ(hit, c.hit) << c.azimuth << " " << c.elevation;
    }
    // The shot itself: an enemy 40 degrees to the side is missed, the blend at its edge.
    oCNpc* archer = Make(1, 3, zVEC3(0, 0, 0));
    // 0.6981317 radians are 40 degrees, at a distance of 1000.
    oCNpc* aside = Make(2, 3, zVEC3(1000.0f * std::sin(0.6981317f), 0, 1000.0f * std::cos(0.6981317f)));
    archer->SetEnemy(aside);
    oCAI_NpcManager* queue = archer->CreateNpcManager();
    oCAI_NpcCommand shot(AIT_BOWSHOOT);
    shot.npc = queue->npc;
    EXPECT_TRUE(queue->ExecuteCommand(&shot));
    EXPECT_EQ(shot.started, 1);
    // The result of the aim is stored in the command when the shot starts, the hit in intArg5 and
    // the side blend in value1.
    EXPECT_EQ(shot.intArg5, 0) << "a miss";
    EXPECT_FLOAT_EQ(shot.value1.f, 1.0f) << "clamped";

    EXPECT_EQ(oCAniCtrl_Human::ChooseParade(20, 10), 0);
    // With 20 as the first number, the choice changes to 2 at 40, its double; 39 still gives 1.
    EXPECT_EQ(oCAniCtrl_Human::ChooseParade(20, 39), 1);
    EXPECT_EQ(oCAniCtrl_Human::ChooseParade(20, 40), 2);
}

} // namespace
