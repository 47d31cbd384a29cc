// ============================================================================
//  oGame_Keys.cpp - the keys of a running game: the session keys every
//  player has, the developer's debug keys in test mode and the way-net editor
// ============================================================================
#include "oGame.h"
#include "oAICamera.h"
#include "oGameKeys.h"
#include "oKeyHelp.h"

#include <climits>
#include <memory>

#include "oGameServices.h"
#include "oItem.h"
#include "oNpc.h"
#include "oSessionManagers.h"
#include "winInput.h"
#include "zAICamera.h"
#include "zCamera.h"
#include "zConfig.h"
#include "zDisk.h"
#include "zDisk_File.h"
#include "zObjectFactory.h"
#include "zError.h"
#include "zGrafix.h"
#include "zPolygon.h"
#include "zRenderer.h"
#include "zSound.h"
#include "zView.h"
#include "zVobLight.h"
#include "zVobWaypoint.h"
#include "zWayNet.h"

// Turns key codes into actions on the session, the player and the world. HandleEvent takes the
// session keys first and passes the rest to the debug keys while test mode is on; those give way
// to the way-net editor while altKeyMode is set. A result of 1 means the key is used up, 0 that
// nobody wanted it. Selections and watched NPCs are kept as plain pointers in odebugKeys, so the
// destroy hooks must be installed before the keys are used. Actions that another layer provides go
// through ogameKeyCalls.
oTGameKeyCalls ogameKeyCalls;
// Shared by the keys across sessions. The test inventory is owned; the NPC and way-point pointers
// are only borrowed and are cleared by the destroy hooks.
oTDebugKeyState odebugKeys;

const char* const kTestCutsceneRoles[2] = {"ANTON", "BERTA"};

namespace {

// Key codes as the framework delivers them (extended keys + 256).
enum {
    // The right-hand keys follow the rule above: 17 + 256 = 273 for Ctrl, 18 + 256 = 274 for Alt.
    // Testing the plain code therefore does not ask about the right-hand key.
    kKeyTab = 9, kKeyShift = 16, kKeyCtrl = 17, kKeyAlt = 18, kKeyRCtrl = 273, kKeyRAlt = 274,
    kKeyF1 = 112, kKeyF4 = 115, kKeyDeleteExt = 302,
};

const int kCameraTeleported = 0x20000;                          // the camera AI's event after a jump

bool Held(int code)
{
    // The code is used as an index with no range test, so it must lie inside the key table.
    return WinKeyState[code] != 0;
}

bool ShiftHeld() { return Held(kKeyShift); }
bool CtrlHeld() { return Held(kKeyCtrl); }
bool AltHeld() { return Held(kKeyAlt); }

void PrintText(zCView* view, const zTEXT& text)
{
    if (view)
        view->PrintWindowText(text);
}

void SendCameraEvent(zCAICamera* cameraAI, int code)
{
    if (cameraAI)
        cameraAI->SetEventFlags(code);
}

zVEC3 Ahead(zCVob* vob, float distance)
{
    return vob->GetWorldPosition() + vob->GetWorldAtVector() * distance;
}

// Sets the static and the dynamic flag together. Callers that move a vob switch both off before
// the new position is set and on again after it.
void SetCollision(zCVob* vob, bool on)
{
    vob->SetStaticCollision(on);
    vob->cdDyn = on;
}

void PlaySoundAt(const char* identifier, zCVob* source)
{
    if (!zsound)
        return;
    // An identifier that yields no effect plays nothing. The reference gained by the load is given
    // back right after the start.
    if (zCSoundFX* effect = zsound->LoadSoundFXByIdentifier(zTEXT(identifier))) {
        zsound->PlaySound3D(effect, source, 1);
        effect->Release();
    }
}

void PlayTestSounds(oCNpc* player)
{
    if (!player)
        return;
    PlaySoundAt("PCH_0_QCook", player);
    PlaySoundAt("PCH_0_QRepairHut", player);
}

void SwitchTalent(zCView* view, oCNpc* player, int bit, const char* onText, const char* offText)
{
    if (!player)
        return;
    // The text names the state after the switch. Without a player nothing is changed and nothing
    // printed.
    if (player->HasTalent(bit)) {
        player->ClearTalent(bit);
        PrintText(view, offText);
    } else {
        player->SetTalent(bit);
        PrintText(view, onText);
    }
}

void ChangeGamma(zCView* view, float delta)
{
    if (!zrenderer)
        return;
    float gamma = zrenderer->Vid_GetGammaCorrection() + delta;
    // Keeps the value within 0 to 20: 19.8 + 0.5 ends at 20, and 0.3 - 0.5 ends at 0.
    gamma = gamma > 20.0f ? 20.0f : gamma < 0.0f ? 0.0f : gamma;
    zrenderer->Vid_SetGammaCorrection(gamma);
    PrintText(view, "< Gamma " + zTEXT(gamma, 9) + ">\n");
}

int AIDebugDisplay(oCNpc* npc)
{
    oCAIHuman* ai = npc ? npc->GetHumanAI() : nullptr;
    // An NPC without a human AI reads as off, the same as a missing NPC.
    return ai ? ai->GetDebugDisplay() : 0;
}

void SetAIDebugDisplay(oCNpc* npc, int on)
{
    if (oCAIHuman* ai = npc ? npc->GetHumanAI() : nullptr)
        ai->SetDebugDisplay(on);
}

// The debug keys let go of what is destroyed.
void LetGoOfVob(oCVob* vob)
{
    if (vob == odebugKeys.watchedNpc)
        odebugKeys.watchedNpc = nullptr;
    if (vob == odebugKeys.watchCursor)
        odebugKeys.watchCursor = nullptr;                       // the next watch walks to the index
    // The remaining two references belong to the session, so they need looking at only while one
    // exists.
    if (oCGame* game = oCGame::GetGame()) {
        if (game->debugVob == vob)
            game->debugVob = nullptr;
        // First person looks through the player: its camera goes back to the camera vob.
        if (zCRenderCamera* camera = game->GetCamera(); camera && camera->GetVob() == vob)
            camera->SetVob(game->GetCameraVob());
    }
}

void LetGoOfWayNode(zCWayNode* node)
{
    // Both selections are tested, without an else, since they can hold the same node: the C key of
    // the editor leaves them so.
    if (node == odebugKeys.wayPoint1)
        odebugKeys.wayPoint1 = nullptr;
    if (node == odebugKeys.wayPoint2)
        odebugKeys.wayPoint2 = nullptr;
}

} // namespace

