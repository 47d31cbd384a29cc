// ============================================================================
//  oGame_Frame.cpp - the session's frame, pausing, the music choice, the HUD
//  debug texts, and the far clip, fog and camera light of a loaded world
// ============================================================================
#include "oGame.h"

#include "oGameConsole.h"
#include "oGameHooks.h"
#include "oGameServices.h"
#include "oItem.h"
#include "oNpc.h"
#include "oWorldClock.h"

#include "zCamera.h"
#include "zConfig.h"
#include "zConsole.h"
#include "zFrameClock.h"
#include "zPolygon.h"
#include "zRenderer.h"
#include "zView.h"
#include "zVob.h"
#include "zVobLight.h"
#include "zWayNet.h"
#include "zWorldServices.h"

#include "winVid.h"

#include <algorithm>
#include <cmath>

// Drives one frame of a session and what hangs on it: pausing, the music theme, the HUD texts and
// the view ranges. RunFrame keeps a fixed order, from clock and sky through music and world render
// to the HUD and the blit, and advances the world's clock by timeStep near the end. The theme name
// is built from this zone table, the threat level and the time of day. For a loaded world the
// defaults are set first, then the configured parameters, and ApplyRanges hands the result to
// camera and renderer.
oCGame::zTMusicZone oCGame::musicZones[2] = {
    {zVEC3(0.0f, 0.0f, 0.0f), 9000.0f, "OC"},
    {zVEC3(-46500.0f, 0.0f, 0.0f), 4500.0f, "OC"},
};

namespace {

constexpr float kMusicInterval = 3000.0f;                       // ms between two theme choices
constexpr float kOutdoorClip = 60000.0f;
constexpr float kOutdoorFog = 15000.0f;

// Square-root-free length: max - max/16 + s/4 + s/8, s the sum of the others.
float ApproxLength(const zVEC3& v)
{
    float c[3] = {std::fabs(v.x), std::fabs(v.y), std::fabs(v.z)};
    // Sorted upwards, so the largest part is c[2]. For (3, 0, 4) the sum s is 3 and the result 4 -
    // 0.25 + 0.75 + 0.375 = 4.875, where the true length is 5.
    std::sort(c, c + 3);
    const float max = c[2];
    const float s = c[0] + c[1];
    return max - max * 0.0625f + s * 0.25f + s * 0.125f;
}

} // namespace

// ---- The frame ------------------------------------------------------------------------------------------
void oCGame::RunFrame()
{
    CheckTuningConsoles();                                                      // a former player's go
    oCItemContainer2::PrepareDrawAll();                                         // 1
    if (worldClock)                                                             // 2
        worldClock->Advance();
    // Comes after the clock's advance, so the sky gets this frame's time and not the last one's.
    if (world && worldClock)                                                    // 3
        oCallService(ogameCalls.SetSkyTime, world->SelectSkyControler(), worldClock->GetSkyTime());
    UpdateMusic();                                                              // 4

    // 5. The world's render also runs its awake vobs. A session whose world
    //    holds no camera (started without a game) shows a cleared screen.
    if (world && camera && camera->GetVob() && camera->GetVob()->homeWorld == world) {
        world->Render(camera);
        oCMob::DeleteDestroyedMobs();                           // broken during the vob pass
    } else if (zrenderer) {
        zrenderer->BeginFrame();
        zTRGBA black = {0, 0, 0, 0};
        zrenderer->Vid_Clear(black);
        zrenderer->EndFrame();
    }

    if (showHud) {                                                              // 6
        ShowWayNet();
        // Opens the access for the 2D drawing below; the matching end call closes this block, so
        // an early return in between would leave it open.
        if (zrenderer)
            zrenderer->Vid_BeginLfbAccess();
        ShowDebugInfos();
        if (oCNpc* player = GetPlayer()) {
            player->UpdateStatusScreen();
            player->CollectFocus();
            player->UpdateFocusWindow();
        }
        if (zCView::s_screen) {
            zCView::s_screen->redrawCounter = 1;
            zCView::s_screen->Render();
        }
        oCItemContainer2::DrawAll();
        if (zrenderer)
            zrenderer->Vid_EndLfbAccess();
    }
    oCVob::DrawDebugInfoOfAll(camera);                                          // 7
    if (zrenderer) {                                                            // 8
        zrenderer->Vid_Unlock();
        zrenderer->Vid_Blit();
    }
    GameFrameHook();                                                            // 9
    // Has to stand before the pause test: a step set by F10 is spent here and only then set back
    // to 0.
    zCWorld::AdvanceClock(timeStep);                                            // 10
    if (paused)                                                                 // 11
        timeStep = 0.0f;
}

