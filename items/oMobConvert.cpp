// ============================================================================
//  oMobConvert.cpp - furniture of older worlds into interactive objects
//
//  Older worlds hold furniture as plain vobs showing a 3D Studio mesh, or as
//  scripted mobs. One walk over the world's vob tree puts interactive
//  objects with models in their place, movers for the two gate meshes, and
//  drops the hiding placeholder. A second walk finds nothing more to do.
// ============================================================================
#include "oMobInter.h"
#include "oMobConvertLook.h"

#include "oItemContainer.h"
#include "oMob.h"
#include "oNpcInterface.h"
#include "oWorld.h"
#include "zBSP.h"
#include "zBSP_VobGrid.h"
#include "zError.h"
#include "zVisual.h"
#include "zWorld.h"

#include <string_view>
#include <typeinfo>
#include <unordered_map>
#include <utility>
#include <vector>

namespace {

struct oTModelPair {
    const char*     oldVisual;
    const char*     newVisual;
};

const oTModelPair kModels[] = {
    { "OC_COB_CHEST_CLOSED_SMALL.3DS", "CHESTSMALL_OC.MDS" },
    { "OC_COB_CRATE_CLOSED_SMALL.3DS", "CRATESMALL_OC.MDS" },
    { "OC_LOB_BARREL_MOUNTED.3DS", "BARRELMOUNTED_OC.MDS" },
    { "OC_MOB_BARREL.3DS", "BARREL_1_OC.MDS" },
    { "OC_MOB_BARREL2.3DS", "BARREL_2_OC.MDS" },
    { "OC_MOB_CHEST_CLOSED_BIG.3DS", "CHESTBIG_OC.MDS" },
    { "OC_MOB_CHEST_LARGE.3DS", "CHESTLARGE_OC.MDS" },
    { "OC_MOB_CRATE_CLOSED_BIG.3DS", "CRATEBIG_OC.MDS" },
    { "OC_MOB_CRATE_LARGE.3DS", "CRATELARGE_1_OC.MDS" },
    { "OC_MOB_CRATE_LARGE_FISH.3DS", "CRATELARGE_2_OC.MDS" },
    { "NC_COB_CHAIR.3DS", "CHAIR_1_NC.MDS" },
    { "NC_COB_CHAIR2.3DS", "CHAIR_2_NC.MDS" },
    { "NC_LOB_BED_SIMPLE.3DS", "BEDLOW_NC.MDS" },
    { "NC_LOB_BENCH_HALFTREE.3DS", "BENCH_1_NC.MDS" },
    { "OC_COB_CHAIR.3DS", "CHAIR_1_OC.MDS" },
    { "OC_COB_CHAIR_BLOCK.3DS", "CHAIR_2_OC.MDS" },
    { "OC_COB_CHAIR_ROUND.3DS", "CHAIR_3_OC.MDS" },
    { "OC_COB_CHAIR_VARIATION.3DS", "CHAIR_4_OC.MDS" },
    { "OC_COB_STOOL.3DS", "CHAIR_5_OC.MDS" },
    { "OC_LOB_BED_SIMPLE.3DS", "BEDHIGH_1_OC.MDS" },
    { "OC_LOB_BED_LUXUS.3DS", "BEDHIGH_2_OC.MDS" },
    { "OC_LOB_BED_STRAW.3DS", "BEDLOW_OC.MDS" },
    { "OC_LOB_BENCH_BLOCKS.3DS", "BENCH_1_OC.MDS" },
    { "OC_LOB_BENCH_HALFTREE.3DS", "BENCH_2_OC.MDS" },
    { "OC_LOB_BENCH_STONES.3DS", "BENCH_3_OC.MDS" },
    { "OC_MOB_COULDRON.3DS", "COULDRON_OC.MDS" },
    { "PC_COB_CHAIR.3DS", "CHAIR_1_PC.MDS" },
    { "PC_COB_CHAIR2.3DS", "CHAIR_2_PC.MDS" },
    { "PC_LOB_BED_GOOD.3DS", "BEDHIGH_PC.MDS" },
    { "PC_LOB_BED_SIMPLE.3DS", "BEDLOW_PC.MDS" },
    { "OC_LOB_GATECONTROL.3DS", "VWHEEL_1_OC.MDS" },
    { "OC_LOB_LEVER1.3DS", "LEVER_1_OC.MDS" },
    { "PC_LOB_SLEEPER1.3DS", "IDOL_SLEEPER1_PC.MDS" },
    { "PC_LOB_SLEEPER2.3DS", "IDOL_SLEEPER2_PC.MDS" },
    { "PC_LOB_SLEEPER3.3DS", "IDOL_SLEEPER3_PC.MDS" },
    { "PC_LOB_SLEEPER4.3DS", "IDOL_SLEEPER4_PC.MDS" },
};

const char* const kHideVisual = "OC_LOB_HIDE.3DS";
const char* const kGateVisuals[] = { "OC_LOB_GATE_BIG.3DS", "OC_LOB_GATE_SMALL2.3DS" };

// The kind rules: the words of a visual name and the class they ask for.
struct oTKindRule {
    std::vector<const char*> words;
    const char*     className;
    bool            (*isA)(zCVob* vob);                         // already of the class, or derived
};

template <class T>
bool IsA(zCVob* vob) { return dynamic_cast<T*>(vob) != nullptr; }

const oTKindRule kBedRule = { { "BED" }, "oCMobBed", &IsA<oCMobBed> };
const oTKindRule kKindRules[] = {
    { { "CHEST", "CRATE" }, "oCMobContainer", &IsA<oCMobContainer> },
    { { "LEVER" }, "oCMobSwitch", &IsA<oCMobSwitch> },
    { { "LADDER" }, "oCMobLadder", &IsA<oCMobLadder> },
    { { "WHEEL", "CONTROL" }, "oCMobWheel", &IsA<oCMobWheel> },
    { { "CHAIR", "BENCH", "STOOL", "BARREL", "SLEEPER", "CAULDRON", "GATECONTROL" }, "oCMobInter", &IsA<oCMobInter> },
};

bool Matches(const oTKindRule& rule, const zTEXT& name)
{
    for (const char* word : rule.words)
        if (name.Search(word) >= 0)
            return true;
    return false;
}

zTEXT VisualName(zCVob* vob)
{
    return vob && vob->visual ? vob->visual->GetVisualName() : zTEXT();
}

zTEXT ClassName(zCObject* object)
{
    if (!object)
        return zTEXT();
    zCClassDef* def = object ? object->GetClassDef() : nullptr;
    return def ? def->GetClassName() : zTEXT(typeid(*object).name());
}

// A line of the conversion, put together only when an output takes it (a
// game without a console or a viewer takes none); reported either way, so
// that the log keeps its last level and ID.
template <class Line>
void Report(int level, Line&& line)
{
    const zTEXT text = zLOG::IsTextUsed(level) ? zTEXT(line()) : zTEXT();
    if (level == zERR_WARN)
        zLOG::Warn(text);
    else
        zLOG::Info(text);
}

// The player's focus may be the vob that goes.
void ClearPlayerFocus()
{
    if (oCNpcInterface* player = oCItemContainer2::GetPlayer())
        player->SetFocusVob(nullptr);
}

// A new vob showing the old one's visual.
// A visual without a reference count (a decal, an effect) belongs to one
// vob: the new one takes it over, so that deleting the old one leaves it.
template <class T>
T* TakeVisual(T* made, zCVob* old)
{
    zCVisual* visual = old->visual;
    if (visual && visual->GetRefCtr() == 0)
        old->visual = nullptr;
    made->SetVisual(visual);
    made->showVisual = 1;
    return made;
}

// The table's new model for an old visual name, or null.
const char* NewModelFor(const zTEXT& name)
{
    if (name.empty() || name.Search("DEFECT") >= 0)
        return nullptr;
    // Asked once for every vob of a world: the table by name, made once.
    static const std::unordered_map<std::string_view, const char*> byOldVisual = [] {
        std::unordered_map<std::string_view, const char*> map;
        for (const oTModelPair& pair : kModels)
            map.emplace(pair.oldVisual, pair.newVisual);
        return map;
    }();
    const auto found = byOldVisual.find(std::string_view(name));
    return found == byOldVisual.end() ? nullptr : found->second;
}

// What a node's turn needs first of its vob: the visual's name and, for a
// plain vob, the table's new model. The walk learns it a few turns early
// (see ConvertTree); the vob and visual it was read from say whether it
// still holds.
struct oTNodeLook {
    zCVobTreeNode*  node = nullptr;
    zCVob*          vob = nullptr;
    zCVisual*       visual = nullptr;
    zTEXT           name;
    const char*     newModel = nullptr;
    bool            changes = false;                            // the vob may be replaced or deleted
};

void LookAt(zCVobTreeNode* node, oTNodeLook& look)
{
    look.node = node;
    look.vob = node->GetVob();
    look.visual = look.vob ? look.vob->visual : nullptr;
    look.name = VisualName(look.vob);
    const bool plain = look.vob && typeid(*look.vob) == typeid(zCVob);
    look.newModel = plain && look.visual ? NewModelFor(look.name) : nullptr;
    look.changes = look.vob && (!plain || look.newModel || look.name == kHideVisual);
}

bool StillHolds(const oTNodeLook& look, zCVobTreeNode* node)
{
    return look.node == node && look.vob == node->GetVob() && look.vob && look.visual == look.vob->visual;
}

// Step 4 for a mob: the object of its kind made in its place (not yet in
// the world), or null when it stays as it is.
zCVob* ConvertedOf(zCVob* vob)
{
    if (!dynamic_cast<oCMOB*>(vob))
        return nullptr;
    const zTEXT name = VisualName(vob);
    if (name.Search("DEFECT") >= 0)
        return nullptr;
    const char* className = oCMobConvert::GetKindClass(name, vob);
    return className ? oCMobConvert::CreateConverted(vob, className) : nullptr;
}

// Whether a plain vob of the table may go straight to the object of its
// kind, its mob made but never entering the world: nothing hangs under it
// and it hangs under no vob, so its transform is taken over unchanged and
// the world's lists end up as two replacements leave them.
bool ReplacedOnce(zCVobTreeNode* node)
{
    return !node->GetFirstChild() && node->GetParent() && !node->GetParent()->GetVob();
}

// One node; the node standing in its place afterwards, null when the vob is gone.
// `look` is what was learned of it ahead, when it still holds (used up).
// `once`: a plain vob that ReplacedOnce allows is replaced a single time.
zCVobTreeNode* ConvertNode(zCWorld* world, zCVobTreeNode* node, oTNodeLook* look, bool once)
{
    zCVob* vob = node->GetVob();
    if (!vob)
        return node;
    oTNodeLook now;
    if (!look) {
        LookAt(node, now);
        look = &now;
    }
    const zTEXT name = std::move(look->name);
    if (name == kHideVisual) {                                                  // 1
        Report(zERR_WARN, [&] { return "U:MOB:Deleting " + name; });
        ClearPlayerFocus();
        world->DeleteVobs(node);
        return nullptr;
    }
    if (look->newModel) {                                                       // 2: a plain vob of the table
        Report(zERR_WARN, [&] { return "U:MOB:Converting zCVob to new oCMob : " + name; });
        oCMOB* mob = TakeVisual(new oCMOB, vob);
        if (once && ReplacedOnce(node))
            if (zCVob* made = ConvertedOf(mob)) {
                node = oCMobConvert::ReplaceVob(world, node, made);
                delete mob;
                ClearPlayerFocus();
                return node;
            }
        node = oCMobConvert::ReplaceVob(world, node, mob);
        ClearPlayerFocus();
        vob = mob;
    } else if (auto* old = dynamic_cast<oCMob*>(vob)) {                         // 3
        if (name == kGateVisuals[0] || name == kGateVisuals[1]) {
            Report(zERR_WARN, [&] { return "U:MOB:Converting old oCMob to zCMover : " + name; });
            auto* mover = dynamic_cast<zCVob*>(zCClassDef::CreateNewInstanceByName("zCMover"));
            if (!mover)
                return node;
            node = oCMobConvert::ReplaceVob(world, node, TakeVisual(mover, old));
            ClearPlayerFocus();
            return node;
        }
        auto* mob = dynamic_cast<oCMOB*>(zCClassDef::CreateNewInstanceByName("oCMOB"));
        if (!mob)
            return node;
        Report(zERR_INFO, [&] { return "U:MOB:Converting old oCMob to new oCMOB : " + name; });
        TakeVisual(mob, old);
        mob->focusName = old->block.name.Get();
        mob->hitpoints = old->block.oldHitpoints;
        mob->moveable = old->HasFlag(1);
        mob->takeable = old->HasFlag(2);
        mob->soundMaterial = old->GetMaterial();
        mob->visualDestroyed = old->block.visualDestroyed.Get();
        mob->ownerIndex = old->block.owner;
        mob->ownerGuildIndex = old->block.ownerGuild;
        mob->isDestroyed = old->isDestroyed != 0;
        mob->SetStaticCollision(true);
        mob->SetDynamicCollision(true);
        node = oCMobConvert::ReplaceVob(world, node, mob);
        ClearPlayerFocus();
        vob = mob;
    }
    zCVob* made = ConvertedOf(vob);                                             // 4
    if (!made)
        return node;
    node = oCMobConvert::ReplaceVob(world, node, made);
    ClearPlayerFocus();
    return node;
}

// A world of many vobs lies scattered far beyond the caches: the nodes
// next in turn are fetched ahead, a step of the way at a time (node, vob,
// its visual, then the look at its name), so that each is there when its
// turn comes. A vob the look finds about to be replaced has what replacing
// reads fetched too: the rest of the vob, the parts it owns, its leaf lists,
// then its entries in the world's vob table, in its first leaf's list and in
// that leaf's grid, and last the grid's cells. Always inlined: the compiler
// drops a call whose only effects are prefetches.
constexpr size_t kLookAhead = 6;                                // turns between a node's look and its turn
constexpr size_t kLooks = 8;                                    // a power of two above kLookAhead
constexpr size_t kWindow = 16;                                  // a level's nodes known ahead (a power of two)
bool s_lookAhead = true;

// One level of the walk: the children of one node, taken from the last to
// the first. Until its turn a node is left as it is (converting one node
// touches only its own vob, its subtree and the vobs made for it, which go
// in front of the level's first child), so the nodes still to come are the
// level's first child and those that followed it, in their order: the walk
// reads them one at a time from the last backwards, as many ahead as the
// window holds, and the level ends with its first child.
struct oTLevel {
    zCVobTreeNode*  window[kWindow];                            // the next nodes in turn, from `head` on
    size_t          head = 0;
    size_t          count = 0;
    zCVobTreeNode*  next = nullptr;                             // the next node to enter the window; null: none
    zCVobTreeNode*  first = nullptr;                            // the level's first child, its last turn

