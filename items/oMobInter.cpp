// ============================================================================
//  oMobInter.cpp - oCMOB and oCMobInter: the interactive objects' base and
//  their interaction state machine
// ============================================================================
#include "oMobInter.h"

#include "oAniCtrl_Human.h"
#include "oMob.h"
#include "oNpcInterface.h"
#include "oWorld.h"
#include "zAICamera.h"
#include "zArchiver.h"
#include "zError.h"
#include "zModel.h"
#include "zModelProto.h"
#include "zSoundMan.h"
#include "zWorld.h"

#include <cmath>

// Drives usable world objects through numbered states while a character works them. Interact takes
// the keys: it first settles a running transition, then enters, steps the state up or down, or
// leaves. StartStateChange sets only stateTarget and starts the paired animations;
// UpdateStateChange moves state up to it on a later call, once the follow-up animations run, and
// OnEndStateChange then tells the trigger targets. The interact flag, the user pointer and the
// occupants of the standing places describe one use together, so the routines that end it clear
// all three. A shared list of objects in use lets a destroyed character be cleared out of them.
zCLASS_DEFINITION(oCMOB)
zCLASS_DEFINITION(oCMobInter)

namespace {

// Property mode holds only the editable values. Run-time fields are skipped there on writing and
// on reading alike, so both sides must test this the same way or the entries shift.
bool InPropertyMode(const zCArchiver& arc) { return arc.GetMode() == zARC_MODE_ASCII_PROPS; }

zTEXT StateText(int n) { return zTEXT(n); }

// An archived number outside lo..hi: reported and clamped.
int ClampRead(int value, int lo, int hi, const char* what)
{
    // Both ends are legal values. With 0..64, 64 passes unchanged, 70 becomes 64 and -3 becomes 0.
    if (value >= lo && value <= hi)
        return value;
    const int clamped = value < lo ? lo : hi;
    zLOG::Warn(zTEXT("U:MOB: ") + what + " " + zTEXT(value) + " outside " + zTEXT(lo) + ".." + zTEXT(hi) +
               ": read as " + zTEXT(clamped));
    return clamped;
}

// The objects in use, so that a character that is destroyed while inside
// one leaves no pointer behind.
zCArray<oCMobInter*>& InUse()
{
    // Built at the first call, so the list exists before its first use whatever the order in which
    // static objects are initialised.
    static zCArray<oCMobInter*> list;
    return list;
}

} // namespace

// Destroy hook that SetUser registers. It runs for a vob that is going away, so it only compares
// the pointer and clears the references; state and stateTarget stay as they were.
void oCMobInter::ForgetDestroyedUser(oCVob* vob)
{
    zCArray<oCMobInter*>& list = InUse();
    // Walks backwards because SetUser(nullptr) removes the entry at i. Only entries already
    // visited move down, so none is skipped.
    for (int i = list.GetNumInArray() - 1; i >= 0; i--) {
        oCMobInter* mob = list[i];
        if (mob->user != vob)
            continue;
        mob->FreePositionsOf(vob);
        mob->interact = false;
        mob->SetUser(nullptr);
    }
}

void oCMobInter::SetUser(oCVob* npc)
{
    // The old entry goes first whatever npc is, which keeps an object in the list at most once and
    // exactly while user is set.
    zCArray<oCMobInter*>& list = InUse();
    for (int i = 0; i < list.GetNumInArray(); i++)
        if (list[i] == this) {
            list.RemoveIndex(i);
            break;
        }
    user = npc;
    if (npc) {
        list.Append(this);
        oCVob::AddDestroyHook(ForgetDestroyedUser);
    }
}

// ----------------------------------------------------------------------------
//  oCMOB
// ----------------------------------------------------------------------------
oCMOB::oCMOB()
{
    showVisual = 1;
}

oCMOB::~oCMOB()
{
    // Withdraws the deletion that Destroy may have requested, so that an object freed by another
    // route is not left queued.
    oScriptBound::CancelDeletion(this);
}

zCModel* oCMOB::GetModel()
{
    // Gives null both for a missing visual and for one of another kind, so callers test this one
    // result.
    return dynamic_cast<zCModel*>(visual);
}

