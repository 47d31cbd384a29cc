// ============================================================================
//  oGame.cpp - the game session: construction, start, views, world clock,
//  camera, cutscene player, player and shut-down
// ============================================================================
#include "oGame.h"

#include "oGameConsole.h"
#include "oGameHooks.h"
#include "oItem.h"
#include "oGameKeys.h"
#include "oKeyHelp.h"
#include "oMission.h"
#include "oNpc.h"
#include "oPlayerInfo.h"
#include "oSessionManagers.h"
#include "oWorldClock.h"

#include "zAICamera.h"
#include "zCamera.h"
#include "zConfig.h"
#include "zConsole.h"
#include "zError.h"
#include "zGrafix.h"
#include "zParser.h"
#include "zRenderer.h"
#include "zSound.h"
#include "zView.h"
#include "zVob.h"
#include "zVobLight.h"

#include "winInput.h"

#include <cmath>

// Builds, runs up and tears down one game session around a world. The constructor installs the
// game's vob kinds and runs GameInitHook; then either Start brings up a playable session with
// player and camera AI, or StartIntro a background session with a fixed camera. Both create
// missing objects, then views, clock and cutscene player, in that order, because later steps use
// what earlier ones made. Several globals (the console's world and parser, the text view, the
// player, the active camera) point into the session, and Shutdown clears them before or along with
// what they point to.
oCGame* oCGame::current = nullptr;
int     oCGame::outdoor = 0;
zCView* oCGame::loadingView = nullptr;
// Left edge of the next loading block, shared by all sessions and set back to 0 with every new
// loading view.
int     oCGame::loadingProgress = 0;
const float oCGame::kCameraDistance = 150.0f;

namespace {

// The loading bar's blocks, in virtual screen units.
constexpr int kProgressTop = 8000;
constexpr int kProgressWidth = 300;
constexpr int kProgressHeight = 100;
// Larger than the width, which leaves a gap of 100 between blocks: the first covers 0 to 300, the
// second 400 to 700.
constexpr int kProgressAdvance = 400;

// A program that configured no directories (tools, tests) stays where it is.
void ChangeDirIfConfigured(int entry)
{
    if (!zconfig.GetDirPath(entry).empty())
        zconfig.ChangeDir(entry);
}

// A view out of the screen's tree, then deleted.
void RemoveAndDelete(zCView*& view)
{
    // Takes the pointer by reference, so the caller's own variable ends up null and a second call
    // does nothing.
    if (!view)
        return;
    // The parent must let go of the view before it is deleted, or the screen would keep a dead
    // child.
    if (zCView::s_screen)
        zCView::s_screen->RemoveChild(view);
    if (zCView::s_textWindowView == view)
        zCView::s_textWindowView = nullptr;
    delete view;
    view = nullptr;
}

template <class T>
void Free(T*& object)
{
    delete object;
    object = nullptr;
}

// A manager's contents, then the manager.
template <class T>
void ReleaseAndFree(T*& manager)
{
    // Release has to come first, since it needs the manager alive; a null manager passes through
    // both steps.
    if (manager)
        manager->Release();
    Free(manager);
}

// Approximate length of a difference: the largest component plus 3/8 of
// the other two, less 1/16 of the largest.
float ApproxDistance(const zVEC3& a, const zVEC3& b)
{
    // The two swaps bring the largest component to d[0]; the order of the other two does not
    // matter. For differences 300, 0 and 400 this gives 400 + 300 * 0.375 - 400 * 0.0625 = 487.5,
    // where the exact length is 500.
    float d[3] = {std::fabs(a.x - b.x), std::fabs(a.y - b.y), std::fabs(a.z - b.z)};
    if (d[0] < d[1]) std::swap(d[0], d[1]);
    if (d[0] < d[2]) std::swap(d[0], d[2]);
    return d[0] + (d[1] + d[2]) * 0.375f - d[0] * 0.0625f;
}

} // namespace

// ---- Construction and destruction -------------------------------------------------------------------
oCGame::oCGame()
{
    // Normally the previous session's Shutdown has deleted the cutscene
    // player already; one of a session still alive would be lost here.
    delete ocsPlayer;
    ocsPlayer = nullptr;
    // The newest session takes over both global links, even if an older one is still alive.
    current = this;
    ogameSessionLink = this;
    testMode = zconfig.HasParam("TESTMODE");
    oCMob::InstallKind();                                       // the game kinds of the world's factory
    oCItem::InstallKind();
    oCNpc::InstallKind();
    oLoadFightAITables();
    // Paired with GameExitHook at the end of Shutdown, so each session gets a recorder of its own.
    GameInitHook();
}

