// ============================================================================
//  oItemContainer_Draw.cpp - the pictures of an item page: its two views,
//  the shared pictures, the items rendered row by row into the item view
//  (PrepareDraw, before the world) and the page put onto the screen with
//  arrows, markers, names and stack sizes (Draw, with the screen's views)
// ============================================================================
#include "oItemContainer.h"

#include "zConfig.h"
#include "zGrafix.h"
#include "zPolygon.h"
#include "zRenderer.h"
#include "zSound.h"
#include "zView.h"
#include "zWorld.h"

#include <algorithm>

namespace {

constexpr int kPageWidthPx = 81;
constexpr int kPageHeightPx = 398;
constexpr int kCellWidthPx = 80;
constexpr int kCellHeightPx = 66;
constexpr int kCameraLightRange = 50000;

enum { PIC_CHEST, PIC_EQUIP, PIC_CURSOR, PIC_CURSOR_EQUIP, PIC_LEFT, PIC_RIGHT, PIC_UP, PIC_DOWN, PIC_COUNT };
const char* const kPictureNames[PIC_COUNT] = {
    "invchest.tga", "equip.tga", "cursor.tga", "cursor_equip.tga", "arroleft.tga", "arrorite.tga", "arroup.tga",
    "arrodown.tga",
};
zCImage2D* s_pictures[PIC_COUNT] = {};

// The inventory's category icons, by list.
const char* const kIconNames[oCNpcInventory2::kNumCategories] = {
    "invchest.tga", "invswo.tga", "invbow.tga", "invchest.tga", "invmail.tga", "invfood.tga", "invchest.tga",
    "invmisc.tga", "invkey.tga",
};
zCImage2D* s_icons[oCNpcInventory2::kNumCategories] = {};

bool Usable(const zCImage2D* picture)
{
    return picture && picture->GetPixels() && picture->GetColorBits() == 16;
}

zCImage2D* LoadOnce(zCImage2D*& slot, const char* name)
{
    if (!slot)
        slot = new zCImage2D(zTEXT(name));
    return slot;
}

// A 16-bit picture onto the screen at a pixel position, its parts in the
// key colour left out.
void BlitPicture(const zCImage2D* picture, int x, int y, int alpha, uint32_t keyColour)
{
    if (!zrenderer || !Usable(picture))
        return;
    zrenderer->Vid_SetBlitTarget(int(keyColour));
    zrenderer->Vid_BeginBlitTarget();
    zrenderer->Vid_BlitGfx(reinterpret_cast<const uint16_t*>(picture->GetPixels()), picture->GetWidth(),
                           picture->GetHeight(), x, y, alpha);
    zrenderer->Vid_EndBlitTarget();
}

int ScreenPxX(int v) { return zCView::s_screen ? zCView::s_screen->VirtualToPixelX(v) : v; }
int ScreenPxY(int v) { return zCView::s_screen ? zCView::s_screen->VirtualToPixelY(v) : v; }

} // namespace

void oCItemContainer2::PlayPageSound(const char* identifier)
{
    if (!zsound)
        return;
    if (zCSoundFX* sfx = zsound->LoadSoundFXByIdentifier(identifier)) {
        zsound->PlaySound(sfx, 0);
        sfx->Release();
    }
}

void oCItemContainer2::ReleaseTextures()
{
    for (zCImage2D*& picture : s_pictures) {
        delete picture;
        picture = nullptr;
    }
    for (zCImage2D*& icon : s_icons) {
        delete icon;
        icon = nullptr;
    }
}

void oCItemContainer2::LoadTextures()
{
    // Only the drawing needs them: without the 2D layer nothing is loaded.
    // The directory is changed on every call, not only on the first: the
    // page's background is read from it right after (CreateView), and any
    // other loader may have left another directory current since.
    if (zCView::s_screen) {
        zconfig.ChangeDir(zDIR_TEX_DESKTOP);
        for (int i = 0; i < PIC_COUNT; i++)
            LoadOnce(s_pictures[i], kPictureNames[i]);
    }
    keyPixel = zCImage2D::RGBToPixel(0, 255, 255);
    keyColour = 0x00FFFF00;
}

void oCNpcInventory2::LoadTextures()
{
    oCItemContainer2::LoadTextures();                          // in the desktop directory now
    if (zCView::s_screen)
        for (int i = 0; i < kNumCategories; i++)
            LoadOnce(s_icons[i], kIconNames[i]);
}

