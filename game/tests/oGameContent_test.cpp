// ============================================================================
//  oGameContent_test.cpp - the project's own game content in data/: the game
//  scripts bind to the engine's blocks, and the session runs on them
// ============================================================================
#include "oGameSessionTest.h"

#include "hKeyNames.h"
#include "oGameConsole.h"
#include "oGameKeys.h"
#include "oKeyScript.h"
#include "oFightAI.h"
#include "oMission.h"

#include "z3d.h"
#include "zFrameClock.h"
#include "zMeshSoftSkin.h"
#include "zModel.h"
#include "zModelVisuals.h"
#include "zTexture.h"
#include "zView.h"
#include "winInput.h"

#include <fstream>
#include <iterator>
#include <memory>
#include <regex>
#include <set>

namespace {

class oGameContentTest : public oGameContentSessionTest {
protected:
    std::string Dump() const
    {
        std::string all;
        for (const std::string& line : log->Lines())
            all += line + "\n";
        return all;
    }

    // A member's offset inside its class block.
    static int MemberOffset(const char* className, const char* member)
    {
        zCScriptSymbol* cls = ogameParser->GetSymbolByName(className);
        zCScriptSymbol* sym = ogameParser->GetSymbolByName(zTEXT(className) + "." + member);
        if (!cls || !sym)
            return -1;
        return int(sym->GetOffset() - cls->classBase);
    }
};

TEST_F(oGameContentTest, TheGameScriptsBindToTheEngineBlocks)
{
    StartEngine("-ZNOSOUND -ZNOMUSIC");
    session = new oCGame;
    ASSERT_EQ(session->LoadScripts("GAME.SRC"), 1) << Dump();
    EXPECT_TRUE(ogameParser->CheckClassSizeByName("C_NPC", 664));
    EXPECT_TRUE(ogameParser->CheckClassSizeByName("C_ITEM", 248));
    EXPECT_TRUE(ogameParser->CheckClassSizeByName("C_MOB", 108));
    EXPECT_TRUE(ogameParser->CheckClassSizeByName("C_MISSION", 52));
    EXPECT_TRUE(ogameParser->CheckClassSizeByName("C_SPELL", 56));
    const struct {
        const char* cls;
        const char* member;
        int offset;
    } members[] = {
        {"C_NPC", "MISSION", 192},     {"C_NPC", "SCRIPTWP", 648},     {"C_NPC", "DAILYROUTINE", 356},
        {"C_NPC", "SENSESRANGE", 444}, {"C_ITEM", "VISUAL", 192},      {"C_ITEM", "MATERIAL", 244},
        {"C_ITEM", "FOODVALUE", 116},  {"C_MOB", "VISUAL", 72},        {"C_MOB", "MATERIAL", 104},
        {"C_MOB", "OWNER", 64},        {"C_MISSION", "CONDITION", 20}, {"C_MISSION", "OFFER", 28},
    };
    for (const auto& m : members)
        EXPECT_EQ(MemberOffset(m.cls, m.member), m.offset) << m.cls << "." << m.member;
}

// A new game on the game scripts alone: the player is PC_HERO with its
// values, and the mission's functions give their known results.
TEST_F(oGameContentTest, ANewGameBindsTheHeroAndTheMission)
{
    StartEngine("-ZNOSOUND -ZNOMUSIC");
    zoptions->SetString("gameScripts", "GAME.SRC");
    zoptions->SetString("gamePath", "");
    NewGame();
    EXPECT_TRUE(InOrder({"U: Loading world:  (GAME.SRC)", "U:GAM: Initializing the players NPC (PC_HERO)"}));
    oCNpc* player = session->GetPlayer();
    ASSERT_NE(player, nullptr);
    EXPECT_EQ(player->GetInstance(), ogameParser->GetIndex("PC_HERO"));
    EXPECT_EQ(player->block.id, 0) << "player index 0";
    EXPECT_EQ(player->block.attribute[6], 12) << "strength";
    EXPECT_EQ(player->block.attribute[1], 40) << "from the prototype";
    EXPECT_EQ(log->Count("Fault:"), 0) << Dump();

    oCMission* mission = oCMission::FindOrCreate(player, player, ogameParser->GetIndex("MIS_LOSTKEY"));
    ASSERT_NE(mission, nullptr);
    EXPECT_EQ(mission->CheckCondition(), 1);
    mission->Offer();
    EXPECT_EQ(ScriptInt("MIS_LOSTKEY_OFFERED"), 1);
}

// A running session finds config\fight.d in the script directory, wherever
// the engine stood when the session was made, and reads both tables it names
// (the brawler and the wary one), each with moves for the foe coming on.
TEST_F(oGameContentTest, ANewGameReadsTheFightTablesItsScriptsName)
{
    StartEngine("-ZNOSOUND -ZNOMUSIC");
    zoptions->SetString("gameScripts", "GAME.SRC");
    zoptions->SetString("gamePath", "");
    zconfig.ChangeDir(zDIR_COMPILED_MESHES);                    // somewhere else than the scripts
    NewGame();
    const std::vector<oSFightAITable>& tables = oGetFightAITables();
    ASSERT_EQ(tables.size(), 2u) << Dump();
    for (const oSFightAITable& table : tables)
        EXPECT_GT(table.situation[NPC_FOE_FWD].count, 0);
    EXPECT_TRUE(InOrder({ "U:AI: Reading Script-fight-ai", "U:AI: Reading Script-fight-ai finished" }));
    for (const std::string& line : Lines("U:PAR: File CONFIG\\"))
        ADD_FAILURE() << line;
}

// The hall's people bind with bodies and skins of their own; the scribe
// leaves its hit points to the engine. The status overlays are there, and
// the wounded one changes the player's walk.
TEST_F(oGameContentTest, TheHallFolkBindWithTheirOwnBodiesAndTheOverlaysLoad)
{
    StartEngine("-ZNOSOUND -ZNOMUSIC");
    zoptions->SetString("gameScripts", "GAME.SRC");
    zoptions->SetString("gamePath", "");
    NewGame();
    oCWorld* world = session->GetWorld();
    oCNpc* hero = session->GetPlayer();
    const struct { const char* instance; int hitPoints, bodyFrame, headFrame; const char* body; } kFolk[] = {
        {"HALL_WARDEN", 80, 1, 1, "FIGURE_BODY1"}, {"HALL_SCRIBE", 18, 2, 2, "FIGURE_BODY0"}};
    for (const auto& f : kFolk) {
        auto* npc = dynamic_cast<oCNpc*>(world->CreateVob(zVOB_TYPE_NSC, zTEXT(f.instance)));
        ASSERT_NE(npc, nullptr) << f.instance;
        EXPECT_EQ(npc->GetAttribute(NPC_ATR_HITPOINTS), f.hitPoints) << f.instance;
        EXPECT_EQ(npc->GetAttribute(NPC_ATR_HITPOINTS_MAX), f.hitPoints) << f.instance;
        EXPECT_EQ(npc->bodyTexFrame, f.bodyFrame) << f.instance;
        EXPECT_EQ(npc->headTexFrame, f.headFrame) << f.instance;
        EXPECT_EQ(npc->GetBodyMeshName(), f.body) << f.instance;
        EXPECT_EQ(npc->modelName, "FIGURE.MDS");
        EXPECT_EQ(npc->HasHead(), 1) << f.instance;
        for (const char* suffix : {"_wounded", "_mad", "_drunken"}) {
            zTEXT name = suffix;
            EXPECT_TRUE(npc->OverlayExists(name)) << name;
        }
        oCNpc::player = npc;
        npc->block.attribute[NPC_ATR_HITPOINTS] = 2;
        npc->CheckWounded();
        EXPECT_EQ(npc->wounded, 1) << f.instance;
        EXPECT_EQ(npc->GetModel()->modelProtoList.GetNumInArray(), 2) << "the overlay on the figure";
        npc->ChangeAttribute(NPC_ATR_HITPOINTS, 10);
        EXPECT_EQ(npc->wounded, 0);
        EXPECT_EQ(npc->GetModel()->modelProtoList.GetNumInArray(), 1);
        oCNpc::player = hero;
        world->RemoveFromVobList(npc);
    }
    EXPECT_EQ(log->Count("Fault:"), 0) << Dump();
}

// A drunk NPC that is not standing when its drunken time starts is overlaid
// once it stands: the start is repeated every frame while time is left.
TEST_F(oGameContentTest, ADrunkNpcIsOverlaidOnceItStands)
{
    StartEngine("-ZNOSOUND -ZNOMUSIC");
    zoptions->SetString("gameScripts", "GAME.SRC");
    zoptions->SetString("gamePath", "");
    NewGame();
    oCNpc* hero = session->GetPlayer();
    ASSERT_NE(hero->GetHumanAI(), nullptr);
    zCModel* model = hero->GetModel();
    ASSERT_NE(model, nullptr);
    zframeClock.SetFrameTime(40.0f);
    model->StartAni("S_FALLDN", 0);
    hero->drunkTime = 5000;
    hero->UpdateStatusTimers();
    EXPECT_EQ(hero->drunk, 0) << "falling";
    EXPECT_EQ(model->modelProtoList.GetNumInArray(), 1);

    hero->GetHumanAI()->StartStandAni();
    for (int i = 0; i < 10 && !hero->drunk; i++) {
        model->ProcessAniFrame();
        hero->UpdateStatusTimers();
    }
    EXPECT_EQ(hero->drunk, 1);
    EXPECT_EQ(model->modelProtoList.GetNumInArray(), 2) << "the drunken overlay on the figure";
    EXPECT_GT(hero->drunkTime, 0);
}

// The hall's folk in their body variants on the figure's shared body: both
// stand before the player, each model's frames on the skin's animated
// texture, and the frame shows the warden's and the scribe's variants side
// by side as its golden has them.
TEST_F(oGameContentTest, TheHallFolkWearTheirOwnBodyVariants)
{
    StartEngine("-ZNOSOUND -ZNOMUSIC");
    zoptions->SetString("gameScripts", "GAME.SRC");
    zoptions->SetString("gamePath", "HALLS.TVX");
    NewGame();
    oCWorld* world = session->GetWorld();
    oCNpc* player = session->GetPlayer();
    ASSERT_NE(player, nullptr);
    const struct { const char* instance; int frame; float side; } kFolk[] = {{"HALL_WARDEN", 1, -130.0f},
                                                                            {"HALL_SCRIBE", 2, 130.0f}};
    for (const auto& f : kFolk) {
        auto* npc = dynamic_cast<oCNpc*>(world->CreateVob(zVOB_TYPE_NSC, zTEXT(f.instance)));
        ASSERT_NE(npc, nullptr) << f.instance;
        zCModel* model = npc->GetModel();
        ASSERT_NE(model, nullptr) << f.instance;
        ASSERT_EQ(model->meshSoftSkinList.GetNumInArray(), int(model->softSkinTexAniList.size())) << f.instance;
        ASSERT_GT(model->meshSoftSkinList.GetNumInArray(), 0) << f.instance;
        const zCModelTexAniState& skin = model->softSkinTexAniList.back();
        ASSERT_GT(skin.numNodeTex, 0) << f.instance;
        zCTexture* body = skin.nodeTexList[0];
        EXPECT_TRUE(body->isAnimated) << f.instance << ": " << body->name;
        EXPECT_EQ(body->numAniFrames[0], 3) << f.instance;
        EXPECT_EQ(skin.actAniFrames[0][0], f.frame) << f.instance;
        npc->SetWorldPosition(player->GetWorldPosition() + player->GetWorldAtVector() * 250.0f +
                              player->GetWorldRightVector() * f.side);
        world->InsertVobInWorld(npc);
    }
    ExpectGoldenFrame(session, "halls_folk_variants.bin");
    EXPECT_EQ(log->Count("Fault:"), 0) << Dump();
}

// The typical road in process on the checked-in level: the player on the
// nested start point, the camera behind, save, a step ahead, load, the clock
// from the command line and the music zone of the hall.
TEST_F(oGameContentTest, TheRoadInTheHall)
{
    StartEngine("-ZNOSOUND -ZNOMUSIC -TIME:8:30");
    zoptions->SetString("gameScripts", "GAME.SRC");
    zoptions->SetString("gamePath", "HALLS.TVX");
    NewGame();
    session->timeStep = 0.04f;
    oCTraceMusic music;
    zmusic = &music;
    oCNpc* player = session->GetPlayer();
    ASSERT_NE(player, nullptr);
    const zVEC3 start(0.0f, 101.0f, 300.0f);                    // START_PLAYER (1 up), met last, + 100 up
    EXPECT_TRUE(Near(player->GetWorldPosition(), start));
    EXPECT_TRUE(Near(player->trafoOSToWS.GetYAxis(), zVEC3(0.0f, 1.0f, 0.0f)));
    ASSERT_NE(session->GetCameraVob(), nullptr);
    // 100 behind: where the camera AI's first mode puts it when the hero becomes the player.
    EXPECT_NEAR((session->GetCameraVob()->GetWorldPosition() - player->GetWorldPosition()).Length(), 100.0f, 0.01f);
    int hour = -1, minute = -1;
    session->GetWorldClock()->GetTime(hour, minute);
    EXPECT_EQ(hour, 8);
    EXPECT_EQ(minute, 30);

    session->RunFrame();
    EXPECT_FALSE(Lines("T: Theme OC_").empty()) << "the hall lies in the zone around the origin";

    session->SaveGame("SAVEGAME0.TVX");
    player = session->GetPlayer();
    const zVEC3 saved = player->GetWorldPosition();
    session->testMode = 1;
    EXPECT_EQ(session->HandleEvent('K'), 1);
    EXPECT_NEAR((session->GetPlayer()->GetWorldPosition() - saved).Length(), 300.0f, 0.01f);
    session->LoadGame("SAVEGAME0.TVX");
    ASSERT_NE(session->GetPlayer(), nullptr);
    EXPECT_TRUE(Near(session->GetPlayer()->GetWorldPosition(), saved));
    // The loaded player's human AI runs on the model its binding gave it.
    ASSERT_NE(session->GetPlayer()->GetHumanAI(), nullptr);
    EXPECT_EQ(session->GetPlayer()->GetHumanAI()->GetNpc(), session->GetPlayer());
    session->RunFrame();
    EXPECT_EQ(log->Count("Fault:"), 0) << Dump();
    zmusic = nullptr;
}

// The compiled hall: floors and ceilings are lit by the level's lights (but
// for the few in the shadows of the platform, the steps and the pillars), and
// every polygon carries its texture's mapping.
TEST_F(oGameContentTest, TheHallsPolygonsAreLitAndMapped)
{
    StartEngine("-ZNOSOUND -ZNOMUSIC");
    zoptions->SetString("gameScripts", "GAME.SRC");
    zoptions->SetString("gamePath", "HALLS.TVX");
    NewGame();
    const zCMesh* mesh = session->GetWorld()->GetBspTree().mesh;
    ASSERT_NE(mesh, nullptr);
    ASSERT_GT(mesh->numPoly, 100);
    int flat = 0, flatLit = 0, mapped = 0;
    for (int i = 0; i < mesh->numPoly; i++) {
        const zCPolygon* poly = mesh->polyList[i];
        bool lit = false, varies = false;
        for (int k = 0; k < poly->polyNumVert; k++) {
            const zCMeshFeature* f = poly->feature[k];
            lit = lit || f->lightStat.r + f->lightStat.g + f->lightStat.b > 0;
            varies = varies || f->texu != poly->feature[0]->texu || f->texv != poly->feature[0]->texv;
        }
        mapped += varies;
        if (std::fabs(poly->polyPlane.normal.y) > 0.99f) {
            flat++;
            flatLit += lit;
        }
    }
    EXPECT_EQ(mapped, mesh->numPoly);
    EXPECT_GT(flat, 50);
    EXPECT_GT(flatLit, flat * 95 / 100) << "only the shadows of the platform, steps and pillars stay dark";
}

// Every visual the item and mob scripts name is a mesh that datagen drew and
// the mesh loader reads.
TEST_F(oGameContentTest, TheItemsAndTheCrateHaveTheirMeshes)
{
    StartEngine("-ZNOSOUND -ZNOMUSIC");
    std::set<std::string> visuals;
    for (const char* source : {"GAME_ITEMS.D", "GAME_WORLD.D", "GAME_MOBS.D"}) {
        std::ifstream in(root->root + "/scripts/GAME/" + source);
        const std::string text((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
        const std::regex visual(R"re(\bvisual\s*=\s*"([^"]+)")re");
        for (std::sregex_iterator it(text.begin(), text.end(), visual), end; it != end; ++it)
            visuals.insert((*it)[1]);
    }
    EXPECT_EQ(visuals.size(), 29u);
    for (const std::string& name : visuals) {
        zCMesh* mesh = zCMesh::Load(name.c_str());
        EXPECT_NE(mesh, nullptr) << name;
        if (mesh) {
            EXPECT_GT(mesh->numPoly, 0) << name;
            mesh->Release();
        }
    }
}

// The heroes wear the humanoid model: the body from its mesh library, the
// morph-mesh head on the head node, the skins by texture frame.
TEST_F(oGameContentTest, ThePlayerWearsTheFigureWithItsBodyAndHead)
{
    StartEngine("-ZNOSOUND -ZNOMUSIC");
    zoptions->SetString("gameScripts", "GAME.SRC");
    zoptions->SetString("gamePath", "HALLS.TVX");
    NewGame();
    oCNpc* player = session->GetPlayer();
    ASSERT_NE(player, nullptr);
    zCModel* model = player->GetModel();
    ASSERT_NE(model, nullptr);
    EXPECT_EQ(player->GetBodyMeshName(), "FIGURE_BODY0");
    zCModelNodeState* head = model->FindNode("BIP01 HEAD");
    ASSERT_NE(head, nullptr);
    ASSERT_NE(head->nodeVisual, nullptr);
    EXPECT_EQ(head->nodeVisual->visualKind, zVISUAL_KIND_MORPHMESH);
    EXPECT_EQ(player->StartFaceAni("TALK", 1.0f, -2.0f), 1);

    // By name: ".ASC" cut out of the body, a head only where "MMS" follows
    // its first letter; without a model nothing is set.
    const struct {
        const char* body;
        const char* head;
        const char* bodyMesh;
        int headKind;
    } cases[] = {
        {"figure_body1.asc", "FIGURE_HEAD.MMS", "FIGURE_BODY1", zVISUAL_KIND_MORPHMESH},
        {"FIGURE_BODY0", "MMS_HEAD", "FIGURE_BODY0", zVISUAL_KIND_MESH},         // the model's own stays
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.body);
        oCNpc npc;
        EXPECT_EQ(npc.StartFaceAni("TALK", 1.0f, -2.0f), 0);
        npc.SetVisualBody(c.body, c.head, "", 0, 0, 0);
        EXPECT_EQ(npc.GetModel(), nullptr);
        npc.SetVisual("FIGURE.MDS");
        npc.SetVisualBody(c.body, c.head, "", 1, 0, 2);
        EXPECT_EQ(npc.GetBodyMeshName(), c.bodyMesh);
        zCModelNodeState* node = npc.GetModel()->FindNode("BIP01 HEAD");
        ASSERT_NE(node, nullptr);
        EXPECT_EQ(node->nodeVisual ? int(node->nodeVisual->visualKind) : -1, c.headKind);
        EXPECT_TRUE(std::filesystem::exists(root->root + "/_compiled/anims/" + c.bodyMesh + ".MDM")) << c.bodyMesh;
    }
    EXPECT_EQ(log->Count("Fault:"), 0) << Dump();
}

// The menu's "New game" on the game options of the README's run reaches the
// hall; its first frame at the fixed step is the golden's, the player
// standing in it.
TEST_F(oGameContentTest, TheFirstFrameInTheHallMatchesTheGolden)
{
    StartEngine("-ZNOSOUND -ZNOMUSIC");
    zoptions->SetString("gameScripts", "GAME.SRC");
    zoptions->SetString("gamePath", "HALLS.TVX");
    Keys({{30, "ENTER"}});
    manager->Menu();
    oCGame* game = manager->GetGameSession();
    ASSERT_NE(game, nullptr);
    EXPECT_TRUE(InOrder({"menuselection \"New Game\"", "U: Loading world: HALLS.TVX (GAME.SRC)",
                         "U:GAM: Creating players NPC-vob"}));
    ExpectGoldenFrame(game, "halls_first_frame.bin");
    EXPECT_EQ(log->Count("Fault:"), 0) << Dump();
    manager->Done();
    manager.reset();
    zCMenu::ResetState();
}

// The same after the camera settled: the picture the display test looks for
// in the real program's window.
TEST_F(oGameContentTest, TheHallOnceTheCameraSettledMatchesTheGolden)
{
    StartEngine("-ZNOSOUND -ZNOMUSIC");
    zoptions->SetString("gameScripts", "GAME.SRC");
    zoptions->SetString("gamePath", "HALLS.TVX");
    Keys({{30, "ENTER"}});
    manager->Menu();
    oCGame* game = manager->GetGameSession();
    ASSERT_NE(game, nullptr);
    EXPECT_TRUE(InOrder({"menuselection \"New Game\"", "U: Loading world: HALLS.TVX (GAME.SRC)",
                         "U:GAM: Creating players NPC-vob"}));
    // Four seconds at the fixed step: the camera has reached its place
    // behind the player, as a player of the real program sees it.
    game->timeStep = 0.04f;
    for (int frame = 0; frame < 100; ++frame)
        game->RunFrame();
    ExpectGoldenFrame(game, "halls_settled_frame.bin");
    EXPECT_EQ(log->Count("Fault:"), 0) << Dump();
    manager->Done();
    manager.reset();
    zCMenu::ResetState();
}

// The mage's fireball in the hall, on the real program's keys
// (keyscripts/fireball.txt) and its main loop's steps up to the Escape: the
// mage draws the magic, turns the wheel to the fireball, invests it two
// levels and casts it at the snapping beast the console put before him. The
// beast of 80 hit points loses 30; run again, the board is given the same
// calls from the cast on. Both runs have the program's own services (the
// console behind F2, the particle effects the fireball burns with). The
// first run converts the models from their sources, the second reads them
// from the caches the first wrote: both must look alike. Between the runs the
// process-wide state is set back as a fresh process has it (the random
// generators, and the always-walk switch that the console's typed A flips).
TEST_F(oGameContentTest, TheMagesFireballHitsTheBeastAndRunsAlikeTwice)
{
    std::ifstream in(SKARBEL_DATA_DIR "/keyscripts/fireball.txt");
    const std::string keys((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
    const std::vector<oTKeyScriptEvent> events = oParseKeyScript(keys.c_str());
    int leave = 0;
    for (const oTKeyScriptEvent& e : events)
        if (e.key == hostKeyFromName("ESCAPE"))
            leave = e.pump;
    constexpr int kRecordFrom = 400;                             // the cast, the flight, the hit
    ASSERT_GT(leave, kRecordFrom);
    std::vector<std::string> first, second;
    for (std::vector<std::string>* calls : { &first, &second }) {
        oCProgramServicesScope services;
        oResetProcessGameState();
        StartEngine("-ZNOSOUND -ZNOMUSIC -TESTMODE -PLAYER:PC_MAGE");
        zoptions->SetString("gameScripts", "GAME.SRC");
        zoptions->SetString("gamePath", "HALLS.TVX");
        oInstallRunDriver(events, 40);
        manager->Menu();
        oCGame* game = manager->GetGameSession();
        ASSERT_NE(game, nullptr);
        game->testMode = 1;                                     // the console on F2, as -TESTMODE gives the program
        // A frame may pump more than once: the run stops well before the Escape.
        bool recording = false;
        while (oGetRunDriverPumps() < leave - 10) {
            if (!recording && oGetRunDriverPumps() >= kRecordFrom) {
                zRndHeadless_Record(true);
                recording = true;
            }
            winHandleMessages();
            zCView::PollInput();
            manager->RunSessionFrame();
        }
        *calls = zRndHeadless_Recorded();
        zRndHeadless_Record(false);
        oRemoveRunDriver();
        game = manager->GetGameSession();
        ASSERT_NE(game, nullptr);
        ASSERT_NE(game->GetWorld(), nullptr);
        oCNpc* beast = nullptr;
        const oCVobList& vobs = game->GetWorld()->GetVobList();
        for (int i = 0; i < vobs.GetNumInArray(); ++i)
            if (auto* npc = dynamic_cast<oCNpc*>(vobs[i]); npc && npc->GetInstanceName() == "SNAPPER")
                beast = npc;
        ASSERT_NE(beast, nullptr) << "no beast in the hall" << Dump();
        EXPECT_EQ(beast->GetAttribute(NPC_ATR_HITPOINTS), 50) << Dump();
        EXPECT_EQ(Lines("hits SNAPPER for 30: 50 hit points left").size(), 1u) << Dump();
        EXPECT_EQ(log->Count("Fault:"), 0) << Dump();
        StopEngine();
        log->Clear();
    }
    EXPECT_GT(first.size(), 1000u);
    EXPECT_TRUE(first == second) << first.size() << " and " << second.size() << " calls";
}

} // namespace

// The innfolk's talk: every line their infos and the voice modules name is a
// unit of the German library of spoken lines, whoever the player is; the
// guild attitudes are the scripts' own.
TEST_F(oGameContentTest, TheInnfolksLinesAndTheVoicePhrasesAreAllSpoken)
{
    StartEngine("-ZNOSOUND -ZNOMUSIC");
    zoptions->SetString("gameScripts", "GAME.SRC");
    zoptions->SetString("gamePath", "");
    NewGame();
    EXPECT_TRUE(log->Contains("U:INF: 3 Infos found."));
    EXPECT_FALSE(log->Contains("U:INF:Skriptinfo"));
    EXPECT_FALSE(log->Contains("U:SVM:"));
    EXPECT_FALSE(log->Contains("U:GUILDS:"));
    ASSERT_NE(zcsplayer, nullptr);
    zcsplayer->SetLanguage("GER");
    oCVoiceModules* voices = session->GetVoiceModules();
    ASSERT_NE(voices, nullptr);
    ASSERT_EQ(voices->GetCount(), 3);
    for (int voice = 0; voice < 3; voice++)
        for (const char* phrase : {"$Greet", "$bye", "$YES", "$No"})
            EXPECT_GE(voices->GetOutputUnit(phrase, voice), 0) << phrase << " voice " << voice;

    oCWorld* world = session->GetWorld();
    std::unique_ptr<oCNpc> wirt(dynamic_cast<oCNpc*>(world->CreateVob(zVOB_TYPE_NSC, zTEXT("WIRT"))));
    std::unique_ptr<oCNpc> smith(dynamic_cast<oCNpc*>(world->CreateVob(zVOB_TYPE_NSC, zTEXT("SCHMIED"))));
    ASSERT_TRUE(wirt && smith);
    EXPECT_EQ(wirt->block.id, 301);
    EXPECT_EQ(wirt->block.voice, 1);
    EXPECT_EQ(smith->block.id, 302);
    EXPECT_EQ(smith->block.voice, 2);
    int infos = 0;
    for (oCDialogInfo* info = session->GetInfoList()->GetFirst(); info; info = info->next, infos++) {
        oCNpc* owner = info->block.npc == 301 ? wirt.get() : smith.get();
        EXPECT_GE(voices->GetOutputUnit(info->GetOpeningUnit(), owner->block.voice), 0) << info->GetOpeningUnit();
        EXPECT_GE(voices->GetOutputUnit(info->GetAnswerUnit(), owner->block.voice), 0) << info->GetAnswerUnit();
        for (const char* pc : {"PC_HERO", "PC_FIGHTER", "PC_THIEF", "PC_MAGE", "PC_PSIONIC"}) {
            oCNpc player;
            player.instance = ogameParser->GetIndex(pc);
            EXPECT_GE(voices->GetOutputUnit(info->GetPlayerUnit(&player), 0), 0) << info->GetPlayerUnit(&player);
        }
    }
    EXPECT_EQ(infos, 3);
    EXPECT_EQ(session->GetInfoList()->GetInfo(session->GetPlayer(), wirt.get())->block.nr, 1) << "the welcome first";
    // The lines the talk functions speak by name, in their speakers' voices.
    const struct { const char* unit; oCNpc* speaker; } spoken[] = {
        { "WIRT_KEY_ASK", wirt.get() }, { "WIRT_KEY_YES", wirt.get() }, { "WIRT_NEWS_HELPED", wirt.get() },
        { "SCHMIED_THANKS", smith.get() }, { "$No", wirt.get() }, { "$Bye", smith.get() } };
    for (const auto& line : spoken)
        EXPECT_GE(voices->GetOutputUnit(line.unit, line.speaker->block.voice), 0) << line.unit;

    oCGuildAttitudeTable* guilds = session->GetGuildAttitudes();
    EXPECT_EQ(guilds->GetAttitude(13, 6), 3) << "the innfolk like the wardens";
    EXPECT_EQ(guilds->GetAttitude(6, 13), 2);
    EXPECT_EQ(guilds->GetAttitude(16, 2), 0);
    EXPECT_EQ(guilds->GetAttitude(20, 3), 3);
    EXPECT_EQ(wirt->GetAttitude(smith.get()), 3);
}