void oInstallDebugKeyHooks()
{
    // Without these hooks a vob or node destroyed elsewhere would leave dangling pointers in the
    // key state, the debug vob and the camera.
    oCVob::AddDestroyHook(LetGoOfVob);
    zCWayNode::destroyHook = LetGoOfWayNode;
}

void oResetDebugKeys()
{
    // The delete must come first, as the assignment below overwrites the pointer. It also puts the
    // screenshot counter, the watch index and the next way-point name back to their defaults.
    delete odebugKeys.testInventory;
    odebugKeys = oTDebugKeyState{};
}

// ---- The session keys ------------------------------------------------------------------------------------------
int oCGame::HandleEvent(int key)
{
    // May be null. The session keys below are used up even then; only the default branch can
    // return 0.
    oCNpc* player = oCNpc::player;
    switch (key) {
    case kKeyTab:
        if (player) {
            player->OpenInventory();
            if (oCAIHuman* ai = player->GetHumanAI())
                ai->TurnHeadTowards(nullptr);
        }
        return 1;
    case '1': ChangePlayer("PC_FIGHTER"); return 1;
    case '2': ChangePlayer("PC_THIEF"); return 1;
    case '3': ChangePlayer("PC_MAGE"); return 1;
    case '4': ChangePlayer("PC_PSIONIC"); return 1;
    case '5': case '6': case '7': case '8': case '9': {
        static const char* const kBeamTargets[] = {"OC1", "OC2", "OW_FT", "OW_FW7", "NC"};
        zTEXT reply;                                            // dropped
        // The digit picks the target by its distance from '5', so '7' gives index 2, "OW_FT". The
        // table must keep one entry for each of the five case labels.
        if (ogameKeyCalls.ConsoleGotoWaypoint)
            ogameKeyCalls.ConsoleGotoWaypoint(this, zTEXT(kBeamTargets[key - '5']), reply);
        return 1;
    }
    case 'T':
        // Either Alt key will do. T without Alt changes nothing, yet is used up.
        if (Held(kKeyAlt) || Held(kKeyRAlt)) {
            testMode = !testMode;
            PrintText(textView, testMode ? "Testmode wl.\n" : "Testmode wyl.\n");
        }
        return 1;
    case kKeyF1:
        if (keyHelp)
            keyHelp->Toggle();
        return 1;
    case kKeyDeleteExt:
        if (player) {
            // With Shift the player goes back to startPos, otherwise 150 units up from the present
            // place. The event then tells the camera AI of the jump.
            player->ResetPos(ShiftHeld() ? startPos : player->GetWorldPosition() + zVEC3(0.0f, 150.0f, 0.0f));
            SendCameraEvent(cameraAI, kCameraTeleported);
        }
        return 1;
    default:
        return testMode ? HandleDebugKey(key) : 0;
    }
}

