// ============================================================================
//  zVob.cpp - the vob: construction, identity, visuals, boxes, leaving a world
// ============================================================================
#include "zVob.h"

#include "zAIBase.h"
#include "zBSP.h"
#include "zVisual.h"
#include "zVobRigidBody.h"
#include "zVobTree.h"
#include "zVobLevelCompo.h"
#include "zVobLight.h"
#include "zVobSound.h"
#include "zVobWaypoint.h"
#include "zWayNet.h"
#include "zWorld.h"

zCLASS_DEFINITION(zCVob)

int                 zCVob::nextFreeVobID = 0;
void                (*zCVob::createVobHook)(int, zCVob*&) = nullptr;
int                 zCVob::ignoreVisuals = 0;
zCVob*              zCVob::renderedVob = nullptr;
zCVob*              zCVob::frameRanLast = nullptr;

// Script classes reach the fields of NPCs, items and mobs from right after
// their zCVob part, and the game's compiled scripts hold those offsets: a
// vob of another size needs its compiled data made again.
static_assert(sizeof(zCVob) == 440, "the vob's size is in the compiled scripts");
int                 zCVob::movingVobFlag = 0;
zTVobVisualLoaders  zCVob::visualLoaders;

namespace {

const char* ClassNameOf(const zCObject* object)
{
    const zCClassDef* def = object->GetClassDef();
    return def ? def->GetClassName().c_str() : "?";
}

// Out of an unordered pointer list: the last entry moves into the freed place.
void RemoveUnordered(zCArray<zCVob*>& list, const zCVob* vob)
{
    for (int i = 0; i < list.GetNumInArray(); ++i) {
        if (list[i] == vob) {
            list[i] = list[list.GetNumInArray() - 1];
            --list.numInArray;
            return;
        }
    }
}

// No ray hits a vob without a visual (the world's ray tests refuse it).
bool HasNoVisual(const zCBspVob* vob)
{
    return !vob->owner || !vob->owner->visual;
}

} // namespace

// ----------------------------------------------------------------------------
//  Construction and destruction
// ----------------------------------------------------------------------------

zCVob::zCVob() : zCBspVob(this)
{
    // Every relay finds its host's event part through this; it is set before
    // the first vob owns a relay.
    zCEventManager::hostInterfaceOf = &EventInterfaceOf;
    // The leaves mark the vobs without a visual, which no ray hits; set
    // before the first vob is filed.
    zCBspTree::s_vobRayInert = &HasNoVisual;

    leafList.AllocDelta(4);
    trafo.SetIdentity();
    trafoOSToWS.SetIdentity();
    bbox3DLocal.mins = bbox3DLocal.maxs = zVEC3(0.0f);
    bbox3DWS = bbox3DLocal;
    visibleInLastTest = 1;
    rigidBody    = new zCVobRigidBody;
    eventManager = new zCEventManager(this);
    SetID(GetNextFreeVobID());

    showVisual = drawBBox3D = visualAlphaEnabled = staticVob = ignoredByTraceRay = 0;
    cdStatic = cdDyn = physicsEnabled = 0;
}

zCVob::~zCVob()
{
    LetGoWhileReading(this);
    LeaveFrameOrder();
    DetachFromWorld();
    if (visual)
        visual->Release();
    visual = nullptr;
    delete vobName;
    vobName = nullptr;
    delete rigidBody;
    rigidBody = nullptr;
    delete ai;
    ai = nullptr;
    delete eventManager;
    eventManager = nullptr;
    movingVobFlag = 0;                                          // whether or not this vob was the moving one
    touchVobList.FreeArray();
    leafList.FreeArray();
}

zCVob* zCVob::CreateVobOfType(int type, int& madeByHook)
{
    madeByHook = 0;
    zCVob* vob = nullptr;
    switch (type) {
    case zVOB_TYPE_WAYPOINT:
        vob = new zCVobWaypoint;
        break;
    case zVOB_TYPE_LEVEL_COMPO:
        vob = new zCVobLevelCompo;
        break;
    case zVOB_TYPE_LIGHT:
        vob = new zCVobLight;
        break;
    case zVOB_TYPE_SOUND:
        vob = new zCVobSound;
        break;
    default:
        if (createVobHook) {
            createVobHook(type, vob);
            if (vob)
                madeByHook = 1;
        }
        if (!vob)
            vob = new zCVob;
        break;
    }
    vob->vobType = zTVobType(type);
    return vob;
}

