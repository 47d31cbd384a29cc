// ============================================================================
//  AI_FUNCS.D - what the engine calls on its characters
// ============================================================================

func void Rtn_Bandit () { };

// The strength of a character, as the engine asks for it.
func int Npc_Strength (var C_NPC npc)
{
    return npc.attribute[ATR_STRENGTH];
};

// Every activation shares LEVEL, and the machine computes the right operand
// first: so the call stands left of the operand that reads LEVEL.
func int Npc_Power (var int level)
{
    if (level <= 0) { return 0; };
    return Npc_Power (level - 1) + level * 3;
};

func int Self_Strength () { return Npc_Strength (self); };

func int Engine_Echo (var int x)
{
    return Wld_Twice (x) + 1;                       // an engine function
};

// A literal in code may span lines too.
var string motd;

func void Set_Motd ()
{
    motd = "Welcome,
stranger";
};