oCGame::~oCGame()
{
    // Does nothing if the session has been shut down by hand before.
    Shutdown();
    // A later session may have replaced the link already; it must then stay as it is.
    if (current == this)
        current = nullptr;
    if (ogameSessionLink == this)
        ogameSessionLink = nullptr;
}

oCNpc* oCGame::GetPlayer()
{
    return oCNpc::player;
}

int oCGame::GetCombatValue(const zTEXT& name)
{
    // The table keeps addresses, not values, so a call reads the number as it stands at that
    // moment although the table is built once.
    static const struct {
        const char* name;
        const int*  value;
    } kValues[] = { { "STEP", &oFightStep }, { "BACK", &oFightStepBack }, { "HIT", &oFightHitStep },
                    { "PARADE", &oFightParade } };
    for (const auto& v : kValues)
        if (name == v.name)
            return *v.value;
    // An unknown name gives 0, which a caller cannot tell from a value that is 0.
    return 0;
}

// ---- The loading bar ----------------------------------------------------------------------------------
void oCGame::ShowLoadingProgress(zCView* view)
{
    if (!view)
        return;
    view->FillRect(loadingProgress, kProgressTop, loadingProgress + kProgressWidth, kProgressTop + kProgressHeight,
                   zCImage2D::RGBToPixel(255, 0, 0));
    // Presented at once, because loading holds up the normal frame loop and the block would
    // otherwise not appear until later.
    zCView::RenderAndPresent();
    loadingProgress += kProgressAdvance;
}

int oCGame::GetLoadingProgress()
{
    return loadingProgress;
}

void oCGame::CreateLoadingView(const zTEXT& pictureName)
{
    // Allows a second call without losing the earlier view.
    DeleteLoadingView();
    loadingView = new zCView(0, 0, zVIEW_VIRTUAL, zVIEW_VIRTUAL, zVIEW_BUFFERED);
    if (zCView::s_screen)
        zCView::s_screen->InsertChild(loadingView);
    if (pictureName.empty())
        loadingView->SetBackgroundColor(zgfxColors[zGFX_BLACK]);
    else
        loadingView->LoadBackgroundByName(pictureName);
    loadingProgress = 0;
}

void oCGame::DeleteLoadingView()
{
    RemoveAndDelete(loadingView);
}

void oCGame::CreateMissing()
{
    // Objects that exist already are kept, so a world or game info set up before the start is used
    // as it is.
    if (!gameInfo)
        gameInfo = new oCGameInfo;
    if (!world)
        world = new oCWorld;
}

// ---- Start ----------------------------------------------------------------------------------------------
void oCGame::Start(int newGame)
{
    // The steps build on one another: the views must exist before the camera and the mission offer
    // take them, and the world before the player is placed. For a new game the progress calls in
    // this function draw 10 blocks, the last from 3600 to 3900; otherwise 7.
    ChangeDirIfConfigured(zDIR_TEX_DESKTOP);                                    // 1
    CreateLoadingView("loading.tga");                                           // 2
    ShowLoadingProgress(loadingView);
    CreateMissing();                                                            // 3
    ShowLoadingProgress(loadingView);
    gameInfo->Init();                                                           // 4
    ShowLoadingProgress(loadingView);
    InitViews();                                                                // 5
    ShowLoadingProgress(loadingView);
    SetupWorld();                                                               // 6
    InitCutscenePlayer();
    ShowLoadingProgress(loadingView);
    // With 0 this function loads no world and makes neither player nor camera; it just prepares
    // the surroundings.
    if (newGame) {                                                              // 7
        winHandleMessages();
        zCView::RenderAndPresent();
        ShowLoadingProgress(loadingView);
        LoadGameWorld("", "");
        ShowLoadingProgress(loadingView);
        // The player comes before the camera, because InitCamera places the camera behind him.
        InitPlayer();
        InitCamera();
        if (oCNpc* player = GetPlayer())
            player->SetAsPlayer();
        InitEnvironment();
        ShowLoadingProgress(loadingView);
        WakeUpNpcs(&world->GetGlobalVobTree());
    }
    guildAttitudes = oCGuildAttitudeTable::Load(ogameParser);                   // 8
    infoList = new oCDialogInfoList(ogameParser);
    newsSystem = new oCNewsSystem;
    voiceModules = new oCVoiceModules;
    voiceModules->Init(ogameParser);
    delete missionOffer;                                                        // Mis_OfferMission's context
    missionOffer = new oCMissionOffer;
    // Made by InitViews; without a screen view it is still null here.
    missionOffer->textView = textView;
    omissionOffer = missionOffer;
    ShowLoadingProgress(loadingView);
    // From here on the engine's console commands work, since their evaluator refuses to run
    // without a world.
    zcon.SetWorld(world);                                                       // 9
    zcon.SetParser(ogameParser);
    if (zrenderer)                                                              // 10
        zrenderer->Vid_FullScreen(zconfig.HasParam("WINDOW") ? 1 : 0);
    ShowLoadingProgress(loadingView);                                           // 11
    DeleteLoadingView();
}