void oCItemContainer2::GetSize(int& width, int& height) const
{
    width = zCView::s_screen ? zCView::s_screen->PixelToVirtualX(kPageWidthPx) : kPageWidthPx;
    height = zCView::s_screen ? zCView::s_screen->PixelToVirtualY(kPageHeightPx) : kPageHeightPx;
}

// ---- The views ------------------------------------------------------------------------------------------------
void oCItemContainer2::CreateView(int x, int y)
{
    rightSide = x > 4095 ? 1 : 0;
    posX = x;
    posY = y;
    LoadTextures();
    int width = 0, height = 0;
    GetSize(width, height);
    // Without the 2D layer (tools, tests) the page has no views and draws nothing.
    if (zCView* screen = zCView::s_screen) {
        delete backgroundView;
        delete itemView;
        backgroundView = new zCView(x, y, x + width, y + height, zVIEW_BUFFERED);
        itemView = new zCView(x, y, x + width, y + height, zVIEW_BUFFERED);
        // Placed as children of the screen for their pixel sizes, then taken
        // out: the page blits them itself.
        for (zCView* view : {backgroundView, itemView}) {
            screen->InsertChild(view);
            screen->RemoveChild(view);
        }
        backgroundView->LoadBackgroundByName("inv-bg.tga");
        backgroundView->SetFlags(zVIEW_KEYED);
        backgroundView->SetTransparentColor(keyPixel);
        cellWidth = backgroundView->PixelToVirtualX(kCellWidthPx);
        cellHeight = backgroundView->PixelToVirtualY(kCellHeightPx);
        iconX = backgroundView->PixelToVirtualX(7);
        iconY = backgroundView->PixelToVirtualY(8);
    }
    PlayPageSound("INV_OPEN");
}

void oCItemContainer2::BlitToScreen(zCView* view, int alpha, bool keyed)
{
    if (!zrenderer || !view || view->GetBytesPerPixel() != 2 || !view->GetPixels())
        return;
    int x = 0, y = 0;
    view->GetPos(x, y);
    if (keyed) {
        zrenderer->Vid_SetBlitTarget(int(keyColour));
        zrenderer->Vid_BeginBlitTarget();
    }
    zrenderer->Vid_BlitGfx(reinterpret_cast<const uint16_t*>(view->GetPixels()), view->GetPixelWidth(),
                           view->GetPixelHeight(), ScreenPxX(x), ScreenPxY(y), alpha);
    if (keyed)
        zrenderer->Vid_EndBlitTarget();
}

// ---- The item pictures ---------------------------------------------------------------------------------------------
void oCItemContainer2::PrepareDraw()
{
    if (!open)
        return;
    prepared = 1;
    zCView* screen = zCView::s_screen;
    if (!backgroundView || !itemView || !screen)
        return;
    zCWorld* world = new zCWorld;
    // The cell the items are drawn in lies at the screen's origin, whatever
    // the page's place: a camera draws into its view's size from the
    // board's corner, so a cell taken from the page's own place (the right
    // edge for the inventory) was read back where nothing was drawn.
    zCView* cell = new zCView(0, 0, screen->PixelToVirtualX(kCellWidthPx) - 1,
                              screen->PixelToVirtualY(kCellHeightPx) - 1, zVIEW_BUFFERED);
    screen->InsertChild(cell);
    const int lightRange = zCPolygon::s_camLightRange;
    zCPolygon::s_camLightRange = kCameraLightRange;
    itemView->Fill(keyPixel);

    int rowX = backgroundView->PixelToVirtualX(1), rowY = backgroundView->PixelToVirtualY(65);
    oCItem* first = GetFirstVisible();
    int index = firstVisible;
    bool reached = false;
    for (oTItemList* at = contents ? contents->next : nullptr; at && index < firstVisible + rows; at = at->next) {
        reached = reached || at->data == first;
        if (!reached)
            continue;                                           // up to the first visible node
        oCItem* item = at->data;
        const bool selectedHere = active && index == selected;
        if (selectedHere)
            item->zoom = std::min(item->zoom + item->GetZoomStep(), item->zoomDistance);
        else if (item->zoom > 0.0f)
            item->zoom = std::max(item->zoom - item->GetZoomStep(), 0.0f);
        item->RenderIntoView(world, cell, -item->zoom);
        int cx = 0, cy = 0;
        cell->GetPos(cx, cy);
        if (zrenderer && cell->GetPixels() && cell->GetBytesPerPixel() == 2)
            zrenderer->Vid_GetRect(cell->GetPixels(), cell->GetPixelWidth(), cell->GetPixelHeight(),
                                   cell->GetPitch(), ScreenPxX(cx), ScreenPxY(cy));
        if (item->amount > 1) {
            const zTEXT number(item->amount);
            cell->SetFontColor(zCImage2D::RGBToPixel(255, 255, 255));
            const int x = zVIEW_VIRTUAL - cell->GetTextWidth(number) - cell->GetTextWidth("0 ");
            const int y = zVIEW_VIRTUAL - cell->GetFontHeight() * 3 / 2;
            cell->PrintText(std::max(x, 0), std::max(y, 0), number);
        }
        if (cell->GetBuffer())                                  // view pictures are placed in virtual units
            itemView->BlitImageTransparent(rowX, rowY, cell->GetBuffer(), keyPixel);
        rowY += cellHeight;
        index++;
    }

    screen->RemoveChild(cell);
    delete cell;
    zCPolygon::s_camLightRange = lightRange;
    delete world;
}