// ---- The debug keys ----------------------------------------------------------------------------------------------
int oCGame::HandleDebugKey(int key)
{
    // The editor gets every key that arrives here, and one it does not know is returned as 0
    // without trying the debug keys below. Ctrl+W in the editor is the way back.
    if (altKeyMode)
        return HandleWayNetKey(key);

    oCNpc* player = oCNpc::player;
    switch (key) {
    case 45: case 35: case 40: case 34: {                       // keypad Insert, End, Down, Page Down
        // These are the codes without the extended 256. The separate End and Insert keys arrive as
        // 35 + 256 = 291 and 45 + 256 = 301 and have other cases below.
        const int level = key == 45 ? 0 : key == 35 ? 1 : key == 40 ? 2 : 3;
        if (player)
            player->SetFightTalentLevel(level);
        return 1;
    }
    case 37:                                                    // keypad Left
        SwitchTalent(textView, player, 1, "< Schleichen an. >\n", "< Schleichen aus. >\n");
        return 1;
    case '0':
        if (ShiftHeld()) {
            zCPolygon::s_camLightRange += 100;
            if (textView)
                textView->PrintWindow("< CamLight: %d>\n", zCPolygon::s_camLightRange);
        } else {
            // The stored range grows even when there is no camera light to apply it to, and the
            // text shows the stored value.
            lightRange += 100.0f;
            if (cameraLight)
                cameraLight->SetLightRange(lightRange, true);
            if (textView)
                textView->PrintWindow("< PlayerLight: %d>\n", int(lightRange));
        }
        return 1;
    case 'C':
        // A world already compiled is left alone, so a second press does not compile again. Shift
        // passes 0.2 in place of 1.0.
        if (world && !world->compiled) {
            world->CompileWorld(IsOutdoor(), ShiftHeld() ? 0.2f : 1.0f, 0, 0, nullptr);
            const int lightmaps[1] = {0};
            world->ComputeStaticLighting(lightmaps);
        }
        return 1;
    case 'D':
        if (AltHeld()) {
            zCView::s_debugInfo = !zCView::s_debugInfo;
            PrintText(textView, zCView::s_debugInfo ? "Debug Infos an.\n" : "Debug Infos aus.\n");
        } else if (player) {
            player->QueueRobustTrace(Ahead(player, 500.0f));
        }
        return 1;
    case 'E':
        if (AltHeld())
            oCallService(ogameKeyCalls.OpenSpeciesConsole, this);
        else if (player)
            oCallService(ogameKeyCalls.PrintModelTree, player);
        return 1;
    case 'F':
        if (player) {
            if (CtrlHeld())
                player->QueueLie(player->GetWorldPosition(), player->GetWorldAtVector());
            else
                player->QueueSitChair();
        }
        return 1;
    case 'G': {
        // The last test inventory goes before a new one is made, so repeated presses keep one at
        // most.
        delete odebugKeys.testInventory;
        auto* inventory = new oCNpcInventory2;
        odebugKeys.testInventory = inventory;
        static const char* const kTestItems[] = {"BroadSword", "BastardSword", "Deathbringer", "Club", "Arrow",
                                                 "LeatherArmor", "Nugget", "Apple", "Loaf", "Helmet", "MageCoif",
                                                 "Key"};
        for (const char* name : kTestItems)
            if (world)
                inventory->Insert(static_cast<oCItem*>(world->CreateVob(zVOB_TYPE_ITEM, zTEXT(name))));
        // Without a world the loop inserted nothing, but the inventory is still opened.
        inventory->SelectFirstFilledCategory();
        inventory->Open(0, 0);
        return 1;
    }
    case 'H':
        if (player)
            player->ReceiveHit(5, 90.0f, player->GetWorldPosition(), nullptr);
        return 1;
    case 'I':
        if (AltHeld()) {
            if (world)
                world->DumpStatus();
        } else if (player && world) {
            if (auto* item = static_cast<oCItem*>(world->CreateVob(zVOB_TYPE_ITEM, zTEXT("Apple")))) {
                // Amount and flag are set before the item enters the world, so it is complete when
                // it gets there.
                item->amount = 1;
                item->SetFlag(ITEM_THROWABLE);
                item->AddToWorld(Ahead(player, 100.0f), nullptr, world);
            }
        }
        return 1;
    case 'J':
        return 1;
    case 'K':
        if (AltHeld()) {
            oCallService(ogameKeyCalls.OpenCombatConsole, this);
        } else if (player) {
            // Collision is off during the move so that what stands within the 300 units does not
            // stop the jump. It has to come back on before the next frame.
            SetCollision(player, false);
            player->SetWorldPosition(Ahead(player, 300.0f));
            SetCollision(player, true);
            SendCameraEvent(cameraAI, kCameraTeleported);
        }
        return 1;
    case 'L':
        PlayTestSounds(player);
        return 1;
    case 'M':
        // Tested in this order, so Shift wins over either Ctrl. PlaceTestMob takes over each new
        // mob, which is why none is deleted here.
        if (ShiftHeld()) {
            auto* bed = new oCMobBed;
            bed->SetVisual(zTEXT("Idol_Sleeper1_pc.mds"));
            PlaceTestMob(bed, 0);
        } else if (CtrlHeld()) {
            auto* bed = new oCMobBed;
            bed->SetVisual(zTEXT("BEDHIGH_PSI.MDS"));
            bed->SetName("Hohes Bett");
            PlaceTestMob(bed, 1);
        } else if (Held(kKeyRCtrl)) {
            auto* chair = new oCMobInter;
            chair->SetVisual(zTEXT("CHAIR_2_OC.MDS"));
            chair->SetName("Stuhl");
            PlaceTestMob(chair, 1);
        } else {
            ConvertOldMobs(world);
        }
        return 1;
    case 'O':
        if (player && player->GetFocusNpc())
            player->GetFocusNpc()->SetAsPlayer();
        return 1;
    case 'P':
        if (AltHeld()) {
            if (player) {
                const zVEC3 at = player->GetWorldPosition();
                PrintText(textView, "Position :" + zTEXT(at.x, 9) + "/" + zTEXT(at.y, 9) + "/" + zTEXT(at.z, 9) + "\n");
            }
        } else {
            SwitchTalent(textView, player, 8, "Talent Picklock wl.\n", "Talent Picklock wyl.\n");
        }
        return 1;
    case 'Q': {
        // Shift picks the player, otherwise the player's focus. If that is null, or no oCVob, the
        // cast below gives null and nothing is toggled.
        zCVob* vob = ShiftHeld() ? player : player ? player->GetFocusVob() : nullptr;
        if (auto* gameVob = dynamic_cast<oCVob*>(vob))
            oCVob::ToggleDebugInfo(gameVob);
        return 1;
    }
    case 'R': {
        if (!player || !ocsPlayer)
            return 1;
        oCNpc* focus = player->GetFocusNpc();
        // Shift alone is not enough: with no NPC in focus the key plays the library cutscene
        // instead.
        if (ShiftHeld() && focus) {
            focus->SetName(kTestCutsceneRoles[0]);
            player->SetName(kTestCutsceneRoles[1]);
            // Each of the two is put into AI state 6 and loses its commands before the start call.
            // The cutscene state follows only for an NPC whose start call succeeded.
            for (oCNpc* npc : {focus, player}) {
                npc->StartAIState(6);
                npc->StopCommands();
                if (ocsPlayer->StartCutscene("test03.CSS", " ", npc))
                    npc->StartCutsceneState();
            }
        } else {
            player->StartAIState(6);
            player->StopCommands();
            if (ocsPlayer->PlayLibraryCutscene(0, player))
                player->StartCutsceneState();
        }
        return 1;
    }
    case 'S':
        if (!AltHeld())
            PlayTestSounds(player);
        return 1;
    case 'W':                                                   // every held row, in this order
        if (AltHeld())
            showWayNet = !showWayNet;
        // Runs after the Alt toggle, so with both keys held the way net ends up shown whatever it
        // was before.
        if (CtrlHeld()) {
            zCView::s_debugInfo = 1;
            showWayNet = 1;
            altKeyMode = 1;
            PrintText(textView, "< Waynet - Mode an >\n");
        }
        if (ShiftHeld()) {
            if (world && world->GetWayNet())
                world->GetWayNet()->SnapWayNodesToGround();
            PrintText(textView, "< Waynet - Correction.>\n");
        }
        return 1;
    case 'X':
        if (CtrlHeld()) {
            int counts[3] = {};
            // The range test guards the index into counts; an NPC with another sleep mode is left
            // out of all three numbers.
            for (oCNpc* npc = oCNpc::GetNpcList(); npc; npc = npc->nextNpc)
                if (npc->sleepMode >= 0 && npc->sleepMode <= 2)
                    counts[npc->sleepMode]++;
            PrintText(textView, "NPCs sleeping\t: " + zTEXT(counts[zVOB_SLEEPING]) + "\n");
            PrintText(textView, "NPCs awake\t\t: " + zTEXT(counts[zVOB_AWAKE_DOAI_ONLY]) + "\n");
            PrintText(textView, "NPCs activ\t\t: " + zTEXT(counts[zVOB_AWAKE]) + "\n");
        } else if (player) {
            // Read before the switch, so the text below can name the change that was made.
            const bool asleep = player->sleepMode == zVOB_SLEEPING;
            player->SetAsleep(!asleep);
            PrintText(textView, asleep ? "< awake... >" : "< sleeping... >");
        }
        return 1;
    case 'Y':
        return 1;
    case 106:                                                   // keypad *
        ChangeGamma(textView, 0.5f);
        return 1;
    case 107: case 109: {                                       // keypad + and -
        const int step = key == 107 ? 100 : -100;
        // All three ranges move together. From the outdoor defaults, light 0, fog 15000 and clip
        // 60000, keypad + makes 100, 15100 and 60100, and ApplyRanges hands fog and clip on.
        zCPolygon::s_camLightRange += step;
        fogRange += float(step);
        clipRange += float(step);
        ApplyRanges();
        if (textView)
            textView->PrintWindow(key == 107 ? "< Light: %d  Fog: %d>\n" : "< Light: %d Fog : %d>\n",
                                  zCPolygon::s_camLightRange, int(fogRange));
        return 1;
    }
    case 113: case 220:                                         // F2, backslash
        oCallService(ogameKeyCalls.ToggleConsole, this);
        return 1;
    case 114:                                                   // F3
        if (CtrlHeld()) {
            if (zrenderer)
                zrenderer->Vid_FullScreen(2);
        } else {
            oCallService(ogameKeyCalls.ToggleFullScreen, this);
        }
        return 1;
    case 115: case 116: case 117: case 118: case 119:           // F4-F8
        SwitchCameraMode(key);
        return 1;
    case 120:                                                   // F9
        // Does by hand what Pause and Resume do, with the same two values of timeStep.
        paused = !paused;
        timeStep = paused ? 0.0f : -1.0f;
        PrintText(textView, paused ? "< Single-step an >\n" : "< Single-step aus >\n");
        return 1;
    case 121:                                                   // F10
        if (paused) {
            // RunFrame spends this on its next pass and then returns to 0, so each press moves a
            // paused world by 0.04. While the game runs the key has no effect.
            timeStep = 0.04f;
            zLOG::Info("step");
        }
        return 1;
    case 122:                                                   // F11
        // With nobody in focus the debug vob is cleared, so the same key also ends the display.
        debugVob = player ? player->GetFocusNpc() : nullptr;
        return 1;
    case 123:                                                   // F12
        TakeScreenshot();
        return 1;
    case 219:
        camChanges = !camChanges;
        PrintText(textView, camChanges ? "< Camera-Changes an. >\n" : "< Camera-Changes aus. >\n");
        return 1;
    case 269:                                                   // keypad Enter
        zCView::NextVideoMode();
        if (camera)
            camera->SetTargetView(screenView);
        // The size is asked for after the switch, so the text shows the mode now in use.
        if (textView && zCView::s_screen) {
            int width = 0, height = 0;
            zCView::s_screen->GetScreenSize(width, height);
            textView->PrintWindow("< %dx%dx%d >\n", width, height, zCImage2D::GetScreenFormat().ColorBits());
        }
        return 1;
    case 289:                                                   // Page Up
        if (player)
            RemoveNpcsFarFrom(player, player->GetFocusNpc(), ShiftHeld() ? 0.0f : 300.0f);
        return 1;
    case 291:                                                   // End
        TakeOverWatchedNpc();
        return 1;
    case 292:                                                   // Home
        WatchNextNpc();
        return 1;
    case 301: {                                                 // Insert
        oCNpc* focus = player ? player->GetFocusNpc() : nullptr;
        // Ctrl comes before Shift, and with no NPC in focus it does nothing.
        if (CtrlHeld()) {
            if (focus) {
                focus->logActions = !focus->logActions;
                zLOG::Info("U:NPC:" + focus->GetName() + (focus->logActions ? " Log actions on." : " Log actions off."));
            }
        } else if (ShiftHeld()) {
            // A null focus is allowed here: it turns the display off for the whole list.
            ToggleAIDebugDisplay(focus);
        } else if (player) {
            ToggleAIDebugDisplay(player);
        }
        return 1;
    }
    case 367:                                                   // keypad /
        ChangeGamma(textView, -0.5f);
        return 1;
    default:
        return 0;
    }
}

