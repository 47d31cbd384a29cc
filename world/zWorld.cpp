// ============================================================================
//  zWorld.cpp - the world: construction, the vob tree, searches, the awake
//  vobs, the per-frame entry, the clock and the console dumps
// ============================================================================
#include "zWorld.h"

#include "zCamera.h"
#include "zError.h"
#include "zFrameClock.h"
#include "zMaterial.h"
#include "zPolygon.h"
#include "zRenderer.h"
#include "zTexture.h"
#include "z3d.h"
#include "zVob.h"
#include "zWayNet.h"
#include "zWorldServices.h"

#include <algorithm>
#include <vector>

// Keeps a world's vobs in a tree under globalVobTree, together with the structures that must agree
// with it: vobSet, the active list with its index, and the BSP filing. Vobs come in through
// InsertVobUnderNode, which links the node and lets EnterVob place, file and wake the vob. World
// transforms are derived from parent to child, so a parent's must be right before its children's.
// Render runs one frame: sounds, sky and BSP drawing first, the activity of the awake vobs last.
// That activity may change the lists, so it walks a copy, in which RemoveVobFromLists blanks the
// entries of departing vobs.
zCLASS_DEFINITION(zCWorld)

int     zCWorld::s_soundVobPassCtr = 0;
int     zCWorld::s_renderStats[5] = {0, 0, 0, 0, 0};

// Asked only while a world is being constructed, so it has to be installed before the worlds that
// are to use it.
zCSkyControler*     (*zCreateSkyControlerHook)(int) = nullptr;
// Not owned: Render points it at a controler of the world being drawn, and that world's destructor
// resets it.
zCSkyControler*     zskyControler = nullptr;
zTWorldLevelVobCalls zlevelVobCalls;
zTWorldVisualCalls zvisualCalls;
int                 (*zCountParticleFXHook)() = nullptr;

namespace {

// The sky of an outdoor world while no sky layer is installed: it clears
// like the indoor one.
class zCPlainOutdoorSky : public zCSkyControler {
public:
    int             IsOutdoor() const override { return 1; }
};

// Never returns null: a missing hook, or one that returns null, leads to a plain controler. The
// caller owns the result.
zCSkyControler* CreateSkyControler(int outdoor)
{
    zCSkyControler* sky = zCreateSkyControlerHook ? zCreateSkyControlerHook(outdoor) : nullptr;
    if (sky)
        return sky;
    if (outdoor)
        return new zCPlainOutdoorSky;
    return new zCSkyControler;
}

int IndexOf(const zCArray<zCVob*>& list, const zCVob* vob)
{
    for (int i = 0; i < list.GetNumInArray(); ++i)
        if (list[i] == vob)
            return i;
    return -1;
}

// Depth-first walk of a subtree (own vob before the children, children in
// tree order) without recursion, so that no nesting depth can exhaust the
// stack. The visitor returns true to stop the walk.
template <typename Visit>
bool WalkSubtree(zCVobTreeNode* top, Visit visit)
{
    std::vector<zCVobTreeNode*> stack{top};
    while (!stack.empty()) {
        zCVobTreeNode* node = stack.back();
        stack.pop_back();
        if (node->GetVob() && visit(node->GetVob()))
            return true;
        // Pushed in reverse so that the first child is visited first.
        const size_t mark = stack.size();
        // The children are read after the visit, but siblings and their subtrees' tops already
        // wait on the stack as bare pointers. A visitor must therefore not delete nodes;
        // DeleteVobs uses its own recursion for that reason.
        for (zCVobTreeNode* child = node->GetFirstChild(); child; child = child->GetNextChild())
            stack.push_back(child);
        std::reverse(stack.begin() + long(mark), stack.end());
    }
    return false;
}

} // namespace

// ----------------------------------------------------------------------------
//  Construction and destruction
// ----------------------------------------------------------------------------

