// ============================================================================
//  oNpcRecord.cpp - a level file's character records, read and written as
//  they are
// ============================================================================
#include "oNpcRecord.h"

#include "zArchiver.h"

zCLASS_DEFINITION(oCNpcRecord)

namespace {

// Version 1, as the game's own character class: the same archive version.
const zTClassEntry kNpcRecordClasses[] = {
    zTClassEntry{"oCNpc", "oCVob", &oCNpcRecord::_CreateNewInstance, 1, &oCNpcRecord::classDef},
};

} // namespace

std::span<const zTClassEntry> oGetNpcRecordClassList()
{
    return kNpcRecordClasses;
}

void oCNpcRecord::Archive(zCArchiver& arc)
{
    oCVob::Archive(arc);
    arc.WriteString("npcInstance", npcInstance);
}

void oCNpcRecord::Unarchive(zCArchiver& arc)
{
    oCVob::Unarchive(arc);
    npcInstance = arc.ReadString("npcInstance");
}