// Takes over the mob: it enters the player's world, or is deleted when there is no player or the
// player is in no world. The caller must not use the pointer afterwards. With onFloor set the mob
// has to be an oCVob, because the cast is unchecked.
void oCGame::PlaceTestMob(zCVob* mob, int onFloor)
{
    oCNpc* player = oCNpc::player;
    zCWorld* home = player ? player->homeWorld : nullptr;
    if (!home) {
        delete mob;
        return;
    }
    home->InsertVob(mob);
    // The mob is moved with collision off and gets it back once it stands in its final place,
    // floor step included. Physics starts last, so it does not act on a half-placed mob.
    SetCollision(mob, false);
    const zVEC3 at = Ahead(player, 300.0f);
    mob->SetWorldPosition(at);
    if (onFloor)
        static_cast<oCVob*>(mob)->SetOnFloor(at);
    SetCollision(mob, true);
    mob->EnablePhysics(true);
}

void oCGame::ToggleAIDebugDisplay(oCNpc* npc)
{
    // At most one NPC in the list shows the display afterwards. The chosen one is skipped here
    // because its present state decides whether it goes on or off.
    for (oCNpc* other = oCNpc::GetNpcList(); other; other = other->nextNpc)
        if (other != npc)
            SetAIDebugDisplay(other, 0);
    if (npc)
        SetAIDebugDisplay(npc, !AIDebugDisplay(npc));
}