zCWorld::zCWorld()
{
    InstallRenderCalls();
    activeVobList.AllocDelta(128);
    // The net gets its world here, since waypoint vobs are looked up by name in it.
    wayNet = new zCWayNet(this);
    skyControlerIndoor  = CreateSkyControler(0);
    skyControlerOutdoor = CreateSkyControler(1);
    activeSkyControler  = skyControlerIndoor;
}

zCWorld::~zCWorld()
{
    zCVob::LetGoWhileReading(this);
    ClearWorld();
    // ClearWorld has already replaced the filled net, so this one is the fresh net made by
    // DeleteVobs.
    delete wayNet;
    wayNet = nullptr;
    // Reset only if it points at a controler of this world, so that another world's sky stays
    // selected.
    if (zskyControler == skyControlerIndoor || zskyControler == skyControlerOutdoor)
        zskyControler = nullptr;
    delete skyControlerIndoor;
    delete skyControlerOutdoor;
    skyControlerIndoor = skyControlerOutdoor = activeSkyControler = nullptr;
    activeVobList.FreeArray();
    activeVobIndex.Clear();
    walkList.FreeArray();
    soundVobList.FreeArray();
    // Nodes without a vob survive DeleteVobs and are freed here. The loop ends only because a
    // deleted node unlinks itself from its parent.
    while (globalVobTree.GetFirstChild())
        delete globalVobTree.GetFirstChild();
}

void zCWorld::ClearWorld()
{
    // The vobs go first, so that the refiling in ClearStaticWorld has none left to file.
    DeleteVobs(nullptr);
    ClearStaticWorld();
}

// Deletes bottom up: the children go before the node's own vob. Returns 1 if that vob was deleted
// and its node went with it; null means the whole world.
int zCWorld::DeleteVobs(zCVobTreeNode* node)
{
    if (!node) {
        // Way nodes delete their waypoint vobs along with themselves. The net has to go before the
        // tree walk, or its nodes would be left with pointers to vobs already deleted.
        delete wayNet;
        wayNet = new zCWayNet(this);
        soundVobList.numInArray = 0;
        node = &globalVobTree;
    }

    zCVobTreeNode* child = node->GetFirstChild();
    while (child) {
        // A deleted vob's node has unlinked itself: go on with the current first child.
        if (DeleteVobs(child))
            child = node->GetFirstChild();
        else
            child = child->GetNextChild();
    }

    if (zCVob* vob = node->GetVob()) {
        delete vob;                                             // detaches it and unlinks its node
        return 1;
    }
    // A node without a vob stays linked, and the 0 tells the calling level that it can step on to
    // the next sibling.
    return 0;
}

void zCWorld::ClearStaticWorld()
{
    // The tree is cleared before the vobs are refiled, because RefileVobSubtree discards their
    // leaf lists as stale. The vobs themselves survive.
    BspClear();
    compiled = 0;
    RefileVobSubtree(&globalVobTree);
}

// ----------------------------------------------------------------------------
//  The vob tree
// ----------------------------------------------------------------------------

zCVobTreeNode* zCWorld::InsertVob(zCVob* vob)
{
    return InsertVobUnderNode(vob, &globalVobTree);
}

zCVobTreeNode* zCWorld::InsertVobUnderVob(zCVob* vob, zCVob* parentVob)
{
    // A parent without a tree node gives null, and the vob is left as it was.
    if (!parentVob || !parentVob->vobTreeNode)
        return nullptr;
    return InsertVobUnderNode(vob, parentVob->vobTreeNode);
}

// Sets each vob's world transform to the parent's world transform times its own local one. With no
// rotation, a parent at x 100 and a child at local x 10 give 110. The walk visits parents first,
// so each child reads a finished value; a vob whose parent node holds no vob takes its local
// transform unchanged.
void zCWorld::UpdateWorldTrafos(zCVobTreeNode* top)
{
    WalkSubtree(top, [](zCVob* vob) {
        zCVobTreeNode* parent = vob->vobTreeNode ? vob->vobTreeNode->GetParent() : nullptr;
        zCVob* parentVob = parent ? parent->GetVob() : nullptr;
        vob->trafoOSToWS = parentVob ? parentVob->trafoOSToWS * vob->trafo : vob->trafo;
        return false;
    });
}

