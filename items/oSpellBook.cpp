// ============================================================================
//  oSpellBook.cpp - the spell wheel: opening, turning, closing, the spell in
//  the hand, and the replacement of spells that are cast or put away
// ============================================================================
#include "oSpellBook.h"

#include "oNpcInterface.h"
#include "oSpell_Kinds.h"
#include "zDecal.h"
#include "zError.h"
#include "zFrameClock.h"
#include "zModel.h"
#include "zView.h"
#include "zVob.h"
#include "zWorld.h"

#include <algorithm>
#include <cmath>
#include <numbers>

namespace {

constexpr float kPi = std::numbers::pi_v<float>;

// Gives the spell constructors one common signature, so they can stand in a table indexed by id.
template <class T>
CSpl_Spell* Make() { return new T; }

// The class of each spell id.
CSpl_Spell* (*const kSpellMakers[kSpellNumIDs])() = {
    Make<CSpl_Light>,        Make<CSpl_Fireball>,   Make<CSpl_Transform>, Make<CSpl_Earthquake>,
    Make<CSpl_Petrify>,      Make<CSpl_Heal>,       Make<CSpl_Lightning>, Make<CSpl_Unused1>,
    Make<CSpl_Invisible>,    Make<CSpl_Teleportation>, Make<CSpl_Daemon>, Make<CSpl_StopTime>,
    Make<CSpl_Forget>,       Make<CSpl_WindFist>,   Make<CSpl_Telekinesis>, Make<CSpl_HumanCtrl>,
    Make<CSpl_Unused2>,      Make<CSpl_Insane>,     Make<CSpl_Telestorm>,
};

}  // namespace

// (0, 0, 1) gives azimuth 0 and elevation 0; (1, 0, 0) gives azimuth pi/2.
void GetAnglesFromDirection(const zVEC3& direction, float& azimuth, float& elevation)
{
    float length = direction.LengthApprox();
    // A tiny length stands in for zero or a non-finite one, so a zero vector divides to 0 and gets
    // elevation 0.
    if (length == 0.0f || !std::isfinite(length))
        length = 0.00001f;
    azimuth = std::atan2(direction.x, direction.z);
    // The fast length runs up to 7 % short: near the vertical y / length
    // leaves -1..1, where acos has no answer.
    const float cosine = std::clamp(direction.y / length, -1.0f, 1.0f);
    elevation = kPi / 2.0f - std::acos(std::isfinite(cosine) ? cosine : 0.0f);
}

// ---- the spells -----------------------------------------------------------------------------------
oCSpellBook::~oCSpellBook()
{
    // Spells with a running effect are told to stop and delete themselves; the rest land in
    // dropped, so FreeDropped has to come after this loop.
    for (CSpl_Spell* spell : spells)
        Discard(spell, 1);
    FreeDropped();
}

void oCSpellBook::FreeDropped()
{
    // A listed spell may have been deleted elsewhere since it was dropped; the check prevents a
    // second delete.
    for (CSpl_Spell* spell : dropped)
        if (CSpl_Spell::IsLive(spell))
            delete spell;
    dropped.clear();
}

bool oCSpellBook::VobGone(zCVob* v) const
{
    // The pointer is compared but not read, as the vob may be deleted. Without a world, any vob
    // still in placed counts as gone.
    return v && placed.count(v) && !(world && world->HoldsVob(v));
}

CSpl_Spell* oCSpellBook::CreateSpell(int id)
{
    if (id < 0 || id >= kSpellNumIDs)
        return nullptr;
    // SetSpellID must run first, since it binds the data from which InitVisual takes the visual's
    // name. The new spell belongs to whoever called.
    CSpl_Spell* spell = kSpellMakers[id]();
    spell->SetSpellID(id);
    spell->InitVisual(1);
    return spell;
}

// Duplicates are not looked for here, and SelectSpell finds only the first spell of an id;
// HasSpell answers that beforehand.
bool oCSpellBook::AddSpell(int id)
{
    CSpl_Spell* spell = CreateSpell(id);
    if (!spell)
        return false;
    spells.push_back(spell);
    return true;
}

