// ============================================================================
//  oGameBaseTest.h - what the game-base tests share
//
//  oCTestSession is the session for the objects made in a test: its world
//  is the one they enter. oCCountingVob is a game vob that counts its
//  destruction and leaves the lists as game objects do.
// ============================================================================
#pragma once

#include "oVob.h"
#include "oWorld.h"

#include "zWorldTestSupport.h"

class oCTestSession : public oCGameSessionLink {
public:
    explicit oCTestSession(oCWorld* w) : world(w) { previous = ogameSessionLink; ogameSessionLink = this; }
    ~oCTestSession() override { ogameSessionLink = previous; }
    oCWorld* GetWorld() override { return world; }

    oCWorld* world;
    oCGameSessionLink* previous;
};

class oCCountingVob : public oCVob {
public:
    explicit oCCountingVob(int* deaths = nullptr) : deaths(deaths) {}
    ~oCCountingVob() override
    {
        if (deaths)
            ++*deaths;
        oCWorld::LeaveVobLists(this);
    }
    int* deaths;
};

class oCGameBaseClasses {
public:
    oCGameBaseClasses() : game(zGetGameBaseClassList()) {}
    zCWorldTestClasses world;
    zCClassRegistration game;
};
