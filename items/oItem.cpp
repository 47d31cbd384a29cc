// ============================================================================
//  oItem.cpp - items and scripted mobs
// ============================================================================
#include "oItem.h"
#include "oItemContainer.h"

#include "oAIArrow.h"
#include "oAIDrop.h"
#include "oAIThrow.h"
#include "oMission.h"
#include "oScriptObject.h"
#include "oWorld.h"
#include "zArchiver.h"
#include "zConfig.h"
#include "zDisk.h"
#include "zError.h"
#include "zParser.h"
#include "zWorld.h"

#include <algorithm>
#include <cstdint>

// Binds items to their script instances, gives them a visual, puts them into worlds and saves
// them. InitByScript is the centre: constructors, loading and a torch burning out go through it,
// and it fills the script block, runs the magic function and sets the visual. The getters then
// work out names, values and damage from that block. Archives keep the instance name, so that
// loading binds the item afresh; savegames add the amount and flags, which are read back after the
// binding because it overwrites both.
zCLASS_DEFINITION(oCItem)

namespace {

// A class whose base is also listed stands below that base.
const zTClassEntry kItemClasses[] = {
    zCLASS_ENTRY(oCItem, oCVob, 0),
    zCLASS_ENTRY(oCMob, oCVob, 0),
    zCLASS_ENTRY(oCMOB, oCVob, 1),
    zCLASS_ENTRY(oCMobInter, oCMOB, 0),
    zCLASS_ENTRY(oCMobBed, oCMobInter, 0),
    zCLASS_ENTRY(oCMobSwitch, oCMobInter, 0),
    zCLASS_ENTRY(oCMobContainer, oCMobInter, 0),
    zCLASS_ENTRY(oCMobWheel, oCMobInter, 0),
    zCLASS_ENTRY(oCMobLadder, oCMobInter, 0),
    zCLASS_ENTRY(oCDummyVobGenerator, zCVob, 0),
    zCLASS_ENTRY_ABSTRACT(oCAISound, zCAIBase, 0),
    zCLASS_ENTRY(oCAIThrow, oCAISound, 0),
    zCLASS_ENTRY(oCAIThrowNpc, oCAIThrow, 0),
    zCLASS_ENTRY(oCAITorch, oCAIThrow, 0),
    zCLASS_ENTRY(oCAIDrop, oCAISound, 0),
    zCLASS_ENTRY(oCAIGobboFlies, oCAISound, 0),
    zCLASS_ENTRY(oCAIArrowBase, oCAISound, 0),
    zCLASS_ENTRY(oCAIArrow, oCAIArrowBase, 0),
};

// 64-bit sums held in the int range.
int Saturate(int64_t value)
{
    // Clamped before the cast: a sum of 3000000000 becomes 2147483647 instead of wrapping to a
    // negative number.
    return int(std::clamp<int64_t>(value, INT32_MIN, INT32_MAX));
}

// The magic bonus's steps: the multiple of the base value a raise earns.
int64_t BonusPairFactor(int64_t v)
{
    // Bounds belong to the lower step: 10 earns 1, 11 earns 5 and 76 earns 500. The caller passes
    // only values above zero.
    return v <= 10 ? 1 : v <= 20 ? 5 : v <= 30 ? 10 : v <= 50 ? 50 : v <= 75 ? 100 : 500;
}

int64_t QualityFactor(int64_t d)
{
    // Takes a difference, so a quality that fell or stayed the same earns nothing; 25 earns 2 and
    // 26 earns 5.
    return d <= 0 ? 0 : d <= 10 ? 1 : d <= 25 ? 2 : d <= 50 ? 5 : d <= 75 ? 10 : 50;
}

int64_t ProtectionFactor(int64_t d)
{
    // Much steeper than QualityFactor: a gain of 6 earns 50 here and 1 there.
    return d <= 0 ? 0 : d <= 5 ? 10 : d <= 10 ? 50 : d <= 20 ? 100 : 500;
}

} // namespace

std::span<const zTClassEntry> zGetItemClassList()
{
    return kItemClasses;
}

// ---- Making and binding -----------------------------------------------------------------------------------
oCItem::oCItem()
{
    vobType = zVOB_TYPE_ITEM;
    collisionClass = 2;
    Init();
}

