// ============================================================================
//  zAIBase.cpp - the AI base classes' records
// ============================================================================
#include "zAIBase.h"
#include "zVob.h"

// Registers the two abstract AI classes and frees an AI object that asked to end, once the call
// into it has returned.
zCLASS_DEFINITION_ABSTRACT(zCAIBase)
zCLASS_DEFINITION_ABSTRACT(zCAIBaseSound)

bool zCAIBase::ReleaseIfEnded(zCVob* vob, zCAIBase* running)
{
    if (!running || !running->IsEnded())
        return false;
    // A replacement AI set during the call must stay.
    if (vob && vob->ai == running)
        vob->ai = nullptr;
    delete running;
    return true;
}

zCAIBase::~zCAIBase()
{
    zCVob::LetGoWhileReading(this);
}
