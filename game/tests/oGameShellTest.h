// ============================================================================
//  oGameShellTest.h - what the game shell's tests share
//
//  oGameShellTest copies data/ into a scratch root, gives the engine a
//  command line and fills the game's call table with recording doubles that
//  log each call ("T: ..."), so that one log recorder holds the engine's own
//  lines and the calls in the order they came. Menus are driven by key
//  scripts at a steady clock, as the program is; the frame clock is fixed.
// ============================================================================
#pragma once

#include "oGame.h"
#include "oAIHuman.h"
#include "oAniCtrl_Human.h"
#include "oGameConsole.h"
#include "oGameHooks.h"
#include "oGameKeys.h"
#include "oGameManager.h"
#include "oGameServices.h"
#include "oKeyScript.h"
#include "oVisFX.h"

#include "zConfig.h"
#include "zConfigScript.h"
#include "zConsole.h"
#include "zAICamera.h"
#include "zCPU.h"
#include "zEffectVisuals.h"
#include "zModel.h"
#include "zModelVisuals.h"
#include "zFrameClock.h"
#include "zMenu.h"
#include "zRenderer.h"
#include "zTexture.h"
#include "zScratchRoot.h"
#include "zSoundMan.h"
#include "zTestSupport.h"
#include "zView.h"
#include "zVob.h"
#include "zWorldServices.h"
#include "zoption.h"
#include "zRandom.h"

#include "hostCpu.h"
#include "hWin32.h"
#include "win.h"
#include "winInput.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <memory>
#include <sstream>
#include <string>
#include <vector>

// The recorder that logs what the hooks ask of it.
class oCTraceRecorder : public oCCutsceneRecorder {
public:
    ~oCTraceRecorder() override { zLOG::Info("T: ~Recorder"); }
    void Load(const zTEXT& name) override { zLOG::Info("T: Recorder Load " + name); }
    void DoFrame() override { zLOG::Info("T: Recorder DoFrame"); }
    void StartPlay() override { zLOG::Info("T: Recorder StartPlay"); }
};

// A sound system that only logs its end.
class oCTraceSound : public zCSoundSystem {
public:
    ~oCTraceSound() override { zLOG::Info("T: ~SoundSystem"); }
    zCSoundFX* LoadSoundFX(const zTEXT&) override { return nullptr; }
    zCSoundFX* LoadSoundFXByIdentifier(const zTEXT&) override { return nullptr; }
    zTSoundHandle PlaySound(zCSoundFX*, int) override { return 0; }
    void SetListener(zCVob*) override {}
    void DoSoundUpdate() override {}
};

inline void oInstallTraceServices()
{
    ogameCalls = oTGameServiceCalls{};
    ogameCalls.CreateSoundSystem = [](int silent) -> zCSoundSystem* {
        zLOG::Info("T: CreateSoundSystem " + zTEXT(silent));
        return new oCTraceSound;
    };
    ogameCalls.CreateSoundManager = [] { zLOG::Info("T: CreateSoundManager"); };
    ogameCalls.DeleteSoundManager = [] { zLOG::Info("T: DeleteSoundManager"); };
    ogameCalls.StartupMusic = [] { zLOG::Info("T: StartupMusic"); };
    ogameCalls.ShutdownMusic = [] { zLOG::Info("T: ShutdownMusic"); };
    ogameCalls.SetModelCacheCheck = [](int on) { zLOG::Info("T: SetModelCacheCheck " + zTEXT(on)); };
    ogameCalls.SetMorphCacheCheck = [](int on) { zLOG::Info("T: SetMorphCacheCheck " + zTEXT(on)); };
    ogameCalls.CreateDecalMeshes = [] { zLOG::Info("T: CreateDecalMeshes"); };
    ogameCalls.ReleaseDecalMeshes = [] { zLOG::Info("T: ReleaseDecalMeshes"); };
    ogameCalls.InitParticleSystem = [] { zLOG::Info("T: InitParticleSystem"); };
    ogameCalls.ShutdownParticleSystem = [] { zLOG::Info("T: ShutdownParticleSystem"); };
    ogameCalls.SetSkyFarZ = [](zCSkyControler*, float farZ) { zLOG::Info("T: SetSkyFarZ " + zTEXT(int(farZ))); };
    ogameCalls.StartupVisualFX = [] { zLOG::Info("T: StartupVisualFX"); };
    ogameCalls.EvalVisualFXCommand = [](const zTEXT&, zTEXT&) { return 0; };
    ogameCalls.CreateCutsceneRecorder = []() -> oCCutsceneRecorder* {
        zLOG::Info("T: CreateCutsceneRecorder");
        return new oCTraceRecorder;
    };
}

