// ============================================================================
//  oMobInter.h - interactive objects: beds, chairs, levers, wheels, doors,
//  ladders and chests
//
//  oCMOB          the common base: focus name, hit points, sound material,
//                 owner, a destroyed state
//  oCMobInter     a usable object: a small numbered state machine (0 up to
//                 stateNum) whose transitions play a pair of animations, one
//                 on the object's model and one on the character that uses
//                 it; the places where the character stands ("ZS_POS" nodes);
//                 a trigger target told at state 1 (OnTrigger) and state 0
//                 (OnUntrigger)
//  oCMobBed, oCMobSwitch, oCMobWheel, oCMobLadder, oCMobContainer
//                 the kinds; the chest adds its lock and its contents
//  oCDummyVobGenerator   shoots an arrow whenever it is triggered
//  oCMobConvert   turns furniture of older worlds into the objects above
//
//  Animation names, with S the scheme (the model's name before its first
//  "_") and n, m states: the object at rest "S_S0"; stepping in
//  "T_" S "_STAND_2_S" n; in a state "S_" S "_S" n; a transition
//  "T_S" n "_2_S" m on the object and "T_" S "_S" n "_2_S" m on the
//  character; leaving "T_" S "_S" n "_2_STAND". A transition has ended when
//  its next animations run on both models.
//
//  The character is handed in as a game vob; one that is no character
//  (oCNpcInterface) has no model and no controller, so it never enters.
//
//  oMobInter.cpp         the base and the state machine
//  oMobInter_Kinds.cpp   the kinds and the dummy generator
//  oMobConvert.cpp       the conversion of old objects
// ============================================================================
#pragma once

#include "oVob.h"
#include "zAlgebra.h"
#include "zObject.h"

#include <span>

class oCItem;
class oCItemContainer2;
class oCNpcInterface;
class zCModel;
class zCModelAniInst;
class zCVobTreeNode;
class zCWorld;
template <class T> class zCListSort;

// ----------------------------------------------------------------------------
//  oCMOB
// ----------------------------------------------------------------------------
class oCMOB : public oCVob {
    zCLASS_DECLARATION(oCMOB)
public:
                    oCMOB();                                    // shows its visual; kind stays 0
                    ~oCMOB() override;

    void            Archive(zCArchiver& arc) override;          // group "MOB"; savegames add isDestroyed
    void            Unarchive(zCArchiver& arc) override;        // the owner's indices resolved

    // The focus name (the vob's own name is zCVob's).
    virtual void    SetName(const zTEXT& name) { focusName = name; }
    virtual zTEXT   GetName() { return focusName; }
    virtual zCModel* GetModel();                                // the visual when it is a model, else null

    int             GetSoundMaterial() const { return soundMaterial; }
    void            SetOwner(const zTEXT& ownerName, const zTEXT& guildName);  // indices -1 when no symbol
    virtual void    Hit(int damage);                            // > hitpoints destroys; 0 points never
    virtual void    Destroy();                                  // once: sound, destroyed visual or gone
    bool            IsDestroyed() const { return isDestroyed; }

    static constexpr const char* kMaterialChoices = "WOOD;STONE;METAL;LEATHER;CLAY;GLAS";

    // The data, in this order.
    zTEXT           focusName;
    int             hitpoints = 10;                             // 0 or less: indestructible
    bool            moveable = false;                           // stored and archived only
    bool            takeable = false;
    int             soundMaterial = 0;                          // 0..5
    zTEXT           visualDestroyed;                            // empty: a destroyed object leaves the world
    zTEXT           owner;
    zTEXT           ownerGuild;
    int             ownerIndex = -1;
    int             ownerGuildIndex = -1;
    bool            isDestroyed = false;

protected:
    // Whatever must end before the object leaves the world (an interaction).
    virtual void    OnDestroy() {}
};

// ----------------------------------------------------------------------------
//  oCMobInter
// ----------------------------------------------------------------------------
struct oTMobInterPos {
    zMAT4           trafo;                                      // the node's world transform when built
    bool            distance = false;                           // the node's name holds "DIST"
    oCVob*          occupant = nullptr;                         // who stands there; null when free
};

