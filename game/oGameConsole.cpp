// ============================================================================
//  oGameConsole.cpp - the game's console commands
//
//  The first opening of the console registers the game's command lines and
//  its evaluator behind the engine's. The evaluator reads up to four words,
//  upper-cased, and compares them whole; a first word it does not know goes
//  on to the next evaluator with the unknown-command answer.
// ============================================================================
#include "oGame.h"
#include "oGameConsole.h"
#include "oGameServices.h"

#include "oItem.h"
#include "oMission.h"
#include "oNpc.h"
#include "oWorldClock.h"

#include "z3d.h"
#include "zAICamera.h"
#include "zConsole.h"
#include "zError.h"
#include "zMaterial.h"
#include "zParser.h"
#include "zParser_Symbol.h"
#include "zPolygon.h"
#include "zRenderer.h"
#include "zSound.h"
#include "zView.h"
#include "zWayNet.h"

// Turns a typed console line into an action on the running game. ConsoleEvalFunc splits the line
// and picks a branch by the first word; the Eval functions settle the second word, act on the
// session, player, focus vob, script parser or world, and write the answer into the reply. A
// result of 1 means the line was taken, 0 that it was not. Session, player and world are looked up
// afresh for each line and may be null, while the statics below carry state from one line to the
// next. Particle and animation work goes through the function table defined here.
oTConsoleCalls oconsoleCalls;