    explicit        oTLevel(zCVobTreeNode* parent) : next(parent->GetLastChild()), first(parent->GetFirstChild()) {}

    zCVobTreeNode*  Ahead(size_t k) const { return k < count ? window[(head + k) % kWindow] : nullptr; }

    // One node more in the window each turn: the node read now was fetched
    // a turn ago, so the chain of siblings is followed at no wait.
    void            Fill()
    {
        while (count < kWindow && next) {
            zCVobTreeNode* node = next;
            window[(head + count++) % kWindow] = node;
            next = node == first ? nullptr : node->prev;
            if (next)
                __builtin_prefetch(next);
            if (const zCVob* vob = node->GetVob()) {              // the node is here: its vob comes next
                __builtin_prefetch(vob);
                __builtin_prefetch(&vob->visual);
            }
        }
    }
};

[[gnu::always_inline]] inline void PrefetchVob(const zCVob* vob)
{
    const char* bytes = reinterpret_cast<const char*>(vob);
    for (size_t at = 0; at < sizeof(zCVob); at += 64)
        __builtin_prefetch(bytes + at);
}

// The look of the node `ahead` turns before its own, when it still holds
// and found the vob about to change.
[[gnu::always_inline]] inline const oTNodeLook* LookStillHolding(const oTLevel& level, const oTNodeLook* looks,
                                                                 size_t ahead)
{
    zCVobTreeNode* node = level.Ahead(ahead);
    if (!node)
        return nullptr;
    const oTNodeLook& look = looks[(level.head + ahead) % kLooks];
    return look.changes && StillHolds(look, node) ? &look : nullptr;
}

// The vob's first leaf and its slot in the leaf's list, when in range.
[[gnu::always_inline]] inline const zCBspTreeLeaf* FirstLeaf(const zCVob* vob, int& slot)
{
    if (vob->leafList.numInArray <= 0 || vob->leafSlotList.numInArray <= 0)
        return nullptr;
    const zCBspTreeLeaf* leaf = vob->leafList.array[0];
    slot = vob->leafSlotList.array[0];
    return leaf && slot >= 0 && slot < leaf->leafVobList.numInArray ? leaf : nullptr;
}

[[gnu::always_inline]] inline void PrefetchAhead(const zCWorld& world, const oTLevel& level, oTNodeLook* looks)
{
    if (const zCVobTreeNode* node = level.Ahead(kLookAhead + 4))
        if (const zCVob* vob = node->GetVob()) {
            __builtin_prefetch(vob);
            __builtin_prefetch(&vob->visual);
        }
    if (const zCVobTreeNode* node = level.Ahead(kLookAhead + 2))
        if (const zCVob* vob = node->GetVob())
            if (vob->visual)
                __builtin_prefetch(vob->visual);
    if (zCVobTreeNode* node = level.Ahead(kLookAhead)) {
        oTNodeLook& look = looks[(level.head + kLookAhead) % kLooks];
        LookAt(node, look);
        if (look.changes)
            PrefetchVob(look.vob);
    }
    // The vob's lines are there two turns later, its leaf lists two more.
    if (const oTNodeLook* look = LookStillHolding(level, looks, kLookAhead - 2)) {
        const zCVob* vob = look->vob;
        __builtin_prefetch(vob->rigidBody);
        __builtin_prefetch(vob->eventManager);
        __builtin_prefetch(vob->leafList.array);
        __builtin_prefetch(vob->leafSlotList.array);
    }
    // Then its entries in the world's table, its leaf's list and the
    // leaf's grid; the grid's cells a turn later, their lists on its turn.
    if (const oTNodeLook* look = LookStillHolding(level, looks, kLookAhead - 4)) {
        const zCVob* vob = look->vob;
        world.vobSet.Prefetch(vob);
        int k = 0;
        if (const zCBspTreeLeaf* leaf = FirstLeaf(vob, k)) {
            __builtin_prefetch(&leaf->leafVobList.array[k]);
            if (leaf->vobGrid)
                leaf->vobGrid->PrefetchEntry(k);
        }
    }
    for (const size_t ahead : { size_t(1), size_t(0) })
        if (const oTNodeLook* look = LookStillHolding(level, looks, ahead)) {
            int k = 0;
            if (const zCBspTreeLeaf* leaf = FirstLeaf(look->vob, k))
                if (leaf->vobGrid)
                    leaf->vobGrid->PrefetchCells(k, ahead == 0);
        }
}

// The node's following siblings first (the last of them first), then the
// node itself, then the children of whatever stands in its place. The
// levels are kept on a stack of their own: a world of many vobs would
// overflow the call stack. A node's look is kept by its place in its
// level's window until its turn; a deeper level's looks may take the place,
// and a look that no longer holds is taken again.
void ConvertTree(zCWorld* world, zCVobTreeNode* root)
{
    std::vector<oTLevel> levels;
    oTNodeLook looks[kLooks];
    levels.emplace_back(root);
    while (!levels.empty()) {
        oTLevel& level = levels.back();
        level.Fill();
        if (!level.count) {
            levels.pop_back();
            continue;
        }
        PrefetchAhead(*world, level, looks);
        zCVobTreeNode* node = level.window[level.head % kWindow];
        oTNodeLook& look = looks[level.head % kLooks];
        level.head++;
        level.count--;
        const bool holds = StillHolds(look, node);
        look.node = nullptr;
        zCVobTreeNode* now = ConvertNode(world, node, holds ? &look : nullptr, true);
        if (now && now->GetFirstChild())
            levels.emplace_back(now);                           // `level` is not used past here
    }
}

// The same walk in its plain form: each level's chain collected whole, each
// node looked at on its turn.
void ConvertTreeOnEachTurn(zCWorld* world, zCVobTreeNode* root)
{
    std::vector<zCVobTreeNode*> pending;
    auto pushChain = [&pending](zCVobTreeNode* at) {
        for (; at; at = at->GetNextChild())
            pending.push_back(at);
    };
    pushChain(root->GetFirstChild());
    while (!pending.empty()) {
        zCVobTreeNode* node = pending.back();
        pending.pop_back();
        if (zCVobTreeNode* now = ConvertNode(world, node, nullptr, false))
            pushChain(now->GetFirstChild());
    }
}

} // namespace

