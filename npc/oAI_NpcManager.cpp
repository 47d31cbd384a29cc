// ============================================================================
//  oAI_NpcManager.cpp - the NPC command manager: records, starters, dispatch
//  (the executors of speech and cutscenes: oAI_NpcManager_Speech.cpp)
// ============================================================================
#include "oAI_NpcManager.h"

#include "zModel.h"
#include "zSound.h"

oCAI_NpcHost* (*oCAI_NpcManager::playerHook)() = nullptr;

namespace {

const char* const kTypeNames[AIT_NUM_TYPES] = {
    "AIT_NOTHING", "AIT_PLAYSOUND", "AIT_PLAYANI", "AIT_DRAWWEAPON", "AIT_DRAWWEAPON1", "AIT_DRAWWEAPON2",
    "AIT_REMOVEWEAPON", "AIT_REMOVEWEAPON1", "AIT_REMOVEWEAPON2", "AIT_CHOOSENEXTWEAPON", "AIT_TURN",
    "AIT_TURNTOVEC", "AIT_TURNTOVOB", "AIT_TURNAWAY", "AIT_ROBUSTTRACE", "AIT_GOROUTE", "AIT_GOTOVOB",
    "AIT_STEPBACKWARD", "AIT_STEPFORWARD", "AIT_WASHIT", "AIT_HIT", "AIT_PLAYANISND", "AIT_GOANDTURN1",
    "AIT_GOANDTURNPOS", "AIT_GOTOPOS", "AIT_GODIR", "AIT_WALLFOLLOW", "AIT_FIGHT", "AIT_BOWFIGHT",
    "AIT_BOWSHOOT", "AIT_BOWAIM", "AIT_THROWITEMINHAND", "AIT_DROPITEMINHAND", "AIT_DROPITEMINLEFTHAND",
    "AIT_TAKEWEAPON", "AIT_TAKEMOB", "AIT_DROPMOB", "AIT_THROWMOB", "AIT_PUTTORCHLEFT", "AIT_PUTTORCHRIGHT",
    "AIT_SETTOATTACK", "AIT_SETTOFLEE", "AIT_SETTOIDLE", "AIT_SETWALKMODE", "AIT_JUMPFORWARD", "AIT_CLIMBUP",
    "AIT_RECOVERFROMFALL", "AIT_FIGHTAIM", "AIT_DROPALL", "AIT_JUMPUPLOW", "AIT_JUMPUPMID", "AIT_STAND",
    "AIT_DROPFALL", "AIT_AUTOHIT", "AIT_WAIT", "AIT_SIT", "AIT_SITCHAIR", "AIT_LIE", "AIT_LIEBED", "AIT_PARADE",
    "AIT_CALCHIT", "AIT_POINTAT", "AIT_POINTATVOB", "AIT_STOPPOINTAT", "AIT_CREATEHIT", "AIT_ASK", "AIT_LOOKAT",
    "AIT_STOPLOOKAT", "AIT_EXCHANGETORCH", "AIT_TROLL_GRABS_GOBBO", "AIT_START_GRAB", "AIT_GOBBO_FLIES",
    "AIT_LOSEHEAD", "AIT_TAKEHEAD", "AIT_TAKEDEADGOBBO", "AIT_ACIDATTACK", "AIT_WATERATTACK",
    "AIT_DROPDEADGOBBO", "AIT_WATCHVOB", "AIT_EQUIPMELEEWEAPON", "AIT_EQUIPRANGEDWEAPON", "AIT_EQUIPARMOR",
    "AIT_UNEQUIPMELEEWEAPON", "AIT_UNEQUIPRANGEDWEAPON", "AIT_UNEQUIPARMOR", "AIT_DRINK", "AIT_DEFEND",
    "AIT_CHECKANDSTARTPARADE", "AIT_STANDUP", "AIT_LEAN", "AIT_WEAPONUP", "AIT_DROPITEM", "AIT_TAKEITEM",
    "AIT_FOLLOW", "AIT_OUTPUT", "AIT_BLOWAWAY", "AIT_FLEE", "AIT_WHIRLAROUND", "AIT_PLAYCUTSCENE", "AIT_DOSTATE",
    "AIT_LOOKFORITEM", "AIT_REMOVEFROMHAND", "AIT_WAITTILLEND", "AIT_USEMOB",
};

} // namespace

