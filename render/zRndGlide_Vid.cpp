// ============================================================================
//  zRndGlide_Vid.cpp - the Glide renderer's video modes and display switching
//
//  Two board families: a primary-display board renders into the
//  application's window; an add-on board takes the monitor over, and
//  "windowed" then means Glide renders full screen into its own buffers with
//  its output switched off while each finished frame is copied into a
//  desktop window (Vid_Blit). Every mode set ends by re-applying the stored
//  render state, so state survives mode changes.
// ============================================================================
#include "zRndGlide.h"

#include "winVid.h"
#include "winWindow.h"
#include "zError.h"

namespace {

// Each open asks for two colour buffers and one auxiliary buffer, which the w-buffer depth set in
// ReapplyState lives in. The packed colour order chosen here is RGBA, so constants such as the fog
// colour must be written with red in the top byte.
FxBool WinOpen(HWND window, int code)
{
    return zglide.grSstWinOpen(FxU32(reinterpret_cast<uintptr_t>(window)), code, GR_REFRESH_60Hz,
                               GR_COLORFORMAT_RGBA, GR_ORIGIN_UPPER_LEFT, 2, 1);
}

} // namespace

// ---- The desktop window ----------------------------------------------------------------------------------
int zCRnd_Glide::OpenVidWindow(int width, int height, int bits)
{
    // The size members are written before the window is tried, because OpenGlide passes them on to
    // setWindowSize. They hold the requested size even on failure, and Vid_SetMode sets them again
    // at its end.
    screenWidth = width;
    screenHeight = height;
    bitsPerPixel = bits;
    VidModeInfo request = vidCurrentMode;
    if (request.displayKind == VID_KIND_NONE) {
        // Before any mode was set the framework has no record to vary.
        request = VidModeInfo{};
        request.displayKind = VID_KIND_ANY_WINDOW;
    }
    request.width = width;
    request.height = height;
    request.bitsPerPixel = BYTE(bits);
    // The request started as a copy of the current mode's record, so these flags are cleared to
    // leave only size and depth as its demands.
    request.masksGiven = 0;
    request.explicitBuffers = 0;
    int ok = vidSetMode(request) ? 1 : 0;
    if (!ok)
        zLOG::Report(zERR_WARN, 7000, "failed to open window with x: " + zTEXT(width) + " y: " + zTEXT(height));
    // Activation must come before GetActiveWindow, whose result becomes the window Glide opens on.
    winActivateWindow();
    zrndGlide.glideWindow = GetActiveWindow();
    // The old bitmap belongs to the previous window and size, so it goes in every case. Only an
    // add-on board gets a new one; on a primary board the pointer stays null.
    delete zrndGlide.windowDIB;
    zrndGlide.windowDIB = nullptr;
    if (!primaryDisplay) {
        RECT area = {0, 0, width, height};
        zrndGlide.windowDIB = (new zCWindowDIB)->Init(zrndGlide.glideWindow, &area);
    }
    return ok;
}

// Shrinks the window by asking for a 0 x 0 mode. Unlike OpenVidWindow it leaves screenWidth,
// screenHeight and bitsPerPixel alone, so hiding the display does not lose the mode's size.
void zCRnd_Glide::CloseVidWindow()
{
    VidModeInfo request = vidCurrentMode;
    request.width = 0;
    request.height = 0;
    request.bitsPerPixel = 16;
    request.displayKind = VID_KIND_ANY_WINDOW;
    request.masksGiven = 0;
    request.explicitBuffers = 0;
    vidSetMode(request);
    delete zrndGlide.windowDIB;
    zrndGlide.windowDIB = nullptr;
    // The mode set may have changed the active window, so the handle is read again before it gets
    // the focus.
    zrndGlide.glideWindow = GetActiveWindow();
    SetFocus(zrndGlide.glideWindow);
}

// Primary-display boards render into the Glide window, add-on boards into
// their own screen. A window-sized open first tells the board the size.
int zCRnd_Glide::OpenGlide(int code)
{
    if (!primaryDisplay)
        return WinOpen(nullptr, code);
    if (code == GR_RESOLUTION_NONE && zglideExtras.setWindowSize)
        zglideExtras.setWindowSize(screenWidth, screenHeight);
    return WinOpen(zrndGlide.glideWindow, code);
}

