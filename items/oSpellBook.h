// ============================================================================
//  oSpellBook.h - the spells an NPC can cast, shown as a wheel
//
//  Opened, every spell's vob flies out of the owner's body onto a horizontal
//  circle around it, the selected spell in front; the wheel turns to the
//  next or previous spell; closing flies the spells back and either puts
//  them all away or leaves the selected spell in the owner's right hand,
//  ready to be set up, invested and cast. A spell that is cast, renewed or
//  put away is replaced by a fresh object of the same id, so the book always
//  holds one ready spell per id.
// ============================================================================
#pragma once

#include "oSpellBookInterface.h"
#include "zAlgebra.h"

#include <set>
#include <vector>

class CSpl_Spell;
class oCNpcInterface;
class zCModel;
class zCVob;
class zCWorld;

class oCSpellBook : public oCSpellBookInterface {
public:
                    oCSpellBook() = default;
                    ~oCSpellBook() override;                    // spells still in hand or on the wheel go
                    oCSpellBook(const oCSpellBook&) = delete;
    oCSpellBook&    operator=(const oCSpellBook&) = delete;

    enum { MODE_NONE = 0, MODE_ROTATE = 1, MODE_OPEN = 2, MODE_CLOSE = 3 };
    static constexpr float kAniTime = 250.0f;                   // ms per animation
    static constexpr float kEffectDelay = 2000.0f;              // ms of an idle open wheel
    static constexpr float kWheelRadius = 90.0f;

    void            SetOwner(oCNpcInterface* npc);
    oCNpcInterface* GetOwner() const { return owner; }
    static CSpl_Spell* CreateSpell(int id);                     // outside 0..18: none
    bool            AddSpell(int id);
    bool            HasSpell(int id) const;
    int             GetNumSpells() const { return int(spells.size()); }
    CSpl_Spell*     GetSpell(int i) const { return i >= 0 && i < GetNumSpells() ? spells[size_t(i)] : nullptr; }
    CSpl_Spell*     GetSelectedSpell() const { return GetSpell(selected); }

    // oCSpellBookInterface
    void            Open() override;
    void            Close(int putAway) override;
    int             IsOpen() override { return open; }
    int             IsAnimating() override { return animating; }
    void            NextSpell() override { Turn(+1); }
    void            PrevSpell() override { Turn(-1); }
    int             GetSelectedSpellID() override;
    void            Setup(zCVob* caster, zCVob* target) override;
    void            Invest() override;
    void            Cast() override;

    // Makes the spell of this id the selected one; false when the book lacks
    // it. A spell held in the hand is swapped for the new one there.
    bool            SelectSpell(int id);
    void            SetSpellInHand(int on);
    void            RenewSpell(int i);
    void            RenewSelectedSpell();
    void            StartSpellEffect(int i);
    void            DoFrame();

    // The wheel place of a spell vob at `angle` degrees from the owner's
    // facing; a decal's alpha fades with the angle.
    zVEC3           GetWheelPosition(zCVob* spellVob, float angle);
    static float    Ease(float t, float a, float b);            // a + (sin(t pi - pi/2) + 1) / 2 (b - a)
    static zVEC3    EaseVector(float t, const zVEC3& a, const zVEC3& b);

    // The state, as the wheel keeps it.
    float           rotateFrom = 0.0f;
    float           progress = 0.0f;
    zVEC3           wheelTarget = zVEC3(0.0f), wheelStart = zVEC3(0.0f);
    std::vector<CSpl_Spell*> spells;
    zCWorld*        world = nullptr;
    oCNpcInterface* owner = nullptr;
    zCModel*        ownerModel = nullptr;
    int             selected = 0;
    float           heightOffset = 90.0f;
    int             inUse = 0;
    int             putAway = 0;
    int             animating = 0;
    float           angleStep = 0.0f;
    int             mode = MODE_NONE;
    int             open = 0;
    float           effectTimer = 0.0f;
    int             effectStarted = 0;
    int             spellInHand = 0;

private:
    // Given-up spells that never ran: deleted at the next frame, as the
    // spell that gave itself up may still be running its own call.
    std::vector<CSpl_Spell*> dropped;
    // The spell vobs the book put into its world: a world that goes deletes
    // them, and may do so before the owner and its books go.
    std::set<const zCVob*> placed;

    void            Turn(int step);
    bool            OpenStep();
    bool            RotateStep();
    bool            CloseStep();
    void            PutIntoWorld(zCVob* v, const zVEC3& at);
    void            TakeOutOfWorld(zCVob* v);
    bool            VobGone(zCVob* v) const;                    // put into the world by the book, deleted by it
    void            Discard(CSpl_Spell* spell, int stop);       // the book gives a spell up
    void            FreeDropped();
    void            ShowSelectedName();
    zVEC3           OwnerPosition() const;
};

// Azimuth atan2(x, z) and elevation pi/2 - acos(y / length) of a direction,
// in radians, by the fast length.
void GetAnglesFromDirection(const zVEC3& direction, float& azimuth, float& elevation);
