// ============================================================================
//  zRndGlide_Lib.h - binding "glide2x.dll" and the Glide video-mode table
//
//  Glide is never linked: the renderer loads the library at start-up (the
//  Windows directory first, then the system directory) and resolves all 124
//  entry points it uses by their decorated export names ("_grDrawLine@8")
//  into one process-wide table, zglide. Binding is all or nothing. Every
//  Glide call of the engine goes through that table.
//
//  The board's extras (present hook, window size, log hook) are not part of
//  the 124: they are resolved by name afterwards and may be missing.
// ============================================================================
#pragma once

#include "glide.h"
#include "zGlideHost.h"
#include "windows.h"

// ---- The 124 entry points, in binding order (name, argument bytes) -------------------------------
#define zGLIDE_PROC_LIST(zGLIDE_PROC) \
    zGLIDE_PROC(grDrawLine, 8) \
    zGLIDE_PROC(grDrawPlanarPolygon, 12) \
    zGLIDE_PROC(grDrawPlanarPolygonVertexList, 8) \
    zGLIDE_PROC(grDrawPoint, 4) \
    zGLIDE_PROC(grDrawPolygon, 12) \
    zGLIDE_PROC(grDrawPolygonVertexList, 8) \
    zGLIDE_PROC(grDrawTriangle, 12) \
    zGLIDE_PROC(grBufferClear, 12) \
    zGLIDE_PROC(grBufferNumPending, 0) \
    zGLIDE_PROC(grBufferSwap, 4) \
    zGLIDE_PROC(grRenderBuffer, 4) \
    zGLIDE_PROC(grErrorSetCallback, 4) \
    zGLIDE_PROC(grSstIdle, 0) \
    zGLIDE_PROC(grSstVideoLine, 0) \
    zGLIDE_PROC(grSstVRetraceOn, 0) \
    zGLIDE_PROC(grSstIsBusy, 0) \
    zGLIDE_PROC(grSstWinOpen, 28) \
    zGLIDE_PROC(grSstWinClose, 0) \
    zGLIDE_PROC(grSstControl, 4) \
    zGLIDE_PROC(grSstQueryHardware, 4) \
    zGLIDE_PROC(grSstQueryBoards, 4) \
    zGLIDE_PROC(grSstOrigin, 4) \
    zGLIDE_PROC(grSstSelect, 4) \
    zGLIDE_PROC(grSstScreenHeight, 0) \
    zGLIDE_PROC(grSstScreenWidth, 0) \
    zGLIDE_PROC(grSstStatus, 0) \
    zGLIDE_PROC(grSstPerfStats, 4) \
    zGLIDE_PROC(grSstResetPerfStats, 0) \
    zGLIDE_PROC(grResetTriStats, 0) \
    zGLIDE_PROC(grTriStats, 8) \
    zGLIDE_PROC(grAlphaBlendFunction, 16) \
    zGLIDE_PROC(grAlphaCombine, 20) \
    zGLIDE_PROC(grAlphaControlsITRGBLighting, 4) \
    zGLIDE_PROC(grAlphaTestFunction, 4) \
    zGLIDE_PROC(grAlphaTestReferenceValue, 4) \
    zGLIDE_PROC(grChromakeyMode, 4) \
    zGLIDE_PROC(grChromakeyValue, 4) \
    zGLIDE_PROC(grClipWindow, 16) \
    zGLIDE_PROC(grColorCombine, 20) \
    zGLIDE_PROC(grColorMask, 8) \
    zGLIDE_PROC(grCullMode, 4) \
    zGLIDE_PROC(grConstantColorValue, 4) \
    zGLIDE_PROC(grConstantColorValue4, 16) \
    zGLIDE_PROC(grDepthBiasLevel, 4) \
    zGLIDE_PROC(grDepthBufferFunction, 4) \
    zGLIDE_PROC(grDepthBufferMode, 4) \
    zGLIDE_PROC(grDepthMask, 4) \
    zGLIDE_PROC(grDisableAllEffects, 0) \
    zGLIDE_PROC(grDitherMode, 4) \
    zGLIDE_PROC(grFogColorValue, 4) \
    zGLIDE_PROC(grFogMode, 4) \
    zGLIDE_PROC(grFogTable, 4) \
    zGLIDE_PROC(grGammaCorrectionValue, 4) \
    zGLIDE_PROC(grSplash, 20) \
    zGLIDE_PROC(grTexCalcMemRequired, 16) \
    zGLIDE_PROC(grTexTextureMemRequired, 8) \
    zGLIDE_PROC(grTexMinAddress, 4) \
    zGLIDE_PROC(grTexMaxAddress, 4) \
    zGLIDE_PROC(grTexNCCTable, 8) \
    zGLIDE_PROC(grTexSource, 16) \
    zGLIDE_PROC(grTexClampMode, 12) \
    zGLIDE_PROC(grTexCombine, 28) \
    zGLIDE_PROC(grTexCombineFunction, 8) \
    zGLIDE_PROC(grTexDetailControl, 16) \
    zGLIDE_PROC(grTexFilterMode, 12) \
    zGLIDE_PROC(grTexLodBiasValue, 8) \
    zGLIDE_PROC(grTexDownloadMipMap, 16) \
    zGLIDE_PROC(grTexDownloadMipMapLevel, 32) \
    zGLIDE_PROC(grTexDownloadMipMapLevelPartial, 40) \
    zGLIDE_PROC(grCheckForRoom, 4) \
    zGLIDE_PROC(grTexDownloadTable, 12) \
    zGLIDE_PROC(grTexDownloadTablePartial, 20) \
    zGLIDE_PROC(grTexMipMapMode, 12) \
    zGLIDE_PROC(grTexMultibase, 8) \
    zGLIDE_PROC(grTexMultibaseAddress, 20) \
    zGLIDE_PROC(grLfbLock, 24) \
    zGLIDE_PROC(grLfbUnlock, 8) \
    zGLIDE_PROC(grLfbConstantAlpha, 4) \
    zGLIDE_PROC(grLfbConstantDepth, 4) \
    zGLIDE_PROC(grLfbWriteColorSwizzle, 8) \
    zGLIDE_PROC(grLfbWriteColorFormat, 4) \
    zGLIDE_PROC(grLfbWriteRegion, 32) \
    zGLIDE_PROC(grLfbReadRegion, 28) \
    zGLIDE_PROC(grAADrawLine, 8) \
    zGLIDE_PROC(grAADrawPoint, 4) \
    zGLIDE_PROC(grAADrawPolygon, 12) \
    zGLIDE_PROC(grAADrawPolygonVertexList, 8) \
    zGLIDE_PROC(grAADrawTriangle, 24) \
    zGLIDE_PROC(grGlideInit, 0) \
    zGLIDE_PROC(grGlideShutdown, 0) \
    zGLIDE_PROC(grGlideGetVersion, 4) \
    zGLIDE_PROC(grGlideGetState, 4) \
    zGLIDE_PROC(grGlideSetState, 4) \
    zGLIDE_PROC(grGlideShamelessPlug, 4) \
    zGLIDE_PROC(grHints, 8) \
    zGLIDE_PROC(guTexAllocateMemory, 60) \
    zGLIDE_PROC(guTexChangeAttributes, 48) \
    zGLIDE_PROC(guTexCombineFunction, 8) \
    zGLIDE_PROC(guTexGetCurrentMipMap, 4) \
    zGLIDE_PROC(guTexGetMipMapInfo, 4) \
    zGLIDE_PROC(guTexMemQueryAvail, 4) \
    zGLIDE_PROC(guTexMemReset, 0) \
    zGLIDE_PROC(guTexDownloadMipMap, 12) \
    zGLIDE_PROC(guTexDownloadMipMapLevel, 12) \
    zGLIDE_PROC(guTexSource, 4) \
    zGLIDE_PROC(ConvertAndDownloadRle, 64) \
    zGLIDE_PROC(guAADrawTriangleWithClip, 12) \
    zGLIDE_PROC(guDrawTriangleWithClip, 12) \
    zGLIDE_PROC(guDrawPolygonVertexListWithClip, 8) \
    zGLIDE_PROC(guAlphaSource, 4) \
    zGLIDE_PROC(guColorCombineFunction, 4) \
    zGLIDE_PROC(guEncodeRLE16, 16) \
    zGLIDE_PROC(guTexCreateColorMipMap, 0) \
    zGLIDE_PROC(guMovieStart, 0) \
    zGLIDE_PROC(guMovieStop, 0) \
    zGLIDE_PROC(guMovieSetName, 4) \
    zGLIDE_PROC(guFogTableIndexToW, 4) \
    zGLIDE_PROC(guFogGenerateExp, 8) \
    zGLIDE_PROC(guFogGenerateExp2, 8) \
    zGLIDE_PROC(guFogGenerateLinear, 12) \
    zGLIDE_PROC(guEndianSwapWords, 4) \
    zGLIDE_PROC(guEndianSwapBytes, 4) \
    zGLIDE_PROC(gu3dfGetInfo, 8) \
    zGLIDE_PROC(gu3dfLoad, 8)

