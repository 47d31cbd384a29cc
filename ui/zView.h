// ============================================================================
//  zView.h - screen views: the view tree in virtual coordinates, its software
//  drawing, text output and the video-mode handling of the 2D layer
//
//  Every view measures its own area as 0..8191 per axis, whatever its pixel
//  size; a child's rectangle is given in its parent's units. The screen view
//  (mode 0) is the root, made by the first SetVideoMode. Mode 1 views draw
//  straight to the screen through the renderer; mode 2 views draw in
//  software into their own picture, which each render pass blits.
//
//  Code is split by concern:
//    zView.cpp        record, conversions, tree, background
//    zView_Draw.cpp   render pass, lines, rectangles, picture blits, writers
//    zView_Text.cpp   formatter, PrintText, the text window
//    zView_Video.cpp  2D start-up, video modes, zCViewWindow
// ============================================================================
#pragma once

#include "zString.h"

#include <cstdint>
#include <initializer_list>

class zCBitmapFont;
class zCImage2D;
class zCView;
class zCInputCallback;
struct VidModeInfo;

// View modes.
enum {
    zVIEW_SCREEN    = 0,                // the renderer's whole screen, no pixels of its own
    zVIEW_RENDERER  = 1,                // drawn straight to the screen through the renderer
    zVIEW_BUFFERED  = 2,                // own pixel buffer, blitted by the render pass
};

// View flags.
enum {
    zVIEW_DRAGGABLE     = 0x001,        // SetPos without force moves only these
    zVIEW_UNCLIPPED     = 0x004,        // drawn through slot 1; GetScreenRect not clipped to the parent
    zVIEW_NO_RAISE      = 0x008,        // RaiseToTop never moves it
    zVIEW_KEYED         = 0x010,        // blitted with colour keying on the transparent colour
    zVIEW_FOCUS         = 0x040,        // becomes the focus view when inserted or added
    zVIEW_CAPTION       = 0x080,        // Clear prints the caption at (0, 0)
    zVIEW_AUTOSCROLL    = 0x100,        // the text window scrolls by itself
    zVIEW_CENTER_LINES  = 0x200,        // text-window lines centred; set by every construction
    zVIEW_FIT_CAPTION   = 0x400,        // sized to its caption on insertion
};

const int zVIEW_VIRTUAL = 8192;         // every view's virtual extent (0..8191)

// The software pixel writers of one colour depth. Coordinates are the
// view's pixels and already clipped by the caller; colours are pixel values.
struct zTViewWriters {
    void    (*PutPixel)(zCView* v, int x, int y, int color);
    void    (*HLine)(zCView* v, int x1, int x2, int y, int color);         // nothing when x2 < x1
    void    (*VLine)(zCView* v, int x, int y1, int y2, int color);
    void    (*Fill)(zCView* v, int color);
    void    (*Blit)(zCView* v, int x1, int y1, int x2, int y2, int srcWidth, const uint8_t* src);
    void    (*StretchBlit)(zCView* v, int x1, int y1, int x2, int y2, int xStep, int yStep,
                           int srcX, int srcY, int srcWidth, const uint8_t* src);       // 16.16 steps
    void    (*TransparentBlit)(zCView* v, int x1, int y1, int x2, int y2, int srcWidth, const uint8_t* src);
    void    (*StretchTransparentBlit)(zCView* v, int x1, int y1, int x2, int y2, int xStep, int yStep,
                                      int srcX, int srcY, int srcWidth, const uint8_t* src);
};
const zTViewWriters& zGetViewWriters(int bitsPerPixel);    // 8, 16, 24, 32; others: the plain Blit only

// One argument of the view's formatter: an int (%d), a C string (%s) or an
// engine string (%S). Made implicitly, so Print(x, y, "%d: %s", 5, "x") reads naturally.
struct zTViewArg {
    enum Kind { INT, CSTRING, TEXT } kind;
    int             value;
    const char*     cstring;
    const zTEXT*    text;
                    zTViewArg(int v) : kind(INT), value(v), cstring(nullptr), text(nullptr) {}
                    zTViewArg(const char* s) : kind(CSTRING), value(0), cstring(s), text(nullptr) {}
                    zTViewArg(const zTEXT& t) : kind(TEXT), value(0), cstring(nullptr), text(&t) {}
                    zTViewArg(const zTEXT* t) : kind(TEXT), value(0), cstring(nullptr), text(t) {}
};

