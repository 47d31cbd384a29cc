// ============================================================================
//  zCSFuzzPlayer.h - a cutscene player that knows the game's command names
// ============================================================================
#pragma once

#include "zCSPlayer.h"

// Adds its command names during construction, so an instance needs no separate setup call before
// use; everything else is left to the base player.
class zCFuzzPlayer : public zCCSPlayer {
public:
    zCFuzzPlayer()
    {
        // Runs after the base constructor, so these names follow whatever it already put in the
        // list, in the order written here.
        for (const char* name : { "AI_POINTAT", "AI_OUTPUT", "AI_PLAYSND", "AI_PLAYANI", "AI_GOTO", "AI_LOOKAT",
                                  "AI_WAIT", "AI_TURN", "AI_DRAWWEAPON", "AI_REMOVEWEAPON", "AI_SIT", "AI_LIE",
                                  "AI_STANDUP" })
            commandNames.Append(name);
    }
};
