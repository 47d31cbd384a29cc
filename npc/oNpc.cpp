// ============================================================================
//  oNpc.cpp
// ============================================================================
#include "oNpc.h"

#include "oScriptObject.h"
#include "zParser_Symbol.h"
#include "zModel.h"
#include "zTree.h"
#include "zWorld.h"

#include <algorithm>
#include <cmath>

zCLASS_DEFINITION(oCNpc)

oCNpc* oCNpc::player = nullptr;
oCNpc* oCNpc::npcList = nullptr;
int oCNpc::numFocusHolders = 0;
void (*oCNpc::playerChangedHook)() = nullptr;
int oCNpc::godMode = 0;

int oFightAutoAimUp = 45, oFightAutoAimSide = 30, oFightMeleeHeading = 45;
int oFightStep = 0, oFightStepBack = 0, oFightHitStep = 0, oFightParade = 0, oFightStumble = 0, oFightFallen = 0;

// ---- Focus modes -------------------------------------------------------------------------------
namespace {
const char* const kFocusModeNames[5] = {"Focus_Normal", "Focus_Melee", "Focus_Ranged", "Focus_Throw_Item",
                                        "Focus_Throw_Mob"};
oCFocusMode s_focusModes[5];
int s_focusMode = -1;
} // namespace

void oCFocusMode::BindByName(const zTEXT& name)
{
    zTEXT upper = name;
    upper.ToUpper();
    BindByIndex(ogameParser ? ogameParser->GetIndex(upper) : -1);
}

void oCFocusMode::BindByIndex(int symbolIndex)
{
    *this = oCFocusMode();
    // The scripts' class is bound into the record without a size check of
    // its own: one that would reach past the script's 19 fields is refused.
    const int classIndex = ogameParser && symbolIndex >= 0 ? ogameParser->GetBaseClass(symbolIndex) : -1;
    const zCScriptSymbol* cls = classIndex >= 0 ? ogameParser->GetSymbol(classIndex) : nullptr;
    if (!cls || cls->GetOffset() > kScriptSize) {
        zLOG::Warn("U:FCS: focus mode of symbol " + zTEXT(symbolIndex) + " not bound: no instance of a class of at most "
                   + zTEXT(kScriptSize) + " bytes");
        return;
    }
    ogameParser->CreateInstance(symbolIndex, this);
    maxRange = std::max(std::max(npcMaxRange, itemMaxRange), std::max(mobMaxRange, npcFarRange));
    for (float* range : {&npcFarRange, &npcMinRange, &npcMaxRange, &itemMinRange, &itemMaxRange, &mobMinRange,
                         &mobMaxRange})
        *range *= *range;
}

void InitFocusModes()
{
    for (int i = 0; i < 5; i++)
        s_focusModes[i].BindByName(kFocusModeNames[i]);
    SetFocusMode(0);
}

void ResetFocusModes()
{
    for (oCFocusMode& mode : s_focusModes)
        mode = oCFocusMode();
    s_focusMode = -1;
}

void SetFocusMode(int index)
{
    if (index < 0 || index > 4)
        return;
    s_focusMode = index;
    zLOG::Info(zTEXT("U:FCS:Focus-Mode set to ") + kFocusModeNames[index]);
}

oCFocusMode* GetFocusMode() { return s_focusMode >= 0 ? &s_focusModes[s_focusMode] : nullptr; }

zTEXT GetFocusModeName() { return s_focusMode >= 0 ? zTEXT(kFocusModeNames[s_focusMode]) : zTEXT("no focus"); }

namespace {

const zTClassEntry kNpcClasses[] = {
    zCLASS_ENTRY(oCAIHuman_Stand, zCAIBase, 0),
    zCLASS_ENTRY(oCAIHuman, oCAniCtrl_Human, 0),
    zCLASS_ENTRY(oCNpc, oCVob, 0),
};

} // namespace