void oCGame::TakeScreenshot()
{
    if (!zrenderer)
        return;
    // Names a run before left are skipped, so no picture is overwritten.
    zconfig.ChangeDir(zDIR_ROOT);
    zTEXT name;
    for (;;) {
        // Counts up to the first free number. If the counter is 3 and pictures 3 and 4 exist, this
        // run writes 5 and leaves the counter at 6.
        name = "MORVEK" + zTEXT(odebugKeys.screenshotCounter) + ".TGA";
        std::unique_ptr<zFILE> file(zfactory ? zfactory->CreateZFile(name) : new zFILE_FILE(name));
        // The last test ends the search at the highest number, before the increment could
        // overflow.
        if (!file || !file->Exists() || odebugKeys.screenshotCounter == INT_MAX)
            break;
        odebugKeys.screenshotCounter++;
    }
    zrenderer->ScreenDump(name);
    if (odebugKeys.screenshotCounter < INT_MAX)
        odebugKeys.screenshotCounter++;
}

void oCGame::SwitchCameraMode(int key)
{
    oCNpc* player = oCNpc::player;
    // Removing and inserting again puts the camera vob back directly into the world, since F7 may
    // have hung it under the player. It uses world and cameraVob unchecked, so it may only run
    // after the test below.
    const auto reinsertCamera = [this]() {
        SetCollision(cameraVob, false);
        world->RemoveVob(cameraVob);
        world->InsertVob(cameraVob);
    };
    if (!cameraVob || !world)
        return;
    // Every mode but first person looks through the camera vob again: after
    // F8 the camera would otherwise stay in the player's head.
    if (key != kKeyF4 + 4 && camera && camera->GetVob() != cameraVob) {
        // F8 hid the player's visual to look out of its head; the player must be seen again once
        // the camera leaves it.
        if (player && camera->GetVob() == player)
            player->showVisual = 1;
        camera->SetVob(cameraVob);
    }
    switch (key) {
    case kKeyF4:
        reinsertCamera();
        // If the session's AI is still in place, the delete below would destroy cameraAI itself,
        // so equal pointers are left alone.
        if (cameraAI && cameraVob->ai != cameraAI) {
            // The camera vob owns its AI: the one it has goes, the session's comes back.
            delete cameraVob->ai;
            cameraVob->ai = cameraAI;
        }
        cameraVob->SetAsleep(false);
        if (player)
            player->SetAsleep(false);
        PrintText(textView, "< Game Camera.>\n");
        break;
    case kKeyF4 + 1:
        if (player) {
            player->showVisual = 1;
            player->SetAsleep(false);
        }
        // The player is awake and the camera vob asleep; F6 sets the two the other way round.
        cameraVob->SetAsleep(true);
        PrintText(textView, "< Move Player - Model.>\n");
        break;
    case kKeyF4 + 2:
        reinsertCamera();
        if (player)
            cameraVob->FaceVobUpright(player);
        // An installed entry supplies the AI, otherwise a new oCAICamera is made. Should the entry
        // return null, the present AI stays.
        if (zCAIBase* ai = ogameKeyCalls.NewKeyCameraAI ? ogameKeyCalls.NewKeyCameraAI() : new oCAICamera) {
            // The session's AI is only set aside, because F4 needs it again. One left by an
            // earlier F6 has no other owner and is deleted.
            if (cameraVob->ai != cameraAI)
                delete cameraVob->ai;
            cameraVob->ai = ai;
        }
        cameraVob->SetAsleep(false);
        if (player)
            player->SetAsleep(true);
        PrintText(textView, "< Move Camera.>\n");
        break;
    case kKeyF4 + 3:
        SetCollision(cameraVob, false);
        if (player) {
            player->showVisual = 1;
            // The vob leaves its old place and loses its rotation before it is hung under the
            // player. The local position comes last, as it is measured from the new parent.
            world->RemoveVob(cameraVob);
            cameraVob->ClearRotation();
            world->InsertVobUnderVob(cameraVob, player);
            cameraVob->SetLocalPosition(zVEC3(0.0f, 70.0f, -300.0f));
        }
        cameraVob->SetAsleep(true);
        if (player)
            player->SetAsleep(false);
        PrintText(textView, "< Third Person.>\n");
        break;
    default:                                                    // F8
        if (player) {
            player->showVisual = 0;
            // The camera now looks through the player itself. If that NPC is destroyed, LetGoOfVob
            // puts the camera back on its own vob.
            if (camera)
                camera->SetVob(player);
        }
        cameraVob->SetAsleep(true);
        if (player)
            player->SetAsleep(false);
        PrintText(textView, "< First person.>\n");
        break;
    }
}

