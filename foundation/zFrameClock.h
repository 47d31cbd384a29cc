// ============================================================================
//  zFrameClock.h - the engine's frame clock
//
//  One global instance, zframeClock, measures each frame in milliseconds from
//  the millisecond clock. Code all over the engine reads its fields directly
//  to scale per-frame movement, animation, effects and timers.
// ============================================================================
#pragma once

#include <cstdint>

class zCFrameClock {
public:
                    zCFrameClock() { Reset(); }

    void            Tick();                                     // measures the frame since the last update
    void            SetFrameTime(float ms);                     // a fixed step instead; integer frameTime untouched
    void            Reset();                                    // back to the start values (tests, restarts)

    // The data, in this order; read directly.
    uint32_t        lastTime;                                   // millisecond clock at the last update
    uint32_t        frameTime;                                  // last measured frame, whole ms, at most 100
    float           frameTimeFloat;                             // last frame in ms (measured or fixed)
    float           totalTimeFloat;                             // sum of all frames in ms

    static constexpr uint32_t MAX_FRAME_TIME = 100;             // longer frames (loading, a debugger) count as this
};

extern zCFrameClock zframeClock;
