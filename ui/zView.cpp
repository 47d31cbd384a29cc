// ============================================================================
//  zView.cpp - the view record, coordinate conversions, the tree and the
//  background
// ============================================================================
#include "zView.h"

#include "zFont.h"
#include "zGrafix.h"
#include "zRenderer.h"

#include <algorithm>
#include <climits>
#include <cmath>

// Keeps a tree of views, each with its own 8192-unit virtual grid laid over its pixel rectangle.
// Init gives a view provisional sizes; InsertChild fixes its pixel size, buffer and absolute
// position and appends it to the parent's child list, whose last entry lies on top. The position
// is kept twice, in the parent's units (vx, vy) and in those of the screen view (screenX,
// screenY), so a move must update both. Screen units come from s_screen, with another view
// standing in when there is none.
zCView* zCView::s_screen = nullptr;
zCView* zCView::s_focus = nullptr;
zCView* zCView::s_viewList = nullptr;
zCView* zCView::s_textWindowView = nullptr;
int     zCView::s_debugInfo = 0;

// ---- Construction ------------------------------------------------------------------------------------------
zCView::zCView()
    : redrawCounter(0), open(0), buffer(nullptr), pixels(nullptr), mode(0), flags(0), internalState(0),
      background(nullptr), backgroundColor(0), firstChild(nullptr), nextSibling(nullptr), prevSibling(nullptr),
      parent(nullptr), lastChild(nullptr), clipX1(0), clipY1(0), clipX2(0), clipY2(0), pixelWidth(0),
      pixelHeight(0), pitch(0), vx(0), vy(0), vWidth(0), vHeight(0), screenX(0), screenY(0), screenWidth(0),
      screenHeight(0), font(nullptr), fontColor(0), winX1(0), winY1(0), winX2(0), winY2(0), textY(0), cursorX(0),
      cursorY(0), linesShown(0), lineCount(0), lastLine(nullptr), firstLine(nullptr), transparentColor(0),
      alpha(0), alphaFunc(0), autoScrollPeriod(0.0f), autoScrollTime(0.0f), nextView(nullptr), keyFunc(nullptr),
      inputHandler(nullptr), drawUnclippedEntry(0), writers(&zGetViewWriters(0)), bytesPerPixel(0), transparentKey16(0),
      inViewList(0)
{
}

zCView::zCView(int x1, int y1, int x2, int y2, int viewMode) : zCView()
{
    Init(x1, y1, x2, y2, viewMode);
}

// Corners are inclusive: x1 100 and x2 299 make a width of 200. Flags, font, current line and
// parent are reset, so InsertChild, which runs Init again on caption views, has to save what it
// wants to keep.
void zCView::Init(int x1, int y1, int x2, int y2, int viewMode)
{
    vx = x1;
    vy = y1;
    vWidth = x2 - x1 + 1;
    vHeight = y2 - y1 + 1;
    open = 0;
    mode = viewMode;
    flags = 0;
    SetFlags(zVIEW_CENTER_LINES);
    winX1 = 0;
    winY1 = 0;
    winX2 = zVIEW_VIRTUAL - 1;
    winY2 = zVIEW_VIRTUAL - 1;

    zTRndScreenInfo rnd = zGetRendererScreen();
    SetWriters(rnd.bitsPerPixel);
    if (mode == zVIEW_SCREEN) {
        SetPixelGeometry(rnd.width, rnd.height, rnd.pitch);
    } else {
        // Only provisional: the real parent is not known yet, so the screen stands in for it and
        // InsertChild works the size out again.
        int w = s_screen ? s_screen->VirtualToPixelX(vWidth) : ScreenVirtualToPixelX(vWidth);
        int h = s_screen ? s_screen->VirtualToPixelY(vHeight) : ScreenVirtualToPixelY(vHeight);
        SetPixelGeometry(w, h, mode == zVIEW_BUFFERED ? w * bytesPerPixel : rnd.pitch);
    }
    screenX = x1;
    screenY = y1;
    screenWidth = vWidth;
    screenHeight = vHeight;

    background = nullptr;
    backgroundColor = zgfxColors[zGFX_BLACK];
    font = zCFontSet::s_fontSet ? zCFontSet::s_fontSet->GetFont(0) : nullptr;
    fontColor = zgfxColors[zGFX_WHITE];
    cursorX = cursorY = 0;
    linesShown = 0;
    currentLine.clear();

    firstChild = lastChild = nextSibling = prevSibling = nullptr;
    // Named as parent without the view being in its child list, so only open shows whether the
    // view is inserted.
    parent = s_screen;
    keyFunc = nullptr;
    inputHandler = nullptr;
    transparentColor = 0;
    alpha = 254;
    alphaFunc = zRND_ALPHA_FUNC_BLEND;
    // Init can run twice on one view; linking it a second time would make the list loop.
    if (!inViewList) {
        nextView = s_viewList;
        s_viewList = this;
        inViewList = 1;
    }
}