namespace {

// Set by RegisterConsoleCommands and tested in ToggleConsole; without it each opening of the
// console would register every command again.
int s_registered = 0;                   // once per program run
// Starts at the origin, so "load position" before any "save position" beams the player to 0, 0, 0.
zVEC3 s_savedPosition(0.0f);
// A plain pointer to the last NPC made by "insert"; inserting an item or a mob leaves it as it
// was.
oCNpc* s_lastInsertedNpc = nullptr;
// Set by START, CREATE and EDIT of PARTICLEFX. DELETE acts only when it is set and leaves it set.
int s_particleEditorMade = 0;
int s_viewerOutput = 1;                 // the log viewer's messages (TOGGLE SPY)
// Owned here: NewInstanceConsole deletes the old one before making the next, and ResetGameConsole
// deletes the last.
zCCommandConsole* s_instanceConsole = nullptr;
zCSoundFX* s_playedSound = nullptr;     // the last effect of "play sound", kept while it may play

// A row only registers a line and its help text with the console; the evaluator never reads the
// table. A new command therefore needs a row here and a branch in ConsoleEvalFunc or one of the
// Eval functions.
struct zTGameCommand {
    const char* name;
    // The umlauts are hex escapes, and such an escape runs on for as long as hex digits follow.
    // "\xfcgen" ends properly because g is not one; a following letter from a to f would be drawn
    // into the character, so such a text has to be split into two literals.
    const char* help;
};

// In the order of registration; the first completes script symbols on word 2.
const zTGameCommand kCommands[] = {
    {"insert", "Einf\xfcgen einer Skript-Instanz"},
    {"goto waypoint", "SC wird zum Wegpunkt gebeamt"},
    {"toggle desktop", "Desktop ein / aus"},
    {"toggle debug", "Debug Messages ein / aus"},
    {"toggle spy", "Spy-Messages ein / aus"},
    {"toggle text", "Text-Fenster ein / aus"},
    {"toggle waynet", "Wegnetz ein / aus"},
    {"toggle frame", "Frame-Info ein / aus"},
    {"toggle screen", "Vollbild / Fenster"},
    {"toggle aniinfo", "Animations-Info ein / aus"},
    {"toggle camera", "Kamerawechsel ein / aus"},
    {"toggle turns", "Drehung der Spielfigur vom Prg. ein / aus"},
    {"edit combat", "Kampfkonsole"},
    {"edit abilities", "Spielerinstanz editieren"},
    {"edit species", "Speziesabh\xe4ngige Werte editieren"},
    {"edit focus", "Focusobject editieren"},
    {"set throw", "Wurfreichweite angeben"},
    {"camera mode", "Kameramodus einschalten"},
    {"camera autoswitch", "Kamerawechsel ein/aus"},
    {"cheat full", "Heilung"},
    {"cheat god", "Godmode ein / aus"},
    {"save position", "Spielerposition speichern"},
    {"save qwf", "Level als QWF speichern"},
    {"save tvx", "Level als TVX speichern"},
    {"load position", "Spielerposition laden"},
    {"load qwf", "QWF laden"},
    {"load 3ds", "3DS laden"},
    {"play ani", "Starte Animation"},
    {"play sound", "Starte Sound (Instanzname aus sfx.d)"},
    {"kill", "T\xf6te Focus-NSC."},
    {"set time", "Weltzeit auf x Stunden setzen"},
    {"aigoto", "SC l\xe4uft zum Wegpunkt"},
    {"autocomplement", "Autocomplement ein / aus"},
    {"witness attack", ""},
    {"witness aim", ""},
    {"witness steal", ""},
    {"parserd on", ""},
    {"parserd off", ""},
    {"parserd merge", "Merge 'SRC' oder 'D'-File"},
    {"parserd pcode", "Print Pcode to Vigil."},
    {"force aidetection", ""},
    {"set fthrow", ""},
    {"set fbbox", ""},
    {"apply overlaymds", "Aktiviere ein  Overlay-MDS (MDS-Name)"},
    {"apply randomani", "Aktiviere eine Random-Ani\t (Ani-Name, Random-Ani-Name)"},
    {"apply anifreq", "Setze Frequenz f\xfcr Random-Anis (Ani-Name, Frequenz)"},
    {"set aniscale", ""},
    {"edit particlefx", "Editiere Partikeleffekt-Instanz (Skript-Instanz)"},
    {"start particlefx", "Starte Partikeleffekt (Skript-Instanz)"},
    {"create particlefx", "Erstelle neuen Partikeleffekt (Skript-Instanz)"},
    {"delete particlefx", "L\xf6sche den letzten Partikeleffekt"},
    {"play faceani", "Starte eine Gesichtsanimation"},
};
// Adding or removing a row means changing this number too. Row 0 has to stay "insert", since
// RegisterConsoleCommands treats that index differently.
static_assert(sizeof(kCommands) / sizeof(kCommands[0]) == 52);

// Null while no session exists, so the callers test it before use.
oCGame* Session() { return oCGame::GetGame(); }

oCNpc* Player() { return oCNpc::player; }

// Null both without a session and with a session that has no world yet.
oCWorld* SessionWorld()
{
    oCGame* game = Session();
    return game ? game->GetWorld() : nullptr;
}

// The full stop belongs to the word, so callers append nothing after it.
const char* OnOff(int on) { return on ? "on." : "off."; }

// The player's place ahead: its position + 200 along its at-vector.
zVEC3 AheadOfPlayer(oCNpc* player) { return player->GetWorldPosition() + player->GetWorldAtVector() * 200.0f; }

// The player to another place with its collision off meanwhile.
void BeamPlayer(oCNpc* player, const zVEC3& position)
{
    // Both kinds of collision are off while the position is set, so neither can act on the jump.
    // They are switched on afterwards whatever they were before.
    player->SetStaticCollision(false);
    player->SetDynamicCollision(false);
    player->SetWorldPosition(position);
    player->SetStaticCollision(true);
    player->SetDynamicCollision(true);
}

// A new instance-editing console in place of the old one.
zCCommandConsole* NewInstanceConsole()
{
    // The old console dies here, so a pointer from an earlier call or from GetInstanceConsole must
    // not be kept across this one. The parser is set before the return because the callers go
    // straight on to edit script instances.
    delete s_instanceConsole;
    s_instanceConsole = new zCCommandConsole(0, 0, zTEXT());
    s_instanceConsole->SetParser(ogameParser);
    return s_instanceConsole;
}

// Installed by "edit abilities" as the console's changed function. Only the exact name ATTRIBUTE
// has an effect: the player's wounded state is checked again after its values were edited.
int OnAbilitiesChanged(const zTEXT& name)
{
    if (name == "ATTRIBUTE")
        if (oCNpc* player = Player())
            player->CheckWounded();
    return 1;
}

// Gives 0 for no vob, so callers can compare the kind, and cast on a match, without a null test of
// their own.
int FocusKind(zCVob* vob) { return vob ? vob->vobType : 0; }

zCVob* FocusVob()
{
    oCNpc* player = Player();
    return player ? player->GetFocusVob() : nullptr;
}

// Only writes the answer. The caller must itself return 0, or the line would count as taken.
void UnknownCommand(const zTEXT& w1, zTEXT& reply) { reply = "Nieznana Komenda :" + w1; }

// ---- the rows, by their first word: each returns the evaluator's result ----

int EvalToggle(const zTEXT& w2, zTEXT& reply)
{
    oCGame* game = Session();
    int dummy = 0;
    // Without a session the reference binds to the local dummy, so DESKTOP needs no null test and
    // flips a value nobody reads.
    int& showHud = game ? game->showHud : dummy;
    if (w2 == "DESKTOP") {
        showHud = !showHud;
    } else if (w2 == "DEBUG") {
        zCView::s_debugInfo = !zCView::s_debugInfo;
        reply = zCView::s_debugInfo ? "Debug Infos an." : "Debug Infos aus.";
    } else if (w2 == "SPY") {
        // The state is kept in s_viewerOutput and not read back from zLOG::minLevel, so a level
        // set elsewhere is not noticed here. Off raises the minimum level to 4, on lowers it to 1.
        if (s_viewerOutput) {
            zLOG::minLevel = 4;
            s_viewerOutput = 0;
            reply = "Vigil-Messages off.";
        } else {
            zLOG::minLevel = 1;
            s_viewerOutput = 1;
            reply = "Vigil-Messages on.";
        }
    } else if (w2 == "TEXT") {
        zCView* text = game ? game->GetTextView() : nullptr;
        // The view's place in the screen is itself the on/off state: RemoveChild takes it out if
        // it was there, and a result of 0 means it was not, so it is added.
        if (text && zCView::s_screen && !zCView::s_screen->RemoveChild(text))
            zCView::s_screen->AddChild(text);
    } else if (w2 == "WAYNET") {
        if (game)
            game->showWayNet = !game->showWayNet;
    } else if (w2 == "FRAME") {
        if (game)
            game->showFrameInfo = !game->showFrameInfo;
    } else if (w2 == "ANIINFO") {
        if (game)
            game->showAniInfo = !game->showAniInfo;
    } else if (w2 == "SCREEN") {
        ToggleFullScreen();
    } else if (w2 == "CAMERA") {
        // Also reached by "camera autoswitch", which the evaluator passes on as TOGGLE CAMERA.
        camChanges = !camChanges;
        reply = zTEXT("CamChanges ") + OnOff(camChanges);
    } else if (w2 == "TURNS") {
        oCAIHuman::programTurns = !oCAIHuman::programTurns;
        reply = zTEXT("Turns ") + OnOff(oCAIHuman::programTurns);
    } else if (w2 == "TIME") {
        if (game) {
            game->showClock = !game->showClock;
            reply = zTEXT("Time ") + OnOff(game->showClock);
        }
    } else {
        // Names the second word, since TOGGLE itself was known; UnknownCommand would name the
        // first.
        reply = "Nieznana Komenda: " + w2;
        return 0;
    }
    return 1;
}

int EvalParticles(const zTEXT& w1, const zTEXT& w3, const zTEXT& w4, zTEXT& reply)
{
    // With no earlier START, CREATE or EDIT nothing is reset and the reply stays untouched, yet
    // the line counts as taken.
    if (w1 == "DELETE") {
        if (s_particleEditorMade) {
            oCallService(oconsoleCalls.ParticleReset);
            reply = "ParticleFX deleted";
        }
        return 1;
    }
    s_particleEditorMade = 1;
    if (w1 == "START") {
        // The emitter is set first, then its position, then the effect is recreated from both.
        // "start particlefx X" has an empty fourth word and so places the effect 200 ahead of the
        // player; with any fourth word only the emitter is set.
        oCallService(oconsoleCalls.ParticleSetEmitter, w3);
        if (w4.empty())
            if (oCNpc* player = Player()) {
                oCallService(oconsoleCalls.ParticleSetPosition, AheadOfPlayer(player));
                oCallService(oconsoleCalls.ParticleRecreate);
            }
        reply = w3 + " started.";
    } else if (w1 == "CREATE") {
        oCallService(oconsoleCalls.ParticleWriteInstanceFile, w3);
        reply = w3 + " created.";
    } else {                                                        // EDIT
        zcon.Hide();
        oCallService(oconsoleCalls.ParticleSetEmitter, w3);
        oCallService(oconsoleCalls.ParticleEditInstance);
    }
    return 1;
}

int EvalEdit(const zTEXT& w1, const zTEXT& w2, const zTEXT& w3, const zTEXT& w4, zTEXT& reply)
{
    oCNpc* player = Player();
    // Tested first because EDIT PARTICLEFX shares its code with START, CREATE and DELETE, which
    // the evaluator sends to EvalParticles directly.
    if (w2 == "PARTICLEFX")
        return EvalParticles(w1, w3, w4, reply);
    if (w2 == "COMBAT") {
        zcon.Hide();
        OpenCombatConsole();
    } else if (w2 == "SPECIES") {
        OpenSpeciesConsole();
    } else if (w2 == "ABILITIES") {
        zcon.Hide();
        zCCommandConsole* con = NewInstanceConsole();
        if (player)
            con->EditInstanceByIndex(player->GetInstance(), player);
        con->SetChangedFunc(OnAbilitiesChanged);
    } else if (w2 == "FOCUS") {
        // The focus is checked before a new console is made, so a miss leaves the previous
        // instance console alive and the game console open.
        zCVob* focus = FocusVob();
        if (!focus) {
            reply = "No focus Vob.";
            return 1;
        }
        zcon.Hide();
        zCCommandConsole* con = NewInstanceConsole();
        // The cast to oCVob is made only for these three kinds. Any other focus vob opens the new
        // console without an instance to edit.
        const int kind = FocusKind(focus);
        if (kind == zVOB_TYPE_MOB || kind == zVOB_TYPE_ITEM || kind == zVOB_TYPE_NSC)
            con->EditInstanceByIndex(static_cast<oCVob*>(focus)->GetInstance(), focus);
    } else if (w2 == "THROW") {
        zcon.Hide();
        // The mode is switched before its name and data are fetched, because both getters take no
        // argument and answer for the current mode. "set throw" works on the same mode 3.
        SetFocusMode(3);
        NewInstanceConsole()->EditInstance(GetFocusModeName(), GetFocusMode());
    } else {
        UnknownCommand(w1, reply);
        return 0;
    }
    return 1;
}

int EvalSaveLoad(const zTEXT& w1, const zTEXT& w2, const zTEXT& w3, zTEXT& reply)
{
    oCGame* game = Session();
    // The evaluator calls this with SAVE or LOAD only, so whatever is not SAVE is a load.
    const bool save = w1 == "SAVE";
    if (w2 == "POSITION") {
        if (save) {
            SavePlayerPosition();
            reply = "Position saved.";
        } else {
            LoadPlayerPosition();
            reply = "Position loaded.";
        }
    } else if (save && (w2 == "QWF" || w2 == "TVX" || w2 == "DYNQWF")) {
        // QWF and TVX are saved with the same mode 1, DYNQWF with 2. The name arrives upper-cased
        // like every word, and the reply comes even when no session was there to save.
        if (game)
            game->SaveWorld(w3, w2 == "DYNQWF" ? 2 : 1, 0);
        reply = w3 + " saved.";
    } else if (!save && w2 == "DYNQWF") {
        if (game)
            game->LoadWorld(w3, 4);
        reply = w3 + " loaded.";
    } else if (w2 == "GAME") {
        // Both directions use one fixed file name, so a third word is ignored; no reply is
        // written.
        if (game && save)
            game->SaveGame("SAVEGAME0.TVX");
        else if (game)
            game->LoadGame("SAVEGAME0.TVX");
    } else {
        UnknownCommand(w1, reply);
        return 0;
    }
    return 1;
}

// Null for a missing player, for a service that is not set and for a name the service does not
// find, so callers need a single test. The result is opaque here and only handed back to other
// services.
void* AniInst(oCNpc* player, const zTEXT& name)
{
    return player && oconsoleCalls.GetAniInst ? oconsoleCalls.GetAniInst(player, name) : nullptr;
}

int EvalPlay(const zTEXT& w1, const zTEXT& w2, const zTEXT& w3, zTEXT& reply)
{
    oCNpc* player = Player();
    if (w2 == "ANI") {
        void* ani = AniInst(player, w3);
        if (ani) {
            oCallService(oconsoleCalls.StartAniInst, player, ani, 0);
            reply = "Ani " + w3 + " started.";
        } else {
            reply = "Ani " + w3 + " not found.";
        }
    } else if (w2 == "SOUND") {
        // The effect is played once, as the reply says; the last one is kept
        // while it may still sound.
        zCSoundFX* sfx = zsound ? zsound->LoadSoundFXByIdentifier(w3) : nullptr;
        if (sfx) {
            zsound->PlaySound(sfx, 0);
            // One effect is held at a time. Its reference is given back when the next one has been
            // started, or by ResetGameConsole; a name that is not found leaves the held effect
            // alone.
            if (s_playedSound)
                s_playedSound->Release();
            s_playedSound = sfx;
            reply = "Sound " + w3 + " started.";
        } else {
            reply = "Sound " + w3 + " not found.";
        }
    } else if (w2 == "FACEANI") {
        if (player)
            player->StartFaceAni(w3, 1.0f, -2.0f);
        reply = "FaceAni " + w3 + " started.";
    } else {
        UnknownCommand(w1, reply);
        return 0;
    }
    return 1;
}

int EvalSet(const zTEXT& w1, const zTEXT& w2, const zTEXT& w3, const zTEXT& w4, zTEXT& reply)
{
    oCGame* game = Session();
    zCVob* focus = FocusVob();
    if (w2 == "TIME") {
        oCWorldClock* clock = game ? game->GetWorldClock() : nullptr;
        if (clock) {
            // The day is kept and only the time within it changes: "set time 8 30" passes 8 and
            // 30. The reply reads the time back from the clock instead of echoing the words.
            clock->SetTime(clock->day, w3.ToInt(), w4.ToInt());
            reply = "Weltzeit : " + clock->GetTimeString();
        }
    } else if (w2 == "THROW") {
        const int r = w3.ToInt();
        // The mode stays switched to 3 afterwards. The range is stored squared, so "set throw 500"
        // stores 250000, while the reply shows the plain 500.
        SetFocusMode(3);
        if (oCFocusMode* mode = GetFocusMode())
            mode->itemMaxRange = float(r) * float(r);              // squared in floating point: no overflow
        reply = "Wurfweite : " + zTEXT(float(r), 9);
    } else if (w2 == "FTHROW") {
        // Only an item may be cast to oCItem; without a focus the kind is 0 and the answer is
        // "Failed."
        if (FocusKind(focus) == zVOB_TYPE_ITEM) {
            static_cast<oCItem*>(focus)->SetFlag(0x20000000);
            reply = "Throwflag enabled.";
        } else {
            reply = "Failed.";
        }
    } else if (w2 == "FBBOX") {
        if (focus) {
            // Only switches the box on; repeating the command does not switch it off.
            focus->drawBBox3D = 1;
            reply = "BBox enabled.";
        } else {
            reply = "Failed.";
        }
    } else if (w2 == "ANISCALE") {
        reply = "Aniscale set to " + zTEXT(w3.ToFloat(), 9);
    } else {
        UnknownCommand(w1, reply);
        return 0;
    }
    return 1;
}

int EvalParserDebug(const zTEXT& w2, const zTEXT& w3, zTEXT& reply)
{
    zCScriptParser* parser = ogameParser;
    // Without a parser the line is still taken, with no reply. A second word that matches no row
    // below ends the same way.
    if (!parser)
        return 1;
    if (w2 == "OFF") {
        parser->CloseDebugWindow();
        reply = "Parser Debug Windows off";
    } else if (w2 == "ON") {
        parser->OpenDebugWindow(parser->GetIndex(w3));
        reply = "Parser Debug Windows on";
    } else if (w2 == "MERGE") {
        parser->MergeFile(w3);
        reply = "File " + w3 + " merged.";
    } else if (w2 == "PCODE") {
        parser->ShowPCode(w3);
        reply = "PCode written to Vigil.";
    }
    return 1;
}

int EvalApply(const zTEXT& w2, const zTEXT& w3, const zTEXT& w4, zTEXT& reply)
{
    oCNpc* player = Player();
    if (w2 == "OVERLAYMDS") {
        if (player) {
            // The overlay goes on before the table is built, so the build already finds it
            // applied.
            oCallService(oconsoleCalls.ApplyOverlayMds, player, w3);
            oCallService(oconsoleCalls.BuildAniTable, player);
        }
        reply = w3 + " applied.";
    } else if (w2 == "RANDOMANI") {
        // AniInst accepts a null player, so without one this ends in the "not found" reply. Both
        // names are resolved before anything changes, so a wrong second name leaves the first
        // animation as it was.
        void* ani = AniInst(player, w3);
        void* randomAni = AniInst(player, w4);
        if (!ani) {
            reply = "Ani" + w3 + " not found.";
        } else if (!randomAni) {
            reply = "Ani" + w4 + " not found.";
        } else {
            // The new entry is added with the frequency of the first animation set to 1.0; "apply
            // anifreq" with that animation's name changes it later.
            oCallService(oconsoleCalls.AddRandomAniEntry, ani, randomAni, 1);
            oCallService(oconsoleCalls.SetRandomFrequency, ani, 1.0f);
            reply = "Randomani applied.";
        }
    } else if (w2 == "ANIFREQ") {
        if (void* ani = AniInst(player, w3)) {
            oCallService(oconsoleCalls.SetRandomFrequency, ani, w4.ToFloat());
            reply = "Random-Ani-Freq " + w4;
        } else {
            reply = "Ani" + w3 + " not found.";
        }
    }
    return 1;
}

} // namespace

