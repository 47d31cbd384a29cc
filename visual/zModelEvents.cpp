// ============================================================================
//  zModelEvents.cpp - what a model does at the frames of its anis, and what
//  changes its anis and meshes at run time
//
//  DoAniEvents fires the events of one ani instance that have become due:
//  tags for the game code, sounds (on the ground by its material group),
//  particle effects at nodes (stopped again by key), exchanged node meshes and
//  set-mesh libraries. Overlays are further prototypes whose anis replace the
//  model's anis of the same name; mesh libraries put other meshes on the
//  nodes. Main thread only.
//
//  A set-mesh library names node states of one model, so each model keeps
//  its own library per ani (aniMeshLibList); the ani record's shared pointer
//  is not used. Effect handles and attached vobs are tested against the
//  owner's world before they are touched: the world deletes an effect vob
//  once its effect has played out.
// ============================================================================
#include "zModel.h"

#include "zConfig.h"
#include "zDisk.h"
#include "zError.h"
#include "zMaterial.h"
#include "zMeshSoftSkin.h"
#include "zParticleFX.h"
#include "zPolygon.h"
#include "zSound.h"
#include "zVob.h"
#include "zVobTree.h"
#include "zWorld.h"
#include "z3d.h"

#include <cmath>
#include <memory>

namespace {

const int   kSoundSlot        = 1;
const float kSoundRadius      = 1500.0f;
const float kGroundSoundRadius = 1000.0f;

// Silent when the event has no sound effect or when no sound system exists, so callers need not
// test either.
void PlayEventSound(zCSoundFX* sfx, zCVob* source, float radius)
{
    if (sfx && zsound)
        zsound->PlaySound3D(sfx, source, kSoundSlot, radius, -1);
}

// The world still holds the vob; nothing of a vob it no longer holds is touched.
bool WorldHolds(zCVob* owner, zCVob* vob)
{
    return owner && owner->homeWorld && vob && owner->homeWorld->SearchVob(vob) == vob;
}

} // namespace

// ----------------------------------------------------------------------------
//  Mesh lists
// ----------------------------------------------------------------------------
void zCModelNodeMeshList::BuildFromModel(zCModel* model)
{
    // The list is a fresh snapshot: entries of an earlier build are dropped first. Nodes with
    // "ZS_" anywhere in their name are left out, so ApplyToModel never touches what they show, and
    // a node without a visual gets no entry.
    Clear();
    for (int i = 0; i < model->nodeList.GetNumInArray(); i++) {
        zCModelNodeState* node = model->nodeList[i];
        // An uncounted visual (a morph mesh) goes with the node that shows
        // it; a list could not put it back safely.
        if (node->GetNodeName().Search("ZS_") < 0 && node->nodeVisual && node->nodeVisual->GetRefCtr() > 0)
            Add(node, node->nodeVisual);
    }
}

// Each entry carries the node state it was built for, so the model argument is not needed. For the
// same reason a list only fits the model whose node states it names.
void zCModelNodeMeshList::ApplyToModel(zCModel* /*model*/)
{
    for (int i = 0; i < list.GetNumInArray(); i++)
        static_cast<zCModelNodeState*>(list[i].nodeInst)->SetNodeVisual(list[i].mesh, 0);
}