// Sets no size yet: InsertChild sees zVIEW_FIT_CAPTION, measures the text and calls Init then.
void zCView::InitFromText(int x, int y, const zTEXT& text, int viewMode)
{
    vx = x;
    vy = y;
    currentLine = text;
    mode = viewMode;
    flags = zVIEW_FIT_CAPTION;
}

// Deleting an open view takes it out of the parent that actually holds it
// (not just the screen view), and its children are detached, so neither
// side keeps a pointer to freed memory.
zCView::~zCView()
{
    if (open && parent)
        parent->RemoveChild(this);
    for (zCView* child = firstChild; child;) {
        zCView* next = child->nextSibling;
        child->open = 0;
        child->parent = nullptr;
        child->nextSibling = child->prevSibling = nullptr;
        child = next;
    }
    firstChild = lastChild = nullptr;
    // Views made for this one but never inserted still name it as their parent.
    for (zCView* v = s_viewList; v; v = v->nextView)
        if (v->parent == this)
            v->parent = nullptr;
    if (s_focus == this)
        s_focus = nullptr;
    if (s_textWindowView == this)
        s_textWindowView = nullptr;
    if (s_screen == this)
        s_screen = nullptr;
    FreeTextLines();
    delete background;
    delete buffer;
    background = buffer = nullptr;
    pixels = nullptr;
    UnlinkFromViewList();
}

void zCView::UnlinkFromViewList()
{
    if (!inViewList)
        return;
    for (zCView** at = &s_viewList; *at; at = &(*at)->nextView)
        if (*at == this) {
            *at = nextView;
            break;
        }
    nextView = nullptr;
    inViewList = 0;
}

void zCView::SetPixelGeometry(int width, int height, int rowBytes)
{
    pixelWidth = width;
    pixelHeight = height;
    clipX1 = 0;
    clipY1 = 0;
    clipX2 = width - 1;
    clipY2 = height - 1;
    pitch = rowBytes;
}

void zCView::SetWriters(int bitsPerPixel)
{
    writers = &zGetViewWriters(bitsPerPixel);
    bytesPerPixel = bitsPerPixel / 8;
}

// Frees the old pixels together with what was drawn in them; pixels only points into buffer and
// has to be fetched again each time.
void zCView::NewBuffer()
{
    delete buffer;
    buffer = new zCImage2D(pixelWidth, pixelHeight);
    pixels = buffer->GetPixels();
}

// ---- Conversions ----------------------------------------------------------------------------------------------
int zCView::Round(float f)
{
    // Casting NaN or an out-of-range float to int is undefined, so those cases are settled before
    // the cast. Halves go away from zero: 2.5 gives 3 and -2.5 gives -3.
    if (!(f == f))
        return 0;
    if (f >= float(INT_MAX))
        return INT_MAX;
    if (f <= float(INT_MIN))
        return INT_MIN;
    return f > 0.0f ? int(f + 0.5f) : int(f - 0.5f);
}