// ---- Registration ---------------------------------------------------------------------------------------
void ToggleConsole()
{
    // Registration waits for the first opening, and has to come before Toggle so that the console
    // opens with the commands known.
    if (!s_registered)
        RegisterConsoleCommands();
    zcon.Toggle();
}

// Has no guard of its own: a direct call registers everything again, so the test of s_registered
// stays with the caller.
void RegisterConsoleCommands()
{
    zcon.AddEvalFunc(ConsoleEvalFunc);
    // The 2 is the word on which script symbols are completed. This row is registered apart from
    // the others, which is why the loop starts at 1.
    zcon.RegisterSymbolCommand(kCommands[0].name, kCommands[0].help, 2);
    for (size_t i = 1; i < sizeof(kCommands) / sizeof(kCommands[0]); ++i)
        zcon.Register(kCommands[i].name, kCommands[i].help);
    s_registered = 1;
}

// ---- The evaluator ----------------------------------------------------------------------------------------
int ConsoleEvalFunc(const zTEXT& line, zTEXT& reply)
{
    static const zTEXT blank(" "), skip("\r\t ");
    // Words count from 1. "goto waypoint start" gives GOTO, WAYPOINT, START and an empty fourth
    // word; anything after the fourth is dropped. The words are upper-cased in place, so literals
    // compared with them must be in capitals, and names reach the scripts, files and replies in
    // capitals too.
    zTEXT w1 = line.GetWord(1, blank, skip), w2 = line.GetWord(2, blank, skip);
    zTEXT w3 = line.GetWord(3, blank, skip), w4 = line.GetWord(4, blank, skip);
    w1.ToUpper();
    w2.ToUpper();
    w3.ToUpper();
    w4.ToUpper();
    oCGame* game = Session();
    oCNpc* player = Player();

    if (w1 == "INSERT") {
        // Falls through to the final return 1: a name that is not found is still a line this
        // evaluator has taken.
        ConsoleInsertInstance(w2, reply);
    } else if (w1 == "GOTO") {
        if (w2 != "WAYPOINT") {
            UnknownCommand(w1, reply);
            return 0;
        }
        ConsoleGotoWaypoint(w3, reply);
    } else if (w1 == "DELETE") {
        if (w2 != "PARTICLEFX") {
            UnknownCommand(w1, reply);
            return 0;
        }
        return EvalParticles(w1, w3, w4, reply);
    } else if (w1 == "TOGGLE") {
        return EvalToggle(w2, reply);
    } else if (w1 == "START" || w1 == "CREATE") {
        if (w2 != "PARTICLEFX") {
            UnknownCommand(w1, reply);
            return 0;
        }
        return EvalParticles(w1, w3, w4, reply);
    } else if (w1 == "EDIT") {
        return EvalEdit(w1, w2, w3, w4, reply);
    } else if (w1 == "CAMERA") {
        if (w2 == "AUTOSWITCH")
            return EvalToggle("CAMERA", reply);
        if (w2 != "MODE") {
            UnknownCommand(w1, reply);
            return 0;
        }
        if (zCAICamera* cam = game ? game->GetCameraAI() : nullptr)
            cam->LoadCamSys(w3, 1, zCArray<zCVob*>());
        reply = "Switched CamMode.";
    } else if (w1 == "CHEAT") {
        if (w2 == "GOD") {
            // A static of oCNpc, so it is switched even when there is no player.
            oCNpc::godMode = !oCNpc::godMode;
            reply = oCNpc::godMode ? "Godmode on." : "Godmode off";
        } else if (w2 == "FULL") {
            if (player)
                player->RefillAttributes();
            reply = "Player healed.";
        } else {
            UnknownCommand(w1, reply);
            return 0;
        }
    } else if (w1 == "SAVE" || w1 == "LOAD") {
        return EvalSaveLoad(w1, w2, w3, reply);
    } else if (w1 == "AIGOTO") {
        // The waypoint is the second word here, whereas "goto waypoint" takes it as the third.
        if (player)
            player->QueueGoRoute(w2);
        reply = "AI_Goto started (" + w2 + ").";                   // the waypoint it used
    } else if (w1 == "PLAY") {
        return EvalPlay(w1, w2, w3, reply);
    } else if (w1 == "KILL") {
        // The kind decides the cast: an NPC gets 10000 points of damage by way of ReceiveDamage, a
        // mob a Hit of the same size. A focus of any other kind is left alone without a reply.
        zCVob* focus = FocusVob();
        if (!focus)
            reply = "No focus npc.";
        else if (FocusKind(focus) == zVOB_TYPE_NSC)
            static_cast<oCNpc*>(focus)->ReceiveDamage(10000, 0, 0, 0);
        else if (FocusKind(focus) == zVOB_TYPE_MOB)
            static_cast<oCMob*>(focus)->Hit(10000);
    } else if (w1 == "SET") {
        return EvalSet(w1, w2, w3, w4, reply);
    } else if (w1 == "AUTOCOMPLEMENT") {
        // The state is read before it is flipped, so the reply names the new state: on before
        // gives "off" now.
        const int on = zcon.GetAutoCompletion();
        reply = on ? "Autocomplement off." : "Autocomplement on.";
        zcon.SetAutoCompletion(!on);
    } else if (w1 == "WITNESS") {
        // AIM maps to 0, a valid deed, so "none of these" has to be -1 and the test below is >= 0
        // rather than non-zero.
        const int deed = w2 == "ATTACK" ? 1 : w2 == "AIM" ? 0 : w2 == "STEAL" ? 2 : -1;
        if (deed >= 0 && player)
            player->CheckWitnesses(nullptr, deed);
        reply = "Witness called.";
    } else if (w1 == "ZMARK") {
        if (oCWorld* world = SessionWorld())
            MarkOccluderPolys(world->GetBspTree().GetMesh());
        reply = "Occluder Polys marked.";
    } else if (w1 == "PARSERD") {
        return EvalParserDebug(w2, w3, reply);
    } else if (w1 == "FORCE") {
        if (w2 == "AIDETECTION") {
            if (player) {
                player->perceptionTimer = 300000;
                player->PerceiveSurroundings();
            }
            reply = "AI Detection started.";
        }
    } else if (w1 == "APPLY") {
        return EvalApply(w2, w3, w4, reply);
    } else {
        UnknownCommand(w1, reply);
        return 0;
    }
    return 1;
}

