// ============================================================================
//  oGame_Externals_Magic.cpp - the script built-ins of the NPC's spells and
//  its teleport place
// ============================================================================
#include "oGame_ExternalsKit.h"

#include "oNpc.h"

namespace oExternals {

// Without a live NPC in the first parameter the result is -1, written explicitly because oTResult
// starts at 0.
void B_Npc_GetActiveSpell(oTArgs& a, oTResult& r)
{
    oCNpc* npc = a.Npc(0);
    r.value = npc ? npc->GetActiveSpellID() : -1;
}

// Missing NPC gives -1 here too, so a script can't take it for category 0.
void B_Npc_GetActiveSpellCat(oTArgs& a, oTResult& r)
{
    oCNpc* npc = a.Npc(0);
    r.value = npc ? npc->GetActiveSpellCategory() : -1;
}

void B_Npc_CreateSpell(oTArgs& a, oTResult&)
{
    if (oCNpc* npc = a.Npc(0))
        npc->CreateSpell(a.ints[1]);
}

void B_Npc_LearnSpell(oTArgs& a, oTResult&)
{
    if (oCNpc* npc = a.Npc(0))
        npc->LearnSpell(a.ints[1]);
}

// The place is the NPC's own world position at the moment of the call; no other parameter is read.
void B_Npc_SetTeleportPos(oTArgs& a, oTResult&)
{
    if (oCNpc* npc = a.Npc(0))
        npc->SetTeleportPos(npc->GetWorldPosition());
}

} // namespace oExternals
