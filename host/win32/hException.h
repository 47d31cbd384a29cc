// ============================================================================
//  hException.h - handler frames in front of the unhandled-exception filter
//
//  What the platform's structured exception handling gives a stretch of code:
//  while a frame is pushed on a thread, a fault on that thread asks the
//  frame's handler first (innermost frame first) and the process-wide filter
//  (SetUnhandledExceptionFilter) only after every frame has passed it on.
//
//  A handler answers as a filter does: EXCEPTION_CONTINUE_SEARCH asks the
//  next frame outward (then the filter), EXCEPTION_EXECUTE_HANDLER continues
//  at the frame's resume point (its sigsetjmp returns 1, the frame and those
//  inside it are popped; without a resume point the process ends with exit
//  code 128 + signal), EXCEPTION_CONTINUE_EXECUTION runs the faulting
//  instruction again.
//
//  Handlers run inside the signal handler. Work that must not (it takes
//  locks, frees memory, calls into other libraries) is handed to
//  hostRunAfterFault: it runs on the faulting thread in an ordinary context,
//  on a stack of its own, and the search goes on with the outer frames and
//  the filter once it is done.
// ============================================================================
#pragma once

#include "windows.h"

#include <csetjmp>

struct HOSTEXCEPTIONFRAME {
    LPTOP_LEVEL_EXCEPTION_FILTER handler;   // null passes every fault on
    sigjmp_buf* resume;                     // where EXCEPTION_EXECUTE_HANDLER continues, or null
    HOSTEXCEPTIONFRAME* outer;              // set by the push
};

// The calling thread's frames; pushing installs the fault signal handling
// (as SetUnhandledExceptionFilter does). Pop the frames in reverse order;
// popping a frame also drops any still pushed inside it.
void    hostPushExceptionFrame(HOSTEXCEPTIONFRAME* frame);
void    hostPopExceptionFrame(HOSTEXCEPTIONFRAME* frame);

// From a handler during a fault: `work` runs once the signal handler has
// returned, before the search goes on. Once the work ran, the thread cannot
// return to the faulting instruction: a later EXCEPTION_CONTINUE_EXECUTION
// hands the fault to the system like EXCEPTION_CONTINUE_SEARCH. Outside a
// fault, or when the thread is already running such work, it runs at once.
void    hostRunAfterFault(void (*work)(void* argument), void* argument);
