// ============================================================================
//  zGlideHost.h - what our software 3D board offers beyond Glide 2.x
//
//  The loader's name table, the hooks that the host window layer and the log
//  install, the board setting, the call recorder and its replay. All of it is
//  exported from the shared library with C linkage, like the Glide entry
//  points, and can be resolved by name through hostGlideGetProcAddress.
//
//  Settings read from the environment when the library first needs them:
//    SKARBEL_GLIDE_BOARD    board kind and memory (see hostGlideSetBoard); default
//                       "voodoo": a Voodoo Graphics, 2 MB frame buffer, one
//                       texture unit with 2 MB.
//    SKARBEL_GLIDE_THREADS  rasterizer threads; 0 or unset: one per core (at most
//                       16), 1: everything on the calling thread. The picture
//                       is the same pixel for pixel whatever the count.
//    SKARBEL_GLIDE_VECTOR   pixel loops (see hostGlideSetVector): 0 one pixel at
//                       a time, 1 SSE2, 2 AVX2; unset: the widest the
//                       processor has. The picture is the same whatever the loops.
// ============================================================================
#pragma once

#include "glide.h"

// ---- loader name table -------------------------------------------------------
typedef struct {
    const char* name;               // decorated Glide name, "_grDrawLine@8"
    void*       proc;
} HostGlideExport;

#define HOST_GLIDE_EXPORT_COUNT 124

// The 124 decorated names in binding order, followed by {0, 0}.
FX_ENTRY const HostGlideExport* FX_CALL hostGlideExportTable(void);
// A decorated Glide name, a plain Glide name or a hostGlide* name; null if unknown.
FX_ENTRY void* FX_CALL hostGlideGetProcAddress(const char* name);

// ---- hooks -----------------------------------------------------------------
// Receives the finished picture at every grBufferSwap while the board is
// active (grSstControl): 16-bit 5-6-5 pixels, top row first.
typedef void (*HostGlidePresentFnc)(const FxU16* pixels, int width, int height, int strideInPixels, void* user);
FX_ENTRY void FX_CALL hostGlideSetPresentHook(HostGlidePresentFnc hook, void* user);

// Receives every report of the board (level 1 info, 2 warning, 3 fault,
// 4 fatal) before the Glide error callback; without it reports go nowhere
// but to that callback.
typedef void (*HostGlideLogFnc)(int level, const char* text);
FX_ENTRY void FX_CALL hostGlideSetLogHook(HostGlideLogFnc hook);

// Size of the host window, used for GR_RESOLUTION_NONE (default 640 x 480).
FX_ENTRY void FX_CALL hostGlideSetWindowSize(int width, int height);

// ---- board -------------------------------------------------------------------
// Chooses the board that grSstQueryBoards/grSstQueryHardware report:
// "kind[:fbMB[:tmuMB[:units]]]" with kind one of
//   voodoo     type 0, revision 2              (Voodoo Graphics; 2, 2, 1)
//   voodoo2    type 3, revision 2              (4, 4, 2)
//   voodoo2r   type 0, revision 0x102          (Voodoo 2 by revision; 4, 4, 2)
//   banshee    type 0, revision 0x1100         (Banshee/Voodoo 3; 16, 16, 1)
//   newrev     type 0, revision 0x200          (a later chip, neither bit; 4, 4, 1)
//   rush       type 1                          (SST-96; 2, 2, 1)
//   at3d       type 2                          (AT3D; 2, 2, 1)
//   unknown    type 7                          (2, 2, 1)
//   failing    one board counted, but the hardware query and windows fail
//   none       no board at all
// Null returns to SKARBEL_GLIDE_BOARD or the default. Returns FXFALSE (and keeps
// the current board) for a text it does not understand. Takes effect at the
// next query; an open window is closed.
FX_ENTRY FxBool FX_CALL hostGlideSetBoard(const char* spec);

// Rasterizer threads as SKARBEL_GLIDE_THREADS (0: automatic).
FX_ENTRY void FX_CALL hostGlideSetThreads(int count);

// The pixel loops: HOST_GLIDE_VECTOR_NONE draws one pixel at a time,
// _SSE2 four at once, _AVX2 eight at once where the processor has AVX2 (the
// level is lowered to what it has); -1 returns to SKARBEL_GLIDE_VECTOR or the
// widest. Returns the level in effect. Every level draws the same pixels.
#define HOST_GLIDE_VECTOR_NONE 0
#define HOST_GLIDE_VECTOR_SSE2 1
#define HOST_GLIDE_VECTOR_AVX2 2
FX_ENTRY int FX_CALL hostGlideSetVector(int level);

// Back to the state right after loading: window closed, memory released,
// hooks and recorder kept.
FX_ENTRY void FX_CALL hostGlideReset(void);

// ---- recorder ----------------------------------------------------------------
// While on, every entry-point call is kept with its arguments in a compact
// binary stream that hostGlideReplay accepts; each call is also available as
// one line of text, "grColorCombine(3, 1, 0, 1, 0)": numbers in decimal,
// a vertex as {x, y, z, r, g, b, ooz, a, oow, sow, tow, oow of unit 0, and
// of units 1 and 2 when not zero}, data as <n bytes>, output pointers as ptr
// or null. What a caller writes through a locked frame-buffer pointer is not
// a call and is not kept.
FX_ENTRY void        FX_CALL hostGlideRecord(FxBool on);
FX_ENTRY void        FX_CALL hostGlideRecordClear(void);
FX_ENTRY int         FX_CALL hostGlideRecordCount(void);
FX_ENTRY const char* FX_CALL hostGlideRecordText(int index);            // null out of range
FX_ENTRY const void* FX_CALL hostGlideRecordData(size_t* size);

// Runs the calls of a recorded stream; returns how many ran. A damaged
// stream stops at the first call that cannot be decoded; nothing it contains
// can make the board read or write outside its own memory.
FX_ENTRY int FX_CALL hostGlideReplay(const void* data, size_t size);
