// ============================================================================
//  zAICamera.h - the camera AI: the AI object of the camera vob
//
//  zCAICamera places and turns one camera vob so that it follows a target vob
//  in the modes of the camera script "camera.src". A mode is a CCAMSYS
//  instance; loading it fills the mode record (zTCamModeRecord) and derives
//  the working limits. One camera AI exists at a time (currentCamAI).
//
//  Sources:
//      zAICamera.cpp        object, registration, public operations, mode loading
//      zAICamera_Pose.cpp   averaging rings, position memory, focus, ideal pose
//      zAICamera_Tests.cpp  position tests, sphere pushing, nearest polygon points
//      zAICamera_Orbit.cpp  orbit geometry, interpolation, scripted transitions
//      zAICamera_Search.cpp sphere searches, candidate rating, fallback searches
//      zAICamera_Follow.cpp standard follow step, camera move, strategy search
//      zAICamera_Frame.cpp  the frame step, frame preparation, look and shoulder steps
//      zAICamera_Melee.cpp  the melee step, its position search and pose checks, the group sphere
//      zAICamera_Console.cpp the camera's console commands and the mode editor
//      zAICamera_Debug.cpp  the debug overlay, the marker vobs and the control dots
//
//  The melee step, the control dots, the debug display and the console
//  registration can each be replaced by a hook (tests count or break them);
//  so can the candidate rating.
// ============================================================================
#pragma once

#include "zAIBase.h"
#include "zAlgebra.h"
#include "zBVolume.h"
#include "zTree.h"
#include "zString.h"

#include <cstddef>
#include <cstdint>

class zCBspVob;
class zCPolygon;
class zCRenderCamera;
class zCScriptParser;
class zCVob;
class zCView;
class zCVobLight;
class zCWorld;

// The engine's mode names (each a CCAMSYS instance of "camera.src").
extern const zTEXT CAMMODNORMAL;
extern const zTEXT CAMMODRUN;
extern const zTEXT CAMMODDIALOG;
extern const zTEXT CAMMODINVENTORY;
extern const zTEXT CAMMODMELEE;
extern const zTEXT CAMMODMELEEMULT;
extern const zTEXT CAMMODRANGED;
extern const zTEXT CAMMODSWIM;
extern const zTEXT CAMMODDIVE;
extern const zTEXT CAMMODJUMP;
extern const zTEXT CAMMODJUMPUP;
extern const zTEXT CAMMODCLIMB;
extern const zTEXT CAMMODDEATH;
extern const zTEXT CAMMODLOOK;
extern const zTEXT CAMMODFOCUS;
extern const zTEXT CAMMODRANGEDSHORT;
extern const zTEXT CAMMODSHOULDER;
extern const zTEXT CAMMODFIRSTPERSON;
extern const zTEXT CAMMODTHROW;

// Target events (SetEventFlags) and the bits the event word keeps.
enum {
    zCAM_EVENT_FORWARD   = 2,
    zCAM_EVENT_BACKWARD  = 4,
    zCAM_EVENT_LEFT      = 8,
    zCAM_EVENT_RIGHT     = 16,
    zCAM_EVENT_UP        = 32,
    zCAM_EVENT_DOWN      = 64,
    zCAM_EVENT_TURNLEFT  = 128,
    zCAM_EVENT_TURNRIGHT = 256,
    TARGET_MOVED         = 0x2000,
    TARGET_STAND         = 0x4000,
    TARGET_ROTATED       = 0x8000,
    TARGET_ROT_NONE      = 0x10000,
    zCAM_EVENT_CUT       = 0x20000,
    zCAM_EVENT_LOOK      = 0x80000,
};

// The data of a CCAMSYS instance: 37 fields of 4 bytes, as the script class.
struct zTCamModeRecord {
    float   bestRange, minRange, maxRange;
    float   bestElevation, minElevation, maxElevation;
    float   bestAzimuth, minAzimuth, maxAzimuth;
    float   reserved9[3];
    float   rotOffsetX, rotOffsetY, rotOffsetZ;
    float   targetOffsetX, targetOffsetY, targetOffsetZ;
    float   strategyValue;
    float   reserved19;
    float   camPosSmoothing;
    float   reserved21;                                         // every load sets it to 0
    float   elevTolerance, aziTolerance, rangeTolerance;
    int32_t reserved25[3];
    int32_t stillSwitch;
    int32_t trySides;
    int32_t reserved30[2];
    int32_t positionTests;
    int32_t flags;
    int32_t lookAtTarget;
    int32_t reserved35[2];
};
static_assert(sizeof(zTCamModeRecord) == 148, "CCAMSYS has 148 bytes");
static_assert(offsetof(zTCamModeRecord, rotOffsetX) == 48 && offsetof(zTCamModeRecord, camPosSmoothing) == 80 &&
              offsetof(zTCamModeRecord, rangeTolerance) == 96 && offsetof(zTCamModeRecord, stillSwitch) == 112 &&
              offsetof(zTCamModeRecord, positionTests) == 128 && offsetof(zTCamModeRecord, lookAtTarget) == 136,
              "CCAMSYS field order");

