// ============================================================================
//  zSimBuiltins.h - npcsim's built-ins suite: every case function of a script
//  set run against the game's real built-ins on a small world made anew for
//  each case, its results checked by the script and its effects traced
//
//  The set (npc/tests/scripts/BUILTINS.SRC of the source tree), after the
//  game's classes (data/scripts/GAME/GAME_CLASSES.D), is compiled with the
//  game's built-ins and these test-only ones:
//
//    T_Expect(int got, int wanted, string label)
//    T_ExpectText(string got, string wanted, string label)
//    T_SetTime(int hour, int minute)           the world clock
//    T_SetDebug(int on)                        the game's debug-information switch
//    T_MissionStatus(int mission) : int        the player's status of the record, -1 without one
//    T_Bind(string global, instance object)    binds "SELF", "OTHER", "ITEM", ... to the instance's object
//
//  Every function whose name begins with CASE_ is a case, run in the order of
//  the set. The world of a case (zSimBuiltinsFixture in the .cpp): the player
//  T_HERO, the NPCs T_GUILD3, T_GUILD14, T_GUILD19 and T_GUILD20 made from
//  their instances; a way net T_WP_A - T_WP_B, T_WP_A - T_WP_C; the item
//  T_ITEM_LOOSE lying in the world; the mission T_MIS_HELD held by the player
//  and T_MIS_OTHER made but not held; T_GUILD3's nearby vobs T_GUILD14,
//  T_ITEM_LOOSE, T_HERO. SELF is T_GUILD3, OTHER T_HERO, ITEM T_ITEM_LOOSE;
//  the clock stands at 12:00 and the random generator is seeded anew.
//
//  The trace of a case:
//
//    == CASE_NAME
//    print: TEXT                               a line of the script text window
//    log: LEVEL TEXT                           a report, from its level on
//    queue INSTANCE: AIT_... ARGS, ...         an NPC's queue after the case
//    FAIL label: got X, wanted Y               a failed expectation
//
//  A queued command shows its type and the arguments that differ from a new
//  command's: its first value bare, then "name", i1=.., target=NAME, ...
// ============================================================================
#pragma once

#include <string>
#include <vector>

struct zTSimBuiltinsResult {
    std::vector<std::string> lines;                             // the trace
    int             cases = 0;
    int             checks = 0;
    int             failures = 0;                               // failed expectations
};

// Runs the suite of the source tree `sourceDir`; false with `error` set when
// it cannot start (no set, the set does not compile, no case).
bool                zSimRunBuiltins(const std::string& sourceDir, unsigned seed, zTSimBuiltinsResult& result,
                                    std::string& error);

// The expected trace: BUILTINS.EXPECT names one file a line (one per family)
// whose lines follow each other; false with `error` set for a missing file.
bool                zSimReadBuiltinsExpected(const std::string& sourceDir, std::vector<std::string>& lines,
                                             std::string& error);
