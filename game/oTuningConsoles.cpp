// ============================================================================
//  oTuningConsoles.cpp - the species and combat consoles
//
//  Two variable-editing consoles over live values: the species console over
//  the player's human AI (angles shown in degrees, turned back into radians
//  when edited), the combat console over the fight globals and the player's
//  fight ranges. A console remembers the player it was opened for and goes
//  as soon as the player global names another: its addresses point into the
//  former player, which may be gone.
// ============================================================================
#include "oGameConsole.h"

#include "oNpc.h"

#include "zConsole.h"
#include "zError.h"

namespace {

struct zTTuningConsole {
    zCCommandConsole* console = nullptr;
    oCNpc*          player = nullptr;                               // the player it was opened for
};

zTTuningConsole s_species;
zTTuningConsole s_combat;

void Delete(zTTuningConsole& c)
{
    delete c.console;
    c = zTTuningConsole();
}

// The old console of the kind deleted, a new one made for the player; null
// when there is no player (or, for the species console, no human AI).
zCCommandConsole* Renew(zTTuningConsole& c, const char* title, bool needsHumanAI)
{
    Delete(c);
    oCNpc* player = oCNpc::player;
    if (!player || (needsHumanAI && !player->GetHumanAI())) {
        zLOG::Warn(zTEXT("U:GAM: ") + title + ": no player to tune");
        return nullptr;
    }
    c.console = new zCCommandConsole(0, 4000, title);
    c.player = player;
    // Checked at once when the player changes, not only at the next frame:
    // an edit typed in between would write into the former player.
    oCNpc::playerChangedHook = CheckTuningConsoles;
    return c.console;
}

void CheckOwner(zTTuningConsole& c)
{
    if (c.console && c.player != oCNpc::player)
        Delete(c);
}

} // namespace

void OpenSpeciesConsole()
{
    if (oCNpc::player && oCNpc::player->GetHumanAI())
        oCNpc::player->GetHumanAI()->CopyAnglesToDegrees();
    zCCommandConsole* con = Renew(s_species, "Spezies abh\xe4ngige Konstanten", true);
    if (!con)
        return;
    oCAIHuman* ai = oCNpc::player->GetHumanAI();
    const struct {
        const char* description;
        const char* name;
        float*      value;
    } vars[] = {
        {"Slide-Winkel 1", "SLIDE1", &ai->floorSlopeMaxDeg},
        {"Slide-Winkel 2", "SLIDE2", &ai->bounceSlopeDeg},
        {"JumpUpMid bis", "MID", &ai->ledgeHighHeight},
        {"JumpUpLow bis", "LOW", &ai->ledgeMidHeight},
        {"Tauchzeit (ms)", "DIVE", &ai->diveTimeLimit},
        {"Schwimmzeit (ms)", "SWIM", &ai->swimTimeLimit},
        {"Wasserh\xf6he Knie", "KNEE", &ai->wadeDepth},
        {"Wasserh\xf6he Brust", "CHEST", &ai->swimDepth},
        {"Sprungkraft", "JUMPUP", &ai->jumpUpForce},
        {"Stufenh\xf6he", "STEP", &ai->stepHeight},
        {"Climb-Wall Heading", "HEADING", &ai->wallHeadingMaxDeg},
        {"Climb-Wall Horiz.", "HORIZ", &ai->wallHorizMaxDeg},
        {"Climb-Ground", "GROUND", &ai->ledgeGroundMaxDeg},
    };
    for (const auto& v : vars)
        con->RegisterVariable(v.description, v.name, zCON_TYPE_FLOAT, v.value);
    con->SetChangedFunc(OnSpeciesChanged);
    con->Toggle();
}

int OnSpeciesChanged(const zTEXT& name)
{
    CheckOwner(s_species);
    oCAIHuman* ai = s_species.player ? s_species.player->GetHumanAI() : nullptr;
    if (!ai)
        return 0;
    const float toRadians = 0.017453292f;
    if (name == "SLIDE1")
        ai->floorSlopeMax = ai->floorSlopeMaxDeg * toRadians;
    else if (name == "SLIDE2")
        ai->bounceSlope = ai->bounceSlopeDeg * toRadians;
    else if (name == "HEADING")
        ai->wallHeadingMax = ai->wallHeadingMaxDeg * toRadians;
    else if (name == "HORIZ")
        ai->wallHorizMax = ai->wallHorizMaxDeg * toRadians;
    else if (name == "GROUND")
        ai->ledgeGroundMax = ai->ledgeGroundMaxDeg * toRadians;
    return 1;
}

void OpenCombatConsole()
{
    zCCommandConsole* con = Renew(s_combat, "Kampfsystem", false);
    if (!con)
        return;
    oCNpc* player = oCNpc::player;
    const struct {
        const char* description;
        const char* name;
        int*        value;
    } vars[] = {
        {"AutoAim H\xf6henwinkel", "UPANGLE", &oFightAutoAimUp},
        {"AutoAim Seitenwinkel", "SIANGLE", &oFightAutoAimSide},
        {"Nahkampf-Heading Winkel", "HEADING", &oFightMeleeHeading},
        {"Nahkampf-Reichweite", "RANGE", &player->fightRangeMelee},
        {"Kampfstep-Reichweite", "STEPRANGE", &player->fightStepRange},
        {"Run2Walk-Distance", "RUN2WALK", &player->run2WalkDistance},
        {"+Kampfschritt", "STEP", &oFightStep},
        {"+Kampfschritt r\xfc" "ckw.", "BACK", &oFightStepBack},
        {"+Schlag/Ausfallschritt", "HIT", &oFightHitStep},
        {"+Parade", "PARADE", &oFightParade},
        {"+Stumble", "STUMBLE", &oFightStumble},
        {"+Fallen", "FALLEN", &oFightFallen},
    };
    for (const auto& v : vars)
        con->RegisterVariable(v.description, v.name, zCON_TYPE_INT, v.value);
    con->Toggle();
}

zCCommandConsole* GetSpeciesConsole() { return s_species.console; }
zCCommandConsole* GetCombatConsole() { return s_combat.console; }

void CheckTuningConsoles()
{
    CheckOwner(s_species);
    CheckOwner(s_combat);
}

void RedrawSpeciesConsole()
{
    CheckOwner(s_species);
    if (s_species.console && s_species.console->IsVisible())
        s_species.console->Redraw();
}

void ResetTuningConsoles()
{
    Delete(s_species);
    Delete(s_combat);
    if (oCNpc::playerChangedHook == CheckTuningConsoles)
        oCNpc::playerChangedHook = nullptr;
}
