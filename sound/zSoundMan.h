// ============================================================================
//  zSoundMan.h - the collision-sound manager
//
//  zCSoundManager chooses the sounds of hits, attacks and breaking objects
//  by the classes of the objects involved ("MIOL": NPC, item, interactive
//  object, level) and their materials, through the names of the sound
//  script: "CS_" code lists (string constants of five characters), "CS_"
//  defaults (six-character instances) and material pairs (twelve), "SS_"
//  and "DS_" sounds. Init reads the names once; every contact builds the
//  wanted name and finds it by binary search. Hits and breaks also start
//  the particle effect a sound's instance names in its extraName.
//
//  One instance exists, created by the engine's start-up after the sound
//  system and deleted before it; callers reach it through `zsoundMan`.
// ============================================================================
#pragma once

#include "zBVolume.h"
#include "zString.h"
#include "zTree.h"

#include <cstdint>
#include <vector>

class zCPFXEmitter;                                             // an emitter prototype of the particle effects
class zCSoundFX;
class zCVisual;
class zCVob;
struct zTCollisionReport;

// ---- What the manager asks of the particle effects ----------------------------------------------------------
// Installed by the particle effects' layer; while FindEmitterProto is null
// no sound names an emitter and no effect starts.
struct zTSoundManPFXCalls {
    zCPFXEmitter*   (*FindEmitterProto)(const zTEXT& name) = nullptr;  // exactly that name; null when none
    zCVisual*       (*CreateParticleFX)() = nullptr;                    // a new effect (uncounted: the vob showing it owns it)
    // The effect runs the prototype (copy 0) or a copy of its own (copy 1);
    // returns the emitter it now runs.
    zCPFXEmitter*   (*AssignEmitter)(zCVisual* fx, zCPFXEmitter* proto, int copy) = nullptr;
    // An emitter's emission rate (particles per second) and the x and z
    // extents of its box shape.
    void            (*SetEmitterBox)(zCPFXEmitter* emitter, float rate, float extentX, float extentZ) = nullptr;
    void            (*EmitFrameParticles)(zCVisual* fx) = nullptr;      // one emission step
};

extern zTSoundManPFXCalls zsoundManPFXCalls;

// ---- Tables ---------------------------------------------------------------------------------------------------
// One sound of the script: its effect and emitter are looked up at the first
// use that finds the effect, and kept.
struct zTScriptSound {
    zTEXT           name;                                       // the instance, or a pair's five characters
    uint64_t        key = 0;                                    // the name's first eight bytes, for the search
    zCSoundFX*      sfx = nullptr;                              // one reference held
    zCPFXEmitter*   emitter = nullptr;

    void            Load(zCSoundFX*& sfxOut, zCPFXEmitter*& emitterOut);
    void            LoadWithPrefix(const zTEXT& prefix, zCSoundFX*& sfxOut, zCPFXEmitter*& emitterOut);
};

// A slot's pairs by their keys, for the lookup per hit: open addressing over
// the places in pairSounds. It serves only a list whose keys rise strictly and
// whose names are at most eight bytes long, where a key finds what the binary
// search by name would find; other lists are searched.
class zCPairKeyIndex {
public:
    void            Build(const zCArraySort<zTScriptSound*>& pairs);
    bool            Covers(int count) const { return count == covered; }
    int             Find(uint64_t key) const;                   // the place in the list, or -1

private:
    std::vector<uint64_t> keys;
    std::vector<int> places;                                    // -1: free
    int             covered = -1;                               // the list's length; -1: none
    int             shift = 64;
};

struct zTCollisionSoundSlot {
    zTScriptSound   defaultSound;                               // "CS_" + letter + kind + letter; empty name: none
    zCArraySort<zTScriptSound*> pairSounds;                     // by name, owned
    zCPairKeyIndex  pairIndex;                                  // made by Init
};

struct zTMaterialCodeList {
    int             code = 0;                                   // the two letters, the first in the low byte
    zTEXT           list;                                       // a two-letter code every three characters
};

// ---- The manager --------------------------------------------------------------------------------------------------
class zCSoundManager {
public:
                    zCSoundManager();                           // empty tables in their orders
                    ~zCSoundManager();                          // releases the effects it loaded
                    zCSoundManager(const zCSoundManager&) = delete;
    zCSoundManager& operator=(const zCSoundManager&) = delete;

    void            Init();                                     // the tables from the sound script, once
    void            StartHitSound(zCVob* vob, int classA, int classB, int materialA, int materialB,
                                  const zTCollisionReport* report);
    void            StartAttackSound(zCVob* npc, int attackerClass, int targetClass, int attackerMaterial,
                                     int targetMaterial);
    void            StartDestroySound(zCVob* vob, int material);
    zTEXT           GetMaterialCode(const zTEXT& code, int material) const;    // empty when unknown
    static int      GetSlotIndex(const zTEXT& letters);         // -1: no slot (level first in a hit, or short)
    zTScriptSound*  FindPairSound(int slot, const zTEXT& pair) const;  // the slot's sound of that pair, or null
    void            DebugMessage(const zTEXT& text) const;
    void            SetDebug(int on) { debug = on; }
    int             GetDebug() const { return debug; }

    static constexpr int kNumSlots = 17;
    static int      ClassOfLetter(char letter);                 // its place in "MIOL"; any other letter 0

    // The data; read directly by tests and tools.
    zCArraySort<zTMaterialCodeList*> codeLists;                 // by code, owned
    zTCollisionSoundSlot slots[kNumSlots];
    zCArraySort<zTScriptSound*> ssSounds;                       // by name, owned; nothing plays them
    zCArraySort<zTScriptSound*> dsSounds;                       // by name, owned
    int             debug = 0;
    zTEXT           prefix = "CS_XXX_";                         // the letters of the last hit or attack

private:
    void            ChooseSound(int slot, const zTEXT& pair, zCSoundFX*& sfx, zCPFXEmitter*& emitter);
    void            StartEffect(zCVob* vob, zCPFXEmitter* emitter, const zVEC3& place, const zAABB3D* box);
};

extern zCSoundManager* zsoundMan;                               // null: no collision sounds