zCVobTreeNode* zCWorld::InsertVobUnderNode(zCVob* vob, zCVobTreeNode* parentNode)
{
    // A vob that already has a home world is refused, so it cannot be entered twice.
    if (!vob || !parentNode || vob->homeWorld)
        return nullptr;

    zCVobTreeNode* node = vob->vobTreeNode;
    if (node) {
        // A carried subtree: it hangs under the new parent first, so that
        // every vob of it derives its placement from its new parent; then the
        // children enter before the vob itself.
        if (!node->GetParent()) {
            parentNode->InsertChildFront(node);
            // Needed before the loop below: the children enter ahead of this vob, and EnterVob
            // derives their placement from its world transform.
            UpdateWorldTrafos(node);
        }
        // Each child's node already has a parent, so the recursive call skips the linking and only
        // enters the child and what hangs below it.
        for (zCVobTreeNode* child = node->GetFirstChild(); child; child = child->GetNextChild())
            if (child->GetVob())
                InsertVobUnderNode(child->GetVob(), node);
    } else {
        node = parentNode->AddChild(vob);
        vob->vobTreeNode = node;
    }
    EnterVob(vob, node);
    return node;
}

void zCWorld::EnterVob(zCVob* vob, zCVobTreeNode* node)
{
    vob->homeWorld = this;
    vobSet.Insert(vob);

    zCVob* parentVob = node->GetParent() ? node->GetParent()->GetVob() : nullptr;
    vob->trafoOSToWS = parentVob ? parentVob->trafoOSToWS * vob->trafo : vob->trafo;

    // The placement is new: an empty movement bracket without collision
    // brings the world box up to date.
    const uint8_t cdStatic = vob->cdStatic;
    const uint8_t cdDyn = vob->cdDyn;
    vob->cdStatic = vob->cdDyn = 0;
    // Works from the transform set just above. The two collision settings are zero only during
    // this call and are then put back.
    vob->bbox3DLocal.Transform(vob->trafoOSToWS, vob->bbox3DWS);
    vob->cdStatic = cdStatic;
    vob->cdDyn = cdDyn;

    BspAddVob(vob);
    // Any mode other than zVOB_SLEEPING counts as awake here; a vob that is in the list already is
    // not added again.
    if (vob->sleepMode != zVOB_SLEEPING)
        AddActiveVob(vob);
}

void zCWorld::TakeOutVob(zCVob* vob)
{
    if (vob)
        vob->DetachFromWorld();
}

int zCWorld::TakeOutSubtree(zCVob* vob)
{
    if (!vob)
        return 0;
    // Leaves the top node without a parent, the state in which InsertVobUnderNode later hangs a
    // carried subtree under a new one.
    MoveVobSubtreeTo(vob, nullptr);
    vob->DetachSubtreeFromWorld();
    return 1;
}

void zCWorld::TakeOutSubtreeOfNode(zCVobTreeNode* node)
{
    if (node)
        TakeOutSubtree(node->GetVob());
}

// Keeps the local transforms, so the subtree moves along with its new parent: local x 10 under a
// parent at 100 lies at 110, and under one at 500 at 510. A null parent leaves the subtree loose,
// with its top vob's local transform as its world transform.
void zCWorld::MoveVobSubtreeTo(zCVob* vob, zCVobTreeNode* newParentNode)
{
    if (!vob || !vob->vobTreeNode)
        return;
    zCVobTreeNode* node = vob->vobTreeNode;
    node->Unlink();
    if (newParentNode)
        newParentNode->InsertChildFront(node);
    // Moved by nothing: the world transforms follow the new parent.
    UpdateWorldTrafos(node);
}

