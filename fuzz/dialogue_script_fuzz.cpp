// ============================================================================
//  dialogue_script_fuzz.cpp - dialogue scripts of any form, made into a
//  session's infos, guild attitudes and voice modules and then asked
//
//  The input's first line is a text to look up; the rest is a script set
//  beside the engine's C_NPC (its corpus: copies of the game's dialogue
//  scripts). Whatever compiles becomes the info list, the guild attitude
//  table and the voice modules; two NPCs ask for their infos and the unit
//  names are built; the text and every info's unit names are looked up in
//  each voice, and every cell of the table is read.
// ============================================================================
#include "zFuzzApp.h"
#include "oNpcFuzz.h"

#include "oNpcTestKit.h"

#include "oGuilds.h"
#include "oInfo.h"
#include "oNpc.h"
#include "oSVM.h"
#include "zError.h"

#include <memory>
#include <string>

extern "C" int LLVMFuzzerInitialize(int*, char***)
{
    oNpcFuzzInit("dialoguescriptfuzz");
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    if (size > 16384)
        return 0;
    const std::string input(reinterpret_cast<const char*>(data), size);
    const size_t lineEnd = input.find('\n');
    const std::string text = input.substr(0, lineEnd == std::string::npos ? size : lineEnd);
    const std::string scripts = lineEnd == std::string::npos ? std::string() : input.substr(lineEnd + 1);
    oCNpcTestWorld kit;
    if (!kit.Parse("instance OTHER(C_NPC);\ninstance FUZZ_A(C_NPC) { id = 301; };\n"
                   "instance PC_HERO(C_NPC) { id = 1; };\n" + scripts))
        return 0;
    oCDialogInfoList::ForgetClassCheck();
    oCDialogInfoList infos(&kit.parser);
    oCGuildAttitudeTable attitudes(&kit.parser);
    oCVoiceModules modules(&kit.parser);
    {
        std::unique_ptr<oCNpc> npc(new oCNpc(kit.parser.GetIndex("FUZZ_A")));
        std::unique_ptr<oCNpc> hero(new oCNpc(kit.parser.GetIndex("PC_HERO")));
        for (int round = 0; round < 2; round++)
            if (oCDialogInfo* info = infos.GetInfo(hero.get(), npc.get()))
                info->SetTold(1);
        int checked = 0;
        for (oCDialogInfo* info = infos.GetFirst(); info && checked < 64; info = info->next, checked++) {
            for (int voice = -1; voice <= modules.GetCount() && voice < 8; voice++) {
                modules.GetOutputUnit(info->GetOpeningUnit(), voice);
                modules.GetOutputUnit(info->GetPlayerUnit(hero.get()), voice);
                modules.GetOutputUnit(info->GetAnswerUnit(), voice);
            }
        }
    }
    for (int voice = -1; voice <= modules.GetCount() && voice < 8; voice++)
        modules.GetOutputUnit(text, voice);
    int sum = 0;
    for (int a = -1; a <= oCGuildAttitudeTable::kSize; a++)
        for (int b = -1; b <= oCGuildAttitudeTable::kSize; b++)
            sum += attitudes.GetAttitude(a, b);
    if (sum < 0)
        zLOG::Fatal("negative attitudes");
    return 0;
}