void oCGame::StartIntro(const zTEXT& worldName, const zTEXT& scriptsName, const zTEXT& pictureName)
{
    ChangeDirIfConfigured(zDIR_TEX_DESKTOP);                                    // 1
    CreateLoadingView(pictureName);
    CreateMissing();                                                            // 2
    gameInfo->Init();
    InitViews();
    SetupWorld();
    InitCutscenePlayer();
    winHandleMessages();                                                        // 3
    zCView::RenderAndPresent();
    LoadGameWorld(scriptsName, worldName);                                      // 4

    // The fallback for a world without a start point: no rotation, 100 above the origin.
    zMAT4 trafo = zMAT4::MakeIdentity();                                            // 5
    trafo.SetTranslation(zVEC3(0.0f, 100.0f, 0.0f));
    zCLinkList<zCVob*> startPoints;
    // Starts at the root's first child, because the walk covers the siblings of the node it is
    // given.
    CollectVobsOfKind(startPoints, world->GetGlobalVobTree().GetFirstChild(), zVOB_TYPE_STARTPOINT);
    // The list variable is itself the empty head; the first entry is its next.
    if (startPoints.next)
        trafo = startPoints.next->data->trafoOSToWS;
    CreateCameraVob(trafo);                                                     // 6

    InitEnvironment();                                                          // 7
    zcon.SetWorld(world);
    zcon.SetParser(ogameParser);
    oCNpc::player = oCNpc::GetNpcList();                                        // 8: the first listed NPC, or null
    DeleteLoadingView();                                                        // 9
}

// The background session's fixed camera: no camera AI.
void oCGame::CreateCameraVob(const zMAT4& trafo)
{
    if (!camera)
        camera = new zCRenderCamera;
    camera->SetTargetView(screenView);
    // The world takes the vob over on insertion; Shutdown frees it by deleting the world and just
    // nulls this pointer.
    cameraVob = new zCVob;
    world->InsertVob(cameraVob);
    cameraVob->SetAsleep(false);
    cameraVob->EnablePhysics(false);
    cameraVob->SetLocalTransform(trafo);
    cameraVob->SetWorldTransform(trafo);
    camera->SetVob(cameraVob);
    if (zsound)
        zsound->SetListener(cameraVob);
}

