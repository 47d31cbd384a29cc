// ============================================================================
//  oGameConsole_test.cpp - the engine's and the game's console commands and
//  the tuning consoles, in a session on the test level
// ============================================================================
#include "oGameSessionTest.h"

#include "oGameConsole.h"
#include "oGameHooks.h"

#include "zArchiver.h"
#include "zConsole.h"
#include "zMaterial.h"
#include "zResourceList.h"
#include "zWayNet.h"

namespace {

// A vob that records the events it receives.
class oCTraceTriggerVob : public zCVob {
public:
    // The "T: " prefix sets these lines apart from the console's own "D: " output, so a test can
    // count the events by prefix and vob name.
    void OnTrigger(zCVob*) override { zLOG::Info("T: Trigger " + GetName()); }
    void OnUntrigger(zCVob*) override { zLOG::Info("T: Untrigger " + GetName()); }
};

// A vob whose archive text is long.
class oCLongVob : public zCVob {
public:
    void Archive(zCArchiver& arc) override
    {
        zCVob::Archive(arc);
        // 150 entries are well over the 99 lines that the console prints, so the limit is sure to
        // be reached.
        for (int i = 0; i < 150; ++i)
            arc.WriteInt(("line" + std::to_string(i)).c_str(), i);
    }
};

// A player that records the console's calls.
class oCConsoleNpc : public oCNpc {
public:
    // The overrides only log and don't call the base class. A command can therefore be checked by
    // its call alone: a kill, for one, leaves the target with its hit points.
    void RefillAttributes() override { zLOG::Info("T: Refill"); }
    void ReceiveDamage(int amount, zCVob*, oCNpcInterface*, const zVEC3*) override { zLOG::Info("T: Damage " + zTEXT(amount)); }
    void CheckWitnesses(oCNpc*, int deed) override { zLOG::Info("T: Witness " + zTEXT(deed)); }
    void QueueGoRoute(const zTEXT& wp) override { zLOG::Info("T: GoRoute " + wp); }
    void CheckWounded() override { zLOG::Info("T: CheckWounded"); }
};

// The fixture starts nothing by itself. Most tests call Session() first, while those that need the
// engine without a running game call Engine() directly.
class oCConsoleTest : public oGameSessionTest {
protected:
    void TearDown() override
    {
        // The hooks are global and tests put their own lambdas there, so they are cleared before
        // the session is taken down.
        oconsoleCalls = oTConsoleCalls();
        oGameSessionTest::TearDown();
    }

    // A started session with the console's commands registered.
    void Session(const oTTestLevel& level = {})
    {
        Engine("", level);
        NewGame();
        // Opening the console is what registers the commands. The log is cleared last, so a test
        // sees only the lines that it causes itself.
        ToggleConsole();
        log->Clear();
    }

    // The line through the console's evaluators, as the console runs them.
    std::pair<int, zTEXT> Eval(const zTEXT& line)
    {
        // Both evaluators write into the same reply. When the engine's one leaves an error text
        // and returns 0, the game's one can still take the line and replace that text.
        zTEXT reply;
        int handled = EvalEngineCommand(line, reply);
        if (!handled)
            handled = ConsoleEvalFunc(line, reply);
        return {handled, reply};
    }