// Per-target working data of the mode steps; the first record is the main target's.
struct TargetRecord {
    zCVob*  vob = nullptr;
    zVEC3   data = zVEC3(0.0f);
    int     state = 0;
    int     extra = 0;
};

// What the free-position rating works on (the sphere search's record).
struct zTCamSearchState {
    float   azimuth = 0.0f, elevation = 0.0f, range = 0.0f;
    float   candAzimuth = 0.0f, candElevation = 0.0f, candRange = 0.0f;
    int     requiredLevel = 0;
    int     unused[2] = { 0, 0 };
    int     active = 0;
    int     extraTest = 0;
};

// One spherical axis of a search strategy: bit 0 lets the search move toward
// larger values, bit 1 toward smaller ones; 0 keeps the axis where it is.
struct zTCamAxis {
    int     directions = 0;
};

// The best candidate a sphere search has seen.
struct zTCamSearchBest {
    int     level = 0;
    float   azimuth = 0.0f, elevation = 0.0f, range = 0.0f;
};

// What the strategy search hands the follow step.
struct zTCamSearchResult {
    int     valid = 0;
    int     level = 0;
    float   resultAzimuth = 0.0f, resultElevation = 0.0f, resultRange = 0.0f;
    zVEC3   resultPosition = zVEC3(0.0f);
};

// An entry of the strategy list: a search of the current camera AI and its axes.
struct zTCamStrategy {
    int     (*search)(zTCamAxis* azimuth, zTCamAxis* elevation, zTCamAxis* range) = nullptr;
    int     enabled = 1;
    zTCamAxis azimuthAxis, elevationAxis, rangeAxis;
};

// The melee search's candidate: a range in metres and a score.
struct zTCamCandidate {
    float   range = 0.0f;
    float   score = 0.0f;
};

// An averaging ring: only the first `window` entries are used.
struct zTCamRing {
    zVEC3    entries[100];
    uint16_t writeIndex = 0;
};

class zCAICamera : public zCAIBase {
    zCLASS_DECLARATION(zCAICamera)
public:
                    zCAICamera();
                    ~zCAICamera() override;
                    zCAICamera(const zCAICamera&) = delete;
    zCAICamera&     operator=(const zCAICamera&) = delete;

    // ---- the frame step ----
    void            DoAI(zCVob* vob, int& deleteRequested) override;
    int             UpdateMovements();
    void            UpdateFocusMotion();
    int             HandleSpecialEvents();
    void            CheckDebugKeys();
    void            EndFrame();
    void            PrepareFrame();
    void            LookModeStep();
    void            FallbackStep();
    int             FallbackLeaveTest();
    int             ClearLookPosition(zVEC3& position);         // wall clearance; the number of pulls

    // ---- public operations ----
    void            SetMode(const zTEXT& name, zCArray<zCVob*> targets);
    int             IsModeActive(const zTEXT& name) const;
    zTEXT           GetMode() const { return curMode; }
    void            SetTarget(zCVob* vob);
    void            AddTarget(zCVob* vob);
    void            RemoveTarget(zCVob* vob);
    void            ClearTargetList();
    void            SetTargetList(zCArray<zCVob*> targets);
    void            UpdateSecondaryFocus();
    int             SetEventFlags(int& code);
    void            ResetEventFlags();
    void            SwitchCamera(zCVob* vob, int reset);
    void            SetWorld(zCWorld* newWorld) { world = newWorld; }

    // ---- mode loading ----
    void            InitCamSys();
    int             LoadCamSys(const zTEXT& name, int kind, zCArray<zCVob*> targets);
    void            LoadModeRecord(const zTEXT& name);
    void            ApplyModeSmoothing();
    void            SetCurMode(zTEXT name) { curMode = name; }

    // ---- averaging rings and position memory ----
    void            PushTargetSample(const zVEC3& point);
    void            ResetTargetRing(const zVEC3& point);
    void            SuggestCamPos(const zVEC3& point);
    void            ResetCamPosRing(const zVEC3& point);
    void            PushFocus(const zVEC3& point);
    void            ResetFocusRing(const zVEC3& point);
    void            AI_SuggestCam(const zVEC3& point);
    void            ResetPosMemory(const zVEC3& point, int kind);
    void            UpdatePosMemory(int kind);
    zVEC3           GetRememberedPos(int kind) const;

