// ============================================================================
//  zSimPlayer.cpp - the runner's player mode (see zSimPlayer.h)
// ============================================================================
#include "zSimPlayer.h"

#include "zSimScript.h"

#include "zSimHuman.h"
#include "zSimNpc.h"
#include "oAniNameHint.h"
#include "zConstants.h"
#include "zFrameClock.h"
#include "zMaterial.h"
#include "zModel.h"
#include "zModelTestKit.h"
#include "zModelVisuals.h"
#include "zPolygon.h"
#include "zVob.h"
#include "zVobRigidBody.h"

#include <algorithm>
#include <cstdio>
#include <map>

namespace {

const zVEC3 kForward(0.0f, 0.0f, 1.0f);
// The vob's origin sits this far above the feet, so the value has to agree with the box bottom of
// -100 in zSimBuildFigureOf and with the literal 100 that AddCharacter adds to the feet.
constexpr float kRootHeight = 100.0f;                         // the figure's root above its feet

// Formats a trace number with two decimals, so that lines of different runs can be compared as
// text.
std::string Num(float v)
{
    // A height this large is taken as no surface found and gets a word instead of a row of some
    // thirty digits.
    if (v > 1.0e30f)
        return "none";
    char buf[32];
    std::snprintf(buf, sizeof buf, "%.2f", double(v));
    // A tiny negative value such as -0.004 rounds to "-0.00"; it is written without the sign so
    // that noise around zero does not change the trace. -0.01 keeps its sign.
    return buf[0] == '-' && std::string(buf) == "-0.00" ? "0.00" : buf;
}

// Unit direction in the ground plane, turned from +Z toward +X: 0 gives (0, 0, 1), 90 gives (1, 0,
// 0) and 45 about (0.71, 0, 0.71).
zVEC3 Turned(float degrees)
{
    const float r = degrees * 3.14159265358979f / 180.0f;
    return zVEC3(std::sin(r), 0.0f, std::cos(r));
}

// The least decisions of a human AI: deep water makes it swim, a fall or
// jump ends on the ground, and a requested stop makes it stand.
void RunOn(zCPlayerSimAI& ai)
{
    // Deep water is tested first and returns on every frame the feet are at or under the surface,
    // so neither the landing nor the stop below can pull a swimmer back to standing.
    if (ai.waterLevel == 2 && ai.feetY <= ai.waterY) {
        // The switch is made only on entering the swim state; without this test the swim ani would
        // be started again each frame.
        if (ai.moveState != zMV_STATE_SWIM) {
            ai.SetMoveState(zMV_STATE_SWIM);
            ai.SetPhysicsEnabled(0);
            ai.model->StartAni("S_SWIM", zCModel::zMDL_STARTANI_DEFAULT);
        }
        return;
    }
    // A landing needs a previous frame in the air and no upward speed. A jump starts on the ground
    // with an upward velocity, and without these two conditions it would end in the frame it
    // begins.
    if (ai.IsFlying() && ai.prevMoveState == zMV_STATE_AIR && ai.IsOnGround() && ai.vob->rigidBody->velocity.y <= 0.0f) {
        ai.model->StartAni("S_STAND", zCModel::zMDL_STARTANI_DEFAULT);
        ai.StartAniIfGrounded(ai.model->GetAniInst("S_STAND"));
        ai.SetPhysicsEnabled(0);
        // Physics is off by now, so the figure is put on the position found by the floor detection
        // instead of staying where the fall left it.
        ai.vob->SetWorldPosition(ai.snapPos);
        return;
    }
    if (ai.stopRequest)
        ai.StopIfRequested(ai.model->GetAniInst("S_STAND"));
}

// A named test setup. The build function lays out the level and adds the character to the sim it
// is handed; Setup picks the entry by comparing the name.
struct zTScenario {
    const char*     name;
    void            (*build)(zCPlayerSim& sim);
};

void Start(zCPlayerSim& sim, const char* ani) { sim.StartAni(ani); }

// Each entry lays its geometry, compiles the level, adds the character and only then starts an
// ani, because StartAni does nothing while there is no model. The table's order is also the order
// in which ScenarioNames lists them.
const zTScenario kScenarios[] = {
    { "walk", [](zCPlayerSim& s) {
          s.level.Ground(-2000, -2000, 2000, 2000);
          s.level.Compile();
          s.AddCharacter(zVEC3(0.0f), kForward);
          Start(s, "S_RUN");
      } },
    // Rises of 60 and 70 climbed, 71 refused.
    { "steps", [](zCPlayerSim& s) {
          s.level.Ground(-2000, -2000, 2000, 2000);
          s.level.Block(zVEC3(-200, -10, 150), zVEC3(200, 60, 350));
          // From a top of 60 to one of 130 is the rise of 70; the next block, 130 to 201, is the
          // one of 71.
          s.level.Block(zVEC3(-200, -10, 350), zVEC3(200, 130, 550));
          s.level.Block(zVEC3(-200, -10, 550), zVEC3(200, 201, 750));
          // Stands beside the path: the run goes straight along x = 0 and the figure is 25 wide to
          // each side, so this block at x = 400 is not met.
          s.level.Block(zVEC3(400, -10, 150), zVEC3(600, 80, 350));
          s.level.Compile();
          s.AddCharacter(zVEC3(0.0f), kForward);
          Start(s, "S_RUN");
      } },
    // A drop of 70 followed, one of 71 fallen, and down to the ground.
    { "drops", [](zCPlayerSim& s) {
          s.level.Ground(-2000, -2000, 2000, 2000);
          s.level.Block(zVEC3(-200, -10, -200), zVEC3(200, 221, 200));
          // The feet rest 0.5 above a floor: the drops measure 70 and 71.
          s.level.Block(zVEC3(-200, -10, 200), zVEC3(200, 151.5f, 400));
          // With the feet at 151.5 + 0.5 = 152, a top of 81 makes the drop 71. From 81.5 the last
          // drop to the ground at 0 is 81.5.
          s.level.Block(zVEC3(-200, -10, 400), zVEC3(200, 81, 600));
          s.level.Compile();
          s.AddCharacter(zVEC3(0, 221, 0), kForward);
          Start(s, "S_RUN");
      } },
    { "slope40", [](zCPlayerSim& s) {
          s.level.Ground(-2000, -2000, 2000, 2000);
          s.level.Slope(-200, 200, 100, 0, 40, 600);
          s.level.Compile();
          // The run speed of 150 selects a figure of its own, since Figure keeps one prototype per
          // speed.
          s.AddCharacter(zVEC3(0.0f), kForward, 150.0f);
          Start(s, "S_RUN");
      } },
    // Standing still on a 45 degree slope, facing uphill: it slides backwards.
    { "slope45", [](zCPlayerSim& s) {
          s.level.Ground(-2000, -2000, 2000, 2000);
          s.level.Slope(-200, 200, 0, 0, 45, 600);
          s.level.Compile();
          // On a 45 degree slope starting at z = 0 the height equals z, so (300, 300) puts the
          // feet on the surface.
          s.AddCharacter(zVEC3(0, 300, 300), kForward);
          Start(s, "S_STAND");
      } },
    { "slope60", [](zCPlayerSim& s) {
          s.level.Ground(-2000, -2000, 2000, 2000);
          s.level.Slope(-200, 200, 0, 0, 60, 400);
          s.level.Compile();
          // The height is 200 * tan(60) = 346.41, the slope's surface at z = 200. Facing is
          // reversed, so the figure looks downhill here, unlike in slope45.
          s.AddCharacter(zVEC3(0, 346.41f, 200), kForward.Negated());
          Start(s, "S_STAND");
      } },
    // Into water 50 deep: wading.
    { "wade", [](zCPlayerSim& s) {
          s.level.Ground(-2000, -2000, 2000, 2000);
          // The water begins at z = 200, so the run starts on dry ground and enters it on the way.
          s.level.WaterSurface(-300, 200, 300, 800, 50);
          s.level.Compile();
          s.AddCharacter(zVEC3(0.0f), kForward);
          Start(s, "S_RUN");
      } },
    // A fall from above into water 151 deep: splash, drag, deep water.
    { "swim", [](zCPlayerSim& s) {
          s.level.Ground(-2000, -2000, 2000, 2000);
          s.level.WaterSurface(-500, -500, 500, 500, 151);
          s.level.Compile();
          // The feet start 149 above the surface at 151, which leaves a free fall before the water
          // is reached.
          s.AddCharacter(zVEC3(0, 300, 0), kForward);
          Start(s, "S_STAND");
      } },
    // A corridor 36 wide: both side probes hit.
    { "corridor", [](zCPlayerSim& s) {
          s.level.Ground(-2000, -2000, 2000, 2000);
          s.level.Wall(zVEC3(-18, 0, 500), zVEC3(1, 0, 0), 1200, 0, 300);
          s.level.Wall(zVEC3(18, 0, 500), zVEC3(-1, 0, 0), 1200, 0, 300);
          s.level.Compile();
          // Starting at x = 2 leaves 16 to one wall and 20 to the other. The collision box is 50
          // wide, more than the corridor's 36, so it overlaps both.
          s.AddCharacter(zVEC3(2, 0, 0), kForward);
          Start(s, "S_RUN");
      } },
    // Along a wall into the inside corner it makes with another: stop.
    { "corner", [](zCPlayerSim& s) {
          s.level.Ground(-2000, -2000, 2000, 2000);
          s.level.Wall(zVEC3(0, 0, 200), zVEC3(0, 0, -1), 800, 0, 300);
          // This wall is 15 to the side of the path, nearer than the box's half width of 25, so
          // the figure touches it from the start and meets the other wall ahead.
          s.level.Wall(zVEC3(15, 0, 0), zVEC3(-1, 0, 0), 800, 0, 300);
          s.level.Compile();
          s.AddCharacter(zVEC3(0.0f), kForward);
          Start(s, "S_RUN");
      } },
    // At a wall under 45 degrees: it slides along and turns away.
    { "wall45", [](zCPlayerSim& s) {
          s.level.Ground(-2000, -2000, 2000, 2000);
          s.level.Wall(zVEC3(0, 0, 200), zVEC3(0, 0, -1), 2000, 0, 300);
          s.level.Compile();
          // Heading equally along x and z, the undisturbed path would cross the wall's plane at x
          // = 200, far from the wall's ends.
          s.AddCharacter(zVEC3(0.0f), Turned(45));
          Start(s, "S_RUN");
      } },
    // A jump at a wall whose top is within the hands' reach: hang.
    { "ledge", [](zCPlayerSim& s) {
          s.level.Ground(-2000, -2000, 2000, 2000);
          s.level.Block(zVEC3(-300, -10, 60), zVEC3(300, 230, 400));
          s.level.Compile();
          s.AddCharacter(zVEC3(0.0f), kForward);
          Start(s, "S_JUMP");
          // The launch velocity has to be set before the physics is started with it, and ai exists
          // only after AddCharacter.
          s.ai->velocity = zVEC3(0, 350, 150);
          s.ai->StartPhysicsWithVelocity();
      } },
    // Running at the edge of a chasm: moved back, stopped.
    { "chasm", [](zCPlayerSim& s) {
          s.level.Ground(-2000, -2000, 2000, 300);
          // The same ground goes on from z = 300, but 2000 lower, so the floor probes still find a
          // floor, only far down.
          s.level.Ground(-2000, 300, 2000, 2000, -2000);
          s.level.Compile();
          s.AddCharacter(zVEC3(0.0f), kForward);
          Start(s, "S_RUN");
      } },
};

} // namespace

