// ============================================================================
//  GameMain.cpp - the program's entry
// ============================================================================
#include "zError.h"

int main(int /*argc*/, char** /*argv*/)
{
    zLOG::Init();
    zLOG::SetConsoleOutput(1);
    zLOG::Info("N: Skarbel PL.64b - engine foundation up");
    zLOG::Info("N: Skarbel PL.64b - shutting down");
    zLOG::Done();
    return 0;
}