    // ---- focus and ideal pose ----
    void            CalcFocusPose();
    float           MeasureAzimuth() const;
    float           MeasureElevation() const;
    float           DistanceToFocus() const { return (aiPos - focusPos).Length() * 0.01f; }
    zVEC3           SetAzimuth(const zVEC3& point, float azimuth) const;
    zVEC3           SetElevation(const zVEC3& point, float elevation) const;
    zVEC3           IdealPosition() const;
    zMAT4           IdealRotation() const;
    void            LookAtFocus(float rate);
    void            PoseTargets(const float angles[6], zVEC3& out1, zVEC3& out2);

    // ---- position tests ----
    int             IsValidCamPos(zVEC3 position, int noPathTest = 0, int usePoints = 0, int screenTest = 0);
    int             IsValidCamPosAt(zVEC3& position, int noPathTest, int usePoints, int screenTest);   // may pull it
    int             IsSightFree(zVEC3& position, int usePoints);
    int             IsPathFree(const zVEC3& position);
    int             TouchesGeometry(const zVEC3& position) const;
    int             IsInsideWorld(zVEC3& position);
    int             PushSphereClear(zVEC3& position, const zVEC3& origin, float radius);
    static zVEC3    NearestPolyPoint(const zVEC3& point, const zCPolygon* poly);
    static int      NearlyEqual(const zVEC3& a, const zVEC3& b, float tolerance);

    // ---- orbit geometry, interpolation, transitions ----
    static zVEC3    OrbitPosition(float azimuth, float elevation, float range, const zMAT4& pose);
    zVEC3           OrbitPositionClear(float azimuth, float elevation, zTCamCandidate& candidate, const zMAT4& pose);
    zQUAT           RotationAtAngles(float azimuth, float elevation) const;
    zVEC3           DoSlerpRotQuat(const zQUAT& q0, const zQUAT& q1, float t) const;
    static zVEC3    DoLerpTransVec(const zVEC3& a, const zVEC3& b, float t);
    int             StartTransition(const zVEC3& targetPos, const zQUAT* targetRot, float duration, int mode);
    int             TransitionStep();

    // ---- free-position searches ----
    int             SphereSearch(zTCamAxis* azimuth, zTCamAxis* elevation, zTCamAxis* range);
    int             SphereSearchElevFirst(zTCamAxis* azimuth, zTCamAxis* elevation, zTCamAxis* range);
    int             EvaluateCandidate(zTCamSearchState& state);   // quality 0..3 (the hook first, when set)
    int             SearchLastResort();
    int             SearchBesideOpponent();
    int             SweepAzimuthUp();
    int             SweepAzimuthDown();
    float           CurrentAzimuth() const;

    // ---- the standard follow step and the strategy search ----
    void            StandardFollowStep();
    void            ApplyCameraMove();
    int             IsSegmentFree(const zVEC3& a, const zVEC3& b);
    zVEC3           PosFromFocusDir(float range, const zVEC3& p) const;
    zVEC3           PosAtRangeOnLine(float range) const;
    int             RunStrategySearch(int request);
    int             BuildStrategyList(zCArray<zTCamStrategy>& list, int request);
    // The strategies' search entry points: the current camera AI's searches.
    static int      StrategySphere(zTCamAxis* azimuth, zTCamAxis* elevation, zTCamAxis* range);
    static int      StrategySphereElevFirst(zTCamAxis* azimuth, zTCamAxis* elevation, zTCamAxis* range);
    static int      StrategyBesideOpponent(zTCamAxis*, zTCamAxis*, zTCamAxis*);
    static int      StrategyLastResort(zTCamAxis*, zTCamAxis*, zTCamAxis*);

    // ---- the melee camera ----
    zVEC3           CalcSecondaryFocus();                       // the opponent point; also into secondaryFocusPos
    // Outputs written for rejected candidates too; 1 when a pose was judged good.
    int             SearchMeleePosition(zVEC3& position, zVEC3& direction, zCArray<zCVob*> targets);
    int             CheckMeleePose(zVEC3& position, const zVEC3& direction);          // 0, 1, 2; 1 may pull it in
    int             CheckMeleePoseMulti(const zVEC3& position, const zVEC3& direction);   // 0, 1, 2
    static int      IsTargetOffCentre();                        // a check could not frame the targets
    zSPHERE3D       CalcTargetGroupSphere(const zCArray<TargetRecord*>& records) const;
    // The melee azimuths in trial order for a step (the positive side's order,
    // or the negative side's); at most `capacity`, and none for a step that
    // is not above 0. Returns the count.
    static int      MeleeAzimuthOrder(float step, int positiveSide, float* out, int capacity);