// ---- Watching and taking over NPCs ----------------------------------------------------------------------------------
void oCGame::WatchNextNpc()
{
    // The display state moves on with the watch: if it was on for the last NPC it is switched off
    // there and on for the next.
    int display = 0;
    if (odebugKeys.watchedNpc) {
        display = AIDebugDisplay(odebugKeys.watchedNpc);
        SetAIDebugDisplay(odebugKeys.watchedNpc, 0);
    }
    // The NPC at the watch index: one step on from the last one watched, or
    // a walk from the head where that one is gone.
    oCNpc* next = nullptr;
    if (odebugKeys.watchCursor) {
        next = odebugKeys.watchCursor->nextNpc;
    } else if (odebugKeys.watchIndex >= 1) {
        next = oCNpc::GetNpcList();
        // The index counts from 1, so an index of 3 takes two steps from the head and ends at the
        // third NPC.
        for (int i = 1; next && i < odebugKeys.watchIndex; i++)
            next = next->nextNpc;
    }
    // Past the end of the list, or on the first use, the watch begins again at the head. It stays
    // null only if the list is empty.
    if (!next) {
        odebugKeys.watchIndex = 1;
        next = oCNpc::GetNpcList();
    }
    if (!next)
        return;
    odebugKeys.watchedNpc = next;
    odebugKeys.watchCursor = next;
    SetAIDebugDisplay(next, display);
    // The index names the NPC due next: after the first one it is 2.
    odebugKeys.watchIndex++;
    if (auto* ai = cameraAI) {
        ai->SetTarget(next);
        SendCameraEvent(ai, kCameraTeleported);
    }
    oCNpc* player = oCNpc::player;
    const bool hidePlayer = player && player->sleepMode == zVOB_SLEEPING;
    // The F4 mode wakes the player it finds. Taking a sleeping player out of the static for that
    // one call keeps it asleep, and it is put back straight after.
    if (hidePlayer)
        oCNpc::player = nullptr;
    HandleEvent(kKeyF4);
    if (hidePlayer)
        oCNpc::player = player;
}

