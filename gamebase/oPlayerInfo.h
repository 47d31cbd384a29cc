// ============================================================================
//  oPlayerInfo.h - what a session knows of the game and its player
//
//  oCGameInfo holds the game's name and one oCPlayerInfo: the player's name,
//  class (an index into the player-instance table) and, once it exists, the
//  player NPC. Their values come from the options.
// ============================================================================
#pragma once

#include "zString.h"

class oCNpc;

class oCPlayerInfo {
public:
                    oCPlayerInfo() = default;
    virtual         ~oCPlayerInfo() = default;
    virtual void    SetName(const zTEXT& text) { name = text; }
    virtual void    SetPlayerClass(int index);                  // 0..5; anything else is refused
    virtual void    SetInstanceName(const zTEXT& text);         // exact match in the table, else class 0
    virtual void    SetPlayerVob(oCNpc* npc) { playerVob = npc; }

    zTEXT           GetInstanceName() const;
    const zTEXT&    GetName() const { return name; }
    int             GetPlayerClass() const { return playerClass; }
    oCNpc*          GetPlayerVob() const { return playerVob; }

    static constexpr int kNumClasses = 6;
    static const char* const instanceNames[kNumClasses];

    // The data, in this order.
    oCNpc*          playerVob = nullptr;                        // not owned
    zTEXT           name;
    int             playerClass = 1;
};

class oCGameInfo {
public:
                    oCGameInfo() = default;
    virtual         ~oCGameInfo() = default;                    // the owner deletes the player info first
                    oCGameInfo(const oCGameInfo&) = delete;
    oCGameInfo&     operator=(const oCGameInfo&) = delete;
    virtual void    Init();
    virtual void    DeletePlayerInfo();
    virtual void    Reset() { DeletePlayerInfo(); Init(); }
    virtual void    SetName(const zTEXT& text) { name = text; }

    const zTEXT&    GetName() const { return name; }
    oCPlayerInfo*   GetPlayerInfo() const { return playerInfo; }

    // The data, in this order.
    zTEXT           name;
    oCPlayerInfo*   playerInfo = nullptr;                       // owned
};
