// ============================================================================
//  zCSPlayer.cpp - the cutscene player's command vocabulary
// ============================================================================
#include "zCSPlayer.h"

#include "zCSBlock.h"
#include "zError.h"

zCCSPlayer* zcsplayer = nullptr;

zCCSPlayer& zCSGetPlayer()
{
    static zCCSPlayer engine;
    return zcsplayer ? *zcsplayer : engine;
}

int zCCSPlayer::GetCommandID(const zTEXT& name)
{
    for (int i = 0; i < commandNames.GetNumInArray(); ++i)
        if (commandNames[i] == name)
            return i;
    zLOG::Warn("A: (zCCSPlayer::GetCommandID) Nieznana komenda");
    return -1;
}

zTEXT zCCSPlayer::GetCommandString(int id)
{
    if (id >= 0 && id < commandNames.GetNumInArray())
        return commandNames[id];
    zLOG::Warn("A: (zCCSPlayer::GetCommandString) unknown command ID!");
    return unknownCommand;
}

void zCCSPlayer::CreateCommand(int id, zCCSBlockBase*& block)
{
    block = new zCCSAtomicBlock(id);
}
