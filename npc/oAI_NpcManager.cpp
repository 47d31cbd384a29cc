// ============================================================================
//  oAI_NpcManager.cpp - the NPC command manager: records, starters, dispatch
//  (the executors of speech and cutscenes: oAI_NpcManager_Speech.cpp)
// ============================================================================
#include "oAI_NpcManager.h"

#include "oAI_CmdActor.h"

#include "oAI_AskBox.h"

#include "oAniCtrl_Human.h"
#include "oItem.h"
#include "zArchiver.h"
#include "zBuffer.h"
#include "zError.h"
#include "zModel.h"
#include "zModelProto.h"
#include "zSound.h"
#include "zView.h"
#include "zVob.h"
#include "zWorld.h"

#include <cstring>

// Holds an NPC's command queue: the Queue methods fill an oCAI_NpcCommand and append it, and
// ExecuteCommand hands it to an executor that returns true once it is finished. The arguments
// travel in general fields (intArg1 to intArg5, value1, value2, flag, pos, dir) whose meaning
// depends on the type, so a starter and its executor must agree on them. A target is kept as
// pointer and ID and looked up again by ID when used. Commands and manager go into savegames,
// commands also into net buffers, and reader and writer must keep the same order there.
zCLASS_DEFINITION(oCAI_NpcCommand)
zCLASS_DEFINITION(oCAI_NpcManager)

oCAI_NpcHost* (*oCAI_NpcManager::playerHook)() = nullptr;

