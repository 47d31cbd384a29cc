// ============================================================================
//  oItem.h - oCItem, every pick-up-able thing: weapons, armour, munition,
//  food, keys, torches. A game vob of kind 129 whose data is a block bound
//  to an instance of the script class C_ITEM; it knows how it looks in the
//  world and in an inventory page, and how it is saved.
// ============================================================================
#pragma once

#include <cstdint>

#include "oMob.h"
#include "oVob.h"
#include "zScriptBlock.h"
#include "zTree.h"

class zCView;
class zCWorld;
class zFILE;

// The script class C_ITEM, byte for byte.
struct oSItemBlock {
    int32_t         itemId;                 //   0 not read by the engine
    zSTRINGSLOT     name;                   //   4
    zSTRINGSLOT     secondName;             //  20 shown while ITEM_SHOW_SECOND_NAME is set
    int32_t         condition;              //  36
    int32_t         conditionMax;           //  40
    int32_t         mainCategory;           //  44 one category bit, ORed into flags at binding
    int32_t         flags;                  //  48
    int32_t         weight;                 //  52 not read by the engine
    int32_t         value;                  //  56
    int32_t         damage[4];              //  60 a hit does their sum
    int32_t         qualityA;               //  76 counted by the magic bonus only
    int32_t         qualityB;               //  80
    int32_t         spare0[3];              //  84
    int32_t         protection;             //  96 onto the wearer's attribute 12
    int32_t         wear;                   // 100 armour wear kind; <= 0 cannot be worn
    int32_t         protection2;            // 104 onto the wearer's attribute 13
    int32_t         burnTime;               // 108 seconds a lit torch burns
    int32_t         spare1;                 // 112
    int32_t         foodValue;              // 116 hit points a food item gives
    int32_t         requiredAttribute[3];   // 120
    int32_t         requiredValue[3];       // 132
    int32_t         bonusAttribute[3];      // 144
    int32_t         bonusValue[3];          // 156
    int32_t         magicFunction;          // 168 run once at binding
    int32_t         equipFunction;          // 172
    int32_t         useFunction;            // 176
    int32_t         owner;                  // 180 script instance of the owning NPC
    int32_t         ownerGuild;             // 184
    int32_t         wearerGuild;            // 188
    zSTRINGSLOT     visual;                 // 192
    zSTRINGSLOT     altVisual;              // 208 not read by the engine
    int32_t         spareInt;               // 224
    zSTRINGSLOT     slotName;               // 228 body slot of AIT_LOOKFORITEM; empty: the right hand
    int32_t         material;               // 244 sound material 0..5
};
static_assert(sizeof(oSItemBlock) == 248);
static_assert(offsetof(oSItemBlock, visual) == 192);
static_assert(offsetof(oSItemBlock, slotName) == 228);
static_assert(offsetof(oSItemBlock, material) == 244);

// Main categories (mainCategory) and the flag bits of `flags`.
enum {
    ITEM_CAT_MELEE      = 0x1,
    ITEM_CAT_RANGED     = 0x2,
    ITEM_CAT_MUNITION   = 0x4,
    ITEM_CAT_ARMOR      = 0x8,
    ITEM_CAT_PLACEABLE  = 0x10,
    ITEM_CAT_FOOD       = 0x20,
    ITEM_CAT_KEEP       = 0x40,
    ITEM_SWORD          = 0x2000,               // fight mode 2
    ITEM_SHIELD         = 0x40000,
    ITEM_MAGIC          = 0x200000,
    ITEM_SHOW_SECOND_NAME = 0x400000,
    ITEM_SHOT           = 0x800000,
    ITEM_KEEP_ON_USE    = 0x8000000,
    ITEM_TORCH          = 0x10000000,
    ITEM_THROWABLE      = 0x20000000,
    ITEM_EQUIPPED       = 0x40000000,
};

class oCItem : public oCVob {
    zCLASS_DECLARATION(oCItem)
public:
                    oCItem();                                   // unbound, instance -1
                    oCItem(const zTEXT& instanceName, int amount);  // the name upper-cased
                    oCItem(int instanceIndex, int amount);
                    ~oCItem() override;                         // out of every game vob list