void oCGame::TakeOverWatchedNpc()
{
    oCNpc* npc = odebugKeys.watchedNpc;
    if (!npc)
        return;
    // Saved first because the F4 call below wakes whoever is the player, by then this NPC. The old
    // mode is set again at the end.
    const int sleepMode = npc->sleepMode;
    npc->SetAsPlayer();
    npc->SetName("ABCD");
    SetAIDebugDisplay(npc, 0);
    HandleEvent(kKeyF4);
    npc->SetSleepMode(sleepMode);
    // Only the watched NPC is let go. The cursor stays, so the next Home key goes on from here in
    // the list.
    odebugKeys.watchedNpc = nullptr;
}

// ---- The way-net editor -----------------------------------------------------------------------------------------------
zTEXT oCGame::AskText(int maxLength, const zTEXT& initial)
{
    // With no view to ask in, the old text comes back, so callers set the value that was there
    // before.
    if (!screenView)
        return initial;
    auto* box = new zCView(0, 0, 2048, screenView->GetFontHeight(), zVIEW_BUFFERED);
    screenView->InsertChild(box);
    zTEXT text = ogameKeyCalls.InputLine ? ogameKeyCalls.InputLine(box, maxLength, initial)
                                         : box->InputText(maxLength, initial);
    // The box must leave the screen view before it is deleted, or the view would keep a pointer to
    // it.
    screenView->RemoveChild(box);
    delete box;
    // Holds the limit whichever input was used: with a limit of 10, a text of 12 characters loses
    // its last two.
    if (int(text.size()) > maxLength)
        text.resize(size_t(maxLength));
    return text;
}

