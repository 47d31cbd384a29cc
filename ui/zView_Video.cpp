// ============================================================================
//  zView_Video.cpp - the 2D start-up, video modes, the screen size state, the
//  camera's view calls and zCViewWindow
// ============================================================================
#include "zView.h"

#include "zCamera.h"
#include "zConsole.h"
#include "zFont.h"
#include "zGrafix.h"
#include "zRenderer.h"
#include "zWayNet.h"
#include "winInput.h"
#include "winVid.h"

namespace {

// The screen size state: the renderer's resolution as last taken.
int s_screenPixelWidth = 0;
int s_screenPixelHeight = 0;

int AcceptEveryMode(VidModeInfo) { return 1; }

// For v = 4096 and a size of 800 the product is 3276800, and divided by 8192 that is pixel 400.
// The multiplication is unsigned so that it may wrap; the cast back to int makes negative
// positions come out right, -4096 giving -400. The true product must fit in an int.
int ToScreenPixel(int v, int size) { return zCView::Round(float(int(uint32_t(v) * uint32_t(size))) * (1.0f / 8192.0f)); }

} // namespace

// What a change of mode sets in the view records.
struct zTScreenViewAccess {
    static void Fit(zCView* v, int width, int height, int rowBytes) { v->SetPixelGeometry(width, height, rowBytes); }
    static void Writers(zCView* v, int bits) { v->SetWriters(bits); }
    static void Open(zCView* v) { v->open = 1; }
    static void Resize(zCView* a)
    {
        // A view that has no depth of its own yet takes the renderer's.
        const int bytes = a->bytesPerPixel > 0 ? a->bytesPerPixel : zGetRendererScreen().bitsPerPixel / 8;
        // The pixel size is worked out anew from the virtual size, so rounding does not build up
        // over several mode changes. It uses the stored screen size, which UpdateScreenSize must
        // have refreshed before.
        int w = zCView::ScreenVirtualToPixelX(a->screenWidth), h = zCView::ScreenVirtualToPixelY(a->screenHeight);
        a->SetPixelGeometry(w, h, w * bytes);
        if (a->buffer)
            a->NewBuffer();
    }
};

// ---- Start-up and shut-down ---------------------------------------------------------------------------------
void zCView::StartupViews()
{
    // A second start-up keeps the existing font set, and with it the font pointers that views have
    // taken from it.
    if (!zCFontSet::s_fontSet)
        zCFontSet::s_fontSet = new zCFontSet;
    zcon.SetPosition(0, 0);
    zcon.SetDimension(zVIEW_VIRTUAL - 1, 1500);
    zcon.SetAutoCompletion(1);
    InitVideoInput();
}

void zCView::ShutdownViews()
{
    // The console's views go before the font set, since a view's font points into the set. With
    // the set pointer null afterwards, SetFont does nothing.
    zCCommandConsole::ReleaseViews();
    delete zCFontSet::s_fontSet;
    zCFontSet::s_fontSet = nullptr;
}

void zCView::InitVideoInput()
{
    VidSettings settings = {};
    settings.fullScreenOnly = 0;
    settings.noMenuBar = 1;
    settings.swallowKeyMenu = 1;
    settings.noAltEnter = 1;
    settings.blockRebootKeys = 1;
    settings.allowNormalMinimize = 0;
    settings.depthMenuItems = 11;
    settings.enabledDepthItems = 11;
    settings.scalingMode = 3;
    settings.minimizeHandler = nullptr;
    settings.modeFilter = AcceptEveryMode;
    // Mode changes that come in through the video library are passed to OnVideoModeChange, which
    // carries out the switch itself and then refits the views.
    settings.setModeHandler = OnVideoModeChange;
    vidConfigure(settings);
    s_focus = nullptr;
}

// ---- Screen size -----------------------------------------------------------------------------------------------
void zCView::UpdateScreenSize()
{
    zTRndScreenInfo rnd = zGetRendererScreen();
    s_screenPixelWidth = rnd.width;
    s_screenPixelHeight = rnd.height;
}

// Until UpdateScreenSize has run, the stored size is 0 and every position converts to 0.
int zCView::ScreenVirtualToPixelX(int v) { return ToScreenPixel(v, s_screenPixelWidth); }
int zCView::ScreenVirtualToPixelY(int v) { return ToScreenPixel(v, s_screenPixelHeight); }

// ---- Video modes -------------------------------------------------------------------------------------------------
void zCView::SetVideoMode(int width, int height, int bitsPerPixel)
{
    if (!zrenderer)
        return;
    // The order matters: the screen size and the pixel format are read from the renderer, so the
    // mode has to be set first, and the views can be refitted only after both are known.
    zrenderer->Vid_SetMode(width, height, bitsPerPixel);
    UpdateScreenSize();
    zCImage2D::SetScreenFormat(zCImage2D::ReadScreenFormat());
    zCImage2D::UpdateColorTable();
    zTRndScreenInfo rnd = zGetRendererScreen();
    if (s_screen) {
        RecalcViewSizes();
        // Comes after RecalcViewSizes so that the screen view ends with the renderer's exact size,
        // not one converted from virtual units. At 800 pixels and 16 bits a row takes 1600 bytes.
        zTScreenViewAccess::Fit(s_screen, rnd.width, rnd.height, rnd.bitsPerPixel / 8 * rnd.width);
        return;
    }
    zrenderer->Vid_Lock();
    s_screen = new zCView(0, 0, zVIEW_VIRTUAL - 1, zVIEW_VIRTUAL - 1, zVIEW_SCREEN);
    zTScreenViewAccess::Open(s_screen);
    s_screen->redrawCounter = 2;
    zrenderer->Vid_Unlock();
    // Reached only when the screen view is first made; later mode changes return above and keep
    // the calls already installed.
    InstallCameraCalls();
}