oCItem::oCItem(const zTEXT& instanceName, int count)
{
    vobType = zVOB_TYPE_ITEM;
    collisionClass = 2;
    // The instance is looked up by its upper-case name, so callers may pass any case.
    zTEXT upper = instanceName;
    upper.ToUpper();
    InitByScript(oScriptBound::GetIndex(upper), count);
    Init();
}

oCItem::oCItem(int instanceIndex, int count)
{
    vobType = zVOB_TYPE_ITEM;
    collisionClass = 2;
    // The binding comes first, so a magic function runs before the item is entered in the game's
    // vob list.
    InitByScript(instanceIndex, count);
    Init();
}

oCItem::~oCItem()
{
    oCItemContainer2::ForgetItem(this);                         // no page keeps a freed item
    oCWorld::LeaveVobLists(this);
}

void oCItem::Init()
{
    oScriptBound::EnterGameVobList(this, "ITEM: (oCItem::Init)");
}

void oCItem::InitByScript(int instanceIndex, int count)
{
    // Checked before Bind lets the scripts use the block, whose layout has to match their class.
    oScriptBound::CheckClassSize("C_ITEM", kScriptBlockSize);                  // 1
    instance = instanceIndex;                                                   // 2
    oScriptBound::Bind(instanceIndex, this, "C_ITEM", "ITEM");
    // The category bits are copied into the flags so that tests on flags alone, such as the one in
    // GetFoodAttribute, see them.
    block.flags |= block.mainCategory;                                          // 3
    amount = count;
    if (block.magicFunction > 0) {                                              // 4
        SetFlag(ITEM_MAGIC);
        // The copy has to be taken before the script call, as the bonus is worked out from what
        // the call changed.
        const oSItemBlock before = block;
        // The magic function changes the item through ITEM, the instance
        // the engine hands items to the scripts by.
        if (ogameParser) {
            ogameParser->SetInstanceByName("ITEM", this);
            zCScriptParser::CallScriptFunction(ogameParser, block.magicFunction);
        }
        magicBonus = CalcMagicBonus(before);
    }
    // Comes after the magic function, which may have changed the visual's name in the block.
    SetUpVisual();                                                              // 5
    flying = 0;                                                                 // 6
    vobType = zVOB_TYPE_ITEM;
}

void oCItem::SetUpVisual()
{
    if (block.visual.Get().empty())
        return;
    zTEXT upper = block.visual.Get();
    upper.ToUpper();
    // Greater than zero asks for at least one character before the extension; a bare ".3DS" falls
    // through to the placeholder.
    if (upper.Search(".3DS") > 0)
        SetVisual(upper);
    else if (upper.Search(".QWF") > 0)
        LoadHierarchyCarrier(upper);
    else
        SetVisual(oScriptBound::GetPlaceholderVisual());
}

// The item carries the vobs of an old text world: they are loaded under it
// and leave the world with it. The file lies beside the item meshes (a
// program that configured no directories reads its current one).
void oCItem::LoadHierarchyCarrier(const zTEXT& upperVisual)
{
    SetStaticCollision(false);
    SetDynamicCollision(false);
    drawBBox3D = 1;
    zCWorld* world = oScriptBound::GetGameWorld(nullptr, "ITEM: (oCItem::InitByScript)");
    if (!world)
        return;
    // The item must be in the world while its hierarchy is loaded beneath it; the whole subtree is
    // taken out again at the end.
    world->InsertVob(this);
    if (!zconfig.GetDirPath(zDIR_MESHES).empty())
        zconfig.ChangeDir(zDIR_MESHES);
    world->LoadVobHierarchyText(upperVisual, this, 0);
    world->TakeOutSubtree(this);
}

zTEXT oCItem::GetInstanceName()
{
    return oScriptObject::InstanceName(instance);
}

int oCItem::GetScriptBlockOffset()
{
    return zSCRIPT_BLOCK_OFFSET(oCItem, block);
}

void oCItem::InstallKind()
{
    // The maker table starts at the mob type, hence the subtraction.
    oTGameVobMaker& maker = oCWorld::vobMakers[zVOB_TYPE_ITEM - zVOB_TYPE_MOB];
    maker.make = []() -> zCVob* { return new oCItem; };
    maker.makeByInstance = [](int index) -> zCVob* { return new oCItem(index, 1); };
    maker.addToWorld = [](oCWorld* world, zCVob* vob, const zVEC3& position, zCVob* parent) {
        static_cast<oCItem*>(vob)->InsertInWorld(position, parent, world);
    };
}