// ----------------------------------------------------------------------------
//  oCAI_NpcCommand
// ----------------------------------------------------------------------------
oCAI_NpcCommand::~oCAI_NpcCommand()
{
    SetSoundFX(nullptr);
}

void oCAI_NpcCommand::SetSoundFX(zCSoundFX* fx)
{
    if (soundFX)
        soundFX->Release();
    soundFX = fx;
}

// ----------------------------------------------------------------------------
//  The queue
// ----------------------------------------------------------------------------
const char* oCAI_NpcManager::GetTypeName(int type)
{
    return type >= 0 && type < AIT_NUM_TYPES ? kTypeNames[type] : "";
}

int oCAI_NpcManager::AppendNpcCommand(oCAI_NpcCommand* command)
{
    command->npc = npc;
    command->queuedInCutscene = npc && npc->IsInCutscene() ? 1 : 0;
    return AppendCommand(command);
}

int oCAI_NpcManager::PrependNpcCommand(oCAI_NpcCommand* command)
{
    command->npc = npc;
    command->queuedInCutscene = npc && npc->IsInCutscene() ? 1 : 0;
    return PrependCommand(command);
}

void oCAI_NpcManager::DeleteCommandsOfType(int type)
{
    for (int i = 0; i < GetNumCommands(); ++i)
        if (static_cast<oCAI_NpcCommand*>(GetCommand(i))->commandType == type)
            DeleteCommand(GetCommand(i));
}

void oCAI_NpcManager::DeleteAllCommands()
{
    if (!npc) {
        zCAIManager::DeleteAllCommands();
        return;
    }
    if (zCModel* model = npc->GetHostModel())
        model->StopAnisOfLayers(2, 1000);
    npc->StopFaceAni("V_TALK");
    if (npc->IsInCutscene()) {
        // What was queued before the cutscene waits for its end.
        for (int i = 0; i < GetNumCommands(); ++i)
            if (static_cast<oCAI_NpcCommand*>(GetCommand(i))->queuedInCutscene)
                DeleteCommand(GetCommand(i));
    } else {
        zCAIManager::DeleteAllCommands();
    }
    npc->SetStateChangeAllowed(1);
}

bool oCAI_NpcManager::ExecuteCommand(zCAICommand* command)
{
    if (command->IsDeleted())
        return false;
    currentCommand = static_cast<oCAI_NpcCommand*>(command);
    if (npc && npc->IsInCutscene() && !currentCommand->queuedInCutscene)
        return false;
    if (npc)
        npc->SetStateChangeAllowed(currentCommand->allowStateChange);
    switch (currentCommand->commandType) {
    case AIT_PLAYSOUND:     return ExecPlaySound();
    case AIT_PLAYANI:       return ExecPlayAni();
    case AIT_PLAYANISND:    return ExecPlayAniSound();
    case AIT_OUTPUT:        return ExecOutput();
    case AIT_PLAYCUTSCENE:  return ExecPlayCutscene();
    case AIT_ASK:           return ExecAsk();
    case AIT_WAIT:          return ExecWait();
    default:
        if (currentCommand->commandType <= AIT_NOTHING || currentCommand->commandType >= AIT_NUM_TYPES)
            return true;
        return ExecOtherCommand();
    }
}

// ----------------------------------------------------------------------------
//  Starters
// ----------------------------------------------------------------------------
oCAI_NpcCommand* oCAI_NpcManager::NewCommand(int type)
{
    return new oCAI_NpcCommand(type);
}

zCModelAniInst* oCAI_NpcManager::FindAni(const zTEXT& name)
{
    zCModel* model = npc ? npc->GetHostModel() : nullptr;
    return model && !name.empty() ? model->GetAniInst(name) : nullptr;
}

