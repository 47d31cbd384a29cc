// ============================================================================
//  oGameKeys_test.cpp - the session keys, the debug keys, the way-net editor
//  and the key-help overlay in a new game on the test level
// ============================================================================
#include "oGameSessionTest.h"

#include "oAICamera.h"
#include "oGameKeys.h"
#include "oKeyHelp.h"
#include "oTestPcx.h"
#include "zGoldenPicture.h"
#include "zGrafix.h"
#include "zPolygon.h"
#include "zVobWaypoint.h"
#include "zWayNet.h"

#include <cmath>

namespace {

// Key codes as the framework delivers them.
enum { SHIFT = 16, CTRL = 17, ALT = 18, RCTRL = 273 };

// The console commands and the other table entries, recorded.
void InstallTraceKeyCalls()
{
    // The table is first set back to its defaults, so an entry replaced by an earlier test, such
    // as InputLine, cannot linger. The replacements then leave a "T:" line in the log, which the
    // tests look up with Lines and InOrder.
    ogameKeyCalls = oTGameKeyCalls{};
    ogameKeyCalls.ToggleConsole = [](oCGame*) { zLOG::Info("T: ToggleConsole"); };
    // The reply is filled in as a failed search would fill it: the jump moves nobody, and the log
    // line with the waypoint's name is what a test can check.
    ogameKeyCalls.ConsoleGotoWaypoint = [](oCGame*, const zTEXT& name, zTEXT& reply) {
        zLOG::Info("T: GotoWaypoint " + name);
        reply = "Waypoint not found.";
    };
    ogameKeyCalls.ToggleFullScreen = [](oCGame*) { zLOG::Info("T: ToggleFullScreen"); };
    ogameKeyCalls.OpenSpeciesConsole = [](oCGame*) { zLOG::Info("T: OpenSpeciesConsole"); };
    ogameKeyCalls.OpenCombatConsole = [](oCGame*) { zLOG::Info("T: OpenCombatConsole"); };
}

// A sound system that logs the effects asked for and how they are played.
class oCTraceEffectSound : public oCTraceSound {
public:
    // Each request gets a new dummy, so the caller has a non-null effect to go on to PlaySound
    // with; the name asked for is kept in the log.
    zCSoundFX* LoadSoundFXByIdentifier(const zTEXT& id) override
    {
        zLOG::Info("T: Sound " + id);
        return new zCSoundFXDummy;
    }
    zTSoundHandle PlaySound(zCSoundFX*, int) override { zLOG::Info("T: PlaySound"); return 0; }
    // Logs a text of its own, so a test can tell a sound played at a vob from one played flat.
    zTSoundHandle PlaySound3D(zCSoundFX*, zCVob*, int) override { zLOG::Info("T: PlaySound3D"); return 0; }
};

// A character whose commands log.
class oCKeyTraceNpc : public oCNpc {
public:
    // Both overrides replace the real reaction: no route is walked and no damage is taken, the log
    // line is the whole effect.
    void QueueRobustTrace(const zVEC3&) override { zLOG::Info("T: Npc RobustTrace"); }
    void ReceiveHit(int damage, float, const zVEC3&, oCNpc*) override { zLOG::Info("T: Npc Hit " + zTEXT(damage)); }
};

// An 8-bit PCX of one colour index per quarter, with a grey palette.
std::vector<uint8_t> MakePcx(int width, int height, uint8_t shade)
{
    // The left half carries the shade and the top half adds 1. With shade 20 the quarters are 21
    // (top left), 20 (bottom left), 1 (top right) and 0 (bottom right). Only the left half differs
    // from picture to picture, which is why the tests compare pixel (1, 1).
    return oMakeTestPcx(width, height, [&](int x, int y) {
        return (x < width / 2 ? shade : 0) + (y < height / 2 ? 1 : 0);
    });
}

// Fixture for all key tests. It swaps the key call table for the tracing one, resets the debug
// keys' selections around each test and offers Press to send a key and Shows to read what the
// session printed.
class oGameKeysTest : public oGameSessionTest {
protected:
    void SetUp() override
    {
        oGameSessionTest::SetUp();
        InstallTraceKeyCalls();
        oResetDebugKeys();
        // Saved before it is overwritten; TearDown puts this value back because the setting is
        // static and outlives the test.
        savedDebugInfo = zCView::s_debugInfo;
        zCView::s_debugInfo = 1;                                // the "<" messages show
    }

    void TearDown() override
    {
        // The key states are global. A test that sets them by hand and stops at a failed ASSERT
        // would otherwise leave a key held for the next test. 293 to 296 are the arrows: Left, Up,
        // Right, Down.
        for (int code : {int(SHIFT), int(CTRL), int(ALT), int(RCTRL), 293, 294, 295, 296})
            WinKeyState[code] = 0;
        // The base class tears down first, so whatever keys or calls that triggers still meet the
        // tracing table; the static state is reset only afterwards.
        oGameSessionTest::TearDown();
        oResetDebugKeys();
        oCKeyHelp::ReleasePictures();
        ogameKeyCalls = oTGameKeyCalls{};
        zCView::s_debugInfo = savedDebugInfo;
    }

    // The key with the given codes held; the session's answer.
    int Press(int key, std::initializer_list<int> held = {})
    {
        // The held codes count as down only for this one call, and are set to 0 afterwards
        // whatever they were before. Press('T', {ALT}) thus sets entry 18, sends 'T' and clears
        // entry 18 again.
        for (int code : held)
            WinKeyState[code] = 1;
        // Goes straight to the session, past the input queue, so no release event follows the
        // press. The result is 1 when the session took the key and 0 when it did not.
        const int taken = session->HandleEvent(key);
        for (int code : held)
            WinKeyState[code] = 0;
        return taken;
    }

    // What the session's text window holds, its finished lines and the
    // current one, without blanks, tabs and line ends (the window wraps by words).
    std::string Text() const
    {
        std::string text;
        // Finished lines are linked in a list, while the line still being written is kept apart
        // and has to be added at the end, or the latest message could be missed.
        for (const zCViewTextLine* line = session->textView->GetFirstLine(); line; line = line->next)
            text += line->text;
        text += session->textView->GetCurrentLine();
        return Squeeze(text);
    }

