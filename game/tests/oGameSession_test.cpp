// ============================================================================
//  oGameSession_test.cpp - the session's start, player, camera, world
//  loading, scripts, savegame and shut-down on a level made in code
// ============================================================================
#include "oGameSessionTest.h"

#include "zGoldenPicture.h"
#include "zFrameClock.h"
#include "zGrafix.h"

namespace {

// ---- A new game --------------------------------------------------------------------------------------------
TEST_F(oGameSessionTest, NewGameStandsThePlayerOnTheDeeperStartPointWithTheCameraBehind)
{
    Engine();
    NewGame();
    // InOrder looks for each text as part of a line and starts the next search one line further
    // on, so these three must stand on three separate lines in this order.
    EXPECT_TRUE(InOrder({"U: Loading world: TEST.TVX (TEST.SRC)", "U:GAM: Initializing the players NPC (PC_HERO)",
                         "U:GAM: Creating players NPC-vob"}));
    oCNpc* player = session->GetPlayer();
    ASSERT_NE(player, nullptr);
    EXPECT_EQ(player->GetInstance(), ogameParser->GetIndex("PC_HERO"));
    EXPECT_EQ(player->block.id, 1) << "bound to its instance: C_NPC's first member";
    EXPECT_EQ(player->homeWorld, session->GetWorld());
    // The player is set 100 above the start point, not on it. Without a start point the height is
    // 200 above the origin, which another test checks.
    EXPECT_TRUE(Near(player->GetWorldPosition(), oTestStartB() + zVEC3(0.0f, 100.0f, 0.0f)));
    EXPECT_TRUE(Near(player->trafoOSToWS.GetYAxis(), zVEC3(0.0f, 1.0f, 0.0f)));
    // The heading is plus x, so the camera's place behind the player, checked below, is the
    // player's position less 100 on x.
    EXPECT_TRUE(Near(player->GetWorldAtVector(), zVEC3(1.0f, 0.0f, 0.0f))) << "the start point's heading";
    EXPECT_TRUE(Near(session->startPos, player->GetWorldPosition()));
    EXPECT_TRUE(player->cdStatic && player->cdDyn);
    EXPECT_EQ(session->GetGameInfo()->GetPlayerInfo()->GetPlayerVob(), player);

    zCVob* cameraVob = session->GetCameraVob();
    ASSERT_NE(cameraVob, nullptr);
    // Becoming the player switches the camera AI to its normal mode, whose
    // first start puts the camera 100 behind its target.
    EXPECT_TRUE(Near(cameraVob->GetWorldPosition(), player->GetWorldPosition() - zVEC3(100.0f, 0.0f, 0.0f)));
    // Camera vob, camera AI and camera refer to one another. These five checks follow the links in
    // both directions, so a half-made connection shows up here.
    EXPECT_EQ(cameraVob->homeWorld, session->GetWorld());
    EXPECT_EQ(cameraVob->ai, session->GetCameraAI());
    EXPECT_EQ(session->GetCameraAI()->camVob, cameraVob);
    EXPECT_EQ(session->GetCameraAI()->renderCamera, session->GetCamera());
    EXPECT_EQ(session->GetCamera()->GetVob(), cameraVob);

    // 13 steps of the loading bar, the view gone afterwards.
    EXPECT_EQ(oCGame::GetLoadingProgress(), 13 * 400);
    EXPECT_EQ(oCGame::GetLoadingView(), nullptr);
    // The managers, the console's world and parser, the cutscene language.
    EXPECT_NE(session->GetGuildAttitudes(), nullptr);
    EXPECT_EQ(session->GetInfoList()->GetParser(), ogameParser);
    EXPECT_NE(session->GetNewsSystem(), nullptr);
    EXPECT_NE(session->GetVoiceModules(), nullptr);
    EXPECT_EQ(zcon.GetWorld(), session->GetWorld());
    EXPECT_EQ(zcon.GetParser(), ogameParser);
    // An ASSERT, because the next line goes through the pointer.
    ASSERT_NE(ocsPlayer, nullptr);
    EXPECT_EQ(ocsPlayer->GetLanguage(), "GER");
    EXPECT_EQ(oCGame::GetGame(), session);
}

TEST_F(oGameSessionTest, LoadedVobsArePreparedForPlay)
{
    Engine();
    NewGame();
    oCWorld* world = session->GetWorld();
    zCVobTreeNode* first = world->GetGlobalVobTree().GetFirstChild();
    // Gathers the vobs of one kind from the whole tree. The list object is itself the head and
    // carries no vob, so the walk begins at list.next.
    const auto ofKind = [first](int kind) {
        zCLinkList<zCVob*> list;
        oCGame::CollectVobsOfKind(list, first, kind);
        std::vector<zCVob*> vobs;
        for (auto* n = list.next; n; n = n->next)
            vobs.push_back(n->data);
        return vobs;
    };
    // The counts are asserted before the loops, since a loop over an empty result would pass
    // without testing a thing.
    ASSERT_EQ(ofKind(zVOB_TYPE_STARTPOINT).size(), 2u);
    ASSERT_EQ(ofKind(zVOB_TYPE_SPOT).size(), 1u);
    for (int kind : {int(zVOB_TYPE_STARTPOINT), int(zVOB_TYPE_SPOT)})
        for (zCVob* vob : ofKind(kind)) {
            // Start points and spots only mark places: after loading they are neither drawn nor in
            // the way of movement. The kind is printed to tell which of the two failed.
            EXPECT_FALSE(vob->showVisual) << kind;
            EXPECT_FALSE(vob->cdStatic || vob->cdDyn) << kind;
        }
    for (zCVob* vob : ofKind(zVOB_TYPE_WAYPOINT))
        EXPECT_FALSE(vob->showVisual);
    ASSERT_EQ(ofKind(zVOB_TYPE_LIGHT).size(), 1u);
    // front() needs the count of one asserted just above.
    zCVob* lamp = ofKind(zVOB_TYPE_LIGHT).front();
    // A light keeps showVisual although it has no visual, unlike the marker vobs above, for which
    // the flag is taken away.
    EXPECT_TRUE(lamp->showVisual);
    EXPECT_EQ(lamp->visual, nullptr);
    EXPECT_TRUE(world->compiled) << "the level of the file, not compiled again";
}

TEST_F(oGameSessionTest, ViewsTextWindowAndScreenViewAreMadeAndFreed)
{
    Engine();
    NewGame();
    zCView* text = session->GetTextView();
    ASSERT_NE(text, nullptr);
    EXPECT_EQ(zCView::s_textWindowView, text);
    EXPECT_EQ(oscriptTextView, text);
    EXPECT_EQ(session->screenView->GetInputHandler(), session);
    EXPECT_EQ(session->screenView->GetMode(), zVIEW_RENDERER);
    EXPECT_EQ(text->GetMode(), zVIEW_BUFFERED);

    // Shutdown empties the session but leaves the object alive, so its getters can still be asked.
    // The globals that pointed into it must be null as well.
    session->Shutdown();
    EXPECT_EQ(session->GetTextView(), nullptr);
    EXPECT_EQ(session->screenView, nullptr);
    EXPECT_EQ(zCView::s_textWindowView, nullptr);
    EXPECT_EQ(session->GetWorld(), nullptr);
    EXPECT_EQ(session->GetCamera(), nullptr);
    EXPECT_EQ(session->GetCameraVob(), nullptr);
    EXPECT_EQ(session->GetWorldClock(), nullptr);
    EXPECT_EQ(session->GetGameInfo(), nullptr);
    EXPECT_EQ(session->GetGuildAttitudes(), nullptr);
    EXPECT_EQ(session->GetPlayer(), nullptr) << "the player went with the world";
    EXPECT_EQ(ocsPlayer, nullptr);
    EXPECT_EQ(zcon.GetWorld(), nullptr);
    EXPECT_EQ(oCMission::GetList(), nullptr);
    EXPECT_EQ(Lines("C: (GameExitHook) done").size(), 1u);
    // The destructor follows a Shutdown that has already run. The exit hook's line must still be
    // there just once, which shows that the second pass does not run the hook again.
    delete session;
    session = nullptr;
    EXPECT_EQ(Lines("C: (GameExitHook) done").size(), 1u) << "a shut-down session ends once";
    EXPECT_EQ(oCGame::GetGame(), nullptr);
}

// The window stands between the root view's first font height a and that of
// font 0, b: (2096, 2a) to (6096, 2a + 4b + b/4). Its greeting begins with
// "<", so the view system shows it only while debug messages are on.
TEST_F(oGameSessionTest, TheTextWindowIsPlacedByBothFontHeightsAndGreetsOnlyWithDebugMessages)
{
    Engine();
    zCView* screen = zCView::s_screen;
    // Font 0 is measured first and font 1 set last, so that the root view is left on font 1 when
    // NewGame lays out the window. Swapping the two would change the font in force at that moment.
    screen->SetFont(0);
    const int b = screen->GetFontHeight();
    screen->SetFont(1);
    const int a = screen->GetFontHeight();
    ASSERT_NE(a, b) << "the two fonts must tell the heights apart";
    NewGame();
    zCView* text = session->GetTextView();
    int x = 0, y = 0, w = 0, h = 0;
    // The rectangle comes back as corner and size, so the last unit inside is x + w - 1. From 2096
    // to 6096 the width is therefore 4001.
    text->GetVirtualRect(x, y, w, h);
    EXPECT_EQ(x, 2096);
    EXPECT_EQ(y, 2 * a);
    EXPECT_EQ(x + w - 1, 6096);
    // The quarter line is an integer division. With a = 100 and b = 80 the window would run from
    // 200 to 200 + 320 + 20 = 540.
    EXPECT_EQ(y + h - 1, 2 * a + 4 * b + b / 4);
    // Comparing with the whole mask demands both flags; a plain test for non-zero would pass with
    // one of them.
    EXPECT_EQ(text->GetFlags() & (zVIEW_UNCLIPPED | zVIEW_KEYED), zVIEW_UNCLIPPED | zVIEW_KEYED);
    EXPECT_TRUE(text->GetFlags() & zVIEW_AUTOSCROLL);
    EXPECT_EQ(text->GetNumLines(), 0) << "dropped while debug messages are off";
    delete session;

    // The greeting is printed while the session starts, so the switch has to be on before NewGame.
    // It is static and outlives the session, hence it is set back to 0 below.
    zCView::s_debugInfo = 1;
    NewGame();
    text = session->GetTextView();
    ASSERT_GE(text->GetNumLines(), 1);
    EXPECT_EQ(text->GetFirstLine()->text, "<Textfenster> ");
    zCView::s_debugInfo = 0;

    // It moves on by a line of its own every 7000 ms of frame time.
    session->timeStep = 1.0f;
    zframeClock.frameTimeFloat = 0.0f;
    const int lines = text->GetNumLines();
    // Seven frames make 6000 ms, not 7000: the first draws with the frame time of 0 set above and
    // the other six with 1000 each. The eighth frame then reaches the limit.
    for (int i = 0; i < 7; i++)
        session->RunFrame();
    EXPECT_EQ(text->GetNumLines(), lines) << "6000 ms drawn";
    session->RunFrame();
    EXPECT_EQ(text->GetNumLines(), lines + 1) << "7000 ms drawn";
}

// The scripts' mission offer: SELF offers to the player through the session's context.
TEST_F(oGameSessionTest, TheMissionOfferWritesTheMissionAndOffersWhatTheConditionAllows)
{
    Engine();
    NewGame();
    oCNpc* hero = session->GetPlayer();
    // The trader is created but never inserted into the world, so the world's end does not take it
    // along and the test deletes it itself.
    auto* trader = static_cast<oCNpc*>(session->GetWorld()->CreateVob(zVOB_TYPE_NSC, "PC_TRADER"));
    const int mis = ogameParser->GetIndex("MIS_TEST");
    oCMission* mission = oCMission::FindOrCreate(hero, trader, mis);
    ASSERT_NE(mission, nullptr);
    // These words of the mission's block hold the parser indices of the script functions to call,
    // not results.
    mission->block[oCMission::kConditionWord] = ogameParser->GetIndex("MIS_YES");
    mission->block[oCMission::kOfferWord] = ogameParser->GetIndex("MIS_OFFER");
    trader->MissionSlots()[2] = mis;                            // the trader's mission to give
    // An odd colour beforehand, so that the white found after the offer must have been set by the
    // offer.
    session->GetTextView()->SetFontColor(12345);
    // The offer takes its giver from SELF and not from an argument, so SELF is bound anew before
    // each call. The mission's index is the only argument.
    const auto offer = [&](int index) {
        ogameParser->SetInstanceByName("SELF", trader);
        zCScriptParser::CallScriptFunction(ogameParser, ogameParser->GetIndex("OFFER_MISSION"), index);
    };

    offer(mis);
    EXPECT_EQ(hero->MissionSlots()[0], mis) << "into the player's first free slot";
    // 7 is the trader's id and 1 the hero's, as the mission's offer function saw them in SELF and
    // OTHER.
    EXPECT_EQ(ScriptInt("OFFEREDBY"), 7);
    EXPECT_EQ(ScriptInt("OFFEREDTO"), 1);
    EXPECT_EQ(session->GetTextView()->GetFontColor(), zgfxColors[zGFX_WHITE]);

    // Set back to 0 so that a 7 afterwards proves the offer function ran again, even though no
    // second slot was filled.
    ogameParser->GetSymbol(ogameParser->GetIndex("OFFEREDBY"))->SetValue(0);
    offer(mis);                                                 // held already: not written twice
    EXPECT_EQ(hero->MissionSlots()[1], 0);
    EXPECT_EQ(ScriptInt("OFFEREDBY"), 7);

    // The same reset with the opposite aim: here the value has to stay 0, because a completed
    // mission is not offered.
    ogameParser->GetSymbol(ogameParser->GetIndex("OFFEREDBY"))->SetValue(0);
    EXPECT_EQ(oCMission::SetCompleted(mis), 1);
    offer(mis);                                                 // no longer open: not offered
    EXPECT_EQ(ScriptInt("OFFEREDBY"), 0);
    offer(ogameParser->GetIndex("PC_FIGHTER"));                 // another mission while one is in progress
    EXPECT_EQ(hero->MissionSlots()[1], 0);

    // Shutdown comes before the trader is deleted, and it must also clear the offer hook, which
    // would otherwise reach into a session that has ended.
    session->Shutdown();                                        // no session, no offer
    EXPECT_EQ(omissionOffer, nullptr);
    delete trader;
}

TEST_F(oGameSessionTest, AStartWithoutNewGameMakesNoPlayerAndASecondSessionIsCurrent)
{
    Engine("-LANGUAGE:ENG");
    session = new oCGame;
    // The argument 0 starts the session without a new game: world and clock are made, but no level
    // is loaded and no player created.
    session->Start(0);
    EXPECT_EQ(session->GetPlayer(), nullptr);
    EXPECT_TRUE(Lines("U: Loading world:").empty());
    EXPECT_NE(session->GetWorld(), nullptr);
    EXPECT_NE(session->GetWorldClock(), nullptr);
    EXPECT_EQ(ocsPlayer->GetLanguage(), "ENG");
    // A new game ends at 13 * 400 and the background session at 3 * 400, so a step added to or
    // taken from a start shifts these totals.
    EXPECT_EQ(oCGame::GetLoadingProgress(), 7 * 400);

    // The count is taken first and compared with one more, so the test does not depend on how
    // often the hook ran before.
    const size_t hooks = Lines("T: CreateCutsceneRecorder").size();
    // A session becomes the current one by being constructed; no Start is needed. This one is
    // local and ends with the test, while the first still exists.
    oCGame second;
    EXPECT_EQ(oCGame::GetGame(), &second);
    EXPECT_EQ(Lines("T: CreateCutsceneRecorder").size(), hooks + 1) << "the init hook ran again";
}

// ---- The player --------------------------------------------------------------------------------------------
class oPlayerTest : public oGameSessionTest {
protected:
    // A session with scripts and level loaded, no player yet.
    void Loaded(const std::string& params = "")
    {
        Engine(params);
        session = new oCGame;
        session->Start(0);
        session->LoadGameWorld("", "");
        // Clears what the start and the loading wrote, so that line counts in the tests cover only
        // what follows.
        log->Clear();
    }
    // Makes a vob of the given kind for a script instance and puts it into the session's world.
    // The position is set before the insertion, so the vob enters the world at its final place.
    zCVob* Put(int kind, const char* instance, const zVEC3& at)
    {
        zCVob* vob = session->GetWorld()->CreateVob(kind, ogameParser->GetIndex(instance));
        vob->SetWorldPosition(at);
        session->GetWorld()->InsertVobInWorld(vob);
        return vob;
    }
};

TEST_F(oPlayerTest, AnExistingHeroIsTakenAsThePlayer)
{
    Loaded();
    zCVob* hero = Put(zVOB_TYPE_NSC, "PC_HERO", zVEC3(5.0f, 6.0f, 7.0f));
    session->InitPlayer();
    EXPECT_EQ(session->GetPlayer(), hero);
    // The start position is the hero's own, neither raised by 100 nor moved to a start point.
    EXPECT_TRUE(Near(session->startPos, zVEC3(5.0f, 6.0f, 7.0f)));
    EXPECT_EQ(Lines("U:GAM: Found existing NPC. Using it as the player").size(), 1u);
    EXPECT_TRUE(Lines("Creating players NPC-vob").empty());
}

TEST_F(oPlayerTest, AFoundVobThatIsNoNpcIsWarnedAndANewPlayerIsMade)
{
    Loaded();
    // An item carrying the hero's instance: the search goes by instance and finds it, and only
    // then does its kind rule it out.
    zCVob* item = Put(zVOB_TYPE_ITEM, "PC_HERO", zVEC3(0.0f));
    session->InitPlayer();
    EXPECT_TRUE(InOrder({"U:GAM:Found vob is no npc!", "U:GAM: Creating players NPC-vob"}));
    ASSERT_NE(session->GetPlayer(), nullptr);
    EXPECT_NE(static_cast<zCVob*>(session->GetPlayer()), item);
}

TEST_F(oPlayerTest, ThePlayerParameterNamesTheInstanceToMake)
{
    Loaded("-PLAYER:PC_FIGHTER");
    session->InitPlayer();
    // The parameter reaches the player info through its option as well.
    EXPECT_EQ(Lines("U:GAM: Initializing the players NPC (").front(), "U:GAM: Initializing the players NPC (PC_FIGHTER)");
    EXPECT_EQ(session->GetPlayer()->GetInstance(), ogameParser->GetIndex("PC_FIGHTER"));
    // The id comes from the script instance and tells the fighter, 2, from the hero, 1, and the
    // trader, 7.
    EXPECT_EQ(session->GetPlayer()->block.id, 2);
}

TEST_F(oPlayerTest, WithoutStartPointThePlayerStandsAt200AboveTheOrigin)
{
    Engine();
    session = new oCGame;
    session->Start(0);
    // The level name matches no file, which leaves the world empty, while the scripts are still
    // loaded and can supply the player's instance.
    session->LoadGameWorld("TEST.SRC", "NOWHERE.TVX");
    EXPECT_EQ(session->GetWorld()->CountVobs(), 0) << "an empty world";
    session->InitPlayer();
    EXPECT_TRUE(Near(session->GetPlayer()->GetWorldPosition(), zVEC3(0.0f, 200.0f, 0.0f)));
}

TEST_F(oPlayerTest, APlayerThatCannotBeMadeIsFatal)
{
    Loaded();
    // The table of makers begins at zVOB_TYPE_MOB, hence the subtraction. An empty entry for NPCs
    // makes the creation fail.
    oCWorld::vobMakers[zVOB_TYPE_NSC - zVOB_TYPE_MOB] = oTGameVobMaker();
    // Has to exist before InitPlayer is called: while it lives, a fatal report arrives as an
    // exception that the test can catch.
    zCFatalCapture fatal;
    EXPECT_THROW(session->InitPlayer(), zTFatalReport);
    EXPECT_NE(fatal.LastFatal().find("U:GAM:Player-creation failed."), std::string::npos);
    // The table is static, so the NPC maker must be put back, or later tests could not create a
    // player. EXPECT_THROW does not leave the test on failure, so this line is reached either way.
    oCNpc::InstallKind();
}

TEST_F(oPlayerTest, ChangePlayerAndSearchByInstance)
{
    Loaded();
    session->InitPlayer();
    zCVob* trader = Put(zVOB_TYPE_NSC, "PC_TRADER", zVEC3(10.0f, 0.0f, 0.0f));
    Put(zVOB_TYPE_MOB, "MOB_CHEST", zVEC3(0.0f));
    zCVobTreeNode* root = &session->GetWorld()->GetGlobalVobTree();
    EXPECT_EQ(oCGame::SearchVobByInstance(root, ogameParser->GetIndex("PC_TRADER")), trader);
    // The search looks at the instance alone, so it finds a chest as well as an NPC.
    EXPECT_EQ(oCGame::SearchVobByInstance(root, ogameParser->GetIndex("MOB_CHEST"))->vobType, zVOB_TYPE_MOB);
    EXPECT_EQ(oCGame::SearchVobByInstance(root, ogameParser->GetIndex("IT_TORCH")), nullptr);

    session->ChangePlayer("PC_TRADER");
    EXPECT_EQ(session->GetPlayer(), trader);
    // An unknown name leaves the present player in place and only writes a line to the log.
    session->ChangePlayer("PC_NOBODY");
    EXPECT_EQ(session->GetPlayer(), trader);
    EXPECT_EQ(Lines("U:Game:Npc PC_NOBODY not found.").size(), 1u);
}

TEST_F(oPlayerTest, CollectedStartPointsComeInReverseWalkOrder)
{
    Loaded();
    zCLinkList<zCVob*> list;
    oCGame::CollectVobsOfKind(list, session->GetWorld()->GetGlobalVobTree().GetFirstChild(), zVOB_TYPE_STARTPOINT);
    ASSERT_EQ(list.GetNumInList(), 2);
    // The vob met later in the walk stands first in the list: START_B, met after START_A, has
    // index 0. That is also the point where the player and the background camera are placed.
    EXPECT_EQ(list.Get(0)->GetName(), "START_B");
    EXPECT_EQ(list.Get(1)->GetName(), "START_A");
}

TEST_F(oPlayerTest, NpcsFarFromTheCentreAreRemovedAndSleepingOnesWoken)
{
    Loaded();
    session->InitPlayer();
    oCNpc* centre = session->GetPlayer();
    const zVEC3 c = centre->GetWorldPosition();
    zCVob* near = Put(zVOB_TYPE_NSC, "PC_TRADER", c + zVEC3(1000.0f, 0.0f, 0.0f));
    // By the same estimate this one is at 5000 - 312.5 = 4687.5, far outside the radius. It stays
    // only because it is passed as the NPC to spare.
    zCVob* keep = Put(zVOB_TYPE_NSC, "PC_TRADER", c + zVEC3(5000.0f, 0.0f, 0.0f));
    // max 1000, mid 1000, min 0: 1000 + 750 x 0.5 - 62.5 = 1312.5, on the radius: kept
    zCVob* edge = Put(zVOB_TYPE_NSC, "PC_TRADER", c + zVEC3(1000.0f, 1000.0f, 0.0f));
    Put(zVOB_TYPE_NSC, "PC_TRADER", c + zVEC3(2000.0f, 0.0f, 0.0f));         // 1875: removed
    near->SetSleepMode(zVOB_SLEEPING);
    session->WakeUpNpcs(&session->GetWorld()->GetGlobalVobTree());
    EXPECT_EQ(near->sleepMode, zVOB_AWAKE);

    // The distance is an estimate, not the true length. The edge NPC is really about 1414 away and
    // an exact length would remove it; estimated at 1312.5 it just stays, so the limit itself
    // counts as inside.
    session->RemoveNpcsFarFrom(static_cast<oCNpc*>(keep), centre, 1312.5f);
    std::vector<zCVob*> left;
    for (oCNpc* npc = oCNpc::GetNpcList(); npc; npc = npc->nextNpc)
        left.push_back(npc);
    // Five NPCs stood in the world: the player and the four put there. Only the one at 2000 is
    // gone.
    EXPECT_EQ(left.size(), 4u);
    for (zCVob* vob : {static_cast<zCVob*>(centre), near, keep, edge})
        EXPECT_NE(std::find(left.begin(), left.end(), vob), left.end());
}

// ---- Scripts ------------------------------------------------------------------------------------------------
TEST_F(oGameSessionTest, MissionsBindSelfAndOtherForTheirScriptFunctions)
{
    Engine();
    NewGame();
    oCNpc* hero = session->GetPlayer();
    auto* trader = static_cast<oCNpc*>(session->GetWorld()->CreateVob(zVOB_TYPE_NSC, "PC_TRADER"));
    oCMission* mission = oCMission::FindOrCreate(hero, trader, ogameParser->GetIndex("MIS_TEST"));
    ASSERT_NE(mission, nullptr);
    mission->block[oCMission::kConditionWord] = ogameParser->GetIndex("MIS_COND");
    mission->block[oCMission::kOfferWord] = ogameParser->GetIndex("MIS_OFFER");
    // 7 * 10 + 1 = 71. With SELF and OTHER exchanged the result would be 17, so one number checks
    // both bindings.
    EXPECT_EQ(mission->CheckCondition(), 71) << "self.id * 10 + other.id: the trader is SELF, the hero OTHER";
    mission->Offer();
    EXPECT_EQ(ScriptInt("OFFEREDBY"), 7);
    EXPECT_EQ(ScriptInt("OFFEREDTO"), 1);
    delete trader;
}

TEST_F(oGameSessionTest, TheBuiltInsReachTheClockAndTheTextWindow)
{
    Engine("-TIME:23:30");
    NewGame();
    // The call returns a pointer to the script function's result, hence the dereference. 23 * 60 +
    // 30 is 1410.
    EXPECT_EQ(*zCScriptParser::CallScriptFunction(ogameParser, ogameParser->GetIndex("CLOCK_MINUTES")), 23 * 60 + 30);
    EXPECT_EQ(*zCScriptParser::CallScriptFunction(ogameParser, ogameParser->GetIndex("AT_NIGHT")), 1);
    // The clock is moved from the program's side and read again through the scripts, which shows
    // that the built-ins ask the session's clock each time. Noon gives 720 minutes.
    session->GetWorldClock()->SetTime(0, 12, 0);
    EXPECT_EQ(*zCScriptParser::CallScriptFunction(ogameParser, ogameParser->GetIndex("AT_NIGHT")), 0);
    EXPECT_EQ(*zCScriptParser::CallScriptFunction(ogameParser, ogameParser->GetIndex("CLOCK_MINUTES")), 12 * 60);
}

TEST_F(oGameSessionTest, MissingScriptsAreReportedAndTheGameGoesOn)
{
    Engine();
    // The option is changed after the engine is up and before the session starts, since the start
    // reads it.
    zoptions->SetString("gameScripts", "NOTHERE.SRC");
    NewGame();
    EXPECT_EQ(Lines("U:PAR: Source-File NOTHERE.SRC not found.").size(), 1u);
    EXPECT_EQ(Lines("U:GAM: (oCGame::LoadScripts) the scripts \"NOTHERE.SRC\" have errors").size(), 1u);
    EXPECT_NE(session->GetPlayer(), nullptr);
    // Without scripts there is no symbol to bind the player to, so it is made with instance -1.
    EXPECT_EQ(session->GetPlayer()->GetInstance(), -1);
}

// ---- World loading -----------------------------------------------------------------------------------------
TEST_F(oGameSessionTest, EmptyNamesAndNoOptionsMakeTheOptionsAndAnEmptyPair)
{
    StartEngine("-ZNOSOUND -ZNOMUSIC");
    NewGame();
    EXPECT_EQ(Lines("U: Loading world: ").front(), "U: Loading world:  ()");
    // The default "unset" tells an option that does not exist from one that exists and is empty.
    // Reading back an empty text proves that loading made the option.
    zTEXT value = "unset";
    zoptions->GetString("gameScripts", value, "unset");
    EXPECT_EQ(value, "");
    zoptions->GetString("gamePath", value, "unset");
    EXPECT_EQ(value, "");
}

TEST_F(oGameSessionTest, CompileOnlyWhenAskedAndNotCompiled)
{
    Engine();
    session = new oCGame;
    session->Start(0);
    struct { const char* params; int modeAfter; int compiledBefore; int compiledAfter; } cases[] = {
        {"", zBSP_MODE_INDOOR, 0, 0},
        {"-COMPILE", zBSP_MODE_INDOOR, 0, 1},
        {"-COMPILE -OUTDOOR", zBSP_MODE_OUTDOOR, 0, 1},
        {"-COMPILE -OUTDOOR", zBSP_MODE_INDOOR, 1, 1},              // compiled in the file: left as it is
    };
    for (auto c : cases) {
        oCWorld* world = session->GetWorld();
        // Each case needs a cleared world, otherwise the compiled state and tree mode of the case
        // before would carry over.
        world->ClearWorld();
        zconfig.SetCommandLine(c.params);
        // TEST.TVX brings a compiled tree with it, whereas the missing NOWHERE.TVX leaves an
        // empty, uncompiled world. In the last case the indoor mode therefore survives -OUTDOOR.
        session->LoadGameWorld("EMPTY.D", c.compiledBefore ? "TEST.TVX" : "NOWHERE.TVX");
        EXPECT_EQ(world->compiled, c.compiledAfter) << c.params;
        EXPECT_EQ(world->GetBspTree().GetBspTreeMode(), c.modeAfter) << c.params;
    }
}

TEST_F(oGameSessionTest, TheCompileValueIsReadAsFloat)
{
    Engine();
    // The case without a value must come first, because an option once set stays set for the cases
    // after it. Text that is no number reads as 0, not as the default 1.
    struct { const char* text; float value; } cases[] = { {nullptr, 1.0f}, {"0.25", 0.25f}, {"x", 0.0f} };
    for (auto c : cases) {
        if (c.text)
            zoptions->SetString("gameCompile", c.text);
        EXPECT_EQ(oCGame::ReadCompileValue(), c.value) << (c.text ? c.text : "none");
    }
}

TEST_F(oGameSessionTest, TheTimeParameterSetsTheClock)
{
    Engine();
    // The minutes may be left out: "7" means 7:00.
    struct { const char* time; int hour; int minute; } cases[] = { {"8:30", 8, 30}, {"7", 7, 0}, {"23:59", 23, 59} };
    session = new oCGame;
    session->Start(0);
    for (auto c : cases) {
        zconfig.SetCommandLine(zTEXT("-TIME:") + c.time);
        session->GetWorld()->ClearWorld();
        session->LoadGameWorld("EMPTY.D", "NOWHERE.TVX");
        // Start values that no clock gives, so a GetTime that wrote nothing would be noticed.
        int hour = -1, minute = -1;
        session->GetWorldClock()->GetTime(hour, minute);
        EXPECT_EQ(session->GetWorldClock()->day, 0) << c.time;
        EXPECT_EQ(hour, c.hour) << c.time;
        EXPECT_EQ(minute, c.minute) << c.time;
    }
}

// ---- The background session ---------------------------------------------------------------------------------
TEST_F(oGameSessionTest, TheBackgroundSessionLooksFromTheLastStartPointWithoutPlayerOrManagers)
{
    Engine();
    session = new oCGame;
    session->StartIntro("TEST.TVX", "TEST.SRC", "loading.tga");
    EXPECT_EQ(Lines("U: Loading world: ").front(), "U: Loading world: TEST.TVX (TEST.SRC)");
    zCVob* cameraVob = session->GetCameraVob();
    ASSERT_NE(cameraVob, nullptr);
    // The camera stands exactly on the start point, without the 100 by which a player is raised,
    // and with no camera AI to move it.
    EXPECT_TRUE(Near(cameraVob->GetWorldPosition(), oTestStartB()));
    EXPECT_EQ(cameraVob->ai, nullptr);
    EXPECT_EQ(session->GetCameraAI(), nullptr);
    EXPECT_EQ(session->GetPlayer(), nullptr) << "the level holds no NPC";
    EXPECT_EQ(session->GetGuildAttitudes(), nullptr);
    EXPECT_EQ(session->GetVoiceModules(), nullptr);
    EXPECT_TRUE(Lines("Creating players NPC-vob").empty());
    EXPECT_EQ(oCGame::GetLoadingProgress(), 3 * 400) << "only LoadGameWorld's steps";
    // A frame must also run with neither player nor camera AI.
    session->RunFrame();
}

// A background session, then two new games: every object freed (the
// sanitizer tree's leak checker watches this one).
TEST_F(oGameSessionTest, ABackgroundSessionThenTwoNewGamesLeaveNothingBehind)
{
    Engine();
    session = new oCGame;
    session->StartIntro("TEST.TVX", "TEST.SRC", "");
    session->RunFrame();
    delete session;
    for (int i = 0; i < 2; i++) {
        // The pointer still holds the session deleted before, so it is cleared ahead of the next
        // start.
        session = nullptr;
        NewGame();
        session->RunFrame();
        // The game is saved and loaded within one running session, so loading has to replace a
        // world in use and free the old one.
        session->SaveGame("SAVEGAME0.TVX");
        session->LoadGame("SAVEGAME0.TVX");
        session->RunFrame();
        delete session;
    }
    session = nullptr;
    // These lists and the player pointer are static and outlive every session; anything left in
    // them would point to freed objects.
    EXPECT_EQ(oCNpc::GetNpcList(), nullptr);
    EXPECT_EQ(oCNpc::player, nullptr);
    EXPECT_EQ(oCItemContainer2::GetContList().GetNumInArray(), 0);
}

// ---- The menu's new game ----------------------------------------------------------------------------------------
TEST_F(oGameSessionTest, TheMenusNewGameReachesTheLevelAndItsFirstFrameMatchesTheGolden)
{
    Engine();
    // Enter goes down at pump 30 and up at 31. The keys must be laid out before Menu is called,
    // because it returns only after the choice is made.
    Keys({{30, "ENTER"}});
    manager->Menu();
    // This session belongs to the manager, so the test neither deletes it nor stores it in the
    // fixture's session.
    oCGame* game = manager->GetGameSession();
    ASSERT_NE(game, nullptr);
    EXPECT_TRUE(InOrder({"menuselection \"New Game\"", "U: Loading world: TEST.TVX (TEST.SRC)",
                         "U:GAM: Creating players NPC-vob"}));
    // The picture is taken before the menu callbacks below, so that it shows the game's first
    // frame.
    ExpectGoldenFrame(game, "session_first_frame.bin");

    // A menu over the game holds the player still until it closes.
    MenuEnterCallback();
    EXPECT_EQ(game->GetPlayer()->moveLock, 1);
    MenuLeaveCallback();
    EXPECT_EQ(game->GetPlayer()->moveLock, 0);
    // Done ends the game while the manager still exists; only then is the manager freed and the
    // menu state reset. TearDown finds no manager afterwards and skips its own Done.
    manager->Done();
    manager.reset();
    zCMenu::ResetState();
}

} // namespace