// ---- The steps of a start -------------------------------------------------------------------------------
void oCGame::InitViews()
{
    ChangeDirIfConfigured(zDIR_TEX_DESKTOP);                                    // 1
    zCView* screen = zCView::s_screen;
    // Without a screen no view is created, so textView and screenView stay as they were and later
    // users must cope with null.
    if (!screen)
        return;
    // Measured in the font set before, while b below is measured in font 0. The text window starts
    // two lines of a from the top and is 4.25 lines of b high: with a = 200 and b = 160 it reaches
    // from 400 to 400 + 640 + 40 = 1080.
    const int a = screen->GetFontHeight();
    screen->SetFont(0);
    const int b = screen->GetFontHeight();

    zCView::CreateYesNoDialog();                                                // 2
    oCNpc::CreateFocusWindow();

    textView = new zCView(2096, 2 * a, 6096, 2 * a + 4 * b + b / 4, zVIEW_BUFFERED);   // 3
    screen->InsertChild(textView);
    textView->SetFlags(zVIEW_UNCLIPPED | zVIEW_KEYED);
    textView->SetBackgroundColor(zgfxColors[zGFX_BLACK]);
    // The same black as the background, so with the keyed flag the window's ground drops out and
    // the text remains.
    textView->SetTransparentColor(zgfxColors[zGFX_BLACK]);
    textView->SetAutoScroll(7000.0f);
    textView->SetFont(0);
    textView->PrintWindowText("<Textfenster>\n");
    // Three globals now share this view without owning it. Shutdown has to clear them when the
    // view goes.
    zCView::s_textWindowView = textView;
    oscriptTextView = textView;
    zCAICamera::textView = textView;

    oInstallDebugKeyHooks();
    delete keyHelp;                                                             // 4
    keyHelp = new oCKeyHelp;
    keyHelp->Toggle();

    screenView = new zCView(0, 0, 8191, 8191, zVIEW_RENDERER);                  // 5
    screen->InsertChild(screenView);
    // Input on the game view comes to the session itself.
    screenView->SetInputHandler(this);
    screenView->SetFont(1);

    oCNpc::OpenStatusScreen();                                                  // 6
    oCItem::CreateItemInfoView();
}

void oCGame::SetupWorld()
{
    // The world's bounding-box display is the engine console's switch, which
    // has none yet: every world starts with it off.
    ogameSessionLink = this;                                                    // 2: the world of the game objects
    delete worldClock;                                                          // 3: an earlier clock would be lost
    worldClock = new oCWorldClock;
}

void oCGame::InitCamera()
{
    if (!camera)                                                                // 1
        camera = new zCRenderCamera;
    camera->SetTargetView(screenView);
    if (!cameraAI)                                                              // 2
        cameraAI = new zCAICamera;
    // A new vob for each call, whereas the camera and its AI are reused if present.
    cameraVob = new zCVob;                                                      // 3
    cameraAI->SetWorld(world);
    cameraAI->camVob = cameraVob;
    world->InsertVob(cameraVob);
    // From here the vob's deletion also takes the AI, which is why Shutdown does not normally free
    // cameraAI itself.
    cameraVob->ai = cameraAI;
    cameraVob->SetAsleep(false);
    cameraVob->EnablePhysics(false);
    // Places the camera 150 units behind the player against his viewing direction: for a player at
    // the origin looking along +z it stands at z = -150.
    if (oCNpc* player = GetPlayer())                                            // 4
        cameraVob->SetWorldPosition(player->GetWorldPosition() - player->GetWorldAtVector() * kCameraDistance);
    else
        zLOG::Warn("U:GAM: (oCGame::InitCamera) no player: the camera stays at the origin");
    cameraAI->renderCamera = camera;                                            // 5
    camera->SetVob(cameraVob);
    if (zsound)
        zsound->SetListener(cameraVob);
}

void oCGame::InitCutscenePlayer()
{
    if (!ocsPlayer)
        ocsPlayer = new CCSPlayer;
    zTEXT language = "GER";
    // The parameter replaces the default; the language is set again on each call, even if the
    // cutscene player existed before.
    if (zconfig.HasParam("LANGUAGE"))
        language = zconfig.GetParamValue("LANGUAGE");
    ocsPlayer->ChangeLanguage(language);
}

void oCGame::WakeUpNpcs(zCVobTreeNode* node)
{
    if (!node)
        return;
    // A node may have no vob, as the tree's root does, but its children are visited all the same.
    if (zCVob* vob = node->GetVob())
        if (vob->vobType == zVOB_TYPE_NSC)
            vob->SetSleepMode(zVOB_AWAKE);
    for (zCVobTreeNode* child = node->GetFirstChild(); child; child = child->GetNextChild())
        WakeUpNpcs(child);
}

