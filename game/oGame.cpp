// ============================================================================
//  oGame.cpp - the game session, least form
// ============================================================================
#include "oGame.h"

#include "oGameHooks.h"

#include "zError.h"
#include "zRenderer.h"
#include "zView.h"
#include "zWorld.h"

oCGame::oCGame()
{
    GameInitHook();
}

oCGame::~oCGame()
{
    Shutdown();
}

void oCGame::Start(int newGame)
{
    zLOG::Info(zTEXT("C: oCGame::Start: ") + (newGame ? "new game" : "saved game"));
}

void oCGame::StartIntro(const zTEXT& worldName, const zTEXT& scriptName, const zTEXT& pictureName)
{
    zLOG::Info("C: oCGame::StartIntro: " + worldName + ", " + scriptName + ", " + pictureName);
}

// A cleared screen with the view tree over it, the frame hook after the
// page flip, then the frame clock: by real time, or by nothing while paused.
void oCGame::RunFrame()
{
    if (zrenderer) {
        zrenderer->BeginFrame();
        zTRGBA black = {0, 0, 0, 0};
        zrenderer->Vid_Clear(black);
        zrenderer->EndFrame();
    }
    if (zCView::s_screen)
        zCView::s_screen->redrawCounter = 1;
    zCView::RenderAndPresent();
    GameFrameHook();
    zCWorld::AdvanceClock(paused ? 0.0f : -1.0f);
}

void oCGame::Shutdown()
{
    if (shutDown)
        return;
    shutDown = 1;
    SetEnableHandler(0);
    GameExitHook();
}
