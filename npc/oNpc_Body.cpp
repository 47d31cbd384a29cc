// ============================================================================
//  oNpc_Body.cpp - a character's body and head on its model visual, the
//  status overlays and the body slots
//
//  The body is a mesh library of the model (FIGURE_BODY0 and the like, read
//  from its export or its .MDM), the head a morph mesh on the head node when
//  its name holds "MMS"; texture-animation channel 0 picks the skin of the
//  body's meshes and of the face ("KOPF" textures). The wounded, mad and
//  drunken walks are overlay model scripts named after the model. The nine
//  body slots hold vobs at named model nodes.
// ============================================================================
#include "oNpc.h"

#include "oAIDrop.h"
#include "oAIHuman.h"
#include "zConfig.h"
#include "zModel.h"
#include "zMorphMesh.h"
#include "zResourceFile.h"
#include "zPrefetch.h"
#include "zVobRigidBody.h"
#include "zWorld.h"

#include <algorithm>
#include <array>
#include <cmath>
#include <cstring>

const char* const oNpcSlotNodeNames[NPC_SLOT_COUNT] = {
    "ZS_RIGHTHAND", "ZS_LEFTHAND", "ZS_SWORD", "ZS_LONGSWORD", "ZS_BOW", "ZS_CROSSBOW", "ZS_SHIELD", "ZS_HELMET",
    "ZS_JAWS",
};

namespace {

const char kHeadNode[] = "BIP01 HEAD";
const char kWounded[] = "_wounded";
const char kMad[] = "_mad";
const char kDrunken[] = "_drunken";

// Upper-cased, the first ".ASC" after the first letter cut out.
zTEXT MeshName(const zTEXT& name)
{
    zTEXT upper = name;
    upper.ToUpper();
    const size_t at = upper.find(".ASC");
    if (at != zTEXT::npos && at > 0)
        upper.erase(at, 4);
    return upper;
}

bool ValidSlot(int slot)
{
    return slot >= 0 && slot < NPC_SLOT_COUNT;
}

} // namespace

zCModel* oCNpc::GetModel()
{
    return visual && visual->visualKind == zVISUAL_KIND_MODEL ? static_cast<zCModel*>(visual) : nullptr;
}

// ---- Body and head ------------------------------------------------------------------------------------------
void oCNpc::SetVisualBody(const zTEXT& body, const zTEXT& head, const zTEXT& headAni, int headFrame, int arg5,
                          int bodyFrame)
{
    bodyVisualName = body;
    headVisualName = head;
    headVisualName.ToUpper();
    headAniName = headAni;
    headAniName.ToUpper();
    headTexFrame = headFrame;
    bodyVisualArg5 = arg5;
    bodyTexFrame = bodyFrame;
    ApplyBodyVisual();
}

zTEXT oCNpc::GetBodyMeshName() const { return MeshName(bodyVisualName); }

zTEXT oCNpc::GetHeadMeshName() const { return MeshName(headVisualName); }

void oCNpc::ApplyBodyVisual()
{
    zCModel* model = GetModel();
    if (!model)
        return;
    if (!bodyVisualName.empty()) {
        model->ApplyMeshLib(GetBodyMeshName());
        model->SetMeshTexAniFrame(0, bodyTexFrame, zTEXT(), zTEXT(), zTEXT());
    }
    ApplyHeadVisual();
    showVisual = 1;
}

void oCNpc::ApplyHeadVisual()
{
    zCModel* model = GetModel();
    if (!model)
        return;
    zCModelNodeState* headNode = model->FindNode(kHeadNode);
    if (!headVisualName.empty() && headNode) {
        const zTEXT name = GetHeadMeshName();
        const size_t mms = name.find("MMS");
        if (mms != zTEXT::npos && mms > 0) {
            // A morph mesh counts no references: the node owns it from here on.
            if (zCMorphMesh* head = zCMorphMesh::Load(name))
                model->AssignNodeVisual(headNode, head, 1);
            if (!headAniName.empty())
                StartFaceAni(headAniName, 1.0f, -2.0f);
        }
    }
    model->SetMeshTexAniFrame(0, headTexFrame, zTEXT(), zTEXT(), "KOPF");
}