void oCMOB::SetOwner(const zTEXT& ownerName, const zTEXT& guildName)
{
    owner = ownerName;
    ownerGuild = guildName;
    // An empty name is not looked up: -1 stands for no owner. The texts are kept beside the
    // indices because the archive stores the texts.
    ownerIndex = owner.empty() ? -1 : oScriptBound::GetIndex(owner);
    ownerGuildIndex = ownerGuild.empty() ? -1 : oScriptBound::GetIndex(ownerGuild);
}

void oCMOB::Hit(int damage)
{
    // Each blow is measured alone against hitpoints, which is not lowered here. With 10 points a
    // blow of 10 does nothing, two blows of 6 do nothing, and one of 11 destroys.
    if (hitpoints > 0 && damage > hitpoints)
        Destroy();
}

void oCMOB::Destroy()
{
    // A second call ends here, so the sound, the change of visual and the request for deletion
    // happen once.
    if (isDestroyed)                                                            // 1
        return;
    if (zsoundMan)                                                              // 2
        zsoundMan->StartDestroySound(this, soundMaterial);
    // Set before OnDestroy and the removal from the world, so that a nested call made by either of
    // them returns at once.
    isDestroyed = true;                                                         // 3
    // With a destroyed visual the object stays in the world as a wreck, and the steps that remove
    // and free it are not reached. The bounding box has to follow the new shape.
    if (!visualDestroyed.empty()) {                                             // 4
        SetVisual(visualDestroyed);
        UpdateBBoxFromVisual();
        return;
    }
    // 5: whoever uses it lets go first; out of the world now, freed after
    // the frame's vob pass, since the blow that got here may still run on it.
    OnDestroy();
    // An object that is in no world skips the removal but is still handed over for deletion.
    if (homeWorld)
        homeWorld->TakeOutVob(this);
    oScriptBound::DeleteAfterFramePass(this);
}

void oCMOB::Archive(zCArchiver& arc)
{
    oCVob::Archive(arc);
    arc.WriteGroupBegin("MOB");
    arc.WriteString("focusName", focusName);
    arc.WriteInt("hitpoints", hitpoints);
    arc.WriteBool("moveable", moveable);
    arc.WriteBool("takeable", takeable);
    arc.WriteEnum("soundMaterial", kMaterialChoices, soundMaterial);
    arc.WriteString("visualDestroyed", visualDestroyed);
    arc.WriteString("owner", owner);
    arc.WriteString("ownerGuild", ownerGuild);
    arc.WriteGroupEnd("MOB");
    // Comes after the group so that the property entries keep the same order in both modes.
    // Unarchive reads in exactly this order.
    if (!InPropertyMode(arc))
        arc.WriteBool("isDestroyed", isDestroyed);
}

void oCMOB::Unarchive(zCArchiver& arc)
{
    oCVob::Unarchive(arc);
    focusName = arc.ReadString("focusName");
    hitpoints = arc.ReadInt("hitpoints");
    moveable = arc.ReadBool("moveable") != 0;
    takeable = arc.ReadBool("takeable") != 0;
    // The value is later used as a choice out of oMAT_COUNT materials, so a bad archive must not
    // carry a number beyond the last one.
    soundMaterial = ClampRead(arc.ReadEnum("soundMaterial"), 0, oMAT_COUNT - 1, "soundMaterial");
    visualDestroyed = arc.ReadString("visualDestroyed");
    const zTEXT ownerName = arc.ReadString("owner");
    const zTEXT guildName = arc.ReadString("ownerGuild");
    owner = ownerName;
    ownerGuild = guildName;
    // In property mode only the owner texts change; the two indices keep their values until
    // SetOwner runs.
    if (InPropertyMode(arc))
        return;
    isDestroyed = arc.ReadBool("isDestroyed") != 0;
    SetOwner(ownerName, guildName);
}

// ----------------------------------------------------------------------------
//  oCMobInter: making, visual, archive
// ----------------------------------------------------------------------------
oCMobInter::oCMobInter() = default;

