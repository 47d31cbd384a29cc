// ============================================================================
//  winVid.h - the video layer as the rest of the framework sees it
//
//  Mode checks, switching, surfaces and suspension belong to the video code;
//  until it is in place these entry points keep the display "not set" (kind
//  255) and do nothing.
// ============================================================================
#pragma once

#include "windows.h"

#pragma pack(push, 1)
struct VidModeInfo {
    BYTE        placement;
    LONG        width, height;
    BYTE        bitsPerPixel;
    BYTE        masksGiven;
    DWORD       redMask, greenMask, blueMask;
    BYTE        displayKind;            // 4 window, 5 DirectDraw full screen (255: none set)
    BYTE        explicitBuffers;
    BYTE        flipBuffers;
    BYTE        extraSurfaces;
    DWORD       reserved[6];
};
#pragma pack(pop)

enum { VID_KIND_WINDOW = 4, VID_KIND_FULLSCREEN = 5, VID_KIND_NONE = 255 };

struct VidSettings {
    BYTE        fullScreenOnly;
    BYTE        noMenuBar;
    BYTE        swallowKeyMenu;
    BYTE        noAltEnter;
    BYTE        blockRebootKeys;
    BYTE        allowNormalMinimize;
    int         depthMenuItems;
    int         enabledDepthItems;
    int         scalingMode;            // 2 before any configuration
    void        (*minimizeHandler)(int);
    int         (*modeFilter)(VidModeInfo);
    void        (*setModeHandler)(VidModeInfo);
};

extern VidSettings vidSettings;
extern VidModeInfo vidCurrentMode;     // displayKind is the current display kind

void        vidInitModes();
void        vidShutdown();
void        vidCloseDisplay(BOOL resizing);
void        vidSuspend(BOOL wait);
void        vidResume();
void        vidHandleSwitchRequest();
BOOL        vidIsLost();
void        vidWaitAfterScreenSaver();
void        vidPaintWindow(HWND window);
