// ============================================================================
//  winReg.cpp - the registry settings' entry points while no registry
//  stand-in is bound: the built-in settings stay
// ============================================================================
#include "winReg.h"

void regReadSettings() {}
void regWriteSettings() {}
void regCloseSubKey() {}
