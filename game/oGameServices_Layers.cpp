// ============================================================================
//  oGameServices_Layers.cpp - the real layers behind the game shell's call
//  table, as the game program links them
//
//  Tests leave the table to their recording doubles; the program installs
//  these once, before the game's main runs.
// ============================================================================
#include "oGameServices.h"

#include "zDecal.h"
#include "zEffectVisuals.h"
#include "zParticleFX.h"
#include "zMusicSystem.h"
#include "zSndMSS.h"
#include "zSound.h"

namespace {

// The Miles-style sound system, or the silent one with ZNOSOUND.
zCSoundSystem* CreateSoundSystem(int silent)
{
    if (silent)
        return new zCSoundSystemDummy;
    return new zCSndSys_MSS;
}

} // namespace

void oInstallGameServices()
{
    ogameCalls.CreateSoundSystem = CreateSoundSystem;
    ogameCalls.StartupMusic = CreateMusicSystem;        // the silent system with ZNOMUSIC
    ogameCalls.ShutdownMusic = ReleaseMusicSystem;
    ogameCalls.CreateDecalMeshes = &zCDecal::CreateMeshes;
    ogameCalls.ReleaseDecalMeshes = &zCDecal::ReleaseMeshes;
    ogameCalls.InitParticleSystem = &zCParticleFX::InitSystem;
    ogameCalls.ShutdownParticleSystem = &zCParticleFX::ShutdownSystem;
    zInstallEffectVisuals();
}
