// ============================================================================
//  oGameManager.cpp - the game manager: main loop, menus, sessions and the
//  menu system's callbacks
// ============================================================================
#include "oGameManager.h"

#include "oGame.h"
#include "oGameServices.h"
#include "oNpc.h"
#include "oWorldClock.h"

#include "zConfig.h"
#include "zError.h"
#include "zMenu.h"
#include "zParser.h"
#include "zoption.h"
#include "zView.h"
#include "zWorld.h"

#include "winInput.h"

// Drives the program between start-up and exit: a loop handles window messages and input, then
// runs one frame of the current session or, without one, opens the menu. The menu's choice comes
// back as a text option and becomes leaving, a new session or carrying on. A running menu holds up
// that loop, so the enter, leave and frame callbacks, which reach the manager through gameMan,
// keep the session behind it going. Init has to precede Run, and Done follows it.
CGameManager* gameMan = nullptr;

namespace {

const char kMenuAction[] = "MENU_ACTION";

int HasNoMenu() { return zconfig.HasParam("NOMENU"); }

// Runs a menu of the menu scripts to its end; the menus are not kept.
void RunMenu(const zTEXT& name)
{
    zCMenu* menu = zCMenu::Create(name);
    menu->Run();
    delete menu;
}

} // namespace

CGameManager::CGameManager()
{
    gameMan = this;
}

CGameManager::~CGameManager()
{
    if (gameSession)
        zLOG::Warn("C: (CGameManager::~CGameManager) gameSession is already existing. Call CGameManager::Done() before!");
    // A manager constructed later has taken gameMan over, and its pointer must survive the end of
    // this one.
    if (gameMan == this)
        gameMan = nullptr;
}

void CGameManager::Init()
{
    gameSession = nullptr;
    InitEngine();
    zCMenu::CreateParser();
    // Needs the parser made just above, as GetParser's result is used at once.
    zCMenu::GetParser()->DefineExternal("Update_ChoiceBox", Update_ChoiceBox, zPAR_TYPE_VOID, zPAR_TYPE_STRING, 0);
    zCMenu::Startup();
}

void CGameManager::Run()
{
    exitGame = 0;
    // With NOMENU this call starts a session directly; once that session is gone, the loop below
    // ends instead of starting another.
    Menu();
    while (!exitGame) {
        winHandleMessages();
        zCView::PollInput();
        if (gameSession)
            RunSessionFrame();
        else if (HasNoMenu())
            exitGame = 1;
        else
            Menu();
    }
}

void CGameManager::Menu()
{
    // Preset so that a menu closed without a choice counts as resuming: an existing session plays
    // on, and without one Run's loop opens the menu again.
    zoptions->SetString(kMenuAction, "RESUME_GAME");
    if (exitGame)
        return;
    zTEXT selection = "NEW_GAME";
    // Only NOMENU without a session skips the menu, and selection then keeps NEW_GAME.
    if (!(HasNoMenu() && !gameSession)) {
        if (!gameSession) {
            introActive = 1;
            zCMenu* menu = zCMenu::Create("MENU_MAIN");
            const zTEXT worldName = menu->GetWorldName();
            // A menu without a world name gets no background session.
            if (!worldName.empty()) {
                backgroundSession = new oCGame;
                backgroundSession->StartIntro(worldName, zCMenu::GetIntroFileName(), "loading.tga");
            }
            menu->Run();
            delete menu;
            delete backgroundSession;
            backgroundSession = nullptr;
            introActive = 0;
        } else {
            gameSession->Pause();
            RunMenu("MENU_MAIN_GAME");
            gameSession->Resume();
        }
        selection.clear();
        zoptions->GetString(kMenuAction, selection, "");
    }

    if (selection == "LEAVE_GAME") {
        zLOG::Info("C: (CGameManager::Menu) menuselection \"exit\"");
        exitGame = 1;
    } else if (selection == "NEW_GAME") {
        zTEXT gamePath;
        zoptions->GetString("gamePath", gamePath, "");
        zLOG::Info("C: (CGameManager::Menu) menuselection \"New Game\" " + gamePath);
        // The old session is destroyed before the new one is constructed, so the two never
        // overlap.
        delete gameSession;
        gameSession = new oCGame;
        gameSession->Start(1);
    } else if (selection != "RESUME_GAME") {
        zLOG::Report(zERR_FATAL, 8000, "C: oGameManager(CGameManager::Menu()): Menu Selection not known :" + selection);
    }
    zoptions->Save("OPTIONS.TVX");
}

int CGameManager::HandleEvent(int key)
{
    if (!gameSession || key != 27)
        return 0;
    if (HasNoMenu())
        exitGame = 1;
    else
        Menu();
    // Reached with exitGame set by NOMENU above or by LEAVE_GAME inside Menu. Clearing the pointer
    // leaves Done nothing to delete.
    if (exitGame && gameSession) {
        zLOG::Info("C: (CGameManager) Leaving game ...");
        gameSession->Shutdown();
        delete gameSession;
        gameSession = nullptr;
    }
    return 1;
}

void CGameManager::Done()
{
    delete gameSession;
    gameSession = nullptr;
    ShutdownEngine();
}

void CGameManager::RunSessionFrame()
{
    // Called by the main loop and, while a menu blocks that loop, by MenuFrameCallback.
    if (oCGame* session = GetActiveSession())
        session->RunFrame();
}

// ---- The menu system's callbacks ---------------------------------------------------------------------
// The session behind the menu stops taking keys while the menu is open, its
// player stands still, and it renders through the menu's frame; the world
// behind the main menu is shown at evening.
void MenuEnterCallback()
{
    if (!gameMan)
        return;
    // No active menu passes an empty world name.
    zCMenu* active = zCMenu::GetActive();
    gameMan->OnMenuEnter(active ? active->GetWorldName() : zTEXT(), zCMenu::GetIntroFileName());
    oCGame* session = gameMan->GetActiveSession();
    if (!session)
        return;
    zCView::FlushKeyEvents();
    session->SetEnableHandler(0);
    if (oCNpc* player = session->GetPlayer())
        player->SetMoveLock(1);
    if (gameMan->IsIntroActive()) {
        if (zCWorld* world = session->GetWorld())
            oCallService(ogameCalls.SetSkyFarZ, world->SelectSkyControler(), 5000.0f);
        if (oCWorldClock* clock = session->GetWorldClock())
            clock->SetTime(0, 18, 0);
    }
    zCMenu::world = session->GetWorld();
    zCMenu::camera = session->GetCamera();
    zCMenu::renderHook = MenuFrameCallback;
}

void MenuLeaveCallback()
{
    if (!gameMan)
        return;
    // Comes before the session is looked up, so the lines below act on whichever session is active
    // afterwards.
    gameMan->OnMenuLeave();
    if (oCGame* session = gameMan->GetActiveSession()) {
        // Flushed before the handler is enabled again, so that keys left over from the menu don't
        // reach the session.
        zCView::FlushKeyEvents();
        session->SetEnableHandler(1);
        if (oCNpc* player = session->GetPlayer())
            player->SetMoveLock(0);
        zCMenu::world = session->GetWorld();
        zCMenu::camera = session->GetCamera();
        zCMenu::renderHook = MenuFrameCallback;
    } else {
        // Without a session there is no frame to run, so the menu's hook is removed.
        zCMenu::renderHook = nullptr;
    }
}

void MenuFrameCallback()
{
    if (gameMan)
        gameMan->RunSessionFrame();
}