// ----------------------------------------------------------------------------
//  Events
// ----------------------------------------------------------------------------
void zCModel::DoAniEvents(zCModelAniInst* inst)
{
    if (!inst || !inst->protoAni)
        return;
    // The caller moves actFrame and this method catches up: aniEventIndex points at the next event
    // to test, and the loop runs on until it meets one that is not due yet. Several events may
    // therefore fire in one call if the frame jumped.
    zCModelAni* ani = inst->protoAni;
    // An instance at rest moves no index: it fires nothing.
    if (ani->numAniEvents <= 0 || !ani->aniEvents || inst->direction == 0)
        return;
    // The fraction is cut off, so at actFrame 7.9 the ani counts as being in frame 7. Played
    // forwards, an event at 7 fires and one at 8 waits; played backwards, an event at 7 fires at
    // once and one at 6 waits.
    const float frame = std::trunc(inst->actFrame);
    const int dir = inst->direction > 0 ? 1 : -1;
    while (inst->aniEventIndex < ani->numAniEvents) {
        zCModelAniEventRec& ev = ani->aniEvents[inst->aniEventIndex];
        // The first event that is not due ends the loop, which relies on the records being ordered
        // by frame.
        if (dir == 1 ? float(ev.frameNr) > frame : float(ev.frameNr) < frame)
            break;
        // Stores the address of the ani's own record, not a copy, so the entry is valid only as
        // long as the ani keeps its event array.
        occuredAniEvents.Append(&ev);
        switch (ev.aniEventType) {
        case zCModelAniEventRec::zMDL_EVENT_SOUND:
            if (ev.soundList.GetNumInArray() > 0)
                PlayEventSound(ev.soundList[0], homeVob, kSoundRadius);
            break;
        case zCModelAniEventRec::zMDL_EVENT_SOUND_GRND:
            // The material group under the owner is the index into the sound list. Without ground
            // contact, without a material, or with a group beyond the list's end, the event is
            // silent.
            if (homeVob && homeVob->groundPoly && homeVob->groundPoly->material) {
                const int group = homeVob->groundPoly->material->matGroup;
                if (group >= 0 && group < ev.soundList.GetNumInArray())
                    PlayEventSound(ev.soundList[group], homeVob, kGroundSoundRadius);
            }
            break;
        // Only the two pointers change places. Each visual is still held by exactly one of the
        // nodes, so no reference count has to change.
        case zCModelAniEventRec::zMDL_EVENT_SWAPMESH: {
            zCModelNodeState* a = FindNode(ev.string[0]);
            zCModelNodeState* b = FindNode(ev.string[1]);
            if (a && b)
                std::swap(a->nodeVisual, b->nodeVisual);
            break;
        }
        case zCModelAniEventRec::zMDL_EVENT_PFX:
            StartEventPfx(ev);
            break;
        case zCModelAniEventRec::zMDL_EVENT_PFX_STOP:
            StopEventPfx(ev.value1);
            break;
        case zCModelAniEventRec::zMDL_EVENT_SETMESH:
            // The library is read at the first firing only and then found again under the ani. Its
            // entries refer to this model's nodes, which is why the model is passed to LoadMDM.
            if (!inst->IsFadingOut()) {
                zCModelNodeMeshList* lib = GetAniMeshLib(ani);
                if (!lib) {
                    lib = new zCModelNodeMeshList;
                    zCModelPrototype::LoadMDM(ev.string[0] + ".MDM", nullptr, this, lib);
                    aniMeshLibList.Append(zTAniMeshLib{ ani, lib });
                }
                AddMeshLibAni(inst, lib);
            }
            break;
        default:
            break;
        }
        // Played backwards, the step below event 0 wraps the index to 255, which ends the loop for
        // an ani of up to 255 events. The cast is thus part of the loop's end condition.
        inst->aniEventIndex = uint8_t(inst->aniEventIndex + dir);
    }
}

// value2 together with a found node chooses between an effect that follows the node and one that
// is merely started at its place. value1 above zero is the key under which StopEventPfx can find
// the effect later.
void zCModel::StartEventPfx(const zCModelAniEventRec& ev)
{
    if (!homeVob || ev.pfxEmitterList.GetNumInArray() <= 0 || !ev.pfxEmitterList[0])
        return;
    zCWorld* world = homeVob->homeWorld;
    if (!world)
        return;                                                 // an effect needs a world to play in
    zCPFXEmitter* emitter = ev.pfxEmitterList[0];
    zCVob* vob = new zCVob;
    vob->SetStaticCollision(false);
    vob->SetDynamicCollision(false);
    vob->SetWorldPosition(zVEC3(0, 0, 0));
    zCParticleFX* fx = new zCParticleFX;
    zCModelNodeState* node = FindNode(ev.string[0]);
    // Kept apart because the two branches need it at different moments: in both, the vob must
    // already be at its final place when the first particles are emitted, or they would appear at
    // the world origin.
    auto startEffect = [&] {
        vob->SetVisual(fx);
        fx->AssignEmitter(emitter, 0);
        fx->EmitFrameParticles();
    };
    zCVobTreeNode* inserted = nullptr;
    if (node && ev.value2 != 0) {
        // An attached effect goes into the world first, since AddAttachedVob needs the tree node
        // that the insertion returns. UpdateAttachedVobs then moves the vob to the node before
        // emission starts.
        inserted = world->InsertVobUnderVob(vob, homeVob);
        if (inserted) {
            AddAttachedVob(inserted, node);
            UpdateAttachedVobs();
            startEffect();
        }
    } else {
        // The node's transform is relative to the model, so the owner's object-to-world matrix is
        // applied on its left. If the node is not found, the effect starts at the owner's
        // position, even when value2 asked for attaching.
        if (node)
            vob->SetWorldTransform(homeVob->trafoOSToWS * CalcNodeToModelTrafo(node));
        else
            vob->SetWorldPosition(homeVob->GetWorldPosition());
        startEffect();
        inserted = world->InsertVob(vob);
    }
    if (!inserted) {
        zLOG::Report(zERR_WARN, zMDL_REPORT_ID, "D: zModel(zCModel::DoAniEvents): the world refused the effect vob of " +
                                                    emitter->name);
        // In the attached branch a refusal comes before startEffect, so the vob does not have the
        // effect yet and it must be deleted separately. In the other branch the vob already has it
        // as its visual.
        if (!vob->visual)
            delete fx;
        delete vob;
        return;
    }
    if (ev.value1 <= 0)
        return;
    if (emitter->oneShot) {
        zLOG::Report(zERR_WARN, zMDL_REPORT_ID,
                     "D: zModel(zCModel::DoAniEvents): tried to give a handle to a oneShot PFX, pfx: " + emitter->name);
        return;
    }
    // Keeps one entry per key, so StopEventPfx may end its search at the first match.
    for (int i = 0; i < pfxHandleList.GetNumInArray(); i++)
        if (pfxHandleList[i].key == ev.value1)
            return;
    pfxHandleList.Append(zTPfxHandle{ vob, ev.value1 });
}

