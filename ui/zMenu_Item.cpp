// ============================================================================
//  zMenu_Item.cpp - the item factory and registry, the base item (drawing,
//  animation, glow, effects, the line editor), text items and buttons
// ============================================================================
#include "zMenu_Item.h"

#include "zConfig.h"
#include "zError.h"
#include "zFont.h"
#include "zGrafix.h"
#include "zMenu.h"
#include "zParser.h"
#include "zRenderer.h"
#include "zoption.h"
#include "winInput.h"

#include <algorithm>
#include <cmath>
#include <vector>

namespace {

// The pointers own nothing and count as no reference: SetByScript enters an item through Register
// and the item's destructor takes it out. Lookups are binary searches, so the order must hold at
// all times.
std::vector<zCMenuItem*> s_items;           // the registry, by name in unsigned byte order
zCMenuItem*             s_prototype = nullptr;

bool NameLess(const zCMenuItem* i, const zTEXT& key) { return i->GetName() < key; }

// GetSelectActionParam returns a reference, so the empty text for a bad index has to outlive the
// call.
const zTEXT kEmpty;

// Create binds one shared prototype again and again. Clearing these arrays first keeps actions and
// functions of the previously bound item from lingering.
void ClearBlock(zTMenuItemBlock& b)
{
    for (int& a : b.selectActions)
        a = 0;
    for (int& f : b.eventFunctions)
        f = 0;
}

} // namespace

zCMenuEffectHost* zCMenuItem::effectHost = nullptr;

// ---- Module ------------------------------------------------------------------------------------------------------
void zCMenuItem::Startup()
{
    if (!s_prototype)
        s_prototype = new zCMenuItem;
}

// Adds no reference, so the caller only borrows the item. The search gives the first name not less
// than the key, hence the equality test: with A and C registered, B lands on C and the result is
// null.
zCMenuItem* zCMenuItem::GetByName(const zTEXT& itemName)
{
    zTEXT key = itemName;
    key.ToUpper();
    auto at = std::lower_bound(s_items.begin(), s_items.end(), key, NameLess);
    return at != s_items.end() && (*at)->GetName() == key ? *at : nullptr;
}

int zCMenuItem::GetRegistryCount() { return int(s_items.size()); }

void zCMenuItem::ResetState()
{
    // Each delete runs the destructor, which erases the item from s_items, so the loop ends by
    // itself. Reference counts are ignored here, and outside pointers to items become invalid.
    while (!s_items.empty())
        delete s_items.back();
    delete s_prototype;
    s_prototype = nullptr;
    // Cleared last because the destructors above still use the host to remove effect vobs.
    effectHost = nullptr;
}

// Works in two passes: the script instance is bound to the prototype just to learn its type, then
// an object of the matching class is made and binds its own block. The caller owes one Release for
// each item it gets.
zCMenuItem* zCMenuItem::Create(const zTEXT& itemName)
{
    zTEXT key = itemName;
    key.ToUpper();
    if (key.empty())
        return nullptr;
    // A registered item comes back as it is, with its current text, flags and state; the script is
    // not read again.
    if (zCMenuItem* known = GetByName(key)) {
        known->AddRef();
        return known;
    }
    zCScriptParser* parser = zCMenu::GetParser();
    if (!parser || parser->GetIndex(key) < 0) {
        zLOG::Report(zERR_FATAL, 8000, "C: zmenu_item.cpp(zCMenuItem::Create): MenuItem not known: " + key);
        return nullptr;
    }
    Startup();
    ClearBlock(s_prototype->block);
    if (!zMenuBindBlock(key, &s_prototype->block, sizeof(zTMenuItemBlock), "zmenu_item.cpp(zCMenuItem::Create)"))
        return nullptr;
    zCMenuItem* item = nullptr;
    switch (s_prototype->block.itemType) {
    case zMENU_ITEM_TEXT: item = new zCMenuItemText; break;
    case zMENU_ITEM_SLIDER: item = new zCMenuItemSlider; break;
    case zMENU_ITEM_INPUT: item = new zCMenuItemInput; break;
    case zMENU_ITEM_LISTBOX: item = new zCListBox; break;
    case zMENU_ITEM_BUTTON: item = new zCMenuItemButton; break;
    default:
        zLOG::Report(zERR_FATAL, 8000,
                     "C: zmenu_item.cpp(zCMenuItem::Create): Illegal item type: " + zTEXT(s_prototype->block.itemType));
        return nullptr;
    }
    // SetByScript has to come first, because InitView takes position, size and text from the bound
    // block. Both run after construction, so the derived SetByScript is the one called. The
    // initial reference count of 1 belongs to the caller.
    item->SetByScript(key);
    item->InitView();
    return item;
}

