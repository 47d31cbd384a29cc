// ============================================================================
//  oEngine.cpp - the engine's start-up and shut-down in their fixed order,
//  and the game hooks
// ============================================================================
#include "oAICamera.h"
#include "oGameConsole.h"
#include "oGameHooks.h"
#include "oGameManager.h"
#include "oGameServices.h"

#include "zConfig.h"
#include "zConsole.h"
#include "zCPU.h"
#include "zCrashReport.h"
#include "oAI_NpcManager.h"
#include "oItem.h"
#include "oNpc.h"
#include "oMission.h"
#include "oVob.h"
#include "zAICamera.h"
#include "zEngineFiles.h"
#include "zError.h"
#include "zMenu.h"
#include "zObject.h"
#include "zObjectFactory.h"
#include "zRndGlide.h"
#include "zTexture.h"
#include "zConstants.h"
#include "zoption.h"
#include "zModel.h"
#include "zMorphMesh.h"
#include "zParticleFX.h"
#include "zView.h"
#include "zVob.h"
#include "zVobLight.h"
#include "zVobLightPreset.h"
#include "zWorldClasses.h"
#include "zWorldServices.h"
#include "z3d.h"

#include "win.h"
#include "winExit.h"
#include "winWindow.h"

namespace {

// Brings the engine up and down in a fixed order and supplies the hooks that sessions and frames
// run. InitEngine registers the classes before the object factory exists, starts files, views and
// the core, and then runs GameInitHook; ShutdownEngine takes this apart again. GameInitHook and
// GameExitHook also run for each oCGame session, so they must bear repetition: they replace or
// delete the recorder kept here, while the flags below carry over from one call to the next. Crash
// cleanups are registered as the subsystems appear and withdrawn at shut-down.
oCCutsceneRecorder* s_recorder = nullptr;       // the current camera-path recorder
int     s_recordFlag = 0;                       // ZCSREC
int     s_taskSwitchFlag = 0;                   // ENABLETASKSWITCH
int     s_introPlaybackStarted = 0;             // set once a program run
int     s_editFXRegistered = 0;                 // "EDIT FX" and its evaluator, once a program run

void ExitThroughFramework() { winExit(); }

// Serves both the crash cleanup and the normal shut-down. Nulling the pointer makes a second call
// harmless, and the hooks that test zrenderer then skip their work.
void DeleteRenderer()
{
    delete zrenderer;
    zrenderer = nullptr;
}

void DeleteSoundSystem()
{
    delete zsound;
    zsound = nullptr;
}

void DeleteMusicSystem() { oCallService(ogameCalls.ShutdownMusic); }

// The engine's classes, registered in their fixed order (archive versions
// depend on it) before anything can be created by name.
void RegisterEngineClasses()
{
    // The order here is mirrored exactly, from last to first, by UnregisterEngineClasses. A new
    // class list has to go into both functions, and inserting it in the middle shifts the classes
    // after it.
    zCClassDef::RegisterList(zGetFoundationClassList());
    zCClassDef::RegisterList(zGetRenderClassList());
    zCClassDef::RegisterList(zGetWorldClassList());
    zCClassDef::RegisterList(zGetModelClassList());
    zCClassDef::RegisterList(zGetMorphMeshClassList());
    zCClassDef::RegisterList(zGetParticleFXClassList());
    zCClassDef::RegisterList(zGetGameBaseClassList());
    zCClassDef::RegisterList(zGetCameraClassList());
    zCClassDef::RegisterList(zGetItemClassList());
    zCClassDef::RegisterList(zGetNpcClassList());
    zCClassDef::RegisterList(zGetNpcAIClassList());
    zCClassDef::RegisterList(zGetGameClassList());
}

void UnregisterEngineClasses()
{
    // The reverse of the registration, so the lists registered last, which may build on earlier
    // classes, go first.
    zCClassDef::UnregisterList(zGetGameClassList());
    zCClassDef::UnregisterList(zGetNpcAIClassList());
    zCClassDef::UnregisterList(zGetNpcClassList());
    zCClassDef::UnregisterList(zGetItemClassList());
    zCClassDef::UnregisterList(zGetCameraClassList());
    zCClassDef::UnregisterList(zGetGameBaseClassList());
    zCClassDef::UnregisterList(zGetParticleFXClassList());
    zCClassDef::UnregisterList(zGetMorphMeshClassList());
    zCClassDef::UnregisterList(zGetModelClassList());
    zCClassDef::UnregisterList(zGetWorldClassList());
    zCClassDef::UnregisterList(zGetRenderClassList());
    zCClassDef::UnregisterList(zGetFoundationClassList());
}

// The hardware minimum, asked for with MINSPEC: a Pentium Pro class processor
// at 330 MHz (the message rounds it to 350) and 128 MB of memory. Memory and
// clock are read only when the check is asked for: the clock's measurement
// takes time on every session's start and needs a running clock.
void CheckMinimumSpec()
{
    // Without the parameter the function ends here, before the clock measurement.
    if (!zconfig.HasParam("MINSPEC"))
        return;
    MEMORYSTATUS memory = {};
    memory.dwLength = sizeof(memory);
    GlobalMemoryStatus(&memory);
    const uint32_t clock = MeasureCPUSpeed().normMHz;
    if (!zCPUMeetsMinimumSpec(GetCPUType(), clock, memory.dwTotalPhys))
        zLOG::Report(zERR_FATAL, 8000,
                     zTEXT("Sorry, your system does not meet the required specifications. To play the ") +
                         "MORVEK Demo you need at least a PII 350 with a voodoo accelerator and 128 MB Ram. ");
}

} // namespace

