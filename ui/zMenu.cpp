// ============================================================================
//  zMenu.cpp - the menu module: parser, sounds, registry, active stack,
//  binding a menu to its script instance and stepping through its items
// ============================================================================
#include "zMenu.h"

#include "zConfig.h"
#include "zError.h"
#include "zMenu_Item.h"
#include "zParser.h"
#include "zView.h"
#include "zWorldServices.h"

#include <algorithm>

namespace {

// Creates menus by name, binds their blocks to script instances and keeps a registry sorted by
// name beside the stack of running menus. Startup makes the parser if needed, then parses and
// links the scripts, which has to happen before a menu can be bound. Create looks in the registry
// first; otherwise it builds a menu, and SetByScript fills the block, makes the items, picks the
// current one and registers the menu. The destructor releases the items and takes the menu out of
// both lists.
zCScriptParser*         s_parser = nullptr;
std::vector<zCMenu*>    s_registry;         // by name, unsigned byte order
std::vector<zCMenu*>    s_active;           // running menus, the last is the active one

bool NameLess(const zCMenu* m, const zTEXT& key) { return m->GetName() < key; }

} // namespace

void    (*zCMenu::enterHook)() = nullptr;
void    (*zCMenu::leaveHook)() = nullptr;
void    (*zCMenu::renderHook)() = nullptr;
zCWorld* zCMenu::world = nullptr;
zCRenderCamera* zCMenu::camera = nullptr;
zCSoundFX* zCMenu::s_browseSound = nullptr;
zCSoundFX* zCMenu::s_selectSound = nullptr;
zCSoundFX* zCMenu::s_escSound = nullptr;

// ---- Binding ---------------------------------------------------------------------------------------------------
bool zMenuBindBlock(zTEXT name, void* block, int blockSize, const char* reporter)
{
    zCScriptParser* parser = s_parser;
    if (!parser)
        return false;
    name.ToUpper();
    const int index = parser->GetIndex(name);
    const zCScriptSymbol* symbol = parser->GetSymbol(index);
    if (!symbol || symbol->type != zPAR_TYPE_INSTANCE)
        return false;
    const zCScriptSymbol* cls = parser->GetSymbol(parser->GetBaseClass(index));
    // The block is passed on as a bare pointer, so this check is what keeps a script class of
    // another size from being laid over it. A menu block has 404 bytes; a class of 408 is reported
    // and not bound.
    if (!cls || cls->type != zPAR_TYPE_CLASS || cls->GetOffset() != blockSize) {
        zLOG::Report(zERR_WARN, 8000,
                     zTEXT("C: ") + reporter + ": class " + (cls ? cls->name : zTEXT("?")) + " of " + name + " has " +
                         zTEXT(int(cls ? cls->GetOffset() : 0)) + " bytes, the engine block " + zTEXT(blockSize) +
                         ": not bound");
        return false;
    }
    return parser->CreateInstanceByName(name, block);
}

// ---- Module -------------------------------------------------------------------------------------------------------
void zCMenu::CreateParser()
{
    zconfig.ChangeDir(zDIR_SCRIPTS);
    if (!s_parser)
        s_parser = new zCScriptParser(100);
}

void zCMenu::Startup()
{
    zLOG::Info("C: Menu system v 0.02b");
    // A parser made earlier through CreateParser is kept, along with whatever was registered on
    // it.
    if (!s_parser)
        CreateParser();
    s_parser->Parse("menu.src");
    s_parser->Link();
    if (zsound) {
        s_browseSound = zsound->LoadSoundFXByIdentifier("MENU_BROWSE");
        s_selectSound = zsound->LoadSoundFXByIdentifier("MENU_SELECT");
        s_escSound = zsound->LoadSoundFXByIdentifier("MENU_ESC");
    }
    zCMenuItem::Startup();
}

zCScriptParser* zCMenu::GetParser() { return s_parser; }

zCMenu* zCMenu::Create(const zTEXT& menuName)
{
    if (zCMenu* known = GetByName(menuName))
        return known;
    zCMenu* menu = new zCMenu;
    // This registers the menu even when binding fails, so a second Create with an unknown name
    // returns the same empty menu.
    menu->SetByScript(menuName);
    return menu;
}

zCMenu* zCMenu::GetByName(const zTEXT& menuName)
{
    zTEXT key = menuName;
    key.ToUpper();
    // lower_bound gives the first name not less than the key, which need not be equal: with MENU_A
    // and MENU_C listed, MENU_B lands on MENU_C and the result is null.
    auto at = std::lower_bound(s_registry.begin(), s_registry.end(), key, NameLess);
    return at != s_registry.end() && (*at)->GetName() == key ? *at : nullptr;
}

zCMenu* zCMenu::GetActive() { return s_active.empty() ? nullptr : s_active.back(); }

int zCMenu::GetRegistryCount() { return int(s_registry.size()); }

