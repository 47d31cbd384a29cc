// ============================================================================
//  oVisFXEditor.cpp
// ============================================================================
#include "oVisFXEditor.h"

#include "oNpc.h"
#include "oParticleEditor.h"
#include "oVisFX.h"

#include "zBSP.h"
#include "zBSP_Filing.h"
#include "zConsole.h"
#include "zError.h"
#include "zParser.h"
#include "zSound.h"
#include "zVob.h"
#include "zWorld.h"

#include <cstdlib>

zCVob* (*oVisFXEditorPlayer)() = nullptr;

namespace {

constexpr float kTargetRange = 2000.0f;                         // half the side of the box searched for NPCs
constexpr float kAheadDistance = 400.0f;                        // the target point without an NPC
constexpr int kMaxEditorKeys = 64;                              // as many as position keys bind
const char* const kInstanceFile = "config\\visualfxinst.d";

CFXVis_Base* s_fx = nullptr;                                    // the current effect, the editor's own
zCCommandConsole* s_fxConsole = nullptr;
zCCommandConsole* s_keyConsole = nullptr;
CEmitterKey* s_keyConsoleKey = nullptr;                         // the key the key console edits
zCArray<zCCommandConsole*> s_retired;                           // emptied, deleted at the next line
zCVob* s_origin = nullptr;                                      // the player, set before every use

zCVob* Player()
{
    return oVisFXEditorPlayer ? oVisFXEditorPlayer() : static_cast<zCVob*>(oCNpc::player);
}

// The console may be evaluating the line that replaces it: it is emptied now
// (hidden, no entries, evaluators or callback) and deleted later.
void RetireConsole(zCCommandConsole*& console)
{
    if (!console)
        return;
    if (console == s_keyConsole)
        s_keyConsoleKey = nullptr;
    console->Reset();
    s_retired.Append(console);
    console = nullptr;
}

// Called when a line reaches the editor: no retired console is evaluating now.
void DeleteRetiredConsoles()
{
    for (int i = 0; i < s_retired.GetNumInArray(); i++)
        delete s_retired[i];
    s_retired.FreeArray();
}

// The effect is going: its consoles edit its memory.
void ForgetFX(CFXVis_Base* fx)
{
    if (fx != s_fx)
        return;
    s_fx = nullptr;
    RetireConsole(s_fxConsole);
    RetireConsole(s_keyConsole);
}

void DeleteFX()
{
    delete s_fx;                                                // ForgetFX clears the reference
    s_fx = nullptr;
}

zCCommandConsole* NewEditorConsole(int x, int y, zTConsoleChangedFunc changed)
{
    zCCommandConsole* console = new zCCommandConsole(x, y, zTEXT());
    console->SetPosition(x, y);
    console->SetParser(CFXVis_Base::GetParser());
    console->SetChangedFunc(changed);
    console->AddEvalFunc(EvalFXCommand);
    console->AddEvalFunc(EvalFXKeyCommand);
    console->Register("EDIT FX", "edits a special effect");
    console->Register("RESET", "resets act emitter key to the given base fx in magic editor");
    console->Register("RESETALL", "resets all emitter keys to the given base fx in magic editor");
    return console;
}

// The parser knows the name as an instance of the class.
bool KnowsInstance(const zTEXT& name, const char* className)
{
    zCScriptParser* parser = CFXVis_Base::GetParser();
    const int index = parser ? parser->GetIndex(name) : -1;
    return index >= 0 && parser->IsInstanceOfClass(index, className);
}

bool KnowsSymbol(const zTEXT& name)
{
    zCScriptParser* parser = CFXVis_Base::GetParser();
    return parser && parser->GetIndex(name) >= 0;
}

// An empty instance appended to the editor's file, then the set parsed again.
int WriteEffectInstance(const zTEXT& name, const char* className)
{
    zTEXT upper = name;
    upper.ToUpper();
    if (!oIsScriptIdentifier(upper) || !oAppendEmptyInstance(kInstanceFile, upper, className))
        return 0;
    CFXVis_Base::InitVisualFXParser();
    return 1;
}

zVEC3 AheadOf(zCVob* vob) { return vob->GetWorldPosition() + vob->GetWorldAtVector() * kAheadDistance; }

// The effect from the player at its target.
void InitFromPlayer(CFXVis_Base* fx)
{
    s_origin = Player();
    if (!s_origin || !s_origin->homeWorld) {
        zLOG::Warn("C: magic editor: no player in a world, the effect is not started");
        return;
    }
    if (zCVob* target = FindFXTarget())
        fx->Init(s_origin, target);
    else
        fx->Init(s_origin, AheadOf(s_origin));
}

// The target found again and the path recomputed.
void Retarget(CFXVis_Base* fx)
{
    s_origin = Player();
    if (s_origin) {
        if (zCVob* target = FindFXTarget())
            fx->SetTarget(target);
        else
            fx->SetTargetPosition(AheadOf(s_origin));
    }
    fx->CalcTrajectory();
}

void DeleteKeysFrom(CFXVis_Base* fx, int first)
{
    for (int i = first; i < fx->keys.GetNumInArray(); i++) {
        CEmitterKey* key = fx->keys[i];
        if (key == s_keyConsoleKey)
            RetireConsole(s_keyConsole);
        if (fx->activeKey == key)
            fx->activeKey = nullptr;
        if (fx->lastKey == key)
            fx->lastKey = nullptr;
        delete key;
    }
    fx->keys.numInArray = first;
}

// Keys 1..n in the names the effect's position keys bind; unknown ones are
// appended to the script file and the set is parsed once after all of them.
void AddKeysUpTo(CFXVis_Base* fx, int n)
{
    if (n > kMaxEditorKeys) {
        zLOG::Warn("C: magic editor: EMTRJNUMKEYS " + zTEXT(n) + " is more than " + zTEXT(kMaxEditorKeys) +
                   " keys, " + zTEXT(kMaxEditorKeys) + " made");
        n = kMaxEditorKeys;
    }
    bool appended = false;
    for (int k = fx->keys.GetNumInArray() + 1; k <= n; k++) {
        CEmitterKey* key = new CEmitterKey;
        key->SetDefaultByFX(fx);
        key->name = fx->GetName() + "_KEY_" + zTEXT(k);
        fx->keys.Append(key);
        if (!KnowsSymbol(key->name))
            appended |= oAppendEmptyInstance(kInstanceFile, key->name, "C_ParticleFXEmitKey") != 0;
    }
    if (appended)
        CFXVis_Base::InitVisualFXParser();
}

void OnNumKeysChanged(CFXVis_Base* fx)
{
    const int k = fx->keys.GetNumInArray();
    const int n = fx->block.emTrjNumKeys;
    if (k > 0 && n < k)
        DeleteKeysFrom(fx, n > 0 ? n : 0);
    else if (n > k)
        AddKeysUpTo(fx, n);
}

// The phase a KEY line names ("INVEST_2"), or empty when word 2 is no phase
// (or INVEST with a level outside 1..20).
zTEXT PhaseOf(const zTEXT& w2, const zTEXT& w3)
{
    for (const char* phase : { "OPEN", "INIT", "CAST", "STOP", "COLLIDE" })
        if (w2 == phase)
            return w2;
    if (w2 == "INVEST") {
        const int level = std::atoi(w3.c_str());
        if (level >= 1 && level <= kFXMaxInvestLevel)
            return "INVEST_" + zTEXT(level);
    }
    return zTEXT();
}

int EditFX(const zTEXT& name, zTEXT& reply)
{
    // A name that is not an identifier, or that the scripts use for something
    // other than an effect, would break the script set once written.
    if (!oIsScriptIdentifier(name) || (KnowsSymbol(name) && !KnowsInstance(name, "CFX_BASE"))) {
        reply = "fx id invalid";
        return 1;
    }
    if (s_fx && s_fx->GetName() == name) {
        s_fx->OpenEditor();
        return 1;
    }
    CFXVis_Base::s_editorForget = ForgetFX;
    const bool hadFX = s_fx != nullptr;
    DeleteFX();
    s_fx = new CFXVis_Base;
    if (KnowsInstance(name, "CFX_BASE")) {
        s_fx->SetByScript(name);
        if (hadFX)
            reply = "deleted old fx";
    } else {
        reply = "unknown fx identifier: " + name + " creating new";
        s_fx->instanceName = name;
        WriteFXInstance(name);
        if (!hadFX && KnowsInstance(name, "CFX_BASE"))
            s_fx->SetByScript(name);
    }
    InitFromPlayer(s_fx);
    if (s_fx)                                                   // a Fatal start may have taken it
        s_fx->OpenEditor();
    return 1;
}

} // namespace

