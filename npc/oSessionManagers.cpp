// ============================================================================
//  oSessionManagers.cpp - the game's script built-ins and the fight-AI
//  tables a session's construction loads
// ============================================================================
#include "oSessionManagers.h"

#include "oMission.h"
#include "oNpc.h"
#include "oWorldClock.h"
#include "zError.h"
#include "zParser.h"
#include "zParser_Symbol.h"
#include "zRandom.h"
#include "zView.h"

zCView*     oscriptTextView = nullptr;

void oLoadFightAITables() {}

namespace {

oCWorldClock* s_clock = nullptr;                                // the clock of the last registration

zCScriptParser* Current() { return zCScriptParser::GetCurrent(); }

int PopInt()
{
    int value = 0;
    Current()->GetParameter(value);
    return value;
}

zTEXT PopText()
{
    zTEXT value;
    Current()->GetParameter(value);
    return value;
}

void PrintLine(const zTEXT& text)
{
    if (oscriptTextView)
        oscriptTextView->PrintWindowText(text + "\n");
}

int Print()
{
    PrintLine(PopText());
    return 0;
}

int PrintDebug()
{
    const zTEXT text = PopText();
    if (zCView::s_debugInfo)
        zLOG::Info("U:Skript: " + text);
    return 0;
}

int Hlp_Random()
{
    const int n = PopInt();
    Current()->SetReturnInt(n == 0 ? 0 : zRand() % n);
    return 0;
}

int Hlp_StrCmp()
{
    zTEXT b = PopText();
    zTEXT a = PopText();
    a.ToUpper();
    b.ToUpper();
    Current()->SetReturnInt(a == b ? 1 : 0);
    return 0;
}

int Wld_IsTime()
{
    const int m2 = PopInt(), h2 = PopInt(), m1 = PopInt(), h1 = PopInt();
    Current()->SetReturnInt(s_clock && s_clock->IsTimeBetween(h1, m1, h2, m2) ? 1 : 0);
    return 0;
}

int PlayerHasMission(int mission)
{
    oCNpc* player = oCNpc::player;
    if (!player || mission <= 0)
        return 0;
    for (int i = 0; i < oCNpc::kNumMissionSlots; i++)
        if (player->MissionSlots()[i] == mission)
            return 1;
    return 0;
}

// The NPC bound to "SELF", when it is one.
oCNpc* SelfNpc()
{
    const int index = Current()->GetIndex("SELF");
    const zCScriptSymbol* symbol = index >= 0 ? Current()->GetSymbol(index) : nullptr;
    // Any NPC, in the world's list or not (one made by a script or a test).
    return oCNpc::FindLive(symbol ? symbol->GetInstanceObject() : nullptr);
}

// The offer goes through the running session's context: SELF offers to the
// player. Without a session nothing is offered.
int Mis_OfferMission()
{
    const int mission = PopInt();
    if (!omissionOffer)
        return 0;
    omissionOffer->SetPartners(SelfNpc(), oCNpc::player);
    omissionOffer->Offer(mission);
    return 0;
}

int Mis_CancelMission()
{
    oCMission::Cancel(PopInt());
    PrintLine("< Mission canceled. >");
    return 0;
}

int Mis_PlayerIsOnMission()
{
    Current()->SetReturnInt(PlayerHasMission(PopInt()));
    return 0;
}

int Mis_PlayerHasCompleted()
{
    Current()->SetReturnInt(oCMission::SetCompleted(PopInt()));
    return 0;
}

int Mis_PlayerHasFailed()
{
    Current()->SetReturnInt(oCMission::SetFailed(PopInt()));
    return 0;
}

// The model built-ins: the visual by name, then the body and head on it.
int Mdl_SetVisual()
{
    const zTEXT name = PopText();
    if (auto* npc = static_cast<oCNpc*>(Current()->GetInstance(130))) {
        npc->modelName = name;
        npc->SetVisual(name);
    }
    return 0;
}

int Mdl_SetVisualBody()
{
    const int bodyTexFrame = PopInt();
    const int arg5 = PopInt();
    const int headTexFrame = PopInt();
    const zTEXT headAni = PopText();
    const zTEXT head = PopText();
    const zTEXT body = PopText();
    if (auto* npc = static_cast<oCNpc*>(Current()->GetInstance(130)))
        npc->SetVisualBody(body, head, headAni, headTexFrame, arg5, bodyTexFrame);
    return 0;
}

} // namespace

void oDefineExternals(zCScriptParser* parser, oCWorldClock* clock)
{
    s_clock = clock;
    parser->DefineExternal("Print", Print, zPAR_TYPE_VOID, zPAR_TYPE_STRING, 0);
    parser->DefineExternal("PrintDebug", PrintDebug, zPAR_TYPE_VOID, zPAR_TYPE_STRING, 0);
    parser->DefineExternal("Hlp_Random", Hlp_Random, zPAR_TYPE_INT, zPAR_TYPE_INT, 0);
    parser->DefineExternal("Hlp_StrCmp", Hlp_StrCmp, zPAR_TYPE_INT, zPAR_TYPE_STRING, zPAR_TYPE_STRING, 0);
    parser->DefineExternal("Mis_OfferMission", Mis_OfferMission, zPAR_TYPE_VOID, zPAR_TYPE_INT, 0);
    parser->DefineExternal("Mis_CancelMission", Mis_CancelMission, zPAR_TYPE_VOID, zPAR_TYPE_INT, 0);
    parser->DefineExternal("Mis_PlayerIsOnMission", Mis_PlayerIsOnMission, zPAR_TYPE_INT, zPAR_TYPE_INT, 0);
    parser->DefineExternal("Mis_PlayerHasCompleted", Mis_PlayerHasCompleted, zPAR_TYPE_INT, zPAR_TYPE_INT, 0);
    parser->DefineExternal("Mis_PlayerHasFailed", Mis_PlayerHasFailed, zPAR_TYPE_INT, zPAR_TYPE_INT, 0);
    parser->DefineExternal("Mdl_SetVisual", Mdl_SetVisual, zPAR_TYPE_VOID, zPAR_TYPE_INSTANCE, zPAR_TYPE_STRING, 0);
    parser->DefineExternal("Mdl_SetVisualBody", Mdl_SetVisualBody, zPAR_TYPE_VOID, zPAR_TYPE_INSTANCE, zPAR_TYPE_STRING,
                           zPAR_TYPE_STRING, zPAR_TYPE_STRING, zPAR_TYPE_INT, zPAR_TYPE_INT, zPAR_TYPE_INT, 0);
    parser->DefineExternal("Wld_IsTime", Wld_IsTime, zPAR_TYPE_INT, zPAR_TYPE_INT, zPAR_TYPE_INT, zPAR_TYPE_INT,
                           zPAR_TYPE_INT, 0);
    if (clock) {
        parser->DefineExternalVar("wld_hour", &clock->hour, zPAR_TYPE_INT, 1);
        parser->DefineExternalVar("wld_min", &clock->minute, zPAR_TYPE_INT, 1);
    }
}