void zCModel::StopEventPfx(float key)
{
    // Handles of effects that have played out and left the world go first.
    for (int i = 0; i < pfxHandleList.GetNumInArray();) {
        // On removal the last entry moves into the gap and i stays put, so that the moved entry is
        // tested too. The order of handles carries no meaning.
        if (WorldHolds(homeVob, pfxHandleList[i].vob)) {
            i++;
            continue;
        }
        pfxHandleList[i] = pfxHandleList[pfxHandleList.GetNumInArray() - 1];
        pfxHandleList.numInArray--;
    }
    for (int i = 0; i < pfxHandleList.GetNumInArray(); i++) {
        // Keys are compared exactly, so the stop event must carry the same number as the start
        // event.
        if (pfxHandleList[i].key != key)
            continue;
        zCVob* vob = pfxHandleList[i].vob;
        // Only the emission ends; the vob stays in the world so that particles already in flight
        // can live out their time. The handle is dropped at once, which frees the key for a later
        // effect.
        if (vob->visual && vob->visual->visualKind == zVISUAL_KIND_PARTICLEFX)
            static_cast<zCParticleFX*>(vob->visual)->EndEmission();
        pfxHandleList[i] = pfxHandleList[pfxHandleList.GetNumInArray() - 1];
        pfxHandleList.numInArray--;
        return;
    }
}

// ----------------------------------------------------------------------------
//  Overlays
// ----------------------------------------------------------------------------
void zCModel::ApplyOverlayMds(const zTEXT& mdsName)
{
    zCModelPrototype* proto = zCModelPrototype::Load(mdsName);
    ApplyModelProtoOverlay(proto);
    if (proto)
        proto->Release();                                       // the list holds its own reference
}

void zCModel::ReplaceAniInst(int index, zCModelAni* ani)
{
    // Puts a new instance of the given ani in the same slot of aniInstList. The old one is
    // deleted, so callers stop all anis beforehand and call ResolveAniInstLinks afterwards: until
    // then nextAni and the random lists of other instances may still point to the deleted one.
    zCModelAniInst* old = aniInstList[index];
    zCModelAniInst* inst = new zCModelAniInst(ani, this);
    // The random ani settings live on the instance and not on the ani, so they are carried over by
    // hand.
    inst->randAniList.Grow(old->randAniList.GetNumInArray());
    for (int i = 0; i < old->randAniList.GetNumInArray(); i++)
        inst->randAniList.Append(old->randAniList[i]);
    inst->randAniFreq = old->randAniFreq;
    inst->randAniTimer = old->randAniTimer;
    inst->randAniProbSum = old->randAniProbSum;
    // Pointers to the old instance that ResolveAniInstLinks does not renew are cleared here,
    // before the delete: queued followers and the ani's note of its newest instance.
    for (int i = 0; i < aniInstList.GetNumInArray(); i++)
        if (aniInstList[i]->queueAni == old)
            aniInstList[i]->queueAni = nullptr;
    if (old->protoAni->newestAniInst == old)
        old->protoAni->newestAniInst = nullptr;
    delete old;
    aniInstList[index] = inst;
}

int zCModel::GetAniInstIndex(const zTEXT& name) const
{
    // The name gives the instance and the pointer gives its slot. An unknown name skips the loop
    // and yields -1.
    zCModelAniInst* inst = GetAniInst(name);
    for (int i = 0; inst && i < aniInstList.GetNumInArray(); i++)
        if (aniInstList[i] == inst)
            return i;
    return -1;
}