oCMobInter::~oCMobInter()
{
    // Takes this object out of the shared list; otherwise ForgetDestroyedUser would later reach
    // through a dangling pointer.
    SetUser(nullptr);
    delete[] positions;
}

zTEXT oCMobInter::SchemeOfVisualName(const zTEXT& visualName)
{
    // "BED_1_OC" gives "BED". A name without an underscore, or one that begins with it, gives an
    // empty scheme.
    const int at = visualName.Search("_");
    return at < 0 ? zTEXT() : visualName.Substr(0, at);
}

void oCMobInter::SetVisual(zCVisual* newVisual)
{
    oCMOB::SetVisual(newVisual);
    // Only a model renames the scheme. With another visual, or none, the earlier name stays, such
    // as the one a kind sets for itself.
    if (auto* model = dynamic_cast<zCModel*>(visual))
        schemeName = SchemeOfVisualName(model->GetVisualName());
    collisionClass = 3;
}

void oCMobInter::Archive(zCArchiver& arc)
{
    oCMOB::Archive(arc);
    // These four entries stand between the base's data and triggerTarget. Their order is part of
    // the archive format.
    if (!InPropertyMode(arc)) {
        arc.WriteInt("state", state);
        arc.WriteInt("stateTarget", stateTarget);
        arc.WriteInt("stateNum", stateNum);
        arc.WriteBool("interact", interact);
    }
    arc.WriteString("triggerTarget", triggerTarget);
}

void oCMobInter::Unarchive(zCArchiver& arc)
{
    oCMOB::Unarchive(arc);
    if (!InPropertyMode(arc)) {
        const int readState = arc.ReadInt("state");
        const int readTarget = arc.ReadInt("stateTarget");
        // stateNum is clamped first because it is the upper bound for the other two, though the
        // archive stores it after them. If it reads 1 and state reads 5, state becomes 1.
        stateNum = ClampRead(arc.ReadInt("stateNum"), 0, kMaxStateNum, "stateNum");
        state = ClampRead(readState, 0, stateNum, "state");
        stateTarget = ClampRead(readTarget, 0, stateNum, "stateTarget");
        // Nobody is inside an object that was just read: the character that
        // used it steps in again through its own AI.
        interact = arc.ReadBool("interact") != 0;
    }
    triggerTarget = arc.ReadString("triggerTarget");
}

// ----------------------------------------------------------------------------
//  Characters and models
// ----------------------------------------------------------------------------
oCNpcInterface* oCMobInter::AsNpc(oCVob* npc)
{
    return dynamic_cast<oCNpcInterface*>(npc);
}

zCModel* oCMobInter::ModelOf(oCVob* npc)
{
    oCNpcInterface* n = AsNpc(npc);
    return n ? n->GetModel() : nullptr;
}

zCModelAniInst* oCMobInter::StartWithNext(zCModel* model, const zTEXT& name, zCModelAniInst* next)
{
    zCModelAniInst* ani = model ? model->GetAniInst(name) : nullptr;
    if (!ani)
        return nullptr;
    // Written into the model's own instance, so the link outlasts this start. A null next leaves
    // the existing follow-up in place.
    if (next)
        ani->nextAni = next;
    model->StartAniInst(ani, zCModel::zMDL_STARTANI_DEFAULT);
    return ani;
}

// ----------------------------------------------------------------------------
//  Positions
// ----------------------------------------------------------------------------
const oTMobInterPos* oCMobInter::GetPosition(int index) const
{
    // Tests the index before touching the array, which is null until CreatePositions has found a
    // node.
    return index >= 0 && index < numPositions ? &positions[index] : nullptr;
}