// ----------------------------------------------------------------------------
//  Identity
// ----------------------------------------------------------------------------

namespace {
uint32_t s_vobNameChanges = 0;
} // namespace

uint32_t zGetVobNameChanges() { return s_vobNameChanges; }
void zNoteVobNameChange() { ++s_vobNameChanges; }

void zCVob::SetName(const zTEXT& name)
{
    delete vobName;
    vobName = name.empty() ? nullptr : new zTEXT(name);
    zNoteVobNameChange();
}

zTEXT zCVob::GetName() const
{
    return vobName ? *vobName : zTEXT();
}

void zCVob::SetID(int id)
{
    vobID = id;
    if (id >= nextFreeVobID)                                    // wraps like the 32-bit counter it is
        nextFreeVobID = static_cast<int>(static_cast<uint32_t>(id) + 1u);
}

// ----------------------------------------------------------------------------
//  Visual
// ----------------------------------------------------------------------------

zCVisual* zCVob::CreateVisualByName(const zTEXT& upperName, bool& keepVisual)
{
    keepVisual = false;
    const zTVobVisualLoaders& load = visualLoaders;
    if (upperName.Search(".3DS") >= 0 || upperName.Search(".BSP") >= 0)
        return load.loadMesh ? load.loadMesh(upperName) : nullptr;
    if (upperName.Search(".MDS") >= 0) {
        zCModelPrototype* prototype = load.loadModelPrototype ? load.loadModelPrototype(upperName) : nullptr;
        if (!prototype || !load.createModel) {
            keepVisual = true;                                  // no model: the vob keeps what it shows
            return nullptr;
        }
        return load.createModel(prototype);
    }
    if (upperName.Search(".TGA") >= 0)
        return load.createDecal ? load.createDecal(upperName) : nullptr;
    if (upperName.Search(".PFX") >= 0)
        return load.createParticleFX ? load.createParticleFX(upperName) : nullptr;

    zLOG::Fatal("D: zCVob(zCVob::SetVisual): unkown visual-type (" + upperName + ")");
    return nullptr;                                             // the report returned: no visual
}

void zCVob::SetVisual(const zTEXT& visualName)
{
    if (visualName.empty() || ignoreVisuals)
        return;

    zTEXT upperName = visualName;
    upperName.ToUpper();
    bool keepVisual = false;
    zCVisual* newVisual = CreateVisualByName(upperName, keepVisual);
    if (keepVisual)
        return;
    SetVisual(newVisual);

    // A counted visual came with a reference for this call (a mesh shared
    // through the loader, a new model); the vob holds its own now. Uncounted
    // visuals (decals, effects) belong to the vob from here on.
    if (newVisual && newVisual->GetRefCtr() > 0)
        newVisual->Release();
}

void zCVob::SetVisual(zCVisual* newVisual)
{
    if (ignoreVisuals || newVisual == visual)
        return;

    const bool hadVisual = visual != nullptr;
    if (visual)
        visual->Release();
    visual = newVisual;
    if (hadVisual != (visual != nullptr))
        zCBspTree::VobRayInertChanged(this);                    // the leaves mark vobs without one
    if (!visual) {
        showVisual = 0;
        return;
    }

    visual->AddRef();
    visual->SetOwnerVob(this);
    showVisual = 1;
    UpdateBBoxFromVisual();
    UpdateCollisionVolume();
}

void zCVob::UpdateCollisionVolume()
{
    collisionVolume = zVOB_CDVOLUME_NONE;
    if (!visual)
        return;
    if (visual->visualKind == zVISUAL_KIND_MODEL)
        collisionVolume = zVOB_CDVOLUME_MODEL;
    else if (visual->visualKind == zVISUAL_KIND_MESH)
        collisionVolume = visual->GetBBox3D().GetVolume() < zVOB_SMALL_MESH_VOLUME ? zVOB_CDVOLUME_SMALL_MESH
                                                                                  : zVOB_CDVOLUME_LARGE_MESH;
}