// ---- Construction ---------------------------------------------------------------------------------------------------
zCMenuItem::zCMenuItem()
{
    ClearBlock(block);
    block.itemType = 0;
    block.itemFlags = 0;
    block.alpha = 0;
    block.startX = block.startY = block.posX = block.posY = 0;
    block.textX = block.textY = block.effectAnchorX = block.effectAnchorY = 0;
    block.width = block.height = 0;
    block.reserved1 = block.reserved2 = 0;
    block.userFloats[0] = block.userFloats[1] = 0.0f;
}

zCMenuItem::~zCMenuItem()
{
    // Inside a destructor this reaches the base version even for a derived item, so whatever a
    // derived RemoveFromWindow releases must be handled in that class's own destructor.
    RemoveFromWindow();
    if (GetInputHandler() == this)
        SetInputHandler(nullptr);
    Unregister();
    // Cleared before ownFont is freed, so the view's destructor, which runs afterwards, finds no
    // pointer to a dead font.
    font = nullptr;
    delete ownFont;
}

// Lookups convert their key to upper case, so a name must be stored that way to be found. Set the
// name before Register: the registry is not sorted again after a change.
void zCMenuItem::SetName(const zTEXT& text)
{
    name = text;
    name.ToUpper();
}

void zCMenuItem::Register()
{
    if (registered)
        return;
    // An equal name is inserted in front of the existing one, so GetByName then finds the item
    // registered last.
    s_items.insert(std::lower_bound(s_items.begin(), s_items.end(), name, NameLess), this);
    registered = 1;
}

void zCMenuItem::Unregister()
{
    if (!registered)
        return;
    // Searches by address instead of by name, which picks the right entry even among equal names.
    auto at = std::find(s_items.begin(), s_items.end(), this);
    if (at != s_items.end())
        s_items.erase(at);
    registered = 0;
}

// After a result of 1 the pointer is dead. Two Create calls for one name leave the count at 2, so
// the first Release returns 0 and the second deletes.
int zCMenuItem::Release()
{
    if (--refCount > 0)
        return 0;
    delete this;
    return 1;
}

const zTEXT& zCMenuItem::GetSelectActionParam(int i) const
{
    return i >= 0 && i < 5 ? block.selectActionParams[i].Get() : kEmpty;
}

// For a name the parser does not know, the block keeps its present values, but the view flags are
// still set and the item is still registered.
void zCMenuItem::SetByScript(const zTEXT& itemName)
{
    SetName(itemName);
    if (zCMenu::GetParser() && zCMenu::GetParser()->GetIndex(name) >= 0)
        zMenuBindBlock(name, &block, sizeof(block), "zmenu_item.cpp(zCMenuItem::SetByScript)");
    // InsertInWindow looks for ".PCX" and ".TGA" in capitals to tell a picture file from an effect
    // name.
    if (!block.backgroundPicture.Get().empty()) {
        zTEXT upper = block.backgroundPicture.Get();
        block.backgroundPicture.Set(upper.ToUpper());
    }
    if (block.itemFlags & zMENU_ITEM_KEYED)
        SetFlags(zVIEW_KEYED);
    if (block.itemFlags & zMENU_ITEM_CENTERED)
        SetFlags(zVIEW_CENTER_LINES);
    SetFlags(zVIEW_DRAGGABLE | 0x002);
    ClearFlags(zVIEW_UNCLIPPED);
    SetAlphaFunc(zCRenderer::AlphaFuncFromString(block.alphaFunctionName.Get()));
    Register();
}

