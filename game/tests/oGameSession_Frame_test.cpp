// ============================================================================
//  oGameSession_Frame_test.cpp - the session's frame, pausing, the music
//  choice, the far clip, fog and camera light, and the savegame
// ============================================================================
#include "oGameSessionTest.h"

#include "zFrameClock.h"
#include "zPolygon.h"
#include "zRndGlide.h"

#include <algorithm>
#include <cmath>
#include <fstream>
#include <iterator>
#include <limits>

namespace {

// ---- The frame ------------------------------------------------------------------------------------------------
class oFrameTest : public oGameSessionTest {
protected:
    // Brings up the engine and a new game, then sets what the tests rely on. The music double is
    // put in only after the start, and the log is cleared last, so the themes and lines a test
    // sees come from its own frames. A test that needs another level or has to record the start
    // calls Engine and NewGame itself.
    void Running(const std::string& params = "")
    {
        Engine(params);
        NewGame();
        session->timeStep = 0.04f;                              // 40 ms a frame, whatever the machine
        zmusic = &music;
        log->Clear();
    }
    // Belongs to the fixture while zmusic only points to it; the base TearDown sets zmusic to null
    // before this object goes.
    oCTraceMusic music;
};

TEST_F(oFrameTest, TheStepsOfAFrameRunInTheirOrder)
{
    // The parameter brings the recorder into the frame; its line is the last one expected below.
    Running("-ZCSREC");
    oCTraceContainer container;
    container.Open(0, 0);
    auto* vob = new oCTraceVob;
    session->GetWorld()->InsertVob(vob);
    vob->SetSleepMode(zVOB_AWAKE);
    // This NPC takes over as the player, so that the HUD calls of the frame show up in the log.
    auto* player = new oCTraceNpc;
    player->SetWorldPosition(zVEC3(0.0f));
    session->GetWorld()->InsertVobInWorld(player);
    player->SetAsPlayer();

    session->RunFrame();
    // The theme is just "OC_" because this player has no human AI, which leaves only the zone's
    // part of the name.
    EXPECT_TRUE(InOrder({"T: Container PrepareDraw", "T: SkyTime", "T: Theme OC_", "T: Vob FrameHook",
                         "T: Npc UpdateStatusScreen", "T: Npc CollectFocus", "T: Npc UpdateFocusWindow",
                         "T: Container Draw", "T: Recorder DoFrame"}));
    // The step is in seconds and the frame clock in milliseconds: 0.04 becomes 40.0.
    EXPECT_EQ(zframeClock.frameTimeFloat, 40.0f) << "the frame clock advanced by the session's step";

    log->Clear();
    // Without the HUD the status screen and the container's Draw drop out, but PrepareDraw and the
    // vob's frame still run.
    session->showHud = 0;
    session->RunFrame();
    EXPECT_EQ(Lines("T: Container PrepareDraw").size(), 1u);
    EXPECT_TRUE(Lines("T: Npc UpdateStatusScreen").empty());
    EXPECT_TRUE(Lines("T: Container Draw").empty());
    EXPECT_EQ(Lines("T: Vob FrameHook").size(), 1u);
}

TEST_F(oFrameTest, AThemeIsChosenEvery76FramesAt40MsAndPauseStopsClockAndMusic)
{
    Running();
    std::vector<int> themeFrames;
    for (int frame = 1; frame <= 200; frame++) {
        const size_t before = Lines("T: Theme").size();
        session->RunFrame();
        if (Lines("T: Theme").size() > before)
            themeFrames.push_back(frame);
    }
    // The first frame chooses a theme at once, then 76 frames of 40 ms, or 3040 ms, lie between
    // two choices: 1, 77, 153. The next would be frame 229, past the end of the loop.
    EXPECT_EQ(themeFrames, (std::vector<int>{1, 77, 153}));

    // Paused twice but resumed once below: pauses do not add up, and a single Resume ends them.
    session->Pause();
    session->Pause();
    session->RunFrame();                                        // the frame clock stands from this frame on
    // Read only after one paused frame, since the clock stands still from that frame on.
    const int64_t elapsed = session->GetWorldClock()->elapsed;
    log->Clear();
    for (int frame = 0; frame < 100; frame++)
        session->RunFrame();
    EXPECT_EQ(session->GetWorldClock()->elapsed, elapsed);
    EXPECT_TRUE(Lines("T: Theme").empty());
    EXPECT_EQ(session->timeStep, 0.0f);
    session->Resume();
    EXPECT_FALSE(session->IsPaused());
    // Resume does not bring back the 0.04 set in Running but leaves -1, so a test that wants fixed
    // steps afterwards has to set the step again. A second Resume changes nothing.
    EXPECT_EQ(session->timeStep, -1.0f);
    session->Resume();
    EXPECT_EQ(session->timeStep, -1.0f);
}

TEST_F(oFrameTest, TheThemeFollowsZoneThreatAndTimeOfDay)
{
    Running();
    oCNpc* player = session->GetPlayer();
    player->SetStaticCollision(false);                          // the room's walls would stop it
    player->SetDynamicCollision(false);
    auto* ai = new oCTestAIHuman;
    player->humanAI = ai;
    // The name starts with OC_ inside a zone and OW_ outside. Threat 0 and 1 add the time of day
    // and then STD or THREAT, so threat 1 at 18:31 gives OC_NIGHTTHREAT; threat 2 gives FIGHT with
    // no time of day.
    struct { zVEC3 at; int threat; int hour, minute; const char* theme; } cases[] = {
        {zVEC3(5000.0f, 300.0f, 5000.0f), 0, 12, 0, "OC_DAYSTD"},
        {zVEC3(9600.0f, 0.0f, 0.0f), 0, 12, 0, "OC_DAYSTD"},           // 9000.0: the zone's edge
        {zVEC3(9700.0f, 0.0f, 0.0f), 0, 12, 0, "OW_DAYSTD"},
        {zVEC3(-46500.0f, 0.0f, 0.0f), 0, 6, 30, "OC_DAYSTD"},         // the second zone; 06:30 is day
        {zVEC3(5000.0f, 300.0f, 5000.0f), 2, 12, 0, "OC_FIGHT"},
        {zVEC3(5000.0f, 300.0f, 5000.0f), 1, 18, 31, "OC_NIGHTTHREAT"},
        {zVEC3(20000.0f, 0.0f, 0.0f), 0, 2, 0, "OW_NIGHTSTD"},
    };
    for (auto c : cases) {
        player->SetWorldPosition(c.at);
        ai->threat = c.threat;
        session->GetWorldClock()->SetTime(0, c.hour, c.minute);
        EXPECT_EQ(std::string(oCGame::GetMusicThemeName()), c.theme);
    }
    player->SetWorldPosition(zVEC3(5000.0f, 300.0f, 5000.0f));
    // Detached before it is deleted, so the player does not keep a pointer to a freed AI.
    player->humanAI = nullptr;
    delete ai;
    EXPECT_EQ(oCGame::GetMusicThemeName(), "OC_") << "no human AI";
    // The theme name is taken from the static player, and without one it is empty. The pointer is
    // put back for the teardown.
    oCNpc::player = nullptr;
    EXPECT_EQ(oCGame::GetMusicThemeName(), "");
    oCNpc::player = player;
}

// ---- Environment ----------------------------------------------------------------------------------------------
TEST_F(oFrameTest, AnOutdoorWorldWithoutParametersHasGreyFogFrom15000To60000)
{
    oTTestLevel outdoor;
    outdoor.outdoor = true;
    Engine("", outdoor);
    // Recording begins before the new game because the fog colour is set while the session starts;
    // switched on later, the search below would find no call.
    zRndHeadless_Record(true);
    NewGame();
    EXPECT_TRUE(oCGame::IsOutdoor());
    EXPECT_EQ(session->GetCamera()->GetFarClipZ(), 60000.0f);
    float nearZ = 0.0f, farZ = 0.0f;
    int mode = -1;
    zrenderer->GetFogRange(nearZ, farZ, mode);
    EXPECT_EQ(nearZ, 15000.0f);
    EXPECT_EQ(farZ, 60000.0f);
    EXPECT_TRUE(zrenderer->GetFog());
    // Outdoors there is no camera light, and the polygons' camera light range is 0.
    EXPECT_EQ(session->cameraLight, nullptr);
    EXPECT_EQ(zCPolygon::s_camLightRange, 0);
    const std::vector<std::string> calls = zRndHeadless_Recorded();
    const auto fogColor = std::find_if(calls.begin(), calls.end(),
                                       [](const std::string& c) { return c.find("grFogColorValue") == 0; });
    ASSERT_NE(fogColor, calls.end());
    EXPECT_EQ(*fogColor, "grFogColorValue(1684300800)") << "0x64646400: red, green and blue 100";
    // The range is static and outlives the session, so it is put back for the tests that follow.
    zCPolygon::s_camLightRange = 7000;
}

TEST_F(oFrameTest, RangeParametersApplyOnlyWhenGiven)
{
    // Without parameters both ranges keep the values set in the loop. A negative clip range ends
    // up as 0. The fog's far end always equals the far clip: 3000 in the last case, with the fog
    // starting at 1200.
    struct { const char* params; float farClip; float fogNear; } cases[] = {
        {"", 1600.0f, 400.0f},
        {"-CLIPRANGE:-5", 0.0f, 400.0f},
        {"-CLIPRANGE:3000 -FOGRANGE:1200", 3000.0f, 1200.0f},
    };
    Running();
    for (auto c : cases) {
        // Replaces the whole command line, so the ranges of one case do not carry over into the
        // next; the two session fields are set again for the same reason.
        zconfig.SetCommandLine(c.params);
        session->clipRange = 1600.0f;
        session->fogRange = 400.0f;
        session->ReadRangeParams();
        EXPECT_EQ(session->GetCamera()->GetFarClipZ(), c.farClip) << c.params;
        float nearZ = 0.0f, farZ = 0.0f;
        int mode = -1;
        zrenderer->GetFogRange(nearZ, farZ, mode);
        EXPECT_EQ(nearZ, c.fogNear) << c.params;
        EXPECT_EQ(farZ, c.farClip) << c.params;
    }
}

TEST_F(oFrameTest, AnIndoorWorldKeepsOneDynamicCameraLightOutOfTheWorld)
{
    // The two parameters are separate: LIGHTRANGE sets the range of the light itself,
    // CAMLIGHTRANGE the static range of the polygons.
    Running("-LIGHTRANGE:700 -CAMLIGHTRANGE:900");
    EXPECT_FALSE(oCGame::IsOutdoor());
    zCVobLight* light = session->cameraLight;
    ASSERT_NE(light, nullptr);
    // The light belongs to no world, so the session has to keep hold of it; the same pointer after
    // a second InitEnvironment shows that no further light is made.
    EXPECT_EQ(light->homeWorld, nullptr);
    EXPECT_EQ(light->lightData.lightStatic, 0);
    EXPECT_EQ(light->lightData.range, 700.0f);
    EXPECT_EQ(session->lightRange, 700.0f);
    EXPECT_EQ(zCPolygon::s_camLightRange, 900);
    const zTRGBA color = light->lightData.color;
    EXPECT_EQ((std::vector<int>{color.r, color.g, color.b}), (std::vector<int>{255, 200, 155}));
    session->InitEnvironment();
    EXPECT_EQ(session->cameraLight, light) << "a second environment reuses the light";
    zCPolygon::s_camLightRange = 7000;
}

// ---- The savegame -------------------------------------------------------------------------------------------------
class oSaveGameTest : public oFrameTest {
protected:
    // The vob tree's dump without the camera vob, which every load makes anew.
    std::vector<std::string> Dump()
    {
        // The log is emptied so that only the tree's lines are collected. Whatever else a test
        // wants to read from the log must be read before it calls Dump.
        log->Clear();
        session->GetWorld()->DumpVobTree();
        std::vector<std::string> lines;
        // Each line is kept from "Info:" on, so text before that mark does not count in a
        // comparison. A line without the mark would make substr throw.
        for (const std::string& line : log->Lines())
            if (line.find("zCAICamera") == std::string::npos)
                lines.push_back(line.substr(line.find("Info:")));
        return lines;
    }
    std::string SavePath() const { return root->root + "/worlds/SAVEGAME0.TVX"; }
};

TEST_F(oSaveGameTest, LoadingTheSaveBringsBackItsVobsAndKeepsTheLevel)
{
    Running();
    oCWorld* world = session->GetWorld();
    // The torch is not part of the level file, so after the load it can only have come from the
    // savegame.
    zCVob* torch = world->CreateVob(zVOB_TYPE_ITEM, ogameParser->GetIndex("IT_TORCH"));
    torch->SetWorldPosition(zVEC3(50.0f, 0.0f, 50.0f));
    world->InsertVobInWorld(torch);
    const std::vector<std::string> atSave = Dump();
    const zVEC3 where = session->GetPlayer()->GetWorldPosition();
    const int polys = world->GetBspTree().numPolys;
    session->SaveGame("SAVEGAME0.TVX");

    // Moved away after the save, so that finding the player at the old place shows that the load
    // set the position.
    session->GetPlayer()->SetWorldPosition(zVEC3(-700.0f, 0.0f, 0.0f));
    session->LoadGame("SAVEGAME0.TVX");
    EXPECT_EQ(Dump(), atSave);
    oCNpc* player = session->GetPlayer();
    ASSERT_NE(player, nullptr);
    EXPECT_TRUE(Near(player->GetWorldPosition(), where));
    EXPECT_EQ(player->GetInstance(), ogameParser->GetIndex("PC_HERO"));
    // The level's geometry is kept: the world is still compiled and has as many polygons as
    // before.
    EXPECT_TRUE(world->compiled);
    EXPECT_EQ(world->GetBspTree().numPolys, polys);
    // The camera starts 150 units behind the player, who looks along the x axis here.
    EXPECT_TRUE(Near(session->GetCameraVob()->GetWorldPosition(), where - zVEC3(150.0f, 0.0f, 0.0f)));
    EXPECT_TRUE(Lines("holds no player").empty());
    session->RunFrame();
}

TEST_F(oSaveGameTest, TheSaveIsABinarySavegameWithoutTheCameraVob)
{
    Running();
    session->RunFrame();                                        // the session's camera is the active one
    session->SaveGame("SAVEGAME0.TVX");
    session->SaveGame("SAVEGAME0.TVX");                         // the last save replaces the first
    std::ifstream in(SavePath(), std::ios::binary);
    std::string bytes((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
    // The file is searched as raw bytes: the format word and the savegame mark stand in it as
    // plain text, and so would the class name of the camera vob if it had been saved.
    EXPECT_NE(bytes.find("BINARY"), std::string::npos);
    EXPECT_NE(bytes.find("saveGame 1"), std::string::npos);
    EXPECT_EQ(bytes.find("zCAICamera"), std::string::npos);
    EXPECT_EQ(session->GetCameraVob()->homeWorld, session->GetWorld()) << "put back after the save";
}

TEST_F(oSaveGameTest, BadSavegamesAreReportedAndLeaveAPlayerAndACamera)
{
    Running();
    session->SaveGame("SAVEGAME0.TVX");
    // Cut to half its length, the file still opens but ends too early. The load keeps what it
    // could read, and as the player was not in that part, a new one is made.
    std::filesystem::resize_file(SavePath(), std::filesystem::file_size(SavePath()) / 2);
    session->LoadGame("SAVEGAME0.TVX");
    EXPECT_TRUE(InOrder({"world file is damaged; what could be read was kept",
                         "U:GAM: (oCGame::LoadGame) the savegame holds no player: a new one is made"}));
    EXPECT_NE(session->GetPlayer(), nullptr);
    EXPECT_NE(session->GetCameraVob(), nullptr);
    session->RunFrame();

    log->Clear();
    oCNpc::player = nullptr;                                    // saved without a player
    session->SaveGame("SAVEGAME0.TVX");
    session->LoadGame("SAVEGAME0.TVX");
    // The player's NPC came back, only no longer marked: it is found again.
    EXPECT_TRUE(InOrder({"the savegame holds no player: a new one is made",
                         "U:GAM: Found existing NPC. Using it as the player"}));
    ASSERT_NE(session->GetPlayer(), nullptr);
    oCNpc* player = session->GetPlayer();
    // The same 150 units behind the player as after a good load, here worked out from whatever way
    // the player faces.
    EXPECT_TRUE(Near(session->GetCameraVob()->GetWorldPosition(),
                     player->GetWorldPosition() - player->GetWorldAtVector() * 150.0f));

    log->Clear();
    // A file that does not exist gives one report, and the session still has a player and can run
    // a frame.
    session->LoadGame("NOSUCHSAVE.TVX");
    EXPECT_EQ(Lines("U:GAM: (oCGame::LoadGame) savegame \"NOSUCHSAVE.TVX\" could not be read completely").size(), 1u);
    EXPECT_NE(session->GetPlayer(), nullptr);
    session->RunFrame();
}

// A savegame names its level; one of another level is refused before the
// running game loses anything.
TEST_F(oSaveGameTest, TheSavegameOfAnotherLevelIsRefusedAndTheGameGoesOn)
{
    Running();
    session->SaveGame("SAVEGAME0.TVX");
    zTEXT level;
    // Reads the level's name from the savegame alone, without loading it into a world.
    EXPECT_EQ(oCWorld::ReadSaveGameLevel("SAVEGAME0.TVX", level), 1);
    EXPECT_EQ(level, "TEST.TVX");

    // NewGame overwrites the session pointer, so the old session has to be deleted first or
    // nothing would delete it.
    delete session;                                             // a new game in another level
    session = nullptr;
    ASSERT_EQ(oWriteTestLevel("OTHER.TVX", oTTestLevel{.plainVobs = 3}), 1);
    // Given in lower case on purpose: the world keeps its level name in capitals, as the next
    // check shows.
    zoptions->SetString("gamePath", "other.tvx");
    NewGame();
    EXPECT_EQ(session->GetWorld()->levelName, "OTHER.TVX");
    const std::vector<std::string> before = Dump();
    oCNpc* player = session->GetPlayer();
    zCVob* cameraVob = session->GetCameraVob();
    log->Clear();
    session->LoadGame("SAVEGAME0.TVX");
    EXPECT_EQ(Lines("savegame \"SAVEGAME0.TVX\" was saved in the level \"TEST.TVX\", not in \"OTHER.TVX\": not loaded")
                  .size(), 1u);
    // The same pointers, not just equal values: the refusal comes before the player or the camera
    // vob is replaced.
    EXPECT_EQ(session->GetPlayer(), player);
    EXPECT_EQ(session->GetCameraVob(), cameraVob);
    // This Dump also clears the log, which removes the refusal above; the check for "not loaded"
    // further down relies on that.
    EXPECT_EQ(Dump(), before);
    session->RunFrame();

    session->SaveGame("SAVEGAME0.TVX");                         // its own level's savegame loads
    session->LoadGame("SAVEGAME0.TVX");
    EXPECT_TRUE(Lines("not loaded").empty());
    EXPECT_EQ(Dump(), before);
}

// A player whose saved rotation is no rotation (numbers beyond any range,
// not numbers, nothing, straight up) is reported and stands upright where
// it was saved, and the camera behind it stays at a finite place, frame
// after frame (it once went to infinity).
TEST_F(oSaveGameTest, ASavedPlayerWithoutARotationStandsUprightAndTheCameraFinite)
{
    Running();
    oCNpc* player = session->GetPlayer();
    // An odd angle gives nine numbers that are easy to tell from the rest of the file; an unturned
    // player's ones and zeros could turn up elsewhere too.
    player->RotateAroundWorldAxis(zVEC3(0.0f, 1.0f, 0.0f), 37.0f);
    const zVEC3 where = player->GetWorldPosition();
    float rows[9];
    for (int r = 0; r < 3; ++r)
        for (int c = 0; c < 3; ++c)
            rows[r * 3 + c] = player->trafoOSToWS[r][c];
    // The rotation as the 36 bytes of nine floats, row by row. The search works only if the
    // savegame holds them in just this form, which the ASSERT below makes sure of.
    const std::string turned(reinterpret_cast<const char*>(rows), sizeof rows);
    session->SaveGame("SAVEGAME0.TVX");
    std::ifstream in(SavePath(), std::ios::binary);
    const std::string saved((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
    ASSERT_NE(saved.find(turned), std::string::npos);

    const float nan = std::numeric_limits<float>::quiet_NaN();
    // The last one has axes of length 1, but its third axis is (0, 1, 0): it points straight up
    // and gives no direction on the ground to face.
    const struct { const char* what; float rows[9]; } kRotations[] = {
        {"beyond range", {1e30f, 1e30f, 1e30f, 1e30f, 1e30f, 1e30f, 1e30f, 1e30f, 1e30f}},
        {"not numbers", {nan, 0, 0, 0, 1, 0, 0, 0, nan}},
        {"nothing", {0, 0, 0, 0, 0, 0, 0, 0, 0}},
        {"straight up", {1, 0, 0, 0, 0, 1, 0, 1, 0}},
    };
    for (const auto& bad : kRotations) {
        SCOPED_TRACE(bad.what);
        // Each case starts from the good savegame, since the turned rotation is no longer there to
        // be found once it has been replaced.
        std::string bytes = saved;
        const std::string replacement(reinterpret_cast<const char*>(bad.rows), sizeof bad.rows);
        // Every place that holds the rotation is changed. The new bytes are as many as the old
        // ones, so everything after them in the file stays where it was.
        for (size_t at = bytes.find(turned); at != std::string::npos; at = bytes.find(turned, at + 1))
            bytes.replace(at, turned.size(), replacement);
        // The stream is a temporary and closes at the end of this statement, so the file is
        // complete before LoadGame opens it.
        std::ofstream(SavePath(), std::ios::binary) << bytes;
        log->Clear();
        session->LoadGame("SAVEGAME0.TVX");
        player = session->GetPlayer();
        ASSERT_NE(player, nullptr);
        EXPECT_TRUE(Near(player->GetWorldPosition(), where));
        // A forward vector of length 1 without height, together with a Y axis that points up,
        // means standing upright; which way the player faces is left open.
        EXPECT_NEAR(player->GetWorldAtVector().Length(), 1.0f, 1e-3f);
        EXPECT_NEAR(player->GetWorldAtVector().y, 0.0f, 1e-3f) << "upright";
        EXPECT_NEAR(player->trafoOSToWS.GetYAxis().y, 1.0f, 1e-3f);
        EXPECT_EQ(Lines("the player's saved rotation is no rotation").size(), 1u);
        // The place is read before each frame, so the first round checks the camera as the load
        // left it and the others check it after a frame has moved it.
        for (int frame = 0; frame < 3; ++frame) {
            const zVEC3 camera = session->GetCameraVob()->GetWorldPosition();
            EXPECT_TRUE(std::isfinite(camera.x) && std::isfinite(camera.y) && std::isfinite(camera.z)) << frame;
            session->RunFrame();
        }
    }
}

TEST_F(oSaveGameTest, WithoutAWorldSaveAndLoadDoNothing)
{
    // The engine alone, without a new game. The session below is never started and so has no
    // world.
    Engine();
    oCGame bare;
    bare.SaveGame("SAVEGAME0.TVX");
    bare.LoadGame("SAVEGAME0.TVX");
    // SaveGame returned without writing anything, so LoadGame had no file either, and the session
    // is still without a player.
    EXPECT_FALSE(std::filesystem::exists(SavePath()));
    EXPECT_EQ(bare.GetPlayer(), nullptr);
}

} // namespace