bool oCSpellBook::HasSpell(int id) const
{
    return std::any_of(spells.begin(), spells.end(), [id](CSpl_Spell* s) { return s->GetSpellID() == id; });
}

int oCSpellBook::GetSelectedSpellID()
{
    CSpl_Spell* spell = GetSelectedSpell();
    return spell ? spell->GetSpellID() : -1;
}

void oCSpellBook::SetOwner(oCNpcInterface* npc)
{
    owner = npc;
    world = npc ? npc->homeWorld : nullptr;
    ownerModel = npc ? npc->GetModel() : nullptr;
    if (npc) {
        // The selected spell floats 10 units above the top of the box: a top at 80 gives 90.
        heightOffset = npc->bbox3DLocal.maxs.y + 10.0f;         // the box is the vob's own, about its position
        if (!std::isfinite(heightOffset))
            heightOffset = 90.0f;
    }
}

// A spell the book gives up: one whose effect runs in a world finishes and
// deletes itself (stopped when asked); one that never ran goes at once.
void oCSpellBook::Discard(CSpl_Spell* spell, int stop)
{
    if (!spell || !CSpl_Spell::IsLive(spell))
        return;                                                 // its world deleted it with its vob
    spell->released = 1;
    zCVob* v = spell->GetVob();
    // The spell outlived its vob. Its pointer is cleared before it is queued, so that deleting the
    // spell can't reach the deleted vob.
    if (VobGone(v)) {
        placed.erase(v);
        spell->LetGoOfVob();
        dropped.push_back(spell);
        return;
    }
    // A running effect deletes itself, so it must not enter dropped as well, or it would be
    // deleted twice.
    if (spell->joined && v && v->homeWorld && v->ai == spell) {
        if (stop && !spell->castDone)                           // a cast spell finishes on its own
            spell->Stop(1);
        return;
    }
    TakeOutOfWorld(v);
    dropped.push_back(spell);
}

void oCSpellBook::PutIntoWorld(zCVob* v, const zVEC3& at)
{
    if (!v)
        return;
    // Only a vob the book itself inserts is noted in placed; one that already has a world is just
    // moved.
    if (!v->homeWorld && world) {
        world->InsertVob(v);
        placed.insert(v);
    }
    if (v->homeWorld)
        v->SetWorldPosition(at);
}

void oCSpellBook::TakeOutOfWorld(zCVob* v)
{
    // VobGone has to be asked before homeWorld is read, as the vob may no longer exist.
    if (!v || VobGone(v))
        return;
    // Erased before the vob leaves: one that is still in placed but no longer held by the world
    // would read as deleted in VobGone.
    placed.erase(v);
    if (v->homeWorld)
        v->homeWorld->TakeOutVob(v);
}

zVEC3 oCSpellBook::OwnerPosition() const
{
    return owner ? owner->GetWorldPosition() : zVEC3(0.0f);
}

void oCSpellBook::ShowSelectedName()
{
    if (CSpl_Spell* spell = GetSelectedSpell())
        zCView::PrintToTextWindow(spell->GetName() + "\n");
}

// ---- set-up, investing, casting ------------------------------------------------------------------
void oCSpellBook::Setup(zCVob* caster, zCVob* target)
{
    // A caster that is no NPC becomes null here, and Invest then pays for no step.
    if (CSpl_Spell* spell = GetSelectedSpell())
        spell->Setup(dynamic_cast<oCNpcInterface*>(caster), target);
}

void oCSpellBook::Invest()
{
    if (CSpl_Spell* spell = GetSelectedSpell())
        spell->Invest(1);
}