void zCMenuItem::InitView()
{
    if (viewInitialised)
        return;
    viewInitialised = 1;
    // An item that does not move in starts at its target, so the opening animation only fades it.
    if (!(block.itemFlags & zMENU_ITEM_MOVES_IN)) {
        block.startX = block.posX;
        block.startY = block.posY;
    }
    // The qualifier matters: zCMenuItem::GetFlags hides the view's function and returns the
    // script's item flags. The view flags set by SetByScript are saved here and set again after
    // Init, which is given only zVIEW_BUFFERED.
    const int viewFlags = zCView::GetFlags();
    // A width or height of -1 means that the view is sized from its text; one of the two is
    // enough.
    if (block.width != -1 && block.height != -1)
        Init(block.startX, block.startY, block.startX + block.width, block.startY + block.height, zVIEW_BUFFERED);
    else
        InitFromText(block.startX, block.startY, GetText(), zVIEW_BUFFERED);
    SetFlags(viewFlags);
    SetAlphaFunc(zCRenderer::AlphaFuncFromString(block.alphaFunctionName.Get()));
}

// ---- Texts -------------------------------------------------------------------------------------------------------------
int zCMenuItem::LanguageLine()
{
    zTEXT language = "ENG";
    if (zoptions)
        zoptions->GetString("ZOPT_LANGUAGE", language, "ENG");
    return language == "ENG" ? 1 : 0;
}

int zCMenuItem::KeepStringOption(zTEXT& text)
{
    const zTEXT& option = block.optionName.Get();
    if (option.empty() || !zoptions)
        return 0;
    zoptions->GetString(option, text, "");
    zoptions->SetString(option, text);
    return 1;
}

zTEXT zCMenuItem::GetText()
{
    return block.texts[LanguageLine()].Get();
}

// Other line values, 3 for example, also write texts[0]. With "ENG" set, GetText reads texts[1],
// so a text meant to be displayed in either language goes in with -1 or -2.
void zCMenuItem::SetText(const zTEXT& text, int line, int redraw)
{
    if (line == -2)
        for (zSTRINGSLOT& t : block.texts)
            t.Set(text);
    else if (line == -1)
        block.texts[LanguageLine()].Set(text);
    else
        block.texts[0].Set(text);
    if (redraw)
        Redraw();
}

// ---- Drawing -----------------------------------------------------------------------------------------------------------
void zCMenuItem::Redraw()
{
    SetBackgroundColor(zgfxColors[zGFX_BLACK]);
    zCView::Clear();
    DrawText();
    Draw();
}

void zCMenuItem::DrawText()
{
    if (block.itemFlags & zMENU_ITEM_CENTERED)
        PrintCenteredText(GetText());
    else
        PrintText(block.textX, block.textY, GetText());
}

void zCMenuItem::DrawUnclipped()
{
    Draw();
}

// Blits the item's own 16-bit buffer, then lets UpdateAnimation add the glow on top, then draws
// the children. Alpha and position changed by the animation reach the main blit at the next Draw.
void zCMenuItem::Draw()
{
    zCView* screen = zCView::s_screen;
    if (GetMode() == zVIEW_BUFFERED && GetParent() && GetPixels() && GetBytesPerPixel() == 2 && zrenderer && screen) {
        const zTRndScreenInfo rnd = zGetRendererScreen();
        int x, y;
        GetPos(x, y);
        // Only the top left corner is clamped: an item that would start at pixel -20 is drawn from
        // pixel 0.
        const int px = std::clamp(screen->VirtualToPixelX(x), 0, rnd.width);
        const int py = std::clamp(screen->VirtualToPixelY(y), 0, rnd.height);
        // This asks the view's flags, not the item flags returned by the hiding GetFlags.
        const bool keyed = (zCView::GetFlags() & zVIEW_KEYED) != 0;
        if (keyed) {
            zrenderer->Vid_SetBlitTarget(GetTransparentColor());
            zrenderer->Vid_BeginBlitTarget();
        }
        const int func = GetAlphaFunc();
        zrenderer->Vid_SetLfbAlphaFunc(func);
        zrenderer->Vid_BlitGfx(reinterpret_cast<const uint16_t*>(GetPixels()), GetPixelWidth(), GetPixelHeight(), px,
                               py, GetAlpha());
        if (keyed)
            zrenderer->Vid_EndBlitTarget();
    }
    UpdateAnimation();
    if (zrenderer) {
        // Views drawn after the item blend as views do by default.
        const int blend = zRND_ALPHA_FUNC_BLEND;
        // UpdateAnimation may leave the additive function set, so this must follow it and precede
        // the children.
        zrenderer->Vid_SetLfbAlphaFunc(blend);
    }
    for (zCView* child = GetFirstChild(); child && child->GetMode() == zVIEW_BUFFERED; child = child->GetNextSibling())
        child->Draw();
}