int oCNpc::StartFaceAni(const zTEXT& name, float weight, float holdTime)
{
    zCModel* model = GetModel();
    zCModelNodeState* headNode = model ? model->FindNode(kHeadNode) : nullptr;
    zCVisual* head = headNode ? headNode->nodeVisual : nullptr;
    if (!head || head->visualKind != zVISUAL_KIND_MORPHMESH)
        return 0;
    static_cast<zCMorphMesh*>(head)->StartAni(name, weight, holdTime);
    return 1;
}

int oCNpc::StartFaceAniDefault(const zTEXT& name)
{
    zCModel* model = GetModel();
    zCModelNodeState* headNode = model ? model->FindNode(kHeadNode) : nullptr;
    zCVisual* head = headNode ? headNode->nodeVisual : nullptr;
    if (!head || head->visualKind != zVISUAL_KIND_MORPHMESH)
        return 0;
    static_cast<zCMorphMesh*>(head)->StartAni(name, 1.0f, -2.0f);        // the ani's own hold time
    return 1;
}

int oCNpc::HasHead()
{
    zCModel* model = GetModel();
    zCModelNodeState* headNode = model ? model->FindNode(kHeadNode) : nullptr;
    return headNode && headNode->nodeVisual ? 1 : 0;
}

// ---- Overlays ------------------------------------------------------------------------------------------------
bool oCNpc::OverlayExists(zTEXT& suffix)
{
    suffix = modelName.GetWord(1, ".", "") + suffix + ".mds";
    zconfig.ChangeDir(zDIR_ANIMS);
    return zResourceMakeFile(suffix)->Exists();
}

// The overlay on (1) or off (0): the layered animations stop and the human
// AI looks its animations up again. Nothing without a model or the file.
void oCNpc::ApplyOverlay(const char* suffix, int on, int& flag)
{
    zCModel* model = GetModel();
    zTEXT name = suffix;
    if (!model || !OverlayExists(name))
        return;
    model->StopAnisOfLayers(1, 1000);
    if (on)
        model->ApplyOverlayMds(name);
    else
        model->RemoveOverlayMds(name);
    if (humanAI)
        humanAI->BuildAniTable();
    flag = on;
}

void oCNpc::CheckWounded()
{
    if (block.attribute[NPC_ATR_HITPOINTS] <= 0)
        return;
    const bool swimming = humanAI && humanAI->GetWaterLevel() > 1;
    if (IsPlayer() && block.attribute[NPC_ATR_HITPOINTS] <= 2 && !swimming) {
        if (!wounded)
            ApplyOverlay(kWounded, 1, wounded);
    } else if (wounded) {
        ApplyOverlay(kWounded, 0, wounded);
    }
}

// The time is kept whether or not the overlay can be put on; it goes on
// only while the character stands.
void oCNpc::StartStatusOverlay(const char* suffix, float timeMs, int& time, int& flag)
{
    time = std::isfinite(timeMs) ? int(std::clamp(timeMs, -2.0e9f, 2.0e9f)) : 0;
    if (humanAI && humanAI->IsInStandState() && !flag)
        ApplyOverlay(suffix, 1, flag);
}

void oCNpc::StopStatusOverlay(const char* suffix, int& time, int& flag)
{
    if (!flag)
        return;
    ApplyOverlay(suffix, 0, flag);
    if (!flag)
        time = 0;
}

void oCNpc::StartMad(float timeMs) { StartStatusOverlay(kMad, timeMs, madTime, mad); }

void oCNpc::StopMad() { StopStatusOverlay(kMad, madTime, mad); }

void oCNpc::StartDrunk(float timeMs) { StartStatusOverlay(kDrunken, timeMs, drunkTime, drunk); }

void oCNpc::StopDrunk() { StopStatusOverlay(kDrunken, drunkTime, drunk); }

// ---- Body slots ----------------------------------------------------------------------------------------------
int oCNpc::GetSlotIndexByName(const zTEXT& name)
{
    for (int i = 0; i < NPC_SLOT_COUNT; i++)
        if (name == oNpcSlotNodeNames[i])
            return i;
    return -1;
}

bool oCNpc::IsSlotFree(int slot) const
{
    if (!ValidSlot(slot) || bodySlots[slot].used)
        return false;
    for (const oSNpcSlot& other : bodySlots)
        if (other.used && other.linkedSlot == slot)
            return false;
    return true;
}

zCVob* oCNpc::GetSlotVob(int slot) const
{
    return ValidSlot(slot) && bodySlots[slot].used ? bodySlots[slot].vob : nullptr;
}