void oCSpellBook::Cast()
{
    CSpl_Spell* spell = GetSelectedSpell();
    if (!spell)
        return;
    // Position and id are read before the cast, because the spell may be given up while its Cast
    // runs.
    zCVob* v = spell->GetVob();
    const zVEC3 at = v ? v->GetWorldPosition() : OwnerPosition();
    const int id = spell->GetSpellID();
    spell->released = 1;
    if (!spell->Cast(1))
        return;
    // The spell may have put the book's spell away (or renewed it) meanwhile.
    const int i = int(std::find(spells.begin(), spells.end(), spell) - spells.begin());
    // The spell is no longer in the list, so its slot was already refilled and there is nothing to
    // replace.
    if (i >= GetNumSpells())
        return;
    CSpl_Spell* fresh = CreateSpell(id);
    // The slot gets the fresh spell before the old one is discarded, so the list doesn't point to
    // a spell given up.
    spells[size_t(i)] = fresh;
    Discard(spell, 0);
    // Only a spell in the hand is shown again at once, at the old one's place and with its effect
    // running.
    if (spellInHand && fresh) {
        PutIntoWorld(fresh->GetVob(), at);
        StartSpellEffect(i);
    }
}

void oCSpellBook::RenewSpell(int i)
{
    CSpl_Spell* spell = GetSpell(i);
    if (!spell)
        return;
    const int id = spell->GetSpellID();
    zCVob* v = spell->GetVob();
    const zVEC3 at = v ? v->GetWorldPosition() : OwnerPosition();
    CSpl_Spell* fresh = CreateSpell(id);
    spells[size_t(i)] = fresh;
    Discard(spell, 1);
    if (fresh)
        PutIntoWorld(fresh->GetVob(), at);
    // The fresh spell shows its plain visual again, so the wait for the effect starts over.
    effectStarted = 0;
    effectTimer = kEffectDelay;
}

void oCSpellBook::RenewSelectedSpell()
{
    if (GetSelectedSpell())
        RenewSpell(selected);
}

void oCSpellBook::StartSpellEffect(int i)
{
    CSpl_Spell* spell = GetSpell(i);
    if (!spell || !spell->GetVob() || !spell->GetVob()->homeWorld)
        return;
    // The book's visual is removed before the effect opens and shows its own. The cast selects the
    // overload that takes a visual.
    spell->GetVob()->SetVisual(static_cast<zCVisual*>(nullptr));
    spell->Open();
    // DoFrame asks this flag about the selected spell only, so another spell's start must not set
    // it.
    if (i == selected)
        effectStarted = 1;
}

// ---- the wheel ------------------------------------------------------------------------------------
float oCSpellBook::Ease(float t, float a, float b)
{
    // Slow at both ends: t 0 gives a, 0.5 the middle and 1 gives b, while t 0.25 has covered only
    // about 15 % of the way.
    return a + (std::sin(t * kPi - kPi / 2.0f) + 1.0f) / 2.0f * (b - a);
}

zVEC3 oCSpellBook::EaseVector(float t, const zVEC3& a, const zVEC3& b)
{
    return zVEC3(Ease(t, a.x, b.x), Ease(t, a.y, b.y), Ease(t, a.z, b.z));
}

zVEC3 oCSpellBook::GetWheelPosition(zCVob* spellVob, float angle)
{
    if (!std::isfinite(angle))
        angle = 0.0f;
    // Brings the angle into -180..180, so that 270 becomes -90 and both sides of the wheel sink
    // and fade alike.
    angle = std::fmod(angle, 360.0f);
    if (angle > 180.0f)
        angle -= 360.0f;
    else if (angle < -180.0f)
        angle += 360.0f;
    const zVEC3 base = OwnerPosition();
    zVEC3 facing = owner ? owner->GetWorldAtVector() : zVEC3(0.0f, 0.0f, 1.0f);
    const zVEC3 dir = zMAT4::MakeRotationDeg(zVEC3(0.0f, 1.0f, 0.0f), angle).Rotate(facing);
    zVEC3 p = base + dir * kWheelRadius;
    // The circle tilts down behind the owner: 0 degrees is at full height, 90 lies 25 units lower
    // and 180 lies 50 lower.
    p.y = base.y + heightOffset - float(std::abs(int(angle))) * 0.2777778f;
    // Alpha runs from 255 in front to 75 at 180 degrees, so it stays within a byte.
    if (spellVob && spellVob->visual && spellVob->visual->visualKind == zVISUAL_KIND_DECAL)
        static_cast<zCDecal*>(spellVob->visual)->material.color.alpha = uint8_t(255 - int(std::abs(angle)));
    return p;
}

