// ============================================================================
//  oItemTestKit.h - what the item and mob tests share
//
//  oCItemTestBase runs a game session of its own for the objects made in a
//  test: a game world they enter, a world clock, and a game parser with the
//  shipped script classes plus the test's instances, relocated onto the
//  item's and the mob's blocks. Mob list and pending deletions are emptied
//  after each test.
// ============================================================================
#pragma once

#include "oItem.h"
#include "oMission.h"
#include "oWorld.h"
#include "oWorldClock.h"
#include "zObject.h"
#include "zParser.h"
#include "zScratchRoot.h"
#include "zTestSupport.h"
#include "zWorldClasses.h"
#include "zWorldTestSupport.h"

#include <gtest/gtest.h>

#include <fstream>
#include <sstream>
#include <string>

class oCItemTestSession : public oCGameSessionLink {
public:
    oCWorld*        GetWorld() override { return world; }
    oCWorldClock*   GetWorldClock() override { return &clock; }
    zCAICamera*     GetCameraAI() override { return camera; }
    oCWorld*        world = nullptr;
    zCAICamera*     camera = nullptr;
    oCWorldClock    clock;
};

class oCItemTestBase : public ::testing::Test {
protected:
    zCScratchRoot       root{ "skarbel-items", true };
    zCWorldTestClasses  worldClasses;
    zCClassRegistration gameClasses{ zGetGameBaseClassList() };
    zCClassRegistration itemClasses{ zGetItemClassList() };
    oCItemTestSession   session;
    oCWorld             world;
    zCScriptParser      parser;
    zCScriptParser*     previousParser = ogameParser;
    oCGameSessionLink*  previousLink = ogameSessionLink;

    static std::string Shipped(const std::string& rel)
    {
        std::ifstream in(std::string(SKARBEL_DATA_DIR) + "/scripts/" + rel, std::ios::binary);
        std::stringstream text;
        text << in.rdbuf();
        return text.str();
    }

    // The shipped classes, then the test's own instances and functions.
    void LoadScripts(const std::string& instances)
    {
        parser.SetStopOnError(0);
        ASSERT_EQ(parser.ParseText(Shipped("GAME/GAME_CLASSES.D"), "CLASSES.D"), 0);
        ASSERT_EQ(parser.ParseText(instances, "TEST.D"), 0);
        ASSERT_EQ(parser.HasError(), 0);                        // linking starts a new count
        parser.RelocateClassMembers("C_ITEM", oCItem::GetScriptBlockOffset());
        parser.RelocateClassMembers("C_MOB", oCMob::GetScriptBlockOffset());
        parser.Link();
        ASSERT_EQ(parser.HasError(), 0);
    }

    void SetUp() override
    {
        session.world = &world;
        ogameSessionLink = &session;
        ogameParser = &parser;
        oCMob::InstallKind();
        oCItem::InstallKind();
    }
    void TearDown() override
    {
        oCMob::DeleteDestroyedMobs();
        ogameParser = previousParser;
        ogameSessionLink = previousLink;
        zCVob::createVobHook = nullptr;
    }

    int ScriptInt(const char* name)
    {
        int value = 0;
        if (zCScriptSymbol* symbol = parser.GetSymbolByName(name))
            symbol->GetValue(value, 0);
        return value;
    }
};