// ---- The evaluators -----------------------------------------------------------------------------
int EvalFXCommand(const zTEXT& line, zTEXT& reply)
{
    DeleteRetiredConsoles();
    zTEXT up = line;
    up.ToUpper();
    const zTEXT w1 = up.GetWord(1, " "), w2 = up.GetWord(2, " "), w3 = up.GetWord(3, " ");
    if (w1 == "EDIT") {
        if (w2 != "FX")
            return 0;
        if (w3.empty()) {
            reply = "fx id invalid";
            return 1;
        }
        return EditFX(w3, reply);
    }
    if (up == "SETDRAWBBOX") {
        CFXVis_Base::s_editorDrawBBoxes = !CFXVis_Base::s_editorDrawBBoxes;
        reply = CFXVis_Base::s_editorDrawBBoxes ? "enabled drawing fx bounding boxes" : "disabled drawing fx bounding boxes";
    } else if (up == "DRAWTRJ") {
        CFXVis_Base::s_editorDrawTrajectories = !CFXVis_Base::s_editorDrawTrajectories;
        reply = CFXVis_Base::s_editorDrawTrajectories ? "enabled drawing fx trajectory" : "disabled drawing fx trajectory";
    } else if (up == "RESET") {
        if (!s_fx || !s_fx->activeKey) {
            reply = "no act fx!";
            return 1;
        }
        s_fx->activeKey->SetDefaultByFX(s_fx);
        reply = "act key reseted";
    } else if (up == "RESETALL") {
        if (!s_fx) {
            reply = "no act fx!";
            return 1;
        }
        s_fx->ResetAllKeys();
        reply = "all keys reseted";
    } else if (up == "STOP") {
        DeleteFX();
        reply = "deleted";
    } else {
        return 0;
    }
    return 1;
}