oCItem* oCNpc::GetSlotItem(int slot) const
{
    zCVob* vob = GetSlotVob(slot);
    return vob && vob->vobType == zVOB_TYPE_ITEM ? static_cast<oCItem*>(vob) : nullptr;
}

oCNpc* oCNpc::GetSlotNpc(int slot) const
{
    zCVob* vob = GetSlotVob(slot);
    return vob && vob->vobType == zVOB_TYPE_NSC ? static_cast<oCNpc*>(vob) : nullptr;
}

void oCNpc::PutInSlot(int slot, zCVob* vob, int inInventory)
{
    if (!ValidSlot(slot))
        return;
    if (!IsSlotFree(slot))
        RemoveFromSlot(slot, 1);
    if (!vob)
        return;
    oSNpcSlot& s = bodySlots[slot];
    s.vob = vob;
    FileHeldVob(vob);
    s.linkedSlot = -1;
    s.inInventory = inInventory;
    s.used = 1;
    s.rotX = s.rotY = s.rotZ = 0.0f;
    if (inInventory) {
        zCModel* model = GetModel();
        if (model)
            model->AssignNodeVisual(model->FindNode(oNpcSlotNodeNames[slot]), vob->visual, 0);
        return;
    }
    if (!vob->homeWorld) {
        if (zCWorld* world = oScriptBound::GetGameWorld(homeWorld, "NPC: (oCNpc::PutInSlot)"))
            oScriptBound::InsertAtOrigin(world, vob, nullptr);
    }
    vob->ignoredByTraceRay = 1;                                 // held
    vob->SetStaticCollision(false);
    vob->SetDynamicCollision(false);
    vob->EnablePhysics(false);
    if (vob->rigidBody)
        vob->rigidBody->gravityOn = false;
}

void oCNpc::PutInTwoSlots(int slot, int second, zCVob* vob, int inInventory)
{
    if (!ValidSlot(slot) || !ValidSlot(second))
        return;
    if (!IsSlotFree(second))
        RemoveFromSlot(second, 1);
    PutInSlot(slot, vob, inInventory);
    if (vob)
        bodySlots[slot].linkedSlot = second;
}

zCVob* oCNpc::RemoveFromSlot(int slot, int drop)
{
    if (!ValidSlot(slot) || !bodySlots[slot].used)
        return nullptr;
    oSNpcSlot& s = bodySlots[slot];
    if (!s.inInventory && drop)
        return DropFromSlot(slot);
    if (s.inInventory)
        if (zCModel* model = GetModel())
            model->AssignNodeVisual(model->FindNode(oNpcSlotNodeNames[slot]), nullptr, 0);
    zCVob* vob = s.vob;
    if (vob)
        vob->ignoredByTraceRay = 0;
    s.used = 0;
    s.linkedSlot = -1;
    return vob;
}

zCVob* oCNpc::DropFromSlot(int slot)
{
    if (!ValidSlot(slot) || !bodySlots[slot].used)
        return nullptr;
    oSNpcSlot& s = bodySlots[slot];
    zCVob* vob = s.vob;
    if (s.inInventory)
        if (zCModel* model = GetModel())
            model->AssignNodeVisual(model->FindNode(oNpcSlotNodeNames[slot]), nullptr, 0);
    s.used = 0;
    s.linkedSlot = -1;
    if (!vob)
        return nullptr;
    auto* item = vob->vobType == zVOB_TYPE_ITEM ? static_cast<oCItem*>(vob) : nullptr;
    if (item && s.inInventory)
        inventory.Remove(item);
    vob->ignoredByTraceRay = 0;
    // It falls from the right hand. A vob steered by an AI of its own (a
    // carried character) keeps it and just falls.
    if (!vob->ai || dynamic_cast<oCAIDrop*>(vob->ai)) {
        auto* drop = new oCAIDrop;
        delete vob->ai;
        vob->ai = drop;
        drop->Init(vob, this);
    } else if (vob->rigidBody) {
        vob->rigidBody->gravityOn = true;
    }
    if (item)
        item->ClearFlag(ITEM_EQUIPPED);
    return vob;
}