namespace {

// 32-bit products and shifts wrap as the system's ints do, without overflow.
int Mul32(int a, int b) { return int(uint32_t(a) * uint32_t(b)); }

// On a view 640 pixels wide, 4096 * 640 / 8192 = 320. One pixel then covers 12.8 units, so 5 units
// round to 0 pixels.
int ToPixel(int v, int size) { return zCView::Round(float(Mul32(v, size)) * (1.0f / 8192.0f)); }

// The way back: 320 * 8192 / 640 = 4096, and 1 pixel gives 13. Because of the rounding, a trip
// through pixels need not return the same number.
int ToVirtual(int p, int size)
{
    if (size == 0)
        return 0;
    return zCView::Round(float(Mul32(p, 8192)) / float(size));
}

} // namespace

int zCView::VirtualToPixelX(int v) const { return ToPixel(v, pixelWidth); }
int zCView::VirtualToPixelY(int v) const { return ToPixel(v, pixelHeight); }
int zCView::PixelToVirtualX(int p) const { return ToVirtual(p, pixelWidth); }
int zCView::PixelToVirtualY(int p) const { return ToVirtual(p, pixelHeight); }

// ---- Tree -----------------------------------------------------------------------------------------------------
void zCView::RaiseRedraw()
{
    if (s_screen && s_screen->redrawCounter < 2)
        s_screen->redrawCounter = 2;
}

// Goes from this view's units over pixels to screen units: in a parent 320 pixels wide at screenX
// 1000 on a 640-pixel screen, vx 4096 is 160 pixels or 2048 screen units, and the child lands at
// 3048.
void zCView::PlaceInScreen(zCView* child) const
{
    zCView* screen = s_screen ? s_screen : child;
    child->screenX = screen->PixelToVirtualX(VirtualToPixelX(child->vx)) + screenX;
    child->screenY = screen->PixelToVirtualY(VirtualToPixelY(child->vy)) + screenY;
}

void zCView::InsertChild(zCView* child)
{
    if (!child)
        return;
    // This view measures the text, with the child's font borrowed, so that width and height come
    // in its own units. Init wipes the child's text and font, hence the saved copies; the child
    // also takes on this view's flags.
    if (child->flags & zVIEW_FIT_CAPTION) {
        zCBitmapFont* ownFont = font;
        zCBitmapFont* childFont = child->font;
        font = childFont;
        int w = GetTextWidth(child->currentLine);
        int h = GetFontHeight();
        zTEXT text = child->currentLine;
        child->Init(child->vx, child->vy, child->vx + w, child->vy + h, child->mode);
        child->currentLine = text;
        child->flags |= flags;
        font = ownFont;
        child->font = childFont;
    }
    // The pixel size comes first: placing falls back on it when there is no screen view, and the
    // buffer is allocated from it.
    int w = VirtualToPixelX(child->vWidth), h = VirtualToPixelY(child->vHeight);
    child->SetPixelGeometry(w, h, w * child->bytesPerPixel);
    PlaceInScreen(child);
    if (child->mode == zVIEW_BUFFERED)
        child->NewBuffer();
    child->parent = this;
    AddChild(child);
    zCView* screen = s_screen ? s_screen : this;
    child->screenWidth = screen->PixelToVirtualX(w);
    child->screenHeight = screen->PixelToVirtualY(h);
    if (child->flags & zVIEW_FOCUS)
        s_focus = child;
    if (open)
        RaiseRedraw();
}