int EvalFXKeyCommand(const zTEXT& line, zTEXT& reply)
{
    DeleteRetiredConsoles();
    zTEXT up = line;
    up.ToUpper();
    if (up == "PLAY") {
        if (s_fx)
            s_fx->EmptyHook23(5, 0, 0);
        return 0;
    }
    const zTEXT w1 = up.GetWord(1, " "), w2 = up.GetWord(2, " "), w3 = up.GetWord(3, " ");
    if (w1 != "KEY")
        return 0;
    if (!s_fx) {
        reply = "no act fx!";
        return 1;
    }
    CEmitterKey* key = nullptr;
    const zTEXT phase = PhaseOf(w2, w3);
    int index = -1;
    if (w2 == "INVEST" && phase.empty())
        return 0;                                               // no level of an invest phase
    if (!phase.empty()) {
        const int found = s_fx->FindKey(phase);
        if (found >= 0) {
            key = s_fx->keys[found];
        } else {
            key = new CEmitterKey;
            key->name = s_fx->GetName() + "_KEY_" + phase;
            s_fx->keys.Append(key);
        }
    } else {
        index = std::atoi(w2.c_str());
        if (index < 0 || index >= s_fx->keys.GetNumInArray())
            return 0;
        key = s_fx->keys[index];
    }
    if (!KnowsInstance(key->name, "C_PARTICLEFXEMITKEY")) {
        reply = "key not found... creating";
        if (index >= 0)
            key->name = s_fx->GetName() + "_KEY" + zTEXT(index);
        key->SetDefaultByFX(s_fx);
        if (!KnowsSymbol(key->name))
            WriteEmitterKeyInstance(key->name);
    }
    s_fx->activeKey = key;
    if (w2 != "OPEN")
        s_fx->ApplyEmitterKey(key);
    key->Edit();
    return 1;
}

// ---- The consoles -----------------------------------------------------------------------------------
void CFXVis_Base::OpenEditor()
{
    zcon.Hide();
    RetireConsole(s_fxConsole);
    s_fxConsole = NewEditorConsole(0, 0, OnFXFieldChanged);
    s_fxConsole->EditInstance(instanceName, &block);
    if (keys.GetNumInArray() > 0) {
        activeKey = keys[0];
        keys[0]->Edit();
    }
    s_fxConsole->SetFocus();
}

