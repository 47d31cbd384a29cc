// ============================================================================
//  commctrl.h - the common controls of the Win32 stand-in: trackbars and
//  list views (rich edit controls are in richedit.h)
// ============================================================================
#pragma once

#include "windows.h"

// Registers the common control classes ("msctls_trackbar32",
// "SysListView32", and "RichEdit" as its library would).
void    InitCommonControls();

// ---- Trackbars ---------------------------------------------------------------------------
// A vertical trackbar notifies its parent with WM_VSCROLL, a horizontal one
// with WM_HSCROLL; lParam is the trackbar.
#define TRACKBAR_CLASSA     "msctls_trackbar32"
#define TBS_HORZ            0x0000
#define TBS_VERT            0x0002
#define TBS_AUTOTICKS       0x0001
#define TBM_GETPOS          (WM_USER)
#define TBM_GETRANGEMIN     (WM_USER + 1)
#define TBM_GETRANGEMAX     (WM_USER + 2)
#define TBM_SETPOS          (WM_USER + 5)       // lParam the position, clamped to the range
#define TBM_SETRANGE        (WM_USER + 6)       // lParam MAKELONG(minimum, maximum)
#define TBM_SETTICFREQ      (WM_USER + 20)
#define TB_THUMBPOSITION    4
#define TB_ENDTRACK         8

// ---- List views -----------------------------------------------------------------------------
#define WC_LISTVIEWA        "SysListView32"
#define LVS_REPORT          0x0001
#define LVS_SINGLESEL       0x0004
#define LVS_NOCOLUMNHEADER  0x4000
#define LVS_OWNERDRAWFIXED  0x0400

#define LVIF_TEXT           0x0001
#define LVCF_FMT            0x0001
#define LVCF_WIDTH          0x0002
#define LVCF_TEXT           0x0004
#define LVCFMT_LEFT         0x0000

typedef struct tagLVITEMA {
    UINT    mask;
    int     iItem;
    int     iSubItem;
    UINT    state;
    UINT    stateMask;
    LPSTR   pszText;
    int     cchTextMax;
    int     iImage;
    LPARAM  lParam;
} LVITEMA;

typedef struct tagLVCOLUMNA {
    UINT    mask;
    int     fmt;
    int     cx;
    LPSTR   pszText;
    int     cchTextMax;
    int     iSubItem;
} LVCOLUMNA;

#define LVM_FIRST           0x1000
#define LVM_GETITEMCOUNT    (LVM_FIRST + 4)
#define LVM_INSERTITEMA     (LVM_FIRST + 7)     // the new item's index, -1 on failure
#define LVM_DELETEALLITEMS  (LVM_FIRST + 9)
#define LVM_ENSUREVISIBLE   (LVM_FIRST + 19)
#define LVM_GETTOPINDEX     (LVM_FIRST + 39)    // here: the item last made visible
#define LVM_INSERTCOLUMNA   (LVM_FIRST + 27)
#define LVM_GETCOLUMNWIDTH  (LVM_FIRST + 29)
#define LVM_SETCOLUMNWIDTH  (LVM_FIRST + 30)
#define LVM_GETITEMTEXTA    (LVM_FIRST + 45)

#define ODT_LISTVIEW        102
#define ODA_DRAWENTIRE      0x0001

typedef struct tagMEASUREITEMSTRUCT {
    UINT    CtlType;
    UINT    CtlID;
    UINT    itemID;
    UINT    itemWidth;
    UINT    itemHeight;
    ULONG_PTR itemData;
} MEASUREITEMSTRUCT;
