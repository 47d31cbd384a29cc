// ============================================================================
//  richedit.h - the rich edit control of the Win32 stand-in ("RichEdit",
//  registered when "RICHED32.DLL" is loaded or the common controls are)
// ============================================================================
#pragma once

#include "windows.h"

#define RICHEDIT_CLASSA     "RichEdit"

#define ES_MULTILINE        0x0004L
#define ES_AUTOHSCROLL      0x0080L
#define ES_READONLY         0x0800L

#define SF_TEXT             0x0001

// The callback hands the control up to `count` bytes and says how many it gave;
// a non-zero answer or 0 bytes ends the stream.
typedef DWORD (CALLBACK* EDITSTREAMCALLBACK)(DWORD_PTR cookie, LPBYTE buffer, LONG count, LONG* given);

typedef struct _editstream {
    DWORD_PTR   dwCookie;
    DWORD       dwError;
    EDITSTREAMCALLBACK pfnCallback;
} EDITSTREAM;

#define EM_SETREADONLY      (WM_USER + 31)
#define EM_STREAMIN         (WM_USER + 73)      // wParam SF_TEXT, lParam EDITSTREAM*; the length read
