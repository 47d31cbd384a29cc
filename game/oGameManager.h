// ============================================================================
//  oGameManager.h - the game's application object
//
//  CGameManager starts the engine, runs the main loop, shows the main menu
//  and the in-game menu, creates and ends the game session and shuts the
//  engine down. While the main menu runs it may keep a background session
//  that shows the menu's world. One manager exists; `gameMan` points to it.
//
//  oGameManager.cpp    the manager, its menus and the menu callbacks
//  oEngine.cpp         InitEngine and ShutdownEngine
// ============================================================================
#pragma once

#include "zInput.h"
#include "zString.h"

class oCGame;

class CGameManager : public zCInputCallback {
public:
                    CGameManager();                             // stores itself in gameMan
                    ~CGameManager() override;                   // warns when a session still exists

    int             HandleEvent(int key) override;              // Escape during a game: 1

    void            Init();                                     // the engine, then the menu system
    void            Run();                                      // the main loop, until exitGame
    void            Menu();                                     // main or in-game menu and its selection
    void            Done();                                     // ends the session, shuts the engine down

    oCGame*         GetActiveSession() const { return gameSession ? gameSession : backgroundSession; }
    int             IsIntroActive() const { return introActive && backgroundSession ? 1 : 0; }
    void            RunSessionFrame();
    void            OnMenuEnter(const zTEXT& worldName, const zTEXT& introFileName) { (void)worldName; (void)introFileName; }
    void            OnMenuLeave() {}

    void            InitEngine();
    void            ShutdownEngine();

    // Read by tests.
    oCGame*         GetGameSession() const { return gameSession; }
    int             IsExitGame() const { return exitGame; }

private:
    oCGame*         gameSession = nullptr;                      // owned; null when no game runs
    oCGame*         backgroundSession = nullptr;                // owned; only while the main menu runs
    int             exitGame = 0;
    int             introActive = 0;
};

extern CGameManager* gameMan;

// The menu system's callbacks, installed by InitEngine.
void        MenuEnterCallback();
void        MenuLeaveCallback();
void        MenuFrameCallback();

// The script built-in "Update_ChoiceBox" (oMenuBuiltins.cpp) and the text it
// makes of a mode list: every piece ended by a line feed becomes the piece
// and "|", then the rest.
int         Update_ChoiceBox();
zTEXT       oMakeChoiceText(const zTEXT& modeList);
