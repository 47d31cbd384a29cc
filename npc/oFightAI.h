// ============================================================================
//  oFightAI.h - the fight-AI tables: which moves an NPC answers its foe with
//
//  A table holds, for each of the eleven situations its foe can be in, up
//  to eleven move codes; at each decision the NPC draws one at random from
//  the table its fightTactic names. The tables come from the script files
//  that config\fight.d lists in FIGHT_AI_FILES, one table per file, each
//  situation from the instance "W2_FOE_" + the situation's word.
//  The decision itself, the foe's situation and the parade wait are
//  operations of the NPC command manager (oFightAI.cpp).
// ============================================================================
#pragma once

#include <cstdint>
#include <vector>

enum oTFightSituation {
    NPC_FOE_NIX, NPC_FOE_FWD, NPC_FOE_BACK, NPC_FOE_PA, NPC_FOE_WAIT, NPC_FOE_WEAP_UP, NPC_FOE_AT_PRE_HIT,
    NPC_FOE_AT_PRE_MISS, NPC_FOE_AT_AFT_MISS, NPC_FOE_HIT_STUMBLE, NPC_FOE_ON_GROUND,
    NPC_FOE_NUM_SITUATIONS
};

enum oTFightMove {
    NPC_FIGHTMOVE_NONE, NPC_FIGHTMOVE_ADVANCE, NPC_FIGHTMOVE_STEPBACK, NPC_FIGHTMOVE_PARADE, NPC_FIGHTMOVE_WAIT,
    NPC_FIGHTMOVE_WEAPONUP, NPC_FIGHTMOVE_ATTACK,
};

// One situation: the eleven codes the script instance fills, then the count
// of codes before the first 0 (11 when none is 0).
struct oSFightAIRecord {
    enum { NUM_MOVES = 11, SCRIPT_SIZE = NUM_MOVES * 4 };
    int32_t         moves[NUM_MOVES] = {};
    int32_t         count = 0;

    void            CountMoves();
};

struct oSFightAITable {
    oSFightAIRecord situation[NPC_FOE_NUM_SITUATIONS];
};

// Reads config\fight.d and every file it names; the tables of an earlier
// load are replaced. Logs its start and end.
void                oLoadFightAI();
const std::vector<oSFightAITable>& oGetFightAITables();
void                oResetFightAI();                            // tests: no tables, the counter 0
const char*         oGetFightSituationWord(int situation);      // "NIX" ... "ON_GROUND"; "" outside
extern int          oFightWeaponUpCount;                        // consecutive moves 5, for all NPCs