// ---- The helpers the rows call --------------------------------------------------------------------------
void ConsoleInsertInstance(const zTEXT& instanceName, zTEXT& reply)
{
    // One answer serves every failure: an empty or unknown name, a symbol that is no instance, no
    // world, no player, an unsupported class, or a vob that could not be created.
    const zTEXT notFound = "'" + instanceName + "' not found.";
    oCWorld* world = SessionWorld();
    oCNpc* player = Player();
    zCScriptParser* parser = ogameParser;
    // An index of 0 or more implies a parser, so once the symbol test below has passed, parser is
    // used without another null check.
    const int index = parser && !instanceName.empty() ? parser->GetIndex(instanceName) : -1;
    zCScriptSymbol* symbol = index >= 0 ? parser->GetSymbol(index) : nullptr;
    if (!symbol || symbol->type != zPAR_TYPE_INSTANCE || !world || !player) {
        reply = notFound;
        return;
    }
    zCScriptSymbol* cls = symbol->GetParent();
    // An instance may derive from its class directly or through a prototype. One prototype is
    // stepped over, so instance, prototype, C_NPC ends at C_NPC; a second prototype in between
    // would match no class.
    if (cls && cls->type == zPAR_TYPE_PROTOTYPE)
        cls = cls->GetParent();
    int kind = 0;
    // Symbols are compared by address. The test of cls matters: a missing parent is null, and so
    // might be the lookup of a class the scripts do not declare, and the two would then count as
    // equal.
    if (cls && cls == parser->GetSymbolByName("C_NPC"))
        kind = zVOB_TYPE_NSC;
    else if (cls && cls == parser->GetSymbolByName("C_Item"))
        kind = zVOB_TYPE_ITEM;
    else if (cls && cls == parser->GetSymbolByName("C_MOB"))
        kind = zVOB_TYPE_MOB;
    zCVob* vob = kind ? world->CreateVob(kind, index) : nullptr;
    if (!vob) {
        reply = notFound;
        return;
    }
    if (kind == zVOB_TYPE_NSC)
        s_lastInsertedNpc = static_cast<oCNpc*>(vob);
    // The position is set before the insertion, so the world takes the vob in at the place where
    // it is meant to stand.
    vob->SetWorldPosition(AheadOfPlayer(player));
    world->InsertVobInWorld(vob);
    reply = "'" + instanceName + "' inserted";
}