void oCGame::InitPlayer()
{
    // Looks for the player's NPC in the loaded world first and creates one only if none is found.
    // In both cases it ends up as oCNpc::player, and its position is kept in startPos; Start calls
    // SetAsPlayer afterwards.
    oCPlayerInfo* info = gameInfo ? gameInfo->GetPlayerInfo() : nullptr;       // 1
    zTEXT name = info ? info->GetInstanceName() : zTEXT();
    if (name.empty())
        name = "PC_HERO";
    zLOG::Info("U:GAM: Initializing the players NPC (" + name + ")");          // 2

    oCNpc* npc = nullptr;
    // A negative index means that the scripts do not know the name; the search is then skipped and
    // an NPC is created below.
    if (ogameParser && ogameParser->GetIndex(name) >= 0) {                      // 3
        zCVob* found = SearchVobByInstance(&world->GetGlobalVobTree(), ogameParser->GetIndex(name));
        if (found && found->vobType == zVOB_TYPE_NSC) {
            zLOG::Info("U:GAM: Found existing NPC. Using it as the player");
            npc = static_cast<oCNpc*>(found);
        } else if (found) {
            zLOG::Warn("U:GAM:Found vob is no npc!");
        }
    }

    if (!npc) {
        zLOG::Info("U:GAM: Creating players NPC-vob");                         // 4
        // PLAYER is looked at just here, so it has no effect when the world already holds the NPC
        // found above.
        if (zconfig.HasParam("PLAYER"))
            name = zconfig.GetParamValue("PLAYER");
        if (name.empty())
            name = "PC_HERO";
        // The cast gives null both when nothing was created and when the result is of another
        // class, and one test below handles the two.
        npc = dynamic_cast<oCNpc*>(world->CreateVob(zVOB_TYPE_NSC, name));     // 5
        if (!npc) {
            zLOG::Fatal("U:GAM:Player-creation failed.");
            return;
        }
        zCLinkList<zCVob*> startPoints;                                         // 6
        CollectVobsOfKind(startPoints, world->GetGlobalVobTree().GetFirstChild(), zVOB_TYPE_STARTPOINT);
        // Collision is off while the NPC is put in place, so the moves below are not stopped or
        // corrected by the geometry around the start point. It is switched on again once he
        // stands.
        npc->SetStaticCollision(false);
        npc->SetDynamicCollision(false);
        if (startPoints.next) {
            const zMAT4 trafo = startPoints.next->data->trafoOSToWS;
            // The position is set before the insertion, so the vob enters the world at the right
            // place. The full transform then adds the start point's direction, and the last move
            // lifts the NPC by 100.
            npc->SetWorldPosition(trafo.GetTranslation());
            world->InsertVobInWorld(npc);
            npc->SetWorldTransform(trafo);
            npc->SetWorldPosition(trafo.GetTranslation() + zVEC3(0.0f, 100.0f, 0.0f));
            // The start point's transform may be tilted, and the NPC would take that over.
            npc->MakeUpright();
        } else {
            npc->SetWorldPosition(zVEC3(0.0f));
            world->InsertVobInWorld(npc);
            npc->SetWorldPosition(zVEC3(0.0f, 200.0f, 0.0f));
        }
        npc->SetStaticCollision(true);
        npc->SetDynamicCollision(true);
    }

    oCNpc::player = npc;                                                        // 7
    startPos = npc->GetWorldPosition();
    if (info)
        info->SetPlayerVob(npc);
}

void oCGame::ChangePlayer(const zTEXT& instanceName)
{
    // -1 stands for a missing parser as well as for an unknown name, and either way the search is
    // skipped.
    const int index = ogameParser ? ogameParser->GetIndex(instanceName) : -1;
    zCVob* vob = world && index >= 0 ? SearchVobByInstance(&world->GetGlobalVobTree(), index) : nullptr;
    if (vob && vob->vobType == zVOB_TYPE_NSC)
        static_cast<oCNpc*>(vob)->SetAsPlayer();
    else
        zLOG::Info("U:Game:Npc " + instanceName + " not found.");
    // Runs even when no NPC was found and the player stays the same.
    CheckTuningConsoles();
}

// ---- Vob-tree walks -------------------------------------------------------------------------------------
zCVob* oCGame::SearchVobByInstance(zCVobTreeNode* node, int instanceIndex)
{
    if (!node)
        return nullptr;
    zCVob* vob = node->GetVob();
    // The range test has to come before the cast: a vob outside it need not be an oCVob. The node
    // itself is tested before its children, so the first match in depth-first order wins.
    if (vob && vob->vobType >= zVOB_TYPE_MOB && vob->vobType <= zVOB_TYPE_NSC &&
        static_cast<oCVob*>(vob)->GetInstance() == instanceIndex)
        return vob;
    for (zCVobTreeNode* child = node->GetFirstChild(); child; child = child->GetNextChild())
        if (zCVob* found = SearchVobByInstance(child, instanceIndex))
            return found;
    return nullptr;
}

