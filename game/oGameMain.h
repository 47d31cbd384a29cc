// ============================================================================
//  oGameMain.h - the game's main: start banner, manager, font-conversion
//  mode or main loop, shut-down, the framework's exit
// ============================================================================
#pragma once

#include "zString.h"

void        GameMain();                         // ends the process through winExit
void        PrintStartBanner();                 // "* " + the application title + " *"
int         CheckFontConvertMode();             // 1 when FONTCONVERT was given (and ran), else 0

// The font file for a font picture: the three characters after the first
// "." become "fon" (fewer when the name ends sooner: it then grows). False
// for a name without a dot, or whose only text after the first dot is
// nothing (it would name its own picture).
bool        oFontTargetName(const zTEXT& pictureName, zTEXT& fontName);
