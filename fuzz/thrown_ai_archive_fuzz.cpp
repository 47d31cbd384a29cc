// ============================================================================
//  thrown_ai_archive_fuzz.cpp - the AIs of what flies read from archives of
//  any bytes
//
//  The first byte picks the class (thrown vob, thrown character, torch,
//  drop, flying creature, arrow) and the form (bit 3: ASCII, else BINARY);
//  a valid archive of that class with a vob and two ignored vobs is written,
//  its second half replaced by the rest of the input, and read back. What
//  is read must be an AI or nothing, must write again, must run a frame on
//  a vob of its own and go with the vobs it names.
// ============================================================================
#include "oItemFuzz.h"

#include "oAIArrow.h"
#include "oAIDrop.h"
#include "oAIThrow.h"

namespace {

oCItemFuzzSession* session = nullptr;

oCAISound* Make(int kind, oCItem* vob, oCItem* a, oCItem* b)
{
    oCAISound* ai = nullptr;
    switch (kind % 6) {
    case 0: { auto* t = new oCAIThrow; t->vob = vob; t->owner = a; t->ignoreVobs.Insert(a); t->ignoreVobs.Insert(b); ai = t; break; }
    case 1: { auto* t = new oCAIThrowNpc; t->vob = vob; t->ignoreVobs.Insert(b); ai = t; break; }
    case 2: { auto* t = new oCAITorch; t->vob = vob; t->torch = vob; t->timeLeft = 500.0f; t->ignoreVobs.Insert(a); ai = t; break; }
    case 3: { auto* t = new oCAIDrop; t->vob = vob; t->owner = b; t->ignoreVobs.Insert(a); ai = t; break; }
    case 4: { auto* t = new oCAIGobboFlies; t->gobbo = vob; t->ignoreVobs.Insert(a); ai = t; break; }
    default: { auto* t = new oCAIArrow; t->vob = t->arrow = vob; t->ownerNpc = a; t->timeLeft = 0.5f; ai = t; break; }
    }
    return ai;
}

} // namespace

extern "C" int LLVMFuzzerInitialize(int*, char***)
{
    session = oItemFuzzInit("thrownaifuzz");
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    if (size < 1 || size > 8192)
        return 0;
    const int mode = (data[0] & 8) ? zARC_MODE_ASCII : zARC_MODE_BINARY;
    auto* vob = new oCItem("APPLE", 1);
    auto* a = new oCItem("RING", 1);
    auto* b = new oCItem("APPLE", 2);
    zCObject* object = oItemFuzzSpliceAndRead(Make(data[0] & 7, vob, a, b), mode, 1, data + 1, size - 1,
                                              [&](zCObject* ai) {
                                                  ai->Release();
                                                  delete vob;
                                                  delete a;
                                                  delete b;
                                              });
    auto* ai = dynamic_cast<zCAIBase*>(object);
    if (object && !ai)
        zCVob::PutObjectAside(object, nullptr);
    if (ai) {
        oItemFuzzWriteAgain(ai);
        auto* holder = new zCVob;
        holder->ai = ai;                                        // the holder owns it now
        int deleteRequested = 0;
        holder->DoFrameActivity();
        (void)deleteRequested;
        zCVob::ReleaseObjectsReadAside();                       // the vobs it named go: forgotten
        delete holder;
    } else {
        zCVob::ReleaseObjectsReadAside();
    }
    oItemFuzzCheckClean(session);
    return 0;
}