namespace {

const zTClassEntry kNpcAIClasses[] = {
    zCLASS_ENTRY(oCAI_NpcCommand, zCAICommand, 0),
    zCLASS_ENTRY(oCAI_NpcManager, zCAIManager, 0),
};

// 2 to the power of 32, which a float holds exactly. QueueRobustTrace puts it into value1.f, and
// the savegame keeps the bits unchanged.
constexpr float kUnchosenSide = 4294967296.0f;                  // the robust trace has not picked a side yet
constexpr int   kMaxDebugY = 8192;
constexpr int   kGuildLastHuman = 17;                           // true guilds above put no weapon away
constexpr int   kGuildFish = 21;                                // the only attackers from the water

// Null for a missing host, a host without a model or an empty name, so callers test the result and
// not the arguments.
zCModelAniInst* AniOfModel(oCAI_NpcHost* host, const zTEXT& name)
{
    zCModel* model = host ? host->GetHostModel() : nullptr;
    return model && !name.empty() ? model->GetAniInst(name) : nullptr;
}

// No animation becomes an empty name, which AniOfModel turns back into null: a command without one
// survives saving and packing as such.
zTEXT AniName(const zCModelAniInst* ani)
{
    return ani && ani->protoAni ? ani->protoAni->aniName : zTEXT();
}

// An object entry that holds a vob: the vob, which belongs to its world (it
// is read there, before or after this entry); the command only names it.
// Anything else is put aside, since a later entry may refer to it again,
// and gives null.
zCVob* ReadVobEntry(zCArchiver& arc, const char* name)
{
    // Has to be taken before ReadObject; it goes to zAIPutAsideIfRead below together with what
    // this read gave.
    const unsigned mark = zAIReadMark();
    zCObject* object = arc.ReadObject(name, nullptr);
    if (!object)
        return nullptr;
    // Asked directly after ReadObject, since the answer concerns the last object and another read
    // would change it.
    const bool made = arc.WasLastObjectNew();
    zCVob* vob = dynamic_cast<zCVob*>(object);
    if (!vob) {
        zLOG::Warn(zTEXT("U: (oCAI_NpcCommand::Unarchive) ") + name + " holds no vob; none");
        zAIPutAsideIfRead(object, mark);
    } else if (made) {
        zCVob::PutObjectAside(vob, nullptr);                    // one that enters no world goes after the read
    }
    return vob;
}

// Writes the low byte first whatever the machine's own order: 0x01020304 goes out as 04 03 02 01.
void WriteLE32(zCBuffer& buffer, int32_t value)
{
    uint8_t bytes[4] = { uint8_t(value), uint8_t(value >> 8), uint8_t(value >> 16), uint8_t(value >> 24) };
    buffer.Write(bytes, 4);
}

// Gives false on a buffer that is too short and leaves `value` as it was.
bool ReadLE32(zCBuffer& buffer, int32_t& value)
{
    uint8_t bytes[4];
    if (!zReadBufferChecked(buffer, bytes, 4, "oCAI_NpcCommand::NetUnpack"))
        return false;
    // The bytes are widened to uint32_t before the shift, because a top byte of 128 or more would
    // otherwise be shifted into the sign bit of an int. FE FF FF FF gives -2.
    value = int32_t(uint32_t(bytes[0]) | uint32_t(bytes[1]) << 8 | uint32_t(bytes[2]) << 16 | uint32_t(bytes[3]) << 24);
    return true;
}

void WriteVec(zCBuffer& buffer, const zVEC3& v)
{
    for (float f : { v.x, v.y, v.z }) {
        int32_t bits;
        // Copies the bits and converts nothing, so ReadVec gets exactly the same float back.
        std::memcpy(&bits, &f, 4);
        WriteLE32(buffer, bits);
    }
}

bool ReadVec(zCBuffer& buffer, zVEC3& v)
{
    float f[3];
    for (float& c : f) {
        int32_t bits;
        if (!ReadLE32(buffer, bits))
            return false;
        std::memcpy(&c, &bits, 4);
    }
    // Assigned after the last of the three floats has arrived; a buffer that ends early leaves `v`
    // unchanged.
    v = zVEC3(f[0], f[1], f[2]);
    return true;
}

// Indexed by command type, so the names must follow the order of the AIT_ values; a new type needs
// its name at the same place.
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

std::span<const zTClassEntry> zGetNpcAIClassList()
{
    return kNpcAIClasses;
}

// ----------------------------------------------------------------------------
//  oCAI_NpcCommand
// ----------------------------------------------------------------------------
oCAI_NpcCommand::~oCAI_NpcCommand()
{
    // An ask box still open must not keep an answer target that is being destroyed.
    if (askBox)
        askBox->SetAnswerTarget(nullptr);
    // Releases the sound effect held for QueuePlayAniSound, if there is one.
    SetSoundFX(nullptr);
    // A drop that never ran still holds the item taken out for it: nobody else does.
    if (ownsTarget && !started && targetVob && !targetVob->homeWorld)
        delete targetVob;
}

// Pointer and ID must change together: GetTargetVob searches by the ID, while ExecSeatOrBed tests
// the bare pointer to see whether a seat was already chosen. ID 0 stands for no target.
void oCAI_NpcCommand::SetTargetVob(zCVob* vob)
{
    targetVob = vob;
    targetVobID = vob ? vob->GetID() : 0;
}

// Resolves the target anew on each call, so the result can turn null between two frames and an
// executor must test it each time. The order is the NPC's world first, then what the NPC itself
// holds.
zCVob* oCAI_NpcCommand::GetTargetVob() const
{
    if (!targetVob)
        return nullptr;
    // Outside a world there is nothing to ask: the vob as it was given.
    zCVob* self = npc ? npc->GetHostVob() : nullptr;
    zCWorld* world = self ? self->homeWorld : nullptr;
    if (!world)
        return targetVob;
    // Searched by ID because the stored pointer may outlive its vob; a vob that has left the world
    // is simply not found, and the old pointer is not touched.
    if (zCVob* found = world->FindVobByID(targetVobID))
        return found;
    // Out of the world: in the NPC's own inventory or hands, or gone.
    auto* actor = dynamic_cast<oCAI_NpcActor*>(npc);
    // An item moved from the world into the NPC's inventory is still found here. An NPC without an
    // actor side holds nothing, which gives null.
    return actor ? actor->FindHeldVobByID(targetVobID) : nullptr;
}

int oCAI_NpcCommand::IsValid() const
{
    // AIT_NOTHING counts as valid, AIT_NUM_TYPES does not: it is the number of types and one past
    // the last.
    return commandType >= AIT_NOTHING && commandType < AIT_NUM_TYPES;
}

void oCAI_NpcCommand::Archive(zCArchiver& arc)
{
    zCAICommand::Archive(arc);
    // Outside a savegame the entry ends after the base class part; Unarchive stops at the same
    // place.
    if (!arc.InSaveGame())
        return;
    arc.WriteGroupBegin("npcCommand");
    arc.WriteObject("npc", npc ? npc->GetHostVob() : nullptr);
    // Split by hand with the low byte first, so type 0x0102 is stored as 02 01 00 00 on any
    // machine. Unarchive puts it together in the same order.
    const uint8_t type[4] = { uint8_t(commandType), uint8_t(commandType >> 8), uint8_t(commandType >> 16),
                              uint8_t(commandType >> 24) };
    arc.WriteRaw("command", type, 4);
    // The resolved target, not the field: one that has vanished is saved as null and not through a
    // stale pointer.
    arc.WriteObject("targetVob", GetTargetVob());
    // An instance pointer means nothing after loading, so the name is saved and looked up again in
    // the NPC's model.
    arc.WriteString("ani", AniName(ani));
    // The arguments, so that a loaded command is the one that was queued.
    arc.WriteString("text", text);
    arc.WriteString("name", name);
    arc.WriteBool("queuedInCutscene", queuedInCutscene);
    arc.WriteInt("intArg1", intArg1);
    arc.WriteInt("intArg2", intArg2);
    arc.WriteInt("intArg3", intArg3);
    arc.WriteInt("intArg4", intArg4);
    arc.WriteInt("intArg5", intArg5);
    arc.WriteInt("value1", value1.i);                           // the bits, float or int
    arc.WriteInt("value2", value2.i);
    arc.WriteInt("flag", flag);
    arc.WriteVec3("pos", pos);
    arc.WriteVec3("dir", dir);
    arc.WriteBool("allowStateChange", allowStateChange);
    arc.WriteGroupEnd("npcCommand");
}

void oCAI_NpcCommand::Unarchive(zCArchiver& arc)
{
    zCAICommand::Unarchive(arc);
    if (!arc.InSaveGame())
        return;
    zCVob* npcVob = ReadVobEntry(arc, "npc");
    // The NPC has to be known before the animation is read, because its model is where the name is
    // looked up.
    npc = oCAI_NpcHost::OfVob(npcVob);
    if (npcVob && !npc)
        zLOG::Warn("U: (oCAI_NpcCommand::Unarchive) npc holds no NPC; none");
    uint8_t type[4] = { 0, 0, 0, 0 };
    arc.ReadRaw("command", type, 4);
    commandType = int32_t(uint32_t(type[0]) | uint32_t(type[1]) << 8 | uint32_t(type[2]) << 16 | uint32_t(type[3]) << 24);
    // The type stays as read. Should such a command be run, ExecuteCommand finishes it at once, so
    // it cannot block the queue.
    if (!IsValid())
        zLOG::Warn("U: (oCAI_NpcCommand::Unarchive) command type " + zTEXT(commandType) + " unknown; dropped");
    SetTargetVob(ReadVobEntry(arc, "targetVob"));
    const zTEXT aniName = arc.ReadString("ani");
    // Null when the NPC has no model yet at this point of the load, as well as for an empty name.
    ani = AniOfModel(npc, aniName);
    arc.ReadString("text", text);
    arc.ReadString("name", name);
    arc.ReadBool("queuedInCutscene", queuedInCutscene);
    arc.ReadInt("intArg1", intArg1);
    arc.ReadInt("intArg2", intArg2);
    arc.ReadInt("intArg3", intArg3);
    arc.ReadInt("intArg4", intArg4);
    arc.ReadInt("intArg5", intArg5);
    arc.ReadInt("value1", value1.i);
    arc.ReadInt("value2", value2.i);
    arc.ReadInt("flag", flag);
    arc.ReadVec3("pos", pos);
    arc.ReadVec3("dir", dir);
    arc.ReadBool("allowStateChange", allowStateChange);
}

// There are no names or tags in the buffer, just values one after the other. NetUnpack has to read
// the same fields in the same order, so a field added here must be added there at the same place.
void oCAI_NpcCommand::NetPack(zCBuffer& buffer)
{
    zCAICommand::NetPack(buffer);
    WriteLE32(buffer, commandType);
    buffer.WriteString(text);
    buffer.WriteString(name);
    // Must match the `fields` array in NetUnpack entry by entry; two swapped ints would be read
    // without an error.
    for (int32_t v : { queuedInCutscene, intArg1, intArg2, intArg3, intArg4, intArg5, value1.i, value2.i, flag })
        WriteLE32(buffer, v);
    zCVob* target = GetTargetVob();
    // A pointer cannot travel, so the ID does; 0 means no target, which NetUnpack takes as such
    // without a search.
    WriteLE32(buffer, target ? target->GetID() : 0);
    WriteVec(buffer, dir);
    WriteVec(buffer, pos);
    buffer.WriteString(AniName(ani));
}

// False means that the buffer ended too early, and the fields read until then are already
// overwritten. A null host is no failure: the command comes back with true, but without target and
// animation.
bool oCAI_NpcCommand::NetUnpack(zCBuffer& buffer, oCAI_NpcHost* host)
{
    constexpr const char* kWhere = "oCAI_NpcCommand::NetUnpack";
    int32_t value = 0;
    if (!zCAICommand::NetUnpack(buffer) || !ReadLE32(buffer, value))
        return false;
    commandType = value;
    if (!zReadBufferString(buffer, text, kWhere) || !zReadBufferString(buffer, name, kWhere))
        return false;
    int32_t* fields[] = { &queuedInCutscene, &intArg1, &intArg2, &intArg3, &intArg4, &intArg5, &value1.i, &value2.i, &flag };
    for (int32_t* field : fields)
        if (!ReadLE32(buffer, *field))
            return false;
    int32_t vobID = 0;
    if (!ReadLE32(buffer, vobID))
        return false;
    // Cleared first, since the search below is skipped for ID 0 and for a host outside a world; a
    // former target would survive otherwise.
    targetVob = nullptr;
    targetVobID = 0;
    if (vobID != 0) {
        zCVob* self = host ? host->GetHostVob() : nullptr;
        if (zCWorld* world = self ? self->homeWorld : nullptr)
            SetTargetVob(world->FindVobByID(vobID));
    }
    zTEXT aniName;
    // Read before the host is tested, so that the buffer stands behind this command even when
    // there is no NPC to look the animation up in.
    if (!ReadVec(buffer, dir) || !ReadVec(buffer, pos) || !zReadBufferString(buffer, aniName, kWhere))
        return false;
    ani = nullptr;
    if (!host) {
        zLOG::Warn("U: (oCAI_NpcCommand::NetUnpack) NPC is NULL!");
        return true;
    }
    if (!aniName.empty()) {
        ani = AniOfModel(host, aniName);
        if (!ani)
            zLOG::Warn("U: (oCAI_NpcCommand::NetUnpack) Could not find Ani \"" + aniName + "\"");
    }
    return true;
}

// Takes over the caller's reference: nothing is added here, and the one held before is released.
// Null just lets go, as the destructor does.
void oCAI_NpcCommand::SetSoundFX(zCSoundFX* fx)
{
    if (soundFX)
        soundFX->Release();
    soundFX = fx;
}

// ----------------------------------------------------------------------------
//  The manager
// ----------------------------------------------------------------------------
oCAI_NpcManager::oCAI_NpcManager()
{
    SetRanges(10.0f, 50.0f);
    SetTraceTimer(0, 0.0f);
}

oCAI_NpcManager::~oCAI_NpcManager()
{
    // The list stores plain pointers, so the vectors are freed by hand.
    ClearDirList();
}

void oCAI_NpcManager::SetNpc(oCAI_NpcHost* host)
{
    SetNpc(host, host ? host->GetHostModel() : nullptr, host ? host->GetHostAniCtrl() : nullptr);
}

void oCAI_NpcManager::SetNpc(oCAI_NpcHost* host, zCModel* hostModel, oCAniCtrl_Human* hostAniCtrl)
{
    npc = host;
    model = hostModel;
    aniCtrl = hostAniCtrl;
    // Makes the next oCActorStep look up actor side and vob again, even if the same host is set a
    // second time.
    actorHost = nullptr;                                        // the actor side found anew
}

void oCAI_NpcManager::SetRanges(float nearRange, float farRange)
{
    // Kept as squares: the constructor's 10 and 50 become 100 and 2500. The savegame holds the
    // squares too, so Unarchive fills the fields directly; going through here would square them
    // twice.
    disR0 = nearRange * nearRange;
    disR1 = farRange * farRange;
}

void oCAI_NpcManager::SetTraceTimer(int timed, float seconds)
{
    rtraceTimed = timed;
    // Seconds come in, milliseconds are kept: 1.5 becomes 1500. The savegame holds the
    // milliseconds.
    rtraceTimer = seconds * 1000.0f;
}

void oCAI_NpcManager::ClearDirList()
{
    // The vectors go before the nodes, because after DeleteList nobody could reach them any more.
    // The head `dirList` carries no entry of its own, so the walk begins at its `next`.
    for (zCLinkList<zVEC3*>* node = dirList.next; node; node = node->next)
        delete node->data;
    dirList.DeleteList();
}

void oCAI_NpcManager::InsertDir(const zVEC3& dir)
{
    // A copy on the heap that belongs to the list until ClearDirList. It goes to the front, which
    // Unarchive relies on for the order.
    dirList.Insert(new zVEC3(dir));
}

const char* oCAI_NpcManager::GetTypeName(int type)
{
    // A type from a savegame or net buffer can lie outside the table; it gives an empty name and
    // no access beyond the end.
    return type >= 0 && type < AIT_NUM_TYPES ? kTypeNames[type] : "";
}

int oCAI_NpcManager::AppendNpcCommand(oCAI_NpcCommand* command)
{
    // NPC and cutscene mark are fixed here, at queueing. The mark later decides whether
    // ExecuteCommand runs the command during a cutscene and whether DeleteAllCommands removes it
    // there, so a command that bypassed this method would lack both.
    command->npc = npc;
    command->queuedInCutscene = npc && npc->IsInCutscene() ? 1 : 0;
    return AppendCommand(command);
}

// For a step that has to happen before the commands already waiting, such as the walk that
// ExecSeatOrBed puts ahead of itself. The same marks are set as in AppendNpcCommand.
int oCAI_NpcManager::PrependNpcCommand(oCAI_NpcCommand* command)
{
    command->npc = npc;
    command->queuedInCutscene = npc && npc->IsInCutscene() ? 1 : 0;
    return PrependCommand(command);
}

int oCAI_NpcManager::DeleteCommandsOfType(int type)
{
    for (int i = 0; i < GetNumCommands(); ++i)
        if (static_cast<oCAI_NpcCommand*>(GetCommand(i))->commandType == type)
            DeleteCommand(GetCommand(i));
    return 1;
}

void oCAI_NpcManager::DeleteAllCommands()
{
    // Without an NPC there are no animations to stop and no cutscene to respect, so the whole
    // queue goes.
    if (!npc) {
        zCAIManager::DeleteAllCommands();
        return;
    }
    if (zCModel* hostModel = npc->GetHostModel())
        hostModel->StopAnisOfLayers(2, 1000);
    npc->StopFaceAni("V_TALK");
    if (npc->IsInCutscene()) {
        // What was queued before the cutscene waits for its end.
        for (int i = 0; i < GetNumCommands(); ++i)
            if (static_cast<oCAI_NpcCommand*>(GetCommand(i))->queuedInCutscene)
                DeleteCommand(GetCommand(i));
    } else {
        zCAIManager::DeleteAllCommands();
    }
    // The command deleted just now may have forbidden state changes, as QueueDrawWeapon does, and
    // with it gone nothing else here would allow them again.
    npc->SetStateChangeAllowed(1);
}

bool oCAI_NpcManager::ExecuteCommand(zCAICommand* command)
{
    // False means "not finished": nothing is executed for a command already marked as deleted.
    if (command->IsDeleted())
        return false;
    // Must come before any executor, since they take no argument and read their command from here;
    // oCActorStep does so too.
    currentCommand = static_cast<oCAI_NpcCommand*>(command);
    // Commands from before the cutscene report "not finished" and so wait for its end, the
    // counterpart to what DeleteAllCommands spares.
    if (npc && npc->IsInCutscene() && !currentCommand->queuedInCutscene)
        return false;
    // Set again whenever a command runs, so the permission follows the command at work and not the
    // one before it.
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
    case AIT_CHECKANDSTARTPARADE: return ExecCheckAndStartParade();
    // No executor: finished in the pass that first runs them.
    case AIT_NOTHING: case AIT_WASHIT: case AIT_HIT: case AIT_GOANDTURN1: case AIT_GOANDTURNPOS:
    case AIT_GOTOPOS: case AIT_GODIR: case AIT_WALLFOLLOW: case AIT_BOWFIGHT: case AIT_BOWAIM:
    case AIT_SETTOFLEE: case AIT_RECOVERFROMFALL: case AIT_LIE: case AIT_CALCHIT: case AIT_CREATEHIT:
    case AIT_EXCHANGETORCH:
        return true;
    default:
        // An unknown type counts as finished, otherwise a damaged command from a savegame would
        // stay in the queue for good.
        if (currentCommand->commandType < AIT_NOTHING || currentCommand->commandType >= AIT_NUM_TYPES)
            return true;
        // The groups are asked one after the other. A group returns false for a type that is not
        // its own; its `finished` counts when it returned true, and what no group claims goes to
        // ExecOtherCommand.
        if (bool finished = true; ExecFightCommand(finished))
            return finished;
        if (bool finished = true; ExecMoveCommand(finished))
            return finished;
        if (bool finished = true; ExecActorCommand(finished))
            return finished;
        return ExecOtherCommand();
    }
}

