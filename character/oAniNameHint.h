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