void zCWorld::RemoveVobFromLists(zCVob* vob)
{
    vobSet.Erase(vob);
    BspRemoveFromFrameList(vob);
    // ProcessActiveVobs may be walking this list right now, so the entry is blanked rather than
    // removed; the places of the others must not shift. One hit is enough, since the active list
    // it was copied from holds no vob twice.
    const int index = IndexOf(walkList, vob);
    if (index >= 0)
        walkList[index] = nullptr;
}

void zCWorld::RefileVobSubtree(zCVobTreeNode* node)
{
    if (!node)
        return;
    WalkSubtree(node, [this](zCVob* vob) {
        vob->groundPoly = nullptr;
        vob->leafList.numInArray = 0;                           // the old leaves belonged to a cleared tree
        // The leaf list is emptied before this call, so that no pointer to a cleared leaf is
        // followed. Removing before adding keeps the vob from being filed twice.
        BspRemoveVob(vob);
        BspAddVob(vob);
        return false;
    });
}

int zCWorld::CountVobs() const
{
    // Counting starts below the root, so an empty world gives 0; DumpStatus adds the root back.
    const zCVobTreeNode* first = globalVobTree.GetFirstChild();
    return first ? first->CountNodes() : 0;
}

// ----------------------------------------------------------------------------
//  Searches
// ----------------------------------------------------------------------------

zCVob* zCWorld::SearchVob(zCVob* vob, zCVobTreeNode* node)
{
    // Compares pointers only and never reads through the one passed in, so it can tell whether a
    // vob is still in the tree. The comma expression stores the hit and returns true, which ends
    // the walk.
    zCVob* found = nullptr;
    WalkSubtree(node ? node : &globalVobTree, [&](zCVob* v) { return v == vob ? (found = v, true) : false; });
    return found;
}

zCVob* zCWorld::FindVobByID(int id, zCVobTreeNode* node)
{
    zCVob* found = nullptr;
    WalkSubtree(node ? node : &globalVobTree, [&](zCVob* v) { return v->GetID() == id ? (found = v, true) : false; });
    return found;
}

// Gives the first match in tree order, own vob before children; vobs without a name are passed
// over.
zCVob* zCWorld::FindVobByName(const zTEXT& name, zCVobTreeNode* node)
{
    zCVob* found = nullptr;
    WalkSubtree(node ? node : &globalVobTree, [&](zCVob* v) {
        return v->vobName && *v->vobName == name ? (found = v, true) : false;
    });
    return found;
}

// Appends to whatever the caller's array already holds, in tree order.
void zCWorld::SearchVobListByName(const zTEXT& name, zCArray<zCVob*>& result, zCVobTreeNode* node)
{
    WalkSubtree(node ? node : &globalVobTree, [&](zCVob* v) {
        if (v->vobName && *v->vobName == name)
            result.Append(v);
        return false;
    });
}

// ----------------------------------------------------------------------------
//  The awake vobs
// ----------------------------------------------------------------------------

void zCWorld::AddActiveVob(zCVob* vob)
{
    // The index records the place that Append is about to fill: with three vobs in the list, the
    // new one gets 3. Insert fails for a vob already present, which keeps the list free of
    // duplicates.
    if (vob && activeVobIndex.Insert(vob, activeVobList.GetNumInArray()))
        activeVobList.Append(vob);
}

void zCWorld::RemoveActiveVob(zCVob* vob)
{
    const int* at = activeVobIndex.Find(vob);
    if (!at)
        return;
    // The last entry moves into the freed place.
    const int index = *at;
    // The place was copied out first, because the pointer leads into the index entry erased here.
    // Removing B from A B C D moves D to place 1, sets D's index to 1 and leaves A D C, so the
    // order is not kept.
    activeVobIndex.Erase(vob);
    const int last = activeVobList.GetNumInArray() - 1;
    if (index != last) {
        zCVob* moved = activeVobList[last];
        activeVobList[index] = moved;
        *activeVobIndex.Find(moved) = index;
    }
    --activeVobList.numInArray;
}

