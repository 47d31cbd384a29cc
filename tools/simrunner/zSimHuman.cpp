// ============================================================================
//  zSimHuman.cpp - the runner's human (see zSimHuman.h) and its scenarios
// ============================================================================
#include "zSimHuman.h"

#include "zModel.h"
#include "zSimNpc.h"
#include "zSimPlayer.h"
#include "zVob.h"

namespace {

using H = oCAniCtrl_Human;

const zVEC3 kForward(0.0f, 0.0f, 1.0f);

// Where the climbs end: from the hands on the ledge the root rises by the
// figure's height less the hands' height and moves forward onto the ledge.
constexpr float kClimbRise = 160.0f;
constexpr float kClimbForward = 40.0f;

struct zTHumanAni {
    const char*     name;
    int             frames;
    const char*     flags;
    const char*     next;
    float           rise;                                       // the root's rise over the ani
    float           forward;                                    // ... and its way forward
};

const zTHumanAni kAnis[] = {
    { "S_RUN", 1, "M", "S_RUN", 0, 0 },
    { "T_RUN_2_RUNL", 5, "M", "S_RUNL", 0, 48 },
    { "S_RUNL", 20, "M", "S_RUNL", 0, 228 },                    // 300 a second
    { "T_RUNL_2_RUN", 5, "M", "S_RUN", 0, 24 },
    { "T_RUNR_2_RUN", 5, "M", "S_RUN", 0, 24 },
    { "T_STAND_2_JUMPSTAND", 5, "M", "S_JUMPSTAND", 0, 0 },
    { "S_JUMPSTAND", 1, "M", "S_JUMPSTAND", 0, 0 },
    { "T_JUMPSTAND_2_STAND", 5, "M", "S_RUN", 0, 0 },
    { "T_JUMPSTAND_2_JUMP", 5, "MF", "S_JUMP", 0, 40 },
    { "S_JUMP", 1, "MF", "S_JUMP", 0, 0 },
    { "T_JUMP_2_STAND", 5, "M", "S_RUN", 0, 0 },
    { "T_JUMP_2_FALLDN", 5, "MF", "S_FALLDN", 0, 0 },
    { "T_JUMPSTAND_2_JUMPUPLOW", 5, "MF", "S_JUMPUPLOW", 0, 0 },
    { "S_JUMPUPLOW", 10, "MF", "T_JUMPUPLOW_2_STAND", 0, 0 },
    { "T_JUMPUPLOW_2_STAND", 10, "MF", "S_RUN", 0, kClimbForward },
    { "T_JUMPSTAND_2_JUMPUPMID", 5, "MF", "S_JUMPUPMID", 0, 0 },
    { "S_JUMPUPMID", 10, "MF", "T_JUMPUPMID_2_STAND", 0, 0 },
    { "T_JUMPUPMID_2_STAND", 10, "MF", "S_RUN", kClimbRise, kClimbForward },
    { "T_JUMPSTAND_2_JUMPUP", 5, "MF", "S_JUMPUP", 0, 0 },
    { "S_JUMPUP", 1, "MF", "S_JUMPUP", 0, 0 },
    { "T_JUMPUP_2_FALLDN", 5, "MF", "S_FALLDN", 0, 0 },
    { "T_JUMPUP_2_HANG", 5, "MF", "S_HANG", 0, 0 },
    { "S_HANG", 1, "MF", "S_HANG", 0, 0 },
    { "T_HANG_2_STAND", 10, "MF", "S_RUN", kClimbRise, kClimbForward },
    { "S_FALLDN", 1, "MF", "S_FALLDN", 0, 0 },
    { "T_FALLDN_2_STAND", 5, "M", "S_RUN", 0, 0 },
    { "T_FALLDN_2_FALL", 5, "M", "S_FALL", 0, 0 },              // the controller makes it fly
    { "S_FALL", 1, "MF", "S_FALL", 0, 0 },
    { "T_FALL_2_FALLEN", 5, "M", "S_FALLEN", 0, 0 },
    { "S_FALLEN", 1, "M", "S_FALLEN", 0, 0 },
    { "T_FALLDN_2_DIVE", 5, "M", "S_DIVE", 0, 0 },
    { "S_DIVE", 1, "M", "S_DIVE", 0, 0 },
    // the run-jump from either phase of the run, and the landing into it
    { "T_RUNL_2_JUMP", 5, "M", "S_JUMP", 0, 48 },
    { "T_RUNR_2_JUMP", 5, "M", "S_JUMP", 0, 48 },
    { "T_JUMP_2_RUNL", 5, "M", "S_RUNL", 0, 48 },
    // the walk (walk mode 1) and the sneak (walk mode 2), 100 a second
    { "S_WALK", 1, "M", "S_WALK", 0, 0 },
    { "T_WALK_2_WALKL", 5, "M", "S_WALKL", 0, 16 },
    { "S_WALKL", 20, "M", "S_WALKL", 0, 76 },
    { "T_WALKL_2_WALK", 5, "M", "S_WALK", 0, 8 },
    { "T_WALKR_2_WALK", 5, "M", "S_WALK", 0, 8 },
    { "T_RUN_2_WALK", 5, "M", "S_WALK", 0, 0 },
    { "T_WALK_2_RUN", 5, "M", "S_RUN", 0, 0 },
    { "S_SNEAK", 1, "M", "S_SNEAK", 0, 0 },
    { "T_SNEAK_2_SNEAKL", 5, "M", "S_SNEAKL", 0, 16 },
    { "S_SNEAKL", 20, "M", "S_SNEAKL", 0, 76 },
    { "T_SNEAKL_2_SNEAK", 5, "M", "S_SNEAK", 0, 8 },
    { "T_SNEAKR_2_SNEAK", 5, "M", "S_SNEAK", 0, 8 },
    // going back, kneeling
    { "T_RUN_2_RUNBL", 5, "M", "S_RUNBL", 0, -24 },
    { "S_RUNBL", 20, "M", "S_RUNBL", 0, -114 },
    { "T_RUNBL_2_RUN", 5, "M", "S_RUN", 0, -12 },
    { "T_RUNBR_2_RUN", 5, "M", "S_RUN", 0, -12 },
    { "T_JUMPSTAND_2_KNEEL", 5, "M", "S_KNEEL", 0, 0 },
    { "S_KNEEL", 1, "M", "S_KNEEL", 0, 0 },
};

// ---- the scenarios' keys ----

// Stand until frame 2, then into the jump stand and up (or forward); the
// hang is climbed at once; standing, the collision is on.
void StandingJump(zCHumanSimAI& ai)
{
    if (ai.model->IsAniActiveByName("S_HANG")) {
        ai.model->StartAni("T_HANG_2_STAND", zCModel::zMDL_STARTANI_DEFAULT);
        return;
    }
    if (ai.IsInJumpStand()) {
        ai.JumpUpOrForward();
        return;
    }
    if (ai.IsInStandState()) {
        ai.SetCollisionEnabled(1);
        if (ai.frame == 2)
            ai.model->StartAniInst(ai.GetAni(H::ANI_T_STAND_2_JUMPSTAND), zCModel::zMDL_STARTANI_DEFAULT);
    }
}

// Forward from frame 1, the stop asked for from frame `stopAt` on; chasms
// are not looked for (as the player runs in walk mode 0).
template <int stopAt>
void RunThenStop(zCHumanSimAI& ai)
{
    ai.SetCollisionReaction(zAIPL_DETECT_CHASMS, 0);
    if (ai.frame == 1)
        ai.StartForward();
    else if (ai.frame >= stopAt)
        ai.GoToStand();
}

zCVob* Human(zCPlayerSim& s, const zVEC3& feet, void (*keys)(zCHumanSimAI&))
{
    zCVob* vob = s.AddHuman(feet, kForward);
    s.human->decide = keys;
    return vob;
}

// A wall 60 ahead of the character, `height` high and 340 deep.
void LedgeAhead(zCPlayerSim& s, float height)
{
    s.level.Ground(-2000, -2000, 2000, 2000);
    s.level.Block(zVEC3(-300, -10, 60), zVEC3(300, height, 400));
    s.level.Compile();
    Human(s, zVEC3(0.0f), StandingJump);
}

const std::vector<zTHumanScenario> kScenarios = {
    { "human_run_stop", [](zCPlayerSim& s) {
          s.level.Ground(-2000, -2000, 2000, 2000);
          s.level.Compile();
          Human(s, zVEC3(0.0f), RunThenStop<25>);
      } },
    // Ledges for the low and the middle climb, and one to jump up to and hang from.
    { "human_jump90", [](zCPlayerSim& s) { LedgeAhead(s, 90); } },
    { "human_jump150", [](zCPlayerSim& s) { LedgeAhead(s, 150); } },
    { "human_jump230", [](zCPlayerSim& s) { LedgeAhead(s, 230); } },
    // Running off a cliff 400 high: the fall down, the fall, the landing with damage.
    { "human_cliff400", [](zCPlayerSim& s) {
          s.level.Ground(-2000, -2000, 2000, 2000);
          s.level.Block(zVEC3(-300, -10, -400), zVEC3(300, 400, 100));
          s.level.Compile();
          Human(s, zVEC3(0, 400, 0), RunThenStop<1000>);
      } },
};

} // namespace

const std::vector<zTHumanScenario>& zSimHumanScenarios() { return kScenarios; }

// ----------------------------------------------------------------------------
//  The frame
// ----------------------------------------------------------------------------

void zCHumanSimAI::DoAI(zCVob* frameVob, int& deleteRequested)
{
    deleteRequested = 0;
    if (!CheckDeath()) {
        CheckStandAni();
        BeginMoveFrame(frameVob);
        if (!ReactToCollision()) {
            UpdateAirState();
            UpdateJump();
            if (decide)
                decide(*this);
            UpdateForwardJump();
        }
        EndFrame();
    }
    frame++;
}

// ----------------------------------------------------------------------------
//  The figure
// ----------------------------------------------------------------------------

zCModelPrototype* zSimBuildHumanFigure()
{
    std::vector<zTSimFigureAni> anis;
    for (const zTHumanAni& a : kAnis) {
        const float steps = float(a.frames > 1 ? a.frames - 1 : 1);
        anis.push_back({ a.name, a.frames, a.flags, a.next, a.rise / steps, a.forward / steps });
    }
    return zSimBuildFigureOf("SIMHUMAN", anis);
}
