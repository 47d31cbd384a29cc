// ============================================================================
//  oAniFramePrefetch.h - asking early for the animations a frame tests
// ============================================================================
#pragma once

class oCAniCtrl_Human;

// Starts loading the state of the animations a walking character's frame
// tests (its stand and walk cycle, the jump, hang, fall, swim and fight
// rows), so that their loads overlap instead of each waiting for the one
// before. Changes nothing.
void oPrefetchFrameAnis(const oCAniCtrl_Human& ctrl);

// Starts loading the places of those animations in the controller's table,
// a step before oPrefetchFrameAnis reads them. Changes nothing.
void oPrefetchFrameAniTable(const oCAniCtrl_Human& ctrl);