void ConsoleGotoWaypoint(const zTEXT& waypointName, zTEXT& reply)
{
    oCWorld* world = SessionWorld();
    oCNpc* player = Player();
    zTEXT name = waypointName;
    zCWayNode* node = world && world->GetWayNet() ? world->GetWayNet()->FindWayNodeByName(name) : nullptr;
    if (!node || !player) {
        reply = "Waypoint not found.";
        return;
    }
    // The player is put 100 above the node: a node at height 50 puts it at 150.
    BeamPlayer(player, node->GetPosition() + zVEC3(0.0f, 100.0f, 0.0f));
    if (oCGame* game = Session())
        if (zCAICamera* cam = game->GetCameraAI()) {
            int code = 0x20000;
            cam->SetEventFlags(code);
        }
    reply = "Player beamed to Waypoint " + waypointName + ".";
}

void ToggleFullScreen()
{
    // Any mode other than 1 goes to 1, and 1 goes to 0. Without a renderer nothing happens.
    if (zrenderer)
        zrenderer->Vid_FullScreen(zrenderer->Vid_GetFullScreen() != 1 ? 1 : 0);
}

void SavePlayerPosition()
{
    // Without a player the position saved earlier is kept.
    if (oCNpc* player = Player())
        s_savedPosition = player->GetWorldPosition();
}

