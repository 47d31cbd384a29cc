// ============================================================================
//  GameMain.cpp - the program's entry: the application record the framework
//  reads, the C run-time's start into WinMain, and MainProg
// ============================================================================
#include "hException.h"
#include "hWin32.h"
#include "win.h"
#include "zCrashReport.h"
#include "zEngineFiles.h"
#include "zError.h"
#include "zObject.h"
#include "zObjectFactory.h"
#include "zRndGlide.h"
#include "zTexture.h"
#include "zConstants.h"
#include "zoption.h"
#include "zView.h"
#include "zVobLight.h"
#include "zVobLightPreset.h"
#include "zWorldClasses.h"
#include "z3d.h"

#include <cstdlib>
#include <vector>

// The window menu: one popup without text, then the end of the table.
static const WinMenuEntry s_menuTable[] = {
    {WIN_MENU_POPUP, 0, "", nullptr, 0},
    {WIN_MENU_END, 0, nullptr, nullptr, 0},
};

const WinApplicationInfo WinAppInfo = {
    "Skarbel PL.64b",                                           // title
    "0.64b",                                                    // version
    "[SavedGame[.sav]]",                                        // usage arguments
    1024,                                                       // pool size
    "Ostrel Vantis",                                            // company
    "Skarbel PL.64b",                                           // product
    "0.64b",                                                    // registry version
    1,                                                          // splash
    "Skarbel PL.64b",                                           // splash caption
    "Skarbel PL.64b",                                           // program name
    "Skarbel.log",                                              // log file name
    "About Skarbel",                                            // about text
    "You must have a web browser installed to view HTML pages", // browser message
    s_menuTable,
};

// ---- The renderer ------------------------------------------------------------------------------
// The crash report's clean-up step: the renderer leaves the display first.
static void GameDeleteRenderer()
{
    delete zrenderer;
    zrenderer = nullptr;
}

// The one Glide renderer, then the video mode its options name and the gamma.
static void GameCreateRenderer()
{
    zrenderer = new zCRnd_Glide;
    zCrashReportSetCleanup(zCRASH_DELETE_RENDERER, &GameDeleteRenderer);
    zTEXT mode;
    zoptions->GetString(zOPT_VID_RES, mode, "glide 640x480x16");
    zrenderer->Vid_SetModeName(mode);
    float gamma = 0.2f;
    zoptions->GetFloat(zOPT_VID_GAMMA, gamma, 0.2f);
    zrenderer->Vid_SetGammaCorrection(gamma);
    // The first mode through the views makes the screen view.
    auto* glide = static_cast<zCRnd_Glide*>(zrenderer);
    zCView::SetVideoMode(glide->screenWidth, glide->screenHeight, 16);
}

static void GameDestroyRenderer()
{
    delete zCView::s_screen;
    zCrashReportSetCleanup(zCRASH_DELETE_RENDERER, nullptr);
    GameDeleteRenderer();
}

// ---- The world's shared resources ---------------------------------------------------------------------
// Once the renderer exists (the flare materials load their textures through
// it): the lens-flare effects and the light presets.
static void GameStartupWorld()
{
    zCVobLight::LoadLensFlareScript();
    zCVobLight::LoadLightPresets();
}

// Before the renderer goes, which owns the flare textures.
static void GameShutdownWorld()
{
    zCVobLight::ReleaseLensFlares();
    zlightPresets.FreeArray();
}

// The first picture: a cleared frame with a 64 x 64 checker in its middle
// with the default texture, drawn through the texture cache, at 32, 32 to
// 96, 96 (converted into DIR_COMPILED_TEXTURES on the first run), and the
// program's name below the checker in the picture-glyph font.
// SKARBEL_PICTURE_HOLD keeps it on screen for that many milliseconds.
static void GameShowFirstPicture()
{
    const int kSize = 64, kCell = 8;
    std::vector<uint16_t> checker(size_t(kSize) * kSize);
    for (int y = 0; y < kSize; ++y)
        for (int x = 0; x < kSize; ++x)
            checker[size_t(y) * kSize + size_t(x)] = ((x / kCell + y / kCell) & 1) ? 0xFFE0 : 0xF800;
    zrenderer->BeginFrame();
    zTRGBA clear = {0, 64, 128, 255};
    zrenderer->Vid_Clear(clear);
    if (zCTexture* tex = zCTexture::Load(zCTexture::s_defaultTextureName)) {
        tex->Draw(32, 32, 96, 96);
        tex->Release();
    }
    zrenderer->Vid_BeginLfbAccess();
    auto* glide = static_cast<zCRnd_Glide*>(zrenderer);
    zrenderer->Vid_BlitGfx(checker.data(), kSize, kSize, (glide->screenWidth - kSize) / 2,
                           (glide->screenHeight - kSize) / 2, 255);
    if (zCView* screen = zCView::s_screen)
        screen->PrintCenteredX(6000, "Skarbel PL.64b");
    zrenderer->Vid_EndBlitTarget();
    zrenderer->Vid_EndLfbAccess();
    zrenderer->EndFrame();
    zrenderer->Vid_Blit();

    const char* hold = getenv("SKARBEL_PICTURE_HOLD");
    DWORD until = winGetTime() + DWORD(hold ? atoi(hold) : 0);
    while (int(until - winGetTime()) > 0) {
        MSG msg;
        while (PeekMessageA(&msg, nullptr, 0, 0, PM_REMOVE)) {
            TranslateMessage(&msg);
            DispatchMessageA(&msg);
        }
        Sleep(10);
    }
}

// Until the game shell exists: bring the engine's foundation up (log, class
// registry, object factory, then its files, options and logs), the renderer
// and the world's shared resources, show the renderer's first picture and
// take everything down again.
static void GameMain()
{
    zLOG::Init();
    zLOG::SetConsoleOutput(1);
    zCClassDef::RegisterList(zGetFoundationClassList());
    zCClassDef::RegisterList(zGetRenderClassList());
    zCClassDef::RegisterList(zGetWorldClassList());
    zfactory = new zCObjectFactory;
    InitEngineFiles();
    zLOG::Info("N: Skarbel PL.64b - engine foundation up");
    zCView::StartupViews();
    GameCreateRenderer();
    GameStartupWorld();
    GameShowFirstPicture();

    zLOG::Info("N: Skarbel PL.64b - shutting down");
    GameShutdownWorld();
    GameDestroyRenderer();
    zCView::ShutdownViews();
    ExitEngineFiles();
    delete zfactory;
    zfactory = nullptr;
    zCClassDef::UnregisterList(zGetWorldClassList());
    zCClassDef::UnregisterList(zGetRenderClassList());
    zCClassDef::UnregisterList(zGetFoundationClassList());
    zLOG::Done();
}

// The handler around the game's main: the crash report ("errorlog.txt"),
// then the fault goes on to the framework's filter and its dialog.
static LONG WINAPI MainProgFilter(PEXCEPTION_POINTERS info)
{
    return WriteCrashReport(info, "main thread");
}

int MainProg()
{
    sigjmp_buf handled;
    HOSTEXCEPTIONFRAME frame = {MainProgFilter, &handled, nullptr};
    if (sigsetjmp(handled, 1))
        return -1;                      // the handler took the fault (its filter passes every one on)
    hostPushExceptionFrame(&frame);
    GameMain();
    hostPopExceptionFrame(&frame);
    return 0;
}

int main(int argc, char** argv)
{
    return hostRunWinMain(argc, argv, WinMain);
}