void oCMobInter::CreatePositions()
{
    zCModel* model = GetModel();
    // Records are built once, when a world and a model are there. The transforms are taken at that
    // moment and are not refreshed by later calls.
    if (!homeWorld || numPositions > 0 || !model || !model->GetBaseProto())
        return;
    const zCArray<zCModelNode*>& nodes = model->GetBaseProto()->nodeList;
    int count = 0;
    // The first pass only counts, to size the array. The second must use the same name test, or
    // the index would run past either end.
    for (int i = 0; i < nodes.GetNumInArray(); i++)
        if (nodes[i]->nodeName.Search("ZS_POS") >= 0)
            count++;
    if (count == 0)
        return;
    positions = new oTMobInterPos[size_t(count)];
    // Each record goes to the front: the last node found comes first.
    int at = count;
    for (int i = 0; i < nodes.GetNumInArray(); i++) {
        const zTEXT& name = nodes[i]->nodeName;
        if (name.Search("ZS_POS") < 0)
            continue;
        // Filled from the back: with nodes A, B, C the array holds C, B, A. The index ends at 0
        // because both passes match the same nodes.
        oTMobInterPos& pos = positions[--at];
        pos.trafo = GetModelNodeWorldTransform(name);
        pos.distance = name.Search("DIST") >= 0;
    }
    numPositions = count;
}

oTMobInterPos* oCMobInter::SearchFreePosition(oCVob* npc)
{
    // Takes the first match in array order, so a free place ahead of the one npc already holds is
    // chosen before it.
    for (int i = 0; i < numPositions; i++)
        if (!positions[i].occupant || positions[i].occupant == npc)
            return &positions[i];
    return nullptr;
}

// Builds the places on demand but reserves nothing; the occupant is entered only by PlaceNpc. When
// it returns false, position is left untouched.
bool oCMobInter::GetFreePosition(oCVob* npc, zVEC3& position)
{
    CreatePositions();
    oTMobInterPos* pos = SearchFreePosition(npc);
    if (!pos)
        return false;
    position = pos->trafo.GetTranslation();
    return true;
}

void oCMobInter::FreePositionsOf(oCVob* npc)
{
    for (int i = 0; i < numPositions; i++)
        if (positions[i].occupant == npc)
            positions[i].occupant = nullptr;
}

void oCMobInter::PlaceNpc(oCVob* npc)
{
    oTMobInterPos* pos = npc ? SearchFreePosition(npc) : nullptr;
    if (!pos)
        return;
    // A vob in the middle of a movement has that movement closed before it is repositioned, and
    // opened again afterwards, so the caller finds it in the state it expects.
    const bool bracket = npc->IsInMovement();
    if (bracket)
        npc->EndMovement();
    const zVEC3 origin = GetWorldPosition();
    const zVEC3 npcPos = npc->GetWorldPosition();
    // The node gives only a radius here, and the character keeps its own side of the object. A
    // node 3 and 4 units off in x and z gives r = 5; a character 10 units away along x is put 5
    // units away along x, at its own height.
    if (pos->distance) {                                                        // 1
        const zVEC3 node = pos->trafo.GetTranslation();
        const float rx = node.x - origin.x, rz = node.z - origin.z;
        const float r = std::sqrt(rx * rx + rz * rz);
        float dx = npcPos.x - origin.x, dz = npcPos.z - origin.z;
        float len = std::sqrt(dx * dx + dz * dz);
        // Written as a negated comparison so that a NaN length takes this path too. Dividing by
        // such a length would give a useless direction.
        if (!(len > 1e-4f)) {
            // Right above the origin: in front of the object.
            const zVEC3 at = GetWorldAtVector();
            dx = at.x, dz = at.z;
            len = std::sqrt(dx * dx + dz * dz);
            // The object's forward vector has no horizontal part when it points straight up or
            // down, so a fixed z direction is used.
            if (!(len > 1e-4f))
                dx = 0.0f, dz = 1.0f, len = 1.0f;
        }
        dx /= len, dz /= len;
        SetStaticCollision(false);
        SetDynamicCollision(false);
        npc->SetWorldPosition(zVEC3(origin.x + r * dx, npcPos.y, origin.z + r * dz));
        // Turned only after the move, since the facing depends on where the character now stands.
        npc->FaceVobUpright(this);
    } else {                                                                    // 2
        // The whole transform is taken for its rotation. The position is then set again with the
        // character's own height, as the node's height is not wanted.
        npc->SetWorldTransform(pos->trafo);
        const zVEC3 node = pos->trafo.GetTranslation();
        npc->SetWorldPosition(zVEC3(node.x, npcPos.y, node.z));
    }
    if (bracket)
        npc->BeginMovement();
    pos->occupant = npc;                                                        // 3
}