void zCVob::UpdateBBoxFromVisual()
{
    if (!visual)
        return;

    // Inside a world the box change runs in a movement bracket, which the
    // movement code adds; a vob in no world just takes the new boxes.
    if (visual->HasLocalBBox()) {
        bbox3DLocal = visual->GetBBox3D();
        bbox3DLocal.Transform(trafoOSToWS, bbox3DWS);
    } else {
        bbox3DWS = visual->GetBBox3D();
        bbox3DWS.Transform(trafoOSToWS.Inverse(), bbox3DLocal);
    }
    zCBspTree::VobBoxChanged(this);                             // still filed where the old box was
}

void zCVob::EnablePhysics(bool on)
{
    if (staticVob)
        return;
    physicsEnabled = on;
    rigidBody->StopMotion();
}

void zCVob::GetWorldPositionXYZ(float& x, float& y, float& z) const
{
    const zVEC3 p = GetWorldPosition();
    x = p.x;
    y = p.y;
    z = p.z;
}

// ----------------------------------------------------------------------------
//  Leaving a world
// ----------------------------------------------------------------------------

void zCVob::RemoveFromTouchLists()
{
    for (int i = 0; i < touchVobList.GetNumInArray(); ++i)
        RemoveUnordered(touchVobList[i]->touchVobList, this);
    for (int i = 0; i < touchVobList.GetNumInArray(); ++i)
        touchVobList[i]->GetEventManager()->OnUntouch(this);
    touchVobList.numInArray = 0;
}

void zCVob::RemoveFromVobTree()
{
    if (!vobTreeNode)
        return;

    // The children move up to this vob's parent and keep their world
    // placement: their local transform takes this vob's in.
    zCVobTreeNode* parentNode = vobTreeNode->GetParent();
    while (zCVobTreeNode* child = vobTreeNode->GetFirstChild()) {
        child->Unlink();
        if (parentNode)
            parentNode->InsertChildFront(child);
        if (zCVob* childVob = child->GetVob())
            childVob->trafo = trafo * childVob->trafo;
    }
    delete vobTreeNode;
    vobTreeNode = nullptr;
}

void zCVob::RemoveFromBsp()
{
    // Out of every leaf it is filed in, so no leaf keeps a vob that is gone.
    zCBspTree::UnlinkVob(this);
}

void zCVob::LeaveWorld()
{
    SetSleepMode(zVOB_SLEEPING);                                // off the world's active-vob list
    if (homeWorld)
        homeWorld->RemoveVobFromLists(this);
    RemoveFromBsp();
    homeWorld = nullptr;
}

void zCVob::DetachFromWorld()
{
    RemoveFromTouchLists();
    SetSleepMode(zVOB_SLEEPING);
    if (homeWorld)
        homeWorld->RemoveVobFromLists(this);
    RemoveFromVobTree();
    RemoveFromBsp();
    homeWorld = nullptr;
}

void zCVob::DetachSubtreeFromWorld(zCVobTreeNode* node)
{
    if (!node)
        node = vobTreeNode;
    if (!node)
        return;
    if (zCVob* vob = node->GetVob())
        vob->LeaveWorld();
    for (zCVobTreeNode* child = node->GetFirstChild(); child; child = child->GetNextChild())
        DetachSubtreeFromWorld(child);
}

zTEXT zCVob::GetDebugDescription() const
{
    zTEXT text = zTEXT(ClassNameOf(this)) + ", id: " + zTEXT(vobID);
    if (vobName)
        text += ", name: " + *vobName;
    if (visual)
        text += zTEXT(", visual: ") + ClassNameOf(visual);
    if (ai)
        text += zTEXT(", AI: ") + ClassNameOf(ai);
    text += ", leafs: " + zTEXT(leafList.GetNumInArray());
    return text;
}
