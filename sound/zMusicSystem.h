// ============================================================================
//  zMusicSystem.h - the engine's music start-up and shut-down, and the
//  option-change handlers the start-up installs
//
//  CreateMusicSystem makes the global music system (the silent one with
//  ZNOMUSIC), adds the handlers of language, sound-effect volume, music
//  volume, gamma and resolution (none for the speech volume), then reads
//  and sets both volumes again, so that their handlers run at start-up.
//  Each handler takes the changed option; 1 stops the later handlers.
// ============================================================================
#pragma once

class zCOptionValue;

void    CreateMusicSystem();
void    ReleaseMusicSystem();                                   // frees the global system; null afterwards

int     OnLanguageChanged(zCOptionValue* value);                // the Info line; 0
int     OnSfxVolumeChanged(zCOptionValue* value);               // the sound system's master volume
int     OnMusicVolumeChanged(zCOptionValue* value);             // the music system's volume
int     OnGammaChanged(zCOptionValue* value);                   // the renderer's gamma
int     OnVideoResChanged(zCOptionValue* value);                // 640 x 480 x 16, whatever the value
