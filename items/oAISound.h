// ============================================================================
//  oAISound.h - the base of the AIs of what flies: thrown, dropped and shot
//  vobs (oAIThrow.h, oAIDrop.h, oAIArrow.h)
//
//  oCAISound keeps a sound handle and the impact sound of a collision by the
//  materials of both sides. Every flying AI also keeps a list of vobs it
//  passes through (its thrower first): `oTIgnoreList`, newest in front.
//
//  The vobs an AI names are not owned. A game object destroyed while an AI
//  names it is forgotten by every live AI (the vob's AI ends when its own
//  vob goes, with the vob).
//
//  An AI that finishes inside DoAI or OnCollision calls Finish: it lets go
//  of its vob and the vob frees it once the call has returned.
// ============================================================================
#pragma once

#include "zAIBase.h"
#include "zSound.h"
#include "zTree.h"

class oCNpcInterface;
class zCArchiver;
class zCVob;
struct zTCollisionReport;

// The vobs a flying AI passes through: the newest in front, a vob may be in
// it more than once. Archived as "ignoreVobNr" and "ignoreVob" + index.
class oTIgnoreList {
public:
    void            Insert(zCVob* vob) { vobs.InsertFront(vob); }
    bool            Contains(const zCVob* vob) const;
    int             GetCount() const { return vobs.GetNumInArray(); }
    zCVob*          Get(int index) const { return vobs[index]; }
    void            Forget(const zCVob* vob);                  // every entry of it
    void            Clear() { vobs.numInArray = 0; }
    void            Archive(zCArchiver& arc) const;
    // Each entry read goes to the front, so a reloaded list is reversed. A
    // count below 0 or above what the archive holds, or an entry that is no
    // vob, is reported; what was read stays.
    void            Unarchive(zCArchiver& arc, const char* where);

private:
    zCArray<zCVob*> vobs;
};

class oCAISound : public zCAIBase {
    zCLASS_DECLARATION(oCAISound)
public:
                    oCAISound();
                    ~oCAISound() override;                      // the sound stopped; off the live list

    void            StopSound();
    // The sound kind of a vob and its material: an item 1 and its material,
    // a scripted mob 2 and its material, an NPC 0 and 1 with armour, else 0,
    // any other vob 1 and 99.
    static int      GetVobMaterial(zCVob* vob, int& kind);
    // The collision-sound manager's impact for a collision of `vob`.
    void            StartCollisionSound(zCVob* vob, const zTCollisionReport& report);
    // The work is done: the vob forgets this AI (unless it has another by
    // now), and it is freed once the running call has returned.
    void            Finish(zCVob* vob);

    static oCNpcInterface* AsNpc(zCVob* vob);                   // kind 130, else null
    // Reads an object entry that should be a vob: null for none; anything
    // else is reported and put aside.
    static zCVob*   ReadVob(zCArchiver& arc, const char* name, const char* where);
    // A float entry: a non-finite value is reported and `field` is kept.
    static void     ReadTime(zCArchiver& arc, const char* name, float& field, const char* where);

    zTSoundHandle   soundHandle = 0;
    int             soundPlaying = 0;

protected:
    // Every name of the vob in this AI is dropped (a game object going away).
    virtual void    ForgetVob(const zCVob* vob) { (void)vob; }

private:
    static void     OnGameVobDestroyed(class oCVob* vob);
    oCAISound*      nextLive = nullptr;
    oCAISound*      prevLive = nullptr;
    static oCAISound* liveHead;
};

// The NPC layer's operations on a thrown vob that this layer cannot reach
// by itself. Until the NPC layer sets them they do nothing.
struct oTThrowCalls {
    void            (*notifyNoise)(zCVob* at) = nullptr;        // NPCs in hearing range notice a noise there
};
extern oTThrowCalls othrowCalls;
