// ============================================================================
//  oSpell.cpp - the spell base: data, investing, casting and the caster's
//  cast animations
// ============================================================================
#include "oSpell.h"

#include "oAniCtrl_Human.h"
#include "oMission.h"
#include "oMob.h"
#include "oNpcInterface.h"
#include "zBSP_Filing.h"
#include "zDecal.h"
#include "zError.h"
#include "zFrameClock.h"
#include "zModel.h"
#include "zParser.h"
#include "zVob.h"
#include "zWorld.h"

#include <algorithm>
#include <array>
#include <climits>
#include <cmath>
#include <cstdint>
#include <unordered_set>

// Takes a spell from its script data to the finished cast. SetSpellID binds the data block, Setup
// records caster and target, Invest turns frame time into paid steps and levels, and Cast succeeds
// once, after at least one step. Caster and target are kept as pointer, ID and world, and
// GetCaster and GetTargetNpc check all three again before handing out a pointer. The cast
// animation methods reach the model the same way, through GetCasterModel. A set of live objects
// lets holders of a raw pointer ask whether the spell still exists.
zCLASS_DEFINITION(CSpl_Spell)

namespace {

// Indexed by spell id, so the order must match kSpellMakers in the book. The names also form the
// script instance names in SetSpellID, so a renamed entry looks for other data.
const std::array<const char*, kSpellNumIDs> kSpellNames = {
    "Light",        "Fireball",  "Transform",     "Earthquake", "Petrify",     "Heal",         "Lightning",
    "Unused1",      "Invisible", "Teleportation", "Daemon",     "StopTime",    "Forget",       "WindFist",
    "Telekinesis",  "HumanControl", "Unused2",    "Insane",     "Telestorm",
};

// Bad data is reported once per spell id.
std::array<bool, kSpellNumIDs> s_warnedAttribute{};
std::array<bool, kSpellNumIDs> s_warnedData{};

// Marks the id on the first call and returns true for it; an id outside the table, such as the
// initial -1, stays silent.
bool WarnOnce(std::array<bool, kSpellNumIDs>& warned, int id)
{
    if (id < 0 || id >= kSpellNumIDs || warned[size_t(id)])
        return false;
    warned[size_t(id)] = true;
    return true;
}

}  // namespace

namespace {
// Holds addresses for comparison only, so a pointer to a deleted spell can be looked up without
// being read.
std::unordered_set<const CSpl_Spell*> s_liveSpells;
}

bool CSpl_Spell::IsLive(const CSpl_Spell* spell) { return s_liveSpells.count(spell) != 0; }

CSpl_Spell::CSpl_Spell()
{
    s_liveSpells.insert(this);
    // These values stay in force when the script has no instance for the spell: stepTime 0 and
    // levels 0 then allow one paid step per Invest call, up to maxSteps.
    data.investAttribute = data.stepTime = data.stepsPerLevel = data.levels = 0;
    data.damagePerLevel = data.spellCategory = 0;
}

CSpl_Spell::~CSpl_Spell()
{
    s_liveSpells.erase(this);
    if (!released)
        zLOG::Warn("U:SPL: Spell-Deletion is not allowed !");
}

const char* CSpl_Spell::GetSpellName(int id)
{
    return id >= 0 && id < kSpellNumIDs ? kSpellNames[size_t(id)] : "";
}

zTEXT CSpl_Spell::GetName() const { return GetSpellName(spellId); }