// ---- Mode set -------------------------------------------------------------------------------------------
void zCRnd_Glide::Vid_SetMode(int width, int height, int bits)
{
    // Saved before OpenVidWindow overwrites the members. If 800 x 600 is refused while 640 x 480
    // is running, the window, the Glide mode and the size members all go back to 640 x 480 from
    // these.
    zrndGlide.lastGoodWidth = screenWidth;
    zrndGlide.lastGoodHeight = screenHeight;
    zrndGlide.lastGoodBpp = bitsPerPixel;
    zrndGlide.lastGoodResolution = resolution;

    int code = resolution;
    FindGlideModeBySize(code, width, height);
    bool failed = false;
    // A size that maps to the code already in use reopens nothing and only updates the size
    // members below. The first call must get through whatever the code is, since nothing is open
    // yet.
    if (code != resolution || zrndGlide.firstMode) {
        bool ok = false;
        if (screenMode == zRND_SCRMODE_WINDOWED && primaryDisplay) {
            if (OpenVidWindow(width, height, bits))
                ok = OpenGlide(GR_RESOLUTION_NONE);
        } else if (screenMode == zRND_SCRMODE_WINDOWED) {
            // The board is opened first, so a mode it refuses never disturbs the desktop window.
            // Its output is then switched off to let the desktop show.
            if (WinOpen(nullptr, code)) {
                ok = OpenVidWindow(width, height, bits);
                zglide.grSstControl(GR_CONTROL_DEACTIVATE);
            }
        } else {
            // The result is not needed here: the call refreshes glideWindow for OpenGlide. It also
            // leaves the screen size at 0 x 0 until the end of this method.
            OpenVidWindow(0, 0, 16);
            if (!primaryDisplay)
                CloseVidWindow();
            ok = OpenGlide(code);
            if (screenMode == zRND_SCRMODE_HIDE) {
                CloseVidWindow();
                zglide.grSstControl(GR_CONTROL_DEACTIVATE);
            }
        }

        if (ok) {
            // Stored only on success, so the failure path can still reopen the old code. A
            // window-sized open stores the matching code too, not GR_RESOLUTION_NONE, because
            // Vid_FullScreen later needs a real resolution.
            resolution = code;
            zrndGlide.modeIndex = uint16_t(GetGlideModeIndex(code));
        } else {
            failed = true;
            zLOG::Report(zERR_WARN, 7000, "C: zRndGlide(zCRnd_Glide::Vid_SetMode) : Mode not supported");
            OpenVidWindow(zrndGlide.lastGoodWidth, zrndGlide.lastGoodHeight, zrndGlide.lastGoodBpp);
            // Vid_CycleMode has already moved modeIndex to the row it wanted, so it is set back to
            // the row still in use.
            zrndGlide.modeIndex = uint16_t(GetGlideModeIndex(resolution));
            bool windowSized = primaryDisplay && screenMode == zRND_SCRMODE_WINDOWED;
            OpenGlide(windowSized ? GR_RESOLUTION_NONE : resolution);
        }

        // Defaults must be in place before ReapplyState sends the members to the board. They are
        // set once only, so later mode changes keep the caller's values.
        if (zrndGlide.firstMode) {
            zrndGlide.firstMode = 0;
            polyDrawMode = zrndGlide.polyDrawMode = zRND_DRAW_MATERIAL;
            gamma = 1.0f;
            fogNear = 450.0f;
            fogFar = 1450.0f;
            fogMode = 0;
            fogOn = 1;
            swapInterval = 1;
            zBias = 0.0f;
            zWriteOn = 1;
            SetRenderMode(0);
        }
        // Needed after failure as well: both paths have opened Glide anew, and a new context knows
        // nothing of the earlier state.
        ReapplyState();
    }

    if (failed) {
        screenWidth = zrndGlide.lastGoodWidth;
        screenHeight = zrndGlide.lastGoodHeight;
    } else {
        screenWidth = width;
        screenHeight = height;
    }
    if (screenMode == zRND_SCRMODE_FULLSCREEN)
        DisableTaskSwitching();
}

