// ============================================================================
//  oWorld.h - oCWorld, the world of a game session
//
//  A zCWorld that makes the game's own objects (scripted mobs 128, items
//  129, NPCs 130) by kind code, puts them into and takes them out of the
//  world through their own entry operations, chooses the world-file form by
//  the name's extension, and keeps the game vob list: the game objects,
//  sorted by address, searchable by vob ID.
//
//  The mob, item and NPC layers sit above this one: they install their
//  constructors and world entries in `vobMakers`, and their objects enter the
//  list of the session's world (oCGameSessionLink) in their Init.
// ============================================================================
#pragma once

#include "oVobList.h"
#include "zWorld.h"

class zCAICamera;
class zCView;
class zCVob;
class oCWorld;
class oCWorldClock;
class oCDialogInfoList;
class oCGuildAttitudeTable;
class oCNewsSystem;
class oCVoiceModules;

// What the session offers the layers below it.
class oCGameSessionLink {
public:
    virtual         ~oCGameSessionLink() = default;
    virtual oCWorld* GetWorld() = 0;
    virtual zCAICamera* GetCameraAI() { return nullptr; }       // the game camera's AI, or null
    virtual zCView* GetTextView() { return nullptr; }           // the game's message window, or null
    virtual oCWorldClock* GetWorldClock() { return nullptr; }   // the session's clock, or null
    virtual void    PrintMessage(const zTEXT& text);            // into the message window, when there is one
    // An int of the combat console ("STEP", "BACK", "HIT", "PARADE"); 0 for
    // any other name and while no session edits them.
    virtual int     GetCombatValue(const zTEXT& name) { (void)name; return 0; }
    // The session's NPC-layer services (made at a game's start); null: none.
    virtual oCGuildAttitudeTable* GetGuildAttitudes() { return nullptr; }
    virtual oCDialogInfoList* GetInfoList() { return nullptr; }
    virtual oCNewsSystem* GetNewsSystem() { return nullptr; }
    virtual oCVoiceModules* GetVoiceModules() { return nullptr; }
};

extern oCGameSessionLink* ogameSessionLink;                     // the running session, or null

// How one game kind is made and put into a world.
struct oTGameVobMaker {
    zCVob*          (*make)() = nullptr;                        // not bound to a script instance
    zCVob*          (*makeByInstance)(int instanceIndex) = nullptr;
    void            (*addToWorld)(oCWorld* world, zCVob* vob, const zVEC3& position, zCVob* parent) = nullptr;
};

class oCWorld : public zCWorld {
public:
                    oCWorld();
                    ~oCWorld() override;                        // the list's storage only; clears the current world
                    oCWorld(const oCWorld&) = delete;
    oCWorld&        operator=(const oCWorld&) = delete;

    // A savegame names the level it was saved in, ahead of the world's own
    // entries, so that a load can refuse the savegame of another level
    // before the running one loses its vobs.
    void            Archive(zCArchiver& arc) override;
    void            Unarchive(zCArchiver& arc) override;
    static int      ReadSaveGameLevel(const zTEXT& fileName, zTEXT& level);  // 1: a savegame naming its level

    virtual zCVob*  CreateVob(int kind, int instanceIndex);
    virtual void    InsertVobInWorld(zCVob* vob, int) { InsertVobInWorld(vob); }
    virtual zCVob*  CreateVob(int kind, int instanceIndex, int vobID);
    virtual zCVob*  CreateVob(int kind, const zTEXT& instanceName);
    virtual zCVob*  CreateVob(int kind);
    virtual void    InsertVobInWorld(zCVob* vob);
    virtual void    RemoveVob(zCVob* vob);
    virtual void    RemoveVobSubtree(zCVob* vob) { RemoveVob(vob); }
    virtual void    RemoveFromVobList(zCVob* vob);              // out of the list, then deleted
    virtual zCVob*  SearchVobByID(int vobID);
    virtual void    SaveWorld(const zTEXT& fileName, int saveMode, int saveFlag);
    virtual void    LoadWorld(const zTEXT& fileName, int loadMode);
    virtual void    EmptyHook26() {}

    void            AddToVobList(zCVob* vob) { voblist.InsertSort(vob); }
    oCVobList&      GetVobList() { return voblist; }

    // Game objects leave the list of every live world when destroyed.
    static void     LeaveVobLists(zCVob* vob);

    static int      CompareVobs(zCVob* const* a, zCVob* const* b);  // by address, unsigned
    static oCWorld* GetCurrentGameWorld() { return currentGameWorld; }

    // The file forms chosen by extension (tested on the upper-cased name).
    enum zTWorldFileForm { zWORLD_FORM_NONE, zWORLD_FORM_3DS, zWORLD_FORM_QWF, zWORLD_FORM_TVX };
    static zTWorldFileForm GetLoadForm(const zTEXT& upperName);
    static zTWorldFileForm GetSaveForm(const zTEXT& upperName);

    static oTGameVobMaker vobMakers[3];                         // kinds 128, 129, 130
    static void     (*wakeAllNpcsHook)();                       // the NPC layer wakes its global list

    oCVobList       voblist;
    zTEXT           levelName;                                  // upper-cased file of the static level loaded last

private:
    static void     CreateVobHook(int kind, zCVob*& vob);       // the vob factory's game-object hook
    static oTGameVobMaker* GetMaker(int kind);
    static oCWorld* currentGameWorld;
};
