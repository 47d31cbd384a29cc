// ============================================================================
//  anictrl_archive_fuzz.cpp - the controller's savegame entries on any bytes
//
//  Byte 0 picks BINARY or ASCII; the rest is the body of a savegame archive
//  after its header, read by the controller's Unarchive: "npc" (an object:
//  empty, a character, a back-reference, anything), then walkMode,
//  weaponMode, wmodeLast, wmodeSelect, changeWeapon and diveTime. The state
//  read must stay within its ranges, and the controller must then switch walk
//  modes and fight slots with it. A character the entry brings is bound and
//  freed afterwards; anything else is put aside and released.
// ============================================================================
#include "zAniCtrlFuzz.h"

#include "zArchiver.h"
#include "zVob.h"

#include <string>

namespace {

zCModel* s_model = nullptr;

} // namespace

extern "C" int LLVMFuzzerInitialize(int*, char***)
{
    zAniCtrlFuzzInit("anictrlarcfuzz");
    s_model = zAniCtrlFuzzModel();
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    if (size < 1)
        return 0;
    const char* mode = (data[0] & 1) ? "ASCII" : "BINARY";
    const std::string input = std::string("Tarvex Archive\nver 0\n") + mode +
                              "\nsaveGame 1\ndate 1.1.2000 0:0:0\nobjects 4        \nEND\n\n" +
                              std::string(reinterpret_cast<const char*>(data + 1), size - 1);
    zFuzzWriteFile("FUZZ.SAV", reinterpret_cast<const uint8_t*>(input.data()), input.size());

    oCFuzzNpc npc;
    npc.model = s_model;
    npc.fightMode = data[0] % 10;
    oCAniCtrl_Human ctrl;
    ctrl.SetVob(&npc);

    zCArchiver arc;
    if (arc.OpenFile("FUZZ.SAV")) {
        ctrl.Unarchive(arc);
        arc.Close();
    }
    zAniCtrlFuzzCheck(ctrl);
    if (ctrl.humanAI != &ctrl)
        abort();
    ctrl.SetWalkMode(ctrl.walkMode);
    ctrl.SelectFightAnis(ctrl.wmodeSelect);
    ctrl.BuildFightAniTable(ctrl.wmodeLast);

    if (ctrl.npc && ctrl.npc != &npc)
        delete ctrl.npc;
    zCVob::ReleaseObjectsReadAside();
    return 0;
}
