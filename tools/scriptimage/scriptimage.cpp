// ============================================================================
//  scriptimage.cpp - one of the game's script sets compiled into its image
//
//      scriptimage SET.SRC
//
//  run in the game's data folder (where config.d lies): parses and links the
//  set as the game reads it (the game's built-ins with the clock's
//  variables, the script classes on the engine's blocks) and leaves its image
//  NAME.DAT in the compiled scripts' folder. No parse cache is read or
//  written, so the image depends on the sources alone. Exit code 1 when the
//  set has errors, 2 on a wrong call.
// ============================================================================
#include "oGame.h"
#include "oWorldClock.h"

#include "zConfig.h"
#include "zConfigScript.h"
#include "zError.h"
#include "zParser.h"

#include "win.h"

#include <cstdio>

// What the application framework asks of a program linked with it: its
// description and a main it never runs here.
const WinApplicationInfo WinAppInfo = {
    "Skarbel Script Image", "1.0", "", 1024, "Ostrel Vantis", "Skarbel Script Image", "1.0", 0,
    "Skarbel Script Image", "skarbelscriptimage", "skarbelscriptimage.log", "About", "No browser", nullptr,
};

int MainProg()
{
    return 0;
}

int main(int argc, char** argv)
{
    if (argc != 2) {
        std::fprintf(stderr, "usage: scriptimage SET.SRC (in the data folder)\n");
        return 2;
    }
    zLOG::SetConsoleOutput(1);
    zInstallConfigScript();
    zconfig.Init(zTEXT());
    zCScriptParser parser(100);
    oCWorldClock clock;
    const int linked = oCGame::ParseScriptSet(&parser, argv[1], &clock, 0);
    return linked ? 0 : 1;
}