void zCRnd_Glide::ReapplyState()
{
    SetPolyDrawMode(polyDrawMode);
    SetZBufferMode(zBufferMode);
    SetZBias(zBias);
    SetZBufferWriteEnabled(zWriteOn);
    SetZBufferCompare(zCompare);
    ApplyAlphaFunc(zrndGlide.alphaFunc);
    // alphaCombine records which of the two settings below is active and must change together with
    // them. With multiTexture 1, alpha is texture times iterated; otherwise it is iterated times
    // constant.
    zrndGlide.alphaCombine = zrndGlide.multiTexture == 1 ? 1 : 0;
    if (zrndGlide.multiTexture == 1)
        zglide.grAlphaCombine(GR_COMBINE_FUNCTION_SCALE_OTHER, GR_COMBINE_FACTOR_LOCAL, GR_COMBINE_LOCAL_ITERATED,
                              GR_COMBINE_OTHER_TEXTURE, FXFALSE);
    else
        zglide.grAlphaCombine(GR_COMBINE_FUNCTION_SCALE_OTHER, GR_COMBINE_FACTOR_LOCAL, GR_COMBINE_LOCAL_CONSTANT,
                              GR_COMBINE_OTHER_ITERATED, FXFALSE);
    ApplyMaterialCombine();
    // DrawLightmapPass compares this record with 4 before it calls ApplyMaterialCombine itself.
    zrndGlide.colorCombine = 4;
    // Material drawing multiplies texture colour by iterated colour, so half times half gives a
    // quarter. The other modes show the iterated colour alone, without texture.
    if (zrndGlide.polyDrawMode == zRND_DRAW_MATERIAL)
        zglide.grColorCombine(GR_COMBINE_FUNCTION_SCALE_OTHER, GR_COMBINE_FACTOR_LOCAL, GR_COMBINE_LOCAL_ITERATED,
                              GR_COMBINE_OTHER_TEXTURE, FXFALSE);
    else
        zglide.grColorCombine(GR_COMBINE_FUNCTION_LOCAL, GR_COMBINE_FACTOR_ZERO, GR_COMBINE_LOCAL_ITERATED,
                              GR_COMBINE_OTHER_CONSTANT, FXFALSE);
    SetColorWriteEnabled(colorWriteOn);
    zglide.grTexCombine(GR_TMU0, GR_COMBINE_FUNCTION_LOCAL, GR_COMBINE_FACTOR_ZERO, GR_COMBINE_FUNCTION_LOCAL,
                        GR_COMBINE_FACTOR_ZERO, FXFALSE, FXFALSE);
    zglide.grTexMipMapMode(GR_TMU0, GR_MIPMAP_NEAREST, FXFALSE);
    zglide.grTexFilterMode(GR_TMU0, GR_TEXTUREFILTER_BILINEAR, GR_TEXTUREFILTER_BILINEAR);
    zglide.grTexClampMode(GR_TMU0, GR_TEXTURECLAMP_WRAP, GR_TEXTURECLAMP_WRAP);
    // Must name the same table that DownloadTable fills for the YIQ formats, NCC0, or those
    // textures would decode with the wrong colours.
    zglide.grTexNCCTable(GR_TMU0, GR_NCCTABLE_NCC0);
    zglide.grTexLodBiasValue(GR_TMU0, 0.5f);
    Vid_SetGammaCorrection(gamma);
    // W-buffering takes depth from each vertex's oow, which DrawLightmapPass fills from
    // vertCamSpaceZInv.
    zglide.grDepthBufferMode(GR_DEPTHBUFFER_WBUFFER);
    zglide.grDepthBufferFunction(GR_CMP_LESS);
    zglide.grDepthMask(FXTRUE);
    zglide.grLfbConstantDepth(0);
    zTRGBA black = {0, 0, 0, 0};
    Vid_Clear(black);
    Vid_Blit();
    SetFogRange(fogNear, fogFar, fogMode);
    // Black with full alpha in RGBA order.
    zglide.grFogColorValue(0x000000FF);
    SetFog(fogOn);
    swapInterval = swapInterval ? 1 : 0;
}

void zCRnd_Glide::Vid_SetModeName(const zTEXT& name)
{
    float width = 0.0f, height = 0.0f;
    // 255 means that no row has this name. Returning here leaves modeName and the running mode as
    // they were.
    if (FindGlideModeByName(name.c_str(), width, height) == 255) {
        zLOG::Report(zERR_WARN, 7000, "C: zRndGlide(zCRnd_Glide::Vid_SetModeName) : unknown mode \"" + name +
                                           "\", keeping " + zTEXT(screenWidth) + "x" + zTEXT(screenHeight));
        return;
    }
    modeName = name;
    Vid_SetMode(int(width), int(height), 16);
}