// ---- The page on the screen ---------------------------------------------------------------------------------------
void oCItemContainer2::DrawCategoryIcon()
{
    if (backgroundView && Usable(s_pictures[PIC_CHEST]))
        backgroundView->BlitImageTransparent(iconX, iconY, s_pictures[PIC_CHEST], keyPixel);
}

void oCNpcInventory2::DrawCategoryIcon()
{
    zCImage2D* icon = current >= 0 && current < kNumCategories ? s_icons[current] : nullptr;
    if (backgroundView && Usable(icon))
        backgroundView->BlitImageTransparent(iconX, iconY, icon, keyPixel);
}

void oCItemContainer2::DrawMarker(zCImage2D* picture, int rowTopPx)
{
    if (!Usable(picture))
        return;
    int x = 0, y = 0;
    GetPosition(x, y);
    const int left = ScreenPxX(x) + 40 - picture->GetWidth() / 2;
    const int excess = picture->GetHeight() - kCellHeightPx;
    BlitPicture(picture, left, rowTopPx - (excess > 0 ? excess / 2 : 0), 254, keyColour);
}

void oCItemContainer2::Draw()
{
    if (!open || !prepared || !backgroundView || !itemView)
        return;
    backgroundView->Clear();                                                    // 1
    DrawCategoryIcon();
    const int n = GetNumItems();                                                // 2
    oCItem* first = GetFirstVisible();
    auto arrow = [this](zCImage2D* picture, int yPx, int rightSideX) {
        if (!Usable(picture))
            return;
        const int x = rightSide ? rightSideX : kPageWidthPx - picture->GetWidth();
        backgroundView->BlitImageTransparent(backgroundView->PixelToVirtualX(x), backgroundView->PixelToVirtualY(yPx),
                                             picture, keyPixel);
    };
    if (firstVisible + rows < n)
        arrow(s_pictures[PIC_DOWN], 370, 0);
    if (firstVisible > 0)
        arrow(s_pictures[PIC_UP], 65, -1);
    BlitToScreen(backgroundView, 255, true);                                   // 3

    int pageX = 0, pageY = 0;                                                   // 4
    GetPosition(pageX, pageY);
    int width = 0, height = 0;
    GetSize(width, height);
    zCView* screen = zCView::s_screen;
    int rowTop = ScreenPxY(pageY) + 65;
    int index = firstVisible;
    bool reached = false;
    for (oTItemList* at = contents ? contents->next : nullptr; at && index < firstVisible + rows; at = at->next) {
        reached = reached || at->data == first;
        if (!reached)
            continue;
        oCItem* item = at->data;
        const bool selectedHere = active && index == selected;
        if (item->HasFlag(ITEM_EQUIPPED))
            DrawMarker(s_pictures[selectedHere ? PIC_CURSOR_EQUIP : PIC_EQUIP], rowTop);
        else if (selectedHere)
            DrawMarker(s_pictures[PIC_CURSOR], rowTop);
        // The name of the selected item; a stack's amount is part of its
        // picture (PrepareDraw).
        if (screen && selectedHere) {
            const zTEXT name = item->GetName();
            const int nameY = screen->PixelToVirtualY(rowTop + kCellHeightPx);
            const int nameX = rightSide ? pageX - screen->GetTextWidth(name) : pageX + width;
            screen->PrintText(std::max(nameX, 0), std::min(nameY, zVIEW_VIRTUAL - 1), name);
        }
        rowTop += kCellHeightPx;
        index++;
    }
    BlitToScreen(itemView, 255, true);                                        // 5
}
