// ============================================================================
//  GAME_DIALOGUE.D - what conversations are made of: the dialogue infos'
//  class, the voice modules with the standard phrases of each voice, how
//  guilds regard each other, and the news the characters remember
// ============================================================================

// One exchange an NPC may have with the player. A line's text that begins
// with "$" names a phrase of the speaker's voice; any other text (or none)
// stands for the unit I<nr>_<npc>_1 (opening), _2.._7 (the player's line by
// player character: any, hero, fighter, thief, mage, psionic) and _8 (answer).
class C_INFO                                // 140 bytes
{
    var int     npc;                        // the NPC's id
    var int     nr;
    var func    condition;                  // available while it returns above 0
    var string  openingText;
    var string  playerText[6];
    var string  answerText;
};

// The standard phrases, one member per phrase: the output unit this voice
// speaks it with. Strings only.
class C_SVM
{
    var string  Greet;
    var string  Bye;
    var string  Yes;
    var string  No;
};

const int SVM_MODULES = 3;

instance SVM_0 (C_SVM)                      // the player's voice
{
    Greet   = "SVM_0_GREET";
    Bye     = "SVM_0_BYE";
    Yes     = "SVM_0_YES";
    No      = "SVM_0_NO";
};

instance SVM_1 (C_SVM)                      // a warm, slow voice
{
    Greet   = "SVM_1_GREET";
    Bye     = "SVM_1_BYE";
    Yes     = "SVM_1_YES";
    No      = "SVM_1_NO";
};

instance SVM_2 (C_SVM)                      // a rough voice
{
    Greet   = "SVM_2_GREET";
    Bye     = "SVM_2_BYE";
    Yes     = "SVM_2_YES";
    No      = "SVM_2_NO";
};

// How guilds regard each other: 0 hostile, 1 angry, 2 neutral, 3 friendly.
// The engine reads the table by columns: the entry in row r, column c is how
// guild c regards guild r. Everyone likes their own; the warden's guild (6)
// and the scribe's (10) get along; the innfolk (13) are friendly to both;
// beasts (16) and everyone else are enemies.
const int GIL_ATTITUDES[289] =
{
    3, 2, 2, 2, 2, 2, 2, 2, 2, 2, 2, 2, 2, 2, 2, 2, 0,    // 0
    2, 3, 2, 2, 2, 2, 2, 2, 2, 2, 2, 2, 2, 2, 2, 2, 0,    // 1
    2, 2, 3, 2, 2, 2, 2, 2, 2, 2, 2, 2, 2, 2, 2, 2, 0,    // 2
    2, 2, 2, 3, 2, 2, 2, 2, 2, 2, 2, 2, 2, 2, 2, 2, 0,    // 3
    2, 2, 2, 2, 3, 2, 2, 2, 2, 2, 2, 2, 2, 2, 2, 2, 0,    // 4
    2, 2, 2, 2, 2, 3, 2, 2, 2, 2, 2, 2, 2, 2, 2, 2, 0,    // 5
    2, 2, 2, 2, 2, 2, 3, 2, 2, 2, 3, 2, 2, 3, 2, 2, 0,    // 6
    2, 2, 2, 2, 2, 2, 2, 3, 2, 2, 2, 2, 2, 2, 2, 2, 0,    // 7
    2, 2, 2, 2, 2, 2, 2, 2, 3, 2, 2, 2, 2, 2, 2, 2, 0,    // 8
    2, 2, 2, 2, 2, 2, 2, 2, 2, 3, 2, 2, 2, 2, 2, 2, 0,    // 9
    2, 2, 2, 2, 2, 2, 3, 2, 2, 2, 3, 2, 2, 3, 2, 2, 0,    // 10
    2, 2, 2, 2, 2, 2, 2, 2, 2, 2, 2, 3, 2, 2, 2, 2, 0,    // 11
    2, 2, 2, 2, 2, 2, 2, 2, 2, 2, 2, 2, 3, 2, 2, 2, 0,    // 12
    2, 2, 2, 2, 2, 2, 2, 2, 2, 2, 2, 2, 2, 3, 2, 2, 0,    // 13
    2, 2, 2, 2, 2, 2, 2, 2, 2, 2, 2, 2, 2, 2, 3, 2, 0,    // 14
    2, 2, 2, 2, 2, 2, 2, 2, 2, 2, 2, 2, 2, 2, 2, 3, 0,    // 15
    0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 3     // 16
};

// The deeds characters remember and tell.
const int NEWS_HELPED       = 1;            // the offender helped the victim
const int NEWS_STOLE        = 5;            // the offender stole from the victim
const int NEWS_ATTACKED     = 7;            // the offender attacked the victim

// A deed done to the witness itself (SELF) by OTHER: what one's own guild
// did stays within it.
func int ZS_CANNEWSBESPREAD ()
{
    return other.guild != self.guild;
};

// A deed heard of: the hearer (SELF) remembers what OTHER did to VICTIM,
// and tells it on but spreads it no further.
func void B_ASSESSANDMEMORIZE (var int news, var int spreadBlocked)
{
    Npc_MemoryEntry (self, spreadBlocked, other, news, victim);
};