// ----------------------------------------------------------------------------
//  The AI of a run
// ----------------------------------------------------------------------------

void zCPlayerSimAI::DoAI(zCVob* frameVob, int&)
{
    // The return comes before BeginFrame, so a hanging frame skips the whole sequence, EndFrame
    // included, and no half-opened frame is left behind.
    if (model && oIsAniActiveByName(*model, "S_HANG"))
        return;                                                 // hanging is the human controller's business
    BeginFrame(frameVob);
    DetectFloorAndWater();
    CheckFallOrStep();
    // When a collision was handled, the air state and the decision are skipped for this frame, so
    // that decide does not override the reaction. EndFrame runs in both cases.
    if (!ReactToCollision()) {
        UpdateAirState();
        if (decide)
            decide(*this);
    }
    EndFrame();
}

// ----------------------------------------------------------------------------
//  zCPlayerSim
// ----------------------------------------------------------------------------

zCPlayerSim::zCPlayerSim()
{
    zInstallModelVisuals();
    // The trace hook is a plain function without a sim argument; RecordText finds its sim through
    // this static pointer. Only one sim may therefore live at a time: a second one would take over
    // the texts, and its destructor would clear the hook for both.
    current = this;
    zCAIPlayer::traceHook = RecordText;
}

zCPlayerSim::~zCPlayerSim()
{
    // The active camera is a global pointer to a member of this sim; it is cleared only if it is
    // still this one, so that a camera set by others stays.
    if (zCRenderCamera::activeCam == &camera)
        zCRenderCamera::activeCam = nullptr;
    zCAIPlayer::traceHook = nullptr;
    current = nullptr;
    // Drops the reference the cache itself holds. Each model was given one of its own in Figure,
    // so the prototypes need not end here.
    for (auto& [speed, proto] : figures)
        proto->Release();
    if (humanFigure)
        humanFigure->Release();
}

