// ============================================================================
//  cutscene_library_fuzz.cpp - a cutscene library read from any bytes
//
//  The bytes are the library file of the current language. Broken entries
//  are dropped with their warnings and the rest load in order; the first
//  entry's name finds its own index. The first entry is then given a spoken
//  text and played as a library cutscene for an actor over twenty frames,
//  the library is saved to the scratch folder and read again.
// ============================================================================
#include "zFuzzQuiet.h"
#include "zFuzzScratch.h"

#include "zAIManager.h"
#include "zCSBlock.h"
#include "zCSFuzzPlayer.h"
#include "zCSPlayerContext.h"
#include "zConfig.h"
#include "zFrameClock.h"
#include "zVob.h"

namespace {

class zCFuzzActor : public zCVob {
public:
    zCFuzzActor() { SetName("HERO"); }
    zCAIManager* GetAIManager() override { return &manager; }
    zCAIManager manager;
};

zCFuzzPlayer* player = nullptr;

} // namespace

extern "C" int LLVMFuzzerInitialize(int*, char***)
{
    const std::string& root = zFuzzScratchDir("cslibfuzz");
    zFuzzQuiet();
    zconfig.InitDefault(root);
    static zCFuzzPlayer fuzzPlayer;
    player = &fuzzPlayer;
    zcsplayer = player;
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    zFuzzWriteFile("MINILIB_GER.CSS", data, size);
    player->GetLibrary().Clear();

    int first = -1;
    zCCSBlock* block = player->GetFirstLibraryBlock(first);
    if (block && player->FindLibraryBlock(block->GetRoleName()) != first)
        abort();
    player->FindLibraryBlock(zTEXT("MISSING"));
    if (player->IsLibraryIndexValid(0)) {
        player->SetLibraryBlockText(0, zTEXT("Fuzz"));
        zCFuzzActor actor;
        zframeClock.Reset();
        zCCSPlayerContext* context = player->CallLibraryCutscene(0, &actor);
        for (int frame = 0; context && frame < 20; ++frame) {
            zframeClock.totalTimeFloat += 100.0f;
            context->DoFrame();
        }
        if (context)
            context->Release();
        if (player->GetNumContexts() != 0)
            abort();
    }
    player->SaveLibrary();
    player->GetLibrary().Clear();
    player->GetFirstLibraryBlock();
    return 0;
}
