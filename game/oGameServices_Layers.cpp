// ============================================================================
//  oGameServices_Layers.cpp - the real layers behind the game shell's call
//  table, as the game program links them
//
//  Tests leave the table to their recording doubles; the program installs
//  these once, before the game's main runs.
// ============================================================================
#include "oGameServices.h"

#include "oGameConsole.h"
#include "oGameKeys.h"
#include "oParticleEditor.h"
#include "oVisFXEditor.h"
#include "oVisFX.h"

#include "zDecal.h"
#include "zEffectVisuals.h"
#include "zModelVisuals.h"
#include "zParticleFX.h"
#include "zModelProto.h"
#include "zMorphMesh.h"
#include "zMusicSystem.h"
#include "zSky.h"
#include "zSndMSS.h"
#include "zSoundMan.h"
#include "zVob.h"
#include "z3d.h"
#include "zSound.h"
#include "zConfig.h"

namespace {

// The effect scripts from the scripts directory (a program that configured
// none reads its current one).
void StartupVisualFX()
{
    if (!zconfig.GetDirPath(zDIR_SCRIPTS).empty())
        zconfig.ChangeDir(zDIR_SCRIPTS);
    CFXVis_Base::InitVisualFXParser();
}

// The Miles-style sound system, or the silent one with ZNOSOUND.
zCSoundSystem* CreateSoundSystem(int silent)
{
    if (silent)
        return new zCSoundSystemDummy;
    return new zCSndSys_MSS;
}

// The collision-sound manager, after the sound system (its tables come from
// the sound script) and deleted before it.
void CreateSoundManager()
{
    zsoundMan = new zCSoundManager;
    zsoundMan->Init();
}

void DeleteSoundManager()
{
    delete zsoundMan;
    zsoundMan = nullptr;
}

// What the collision sounds ask of the particle effects.
zCVisual* CreateHitEffect() { return new zCParticleFX; }

zCPFXEmitter* AssignHitEmitter(zCVisual* fx, zCPFXEmitter* proto, int copy)
{
    zCParticleFX* effect = static_cast<zCParticleFX*>(fx);
    effect->AssignEmitter(proto, copy);
    return effect->GetEmitter();
}

void SetHitEmitterBox(zCPFXEmitter* emitter, float rate, float extentX, float extentZ)
{
    emitter->emitRate = rate;
    emitter->shapeExtent.x = extentX;
    emitter->shapeExtent.z = extentZ;
}

void EmitHitParticles(zCVisual* fx) { static_cast<zCParticleFX*>(fx)->EmitFrameParticles(); }

void ToggleSoundManagerDebug()
{
    if (zsoundMan)
        zsoundMan->SetDebug(!zsoundMan->GetDebug());
}

void SetModelCacheCheck(int on)
{
    zCModelPrototype::s_autoConvertData = on != 0;
    zCMorphMeshProto::s_autoConvertData = on != 0;
}
void SetSkyFarZ(zCSkyControler* sky, float farZ) { sky->SetFarZ(farZ); }
void SetSkyTime(zCSkyControler* sky, float time) { sky->SetTime(time); }

} // namespace

void oInstallGameServices()
{
    ogameCalls.CreateSoundSystem = CreateSoundSystem;
    ogameCalls.StartupMusic = CreateMusicSystem;        // the silent system with ZNOMUSIC
    ogameCalls.ShutdownMusic = ReleaseMusicSystem;
    ogameCalls.CreateDecalMeshes = &zCDecal::CreateMeshes;
    ogameCalls.ReleaseDecalMeshes = &zCDecal::ReleaseMeshes;
    ogameCalls.InitParticleSystem = &zCParticleFX::InitSystem;
    ogameCalls.StartupVisualFX = StartupVisualFX;
    ogameCalls.EvalVisualFXCommand = EvalFXCommand;
    oInstallParticleEditor();
    ogameCalls.ShutdownParticleSystem = &zCParticleFX::ShutdownSystem;
    zInstallEffectVisuals();
    zInstallModelVisuals();
    oInstallModelServices();
    zsoundManPFXCalls = {&zCParticleFX::FindEmitterProto, &CreateHitEffect, &AssignHitEmitter, &SetHitEmitterBox,
                         &EmitHitParticles};
    ogameCalls.CreateSoundManager = CreateSoundManager;
    ogameCalls.DeleteSoundManager = DeleteSoundManager;
    ogameCalls.SetModelCacheCheck = SetModelCacheCheck;
    ogameCalls.SetSkyFarZ = SetSkyFarZ;
    ogameCalls.SetSkyTime = SetSkyTime;
    oconsoleCalls.ToggleSoundManagerDebug = ToggleSoundManagerDebug;
    ogameKeyCalls.ToggleConsole = [](oCGame*) { ToggleConsole(); };
    ogameKeyCalls.ConsoleGotoWaypoint = [](oCGame*, const zTEXT& name, zTEXT& reply) { ConsoleGotoWaypoint(name, reply); };
    ogameKeyCalls.ToggleFullScreen = [](oCGame*) { ToggleFullScreen(); };
    ogameKeyCalls.OpenSpeciesConsole = [](oCGame*) { OpenSpeciesConsole(); };
    ogameKeyCalls.OpenCombatConsole = [](oCGame*) { OpenCombatConsole(); };
    zSkyInstall();
    zCVob::visualLoaders.loadMesh = [](const zTEXT& name) -> zCVisual* { return zCMesh::Load(name); };
}
