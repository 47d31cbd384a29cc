// ============================================================================
//  FIGHT_WARY.D - the wary: parries and steps back before it strikes
//
//  One instance per situation of the foe, "W2_FOE_" + its word; each lists
//  up to eleven moves, the first 0 ends the list: 1 advance, 2 step back,
//  3 wait to parry, 4 wait, 5 raise the weapon, 6 attack.
// ============================================================================

class C_FIGHTAI                             // 44 bytes
{
    var int     move[11];
};

instance W2_FOE_NIX (C_FIGHTAI)
{
    move[0] = 0;
};

instance W2_FOE_FWD (C_FIGHTAI)
{
    move[0] = 3;
    move[1] = 2;
    move[2] = 4;
};

instance W2_FOE_BACK (C_FIGHTAI)
{
    move[0] = 4;
    move[1] = 5;
    move[2] = 1;
};

instance W2_FOE_PA (C_FIGHTAI)
{
    move[0] = 4;
    move[1] = 5;
    move[2] = 2;
};

instance W2_FOE_WAIT (C_FIGHTAI)
{
    move[0] = 5;
    move[1] = 4;
    move[2] = 4;
    move[3] = 3;
};

instance W2_FOE_WEAP_UP (C_FIGHTAI)
{
    move[0] = 3;
    move[1] = 3;
    move[2] = 2;
    move[3] = 4;
};

instance W2_FOE_AT_PRE_HIT (C_FIGHTAI)
{
    move[0] = 3;
    move[1] = 3;
    move[2] = 3;
    move[3] = 2;
};

instance W2_FOE_AT_PRE_MISS (C_FIGHTAI)
{
    move[0] = 3;
};

instance W2_FOE_AT_AFT_MISS (C_FIGHTAI)
{
    move[0] = 6;
    move[1] = 3;
    move[2] = 2;
};

instance W2_FOE_HIT_STUMBLE (C_FIGHTAI)
{
    move[0] = 6;
    move[1] = 6;
    move[2] = 1;
    move[3] = 4;
};

instance W2_FOE_ON_GROUND (C_FIGHTAI)
{
    move[0] = 6;
    move[1] = 5;
    move[2] = 4;
};
