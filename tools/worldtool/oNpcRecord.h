// ============================================================================
//  oNpcRecord.h - a character as a level file holds it, for the tools that
//  write and compile levels without the character code (datagen, the world
//  tool): the vob and the script instance the game binds it to when it
//  loads the level. It reads and writes the records of class "oCNpc".
// ============================================================================
#pragma once

#include "oVob.h"
#include "zObject.h"

#include <span>

class oCNpcRecord : public oCVob {
    zCLASS_DECLARATION(oCNpcRecord)
public:
    void            Archive(zCArchiver& arc) override;
    void            Unarchive(zCArchiver& arc) override;

    zTEXT           npcInstance;
};

// The table that registers the record under the character's class name.
std::span<const zTClassEntry> oGetNpcRecordClassList();
