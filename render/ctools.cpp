// ============================================================================
//  ctools.cpp - the debug text window and wireframe polygons
// ============================================================================
#include "ctools.h"

#include "zError.h"
#include "zPolygon.h"
#include "zRndGlide.h"

zTDebugViewHooks zdebugViews;
const int*       zdebugPrintSwitch = nullptr;

namespace {

// Owned here: the view comes from zdebugViews.create and is deleted in DestroyDebugWindow. It
// stays null until a reset has made it.
zCDebugView* s_window = nullptr;
bool         s_windowMade = false;

// At this size a float's step is 1/16, so adding kSnap rounds a coordinate to sixteenths of a
// pixel: 10.1 becomes 786442.125, that is 10.125.
constexpr float kSnap = 786432.0f;          // 3 * 2^18: Glide's vertex snapping
const int       kMaxWireCorners = 255;

} // namespace

// ---- Debug window ---------------------------------------------------------------------------------------
void ResetDebugWindow()
{
    // The flag is set only once a view was had, so a reset that finds no hook, or gets null from
    // it, leaves the next reset free to try again.
    if (!s_windowMade && zdebugViews.create) {
        s_window = zdebugViews.create(5200, 0, 8191, 8191, 2);
        if (s_window) {
            s_window->InsertIntoScreen();
            s_window->SetFlags(4 | 16);                 // first draw slot, blitted with its colour key
            int black = zdebugViews.screenBlack ? zdebugViews.screenBlack() : 0;
            s_window->SetBackgroundColor(black);
            s_window->SetTransparentColor(black);
            // Inserting again places the window anew and gives it a fresh
            // pixel buffer; it stays linked once.
            s_window->InsertIntoScreen();
            s_windowMade = true;
        }
    }
    ClearDebugWindow();
}

void ClearDebugWindow()
{
    if (s_window)
        s_window->ClearTextWindow();
}

void DebugPrint(const zTEXT& text)
{
    // The switch is read through its pointer on each call, so a change counts from the next print.
    // A null pointer means off.
    if (s_window && zdebugPrintSwitch && *zdebugPrintSwitch)
        s_window->PrintWindow(text + "\n");
}

void DebugPrint(const char* text)
{
    // The explicit zTEXT picks the other overload; passing the bare pointer would call this
    // function again without end.
    DebugPrint(zTEXT(text));
}

void DestroyDebugWindow()
{
    // Clearing pointer and flag together lets a later ResetDebugWindow build a new view. Calling
    // this with no window is harmless.
    delete s_window;
    s_window = nullptr;
    s_windowMade = false;
}

// ---- Wireframe polygons -------------------------------------------------------------------------------------
void DrawPolyWire(zCPolygon* poly, int color565)
{
    // The cast gives null for a missing renderer or one of another type. These checks all come
    // before the first Glide call, so a refused polygon leaves the drawing state untouched.
    auto* renderer = dynamic_cast<zCRnd_Glide*>(zrenderer);
    if (!poly || !renderer || !zglideModule)
        return;
    const int count = poly->numClipVert;
    if (count < 2 || !poly->clipVert)
        return;
    // Must stay ahead of the fill loop, because corners holds exactly kMaxWireCorners entries.
    if (count > kMaxWireCorners) {
        zLOG::Report(zERR_WARN, 8000, "C: ctools ( DrawPolyWire ) : " + zTEXT(count) + " corners, at most " +
                                           zTEXT(kMaxWireCorners) + " are drawn: nothing drawn");
        return;
    }
    const int wire = zRND_DRAW_WIRE, material = zRND_DRAW_MATERIAL;
    renderer->SetPolyDrawMode(wire);
    zglide.grDepthBufferMode(GR_DEPTHBUFFER_DISABLE);

    GrVertex corners[kMaxWireCorners];
    for (int i = 0; i < count; ++i) {
        const zCMeshVertex* vert = poly->clipVert[i];
        GrVertex& v = corners[i];
        v = GrVertex{};
        // A null corner gets -1, which fails the range test below, so it ends in the warning
        // rather than in a stray line.
        v.x = vert ? vert->vertScrX : -1.0f;
        v.y = vert ? vert->vertScrY : -1.0f;
        v.oow = vert ? vert->vertCamSpaceZInv : 0.0f;
        zRndSetVertexColor565(v, color565);
        v.a = 100.0f;
        // Written so that a NaN corner counts as outside too.
        if (!(v.x >= 0.0f && v.x <= float(renderer->screenWidth) && v.y >= 0.0f &&
              v.y <= float(renderer->screenHeight))) {
            // No line has been drawn yet, as drawing waits until all corners have passed. Depth
            // and draw mode were already changed, so this exit has to set them as the normal one
            // does.
            zLOG::Report(zERR_WARN, 8000, "C: ctools ( DrawPolyWire ) : coords out of clipping range ");
            zglide.grDepthBufferMode(GR_DEPTHBUFFER_WBUFFER);
            renderer->SetPolyDrawMode(material);
            return;
        }
        // Added after the range test, which compares plain screen coordinates; with the offset in
        // place every corner would fail it.
        v.x += kSnap;
        v.y += kSnap;
    }
    // The modulo closes the outline: with three corners the lines run 0-1, 1-2 and 2-0.
    for (int i = 0; i < count; ++i)
        zglide.grAADrawLine(&corners[i], &corners[(i + 1) % count]);
    zglide.grDepthBufferMode(GR_DEPTHBUFFER_WBUFFER);
    renderer->SetPolyDrawMode(material);
}
