// ============================================================================
//  winRes.h - the executable's resources: dialog templates and control ids
// ============================================================================
#pragma once

#include "windows.h"

// Fixed numbers tie the executable's dialogs and their controls to the code that works them. The
// enums are unnamed, so each id converts to int by itself and goes straight into the dialog calls.
enum {
    IDD_INTERNAL_ERROR  = 123,
    IDD_USAGE           = 135,
    IDD_OUT_OF_MEMORY   = 143,
    IDD_REGISTRY        = 146,
    IDD_EXCEPTION       = 147,
};

// A control id has to be unique only within its own dialog: 1010, 1023 and 1042 are used again by
// the sound settings dialog.
enum {
    IDC_USAGE_TEXT      = 1000,
    IDC_USAGE_ICON      = 1001,
    IDC_FATAL_CLOSE     = 1003,
    IDC_FATAL_TEXT      = 1023,
    IDC_FATAL_TITLE     = 1071,
    IDC_OOM_CANCEL      = 1010,
    IDC_OOM_RETRY       = 1042,
    IDC_OOM_TEXT        = 1043,
    IDC_OOM_TOTAL_PHYS  = 1044,
    IDC_OOM_TOTAL_PAGE  = 1045,
    IDC_OOM_LOAD        = 1046,
    IDC_OOM_AVAIL_PHYS  = 1047,
    IDC_OOM_AVAIL_PAGE  = 1048,
    IDC_OOM_AVAIL_SUM   = 1050,
    IDC_OOM_REQUEST     = 1051,
    IDC_OOM_LEFT        = 1052,
    IDC_EXC_TITLE       = 1054,
    IDC_EXC_PASS_ON     = 1055,
    IDC_EXC_MESSAGE     = 1057,
    IDC_EXC_REGISTERS   = 1058,
    IDC_EXC_SEGMENTS    = 1059,
    IDC_EXC_POINTERS    = 1060,
    IDC_REGISTRY_ICON   = 1090,
    IDC_REGISTRY_TEXT   = 1091,
};

void        winRegisterResources();     // makes the templates the executable's dialogs
