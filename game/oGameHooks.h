// ============================================================================
//  oGameHooks.h - the engine's start-up and shut-down core and the three
//  game hooks
//
//  StartupEngineCore makes the renderer, the sound system and manager, sets
//  the cache checks and loads the shared resources; ShutdownEngineCore takes
//  them down again. The init hook runs at engine start-up and at the end of
//  every session's construction, the frame hook once per session frame after
//  the page flip, the exit hook at every session's end, at engine shut-down
//  and from the crash report. The hooks own the camera-path recorder that
//  flies the intro behind the main menu and, with ZCSREC, records paths.
// ============================================================================
#pragma once

class oCCutsceneRecorder;

void        StartupEngineCore();
void        ShutdownEngineCore();

void        GameInitHook();
void        GameFrameHook();
void        GameExitHook();
void        CreateCutsceneRecorder();               // a new current recorder with "introcutscene.cs"

// The console's engine commands and their evaluator (oEngineCommands.cpp).
void        RegisterEngineCommands();

// ---- Read by tests ------------------------------------------------------------------------------
oCCutsceneRecorder* GetCutsceneRecorder();          // the current one, or null
int         IsIntroPlaybackStarted();
void        ResetGameHooks();                       // recorder deleted, every flag cleared
