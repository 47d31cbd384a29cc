// ============================================================================
//  oAI_AskBox.h - the yes/no prompt that an NPC's AIT_ASK command puts up
//
//  A picture between the asking NPC's head and the player's: "Ask_Neutral",
//  "Ask_Yes" or "Ask_No". The up arrow chooses yes, the down arrow no, and
//  releasing both shows neutral again; Ctrl with an answer shown hands the
//  answer to the AIT_ASK command, frees the player's movement and fades the
//  picture out. The prompt is the AI of a display vob of its own (the asker
//  keeps its collision and physics); the fade's end deletes that vob, the
//  prompt with it, and the asker's `askBox` link.
//
//  While the prompt is up the player's movement lock is set, so the arrows
//  choose and do not walk. A command deleted meanwhile lets go of the prompt,
//  which then fades without answering.
// ============================================================================
#pragma once

#include "zAIBase.h"

class oCAI_NpcCommand;
class oCNpc;
class zCVob;

class oCAI_AskBox : public zCAIBase {
public:
    static constexpr int kAnswerNo = 0, kAnswerYes = 1, kAnswerNeutral = 2;
    static constexpr int kFadeStep = 20;

                    oCAI_AskBox() = default;
                    ~oCAI_AskBox() override;                    // the command's and the asker's links cleared

    // The display vob joins the partner's world; the prompt becomes its AI.
    void            Init(zCVob* display, zCVob* askerVob, zCVob* partnerVob);
    void            DoAI(zCVob* vob, int& done) override;       // done at the fade's end: the vob goes
    void            ShowNeutral();
    void            ShowYes();
    void            ShowNo();
    void            UpdatePosition();                           // between the two heads, 20 lower
    // The command that takes the answer; null: none (no answer is handed
    // over, and the prompt fades when it had one).
    void            SetAnswerTarget(oCAI_NpcCommand* command);
    void            SetOwner(oCNpc* npc) { owner = npc; }

    int             fadingOut = 0;
    int             upWasDown = 0;
    int             downWasDown = 0;
    int             answer = kAnswerNo;                         // Init shows neutral
    int             alpha = 0;                                  // 0..255
    zCVob*          displayVob = nullptr;                       // owns the prompt as its AI
    zCVob*          partner = nullptr;                          // the player
    zCVob*          asker = nullptr;
    oCAI_NpcCommand* answerTarget = nullptr;

private:
    void            Show(int value, const char* picture);
    void            SetAlpha(int value);
    void            FreePartner();                              // the partner walks again
    oCNpc*          owner = nullptr;                            // whose `askBox` this is
};