void zCRnd_Glide::Vid_CycleMode()
{
    int index = zrndGlide.modeIndex + 1;
    // Wraps after the last usable row, and in windowed mode already before it. With 5 usable
    // modes, row 3 is followed by row 4 on the full screen but by row 0 in a window.
    if (index >= zrndGlide.usableModes || (index == zrndGlide.usableModes - 1 && screenMode == zRND_SCRMODE_WINDOWED))
        index = 0;
    zrndGlide.modeIndex = uint16_t(index);
    const GlideVideoMode& row = zglideModes[index];
    float width = 0.0f, height = 0.0f;
    GetGlideModeSize(row.resolution, width, height);
    zLOG::Info(zTEXT("C: Switching Mode to : ") + row.name);
    Vid_SetMode(int(width), int(height), 16);
}

zTEXT zCRnd_Glide::Vid_GetModeList()
{
    zTEXT list;
    // Bounded by the table size as well as usableModes. Each name ends in a newline, the last one
    // too; with no usable modes the text is empty.
    for (int i = 0; i < zrndGlide.usableModes && i < zGLIDE_MODE_COUNT; ++i)
        list += zTEXT(zglideModes[i].name) + "\n";
    return list;
}

void zCRnd_Glide::Vid_SetGammaCorrection(float value)
{
    gamma = value;
    // Maps the setting to the board's gamma: 1.0 gives 2.0 and 0.0 gives 0.75. The unmapped value
    // is what is stored, so ReapplyState can pass it in again without applying the formula twice.
    zglide.grGammaCorrectionValue(value * 1.25f + 0.75f);
}

// ---- Display state ------------------------------------------------------------------------------------------
void zCRnd_Glide::Vid_FullScreen(int mode)
{
    if (mode == screenMode)
        return;
    switch (mode) {
    case zRND_SCRMODE_FULLSCREEN:
        zLOG::Info("C: Switching to fullscreen mode ...");
        // An add-on board stayed open while its output was off, so switching it on is enough. A
        // primary board has to be closed and reopened, which loses its state: save before the
        // close, restore after the open.
        if (!primaryDisplay) {
            CloseVidWindow();
            zglide.grSstControl(GR_CONTROL_ACTIVATE);
        } else {
            zglide.grGlideGetState(&savedState);
            zglide.grSstWinClose();
            if (!WinOpen(zrndGlide.glideWindow, resolution))
                zLOG::Report(zERR_FATAL, 7000, "C: zRndGlide(zCRnd_Glide::Vid_FullScreen) : Could not open screen !\n");
            zglide.grGlideSetState(&savedState);
        }
        DisableTaskSwitching();
        screenMode = mode;
        break;
    case zRND_SCRMODE_WINDOWED: {
        zLOG::Info("C: Switching to windowed mode   ...");
        float width = 0.0f, height = 0.0f;
        GetGlideModeSize(resolution, width, height);
        // From any other mode no window is opened here. On failure screenMode keeps its old value,
        // so a later request is not dropped by the equality test at the top.
        bool fromScreen = screenMode == zRND_SCRMODE_FULLSCREEN || screenMode == zRND_SCRMODE_HIDE;
        if (fromScreen && !OpenVidWindow(int(width), int(height), 16)) {
            zLOG::Report(zERR_WARN, 8000, "C: Window mode not supported by Kesta");
            return;
        }
        if (!primaryDisplay)
            zglide.grSstControl(GR_CONTROL_DEACTIVATE);
        else {
            zglide.grGlideGetState(&savedState);
            zglide.grSstWinClose();
            // This path calls WinOpen directly and not OpenGlide, so it must announce the window
            // size itself.
            if (zglideExtras.setWindowSize)
                zglideExtras.setWindowSize(int(width), int(height));
            if (!WinOpen(zrndGlide.glideWindow, GR_RESOLUTION_NONE)) {
                zLOG::Report(zERR_WARN, 7000, "C: zRndGlide(zCRnd_Glide::Vid_FullScreen) : Mode not supported");
                // Goes back to the resolution that was running and restores its state; screenMode
                // and task switching stay unchanged.
                WinOpen(zrndGlide.glideWindow, resolution);
                zglide.grGlideSetState(&savedState);
                return;
            }
            zglide.grGlideSetState(&savedState);
        }
        EnableTaskSwitching();
        screenMode = mode;
        break;
    }
    case zRND_SCRMODE_HIDE:
        zLOG::Info("C: Disabling 3d display         ...");
        CloseVidWindow();
        // Glide is not closed, only its output is switched off.
        zglide.grSstControl(GR_CONTROL_DEACTIVATE);
        EnableTaskSwitching();
        screenMode = mode;
        break;
    // Other values are just recorded, with no change to window or board.
    default:
        screenMode = mode;
        break;
    }
}