void oCGame::Pause()
{
    // Pauses do not nest. However many calls came before, one Resume ends them.
    if (paused)
        return;
    paused = 1;
    timeStep = 0.0f;
}

void oCGame::Resume()
{
    if (!paused)
        return;
    paused = 0;
    // A running session carries -1 here; the F9 key sets the same value when it ends single-step.
    timeStep = -1.0f;
}

// ---- Music ----------------------------------------------------------------------------------------------
void oCGame::UpdateMusic()
{
    // Counts down in milliseconds. With frames of 16 ms a timer of 3000 stands at 8 after 187
    // frames and falls to -8 on the next, which chooses a theme; the overshoot is dropped.
    musicTimer -= zframeClock.frameTimeFloat;
    if (musicTimer >= 0.0f)
        return;
    musicTimer = kMusicInterval;
    const zTEXT theme = GetMusicThemeName();
    if (zmusic)
        zmusic->PlayThemeByScript(theme);
}

zTEXT oCGame::GetMusicThemeName()
{
    zTEXT name;
    oCNpc* player = oCNpc::player;
    if (!player)
        return name;
    // The centres are written anew on each call, so a change made to them elsewhere lasts only
    // until the next one. Radius and prefix are left alone.
    musicZones[0].centre = zVEC3(0.0f, 0.0f, 0.0f);
    musicZones[1].centre = zVEC3(-46500.0f, 0.0f, 0.0f);
    const zVEC3 position = player->GetWorldPosition();
    for (const zTMusicZone& zone : musicZones) {
        // The player's height is left out, and with both centres at height 0 the distance is a
        // horizontal one.
        const zVEC3 d(position.x - zone.centre.x, -zone.centre.y, position.z - zone.centre.z);
        // The first zone that fits wins. At x 8000, z 5000 the estimate is 8000 - 500 + 1250 + 625
        // = 9375, beyond the first radius of 9000; the second centre is farther still, so the name
        // starts with "OW".
        if (ApproxLength(d) <= zone.radius) {
            name += zone.prefix;
            break;
        }
    }
    if (name.empty())
        name = "OW";
    name += "_";
    oCAIHuman* ai = player->GetHumanAI();
    if (!ai)
        return name;
    const int threat = ai->GetThreatLevel();
    // A fight leaves out the time of day: "OC_FIGHT", against "OC_DAYSTD" for threat 0 by day.
    if (threat == 2)
        return name + "FIGHT";
    oCGame* session = GetGame();
    const oCWorldClock* clock = session ? session->GetWorldClock() : nullptr;
    // With no session or no clock it counts as night.
    name += clock && clock->IsDay() ? "DAY" : "NIGHT";
    name += threat == 0 ? "STD" : "THREAT";
    return name;
}

// ---- HUD debug texts ------------------------------------------------------------------------------------
void oCGame::ShowWayNet()
{
    if (showWayNet && world && world->GetWayNet())
        world->GetWayNet()->DrawDebug(camera);
}

