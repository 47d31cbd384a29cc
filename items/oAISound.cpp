// ============================================================================
//  oAISound.cpp - the flying AIs' base: impact sounds, the ignore list, the
//  live list through which destroyed game objects are forgotten
// ============================================================================
#include "oAISound.h"

#include "oItem.h"
#include "oMob.h"
#include "oNpcInterface.h"
#include "zArchiver.h"
#include "zError.h"
#include "zMaterial.h"
#include "zPolygon.h"
#include "zSoundMan.h"
#include "zVob.h"

#include <cmath>

// Gives the flying AIs their shared services: impact sounds, the ignore list, checked archive
// reads and the forgetting of destroyed vobs. Each AI links itself into a static list on
// construction and leaves it on destruction. When a game object is destroyed, one hook walks that
// list and calls the virtual ForgetVob, which lets the subclasses clear pointers they do not own.
zCLASS_DEFINITION_ABSTRACT(oCAISound)

oTThrowCalls othrowCalls;
oCAISound* oCAISound::liveHead = nullptr;

namespace {

// Bounds the count taken from an archive before it drives a loop: 4096 is still read, 4097 is
// refused.
constexpr int kMaxIgnoreEntries = 4096;                         // more is no list a flight makes

} // namespace

// ---- The ignore list ------------------------------------------------------------------------------------------
bool oTIgnoreList::Contains(const zCVob* vob) const
{
    for (int i = 0; i < vobs.GetNumInArray(); i++)
        if (vobs[i] == vob)
            return true;
    return false;
}

void oTIgnoreList::Forget(const zCVob* vob)
{
    // Runs backwards because removal shifts later entries down; going forwards, the second of two
    // adjacent duplicates would be skipped.
    for (int i = vobs.GetNumInArray() - 1; i >= 0; i--)
        if (vobs[i] == vob)
            vobs.RemoveIndex(i);
}

void oTIgnoreList::Archive(zCArchiver& arc) const
{
    arc.WriteInt("ignoreVobNr", vobs.GetNumInArray());
    for (int i = 0; i < vobs.GetNumInArray(); i++)
        arc.WriteObject(("ignoreVob" + zTEXT(i)).c_str(), vobs[i]);
}

void oTIgnoreList::Unarchive(zCArchiver& arc, const char* where)
{
    // Old entries go first, so a refused count leaves the list empty.
    Clear();
    int count = arc.ReadInt("ignoreVobNr");
    if (count < 0 || count > kMaxIgnoreEntries) {
        zLOG::Warn(zTEXT("U:AI: (") + where + ") ignoreVobNr " + zTEXT(count) + " out of range; none read");
        return;
    }
    for (int i = 0; i < count; i++) {
        // A null result alone cannot tell a stored null from an absent entry, but a rise in this
        // counter can. With a count of 5 and three entries present, the loop stops at index 3 and
        // keeps what it read.
        const int missingBefore = arc.GetNumMissingReads();
        const zTEXT name = "ignoreVob" + zTEXT(i);
        zCVob* vob = oCAISound::ReadVob(arc, name.c_str(), where);
        if (arc.GetNumMissingReads() != missingBefore || arc.HasReadError()) {
            zLOG::Warn(zTEXT("U:AI: (") + where + ") ignoreVobNr " + zTEXT(count) + " above the entries; " +
                       zTEXT(i) + " read");
            return;
        }
        if (vob)
            Insert(vob);
    }
}

// ---- oCAISound -------------------------------------------------------------------------------------------------
oCAISound::oCAISound()
{
    // The static initialiser runs once, so the hook is registered with the first AI and not again
    // for later ones.
    static const bool hooked = [] {
        oCVob::AddDestroyHook(&oCAISound::OnGameVobDestroyed);
        return true;
    }();
    (void)hooked;
    nextLive = liveHead;
    if (liveHead)
        liveHead->prevLive = this;
    liveHead = this;
}

oCAISound::~oCAISound()
{
    StopSound();
    // Without a predecessor this AI is the head, so the head moves on to the next one.
    if (prevLive)
        prevLive->nextLive = nextLive;
    else if (liveHead == this)
        liveHead = nextLive;
    if (nextLive)
        nextLive->prevLive = prevLive;
}