// ---- The script data ------------------------------------------------------------------------------------------
zTEXT oCItem::GetName() const
{
    if (HasFlag(ITEM_SHOW_SECOND_NAME) && !block.secondName.Get().empty())
        return block.secondName.Get();
    // A name of "0" counts as no name.
    if (block.name.Get() == "0")
        return zTEXT();
    return block.name.Get();
}

int oCItem::GetCategory() const
{
    // The lowest set bit wins and counts from one: 0x4 gives 3, and 0x6 gives 2. Zero means that
    // none of the first ten bits is set.
    for (int bit = 0; bit < 10; bit++)
        if (block.mainCategory & (1 << bit))
            return bit + 1;
    return 0;
}

bool oCItem::IsStackable() const
{
    return (block.flags & (0x4 | 0x10 | 0x20 | 0x200)) != 0;
}

int oCItem::GetDamageTotal() const
{
    // Summed unsigned, so that huge script values wrap around instead of being undefined as a
    // signed overflow.
    uint32_t sum = 0;
    for (int d : block.damage)
        sum += uint32_t(d);
    return int32_t(sum);
}

int oCItem::GetDamage(int index) const
{
    // An index outside 0..3 gives 2, as does a stored damage outside 0..100. GetDamageTotal does
    // not filter, so its sum can differ from these values added up.
    if (index < 0 || index >= 4)
        return 2;
    const int d = block.damage[index];
    return d < 0 || d > 100 ? 2 : d;
}

float oCItem::GetValue() const
{
    // The condition counts as a fraction: a half-worn item is worth half.
    const double base = double(block.value) + double(magicBonus);
    // With value 100, bonus 50 and condition 5 of 10 the result is 75. A maximum of zero or less
    // means no wear is counted and also avoids the division.
    if (block.conditionMax > 0)
        return float(base * (double(block.condition) / double(block.conditionMax)));
    return float(base);
}

int oCItem::GetFoodAttribute(int& count) const
{
    // 10 means that no attribute was found. In this case `count` is left untouched, so callers
    // should look at the result first.
    if (!(block.flags & ITEM_CAT_FOOD))
        return 10;
    count = block.foodValue;
    // The food value goes first and is reported as attribute 0; the bonus pairs matter only when
    // it is not positive.
    if (count > 0)
        return 0;
    for (int i = 0; i < 3; i++) {
        const int attribute = block.bonusAttribute[i];
        // Only attributes 0, 2 and 4 are accepted. If no pair has a positive value, `count` keeps
        // the last one tried, next to the result 10.
        if (attribute != 0 && attribute != 2 && attribute != 4)
            continue;
        count = block.bonusValue[i];
        if (count > 0)
            return attribute;
    }
    return 10;
}

int oCItem::GetMaterial() const
{
    if (block.material >= 0 && block.material < oMAT_COUNT)
        return block.material;
    zLOG::Warn("U:ITEM: material " + zTEXT(block.material) + " of \"" + block.name.Get() + "\" is none of 0..5: wood");
    return oMAT_WOOD;
}

int oCItem::PackDamage(int a, int b, int c)
{
    // 1, 2 and 3 pack to 16777216 + 512 + 3 = 16777731. The parts are added unmasked, so a `c`
    // above 255 carries into the place of `b`.
    return int32_t((uint32_t(a) << 24) + (uint32_t(b) << 8) + uint32_t(c));
}

void oCItem::CallUseFunction()
{
    if (block.useFunction <= 0 || !ogameParser)
        return;
    // ITEM is set right before the call because the script function finds its item through it, and
    // other calls move it.
    ogameParser->SetInstanceByName("ITEM", this);
    zCScriptParser::CallScriptFunction(ogameParser, block.useFunction);
}

