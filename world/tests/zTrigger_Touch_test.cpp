// ============================================================================
//  zTrigger_Touch_test.cpp - a trigger fired by a vob walking into it through
//  the movement bracket, in a code-built room
// ============================================================================
#include "zTrigger.h"

#include "zLevelVobTestKit.h"
#include "zVobMoveTestKit.h"

namespace {

TEST(zTriggerTouch, AModelWalkingThroughATriggerFiresItsTargetOnceAndUntriggersOnLeaving)
{
    zCMoveTestLevel level;
    zCModelCallsDouble models;
    auto* door = new zCEventRecorderVob;
    door->SetName("DOOR");
    level.world.InsertVob(door);

    auto* trigger = new zCTrigger;
    trigger->SetName("SWITCH");
    trigger->triggerTarget = "DOOR";
    trigger->bbox3DLocal = zBspBox(340.0f, 0.0f, 290.0f, 360.0f, 100.0f, 330.0f);
    level.Place(trigger, nullptr, zVEC3(0.0f));
    trigger->collisionVolume = zVOB_CDVOLUME_TOUCH_ONLY;

    auto* walker = new zCVob;
    walker->SetName("PLAYER");
    level.Place(walker, new zCTestVisual(zVISUAL_KIND_MODEL, zMakeBox(20.0f, 80.0f, 20.0f)), zVEC3(300.0f, 10.0f, 300.0f));

    for (int step = 0; step < 30; ++step)                       // 4 units a step, from x 300 through to 420
        walker->Translate(4.0f, 0.0f, 0.0f);

    EXPECT_EQ(door->events, (std::vector<std::string>{ "trigger by PLAYER", "untrigger by PLAYER" }));
    EXPECT_EQ(walker->GetWorldPosition().x, 420.0f);
}

} // namespace