class oCMobInter : public oCMOB {
    zCLASS_DECLARATION(oCMobInter)
public:
                    oCMobInter();                               // state 0 of stateNum 1, free
                    ~oCMobInter() override;                     // the position records freed

    using zCVob::SetVisual;
    void            SetVisual(zCVisual* visual) override;       // a model sets the scheme; collision class 3
    void            Archive(zCArchiver& arc) override;          // savegames: the four run-time ints
    void            Unarchive(zCArchiver& arc) override;        // out-of-range values reported, clamped

    virtual zTEXT   GetScheme() { return schemeName; }
    virtual void    ResetState();                               // "S_S0"; state and target 0
    // The keys of the character using it, once a frame (left and right
    // only for the kinds).
    virtual void    Interact(oCVob* npc, int action, int up, int down, int left, int right);
    virtual void    EndInteraction(oCVob* npc, bool playLeaveAnimation);    // state kept
    virtual void    InterruptInteraction(oCVob* npc);           // at once, back to state 0
    virtual bool    CanInteractWith(oCVob* npc);                // free, with a place for it
    virtual int     IsInteracting(oCVob* npc);                  // whoever it is
    // What the NPC commands step: up a state while possible; leave.
    virtual bool    DoNextState(oCVob* npc);                    // still interacting
    virtual bool    IsInFinalState();                           // in use, at rest in stateNum
    virtual bool    DoLeave(oCVob* npc);                        // still interacting
    virtual void    StartInteraction(oCVob* npc);
    virtual void    StartStateChange(oCVob* npc, int from, int to);
    virtual void    UpdateStateChange(oCVob* npc);
    virtual bool    CanChangeState(oCVob* npc, int from, int to);   // to -1: leaving
    virtual void    GetTransitionNames(int from, int to, zTEXT& mobAni, zTEXT& npcAni);
    virtual bool    IsStateChangeDone(oCVob* npc, int s);
    virtual void    OnBeginStateChange(oCVob* npc, int from, int to) { (void)npc, (void)from, (void)to; }
    virtual void    OnEndStateChange(oCVob* npc, int from, int to);  // the trigger target at 1 and 0

    // The world position of the first place free or held by npc; false: none.
    virtual bool    GetFreePosition(oCVob* npc, zVEC3& position);
    int             GetNumPositions() const { return numPositions; }
    const oTMobInterPos* GetPosition(int index) const;          // newest first; null outside
    oCVob*          GetUser() const { return user; }            // who is inside; null when free

    static zTEXT    SchemeOfVisualName(const zTEXT& visualName);   // before the first "_"; "" without

    // The data, in this order (the positions newest first).
    oTMobInterPos*  positions = nullptr;
    int             numPositions = 0;
    zTEXT           triggerTarget;
    zTEXT           schemeName;
    int             state = 0;
    int             stateNum = 1;
    int             stateTarget = 0;
    bool            interact = false;
    zCModelAniInst* mobStateAni = nullptr;
    zCModelAniInst* npcStateAni = nullptr;
    oCVob*          user = nullptr;                             // the character inside, for an interruption

    static constexpr int kMaxStateNum = 64;                     // archives hold no more states than this

protected:
    void            OnDestroy() override;                       // the user let go first
    void            SetUser(oCVob* npc);                        // kept in the list of objects in use
    static void     ForgetDestroyedUser(oCVob* vob);            // a destroyed character lets go
    static oCNpcInterface* AsNpc(oCVob* npc);
    static zCModel* ModelOf(oCVob* npc);
    void            CreatePositions();
    oTMobInterPos*  SearchFreePosition(oCVob* npc);
    void            PlaceNpc(oCVob* npc);
    void            FreePositionsOf(oCVob* npc);
    void            SetCameraMode(oCVob* npc, const char* mode, bool addObject);
    // The named animation's instance on the model, started with the given
    // next animation; null when the model lacks it.
    static zCModelAniInst* StartWithNext(zCModel* model, const zTEXT& name, zCModelAniInst* next);
};