// ----------------------------------------------------------------------------
//  The interaction
// ----------------------------------------------------------------------------
bool oCMobInter::CanInteractWith(oCVob* npc)
{
    // Refuses everybody while in use, the present user included.
    if (interact)
        return false;
    zVEC3 place;
    return GetFreePosition(npc, place);
}

int oCMobInter::IsInteracting(oCVob* npc)
{
    (void)npc;
    return interact ? 1 : 0;
}

bool oCMobInter::DoNextState(oCVob* npc)
{
    // Acts as pressed action and up keys. The first call steps in, later ones climb one state at a
    // time, and a call during a transition changes nothing.
    Interact(npc, 1, 1, 0, 0, 0);
    return IsInteracting(npc) != 0;
}

bool oCMobInter::DoLeave(oCVob* npc)
{
    // Acts as released keys. Leaving can take several calls: where state 1 has no leaving
    // animation, the object first goes back to state 0 and leaves from there.
    Interact(npc, 0, 0, 0, 0, 0);
    return IsInteracting(npc) != 0;
}

bool oCMobInter::IsInFinalState()
{
    return interact && IsStateChangeDone(user, stateNum);
}

void oCMobInter::SetCameraMode(oCVob* npc, const char* mode, bool addObject)
{
    oCNpcInterface* n = AsNpc(npc);
    // Only the player's use moves the camera; for other characters the call has no effect.
    if (!n || !n->IsPlayer())
        return;
    zCAICamera* camera = ogameSessionLink ? ogameSessionLink->GetCameraAI() : nullptr;
    if (!camera)
        return;
    camera->SetMode(mode, zCArray<zCVob*>());
    if (addObject)
        camera->AddTarget(this);
    else
        camera->RemoveTarget(this);
}

void oCMobInter::StartInteraction(oCVob* npc)
{
    oCNpcInterface* n = AsNpc(npc);
    // The character must be standing, since stepping in starts from the standing pose.
    if (interact || !n || !n->IsInStandState())                                 // 1
        return;
    CreatePositions();                                                          // 2
    PlaceNpc(npc);
    if (zCModel* model = n->GetModel()) {                                       // 3
        SetAsleep(false);
        const zTEXT stateName = StateText(state);
        // The step-in animation is optional. Its name holds the current state because
        // EndInteraction keeps it: an object left in state 1 is entered through "_STAND_2_S1".
        if (zCModelAniInst* stepIn = model->GetAniInst("T_" + schemeName + "_STAND_2_S" + stateName))
            model->StartAniInst(stepIn, zCModel::zMDL_STARTANI_DEFAULT);
        // Remembered, not started here. IsStateChangeDone waits until it is active, which holds
        // back the first state change until stepping in is over. Null counts as nothing to wait
        // for.
        npcStateAni = model->GetAniInst("S_" + schemeName + "_S" + stateName);
        interact = true;
        SetUser(npc);
        SetCameraMode(npc, "CAMMODFOCUS", true);                               // 4
    }
    zLOG::Info("U:MI:Interaction on.");                                         // 5
}

void oCMobInter::Interact(oCVob* npc, int action, int up, int down, int left, int right)
{
    (void)left, (void)right;
    if (interact && !user && npc)                                               // read from a savegame: whoever
        SetUser(npc);                                                           // used it comes back first
    if (interact && npc != user)                                                // one character at a time
        return;
    // Runs before the keys are looked at, so a transition that has just ended is booked and the
    // next may start in the same call. It can also end the interaction, which is why interact is
    // tested again below.
    if (interact)                                                               // 1
        UpdateStateChange(npc);
    oCNpcInterface* n = AsNpc(npc);
    // The lock holds back only the keys; the running transition above has already been followed.
    if (n && n->GetMoveLock())                                                  // 2
        return;
    if (!interact) {                                                            // 3
        if (action)
            StartInteraction(npc);
        return;
    }
    if (state < 0)                                                              // 4
        return;
    if (action && up) {                                                         // 5
        // CanChangeState also demands rest in the present state, so a key held down does not
        // restart a running transition.
        if (state < stateNum && CanChangeState(npc, state, state + 1))
            StartStateChange(npc, state, state + 1);
    } else if (action && down) {                                                // 6
        if (state > 0 && CanChangeState(npc, state, state - 1))
            StartStateChange(npc, state, state - 1);
    } else if (!action) {                                                       // 8
        // Leaving straight from this state comes first; stepping back is the way out only when the
        // character has no leaving animation here.
        if (CanChangeState(npc, state, -1))
            EndInteraction(npc, true);
        else if (CanChangeState(npc, state, state - 1))
            StartStateChange(npc, state, state - 1);
    }
}

