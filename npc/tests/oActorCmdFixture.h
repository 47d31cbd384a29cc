// ============================================================================
//  oActorCmdFixture.h - the fixture of the actor commands' tests: the class
//  lists, a fresh clock and controller statics, a human figure named
//  "HERO", and frames that record the animations of layer 1 as they change
// ============================================================================
#pragma once

#include "oActorCmdKit.h"
#include "oNpc.h"
#include "zTestSupport.h"
#include "z3d.h"
#include "oWorld.h"
#include "zWorldClasses.h"

#include <gtest/gtest.h>

class ActorCommands : public ::testing::Test {
protected:
    ActorCommands()
        : foundation(zGetFoundationClassList()), render(zGetRenderClassList()), world(zGetWorldClassList()),
          gameBase(zGetGameBaseClassList()), character(zGetCharacterClassList()), items(zGetItemClassList()),
          npcs(zGetNpcClassList())
    {
        oCAniCtrl_Human::ResetStatics();
        zframeClock.Reset();
        hero = std::make_unique<oCActorNpc>("HERO", oMakeFigure(oHumanFigureAnis()), &trace);
        hero->ai->StartStandAni();
    }
    ~ActorCommands() override
    {
        hero.reset();
        zframeClock.Reset();
        oCAniCtrl_Human::ResetStatics();
    }

    // `n` frames of the characters; the layer-1 animations of the first as they change.
    void            Frames(int n, std::vector<oCActorNpc*> npcs = {})
    {
        if (npcs.empty())
            npcs = { hero.get() };
        for (int i = 0; i < n; ++i) {
            oActorFrame(npcs);
            const std::string now = oActorAniOf(npcs[0]->model);
            if (anis.empty() || anis.back() != now)
                anis.push_back(now);
        }
    }
    // Frames until the queue is empty (at most `limit`); the frames it took.
    int             RunOut(int limit = 200, std::vector<oCActorNpc*> npcs = {})
    {
        for (int i = 1; i <= limit; ++i) {
            Frames(1, npcs);
            if (hero->manager.GetNumCommands() == 0 || (hero->manager.GetNumCommands() == 1
                                                        && hero->manager.GetCommand(0)->IsDeleted()))
                return i;
        }
        return -1;
    }
    oCItem*         Item(const char* name, int instance = 1)
    {
        oCItem* item = hero->NewItem(instance);
        item->SetName(name);
        return item;
    }
    bool            Traced(const std::string& line) const
    {
        return std::find(trace.begin(), trace.end(), line) != trace.end();
    }
    oCAI_NpcCommand* Command(int id) { return static_cast<oCAI_NpcCommand*>(hero->manager.FindCommand(id)); }

    zCClassRegistration foundation, render, world, gameBase, character, items, npcs;
    zCLogRecorder   log;
    oTActorLog      trace;
    std::unique_ptr<oCActorNpc> hero;
    std::vector<std::string> anis;
};
