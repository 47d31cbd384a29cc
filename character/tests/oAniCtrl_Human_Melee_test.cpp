// ============================================================================
//  oAniCtrl_Human_Melee_test.cpp - attacks, the hit test, parades and moves
//  driven by an animation, in the melee scene of the scenario kit
// ============================================================================
#include "oAniCtrl_HumanTest.h"

#include "oWorld.h"
#include "zFrameClock.h"
#include "zParticleFX.h"
#include "zSimMelee.h"
#include "zSoundMan.h"

#include <climits>

namespace {

using H = oCAniCtrl_Human;

// The combat console's values as a session gives them.
class oCCombatSession : public oCGameSessionLink {
public:
    oCWorld*        GetWorld() override { return nullptr; }
    int             GetCombatValue(const zTEXT& name) override { return name == "HIT" ? hit : name == "PARADE" ? parade : 0; }
    int             hit = 0;
    int             parade = 0;
};

class oCAniCtrlMeleeTest : public ::testing::Test {
protected:
    oCAniCtrlMeleeTest()
    {
        previousSession = ogameSessionLink;
        ogameSessionLink = &session;
        previousSounds = zsoundMan;
        zsoundMan = &sounds;
        sounds.SetDebug(1);                                     // every attack sound is logged with its letters
    }
    ~oCAniCtrlMeleeTest() override
    {
        zsoundMan = previousSounds;
        ogameSessionLink = previousSession;
        H::ResetStatics();
    }

    zCModelAniInst* Ani(const char* name) const { return rig.model->GetAniInst(name); }
    // An attack, whatever move the one before left running.
    void            Attack(const char* name)
    {
        ctrl.moveAni = nullptr;
        ctrl.StartAttackAni(Ani(name));
    }
    void            Frames(int n)
    {
        for (int i = 0; i < n; i++)
            rig.Frame();
    }
    // The attack sounds played, by their letters ("CS_MAM_": a fist on a
    // character, "CS_MAO_" on an object, "CS_MAI_" on an item).
    int             Sounds(const char* letters) const { return log.Count(std::string("startAttackSound: ") + letters); }
    // Back in the stand, nothing armed, nothing recorded.
    void            Restart()
    {
        rig.model->StartAniInst(ctrl.GetAni(H::CUR_WALK + H::STEM_S), 0);
        ctrl.moveAni = nullptr;
        ctrl.hitCheckArmed = 0;
        ctrl.Slot(H::ANI_ATTACK) = nullptr;
        rig.enemy->hitsReceived.clear();
        log.Clear();
    }