const std::vector<std::string>& zCPlayerSim::ScenarioNames()
{
    // Built once on the first call and then shared; the basic scenarios come first, the human ones
    // after them.
    static const std::vector<std::string> names = [] {
        std::vector<std::string> out;
        for (const zTScenario& s : kScenarios)
            out.push_back(s.name);
        for (const zTHumanScenario& s : zSimHumanScenarios())
            out.push_back(s.name);
        return out;
    }();
    return names;
}

// The first match wins, so a basic scenario hides a human one of the same name. An unknown name
// returns false and leaves the sim without a level or character.
bool zCPlayerSim::Setup(const std::string& scenario)
{
    for (const zTScenario& s : kScenarios)
        if (scenario == s.name) {
            s.build(*this);
            return true;
        }
    for (const zTHumanScenario& s : zSimHumanScenarios())
        if (scenario == s.name) {
            s.build(*this);
            return true;
        }
    return false;
}

// Puts the simple figure with the RunOn decisions into the level. The position is that of the
// feet; the vob itself goes 100 higher, where its origin belongs. The camera is placed 250 above
// the feet and 300 behind the facing direction.
zCVob* zCPlayerSim::AddCharacter(const zVEC3& feet, const zVEC3& at, float runSpeed)
{
    model = new zCModel(Figure(runSpeed));
    model->rootPosLocal = zVEC3(0, kRootHeight, 0);
    player = new zCVob;
    player->SetVisual(model);
    player->SetStaticCollision(true);
    player->SetSleepMode(zVOB_AWAKE);
    level.world.InsertVob(player);
    player->SetWorldPosition(feet + zVEC3(0, 100, 0));
    player->FaceDirection(at);
    ai = new zCPlayerSimAI;
    ai->frameCounter = 0;                                       // as human characters start
    ai->decide = RunOn;
    player->ai = ai;
    ai->SetVob(player);
    ai->SetCollisionEnabled(1);
    PlaceCamera(feet + zVEC3(0, 250, 0) - at * 300.0f);
    return player;
}

