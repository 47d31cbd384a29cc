// ============================================================================
//  oSpellBookInterface.h - what the human AI asks of a spell book
//
//  An NPC's spell wheel lives in the items layer; the human AI opens, pages,
//  closes and casts from it through this interface. The items layer's book
//  implements it; tests use recording doubles.
// ============================================================================
#pragma once

class zCVob;

class oCSpellBookInterface {
public:
    virtual         ~oCSpellBookInterface() = default;
    virtual void    Open() = 0;                                 // ignored while open; no spells: stays closed
    virtual void    Close(int putAway) = 0;                     // 0 keeps the selected spell in the hand
    virtual int     IsOpen() = 0;
    virtual int     IsAnimating() = 0;                          // opening, turning or closing
    virtual void    NextSpell() = 0;
    virtual void    PrevSpell() = 0;
    virtual int     GetSelectedSpellID() = 0;                   // -1 without a selected spell
    virtual void    Setup(zCVob* caster, zCVob* target) = 0;    // the selected spell's caster and target
    virtual void    Invest() = 0;                               // one invest step of the selected spell
    virtual void    Cast() = 0;
};
