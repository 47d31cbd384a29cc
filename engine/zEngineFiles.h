// ============================================================================
//  zEngineFiles.h - the engine's start-up and shut-down of its ground layer
//
//  InitEngineFiles brings up, in this order: the directory configuration
//  (config.d and the command line), the optional log files "log_files.log"
//  (LOGFILES) and "log_msg.log" (LOGMSG) in the shared directory, the SILENCE
//  switch (only Fatal reports pass), the option store loaded from
//  "options.tvx" with the command-line values copied into it, and the virtual
//  file system with the swap of the object factory (not with NOVDFS).
//  ExitEngineFiles takes down the file system, saves and deletes the option
//  store and frees the directory files.
//
//  The engine's start-up stores a plain zCObjectFactory in `zfactory` before
//  InitEngineFiles and frees whatever factory is current after
//  ExitEngineFiles. Main thread only.
// ============================================================================
#pragma once

#include "zString.h"

void        InitEngineFiles();                          // with the framework's kept command line
void        InitEngineFiles(const zTEXT& commandLine);
void        ExitEngineFiles();

void        InitOptions();                              // creates and loads zoptions, copies the parameters
void        ExitOptions();                              // saves and deletes zoptions
void        InitVDFS();                                 // starts the virtual file system, swaps the factory
void        ExitVDFS();                                 // stops it when it was started
int         IsVDFSRunning();                            // 1 between a successful InitVDFS and ExitVDFS

// Names of the start-up options, all texts.
extern const char zOPT_PLAYER_INSTANCE[];               // "playerInstanceName"   PLAYER:<value>
extern const char zOPT_GAME_PATH[];                     // "gamePath"             3D:<value>
extern const char zOPT_GAME_NAME[];                     // "gameName"             GAMENAME:<value>
extern const char zOPT_GAME_SCRIPTS[];                  // "gameScripts"          PARSE:<value>
extern const char zOPT_GAME_TIME[];                     // "gameTime"             TIME:<value>
extern const char zOPT_GAME_TESTMODE[];                 // "gameTestmode"         TESTMODE: "1"
extern const char zOPT_GAME_COMPILE[];                  // "gameCompile"          COMPILE:<value>
extern const char zOPT_GAME_WINDOWED[];                 // "gameWindowed"         always: "0" with WINDOW, else "1"
extern const char zOPT_SOUND_ENABLED[];                 // "soundEnabled"         always: "0" with ZNOSOUND, else "1"
extern const char zOPT_MUSIC_ENABLED[];                 // "musicEnabled"         always: "0" with ZNOMUSIC, else "1"
