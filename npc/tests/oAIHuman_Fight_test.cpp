// ============================================================================
//  oAIHuman_Fight_test.cpp - the player's keys with a weapon drawn, the
//  camera modes of the fight, the lightning test and weapon selection
// ============================================================================
#include "oAIHumanControlKit.h"

#include "oSpellLooksKit.h"
#include "oSpell_Kinds.h"
#include "oVisFX.h"
#include "oVisFX_Lightning.h"
#include "zScratchRoot.h"
#include "zSimLevel.h"

#include <algorithm>
#include <fstream>
#include <iterator>

namespace {

// The game's message window.
class oCMessageLink : public oCGameSessionLink {
public:
    oCMessageLink() { ogameSessionLink = this; }
    ~oCMessageLink() override { ogameSessionLink = nullptr; }
    oCWorld* GetWorld() override { return nullptr; }
    void PrintMessage(const zTEXT& text) override { messages.push_back(text.c_str()); }
    std::vector<std::string> messages;
};

// A lightning that records what it is told; like the real one, its vob
// carries it once it is open.
class oCTestLightning : public CFXVis_Base {
public:
    using CFXVis_Base::Init;
    ~oCTestLightning() override { destroyed++; }
    void SetByScript(const zTEXT& name) override { calls.push_back("SETBYSCRIPT " + std::string(name.c_str())); }
    void Open() override
    {
        calls.push_back("OPEN");
        GetVob()->ai = this;
        joined = 1;
    }
    void SetInvestLevel(int level) override { calls.push_back("INVESTLEVEL " + std::to_string(level)); }
    void Init(zCArray<zCVob*> targets) override { lastTargets = targets.GetNumInArray(); inits++; }
    void InvestNext() override { calls.push_back("INVESTNEXT"); }