// One finished line of a text window.
struct zCViewTextLine {
    int             color;
    zTEXT           text;
    zCViewTextLine* next;
};

class zCView {
public:
    // ---- Construction -------------------------------------------------------------------------
                    zCView();                                           // all zero, not in the view list
                    zCView(int x1, int y1, int x2, int y2, int mode);   // Init
    virtual         ~zCView();                                          // slot 0; see the .cpp
                    zCView(const zCView&) = delete;
    zCView&         operator=(const zCView&) = delete;

    void            Init(int x1, int y1, int x2, int y2, int mode);
    void            InitFromText(int x, int y, const zTEXT& text, int mode);   // sized on insertion (0x400)

    // ---- Conversions (this view's pixels) ----------------------------------------------------------
    int             VirtualToPixelX(int v) const;                       // R(v * px / 8192)
    int             VirtualToPixelY(int v) const;
    int             PixelToVirtualX(int p) const;                       // R((p << 13) / px)
    int             PixelToVirtualY(int p) const;
    static int      Round(float f);                                     // half away from zero, clamped

    // ---- Tree ----------------------------------------------------------------------------------------
    void            InsertChild(zCView* child);                         // null ignored
    void            AddChild(zCView* child);                            // nothing for an open child
    int             RemoveChild(zCView* child);                         // 2 removed, 0 not open / not a child
    void            SetPos(int screenX, int screenY, int force = 0);    // moves only 0x001 views unless forced
    void            SetSize(int width, int height);                     // parent's units
    void            GetPos(int& x, int& y) const;                       // screen virtual units
    void            GetScreenRect(int& x1, int& y1, int& x2, int& y2) const;   // clipped to the parent unless 0x004
    zCView*         FindViewAt(int screenX, int screenY);               // topmost descendant, never this
    void            RaiseToTop();                                       // stops at 0x008 or a mode 1 view

    // ---- Appearance --------------------------------------------------------------------------------
    void            SetBackgroundColor(int color);
    void            LoadBackground(const char* fileName);
    void            LoadBackgroundByName(const zTEXT& fileName);
    void            Clear();
    void            SetTransparentColor(int color) { transparentColor = color; }
    void            SetAlpha(int value) { alpha = value; }
    void            SetAlphaFunc(const int& func) { alphaFunc = func; }
    void            SetFlags(int bits);                                 // also picks the draw entry
    void            ClearFlags(int bits) { flags &= ~bits; }
    void            SetCaption(const zTEXT& text) { caption = text; }
    void            GetViewport(int& x, int& y, int& width, int& height, int& pitch, void*& pixels,
                                int& bitsPerPixel) const;

    // ---- Drawing (zView_Draw.cpp); virtual coordinates unless said ---------------------------------------
    void            Render();                                           // when the redraw counter is above 0
    static void     RenderAndPresent();                                 // the screen tree outside a 3D frame
    virtual void    DrawUnclipped();                                    // slot 1
    virtual void    Draw();                                             // slot 2
    void            Line(int x1, int y1, int x2, int y2, int color);    // end point left out
    void            FillRect(int x1, int y1, int x2, int y2, int color); // corners in any order
    void            Fill(int color);
    void            PutPixelClipped(int x, int y, int color);           // pixels; bounds included
    int             ClipLine(int& x1, int& y1, int& x2, int& y2) const; // pixels; 0 when nothing is left
    void            BlitImage(int x, int y, zCImage2D* picture);
    void            BlitImageTransparent(int x, int y, zCImage2D* picture, int keyColor);
    void            BlitImageStretched(int x1, int y1, int x2, int y2, zCImage2D* picture);