void LoadPlayerPosition()
{
    // The saved position is not used up, so it can be loaded any number of times.
    if (oCNpc* player = Player())
        BeamPlayer(player, s_savedPosition);
}

void MarkOccluderPolys(zCMesh* mesh)
{
    if (!mesh)
        return;
    // One new material is shared by all marked polygons, and each call makes another.
    zCMaterial* mat = new zCMaterial;
    mat->name = "Occluder_Poly_Mat";
    mat->name.ToUpper();
    mat->color.r = 255;
    mat->color.g = 50;
    mat->color.b = 50;
    for (int i = 0; i < mesh->numPoly; ++i) {
        zCPolygon* poly = mesh->polyList[i];
        // Entries of the list may be null. Only polygons with flag bit 4 set are changed, and
        // their former material is not remembered, so nothing here can undo the marking.
        if (poly && (poly->flags & 4))
            poly->SetMaterial(mat);
    }
    mat->Release();                                                 // the polygons hold it now
}

// ---- Read by tests --------------------------------------------------------------------------------------
int AreConsoleCommandsRegistered() { return s_registered; }
oCNpc* GetLastInsertedNpc() { return s_lastInsertedNpc; }
// Valid until the next instance console is made or ResetGameConsole runs; null before the first.
zCCommandConsole* GetInstanceConsole() { return s_instanceConsole; }

// Puts this module's own state back to its starting values. Lines already registered with zcon and
// the level in zLOG::minLevel are not touched here, and with s_registered at 0 the next
// ToggleConsole registers again.
void ResetGameConsole()
{
    s_registered = 0;
    s_savedPosition = zVEC3(0.0f);
    s_lastInsertedNpc = nullptr;
    s_particleEditorMade = 0;
    s_viewerOutput = 1;
    delete s_instanceConsole;
    s_instanceConsole = nullptr;
    // Gives back the reference kept by "play sound"; the pointer is cleared afterwards so that a
    // second reset does not release it twice.
    if (s_playedSound)
        s_playedSound->Release();
    s_playedSound = nullptr;
    ResetTuningConsoles();
}
