// ============================================================================
//  oGame_ExternalsKit.h - what the bodies of the game's script built-ins
//  share: the taken parameters, the result, and the lookups every family
//  uses. The table of registration lives in oGame_Externals.cpp; the bodies
//  of a family may live in a file of their own and are declared here.
// ============================================================================
#pragma once

#include "oNpc.h"
#include "zString.h"

class oCWorldClock;
class zCScriptParser;
class zCVob;

namespace oExternals {

constexpr int kMaxParams = 8;

// The parameters of one call, in declaration order (the handler takes them
// from the interpreter last first). An object of the wrong kind is nullptr.
struct oTArgs {
    int             ints[kMaxParams] = {};
    float           floats[kMaxParams] = {};
    zTEXT           texts[kMaxParams];
    void*           objects[kMaxParams] = {};

    oCNpc*          Npc(int i) const { return oCNpc::FindLive(objects[i]); }
};

// What a body leaves: the int, the instance or the text its row returns.
struct oTResult {
    int             value = 0;
    void*           object = nullptr;
    zTEXT           text;
};

using oTBody = void (*)(oTArgs&, oTResult&);

zCScriptParser* Current();                                      // the running parser
oCWorldClock*   Clock();                                        // the clock of the last registration, or nullptr

// "%s\n" into the script text view, when there is one.
void            PrintLine(const zTEXT& text);

// The vob of a game object bound to an instance: a live NPC, or an object of
// the game world's vob list. Anything else (a focus mode, a mission, ...) is
// no vob: it is compared by address only, never read.
zCVob*          AsVob(void* object);

// The NPC bound to "SELF", when it is one.
oCNpc*          SelfNpc();

// ---- Output, world, missions, models ------------------------------------------------------------------------

// ---- NPC queries and changes --------------------------------------------------------------------------------

// Spells and the teleport place (oGame_Externals_Magic.cpp).
void            B_Npc_GetActiveSpell(oTArgs& a, oTResult& r);
void            B_Npc_GetActiveSpellCat(oTArgs& a, oTResult& r);
void            B_Npc_CreateSpell(oTArgs& a, oTResult& r);
void            B_Npc_LearnSpell(oTArgs& a, oTResult& r);
void            B_Npc_SetTeleportPos(oTArgs& a, oTResult& r);

// ---- AI commands --------------------------------------------------------------------------------------------

} // namespace oExternals