// Appends the child as the topmost one. An open child is ignored, so moving a view to another
// parent or to the top takes a RemoveChild first.
void zCView::AddChild(zCView* child)
{
    if (!child || child->open)
        return;
    if (this != s_screen)
        PlaceInScreen(child);
    child->parent = this;
    child->prevSibling = lastChild;
    child->nextSibling = nullptr;
    if (lastChild)
        lastChild->nextSibling = child;
    else
        firstChild = child;
    lastChild = child;
    child->open = 1;
    if (child->flags & zVIEW_FOCUS)
        s_focus = child;
    if (open)
        RaiseRedraw();
}

// Unlinks without deleting and returns 2, or 0 if the child is not open or not in this list. The
// child's parent pointer stays set; open is what marks it as taken out.
int zCView::RemoveChild(zCView* child)
{
    if (!child || !child->open)
        return 0;
    if (child->flags & zVIEW_FOCUS)
        s_focus = nullptr;
    for (zCView* c = firstChild; c; c = c->nextSibling) {
        if (c != child)
            continue;
        if (c->prevSibling)
            c->prevSibling->nextSibling = c->nextSibling;
        else
            firstChild = c->nextSibling;
        if (c->nextSibling)
            c->nextSibling->prevSibling = c->prevSibling;
        else
            lastChild = c->prevSibling;
        c->nextSibling = c->prevSibling = nullptr;
        c->open = 0;
        if (open)
            RaiseRedraw();
        return 2;
    }
    return 0;
}

namespace {

void ShiftDescendants(zCView* view, int dx, int dy, void (*shift)(zCView*, int, int))
{
    for (zCView* c = view->GetFirstChild(); c; c = c->GetNextSibling()) {
        shift(c, dx, dy);
        ShiftDescendants(c, dx, dy, shift);
    }
}

} // namespace

void zCView::SetPos(int newX, int newY, int force)
{
    if (!(flags & zVIEW_DRAGGABLE) && !force)
        return;
    if (newX == screenX && newY == screenY)
        return;
    const int dx = newX - screenX, dy = newY - screenY;
    // Descendants store absolute screen positions too, so they all shift by the same amount.
    ShiftDescendants(this, dx, dy, [](zCView* v, int x, int y) {
        v->screenX += x;
        v->screenY += y;
    });
    screenX = newX;
    screenY = newY;
    const zCView* screen = s_screen ? s_screen : this;
    const zCView* p = parent ? parent : screen;
    // Turns the shift from screen units into the parent's: 100 units on a 640-pixel screen are 200
    // in a parent 320 pixels wide. The test avoids a division by zero.
    if (p->pixelWidth > 0)
        vx += Round(float(int64_t(dx) * screen->pixelWidth) / float(p->pixelWidth));
    if (p->pixelHeight > 0)
        vy += Round(float(int64_t(dy) * screen->pixelHeight) / float(p->pixelHeight));
    if (open)
        RaiseRedraw();
}

// Takes the size in the parent's units. A negative or unchanged size returns at once; otherwise
// the background is painted again, and text printed before has to be printed anew by the caller.
void zCView::SetSize(int width, int height)
{
    if (width < 0 || height < 0 || (width == vWidth && height == vHeight))
        return;
    vWidth = width;
    vHeight = height;
    const zCView* p = parent ? parent : (s_screen ? s_screen : this);
    int w = p->VirtualToPixelX(width), h = p->VirtualToPixelY(height);
    SetPixelGeometry(w, h, mode == zVIEW_BUFFERED ? w * bytesPerPixel : pitch);
    const zCView* screen = s_screen ? s_screen : this;
    screenWidth = screen->PixelToVirtualX(w);
    screenHeight = screen->PixelToVirtualY(h);
    if (buffer)
        NewBuffer();
    Clear();
    if (open)
        RaiseRedraw();
}

void zCView::GetPos(int& x, int& y) const
{
    x = screenX;
    y = screenY;
}