// ----------------------------------------------------------------------------
//  The debug display
// ----------------------------------------------------------------------------
namespace {

// The index is the walk mode itself, so the texts must keep the order of the mode values; anything
// outside 0 to 5 shows as empty.
const char* WalkModeText(int walkMode)
{
    static const char* const kWalk[] = { "Run", "Walk", "Sneak", "Water", "Swim", "Dive" };
    return walkMode >= 0 && walkMode < 6 ? kWalk[walkMode] : "";
}

zTEXT AttitudeText(int attitude)
{
    static const char* const kAttitude[] = { "hostile", "angry", "neutral", "friendly" };
    // A value without a text is shown as its number: 3 gives "friendly", 7 gives "7".
    return attitude >= 0 && attitude < 4 ? zTEXT(kAttitude[attitude]) : zTEXT(attitude);
}

} // namespace

// Builds the lines without drawing them: first a status line at `y`, then a line per command below
// it in queue order. It works without an NPC, controller or player by using fallback values.
zCArray<oCAI_NpcManager::zTDebugLine> oCAI_NpcManager::GetDebugInfoLines(int y, int lineHeight)
{
    zCArray<zTDebugLine> lines;
    oCAI_NpcHost* player = GetPlayer();
    // Without an NPC or a player the attitude counts as 2, shown as "neutral".
    const int attitude = npc && player ? npc->GetAttitude(player) : 2;
    zTEXT head = zTEXT("Walk : ") + WalkModeText(aniCtrl ? aniCtrl->GetWalkMode() : 0);
    head += "    Attitude : " + AttitudeText(attitude);
    head += "(" + zTEXT(npc && npc->IsTempAttitudeChanged() ? 1 : 0) + ")";
    head += "   State : " + (npc ? npc->GetStateName() : zTEXT());
    head += zTEXT("    P.detect : ") + (npc && npc->PerceivesPlayer() ? "yes" : "no");
    lines.Append({ y, head });
    for (int i = 0; i < GetNumCommands(); ++i) {
        // Tested before the step, so no command line lies below kMaxDebugY. With y 8000 and a
        // height of 100 the first command stands at 8100; the next would need 8200 and ends the
        // loop.
        if (y + lineHeight > kMaxDebugY)
            break;
        y += lineHeight;
        auto* command = static_cast<oCAI_NpcCommand*>(GetCommand(i));
        zTEXT text = GetTypeName(command->commandType);
        if (command->IsOverlay())
            text += " (O)";
        if (command->queuedInCutscene)
            text += " (CS)";
        if (command->IsDeleted())
            text += " (D)";
        lines.Append({ y, text });
    }
    return lines;
}