// ---- Window ----------------------------------------------------------------------------------------------------------------
void zCMenuItem::InsertInWindow(zCView* window)
{
    if (!window)
        return;
    // The font is tried out first; if it turns out empty, the item keeps the font it already has.
    zCBitmapFont* loaded = block.fontName.Get().empty() ? nullptr : new zCBitmapFont(block.fontName.Get());
    if (loaded && loaded->IsEmpty()) {
        delete loaded;
        loaded = nullptr;
    }
    if (loaded) {
        delete ownFont;                     // the font of the previous insertion
        ownFont = loaded;
        SetFont(ownFont);
    }
    window->InsertChild(this);
    if (block.itemFlags & zMENU_ITEM_KEYED)
        SetFlags(zVIEW_KEYED);
    ClearFlags(zVIEW_UNCLIPPED);
    SetFlags(zVIEW_DRAGGABLE | 0x002);
    // Start and target are measured once, after the item has joined the window, because screen
    // rectangles depend on the parent. Measured sizes replace those of the block, so a -1 becomes
    // a real extent for the probe.
    if (firstInsertion) {
        firstInsertion = 0;
        int x1, y1, x2, y2;
        GetScreenRect(x1, y1, x2, y2);
        startScreenX = x1;
        startScreenY = y1;
        block.width = x2 - x1;
        block.height = y2 - y1;
        // A temporary view at the final position lets the window convert the target just as it
        // converted the start. It lives on the stack, so it must be removed before this block
        // ends.
        zCView probe(block.posX, block.posY, block.posX + block.width, block.posY + block.height, zVIEW_RENDERER);
        window->InsertChild(&probe);
        probe.GetScreenRect(x1, y1, x2, y2);
        targetScreenX = x1;
        targetScreenY = y1;
        window->RemoveChild(&probe);
    }
    const zTEXT& picture = block.backgroundPicture.Get();
    if (picture.empty()) {
        SetBackgroundColor(zgfxColors[zGFX_BLACK]);
        SetTransparentColor(0);
    } else if (picture.find(".PCX") != zTEXT::npos || picture.find(".TGA") != zTEXT::npos) {
        zconfig.ChangeDir(zDIR_TEX_DESKTOP);
        LoadBackgroundByName(picture);
    } else {
        // A name without a picture extension is taken as an effect; UpdateBackgroundEffect creates
        // it later, once the world has rendered enough frames.
        effectPending = 1;
    }
    SetAlphaFunc(zCRenderer::AlphaFuncFromString(block.alphaFunctionName.Get()));
    // The item stays invisible until BeginOpen lets UpdateAnimation raise the alpha.
    SetAlpha(0);
    if (redrawOnInsert)
        Redraw();
    // The flag is already set by the script, so force is needed to get the pixels darkened. This
    // comes after Redraw, which would otherwise paint over the darkened pixels.
    if (block.itemFlags & zMENU_ITEM_DISABLED)
        SetDisabled(1, 1);
    parentWindow = window;
    inWindow = 1;
}