std::span<const zTClassEntry> zGetNpcClassList()
{
    return kNpcClasses;
}

oCNpc::oCNpc()
{
    vobType = zVOB_TYPE_NSC;
    EnterNpcList();
    Init();
}

oCNpc::oCNpc(int instanceIndex)
{
    vobType = zVOB_TYPE_NSC;
    EnterNpcList();
    if (oScriptObject::Bind(instanceIndex, this))
        instance = instanceIndex;
    trueGuild = GetGuild();
    Init();
}

bool oCNpc::FreeLineOfSightToPos(const zVEC3& position, zCVob* ignored)
{
    if (!homeWorld)
        return false;
    zCArray<zCVob*> ignore;
    ignore.Append(this);
    if (ignored)
        ignore.Append(ignored);
    const zVEC3 from = GetWorldPosition();
    return homeWorld->RayTestAnyIgnoreList(from, (position - from) * 0.95f, &ignore, 0x60) == 0;
}

bool oCNpc::FreeLineOfSight(zCVob* vob)
{
    return vob && FreeLineOfSightToPos(vob->GetWorldPosition(), vob);
}

zCModel* oCNpc::GetModel()
{
    return visual && visual->visualKind == zVISUAL_KIND_MODEL ? static_cast<zCModel*>(visual) : nullptr;
}

void oCNpc::SetFightRanges(int step, int far, int third)
{
    fightRangeStep = step;
    fightRangeFar = far;
    fightRangeExtra = third;
}

int oCNpc::GetFightRangeClass(float& distance)
{
    return enemy ? oFightRangeClassTo(*this, *enemy, fightRangeBase, fightRangeStep, fightRangeFar, distance) : 2;
}

void oCNpc::GetAttackKind(const zTEXT& name, int& attackerClass, int& material)
{
    // No weapon in hand yet: the body part named decides.
    attackerClass = 0;
    material = name.Search("FIST") >= 0 ? 0 : name.Search("JAW") >= 0 ? 1 : name.Search("TAIL") >= 0 ? 2 : 0;
}

oCNpc::~oCNpc()
{
    for (oCNpc** link = &npcList; *link; link = &(*link)->nextNpc)
        if (*link == this) {
            *link = nextNpc;
            break;
        }
    for (oCNpc* other = npcList; other; other = other->nextNpc)
        if (other->enemy == this)
            other->enemy = nullptr;                             // nobody fights a character that is gone
    if (player == this)
        SetPlayer(nullptr);
    CountFocus(-1);
    if (humanAI != ai)                                          // as the vob's AI, the vob deletes it
        delete humanAI;
    humanAI = nullptr;
    oCWorld::LeaveVobLists(this);
}

void oCNpc::Archive(zCArchiver& arc)
{
    oCVob::Archive(arc);
    oScriptObject::WriteInstance(arc, instance);
    if (arc.InSaveGame())
        arc.WriteBool("isPlayer", player == this);
}

void oCNpc::Unarchive(zCArchiver& arc)
{
    oCVob::Unarchive(arc);
    vobType = zVOB_TYPE_NSC;
    instance = oScriptObject::ReadInstance(arc, this);
    if (arc.InSaveGame() && arc.ReadBool("isPlayer"))
        SetPlayer(this);
}

// ---- The focus ----------------------------------------------------------------------------------
// Only characters that hold a focus are walked when a vob is destroyed, so
// emptying a world of many vobs stays linear while nobody focuses anything.
void oCNpc::CountFocus(int delta)
{
    if (focusVob || focusNpc)
        numFocusHolders += delta;
}

void oCNpc::SetFocusVob(zCVob* vob)
{
    CountFocus(-1);
    focusVob = vob;
    CountFocus(1);
}

void oCNpc::SetFocusNpc(oCNpc* npc)
{
    CountFocus(-1);
    focusNpc = npc;
    CountFocus(1);
}