// Corners are inclusive screen coordinates. After clipping they may cross, x2 below x1, and
// FindViewAt then matches no point in the view.
void zCView::GetScreenRect(int& x1, int& y1, int& x2, int& y2) const
{
    const zCView* screen = s_screen ? s_screen : this;
    x1 = screenX;
    y1 = screenY;
    x2 = x1 + screen->PixelToVirtualX(pixelWidth) - 1;
    y2 = y1 + screen->PixelToVirtualY(pixelHeight) - 1;
    if ((flags & zVIEW_UNCLIPPED) || !parent)
        return;
    const int px1 = parent->vx, py1 = parent->vy;
    const int px2 = parent->vx + parent->vWidth - 1, py2 = parent->vy + parent->vHeight - 1;
    x1 = std::max(x1, px1);
    y1 = std::max(y1, py1);
    x2 = std::min(x2, px2);
    y2 = std::min(y2, py2);
}

zCView* zCView::FindViewAt(int x, int y)
{
    // Runs from the last child back, top to bottom, and asks a view's children before the view
    // itself, so the deepest hit in the topmost branch wins. The view being searched is not
    // returned itself.
    for (zCView* c = lastChild; c; c = c->prevSibling) {
        if (c->firstChild)
            if (zCView* found = c->FindViewAt(x, y))
                return found;
        int x1, y1, x2, y2;
        c->GetScreenRect(x1, y1, x2, y2);
        if (x >= x1 && x <= x2 && y >= y1 && y <= y2)
            return c;
    }
    return nullptr;
}

// Moves the view to the end of its parent's list, then does the same for its ancestors, until the
// screen view, a zVIEW_NO_RAISE view or a renderer view is reached.
void zCView::RaiseToTop()
{
    for (zCView* v = this; v->parent && !(v->flags & zVIEW_NO_RAISE) && v->mode != zVIEW_RENDERER;) {
        if (v == s_screen)
            break;
        zCView* p = v->parent;
        p->RemoveChild(v);
        p->AddChild(v);
        v = p;
    }
}

// ---- Appearance --------------------------------------------------------------------------------------------------
void zCView::SetFlags(int bits)
{
    flags |= bits;
    drawUnclippedEntry = (flags & zVIEW_UNCLIPPED) ? 1 : 0;
}

void zCView::SetBackgroundColor(int color)
{
    delete background;
    background = nullptr;
    backgroundColor = color;
    Fill(color);
    if (open)
        RaiseRedraw();
}

void zCView::LoadBackground(const char* fileName)
{
    LoadBackgroundByName(zTEXT(fileName));
}

void zCView::LoadBackgroundByName(const zTEXT& fileName)
{
    delete background;
    background = new zCImage2D(fileName);
    // A failed load leaves no background image; the pixels on show stay as they are, and the next
    // Clear fills with backgroundColor.
    if (!background->GetPixels()) {
        delete background;
        background = nullptr;
        return;
    }
    BlitImageStretched(0, 0, zVIEW_VIRTUAL - 1, zVIEW_VIRTUAL - 1, background);
    if (open)
        RaiseRedraw();
}

void zCView::Clear()
{
    if (background)
        BlitImageStretched(0, 0, zVIEW_VIRTUAL - 1, zVIEW_VIRTUAL - 1, background);
    else
        Fill(backgroundColor);
    if (open)
        RaiseRedraw();
    // Printed last, since the fill would cover it.
    if (flags & zVIEW_CAPTION)
        PrintText(0, 0, caption);
}

void zCView::GetViewport(int& x, int& y, int& width, int& height, int& rowBytes, void*& pixelsOut,
                         int& bitsPerPixel) const
{
    const zCView* screen = s_screen ? s_screen : this;
    x = screen->VirtualToPixelX(screenX);
    y = screen->VirtualToPixelY(screenY);
    width = pixelWidth;
    height = pixelHeight;
    rowBytes = pitch;
    // Points into memory the view keeps, and goes stale when NewBuffer replaces it, for instance
    // in SetSize.
    pixelsOut = pixels;
    bitsPerPixel = zGetRendererScreen().bitsPerPixel;
}