    // The text window shows `text` (compared without blanks, tabs and line ends).
    bool Shows(const std::string& text) const { return Text().find(Squeeze(text)) != std::string::npos; }

    // "< Gamma 20.>" becomes "<Gamma20.>". Since both sides of the comparison pass through here,
    // Shows finds a message across a line wrap, but it cannot notice a difference in spacing.
    static std::string Squeeze(const std::string& text)
    {
        std::string out;
        for (char c : text)
            if (c != ' ' && c != '\t' && c != '\n')
                out += c;
        return out;
    }

    // Characters of the test level's PC_HERO instance, in the NPC list.
    oCNpc* AddNpc(const zVEC3& at)
    {
        auto* npc = new oCNpc(ogameParser->GetIndex("PC_TRADER"));
        // Joining the world is what puts the character among those that Home, the counts and the
        // mass delete walk through. The pointer returned is a plain one and dangles once a test
        // has the character destroyed.
        npc->AddToWorld(at, nullptr, session->GetWorld());
        return npc;
    }

    int savedDebugInfo = 0;
};

// ---- The session keys ----------------------------------------------------------------------------------------
TEST_F(oGameKeysTest, SessionKeysWorkWithoutTestModeAndTheRestOnlyWithIt)
{
    Engine();
    NewGame();
    // With test mode off only the session's own keys answer: F2 is refused and logs nothing, while
    // the digit 7 still jumps to its waypoint.
    session->testMode = 0;
    EXPECT_EQ(Press(113), 0) << "F2 is a debug key";
    EXPECT_TRUE(Lines("T: ToggleConsole").empty());
    EXPECT_EQ(Press('7'), 1);
    EXPECT_EQ(Lines("T: GotoWaypoint OW_FT").size(), 1u);

    session->testMode = 1;
    EXPECT_EQ(Press('9'), 1) << "the digits never reach the debug keys";
    EXPECT_EQ(Lines("T: GotoWaypoint NC").size(), 1u);
    EXPECT_EQ(Press(113), 1);
    EXPECT_EQ(Lines("T: ToggleConsole").size(), 1u);
    // Code 46 comes from the keypad; the Delete key of the grey block arrives as 302.
    EXPECT_EQ(Press(46), 0) << "keypad Delete is not the Delete key, and no debug key";

    // T belongs to the session keys and is taken with or without ALT, but only ALT makes it switch
    // the test mode. It has to work with the mode off as well, or there would be no way back on.
    EXPECT_EQ(Press('T'), 1) << "taken without ALT";
    EXPECT_EQ(session->testMode, 1);
    EXPECT_EQ(Press('T', {ALT}), 1);
    EXPECT_EQ(session->testMode, 0);
    EXPECT_TRUE(Shows("Testmode wyl.\n"));
    EXPECT_EQ(Press('T', {274}), 1) << "right ALT too";
    EXPECT_EQ(session->testMode, 1);
    // The window keeps its earlier lines, so this also checks that the two messages stand one
    // after the other.
    EXPECT_TRUE(Shows("Testmode wyl.\nTestmode wl.\n"));
}

TEST_F(oGameKeysTest, TabOpensTheInventoryAndStopsTheHeadTurning)
{
    Engine();
    NewGame();
    oCNpc* player = session->GetPlayer();
    // Stands in for the human AI and only notes the target it is given.
    struct oCLookAI : oCAIHuman {
        void TurnHeadTowards(zCVob* target) override { headTarget = target; }
        zCVob* headTarget = nullptr;
    };
    auto* ai = new oCLookAI;
    // Starts with a target, so that null after Tab can only come from a TurnHeadTowards call with
    // no target.
    ai->headTarget = player;
    player->humanAI = ai;
    EXPECT_EQ(Press(9), 1);
    EXPECT_EQ(ai->headTarget, nullptr);
}

TEST_F(oGameKeysTest, DeleteReturnsThePlayerToTheStartOrLiftsItAndTellsTheCamera)
{
    Engine();
    NewGame();
    oCNpc* player = session->GetPlayer();
    const zVEC3 start = session->startPos;
    // Moves the player off the start first, so that the lift and the return give different
    // positions.
    player->SetWorldPosition(start + zVEC3(300.0f, 0.0f, 0.0f));
    // Cleared so that the bit checked at the end must come from one of the two presses below.
    eventWord = 0;
    // Without SHIFT the player is lifted by 150 from where it stands: (300, 0, 0) from the start
    // becomes (300, 150, 0).
    EXPECT_EQ(Press(302), 1);
    EXPECT_TRUE(Near(player->GetWorldPosition(), start + zVEC3(300.0f, 150.0f, 0.0f)));
    EXPECT_EQ(Press(302, {SHIFT}), 1);
    EXPECT_TRUE(Near(player->GetWorldPosition(), start));
    EXPECT_NE(eventWord & 0x20000, 0);
}

// ---- The debug keys ----------------------------------------------------------------------------------------------
TEST_F(oGameKeysTest, EveryTableKeyIsTakenEvenWithoutEffect)
{
    Engine();
    NewGame();
    session->testMode = 1;
    // The held lists may be stored in the struct because the array is brace-initialised in place:
    // the language then keeps their backing arrays alive as long as the cases themselves.
    struct Case { int key; std::initializer_list<int> held; int taken; };
    const Case cases[] = {
        {'J', {}, 1}, {'Y', {}, 1}, {'S', {ALT}, 1}, {'D', {SHIFT}, 1}, {'O', {}, 1}, {291, {}, 1},
        {'Z', {}, 0}, {'B', {}, 0}, {46, {}, 0}, {511, {SHIFT, CTRL, ALT}, 0}, {0, {}, 0},
    };
    // Rows such as 'S' with ALT expect 1 although nothing visible need happen, since taken means
    // that the key has a row in the table. 'Z' and 'B' have none here; B is taken only in the
    // way-net editor.
    for (const Case& c : cases)
        EXPECT_EQ(Press(c.key, c.held), c.taken) << c.key;
}

// F4-F8 move what the camera looks through; every mode after first person
// looks through the camera vob again, and F6 flies it by the keys.
TEST_F(oGameKeysTest, CameraModesAndTheWayBackFromFirstPerson)
{
    Engine();
    NewGame();
    session->testMode = 1;
    oCNpc* player = session->GetPlayer();
    zCVob* cameraVob = session->GetCameraVob();
    zCRenderCamera* camera = session->GetCamera();
    // The later checks speak of a way back to the camera vob, so it has to be what the camera
    // looks through at the start.
    ASSERT_EQ(camera->GetVob(), cameraVob);

    EXPECT_EQ(Press(119), 1);                                   // F8
    EXPECT_EQ(camera->GetVob(), player);
    // In first person the player's own visual is hidden, and each way out of the mode has to show
    // it again.
    EXPECT_EQ(player->showVisual, 0);
    EXPECT_EQ(Press(115), 1);                                   // F4
    EXPECT_EQ(camera->GetVob(), cameraVob) << "the camera left the player's head";
    EXPECT_EQ(player->showVisual, 1);
    EXPECT_EQ(cameraVob->ai, session->GetCameraAI());

    Press(118);                                                 // F7: under the player
    ASSERT_NE(cameraVob->vobTreeNode->GetParent(), nullptr);
    EXPECT_EQ(cameraVob->vobTreeNode->GetParent()->GetVob(), player);
    // The trafo is relative to the parent, so this is 70 above and 300 behind the player wherever
    // the player stands.
    EXPECT_TRUE(Near(cameraVob->trafo.GetTranslation(), zVEC3(0.0f, 70.0f, -300.0f)));
    EXPECT_EQ(cameraVob->sleepMode, zVOB_SLEEPING);

    // Goes through first person again, so F6 has to undo both that and the attachment to the
    // player left by F7.
    Press(119);
    Press(117);                                                 // F6: a key-flown camera of its own
    EXPECT_EQ(camera->GetVob(), cameraVob);
    auto* flyer = dynamic_cast<oCAICamera*>(cameraVob->ai);
    ASSERT_NE(flyer, nullptr);
    // The root node of the tree carries no vob, so a null vob in the parent node means the camera
    // hangs under nothing that moves.
    EXPECT_EQ(cameraVob->vobTreeNode->GetParent()->GetVob(), nullptr) << "back at the root";
    // Position and direction are taken before any movement, as the expected values below are all
    // measured from here.
    const zVEC3 from = cameraVob->GetWorldPosition();
    const zVEC3 ahead = cameraVob->GetWorldAtVector();
    // Starts at 1 so that the 0 expected below shows that DoAI wrote it.
    int done = 1;
    WinKeyState[294] = 1;                                       // Up: 10 ahead, 30 with SHIFT
    flyer->DoAI(cameraVob, done);
    WinKeyState[SHIFT] = 1;
    flyer->DoAI(cameraVob, done);
    WinKeyState[294] = WinKeyState[SHIFT] = 0;
    EXPECT_EQ(done, 0);
    // One step of 10 and one of 30 along the same direction make 40.
    EXPECT_TRUE(Near(cameraVob->GetWorldPosition(), from + ahead * 40.0f));
    WinKeyState[295] = 1;                                       // Right turns, ALT+Right moves sideways
    flyer->DoAI(cameraVob, done);
    EXPECT_TRUE(Near(cameraVob->GetWorldPosition(), from + ahead * 40.0f));
    // For two unit vectors the product is the cosine of the angle between them. One step turns by
    // 3 degrees, and 0.017453292 converts that to radians, giving about 0.9986.
    EXPECT_NEAR(cameraVob->GetWorldAtVector() * ahead, std::cos(3.0f * 0.017453292f), 1e-4f);
    // Read after the turn, because the sideways step follows the camera's new right vector and not
    // the one it had at the start.
    const zVEC3 right = cameraVob->GetWorldRightVector();
    WinKeyState[ALT] = 1;
    flyer->DoAI(cameraVob, done);
    WinKeyState[ALT] = WinKeyState[295] = 0;
    EXPECT_TRUE(Near(cameraVob->GetWorldPosition(), from + ahead * 40.0f + right * 10.0f));

    // The camera looks through the player when the player is deleted. It has to fall back to its
    // own vob at once, and the frame after it has to run without a player.
    Press(119);                                                 // a player who goes in first person
    delete player;
    EXPECT_EQ(camera->GetVob(), cameraVob);
    session->RunFrame();
}

TEST_F(oGameKeysTest, WRunsEveryHeldRowInOrder)
{
    Engine();
    NewGame();
    session->testMode = 1;
    // Set to 1 beforehand so that the ALT row has something to switch off; the CTRL row then has
    // to run after it for the value to end at 1.
    session->showWayNet = 1;
    // The "<" messages need this setting. With it at 0 they can appear below only if the same key
    // press turned it on before it printed them.
    zCView::s_debugInfo = 0;
    EXPECT_EQ(Press('W', {SHIFT, ALT, CTRL}), 1);
    // ALT switched the way net off, CTRL switched it on again with the editor.
    EXPECT_EQ(session->showWayNet, 1);
    EXPECT_EQ(session->altKeyMode, 1);
    EXPECT_EQ(zCView::s_debugInfo, 1);
    EXPECT_TRUE(Shows("< Waynet - Mode an >\n< Waynet - Correction.>\n"));
}

TEST_F(oGameKeysTest, GammaStaysWithinItsRange)
{
    Engine();
    NewGame();
    session->testMode = 1;
    // Key 106 raises the gamma and 367 lowers it. The start values 19.8 and 0.3 lie close to the
    // two ends, and the result has to be exactly 20 and exactly 0.
    zrenderer->Vid_SetGammaCorrection(19.8f);
    Press(106);
    EXPECT_FLOAT_EQ(zrenderer->Vid_GetGammaCorrection(), 20.0f);
    zrenderer->Vid_SetGammaCorrection(0.3f);
    Press(367);
    EXPECT_FLOAT_EQ(zrenderer->Vid_GetGammaCorrection(), 0.0f);
    EXPECT_TRUE(Shows("< Gamma 20.>< Gamma 0.>")) << Text();
}

TEST_F(oGameKeysTest, SingleStepsOnlyWhilePaused)
{
    Engine();
    NewGame();
    session->testMode = 1;
    // While the game runs the step key is taken but does nothing: the time step stays at -1, the
    // value for normal running, and no step is logged.
    EXPECT_EQ(Press(121), 1);
    EXPECT_FLOAT_EQ(session->timeStep, -1.0f);
    EXPECT_TRUE(Lines("step").empty());
    Press(120);
    // Pausing sets the time step to 0. A single step then sets 0.04 and logs one step, and leaving
    // the pause brings back -1.
    EXPECT_EQ(session->paused, 1);
    EXPECT_FLOAT_EQ(session->timeStep, 0.0f);
    Press(121);
    EXPECT_FLOAT_EQ(session->timeStep, 0.04f);
    EXPECT_EQ(Lines("step").size(), 1u);
    Press(120);
    EXPECT_FLOAT_EQ(session->timeStep, -1.0f);
    EXPECT_TRUE(Shows("< Single-step aus >"));
}

TEST_F(oGameKeysTest, KeypadMinusDrivesTheRangesBelowZeroAndTheFarClipStaysAtZero)
{
    Engine();
    NewGame();
    session->testMode = 1;
    session->clipRange = 150.0f;
    session->fogRange = 50.0f;
    // The light range is static, so it is noted here and put back in the last line for the tests
    // that follow.
    const int light = zCPolygon::s_camLightRange;
    Press(109);
    Press(109);
    // Each press takes off 100: the clip range goes from 150 to -50 and the fog from 50 to -150.
    // The ranges themselves are not limited, only the far clip handed to the camera stops at 0.
    EXPECT_FLOAT_EQ(session->clipRange, -50.0f);
    EXPECT_FLOAT_EQ(session->fogRange, -150.0f);
    EXPECT_FLOAT_EQ(session->GetCamera()->GetFarClipZ(), 0.0f);
    EXPECT_EQ(zCPolygon::s_camLightRange, light - 200);
    EXPECT_TRUE(Shows("< Light: " + std::to_string(light - 200) + " Fog : -150>"));
    // One press up adds 100 to the fog and light values reached, not to the ones at the start:
    // -150 becomes -50.
    Press(107);
    EXPECT_TRUE(Shows("< Light: " + std::to_string(light - 100) + "  Fog: -50>"));
    zCPolygon::s_camLightRange = light;
}

TEST_F(oGameKeysTest, HomeWatchesTheNpcsInTurnAndEndTakesOneOver)
{
    Engine();
    NewGame();
    session->testMode = 1;
    oCNpc* player = session->GetPlayer();
    AddNpc(zVEC3(0.0f, 0.0f, 0.0f));
    AddNpc(zVEC3(50.0f, 0.0f, 0.0f));
    std::vector<oCNpc*> list;
    // The expected order is read from the engine's own list, so the test does not depend on which
    // end new characters are added to.
    for (oCNpc* npc = oCNpc::GetNpcList(); npc; npc = npc->nextNpc)
        list.push_back(npc);
    ASSERT_EQ(list.size(), 3u);
    // Five presses over three characters show the walk starting again after the last one.
    for (int i : {0, 1, 2, 0, 1}) {
        EXPECT_EQ(Press(292), 1);
        EXPECT_EQ(odebugKeys.watchedNpc, list[size_t(i)]);
    }
    // The watched NPC destroyed: the next watch goes on by its place in the list.
    // (the index is 3 now, past the end of the shorter list: the walk starts again)
    delete list[1];
    // The copy is shortened in step with the engine's list, so that its indices go on naming the
    // same places.
    list.erase(list.begin() + 1);
    EXPECT_EQ(odebugKeys.watchedNpc, nullptr);
    Press(292);
    EXPECT_EQ(odebugKeys.watchedNpc, list[0]);
    Press(292);
    EXPECT_EQ(odebugKeys.watchedNpc, list[1]);

    oCNpc* watched = odebugKeys.watchedNpc;
    // Set to a value the takeover could easily overwrite; the check below wants it unchanged after
    // End has made this character the player.
    watched->SetSleepMode(zVOB_AWAKE_DOAI_ONLY);
    EXPECT_EQ(Press(291), 1);
    EXPECT_EQ(oCNpc::player, watched);
    EXPECT_EQ(watched->zCVob::GetName(), "ABCD") << "the vob's name, not the script's";
    EXPECT_EQ(watched->sleepMode, zVOB_AWAKE_DOAI_ONLY);
    EXPECT_EQ(odebugKeys.watchedNpc, nullptr);
    (void)player;
}

TEST_F(oGameKeysTest, AIDebugDisplaysAndNpcCountsBySleepMode)
{
    Engine();
    NewGame();
    session->testMode = 1;
    oCNpc* player = session->GetPlayer();
    oCNpc* a = AddNpc(zVEC3(0.0f));
    oCNpc* b = AddNpc(zVEC3(0.0f));
    for (oCNpc* npc : {player, a, b})
        npc->humanAI = new oCAIHuman;
    // The display is on for another character first. The key has to turn the player's on and this
    // one off, so that only one is shown.
    a->humanAI->SetDebugDisplay(1);
    Press(301);
    EXPECT_EQ(player->humanAI->GetDebugDisplay(), 1);
    EXPECT_EQ(a->humanAI->GetDebugDisplay(), 0);
    b->humanAI->SetDebugDisplay(1);
    EXPECT_EQ(Press(301, {SHIFT}), 1) << "no focus NPC: every display off";
    for (oCNpc* npc : {player, a, b})
        EXPECT_EQ(npc->humanAI->GetDebugDisplay(), 0);

    // One character in each of the three sleep modes, so each line of the count must read 1. The
    // player is counted too.
    player->SetSleepMode(zVOB_AWAKE);
    a->SetSleepMode(zVOB_SLEEPING);
    b->SetSleepMode(zVOB_AWAKE_DOAI_ONLY);
    Press('X', {CTRL});
    EXPECT_TRUE(Shows("NPCs sleeping\t: 1\nNPCs awake\t\t: 1\nNPCs activ\t\t: 1")) << Text();

    // With CTRL the key works on the focus character, and it is that one's action log which is
    // switched on, not the player's.
    player->SetFocusNpc(a);
    Press(301, {CTRL});
    EXPECT_EQ(a->logActions, 1);
    EXPECT_EQ(Lines(" Log actions on.").size(), 1u);
}

TEST_F(oGameKeysTest, ScreenshotsSkipNamesThatExist)
{
    Engine();
    NewGame();
    session->testMode = 1;
    // The file below is opened by a relative name, so the current directory has to be the root,
    // where the screenshots are looked for.
    zconfig.ChangeDir(zDIR_ROOT);
    std::ofstream("MORVEK0.TGA") << "left from a run before";
    Press(123);
    Press(123);
    // Taking a screenshot may leave another directory current, so the root is set again before the
    // files are checked.
    zconfig.ChangeDir(zDIR_ROOT);
    // The text written above is 22 bytes long; a picture written over it would change the size.
    EXPECT_EQ(std::filesystem::file_size("MORVEK0.TGA"), 22u) << "not overwritten";
    EXPECT_TRUE(std::filesystem::exists("MORVEK1.TGA"));
    EXPECT_TRUE(std::filesystem::exists("MORVEK2.TGA"));
    // Name 0 was taken, the two shots used 1 and 2, and the counter stands at the next number to
    // try.
    EXPECT_EQ(odebugKeys.screenshotCounter, 3);
}

TEST_F(oGameKeysTest, TheFirstScreenshotsOfAFreshRunAreZeroAndOne)
{
    Engine();
    NewGame();
    session->testMode = 1;
    // Relies on the reset of the debug keys in SetUp: the counter has to start at 0 here, whatever
    // the test before it reached.
    Press(123);
    Press(123);
    zconfig.ChangeDir(zDIR_ROOT);
    EXPECT_TRUE(std::filesystem::exists("MORVEK0.TGA"));
    EXPECT_TRUE(std::filesystem::exists("MORVEK1.TGA"));
}

TEST_F(oGameKeysTest, PlayerCommandsHitsItemsAndTalents)
{
    Engine();
    NewGame();
    session->testMode = 1;
    auto* npc = new oCKeyTraceNpc;
    npc->AddToWorld(zVEC3(0.0f), nullptr, session->GetWorld());
    // The keys act on whoever is the player, so the tracing character has to take that place
    // before the first press.
    npc->SetAsPlayer();
    Press('D');
    Press('H');
    EXPECT_TRUE(InOrder({"T: Npc RobustTrace", "T: Npc Hit 5"}));
    Press(40);
    EXPECT_EQ(npc->fightTalentLevel, 2);
    // P switches talent 8 on and then off again; the message is looked for after the second press.
    Press('P');
    EXPECT_EQ(npc->HasTalent(8), 1);
    Press('P');
    EXPECT_EQ(npc->HasTalent(8), 0);
    EXPECT_TRUE(Shows("Talent Picklock wyl."));
    Press('G');
    ASSERT_NE(odebugKeys.testInventory, nullptr);
    // G builds the inventory, fills it with 12 items and opens it, all in one press.
    EXPECT_EQ(odebugKeys.testInventory->GetNumItemsTotal(), 12);
    EXPECT_TRUE(odebugKeys.testInventory->IsOpen());
    Press('G');
    // Counts the open containers rather than comparing pointers, since a new inventory may be
    // given the memory of the old one.
    EXPECT_EQ(oCItemContainer2::GetNumOpen(), 1) << "the earlier one is gone";
    Press('E', {ALT});
    Press('K', {ALT});
    Press(114);
    EXPECT_TRUE(InOrder({"T: OpenSpeciesConsole", "T: OpenCombatConsole", "T: ToggleFullScreen"}));
}

// G's ownerless inventory is drawn over the running game frame after frame,
// moves through its categories by key and is replaced by the next G while
// shown, whatever directory other loaders left current in between (the
// page's background was once looked for there: Fatal, the program ended).
TEST_F(oGameKeysTest, TheTestInventoryDrawsFrameAfterFrameAndIsReplacedWhileShown)
{
    Engine();
    NewGame();
    session->testMode = 1;
    session->timeStep = 0.04f;
    // Counts fatal errors, and has to exist before the first G so that none escapes the check at
    // the end.
    zCFatalCapture fatal;
    Press('G');
    oCNpcInventory2* inventory = odebugKeys.testInventory;
    ASSERT_NE(inventory, nullptr);
    for (int frame = 0; frame < 4; ++frame) {
        session->RunFrame();
        EXPECT_TRUE(inventory->prepared);
        // Even frames press Right and odd ones Down, so each later frame draws a page that the
        // keys have been working on.
        inventory->HandleEvent(frame % 2 ? oINV_KEY_DOWN : oINV_KEY_RIGHT);
    }
    // Leaves the scripts directory current on purpose: the second inventory has to find its
    // background picture from there.
    zconfig.ChangeDir(zDIR_SCRIPTS);
    Press('G');
    // From here the pointer in odebugKeys is read anew each time, because the local one names the
    // inventory that G has replaced.
    EXPECT_NE(odebugKeys.testInventory, nullptr);
    session->RunFrame();
    session->RunFrame();
    EXPECT_EQ(oCItemContainer2::GetNumOpen(), 1);
    EXPECT_TRUE(odebugKeys.testInventory->prepared);
    EXPECT_NE(odebugKeys.testInventory->backgroundView, nullptr);
    EXPECT_EQ(fatal.Count(), 0);
    EXPECT_EQ(log->Count("Fault:"), 0);
}

TEST_F(oGameKeysTest, DebugVobAndSelectionsLetGoOfWhatIsDestroyed)
{
    Engine();
    NewGame();
    session->testMode = 1;
    oCNpc* player = session->GetPlayer();
    oCNpc* npc = AddNpc(zVEC3(2000.0f, 0.0f, 0.0f));
    oCNpc* centre = AddNpc(zVEC3(0.0f));
    // The one character is made the debug vob, an entry of the debug list and the watched NPC, so
    // that its destruction has to clear three separate references.
    player->SetFocusNpc(npc);
    Press(122);
    EXPECT_EQ(session->debugVob, npc);
    player->SetFocusVob(npc);
    Press('Q');
    EXPECT_EQ(oCVob::GetDebugList().GetNumInList(), 1);
    // Home goes round the list, so the loop ends as soon as the walk reaches this character.
    while (odebugKeys.watchedNpc != npc)
        Press(292);
    // The delete key spares the focus character. The focus therefore moves to another one, or the
    // character under test would survive.
    player->SetFocusNpc(centre);
    player->SetFocusVob(nullptr);
    Press(289, {SHIFT});                                       // every NPC but the player and the centre goes
    EXPECT_EQ(session->debugVob, nullptr);
    EXPECT_EQ(oCVob::GetDebugList().GetNumInList(), 0);
    EXPECT_EQ(odebugKeys.watchedNpc, nullptr);
    // With nobody watched any more, End is still taken and has no one to take over.
    EXPECT_EQ(Press(291), 1);
}

// A session that records the keys reaching it.
class oCKeyRecordingGame : public oCGame {
public:
    // Does not pass the key on to oCGame, so no key has an effect that could disturb the sequence;
    // returning 1 reports it as taken.
    int HandleEvent(int key) override
    {
        keys.push_back(key);
        return 1;
    }
    std::vector<int> keys;
};

TEST_F(oGameKeysTest, KeypadWithNumLockOffAndTheGreyBlockReachTheSessionByTheirCodes)
{
    Engine();
    auto* game = new oCKeyRecordingGame;
    session = game;
    game->Start(1);
    // With Num Lock off the keypad sends its movement codes instead of digits, the case in which
    // its keys and the grey block could be mixed up.
    WinKeyState[WIN_KEY_NUM] = 0;
    // Keypad 0, 1, 2, 3, 4 and the decimal point; then Insert, End, Down,
    // Page Down, Left and Delete of the grey block (USB HID usage ids).
    for (int usage : {98, 89, 90, 91, 92, 99, 73, 77, 81, 78, 80, 76}) {
        // Each key is pressed, released, pumped and polled before the next one, so the recorded
        // order is the order of the list.
        hostInjectKey(usage, TRUE);
        hostInjectKey(usage, FALSE);
        winHandleMessages();
        zCView::PollInput();
    }
    std::vector<int> presses;
    // Releases arrive as the same code with an extra bit set; only the presses are compared.
    for (int key : game->keys)
        if (!(key & zINPUT_RELEASE))
            presses.push_back(key);
    // The first six codes belong to the keypad and the last six to the grey block. End, for
    // example, is 35 from the keypad and 291 from the grey block, so the session can tell them
    // apart.
    EXPECT_EQ(presses, (std::vector<int>{45, 35, 40, 34, 37, 46, 301, 291, 296, 290, 293, 302}));
}

// A cutscene player whose starts log and run.
class oCTraceCSPlayer : public CCSPlayer {
public:
    // Returns 1, a cutscene that started, while the library call below returns 0. The difference
    // decides whether the character's cutscene state is started afterwards.
    int StartCutscene(const zTEXT& name, const zTEXT& reference, zCVob* npc) override
    {
        zLOG::Info("T: StartCutscene " + name + " [" + reference + "] " + npc->GetName());
        return 1;
    }
    int PlayLibraryCutscene(int entry, zCVob* npc) override
    {
        zLOG::Info("T: PlayLibraryCutscene " + zTEXT(entry) + " " + npc->GetName());
        return 0;
    }
};

class oCCutsceneNpc : public oCNpc {
public:
    // Logs the vob's name, as this is where the role name given by the key can be seen.
    void StartAIState(int state) override { zLOG::Info("T: AIState " + zTEXT(state) + " " + zCVob::GetName()); }
    void StartCutsceneState() override { zLOG::Info("T: CutsceneState " + zCVob::GetName()); }
};

TEST_F(oGameKeysTest, RStartsTheTestCutsceneForTheFocusNpcAndThePlayerInTurn)
{
    Engine();
    NewGame();
    session->testMode = 1;
    // The old player is freed before the global pointer is replaced, or nothing would hold it any
    // more.
    delete ocsPlayer;
    ocsPlayer = new oCTraceCSPlayer;
    auto* player = new oCCutsceneNpc;
    auto* focus = new oCCutsceneNpc;
    // The casts give both entries one type, without which the loop's list could not be deduced.
    for (oCNpc* npc : {static_cast<oCNpc*>(player), static_cast<oCNpc*>(focus)})
        npc->AddToWorld(zVEC3(0.0f), nullptr, session->GetWorld());
    player->SetAsPlayer();
    player->SetFocusNpc(focus);
    EXPECT_EQ(Press('R', {SHIFT}), 1);
    const std::string role0 = kTestCutsceneRoles[0], role1 = kTestCutsceneRoles[1];
    // Per role the order is fixed: AI state 6, the cutscene, then the cutscene state. The first
    // role is finished before the second one begins.
    EXPECT_TRUE(InOrder({"T: AIState 6 " + role0, "T: StartCutscene test03.CSS [ ] " + role0, "T: CutsceneState " + role0,
                         "T: AIState 6 " + role1, "T: StartCutscene test03.CSS [ ] " + role1,
                         "T: CutsceneState " + role1}));
    EXPECT_EQ(focus->commandsStopped, 1);
    EXPECT_EQ(focus->commandMode, 0);
    EXPECT_EQ(Press('R'), 1);
    EXPECT_EQ(Lines("T: PlayLibraryCutscene 0 " + role1).size(), 1u);
    // Still the two from the first press: a library entry that reports 0 must not put the
    // character into the cutscene state.
    EXPECT_EQ(Lines("T: CutsceneState").size(), 2u) << "the library entry did not start";
}

// ---- The way-net editor ----------------------------------------------------------------------------------------
TEST_F(oGameKeysTest, TheWayNetEditorCreatesConnectsRenamesAndDeletes)
{
    Engine();
    NewGame();
    session->testMode = 1;
    Press('W', {CTRL});
    ASSERT_EQ(session->altKeyMode, 1);
    zCWayNet* net = session->GetWorld()->GetWayNet();
    // The level may bring nodes of its own, so the counts below are taken relative to this one.
    const int before = net->GetNumWayNodes();
    Press('N');
    Press('N');
    Press('N');
    EXPECT_EQ(net->GetNumWayNodes(), before + 3);
    // New nodes are named by the next letter, A, B, C, and the newest becomes the first selection.
    EXPECT_EQ(odebugKeys.wayPoint1->GetName(), "C");
    zTEXT a = "A", b = "B";
    ASSERT_NE(net->FindWayNodeByName(a), nullptr);
    ASSERT_NE(net->FindWayNodeByName(b), nullptr);
    Press('C');
    // C makes a fourth node, joins it to the one selected before and then selects it twice. The
    // three nodes made by N were left unconnected, hence a single way.
    EXPECT_EQ(odebugKeys.wayPoint1->GetName(), "D");
    EXPECT_EQ(odebugKeys.wayPoint2, odebugKeys.wayPoint1);
    EXPECT_EQ(net->GetNumWays(), 1);

    // The input boxes stop at 10 and 8 characters.
    ogameKeyCalls.InputLine = [](zCView*, int, const zTEXT&) { return zTEXT("ABCDEFGHIJKLMNOP"); };
    // The stub hands back 16 characters, of which the name keeps the first 10. The node's vob has
    // to take the same name.
    Press('B');
    EXPECT_EQ(odebugKeys.wayPoint1->GetName(), "ABCDEFGHIJ");
    EXPECT_EQ(odebugKeys.wayPoint1->GetVob()->GetName(), "ABCDEFGHIJ");
    ogameKeyCalls.InputLine = [](zCView*, int, const zTEXT&) { return zTEXT("JCSDFJJJJ"); };
    // Of the nine letters the first eight remain, JCSDFJJJ. The repeated J sets the same bit
    // again, so it neither cancels the flag nor changes another one.
    Press('E');
    EXPECT_EQ(odebugKeys.wayPoint1->GetFlags(), zWAYNODE_FLAG_J | zWAYNODE_FLAG_C | zWAYNODE_FLAG_S | zWAYNODE_FLAG_D |
                                                    zWAYNODE_FLAG_F);

    // CTRL+D nulls every selection naming the deleted node.
    EXPECT_EQ(Press('D', {CTRL}), 1);
    EXPECT_EQ(odebugKeys.wayPoint1, nullptr);
    EXPECT_EQ(odebugKeys.wayPoint2, nullptr);
    // Four nodes were made and one deleted, which leaves three more than at the start.
    EXPECT_EQ(net->GetNumWayNodes(), before + 3);
    EXPECT_EQ(Press('Z'), 0);
    EXPECT_EQ(Press('W', {CTRL}), 1);
    EXPECT_EQ(session->altKeyMode, 0);
}

TEST_F(oGameKeysTest, SelectionsLetGoWhenTheWorldIsEmptied)
{
    Engine();
    NewGame();
    session->testMode = 1;
    Press('W', {CTRL});
    Press('N');
    Press('1');
    // Makes sure there is a selection to lose; without it the null expected after loading would
    // prove nothing.
    ASSERT_NE(odebugKeys.wayPoint1, nullptr);
    oCNpc* npc = AddNpc(zVEC3(0.0f));
    session->debugVob = npc;
    session->SaveGame("SAVEGAME0.TVX");
    // Loading destroys the nodes and characters that the selections point to, even though the
    // saved game brings equal ones back. The selections have to become null and not name the old
    // objects.
    session->LoadGame("SAVEGAME0.TVX");                         // the world emptied and read again
    EXPECT_EQ(odebugKeys.wayPoint1, nullptr);
    EXPECT_EQ(session->debugVob, nullptr);
    // Connect and rename are still taken with nothing selected, and must get by without a node.
    EXPECT_EQ(Press('C'), 1);
    EXPECT_EQ(Press('B'), 1);
}

// ---- The key help ------------------------------------------------------------------------------------------------------
class oKeyHelpTest : public oGameKeysTest {
protected:
    // The twelve pictures written into the desktop texture directory, each of
    // its own shade: 20 wide, 18 high.
    void WritePictures()
    {
        std::filesystem::create_directories(Desktop());
        for (int i = 0; i < oCKeyHelp::NUM_PICTURES; i++) {
            // The shades go up in steps of 16 from 20. The twelfth picture has 196 and its top
            // left quarter 197, so all of them fit into a byte and stay distinct.
            const std::vector<uint8_t> pcx = MakePcx(20, 18, uint8_t(20 + i * 16));
            // The stream is a temporary that closes at the end of the statement, so the file is
            // complete before anything reads it. Binary mode keeps the bytes unchanged.
            std::ofstream(Desktop() + oCKeyHelp::kPictureNames[i], std::ios::binary)
                .write(reinterpret_cast<const char*>(pcx.data()), std::streamsize(pcx.size()));
        }
    }