    // ---- console commands ----
    int             EvalConsole(const zTEXT& line, zTEXT& reply);  // 1 when handled
    static int      EvalConsoleFunc(const zTEXT& line, zTEXT& reply);  // the registered evaluator: currentCamAI's
    static int      OnModeRecordEdited(const zTEXT& name);      // the mode editor's change callback
    static void     RegisterConsoleCommands();                  // the five commands and the evaluator, on zcon

    // ---- debug display ----
    void            CreateDebugVobs();                          // an earlier set is removed first
    void            RemoveDebugVobs();                          // out of the world; the dots are released
    static void     DrawWorldLine(const zVEC3& a, const zVEC3& b, int color);   // through the current render camera
    static void     (*overlayPrintHook)(int x, int y, const zTEXT& text);       // replaces the screen when set (tests)

    // ---- calls into the later mode steps ----
    void            ResetFallback();                            // then the hook, when set (tests count loads)
    void            AI_Melee();
    void            DrawControlDots();
    void            DrawDebugInfo();
    static void     (*drawControlDotsHook)(zCAICamera& cam);
    static void     (*drawDebugInfoHook)(zCAICamera& cam);
    // Replaces every rating of a candidate, grid points included (tests); null: the rating.
    static int      (*evaluateCandidateHook)(zCAICamera& cam, zTCamSearchState& state);
    static void     (*resetFallbackHook)(zCAICamera& cam);
    static void     (*aiMeleeHook)(zCAICamera& cam);
    static void     (*registerConsoleHook)();                   // the camera's console commands
    static zCView*  textView;                                   // the game's text view (set by the session)
    static void     (*printWindowHook)(const zTEXT& line);      // replaces textView when set (tests)

    // Every camera static back to its start-up value (tests, shut-down).
    static void     ResetStatics();

    // ---- the data, in declaration order; read directly by the mode steps ----
    zTCamModeRecord modeRecord{};
    int             aiKind = 1;
    int             switchAI = 0;
    int             showDots = 0;
    int             collisionEnabled = 1;
    zTEXT           instanceName;
    zCVob*          camVob = nullptr;
    zCRenderCamera* renderCamera = nullptr;
    zCVob*          target = nullptr;
    zCArray<zCVob*> targetList;
    zCArray<TargetRecord*> targetRecords;
    int             numSecondaryTargets = 0;
    zCVob*          prevCamVob = nullptr;
    zCVob*          prevTarget = nullptr;
    zTEXT           curMode;
    zTEXT           requestedMode;
    zCWorld*        world = nullptr;
    int             moveFlags = 0;
    zVEC3           focusPos = zVEC3(0.0f);
    zVEC3           secondaryFocusPos = zVEC3(0.0f);
    zVEC3           lookAtHitPos = zVEC3(0.0f);
    zVEC3           aiPos = zVEC3(0.0f);
    zVEC3           avgCamPos = zVEC3(0.0f);
    zVEC3           targetSample = zVEC3(0.0f);
    zVEC3           avgTargetPos = zVEC3(0.0f);
    zVEC3           prevAvgTargetPos = zVEC3(0.0f);
    zVEC3           prevTargetSample = zVEC3(0.0f);
    int             targetAvgWindow = 10;
    zTCamRing       targetRing{};
    int             camPosAvgWindow = 1;                        // a window before the first load
    zTCamRing       camPosRing{};
    int             focusRingWindow = 1;
    zTCamRing       focusRing{};
    zVEC3           posMemory[4][3]{};
    int             posMemoryIndex[4]{};
    float           posMemoryTimer[4]{};
    zMAT4           targetInvTrafo = zMAT4::MakeIdentity();
    zMAT4           targetTrafo = zMAT4::MakeIdentity();
    zMAT4           camInvTrafo = zMAT4::MakeIdentity();
    zMAT4           prevTargetInvTrafo = zMAT4::MakeIdentity();
    zMAT4           lastGoodCamTrafo = zMAT4::MakeIdentity();
    float           frameTimeSec = 0.0f;
    float           prevDistance = 0.0f;
    float           leadTimer;
    float           prevAzimuth = 0.0f;
    float           prevElevation = 0.0f;
    float           lookRange = 0.0f;
    float           distanceDelta = 0.0f;
    float           distance = 0.0f;
    float           effMinRange = 0.0f, effMaxRange = 0.0f;
    float           effMinAzimuth = 0.0f, effMaxAzimuth = 0.0f;
    float           effMinElevation = 0.0f, effMaxElevation = 0.0f;
    zVEC3           rotOffset = zVEC3(0.0f);
    zVEC3           prevFocusPos = zVEC3(0.0f);
    zVEC3           prevAiPos = zVEC3(0.0f);
    zVEC3           probePoints[3]{};
    zVEC3           focusMotion = zVEC3(0.0f);
    zVEC3           avgTargetMotion = zVEC3(0.0f);
    zVEC3           focusMotionTargetFrame = zVEC3(0.0f);
    int             lookActive = 0;
    int             validityMode = 1;
    int             holdWhenSettled = 0;
    zCVobLight*     debugLight = nullptr;                       // shared, see debugLightShared
    int             rayTestCount = 0;
    float           meleeAzimuthStep = 10.0f;
    int             secondaryCheckPause = 0;
    int             meleeStepActive = 0;
    zVEC3           targetSphereCentre = zVEC3(0.0f);
    float           targetSphereRadius = 0.0f;
    zCVob*          debugDots[80]{};
    zTCamSearchState searchState;
    zTCamSearchResult searchResult;
    int             fallbackActive = 0;

