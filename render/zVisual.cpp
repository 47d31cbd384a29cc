// ============================================================================
//  zVisual.cpp - the visual base class
// ============================================================================
#include "zVisual.h"

zCLASS_DEFINITION_ABSTRACT(zCVisual)
