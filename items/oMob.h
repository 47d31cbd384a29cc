// ============================================================================
//  oMob.h - oCMob, the scripted mob
//
//  A crate, a barrel, a rock: a game vob of kind 128 whose data is a block
//  bound to an instance of the script class C_MOB. NPCs take, carry, throw,
//  hit and destroy it. Every scripted mob of the running game is chained in
//  one global list (head, tail, count; new mobs at the head).
// ============================================================================
#pragma once

#include <cstdint>

#include "oVob.h"
#include "zScriptBlock.h"

class zCWorld;
class zFILE;

// The script class C_MOB, byte for byte.
struct oSMobBlock {
    int32_t         mobId;                  //   0 not read by the engine
    zSTRINGSLOT     name;                   //   4 focus text
    int32_t         hitpoints;              //  20 a greater hit destroys the mob
    int32_t         oldHitpoints;           //  24 read by the conversion of old objects only
    int32_t         flags;                  //  28 1 moveable, 2 takeable, 0x200 indestructible
    int32_t         damage;                 //  32 what an NPC hit by the mob receives
    int32_t         spare[7];               //  36
    int32_t         owner;                  //  64 script instance of the owning NPC
    int32_t         ownerGuild;             //  68
    zSTRINGSLOT     visual;                 //  72
    zSTRINGSLOT     visualDestroyed;        //  88 empty: a destroyed mob leaves the world
    int32_t         material;               // 104 sound material 0..5
};
static_assert(sizeof(oSMobBlock) == 108);
static_assert(offsetof(oSMobBlock, hitpoints) == 20);
static_assert(offsetof(oSMobBlock, flags) == 28);
static_assert(offsetof(oSMobBlock, visual) == 72);
static_assert(offsetof(oSMobBlock, visualDestroyed) == 88);
static_assert(offsetof(oSMobBlock, material) == 104);

// The sound materials of items and mobs.
enum { oMAT_WOOD, oMAT_STONE, oMAT_METAL, oMAT_LEATHER, oMAT_CLAY, oMAT_GLAS, oMAT_COUNT };

class oCMob : public oCVob {
    zCLASS_DECLARATION(oCMob)
public:
                    oCMob();                                    // unbound, instance -1
    explicit        oCMob(int instanceIndex);                   // bound to it
                    ~oCMob() override;                          // out of the mob list and every game vob list

    void            Archive(zCArchiver& arc) override;          // "mobInstance"; "(Error)" when unbound
    void            Unarchive(zCArchiver& arc) override;        // bound again and listed, or kept unbound
    void            WriteTextProps(zFILE& file, int pass) override;  // pass 1: "{", "INSTANCE (name)", "}"
    void            ReadTextProps(zFILE& file, int pass) override;
    void            Init() override;                            // into the game world's sorted list
    int             GetInstance() override { return instance; }
    zTEXT           GetInstanceName() override;                 // empty when the index names no symbol
    bool            IsOwnedByGuild(int guild) override { return guild > 0 && guild == block.ownerGuild; }
    using oCVob::IsOwnedByNpc;
    bool            IsOwnedByNpc(int npcInstance) const { return npcInstance > 0 && npcInstance == block.owner; }

    void            InitByScript(int instanceIndex);            // binds, then the visual by name or the box
    bool            HasFlag(int mask) const { return (mask & block.flags) > 0; }   // any bit
    zTEXT           GetName() const { return block.name.Get(); }
    int             GetMaterial() const;                        // 0..5; others reported, 0
    void            CountReaction();                            // restarts after more than 60 world minutes
    virtual void    Hit(int damage);                            // destroys when greater than the hit points
    void            Destroy();                                  // once; see oMob.cpp
    bool            IsDestroyed() const { return isDestroyed != 0; }
    // Into the given world, or the session's, at a position under a parent
    // or at the root; then it falls. Without a world: reported, nothing.
    void            AddToWorld(const zVEC3& position, zCVob* parent, zCWorld* world = nullptr);
    void            RemoveFromWorld();                          // out of the world with its subtree and the list

    // The global list.
    static oCMob*   GetListHead() { return s_head; }
    static oCMob*   GetListTail() { return s_tail; }
    static int      GetListCount() { return s_count; }
    oCMob*          GetNextMob() const { return nextMob; }
    bool            IsListed() const;
    // Mobs and interactive objects destroyed during the frame are freed after
    // its vob pass: a blow or a thrown object's AI may still hold them.
    static void     DeleteDestroyedMobs();
    static int      GetNumDestroyedPending();

    static int      GetScriptBlockOffset();
    static void     InstallKind();                              // kind 128 in the game world's makers
    static constexpr int kScriptBlockSize = 108;
    static constexpr int kIndestructible = 0x200;

    // The data, in this order: the script's block first.
    oSMobBlock      block{};
    int             reactionCount = 0;
    int             reactionStamp = 0;                          // world-clock minutes
    int             isDestroyed = 0;
    oCMob*          nextMob = nullptr;
    int             instance = -1;
    zTEXT           unknownInstance;                            // as oCItem's: read, no script knows it

private:
    void            PutAtListHead();                            // unlinked first when listed
    void            Unlink();
    void            SetVisualOrBox(const zTEXT& upperVisual);
    void            StartDestroyEffect();

    static oCMob*   s_head;
    static oCMob*   s_tail;
    static int      s_count;
};

// What items and mobs share: the once-per-parser class-size check, the
// placeholder box, and the game world they enter.
namespace oScriptBound {
void                CheckClassSize(const char* className, int size);
void                ResetClassSizeChecks();                     // tests: every class is checked again
// Runs the instance's initialiser on the object when it is an instance of
// the class; an instance of another class would write past the block, so it
// is reported and binds nothing, as an index that is no instance does.
bool                Bind(int instanceIndex, void* object, const char* className, const char* who);
zTEXT               GetPlaceholderVisual();                     // SUBDIR_INTERN + "vobbox.3ds"
bool                HasMeshExtension(const zTEXT& upperVisual); // ".3DS" after the first character
zCWorld*            GetGameWorld(zCWorld* given, const char* who);  // given, else the session's; null reported
void                EnterGameVobList(zCVob* vob, const char* who);  // the session world's sorted list; else reported
void                InsertAtOrigin(zCWorld* world, zCVob* vob, zCVob* parent);  // under the parent, or at the root
void                RemoveSubtree(zCVob* vob);                  // through its game world's RemoveVobSubtree
// Freed with the destroyed mobs after the frame's vob pass (once).
void                DeleteAfterFramePass(zCVob* vob);
void                CancelDeletion(zCVob* vob);                 // deleted by its owner before the frame ended
int                 GetIndex(const zTEXT& instanceName);        // in the game parser; -1 without one
// An old text world's block: "{", "INSTANCE (name)", "}". Reading goes up to
// the line with "}" or the end (reported); false (reported for `who`) when no
// INSTANCE line was read, else the name's index, -1 for none (and the name
// into `name` when given).
void                WriteTextInstance(zFILE& file, const zTEXT& instanceName);
bool                ReadTextInstance(zFILE& file, const char* who, int& index, zTEXT* name = nullptr);
}
