// ============================================================================
//  oGameSessionTest.h - what the session tests share
//
//  The engine runs on a scratch copy of data/ with the game scripts and the
//  level of oTestLevel.h; the options name them, so a session started with a
//  new game loads both. Recording doubles log what the session asks of the
//  sky, the music system, open item containers, awake vobs and the player's
//  HUD ("T: ..."), beside the engine's own lines.
// ============================================================================
#pragma once

#include "oGameShellTest.h"
#include "oTestLevel.h"

#include "oItem.h"
#include "oMission.h"
#include "oNpc.h"
#include "oPlayerInfo.h"
#include "oSessionManagers.h"
#include "oWorldClock.h"

#include "zAICamera.h"
#include "zCamera.h"
#include "zParser.h"
#include "zParser_Symbol.h"
#include "zRndGlide_Headless.h"
#include "zWorldServices.h"
#include "zFrameClock.h"
#include "zGoldenPicture.h"
#include "z3d.h"
#include "zModelVisuals.h"
#include "zVob.h"

// The music system: every theme asked for.
class oCTraceMusic : public zCMusicSys_Dummy {
public:
    void PlayThemeByScript(const zTEXT& name) override { zLOG::Info("T: Theme " + name); }
};

// An open container that logs its two passes.
class oCTraceContainer : public oCItemContainer2 {
public:
    void PrepareDraw() override { zLOG::Info("T: Container PrepareDraw"); }
    void Draw() override { zLOG::Info("T: Container Draw"); }
};

// An awake vob: the world's render runs its frame.
class oCTraceVob : public zCVob {
public:
    void FrameHook() override { zLOG::Info("T: Vob FrameHook"); }
};

// A human AI with a threat level of the test's choice.
class oCTestAIHuman : public oCAIHuman {
public:
    int GetThreatLevel() override { return threat; }
    int threat = 0;
};

// A player whose HUD logs.
class oCTraceNpc : public oCNpc {
public:
    void UpdateStatusScreen() override { zLOG::Info("T: Npc UpdateStatusScreen"); }
    void CollectFocus() override { zLOG::Info("T: Npc CollectFocus"); }
    void UpdateFocusWindow() override { zLOG::Info("T: Npc UpdateFocusWindow"); }
};

class oGameSessionTest : public oGameShellTest {
protected:
    void SetUp() override
    {
        oGameShellTest::SetUp();
        std::filesystem::create_directories(root->root + "/worlds");
        oWriteTestScripts(root->root + "/scripts");
        std::ofstream(root->root + "/scripts/EMPTY.D") << "var int nothing;\n";
        ogameCalls.SetSkyTime = [](zCSkyControler*, float) { zLOG::Info("T: SkyTime"); };
        ResetFocusModes();                                      // bound anew by this test's first player
    }

    void TearDown() override
    {
        zRndHeadless_Record(false);
        delete session;
        session = nullptr;
        if (manager)
            StopEngine();
        zmusic = nullptr;
        oGameShellTest::TearDown();
    }

    // The engine up, the level written and named by the options.
    void Engine(const std::string& params = "", const oTTestLevel& level = {})
    {
        StartEngine("-ZNOSOUND -ZNOMUSIC " + params);
        ASSERT_EQ(oWriteTestLevel("TEST.TVX", level), 1);
        zoptions->SetString("gameScripts", "TEST.SRC");
        zoptions->SetString("gamePath", "TEST.TVX");
        log->Clear();
    }

    // A session started with a new game.
    oCGame* NewGame()
    {
        session = new oCGame;
        session->Start(1);
        return session;
    }

    // The game parser's int variable.
    static int ScriptInt(const char* name)
    {
        int value = 0;
        ogameParser->GetSymbol(ogameParser->GetIndex(name))->GetValue(value);
        return value;
    }

    static ::testing::AssertionResult Near(const zVEC3& a, const zVEC3& b)
    {
        if ((a - b).Length() < 0.01f)
            return ::testing::AssertionSuccess();
        return ::testing::AssertionFailure() << "(" << a.x << ", " << a.y << ", " << a.z << ") is not (" << b.x
                                             << ", " << b.y << ", " << b.z << ")";
    }

    // The session's next frame at the fixed step of 40 ms, read back from
    // the board, matches the golden picture `name` in game/tests/golden.
    static void ExpectGoldenFrame(oCGame* game, const std::string& name)
    {
        game->timeStep = 0.04f;
        game->RunFrame();
        std::vector<uint16_t> picture = zRndHeadless_ReadBuffer(GR_BUFFER_FRONTBUFFER);
        const int w = 640, h = 480;
        ASSERT_GE(picture.size(), size_t(w * h));
        picture.resize(size_t(w * h));
        const std::string golden = SKARBEL_SESSION_GOLDEN;
        zExpectGoldenPicture(picture, golden.substr(0, golden.rfind('/') + 1) + name, w * h / 4);
    }

    oCGame* session = nullptr;
};

// A session whose characters wear the humanoid model and whose items their
// meshes: the world loads both, as in the game program.
class oGameContentSessionTest : public oGameSessionTest {
protected:
    void SetUp() override
    {
        oGameSessionTest::SetUp();
        zInstallModelVisuals();
        savedLoaders = zCVob::visualLoaders;
        zCVob::visualLoaders.loadMesh = [](const zTEXT& name) -> zCVisual* { return zCMesh::Load(name); };
    }
    void TearDown() override
    {
        oGameSessionTest::TearDown();
        zCVob::visualLoaders = savedLoaders;
        zUninstallModelVisuals();
    }

    // A new game of the game scripts in the hall (HALLS.TVX), stepped at
    // 40 ms a frame; `params` go on the engine's command line.
    void NewGameInHalls(const std::string& params = "")
    {
        StartEngine("-ZNOSOUND -ZNOMUSIC " + params);
        zoptions->SetString("gameScripts", "GAME.SRC");
        zoptions->SetString("gamePath", "HALLS.TVX");
        NewGame();
        session->timeStep = 0.04f;
        zframeClock.frameTime = 40;
        zframeClock.frameTimeFloat = 40.0f;
    }

    zTVobVisualLoaders savedLoaders;
};
