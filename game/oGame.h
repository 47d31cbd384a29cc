// ============================================================================
//  oGame.h - the game session
//
//  The session the game manager creates for a new game ("NEW_GAME") and, for
//  the world behind the main menu, as a background session. This is its
//  least form: the construction runs the game's init hook, Start and
//  StartIntro only note the start, a frame presents a cleared screen with
//  the views over it and runs the frame hook, Shutdown runs the exit hook.
//  It has no world, camera, player or clock yet: their getters answer null.
// ============================================================================
#pragma once

#include "zInput.h"
#include "zString.h"

class oCNpc;
class oCWorldClock;
class zCAICamera;
class zCRenderCamera;
class zCVob;
class zCWorld;

class oCGame : public zCInputCallback {
public:
                    oCGame();                                   // runs GameInitHook last
                    ~oCGame() override;                         // ends the session (Shutdown)

    int             HandleEvent(int key) override { (void)key; return 0; }
    virtual void    Start(int newGame);                         // called once, right after construction
    virtual void    StartIntro(const zTEXT& worldName, const zTEXT& scriptName, const zTEXT& pictureName);
    virtual void    RunFrame();                                 // one frame, then the frame clock's advance
    virtual void    Shutdown();                                 // GameExitHook; once
    virtual void    Pause() { paused = 1; }                     // the world stops advancing
    virtual void    Resume() { paused = 0; }

    virtual zCRenderCamera* GetCamera() { return nullptr; }
    virtual zCAICamera* GetCameraAI() { return nullptr; }
    virtual zCVob*      GetCameraVob() { return nullptr; }
    virtual zCWorld*    GetWorld() { return nullptr; }
    virtual oCNpc*      GetPlayer() { return nullptr; }
    virtual oCWorldClock* GetWorldClock() { return nullptr; }

    int             IsPaused() const { return paused; }
    int             IsShutDown() const { return shutDown; }

private:
    int             paused = 0;
    int             shutDown = 0;
};
