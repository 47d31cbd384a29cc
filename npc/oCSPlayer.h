// ============================================================================
//  oCSPlayer.h - the game's cutscene player: the thirteen commands by name
//
//      id  name              class                 signature
//       0  AI_POINTAT        CCSAI_PointAt         (4, 3)
//       1  AI_OUTPUT         CCSAI_Output          (2, 2)
//       2  AI_PLAYSND        CCSAI_PlaySnd         (2, 2)
//       3  AI_PLAYANI        CCSAI_PlayAni         (3, 2)
//       4  AI_GOTO           CCSAI_Goto            (2, 2)
//       5  AI_LOOKAT         CCSAI_LookAt          (4, 3)
//       6  AI_WAIT           CCSAI_Wait            (1, 2)
//       7  AI_TURN           CCSAI_Turn            (4, 3)
//       8  AI_DRAWWEAPON     CCSAI_DrawWeapon      (1, 0)
//       9  AI_REMOVEWEAPON   CCSAI_RemoveWeapon    (1, 0)
//      10  AI_SIT            CCSAI_Sit             (1, 2)
//      11  AI_LIE            CCSAI_Lie             (1, 2)
//      12  AI_STANDUP        CCSAI_StandUp         (1, 0)
//
//  Any other id makes the engine's command block (signature (0, 1)). The
//  session creates one player and it is the global player while it lives.
// ============================================================================
#pragma once

#include "zCSPlayer.h"

class zCVob;

class CCSPlayer : public zCCSPlayer {
public:
                    CCSPlayer();                                        // the names; installed as the global player
                    ~CCSPlayer() override;

    std::pair<int, int> GetCommandSignature(int id) override;
    void            CreateCommand(int id, zCCSBlockBase*& block) override;

    virtual void    ChangeLanguage(const zTEXT& lang) { SetLanguage(lang); }
    // The debug key's starts for a character: a cutscene by file name with
    // the character's role reference, or an entry of the cutscene library.
    // The character holds the running cutscene and its commands go to its
    // queue as the cutscene's; 1 when a cutscene now drives it, 0 for a vob
    // that is no character or an entry that is not there.
    virtual int     StartCutscene(const zTEXT& name, const zTEXT& reference, zCVob* npc);
    virtual int     PlayLibraryCutscene(int entry, zCVob* npc);
};

extern CCSPlayer*   ocsPlayer;                                          // the session's; null between sessions