void oCAI_NpcManager::PrintDebugInfo(int x, int y, zCView* view)
{
    if (!view)
        return;
    const zCArray<zTDebugLine> lines = GetDebugInfoLines(y, view->GetFontHeight());
    for (int i = 0; i < lines.GetNumInArray(); ++i)
        view->Print(x, lines[i].y, "%s", lines[i].text);
}

// ----------------------------------------------------------------------------
//  Savegame entries
// ----------------------------------------------------------------------------
void oCAI_NpcManager::Archive(zCArchiver& arc)
{
    // Outside a savegame the manager writes nothing at all, unlike a command, which still writes
    // its base class part.
    if (!arc.InSaveGame())
        return;
    arc.WriteGroupBegin("NpcManager");
    arc.WriteObject("npc", npc ? npc->GetHostVob() : nullptr);
    // The base class part lies between the NPC and the manager's own fields; Unarchive calls its
    // counterpart at the same place.
    zCAIManager::Archive(arc);
    arc.WriteBool("rtraceTimed", rtraceTimed);
    arc.WriteBool("rtraceSuccess", rtraceSuccess);
    arc.WriteFloat("rtraceTimer", rtraceTimer);
    arc.WriteBool("rtraceCheck", rtraceCheck);
    arc.WriteInt("oldDir", oldDir);
    arc.WriteFloat("disRange", disRange);
    arc.WriteFloat("disR0", disR0);
    arc.WriteFloat("disR1", disR1);
    // Written ahead of the entries, because the reader needs the number to know how many names
    // "dirNr0", "dirNr1" and so on to ask for.
    arc.WriteInt("numDir", dirList.GetNumInList());
    int i = 0;
    for (zCLinkList<zVEC3*>* node = dirList.next; node; node = node->next, ++i) {
        // Three floats of 4 bytes make the 12 bytes of an entry.
        float xyz[3] = { node->data->x, node->data->y, node->data->z };
        arc.WriteRaw(("dirNr" + zTEXT(i)).c_str(), xyz, 12);
    }
    arc.WriteGroupEnd("NpcManager");
}