// ----------------------------------------------------------------------------
//  oCMobConvert
// ----------------------------------------------------------------------------
int oCMobConvert::GetTableSize()
{
    return int(std::size(kModels));
}

bool oCMobConvert::LookupNewModel(zTEXT& name)
{
    const char* found = NewModelFor(name);
    if (!found)
        return false;
    name = found;
    return true;
}

const char* oCMobConvert::GetKindClass(const zTEXT& visualName, zCVob* vob)
{
    if (visualName.Search("DEFECT") >= 0)
        return nullptr;
    // The first of the later rules that matches decides; the bed rule only
    // when none does, so that a bed chest, once a chest, stays one.
    for (const oTKindRule& rule : kKindRules)
        if (Matches(rule, visualName))
            return rule.isA(vob) ? nullptr : rule.className;
    if (Matches(kBedRule, visualName) && !kBedRule.isA(vob))
        return kBedRule.className;
    return nullptr;
}

void oCMobConvert::CopyProperties(oCMOB* target, const oCMOB* source)
{
    if (!target || !source)
        return;
    target->focusName = source->focusName;
    target->hitpoints = source->hitpoints;
    target->moveable = source->moveable;
    target->takeable = source->takeable;
    target->soundMaterial = source->soundMaterial;
    target->visualDestroyed = source->visualDestroyed;
    target->ownerIndex = source->ownerIndex;
    target->ownerGuildIndex = source->ownerGuildIndex;
    target->isDestroyed = source->isDestroyed;
    target->SetDynamicCollision(true);
    target->SetStaticCollision(true);
}

