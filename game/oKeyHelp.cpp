// ============================================================================
//  oKeyHelp.cpp
// ============================================================================
#include "oKeyHelp.h"

#include <memory>

#include "winInput.h"
#include "zDisk.h"
#include "zDisk_File.h"
#include "zObjectFactory.h"
#include "zConfig.h"
#include "zGrafix.h"
#include "zInput.h"
#include "zError.h"
#include "zSound.h"
#include "zView.h"

// Draws the key panel into a buffered view that hangs in the screen's view tree. The constructor
// builds that view, loads the pictures and draws once; after that Toggle adds or removes the view,
// and Redraw turns the current WinKeyState into blits. The pictures sit in one table shared by all
// overlays, filled by the first one that finds a screen. File names and loaded pictures share an
// index, so this list must keep the order of zTPicture.
const char* const oCKeyHelp::kPictureNames[NUM_PICTURES] = {
    "k-alt.pcx", "k-alth.pcx", "k-altp.pcx", "k-ctrl.pcx", "k-ctrlh.pcx", "k-ctrlp.pcx",
    "k-cup.pcx", "k-cdown.pcx", "k-cleft.pcx", "k-cright.pcx", "k-cnone.pcx", "k-both.pcx",
};

namespace {

zCImage2D* pictures[oCKeyHelp::NUM_PICTURES] = {};
int picturesLoaded = 0;

// The key codes the panel reads (extended cursor keys are the code + 256).
enum { kKeyCtrl = 17, kKeyAlt = 18, kKeyLeft = 293, kKeyUp = 294, kKeyRight = 295, kKeyDown = 296 };

bool Held(int code)
{
    // The highest code read here is 296, so WinKeyState needs at least 297 entries.
    return WinKeyState[code] != 0;
}

} // namespace

zCImage2D* oCKeyHelp::GetPicture(int index)
{
    if (index < 0 || index >= NUM_PICTURES)
        return nullptr;
    return pictures[index];
}

void oCKeyHelp::ReleasePictures()
{
    // The loop runs by reference so that each slot is cleared along with its picture; pointers
    // taken from GetPicture earlier are invalid afterwards.
    for (zCImage2D*& picture : pictures) {
        delete picture;
        picture = nullptr;
    }
    picturesLoaded = 0;
}

void oCKeyHelp::LoadPictures()
{
    if (picturesLoaded)
        return;
    // Set before the loop, so a missing picture is warned about once and not tried again by later
    // overlays; ReleasePictures clears it.
    picturesLoaded = 1;
    for (int i = 0; i < NUM_PICTURES; i++) {
        // The picture loader ends the program for a missing file: the panel
        // only reports it and goes without.
        std::unique_ptr<zFILE> file(zfactory ? zfactory->CreateZFile(kPictureNames[i]) : new zFILE_FILE(kPictureNames[i]));
        if (!file || !file->Exists()) {
            zLOG::Warn(zTEXT("U:KEYHELP: Picture not found: ") + kPictureNames[i]);
            continue;
        }
        auto* picture = new zCImage2D(zTEXT(kPictureNames[i]));
        if (picture->HasData()) {
            pictures[i] = picture;
            continue;
        }
        zLOG::Warn(zTEXT("U:KEYHELP: Picture could not be read: ") + kPictureNames[i]);
        delete picture;
    }
}

oCKeyHelp::oCKeyHelp()
{
    zconfig.ChangeDir(zDIR_TEX_DESKTOP);
    zCView* screen = zCView::s_screen;
    if (!screen) {
        zLOG::Warn("U:KEYHELP: No screen to show the key help on");
        return;
    }
    // On an 800 by 600 screen the panel runs from pixel 641 to 799 across and 541 to 599 down,
    // apart from rounding.
    const int x1 = zVIEW_VIRTUAL - screen->PixelToVirtualX(159);
    const int y1 = zVIEW_VIRTUAL - screen->PixelToVirtualY(59);
    view = new zCView(x1, y1, x1 + screen->PixelToVirtualX(158), y1 + screen->PixelToVirtualY(58), zVIEW_BUFFERED);
    screen->InsertChild(view);
    view->SetFlags(0x11);
    view->SetTransparentColor(zgfxColors[zGFX_BLACK]);
    view->SetAlpha(254);
    LoadPictures();
    Redraw();
}

oCKeyHelp::~oCKeyHelp()
{
    if (view && zCView::s_screen)
        zCView::s_screen->RemoveChild(view);
    delete view;
}

int oCKeyHelp::IsVisible() const
{
    return view && view->IsOpen() ? 1 : 0;
}

void oCKeyHelp::PlayEffect(const char* identifier)
{
    if (!zsound)
        return;
    if (zCSoundFX* effect = zsound->LoadSoundFXByIdentifier(zTEXT(identifier))) {
        zsound->PlaySound(effect, 0);
        effect->Release();
    }
}

void oCKeyHelp::Toggle()
{
    zCView* screen = zCView::s_screen;
    if (!view || !screen)
        return;
    if (view->IsOpen()) {
        screen->RemoveChild(view);
        PlayEffect("HELP_OFF");
        return;
    }
    // The view must be in the tree first, because Redraw returns at once while it is not open.
    screen->AddChild(view);
    Redraw();
    PlayEffect("HELP_ON");
}

void oCKeyHelp::Redraw()
{
    if (!IsVisible())
        return;
    // CTRL wins when ALT is held too.
    if (Held(kKeyCtrl)) {
        view->BlitImage(0, 0, pictures[CTRL_P]);
    } else if (Held(kKeyAlt)) {
        view->BlitImage(0, 0, pictures[ALT_P]);
    } else {
        view->BlitImage(0, 0, pictures[CTRL]);
        view->BlitImage(0, view->PixelToVirtualY(20), pictures[ALT]);
    }
    // One cursor picture is drawn, with up tested before down, left and right: up and left
    // together give CURSOR_UP, index 6, "k-cup.pcx".
    int cursor = CURSOR_NONE;
    if (Held(kKeyUp))
        cursor = CURSOR_UP;
    else if (Held(kKeyDown))
        cursor = CURSOR_DOWN;
    else if (Held(kKeyLeft))
        cursor = CURSOR_LEFT;
    else if (Held(kKeyRight))
        cursor = CURSOR_RIGHT;
    view->BlitImage(view->PixelToVirtualX(51), 0, pictures[cursor]);
}