int oCAI_NpcManager::QueuePlaySound(const zTEXT& sound, const zTEXT& text)
{
    oCAI_NpcCommand* command = NewCommand(AIT_PLAYSOUND);
    command->name = sound;
    command->text = text;
    return AppendNpcCommand(command);
}

int oCAI_NpcManager::QueuePlayAni(const zTEXT& aniName)
{
    oCAI_NpcCommand* command = NewCommand(AIT_PLAYANI);
    command->ani = FindAni(aniName);
    return AppendNpcCommand(command);
}

int oCAI_NpcManager::QueuePlayAniSound(const zTEXT& aniName, const zTEXT& sound, const zTEXT& text)
{
    zTEXT ani = aniName, snd = sound;
    ani.ToUpper();
    snd.ToUpper();
    oCAI_NpcCommand* command = NewCommand(AIT_PLAYANISND);
    command->ani = FindAni(ani);
    if (zsound && !snd.empty())
        command->SetSoundFX(zsound->LoadSoundFX(snd));
    command->name = text;
    return AppendNpcCommand(command);
}

int oCAI_NpcManager::QueueGoRoute(const zTEXT& waypoint)
{
    oCAI_NpcCommand* command = NewCommand(AIT_GOROUTE);
    command->name = waypoint;
    return AppendNpcCommand(command);
}

int oCAI_NpcManager::QueuePointAtVob(zCVob* vob)
{
    oCAI_NpcCommand* command = NewCommand(AIT_POINTATVOB);
    command->targetVob = vob;
    command->SetOverlay(1);
    return AppendNpcCommand(command);
}

int oCAI_NpcManager::QueueLookAt(zCVob* vob)
{
    oCAI_NpcCommand* command = NewCommand(AIT_LOOKAT);
    command->targetVob = vob;
    command->SetOverlay(1);
    return AppendNpcCommand(command);
}

int oCAI_NpcManager::QueueWait(float seconds)
{
    oCAI_NpcCommand* command = NewCommand(AIT_WAIT);
    command->value1 = seconds * 1000.0f;
    return AppendNpcCommand(command);
}

int oCAI_NpcManager::QueueTurnToVob(zCVob* vob)
{
    oCAI_NpcCommand* command = NewCommand(AIT_TURNTOVOB);
    command->targetVob = vob;
    return AppendNpcCommand(command);
}

int oCAI_NpcManager::QueueDrawWeapon1(int weaponMode)
{
    oCAI_NpcCommand* command = NewCommand(AIT_DRAWWEAPON1);
    command->intArg1 = weaponMode;
    return AppendNpcCommand(command);
}

int oCAI_NpcManager::QueueRemoveWeapon1()
{
    return AppendNpcCommand(NewCommand(AIT_REMOVEWEAPON1));
}

int oCAI_NpcManager::QueueSitChair()
{
    return AppendNpcCommand(NewCommand(AIT_SITCHAIR));
}

int oCAI_NpcManager::QueueLieBed()
{
    return AppendNpcCommand(NewCommand(AIT_LIEBED));
}

int oCAI_NpcManager::QueueStandUp()
{
    return AppendNpcCommand(NewCommand(AIT_STANDUP));
}

int oCAI_NpcManager::QueueOutput(int unit)
{
    oCAI_NpcCommand* command = NewCommand(AIT_OUTPUT);
    command->intArg1 = unit;
    return AppendNpcCommand(command);
}

int oCAI_NpcManager::QueuePlayCutscene(const zTEXT& name)
{
    oCAI_NpcCommand* command = NewCommand(AIT_PLAYCUTSCENE);
    command->name = name;
    return AppendNpcCommand(command);
}

int oCAI_NpcManager::QueueAsk(const zTEXT& question, int a, int b)
{
    oCAI_NpcCommand* command = NewCommand(AIT_ASK);
    command->name = question;
    command->intArg4 = a;
    command->intArg5 = b;
    return AppendNpcCommand(command);
}