void zCWorld::ProcessActiveVobs()
{
    // The copy lets vobs wake, fall asleep or leave during the walk. One that wakes now gets its
    // first turn on the next call, one that falls asleep still gets this turn, and one taken out
    // of the world is found as null and skipped.
    walkList.CopyFrom(activeVobList);
    for (int i = 0; i < walkList.GetNumInArray(); ++i)
        if (zCVob* vob = walkList[i])
            vob->DoFrameActivity();
    walkList.numInArray = 0;
}

// ----------------------------------------------------------------------------
//  Per frame
// ----------------------------------------------------------------------------

zCSkyControler* zCWorld::SelectSkyControler()
{
    activeSkyControler = BspIsOutdoor() ? skyControlerOutdoor : skyControlerIndoor;
    return activeSkyControler;
}

void zCWorld::ProcessSoundVobs()
{
    // Works in four calls out of eight: counts 1 to 3 return, 4 to 7 go on, 8 to 11 return again.
    // The counter is shared by all worlds, and the listener update below is skipped as well.
    if (!(++s_soundVobPassCtr & 4))
        return;

    zCRenderCamera* camera = zCRenderCamera::activeCam;
    zCVob* listener = camera ? camera->GetVob() : nullptr;
    const zCArray<zCBspVob*>* leafVobs = camera ? BspGetLeafVobs(zCRenderCamera::activeCamPos) : nullptr;
    // With no camera, no leaf or an empty leaf, the sounds started earlier are left running and
    // the list stays as it is.
    if (leafVobs && leafVobs->GetNumInArray() > 0) {
        zCArray<zCVob*> inLeaf;
        for (int i = 0; i < leafVobs->GetNumInArray(); ++i) {
            zCVob* vob = (*leafVobs)[i] ? (*leafVobs)[i]->owner : nullptr;
            if (!vob || vob->vobType != zVOB_TYPE_SOUND)
                continue;
            if (zlevelVobCalls.DoSoundUpdate)
                zlevelVobCalls.DoSoundUpdate(vob);
            inLeaf.Append(vob);
            const int index = IndexOf(soundVobList, vob);
            // Vobs that were already playing are struck from the old list, so what remains has
            // left the leaf. With A and B playing and B and C in the leaf, B is struck, C is
            // started, A is stopped, and the list becomes B C.
            if (index >= 0) {
                soundVobList[index] = soundVobList[soundVobList.GetNumInArray() - 1];
                --soundVobList.numInArray;
            } else if (zlevelVobCalls.StartSound) {
                zlevelVobCalls.StartSound(vob);
            }
        }
        for (int i = 0; i < soundVobList.GetNumInArray(); ++i)
            if (zlevelVobCalls.StopSound)
                zlevelVobCalls.StopSound(soundVobList[i]);
        soundVobList.CopyFrom(inLeaf);
    }
    // Runs even when the leaf gave nothing; without a camera the listener is null.
    if (zsound) {
        zsound->SetListener(listener);
        zsound->DoSoundUpdate();
    }
}