    // Asked from the session each time, as a player change or a loaded game can put another NPC in
    // its place.
    oCNpc* Player() { return session->GetPlayer(); }
};

// ---- The engine's commands ------------------------------------------------------------------------------
TEST_F(oCConsoleTest, EngineCommandsAreRegisteredInTheirOrderBeforeTheGamesEvaluator)
{
    Session();
    std::vector<std::string> names;
    for (const zCConsoleEntry* e = zcon.GetFirstEntry(); e; e = e->next)
        names.push_back(e->name);
    // At least 22 engine commands and 52 of the game. It is an ASSERT because the fixed indices
    // below would read past the end of a shorter list. Index 21 is the last of the engine's 22.
    ASSERT_GE(names.size(), 22u + 52u);
    EXPECT_EQ(names.front(), "ZMARK");
    EXPECT_EQ(names[18], "ZSOUNDMAN DEBUG");
    EXPECT_EQ(names[21], "ZARCTEST");
    EXPECT_EQ(zcon.FindEntry("ZMOVECAMTOVOB")->help, "[VOB_NAME | VOB_ID]");
}

TEST_F(oCConsoleTest, EngineLinesAreFoundAnywhereInTheirTestOrder)
{
    Session();
    // A command is found anywhere in the line, so XZMARKX runs ZMARK. If a line holds two
    // commands, the order of the tests decides and not the order in the line: ZRNDSTAT ZMARK runs
    // ZMARK. A row without a log text is one that must not be handled.
    const struct {
        const char* line;
        const char* reply;
        const char* logged;
    } cases[] = {
        {"XZMARKX", "marking occluder polys (outdoor)", "D: marking occluder polys (outdoor)"},
        {"ZRNDSTAT ZMARK", "marking occluder polys (outdoor)", "D: marking occluder polys (outdoor)"},
        {"ZRNDSTAT", "ok", "D: pixels w/zFunc fail      : "},
        {"zmark", "", nullptr},                                                 // case counts
    };
    for (const auto& c : cases) {
        // Cleared for each row, or the output of an earlier row could satisfy the check of a later
        // one.
        log->Clear();
        zTEXT reply;
        const int handled = EvalEngineCommand(c.line, reply);
        EXPECT_EQ(reply, c.reply) << c.line;
        EXPECT_EQ(handled, c.logged ? 1 : 0) << c.line;
        if (c.logged) {
            EXPECT_FALSE(Lines(c.logged).empty()) << c.line;
        }
    }
    log->Clear();
    zTEXT reply;
    // The same two words the other way round also run ZMARK. The missing statistics show that the
    // search stops at the first hit.
    EvalEngineCommand("ZMARK ZRNDSTAT", reply);
    EXPECT_TRUE(Lines("zCRenderer Statistics").empty()) << "only the earlier command runs";
}

TEST_F(oCConsoleTest, WithoutAWorldTheEngineAnswersWithTheErrorAndTheGameTriesTheLine)
{
    Session();
    zcon.SetWorld(nullptr);
    // The engine's evaluator has no world, so it returns 0 with an error text. The game's
    // evaluator then takes the line, and its reply replaces the error.
    const auto [handled, reply] = Eval("toggle time");
    EXPECT_EQ(handled, 1);
    EXPECT_EQ(reply, "Time on.");
    zTEXT engineReply;
    EXPECT_EQ(EvalEngineCommand("ZMARK", engineReply), 0);
    EXPECT_EQ(engineReply, "ERROR: no zCWorld registered to zcon !");
    // ZMARK reaches the game's row only without a world.
    EXPECT_EQ(Eval("zmark").second, "Occluder Polys marked.");
}

TEST_F(oCConsoleTest, TriggersFindVobsByIdOrByNameDepthFirst)
{
    Session();
    oCWorld* world = session->GetWorld();
    zCVob* group = world->FindVobByName("GROUP");
    // Two vobs share the name DOOR_1, one under GROUP and one inserted without a parent, so that
    // the search order decides between them. The third is named "0", a name that could also be
    // read as an id.
    auto* first = new oCTraceTriggerVob;
    first->SetName("DOOR_1");
    world->InsertVobUnderVob(first, group);
    auto* second = new oCTraceTriggerVob;
    second->SetName("DOOR_1");
    world->InsertVob(second);
    auto* zero = new oCTraceTriggerVob;
    zero->SetName("0");
    world->InsertVob(zero);
    // The expected vob comes from the world's own search, so the test follows that order and
    // doesn't assume which of the two is met first.
    const zCVob* depthFirst = world->FindVobByName("DOOR_1");

    log->Clear();
    // Four commands and three events: the id and the name each trigger one DOOR_1 and never both,
    // the untrigger goes to the vob named 0, and NOBODY reaches nothing.
    Eval("ZTRIGGER " + zTEXT(second->GetID()));
    Eval("ZTRIGGER DOOR_1");
    Eval("ZUNTRIGGER 0");
    Eval("ZTRIGGER NOBODY");
    EXPECT_EQ(Lines("T: ").size(), 3u);
    EXPECT_EQ(Lines("T: Trigger DOOR_1").size(), 2u);
    EXPECT_EQ(Lines("T: Untrigger 0").size(), 1u);
    // Words are counted from 1: in ZTRIGGER DOOR_1 the command is word 1 and the vob is word 2.
    EXPECT_EQ(FindVobByCommandWord("ZTRIGGER DOOR_1", 2), depthFirst);
    EXPECT_EQ(FindVobByCommandWord("ZTRIGGER " + zTEXT(second->GetID()), 2), second);
}

TEST_F(oCConsoleTest, VobPropsPrintsAtMost99Lines)
{
    Session();
    auto* vob = new oCLongVob;
    vob->SetName("LONG");
    session->GetWorld()->InsertVob(vob);
    log->Clear();
    EXPECT_EQ(Eval("ZWORLD VOBPROPS LONG").second, "ok");
    const auto lines = Lines("D: ");
    // The archiver logs two lines of its own first, so the printed ones are lines[2] to
    // lines[100], which makes 99. The last of them is still one of the numbered entries, so the
    // text was really cut off.
    ASSERT_EQ(lines.size(), 99u + 2u) << "the archiver's own two lines beside";
    EXPECT_NE(lines[2].find("D: Tarvex Archive"), std::string::npos) << "a line stays whole";
    EXPECT_NE(lines[100].find("line"), std::string::npos);
    EXPECT_EQ(Eval("ZWORLD VOBPROPS NOBODY").second, "no vob found");
}

TEST_F(oCConsoleTest, RenderModesAndToggles)
{
    Session();
    Eval("ZRMODE FLAT");
    EXPECT_EQ(zrenderer->GetPolyDrawMode(), 1);
    Eval("ZRMODE MAT");
    EXPECT_EQ(zrenderer->GetPolyDrawMode(), 0);
    oCWorld* world = session->GetWorld();
    Eval("ZTOGGLE LIGHTSTAT");
    EXPECT_EQ(world->showLightmaps + world->showVertexLight, 0);
    // This makes the two flags differ, lightmaps 0 and vertex light 1. The toggle turns the first
    // to 1 and copies it to the second, for a sum of 2; flipping each on its own would give 1.
    world->showVertexLight = 1;
    Eval("ZTOGGLE LIGHTSTAT");
    EXPECT_EQ(world->showLightmaps + world->showVertexLight, 2) << "both follow the first";
    // Compared with the value before the command, so the test doesn't depend on whether the boxes
    // start on or off.
    const int box = world->bspTree.drawVobBBox3D;
    Eval("ZTOGGLE VOBBOX");
    EXPECT_NE(world->bspTree.drawVobBBox3D, box);

    // Static, so that the lambdas can count without a capture. The hooks themselves are cleared
    // again in TearDown.
    static int skeleton = 0, soundDebug = 0;
    oconsoleCalls.ToggleModelSkeleton = [] { ++skeleton; };
    oconsoleCalls.ToggleSoundManagerDebug = [] { ++soundDebug; };
    Eval("ZTOGGLE MODELSKELETON");
    Eval("ZSOUNDMAN DEBUG");
    EXPECT_EQ(skeleton, 1);
    EXPECT_EQ(soundDebug, 1);
}

TEST_F(oCConsoleTest, ResourceListsNumberEveryObjectWithItsReferences)
{
    Session();
    log->Clear();
    Eval("ZLIST MAT");
    const auto lines = Lines("D: ");
    // Head line, foot line and at least one material, so that lines[1] below is sure to be a
    // material and not the foot.
    ASSERT_GE(lines.size(), 3u);
    EXPECT_NE(lines.front().find("D: *** enumerating zCMaterial ***"), std::string::npos);
    EXPECT_NE(lines[1].find("D: 0: "), std::string::npos);
    EXPECT_NE(lines[1].find(" (ref: "), std::string::npos);
    EXPECT_NE(lines.back().find("D: ****************************"), std::string::npos);
    // One line for each material in the global list, plus the head and the foot.
    EXPECT_EQ(lines.size(), size_t(zListCount(zCMaterial::s_matList)) + 2);
}

// ---- The game's commands -----------------------------------------------------------------------------------
TEST_F(oCConsoleTest, LinesAndTheirReplies)
{
    Session();
    // The rows run in order within one session and some build on the row before: a toggle that
    // answers on the first time answers off the second. Autocomplement and the spy messages start
    // switched on, so their first reply is off.
    const struct {
        const char* line;
        int         handled;
        const char* reply;
    } cases[] = {
        {"toggle", 0, "Nieznana Komenda: "},
        {"toggle time", 1, "Time on."},
        {"toggle time", 1, "Time off."},
        {"cheat god", 1, "Godmode on."},
        {"cheat god", 1, "Godmode off"},
        {"xyz", 0, "Nieznana Komenda :XYZ"},
        {"load qwf x", 0, "Nieznana Komenda :LOAD"},
        {"load 3ds x", 0, "Nieznana Komenda :LOAD"},
        {"goto nowhere", 0, "Nieznana Komenda :GOTO"},
        {"insert GREET", 1, "'GREET' not found."},
        {"insert", 1, "'' not found."},
        {"set throw 50000", 1, "Wurfweite : 50000."},
        {"set aniscale 1.5", 1, "Aniscale set to 1.5"},
        {"aigoto WP_GATE", 1, "AI_Goto started (WP_GATE)."},
        {"witness steal", 1, "Witness called."},
        {"kill", 1, "No focus npc."},
        {"edit focus", 1, "No focus Vob."},
        {"set fbbox", 1, "Failed."},
        {"parserd nothing", 1, ""},                                            // handled, nothing done
        {"apply nothing", 1, ""},
        {"force nothing", 1, ""},
        {"autocomplement", 1, "Autocomplement off."},
        {"autocomplement", 1, "Autocomplement on."},
        {"play ani S_RUN", 1, "Ani S_RUN not found."},
        {"play sound SFX_NONE", 1, "Sound SFX_NONE not found."},
        {"toggle spy", 1, "Vigil-Messages off."},
        {"toggle spy", 1, "Vigil-Messages on."},
    };
    for (const auto& c : cases) {
        const auto [handled, reply] = Eval(c.line);
        EXPECT_EQ(handled, c.handled) << c.line;
        EXPECT_EQ(reply, c.reply) << c.line;
    }
    EXPECT_EQ(Lines("T: ").size(), 0u);
    // 50000 squared is 2,500,000,000, more than the 2,147,483,647 that a signed 32-bit integer can
    // hold. Squared as an integer, the range would overflow.
    EXPECT_FLOAT_EQ(GetFocusMode()->itemMaxRange, 2.5e9f) << "squared in floating point";
    // The throwing mode became the current one through the "set throw" row, which doesn't only
    // change its range.
    EXPECT_EQ(GetFocusModeName(), "Focus_Throw_Item");
}

// The focus modes are the scripts' instances, bound when the first player
// is made: ranges squared, the largest range kept before squaring; the
// console edits and sets the throwing mode's record.
TEST_F(oCConsoleTest, FocusModesAreBoundToTheirInstancesAndTheConsoleEditsThem)
{
    Session();
    EXPECT_EQ(GetFocusModeName(), "Focus_Normal");
    oCFocusMode* normal = GetFocusMode();
    EXPECT_FLOAT_EQ(normal->npcMaxRange, 300.0f * 300.0f);
    EXPECT_FLOAT_EQ(normal->npcFarRange, 500.0f * 500.0f);
    EXPECT_FLOAT_EQ(normal->itemMaxRange, 120.0f * 120.0f);
    EXPECT_EQ(normal->itemPriority, 2);
    // The largest of 300, 500 and 120, kept as a plain distance, while the ranges above are stored
    // as squares.
    EXPECT_FLOAT_EQ(normal->maxRange, 500.0f);

    Player()->SetFightMode(6);                                  // a bow drawn
    Player()->SetAsPlayer();
    EXPECT_EQ(GetFocusModeName(), "Focus_Ranged");
    EXPECT_FLOAT_EQ(GetFocusMode()->npcMaxRange, 2000.0f * 2000.0f);

    // The command also makes the throwing mode the current one, which is why GetFocusMode returns
    // its record from here on.
    Eval("edit throw");
    EXPECT_EQ(GetFocusModeName(), "Focus_Throw_Item");
    EXPECT_FLOAT_EQ(GetFocusMode()->itemMaxRange, 800.0f * 800.0f);
    zCCommandConsole* con = GetInstanceConsole();
    ASSERT_NE(con, nullptr);
    con->SetVariable("ITEM_PRIO = 4");
    EXPECT_EQ(GetFocusMode()->itemPriority, 4) << "the console writes into the bound record";
    // The range is typed as a distance and stored squared: 30 becomes 900.
    EXPECT_EQ(Eval("set throw 30").second, "Wurfweite : 30.");
    EXPECT_FLOAT_EQ(GetFocusMode()->itemMaxRange, 900.0f);

    oCFocusMode stray;                                          // no instance of that name
    log->Clear();
    // An unknown name is logged once and leaves the record with its ranges at 0.
    stray.BindByName("FOCUS_NONE");
    EXPECT_EQ(Lines("not bound").size(), 1u);
    EXPECT_FLOAT_EQ(stray.maxRange, 0.0f);
}

TEST_F(oCConsoleTest, InsertPutsANewNpcAheadOfThePlayer)
{
    Session();
    oCNpc* player = Player();
    const auto [handled, reply] = Eval("insert PC_HERO");
    EXPECT_EQ(handled, 1);
    EXPECT_EQ(reply, "'PC_HERO' inserted");
    oCNpc* inserted = GetLastInsertedNpc();
    ASSERT_NE(inserted, nullptr);
    EXPECT_NE(inserted, player);
    EXPECT_EQ(inserted->homeWorld, session->GetWorld());
    // The same script instance as the player but another object: inserting makes a new NPC and
    // doesn't move the player.
    EXPECT_EQ(inserted->GetInstance(), player->GetInstance());
    EXPECT_TRUE(Near(inserted->GetWorldPosition(), player->GetWorldPosition() + player->GetWorldAtVector() * 200.0f));
    // The same command also makes items and mobs; the kind follows from the script instance that
    // is named.
    EXPECT_EQ(Eval("insert IT_TORCH").second, "'IT_TORCH' inserted");
    EXPECT_EQ(Eval("insert MOB_CHEST").second, "'MOB_CHEST' inserted");
}

TEST_F(oCConsoleTest, GotoWaypointBeamsThePlayerAndCutsTheCamera)
{
    Session();
    zCWayNode* node = new zCWayNode;
    node->SetName("OC1");
    node->position = zVEC3(300.0f, 0.0f, 300.0f);
    session->GetWorld()->GetWayNet()->AddWayNode(node);
    // Cleared first, so that the bit checked below can only have been set by the beam.
    eventWord = 0;
    EXPECT_EQ(Eval("goto waypoint OC1").second, "Player beamed to Waypoint OC1.");
    // The waypoint lies at height 0 and the player ends up at 100, so the beam puts the player
    // above the point and not right on it.
    EXPECT_TRUE(Near(Player()->GetWorldPosition(), zVEC3(300.0f, 100.0f, 300.0f)));
    // Collision has to be switched on after the beam, against static and dynamic vobs alike.
    EXPECT_TRUE(Player()->cdStatic && Player()->cdDyn);
    EXPECT_NE(eventWord & 0x20000, 0);
    EXPECT_EQ(Eval("goto waypoint NOWHERE").second, "Waypoint not found.");
}

TEST_F(oCConsoleTest, SetTimeHandsTheHourUnchecked)
{
    Session();
    // Hour 25 doesn't exist, yet the command counts as handled and the clock holds 25: it is
    // neither refused nor wrapped round to 1.
    EXPECT_EQ(Eval("set time 25 0").first, 1);
    EXPECT_EQ(session->GetWorldClock()->hour, 25);
}

TEST_F(oCConsoleTest, RandomAniRepliesNameTheMissingAni)
{
    Session();
    static int randoms = 0;
    // This lookup knows S_RUN and nothing else. The address it returns only has to be non-null,
    // and it stays valid because the variable is static.
    oconsoleCalls.GetAniInst = [](oCNpc*, const zTEXT& name) -> void* {
        static int known;
        return name == "S_RUN" ? &known : nullptr;
    };
    oconsoleCalls.AddRandomAniEntry = [](void*, void*, int) { ++randoms; };
    // S_WALK is missing first as the ani and then as the random one; the reply names the missing
    // ani in both places. Only the third line finds both, so the entry is added once.
    EXPECT_EQ(Eval("apply randomani S_WALK S_RUN").second, "AniS_WALK not found.");
    EXPECT_EQ(Eval("apply randomani S_RUN S_WALK").second, "AniS_WALK not found.");
    EXPECT_EQ(Eval("apply randomani S_RUN S_RUN").second, "Randomani applied.");
    EXPECT_EQ(randoms, 1);
}

TEST_F(oCConsoleTest, FocusCommandsActOnTheFocusVobByKind)
{
    Session();
    // The recording NPC takes the place of the session's player for this test. Neither it nor the
    // target is put into the world, so the test deletes both itself.
    auto* player = new oCConsoleNpc;
    player->SetAsPlayer();
    auto* target = new oCConsoleNpc;
    // The focus commands go by the vob's type, so the target must count as an NPC or the rest of
    // the test would check the wrong branch.
    ASSERT_EQ(target->vobType, zVOB_TYPE_NSC);
    player->SetFocusVob(target);
    log->Clear();
    // With a target in focus the command is handled without a reply; without one it would answer
    // "No focus npc."
    EXPECT_EQ(Eval("kill"), std::make_pair(1, zTEXT()));
    EXPECT_EQ(Eval("set fbbox").second, "BBox enabled.");
    EXPECT_TRUE(target->drawBBox3D);
    EXPECT_EQ(Eval("set fthrow").second, "Failed.") << "not an item";
    Eval("witness attack");
    Eval("witness other");
    Eval("aigoto WP_GATE");
    Eval("cheat full");
    // The whole list is compared, in order. It therefore also shows that "witness other" called no
    // witness and that "set fthrow" did nothing to the target.
    EXPECT_EQ(Lines("T: "), (std::vector<std::string>{"T: Damage 10000", "T: Witness 1", "T: GoRoute WP_GATE", "T: Refill"}));
    delete target;
    delete player;
    // The global pointer still names the NPC deleted just above. It goes back to the session's
    // player before anything else uses it, teardown included.
    oCNpc::player = session->GetPlayer();
}

TEST_F(oCConsoleTest, SaveGameAndLoadGameRestoreTheVobTree)
{
    Session();
    const zVEC3 saved = Player()->GetWorldPosition();
    const auto save = Eval("save game");
    EXPECT_EQ(save.first, 1);
    EXPECT_EQ(save.second, "") << "no reply of its own";
    // Moved 50 units after saving, so the position matches at the end only if the load really
    // restores it.
    Player()->SetWorldPosition(saved + zVEC3(50.0f, 0.0f, 0.0f));
    const auto load = Eval("load game");
    EXPECT_EQ(load.first, 1);
    EXPECT_EQ(load.second, "");
    // Asked from the session again and not kept from before, since loading restores the vob tree
    // and with it the player.
    ASSERT_NE(session->GetPlayer(), nullptr);
    EXPECT_TRUE(Near(session->GetPlayer()->GetWorldPosition(), saved));
}

TEST_F(oCConsoleTest, TwentySessionsRegisterTheCommandsOnce)
{
    Engine();
    // Each round makes a game, opens and closes its console and deletes the game. The list of
    // commands belongs to the global console and outlives them all, so registering without a check
    // would leave twenty INSERT entries.
    for (int i = 0; i < 20; ++i) {
        oCGame* game = new oCGame;
        ToggleConsole();
        ToggleConsole();
        delete game;
    }
    int inserts = 0, evaluators = 0;
    for (const zCConsoleEntry* e = zcon.GetFirstEntry(); e; e = e->next)
        inserts += e->name == "INSERT";
    EXPECT_EQ(inserts, 1);
    for (int i = 0; i < zcon.GetEvalCount(); ++i)
        evaluators++;
    const zCConsoleEntry* insert = zcon.FindEntry("INSERT");
    ASSERT_NE(insert, nullptr);
    EXPECT_EQ(insert->kind, 2) << "completes word 2 from the script symbols";
    // The help texts are compared byte for byte, including the double blank here and the tab in
    // the next one.
    EXPECT_EQ(zcon.FindEntry("APPLY OVERLAYMDS")->help, "Aktiviere ein  Overlay-MDS (MDS-Name)");
    EXPECT_EQ(zcon.FindEntry("APPLY RANDOMANI")->help, "Aktiviere eine Random-Ani\t (Ani-Name, Random-Ani-Name)");
    EXPECT_EQ(zcon.FindEntry("WITNESS AIM")->help, "");
}

// ---- Tuning consoles ----------------------------------------------------------------------------------------
TEST_F(oCConsoleTest, SpeciesConsoleEditsDegreesAndTurnsThemBack)
{
    Session();
    // The species values belong to the player's human AI, so the player needs one before the
    // console is opened.
    Player()->humanAI = new oCTestAIHuman;
    // Opened twice on purpose: the count over the global console list below must still find one
    // console with this title.
    Eval("edit species");
    Eval("edit species");
    int species = 0;
    for (zCCommandConsole* c = zCCommandConsole::s_list; c; c = c->GetNextConsole())
        species += c->GetTitle() == "Spezies abh\xe4ngige Konstanten";
    EXPECT_EQ(species, 1);
    zCCommandConsole* con = GetSpeciesConsole();
    ASSERT_NE(con, nullptr);
    EXPECT_TRUE(con->IsVisible());
    EXPECT_EQ(con->GetEntryCount(), 13);
    // Typed in degrees and stored in radians: 45 degrees is a quarter of pi, about 0.7854.
    con->SetVariable("SLIDE1 = 45");
    EXPECT_NEAR(Player()->GetHumanAI()->floorSlopeMax, 0.78539f, 1e-4f);
    // The entry sets the limit and leaves the running time alone, so a dive in progress is not
    // changed by tuning.
    con->SetVariable("DIVE = 5000");
    EXPECT_FLOAT_EQ(Player()->GetHumanAI()->diveTimeLimit, 5000.0f);
    EXPECT_FLOAT_EQ(Player()->GetHumanAI()->diveTime, 0.0f) << "the running dive time is not the species value";
}

TEST_F(oCConsoleTest, CombatConsoleEditsLiveIntsAndGoesWithItsPlayer)
{
    Session();
    Eval("edit combat");
    zCCommandConsole* con = GetCombatConsole();
    ASSERT_NE(con, nullptr);
    EXPECT_EQ(con->GetTitle(), "Kampfsystem");
    // The console writes straight into the player's own field, which is why it must not outlive
    // that player.
    con->SetVariable("RANGE = 321");
    EXPECT_EQ(Player()->fightRangeMelee, 321);
    // Kept, because the session's player changes below and this NPC is then needed twice more.
    oCNpc* hero = Player();
    // The session hands the fight steps to the animation controller.
    const struct { const char* name; int value; } kSteps[] = { { "STEP", 3 }, { "BACK", -4 }, { "HIT", 7 }, { "PARADE", 12 } };
    // Four different values, one of them negative, so that steps mixed up with each other or a
    // lost sign would show.
    for (const auto& step : kSteps)
        con->SetVariable(zTEXT(step.name) + " = " + zTEXT(step.value));
    for (const auto& step : kSteps)
        EXPECT_EQ(session->GetCombatValue(step.name), step.value) << step.name;
    EXPECT_EQ(session->GetCombatValue("RANGE"), 0);             // the player's own values are not steps
    for (const auto& step : kSteps)
        con->SetVariable(zTEXT(step.name) + " = 0");
    // The fighter has to be in the world before the session can change to it.
    Eval("insert PC_FIGHTER");
    session->ChangePlayer("PC_FIGHTER");
    EXPECT_NE(oCNpc::player, nullptr);
    EXPECT_EQ(GetCombatConsole(), nullptr) << "a player change closes it";

    // Changes that come between two frames close it at once, before an edit
    // typed in the same frame could write into the former player.
    OpenCombatConsole();
    ASSERT_NE(GetCombatConsole(), nullptr);
    // No frame runs between this call and the check, so the console must be closed by the player
    // change itself and not by a later update.
    hero->SetAsPlayer();
    EXPECT_EQ(GetCombatConsole(), nullptr);
    // The species console edits values in the human AI, so the hero gets one before it is opened.
    hero->humanAI = new oCTestAIHuman;
    OpenSpeciesConsole();
    ASSERT_NE(GetSpeciesConsole(), nullptr);
    // Deleting the player must also close the console, whose entries would otherwise point into
    // freed memory.
    delete hero;
    EXPECT_EQ(GetSpeciesConsole(), nullptr);
}

TEST_F(oCConsoleTest, WithoutAPlayerNoTuningConsoleOpens)
{
    // Only the engine is started, without a new game. Both openers then have to return without a
    // console, each leaving one line in the log.
    Engine();
    oCNpc::player = nullptr;
    OpenSpeciesConsole();
    OpenCombatConsole();
    EXPECT_EQ(GetSpeciesConsole(), nullptr);
    EXPECT_EQ(GetCombatConsole(), nullptr);
    EXPECT_EQ(Lines("no player to tune").size(), 2u);
}

} // namespace

namespace {

// ---- The console over the level ------------------------------------------------------------------------------
TEST_F(oCConsoleTest, TheConsoleOverTheLevelAfterAVobTreeDumpAndTheFrameInfoMatchesTheGolden)
{
    Session();
    // Session() has toggled the console once. Were it closed, the picture would show the bare
    // level, so the test stops here.
    ASSERT_TRUE(zcon.IsVisible());
    Eval("ZWORLD VOBTREE");
    Eval("toggle frame");
    // Put into the input line without being run, so that the picture also covers a line half typed
    // below the output.
    zcon.SetInput("toggle frame");
    ExpectGoldenFrame(session, "console_over_level.bin");
}

} // namespace