void zCMenuItem::RemoveFromWindow()
{
    if (parentWindow && IsOpen())
        parentWindow->RemoveChild(this);
    else if (GetParent() && IsOpen())
        GetParent()->RemoveChild(this);
    // The host may have dropped a vob already, so it is asked before removal; the ID is forgotten
    // either way.
    for (int& id : effectVobIDs) {
        if (id && effectHost && effectHost->HoldsVob(id))
            effectHost->RemoveVob(id);
        id = 0;
    }
    parentWindow = nullptr;                 // the window may go before the item
    // Resetting the animation makes the next BeginOpen start from fully closed.
    opening = closing = opened = closed = 0;
    active = 0;
    highlight = 0.0f;
    openFraction = 0.0f;
}

// ---- Animation ---------------------------------------------------------------------------------------------------------------
void zCMenuItem::UpdateAnimation()
{
    UpdateBackgroundEffect();
    bool moved = false;
    // Opening is tested first, so a BeginClose during the opening takes effect only when the item
    // is fully open.
    if (opening && !opened) {
        openFraction += 0.1f;
        if (openFraction > 1.0f) {
            openFraction = 1.0f;
            opened = 1;
        }
        moved = true;
    } else if (closing && !closed) {
        openFraction -= 0.1f;
        if (openFraction < 0.0f) {
            openFraction = 0.0f;
            closed = 1;
        }
        moved = true;
    }
    if (moved) {
        // Alpha grows linearly while the position eases in and out along a sine. At a fraction of
        // 0.2, an alpha of 200 gives 40, but w is about 0.095, so a path of 1000 units has covered
        // only 95; at 0.5 both are halfway.
        SetAlpha(int(float(block.alpha) * openFraction));
        const float w = (std::sin(openFraction * float(M_PI) - float(M_PI) / 2.0f) + 1.0f) * 0.5f;
        SetPos(startScreenX + int(float(targetScreenX - startScreenX) * w),
               startScreenY + int(float(targetScreenY - startScreenY) * w), 1);
    }
    // The glow builds up in five draws and fades in four: 0.7, 0.4, 0.1, 0. An inactive item whose
    // glow was already at zero leaves early and skips the second blit.
    if (active) {
        highlight = std::min(highlight + 0.2f, 1.0f);
    } else {
        const float before = highlight;
        highlight = std::max(highlight - 0.3f, 0.0f);
        if (before == 0.0f)
            return;
    }
    zCView* screen = zCView::s_screen;
    if (GetBuffer() && GetParent() && GetPixels() && GetBytesPerPixel() == 2 && zrenderer && screen) {
        int x, y;
        GetPos(x, y);
        // The glow is the item's own picture added onto itself, scaled by both fractions. With
        // alpha 200, fully open and a highlight of 0.4, it is added at 80.
        const int add = zRND_ALPHA_FUNC_ADD;
        zrenderer->Vid_SetLfbAlphaFunc(add);
        zrenderer->Vid_SetBlitTarget(GetTransparentColor());
        zrenderer->Vid_BeginBlitTarget();
        zrenderer->Vid_BlitGfx(reinterpret_cast<const uint16_t*>(GetPixels()), GetPixelWidth(), GetPixelHeight(),
                               screen->VirtualToPixelX(x), screen->VirtualToPixelY(y),
                               int(float(block.alpha) * openFraction * highlight));
        zrenderer->Vid_EndBlitTarget();
    }
}

// Works in one direction only: a flag of 0 changes nothing.
void zCMenuItem::SetDisabled(int flag, int force)
{
    if (!flag)
        return;
    // Each pass darkens the buffer further, so an item already disabled is left alone unless the
    // caller has fresh pixels and forces it.
    if (!(block.itemFlags & zMENU_ITEM_DISABLED) || force) {
        uint8_t* p = GetPixels();
        if (p && GetBytesPerPixel() == 2)
            for (int y = 0; y < GetPixelHeight(); ++y) {
                // Rows are stepped by the pitch in bytes, which can be larger than the visible
                // width.
                uint16_t* row = reinterpret_cast<uint16_t*>(p + size_t(y) * size_t(GetPitch()));
                for (int x = 0; x < GetPixelWidth(); ++x) {
                    const int c = row[x];
                    // Zero serves as the transparent colour of items without a picture, so zero
                    // pixels stay zero.
                    if (!c)
                        continue;
                    // Splits a 5-6-5 pixel; green has twice the range and loses twice as much.
                    // White 0xFFFF goes from 31, 63, 31 to 21, 43, 21, which is 0xAD75. The floor
                    // of 1 keeps a dark pixel from becoming zero and thus transparent.
                    const int r = std::max((c >> 11) - 10, 1), g = std::max(((c >> 5) & 63) - 20, 1),
                              b = std::max((c & 31) - 10, 1);
                    row[x] = uint16_t(r << 11 | g << 5 | b);
                }
            }
    }
    block.itemFlags |= zMENU_ITEM_DISABLED;
    // A disabled item must not keep the selection, so the active menu moves on; the flag is
    // already set by then.
    if (active)
        if (zCMenu* menu = zCMenu::GetActive())
            menu->NextItem();
}