void zCWorld::Render(zCRenderCamera* camera)
{
    // Cleared before the checks, so a refused call leaves zeros rather than the last frame's
    // figures.
    for (int& counter : s_renderStats)
        counter = 0;
    // The camera's vob must be in this world. Otherwise nothing is drawn and the awake vobs get no
    // turn either.
    if (!camera || !camera->GetVob() || camera->GetVob()->homeWorld != this)
        return;

    // Must come before ProcessSoundVobs, which takes its listener and leaf from the active camera.
    camera->MakeCurrent();
    ProcessSoundVobs();
    // Shake is applied after the sounds are placed and taken back right after the BSP drawing, so
    // neither the sounds nor the vobs' activity work from a shaken camera.
    camera->UpdateShake();
    if (zrenderer)
        zrenderer->BeginFrame();
    zCPolygon::ResetClipPools();
    zskyControler = SelectSkyControler();
    bspTree.Render();
    camera->RestoreShakePosition();
    if (zrenderer)
        zrenderer->DrawDeferredPolys();
    zlineCache.Flush(camera->GetTargetView());
    if (zrenderer)
        zrenderer->EndFrame();
    camera->MakeCurrent();
    // The vobs act after the drawing, so the tree does not change while it is being rendered; what
    // they do shows in the next frame.
    ProcessActiveVobs();
    ++zCTexture::s_frameCtr;
}

void zCWorld::AdvanceClock(float seconds)
{
    // Zero or more is a fixed step in seconds, so 0.05 sets 50 milliseconds and 0 sets none; a
    // negative value leaves the time to the clock's own Tick.
    if (seconds >= 0.0f)
        zframeClock.SetFrameTime(seconds * 1000.0f);
    else
        zframeClock.Tick();
}

// ----------------------------------------------------------------------------
//  Console
// ----------------------------------------------------------------------------

void zCWorld::DumpStatus()
{
    // A count whose hook is not installed prints as 0.
    const auto count = [](int (*hook)()) { return zTEXT(hook ? hook() : 0); };
    zLOG::Info("D: *** World-Status ************************************");
    zLOG::Info(zTEXT("D: Engine, Date: ") + ", " + __DATE__);
    zLOG::Info("D: Objects in Main-Mem, shared between worlds:");
    zLOG::Info("D: - Num Meshes      : " + zTEXT(zCMesh::s_numMeshes));
    zLOG::Info("D: - Num Materials   : " + zTEXT(zCMaterial::GetNumMaterials()));
    zLOG::Info("D: - Num Textures    : " + zTEXT(zCTexture::GetNumTextures()));
    zLOG::Info("D: - Num LightPresets: " + count(zlevelVobCalls.CountLightPresets));
    zLOG::Info("D: - Num ParticleFX  : " + count(zCountParticleFXHook));
    zLOG::Info("D: World:");
    // Every node of the tree, the root (which holds no vob) included: an
    // empty world says 1.
    zLOG::Info("D: - Num Vobs        : " + zTEXT(CountVobs() + 1));
    zLOG::Info("D: - Num activeVobs  : " + zTEXT(activeVobList.GetNumInArray()));
    if (compiled)
        DumpBspStatus();
    zLOG::Info("D: *****************************************************");
}

void zCWorld::DumpVobTree(zCVobTreeNode* node, int depth)
{
    // Depth first without recursion: a node and its depth.
    std::vector<std::pair<zCVobTreeNode*, int>> stack{{node ? node : &globalVobTree, depth}};
    while (!stack.empty()) {
        auto [current, level] = stack.back();
        stack.pop_back();
        // Two spaces per level. The root holds no vob and prints nothing, so with depth 0 its
        // children start at level 1, indented by two.
        if (zCVob* vob = current->GetVob())
            zLOG::Info("D: " + zTEXT(std::string(size_t(2 * level), ' ')) + "- " + vob->GetDebugDescription());
        const size_t mark = stack.size();
        for (zCVobTreeNode* child = current->GetFirstChild(); child; child = child->GetNextChild())
            stack.emplace_back(child, level + 1);
        std::reverse(stack.begin() + long(mark), stack.end());
    }
}

void zCWorld::DumpActiveVobs()
{
    zLOG::Info("D: *** World: ActiveVobList ************************************");
    // The number is the vob's current place in the list, which changes when RemoveActiveVob moves
    // the last entry into a gap.
    for (int i = 0; i < activeVobList.GetNumInArray(); ++i)
        zLOG::Info("D: " + zTEXT(i) + ": " + activeVobList[i]->GetDebugDescription());
}