// The counterpart of AddCharacter for the human controller. A caller may pass its own controller;
// with null a zCHumanSimAI is made and also kept in human, which otherwise stays as it was.
// humanCtrl is set either way, and that is what Mover looks at.
zCVob* zCPlayerSim::AddHuman(const zVEC3& feet, const zVEC3& at, oCAniCtrl_Human* ctrl)
{
    if (!humanFigure)
        humanFigure = zSimBuildHumanFigure();
    // One reference for the new model; the sim keeps the one from building and gives it back in
    // the destructor.
    humanFigure->refCtr++;
    model = new zCModel(humanFigure);
    model->rootPosLocal = zVEC3(0, kRootHeight, 0);
    humanNpc = new zCSimNpc;
    humanNpc->model = model;
    humanNpc->player = true;
    player = humanNpc;
    player->SetVisual(model);
    player->SetStaticCollision(true);
    player->SetSleepMode(zVOB_AWAKE);
    level.world.InsertVob(player);
    player->SetWorldPosition(feet + zVEC3(0, kRootHeight, 0));
    player->FaceDirection(at);
    if (!ctrl)
        ctrl = human = new zCHumanSimAI;
    humanCtrl = ctrl;
    player->ai = ctrl;
    ctrl->SetVob(humanNpc);
    ctrl->SetCollisionEnabled(1);
    ctrl->StartStandAni();
    PlaceCamera(feet + zVEC3(0, 250, 0) - at * 300.0f);
    return player;
}

// The AI whose state is traced, the human controller before the simple one. It is null until a
// character has been added, so callers have to test it.
const zCAIPlayer* zCPlayerSim::Mover() const
{
    if (humanCtrl)
        return humanCtrl;
    return ai;
}

