// ============================================================================
//  oGameShell_test.cpp - start-up and shut-down order, the menus' selections,
//  the intro behind the main menu, the game hooks
// ============================================================================
#include "oGameShellTest.h"

#include "oGameConsole.h"
#include "oGameKeys.h"
#include "oVisFX.h"

#include "zDecal.h"
#include "zEffectVisuals.h"
#include "zModel.h"
#include "zModelVisuals.h"
#include "zParser.h"
#include "zSoundMan.h"
#include "zVob.h"

namespace {

// ---- Start-up and shut-down -------------------------------------------------------------------------
TEST_F(oGameShellTest, StartUpAndShutDownCallTheServicesInTheirOrder)
{
    // With -ZNOSOUND the log shows CreateSoundSystem 1. The auto-convert test further down starts
    // without that switch and expects 0.
    StartEngine("-ZNOSOUND -ZNOMUSIC");
    EXPECT_TRUE(InOrder({"B: (zCConfig) loading", "C: Glide Init ok.", "T: CreateSoundSystem 1",
                         "T: CreateSoundManager", "T: SetModelCacheCheck 0", "T: SetMorphCacheCheck 0",
                         "lensflare-script", "Reading archive 'lightPresets.tvx'", "T: CreateDecalMeshes",
                         "T: InitParticleSystem", "T: StartupMusic", "*** Kroster-Init ... Done !",
                         "T: CreateCutsceneRecorder", "T: Recorder Load introcutscene.cs", "T: StartupVisualFX",
                         "C: Menu system v 0.02b"}));
    // Start-up installs both menu hooks, so a test that wants its own enter hook has to set it
    // after StartEngine, or it would be replaced.
    EXPECT_EQ(zCMenu::enterHook, &MenuEnterCallback);
    EXPECT_EQ(zCMenu::leaveHook, &MenuLeaveCallback);
    ASSERT_NE(zrenderer, nullptr);
    EXPECT_EQ(zCView::s_screen->GetPixelWidth(), 640);

    // Emptied so that the order below is looked for only among the lines that StopEngine writes.
    log->Clear();
    StopEngine();
    // The services go in the reverse of their start. Start-up made sound system, sound manager,
    // decals, particles and music; here music goes first, then particles, decals and sound
    // manager, with the sound system after them.
    EXPECT_TRUE(InOrder({"T: ~Recorder", "C: (GameExitHook) done", "*** Kroster-ShutDown ...", "T: ShutdownMusic",
                         "T: ShutdownParticleSystem", "T: ReleaseDecalMeshes", "T: DeleteSoundManager",
                         "C: Shutting down glide ...", "T: ~SoundSystem", "Writing archive 'options.tvx'"}));
    EXPECT_EQ(zrenderer, nullptr);
    EXPECT_EQ(zsound, nullptr);
    EXPECT_EQ(zfactory, nullptr);
}

// The program's own services behind the same start: the decal quads that
// every decal (a spell's bolt among them) is drawn on are made at start-up
// and gone after shut-down, and the effect scripts with the spells' looks
// are read without a report.
TEST_F(oGameShellTest, TheProgramsServicesMakeTheDecalQuadsAndReadTheSpellEffects)
{
    // Held in an optional so that the services can be ended by hand before the test is over, which
    // lets the last check see what is left afterwards.
    std::optional<oCProgramServicesScope> services(std::in_place);

    StartEngine("-ZNOSOUND -ZNOMUSIC");
    EXPECT_NE(zCDecal::GetMesh(0), nullptr);
    EXPECT_NE(zCDecal::GetMesh(1), nullptr);
    zCScriptParser* fx = CFXVis_Base::GetParser();
    ASSERT_NE(fx, nullptr);
    // Index 0 is a valid find, hence the comparison with >= 0 and not a plain truth test.
    for (const char* name : {"SPELLFX_LIGHT", "SPELLFX_FIREBALL", "SPELLFX_HEAL", "SPELLFX_LIGHTNING", "HUMAN_ELECTRIC"})
        EXPECT_GE(fx->GetIndex(name), 0) << name;
    EXPECT_EQ(fx->HasError(), 0);
    StopEngine();
    EXPECT_EQ(zCDecal::GetMesh(0), nullptr);
    EXPECT_EQ(zCDecal::GetMesh(1), nullptr);

    // Reset only after StopEngine, since the engine was started on these services. From here on fx
    // must not be used: GetParser gives null once the scope has ended.
    services.reset();
    EXPECT_EQ(CFXVis_Base::GetParser(), nullptr);
}

TEST_F(oGameShellTest, AutoConvertDataSwitchesEveryCacheCheckOnAndTheVideoModeOptionIsOnlyRead)
{
    root->Put("scripts/options.tvx", {});
    StartEngine("-ZAUTOCONVERTDATA");
    EXPECT_EQ(Lines("T: SetModelCacheCheck").front(), "T: SetModelCacheCheck 1");
    EXPECT_EQ(Lines("T: SetMorphCacheCheck").front(), "T: SetMorphCacheCheck 1");
    EXPECT_TRUE(zCTexture::s_autoConvertData);
    EXPECT_EQ(Lines("T: CreateSoundSystem").front(), "T: CreateSoundSystem 0");
    zTEXT mode;
    // The default passed here is empty, so a missing entry would show up as a mismatch and not
    // pass unnoticed.
    zoptions->GetString("ZOPT_VID_RES", mode, "");
    EXPECT_EQ(mode, "glide 640x480x16");
    StopEngine();
    // The flag is static and would otherwise stay on for later tests in the same process.
    zCTexture::s_autoConvertData = false;
}

// ---- Selections ------------------------------------------------------------------------------------------
TEST_F(oGameShellTest, LeaveEndsTheLoopAndLaterMenusReturnAtOnceWithoutSaving)
{
    StartEngine();
    // The menu opens on "New Game", as the next test's lone Enter shows. One step up from there
    // reaches "Leave", and Enter takes it.
    Keys({{30, "UP"}, {40, "ENTER"}});
    manager->Run();
    EXPECT_TRUE(manager->IsExitGame());
    EXPECT_EQ(Lines("menuselection \"exit\"").size(), 1u);
    EXPECT_TRUE(root->OnDisk("scripts/OPTIONS.TVX"));

    // The file from the first save is removed, so if it exists after the second call, that call
    // must have written it.
    std::filesystem::remove(root->root + "/scripts/OPTIONS.TVX");
    log->Clear();
    // The exit flag is still set from Run, so this call returns before showing or saving anything
    // and leaves RESUME_GAME as the action.
    manager->Menu();
    EXPECT_FALSE(root->OnDisk("scripts/OPTIONS.TVX"));
    EXPECT_TRUE(Lines("Loading Gfx").empty()) << "a menu was shown";
    zTEXT action;
    zoptions->GetString("MENU_ACTION", action, "");
    EXPECT_EQ(action, "RESUME_GAME");
    StopEngine();
}

TEST_F(oGameShellTest, NewGameBuildsASessionAndLeaveInTheGameMenuEndsIt)
{
    StartEngine();
    // Enter on "New game"; in the game Escape opens the game menu, whose
    // "Leave" lies one step up from "Resume".
    Keys({{30, "ENTER"}, {90, "ESCAPE"}, {140, "UP"}, {150, "ENTER"}});
    manager->Run();
    EXPECT_TRUE(InOrder({"menuselection \"New Game\"", "T: CreateCutsceneRecorder", "U: Loading world:  ()",
                         "menuselection \"exit\"", "C: (CGameManager) Leaving game ...", "C: (GameExitHook) done"}));
    EXPECT_EQ(manager->GetGameSession(), nullptr);
    // The game's session and the main menu's, which shows the hall behind it.
    EXPECT_EQ(Lines("C: (GameExitHook) done").size(), 2u);
    StopEngine();
}

TEST_F(oGameShellTest, EscapeWithoutSessionShowsTheMainMenuAgain)
{
    StartEngine();
    // The first Escape closes the main menu. With no session to go back to, the menu comes up
    // again, and Up and Enter then choose "Leave" there.
    Keys({{30, "ESCAPE"}, {80, "UP"}, {90, "ENTER"}});
    manager->Run();
    EXPECT_EQ(Lines("Writing archive 'OPTIONS.TVX'").size(), 2u);     // saved after each shown menu
    // Escape writes no selection line, so the only one comes from "Leave" in the second menu.
    EXPECT_EQ(Lines("menuselection").size(), 1u);
    EXPECT_EQ(manager->GetGameSession(), nullptr);
    StopEngine();
}

// A menu whose selection is no command of the shell.
void EnterAndSelectFoo()
{
    // The shell's own enter hook runs first and the action is overwritten after it, so that FOO is
    // the last value set on entering.
    MenuEnterCallback();
    zoptions->SetString("MENU_ACTION", "FOO");
}

TEST_F(oGameShellTest, AnUnknownSelectionIsFatalAndNamesIt)
{
    StartEngine();
    zCMenu::enterHook = EnterAndSelectFoo;
    // Escape closes the menu without picking an entry, so FOO is still the action when Menu()
    // evaluates it.
    Keys({{30, "ESCAPE"}});
    // Has to exist before Menu() is called, as it keeps the text of the fatal report for the check
    // below.
    zCFatalCapture fatal;
    EXPECT_THROW(manager->Menu(), zTFatalReport);
    EXPECT_NE(fatal.LastFatal().find("C: oGameManager(CGameManager::Menu()): Menu Selection not known :FOO"),
              std::string::npos) << fatal.LastFatal();
    StopEngine();
}

TEST_F(oGameShellTest, NoMenuStartsAGameUnshownAndEscapeEndsTheLoop)
{
    StartEngine("-ZNOSOUND -NOMENU");
    // Without a menu Escape does not open the game menu as it does in the New Game test; it leaves
    // the game and ends the loop.
    Keys({{20, "ESCAPE"}});
    manager->Run();
    EXPECT_TRUE(Lines("Loading Gfx : SKARBEL_BACKDROP").empty()) << "a menu was shown";
    // The selection is logged as "New Game" although no menu was shown, so the start takes the
    // same road as a choice by hand.
    EXPECT_TRUE(InOrder({"menuselection \"New Game\"", "U: Loading world:  ()",
                         "C: (CGameManager) Leaving game ...", "C: (GameExitHook) done"}));
    EXPECT_TRUE(manager->IsExitGame());
    StopEngine();
}

// ---- The world behind the main menu ------------------------------------------------------------------------
class oIntroTest : public oGameShellTest {
protected:
    // The main menu names a world (none for an empty name); the project's
    // own names the hall, and the later assignment wins.
    void NameMenuWorld(const std::string& name = "SKARBEL_INTRO.TVX")
    {
        const std::string file = root->root + "/scripts/MENU/MENU_MAIN.D";
        std::ifstream in(file);
        std::stringstream text;
        text << in.rdbuf();
        std::string script = text.str();
        const std::string first = "itemNames[0]    = \"MENU_ITEM_MAIN_TITLE\";";
        // The new line goes directly after the title's assignment. If the script no longer holds
        // that text, find gives npos and replace throws, so a changed script stops the test
        // instead of running it without the world.
        script.replace(script.find(first), first.size(), first + "\n    backgroundWorld = \"" + name + "\";");
        // The temporary stream is closed at the end of this statement, so the script is completely
        // on disk before the engine reads it. Call this before RunMainMenuTwice, which starts the
        // engine.
        std::ofstream(file) << script;
    }

