// ============================================================================
//  zAIBase.cpp - the AI base classes' records
// ============================================================================
#include "zAIBase.h"

zCLASS_DEFINITION_ABSTRACT(zCAIBase)
zCLASS_DEFINITION_ABSTRACT(zCAIBaseSound)
