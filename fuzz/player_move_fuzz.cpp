// ============================================================================
//  player_move_fuzz.cpp - the movement AI with any numbers
//
//  Savegames and scripts can give a character non-finite or huge positions
//  and velocities, and the guild values any configuration. Every movement
//  frame must end, leave no bracket open and never crash in the ray tests,
//  whatever the floats.
//
//  The level is built once in code (ground, a step, a slope, a wall, water);
//  each input brings a new character. The input is a series of 17-byte
//  steps: an operation byte and four floats taken bit for bit.
// ============================================================================
#include "zFuzzApp.h"
#include "zWorldFuzz.h"

#include "zAIPlayer.h"
#include "zFrameClock.h"
#include "zModel.h"
#include "zSimPlayer.h"
#include "zVob.h"
#include "zVobRigidBody.h"


namespace {

zCPlayerSim* s_sim = nullptr;


} // namespace

extern "C" int LLVMFuzzerInitialize(int*, char***)
{
    zWorldFuzzInit("playermovefuzz");
    zCClassDef::RegisterList(zGetCharacterClassList());
    s_sim = new zCPlayerSim;
    zCSimLevel& level = s_sim->level;
    level.Ground(-2000, -2000, 2000, 2000);
    level.Block(zVEC3(-200, -10, 150), zVEC3(200, 60, 350));
    level.Slope(300, 600, -300, 0, 50, 300);
    level.Wall(zVEC3(0, 0, 500), zVEC3(0, 0, -1), 800, 0, 300);
    level.WaterSurface(-600, -600, -300, -300, 120);
    level.Compile();
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    zCVob* vob = s_sim->AddCharacter(zVEC3(0.0f), zVEC3(0, 0, 1));
    zCModel* model = s_sim->model;
    zCPlayerSimAI* ai = s_sim->ai;
    zframeClock.Reset();
    s_sim->StartAni("S_RUN");

    for (size_t at = 0; at + 17 <= size; at += 17) {
        const uint8_t op = data[at];
        const float a = zWorldFuzzFloatAt(data + at + 1), b = zWorldFuzzFloatAt(data + at + 5);
        const float c = zWorldFuzzFloatAt(data + at + 9), d = zWorldFuzzFloatAt(data + at + 13);
        switch (op % 8) {
        case 0:                                         // root motion, scaled by any numbers
            model->rootPosTransScale = zVEC3(a, b, c);
            model->StartAni("S_RUN", zCModel::zMDL_STARTANI_FORCE);
            break;
        case 1:                                         // a thrown body
            ai->velocity = zVEC3(a, b, c);
            ai->StartPhysicsWithVelocity();
            break;
        case 2: vob->SetWorldPosition(zVEC3(a, b, c)); break;
        case 3: {                                       // a configuration value
            float* values[] = { &ai->spaceProbeDist, &ai->chasmProbeDist, &ai->stepHeight, &ai->wadeDepth,
                                &ai->swimDepth, &ai->floorSlopeMax, &ai->bounceSlope, &ai->wallHeadingMax,
                                &ai->ledgeGroundMax, &ai->bankTarget, &ai->bankRate, &ai->turnImpulseTime };
            *values[(op >> 3) % 12] = a;
            ai->configBits = uint8_t(op);
            break;
        }
        case 4: ai->SetMoveState((op >> 3) % 4); s_sim->StartAni((op & 8) ? "S_JUMP" : "S_STAND"); break;
        case 5: ai->PitchClamped(a); ai->HasRoomInDirection(zVEC3(b, c, d)); ai->DetectLedge(op & 8); break;
        default: break;
        }
        zframeClock.SetFrameTime(float(data[at + 16] % 101));   // 0 to 100 ms
        s_sim->Frame(zframeClock.frameTimeFloat);
        if (zCVob::movingVobFlag || vob->movementMode != 0)
            abort();                                    // a bracket was left open
    }
    delete vob;
    return 0;
}