zCWayNode* oCGame::CreateWayPoint()
{
    oCNpc* player = oCNpc::player;
    // Tested before anything is made, so a null result leaves no vob behind. A node returned means
    // that player, world and way net exist.
    if (!player || !world || !world->GetWayNet())
        return nullptr;
    auto* vob = new zCVobWaypoint;
    vob->SetName(odebugKeys.nextWayPointName);
    world->InsertVob(vob);
    SetCollision(vob, false);
    vob->SetWorldPosition(player->GetWorldPosition());
    auto* node = new zCWayNode;
    // The vob has its name, world and position by now, so the node is made from a finished one.
    node->InitFromVob(vob);
    node->SetName(odebugKeys.nextWayPointName);
    zTEXT& name = odebugKeys.nextWayPointName;
    // Only the first character moves on: "A" is followed by "B", "A1" by "B1". An empty name has
    // no first character and starts at "A".
    if (name.empty())
        name = "A";
    else
        name[0] = char(name[0] + 1);
    world->GetWayNet()->AddWayNode(node);
    return node;
}

// Works on two selected nodes, and each case tests for the selection it needs, since the hook may
// have cleared one. The keys it knows return 1 even when there was nothing to do.
int oCGame::HandleWayNetKey(int key)
{
    oCNpc* player = oCNpc::player;
    zCWayNet* net = world ? world->GetWayNet() : nullptr;
    oTDebugKeyState& keys = odebugKeys;
    switch (key) {
    case '1': case '2': {
        // With no player, no way net or no node found, this gives null and so clears the selection
        // without a text.
        zCWayNode* node = player && net ? net->GetNearestWayNode(player->GetWorldPosition()) : nullptr;
        (key == '1' ? keys.wayPoint1 : keys.wayPoint2) = node;
        if (node)
            PrintText(textView, zTEXT(key == '1' ? "< Select WP1 " : "< Select WP2 ") + node->GetName() + ">\n");
        return 1;
    }
    case 'N':
        if (zCWayNode* node = CreateWayPoint())
            keys.wayPoint1 = node;
        return 1;
    case 'C':
        if (keys.wayPoint1) {
            // Builds a chain: the new node is joined to the selected one and then takes its place,
            // so pressing C twice after A gives A-B and B-C. The net needs no test here, because a
            // node is returned only when there is one.
            if (zCWayNode* node = CreateWayPoint()) {
                keys.wayPoint2 = node;
                net->ConnectWayNodes(keys.wayPoint1, keys.wayPoint2);
                keys.wayPoint1 = keys.wayPoint2;
            }
        }
        return 1;
    case 'W':
        if (CtrlHeld()) {
            altKeyMode = 0;
            PrintText(textView, "< Waynet - Mode aus >\n");
        } else if (keys.wayPoint1 && keys.wayPoint2 && net) {
            net->ConnectWayNodes(keys.wayPoint1, keys.wayPoint2);
        }
        return 1;
    case 'B':
        if (keys.wayPoint1) {
            const zTEXT name = AskText(10, keys.wayPoint1->GetName());
            // The box may have let a frame run: the node must still be selected.
            if (keys.wayPoint1) {
                // The node and its vob carry the name separately, so both are changed.
                keys.wayPoint1->SetName(name);
                if (zCVob* vob = keys.wayPoint1->GetVob())
                    vob->SetName(name);
            }
        }
        return 1;
    case 'E':
        if (keys.wayPoint1) {
            const zTEXT flags = AskText(8, keys.wayPoint1->GetFlagText());
            // Tested again for the same reason as after the name box above.
            if (keys.wayPoint1)
                keys.wayPoint1->ParseFlagText(flags);
        }
        return 1;
    case 'D':
        if (CtrlHeld()) {
            // Ctrl deletes the first selected node. Shift only parts the two selected ones and
            // leaves both in the net.
            if (keys.wayPoint1 && net)
                net->DeleteWayNode(keys.wayPoint1);             // the selections let go through the node's hook
        } else if (ShiftHeld()) {
            if (keys.wayPoint1 && keys.wayPoint2 && net)
                net->DisconnectWayNodes(keys.wayPoint1, keys.wayPoint2);
        }
        return 1;
    case 'A':
        if (net)
            net->SnapWayNodesToGround();
        return 1;
    default:
        return 0;
    }
}
