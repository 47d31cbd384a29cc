// ============================================================================
//  oGame.h - the game session
//
//  The one object that owns a running game world with its camera, world
//  clock, game information, views and the game-wide managers. The game
//  manager makes one for "NEW_GAME" (Start with 1) and a background session
//  for the world behind the main menu (StartIntro); every pass of the main
//  loop runs its RunFrame. The last one constructed is the current session.
//
//  oGame.cpp           construction, start, views, world, camera, player, shut-down
//  oGame_World.cpp     scripts, world loading, savegame
//  oGame_Frame.cpp     the frame, music choice, debug texts, ranges and environment
// ============================================================================
#pragma once

#include "oWorld.h"
#include "zAlgebra.h"
#include "zInput.h"
#include "zString.h"
#include "zTree.h"

class CCSPlayer;
class oCDialogInfoList;
class oCGameInfo;
class oCGuildAttitudeTable;
class oCKeyHelp;
class oCMissionOffer;
class oCNewsSystem;
class oCNpc;
class oCVoiceModules;
class oCWorldClock;
class zCAICamera;
class zCRenderCamera;
class zCScriptParser;
class zCSkyControler;
class zCView;
class zCVob;
class zCVobLight;
class zCVobTreeNode;
class zCWayNode;
class zCWorld;

class oCGame : public zCInputCallback, public oCGameSessionLink {
public:
                    oCGame();                                   // the current session; runs GameInitHook last
                    ~oCGame() override;                         // Shutdown; no longer the current session

    // ---- the keys of a running game (oGame_Keys.cpp): 1 taken, 0 not ----
    int             HandleEvent(int key) override;              // the session keys; the rest to the debug keys in test mode
    virtual int     HandleDebugKey(int key);                    // the developer's keyboard; the way-net editor in altKeyMode

    // ---- the steps of a start (virtual, so that a derived session can replace them) ----
    virtual void    InitViews();
    virtual void    SetupWorld();                               // a new world clock
    virtual void    InitCamera();                               // needs the player
    virtual void    InitCutscenePlayer();
    virtual void    WakeUpNpcs(zCVobTreeNode* node);            // depth first
    virtual void    InitPlayer();
    virtual void    ChangePlayer(const zTEXT& instanceName);

    virtual void    Start(int newGame);                         // once, right after construction
    virtual void    RunFrame();                                 // one pass of the main loop
    virtual void    Shutdown();                                 // releases what the session owns

    // ---- scripts, world, savegame (oGame_World.cpp) ----
    virtual void    LoadGameWorld(const zTEXT& scriptsName, const zTEXT& worldName);  // empty: from the options
    virtual void    SaveWorld(const zTEXT& fileName, int saveMode, int saveFlag);
    virtual void    LoadWorld(const zTEXT& fileName, int loadMode);
    virtual int     LoadScripts(const zTEXT& name);             // 1 when parsed and linked without error

    // ---- the getters, in slot order ----
    virtual zCRenderCamera* GetCamera() { return camera; }
    zCAICamera*         GetCameraAI() override { return cameraAI; }
    virtual zCVob*      GetCameraVob() { return cameraVob; }
    oCWorld*            GetWorld() override { return world; }
    virtual oCNpc*      GetPlayer();
    virtual oCWorldClock* GetWorldClock() { return worldClock; }
    oCGuildAttitudeTable* GetGuildAttitudes() override { return guildAttitudes; }
    oCDialogInfoList*   GetInfoList() override { return infoList; }
    oCNewsSystem*       GetNewsSystem() override { return newsSystem; }
    oCVoiceModules*     GetVoiceModules() override { return voiceModules; }
    virtual oCGameInfo* GetGameInfo() { return gameInfo; }
    zCView*             GetTextView() override { return textView; }
    int                 GetCombatValue(const zTEXT& name) override;  // the combat console's STEP, BACK, HIT, PARADE

    void            StartIntro(const zTEXT& worldName, const zTEXT& scriptsName, const zTEXT& pictureName);
    void            SaveGame(const zTEXT& fileName);            // nothing without a world
    void            LoadGame(const zTEXT& fileName);
    void            RemoveNpcsFarFrom(oCNpc* keep, oCNpc* centre, float radius);
    static void     DefineExternals(zCScriptParser* parser);    // the game's built-ins, before every parse
    // A script set parsed and linked as the game reads it: the built-ins with
    // the clock's variables (none without a clock), the script classes moved
    // onto the engine's blocks; the parse caches used when `caches`. 1
    // without error; a first parse of a source list leaves its image
    // NAME.DAT in the compiled scripts' folder.
    static int      ParseScriptSet(zCScriptParser* parser, const zTEXT& name, oCWorldClock* clock, int caches = 1);
    static float    ReadCompileValue();                         // option "gameCompile" (default "1.0") by atof

