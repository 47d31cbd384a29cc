// ============================================================================
//  zMusic.cpp - the global music system and the jingle's release
// ============================================================================
#include "zMusic.h"

zCMusicSystem* zmusic = nullptr;

int zCMusicJingle::Release()
{
    delete this;
    return 0;
}