void oCAI_NpcManager::Unarchive(zCArchiver& arc)
{
    if (!arc.InSaveGame())
        return;
    zCVob* npcVob = ReadVobEntry(arc, "npc");
    // A null entry keeps the present NPC without a word; a vob that is no NPC keeps it with a
    // warning.
    if (oCAI_NpcHost* host = oCAI_NpcHost::OfVob(npcVob))
        SetNpc(host);                                           // the NPC's frame looks again once its model is there
    else if (npcVob)
        zLOG::Warn("U: (oCAI_NpcManager::Unarchive) npc holds no NPC; the NPC kept");
    zCAIManager::Unarchive(arc);
    arc.ReadBool("rtraceTimed", rtraceTimed);
    arc.ReadBool("rtraceSuccess", rtraceSuccess);
    arc.ReadFloat("rtraceTimer", rtraceTimer);
    arc.ReadBool("rtraceCheck", rtraceCheck);
    arc.ReadInt("oldDir", oldDir);
    arc.ReadFloat("disRange", disRange);
    // These are the squares already, see SetRanges.
    arc.ReadFloat("disR0", disR0);
    arc.ReadFloat("disR1", disR1);
    const int count = arc.ReadInt("numDir");
    // Read all, then put each at the front from the last: the list keeps the
    // saved order, whose first entry is the wall being passed now.
    zCArray<zVEC3> dirs;
    for (int i = 0; i < count; ++i) {
        // Remembered before the read, because a rise afterwards shows that this very entry was
        // missing. With 5 announced and 3 present, the read of "dirNr3" raises the number, the
        // loop ends and three directions stay. A count of 0 or less reads nothing.
        const int missing = arc.GetNumMissingReads();
        float xyz[3] = { 0, 0, 0 };
        arc.ReadRaw(("dirNr" + zTEXT(i)).c_str(), xyz, 12);
        if (arc.GetNumMissingReads() != missing || arc.HasReadError()) {
            zLOG::Warn("U: (oCAI_NpcManager::Unarchive) " + zTEXT(count) + " directions announced, " + zTEXT(i)
                       + " found; the list keeps those");
            break;
        }
        dirs.Append(zVEC3(xyz[0], xyz[1], xyz[2]));
    }
    // The old directions go after reading is done, since the new ones were collected in `dirs`
    // meanwhile.
    ClearDirList();
    // Saved A, B, C are inserted as C, B, A, and the front insertion turns that into A, B, C
    // again.
    for (int i = dirs.GetNumInArray() - 1; i >= 0; --i)
        InsertDir(dirs[i]);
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
    return AniOfModel(npc, name);
}

// For commands that need nothing but a target. The vob may be null: QueueSitChair and QueueLieBed
// pass null, which tells ExecSeatOrBed to look for a free place itself.
int oCAI_NpcManager::QueueWithVob(int type, zCVob* vob)
{
    oCAI_NpcCommand* command = NewCommand(type);
    command->SetTargetVob(vob);
    return AppendNpcCommand(command);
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
    // Looked up when queued, not when played, so the command keeps the instance the model had at
    // this moment. Unlike QueuePlayAniInst, this starter queues the command even if the lookup
    // gives null.
    command->ani = FindAni(aniName);
    return AppendNpcCommand(command);
}

int oCAI_NpcManager::QueuePlayAniEx(const zTEXT& aniName, int value)
{
    oCAI_NpcCommand* command = NewCommand(AIT_PLAYANI);
    command->ani = FindAni(aniName);
    // value1 holds one set of bits for an int or a float: an int here, milliseconds as a float in
    // QueueWait. The executor must read it the way it was written.
    command->value1.i = value;
    return AppendNpcCommand(command);
}

int oCAI_NpcManager::QueuePlayAniInst(zCModelAniInst* ani)
{
    // 0 tells the caller that nothing was queued.
    if (!ani)
        return 0;
    oCAI_NpcCommand* command = NewCommand(AIT_PLAYANI);
    command->ani = ani;
    return AppendNpcCommand(command);
}

int oCAI_NpcManager::QueuePlayAniSound(const zTEXT& aniName, const zTEXT& sound, const zTEXT& text)
{
    // Copies, because the arguments are const and both names are upper-cased before the lookup;
    // QueuePlayAni uses its name as given.
    zTEXT ani = aniName, snd = sound;
    ani.ToUpper();
    snd.ToUpper();
    oCAI_NpcCommand* command = NewCommand(AIT_PLAYANISND);
    command->ani = FindAni(ani);
    // The effect is held beside the fields (a pointer does not fit intArg5).
    if (zsound && !snd.empty())
        command->SetSoundFX(zsound->LoadSoundFX(snd));
    // Here `name` carries the text, while in QueuePlaySound it carries the sound and `text` the
    // text. The two executors cannot share their reading of the fields.
    command->name = text;
    return AppendNpcCommand(command);
}

int oCAI_NpcManager::QueueDrawWeapon(int weaponMode)
{
    oCAI_NpcCommand* command = NewCommand(AIT_DRAWWEAPON);
    command->intArg1 = weaponMode;
    command->flag = 0;
    // ExecuteCommand passes this on to the NPC, so its state cannot change while the weapon is
    // being drawn.
    command->allowStateChange = 0;
    return AppendNpcCommand(command);
}

int oCAI_NpcManager::QueueDrawWeapon1(int weaponMode)
{
    oCAI_NpcCommand* command = NewCommand(AIT_DRAWWEAPON1);
    command->intArg1 = weaponMode;
    return AppendNpcCommand(command);
}

int oCAI_NpcManager::QueueDrawWeapon2()
{
    return AppendNpcCommand(NewCommand(AIT_DRAWWEAPON2));
}

