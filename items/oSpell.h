// ============================================================================
//  oSpell.h - the spell base: a visual effect with the magic rules
//
//  A spell's data comes from the game-script instance "Spell_" + its name
//  (class C_SPELL), its look from the effect instance "SpellFX_" + its name.
//  The caster sets it up (caster and target), invests in it step by step,
//  each step paid with one point of a caster attribute, reaching levels on
//  the way, and casts it once. The spell book creates, holds and replaces
//  spell objects; the concrete spells override Invest and Cast.
// ============================================================================
#pragma once

#include "oVisFX.h"

class oCNpcInterface;
class zCModel;
class zCModelAniInst;

// The script class C_SPELL: the members the engine reads, in this order.
struct oSSpellBlock {
    zSTRINGSLOT     visualName;                 //  0 in the book or the hand
    zSTRINGSLOT     visualNameB;                // 16 the vob prepared with flag 0
    int32_t         investAttribute;            // 32 the caster attribute paid per step
    int32_t         stepTime;                   // 36 ms per step
    int32_t         stepsPerLevel;              // 40
    int32_t         levels;                     // 44 0: no levels
    int32_t         damagePerLevel;             // 48
    int32_t         spellCategory;              // 52 2: aimed at a target
};
static_assert(sizeof(oSSpellBlock) == 56);
static_assert(offsetof(oSSpellBlock, investAttribute) == 32 && offsetof(oSSpellBlock, spellCategory) == 52);

constexpr int kSpellNumIDs = 19;
constexpr int kSpellNumAttributes = 18;                         // investAttribute 0 to 17

class CSpl_Spell : public virtual CFXVis_Base {
    zCLASS_DECLARATION(CSpl_Spell)
public:
                    CSpl_Spell();
                    ~CSpl_Spell() override;                     // never released: warned, deleted anyway

    // After the effect's own operations.
    virtual void    Setup(oCNpcInterface* caster, zCVob* target);
    virtual int     Invest(int flag);                           // 1 when a step completed a level (or, without levels, a step)
    virtual int     Cast(int flag);                             // 0: refused
    using CFXVis_Base::Cast;
    using CFXVis_Base::InitVisual;

    void            SetSpellID(int id);                         // outside 0..18 ignored
    void            InitVisual(int flag);                       // 1 visualName, 0 visualNameB
    zTEXT           GetName() const;                            // the name of the spell id
    int             GetSpellID() const { return spellId; }
    int             GetInvestLevel() const { return spellLevel; }
    int             IsInvested() const { return investTime > 0.0f; }
    void            SetCastAnis(const zTEXT& start, const zTEXT& cast, const zTEXT& end);
    oCNpcInterface* GetTargetNpc();                             // an NPC that is not dead, else null
    oCNpcInterface* GetCaster();                                // null once it left its world
    int             StartCastAni();                             // 1 when aniCast runs
    int             EndCastAni();                               // 1 when the magic walk runs

    static const char* GetSpellName(int id);                    // "" outside 0..18
    static bool     IsLive(const CSpl_Spell* spell);            // made and not yet deleted
    void            LetGoOfVob() { vob = nullptr; }             // its vob was deleted by its world
    static const char* GetScriptClassName() { return "C_SPELL"; }

    oSSpellBlock    data;

    // Engine fields after the data, in this order.
    int             investSteps = 0;
    int             spellLevel = 0;                             // levels completed
    int             maxSteps = 1000;
    int             spellId = -1;
    oCNpcInterface* caster = nullptr;
    zCVob*          spellTarget = nullptr;
    float           investTime = 0.0f;                          // ms gathered toward the next step
    int             castDone = 0, setupDone = 0;
    zTEXT           aniStart, aniEnd, aniCast;
    int             released = 0;

protected:
    zCModel*        GetCasterModel(zCModelAniInst*& magicWalk); // and the magic walk a cast comes back to

private:

    int             casterID = 0;
    zCWorld*        casterWorld = nullptr;
    int             spellTargetID = 0;
    zCWorld*        spellTargetWorld = nullptr;
};