void CSpl_Spell::SetSpellID(int id)
{
    if (id < 0 || id >= kSpellNumIDs)
        return;
    // Id 1 is looked up as SPELL_FIREBALL.
    zTEXT dataName = zTEXT("Spell_") + kSpellNames[size_t(id)];
    dataName.ToUpper();
    // Bind gets the bare address of data, so the script class is first checked against the size of
    // the block.
    oScriptBound::CheckClassSize(GetScriptClassName(), int(sizeof(oSSpellBlock)));
    const int index = ogameParser ? ogameParser->GetIndex(dataName) : -1;
    if (index < 0)
        zLOG::Warn("U:SPL: no spell data " + dataName + ": the spell keeps its values");
    else
        oScriptBound::Bind(index, &data, GetScriptClassName(), "SPL");
    if ((data.stepTime <= 0 || data.levels < 0) && WarnOnce(s_warnedData, id))
        zLOG::Warn("U:SPL: " + dataName + " has stepTime " + zTEXT(int(data.stepTime)) + " and levels " +
                   zTEXT(int(data.levels)) + ": a step a frame, up to its step limit");
    // Multiplied in 64 bits and clamped, as the script values could overflow an int. 5 steps per
    // level and 4 levels give a limit of 20; with levels 0 the earlier limit stays.
    if (data.levels > 0) {
        const int64_t steps = int64_t(data.stepsPerLevel) * int64_t(data.levels);
        maxSteps = int(std::clamp<int64_t>(steps, INT_MIN, INT_MAX));
    }
    spellId = id;
    SetByScript(zTEXT("SpellFX_") + kSpellNames[size_t(id)]);
}

void CSpl_Spell::InitVisual(int flag)
{
    zCVob* own = GetVob();
    const zTEXT name = flag ? data.visualName.Get() : data.visualNameB.Get();
    if (!name.empty())
        own->SetVisual(name);
    // Tested after SetVisual so that the new visual is the one adjusted; the cast to zCDecal holds
    // for this kind only.
    if (own->visual && own->visual->visualKind == zVISUAL_KIND_DECAL) {
        zCDecal* decal = static_cast<zCDecal*>(own->visual);
        decal->material.alphaFunc = 3;
        decal->material.texAniCtrl.aniFPS = 5.0f * 0.001f;
        decal->material.color.alpha = 255;
    }
    own->visualCamAlign = zVISUAL_CAMALIGN_FULL;
    // The book moves this vob by setting its position, starting from inside the owner, so
    // collision and physics stay out of it.
    own->SetStaticCollision(false);
    own->SetDynamicCollision(false);
    own->EnablePhysics(false);
    own->showVisual = 1;
}

void CSpl_Spell::SetCastAnis(const zTEXT& start, const zTEXT& cast, const zTEXT& end)
{
    aniStart = start;
    aniCast = cast;
    aniEnd = end;
}

// ---- caster and target, held by ID ---------------------------------------------------------------
oCNpcInterface* CSpl_Spell::GetCaster()
{
    // HoldsVob must come before GetID: it tells whether the pointer may still be read, and the ID
    // then rules out another vob at the same address.
    return caster && casterWorld && casterWorld->HoldsVob(caster) && caster->GetID() == casterID ? caster : nullptr;
}

oCNpcInterface* CSpl_Spell::GetTargetNpc()
{
    zCVob* t = spellTarget && spellTargetWorld && spellTargetWorld->HoldsVob(spellTarget) &&
                       spellTarget->GetID() == spellTargetID
                   ? spellTarget
                   : nullptr;
    if (!t || t->vobType != zVOB_TYPE_NSC)
        return nullptr;
    oCNpcInterface* npc = dynamic_cast<oCNpcInterface*>(t);
    return npc && !npc->IsDead() ? npc : nullptr;
}

// A repeated call replaces caster and target, but the effect's Init runs the first time only.
void CSpl_Spell::Setup(oCNpcInterface* c, zCVob* t)
{
    caster = c;
    casterID = c ? c->GetID() : 0;
    casterWorld = c ? c->homeWorld : nullptr;
    spellTarget = t;
    spellTargetID = t ? t->GetID() : 0;
    spellTargetWorld = t ? t->homeWorld : nullptr;
    if (!setupDone) {
        CFXVis_Base::Init(c, t);
        setupDone = 1;
    }
}

