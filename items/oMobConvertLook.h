// ============================================================================
//  oMobConvertLook.h - the conversion walk's look ahead, for its tests
//
//  The walk over a world's vob tree reads each level's nodes a few turns
//  ahead, learns each vob's visual name a few nodes before the vob's turn
//  and fetches what replacing it will read; a plain vob of the table at the
//  top of the tree with nothing under it goes straight to the object of its
//  kind. Off, the walk takes its plain form: each level's chain collected
//  whole, every node looked at on its own turn, every such vob replaced by
//  its mob and then by the object of its kind; the converted world is the
//  same either way.
// ============================================================================
#pragma once

void                oSetMobConvertLookAhead(bool on);           // on at start