    zCWorldTestClasses classes;
    zCClassRegistration gameBase { zGetGameBaseClassList() };
    zCClassRegistration characterClasses { zGetCharacterClassList() };
    zCLogRecorder   log;
    oCCombatSession session;
    oCGameSessionLink* previousSession = nullptr;
    zCSoundManager  sounds;
    zCSoundManager* previousSounds = nullptr;
    zCSimMeleeRig   rig;
    H&              ctrl = rig.ctrl;
};

// ----------------------------------------------------------------------------
//  Starting an attack
// ----------------------------------------------------------------------------

// Base 100, step 50, third range 20: the first combo attack steps r - b from
// class 1 or nearer, the first step attack r - b - 20 from class 2, every
// step within 50 either way; the blow is in range from class 2 down.
TEST_F(oCAniCtrlMeleeTest, TheAttackStepsByRangeClassWithinFifty)
{
    const struct {
        const char* ani;
        float       distance;
        float       step;
        int         inRange;
    } kCases[] = {
        { "T_FISTAT1", 20.0f, -50.0f, 1 },   { "T_FISTAT1", 80.0f, -20.0f, 1 },  { "T_FISTAT1", 140.0f, 40.0f, 1 },
        { "T_FISTAT1", 170.0f, 0.0f, 1 },    { "T_FISTAT1", 250.0f, 0.0f, 0 },   { "T_FISTAT1STEP", 140.0f, 0.0f, 1 },
        { "T_FISTAT1STEP", 160.0f, 40.0f, 1 }, { "T_FISTAT1STEP", 199.0f, 50.0f, 1 },
        { "T_FISTAT1STEP", 250.0f, 0.0f, 0 }, { "T_FISTATTACKL", 140.0f, 0.0f, 1 },
    };
    for (const auto& c : kCases) {
        Restart();
        rig.PlaceEnemy(c.distance);
        Attack(c.ani);
        EXPECT_EQ(ctrl.moveAni, Ani(c.ani)) << c.ani << " at " << c.distance;
        EXPECT_FLOAT_EQ(ctrl.moveDistance, c.step) << c.ani << " at " << c.distance;
        EXPECT_EQ(ctrl.hitInRange, c.inRange) << c.ani << " at " << c.distance;
        EXPECT_EQ(ctrl.hitCheckArmed, 1);
        EXPECT_EQ(ctrl.GetAttackOptimalFrame(), 5);
    }
}

TEST_F(oCAniCtrlMeleeTest, WithoutAnEnemyOnlyThePlayersStepAttackStepsByTheConsole)
{
    rig.fighter->enemy = nullptr;
    session.hit = 80;                                           // not held to 50
    const struct {
        bool        player;
        const char* ani;
        float       step;
    } kCases[] = { { true, "T_FISTAT1STEP", 80.0f }, { true, "T_FISTAT1", 0.0f }, { false, "T_FISTAT1STEP", 0.0f } };
    for (const auto& c : kCases) {
        Restart();
        rig.fighter->player = c.player;
        Attack(c.ani);
        EXPECT_FLOAT_EQ(ctrl.moveDistance, c.step) << c.ani << (c.player ? " (player)" : "");
        EXPECT_EQ(ctrl.hitInRange, 0);
    }
    ctrl.StartAttackAni(nullptr);                               // nothing to start: nothing armed
    EXPECT_EQ(ctrl.GetAni(H::ANI_ATTACK), Ani("T_FISTAT1STEP"));
}

// A combined attack aims up or down by the enemy's height over the
// attacker's own height; a body without height aims level.
TEST_F(oCAniCtrlMeleeTest, ACombinedAttackAimsAtTheEnemysHeight)
{
    zCModelAni* aimed = Ani("T_FISTAT2")->protoAni;
    aimed->aniType = zCModelAni::zMDL_ANI_TYPE_COMB;
    aimed->combAniList.Append(Ani("T_FISTAT1")->protoAni);
    aimed->combAniList.Append(Ani("T_FISTAT1STEP")->protoAni);
    const float own = rig.fighter->GetWorldPosition().y;
    const struct {
        float       enemyRise;
        float       boxHeight;
        float       y;
    } kCases[] = { { 15.0f + 50.0f, 200.0f, 0.25f }, { 15.0f - 100.0f, 200.0f, 1.0f }, { 15.0f, 200.0f, 0.5f },
                   { 300.0f, 0.0f, 0.5f } };
    for (const auto& c : kCases) {
        Restart();
        rig.enemy->SetWorldPosition(zVEC3(0.0f, own + c.enemyRise, 120.0f));
        rig.fighter->bbox3DWS.mins.y = own - 100.0f;
        rig.fighter->bbox3DWS.maxs.y = own - 100.0f + c.boxHeight;
        Attack("T_FISTAT2");
        EXPECT_FLOAT_EQ(Ani("T_FISTAT2")->combineY, c.y) << c.enemyRise << " over " << c.boxHeight;
        EXPECT_FLOAT_EQ(Ani("T_FISTAT2")->combineX, 0.5f);
    }
}

// ----------------------------------------------------------------------------
//  The hit definition
// ----------------------------------------------------------------------------

TEST_F(oCAniCtrlMeleeTest, TheHitDefinitionComesFromTheFiredTagsElseFromTheModel)
{
    Attack("T_FISTATTACKL");
    const char* kLimbs[] = { "BIP01 R HAND", "BIP01 L HAND", "BIP01 R FOOT", "BIP01 L FOOT" };
    for (int i = 0; i < 4; i++)
        EXPECT_EQ(ctrl.hitLimbNodes[i], rig.model->FindNode(kLimbs[i]));
    EXPECT_EQ(ctrl.optimalFrame, 5);

    Restart();
    Attack("T_FISTAT2");                                        // names no limb: the model's tag does
    EXPECT_EQ(ctrl.hitLimbNodes[0], rig.model->FindNode("BIP01 L HAND"));
    EXPECT_EQ(ctrl.hitLimbNodes[1], nullptr);
    EXPECT_FALSE(log.Contains("U:ANI:"));
}

// Tags from model scripts as they may come: warnings, and the blow still
// decided (at once without an optimal frame, never with a huge one).
TEST_F(oCAniCtrlMeleeTest, BadTagsAreReportedAndTheBlowStillDecided)
{
    zCModelAniEventRec* tags = Ani("T_FISTAT1")->protoAni->aniEvents;
    zCModelAniEventRec* modelTag = rig.model->GetBaseProto()->modelTags[0];
    const struct {
        const char* optimal;
        const char* limbs[4];
        const char* modelLimbs[4];
        int         optimalFrame;
        const char* warning;
        const char* limbsFound[4];
        int         hits;
    } kCases[] = {
        { "", { "BIP01 R HAND" }, { "BIP01 L HAND" }, 0, "U:ANI: Wrong optimal Frame found.", { "BIP01 R HAND" }, 1 },
        { "junk", { "BIP01 R HAND" }, { "BIP01 L HAND" }, 0, "U:ANI: Wrong optimal Frame found : 0", { "BIP01 R HAND" }, 1 },
        { "-3", { "BIP01 R HAND" }, { "BIP01 L HAND" }, -3, "U:ANI: Wrong optimal Frame found : -3", { "BIP01 R HAND" }, 1 },
        { "99999999999", { "BIP01 R HAND" }, { "BIP01 L HAND" }, INT_MAX, nullptr, { "BIP01 R HAND" }, 0 },
        { "5", { "BIP01 TAIL" }, { "BIP01 L HAND" }, 5, "U:ANI: hit limb not found : BIP01 TAIL", { "BIP01 L HAND" }, 1 },
        { "5", { "", "" }, { "BIP01 L HAND", "BIP01 TAIL", "BIP01 R FOOT" }, 5, "hit limb not found : BIP01 TAIL",
          { "BIP01 L HAND" }, 1 },
        { "5", {}, { "", "BIP01 R FOOT" }, 5, nullptr, { "", "BIP01 R FOOT" }, 1 },
    };
    for (const auto& c : kCases) {
        Restart();
        ctrl.hitLimbNodes[1] = rig.model->FindNode("BIP01 L FOOT");   // stale: cleared by every definition
        tags[0].string[0] = c.optimal;
        for (int i = 0; i < 4; i++) {
            tags[1].string[i] = c.limbs[i] ? c.limbs[i] : "";
            modelTag->string[i] = c.modelLimbs[i] ? c.modelLimbs[i] : "";
        }
        Attack("T_FISTAT1");
        EXPECT_EQ(ctrl.optimalFrame, c.optimalFrame) << "DEF_OPT_FRAME " << c.optimal;
        for (int i = 0; i < 4; i++) {
            const bool named = c.limbsFound[i] && *c.limbsFound[i];
            EXPECT_EQ(ctrl.hitLimbNodes[i], named ? rig.model->FindNode(c.limbsFound[i]) : nullptr)
                << "limb " << i << " of case " << c.optimal << " " << (c.limbs[0] ? c.limbs[0] : "-");
        }
        Frames(9);
        EXPECT_EQ(int(rig.enemy->hitsReceived.size()), c.hits) << c.optimal;
        if (c.warning) {
            EXPECT_TRUE(log.Contains(c.warning)) << c.warning;
        } else {
            EXPECT_FALSE(log.Contains("U:ANI:")) << c.optimal;
        }
    }
}

// ----------------------------------------------------------------------------
//  The blow
// ----------------------------------------------------------------------------

TEST_F(oCAniCtrlMeleeTest, TheBlowLandsOnceAtTheOptimalFrame)
{
    rig.PlaceEnemy(120.0f);                                     // class 1, out of the hand's reach
    Attack("T_FISTAT1");                                        // one frame advanced
    Frames(3);
    EXPECT_TRUE(rig.enemy->hitsReceived.empty());
    EXPECT_EQ(ctrl.IsDefending(), 2);
    Frames(1);
    ASSERT_EQ(rig.enemy->hitsReceived.size(), 1u);
    const zCSimNpc::zTHit& hit = rig.enemy->hitsReceived[0];
    EXPECT_EQ(hit.hitter, rig.fighter);
    EXPECT_EQ(hit.attacker, rig.fighter);
    ASSERT_TRUE(hit.hasContact);
    EXPECT_EQ(hit.contact, rig.enemy->GetWorldPosition());     // no limb touched it
    EXPECT_EQ(Sounds("CS_MAM_"), 1);
    EXPECT_EQ(ctrl.hitCheckArmed, 0);
    EXPECT_EQ(ctrl.GetAttackOptimalFrame(), 0);                 // resolved
    EXPECT_EQ(ctrl.IsDefending(), 0);
    Frames(4);
    EXPECT_EQ(rig.enemy->hitsReceived.size(), 1u);
}

// The blow is decided at the optimal frame by the range then; an attack
// started out of range never lands and stays armed.
TEST_F(oCAniCtrlMeleeTest, TheRangeAtTheOptimalFrameDecidesTheBlow)
{
    const struct {
        float       atStart;
        float       atBlow;
        int         hits;
        int         armedAfter;
    } kCases[] = { { 170.0f, 170.0f, 0, 0 }, { 120.0f, 170.0f, 0, 0 }, { 170.0f, 120.0f, 1, 0 },
                   { 250.0f, 120.0f, 0, 1 } };
    for (const auto& c : kCases) {
        Restart();
        rig.PlaceEnemy(c.atStart);
        Attack("T_FISTAT1");
        ctrl.moveAni = nullptr;                                 // the step is not what is tested
        rig.PlaceEnemy(c.atBlow);
        Frames(4);
        EXPECT_EQ(int(rig.enemy->hitsReceived.size()), c.hits) << c.atStart << " then " << c.atBlow;
        EXPECT_EQ(ctrl.hitCheckArmed, c.armedAfter) << c.atStart << " then " << c.atBlow;
        EXPECT_EQ(ctrl.GetAni(H::ANI_ATTACK) != nullptr, c.armedAfter != 0);
    }
}

TEST_F(oCAniCtrlMeleeTest, ALimbTouchingTheEnemyMarksWhereTheBlowLands)
{
    const zVEC3 hand = rig.NodePosition("BIP01 R HAND");
    rig.enemy->SetWorldPosition(zVEC3(0.0f, hand.y, hand.z));   // the hand inside the body box
    Attack("T_FISTAT1");
    Frames(1);
    EXPECT_EQ(ctrl.contactFound, 1);
    EXPECT_EQ(ctrl.hitLimbName, "BIP01 R HAND");
    Frames(3);
    ASSERT_EQ(rig.enemy->hitsReceived.size(), 1u);
    EXPECT_EQ(rig.enemy->hitsReceived[0].contact, hand);
    EXPECT_EQ(rig.fighter->attackKindNames.back(), "BIP01 R HAND");
    EXPECT_TRUE(rig.objectHits.empty());                        // characters take no limb damage
}

// From range class 3 the enemy is never hit, but the limbs strike the
// objects they touch: each once per attack, however many frames they touch.
TEST_F(oCAniCtrlMeleeTest, LimbsStrikeEachObjectOncePerAttack)
{
    rig.PlaceEnemy(250.0f);
    rig.fighter->strength = 7;
    rig.fighter->weaponDamage = 5;
    zCVob* mob = rig.AddObject(rig.NodePosition("BIP01 R HAND"), 30.0f, zVOB_TYPE_MOB);
    zCVob* item = rig.AddObject(rig.NodePosition("BIP01 L HAND"), 30.0f, zVOB_TYPE_ITEM);
    zCVob* plain = rig.AddObject(rig.NodePosition("BIP01 R FOOT"), 30.0f, zVOB_TYPE_NORMAL);
    for (int attack = 1; attack <= 2; attack++) {
        Attack("T_FISTATTACKL");
        Frames(9);
        EXPECT_EQ(rig.HitsOn(mob), attack);
        EXPECT_EQ(rig.HitsOn(item), 0);                         // heard only
        EXPECT_EQ(rig.HitsOn(plain), 0);
        EXPECT_EQ(Sounds("CS_MAO_"), attack);
        EXPECT_EQ(Sounds("CS_MAI_"), attack);
        EXPECT_TRUE(rig.enemy->hitsReceived.empty());
        EXPECT_EQ(ctrl.hitCheckArmed, 1);
    }
    EXPECT_EQ(rig.objectHits[0].damage, 12);                    // strength and weapon
    EXPECT_EQ(rig.fighter->attackKindNames[0], "BIP01 R HAND");

    // Damages beyond an int are held at its limit.
    rig.fighter->strength = INT_MAX;
    Attack("T_FISTATTACKL");
    Frames(1);
    EXPECT_EQ(rig.objectHits.back().damage, INT_MAX);
    EXPECT_TRUE(log.Contains("U:ANI: limb damage out of range"));
}

TEST_F(oCAniCtrlMeleeTest, AParadedBlowGivesSparksAtTheRightHandInstead)
{
    rig.enemyCtrl.SetParadeAttacker(rig.fighter);
    Attack("T_FISTAT1");
    const int vobs = rig.level.world.CountVobs();
    Frames(3);
    EXPECT_EQ(ctrl.hitCheckArmed, 1);                           // waits for the optimal frame
    EXPECT_EQ(rig.level.world.CountVobs(), vobs);
    rig.fighter->BeginMovement();
    Frames(1);
    EXPECT_TRUE(rig.fighter->IsInMovement());                   // the bracket is open again
    rig.fighter->EndMovement();

    EXPECT_TRUE(rig.enemy->hitsReceived.empty());
    EXPECT_EQ(ctrl.hitCheckArmed, 0);
    EXPECT_EQ(Sounds("CS_MAM_"), 1);
    EXPECT_EQ(rig.fighter->attackKindNames.back(), "FIST");
    ASSERT_EQ(rig.level.world.CountVobs(), vobs + 1);
    zCVob* sparks = nullptr;
    for (zCVobTreeNode* n = rig.level.world.GetGlobalVobTree().GetFirstChild(); n; n = n->GetNextChild())
        if (n->GetVob() && dynamic_cast<zCParticleFX*>(n->GetVob()->visual))
            sparks = n->GetVob();
    ASSERT_NE(sparks, nullptr);
    EXPECT_LT((sparks->GetWorldPosition() - rig.NodePosition("ZS_RIGHTHAND")).Length(), 0.01f);
    EXPECT_FALSE(sparks->cdStatic || sparks->cdDyn);
}

// ----------------------------------------------------------------------------
//  Parades
// ----------------------------------------------------------------------------

// Against a weapon of at most half the own value the left parade, below
// twice the own value the middle one, else the short one.
TEST_F(oCAniCtrlMeleeTest, TheParadeIsChosenByTheWeaponValues)
{
    const struct {
        int         own;
        int         attacker;
        const char* parade;
    } kCases[] = { { 20, 10, "T_FISTPARADEL" }, { 20, 11, "T_FISTPARADEM" }, { 20, 39, "T_FISTPARADEM" },
                   { 20, 40, "T_FISTPARADES" }, { 21, 10, "T_FISTPARADEL" }, { 0, 0, "T_FISTPARADEL" },
                   { 0, 1, "T_FISTPARADES" }, { INT_MAX, INT_MAX, "T_FISTPARADEM" } };
    session.parade = -15;
    for (const auto& c : kCases) {
        ctrl.moveAni = nullptr;
        ctrl.paradePending = 1;
        ctrl.StartParade(rig.enemy, c.own, c.attacker);
        EXPECT_EQ(oAniName(ctrl.moveAni), c.parade) << c.own << " against " << c.attacker;
        EXPECT_TRUE(Ani(c.parade)->IsActive());
        EXPECT_FLOAT_EQ(ctrl.moveDistance, -15.0f);
        EXPECT_EQ(ctrl.paradePending, 0);
        EXPECT_TRUE(ctrl.IsParadingAgainst(rig.enemy));
        EXPECT_EQ(ctrl.IsDefending(), 1);
    }
    ctrl.StartParade(nullptr, 20, 10);                          // the attacker stays
    EXPECT_TRUE(ctrl.IsParadingAgainst(rig.enemy));
}

// The enemy's left parade takes 1 frame, the way into the defend stand 2: the
// parade is due while the attacker is at most at frame 5 - 2 - 1, and from
// the defend stand up to frame 5 - 1.
TEST_F(oCAniCtrlMeleeTest, TheParadeIsDueUntilTheAttackerPassesItsFrame)
{
    H& defender = rig.enemyCtrl;
    ASSERT_EQ(defender.defendFrames, 2);
    ASSERT_EQ(defender.paradeOptFrame[0], 1);
    EXPECT_EQ(defender.CheckParadeAgainst(rig.fighter), 0);    // no attack yet

    auto dueFrames = [&] {
        std::string due;
        Restart();
        Attack("T_FISTAT1");
        for (int frame = 1; frame <= 6; frame++) {
            due += char('0' + defender.CheckParadeAgainst(rig.fighter));
            due += char('0' + defender.HasPendingParade());
            due += ' ';
            rig.model->ProcessAniFrame();
        }
        return due;
    };
    EXPECT_EQ(dueFrames(), "10 10 11 00 00 00 ");             // due at frames 1 and 2, pending once after
    EXPECT_EQ(defender.optimalFrame, 5);
    EXPECT_FLOAT_EQ(defender.attackerFrame, 6.0f);

    rig.enemyModel->StartAniInst(defender.GetAni(H::CUR_DEFEND), 0);
    EXPECT_EQ(dueFrames(), "10 10 10 10 11 00 ");
    EXPECT_EQ(defender.IsDefending(), 1);
}

// ----------------------------------------------------------------------------
//  Moves driven by an animation, the fight stand
// ----------------------------------------------------------------------------

TEST_F(oCAniCtrlMeleeTest, AMoveCoversItsDistanceOnceEvenOverARestart)
{
    zCModelAniInst* aim = Ani("S_FISTAIM");
    const float start = rig.fighter->GetWorldPosition().z;
    ctrl.StartAniWithMove(aim, 40.0f);
    EXPECT_TRUE(aim->IsActive());
    ctrl.StartAniWithMove(Ani("T_FISTAT1"), 100.0f);            // a move runs: ignored, not started
    EXPECT_FALSE(Ani("T_FISTAT1")->IsActive());
    EXPECT_EQ(ctrl.moveAni, aim);

    for (int i = 0; i < 4; i++)
        rig.model->ProcessAniFrame();
    ctrl.UpdateAniMove();
    EXPECT_NEAR(rig.fighter->GetWorldPosition().z - start, 16.0f, 0.01f);   // 40% of the way
    aim->SetProgress(0.1f);                                     // the loop starts over
    ctrl.UpdateAniMove();
    EXPECT_NEAR(rig.fighter->GetWorldPosition().z - start, 40.0f, 0.01f);   // the rest at once
    EXPECT_EQ(ctrl.moveAni, nullptr);
    EXPECT_EQ(ctrl.moveDone, 0.0f);
    ctrl.UpdateAniMove();
    EXPECT_NEAR(rig.fighter->GetWorldPosition().z - start, 40.0f, 0.01f);

    // A move whose animation stopped ends at once; backwards for a negative distance.
    ctrl.StartAniWithMove(aim, -30.0f);
    rig.model->StopAniInst(aim);
    ctrl.UpdateAniMove();
    EXPECT_NEAR(rig.fighter->GetWorldPosition().z - start, 10.0f, 0.01f);
}

// From the run stand the fight stand is reached through walking: the walk
// transition, then the way into the aim, which disarms a pending hit.
TEST_F(oCAniCtrlMeleeTest, TheFightStandIsEnteredThroughWalking)
{
    EXPECT_EQ(ctrl.EnterFightStand(), 0);
    EXPECT_EQ(ctrl.GetWalkMode(), H::WALKMODE_WALK);
    EXPECT_TRUE(Ani("T_FISTRUN_2_FISTWALK")->IsActive());

    rig.model->StartAniInst(Ani("S_FISTWALK"), 0);
    Attack("T_FISTAT1");
    rig.model->StartAniInst(Ani("S_FISTWALK"), 0);
    EXPECT_EQ(ctrl.EnterFightStand(), 0);
    EXPECT_TRUE(Ani("T_FISTWALK_2_FISTAIM")->IsActive());
    EXPECT_EQ(ctrl.hitCheckArmed, 0);
    EXPECT_EQ(ctrl.GetAni(H::ANI_ATTACK), nullptr);

    rig.model->StartAniInst(Ani("S_FISTAIM"), 0);
    EXPECT_EQ(ctrl.EnterFightStand(), 1);
}

// ----------------------------------------------------------------------------
//  The grab test
// ----------------------------------------------------------------------------

TEST_F(oCAniCtrlMeleeTest, TheGrabTestHandsBackGuild19AndHitsOthers)
{
    zCSimNpc* victim = rig.AddNpc(rig.NodePosition("BIP01 R HAND"));
    victim->guild = 19;
    EXPECT_EQ(ctrl.HitVobWithNode("BIP01 R HAND"), victim);
    EXPECT_TRUE(victim->hitsReceived.empty());

    victim->guild = 1;
    EXPECT_EQ(ctrl.HitVobWithNode("BIP01 R HAND"), nullptr);
    ASSERT_EQ(victim->hitsReceived.size(), 1u);
    EXPECT_FALSE(victim->hitsReceived[0].hasContact);
    EXPECT_EQ(victim->hitsReceived[0].attacker, rig.fighter);

    EXPECT_EQ(ctrl.HitVobWithNode("BIP01 L FOOT"), nullptr);    // touches nothing
    EXPECT_EQ(ctrl.HitVobWithNode("BIP01 TAIL"), nullptr);      // no such node
    EXPECT_EQ(victim->hitsReceived.size(), 1u);
}

} // namespace