int oCAI_NpcManager::QueueRemoveWeapon()
{
    // A true guild of 17 still queues the command, 18 does not. The result is -1 here, where other
    // starters answer 0 for a command not queued.
    if (npc && npc->GetTrueGuild() > kGuildLastHuman)
        return -1;
    oCAI_NpcCommand* command = NewCommand(AIT_REMOVEWEAPON);
    command->flag = 1;
    return AppendNpcCommand(command);
}

int oCAI_NpcManager::QueueRemoveWeapon1()
{
    return AppendNpcCommand(NewCommand(AIT_REMOVEWEAPON1));
}

int oCAI_NpcManager::QueueRemoveWeapon2()
{
    oCAI_NpcCommand* command = NewCommand(AIT_REMOVEWEAPON2);
    // The weapon mode at the time of queueing, or 0 without a controller.
    command->intArg1 = aniCtrl ? aniCtrl->weaponMode : 0;
    return AppendNpcCommand(command);
}

int oCAI_NpcManager::QueueChooseNextWeapon(int direction)
{
    oCAI_NpcCommand* command = NewCommand(AIT_CHOOSENEXTWEAPON);
    command->intArg1 = direction;
    return AppendNpcCommand(command);
}

int oCAI_NpcManager::QueueTurnToPos(const zVEC3& pos, int flag)
{
    oCAI_NpcCommand* command = NewCommand(AIT_TURNTOVEC);
    command->pos = pos;
    command->flag = flag;
    return AppendNpcCommand(command);
}

int oCAI_NpcManager::QueueTurnToVob(zCVob* vob) { return QueueWithVob(AIT_TURNTOVOB, vob); }
int oCAI_NpcManager::QueueTurnAway(zCVob* vob) { return QueueWithVob(AIT_TURNAWAY, vob); }
int oCAI_NpcManager::QueueWhirlAround(zCVob* npcVob) { return QueueWithVob(AIT_WHIRLAROUND, npcVob); }

int oCAI_NpcManager::QueueStepBackward(int steps)
{
    oCAI_NpcCommand* command = NewCommand(AIT_STEPBACKWARD);
    // The count goes into intArg4, not intArg1.
    command->intArg4 = steps;
    return AppendNpcCommand(command);
}

int oCAI_NpcManager::QueuePointAt(const zVEC3& pos)
{
    oCAI_NpcCommand* command = NewCommand(AIT_POINTAT);
    command->pos = pos;
    // Marks the command as an overlay, which the debug lines show as "(O)".
    command->SetOverlay(1);
    return AppendNpcCommand(command);
}

int oCAI_NpcManager::QueuePointAtVob(zCVob* vob)
{
    oCAI_NpcCommand* command = NewCommand(AIT_POINTATVOB);
    command->SetTargetVob(vob);
    command->SetOverlay(1);
    return AppendNpcCommand(command);
}

int oCAI_NpcManager::QueueStopPointAt() { return AppendNpcCommand(NewCommand(AIT_STOPPOINTAT)); }

int oCAI_NpcManager::QueueLookAt(zCVob* vob)
{
    oCAI_NpcCommand* command = NewCommand(AIT_LOOKAT);
    command->SetTargetVob(vob);
    command->SetOverlay(1);
    return AppendNpcCommand(command);
}

int oCAI_NpcManager::QueueStopLookAt() { return AppendNpcCommand(NewCommand(AIT_STOPLOOKAT)); }

int oCAI_NpcManager::QueueWait(float seconds)
{
    oCAI_NpcCommand* command = NewCommand(AIT_WAIT);
    // Seconds become milliseconds, so 2.5 is stored as 2500, as a float in value1.
    command->value1.f = seconds * 1000.0f;
    return AppendNpcCommand(command);
}

int oCAI_NpcManager::QueueWaitTillEnd(zCVob* npcVob) { return QueueWithVob(AIT_WAITTILLEND, npcVob); }

int oCAI_NpcManager::QueueSetWalkMode(int walkMode)
{
    if (aniCtrl && aniCtrl->GetWalkMode() == walkMode)
        return 0;
    oCAI_NpcCommand* command = NewCommand(AIT_SETWALKMODE);
    command->intArg4 = walkMode;
    command->ani = nullptr;
    return AppendNpcCommand(command);
}

int oCAI_NpcManager::QueueSetToAttack(zCVob* vob) { return QueueWithVob(AIT_SETTOATTACK, vob); }
int oCAI_NpcManager::QueueSetToIdle() { return AppendNpcCommand(NewCommand(AIT_SETTOIDLE)); }

int oCAI_NpcManager::QueueDoState(int stateFunc, int minutes, const zTEXT& waypoint)
{
    oCAI_NpcCommand* command = NewCommand(AIT_DOSTATE);
    // The state function goes into intArg1 and the minutes into intArg3; intArg2 is left alone.
    command->intArg1 = stateFunc;
    command->intArg3 = minutes;
    command->name = waypoint;
    return AppendNpcCommand(command);
}

int oCAI_NpcManager::QueueWeaponUp() { return AppendNpcCommand(NewCommand(AIT_WEAPONUP)); }
int oCAI_NpcManager::QueueSitChair() { return QueueWithVob(AIT_SITCHAIR, nullptr); }

int oCAI_NpcManager::QueueLie(const zVEC3& pos, const zVEC3& dir)
{
    oCAI_NpcCommand* command = NewCommand(AIT_LIE);
    command->pos = pos;
    command->dir = dir * 2000.0f;
    return AppendNpcCommand(command);
}

int oCAI_NpcManager::QueueLieBed() { return QueueWithVob(AIT_LIEBED, nullptr); }

int oCAI_NpcManager::QueueLean(const zVEC3& pos, const zVEC3& dir)
{
    oCAI_NpcCommand* command = NewCommand(AIT_LEAN);
    command->pos = pos;
    // ExecPose turns the NPC towards `pos` + `dir`, so the direction has to be a point some way
    // off. A unit vector (0, 0, 1) becomes a point 2000 units in front of `pos`, where a small
    // error in the NPC's own place hardly changes the angle.
    command->dir = dir * 2000.0f;
    return AppendNpcCommand(command);
}

int oCAI_NpcManager::QueueStand(int flag)
{
    oCAI_NpcCommand* command = NewCommand(AIT_STAND);
    command->flag = flag;
    return AppendNpcCommand(command);
}

int oCAI_NpcManager::QueueStandUp() { return AppendNpcCommand(NewCommand(AIT_STANDUP)); }

int oCAI_NpcManager::QueueClimbUp(const zVEC3& pos)
{
    oCAI_NpcCommand* command = NewCommand(AIT_CLIMBUP);
    command->pos = pos;
    return AppendNpcCommand(command);
}