    // ---- Text (zView_Text.cpp) ----------------------------------------------------------------------------
    void            SetFont(int index);                                 // of the font set; beyond it: none
    void            SetFont(zCBitmapFont* font) { this->font = font; }
    zCBitmapFont*   GetFont() const { return font; }
    void            SetFontColor(int color) { fontColor = color; }
    int             GetFontColor() const { return fontColor; }
    int             GetFontHeight() const;                              // virtual; the line spacing
    int             GetTextWidth(const zTEXT& text) const;              // virtual
    static zTEXT    FormatText(const zTEXT& format, std::initializer_list<zTViewArg> args);
    void            PrintText(int x, int y, const zTEXT& text);         // 0 <= x <= 8191, 0 <= y <= 8192
    template <typename... A>
    void            Print(int x, int y, const zTEXT& format, const A&... args)
                    { PrintText(x, y, FormatText(format, {zTViewArg(args)...})); }
    template <typename... A>
    void            PrintCenteredX(int y, const zTEXT& format, const A&... args)
                    { PrintCenteredXText(y, FormatText(format, {zTViewArg(args)...})); }
    template <typename... A>
    void            PrintCentered(const zTEXT& format, const A&... args)
                    { PrintCenteredText(FormatText(format, {zTViewArg(args)...})); }
    template <typename... A>
    void            PrintWindow(const zTEXT& format, const A&... args)
                    { PrintWindowText(FormatText(format, {zTViewArg(args)...})); }
    void            PrintCenteredXText(int y, const zTEXT& text);
    void            PrintCenteredText(const zTEXT& text);
    void            PrintWindowText(const zTEXT& text);                 // the text window's word wrap
    static void     PrintToTextWindow(const zTEXT& text);               // into s_textWindowView, as it is
    void            SetTextWindow(int x1, int y1, int x2, int y2);
    void            ClearTextWindow();
    void            SetAutoScroll(float periodMs);                      // <= 0 switches it off
    int             GetNumLines() const { return lineCount; }
    const zCViewTextLine* GetFirstLine() const { return firstLine; }
    const zTEXT&    GetCurrentLine() const { return currentLine; }
    int             GetTextY() const { return textY; }

    // ---- 2D start-up and video modes (zView_Video.cpp) ---------------------------------------------------
    static void     StartupViews();                                     // font set, video settings
    static void     ShutdownViews();                                    // deletes the font set
    static void     InitVideoInput();
    static void     SetVideoMode(int width, int height, int bitsPerPixel);
    static void     NextVideoMode();
    static int      OnVideoModeChange(VidModeInfo mode);             // the framework's notification; 1
    static void     RecalcViewSizes();
    static void     UpdateScreenSize();
    static int      ScreenVirtualToPixelX(int v);
    static int      ScreenVirtualToPixelY(int v);
    static void     InstallCameraCalls();                               // the camera's view call table
    static void     ResetState();                                       // tests: globals back to start

    // ---- Input (zInput.cpp) ----------------------------------------------------------------------------------
    void            SetKeyHandler(int (*func)(int key)) { keyFunc = func; }
    void            SetInputHandler(zCInputCallback* handler) { inputHandler = handler; }
    zCInputCallback* GetInputHandler() const { return inputHandler; }
    int             (*GetKeyHandler() const)(int) { return keyFunc; }
    int             HandleKey(int key);                                 // input handler, else key function; else 0
    int             DispatchKey(int key);                               // children last to first, then this; 1 consumed
    static void     PollInput();                                        // the per-frame pump
    static void     FlushKeyEvents();                                   // the framework's key queue emptied
    zTEXT           InputText(int maxLength, const zTEXT& initial);     // modal line input, printed centred
    static void     CreateYesNoDialog();                                // the yes/no box; not inserted
    static zCView*  s_yesNoBox;                                         // and its two buttons, made by it
    static zCView*  s_yesButton;
    static zCView*  s_noButton;
    static void     ResetInputState();                                  // tests: pump state back to start

