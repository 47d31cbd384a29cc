// ============================================================================
//  hUserMenu.cpp - Win32 stand-in: menus and menu bars
// ============================================================================
#include "hWindow.h"

#include <algorithm>
#include <cstring>

using namespace hst;

// ---- Menus -----------------------------------------------------------------------------------------------------
namespace {

// Keeps menus in a table in the shared user state, keyed by the number that also serves as the
// HMENU. The functions that read or change menu contents take the lock, find the menu with
// MenuLocked and work on its item list. Items refer to submenus by handle: DestroyMenu and
// DeleteMenu destroy those submenus too, while RemoveMenu leaves them alive. Windows merely store
// a menu handle, and nothing here draws one.
HMENU NewMenu()
{
    UserState& u = U();
    Lock lock(u.mutex);
    uintptr_t id = u.nextMenu;
    u.nextMenu += 4;
    u.menus[id] = Menu{};
    return reinterpret_cast<HMENU>(id);
}

Menu* MenuLocked(HMENU menu)
{
    auto it = U().menus.find(reinterpret_cast<uintptr_t>(menu));
    // The pointer leads into the table, so it is good only while the lock is held and the entry
    // has not been erased.
    return it == U().menus.end() ? nullptr : &it->second;
}

// The item's index, or -1.
int FindItemLocked(Menu* m, UINT item, bool byPosition)
{
    if (byPosition)
        return item < m->items.size() ? int(item) : -1;
    // Items with a submenu are skipped, so they can be found by position only. If ids repeat, the
    // first match wins, and submenus are not searched.
    for (size_t i = 0; i < m->items.size(); ++i)
        if (m->items[i].id == item && !m->items[i].subMenu)
            return int(i);
    return -1;
}

void DestroyMenuLocked(HMENU menu)
{
    Menu* m = MenuLocked(menu);
    if (!m)
        return;
    // The items are copied because erasing the entry destroys the originals. Erasing before going
    // down also ends the recursion if a submenu leads back to this menu: the second visit finds
    // nothing.
    std::vector<MenuItem> items = m->items;
    U().menus.erase(reinterpret_cast<uintptr_t>(menu));
    for (const MenuItem& item : items)
        if (item.subMenu)
            DestroyMenuLocked(item.subMenu);
}

} // namespace

HMENU CreateMenu() { return NewMenu(); }
HMENU CreatePopupMenu() { return NewMenu(); }

BOOL DestroyMenu(HMENU menu)
{
    Lock lock(U().mutex);
    if (!MenuLocked(menu))
        return FALSE;
    DestroyMenuLocked(menu);
    return TRUE;
}

namespace {

// Takes an item out of its menu; its submenu, if any, is handed back and
// stays alive. FALSE when the menu or the item is unknown.
BOOL TakeItemLocked(HMENU menu, UINT position, UINT flags, HMENU& sub)
{
    Menu* m = MenuLocked(menu);
    int index = m ? FindItemLocked(m, position, (flags & MF_BYPOSITION) != 0) : -1;
    if (index < 0)
        return FALSE;
    sub = m->items[size_t(index)].subMenu;
    // Later items move down by one, so positions noted earlier no longer fit.
    m->items.erase(m->items.begin() + index);
    return TRUE;
}

} // namespace

BOOL DeleteMenu(HMENU menu, UINT position, UINT flags)
{
    Lock lock(U().mutex);
    HMENU sub = nullptr;
    if (!TakeItemLocked(menu, position, flags, sub))
        return FALSE;
    if (sub)
        DestroyMenuLocked(sub);
    return TRUE;
}

BOOL RemoveMenu(HMENU menu, UINT position, UINT flags)
{
    Lock lock(U().mutex);
    HMENU sub = nullptr;
    // The submenu's handle is not passed on, so a caller who wants to reuse or destroy it must
    // already have it.
    return TakeItemLocked(menu, position, flags, sub);
}

int GetMenuItemCount(HMENU menu)
{
    Lock lock(U().mutex);
    Menu* m = MenuLocked(menu);
    // -1 marks an unknown menu, 0 an empty one.
    return m ? int(m->items.size()) : -1;
}

BOOL InsertMenuItemA(HMENU menu, UINT item, BOOL byPosition, const MENUITEMINFOA* info)
{
    if (!info)
        return FALSE;
    Lock lock(U().mutex);
    Menu* m = MenuLocked(menu);
    if (!m)
        return FALSE;
    MenuItem n;
    // Only fields named in the mask are taken; the others keep the defaults of a new item.
    if (info->fMask & MIIM_TYPE) {
        n.type = info->fType;
        if (!(info->fType & MFT_SEPARATOR) && info->dwTypeData)
            n.text = info->dwTypeData;
    }
    if (info->fMask & MIIM_STATE)
        n.state = info->fState;
    if (info->fMask & MIIM_ID)
        n.id = info->wID;
    if (info->fMask & MIIM_SUBMENU)
        n.subMenu = info->hSubMenu;
    // A position past the end appends: with three items, position 9 becomes index 3. An id that is
    // not found also ends up as an append below.
    int index = byPosition ? (item < m->items.size() ? int(item) : int(m->items.size()))
                           : FindItemLocked(m, item, false);
    if (index < 0)
        index = int(m->items.size());
    m->items.insert(m->items.begin() + index, n);
    return TRUE;
}

BOOL GetMenuItemInfoA(HMENU menu, UINT item, BOOL byPosition, MENUITEMINFOA* info)
{
    if (!info)
        return FALSE;
    Lock lock(U().mutex);
    Menu* m = MenuLocked(menu);
    int index = m ? FindItemLocked(m, item, byPosition != FALSE) : -1;
    if (index < 0)
        return FALSE;
    const MenuItem& it = m->items[size_t(index)];
    if (info->fMask & MIIM_TYPE) {
        info->fType = it.type;
        if (info->dwTypeData && info->cch > 0) {
            // One place is kept for the closing zero: "Options" with cch 4 is copied as "Opt".
            size_t n = std::min<size_t>(it.text.size(), info->cch - 1);
            memcpy(info->dwTypeData, it.text.data(), n);
            info->dwTypeData[n] = 0;
        }
        // Reports the full length without the zero, 7 for "Options", even if the copy was cut or
        // no buffer was given. A caller can ask first and then provide one character more.
        info->cch = UINT(it.text.size());
    }
    if (info->fMask & MIIM_STATE)
        info->fState = it.state;
    if (info->fMask & MIIM_ID)
        info->wID = it.id;
    if (info->fMask & MIIM_SUBMENU)
        info->hSubMenu = it.subMenu;
    return TRUE;
}

BOOL SetMenu(HWND hwnd, HMENU menu)
{
    auto w = WindowPtr(hwnd);
    if (!w)
        return FALSE;
    // The handle is stored unchecked, and the menu it replaces is not destroyed.
    w->menu = menu;
    return TRUE;
}

HMENU GetMenu(HWND hwnd)
{
    auto w = WindowPtr(hwnd);
    return w ? w->menu : nullptr;
}

BOOL DrawMenuBar(HWND hwnd) { return IsWindow(hwnd); }