    // The main menu twice (Escape, then Leave); the recorder's frames.
    int RunMainMenuTwice(const std::string& line)
    {
        StartEngine(line);
        Keys({{30, "ESCAPE"}, {80, "UP"}, {90, "ENTER"}});
        manager->Run();
        StopEngine();
        // The log outlives the engine and is not cleared here, so a second run in the same test
        // must clear it first or it counts both runs' frames.
        return int(Lines("T: Recorder DoFrame").size());
    }
};

TEST_F(oIntroTest, AMenuWithoutWorldStartsNoBackgroundSession)
{
    NameMenuWorld("");
    RunMainMenuTwice("-ZNOSOUND");
    EXPECT_TRUE(Lines("U: Loading world:").empty());
    EXPECT_TRUE(Lines("T: Recorder StartPlay").empty());
    EXPECT_TRUE(Lines("T: Recorder DoFrame").empty());
}

TEST_F(oIntroTest, TheMenusWorldStartsAnIntroWhoseFlightStartsOnceARun)
{
    NameMenuWorld();
    const int frames = RunMainMenuTwice("-ZNOSOUND");
    // Each of the two menu showings loads the world anew, yet the flight is started only by the
    // first.
    EXPECT_EQ(Lines("U: Loading world: ").size(), 2u);
    EXPECT_EQ(Lines("U: Loading world: ").front(), "U: Loading world: SKARBEL_INTRO.TVX (intro.dat)");
    EXPECT_EQ(Lines("T: Recorder StartPlay").size(), 1u);
    EXPECT_GT(frames, 20);
    EXPECT_EQ(Lines("T: SetSkyFarZ").size(), 2u) << "the menu's entries with the background world";
    EXPECT_TRUE(IsIntroPlaybackStarted());
}

TEST_F(oIntroTest, RecordingStepsTheIntroFlightOnceAFrame)
{
    NameMenuWorld();
    const int plain = RunMainMenuTwice("-ZNOSOUND");
    // The started flag outlasts StopEngine, as the test above checks at its end. The hooks are
    // reset so that the second run begins from the same state as the first.
    ResetGameHooks();
    log->Clear();
    const int recording = RunMainMenuTwice("-ZNOSOUND -ZCSREC");
    EXPECT_GT(plain, 20);
    // Both runs press the same keys at the same times, so a second step in each frame would double
    // the count.
    EXPECT_EQ(recording, plain);
}

// ---- The game hooks ------------------------------------------------------------------------------------------
TEST_F(oGameShellTest, TwentySessionsRegisterTheEffectEditorOnce)
{
    StartEngine();
    // Taken after start-up, so that only what the twenty sessions add could change it.
    const int evaluators = zcon.GetEvalCount();
    for (int i = 0; i < 20; ++i)
        delete new oCGame;
    int editFX = 0;
    for (const zCConsoleEntry* e = zcon.GetFirstEntry(); e; e = e->next)
        editFX += e->name == "EDIT FX";
    EXPECT_EQ(editFX, 1);
    EXPECT_EQ(zcon.GetEvalCount(), evaluators);
    // One recorder from start-up and one for each of the twenty sessions.
    EXPECT_EQ(Lines("T: CreateCutsceneRecorder").size(), 21u);
    EXPECT_EQ(Lines("T: ~Recorder").size(), 21u);     // the engine's own goes with the first session
    StopEngine();
}

TEST_F(oGameShellTest, MissingFilesOfTheLeastFormsAreReportedAndStartUpGoesOn)
{
    // With these two entries null the program's own effect and recorder code runs, which is what
    // writes the reports expected below.
    ogameCalls.StartupVisualFX = nullptr;
    ogameCalls.CreateCutsceneRecorder = nullptr;
    std::filesystem::remove(root->root + "/scripts/visualfx.src");
    // Both spellings are removed, since a file system may tell them apart. Removing a file that is
    // not there does no harm.
    for (const char* name : { "/cutscenes/introcutscene.cs", "/cutscenes/INTROCUTSCENE.CS" })
        std::filesystem::remove(root->root + name);
    StartEngine();
    EXPECT_EQ(Lines("C: *** Visual FX Implementation v0.09b").size(), 1u);
    EXPECT_EQ(Lines("\"visualfx.src\" not found").size(), 1u);
    EXPECT_EQ(Lines("C: ooTobrel(oCCutsceneRecorder::Load): Cutscene does not exist : introcutscene.cs").size(), 1u);
    // This is the last line of the start-up order in the first test, so it shows that start-up
    // went on past both missing files.
    EXPECT_EQ(Lines("C: Menu system v 0.02b").size(), 1u);
    StopEngine();
}

// The minimum check on a scripted machine: processor family, clock, memory.
struct MinSpecCase {
    // Becomes the end of the test's name, so it must be unique and made of letters, digits or
    // underscores.
    const char* name;
    uint32_t    family;
    uint32_t    clockMHz;
    // A fraction is allowed, so that a size just under a full megabyte count can be tried.
    double      memoryMB;
    const char* commandLine;
    bool        passes;
};

class oMinSpecTest : public oGameShellTest, public ::testing::WithParamInterface<MinSpecCase> {};

TEST_P(oMinSpecTest, ChecksTheMachineOnlyWhenAskedFor)
{
    const MinSpecCase& c = GetParam();
    // The family sits from bit 8 up in the processor signature: family 6 gives 0x600.
    HOSTCPUSCRIPT cpu = {true, "GenuineIntel", c.family << 8, 0x00000011, HOST_CPU_486, false, 1, c.clockMHz};
    hostCpuUseScript(&cpu);
    // Megabytes to bytes, the fraction cut off: 127.2 gives 133378867, which the check still has
    // to accept as 128 MB.
    hostSetPhysicalMemory(uint64_t(c.memoryMB * 1048576.0));
    // The engine is not started here; the command line is set directly, and GameInitHook alone
    // does the check.
    zconfig.Init(c.commandLine);
    zCFatalCapture fatal;
    if (c.passes) {
        EXPECT_NO_THROW(GameInitHook());
        EXPECT_EQ(fatal.Count(), 0);
    } else {
        EXPECT_THROW(GameInitHook(), zTFatalReport);
        EXPECT_NE(fatal.LastFatal().find("Sorry, your system does not meet the required specifications. To play the "
                                         "MORVEK Demo you need at least a PII 350 with a voodoo accelerator and 128 "
                                         "MB Ram. "),
                  std::string::npos) << fatal.LastFatal();
    }
}

// Each failing case differs from "Good" in one value, so it shows which check refused it. The
// clock's limit lies between 329 and 330, although the message speaks of 350, and a clock of 0 is
// refused too. The last case has poor values throughout and passes because -MINSPEC is absent.
INSTANTIATE_TEST_SUITE_P(Machines, oMinSpecTest, ::testing::Values(
    MinSpecCase{"Good", 6, 400, 256, "-MINSPEC", true},
    MinSpecCase{"Family5", 5, 400, 256, "-MINSPEC", false},
    MinSpecCase{"Clock329", 6, 329, 256, "-MINSPEC", false},
    MinSpecCase{"Clock330", 6, 330, 256, "-MINSPEC", true},
    MinSpecCase{"Memory127Point2RoundsUp", 6, 400, 127.2, "-MINSPEC", true},
    MinSpecCase{"Memory96", 6, 400, 96, "-MINSPEC", false},
    MinSpecCase{"ClockNotMeasured", 6, 0, 256, "-MINSPEC", false},
    MinSpecCase{"WithoutMinSpecNothingIsChecked", 5, 0, 96, "", true}),
    [](const ::testing::TestParamInfo<MinSpecCase>& info) { return std::string(info.param.name); });

} // namespace