int oCAI_NpcManager::QueueJumpForward(const zVEC3& pos)
{
    oCAI_NpcCommand* command = NewCommand(AIT_JUMPFORWARD);
    command->pos = pos;
    command->flag = 0;
    return AppendNpcCommand(command);
}

int oCAI_NpcManager::QueueRemoveFromHand(int value)
{
    oCAI_NpcCommand* command = NewCommand(AIT_REMOVEFROMHAND);
    command->intArg1 = value;
    return AppendNpcCommand(command);
}

int oCAI_NpcManager::QueueLookForItem(int instance)
{
    oCAI_NpcCommand* command = NewCommand(AIT_LOOKFORITEM);
    command->intArg1 = instance;
    return AppendNpcCommand(command);
}

int oCAI_NpcManager::QueueDropItem(zCVob* item) { return QueueWithVob(AIT_DROPITEM, item); }

int oCAI_NpcManager::QueueDropTakenItem(zCVob* item)
{
    oCAI_NpcCommand* command = NewCommand(AIT_DROPITEM);
    command->SetTargetVob(item);
    // The item has already been taken out for this drop and nobody else holds it. If the command
    // goes before it started and the item is in no world, the destructor deletes it; QueueDropItem
    // leaves the mark unset, so its item is not touched.
    command->ownsTarget = true;
    return AppendNpcCommand(command);
}
int oCAI_NpcManager::QueueTakeItem(zCVob* item) { return QueueWithVob(AIT_TAKEITEM, item); }

int oCAI_NpcManager::QueueTakeItemAlt(zCVob* item)
{
    oCAI_NpcCommand* command = NewCommand(AIT_TAKEITEM);
    command->SetTargetVob(item);
    // The one difference from QueueTakeItem: the NPC's state may not change while the command
    // runs.
    command->allowStateChange = 0;
    return AppendNpcCommand(command);
}

int oCAI_NpcManager::QueueDropItemInHand(int which)
{
    // Any value but 1 means hand 0.
    const int hand = which == 1 ? 1 : 0;
    // Checked when queued: an empty hand, or one that holds something other than an item, queues
    // nothing and gives 0.
    if (!npc || !dynamic_cast<oCItem*>(npc->GetHandVob(hand)))
        return 0;
    return AppendNpcCommand(NewCommand(hand == 1 ? AIT_DROPITEMINLEFTHAND : AIT_DROPITEMINHAND));
}

int oCAI_NpcManager::QueueThrowItemInHand(float force)
{
    zCVob* held = npc ? npc->GetHandVob(0) : nullptr;
    auto* item = dynamic_cast<oCItem*>(held);
    // An item must carry the throwable flag. A held vob that is no item passes if it is an NPC,
    // and an empty hand fails.
    const bool throwable = item ? item->HasFlag(ITEM_THROWABLE) : oCAI_NpcHost::OfVob(held) != nullptr;
    if (!throwable)
        return 0;
    oCAI_NpcCommand* command = NewCommand(AIT_THROWITEMINHAND);
    command->value2.f = force;
    return AppendNpcCommand(command);
}

int oCAI_NpcManager::QueueTakeMob(zCVob* vob) { return QueueWithVob(AIT_TAKEMOB, vob); }
int oCAI_NpcManager::QueueDropMob() { return AppendNpcCommand(NewCommand(AIT_DROPMOB)); }

int oCAI_NpcManager::QueueThrowMob(float force)
{
    oCAI_NpcCommand* command = NewCommand(AIT_THROWMOB);
    command->value2.f = force;
    return AppendNpcCommand(command);
}

int oCAI_NpcManager::QueuePutTorchLeft() { return AppendNpcCommand(NewCommand(AIT_PUTTORCHLEFT)); }
int oCAI_NpcManager::QueuePutTorchRight() { return AppendNpcCommand(NewCommand(AIT_PUTTORCHRIGHT)); }
int oCAI_NpcManager::QueueDropAll() { return AppendNpcCommand(NewCommand(AIT_DROPALL)); }
int oCAI_NpcManager::QueueFightAim() { return AppendNpcCommand(NewCommand(AIT_FIGHTAIM)); }