zCModelPrototype* zCPlayerSim::Figure(float runSpeed)
{
    // A reference into the map: assigning to it below stores the new prototype in the cache. A
    // speed not seen before yields a null entry first.
    zCModelPrototype*& proto = figures[runSpeed];
    if (!proto)
        proto = zSimBuildFigure(runSpeed);
    // The map keeps the reference from building; this one goes to the caller, here the model made
    // from the prototype.
    proto->refCtr++;
    return proto;
}

// Makes a prototype of a root and five child nodes without meshes, then one ani per entry. The
// caller owns one reference to the result.
zCModelPrototype* zSimBuildFigureOf(const char* protoName, std::span<const zTSimFigureAni> anis)
{
    // Nodes below the root: the head's node is the top of the head (a node
    // without a mesh has a point for its box), hands and feet.
    static const struct { zTEXT name; zVEC3 at; } kNodes[] = {
        { zMDL_NODE_NAME_HEAD, zVEC3(0, 100, 0) },   { zMDL_NODE_NAME_R_HAND, zVEC3(15, 60, 20) },
        { zMDL_NODE_NAME_L_HAND, zVEC3(-15, 60, 20) }, { zMDL_NODE_NAME_R_FOOT, zVEC3(10, -95, 5) },
        { zMDL_NODE_NAME_L_FOOT, zVEC3(-10, -95, 5) },
    };
    zCModelProtoBuilder b({ -1, 0, 0, 0, 0, 0 }, protoName);
    for (size_t i = 0; i < std::size(kNodes); i++) {
        // Node 0 is the root, so entry i of the table describes node i + 1; the position function
        // below undoes this shift with node - 1.
        b.proto->nodeList[int(i) + 1]->nodeName = kNodes[i].name;
        b.proto->nodeList[int(i) + 1]->trafo.SetTranslation(kNodes[i].at);
    }
    b.proto->bbox3D = zAABB3D{ zVEC3(-25, -100, -25), zVEC3(25, 100, 25) };
    // The collision box leaves out the legs' lower half, so that feet resting
    // on a floor or a gentle slope do not count as a collision: the movement
    // AI keeps them there by itself.
    b.proto->bbox3DCollDet = zAABB3D{ zVEC3(-25, -50, -25), zVEC3(25, 100, 25) };
    constexpr float kFps = 25.0f;
    for (const zTSimFigureAni& a : anis) {
        // Copied out so that the position function holds plain values and does not depend on the
        // loop's entry.
        const float rise = a.rise, forward = a.forward;
        // An ani without a successor names itself as the next one and so loops. Only the root
        // moves, by rise and forward per frame; the other nodes keep their fixed places.
        b.Add({ .name = a.name, .frames = a.frames, .fps = kFps, .flags = a.flags, .next = a.next ? a.next : a.name,
                .pos = [rise, forward](int frame, int node) {
                    return node == 0 ? zVEC3(0, kRootHeight + rise * float(frame), forward * float(frame))
                                     : kNodes[node - 1].at;
                } });
    }
    b.Link();
    b.proto->refCtr++;                                          // the caller's; the builder drops its own
    return b.proto;
}

zCModelPrototype* zSimBuildFigure(float runSpeed)
{
    // Every ani loops and moves the root (flag M): the root stays at its
    // height and only the run carries it forward, over a minute of frames so
    // that no scenario sees its loop.
    static const struct { const char* name; const char* flags; } kAnis[] = {
        { "S_STAND", "M" }, { "S_RUN", "M" }, { "S_JUMP", "MF" }, { "S_FALLDN", "MF" }, { "S_SLIDE", "M" },
        { "S_SLIDEB", "M" }, { "S_HANG", "M" }, { "T_OOPS", "M" }, { "S_SWIM", "M" },
    };
    std::vector<zTSimFigureAni> anis;
    for (const auto& a : kAnis) {
        // With a speed of 0 the run becomes a single standing frame like the others.
        const bool run = std::string(a.name) == "S_RUN" && runSpeed != 0.0f;
        // The 25 must equal kFps in zSimBuildFigureOf. A speed of 150 gives 150 / 25 = 6 units per
        // frame, and 1500 frames last 60 seconds.
        anis.push_back({ a.name, run ? 1500 : 1, a.flags, nullptr, 0.0f, run ? runSpeed / 25.0f : 0.0f });
    }
    return zSimBuildFigureOf("SIMFIGURE", anis);
}

void zCPlayerSim::StartAni(const char* name)
{
    if (model)
        model->StartAni(name, zCModel::zMDL_STARTANI_DEFAULT);
}

