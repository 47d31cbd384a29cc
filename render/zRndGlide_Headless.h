// ============================================================================
//  zRndGlide_Headless.h - the renderer brought up without a display
//
//  For tests, tools, benchmarks and fuzzing: the framework's main window and
//  video layer come up headless, a chosen board is put behind
//  "glide2x.dll", the one zCRnd_Glide is created into `zrenderer` and a mode
//  is set; pictures are read back from the board or the window. The program
//  defines WinAppInfo and MainProg as every framework program does.
//
//      zRndHeadless_Up("voodoo2");                 // board kinds: zGlideHost.h
//      zrenderer->Vid_SetMode(640, 480, 16);
//      ...
//      auto pixels = zRndHeadless_ReadBuffer(GR_BUFFER_BACKBUFFER);
//      zRndHeadless_Down();
//
//  The board's own controls (board choice, reset, call recorder) are reached
//  by name through the loaded library, so the same code drives the shared
//  board and a board linked into the program (zRndHeadless_UseBoard).
// ============================================================================
#pragma once

#include "zRndGlide.h"

#include <string>
#include <vector>

// Puts a board linked into the program behind "glide2x.dll" in both
// directories (its hostGlideGetProcAddress); null returns to the shared one.
void        zRndHeadless_UseBoard(void* (*lookup)(const char* name));

// Framework up (once per call: state reset first), board chosen and reset,
// renderer created into zrenderer; no mode is set. Null board: the default.
zCRnd_Glide* zRndHeadless_Up(const char* board = nullptr);
void        zRndHeadless_Down();                    // deletes zrenderer; the framework stays

// The board's controls, through the bound library (false/0 when missing).
bool        zRndHeadless_SetBoard(const char* board);
void        zRndHeadless_Record(bool on);           // clears the record when switched on
std::vector<std::string> zRndHeadless_Recorded();   // one text line per call since the last clear

// A whole buffer of the open board (GR_BUFFER_FRONTBUFFER / BACKBUFFER), top row first.
std::vector<uint16_t> zRndHeadless_ReadBuffer(int buffer);
// The Glide window as the window system last drew it: 0x00RRGGBB, top row first.
bool        zRndHeadless_WindowPixels(std::vector<uint32_t>& pixels, int& width, int& height);