// ----------------------------------------------------------------------------
//  The kinds
// ----------------------------------------------------------------------------
class oCMobBed : public oCMobInter {
    zCLASS_DECLARATION(oCMobBed)
public:
                    oCMobBed();                                 // scheme "BED"
    void            OnEndStateChange(oCVob* npc, int from, int to) override;   // out of bed: awake
};

class oCMobSwitch : public oCMobInter {
    zCLASS_DECLARATION(oCMobSwitch)
public:
                    oCMobSwitch();                              // scheme "LEVER"
};

class oCMobWheel : public oCMobInter {
    zCLASS_DECLARATION(oCMobWheel)
public:
                    oCMobWheel();                               // scheme "WHEEL"
};

class oCMobLadder : public oCMobInter {
    zCLASS_DECLARATION(oCMobLadder)
public:
                    oCMobLadder();                              // scheme "LADDER"
};

using oTItemList = zCListSort<oCItem>;

class oCMobContainer : public oCMobInter {
    zCLASS_DECLARATION(oCMobContainer)
public:
                    oCMobContainer();                           // scheme "CHEST"
                    ~oCMobContainer() override;                 // its page, list and items freed

    void            Archive(zCArchiver& arc) override;          // group "Container"; savegames keep the items
    void            Unarchive(zCArchiver& arc) override;        // worlds fill the contents from `contains`
    void            ResetState() override;
    void            Interact(oCVob* npc, int action, int up, int down, int left, int right) override;
    bool            CanChangeState(oCVob* npc, int from, int to) override;  // 0 -> 1 refused while locked
    void            OnEndStateChange(oCVob* npc, int from, int to) override;  // open at 1, close at 0

    virtual void    Lock(oCVob* npc);                           // with the key
    virtual void    PickLock(oCVob* npc);                       // talent 8 and "LOCKPICK", else the key
    virtual void    Open(oCVob* npc);                           // the page, made once, shown again
    virtual void    Close(oCVob* npc);                          // the page closed

    void            Insert(oCItem* item);                       // at the front
    void            CreateContents(const zTEXT& description);   // "NAME:AMOUNT, NAME, ..."
    oTItemList*     GetItems() const { return items; }
    int             GetNumItems() const;
    void            DeleteContents();                           // every item freed

    static constexpr int kTalentPicklock = 8;

    // The data, in this order.
    oCItemContainer2* containerWindow = nullptr;                // made at the first opening
    oTItemList*     items = nullptr;                            // owned, with its items
    zTEXT           contains;
    bool            locked = false;
    zTEXT           keyInstance;

private:
    static bool     Carries(oCVob* npc, const zTEXT& instanceName);
};

class oCDummyVobGenerator : public zCVob {
    zCLASS_DECLARATION(oCDummyVobGenerator)
public:
                    oCDummyVobGenerator();                      // hidden, no collision, awake
    void            OnTrigger(zCVob* otherVob) override;        // one more arrow
};

// ----------------------------------------------------------------------------
//  oCMobConvert - older worlds' furniture into interactive objects
// ----------------------------------------------------------------------------
namespace oCMobConvert {
// The old mesh's model; false for "", "DEFECT" names and names not in the table.
bool                LookupNewModel(zTEXT& name);
zCVobTreeNode*      ReplaceVob(zCWorld* world, zCVobTreeNode* node, zCVob* newVob);  // the new vob's node
void                CopyProperties(oCMOB* target, const oCMOB* source);   // no owner texts; collision on
zCVob*              CreateConverted(zCVob* oldVob, const char* className);   // null: not made
// The class the kind rules ask for an object of this visual; null: none.
const char*         GetKindClass(const zTEXT& visualName, zCVob* vob);
int                 GetTableSize();
}
// The whole world, or the session's without one.
void                ConvertOldMobs(zCWorld* world = nullptr);
