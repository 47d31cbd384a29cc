// ============================================================================
//  fight_ai_fuzz.cpp - fight-AI files of any content, then decisions
//
//  The input is split at its first byte 0xFF into config\fight.d and one
//  fight file, which fight.d may name any number of times (or not at all,
//  or name files that do not exist). The tables are loaded and an NPC
//  with the fightTactic of the input's first byte takes 50 decisions
//  against a foe in every situation; the tables are loaded twice so that
//  the second load replaces the first.
// ============================================================================
#include "zFuzzApp.h"
#include "oNpcFuzz.h"

#include "oNpcTestKit.h"

#include "oFightAI.h"
#include "oItem.h"
#include "oNpc.h"
#include "zError.h"
#include "zScratchRoot.h"

#include <filesystem>
#include <fstream>
#include <string>

extern "C" int LLVMFuzzerInitialize(int*, char***)
{
    oNpcFuzzInit("fightaifuzz");
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    if (size < 2 || size > 8192)
        return 0;
    const std::string text(reinterpret_cast<const char*>(data + 1), size - 1);
    const size_t split = text.find('\xFF');
    {
        zCScratchRoot root("fightaifuzz");
        std::filesystem::create_directories(root.root + "/CONFIG");
        std::ofstream(root.root + "/CONFIG/FIGHT.D") << text.substr(0, split);
        std::ofstream(root.root + "/A.D") << (split == std::string::npos ? std::string() : text.substr(split + 1));
        oCNpcTestWorld kit;
        oLoadFightAI();
        oLoadFightAI();
        oCNpc self;
        self.block.fightTactic = int(int8_t(data[0])) % 8;
        oCAI_NpcManager* manager = self.CreateNpcManager();
        for (int i = 0; i < 50; i++) {
            const int move = manager->PickFightMove(i % (NPC_FOE_NUM_SITUATIONS + 2) - 1);
            (void)move;
            manager->DoFightAI();
        }
        manager->DeleteAllCommands();
        oResetFightAI();
    }
    return 0;
}