// Names of the anis playing now. Those fading out are left out, so during a blend the old ani no
// longer counts. Without a model the list is empty.
std::vector<std::string> zCPlayerSim::ActiveAnis() const
{
    std::vector<std::string> names;
    for (int i = 0; model && i < model->numActiveAnis; i++)
        if (model->aniChannels[i]->IsActive() && !model->aniChannels[i]->IsFadingOut())
            names.push_back(model->aniChannels[i]->protoAni->aniName.c_str());
    return names;
}

// The first call creates the camera's vob, later ones only move it. Each call makes this camera
// the active one.
void zCPlayerSim::PlaceCamera(const zVEC3& pos)
{
    if (!camVob) {
        camVob = new zCVob;
        level.world.InsertVob(camVob);
        camera.SetVob(camVob);
    }
    camVob->SetWorldPosition(pos);
    zCRenderCamera::activeCam = &camera;
}

// Called by the trace hook for whatever player AI reports; the text is copied and waits for
// TraceLine until the next Frame clears it.
void zCPlayerSim::RecordText(const zCAIPlayer&, const zTEXT& text)
{
    if (current)
        current->texts.push_back(text.c_str());
}

// Advances the character by one step. The rays, damages and anis are noted before the activity
// because TraceLine reports differences to them; taken afterwards, they would show no change at
// all.
void zCPlayerSim::Frame(float stepMs)
{
    texts.clear();
    raysBefore = Mover() ? Mover()->numRays : 0;
    damagesBefore = humanNpc ? humanNpc->fallDamages.size() : 0;
    anisBefore = ActiveAnis();
    zframeClock.SetFrameTime(stepMs);
    if (player)
        player->DoFrameActivity();
}

// Describes the frame that Frame has just run, so it has to be called before the next one. Without
// a character the line is empty.
std::string zCPlayerSim::TraceLine(int frame) const
{
    const zCAIPlayer* ai = Mover();
    if (!player || !ai)
        return "";
    const zVEC3 p = player->GetWorldPosition();
    char bits[8];
    std::snprintf(bits, sizeof bits, "%02x", unsigned(ai->stateBits));
    // numRays is a running count, so the line shows the rays of this frame alone as the difference
    // to the count noted in Frame.
    std::string line = std::to_string(frame) + " pos " + Num(p.x) + " " + Num(p.y) + " " + Num(p.z) + " floor "
                       + Num(ai->floorY) + " ceil " + Num(ai->ceilingY) + " water " + std::to_string(ai->waterLevel)
                       + " move " + std::to_string(ai->moveState) + " bits " + bits + " stop "
                       + std::to_string(ai->stopRequest) + " phys " + std::to_string(int(player->physicsEnabled))
                       + " rays " + std::to_string(ai->numRays - raysBefore) + " anis";
    // Only anis that were not active at the frame's start are listed, so one that merely goes on
    // playing adds nothing.
    for (const std::string& name : ActiveAnis())
        if (std::find(anisBefore.begin(), anisBefore.end(), name) == anisBefore.end())
            line += " " + name;
    for (const std::string& t : texts)
        line += " | " + t;
    // The damages pile up over the run; starting at the size noted before the frame picks out the
    // new ones.
    for (size_t i = damagesBefore; humanNpc && i < humanNpc->fallDamages.size(); i++)
        line += " | fall damage " + Num(humanNpc->fallDamages[i]);
    return line;
}

std::vector<unsigned char> zCPlayerSim::Shot()
{
    return zSimTopDownShot(level.world, player, { player }, 10000.0f);
}

std::vector<std::string> zCPlayerSim::Run(const std::string& scenario, int frames, float stepMs, int shotFrame,
                                          std::vector<unsigned char>* shot)
{
    std::vector<std::string> lines;
    // The frame clock is global, so it is reset before the sim is built; otherwise time from an
    // earlier run would carry into this one.
    zframeClock.Reset();
    zCPlayerSim sim;
    // An unknown scenario gives an empty list, which is how the caller can tell it from a run with
    // frames.
    if (!sim.Setup(scenario))
        return lines;
    for (int i = 0; i < frames; i++) {
        sim.Frame(stepMs);
        lines.push_back(sim.TraceLine(i));
        // Frames count from 0 and the picture shows the state after that frame. A negative
        // shotFrame matches none.
        if (i == shotFrame && shot)
            *shot = sim.Shot();
    }
    return lines;
}