// ---- Effects ----------------------------------------------------------------------------------------------------------------
void zCMenuItem::GetEffectPlace(zTMenuEffectPlace& place) const
{
    const zTRndScreenInfo rnd = zGetRendererScreen();
    int x1, y1, x2, y2;
    GetScreenRect(x1, y1, x2, y2);
    // Virtual coordinates span 8192 units, so the shift by 13 scales them to pixels: 4096 on a
    // screen 800 wide gives 400.
    place.x1 = (rnd.width * x1) >> 13;
    place.y1 = (rnd.height * y1) >> 13;
    place.x2 = (rnd.width * x2) >> 13;
    place.y2 = (rnd.height * y2) >> 13;
    // The anchor is a fraction of the item's size in 8192nds. With x1 at 400 and x2 at 600, an
    // anchor of 4096 lands on 500.
    place.anchorX = place.x1 + int(float(block.effectAnchorX) / 8192.0f * float(place.x2 - place.x1));
    place.anchorY = place.y1 + int(float(block.effectAnchorY) / 8192.0f * float(place.y2 - place.y1));
    place.fitToItem = (block.itemFlags & zMENU_ITEM_FIT_EFFECT) != 0;
}

void zCMenuItem::PlaceEffectVob(int vobID)
{
    if (!vobID || !effectHost || !effectHost->HoldsVob(vobID))
        return;
    zTMenuEffectPlace place;
    GetEffectPlace(place);
    effectHost->PlaceEffectVob(vobID, place);
}

// Slot 0 holds the effect named as background, slot 1 the one started by ShowEffect. Both are
// placed again on each call, so they follow the item while it moves.
void zCMenuItem::UpdateBackgroundEffect()
{
    if (!zCMenu::world || !effectHost)
        return;
    if (effectVobIDs[0] && !effectHost->HoldsVob(effectVobIDs[0]))
        effectVobIDs[0] = 0;
    if (!effectVobIDs[0] && effectPending && effectHost->GetRenderedFrames() >= 3) {
        // Cleared before the creation, so an effect that cannot be made is not tried again on each
        // draw.
        effectPending = 0;
        effectVobIDs[0] = effectHost->CreateEffectVob(block.backgroundPicture.Get());
    }
    PlaceEffectVob(effectVobIDs[0]);
    PlaceEffectVob(effectVobIDs[1]);
}

// Nothing is queued: before the third rendered frame the call creates no effect and has to be
// repeated. While slot 1 holds a live vob, a different name does not replace it.
void zCMenuItem::ShowEffect(const zTEXT& effectName)
{
    if (!zCMenu::world || !effectHost)
        return;
    if (effectVobIDs[1] && !effectHost->HoldsVob(effectVobIDs[1]))
        effectVobIDs[1] = 0;
    if (!effectVobIDs[1] && effectHost->GetRenderedFrames() >= 3)
        effectVobIDs[1] = effectHost->CreateEffectVob(effectName);
    PlaceEffectVob(effectVobIDs[1]);
}

// ---- Running -----------------------------------------------------------------------------------------------------------------
int zCMenuItem::Run()
{
    Enter();
    Leave();
    return 1;
}

// The key is ignored; the script function decides the result, and without one the event counts as
// not handled.
int zCMenuItem::HandleEvent(int)
{
    return block.eventFunctions[6] ? zMenuCallScript(block.eventFunctions[6]) : 0;
}