int oCItem::CalcMagicBonus(const oSItemBlock& before) const
{
    const int64_t a = before.value;
    // The bonus starts at the old value itself. With a value of 100, one bonus pair of 15 and
    // damage[3] raised by 10, it is 100 + 5 * 100 + 10 * 50 = 1100.
    int64_t bonus = a;
    for (int i = 0; i < 3; i++)                                                 // 1
        if (block.bonusAttribute[i] > 0 && block.bonusValue[i] > 0)
            bonus += BonusPairFactor(block.bonusValue[i]) * a;
    // May be negative: damage lowered by the magic function takes away from the bonus, unlike the
    // factors below, which stop at zero.
    const auto raised = [&](int i) { return int64_t(block.damage[i]) - int64_t(before.damage[i]); };
    // The percentage is taken first in whole numbers, so small values lose their fraction: half of
    // 3 counts as 1.
    bonus += raised(3) * (50 * a / 100) + raised(1) * (30 * a / 100) + raised(0) * (20 * a / 100);   // 2
    bonus += QualityFactor(int64_t(block.qualityA) - before.qualityA) * a;     // 3
    bonus += QualityFactor(int64_t(block.qualityB) - before.qualityB) * a;
    bonus += QualityFactor(int64_t(block.protection2) - before.protection2) * a;
    bonus += ProtectionFactor(int64_t(block.protection) - before.protection) * a;   // 4
    return Saturate(bonus);
}

// ---- The world --------------------------------------------------------------------------------------------------
void oCItem::InsertInWorld(const zVEC3& position, zCVob* parent, zCWorld* given)
{
    zCWorld* world = oScriptBound::GetGameWorld(given, "ITEM: (oCItem::InsertInWorld)");
    if (!world)
        return;
    // Collision stays off while the item goes in at the origin and moves to its place, so nothing
    // on the way can hold it. Physics starts only once it is there.
    SetStaticCollision(false);
    SetDynamicCollision(false);
    oScriptBound::InsertAtOrigin(world, this, parent);
    SetWorldPosition(position);
    SetDynamicCollision(true);
    SetStaticCollision(true);
    SetAsleep(false);
    EnablePhysics(true);
    inInventory = 0;
}

void oCItem::RemoveFromWorld()
{
    zTEXT upper = block.visual.Get();
    upper.ToUpper();
    zCWorld* world = homeWorld;
    if (!world)
        return;
    // A hierarchy carrier leaves with the vobs loaded under it, the same way LoadHierarchyCarrier
    // takes them out.
    if (upper.Search(".QWF") >= 0) {
        world->TakeOutSubtree(this);
        return;
    }
    oScriptBound::RemoveSubtree(this);
}

// ---- Persistence ------------------------------------------------------------------------------------------------
void oCItem::Archive(zCArchiver& arc)
{
    oCVob::Archive(arc);
    const zTEXT name = GetInstanceName();
    // An item whose instance was not found on loading writes back the name it was read with, so
    // saving does not lose it.
    arc.WriteString("itemInstance", name.empty() ? unknownInstance : name);
    if (arc.InSaveGame()) {
        arc.WriteInt("amount", amount);
        arc.WriteInt("flags", block.flags);
    }
}

void oCItem::Unarchive(zCArchiver& arc)
{
    oCVob::Unarchive(arc);
    vobType = zVOB_TYPE_ITEM;
    const zTEXT name = arc.ReadString("itemInstance");
    const int index = oScriptBound::GetIndex(name);
    unknownInstance.clear();
    if (index >= 0) {
        // The amount of 1 holds for a plain world file; a savegame replaces it below.
        InitByScript(index, 1);
    } else {
        zLOG::Warn("U:ITEM:Load:Instance not found : " + name);
        unknownInstance = name;
    }
    if (!arc.InSaveGame())
        return;
    amount = arc.ReadInt("amount");
    if (amount < 1) {
        zLOG::Warn("U:ITEM:Load: amount " + zTEXT(amount) + " of \"" + name + "\" below 1: read as 1");
        amount = 1;
    }
    // Read after InitByScript, so that the saved flags replace those the script has just set.
    block.flags = arc.ReadInt("flags");
}

void oCItem::WriteTextProps(zFILE& file, int pass)
{
    if (pass != 1)
        return;
    oScriptBound::WriteTextInstance(file, GetInstanceName());
}

void oCItem::ReadTextProps(zFILE& file, int pass)
{
    if (pass != 1)
        return;
    int index = -1;
    // Without a readable instance the item keeps its present binding.
    if (!oScriptBound::ReadTextInstance(file, "ITEM", index))
        return;
    InitByScript(index, 1);                                     // -1 for an unknown name binds nothing
}

