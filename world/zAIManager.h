// ============================================================================
//  zAIManager.h - an actor's queue of AI commands, as far as the world needs it
//
//  A vob that can be told what to do hands out its manager (zCVob::
//  GetAIManager); the cutscene blocks pass these pointers from role to role.
//  For now the least form: the queue, its commands and their execution come
//  with the NPCs' command manager, which derives from this class.
// ============================================================================
#pragma once

#include "zObject.h"

class zCAIManager : public zCObject {
public:
                    zCAIManager() = default;
                    ~zCAIManager() override = default;

    virtual void    DeleteAllCommands() {}                      // a cutscene block ends: drop its commands
};