    // ---- module state of the follow step and the searches (one camera AI per process) ----
    static zVEC3    newCamPos;                                  // where the camera is moving to
    static zVEC3    prevMovePos;                                // what the move produced last frame
    static int      moveState;                                  // 2, 3 direct; 4 by the detour point
    static zVEC3    detourPos;
    static float    turnSpeed;
    static zTCamSearchBest searchBest;
    // ---- module state of the frame step, the look and the shoulder steps ----
    static int      fallbackTimerRunning;                       // the target's forward move is being timed
    static float    fallbackTimer;                              // seconds timed so far
    static float    pauseTimer;                                 // seconds since secondaryCheckPause was set
    static zTEXT    savedLookMode;                              // the mode the look event left
    static int      debugKeysHeld;                              // Alt+Ctrl+X down last frame
    static int      lastClearanceSteps;                         // wall-clearance pulls of the last look step

private:
    void            RefillRing(zTCamRing& ring, int window, const zVEC3& point);
    static void     WriteRing(zTCamRing& ring, int window, const zVEC3& point, zVEC3& average);
    void            MirrorSide(bool adjustLimits);
    void            DeriveLimits();
    int             CastRay(const zVEC3& from, const zVEC3& to, zCVob* ignore, int flags, bool counted);
    int             CastRayIgnoring(const zVEC3& from, const zVEC3& to, zCVob* a, zCVob* b, int flags);
    bool            SeesOnScreen(const zVEC3& from, const zVEC3& lookAt, const zVEC3& point) const;
    int             NearestWallPoint(const zVEC3& position, float boxHalf, float radius, bool firstWins, zVEC3& contact) const;
    int             PullInFront(zVEC3& position, const zVEC3& from, const zVEC3& hit);
    zVEC3           HorizontalForward() const;
    zQUAT           LookRotationAt(float azimuth, float elevation) const;
    int             RateCandidate(zTCamSearchState& state, const zQUAT& qBase, const zQUAT& qCand);
    int             RateGridPoint(zTCamSearchState& state, const zQUAT* qBase = nullptr);
    int             GridWalk(int azimuthSign, int elevationSign, bool elevationFirst);
    int             RunSphereSearch(zTCamAxis* azimuth, zTCamAxis* elevation, zTCamAxis* range, bool elevationFirst);
    int             Sweep(float step);
    int             BesideOpponentPass(bool first);
    bool            IsModelTarget() const;
    void            SwitchMeleeMode(const zTEXT& mode);
    int             PlaceMeleeCamera(const zVEC3& position, const zVEC3& direction);
    zCRenderCamera* SceneCamera() const;
    zCRenderCamera* TryPose(const zVEC3& position, const zVEC3& direction, zMAT4& savedTrafo, zCBspVob*& savedVob);
    void            RestorePose(zCRenderCamera* view, const zMAT4& savedTrafo, zCBspVob* savedVob);
    void            DrawOverlay();
    void            PlaceControlDots();
};

// ---- globals of the camera AI ----
extern zCAICamera*      currentCamAI;
extern zCScriptParser*  camScriptParser;
extern int              camChanges;
extern int              camSysNeedsInit;
extern int              eventWord;
extern int              camDebug;
extern float            invalidMarker;

// The camera layer's classes for the class registry.
#include <span>
std::span<const zTClassEntry> zGetCameraClassList();