    // ---- the frame's parts (oGame_Frame.cpp) ----
    void            Pause();
    void            Resume();
    int             IsPaused() const { return paused; }
    void            UpdateMusic();
    static zTEXT    GetMusicThemeName();                        // "OC_DAYSTD", ...; empty without a player
    void            ShowDebugInfos();
    void            ShowWayNet();
    void            InitEnvironment();                          // after a world is loaded
    void            ReadRangeParams();
    void            ApplyRanges();

    // ---- the vob-tree walks ----
    static zCVob*   SearchVobByInstance(zCVobTreeNode* node, int instanceIndex);  // kinds 128-130
    static void     CollectVobsOfKind(zCLinkList<zCVob*>& list, zCVobTreeNode* node, int kind);  // reverse walk order
    static void     PrepareLoadedVobs(zCVobTreeNode* node);     // the node, its siblings and their subtrees
    static void     ShowLoadingProgress(zCView* view);          // one red block of the loading bar

    static oCGame*  GetGame() { return current; }               // the current session, or null
    static int      IsOutdoor() { return outdoor; }             // the last environment's world was outdoor
    static zCView*  GetLoadingView() { return loadingView; }
    static int      GetLoadingProgress();                       // x of the next block: 400 per step so far

    // ---- the data, in this order ----
    zCView*         textView = nullptr;                         // "<Textfenster>": game messages
    zCView*         screenView = nullptr;                       // full screen; HUD texts; this session its input handler
    oCKeyHelp*      keyHelp = nullptr;                          // owned
    int             showHud = 1;
    int             showFrameInfo = 0;
    int             showAniInfo = 0;
    int             showWayNet = 0;
    int             testMode = 0;                               // TESTMODE
    int             altKeyMode = 0;
    int             showClock = 0;
    zCVob*          debugVob = nullptr;
    oCWorld*        world = nullptr;                            // owned
    zCRenderCamera* camera = nullptr;                           // owned
    zCAICamera*     cameraAI = nullptr;                         // the AI of cameraVob; goes with the world
    zCVob*          cameraVob = nullptr;                        // lives in the world
    zVEC3           startPos = zVEC3(0.0f);                     // the player's position when InitPlayer ended
    oCGameInfo*     gameInfo = nullptr;                         // owned
    zCVobLight*     cameraLight = nullptr;                      // owned; indoor worlds; never in the world
    float           lightRange = 5000.0f;
    oCWorldClock*   worldClock = nullptr;                       // owned
    float           timeStep = -1.0f;                           // < 0 real time, 0 frozen, else seconds a frame
    int             paused = 0;
    oCGuildAttitudeTable* guildAttitudes = nullptr;             // owned
    oCDialogInfoList* infoList = nullptr;                       // owned
    oCNewsSystem*   newsSystem = nullptr;                       // owned
    oCVoiceModules* voiceModules = nullptr;                     // owned
    float           clipRange = 1600.0f;
    float           fogRange = 400.0f;
    float           musicTimer = 0.0f;                          // ms until the next music choice

    // The music zones: centre, radius, prefix; walked in this order.
    struct zTMusicZone {
        zVEC3       centre;
        float       radius;
        const char* prefix;
    };
    static zTMusicZone musicZones[2];
    static const float kCameraDistance;                         // 150: the camera vob behind the player

private:
    void            CreateLoadingView(const zTEXT& pictureName);  // empty: the default background colour
    void            DeleteLoadingView();
    void            CreateMissing();                            // game info and world
    void            CreateCameraVob(const zMAT4& trafo);        // StartIntro's fixed camera
    void            EnsurePlayer();                             // a savegame without one gets a new one
    void            CloseScriptParser();
    int             HandleWayNetKey(int key);                   // the way-net editor
    zCWayNode*      CreateWayPoint();                           // at the player; null without a player or world
    zTEXT           AskText(int maxLength, const zTEXT& initial);   // the editor's input box
    void            WatchNextNpc();                             // extended Home
    void            TakeOverWatchedNpc();                       // extended End
    void            ToggleAIDebugDisplay(oCNpc* npc);           // null: every display off
    void            TakeScreenshot();                           // F12
    void            SwitchCameraMode(int key);                  // F4-F8
    void            PlaceTestMob(zCVob* mob, int onFloor);      // M: ahead of the player, physics on

    int             shutDown = 0;                               // Shutdown ran: the destructor's does nothing
    oCMissionOffer* missionOffer = nullptr;                     // the scripts' mission offer of a new game

    static oCGame*  current;
    static int      outdoor;
    static zCView*  loadingView;
    static int      loadingProgress;
};
