// ============================================================================
//  oMobConvertLook.h - the conversion walk's look ahead, for its tests
//
//  The walk over a world's vob tree reads each level's nodes a few turns
//  ahead, learns each vob's visual name a few nodes before the vob's turn
//  and fetches what replacing it will read. Off, the walk takes its plain
//  form: each level's chain collected whole, every node looked at on its own
//  turn; the converted world is the same either way.
// ============================================================================
#pragma once

void                oSetMobConvertLookAhead(bool on);           // on at start