zCVob* oCMobConvert::CreateConverted(zCVob* oldVob, const char* className)
{
    zCObject* object = zCClassDef::CreateNewInstanceByName(className);         // 1
    auto* made = dynamic_cast<zCVob*>(object);
    if (!made) {
        delete object;
        return nullptr;
    }
    CopyProperties(dynamic_cast<oCMOB*>(made), dynamic_cast<oCMOB*>(oldVob));  // 2
    const zTEXT oldName = VisualName(oldVob);                                   // 3
    zTEXT newName = oldName;
    const int at = newName.Search(".3DS");
    if (dynamic_cast<oCMobInter*>(made) && at >= 0 && !LookupNewModel(newName))
        newName.replace(size_t(at), 4, ".MDS");
    Report(zERR_INFO, [&] {                                                     // 4
        return "U:MOB:Converting " + ClassName(oldVob) + " to " + ClassName(made) + " (" + oldName + " to " + newName +
               ")";
    });
    made->SetVisual(newName);                                                   // 5
    return made;
}

zCVobTreeNode* oCMobConvert::ReplaceVob(zCWorld* world, zCVobTreeNode* node, zCVob* newVob)
{
    zCVob* oldVob = node ? node->GetVob() : nullptr;
    if (!world || !oldVob || !newVob)
        return node;
    world->vobSet.Prefetch(newVob);                                             // read when it goes in
    std::vector<zCVob*> children;                                               // 1
    for (zCVobTreeNode* child = node->GetFirstChild(); child; child = child->GetNextChild())
        children.push_back(child->GetVob());
    for (zCVob* child : children)
        world->TakeOutSubtree(child);
    const zMAT4 trafo = oldVob->trafoOSToWS;                                    // 2
    zCVobTreeNode* parent = node->GetParent();
    newVob->SetStaticCollision(false);                                          // 3
    newVob->SetDynamicCollision(false);
    newVob->SetWorldPosition(zVEC3(0.0f));
    world->TakeOutVob(oldVob);
    zCVobTreeNode* placed = world->InsertVobUnderNode(newVob, parent ? parent : &world->GetGlobalVobTree());
    newVob->SetWorldTransform(trafo);
    newVob->SetDynamicCollision(true);
    newVob->SetStaticCollision(true);
    for (zCVob* child : children)                                               // 4
        world->InsertVobUnderVob(child, newVob);
    delete oldVob;                                                              // 5
    return placed;
}

void oSetMobConvertLookAhead(bool on)
{
    s_lookAhead = on;
}

void ConvertOldMobs(zCWorld* world)
{
    if (!world)
        world = ogameSessionLink ? ogameSessionLink->GetWorld() : nullptr;
    if (!world)
        return;
    if (s_lookAhead)
        ConvertTree(world, &world->GetGlobalVobTree());
    else
        ConvertTreeOnEachTurn(world, &world->GetGlobalVobTree());
}
