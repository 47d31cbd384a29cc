// ============================================================================
//  zSound.cpp - the sound-system interface's base behaviour and the silent
//  implementation
// ============================================================================
#include "zSound.h"

zCSoundSystem* zsound = nullptr;

int zCSoundFX::Release()
{
    delete this;
    return 0;
}

zCSoundFX* zCSoundSystemDummy::LoadSoundFX(const zTEXT& /*name*/)
{
    return new zCSoundFXDummy;
}