// The program's own services (oInstallGameServices) for one scope: the
// tables and hooks they fill are given back as they were, the effect
// scripts' parser freed.
class oCProgramServicesScope {
public:
    oCProgramServicesScope() { oInstallGameServices(); }
    ~oCProgramServicesScope()
    {
        CFXVis_Base::FreeVisualFXParser();
        zUninstallEffectVisuals();
        zUninstallModelVisuals();
        ogameCalls = savedCalls;
        oconsoleCalls = savedConsole;
        ogameKeyCalls = savedKeys;
        zsoundManPFXCalls = savedPFX;
        zCVob::visualLoaders = savedLoaders;
        zCModel::s_printCalls = savedPrint;
        zCreateSkyControlerHook = savedSky;
    }
    oCProgramServicesScope(const oCProgramServicesScope&) = delete;
    oCProgramServicesScope& operator=(const oCProgramServicesScope&) = delete;

private:
    const oTGameServiceCalls savedCalls = ogameCalls;
    const oTConsoleCalls savedConsole = oconsoleCalls;
    const oTGameKeyCalls savedKeys = ogameKeyCalls;
    const zTSoundManPFXCalls savedPFX = zsoundManPFXCalls;
    const zTVobVisualLoaders savedLoaders = zCVob::visualLoaders;
    const zCModel::zTPrintCalls savedPrint = zCModel::s_printCalls;
    decltype(zCreateSkyControlerHook) const savedSky = zCreateSkyControlerHook;
};

// What a fresh process starts a game with, for the state the system keeps
// for the process's life: both random generators from their start, the
// player's always-walk switch off, the camera system and the human AI's
// camera modes as at start.
inline void oResetProcessGameState()
{
    zSRand(1);
    winSeedRandom();
    oCAniCtrl_Human::ResetStatics();
    oCAIHuman::ResetStatics();
    zCAICamera::ResetStatics();
}

class oGameShellTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        oResetProcessGameState();
        savedExit = zLOG::exitCallback;
        zLOG::Init();
        root = std::make_unique<zCScratchRoot>("skarbel-game");
        std::filesystem::copy(SKARBEL_DATA_DIR, root->root, std::filesystem::copy_options::recursive);
        setenv("SKARBEL_LOCK_DIR", root->root.c_str(), 1);
        oInstallTraceServices();
        zframeClock.Reset();
        zframeClock.SetFrameTime(40.0f);
        log = std::make_unique<zCLogRecorder>();
        zInstallConfigScript();
    }

    void TearDown() override
    {
        oRemoveRunDriver();
        if (manager && manager->GetGameSession())
            manager->Done();
        manager.reset();
        zCMenu::ResetState();
        zcon.Reset();
        ResetGameHooks();
        hostCpuUseScript(nullptr);
        hostSetPhysicalMemory(0);
        ogameCalls = oTGameServiceCalls{};
        winResetInput();
        winCmdLine = nullptr;
        log.reset();
        zLOG::exitCallback = savedExit;
        root.reset();
    }

    // The engine's command line for the next start.
    void CommandLine(const std::string& line)
    {
        commandLine = line;
        winCmdLine = commandLine.data();
    }

    // A manager with the engine and the menus up.
    void StartEngine(const std::string& line = "-ZNOSOUND -ZNOMUSIC")
    {
        CommandLine(line);
        manager = std::make_unique<CGameManager>();
        manager->Init();
        winMainThreadId = GetCurrentThreadId();
        winInstallKeyHook();
    }

    void StopEngine()
    {
        manager->Done();
        manager.reset();
        zCMenu::ResetState();                   // a later start makes the menu parser anew
    }

    // Keys pressed and let go at the given pumps from now on.
    static void Keys(const std::vector<std::pair<int, const char*>>& presses)
    {
        std::string script;
        for (auto [pump, key] : presses)
            script += std::to_string(pump) + " " + key + " down\n" + std::to_string(pump + 1) + " " + key + " up\n";
        oInstallRunDriver(oParseKeyScript(script), 40);
    }

    // The log lines that hold `part`, in order.
    std::vector<std::string> Lines(const std::string& part) const
    {
        std::vector<std::string> found;
        for (const std::string& line : log->Lines())
            if (line.find(part) != std::string::npos)
                found.push_back(line.substr(line.find(part)));
        return found;
    }

    // Every text of `wanted` is in the log, each after the one before.
    ::testing::AssertionResult InOrder(const std::vector<std::string>& wanted) const
    {
        size_t at = 0;
        const auto& lines = log->Lines();
        for (const std::string& text : wanted) {
            while (at < lines.size() && lines[at].find(text) == std::string::npos)
                ++at;
            if (at == lines.size())
                return ::testing::AssertionFailure() << "\"" << text << "\" missing or out of order";
            ++at;
        }
        return ::testing::AssertionSuccess();
    }

    std::unique_ptr<zCScratchRoot> root;
    std::unique_ptr<zCLogRecorder> log;
    std::unique_ptr<CGameManager> manager;
    std::string commandLine;
    zLOG::zTExitCallback savedExit = nullptr;
};