void zCMenu::ResetState()
{
    // The destructor takes the menu out of s_registry, which is what lets this loop end.
    while (!s_registry.empty())
        delete s_registry.back();
    s_active.clear();
    zCMenuItem::ResetState();
    delete s_parser;
    s_parser = nullptr;
    enterHook = leaveHook = renderHook = nullptr;
    world = nullptr;
    camera = nullptr;
    s_browseSound = s_selectSound = s_escSound = nullptr;
}

// Run keeps the stack; these two are its only writers.
void zMenuPushActive(zCMenu* menu) { s_active.push_back(menu); }

void zMenuPopActive(zCMenu* menu)
{
    // The menu may lie below the top, since the destructor calls this too; one that is not running
    // is ignored.
    auto at = std::find(s_active.begin(), s_active.end(), menu);
    if (at != s_active.end())
        s_active.erase(at);
}

// ---- A menu ---------------------------------------------------------------------------------------------------------
// A menu without a script instance keeps these: an empty window at (0, 0).
zCMenu::zCMenu()
{
    block.windowX = block.windowY = block.windowWidth = block.windowHeight = 0;
    block.openScale = 0.0f;
    block.windowAlpha = 0;
    block.timerInterval = 0;
    block.menuFlags = 0;
    block.initialItem = 1;
}

zCMenu::~zCMenu()
{
    // A menu deleted with its screen open takes its window down first.
    if (window) {
        // The window lets go of this menu before it is deleted, so it cannot call into an object
        // being destroyed, and the items leave it while it still exists.
        window->SetInputHandler(nullptr);
        for (zCMenuItem* item : items)
            item->RemoveFromWindow();
        delete window;
        window = nullptr;
    }
    for (zCMenuItem* item : items)
        item->Release();
    items.clear();
    Unregister();
    zMenuPopActive(this);
}

void zCMenu::SetName(const zTEXT& text)
{
    // The registry is ordered by this name, so it must not change while the menu is registered.
    name = text;
    name.ToUpper();
}

void zCMenu::Register()
{
    if (registered)
        return;
    s_registry.insert(std::lower_bound(s_registry.begin(), s_registry.end(), name, NameLess), this);
    registered = 1;
}

void zCMenu::Unregister()
{
    if (!registered)
        return;
    auto at = std::find(s_registry.begin(), s_registry.end(), this);
    if (at != s_registry.end())
        s_registry.erase(at);
    registered = 0;
}

void zCMenu::SetByScript(const zTEXT& menuName)
{
    SetName(menuName);
    if (s_parser && s_parser->GetIndex(name) >= 0) {
        if (zMenuBindBlock(name, &block, sizeof(block), "zmenu.cpp(zCMenu::SetByScript)")) {
            // The first empty name ends the list, so names after a gap are not read.
            for (int i = 0; i < zMENU_MAX_ITEMS && !block.itemNames[i].Get().empty(); ++i)
                if (zCMenuItem* item = zCMenuItem::Create(block.itemNames[i].Get()))
                    items.push_back(item);
        }
    } else {
        zLOG::Report(zERR_WARN, 8000, "C: zmenu.cpp(zCMenu::SetByScript): Menu item unknown: " + name);
    }
    for (int i = 0; i < int(items.size()); ++i)
        if (items[size_t(i)]->GetFlags() & zMENU_ITEM_SELECTABLE) {
            currentItem = i;
            break;
        }
    // initialItem counts from 1, starting at the first selectable item, and smaller values act as
    // 1. If that item has index 1 and the items after it are selectable and enabled, initialItem 3
    // makes two steps and ends at index 3.
    for (int n = std::max(block.initialItem, 1) - 1; n > 0; --n)
        NextItem();
    Register();
}

// Steps with wrap-around to the next item that is selectable and enabled;
// with none, the index ends where the last step left it, always inside the list.
void zCMenu::StepItem(int direction)
{
    const int count = int(items.size());
    if (count == 0)
        return;
    if (zCMenuItem* current = GetCurrentItem())
        current->SetActive(0);
    // currentItem starts at 1 and can lie beyond a short list: with a single item it is clamped to
    // 0.
    int index = std::clamp(currentItem, 0, count - 1);
    for (int n = 0; n < count; ++n) {
        // Adding count keeps the remainder from going negative: from index 0 of 4, a step of -1
        // gives (0 - 1 + 4) % 4 = 3. The last of the count steps returns to the start, so a sole
        // usable item finds itself again.
        index = (index + direction + count) % count;
        const int flags = items[size_t(index)]->GetFlags();
        if ((flags & zMENU_ITEM_SELECTABLE) && !(flags & zMENU_ITEM_DISABLED))
            break;
    }
    currentItem = index;
    items[size_t(index)]->SetActive(1);
}

void zCMenu::NextItem() { StepItem(1); }
void zCMenu::PreviousItem() { StepItem(-1); }

void zCMenu::ClearEvents()
{
    std::fill(std::begin(events), std::end(events), 0);
}