// ---- Start-up and shut-down ------------------------------------------------------------------------
void CGameManager::InitEngine()
{
    // Set before anything else, so the callback is in place for reports from the steps that
    // follow.
    zLOG::exitCallback = ExitThroughFramework;                                  // 1
    RegisterEngineClasses();                                                    // 2
    // Comes after the class registration because objects are created by class name.
    zfactory = new zCObjectFactory;                                             // 3
    InitEngineFiles();                                                          // 4
    zCView::StartupViews();                                                     // 5
    StartupEngineCore();                                                        // 6
    oCallService(ogameCalls.StartupMusic);                                      // 7
    // Registered after the music has been started, so a crash before this point does not shut down
    // a system that was not up yet.
    zCrashReportSetCleanup(zCRASH_DELETE_MUSIC, DeleteMusicSystem);
    zLOG::Info("*** Kroster-Init ... Done !");                                  // 8
    zLOG::SendSeparator();
    zTEXT mode;                                                                 // 9
    zoptions->GetString(zOPT_VID_RES, mode, "glide 640x480x16");
    zCView::SetVideoMode(640, 480, 16);
    float gamma = 0.2f;                                                         // 10
    zoptions->GetFloat(zOPT_VID_GAMMA, gamma, 0.2f);
    zrenderer->Vid_SetGammaCorrection(gamma);
    // There may be no screen view; input then has no handler from here.
    if (zCView::s_screen)                                                       // 11
        zCView::s_screen->SetInputHandler(this);
    // Needs the core from step 6: the hook uses the renderer for TEXCONVERT and adds an evaluator
    // to the console.
    GameInitHook();                                                             // 12
    zCMenu::enterHook = MenuEnterCallback;                                      // 13
    zCMenu::leaveHook = MenuLeaveCallback;
    // WINDOW passes 1, its absence 0. GameFrameHook relies on the same coding: it pulls the focus
    // back when Vid_GetFullScreen answers 0.
    zrenderer->Vid_FullScreen(zconfig.HasParam("WINDOW") ? 1 : 0);              // 14
}

void CGameManager::ShutdownEngine()
{
    // The recorder is an object of a registered class, so it is deleted here, well before the
    // classes are unregistered below.
    GameExitHook();                                                             // 1
    // The game's and the camera's script sets outlive every session.
    delete ogameParser;
    ogameParser = nullptr;
    zCAICamera::ResetStatics();
    zLOG::Info("*** Kroster-ShutDown ...");                                     // 2
    oCallService(ogameCalls.ShutdownMusic);                                     // 3
    zCrashReportSetCleanup(zCRASH_DELETE_MUSIC, nullptr);
    ShutdownEngineCore();                                                       // 4
    zCView::ShutdownViews();                                                    // 5
    ExitEngineFiles();                                                          // 6
    zLOG::SendSeparator();                                                      // 7
    delete zfactory;
    zfactory = nullptr;
    // Comes after the core, the views and the factory are gone, since the objects they hold or
    // make may still need their class definitions while being destroyed.
    UnregisterEngineClasses();
    zCrashReportSetCleanup(zCRASH_GAME_EXIT_HOOK, nullptr);
}

// Creates the renderer and the sound system first, because the later steps load meshes, scripts
// and presets on top of them. It runs from InitEngine and not per session, so the console commands
// are registered once.
void StartupEngineCore()
{
    zrenderer = new zCRnd_Glide;                                                // 1
    // Each cleanup is set directly after its object is created, so a crash in a later step still
    // releases what exists.
    zCrashReportSetCleanup(zCRASH_DELETE_RENDERER, DeleteRenderer);
    zsound = oCreateSoundSystem(zconfig.HasParam("ZNOSOUND"));                  // 2
    zCrashReportSetCleanup(zCRASH_DELETE_SOUND, DeleteSoundSystem);
    oCallService(ogameCalls.CreateSoundManager);                                // 3
    // One switch drives three caches: with ZAUTOCONVERTDATA the models, textures and morph meshes
    // all get 1, without it all get 0.
    const int convert = zconfig.HasParam("ZAUTOCONVERTDATA") ? 1 : 0;           // 4
    oCallService(ogameCalls.SetModelCacheCheck, convert);
    zCTexture::s_autoConvertData = convert != 0;
    oCallService(ogameCalls.SetMorphCacheCheck, convert);
    RegisterEngineCommands();                                                   // 5
    zCVob::LoadGroundShadowMesh();                                              // 6
    zCVobLight::LoadLensFlareScript();
    zCVobLight::LoadLightPresets();
    oCallService(ogameCalls.CreateDecalMeshes);                                 // 7
    oCallService(ogameCalls.InitParticleSystem);
}