bool oCMobInter::IsStateChangeDone(oCVob* npc, int s)
{
    (void)npc;
    // At rest means that state and target agree and the follow-up animations remembered for both
    // models are running. A null pointer, for a model that has none, does not hold it up.
    return state == s && stateTarget == s && (!mobStateAni || mobStateAni->IsActive()) &&
           (!npcStateAni || npcStateAni->IsActive());
}

void oCMobInter::GetTransitionNames(int from, int to, zTEXT& mobAni, zTEXT& npcAni)
{
    // The target -1 means standing up, in which the object itself plays nothing. With scheme
    // "BED", 0 to 1 gives "T_S0_2_S1" and "T_BED_S0_2_S1"; 0 to -1 gives an empty name and
    // "T_BED_S0_2_STAND".
    if (to == -1) {
        mobAni = zTEXT();
        npcAni = "T_" + schemeName + "_S" + StateText(from) + "_2_STAND";
        return;
    }
    mobAni = "T_S" + StateText(from) + "_2_S" + StateText(to);
    npcAni = "T_" + schemeName + "_S" + StateText(from) + "_2_S" + StateText(to);
}

bool oCMobInter::CanChangeState(oCVob* npc, int from, int to)
{
    if (!IsStateChangeDone(npc, from))
        return false;
    zTEXT mobAni, npcAni;
    GetTransitionNames(from, to, mobAni, npcAni);
    zCModel* own = GetModel();
    // One animation is enough: a transition that only the object or only the character can play is
    // allowed.
    if (own && !mobAni.empty() && own->GetAniInst(mobAni))
        return true;
    zCModel* theirs = ModelOf(npc);
    return theirs && theirs->GetAniInst(npcAni);
}

void oCMobInter::StartStateChange(oCVob* npc, int from, int to)
{
    zTEXT mobAni, npcAni;
    GetTransitionNames(from, to, mobAni, npcAni);                               // 1
    mobStateAni = nullptr;                                                      // 2
    if (zCModel* own = GetModel()) {
        zLOG::Info("U:MI:Start MobAni " + mobAni);
        if (zCModelAniInst* ani = own->GetAniInst(mobAni)) {
            // The follow-up is remembered rather than the transition itself. Once it is active,
            // the transition has played out.
            mobStateAni = ani->nextAni;
            own->StartAniInst(ani, zCModel::zMDL_STARTANI_DEFAULT);
        }
    }
    npcStateAni = nullptr;                                                      // 3
    if (zCModel* theirs = ModelOf(npc)) {
        zLOG::Info("U:MI:Start NpcAni " + npcAni);
        if (zCModelAniInst* ani = theirs->GetAniInst(npcAni)) {
            npcStateAni = ani->nextAni;
            theirs->StartAniInst(ani, zCModel::zMDL_STARTANI_DEFAULT);
        }
    }
    // state keeps the old value until UpdateStateChange sees the end; the difference between the
    // two marks a running transition.
    stateTarget = to;                                                           // 4
    OnBeginStateChange(npc, from, to);                                          // 5
}

