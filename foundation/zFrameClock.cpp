// ============================================================================
//  zFrameClock.cpp - the frame clock
// ============================================================================
#include "zFrameClock.h"

#include "zTime.h"

zCFrameClock zframeClock;

void zCFrameClock::Reset()
{
    // Before the first update a frame reads as one millisecond, so nothing
    // that scales by the frame time stands still or jumps.
    lastTime = 0;
    frameTime = 1;
    frameTimeFloat = 1.0f;
    totalTimeFloat = 0.0f;
}

void zCFrameClock::Tick()
{
    uint32_t now = zGetMilliseconds();
    uint32_t elapsed = now - lastTime;                          // unsigned: right across the clock's wrap
    if (elapsed > MAX_FRAME_TIME)
        elapsed = MAX_FRAME_TIME;
    frameTime = elapsed;
    lastTime = now;
    frameTimeFloat = static_cast<float>(frameTime);
    totalTimeFloat += frameTimeFloat;
}

void zCFrameClock::SetFrameTime(float ms)
{
    lastTime = zGetMilliseconds();
    frameTimeFloat = ms;
    totalTimeFloat += ms;
}
