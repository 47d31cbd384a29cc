// ============================================================================
//  oSpell_Kinds.h - the nineteen spell classes
//
//  Ten spells give themselves their own rules by overriding Invest and Cast
//  (some also Setup and the collision handler); the other nine behave as the
//  base spell, without cast animations. The light, the transformation and
//  the control spell keep one global each that outlives the spell objects:
//  the light that shines now, the caster whose body was replaced, the NPC
//  that controls another.
// ============================================================================
#pragma once

#include "oSpell.h"
#include "oVisFX_Lightning.h"

class oCSpellBook;

// The ids of the spells with rules of their own.
enum oTSpellID {
    SPL_LIGHT = 0, SPL_FIREBALL = 1, SPL_TRANSFORM = 2, SPL_EARTHQUAKE = 3, SPL_PETRIFY = 4, SPL_HEAL = 5,
    SPL_LIGHTNING = 6, SPL_UNUSED1 = 7, SPL_INVISIBLE = 8, SPL_TELEPORTATION = 9, SPL_DAEMON = 10,
    SPL_STOPTIME = 11, SPL_FORGET = 12, SPL_WINDFIST = 13, SPL_TELEKINESIS = 14, SPL_HUMANCTRL = 15,
    SPL_UNUSED2 = 16, SPL_INSANE = 17, SPL_TELESTORM = 18,
};

// The caster's current book (the one of its fight mode), or null.
oCSpellBook* oGetCasterBook(oCNpcInterface* npc);

// The vobs of the level's BSP leaves within a box of +-range about a vob's
// position (none when its world has no tree).
void oGatherVobsAround(const zCVob* centre, float range, zCArray<zCVob*>& found);

// The nine without rules of their own.
#define oSPELL_PLAIN_CLASS(name_)                                                                  \
    class name_ : public CSpl_Spell {                                                              \
        zCLASS_DECLARATION(name_)                                                                  \
    };
oSPELL_PLAIN_CLASS(CSpl_Earthquake)
oSPELL_PLAIN_CLASS(CSpl_Petrify)
oSPELL_PLAIN_CLASS(CSpl_Unused1)
oSPELL_PLAIN_CLASS(CSpl_Daemon)
oSPELL_PLAIN_CLASS(CSpl_StopTime)
oSPELL_PLAIN_CLASS(CSpl_Telekinesis)
oSPELL_PLAIN_CLASS(CSpl_Unused2)
oSPELL_PLAIN_CLASS(CSpl_Insane)
oSPELL_PLAIN_CLASS(CSpl_Telestorm)
#undef oSPELL_PLAIN_CLASS

class CSpl_Light : public CSpl_Spell {
    zCLASS_DECLARATION(CSpl_Light)
public:
                    CSpl_Light();
                    ~CSpl_Light() override;                     // the current light is forgotten
    int             Invest(int flag) override;
    int             Cast(int flag) override;
    using CSpl_Spell::Cast;
    static CSpl_Light* GetCurrentLight() { return currentLight; }

    int             canInvest = 1;

private:
    static CSpl_Light* currentLight;
};

class CSpl_Fireball : public CSpl_Spell {
    zCLASS_DECLARATION(CSpl_Fireball)
public:
                    CSpl_Fireball();
    int             Invest(int flag) override;                  // the cast animation, the base step
    int             Cast(int flag) override;                    // one animation stage a call
    using CSpl_Spell::Cast;
    void            OnCollision(const zTCollisionReport& report, int& restart) override;

    static constexpr float kShakeRangeSq = 100000000.0f;
    static constexpr float kShakeTime = 2000.0f;

protected:
    int             CastStages(bool aimed);                     // 1 once the base cast released it
    void            Shake();
    oCNpcInterface* HitNpc(const zTCollisionReport& report);    // the NPC a dynamic collision hit, hurt
    int             npcHurt = 0;                                // a cast hurts one NPC once
};

class CSpl_Transform : public CSpl_Spell {
    zCLASS_DECLARATION(CSpl_Transform)
public:
                    CSpl_Transform();
    int             Invest(int flag) override;
    int             Cast(int flag) override;
    using CSpl_Spell::Cast;
    int             TransformInto(const zTEXT& instance);       // 0: the caster stays as it was
    static void     EndTransform();
    static oCNpcInterface* GetTransformedCaster();

private:
    static oCNpcInterface* transformedCaster;
    static int      transformedCasterID;
};

class CSpl_Heal : public CSpl_Spell {
    zCLASS_DECLARATION(CSpl_Heal)
public:
                    CSpl_Heal();
    int             Invest(int flag) override;
    int             Cast(int flag) override;
    using CSpl_Spell::Cast;
};

// A lightning effect that carries the spell part: one effect shared by both.
class CSpl_Lightning : public CFXVis_Lightning, public CSpl_Spell {
    zCLASS_DECLARATION(CSpl_Lightning)
public:
                    CSpl_Lightning();
    int             Invest(int flag) override;
    int             Cast(int flag) override;
    void            Cast() override { CFXVis_Lightning::Cast(); }
    static constexpr float kRange = 2000.0f;
    static constexpr int kMaxAngle = 60;                        // degrees off the caster's facing

private:
    void            CollectTargets(zCArray<zCVob*>& targets, oCNpcInterface* casterNpc, oCNpcInterface* target);
};

class CSpl_Invisible : public CSpl_Fireball {
    zCLASS_DECLARATION(CSpl_Invisible)
public:
                    CSpl_Invisible();
    int             Cast(int flag) override;
    using CSpl_Spell::Cast;
    void            OnCollision(const zTCollisionReport& report, int& restart) override
    {
        CSpl_Spell::OnCollision(report, restart);
    }
};

class CSpl_Teleportation : public CSpl_Spell {
    zCLASS_DECLARATION(CSpl_Teleportation)
public:
    int             Invest(int flag) override;
    int             Cast(int flag) override;
    using CSpl_Spell::Cast;
    static constexpr float kNodeMin = 200.0f, kNodeMax = 3000.0f;

private:
    void            JumpToNode(oCNpcInterface* npc);
};

class CSpl_Forget : public CSpl_Spell {
    zCLASS_DECLARATION(CSpl_Forget)
public:
                    CSpl_Forget();
    int             Invest(int flag) override;
    int             Cast(int flag) override;
    using CSpl_Spell::Cast;
};

class CSpl_WindFist : public CSpl_Fireball {
    zCLASS_DECLARATION(CSpl_WindFist)
public:
                    CSpl_WindFist();
    void            Setup(oCNpcInterface* caster, zCVob* target) override;  // no target
    int             Cast(int flag) override;
    using CSpl_Spell::Cast;
    void            OnCollision(const zTCollisionReport& report, int& restart) override;
    static constexpr float kPush = 40000.0f;
    static constexpr float kLift = 30.0f;
};

class CSpl_HumanCtrl : public CSpl_Spell {
    zCLASS_DECLARATION(CSpl_HumanCtrl)
public:
                    CSpl_HumanCtrl();
    int             Invest(int flag) override;
    int             Cast(int flag) override;
    using CSpl_Spell::Cast;
    static void     EndControl(oCNpcInterface* npc);
    static oCNpcInterface* GetController();

private:
    void            HoldVictim(oCNpcInterface* victim);
    void            ReleaseVictim(oCNpcInterface* victim);
    void            TakeControl(oCNpcInterface* victim);

    static oCNpcInterface* controller;
    static int      controllerID;
    static oCSpellBook* controlBook;                            // the victim's temporary book, owned
    static oCNpcInterface* controlled;
};
