// ============================================================================
//  winReg.h - the user's settings in the registry
//
//  All values live in the subkey "System" of the application's key
//  "Software\<company>\<product>\<version>" below HKEY_CURRENT_USER. They
//  are read once before the main window exists (regReadSettings) and
//  written once by winExit
//  (regWriteSettings). A read value counts only when it is REG_BINARY of 4
//  bytes; otherwise its default applies. With "-noreg" the defaults apply and
//  nothing is written back, so the stored settings survive the run.
// ============================================================================
#pragma once

#include "windows.h"

extern HKEY     regRootKey;             // root of the open subkey
extern HKEY     regSubKey;              // the open subkey, null when none
extern char     regSubKeyName[64];
extern char     regPath[256];
extern BYTE     regWriteAtExit;         // set once the settings were read

void        regReadSettings();          // start-up step 28
void        regWriteSettings();         // within winExit

// Makes the named subkey the open one, creating it when missing (null counts
// as ""). "HKEY_LOCAL_MACHINE:" before the name selects that root; a name
// beginning with a backslash is a path below the root, any other one a
// subkey of the application's key. Null when the key cannot be had.
HKEY        regOpenSubKey(const char* name);
void        regCloseSubKey();

void        regResetState();            // tests: no key open, nothing to write