void oCGame::ShowDebugInfos()
{
    if (!screenView)
        return;
    if (showFrameInfo) {
        const int h = screenView->GetFontHeight();
        screenView->PrintText(0, 0, zTEXT(vidGetFrameRate()) + " fps");
        const zTRnd_DrawStats stats = zrenderer ? zrenderer->drawStats : zTRnd_DrawStats();
        screenView->PrintText(0, h, zTEXT(stats.numPolysDrawn) + " polys, " + zTEXT(stats.numVertTransformed) + " verts ");
    }
    if (showClock && worldClock) {
        const zTEXT time = worldClock->GetTimeString();
        // The text's width is taken off, so its right end stays in place: a width of 700 starts at
        // 7491.
        screenView->PrintText(8191 - screenView->GetTextWidth(time), 0, time);
    }
    if (showAniInfo)
        if (oCNpc* player = GetPlayer())
            if (player->visual) {
                oCallService(ogameCalls.PrintModelAnis, player->visual, screenView, 0, 6000);
                oCallService(ogameCalls.PrintModelDebugLines, player->visual, screenView, 6200);
            }
    RedrawSpeciesConsole();
}

// ---- Environment and ranges --------------------------------------------------------------------------------
void oCGame::InitEnvironment()
{
    // Without a world the session counts as indoor and takes the second branch.
    outdoor = world && world->GetBspTree().GetBspTreeMode() == zBSP_MODE_OUTDOOR ? 1 : 0;          // 1
    if (outdoor) {                                                              // 2
        clipRange = kOutdoorClip;
        fogRange = kOutdoorFog;
        zCPolygon::s_camLightRange = 0;
        if (camera)
            camera->SetFarClipZ(kOutdoorClip);
        if (zrenderer) {
            // These fog values hold only until ReadRangeParams below, which ends in ApplyRanges
            // and sets the range again from fogRange and clipRange.
            zrenderer->SetFogRange(kOutdoorClip, camera ? camera->GetFarClipZ() : kOutdoorClip, 0);
            zrenderer->SetFog(1);
            zrenderer->SetFogColor(zTRGBA{100, 100, 100, 255});
        }
    } else {                                                                    // 3
        // One light for the session: a second world loaded reuses it.
        if (!cameraLight)
            cameraLight = new zCVobLight;
        // This branch leaves clipRange and fogRange alone, so an indoor world keeps the values the
        // session already had unless parameters replace them.
        cameraLight->Translate(200.0f, 170.0f, -150.0f);
        cameraLight->SetLightRange(100.0f, false);
        cameraLight->lightData.color = zTRGBA{255, 200, 155, 255};
        cameraLight->lightData.lightStatic = 0;
    }
    ReadRangeParams();                                                          // 4
}

// A parameter counts only when given: its absence reads as -1, which would
// otherwise make every world's far clip 0.
void oCGame::ReadRangeParams()
{
    if (zconfig.HasParam("CLIPRANGE"))
        clipRange = float(zconfig.GetParamValueInt("CLIPRANGE"));
    if (zconfig.HasParam("FOGRANGE"))
        fogRange = float(zconfig.GetParamValueInt("FOGRANGE"));
    if (zconfig.HasParam("CAMLIGHTRANGE"))
        zCPolygon::s_camLightRange = zconfig.GetParamValueInt("CAMLIGHTRANGE");
    // Needs the light as well as the parameter. Without a camera light lightRange also keeps its
    // old value.
    if (cameraLight && zconfig.HasParam("LIGHTRANGE")) {
        lightRange = float(zconfig.GetParamValueInt("LIGHTRANGE"));
        cameraLight->SetLightRange(lightRange, false);
    }
    ApplyRanges();
}

void oCGame::ApplyRanges()
{
    // Only the value handed on is cut off at 0. The member may go below it, so -50 gives a far
    // clip of 0 and one press of keypad + brings it back to 50.
    const float farClip = clipRange < 0.0f ? 0.0f : clipRange;
    if (camera)
        camera->SetFarClipZ(farClip);
    if (zrenderer) {
        zrenderer->SetFogRange(fogRange, farClip, 0);
        zrenderer->SetFog(1);
    }
}