// Prints the given text without storing it in the block, and only into the view's buffer; a later
// Draw brings it to the screen.
void zCMenuItem::ShowCursorText(const zTEXT& text)
{
    zCView::Clear();
    if (block.itemFlags & zMENU_ITEM_CENTERED)
        PrintCenteredText(text);
    else
        PrintText(block.textX, block.textY, text);
}

// Blocks until Enter is pressed, so it pumps window messages and renders the active menu itself.
// The result is only returned; storing it is up to the caller.
zTEXT zCMenuItem::Input(int maxLength, const zTEXT& initial)
{
    zTEXT text = initial;
    zCView* screen = zCView::s_screen;
    if (screen && screen->redrawCounter < 2)
        screen->redrawCounter = 2;
    ShowCursorText(text + "|");
    for (;;) {
        winHandleMessages();
        Draw();
        if (zCMenu* menu = zCMenu::GetActive())
            menu->Render();
        const int key = winGetKeyEvent();
        // Typing reacts to key presses alone; counting releases too would enter each character
        // twice.
        if (!key || (key & zINPUT_RELEASE))
            continue;
        if (key == zKEY_ENTER)
            break;
        if (key == zKEY_BACKSPACE) {
            if (!text.empty())
                text.pop_back();
        } else if (key >= zKEY_SPACE && int(text.size()) < maxLength) {
            // The result can carry two characters, the low byte first; a zero second byte means
            // there is just one.
            const int ch = zKeyToChar(key, WinKeyState[zKEY_SHIFT]);
            text += char(ch & 0xFF);
            if ((ch >> 8) & 0xFF)
                text += char((ch >> 8) & 0xFF);
        }
        ShowCursorText(text + "|");
    }
    ShowCursorText(text);
    return text;
}

// ---- Text item ---------------------------------------------------------------------------------------------------------------
zCMenuItemText::zCMenuItemText()
{
    ClearFlags(zVIEW_CENTER_LINES);
    SetFontColor(zgfxColors[zGFX_WHITE]);
}

// ---- Button ------------------------------------------------------------------------------------------------------------------
zCMenuItemButton::zCMenuItemButton()
{
    SetName("MENU_ITEM_BUTTON");
}

zCMenuItemButton::~zCMenuItemButton()
{
    SetInputHandler(nullptr);
}

// Must run after each change of state, because loading goes by pictureName and not by the state.
void zCMenuItemButton::PickPicture()
{
    pictureName = state == 1 ? block.backgroundPicture.Get() : block.userTexts[0].Get();
}

void zCMenuItemButton::SetByScript(const zTEXT& itemName)
{
    zCMenuItem::SetByScript(itemName);
    const zTEXT& option = block.optionName.Get();
    if (!option.empty() && zoptions) {
        // An unset option starts the button at 1, and writing the value back makes the option
        // exist.
        zoptions->GetInt(option, state, 1);
        zoptions->SetInt(option, state);
    }
    PickPicture();
}

// The toggled state goes to the option as an int, the type its set-up reads
// and writes, so the option store never refuses it.
void zCMenuItemButton::Toggle()
{
    // Swaps 1 and 0, the two values the pictures are chosen by.
    state = 1 - state;
    PickPicture();
    if (zoptions && !block.optionName.Get().empty())
        zoptions->SetInt(block.optionName.Get(), state);
    zconfig.ChangeDir(zDIR_TEX_DESKTOP);
    if (!pictureName.empty())
        LoadBackgroundByName(pictureName);
    Redraw();
}

// Returns 0 where the base Run returns 1, so callers can tell a toggle from an ordinary run.
int zCMenuItemButton::Run()
{
    Enter();
    Toggle();
    Leave();
    return 0;
}

void zCMenuItemButton::InsertInWindow(zCView* window)
{
    // The base loads the background picture, which belongs to state 1. The picture of the current
    // state is loaded over it, so a button restored with state 0 shows userTexts[0].
    zCMenuItem::InsertInWindow(window);
    zconfig.ChangeDir(zDIR_TEX_DESKTOP);
    if (!pictureName.empty())
        LoadBackgroundByName(pictureName);
}
