// ============================================================================
//  oVob.h - oCVob, base of the game's world objects
//
//  NPCs, items and mobs derive from it. It adds no data to zCVob: only the
//  operations the game classes override, an on-screen debug read-out of a
//  vob's collision, physics and AI state, and three placement services (a
//  space test, the search for a free place near another vob, the drop onto
//  the floor).
// ============================================================================
#pragma once

#include <span>

#include "zObject.h"
#include "zTree.h"
#include "zVob.h"

class oCNpc;
class zCRenderCamera;

class oCVob : public zCVob {
    zCLASS_DECLARATION(oCVob)
public:
                    ~oCVob() override;                          // off the debug list; the destroy hooks told first
    void            Archive(zCArchiver& arc) override { zCVob::Archive(arc); }
    void            Unarchive(zCArchiver& arc) override { zCVob::Unarchive(arc); }

    virtual void    Init() {}                                   // items, mobs, NPCs enter the game vob list here
    virtual void    GetDebugInfo(zCRenderCamera* camera);
    virtual int     GetInstance() { return -1; }
    virtual zTEXT   GetInstanceName() { return zTEXT(); }
    virtual bool    IsOwnedByGuild(int /*guild*/) { return false; }
    virtual bool    IsOwnedByNpc(oCNpc* /*npc*/) { return false; }

    bool            GetDebugScreenPos(const zCRenderCamera& camera, int& sx, int& sy) const;  // false: none drawn
    static void     ToggleDebugInfo(oCVob* vob);                // front of the list, or out of it
    static void     DrawDebugInfoOfAll(zCRenderCamera* camera);
    static zCLinkList<oCVob*>& GetDebugList();

    bool            SpaceTest(const zVEC3& position);           // true: nothing hit there
    bool            SearchFreePosition(zVEC3& position, zCVob* origin);
    void            SetOnFloor(const zVEC3& position);

    // The NPC layer answers the range line of the read-out: true when the
    // vob is an NPC with an enemy, with the distance and the range class.
    static bool     (*enemyRangeHook)(oCVob* vob, float& distance, int& rangeClass);
    // Told of every game object being destroyed, so that whoever keeps a
    // pointer to it (the characters' focus, the session's debug keys) lets
    // go. Each hook is kept once, and they are told in the order added.
    static void     AddDestroyHook(void (*hook)(oCVob* vob));

    static constexpr int kDebugMaxDepth = 1000;
};

// The game's part of the class registration order, after the world's.
std::span<const zTClassEntry> zGetGameBaseClassList();