void oCGame::CollectVobsOfKind(zCLinkList<zCVob*>& list, zCVobTreeNode* node, int kind)
{
    // Unlike SearchVobByInstance, this covers the node's following siblings as well as everything
    // below them. Passing a node in the middle of a row skips those before it.
    for (; node; node = node->GetNextChild()) {
        zCVob* vob = node->GetVob();
        if (vob && vob->vobType == kind)
            list.Insert(vob);
        CollectVobsOfKind(list, node->GetFirstChild(), kind);
    }
}

void oCGame::RemoveNpcsFarFrom(oCNpc* keep, oCNpc* centre, float radius)
{
    if (!centre)
        return;
    const zVEC3 origin = centre->GetWorldPosition();
    oCNpc* npc = oCNpc::GetNpcList();
    while (npc) {
        // Read before the deletion, since npc can no longer be asked afterwards.
        oCNpc* next = npc->nextNpc;
        // Compares the approximate length: an NPC 300 and 400 away on two axes counts as 487.5 and
        // survives a radius of 490, although the exact distance is 500.
        if (npc != keep && npc != centre && ApproxDistance(npc->GetWorldPosition(), origin) > radius)
            delete npc;
        npc = next;
    }
}

// ---- Shut-down ------------------------------------------------------------------------------------------
void oCGame::CloseScriptParser()
{
    // Detaches the console only if it still points to this session's parser and world; another
    // session may have set its own.
    if (zcon.GetParser() == ogameParser)
        zcon.SetParser(nullptr);
    if (zcon.GetWorld() == world)
        zcon.SetWorld(nullptr);
}

void oCGame::Shutdown()
{
    if (shutDown)
        return;
    // Set before the work starts, so a nested or later call returns at once.
    shutDown = 1;
    SetEnableHandler(0);
    delete odebugKeys.testInventory;                                            // G's items first
    odebugKeys.testInventory = nullptr;
    // The active camera is a plain pointer to this object and would dangle after the Free.
    if (zCRenderCamera::activeCam == camera)
        zCRenderCamera::activeCam = nullptr;
    Free(camera);
    // Must run before the world is deleted, because it compares the console's world with this one.
    CloseScriptParser();
    if (world) {
        // The player and the camera vob with its AI are vobs of this world.
        if (oCNpc::player && oCNpc::player->homeWorld == world)
            oCNpc::player = nullptr;
        CheckTuningConsoles();                                                  // the player's consoles go with it
        if (zsound)
            zsound->SetListener(nullptr);
        // F6 gives the camera vob an AI of its own: the session's is then ours to free.
        if (cameraVob && cameraAI && cameraVob->ai != cameraAI)
            delete cameraAI;
        // Takes the camera vob and the AI attached to it along, so the two pointers are just
        // nulled below.
        delete world;
        world = nullptr;
        cameraVob = nullptr;
        cameraAI = nullptr;
    }
    Free(worldClock);
    if (gameInfo)
        gameInfo->DeletePlayerInfo();
    Free(gameInfo);
    Free(ocsPlayer);
    RemoveAndDelete(screenView);
    // Cleared only if it is still this session's view, as another session may have put its own
    // there.
    if (oscriptTextView == textView)
        oscriptTextView = nullptr;
    if (zCAICamera::textView == textView)
        zCAICamera::textView = nullptr;
    RemoveAndDelete(textView);
    oCNpc::ReleaseFocusWindow();                                // made with the session's views, goes with them
    ReleaseAndFree(guildAttitudes);
    Free(infoList);
    Free(newsSystem);
    ReleaseAndFree(voiceModules);
    // Left behind by the session's own description, freed here.
    Free(keyHelp);
    Free(cameraLight);
    // The global is detached before its object is freed, and left alone if it belongs to another
    // session.
    if (omissionOffer == missionOffer)
        omissionOffer = nullptr;
    Free(missionOffer);
    oCMission::DeleteAll();
    // Ends what the constructor's GameInitHook began: it deletes the recorder and frees the
    // cursor.
    GameExitHook();
}
