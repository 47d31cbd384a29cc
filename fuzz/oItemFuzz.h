// ============================================================================
//  oItemFuzz.h - what the item and mob fuzz targets share
//
//  A session of their own: a game world the objects enter, a clock, and a
//  game parser with the item and mob classes and a few instances (one with a
//  magic function, one with a use function), relocated onto the blocks.
//  After each input the mob list must be empty and nothing pending. The
//  archive targets share their round trip: a valid archive of an object
//  with its second half replaced by the input, read back, written again.
// ============================================================================
#pragma once

#include "zFuzzApp.h"
#include "zWorldFuzz.h"

#include "oItem.h"
#include "oMission.h"
#include "oWorld.h"
#include "oWorldClock.h"
#include "zArchiver.h"
#include "zError.h"
#include "zParser.h"

#include <cstdlib>
#include <string>

class oCItemFuzzSession : public oCGameSessionLink {
public:
    oCWorld*        GetWorld() override { return &world; }
    oCWorldClock*   GetWorldClock() override { return &clock; }
    oCWorld         world;
    oCWorldClock    clock;
};

inline const char* const kItemFuzzScripts = R"(
class C_ITEM { var int itemId; var string name; var string secondName; var int condition; var int conditionMax;
  var int mainCategory; var int flags; var int weight; var int value; var int damage[4]; var int qualityA;
  var int qualityB; var int spare0[3]; var int protection; var int wear; var int protection2; var int burnTime;
  var int spare1; var int foodValue; var int requiredAttribute[3]; var int requiredValue[3];
  var int bonusAttribute[3]; var int bonusValue[3]; var func magicFunction; var func equipFunction;
  var func useFunction; var int owner; var int ownerGuild; var int wearerGuild; var string visual;
  var string altVisual; var int spareInt; var string slotName; var int material; };
class C_MOB { var int mobId; var string name; var int hitpoints; var int oldHitpoints; var int flags;
  var int damage; var int spare[7]; var int owner; var int ownerGuild; var string visual;
  var string visualDestroyed; var int material; };
instance ITEM (C_ITEM);
var int Used;
func void Magic () { item.protection = item.protection + 30; item.damage[3] = item.damage[3] + 2; };
func void Use () { Used = Used + 1; };
instance APPLE (C_ITEM) { name = "Apple"; mainCategory = 32; foodValue = 5; useFunction = Use; visual = "IT_APPLE.3DS"; };
instance RING (C_ITEM) { name = "Ring"; value = 100; magicFunction = Magic; visual = "RING.TGA"; };
instance MOB_CRATE (C_MOB) { name = "Crate"; hitpoints = 30; flags = 3; visual = "MOB_CRATE.3DS";
  visualDestroyed = "MOB_CRATE_BROKEN.3DS"; };
instance MOB_STONE (C_MOB) { hitpoints = 0; flags = 512; };
)";

inline oCItemFuzzSession* oItemFuzzInit(const char* scratchPrefix)
{
    zWorldFuzzInit(scratchPrefix);
    zCClassDef::RegisterList(zGetGameBaseClassList());
    zCClassDef::RegisterList(zGetItemClassList());
    zLOG::exitCallback = nullptr;
    oCMob::InstallKind();
    oCItem::InstallKind();
    auto* parser = new zCScriptParser;
    parser->SetStopOnError(0);
    parser->ParseText(kItemFuzzScripts, "ITEMS.D");
    parser->RelocateClassMembers("C_ITEM", oCItem::GetScriptBlockOffset());
    parser->RelocateClassMembers("C_MOB", oCMob::GetScriptBlockOffset());
    parser->Link();
    if (parser->HasError())
        abort();
    ogameParser = parser;
    auto* session = new oCItemFuzzSession;
    ogameSessionLink = session;
    return session;
}

// The objects of one input are gone: no mob listed or pending, no game vob
// left in the session's list.
inline void oItemFuzzCheckClean(oCItemFuzzSession* session)
{
    oCMob::DeleteDestroyedMobs();
    if (oCMob::GetListCount() != 0 || oCMob::GetListHead() || oCMob::GetListTail())
        abort();
    if (session->world.voblist.GetNumInArray() != 0)
        abort();
}

// `made` written as a valid archive in `mode` (a savegame or not) and
// deleted through `drop`, the archive's second half replaced by `rest`, and
// read back: what was read, or null.
template <class Drop>
zCObject* oItemFuzzSpliceAndRead(zCObject* made, int mode, int saveGame, const uint8_t* rest, size_t size, Drop drop)
{
    {
        zCArchiver out;
        if (!made || !out.OpenWriteFile(zTEXT("FUZZ.ARC"), mode, saveGame))
            abort();
        out.WriteObject(made);
        out.Close();
        drop(made);
    }
    std::string bytes = zWorldFuzzReadFile("FUZZ.ARC");
    bytes.resize(bytes.size() / 2);
    bytes.append(reinterpret_cast<const char*>(rest), size);
    zWorldFuzzWriteFile("FUZZ.ARC", reinterpret_cast<const uint8_t*>(bytes.data()), bytes.size());
    zCArchiver in;
    zCObject* object = in.OpenFile(zTEXT("FUZZ.ARC")) ? in.ReadObject(nullptr) : nullptr;
    in.Close();
    return object;
}

// What was read writes again, as a binary savegame.
inline void oItemFuzzWriteAgain(zCObject* object)
{
    zCArchiver again;
    if (again.OpenWriteFile(zTEXT("AGAIN.ARC"), zARC_MODE_BINARY, 1)) {
        again.WriteObject(object);
        again.Close();
    }
}
