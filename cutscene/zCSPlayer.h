// ============================================================================
//  zCSPlayer.h - the cutscene player, as far as the blocks need it
//
//  One global player knows the command vocabulary: the names (index = command
//  id) and the class of block for each id. The engine's player knows no
//  command; the game's player fills the name table in its constructor and
//  creates its own command classes. The library, the running cutscenes and
//  the game's commands come with the player proper above this folder.
// ============================================================================
#pragma once

#include "zString.h"
#include "zTree.h"

class zCCSBlockBase;

class zCCSPlayer {
public:
                    zCCSPlayer() = default;
    virtual         ~zCCSPlayer() = default;

    virtual int     GetCommandID(const zTEXT& name);                    // first exact match; else warning, -1
    virtual zTEXT   GetCommandString(int id);                           // else warning, "UNKNOWN"
    virtual void    CreateCommand(int id, zCCSBlockBase*& block);       // engine: a zCCSAtomicBlock of that id

    zTEXT           unknownCommand = "UNKNOWN";                         // the name of an unrecognised id
    zCArray<zTEXT>  commandNames;                                       // index = command id
};

// The global player: installed by the game session (and by tests), null
// otherwise. Blocks then ask an engine player with an empty vocabulary.
extern zCCSPlayer*  zcsplayer;

zCCSPlayer&         zCSGetPlayer();                                     // the global one, or the engine's