    // ---- Read by drawing, input and tests -----------------------------------------------------------------
    int             GetMode() const { return mode; }
    int             GetFlags() const { return flags; }
    int             IsOpen() const { return open; }
    zCView*         GetParent() const { return parent; }
    zCView*         GetFirstChild() const { return firstChild; }
    zCView*         GetLastChild() const { return lastChild; }
    zCView*         GetNextSibling() const { return nextSibling; }
    zCView*         GetPrevSibling() const { return prevSibling; }
    zCView*         GetNextInViewList() const { return nextView; }
    int             GetPixelWidth() const { return pixelWidth; }
    int             GetPixelHeight() const { return pixelHeight; }
    int             GetPitch() const { return pitch; }
    uint8_t*        GetPixels() const { return pixels; }
    zCImage2D*      GetBuffer() const { return buffer; }
    void            GetVirtualRect(int& x, int& y, int& w, int& h) const { x = vx; y = vy; w = vWidth; h = vHeight; }
    void            GetScreenSize(int& w, int& h) const { w = screenWidth; h = screenHeight; }
    void            GetClip(int& x1, int& y1, int& x2, int& y2) const { x1 = clipX1; y1 = clipY1; x2 = clipX2; y2 = clipY2; }
    int             GetBytesPerPixel() const { return bytesPerPixel; }
    int             GetTransparentColor() const { return transparentColor; }
    int             GetAlpha() const { return alpha; }
    int             GetAlphaFunc() const { return alphaFunc; }
    int             redrawCounter;                                      // the screen view's only

    // Global state of the 2D layer (one each).
    static zCView*  s_screen;                                           // root of the tree
    static zCView*  s_focus;                                            // keys and mouse go here
    static zCView*  s_viewList;                                         // every Init'ed view, newest first
    static zCView*  s_textWindowView;                                   // PrintToTextWindow's target
    static int      s_debugInfo;                                        // 0: "<" texts are dropped
    static void     RaiseRedraw();                                      // the screen's counter to at least 2

protected:
    friend struct zTViewWriterAccess;
    friend struct zTScreenViewAccess;

    void            SetPixelGeometry(int width, int height, int pitch); // size, clip, pitch
    void            SetWriters(int bitsPerPixel);
    void            NewBuffer();                                        // a blank picture of the pixel size
    void            FreeTextLines();
    void            NewLine();
    void            RepaintTextWindow();
    void            AutoScrollStep();
    void            PrintPictureGlyphs(int px, int py, const zTEXT& text);
    void            PrintBitGlyphs(int px, int py, const zTEXT& text);
    void            PlaceInScreen(zCView* child) const;
    const uint8_t*  PictureSource(int x, int y, const zCImage2D* picture, int& x1, int& y1, int& x2, int& y2) const;                 // the child's screen position
    void            UnlinkFromViewList();

    // The record, in the system's order.
    int             open;
    zCImage2D*      buffer;
    uint8_t*        pixels;
    int             mode;
    int             flags;
    int             internalState;
    zCImage2D*      background;
    int             backgroundColor;
    zCView*         firstChild;
    zCView*         nextSibling;
    zCView*         prevSibling;
    zCView*         parent;
    zCView*         lastChild;
    int             clipX1, clipY1, clipX2, clipY2;
    int             pixelWidth, pixelHeight;
    int             pitch;
    int             vx, vy, vWidth, vHeight;
    int             screenX, screenY;
    int             screenWidth, screenHeight;
    zCBitmapFont*   font;
    int             fontColor;
    int             winX1, winY1, winX2, winY2;
    int             textY;
    int             cursorX, cursorY;
    int             linesShown;
    zTEXT           currentLine;
    int             lineCount;
    zCViewTextLine* lastLine;
    zCViewTextLine* firstLine;
    int             transparentColor;
    int             alpha;
    int             alphaFunc;
    float           autoScrollPeriod, autoScrollTime;
    zCView*         nextView;
    int             (*keyFunc)(int key);
    zCInputCallback* inputHandler;
    zTEXT           caption;
    int             drawUnclippedEntry;                                 // Render calls slot 1
    const zTViewWriters* writers;
    int             bytesPerPixel;
    int             transparentKey16;                                   // the 16-bit TransparentBlit's key
    int             inViewList;
};

// The view class of the menus' windows: draggable, lines not centred, drawn through slot 2.
class zCViewWindow : public zCView {
public:
                    zCViewWindow(int x1, int y1, int x2, int y2, int mode);
                    ~zCViewWindow() override = default;
};