int oCAI_NpcManager::QueueAutoHit(zCModelAniInst* attackAni, int flag)
{
    if (!attackAni)
        return 0;
    oCAI_NpcCommand* command = NewCommand(AIT_AUTOHIT);
    command->intArg4 = -1;
    command->flag = flag;
    command->ani = attackAni;
    command->intArg2 = 0;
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

int oCAI_NpcManager::QueueFlee(zCVob* vob, float distance)
{
    oCAI_NpcCommand* command = NewCommand(AIT_FLEE);
    command->SetTargetVob(vob);
    command->value2.f = distance;
    return AppendNpcCommand(command);
}

int oCAI_NpcManager::QueueParade(oCAI_NpcHost* attacker)
{
    oCAI_NpcCommand* command = NewCommand(AIT_PARADE);
    // A missing attacker gives a command without a target; it is queued all the same.
    command->SetTargetVob(attacker ? attacker->GetHostVob() : nullptr);
    // The damage is noted at queueing, the NPC's own in intArg4 and the attacker's in intArg5.
    // Without a weapon in use the field is not written.
    if (oCItem* own = npc ? npc->GetActiveWeapon() : nullptr)
        command->intArg4 = own->GetDamageTotal();
    if (oCItem* theirs = attacker ? attacker->GetActiveWeapon() : nullptr)
        command->intArg5 = theirs->GetDamageTotal();
    return AppendNpcCommand(command);
}

int oCAI_NpcManager::QueueBowShoot() { return AppendNpcCommand(NewCommand(AIT_BOWSHOOT)); }
int oCAI_NpcManager::QueueTrollGrabsGobbo() { return AppendNpcCommand(NewCommand(AIT_TROLL_GRABS_GOBBO)); }

int oCAI_NpcManager::QueueGoRouteBeside(oCAI_NpcHost* other)
{
    zCVob* vob = other ? other->GetHostVob() : nullptr;
    oCAI_NpcCommand* command = NewCommand(AIT_GOROUTE);
    // A place 250 ahead of the other NPC and 200 to its right. If it stands at the origin, looks
    // along z and has x to its right, that is (200, 0, 250). It is worked out once, from where the
    // other NPC stands now.
    if (vob)
        command->pos = vob->GetWorldPosition() + vob->GetWorldAtVector() * 250.0f + vob->GetWorldRightVector() * 200.0f;
    command->SetTargetVob(vob);
    command->name.clear();
    return AppendNpcCommand(command);
}

int oCAI_NpcManager::QueueGoRouteToVob(zCVob* vob)
{
    oCAI_NpcCommand* command = NewCommand(AIT_GOROUTE);
    // The position is copied and no target is set, so this command does not carry the vob itself;
    // QueueGoRouteBeside stores both.
    if (vob)
        command->pos = vob->GetWorldPosition();
    command->flag = 1;
    command->name.clear();
    return AppendNpcCommand(command);
}

int oCAI_NpcManager::QueueTakeHead(zCVob* head)
{
    // Taking a head makes no sense without one, so nothing is queued and the answer is 0.
    if (!head)
        return 0;
    oCAI_NpcCommand* command = NewCommand(AIT_TAKEHEAD);
    command->SetTargetVob(head);
    command->flag = 0;
    return AppendNpcCommand(command);
}

int oCAI_NpcManager::QueueTakeDeadGobbo(zCVob* vob)
{
    oCAI_NpcCommand* command = NewCommand(AIT_TAKEDEADGOBBO);
    command->SetTargetVob(vob);
    command->flag = 1;
    return AppendNpcCommand(command);
}

int oCAI_NpcManager::QueueDropDeadGobbo()
{
    oCAI_NpcCommand* command = NewCommand(AIT_DROPDEADGOBBO);
    command->flag = 1;
    return AppendNpcCommand(command);
}

int oCAI_NpcManager::QueueAcidAttack(zCVob* target, zCModelAniInst* ani)
{
    zCVob* self = npc ? npc->GetHostVob() : nullptr;
    oCAI_NpcCommand* command = NewCommand(AIT_ACIDATTACK);
    command->SetTargetVob(target);
    command->flag = 0;
    // `pos` holds no place here but the NPC's looking direction with a length of 100, taken at
    // queueing.
    if (self)
        command->pos = self->GetWorldAtVector() * 100.0f;
    command->ani = ani;
    return AppendNpcCommand(command);
}

int oCAI_NpcManager::QueueWaterAttack(zCModelAniInst* followAni)
{
    // The plain guild decides here, while QueueRemoveWeapon asks for the true guild.
    if (!npc || npc->GetGuild() != kGuildFish)
        return 0;
    zCModelAniInst* attack = FindAni("T_FISTATWATER");
    if (!attack)
        return 0;
    // Written into the model's own instance and not into the command, so the follow-up holds from
    // now on, even before the command runs; null takes an earlier one away.
    attack->nextAni = followAni;
    oCAI_NpcCommand* command = NewCommand(AIT_WATERATTACK);
    command->ani = attack;
    return AppendNpcCommand(command);
}

int oCAI_NpcManager::QueueUseMob(zCVob* mob)
{
    oCAI_NpcCommand* command = NewCommand(AIT_USEMOB);
    command->SetTargetVob(mob);
    command->flag = 1;
    return AppendNpcCommand(command);
}

int oCAI_NpcManager::QueueDrink(zCVob* item) { return QueueWithVob(AIT_DRINK, item); }
int oCAI_NpcManager::QueueEquipMeleeWeapon(zCVob* item) { return QueueWithVob(AIT_EQUIPMELEEWEAPON, item); }
int oCAI_NpcManager::QueueEquipRangedWeapon(zCVob* item) { return QueueWithVob(AIT_EQUIPRANGEDWEAPON, item); }
int oCAI_NpcManager::QueueEquipArmor(zCVob* item) { return QueueWithVob(AIT_EQUIPARMOR, item); }
int oCAI_NpcManager::QueueUnequipMeleeWeapon() { return AppendNpcCommand(NewCommand(AIT_UNEQUIPMELEEWEAPON)); }

int oCAI_NpcManager::QueueBlowAway(const zVEC3& dir, int a, int b)
{
    oCAI_NpcCommand* command = NewCommand(AIT_BLOWAWAY);
    // The direction travels in `pos`, not in `dir`. The two numbers cross over: `a` goes into
    // value2 and `b` into value1, both as ints.
    command->pos = dir;
    command->value2.i = a;
    command->value1.i = b;
    return AppendNpcCommand(command);
}

int oCAI_NpcManager::QueueOutput(int unit)
{
    oCAI_NpcCommand* command = NewCommand(AIT_OUTPUT);
    command->intArg1 = unit;
    return AppendNpcCommand(command);
}

int oCAI_NpcManager::QueueOutputByName(const zTEXT& unitName)
{
    // 0 is a valid unit, so "not found" has to be negative; a missing NPC gives -1 as well.
    // Neither queues anything.
    const int unit = npc ? npc->GetOutputUnit(unitName) : -1;
    if (unit < 0) {
        zLOG::Warn("U:AI:No Output-unit number found:" + unitName);
        return 0;
    }
    return QueueOutput(unit);
}

int oCAI_NpcManager::QueuePlayCutscene(const zTEXT& name)
{
    oCAI_NpcCommand* command = NewCommand(AIT_PLAYCUTSCENE);
    command->name = name;
    return AppendNpcCommand(command);
}

// ----------------------------------------------------------------------------
//  Movement starters
// ----------------------------------------------------------------------------
int oCAI_NpcManager::QueueRobustTrace(const zVEC3& pos, int stopFlag, int prepend)
{
    oCAI_NpcCommand* command = NewCommand(AIT_ROBUSTTRACE);
    command->pos = pos;
    command->flag = stopFlag;
    // The mark for "no side yet" has to be set on each new trace, since 0 would be an ordinary
    // value.
    command->value1.f = kUnchosenSide;
    // Prepending puts the walk before the command that asked for it. ExecSeatOrBed queues it that
    // way and returns false: the walk comes first, and the seat command gets its turn again after
    // it.
    return prepend ? PrependNpcCommand(command) : AppendNpcCommand(command);
}

int oCAI_NpcManager::QueueGoRoute(const zTEXT& waypoint)
{
    oCAI_NpcCommand* command = NewCommand(AIT_GOROUTE);
    command->name = waypoint;
    // This belongs to the manager and not to the command; it is cleared so that the new route does
    // not begin with a direction left from an earlier walk.
    oldDir = 0;
    return AppendNpcCommand(command);
}

int oCAI_NpcManager::QueueGotoVob(zCVob* vob)
{
    oCAI_NpcCommand* command = NewCommand(AIT_GOTOVOB);
    // The vob itself is the goal here, so its place can be asked for anew through GetTargetVob,
    // whereas QueueGoRouteToVob fixes the position when queued.
    command->SetTargetVob(vob);
    command->flag = 1;
    return AppendNpcCommand(command);
}