#define zGLIDE_DECLARE_PROC(name, bytes) decltype(&::name) name;
struct zTGlideProcs {
    zGLIDE_PROC_LIST(zGLIDE_DECLARE_PROC)
};
#undef zGLIDE_DECLARE_PROC

const int zGLIDE_PROC_COUNT = 124;

extern zTGlideProcs zglide;                 // valid only while bound
extern HMODULE      zglideModule;           // null while nothing is bound

// The export name of entry point `index` (0 .. 123), "_grDrawLine@8"; null out of range.
const char* GetGlideExportName(int index);

// -1 found in neither directory; 1 found but a name is missing (the library
// is released again); 0 every entry point bound.
int         LoadGlideLibrary();
void        FreeGlideLibrary();             // nothing when nothing is bound

// ---- The board's extras, resolved by name after binding (null when missing) --------------------------
struct zTGlideExtras {
    decltype(&::hostGlideSetPresentHook) setPresentHook;
    decltype(&::hostGlideSetWindowSize)  setWindowSize;
    decltype(&::hostGlideSetLogHook)     setLogHook;
};
extern zTGlideExtras zglideExtras;

// ---- Video modes ------------------------------------------------------------------------------------------
struct GlideVideoMode {
    const char* name;
    int         resolution;                 // GR_RESOLUTION_*
    float       width, height;
};

const int zGLIDE_MODE_COUNT = 6;
extern const GlideVideoMode zglideModes[zGLIDE_MODE_COUNT];   // 512x384 .. 1280x1024

void        GetGlideModeSize(int resolution, float& width, float& height);     // writes nothing when unknown
int         GetGlideModeIndex(int resolution);                                  // row 0..5, or -1
void        FindGlideModeBySize(int& resolution, int width, int height);        // exact size; writes nothing else
int         FindGlideModeByName(const char* name, float& width, float& height); // exact, case-sensitive; else 255
