// ============================================================================
//  oAniCtrl_Human_Weapons.cpp - drawing, switching and putting away weapons
//
//  Each change takes two animated steps: a Start operation plays the way
//  into the weapon stand S_{W}, the matching Finish operation, called each
//  frame until the weapon stand runs alone, plays the way out into the walk
//  stand. Modes 8 and 9 are the spell books.
// ============================================================================
#include "oAniCtrl_Human.h"

#include "oNpcInterface.h"
#include "zError.h"
#include "zModel.h"

namespace {

constexpr int kLastWeaponMode = 7;                              // above: a spell book

} // namespace

zTEXT oCAniCtrl_Human::GetWeaponModeName(int mode) { return GetWalkPrefix(mode); }

// Nothing is appended in mode 0 or for a value outside 1 to 9, so a name built without a weapon
// stays as it was.
void oCAniCtrl_Human::AppendWeaponModeName(zTEXT& text)
{
    const int f = PresentFightMode();
    if (f >= 1 && f <= 9)
        text += GetWalkPrefix(f);
}

zCModelAniInst* oCAniCtrl_Human::WeaponStand(int mode) const { return GetAni(ANI_S_WEAPON, mode); }

// Meant to be called again until it returns 1. The first call starts the way into the weapon
// stand; later ones find the walk stand no longer active, skip the block and only report whether
// the weapon stand runs.
int oCAniCtrl_Human::StartDrawWeapon(int mode)
{
    if (npc && IsActive(GetAni(CUR_WALK + STEM_S))) {
        // Asking from one mode lower makes the wanted mode itself the first candidate: for 5 the
        // search starts after 4 and gives 5 if that is usable, otherwise a later choice. Zero or
        // less starts after 0.
        const int c = npc->GetNextFightMode(mode > 0 ? mode - 1 : 0, 1);
        if (zCModelAniInst* t = FindAni("T_RUN_2_" + GetWeaponModeName(c))) {
            Start(t);
            weaponMode = 2;
            wmodeLast = 0;
            wmodeSelect = c;
            changeWeapon = 1;
            if (c > kLastWeaponMode)
                npc->OpenSpellBook(c);
        } else {
            zLOG::Info("U:DRAWWEAPON:Ani not found.");
        }
    }
    // The stand tested is that of wmodeSelect, not of the argument, because the NPC may have
    // chosen another mode.
    return IsActive(WeaponStand(wmodeSelect)) ? 1 : 0;
}

// Works only between drawing and finishing, while the selected mode's weapon stand is active.
// Without a transition between the two modes it returns 0 before any field or spell book is
// touched.
int oCAniCtrl_Human::SwitchWeapon(int step)
{
    if (!npc || !IsActive(WeaponStand(wmodeSelect)))
        return 0;
    const int old = wmodeSelect;
    const int b = npc->GetNextFightMode(old, step);
    zCModelAniInst* t = FindAni("T_" + GetWeaponModeName(old) + "_2_" + GetWeaponModeName(b));
    if (!t)
        return 0;
    Start(t);
    changeWeapon = 1;
    weaponMode = 2;
    wmodeLast = old;
    wmodeSelect = b;
    if (b > kLastWeaponMode)
        npc->OpenSpellBook(b);
    // Going from 8 to 9 opens book 9 and then closes book 8; going from 7 to 8 only opens one.
    if (old > kLastWeaponMode)
        npc->CloseSpellBook(old, 1);
    return 1;
}

int oCAniCtrl_Human::FinishDrawWeapon()
{
    if (npc && IsAlone(WeaponStand(wmodeSelect))) {
        const zTEXT w = GetWeaponModeName(wmodeSelect);
        if (zCModelAniInst* t = FindAni("T_" + w + "_2_" + w + "RUN")) {
            // The transition is given its follower before it starts, so that it leads into the
            // armed stand of the present walk mode.
            t->nextAni = FindAni("S_" + w + GetWalkWord(walkMode));
            Start(t);
            weaponMode = 3;
            wmodeLast = wmodeSelect;
        }
        // Fists and spells take no weapon from the inventory: the mode is set here.
        if (wmodeSelect == 1 || wmodeSelect > kLastWeaponMode) {
            if (wmodeSelect > kLastWeaponMode)
                npc->CloseSpellBook(wmodeSelect, 0);
            // This runs even when no transition out was found. For modes 2 to 7 the fight mode is
            // left alone here.
            npc->SetFightMode(wmodeSelect);
            SelectFightAnis(wmodeSelect);
            SetWalkMode(walkMode);
        }
    }
    return IsActive(GetAni(CUR_WALK + STEM_S)) ? 1 : 0;
}

// Starts from the NPC's fight mode rather than wmodeSelect and keeps it in wmodeLast, which tells
// FinishRemoveWeapon which stand to wait for and which animation to look up.
int oCAniCtrl_Human::StartRemoveWeapon()
{
    if (npc && IsActive(GetAni(CUR_WALK + STEM_S))) {
        const int f = npc->GetFightMode();
        const zTEXT w = GetWeaponModeName(f);
        if (zCModelAniInst* t = FindAni("T_" + w + "RUN_2_" + w)) {
            Start(t);
            changeWeapon = 0;
            weaponMode = 2;
            wmodeLast = f;
            if (f > kLastWeaponMode)
                npc->CloseSpellBook(f, 1);
        }
    }
    return IsActive(WeaponStand(wmodeLast)) ? 1 : 0;
}

int oCAniCtrl_Human::FinishRemoveWeapon()
{
    if (npc && IsAlone(WeaponStand(wmodeLast))) {
        zCModelAniInst* t = FindAni("T_" + GetWeaponModeName(wmodeLast) + "_2_RUN");
        zCModelAniInst* stand = FindAni(zTEXT("S_") + GetWalkWord(walkMode));
        changeWeapon = 0;
        if (t) {
            t->nextAni = stand;
            Start(t);
        } else {
            // Without a transition the unarmed stand starts at once, so the character still leaves
            // the weapon stand.
            Start(stand);
        }
        if (wmodeLast > kLastWeaponMode) {
            npc->CloseSpellBook(8, 1);
            npc->CloseSpellBook(9, 1);
        }
        weaponMode = 1;
        // The order matters: wmodeLast is needed by the book test above, and wmodeSelect must be
        // copied before it is cleared. With 5 in both, this leaves wmodeLast 5 and wmodeSelect 0.
        wmodeLast = wmodeSelect;
        wmodeSelect = 0;
        npc->SetFightMode(0);
        SelectFightAnis(0);
        SetWalkMode(walkMode);
    }
    return IsActive(GetAni(CUR_WALK + STEM_S)) ? 1 : 0;
}