// ---- investing and casting -----------------------------------------------------------------------
int CSpl_Spell::Invest(int flag)
{
    // With stepTime 500 and frames of 40 ms, twelve calls gather 480 and return 0; the thirteenth
    // reaches 520, pays a step and carries 20 over.
    investTime += zframeClock.frameTimeFloat;
    if (investTime < float(data.stepTime) || investSteps >= maxSteps)
        return 0;
    // One step at most per call; a long frame's surplus is worked off by later calls. The time is
    // spent before the payer is checked, so a step that can't be paid is lost, not saved up.
    investTime -= float(data.stepTime);
    if (!std::isfinite(investTime))
        investTime = 0.0f;
    oCNpcInterface* payer = GetCaster();
    if (!payer)
        return 0;
    const int attribute = data.investAttribute;
    if (attribute < 0 || attribute >= kSpellNumAttributes) {
        if (WarnOnce(s_warnedAttribute, spellId))
            zLOG::Warn("U:SPL: " + GetName() + ": investAttribute " + zTEXT(attribute) +
                       " is no attribute (0 to 17): nothing is invested");
        return 0;
    }
    // A point must be there to take, so investing can bring the attribute down to 0 but not below.
    if (payer->GetAttribute(attribute) <= 0)
        return 0;
    payer->ChangeAttribute(attribute, -1);
    investSteps++;
    if (data.levels > 0) {
        // With stepsPerLevel 5, steps 5, 10 and 15 complete a level; the steps between are paid
        // too but return 0. The zero test keeps the remainder from dividing by 0.
        if (data.stepsPerLevel == 0 || investSteps % data.stepsPerLevel != 0)
            return 0;
        if (flag)
            InvestNext();
        spellLevel++;
        return 1;
    }
    if (flag)
        InvestNext();
    return 1;
}

// With flag 0 the effect's own Cast is left out, yet the spell counts as cast and refuses a second
// call.
int CSpl_Spell::Cast(int flag)
{
    if (!setupDone || castDone || investSteps < 1)
        return 0;
    if (flag)
        Cast();
    castDone = 1;
    return 1;
}

// ---- the caster's cast animations ----------------------------------------------------------------
// The caster's model and its magic walk: the weapon mode's own stand (S_MAG)
// while that one runs, else the stand of the caster's walk mode with the
// magic drawn (S_MAGRUN, S_MAGWALK, ...), where a cast comes back to.
zCModel* CSpl_Spell::GetCasterModel(zCModelAniInst*& magicWalk)
{
    oCNpcInterface* npc = GetCaster();
    oCAniCtrl_Human* ctrl = npc ? npc->GetAniCtrl() : nullptr;
    magicWalk = ctrl ? ctrl->GetAni(oCAniCtrl_Human::ANI_S_WEAPON, npc->GetFightMode()) : nullptr;
    zCModelAniInst* stand = ctrl ? ctrl->GetAni(oCAniCtrl_Human::CUR_WALK + oCAniCtrl_Human::STEM_S) : nullptr;
    // The weapon mode's stand wins only while it is active. Otherwise the walk mode's stand is
    // taken even if idle, so EndCastAni has an animation to lead back to.
    if (stand && !(magicWalk && magicWalk->IsActive()))
        magicWalk = stand;
    return npc ? npc->GetModel() : nullptr;
}

int CSpl_Spell::StartCastAni()
{
    zCModelAniInst* walk = nullptr;
    zCModel* model = GetCasterModel(walk);
    if (!model)
        return 0;
    // Started only out of the magic walk; the result reports aniCast, not the start animation
    // launched here.
    if (walk && walk->IsActive())
        model->StartAni(aniStart, 0);
    return model->IsAniActiveByName(aniCast);
}

int CSpl_Spell::EndCastAni()
{
    zCModelAniInst* walk = nullptr;
    zCModel* model = GetCasterModel(walk);
    if (!model)
        return 0;
    // Testing aniStart as well lets a cast that is broken off early still play its end animation.
    if (model->IsAniActiveByName(aniCast) || model->IsAniActiveByName(aniStart)) {
        if (zCModelAniInst* end = model->GetAniInst(aniEnd)) {
            end->nextAni = walk;                                // back into the magic walk
            model->StartAniInst(end, 0);
        }
    }
    return walk && walk->IsActive() ? 1 : 0;
}
