// ============================================================================
//  oGameServices.h - what the game shell asks of the effects, sound, item and
//  cutscene layers
//
//  The engine's start-up and shut-down and the game hooks call into the
//  particle effects, decals, sky and model caches, the sound and music
//  systems, the visual-effect module and the camera-path recorder. They do
//  so only through this one table, which those layers fill when they are
//  linked in and which tests fill with recording doubles. A null entry does
//  nothing (no sound system, no music, no effects); the visual effects
//  have a least form here until their own layer comes.
// ============================================================================
#pragma once

#include "oCutsceneRecorder.h"
#include "zString.h"

class zCSkyControler;
class zCSoundSystem;
class zCView;
class zCVisual;

// ----------------------------------------------------------------------------
//  The table
// ----------------------------------------------------------------------------
struct oTGameServiceCalls {
    // Sound and music.
    zCSoundSystem*  (*CreateSoundSystem)(int silent) = nullptr;         // the silent one with ZNOSOUND
    void            (*CreateSoundManager)() = nullptr;                  // registers the collision sounds
    void            (*DeleteSoundManager)() = nullptr;
    void            (*StartupMusic)() = nullptr;                        // music system and option handlers
    void            (*ShutdownMusic)() = nullptr;

    // Models, morph meshes, particle effects, decals, sky.
    void            (*SetModelCacheCheck)(int on) = nullptr;            // caches checked against their sources
    void            (*SetMorphCacheCheck)(int on) = nullptr;
    void            (*CreateDecalMeshes)() = nullptr;
    void            (*ReleaseDecalMeshes)() = nullptr;
    void            (*InitParticleSystem)() = nullptr;
    void            (*ShutdownParticleSystem)() = nullptr;
    void            (*SetSkyFarZ)(zCSkyControler* sky, float farZ) = nullptr;
    void            (*SetSkyTime)(zCSkyControler* sky, float time) = nullptr;   // the clock's sky time, each frame
    // The model's debug texts into a view: its active animations at (x, y),
    // its debug lines from x on.
    void            (*PrintModelAnis)(zCVisual* model, zCView* view, int x, int y) = nullptr;
    void            (*PrintModelDebugLines)(zCVisual* model, zCView* view, int x) = nullptr;

    // Visual effects (the least forms below when null).
    void            (*StartupVisualFX)() = nullptr;
    int             (*EvalVisualFXCommand)(const zTEXT& line, zTEXT& reply) = nullptr;

    // The camera-path recorder: a new, empty one (the real one when null).
    oCCutsceneRecorder* (*CreateCutsceneRecorder)() = nullptr;
};

extern oTGameServiceCalls ogameCalls;

// Fills the table with the layers the program links (sound so far); tests
// leave it to their doubles.
void                oInstallGameServices();
// The model visual's part of it (oGameServices_Model.cpp): the console's model
// commands, the model tree key, the ani debug infos and the model's own texts.
void                oInstallModelServices();

// ---- The calls, with the least forms behind null entries ------------------------------
zCSoundSystem*      oCreateSoundSystem(int silent);
void                oStartupVisualFX();                         // "visualfx.src" through its own parser
int                 oEvalVisualFXCommand(const zTEXT& line, zTEXT& reply);
oCCutsceneRecorder* oNewCutsceneRecorder();
void                oResetVisualFX();                           // tests: the least form's parser deleted

// Calls an optional entry: nothing when it is null.
template <typename F, typename... A>
inline void oCallService(F* entry, A&&... args)
{
    if (entry)
        entry(static_cast<A&&>(args)...);
}
