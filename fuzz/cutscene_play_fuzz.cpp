// ============================================================================
//  cutscene_play_fuzz.cpp - a cutscene from any bytes played by characters
//
//  The bytes are both a cutscene file and the library of the current
//  language. Two characters named as the roles of the first block start the
//  cutscene by name, a third speaks library unit 0, and all three run 300
//  frames of the game's commands (sounds on a simulated sound system, walks
//  of a few frames). A cutscene ends or waits for its cast, never wedges the
//  program; when the characters are gone no running cutscene is left.
// ============================================================================
#include "zFuzzApp.h"
#include "zFuzzQuiet.h"
#include "zFuzzScratch.h"

#include "oCSPlayer.h"
#include "oNpcSimKit.h"
#include "zCSPlayerContext.h"
#include "zConfig.h"

#include <memory>

namespace {

CCSPlayer* player = nullptr;

// The upper-cased role of child k of the file's first block, or a name of its own.
zTEXT RoleName(int k)
{
    zCCSPlayerContext probe(zTEXT("FUZZ.CSS"));
    zCCSBlockBase* first = probe.GetChild(0);
    zCCSBlockBase* child = first ? first->GetChild(k) : nullptr;
    zTEXT role = child ? child->GetRoleName() : zTEXT();
    role.ToUpper();
    return role.empty() || role.size() > 64 ? zTEXT(k ? "B" : "A") : role;
}

} // namespace

extern "C" int LLVMFuzzerInitialize(int*, char***)
{
    const std::string& root = zFuzzScratchDir("csplayfuzz");
    zFuzzQuiet();
    zconfig.InitDefault(root);
    static CCSPlayer fuzzPlayer;
    player = &fuzzPlayer;
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    zFuzzWriteFile("FUZZ.CSS", data, size);
    zFuzzWriteFile("MINILIB_GER.CSS", data, size);
    player->GetLibrary().Clear();
    zframeClock.Reset();
    oCSimSound sound;
    zsound = &sound;
    {
        const zTEXT a = RoleName(0), b = RoleName(1);
        auto first = std::make_unique<oCSimNpc>(a.data());
        auto second = std::make_unique<oCSimNpc>(a == b ? "B2" : b.data(), nullptr, zVEC3(300, 0, 0));
        oCSimNpc speaker("SPEAKER", nullptr, zVEC3(0, 0, 300));
        first->manager.QueuePlayCutscene("FUZZ.CSS");
        second->manager.QueuePlayCutscene("FUZZ.CSS");
        speaker.manager.QueueOutput(0);
        for (int frame = 0; frame < 300; ++frame)
            oSimFrame({ first.get(), second.get(), &speaker }, 40.0f);
        for (oCSimNpc* npc : { first.get(), second.get(), &speaker })
            if (npc->inCutscene && !npc->cutscene)
                abort();                                        // marked, but nothing to end it
    }
    zsound = nullptr;
    if (player->GetNumContexts() != 0)
        abort();
    return 0;
}