void oCSpellBook::Open()
{
    if (open || spells.empty())
        return;
    inUse = 1;
    // The owner may have changed worlds since SetOwner, and the vobs must go into the present one.
    world = owner ? owner->homeWorld : world;
    // The spell in the hand may have swapped its visual for its effect; a fresh one joins the
    // wheel with the plain visual.
    if (selected >= 0 && spellInHand)
        RenewSelectedSpell();
    // Whole degrees: 7 spells stand 51 apart. The test for an empty book above keeps this from
    // dividing by 0.
    angleStep = float(360 / GetNumSpells());
    wheelStart = OwnerPosition();
    for (CSpl_Spell* spell : spells)
        PutIntoWorld(spell->GetVob(), wheelStart);
    animating = 1;
    progress = 0.0f;
    mode = MODE_OPEN;
    effectStarted = 0;
    effectTimer = kEffectDelay;
    open = 1;
    // Cleared so that DoFrame doesn't pull the selected spell back to the hand while the wheel is
    // open.
    spellInHand = 0;
    ShowSelectedName();
}

void oCSpellBook::Turn(int step)
{
    // A turn during an animation is ignored, since it would restart progress and shift the
    // selection in mid-flight.
    if (!open || animating || GetNumSpells() <= 1)
        return;
    // Has to come before selected changes: it replaces the spell that is leaving the front, whose
    // effect may be running.
    RenewSelectedSpell();
    animating = 1;
    mode = MODE_ROTATE;
    progress = 0.0f;
    rotateFrom = step > 0 ? -angleStep : angleStep;
    // The added count keeps the index from going negative: with 5 spells, one step back from 0
    // gives 4.
    selected = ((selected + step) % GetNumSpells() + GetNumSpells()) % GetNumSpells();
}

void oCSpellBook::Close(int away)
{
    // With no wheel to fly back, only the spell in the hand is taken up or put away.
    if (!open) {
        SetSpellInHand(!away);
        return;
    }
    animating = 1;
    mode = MODE_CLOSE;
    progress = 0.0f;
    putAway = away;
}

bool oCSpellBook::SelectSpell(int id)
{
    const auto found = std::find_if(spells.begin(), spells.end(), [id](CSpl_Spell* s) { return s->GetSpellID() == id; });
    if (found == spells.end())
        return false;
    const int i = int(found - spells.begin());
    if (i == selected)
        return true;
    const bool held = spellInHand && !open && GetSelectedSpell();
    // Renewing puts the fresh spell into the world at the old place, so it must be taken out
    // afterwards. With the wheel open, only the index changes.
    if (held) {
        RenewSelectedSpell();
        TakeOutOfWorld(GetSelectedSpell()->GetVob());
    }
    selected = i;
    if (held) {
        PutIntoWorld(spells[size_t(i)]->GetVob(), OwnerPosition());
        StartSpellEffect(i);
    }
    return true;
}

void oCSpellBook::SetSpellInHand(int on)
{
    // inUse is set by Open and cleared when the spell in the hand is put away; until the wheel
    // opens again, calls have no effect.
    if (!inUse)
        return;
    if (!on && spellInHand && GetSelectedSpell()) {
        RenewSelectedSpell();
        // Fetched again, because renewing has put another object into the slot.
        if (CSpl_Spell* spell = GetSelectedSpell())
            TakeOutOfWorld(spell->GetVob());
        inUse = 0;
    }
    spellInHand = on;
}