void zCView::NextVideoMode()
{
    if (!zrenderer)
        return;
    zrenderer->Vid_CycleMode();
    // RecalcViewSizes converts with the stored screen size, so that has to be updated first.
    UpdateScreenSize();
    RecalcViewSizes();
    if (s_screen) {
        zTRndScreenInfo rnd = zGetRendererScreen();
        zTScreenViewAccess::Fit(s_screen, rnd.width, rnd.height, 2 * rnd.width);
    }
}

int zCView::OnVideoModeChange(VidModeInfo mode)
{
    // Copied before vidSetMode, which may change these globals; the comparison below needs the old
    // values.
    const DWORD red = VidPixelFormat.redBits, green = VidPixelFormat.greenBits, blue = VidPixelFormat.blueBits;
    const int depth = VidScreen.bitsPerPixel;
    vidSetMode(mode);
    UpdateScreenSize();
    // Images are converted for one pixel format, so they are reloaded only if the channel bits or
    // the depth differ. A change of resolution alone skips this costly step.
    if (red != VidPixelFormat.redBits || green != VidPixelFormat.greenBits || blue != VidPixelFormat.blueBits ||
        depth != VidScreen.bitsPerPixel) {
        zCImage2D::SetScreenFormat(zCImage2D::ReadScreenFormat());
        zCImage2D::UpdateColorTable();
        zCImage2D::ReloadAll();
    }
    RecalcViewSizes();
    if (s_screen) {
        // A mode that gives 0 bits takes the depth now in force. The same value picks the pixel
        // writers and the row length, which must agree.
        const int bits = mode.bitsPerPixel ? mode.bitsPerPixel : VidScreen.bitsPerPixel;
        zTScreenViewAccess::Writers(s_screen, bits);
        zTScreenViewAccess::Fit(s_screen, VidScreen.width, VidScreen.height, bits / 8 * VidScreen.width);
    }
    return 1;
}

void zCView::RecalcViewSizes()
{
    for (zCView* v = s_viewList; v; v = v->nextView)
        zTScreenViewAccess::Resize(v);
    if (s_screen)
        s_screen->redrawCounter = 2;
    winShowCursor();
}

// ---- The camera's view calls ----------------------------------------------------------------------------------------
void zCView::InstallCameraCalls()
{
    // The camera reaches views only through this table. Its last entry reads s_screen at the time
    // of the call, so it follows a screen view that is replaced.
    zCRenderCamera::viewCalls = zTCameraViewCalls{
        [](zCView* v, int& x, int& y, int& w, int& h, int& p, void*& px, int& bpp) {
            v->GetViewport(x, y, w, h, p, px, bpp);
        },
        [](zCView* v, int& x1, int& y1, int& x2, int& y2) { return v->ClipLine(x1, y1, x2, y2); },
        [](zCView* v, int x1, int y1, int x2, int y2, int c) { v->Line(x1, y1, x2, y2, c); },
        [](zCView* v, int x) { return v->PixelToVirtualX(x); },
        [](zCView* v, int y) { return v->PixelToVirtualY(y); },
        []() { return zCView::s_screen; },
    };
    // The way net's debug names, printed at pixel positions of a view.
    zCWayNet::s_printHook = [](zCView* v, int x, int y, const zTEXT& text) {
        // PrintText expects virtual units and converts them back to pixels itself, so the pixel
        // position is converted first.
        v->PrintText(v->PixelToVirtualX(x), v->PixelToVirtualY(y), text);
    };
}

void zCView::ResetState()
{
    ResetInputState();
    delete s_screen;
    s_screen = nullptr;
    zCCommandConsole::ReleaseViews();
    s_focus = nullptr;
    // Only the list head is cleared; views still in the list are forgotten, not deleted, and stay
    // with their owners.
    s_viewList = nullptr;
    s_textWindowView = nullptr;
    s_debugInfo = 0;
    s_screenPixelWidth = s_screenPixelHeight = 0;
    delete zCFontSet::s_fontSet;
    zCFontSet::s_fontSet = nullptr;
    // The camera and way net hooks are emptied as well, so neither calls into views after the
    // reset.
    zCRenderCamera::viewCalls = zTCameraViewCalls{};
    zCWayNet::s_printHook = nullptr;
}

// ---- zCViewWindow -------------------------------------------------------------------------------------------------------
zCViewWindow::zCViewWindow(int x1, int y1, int x2, int y2, int viewMode) : zCView(x1, y1, x2, y2, viewMode)
{
    // With line centring off, PrintWindowText starts each line at winX1.
    ClearFlags(zVIEW_CENTER_LINES | zVIEW_UNCLIPPED);
    SetFlags(zVIEW_DRAGGABLE);
    SetFontColor(zgfxColors[zGFX_WHITE]);
}