    static CFXVis_Base* Create() { return made = new oCTestLightning; }
    static void Reset()
    {
        calls.clear();
        made = nullptr;
        destroyed = inits = lastTargets = 0;
    }
    static inline std::vector<std::string> calls;
    static inline oCTestLightning* made = nullptr;
    static inline int destroyed = 0, inits = 0, lastTargets = 0;
};

class oCFightTest : public oCAIHumanControlTest {
protected:
    // An effect script set with nothing in it: effects made here are bare.
    oCFightTest()
    {
        oCTestLightning::Reset();
        root.Put("visualfx.src", { 'V', 'F', 'X', '.', 'D', '\n' });
        root.Put("VFX.D", { '\n' });
        CFXVis_Base::InitVisualFXParser();
    }
    ~oCFightTest() override
    {
        CFXVis_Base::FreeVisualFXParser();
        oCAIHuman::createLightning = saveCreate;
        oCTestLightning::Reset();
    }
    // The fight slots the tests use, filled from the model by these names.
    static void Slots(oCNpc* npc, std::initializer_list<std::pair<int, const char*>> slots)
    {
        for (const auto& [row, name] : slots)
            AI(npc)->Slot(row) = Model(npc)->GetAniInst(name);
    }
    // The lightning's scene: the player on a wide floor casting from a magic
    // book with the lightning selected, another NPC at (x, 100, 0).
    struct oTLightningScene {
        zCSimLevel          level;
        oCRecordingNpc*     hero = nullptr;
        oCRecordingNpc*     other = nullptr;
        std::vector<std::string> bookLog;
        oCRecordingSpellBook book{ bookLog };
    };
    void LightningScene(oTLightningScene& s, float x)
    {
        s.level.Ground(-3000.0f, -3000.0f, 3000.0f, 3000.0f, 0.0f);
        s.level.Compile();
        s.hero = MakeNpc({ "S_RUN", "T_MAGWALK_2_LIGHTNINGCAST", "T_LIGHTNINGCAST_2_MAGWALK" }, &s.level.world,
                         zVEC3(0.0f, 100.0f, 0.0f));
        s.other = MakeNpc({ "S_RUN" }, &s.level.world, zVEC3(x, 100.0f, 0.0f));
        oCNpc::player = s.hero;
        s.book.spellId = 6;
        s.hero->magicBook = &s.book;
        s.hero->SetFightMode(8);
    }
    // A script of the game's data under a name of the scratch root.
    void PutShipped(const char* name, const std::string& rel)
    {
        std::ifstream in(std::string(SKARBEL_DATA_DIR) + "/scripts/" + rel, std::ios::binary);
        root.Put(name, std::vector<uint8_t>(std::istreambuf_iterator<char>(in), {}));
    }
    CFXVis_Base* (*saveCreate)() = oCAIHuman::createLightning;
    zCScratchRoot root;
};

using A = oCAIHuman;                                           // its keys, rows and walk modes

// A melee weapon drawn and an armed enemy within 600 in sight: the melee
// camera frames it; "CAMMODNORMAL" cannot leave it; when the enemy dies the
// run or stand camera returns.
TEST_F(oCFightTest, TheMeleeCameraFramesTheNearEnemyUntilItDies)
{
    for (int walkMode : { A::WALKMODE_RUN, A::WALKMODE_WALK }) {
        zCSimLevel level;
        level.Ground(-2000.0f, -2000.0f, 2000.0f, 2000.0f, 0.0f);
        level.Compile();
        oCRecordingNpc* hero = MakeNpc({ "S_RUN", "S_WALK" }, &level.world, zVEC3(0.0f, 100.0f, 0.0f));
        oCRecordingNpc* enemy = MakeNpc({ "S_RUN" }, &level.world, zVEC3(400.0f, 100.0f, 0.0f));
        oCNpc::player = hero;
        hero->SetFightMode(3);
        enemy->SetFightMode(3);
        oCAIHuman* ai = AI(hero);
        ai->SetCamModeForWeapon(-1);
        ai->walkMode = walkMode;

        ai->CollectNearEnemies();
        ai->FightControl();
        EXPECT_EQ(cam->GetMode(), "CAMMODMELEE");
        ASSERT_EQ(cam->targetList.GetNumInArray(), 1);
        EXPECT_EQ(cam->targetList[0], enemy);

        ai->SetCameraMode("CAMMODNORMAL");
        ai->SetCameraMode("CAMMODRUN");
        EXPECT_EQ(cam->GetMode(), "CAMMODMELEE") << "the melee camera refuses these requests";

        enemy->dead = true;
        ai->CollectNearEnemies();
        ai->FightControl();
        EXPECT_EQ(cam->GetMode(), walkMode == A::WALKMODE_RUN ? "CAMMODRUN" : "CAMMODNORMAL");
        ai->SetCameraMode("CAMMODNORMAL");
        EXPECT_EQ(cam->GetMode(), "CAMMODNORMAL");
        oCNpc::player = nullptr;
        delete cam;                                             // a camera in no mode yet
        cam = new zCAICamera;
    }
}

// The threat for the music: 2 while a near enemy attacks, 1 once the near
// enemies' strength together reaches the player's, else 0.
TEST_F(oCFightTest, TheThreatRatesAttackersAndTheEnemiesStrength)
{
    zCSimLevel level;
    level.Ground(-2000.0f, -2000.0f, 2000.0f, 2000.0f, 0.0f);
    level.Compile();
    oCRecordingNpc* hero = MakeNpc({ "S_RUN" }, &level.world, zVEC3(0.0f, 100.0f, 0.0f));
    oCRecordingNpc* a = MakeNpc({ "S_RUN" }, &level.world, zVEC3(300.0f, 100.0f, 0.0f));
    oCRecordingNpc* b = MakeNpc({ "S_RUN" }, &level.world, zVEC3(-300.0f, 100.0f, 0.0f));
    oCNpc::player = hero;
    hero->strength = 10;
    a->SetFightMode(3);
    b->SetFightMode(1);
    const struct { int strengthA, strengthB, stateB; int threat; } kCases[] = {
        { 4, 5, 0, 0 }, { 5, 5, 0, 1 }, { 1, 1, 3, 2 }, { 20, 0, 0, 1 },
    };
    for (const auto& c : kCases) {
        a->strength = c.strengthA;
        b->strength = c.strengthB;
        b->StartAIState(c.stateB);
        AI(hero)->CollectNearEnemies();
        EXPECT_EQ(AI(hero)->RateThreat(), c.threat) << c.strengthA << " + " << c.strengthB << ", state " << c.stateB;
    }
    oCNpc::player = nullptr;
}

// The keys in the fight stand, in the defence and at the end of a combo
// attack.
TEST_F(oCFightTest, MeleeKeysAttackDefendAndChainCombos)
{
    const std::vector<std::string> anis = { "S_FAIM", "T_AT1", "T_AT2", "T_ATSTEP1", "T_ATL", "T_ATR", "T_2DEF",
                                            "T_AIM2WALK", "S_BACKL", "S_ATEND1", "T_ATBACK1", "S_DEF", "T_DEF2AIM" };
    const struct {
        const char* from; std::initializer_list<int> keys; int guild; bool enemyNear; bool talent;
        std::vector<std::string> calls; const char* expectAni;
    } kCases[] = {
        { "S_FAIM", { A::KEY_CTRL, A::KEY_UP }, 0, true, false, { "TURNTOENEMY", "AUTOHIT T_AT1" }, "" },
        { "S_FAIM", { A::KEY_CTRL, A::KEY_UP }, 0, false, false, { "AUTOHIT T_ATSTEP1" }, "" },   // class 2: a step
        { "S_FAIM", { A::KEY_CTRL, A::KEY_UP }, 23, true, false, { "TURNTOENEMY", "ACID T_AT1" }, "" },
        { "S_FAIM", { A::KEY_CTRL, A::KEY_LEFT }, 0, true, false, { "AUTOHIT T_ATL" }, "" },
        { "S_FAIM", { A::KEY_CTRL, A::KEY_DOWN }, 0, false, false, {}, "T_2DEF" },
        { "S_FAIM", {}, 0, false, false, {}, "T_AIM2WALK" },
        { "S_FAIM", { A::KEY_DOWN }, 0, false, false, {}, "S_BACKL" },
        { "S_DEF", { A::KEY_CTRL }, 0, false, false, {}, "T_DEF2AIM" },
        { "S_ATEND1", { A::KEY_UP }, 0, true, true, {}, "T_AT2" },
        { "S_ATEND1", { A::KEY_UP }, 0, true, false, {}, "T_ATBACK1" },
    };
    for (const auto& c : kCases) {
        oCRecordingNpc* hero = MakeNpc(anis);
        oCRecordingNpc* other = MakeNpc({ "S_RUN" });
        hero->SetFightMode(3);
        hero->SetFightRangeBase(100);
        hero->block.guild = c.guild;
        hero->block.fightTalents = c.talent ? 2 : 0;
        AI(hero)->fightTalentBit = 1;
        hero->enemy = c.enemyNear ? other : nullptr;
        Slots(hero, { { A::CUR_AIM, "S_FAIM" }, { A::CUR_AT, "T_AT1" }, { A::CUR_AT + 1, "T_AT2" },
                      { A::CUR_ATSTEP, "T_ATSTEP1" }, { A::CUR_ATTACKL, "T_ATL" }, { A::CUR_ATTACKR, "T_ATR" },
                      { A::CUR_AIM_TO_DEFEND, "T_2DEF" }, { A::CUR_AIM_TO_WALK, "T_AIM2WALK" },
                      { A::CUR_WALK + A::STEM_BACKL, "S_BACKL" }, { A::CUR_ATEND, "S_ATEND1" },
                      { A::CUR_ATBACK, "T_ATBACK1" }, { A::CUR_DEFEND, "S_DEF" }, { A::CUR_DEFEND_TO_AIM, "T_DEF2AIM" } });
        Play(hero, c.from);
        Keys(c.keys);
        AI(hero)->FightControl();
        EXPECT_EQ(hero->calls, c.calls) << c.from << " guild " << c.guild;
        if (*c.expectAni) {
            EXPECT_TRUE(Active(hero, c.expectAni)) << c.from << " should play " << c.expectAni;
        }
        delete other;
        delete hero;
    }
}

// The bow: the first enemy becomes the ranged camera's target; the hit is
// allowed only within 30 degrees aside and 45 up or down (whole degrees).
TEST_F(oCFightTest, TheBowAimsAtTheEnemyAndAllowsHitsWithinTheAimLimits)
{
    oCMessageLink messages;
    const std::vector<std::string> anis = { "S_BAIM", "T_BSHOOT", "T_BAIM2WALK", "S_BSHOOTLOOP", "T_BRELOAD" };
    oCRecordingNpc* hero = MakeNpc(anis);
    oCRecordingNpc* enemy = MakeNpc({ "S_RUN" });
    oCRecordingNpc* second = MakeNpc({ "S_RUN" });
    hero->SetFightMode(6);
    hero->enemy = enemy;
    oCAIHuman* ai = AI(hero);
    ai->SetCamModeForWeapon(-1);
    Slots(hero, { { A::CUR_AIM, "S_BAIM" }, { A::CUR_AT, "T_BSHOOT" }, { A::CUR_AIM_TO_WALK, "T_BAIM2WALK" },
                  { A::CUR_ATEND, "S_BSHOOTLOOP" }, { A::CUR_ATBACK, "T_BRELOAD" } });
    zCModelAniInst* aim = Model(hero)->GetAniInst("S_BAIM");
    const struct { float azimuth, elevation; const char* shot; float x, y; } kCases[] = {
        { 40.0f, 0.0f, "SHOOT 0", 1.0f, 0.5f },
        { 30.0f, 45.0f, "SHOOT 1", 1.0f, 0.0f },
        { 30.9f, -45.9f, "SHOOT 1", 1.0f, 1.01f },              // whole degrees
        { -31.0f, 0.0f, "SHOOT 0", 0.0f, 0.5f },
        { 0.0f, 46.0f, "SHOOT 0", 0.5f, -0.0111f },
        { -15.0f, 9.0f, "SHOOT 1", 0.25f, 0.4f },
    };
    Keys({ A::KEY_CTRL, A::KEY_UP });
    for (const auto& c : kCases) {
        hero->calls.clear();
        Play(hero, "S_BAIM");
        hero->angles[0] = c.azimuth;
        hero->angles[1] = c.elevation;
        ai->FightControl();
        EXPECT_EQ(hero->calls, (std::vector<std::string>{ c.shot })) << c.azimuth << ", " << c.elevation;
        EXPECT_NEAR(aim->combineX, c.x, 0.001f) << c.azimuth;
        EXPECT_NEAR(aim->combineY, c.y, 0.001f) << c.elevation;
        EXPECT_TRUE(Active(hero, "T_BSHOOT"));
    }
    EXPECT_EQ(cam->GetMode(), "CAMMODRANGED");
    EXPECT_EQ(messages.messages, (std::vector<std::string>{ "< First Target added >\n" })) << "once a target, always";

    hero->enemy = second;
    Keys({ A::KEY_CTRL });
    Play(hero, "S_BAIM");
    ai->FightControl();
    EXPECT_EQ(cam->targetList.GetNumInArray(), 2);
    hero->enemy = nullptr;
    ai->FightControl();
    EXPECT_EQ(cam->targetList.GetNumInArray(), 0);
    EXPECT_EQ(messages.messages,
              (std::vector<std::string>{ "< First Target added >\n", "< Target added >\n", "< No Target >\n" }));

    // Ctrl released: the aim ends; without arrows it ends as well.
    Keys({});
    ai->FightControl();
    EXPECT_TRUE(Active(hero, "T_BAIM2WALK"));
    hero->calls.clear();
    hero->ammunition = false;
    Keys({ A::KEY_CTRL, A::KEY_UP });
    Play(hero, "S_BAIM");
    ai->FightControl();
    EXPECT_TRUE(hero->calls.empty());
    EXPECT_TRUE(Active(hero, "T_BAIM2WALK"));

    // After the shoot loop the reload, whose events run.
    Model(hero)->StopAniInst(aim);
    Play(hero, "S_BSHOOTLOOP");
    ai->FightControl();
    EXPECT_TRUE(Active(hero, "T_BRELOAD"));
    Model(hero)->StopAniInst(Model(hero)->GetAniInst("S_BSHOOTLOOP"));
    ai->FightControl();
    EXPECT_EQ(hero->calls, (std::vector<std::string>{ "ANIEVENT" }));
    delete second;
    delete enemy;
    delete hero;
}

// A spell other than the lightning is set up on the focus, invested while
// Ctrl is held, cast once it is not.
TEST_F(oCFightTest, MagicInvestsWhileCtrlIsHeldAndCastsOtherwise)
{
    oCRecordingNpc* hero = MakeNpc({ "S_RUN" });
    std::vector<std::string> bookLog;
    oCRecordingSpellBook book(bookLog);
    hero->magicBook = &book;
    hero->SetFightMode(8);
    zCVob focus;
    hero->focus = &focus;
    Keys({ A::KEY_CTRL });
    AI(hero)->FightControl();
    Keys({});
    AI(hero)->FightControl();
    EXPECT_EQ(bookLog, (std::vector<std::string>{ "BOOK setup target", "BOOK invest", "BOOK setup target", "BOOK cast" }));
    hero->magicBook = nullptr;
    delete hero;
}

// The lightning spell held with Ctrl and an NPC in sight rises a level a
// second; releasing Ctrl deletes it. It goes with the caster's AI.
TEST_F(oCFightTest, TheLightningRisesALevelASecondAndGoesOnRelease)
{
    oCAIHuman::createLightning = oCTestLightning::Create;
    zCLogRecorder log;
    oTLightningScene scene;
    LightningScene(scene, 2100.0f);
    zCSimLevel& level = scene.level;
    oCRecordingNpc* hero = scene.hero;
    oCRecordingNpc* far = scene.other;
    std::vector<std::string>& bookLog = scene.bookLog;
    oCAIHuman* ai = AI(hero);

    Keys({ A::KEY_CTRL });
    ai->FightControl();
    EXPECT_EQ(oCTestLightning::made, nullptr) << "no NPC within 2000: no lightning";
    far->SetWorldPosition(zVEC3(1500.0f, 100.0f, 0.0f));
    for (int frame = 0; frame < 80; frame++)                    // 3.2 s at 40 ms
        ai->FightControl();
    ASSERT_NE(oCTestLightning::made, nullptr);
    EXPECT_EQ(oCTestLightning::calls, (std::vector<std::string>{ "SETBYSCRIPT SPELLFX_LIGHTNING", "OPEN", "INVESTLEVEL 0",
                                                                 "INVESTNEXT", "INVESTNEXT", "INVESTNEXT" }));
    EXPECT_EQ(oCTestLightning::inits, 80);
    EXPECT_EQ(oCTestLightning::lastTargets, 2) << "the player and the NPC";
    EXPECT_EQ(log.Count("C: Create Blitz"), 1);
    for (const char* line : { "C: Blitz Level :1", "C: Blitz Level :2", "C: Blitz Level :3" })
        EXPECT_TRUE(log.Contains(line)) << line;
    EXPECT_FALSE(log.Contains("C: Blitz Level :4"));
    zCVob* effectVob = oCTestLightning::made->GetVob();
    EXPECT_TRUE(level.world.HoldsVob(effectVob));
    EXPECT_TRUE(bookLog.empty()) << "the lightning is not cast through the book";

    Keys({});
    ai->FightControl();
    EXPECT_TRUE(log.Contains("C: Delete Blitz3"));
    EXPECT_EQ(oCTestLightning::destroyed, 1);
    EXPECT_FALSE(level.world.HoldsVob(effectVob));
    EXPECT_TRUE(Active(hero, "T_LIGHTNINGCAST_2_MAGWALK"));

    // A lightning still held when the caster's AI goes goes with it.
    Keys({ A::KEY_CTRL });
    ai->FightControl();
    ASSERT_EQ(oCTestLightning::destroyed, 1);
    effectVob = oCTestLightning::made->GetVob();
    delete hero->humanAI;
    hero->humanAI = nullptr;
    EXPECT_EQ(oCTestLightning::destroyed, 2);
    EXPECT_FALSE(level.world.HoldsVob(effectVob));
    hero->magicBook = nullptr;
    oCNpc::player = nullptr;
}

// The real lightning of the shipped effects, made by its class name: Ctrl
// held three seconds with an NPC in sight, its chain runs from the caster
// to that NPC; releasing Ctrl ends it.
TEST_F(oCFightTest, TheRealLightningsBoltReachesTheNpcInSight)
{
    CFXVis_Base::FreeVisualFXParser();
    const std::string list = "VFXCLASSES.D\nVFX.D\n";
    root.Put("visualfx.src", std::vector<uint8_t>(list.begin(), list.end()));
    PutShipped("VFXCLASSES.D", "VISUALFX/VISUALFX_CLASSES.D");
    PutShipped("VFX.D", "VISUALFX/VISUALFX.D");
    CFXVis_Base::InitVisualFXParser();
    zCClassRegistration effects{ zGetVisualFXClassList() };    // the lightning is made by its class name
    zCLogRecorder log;
    oTLightningScene scene;
    LightningScene(scene, 800.0f);
    oCRecordingNpc* hero = scene.hero;
    oCRecordingNpc* foe = scene.other;
    oCAIHuman* ai = AI(hero);

    Keys({ A::KEY_CTRL });
    for (int frame = 0; frame < 80; frame++) {                  // 3.2 s at 40 ms
        ai->FightControl();
        if (CFXVis_Base* effect = ai->lightning.Get())
            effect->GetVob()->DoFrameActivity();                // its own frame, as the world runs it
    }
    auto* bolt = dynamic_cast<CFXVis_Lightning*>(ai->lightning.Get());
    ASSERT_NE(bolt, nullptr) << "the real effect, made by its class";
    EXPECT_TRUE(log.Contains("C: Blitz Level :3"));
    EXPECT_FALSE(log.Contains("C: Blitz Level :4"));
    EXPECT_FALSE(log.Contains("U:"));
    std::vector<zCVob*> chain;
    for (int i = 0; i < bolt->GetNumBoltPoints(); i++)
        chain.push_back(bolt->GetBoltPoint(i));
    ASSERT_GE(chain.size(), 2u);
    EXPECT_EQ(chain.front(), hero) << "the bolt leaves the caster";
    EXPECT_NE(std::find(chain.begin(), chain.end(), foe), chain.end()) << "and reaches the NPC in sight";

    Keys({});
    ai->FightControl();
    EXPECT_EQ(ai->lightning.Get(), nullptr);
    EXPECT_TRUE(log.Contains("C: Delete Blitz3"));
    hero->magicBook = nullptr;
    oCNpc::player = nullptr;
}

// A caster that left the world lets the world keep its lightning: the AI
// forgets it without touching it, and the world frees it with its vobs.
TEST_F(oCFightTest, ALightningLeftInAWorldGoesWithTheWorld)
{
    oCAIHuman::createLightning = oCTestLightning::Create;
    std::vector<std::string> bookLog;
    oCRecordingSpellBook book(bookLog);
    book.spellId = 6;
    oCRecordingNpc* hero = nullptr;
    {
        zCSimLevel level;
        level.Ground(-3000.0f, -3000.0f, 3000.0f, 3000.0f, 0.0f);
        level.Compile();
        hero = MakeNpc({ "S_RUN" }, &level.world, zVEC3(0.0f, 100.0f, 0.0f));
        MakeNpc({ "S_RUN" }, &level.world, zVEC3(500.0f, 100.0f, 0.0f));
        oCNpc::player = hero;
        hero->magicBook = &book;
        hero->SetFightMode(8);
        Keys({ A::KEY_CTRL });
        AI(hero)->FightControl();
        ASSERT_NE(oCTestLightning::made, nullptr);
        level.world.TakeOutVob(hero);                           // the hero outlives the world
        Keys({});
        AI(hero)->FightControl();
        EXPECT_EQ(oCTestLightning::destroyed, 0) << "the world still holds it";
    }
    EXPECT_EQ(oCTestLightning::destroyed, 1) << "gone with the world";
    delete hero->humanAI;                                       // forgets it without touching it
    hero->humanAI = nullptr;
    EXPECT_EQ(oCTestLightning::destroyed, 1);
    hero->magicBook = nullptr;
    oCNpc::player = nullptr;
    delete hero;
}

// Space held: Up and Down choose the next weapon once per press. Released
// after a change: the selected weapon is drawn and the camera follows it;
// released without one: the weapon is put away.
TEST_F(oCFightTest, WeaponSelectionActsOncePerPressAndFinishesOnRelease)
{
    oCRecordingNpc* hero = MakeNpc({ "S_RUN" });
    oCAIHuman* ai = AI(hero);
    ai->weaponMode = 2;
    const std::initializer_list<int> kFrames[] = {
        { A::KEY_SPACE, A::KEY_UP }, { A::KEY_SPACE, A::KEY_UP }, { A::KEY_SPACE }, { A::KEY_SPACE, A::KEY_UP },
        { A::KEY_SPACE, A::KEY_DOWN }, { A::KEY_SPACE, A::KEY_DOWN },
    };
    for (const auto& keys : kFrames) {
        Keys(keys);
        ai->WeaponSelectKeys();
    }
    EXPECT_EQ(hero->calls, (std::vector<std::string>{ "NEXTWEAPON 1", "NEXTWEAPON 1", "NEXTWEAPON -1" }));

    const struct {
        int changed; int selected; int guild;
        std::vector<std::string> calls; const char* fight; const char* stand; const char* focus; int weaponMode;
    } kReleases[] = {
        { 1, 6, 0, { "DRAWWEAPON2" }, "CAMMODRANGED", "CAMMODNORMAL", "Focus_Ranged", 2 },
        { 1, 3, 0, { "DRAWWEAPON2" }, "CAMMODMELEE", "CAMMODNORMAL", "Focus_Melee", 2 },
        { 1, 8, 0, { "DRAWWEAPON2" }, "CamModMagic", "CamModMagic", "Focus_Ranged", 2 },
        { 0, 3, 0, { "REMOVEWEAPON2" }, "CAMMODNORMAL", "CAMMODNORMAL", "Focus_Normal", 2 },
        { 0, 3, 20, {}, "CAMMODNORMAL", "CAMMODNORMAL", "Focus_Normal", 1 },   // a monster just leaves
    };
    Keys({});
    for (const auto& r : kReleases) {
        oCAIHuman::ResetStatics();
        delete cam;
        cam = new zCAICamera;
        ai->cameraAI = cam;
        hero->calls.clear();
        ai->weaponMode = 2;
        ai->changeWeapon = r.changed;
        ai->wmodeSelect = r.selected;
        hero->block.guild = r.guild;
        ai->WeaponSelectKeys();
        EXPECT_EQ(hero->calls, r.calls) << r.selected;
        EXPECT_EQ(oCAIHuman::camModeFight, r.fight) << r.selected;
        zTEXT standMode = r.stand;
        standMode.ToUpper();                                    // as the camera stores its modes
        EXPECT_EQ(cam->GetMode(), standMode) << r.selected;
        EXPECT_EQ(GetFocusModeName(), r.focus) << r.selected;
        EXPECT_EQ(ai->weaponMode, r.weaponMode) << r.selected;
    }
    delete hero;
}

// The magic book in weapon selection: Space+Up opens it, Space+Down closes
// it; Space released takes the chosen spell and lets a temporary book go,
// never the NPC's own.
TEST_F(oCFightTest, TheSpellBookOpensClosesAndHandsOverTheChosenSpell)
{
    oCRecordingNpc* hero = MakeNpc({ "S_RUN" });
    oCAIHuman* ai = AI(hero);
    std::vector<std::string> log;
    oCRecordingSpellBook own(log);
    own.spellId = 5;
    hero->magicBook = &own;
    hero->nextFightMode = 8;
    ai->weaponMode = 2;
    for (const auto& keys : { std::initializer_list<int>{ A::KEY_SPACE, A::KEY_UP },
                              std::initializer_list<int>{ A::KEY_SPACE },
                              std::initializer_list<int>{ A::KEY_SPACE, A::KEY_DOWN } }) {
        Keys(keys);
        ai->WeaponSelectKeys();
    }
    EXPECT_EQ(log, (std::vector<std::string>{ "BOOK open", "BOOK close 1" }));
    EXPECT_EQ(ai->changeWeapon, 1);
    EXPECT_TRUE(hero->calls.empty()) << "no weapon queued while the book acts";

    Keys({});
    ai->WeaponSelectKeys();
    EXPECT_EQ(hero->calls, (std::vector<std::string>{ "TEMPBOOK none", "TAKESPELL 5", "DRAWWEAPON2" }));
    EXPECT_EQ(log.back(), "BOOK close 0") << "the own book stays, its spell kept for the hand";
    EXPECT_EQ(GetFocusModeName(), "Focus_Ranged") << "the focus of magic for the spell taken";
    EXPECT_EQ(oCAIHuman::camModeStand, "CamModMagic");
    EXPECT_EQ(ai->changeWeapon, 0);
    EXPECT_EQ(ai->weaponMode, 1);

    auto* temp = new oCRecordingSpellBook(log);
    temp->spellId = 9;
    hero->tempBook = temp;
    hero->calls.clear();
    ai->changeWeapon = 1;
    ai->SpellBookKeys();
    EXPECT_EQ(hero->calls, (std::vector<std::string>{ "TEMPBOOK none", "TAKESPELL 9" }));
    EXPECT_EQ(log[log.size() - 2], "BOOK close 1");
    EXPECT_EQ(log.back(), "BOOK deleted");

    hero->calls.clear();
    hero->runningSpells = 1 << 15;                              // a controlled body: no choosing
    Keys({ A::KEY_SPACE, A::KEY_DOWN });
    EXPECT_EQ(ai->SpellBookKeys(), 0);
    EXPECT_TRUE(hero->calls.empty());
    hero->magicBook = nullptr;
    delete hero;
}

// A body taken over by the control spell is given up through weapon
// selection: Space+Up marks the change, releasing Space ends the control
// (the caster is the player again, the victim has its own book back) and
// nothing is drawn or chosen.
TEST_F(oCFightTest, ReleasingSpaceGivesUpAControlledBody)
{
    CFXVis_Base::FreeVisualFXParser();
    oCBareSpellLooks looks;                                     // the control book's spell has a look
    zCSimLevel level;
    level.Ground(-2000.0f, -2000.0f, 2000.0f, 2000.0f, 0.0f);
    level.Compile();
    oCRecordingNpc* mage = MakeNpc({ "S_RUN" }, &level.world, zVEC3(0.0f, 100.0f, 0.0f));
    oCRecordingNpc* victim = MakeNpc({ "S_RUN" }, &level.world, zVEC3(300.0f, 100.0f, 0.0f));
    auto* spell = new CSpl_HumanCtrl;
    spell->Setup(mage, victim);
    spell->investSteps = 1;                                     // the victim's will is 0: control
    ASSERT_EQ(spell->Cast(1), 1);
    ASSERT_EQ(CSpl_HumanCtrl::GetController(), mage);
    ASSERT_EQ(oCNpc::player, victim);
    ASSERT_NE(victim->tempBook, nullptr);

    victim->runningSpells = 1 << 15;
    victim->nextFightMode = 8;
    victim->calls.clear();
    oCAIHuman* ai = AI(victim);
    ai->weaponMode = 2;
    Keys({ A::KEY_SPACE, A::KEY_UP });
    ai->WeaponSelectKeys();
    EXPECT_EQ(ai->changeWeapon, 1);
    EXPECT_EQ(CSpl_HumanCtrl::GetController(), mage) << "held Space ends nothing";
    Keys({});
    ai->WeaponSelectKeys();
    EXPECT_EQ(CSpl_HumanCtrl::GetController(), nullptr);
    EXPECT_EQ(oCNpc::player, mage);
    EXPECT_EQ(victim->tempBook, nullptr);
    EXPECT_EQ(victim->calls, (std::vector<std::string>{ "TEMPBOOK none" })) << "no spell taken, no weapon drawn";
    EXPECT_EQ(ai->changeWeapon, 0);
    EXPECT_EQ(ai->weaponMode, 1);
    spell->released = 1;
    delete spell;
    oCNpc::player = nullptr;
}

} // namespace