    std::string Desktop() const { return root->root + "/textures/desktop/"; }

    // The pixel at the view's pixel position.
    static uint16_t PixelAt(zCView* view, int x, int y)
    {
        // The pitch counts bytes per row and may be larger than the visible width; within a row
        // each pixel takes two bytes.
        return *reinterpret_cast<const uint16_t*>(view->GetPixels() + y * view->GetPitch() + x * 2);
    }

    static uint16_t PictureAt(int index, int x, int y) { return oCKeyHelp::GetPicture(index)->GetPixel16(x, y); }
};

TEST_F(oKeyHelpTest, ANewGameStartsHiddenAndF1ShowsAndHides)
{
    Engine("-TESTMODE");
    // The pictures must be in place before the new game, since that is when the panel looks for
    // them.
    WritePictures();
    zCSoundSystem* engineSound = zsound;
    oCTraceEffectSound effects;
    // The sound system is replaced by an object on the stack, so the last line of the test has to
    // put the engine's own back before that object is gone.
    zsound = &effects;
    NewGame();
    oCKeyHelp* help = session->keyHelp;
    ASSERT_NE(help, nullptr);
    EXPECT_EQ(help->IsVisible(), 0);
    // Hiding asks for its sound too, and the new game hides the panel once; that is why the count
    // is 2 after the first F1 pair below.
    EXPECT_EQ(Lines("T: Sound HELP_OFF").size(), 1u);
    EXPECT_EQ(Press(112), 1);
    EXPECT_EQ(help->IsVisible(), 1);
    EXPECT_TRUE(InOrder({"T: Sound HELP_ON", "T: PlaySound"}));
    EXPECT_TRUE(Lines("T: PlaySound3D").empty());
    Press(112);
    EXPECT_EQ(help->IsVisible(), 0);
    EXPECT_EQ(Lines("T: Sound HELP_OFF").size(), 2u);

    // 158 by 58 pixels, a pixel from the right and bottom edges.
    int x1, y1, x2, y2;
    // A third press shows the panel again, so that it is measured while visible.
    Press(112);
    help->GetView()->GetScreenRect(x1, y1, x2, y2);
    EXPECT_EQ(help->GetView()->GetPixelWidth(), 158);
    EXPECT_EQ(help->GetView()->GetPixelHeight(), 58);
    EXPECT_EQ(help->GetView()->GetFlags() & 0x11, 0x11);
    EXPECT_EQ(help->GetView()->GetAlpha(), 254);
    zsound = engineSound;
}

TEST_F(oKeyHelpTest, TheHeldKeysChooseThePictures)
{
    Engine();
    WritePictures();
    NewGame();
    oCKeyHelp* help = session->keyHelp;
    zCView* view = help->GetView();
    for (int i = 0; i < oCKeyHelp::NUM_PICTURES; i++)
        ASSERT_NE(oCKeyHelp::GetPicture(i), nullptr) << oCKeyHelp::kPictureNames[i];
    // Where the pictures lie in the panel: the cursor picture starts at column 51 and the ALT
    // picture at row 20, just below the modifier picture of 18 rows.
    const int cursorX = 51, altY = 20;
    struct Case { std::initializer_list<int> held; int modifier; bool alt; int cursor; };
    // The rows with two keys fix which one wins: CTRL over ALT, Up over Left, Down over Right and
    // Left over Right. The separate ALT picture is expected only while neither modifier is held.
    const Case cases[] = {
        {{}, oCKeyHelp::CTRL, true, oCKeyHelp::CURSOR_NONE},
        {{CTRL, ALT}, oCKeyHelp::CTRL_P, false, oCKeyHelp::CURSOR_NONE},
        {{ALT}, oCKeyHelp::ALT_P, false, oCKeyHelp::CURSOR_NONE},
        {{294, 293}, oCKeyHelp::CTRL, true, oCKeyHelp::CURSOR_UP},
        {{296, 295}, oCKeyHelp::CTRL, true, oCKeyHelp::CURSOR_DOWN},
        {{293, 295}, oCKeyHelp::CTRL, true, oCKeyHelp::CURSOR_LEFT},
        {{295}, oCKeyHelp::CTRL, true, oCKeyHelp::CURSOR_RIGHT},
    };
    for (const Case& c : cases) {
        // Hides the panel left visible by the case before, so that the Toggle below shows and
        // draws it.
        if (help->IsVisible())
            help->Toggle();
        // Wipes what the last case drew; otherwise an old ALT picture could remain and upset the
        // check for an empty place.
        view->Fill(0);
        for (int code : c.held)
            WinKeyState[code] = 1;
        help->Toggle();
        // The keys are released before the pixels are read: the pictures are chosen at the moment
        // the panel is shown.
        for (int code : c.held)
            WinKeyState[code] = 0;
        EXPECT_EQ(PixelAt(view, 1, 1), PictureAt(c.modifier, 1, 1)) << c.modifier;
        if (c.alt)
            EXPECT_EQ(PixelAt(view, 1, altY + 1), PictureAt(oCKeyHelp::ALT, 1, 1));
        else
            EXPECT_EQ(PixelAt(view, 1, altY + 1), 0) << "no ALT picture below";
        EXPECT_EQ(PixelAt(view, cursorX + 1, 1), PictureAt(c.cursor, 1, 1)) << c.cursor;
    }
}

TEST_F(oKeyHelpTest, MissingOrDamagedPicturesAreReportedAndThePanelDrawsTheRest)
{
    Engine();
    WritePictures();
    std::filesystem::remove(Desktop() + "k-cnone.pcx");
    // The file exists but is no PCX, which takes a different path from the missing one; both have
    // to end in a null picture and a line in the log.
    std::ofstream(Desktop() + "k-ctrl.pcx") << "not a picture";
    NewGame();
    EXPECT_EQ(Lines("k-cnone.pcx").size(), 1u);
    EXPECT_FALSE(Lines("K-CTRL.PCX").empty());
    EXPECT_EQ(oCKeyHelp::GetPicture(oCKeyHelp::CURSOR_NONE), nullptr);
    EXPECT_EQ(oCKeyHelp::GetPicture(oCKeyHelp::CTRL), nullptr);
    EXPECT_EQ(Press(112), 1);
    // Row 21 is the second row of the ALT picture, which has to be drawn although the modifier
    // picture above it is absent.
    EXPECT_EQ(PixelAt(session->keyHelp->GetView(), 1, 21), PictureAt(oCKeyHelp::ALT, 1, 1));
}

TEST_F(oKeyHelpTest, ThePanelOverTheLevelMatchesTheGolden)
{
    Engine();
    WritePictures();
    NewGame();
    Press(112);
    // A fixed time step keeps the frame from depending on how fast the test runs, which a
    // comparison with a stored picture needs.
    session->timeStep = 0.04f;
    session->RunFrame();
    std::vector<uint16_t> picture = zRndHeadless_ReadBuffer(GR_BUFFER_FRONTBUFFER);
    const int w = 640, h = 480;
    // Stops the test here if the buffer is too small, as the loop below would read past its end.
    ASSERT_GE(picture.size(), size_t(w * h));
    // The bottom right corner, where the panel lies.
    std::vector<uint16_t> corner;
    // Cuts out 164 by 64 pixels. The panel takes 158 by 58 and stands one pixel off the edges, so
    // 5 pixels of the level remain to its left and above it.
    for (int y = h - 64; y < h; y++)
        for (int x = w - 164; x < w; x++)
            corner.push_back(picture[size_t(y * w + x)]);
    zExpectGoldenPicture(corner, SKARBEL_KEYHELP_GOLDEN, 164 * 64 / 4);
}

} // namespace
