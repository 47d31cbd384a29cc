// ============================================================================
//  GAME_HEROES.D - the characters a player can be. PC_HERO is the one a new
//  game starts with (player index 0); the others are the companions the
//  debug keys switch to. Each wears the humanoid model with its own body and
//  skin (inside an instance's body, self is that instance).
// ============================================================================

prototype PC_BASE (C_NPC)
{
    level                       = 1;
    attribute[ATR_HITPOINTS]    = 40;
    attribute[ATR_HITPOINTS_MAX]= 40;
    attribute[ATR_MANA]         = 10;
    attribute[ATR_MANA_MAX]     = 10;
    senses                      = 7;
    sensesRange                 = 2000;
};

instance PC_HERO (PC_BASE)
{
    id                          = 0;
    name[0]                     = "Tavik";
    attribute[ATR_STRENGTH]     = 12;
    attribute[ATR_DEXTERITY]    = 12;
    Mdl_SetVisual               (self, "FIGURE.MDS");
    Mdl_SetVisualBody           (self, "FIGURE_BODY0", "FIGURE_HEAD.MMS", "", 0, 0, 0);
    CreateInvItem               (self, Apple);                // his provisions: the page TAB opens
    CreateInvItem               (self, Loaf);
    CreateInvItem               (self, GreenApple);
    CreateInvItems              (self, HealingPotion, 2);
};

instance PC_FIGHTER (PC_BASE)
{
    id                          = 1;
    name[0]                     = "Brenna";
    attribute[ATR_HITPOINTS]    = 60;
    attribute[ATR_HITPOINTS_MAX]= 60;
    attribute[ATR_STRENGTH]     = 20;
    attribute[ATR_DEXTERITY]    = 10;
    Mdl_SetVisual               (self, "FIGURE.MDS");
    Mdl_SetVisualBody           (self, "FIGURE_BODY1", "FIGURE_HEAD.MMS", "", 1, 0, 1);
};

instance PC_THIEF (PC_BASE)
{
    id                          = 2;
    name[0]                     = "Quill";
    attribute[ATR_STRENGTH]     = 9;
    attribute[ATR_DEXTERITY]    = 22;
    Mdl_SetVisual               (self, "FIGURE.MDS");
    Mdl_SetVisualBody           (self, "FIGURE_BODY0", "FIGURE_HEAD.MMS", "", 2, 0, 2);
};

instance PC_MAGE (PC_BASE)
{
    id                          = 3;
    name[0]                     = "Orvald";
    attribute[ATR_MANA]         = 40;
    attribute[ATR_MANA_MAX]     = 40;
    attribute[ATR_STRENGTH]     = 7;
    attribute[ATR_DEXTERITY]    = 9;
    Mdl_SetVisual               (self, "FIGURE.MDS");
    Mdl_SetVisualBody           (self, "FIGURE_BODY1", "FIGURE_HEAD.MMS", "", 0, 0, 2);
    Npc_LearnSpell              (self, SPL_LIGHT);
    Npc_LearnSpell              (self, SPL_FIREBALL);
    Npc_LearnSpell              (self, SPL_TRANSFORM);
    Npc_LearnSpell              (self, SPL_HEAL);
    Npc_LearnSpell              (self, SPL_LIGHTNING);
    Npc_LearnSpell              (self, SPL_TELEPORTATION);
};

instance PC_PSIONIC (PC_BASE)
{
    id                          = 4;
    name[0]                     = "Senna";
    attribute[ATR_WILL]         = 30;
    attribute[ATR_WILL_MAX]     = 30;
    attribute[ATR_STRENGTH]     = 8;
    attribute[ATR_DEXTERITY]    = 11;
    Mdl_SetVisual               (self, "FIGURE.MDS");
    Mdl_SetVisualBody           (self, "FIGURE_BODY0", "FIGURE_HEAD.MMS", "", 1, 0, 1);
    Npc_LearnSpell              (self, SPL_FORGET);
    Npc_LearnSpell              (self, SPL_HUMANCONTROL);
};
