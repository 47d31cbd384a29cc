// ============================================================================
//  oGameKeys.h - what the session keys ask of neighbouring layers, and the
//  state the debug keys keep beside the session
//
//  The session keys (oCGame::HandleEvent, oGame_Keys.cpp) call the session's
//  console commands, the model layer's tree print, the key-driven camera AI
//  and the input box through this table. A null entry does nothing (the
//  input box falls back on zCView::InputText); the layers that build these
//  fill it in, tests fill it with recording doubles.
// ============================================================================
#pragma once

#include "zString.h"

class oCGame;
class oCNpc;
class oCNpcInventory2;
class zCAIBase;
class zCView;
class zCWayNode;

struct oTGameKeyCalls {
    // The session's console commands.
    void            (*ToggleConsole)(oCGame* game) = nullptr;                       // F2, backslash
    void            (*ConsoleGotoWaypoint)(oCGame* game, const zTEXT& name, zTEXT& reply) = nullptr;  // 5-9
    void            (*ToggleFullScreen)(oCGame* game) = nullptr;                    // F3
    void            (*OpenSpeciesConsole)(oCGame* game) = nullptr;                  // ALT+E
    void            (*OpenCombatConsole)(oCGame* game) = nullptr;                   // ALT+K
    // The node tree of a character's model prototype into the log (E).
    void            (*PrintModelTree)(oCNpc* npc) = nullptr;
    // A new AI object that turns a camera vob by the keys (F6); null: an oCAICamera.
    zCAIBase*       (*NewKeyCameraAI)() = nullptr;
    // The way-net editor's line input in the given box; null: the box's InputText.
    zTEXT           (*InputLine)(zCView* box, int maxLength, const zTEXT& initial) = nullptr;
};

extern oTGameKeyCalls ogameKeyCalls;

// The debug keys' state, one for the program.
struct oTDebugKeyState {
    int             screenshotCounter = 0;                      // number of the next "MORVEK<n>.TGA" tried
    oCNpc*          watchedNpc = nullptr;                       // extended Home; extended End takes it over
    int             watchIndex = 0;                             // 1-based; 0 before the first watch
    oCNpc*          watchCursor = nullptr;                      // the NPC at watchIndex - 1, so a cycle is linear
    zCWayNode*      wayPoint1 = nullptr;
    zCWayNode*      wayPoint2 = nullptr;
    zTEXT           nextWayPointName = "A";
    oCNpcInventory2* testInventory = nullptr;                   // G's; owned, replaced by the next G
};

extern oTDebugKeyState odebugKeys;

// Lets go of every pointer the debug keys keep and frees the test inventory
// (a session's shut-down, tests).
void                oResetDebugKeys();
// Installs the destruction hooks by which the debug keys let go of NPCs,
// vobs and way nodes that are destroyed (once; every session does it).
void                oInstallDebugKeyHooks();

// The two role names of the test cutscene "test03.CSS".
extern const char* const kTestCutsceneRoles[2];