namespace {

// The model's node of each slot the mask names (bit per slot), found in one
// walk over the model's nodes: the first node of each name, as FindNode
// gives it. Null where the model has none.
void FindSlotNodes(zCModel* model, unsigned wanted, zCModelNodeInst* (&nodes)[NPC_SLOT_COUNT])
{
    static const auto kLengths = [] {
        std::array<size_t, NPC_SLOT_COUNT> lengths{};
        for (int i = 0; i < NPC_SLOT_COUNT; i++)
            lengths[size_t(i)] = std::strlen(oNpcSlotNodeNames[i]);
        return lengths;
    }();
    for (auto& node : nodes)
        node = nullptr;
    if (!model)
        return;
    // Each node's name is read through its state: the states' lines are
    // asked for at once, not one after another as the walk reaches them.
    const int count = model->nodeList.GetNumInArray();
    for (int n = 0; n < count; n++) {
        if (const zCModelNodeState* state = model->nodeList[n])
            __builtin_prefetch(&state->protoNode);
    }
    for (int n = 0; wanted && n < count; n++) {
        const zTEXT& name = model->nodeList[n]->GetNodeName();
        for (int i = 0; i < NPC_SLOT_COUNT; i++)
            if ((wanted >> i & 1u) && name.size() == kLengths[size_t(i)]
                && std::memcmp(name.data(), oNpcSlotNodeNames[i], kLengths[size_t(i)]) == 0) {
                zCModelNodeState* state = model->nodeList[n];
                // Its placement is read next: on its way while the walk goes on.
                __builtin_prefetch(&state->trafo);
                __builtin_prefetch(reinterpret_cast<const char*>(&state->trafo) + sizeof(zMAT4) - 1);
                nodes[i] = reinterpret_cast<zCModelNodeInst*>(state);
                wanted &= ~(1u << i);
                break;
            }
    }
}

// The parts of a held vob its move reads first: fetched for every slot at
// once, while the model's nodes are looked up.
[[gnu::always_inline]] inline void PrefetchHeldVob(const zCVob* vob)
{
    __builtin_prefetch(vob);
    __builtin_prefetch(&vob->vobTreeNode);
    __builtin_prefetch(&vob->movementMode);
    __builtin_prefetch(&vob->bbox3DWS);
    __builtin_prefetch(&vob->leafList);
}

// The held vob of a slot that moves it, or null.
[[gnu::always_inline]] inline const zCVob* MovedVob(const oSNpcSlot& s)
{
    return s.used && !s.inInventory ? s.vob : nullptr;
}

// The next NPC's slot update, asked for in three steps while this one's
// runs, each a few moves after the one before: each step reads only what
// the step before asked for, so none waits on memory. First its slots and
// the fields that lead to its model, then its held vobs and its model, then
// the vobs' leaf lists and tree nodes and the model's node list. What these
// lead to (the leaves' grids, the node states) is left to that update's own
// requests: asked for here too, they cost this one more than they saved.
[[gnu::always_inline]] inline void AskForSlots(const oCNpc& npc)
{
    const char* bytes = reinterpret_cast<const char*>(npc.bodySlots);
    for (size_t at = 0; at < sizeof(npc.bodySlots); at += 64)
        __builtin_prefetch(bytes + at);
    __builtin_prefetch(bytes + sizeof(npc.bodySlots) - 1);
    __builtin_prefetch(&npc.visual);
    __builtin_prefetch(&npc.trafoOSToWS);
    __builtin_prefetch(reinterpret_cast<const char*>(&npc.trafoOSToWS) + sizeof(zMAT4) - 1);
}

[[gnu::always_inline]] inline void AskForHeldVobs(const oCNpc& npc)
{
    for (const oSNpcSlot& s : npc.bodySlots)
        if (const zCVob* vob = MovedVob(s))
            PrefetchHeldVob(vob);
    if (const zCVisual* visual = npc.visual) {
        // By address only: whether it is a model is read in the next step.
        const auto* model = static_cast<const zCModel*>(visual);
        __builtin_prefetch(&visual->visualKind);
        __builtin_prefetch(&model->nodeList);
        __builtin_prefetch(&model->modelScaleOn);
    }
}

[[gnu::always_inline]] inline void AskForLeafLists(const oCNpc& npc)
{
    for (const oSNpcSlot& s : npc.bodySlots)
        if (const zCVob* vob = MovedVob(s)) {
            __builtin_prefetch(vob->leafList.array);
            __builtin_prefetch(vob->leafSlotList.array);
            __builtin_prefetch(vob->vobTreeNode);
        }
    const zCVisual* visual = npc.visual;
    if (visual && visual->visualKind == zVISUAL_KIND_MODEL) {
        const zCArray<zCModelNodeState*>& nodes = static_cast<const zCModel*>(visual)->nodeList;
        const char* bytes = reinterpret_cast<const char*>(nodes.array);
        for (size_t at = 0; at < size_t(nodes.numInArray) * sizeof(zCModelNodeState*); at += 64)
            __builtin_prefetch(bytes + at);
    }
}

} // namespace