zCVob* oCNpc::GetFocusVob()
{
    if (focusVob && focusVob->homeWorld != homeWorld)
        SetFocusVob(nullptr);
    return focusVob;
}

oCNpc* oCNpc::GetFocusNpc()
{
    if (focusNpc && focusNpc->homeWorld != homeWorld)
        SetFocusNpc(nullptr);
    return focusNpc;
}

void oCNpc::LetGoOfFocus(oCVob* vob)
{
    if (numFocusHolders <= 0)
        return;
    for (oCNpc* npc = npcList; npc; npc = npc->nextNpc) {
        if (npc->focusVob == vob)
            npc->SetFocusVob(nullptr);
        if (npc->focusNpc == vob)
            npc->SetFocusNpc(nullptr);
    }
}

void oCNpc::EnterNpcList()
{
    nextNpc = npcList;
    npcList = this;
}

void oCNpc::Init()
{
    oScriptObject::EnterSessionList(this);
}

zTEXT oCNpc::GetInstanceName()
{
    return oScriptObject::InstanceName(instance);
}

void oCNpc::AddToWorld(const zVEC3& position, zCVob* parent, zCWorld* world)
{
    oScriptObject::AddToWorld(this, position, parent, world);
}

void oCNpc::SetAsPlayer()
{
    if (!GetFocusMode())                                        // 1
        InitFocusModes();
    SetPlayer(this);                                            // 2
    const int fightMode = GetFightMode();                       // 3
    SetFocusMode(fightMode <= 0 ? 0 : fightMode <= 5 ? 1 : 2);
    if (humanAI)                                                // 4
        humanAI->SetCamModeForWeapon(-1);
    // The camera's new target comes with the full character.
}

void oCNpc::SetPlayer(oCNpc* npc)
{
    if (player == npc)
        return;
    player = npc;
    if (playerChangedHook)
        playerChangedHook();
}

int oCNpc::GetScriptBlockOffset()
{
    return oScriptObject::OffsetOf(&oCNpc::block);
}

void oCNpc::WakeAll()
{
    for (oCNpc* npc = npcList; npc; npc = npc->nextNpc)
        npc->SetAsleep(false);
}

void oCNpc::InstallKind()
{
    oTGameVobMaker& maker = oCWorld::vobMakers[zVOB_TYPE_NSC - zVOB_TYPE_MOB];
    maker.make = []() -> zCVob* { return new oCNpc; };
    maker.makeByInstance = [](int index) -> zCVob* { return new oCNpc(index); };
    maker.addToWorld = [](oCWorld* world, zCVob* vob, const zVEC3& position, zCVob* parent) {
        static_cast<oCNpc*>(vob)->AddToWorld(position, parent, world);
    };
    oCWorld::wakeAllNpcsHook = WakeAll;
    oCVob::AddDestroyHook(LetGoOfFocus);
    oCMission::npcAccess.playerIndex = [](oCNpc* npc) { return &npc->PlayerIndex(); };
    oCMission::npcAccess.missionSlots = [](oCNpc* npc) { return npc->MissionSlots(); };
    oCMission::npcAccess.player = []() { return oCNpc::player; };
}

void oCNpc::GetAngles(zCVob* target, float& azimuth, float& elevation)
{
    azimuth = elevation = 0.0f;
    if (!target)
        return;
    const zVEC3 d = target->GetWorldPosition() - GetWorldPosition();
    const zVEC3 at = GetWorldAtVector();
    const zVEC3 right = GetWorldRightVector();
    const float ahead = d.x * at.x + d.y * at.y + d.z * at.z;
    const float aside = d.x * right.x + d.y * right.y + d.z * right.z;
    const float radToDeg = 57.29578f;
    azimuth = std::atan2(aside, ahead) * radToDeg;
    elevation = std::atan2(d.y, std::sqrt(ahead * ahead + aside * aside)) * radToDeg;
}
