// ============================================================================
//  oTestLevel.h - a game level and game scripts made in code, for the session
//  tests, the savegame fuzz target and the session benchmarks
//
//  The level is a compiled room with two start points (the second deeper in
//  the vob tree, under a group vob, turned a quarter round), a light, a
//  waypoint, a spot and any number of plain vobs in a grid. The scripts hold
//  the three script classes, a few characters and an item, and functions that
//  read SELF and OTHER and call the game's built-ins.
// ============================================================================
#pragma once

#include "zLevelMeshTestKit.h"

#include "zAlgebra.h"
#include "zBSP.h"
#include "zVob.h"
#include "zVobLevelCompo.h"
#include "zVobLight.h"
#include "zVobWaypoint.h"
#include "zWorld.h"

#include <fstream>
#include <string>

struct oTTestLevel {
    int             plainVobs = 0;                              // in a grid, 100 apart
    bool            outdoor = false;
    bool            binary = true;
};

// Where the level puts its start points: the player goes to the second.
inline zVEC3 oTestStartA() { return zVEC3(100.0f, 0.0f, 100.0f); }
inline zVEC3 oTestStartB() { return zVEC3(200.0f, 50.0f, -300.0f); }

// Writes the level under `name` into the world directory of the running
// engine; 1 when it was written.
inline int oWriteTestLevel(const zTEXT& name, const oTTestLevel& layout = {})
{
    zCWorld world;
    zCMaterial* mat = zMakeLevelMaterial("TESTWALL");
    zCMesh* mesh = new zCMesh;
    zCLevelMeshBuilder(mesh).Room(zVEC3(-1000.0f, -100.0f, -1000.0f), zVEC3(1000.0f, 900.0f, 1000.0f), mat, 2);
    zCVob* compo = new zCVobLevelCompo;
    compo->SetVisual(mesh);
    mesh->Release();
    world.InsertVob(compo);
    world.CompileWorld(layout.outdoor ? 1 : 0, 1.0f, 1, 1, nullptr);

    zCVob* group = new zCVob;
    group->SetName("GROUP");
    world.InsertVob(group);
    zCVob* startA = new zCVobStartpoint;
    startA->SetName("START_A");
    startA->SetWorldPosition(oTestStartA());
    world.InsertVob(startA);
    zCVob* startB = new zCVobStartpoint;
    startB->SetName("START_B");
    world.InsertVobUnderVob(startB, group);
    zMAT4 turned = zMAT4::MakeRotationDeg(zVEC3(0.0f, 1.0f, 0.0f), 90.0f);
    turned.SetTranslation(oTestStartB());
    startB->SetWorldTransform(turned);

    zCVobLight* light = new zCVobLight;
    light->SetName("LAMP");
    light->SetWorldPosition(zVEC3(0.0f, 500.0f, 0.0f));
    world.InsertVob(light);
    light->SetLightRange(4000.0f, true);
    const int noLightmaps[4] = {0, 0, 0, 0};
    world.ComputeStaticLighting(noLightmaps);
    zCVob* waypoint = new zCVobWaypoint;
    waypoint->SetName("WP_GATE");
    world.InsertVob(waypoint);
    zCVob* spot = new zCVobSpot;
    spot->SetName("FP_BENCH");
    world.InsertVob(spot);
    for (int i = 0; i < layout.plainVobs; i++) {
        zCVob* vob = new zCVob;
        vob->SetWorldPosition(zVEC3(float(i % 100) * 100.0f - 5000.0f, 0.0f, float(i / 100) * 100.0f - 5000.0f));
        world.InsertVob(vob);
    }
    const int written = world.SaveWorldArchive(name, zWLD_SAVE_EDITOR_COMPILED, layout.binary ? 1 : 0, 0);
    world.ClearWorld();
    mat->Release();
    return written;
}

// The game scripts: TEST.SRC naming TEST.D, in `scriptsDir`.
inline void oWriteTestScripts(const std::string& scriptsDir)
{
    std::ofstream(scriptsDir + "/TEST.SRC") << "TEST.D\n";
    std::ofstream(scriptsDir + "/TEST.D") <<
        // C_NPC with the engine's 664-byte layout, the members the tests use named.
        "class C_NPC { var int id; var string name[5]; var string slot; var int memoryFlag; var int attribute[18];\n"
        "  var int guild; var int level; var int words[116]; var string scriptWp; };\n"
        "class C_ITEM { var int value; };\n"
        "class C_MOB { var int kind; };\n"
        "class C_MISSION { var int w0; var int w1; var int w2; var int w3; var int w4; var int w5;\n"
        "  var int w6; var int w7; var int w8; var int w9; var int w10; var int w11; var int w12; };\n"
        "instance SELF(C_NPC);\n"
        "instance OTHER(C_NPC);\n"
        "var int offeredBy;\n"
        "var int offeredTo;\n"
        "func int MIS_COND() { return self.id * 10 + other.id; };\n"
        "func void MIS_OFFER() { offeredBy = self.id; offeredTo = other.id; };\n"
        "func int MIS_YES() { return 1; };\n"
        "class C_FOCUSMODE { var float npc_far; var float npc_min; var float npc_max; var float npc_azimuth;\n"
        "  var float npc_elev_low; var float npc_elev_high; var int npc_prio; var float item_min; var float item_max;\n"
        "  var float item_azimuth; var float item_elev_low; var float item_elev_high; var int item_prio;\n"
        "  var float mob_min; var float mob_max; var float mob_azimuth; var float mob_elev_low; var float mob_elev_high;\n"
        "  var int mob_prio; };\n"
        "instance FOCUS_NORMAL(C_FOCUSMODE) { npc_far = 500.0; npc_max = 300.0; item_max = 120.0; item_prio = 2; };\n"
        "instance FOCUS_MELEE(C_FOCUSMODE) { npc_max = 250.0; };\n"
        "instance FOCUS_RANGED(C_FOCUSMODE) { npc_max = 2000.0; };\n"
        "instance FOCUS_THROW_ITEM(C_FOCUSMODE) { item_max = 800.0; };\n"
        "instance FOCUS_THROW_MOB(C_FOCUSMODE) { mob_max = 400.0; };\n"
        "func void OFFER_MISSION(var int mission) { Mis_OfferMission(mission); };\n"
        "instance MIS_TEST(C_MISSION) { w0 = 1; };\n"
        "instance PC_HERO(C_NPC) { id = 1; level = 3; attribute[1] = 40; attribute[0] = 40; };\n"
        "instance PC_FIGHTER(C_NPC) { id = 2; attribute[1] = 40; attribute[0] = 40; };\n"
        "instance PC_TRADER(C_NPC) { id = 7; attribute[1] = 40; attribute[0] = 40; };\n"
        "instance IT_TORCH(C_ITEM) { value = 3; };\n"
        "instance MOB_CHEST(C_MOB) { kind = 4; };\n"
        "func int CLOCK_MINUTES() { return wld_hour * 60 + wld_min; };\n"
        "func int AT_NIGHT() { return Wld_IsTime(22, 0, 6, 0); };\n"
        "func void GREET() { Print(\"Hello\"); };\n";
}
