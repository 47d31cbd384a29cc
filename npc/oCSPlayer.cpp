// ============================================================================
//  oCSPlayer.cpp - the game's cutscene player
// ============================================================================
#include "oCSPlayer.h"

#include "oAI_NpcManager.h"
#include "oCSAI.h"
#include "zError.h"

CCSPlayer* ocsPlayer = nullptr;

namespace {

// One row for each command: its script name, the pair GetCommandSignature returns and the function
// that makes its block.
struct oTCSCommand {
    const char*     name;
    int             signature[2];
    zCCSBlockBase*  (*create)(int id);
};

// Gives every command class a plain function of the same type, so the table can hold them side by
// side. The caller receives a newly allocated block.
template <class T>
zCCSBlockBase* Make(int id)
{
    return new T(id);
}

// A row's index is the command's id: the constructor appends the names in this order, and the
// lookups index straight into it. Id 6 is AI_WAIT with signature (1, 2). Inserting or moving a row
// shifts the ids after it.
const oTCSCommand kCommands[] = {
    { "AI_POINTAT",      { 4, 3 }, Make<CCSAI_PointAt> },
    { "AI_OUTPUT",       { 2, 2 }, Make<CCSAI_Output> },
    { "AI_PLAYSND",      { 2, 2 }, Make<CCSAI_PlaySnd> },
    { "AI_PLAYANI",      { 3, 2 }, Make<CCSAI_PlayAni> },
    { "AI_GOTO",         { 2, 2 }, Make<CCSAI_Goto> },
    { "AI_LOOKAT",       { 4, 3 }, Make<CCSAI_LookAt> },
    { "AI_WAIT",         { 1, 2 }, Make<CCSAI_Wait> },
    { "AI_TURN",         { 4, 3 }, Make<CCSAI_Turn> },
    { "AI_DRAWWEAPON",   { 1, 0 }, Make<CCSAI_DrawWeapon> },
    { "AI_REMOVEWEAPON", { 1, 0 }, Make<CCSAI_RemoveWeapon> },
    { "AI_SIT",          { 1, 2 }, Make<CCSAI_Sit> },
    { "AI_LIE",          { 1, 2 }, Make<CCSAI_Lie> },
    { "AI_STANDUP",      { 1, 0 }, Make<CCSAI_StandUp> },
};
constexpr int kNumCommands = int(sizeof(kCommands) / sizeof(kCommands[0]));

} // namespace

CCSPlayer::CCSPlayer()
{
    for (const oTCSCommand& command : kCommands)
        commandNames.Append(command.name);
    // Installs the engine's global pointer only; ocsPlayer is not set here.
    zcsplayer = this;
}

CCSPlayer::~CCSPlayer()
{
    // Cleared only if it still points here, so destroying one player leaves another's entry alone.
    if (ocsPlayer == this)
        ocsPlayer = nullptr;
}

std::pair<int, int> CCSPlayer::GetCommandSignature(int id)
{
    if (id < 0 || id >= kNumCommands)
        return zCCSPlayer::GetCommandSignature(id);
    return { kCommands[id].signature[0], kCommands[id].signature[1] };
}

void CCSPlayer::CreateCommand(int id, zCCSBlockBase*& block)
{
    // Ids outside 0 to 12 go to the engine. The block argument is purely an output here: a known
    // id overwrites it without looking at the old pointer.
    if (id < 0 || id >= kNumCommands)
        zCCSPlayer::CreateCommand(id, block);
    else
        block = kCommands[id].create(id);
}

int CCSPlayer::StartCutscene(const zTEXT& name, const zTEXT& reference, zCVob* npc)
{
    oCAI_NpcHost* host = oCAI_NpcHost::OfVob(npc);
    if (!host) {
        zLOG::Warn("U:CS: cutscene " + name + " not started: no character to play it");
        return 0;
    }
    // The start is passed as a callable, so oHandCutscene receives the character together with the
    // call that starts its cutscene.
    return oHandCutscene(host, [&] { return CallCutscene(name, reference, npc); });
}

int CCSPlayer::PlayLibraryCutscene(int entry, zCVob* npc)
{
    oCAI_NpcHost* host = oCAI_NpcHost::OfVob(npc);
    if (!host) {
        zLOG::Warn("U:CS: library entry " + zTEXT(entry) + " not started: no character to play it");
        return 0;
    }
    // Checked before the hand-over, so an unknown entry leaves the character untouched.
    if (!IsLibraryIndexValid(entry)) {
        zLOG::Warn("U:CS: library entry " + zTEXT(entry) + " not found");
        return 0;
    }
    return oHandCutscene(host, [&] { return CallLibraryCutscene(entry, npc); });
}
