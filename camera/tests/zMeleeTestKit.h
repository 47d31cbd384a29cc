// ============================================================================
//  zMeleeTestKit.h - a camera AI in the melee mode, seen through a render
//  camera on the headless board
//
//  zCMeleeCameraTest brings the board up at 640 x 480 (the render camera's
//  viewport and the renderer's screen), installs the world's render calls so
//  that the render camera follows its vob, and starts the camera in
//  CAMMODMELEE on a level built in code (the open field unless given).
//  Fight places the player's focus and one listed opponent by hand;
//  WallAhead is a level with a wall facing the player.
// ============================================================================
#pragma once

#include "zCameraTestKit.h"

#include "zFrameClock.h"
#include "zRndGlide_Headless.h"
#include "zRndGlide_Lib.h"
#include "zView.h"

#include <cmath>
#include <functional>

class zCMeleeCameraTest : public zCCameraTest {
protected:
    int done = 7;

    zCMeleeCameraTest()
    {
        zframeClock.SetFrameTime(40.0f);
        zRndHeadless_Up("voodoo2");
        zCView::SetVideoMode(640, 480, 16);
        zCWorld::InstallRenderCalls();
    }
    ~zCMeleeCameraTest() override
    {
        cam->RemoveDebugVobs();
        zCRenderCamera::activeCam = nullptr;
        zCRenderCamera::vobCalls = zTCameraVobCalls{};
        zCView::ResetState();
        zRndHeadless_Down();
        FreeGlideLibrary();
        zframeClock.Reset();
    }

    void Start(const std::function<void()>& level = {})
    {
        UseShippedScript();
        if (level)
            level();
        else
            OpenField();
        Attach();
        renderCamera.SetTargetView(zCView::s_screen);
        renderCamera.SetFarClipZ(5000.0f);
        cam->LoadCamSys(CAMMODMELEE, 1, None());
        Frame();
    }
    void Frame() { cam->DoAI(camVob, done); }
    // Lets a glide the start may have begun run out.
    void SettleTransition()
    {
        for (int i = 0; i < 1000 && cam->TransitionStep(); i++) {
        }
    }
    // Ground, and a wall across x -500..500 at z, up to 400, facing the player (-z).
    void WallAhead(float z)
    {
        zCMesh* mesh = new zCMesh;
        zCLevelMeshBuilder b(mesh);
        b.Ground(-2000.0f, -2000.0f, 4000.0f, 4, 0.0f, Mat("GRASS"));
        b.Quad(zVEC3(-500, 0, z), zVEC3(500, 0, z), zVEC3(500, 400, z), zVEC3(-500, 400, z), zVEC3(0, 0, -1), Mat("STONE"));
        AddCompo(mesh);
        world.CompileWorld(1, 0.5f, 1, 1, nullptr);
    }

    zCVob* Opponent(const zVEC3& at)
    {
        zCVob* vob = new zCVob;
        world.InsertVob(vob);
        vob->SetWorldPosition(at);
        return vob;
    }
    // The player's focus at `player` and one listed opponent at `opponent`.
    zCVob* Fight(const zVEC3& player, const zVEC3& opponent)
    {
        zCVob* opp = Opponent(opponent);
        zCArray<zCVob*> list;
        list.Append(opp);
        cam->SetTargetList(list);
        cam->focusPos = player;
        cam->secondaryFocusPos = opponent;
        return opp;
    }

    static bool Near(const zVEC3& a, const zVEC3& b, float tol = 0.01f) { return (a - b).Length() <= tol; }
    static bool Finite(const zVEC3& v) { return std::isfinite(v.x) && std::isfinite(v.y) && std::isfinite(v.z); }
    static bool Finite(const zMAT4& m)
    {
        for (int r = 0; r < 4; r++)
            for (int c = 0; c < 4; c++)
                if (!std::isfinite(m[r][c]))
                    return false;
        return true;
    }
};
