// ============================================================================
//  oNpcContent_test.cpp - the project's own characters on the engine: the
//  game scripts link against the built-ins and the warden keeps its routine
// ============================================================================
#include "oGameSessionTest.h"

#include "zFrameClock.h"

namespace {

class oNpcContentTest : public oGameSessionTest {};

TEST_F(oNpcContentTest, TheGameScriptsLinkAgainstTheBuiltins)
{
    StartEngine("-ZNOSOUND -ZNOMUSIC");
    session = new oCGame;
    ASSERT_EQ(session->LoadScripts("GAME.SRC"), 1);
    // Before the session starts there is no clock: the functions alone.
    int functions = 0;
    for (int i = 0; i < ogameParser->GetSymbolTable().GetCount(); i++) {
        const zCScriptSymbol* symbol = ogameParser->GetSymbol(i);
        if (symbol->HasFlag(zPAR_FLAG_EXTERNAL) && symbol->type == zPAR_TYPE_FUNC)
            functions++;
    }
    EXPECT_EQ(functions, 155);
}

TEST_F(oNpcContentTest, TheWardenKeepsWatchByDayAndStrollsByNight)
{
    StartEngine("-ZNOSOUND -ZNOMUSIC");
    session = new oCGame;
    ASSERT_EQ(session->LoadScripts("GAME.SRC"), 1);
    oCWorldClock clock;
    oCNpcStateMachine::clockOverride = &clock;
    oCNpc warden(ogameParser->GetIndex("HALL_WARDEN"));
    ASSERT_EQ(warden.stateMachine.GetNumRoutines(), 2);
    clock.SetTime(0, 12, 0);
    warden.stateMachine.DoAI();
    warden.stateMachine.DoAI();
    EXPECT_EQ(warden.stateMachine.stateName, "ZS_KEEPWATCH");
    EXPECT_EQ(warden.block.scriptWp.Get(), "OC1");
    clock.SetTime(0, 23, 0);
    zframeClock.frameTimeFloat = 100.0f;                        // the watch's waits run out
    zframeClock.frameTime = 100;
    for (int i = 0; i < 400 && warden.stateMachine.stateName != "ZS_STROLL"; i++)
        warden.stateMachine.DoAI();
    EXPECT_EQ(warden.stateMachine.stateName, "ZS_STROLL");
    EXPECT_EQ(warden.block.scriptWp.Get(), "OC2");
    oCNpcStateMachine::clockOverride = nullptr;
}

} // namespace