void zCModel::ApplyModelProtoOverlay(zCModelPrototype* proto)
{
    // Instances are about to be deleted, so none may still be playing. This also happens when the
    // prototype is null or already on top of the list.
    StopAnisOfLayers(0, 99999);
    const int num = modelProtoList.GetNumInArray();
    if (!proto || (num > 0 && modelProtoList[num - 1] == proto))
        return;
    zLOG::Report(zERR_INFO, zMDL_REPORT_ID, "D: MDL: Applying mds-overlay: " + proto->modelProtoName);
    for (int i = 0; i < proto->anis.GetNumInArray(); i++) {
        zCModelAni* ani = proto->anis[i];
        // An overlay can only replace anis the model already has by name; an ani that exists in
        // the overlay alone is reported and passed over.
        const int index = GetAniInstIndex(ani->aniName);
        if (index < 0) {
            zLOG::Report(zERR_WARN, zMDL_REPORT_ID,
                         "D: MDL: (zCModel::ApplyModelProtoOverlay): no corresponding ani found: " + ani->aniName);
            continue;
        }
        if (aniInstList[index]->protoAni != ani)
            ReplaceAniInst(index, ani);
    }
    // Done once after all replacements, because a link may lead to an instance that a later step
    // of the loop replaces.
    ResolveAniInstLinks();
    // A prototype already in the list is neither entered nor counted a second time, so one Release
    // on removal balances the one reference taken here.
    for (int i = 0; i < modelProtoList.GetNumInArray(); i++)
        if (modelProtoList[i] == proto)
            return;
    proto->refCtr++;
    modelProtoList.Append(proto);
}

void zCModel::RemoveOverlayMds(const zTEXT& mdsName)
{
    const zTEXT name = zCFilePath(mdsName).GetName();
    for (int i = 0; i < modelProtoList.GetNumInArray(); i++)
        if (modelProtoList[i]->modelProtoName == name) {
            // The list has changed after this call, so the search must not go on.
            RemoveModelProtoOverlay(modelProtoList[i]);
            return;
        }
}

void zCModel::RemoveModelProtoOverlay(zCModelPrototype* proto)
{
    if (!proto)
        return;
    zLOG::Report(zERR_INFO, zMDL_REPORT_ID, "D: MDL: Removing mds-overlay: " + proto->modelProtoName);
    int index = -1;
    for (int i = 0; i < modelProtoList.GetNumInArray(); i++)
        if (modelProtoList[i] == proto)
            index = i;
    // Covers two cases: -1 is a prototype that is not applied, and 0 is the model's base
    // prototype, which cannot be taken off.
    if (index <= 0)
        return;
    StopAnisOfLayers(0, 99999);
    for (int i = 0; i < proto->anis.GetNumInArray(); i++) {
        const zTEXT& aniName = proto->anis[i]->aniName;
        const int instIndex = GetAniInstIndex(aniName);
        if (instIndex < 0)
            continue;
        // The search goes downwards from the entry beneath the removed one: for index 2 it asks
        // prototype 1 first and the base prototype 0 last.
        for (int k = index - 1; k >= 0; k--)
            if (zCModelAni* below = modelProtoList[k]->SearchAni(aniName)) {
                ReplaceAniInst(instIndex, below);
                break;
            }
    }
    ResolveAniInstLinks();
    modelProtoList.RemoveIndex(index);
    // Must come last: aniName above refers to text inside the prototype, and this Release may
    // destroy it.
    proto->Release();
}

void zCModel::ResolveAniInstLinks()
{
    // Links are looked up again by name, so they reach whichever instance now stands for that
    // name. An instance that follows itself keeps its link, and a name that is empty gives null.
    for (int i = 0; i < aniInstList.GetNumInArray(); i++) {
        zCModelAniInst* inst = aniInstList[i];
        if (inst->nextAni != inst)
            inst->nextAni = inst->protoAni->nextAniName.empty() ? nullptr : GetAniInst(inst->protoAni->nextAniName);
        for (int k = 0; k < inst->randAniList.GetNumInArray(); k++) {
            zCModelAniInst::zTRandAni& entry = inst->randAniList[k];
            entry.aniInst = entry.ani ? GetAniInst(entry.ani->aniName) : nullptr;
        }
    }
}

// ----------------------------------------------------------------------------
//  Mesh libraries
// ----------------------------------------------------------------------------
zCModelNodeMeshList* zCModel::GetAniMeshLib(const zCModelAni* ani) const
{
    // The key is the ani's address and not its name, so an overlay's ani has a library apart from
    // the base ani of the same name. Null tells DoAniEvents to load it.
    for (int i = 0; i < aniMeshLibList.GetNumInArray(); i++)
        if (aniMeshLibList[i].ani == ani)
            return aniMeshLibList[i].meshLib;
    return nullptr;
}

