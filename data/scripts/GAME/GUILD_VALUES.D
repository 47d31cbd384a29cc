// ============================================================================
//  GUILD_VALUES.D - how characters of each guild move and fight
//
//  The engine binds the instance GIL_VALUES to its block of 24 arrays of 34
//  ints (3,264 bytes), one entry per guild: change neither the order nor
//  the sizes. An entry of 0 is not set: guilds below 16 then take guild 1's
//  value, the others keep what their body's size gives. Lengths in
//  centimetres, angles in degrees, times in seconds.
// ============================================================================

const int GUILD_COUNT = 34;

class C_GUILDTUNING
{
    var int     kneeDeep[GUILD_COUNT];          // water depth at which wading starts
    var int     chestDeep[GUILD_COUNT];         // water depth at which swimming starts
    var int     climbForce[GUILD_COUNT];        // force of the jump up
    var int     swimSeconds[GUILD_COUNT];       // seconds a character may swim (-1: no limit)
    var int     diveSeconds[GUILD_COUNT];       // seconds a character may stay under water (-1: no limit)
    var int     stepUp[GUILD_COUNT];            // highest step walked up
    var int     lowClimb[GUILD_COUNT];          // top of the low climb
    var int     midClimb[GUILD_COUNT];          // top of the middle climb
    var int     slipSlope[GUILD_COUNT];         // steepest floor stood on (degrees)
    var int     bounceSlope[GUILD_COUNT];       // floor angle that throws back (degrees)
    var int     noLean[GUILD_COUNT];            // 0: the body leans into turns
    var int     hugGround[GUILD_COUNT];         // not 0: the body follows the ground
    var int     wallTurn[GUILD_COUNT];          // wall heading limit (degrees)
    var int     wallTilt[GUILD_COUNT];          // wall tilt limit (degrees)
    var int     ledgeTilt[GUILD_COUNT];         // ledge ground limit (degrees)
    var int     reachFist[GUILD_COUNT];         // reach of the fist
    var int     reachDagger[GUILD_COUNT];       // reach of the dagger
    var int     reachBlade[GUILD_COUNT];        // reach of the one-handed blade
    var int     spare[GUILD_COUNT];             // not read
    var int     reachGreatBlade[GUILD_COUNT];   // reach of the two-handed blade
    var int     reachAxe[GUILD_COUNT];          // reach of the axe
    var int     rangeStep[GUILD_COUNT];         // fight-range step
    var int     rangeThird[GUILD_COUNT];        // third fight-range value
    var int     rangeFar[GUILD_COUNT];          // extra far fight range
};