bool oCSpellBook::OpenStep()
{
    // Read anew each frame, so the wheel follows an owner who moves while it opens.
    wheelStart = OwnerPosition();
    for (int i = 0; i < GetNumSpells(); i++) {
        zCVob* v = spells[size_t(i)]->GetVob();
        const zVEC3 to = GetWheelPosition(v, float(i - selected) * angleStep);
        if (v && v->homeWorld)
            v->SetWorldPosition(EaseVector(progress, wheelStart, to));
    }
    return progress >= 1.0f;
}

bool oCSpellBook::RotateStep()
{
    const float s = rotateFrom > 0.0f ? 1.0f : -1.0f;
    for (int i = 0; i < GetNumSpells(); i++) {
        zCVob* v = spells[size_t(i)]->GetVob();
        // Turn has already changed selected, so s shifts the spells back to their old places
        // first. One step forward at angleStep 90 has s -1 and rotateFrom -90: the new selection
        // starts at 90 and eases to 0.
        const float angle = (float(i - selected) - s) * angleStep + Ease(progress, 0.0f, rotateFrom);
        const zVEC3 to = GetWheelPosition(v, angle);
        if (v && v->homeWorld)
            v->SetWorldPosition(to);
    }
    if (progress < 1.0f)
        return false;
    ShowSelectedName();
    return true;
}

bool oCSpellBook::CloseStep()
{
    wheelTarget = OwnerPosition();
    for (int i = 0; i < GetNumSpells(); i++) {
        zCVob* v = spells[size_t(i)]->GetVob();
        const zVEC3 from = GetWheelPosition(v, float(i - selected) * angleStep);
        if (v && v->homeWorld)
            v->SetWorldPosition(EaseVector(progress, from, wheelTarget));
    }
    if (progress < 1.0f)
        return false;
    for (int i = 0; i < GetNumSpells(); i++) {
        if (i == selected && !putAway)
            continue;
        // Renewed first, so that a running effect is stopped and the book keeps a fresh spell; the
        // line below then takes its vob out of the world.
        if (i == selected)
            RenewSpell(i);
        TakeOutOfWorld(spells[size_t(i)]->GetVob());
    }
    mode = MODE_NONE;
    animating = 0;
    open = 0;
    // A spell that stays in the hand needs its effect; if the idle wheel had already started it,
    // it is not opened twice.
    if (!putAway && !effectStarted)
        StartSpellEffect(selected);
    SetSpellInHand(!putAway);
    return true;
}

void oCSpellBook::DoFrame()
{
    // Done first, when the calls that dropped these spells in an earlier frame have returned.
    FreeDropped();
    // A frame of 50 ms adds 0.2, so an animation takes five such frames; the cap makes the last
    // step land exactly on its target.
    progress = std::min(1.0f, progress + zframeClock.frameTimeFloat / kAniTime);
    if (!std::isfinite(progress))
        progress = 1.0f;
    bool done = true;
    switch (mode) {
    case MODE_OPEN: done = OpenStep(); break;
    case MODE_ROTATE: done = RotateStep(); break;
    case MODE_CLOSE: done = CloseStep(); break;
    default: break;
    }
    if (done)
        mode = MODE_NONE;
    animating = done ? 0 : 1;
    CSpl_Spell* spell = GetSelectedSpell();
    // Comes after the wheel step, so that in the frame the wheel closes the hand's position
    // replaces the one from the flight.
    if (spellInHand && spell && owner) {
        zCModel* model = owner->GetModel();
        zCModelNodeState* hand = model ? model->FindNode("ZS_RIGHTHAND") : nullptr;
        zCVob* v = spell->GetVob();
        // The hand node's place is relative to the model; the owner's matrix carries it into the
        // world.
        if (hand && v && v->homeWorld)
            v->SetWorldPosition((owner->trafoOSToWS * model->CalcNodeToModelTrafo(hand)).GetTranslation());
    }
    // Time counts only while the wheel stands open and still. A turn sets the timer back to 2000
    // ms through RenewSpell.
    if (open && !animating && !effectStarted) {
        effectTimer -= zframeClock.frameTimeFloat;
        if (effectTimer <= 0.0f)
            StartSpellEffect(selected);
    }
}