void CEmitterKey::Edit()
{
    RetireConsole(s_keyConsole);
    s_keyConsole = NewEditorConsole(4100, 0, OnFXKeyFieldChanged);
    s_keyConsole->EditInstance(name, static_cast<oSEmitKeyBlock*>(this));
    s_keyConsoleKey = this;
    s_keyConsole->SetFocus();
}

int OnFXFieldChanged(const zTEXT& field)
{
    CFXVis_Base* fx = s_fx;
    if (!fx)
        return 1;
    zTEXT name = field;
    name.ToUpper();
    if (name == "EMTRJNUMKEYS") {
        OnNumKeysChanged(fx);
    } else if (name == "VISNAME") {
        fx->InitVisual(zFXUpperSlot(fx->block.visName_S));
    } else if (name == "LIGHTPRESETNAME") {
        fx->ReplaceLight(zFXUpperSlot(fx->block.lightPresetName));
    } else if (name == "SFXID") {
        fx->ReplaceSound(fx->block.sfxID.Get());
    } else if (name == "EMCHECKCOLLISION") {
        fx->SetCollisionCheck(fx->block.emCheckCollision);
    }
    fx->ParseStrings();
    Retarget(fx);
    return 1;
}

// The key whose field changed is the one the key console edits; the effect's
// own phases may have made another key the active one since it was opened.
int OnFXKeyFieldChanged(const zTEXT& field)
{
    CFXVis_Base* fx = s_fx;
    CEmitterKey* key = s_keyConsoleKey ? s_keyConsoleKey : fx ? fx->activeKey : nullptr;
    if (!fx || !key)
        return 1;
    fx->activeKey = key;
    zTEXT name = field;
    name.ToUpper();
    if (name == "SFXID") {
        if (key->sfx) {
            if (key->sfxHandle && zsound && zsound->IsSoundActive(key->sfxHandle))
                zsound->StopSound(key->sfxHandle);
            key->sfx->Release();
            key->sfx = nullptr;
        }
        key->sfxHandle = 0;
        if (!key->sfxID.Get().empty() && zsound)
            key->sfx = zsound->LoadSoundFXByIdentifier(key->sfxID.Get());
    }
    s_origin = Player();
    key->ParseStrings();
    fx->ApplyEmitterKey(key);
    Retarget(fx);
    return 1;
}

// ---- Targets and script files -----------------------------------------------------------------------
zCVob* FindFXTarget()
{
    s_origin = Player();
    zCVob* player = s_origin;
    if (!player || !player->homeWorld)
        return nullptr;
    const zVEC3 at = player->GetWorldPosition();
    zAABB3D box;
    box.mins = at - zVEC3(kTargetRange);
    box.maxs = at + zVEC3(kTargetRange);
    zCArray<zCVob*> found;
    if (zCBspTreeNodeBase* root = player->homeWorld->GetBspTree().GetRoot())
        root->GatherVobsInBox(found, box);
    for (int i = 0; i < found.GetNumInArray(); i++)
        if (found[i] != player && found[i]->vobType == zVOB_TYPE_NSC)
            return found[i];
    return nullptr;
}

int WriteFXInstance(const zTEXT& name) { return WriteEffectInstance(name, "CFx_Base"); }

int WriteEmitterKeyInstance(const zTEXT& name) { return WriteEffectInstance(name, "C_ParticleFXEmitKey"); }

// ---- Read by tests ------------------------------------------------------------------------------------
CFXVis_Base* GetEditorFX() { return s_fx; }
zCCommandConsole* GetFXConsole() { return s_fxConsole; }
zCCommandConsole* GetFXKeyConsole() { return s_keyConsole; }

void ResetVisFXEditor()
{
    DeleteFX();
    RetireConsole(s_fxConsole);
    RetireConsole(s_keyConsole);
    DeleteRetiredConsoles();
    CFXVis_Base::s_editorDrawBBoxes = CFXVis_Base::s_editorDrawTrajectories = 0;
    s_origin = nullptr;
}
