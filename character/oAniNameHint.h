// ============================================================================
//  oAniNameHint.h - a model's animation by name, for names asked every frame
// ============================================================================
#pragma once

class zCModel;
class zCModelAniInst;

// The same as the model's GetAniInst(name), for a name whose characters stay
// where they are (a literal or a table of them): each such name remembers
// where it stood last, so that a repeated question needs no search.
zCModelAniInst* oFindAniByName(const zCModel& model, const char* name);

// The same as the model's IsAniActiveByName(name), for such a name. An active
// animation is always on one of the model's channels, under the name it was
// found by: a name no channel carries is not active, and that is known from
// what the frame's animation pass has just read, without a search.
int oIsAniActiveByName(const zCModel& model, const char* name);