// ----------------------------------------------------------------------------
//  The order of the slot updates and the look-ahead
// ----------------------------------------------------------------------------
//  An NPC's slot update starts on its slots, its held vobs, their leaves and
//  its model's nodes, all fallen out of the cache since its last frame, and
//  each leads to the next. Every NPC's AI pass runs it, in the same order
//  frame after frame, so each NPC remembers whose update followed its own
//  and asks for that one's data while its own runs. Only prefetches and
//  reads of live objects: no answer depends on the order being kept.

oCNpc* oCNpc::slotUpdateRanLast = nullptr;

void oCNpc::FollowInSlotUpdateOrder()
{
    zFollowRunOrder(this, slotUpdateRanLast, &oCNpc::slotUpdateNext, &oCNpc::slotUpdatePrev);
}

void oCNpc::LeaveSlotUpdateOrder()
{
    zLeaveRunOrder(this, slotUpdateRanLast, &oCNpc::slotUpdateNext, &oCNpc::slotUpdatePrev);
}

void oCNpc::UpdateSlotVobs()
{
    unsigned wanted = 0;
    for (int i = 0; i < NPC_SLOT_COUNT; i++) {
        const oSNpcSlot& s = bodySlots[i];
        if (!s.used || s.inInventory || !s.vob)
            continue;
        PrefetchHeldVob(s.vob);
        wanted |= 1u << i;
        if (s.linkedSlot >= 0 && ValidSlot(s.linkedSlot))
            wanted |= 1u << s.linkedSlot;
    }
    if (!wanted)
        return;                                                 // nothing moves: not in the order either
    FollowInSlotUpdateOrder();
    // The next NPC is read from the link at each step: a move may run code
    // that destroys it, which clears the link.
    if (slotUpdateNext)
        AskForSlots(*slotUpdateNext);
    zCModelNodeInst* nodes[NPC_SLOT_COUNT];
    FindSlotNodes(GetModel(), wanted, nodes);
    int moves = 0;
    for (int i = 0; i < NPC_SLOT_COUNT; i++) {
        oSNpcSlot& s = bodySlots[i];
        if (!s.used || s.inInventory || !s.vob)
            continue;
        // The next NPC's steps, one every other move.
        if (const oCNpc* next = slotUpdateNext) {
            if (moves == 0)
                AskForHeldVobs(*next);
            else if (moves == 2)
                AskForLeafLists(*next);
        }
        moves++;
        // The next held vob has arrived by now: its leaves are fetched while
        // this one moves.
        for (int j = i + 1; j < NPC_SLOT_COUNT; j++)
            if (wanted >> j & 1u && bodySlots[j].used && !bodySlots[j].inInventory && bodySlots[j].vob) {
                __builtin_prefetch(bodySlots[j].vob->leafList.array);
                __builtin_prefetch(bodySlots[j].vob->leafSlotList.array);
                break;
            }
        zMAT4 trafo = GetModelNodeWorldTransformByNode(nodes[i]);
        const zVEC3 position = trafo.GetTranslation();
        const struct { float angle; zVEC3 axis; } turns[3] = {
            {s.rotX, zVEC3(1, 0, 0)}, {s.rotY, zVEC3(0, 1, 0)}, {s.rotZ, zVEC3(0, 0, 1)}};
        for (const auto& turn : turns)
            if (turn.angle != 0.0f)
                trafo = trafo * zMAT4::MakeRotation(turn.axis, turn.angle * 0.017453292f);
        trafo.SetTranslation(position);
        if (s.linkedSlot < 0 || !ValidSlot(s.linkedSlot)) {
            s.vob->SetWorldTransform(trafo);
            continue;
        }
        // A vob held in two hands: between them, facing where the NPC faces.
        const zVEC3 other = GetModelNodeWorldTransformByNode(nodes[s.linkedSlot]).GetTranslation();
        const zAABB3D& box = s.vob->bbox3DWS;
        const float height = box.maxs.y - box.mins.y;
        const zVEC3 middle = (position + other) * 0.5f - zVEC3(0.0f, height * 0.5f, 0.0f);
        s.vob->PlaceFacing(middle, GetWorldAtVector());
    }
}
