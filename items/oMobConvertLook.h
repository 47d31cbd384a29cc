// ============================================================================
//  oMobConvertLook.h - the conversion walk's look ahead, for its tests
//
//  The walk over a world's vob tree learns each vob's visual name a few
//  nodes before the vob's turn and fetches what replacing it will read. Off,
//  every node is looked at on its own turn only; the converted world is the
//  same either way.
// ============================================================================
#pragma once

void                oSetMobConvertLookAhead(bool on);           // on at start