void zCModel::ApplyMeshLib(const zTEXT& arg, int removeOld)
{
    // Only the part before the first semicolon names the library: "A;B" gives "A", and text
    // without a semicolon is used whole.
    const int cut = arg.Search(";");
    const zTEXT name = cut >= 0 ? arg.Substr(0, cut) : arg;
    if (removeOld) {
        // Clears the same nodes that BuildFromModel records; what hangs on "ZS_" nodes stays.
        for (int i = 0; i < nodeList.GetNumInArray(); i++)
            if (nodeList[i]->GetNodeName().Search("ZS_") < 0)
                nodeList[i]->SetNodeVisual(nullptr, 0);
        RemoveSoftSkins();
    }
    // The compiled file is tried first. If it cannot be loaded, the ASC source is converted and
    // saved as MDM, and the second LoadMDM below reads that result like any other library.
    if (!zCModelPrototype::LoadMDM(name + ".mdm", nullptr, this, nullptr)) {
        zLOG::Report(zERR_INFO, zMDL_REPORT_ID, "D: MDL: Converting Mesh-ASC into .MDM: \"" + name + "\"");
        {
            // Released however the reading ends (a Fatal report may unwind).
            std::unique_ptr<zCModelPrototype, void (*)(zCModelPrototype*)> temp(
                new zCModelPrototype, [](zCModelPrototype* p) { p->Release(); });
            temp->modelProtoName = zTEXT(name).ToUpper();
            zCModelAni* noAni = nullptr;
            temp->Load3DSMAXAsc(noAni, name + ".asc", zTEXT(), 0, 0, 0, 1, 1, 0);
            delete noAni;
            {
                // The library's meshes are stored lit as a model of their own
                // lights them; the model holds a reference of the prototype.
                temp->refCtr++;
                std::unique_ptr<zCModel, void (*)(zCModel*)> lit(new zCModel(temp.get()),
                                                                 [](zCModel* m) { m->Release(); });
                // Must run before SaveMDM, so that the lighting is in the meshes when they are
                // written.
                lit->PrelightNodes();
            }
            temp->SaveMDM();
        }
        zCModelPrototype::LoadMDM(name + ".mdm", nullptr, this, nullptr);
    }
    // Taken after loading, so the new meshes become the state that ApplyMeshLibs starts from.
    defaultMeshLib.BuildFromModel(this);
}

void zCModel::AddMeshLibAni(zCModelAniInst* inst, zCModelNodeMeshList* lib)
{
    if (!inst || !lib)
        return;
    // One library per layer: an ani on a layer already present takes over that entry. Otherwise it
    // goes in before the first entry with a higher layer: adding layer 2 to layers 1, 3 appends a
    // blank, moves 3 to the end and fills slot 1, giving 1, 2, 3.
    const int layer = inst->protoAni->layer;
    int i = 0;
    for (; i < meshLibList.GetNumInArray(); i++) {
        const int other = meshLibList[i].aniInst->protoAni->layer;
        if (other == layer) {
            meshLibList[i] = zTMeshLibAni{ inst, lib };
            break;
        }
        if (other > layer) {
            meshLibList.Append(zTMeshLibAni{});
            for (int k = meshLibList.GetNumInArray() - 1; k > i; k--)
                meshLibList[k] = meshLibList[k - 1];
            meshLibList[i] = zTMeshLibAni{ inst, lib };
            break;
        }
    }
    // Reached with i at the end only if the loop found no place, which includes the empty list.
    // After an insertion the list has grown, so i is below its count and nothing is added twice.
    if (i == meshLibList.GetNumInArray())
        meshLibList.Append(zTMeshLibAni{ inst, lib });
    ApplyMeshLibs();
}

void zCModel::RemoveMeshLibAni(zCModelAniInst* inst)
{
    for (int i = 0; i < meshLibList.GetNumInArray(); i++)
        if (meshLibList[i].aniInst == inst) {
            meshLibList[i] = meshLibList[meshLibList.GetNumInArray() - 1];
            meshLibList.numInArray--;
            break;
        }
    // Rebuilding from the defaults is what takes the removed library's meshes off again.
    ApplyMeshLibs();
}

void zCModel::ApplyMeshLibs()
{
    // The defaults go on first and the active libraries over them in list order, so where two name
    // the same node the later entry wins.
    defaultMeshLib.ApplyToModel(this);
    for (int i = 0; i < meshLibList.GetNumInArray(); i++)
        meshLibList[i].meshLib->ApplyToModel(this);
}