void oCAISound::OnGameVobDestroyed(oCVob* vob)
{
    // The loop reads nextLive after the call, so a ForgetVob override may clear pointers but must
    // not delete its AI.
    for (oCAISound* ai = liveHead; ai; ai = ai->nextLive)
        ai->ForgetVob(vob);
}

void oCAISound::StopSound()
{
    if (!soundPlaying)
        return;
    // Cleared even when there is no sound system, so a second call does nothing.
    soundPlaying = 0;
    if (zsound)
        zsound->StopSound(soundHandle);
}

int oCAISound::GetVobMaterial(zCVob* vob, int& kind)
{
    if (!vob) {
        kind = 1;
        return 99;
    }
    // The type decides first, then the cast confirms it: a vob marked as a mob that is no oCMob
    // leaves the switch and gets the values of any other vob.
    switch (vob->vobType) {
    case zVOB_TYPE_ITEM:
        kind = 1;
        return static_cast<oCItem*>(vob)->block.material;
    case zVOB_TYPE_MOB:
        if (auto* mob = dynamic_cast<oCMob*>(vob)) {
            kind = 2;
            return mob->block.material;
        }
        break;
    case zVOB_TYPE_NSC:
        kind = 0;
        if (oCNpcInterface* npc = AsNpc(vob))
            return npc->GetEquippedArmor() ? 1 : 0;
        return 0;
    default:
        break;
    }
    kind = 1;
    return 99;
}

void oCAISound::StartCollisionSound(zCVob* vob, const zTCollisionReport& report)
{
    if (!zsoundMan || !vob)
        return;
    int kind = 0;
    const int material = GetVobMaterial(vob, kind);
    if (report.kind == 0) {
        if (!report.polyList || report.polyList->GetNumInArray() == 0)
            return;
        // Only the first polygon touched decides the sound; without a material its group counts as
        // 0.
        const zCPolygon* poly = (*report.polyList)[0];
        const int group = poly && poly->material ? poly->material->matGroup : 0;
        zsoundMan->StartHitSound(vob, kind, 3, material, group, &report);
    } else if (report.kind == 1 && report.otherVob) {
        int otherKind = 0;
        const int otherMaterial = GetVobMaterial(report.otherVob, otherKind);
        zsoundMan->StartHitSound(vob, kind, otherKind, material, otherMaterial, &report);
    }
}

void oCAISound::Finish(zCVob* vob)
{
    // A vob that has been given another AI in the meantime keeps it.
    if (vob && vob->ai == this)
        vob->ai = nullptr;
    EndAI();
}

oCNpcInterface* oCAISound::AsNpc(zCVob* vob)
{
    // The type test spares other vobs the cast, and the cast still yields null if the object does
    // not match its type.
    return vob && vob->vobType == zVOB_TYPE_NSC ? dynamic_cast<oCNpcInterface*>(vob) : nullptr;
}

zCVob* oCAISound::ReadVob(zCArchiver& arc, const char* name, const char* where)
{
    zCObject* object = arc.ReadObject(name, nullptr);
    if (!object)
        return nullptr;
    auto* vob = dynamic_cast<zCVob*>(object);
    if (!vob)
        zLOG::Warn(zTEXT("U:AI: (") + where + ") " + name + " holds no vob; none");
    // A vob read here for the first time enters the world later in the file;
    // anything else goes once the archive is read through.
    zCVob::PutObjectAside(object, nullptr);
    return vob;
}

void oCAISound::ReadTime(zCArchiver& arc, const char* name, float& field, const char* where)
{
    const float value = arc.ReadFloat(name);
    // A NaN in timeLeft would survive each subtraction and fail the test against 0, so a fading
    // arrow would never be deleted. Keeping the field leaves a new arrow at -1, not fading.
    if (!std::isfinite(value)) {
        zLOG::Warn(zTEXT("U:AI: (") + where + ") " + name + " is no number; kept");
        return;
    }
    field = value;
}