// The renderer owns the textures of the flares and of the views' pictures:
// the flares, the presets and the screen view go before it.
void ShutdownEngineCore()
{
    // The services started last go first: particles, then decals, then the sound manager, which
    // must be gone before the sound system it was created after.
    oCallService(ogameCalls.ShutdownParticleSystem);
    oCallService(ogameCalls.ReleaseDecalMeshes);
    oCallService(ogameCalls.DeleteSoundManager);
    zCVobLight::ReleaseLensFlares();
    zlightPresets.FreeArray();
    delete zCView::s_screen;
    zCView::s_screen = nullptr;
    // Withdrawn before the deletion, so a crash inside the renderer's destructor does not delete
    // it a second time. The sound system below follows the same order.
    zCrashReportSetCleanup(zCRASH_DELETE_RENDERER, nullptr);
    DeleteRenderer();
    zCrashReportSetCleanup(zCRASH_DELETE_SOUND, nullptr);
    DeleteSoundSystem();
}

// ---- The game hooks -----------------------------------------------------------------------------------
void CreateCutsceneRecorder()
{
    // GameInitHook runs at engine start and again for each session, so a recorder may still be
    // there; deleting it first keeps one at a time.
    delete s_recorder;
    s_recorder = oNewCutsceneRecorder();
    s_recorder->Load("introcutscene.cs");
}

// Runs from InitEngine and from the oCGame constructor. Parameters are read anew each time, and
// the recorder is replaced by a freshly loaded one.
void GameInitHook()
{
    CreateCutsceneRecorder();                                                   // 1
    s_recordFlag = zconfig.HasParam("ZCSREC");                                  // 2
    CheckMinimumSpec();                                                         // 3, 4
    // The renderer test lets the hook run in a program that has none.
    if (zconfig.HasParam("TEXCONVERT") && zrenderer)                            // 5
        zrenderer->ConvertTextures();
    oStartupVisualFX();                                                         // 6
    // 7. Sessions run this hook again; the console keeps every registration
    //    and takes only 14 evaluators, so the editor is registered once.
    if (!s_editFXRegistered) {
        zcon.Register("EDIT FX", "edits a special effect");
        zcon.AddEvalFunc(oEvalVisualFXCommand);
        s_editFXRegistered = 1;
    }
    s_taskSwitchFlag = zconfig.HasParam("ENABLETASKSWITCH");                    // 8
    // Set last, when the state that GameExitHook undoes has been set up. That hook can run more
    // than once, since deleting a null recorder does nothing.
    zCrashReportSetCleanup(zCRASH_GAME_EXIT_HOOK, GameExitHook);
}

void GameFrameHook()
{
    // Keeps the recorder at one step a frame. With ZCSREC set during the intro, the first block
    // steps it and sets this to 1, so the second block may start the playback but does not step
    // again.
    int stepped = 0;
    if (s_recordFlag && s_recorder) {                                           // 1
        s_recorder->DoFrame();
        stepped = 1;
    }
    if (gameMan && gameMan->IsIntroActive() && s_recorder) {                    // 2
        // The flag stays set across sessions; ResetGameHooks is what clears it here. StartPlay is
        // therefore called once, even though later sessions get a new recorder.
        if (!s_introPlaybackStarted) {
            s_recorder->StartPlay();
            s_introPlaybackStarted = 1;
        }
        if (!stepped)                                                           // one step a frame, recording or not
            s_recorder->DoFrame();
    }
    // Unless task switching is enabled, a full-screen game that has lost the focus takes it back,
    // checked every time the hook runs. The test on winMainWindow skips this while there is no
    // window.
    if (!s_taskSwitchFlag && zrenderer && zrenderer->Vid_GetFullScreen() == 0 &&      // 3
        winMainWindow && GetFocus() != winMainWindow)
        winActivateWindow();
}

void GameExitHook()
{
    // Gives the cursor its full range and tells Windows that no screen saver is running. With
    // ENABLETASKSWITCH both calls are skipped.
    if (!s_taskSwitchFlag) {                                                    // 1
        ClipCursor(nullptr);
        SystemParametersInfoA(SPI_SETSCREENSAVERRUNNING, 0, nullptr, 0);
    }
    delete s_recorder;                                                          // 2
    s_recorder = nullptr;
    zLOG::Info("C: (GameExitHook) done");
}

// ---- Tests ----------------------------------------------------------------------------------------------
oCCutsceneRecorder* GetCutsceneRecorder() { return s_recorder; }
int IsIntroPlaybackStarted() { return s_introPlaybackStarted; }

// Returns the hooks to their state at program start. The editor flag and the console must be reset
// together: with the flag still set, the next GameInitHook would not put EDIT FX back into the
// emptied console.
void ResetGameHooks()
{
    delete s_recorder;
    s_recorder = nullptr;
    s_recordFlag = s_taskSwitchFlag = s_introPlaybackStarted = s_editFXRegistered = 0;
    oResetVisualFX();
    ResetGameConsole();
}