    // ---- binding ----
    void            InitByScript(int instanceIndex, int amount);
    void            Init() override;                            // into the game world's sorted list
    int             GetInstance() override { return instance; }
    zTEXT           GetInstanceName() override;                 // empty when the index names no symbol

    // ---- the script data ----
    bool            HasFlag(int mask) const { return (block.flags & mask) == mask; }   // every bit
    void            SetFlag(int mask) { block.flags |= mask; }
    void            ClearFlag(int mask) { block.flags &= ~mask; }
    zTEXT           GetName() const;                            // second name, "" for "0", or the name
    bool            IsOwnedByGuild(int guild) override { return guild > 0 && guild == block.ownerGuild; }
    using oCVob::IsOwnedByNpc;
    bool            IsOwnedByNpc(int npcInstance) const { return npcInstance > 0 && npcInstance == block.owner; }
    int             GetCategory() const;                        // 1 + lowest of the low ten bits; 0 none
    bool            IsStackable() const;
    int             GetDamageTotal() const;                     // the four damages, summed in 32-bit wrap
    int             GetDamage(int index) const;                 // 2 for values outside 0..100 and bad indices
    float           GetValue() const;                           // worn items by condition / conditionMax
    int             GetFoodAttribute(int& amount) const;        // 0 hit points, 2 or 4, 10 none
    int             GetMaterial() const;                        // 0..5; others reported, 0
    static int      PackDamage(int a, int b, int c);            // a << 24 + b << 8 + c, 32-bit wrap
    void            CallUseFunction();                          // ITEM bound to this item
    int             CalcMagicBonus(const oSItemBlock& before) const;   // saturated in the int range

    void            SetFlying(bool on) { flying = on ? 1 : 0; }
    bool            IsFlying() const { return flying != 0; }
    void            SetInInventory(bool on) { inInventory = on ? 1 : 0; }
    bool            IsInInventory() const { return inInventory != 0; }

    // ---- the world ----
    // Into the given world, or the session's, at a position under a parent
    // or at the root; then it falls. Without a world: reported, nothing.
    void            InsertInWorld(const zVEC3& position, zCVob* parent, zCWorld* world = nullptr);
    void            AddToWorld(const zVEC3& position, zCVob* parent, zCWorld* world = nullptr)
                    { InsertInWorld(position, parent, world); }
    void            RemoveFromWorld();

    // ---- inventory pages (oItem_View.cpp) ----
    void            SetInventoryPose(int direction);            // rotation and zoom distance by category
    float           GetZoomStep() const;                        // the zoom of one frame
    float           GetViewDistance() const;                    // the camera's distance by category
    void            RenderIntoView(zCWorld* world, zCView* view, float distanceOffset);

    // ---- persistence ----
    void            Archive(zCArchiver& arc) override;          // "itemInstance"; savegames add amount, flags
    void            Unarchive(zCArchiver& arc) override;
    void            WriteTextProps(zFILE& file, int pass) override;  // pass 1: "{", "INSTANCE (name)", "}"
    void            ReadTextProps(zFILE& file, int pass) override;

    static void     CreateItemInfoView() {}                     // the item information view (none yet)
    static int      GetScriptBlockOffset();
    static void     InstallKind();                              // kind 129 in the game world's makers
    static constexpr int kScriptBlockSize = 248;

    // The data, in this order: the script's block first.
    oSItemBlock     block{};
    int             amount = 0;
    int             unused0 = 0;
    int             unused1 = 0;
    int             magicBonus = 0;
    float           zoom = 0.0f;
    float           zoomDistance = 0.0f;
    int             flying = 0;
    void*           link = nullptr;                             // nothing reads it
    int             instance = -1;
    int             inInventory = 0;
    // An instance name read from a world or savegame that no script knows:
    // written back as it was, so a world passes unchanged through a tool
    // without the game scripts (the world tool's compile).
    zTEXT           unknownInstance;

    // The vobs of an old text world loaded under the item (its visual), out
    // of the world's vob tree again: they go where the item goes.
    void            LoadHierarchyCarrier(const zTEXT& upperVisual);

private:
    void            SetUpVisual();
};

// The item layer's part of the class registration order, after the game base's.
std::span<const zTClassEntry> zGetItemClassList();

// The interactive objects, which every user of the least forms found here.
#include "oMobInter.h"