void oCMobInter::UpdateStateChange(oCVob* npc)
{
    oCNpcInterface* n = AsNpc(npc);
    // A character back in its stand state is no longer in the object, whatever brought it there.
    // An unfinished transition is then taken as reached, without a call to OnEndStateChange, and
    // no leaving animation is played.
    if (n && n->IsInStandState()) {                                             // 1
        if (state != stateTarget) {
            zLOG::Warn("U:MI:Npc leaves MobInteraction.");
            state = stateTarget;
        }
        EndInteraction(npc, false);
        return;
    }
    if (state == stateTarget)                                                   // 2
        return;
    // Both sides must have reached their follow-up, so the slower of the two animations decides.
    if ((mobStateAni && !mobStateAni->IsActive()) || (npcStateAni && !npcStateAni->IsActive()))   // 3
        return;
    zLOG::Info("U:MI:Set State to " + StateText(stateTarget));                  // 4
    const int from = state, to = stateTarget;
    // Called while state still holds the old value. Overrides should use from and to rather than
    // read state.
    OnEndStateChange(npc, from, to);
    state = to;
}

void oCMobInter::OnEndStateChange(oCVob* npc, int from, int to)
{
    (void)npc, (void)from;
    // An empty target names nothing: the unnamed vobs of the world are no target.
    if (!homeWorld || triggerTarget.empty() || (to != 0 && to != 1))
        return;
    zCArray<zCVob*> targets;
    homeWorld->SearchVobListByName(triggerTarget, targets);
    // Kept in a local so that the loop goes on asking the same world, even if a reaction changes
    // this object's homeWorld.
    zCWorld* world = homeWorld;
    for (int i = 0; i < targets.GetNumInArray(); i++) {
        // HoldsVob comes first in the test because it takes only the pointer; the event manager
        // may be asked only once the vob is known to be still there.
        zCVob* target = targets[i];
        // An earlier target's reaction may have taken a later one away.
        if (!world->HoldsVob(target) || !target->GetEventManager())
            continue;
        // Only the state reached counts, not the direction: arriving at 1 from 0 or from 2
        // triggers alike, and states above 1 send nothing.
        if (to == 1)
            target->GetEventManager()->OnTrigger(this);
        else
            target->GetEventManager()->OnUntrigger(this);
    }
}

void oCMobInter::EndInteraction(oCVob* npc, bool playLeaveAnimation)
{
    oCNpcInterface* n = AsNpc(npc);
    if (playLeaveAnimation && n) {                                              // 1
        zCModel* model = n->GetModel();
        zCModelAniInst* leave = model ? model->GetAniInst("T_" + schemeName + "_S" + StateText(state) + "_2_STAND")
                                      : nullptr;
        if (leave) {
            // Links the leaving animation to the stand animation, so the character ends up
            // standing when it is over.
            leave->nextAni = n->GetStandAni();
            model->StartAniInst(leave, zCModel::zMDL_STARTANI_DEFAULT);
        }
    }
    FreePositionsOf(npc);                                                       // 2
    SetCameraMode(npc, "CAMMODNORMAL", false);                                  // 3
    if (npc)                                                                    // 4
        npc->MakeUpright();
    SetAsleep(true);                                                            // 5
    // state and stateTarget are kept, so the next character finds the object as it was left.
    interact = false;                                                           // 6
    SetUser(nullptr);
    zLOG::Info("U:MI:Interaction off.");
}

void oCMobInter::InterruptInteraction(oCVob* npc)
{
    // npc may be the object's own user. The parameter is a copy of that pointer, so it stays
    // usable after SetUser(nullptr) has cleared the member.
    FreePositionsOf(npc);
    interact = false;
    SetUser(nullptr);
    ResetState();
    if (npc)
        npc->MakeUpright();
    zLOG::Info("U:MI:Interaction interrupted.");
}

void oCMobInter::ResetState()
{
    if (zCModel* model = GetModel())
        if (model->GetAniInst("S_S0"))
            model->StartAni("S_S0", zCModel::zMDL_STARTANI_DEFAULT);
    // Both are set directly, without OnEndStateChange, so the trigger targets hear nothing of a
    // reset. Equal values also mean that no transition is pending.
    state = 0;
    stateTarget = 0;
}

void oCMobInter::OnDestroy()
{
    // Called by Destroy while the object is still in its world, so the user's place and pointer
    // are cleared before the removal.
    if (interact)
        InterruptInteraction(user);
}