instance GIL_VALUES (C_GUILDTUNING)
{
    // Guild 1: every value; the other human guilds take it where they leave 0.
    kneeDeep[1]             = 45;
    chestDeep[1]            = 130;
    climbForce[1]           = 52000;
    swimSeconds[1]          = -1;
    diveSeconds[1]          = 25;
    stepUp[1]               = 60;
    lowClimb[1]             = 95;
    midClimb[1]             = 190;
    slipSlope[1]            = 45;
    bounceSlope[1]          = 65;
    noLean[1]               = 0;
    hugGround[1]            = 0;
    wallTurn[1]             = 50;
    wallTilt[1]             = 40;
    ledgeTilt[1]            = 40;
    reachFist[1]            = 60;
    reachDagger[1]          = 70;
    reachBlade[1]           = 90;
    reachGreatBlade[1]      = 110;
    reachAxe[1]             = 115;
    rangeStep[1]            = 45;
    rangeThird[1]           = 80;
    rangeFar[1]             = 400;

    // Guild 3.
    diveSeconds[3]          = 40;
    reachBlade[3]           = 95;

    // Guild 5.
    stepUp[5]               = 65;
    reachGreatBlade[5]      = 120;

    // Guild 9.
    slipSlope[9]            = 50;
    wallTurn[9]             = 55;

    // Guild 12.
    chestDeep[12]           = 120;
    swimSeconds[12]         = 90;
    diveSeconds[12]         = 60;

    // Guild 16.
    kneeDeep[16]            = 70;
    chestDeep[16]           = 190;
    stepUp[16]              = 80;
    noLean[16]              = 1;
    hugGround[16]           = 1;
    reachFist[16]           = 90;

    // Guild 19.
    kneeDeep[19]            = 30;
    chestDeep[19]           = 80;
    lowClimb[19]            = 60;
    midClimb[19]            = 110;
    slipSlope[19]           = 55;
    noLean[19]              = 1;
    reachFist[19]           = 50;

    // Guild 23.
    kneeDeep[23]            = 120;
    chestDeep[23]           = 300;
    climbForce[23]          = 90000;
    stepUp[23]              = 110;
    lowClimb[23]            = 150;
    midClimb[23]            = 280;
    hugGround[23]           = 1;
    reachFist[23]           = 160;

    // Guild 27.
    swimSeconds[27]         = -1;
    diveSeconds[27]         = -1;
    noLean[27]              = 1;
    hugGround[27]           = 1;
    reachFist[27]           = 120;

    // The fight ranges of every guild.
    rangeStep[0]            = 45;   rangeThird[0]   = 80;   rangeFar[0]   = 400;
    rangeStep[1]            = 45;   rangeThird[1]   = 80;   rangeFar[1]   = 400;
    rangeStep[2]            = 45;   rangeThird[2]   = 80;   rangeFar[2]   = 400;
    rangeStep[3]            = 45;   rangeThird[3]   = 80;   rangeFar[3]   = 400;
    rangeStep[4]            = 45;   rangeThird[4]   = 80;   rangeFar[4]   = 400;
    rangeStep[5]            = 45;   rangeThird[5]   = 80;   rangeFar[5]   = 400;
    rangeStep[6]            = 45;   rangeThird[6]   = 80;   rangeFar[6]   = 400;
    // The arena's two fist fighters (GAME_ARENA.D): their blows barely lunge
    // beyond the step they take, so a step attack from the second range
    // closes in to land.
    rangeStep[7]            = 45;   rangeThird[7]   = 10;   rangeFar[7]   = 400;
    rangeStep[8]            = 45;   rangeThird[8]   = 10;   rangeFar[8]   = 400;
    rangeStep[9]            = 45;   rangeThird[9]   = 80;   rangeFar[9]   = 400;
    rangeStep[10]           = 45;   rangeThird[10]  = 80;   rangeFar[10]  = 400;
    rangeStep[11]           = 45;   rangeThird[11]  = 80;   rangeFar[11]  = 400;
    rangeStep[12]           = 45;   rangeThird[12]  = 80;   rangeFar[12]  = 400;
    rangeStep[13]           = 45;   rangeThird[13]  = 80;   rangeFar[13]  = 400;
    rangeStep[14]           = 45;   rangeThird[14]  = 80;   rangeFar[14]  = 400;
    rangeStep[15]           = 45;   rangeThird[15]  = 80;   rangeFar[15]  = 400;
    rangeStep[16]           = 50;   rangeThird[16]  = 60;   rangeFar[16]  = 500;
    rangeStep[17]           = 60;   rangeThird[17]  = 75;   rangeFar[17]  = 550;
    rangeStep[18]           = 70;   rangeThird[18]  = 90;   rangeFar[18]  = 300;
    rangeStep[19]           = 80;   rangeThird[19]  = 105;  rangeFar[19]  = 350;
    rangeStep[20]           = 40;   rangeThird[20]  = 60;   rangeFar[20]  = 400;
    rangeStep[21]           = 50;   rangeThird[21]  = 75;   rangeFar[21]  = 450;
    rangeStep[22]           = 60;   rangeThird[22]  = 90;   rangeFar[22]  = 500;
    rangeStep[23]           = 70;   rangeThird[23]  = 105;  rangeFar[23]  = 550;
    rangeStep[24]           = 80;   rangeThird[24]  = 60;   rangeFar[24]  = 300;
    rangeStep[25]           = 40;   rangeThird[25]  = 75;   rangeFar[25]  = 350;
    rangeStep[26]           = 50;   rangeThird[26]  = 90;   rangeFar[26]  = 400;
    rangeStep[27]           = 60;   rangeThird[27]  = 105;  rangeFar[27]  = 450;
    rangeStep[28]           = 70;   rangeThird[28]  = 60;   rangeFar[28]  = 500;
    rangeStep[29]           = 80;   rangeThird[29]  = 75;   rangeFar[29]  = 550;
    rangeStep[30]           = 40;   rangeThird[30]  = 90;   rangeFar[30]  = 300;
    rangeStep[31]           = 50;   rangeThird[31]  = 105;  rangeFar[31]  = 350;
    rangeStep[32]           = 60;   rangeThird[32]  = 60;   rangeFar[32]  = 400;
    rangeStep[33]           = 70;   rangeThird[33]  = 75;   rangeFar[33]  = 450;
};
