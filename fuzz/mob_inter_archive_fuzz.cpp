// ============================================================================
//  mob_inter_archive_fuzz.cpp - interactive objects read from archives of any
//  bytes
//
//  The first byte picks the class (the base, the usable object and its five
//  kinds), the form (BINARY, ASCII, the property mode) and whether it is a
//  savegame; a valid archive of such an object (a chest with items) is
//  written, its second half replaced by the rest of the input, and read
//  back. What comes back must be in range: states within 0..stateNum, the
//  state count within its bound, the material a known one; it must write
//  again and go without leaving anything behind.
// ============================================================================
#include "oItemFuzz.h"

#include "oItemContainer.h"

namespace {

oCItemFuzzSession* session = nullptr;

const char* const kClasses[] = { "oCMOB", "oCMobInter", "oCMobBed", "oCMobSwitch", "oCMobContainer",
                                  "oCMobWheel", "oCMobLadder" };

void Check(zCObject* object)
{
    auto* mob = dynamic_cast<oCMOB*>(object);
    if (!mob)
        return;
    if (mob->soundMaterial < 0 || mob->soundMaterial > 5)
        abort();
    auto* inter = dynamic_cast<oCMobInter*>(object);
    if (inter && (inter->stateNum < 0 || inter->stateNum > oCMobInter::kMaxStateNum || inter->state < 0 ||
                  inter->state > inter->stateNum || inter->stateTarget < 0 || inter->stateTarget > inter->stateNum))
        abort();
    if (auto* chest = dynamic_cast<oCMobContainer*>(object))
        for (int i = 0; i < chest->GetNumItems(); i++)
            if (!chest->GetItems()->Get(i) || chest->GetItems()->Get(i)->amount < 1)
                abort();
}

} // namespace

extern "C" int LLVMFuzzerInitialize(int*, char***)
{
    session = oItemFuzzInit("mobinterfuzz");
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    if (size < 1 || size > 8192)
        return 0;
    const int modes[] = { zARC_MODE_BINARY, zARC_MODE_ASCII, zARC_MODE_ASCII_PROPS };
    const int mode = modes[(data[0] >> 3) % 3];
    const int saveGame = mode != zARC_MODE_ASCII_PROPS && (data[0] & 0x80) ? 1 : 0;
    zCObject* made = zCClassDef::CreateNewInstanceByName(kClasses[data[0] % 7]);
    if (auto* inter = dynamic_cast<oCMobInter*>(made)) {
        inter->stateNum = 3;
        inter->state = inter->stateTarget = 2;
        inter->triggerTarget = "GATE";
    }
    if (auto* chest = dynamic_cast<oCMobContainer*>(made)) {
        chest->contains = "APPLE:3, RING";
        chest->CreateContents(chest->contains);
        chest->keyInstance = "RING";
    }
    zCObject* object = oItemFuzzSpliceAndRead(made, mode, saveGame, data + 1, size - 1, [](zCObject* o) { delete o; });
    Check(object);
    if (auto* vob = dynamic_cast<zCVob*>(object)) {
        oItemFuzzWriteAgain(vob);
        delete vob;
    } else if (object) {
        zCVob::PutObjectAside(object, nullptr);
    }
    zCVob::ReleaseObjectsReadAside();
    oItemFuzzCheckClean(session);
    return 0;
}
