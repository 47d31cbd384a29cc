// ============================================================================
//  zSimCamera.cpp - the runner's camera mode (see zSimCamera.h)
// ============================================================================
#include "zSimCamera.h"

#include "zAICamera.h"
#include "zFrameClock.h"
#include "zModel.h"
#include "zModelVisuals.h"
#include "zParser.h"
#include "zRndGlide_Headless.h"
#include "zRndGlide_Lib.h"
#include "zSimPlayer.h"
#include "zView.h"
#include "zVob.h"
#include "zWorld.h"

#include <cmath>
#include <cstdio>
#include <filesystem>
#include <optional>

namespace {

// Returned by the look scenario's step together with zCAM_EVENT_LOOK; it is one of the look bits
// between 0x80000 and 0x800000.
constexpr int kLookLeft = 0x400000;

// Moves the target by `by` and turns it by `degrees` about y.
void Move(zCCameraSim& s, const zVEC3& by, float degrees = 0.0f)
{
    // The shift is taken in world axes and is not turned by the angle, so a caller that wants to
    // go forward passes a vector along the target's facing, as Walk does.
    zCVob* t = s.target;
    if (degrees != 0.0f) {
        const zVEC3 at = t->GetWorldAtVector();
        const float r = degrees * 3.14159265358979f / 180.0f;
        // A positive angle turns from +z towards +x: facing (0, 0, 1) turned by 90 degrees gives
        // (1, 0, 0). The height part is dropped, which keeps the target upright.
        t->FaceDirection(zVEC3(at.x * std::cos(r) + at.z * std::sin(r), 0.0f, at.z * std::cos(r) - at.x * std::sin(r)));
    }
    t->SetWorldPosition(t->GetWorldPosition() + by);
}

// A step walking forward at `speed` units a second.
int Walk(zCCameraSim& s, float speed, float ms)
{
    // At 150 units a second a frame of 40 ms moves the target 6 units.
    Move(s, s.target->GetWorldAtVector() * (speed * ms / 1000.0f));
    return zCAM_EVENT_FORWARD;
}

// A row of the scenario table. Setup calls build once; build lays out the level, sets the step and
// adds the target. Being a plain function pointer, it can take a lambda only if that captures
// nothing, so whatever it needs must come through the sim.
struct zTCamScenario {
    const char*     name;
    void            (*build)(zCCameraSim& sim);
    bool            board = false;                              // runs only with the board up
};

const zTCamScenario kScenarios[] = {
    { "walk", [](zCCameraSim& s) {
          s.level.Ground(-4000, -4000, 4000, 4000);
          s.level.Compile();
          s.AddTarget(zVEC3(0.0f));
          s.step = [](zCCameraSim& c, int) { return Walk(c, 150.0f, zframeClock.frameTimeFloat); };
      } },
    { "run", [](zCCameraSim& s) {
          s.level.Ground(-4000, -4000, 4000, 4000);
          s.level.Compile();
          s.AddTarget(zVEC3(0.0f));
          s.step = [](zCCameraSim& c, int) { return Walk(c, 500.0f, zframeClock.frameTimeFloat); };
      } },
    // Walking, then put 6 m aside at once: a cut.
    { "teleport", [](zCCameraSim& s) {
          s.level.Ground(-4000, -4000, 4000, 4000);
          s.level.Compile();
          s.AddTarget(zVEC3(0.0f));
          s.step = [](zCCameraSim& c, int frame) {
              // The jump is added to the usual walking step of the same frame, and forward is
              // still reported, so the camera gets no event that tells it of the jump.
              if (frame == 25)
                  Move(c, zVEC3(600.0f, 0.0f, 0.0f));
              return Walk(c, 150.0f, zframeClock.frameTimeFloat);
          };
      } },
    { "stand", [](zCCameraSim& s) {
          s.level.Ground(-4000, -4000, 4000, 4000);
          s.level.Block(zVEC3(-300, -10, 300), zVEC3(-100, 250, 500));
          s.level.Compile();
          s.AddTarget(zVEC3(0.0f));
          s.step = [](zCCameraSim&, int) { return 0; };
      } },
    // Backing up to a wall: the camera has no room behind.
    { "wall", [](zCCameraSim& s) {
          s.level.Ground(-4000, -4000, 4000, 4000);
          s.level.Wall(zVEC3(0, 0, -150), zVEC3(0, 0, 1), 1200, 0, 400);
          s.level.Compile();
          s.AddTarget(zVEC3(0.0f));
          s.step = [](zCCameraSim& c, int) {
              // Tested before the move, so the last step may go a little past -90. With frames of
              // 40 ms the steps are 4 units: at -88 it still moves, at -92 it stands, 58 units
              // short of the wall at -150.
              if (c.target->GetWorldPosition().z <= -90.0f)
                  return 0;
              // The negative factor moves the target against its facing, so it goes on looking
              // along +z while it backs up.
              Move(c, c.target->GetWorldAtVector() * (-100.0f * zframeClock.frameTimeFloat / 1000.0f));
              return int(zCAM_EVENT_BACKWARD);
          };
      } },
    // A corridor 180 wide, the target walking along it and turning in it.
    { "corridor", [](zCCameraSim& s) {
          s.level.Ground(-4000, -4000, 4000, 4000);
          s.level.Wall(zVEC3(-90, 0, 400), zVEC3(1, 0, 0), 1600, 0, 300);
          s.level.Wall(zVEC3(90, 0, 400), zVEC3(-1, 0, 0), 1600, 0, 300);
          s.level.Compile();
          s.AddTarget(zVEC3(0.0f));
          s.step = [](zCCameraSim& c, int frame) {
              // 30 frames of 6 degrees make a half turn of 180 degrees on the spot; from frame 70
              // the target walks back the way it came.
              if (frame >= 40 && frame < 70) {
                  Move(c, zVEC3(0.0f), 6.0f);
                  return int(zCAM_EVENT_TURNRIGHT);
              }
              return Walk(c, 150.0f, zframeClock.frameTimeFloat) ;
          };
      } },
    // Standing in the open, looking around to the left for a second.
    { "look", [](zCCameraSim& s) {
          s.level.Ground(-4000, -4000, 4000, 4000);
          s.level.Compile();
          s.AddTarget(zVEC3(0.0f));
          // 25 frames, 10 to 34, which make one second at 40 ms a frame; another frame time
          // changes how long the look lasts.
          s.step = [](zCCameraSim&, int frame) { return frame >= 10 && frame < 35 ? zCAM_EVENT_LOOK | kLookLeft : 0; };
      } },
    // Shut in a closet: no place for the camera is free, the search fails.
    { "blocked", [](zCCameraSim& s) {
          s.level.Ground(-4000, -4000, 4000, 4000);
          // The four side blocks leave a shaft of 80 by 80 units around the target, from -40 to 40
          // in x and z, and the fifth closes it at height 260.
          s.level.Block(zVEC3(-120, -10, -120), zVEC3(-40, 260, 120));
          s.level.Block(zVEC3(40, -10, -120), zVEC3(120, 260, 120));
          s.level.Block(zVEC3(-40, -10, -120), zVEC3(40, 260, -40));
          s.level.Block(zVEC3(-40, -10, 40), zVEC3(40, 260, 120));
          s.level.Block(zVEC3(-120, 260, -120), zVEC3(120, 300, 120));
          s.level.Compile();
          s.AddTarget(zVEC3(0.0f));
          s.step = [](zCCameraSim&, int) { return 0; };
      } },
    // The target standing in a fight with three opponents before it: the
    // melee camera with its debug display (the fans of control dots) on.
    { "melee3", [](zCCameraSim& s) {
          s.level.Ground(-4000, -4000, 4000, 4000);
          s.level.Compile();
          // Added before the target because AddTarget runs the start function, which needs the
          // list of opponents already filled.
          for (const zVEC3& feet : { zVEC3(-160, 0, 300), zVEC3(0, 0, 350), zVEC3(160, 0, 300) })
              s.AddOpponent(feet);
          // Must be set before AddTarget, whose Rewind calls it at once; set later, the first
          // set-up would stay in the normal mode.
          s.start = [](zCCameraSim& c) {
              zCArray<zCVob*> list;
              for (zCVob* vob : c.opponents)
                  list.Append(vob);
              c.cam->SetMode(CAMMODMELEE, list);
              zTEXT reply;
              c.cam->EvalConsole("TOGGLE CAMDEBUG", reply);
          };
          s.AddTarget(zVEC3(0.0f));
          s.step = [](zCCameraSim&, int) { return 0; };
      }, true },
};

// Compares whole names, case included. The pointer leads into the constant table, so it stays
// valid and nobody frees it; an unknown name gives null.
const zTCamScenario* FindScenario(const std::string& name)
{
    for (const zTCamScenario& s : kScenarios)
        if (name == s.name)
            return &s;
    return nullptr;
}

std::string Num(float v)
{
    char buf[32];
    std::snprintf(buf, sizeof buf, "%.2f", double(v));
    // A small negative value such as -0.001 prints as "-0.00"; it is written as "0.00" so that the
    // sign of a rounded zero makes no difference between traces.
    return std::string(buf) == "-0.00" ? "0.00" : buf;
}

std::string Vec(const zVEC3& v) { return Num(v.x) + " " + Num(v.y) + " " + Num(v.z); }

} // namespace

bool zSimReadCameraScript(const std::string& dataDir)
{
    zCAICamera::ResetStatics();
    // The shipped modes, read where the script set lies; nothing written there.
    std::error_code error;
    // The working directory belongs to the whole process. It is put back after the parse, without
    // which a relative dataDir would no longer resolve on the next call.
    const auto previous = std::filesystem::current_path(error);
    std::filesystem::current_path(dataDir + "/scripts", error);
    if (error)
        return false;
    camScriptParser = new zCScriptParser(100);
    camScriptParser->EnableTreeSave(0);
    camScriptParser->EnableImageSave(0);
    camScriptParser->Parse("camera.src");
    camScriptParser->Link();
    std::filesystem::current_path(previous, error);
    return true;
}

// The caller owns the camera returned and must delete it. The reset touches state shared by all
// camera AIs, so an earlier camera should be gone by then, as Rewind sees to.
zCAICamera* zSimFollowCamera(zCWorld& world, zCRenderCamera& renderCamera, zCVob* camVob, zCVob* target)
{
    zCScriptParser* parser = camScriptParser;                  // the modes stay read
    // With the global pointer null during the reset, the reset cannot reach the parser and the
    // modes it holds; it is put back before SetMode needs them.
    camScriptParser = nullptr;
    zCAICamera::ResetStatics();
    camScriptParser = parser;
    auto* cam = new zCAICamera;
    cam->renderCamera = &renderCamera;
    cam->SetWorld(&world);
    cam->SwitchCamera(camVob, 1);
    cam->prevCamVob = camVob;
    // The player's set-up: the target alone, a cut, the normal mode.
    cam->ClearTargetList();
    cam->SetTarget(target);
    int cut = zCAM_EVENT_CUT;
    cam->SetEventFlags(cut);
    cam->SetMode(CAMMODNORMAL, zCArray<zCVob*>());
    return cam;
}

zCSimBoard::zCSimBoard()
{
    zRndHeadless_Up("voodoo2");
    // 16 bits a pixel is the form FrontBufferTga unpacks, 5 bits red, 6 green and 5 blue; the two
    // must be changed together.
    zCView::SetVideoMode(kWidth, kHeight, 16);
    zCWorld::InstallRenderCalls();
}

// The global camera pointer and the installed vob calls are cleared first, then the views go, then
// the board, and the Glide library last, so that nothing is taken away before what uses it.
zCSimBoard::~zCSimBoard()
{
    zCRenderCamera::activeCam = nullptr;
    zCRenderCamera::vobCalls = zTCameraVobCalls{};
    zCView::ResetState();
    zRndHeadless_Down();
    FreeGlideLibrary();
}

zCCameraSim::zCCameraSim(const std::string& dataDir) : dataDir(dataDir)
{
    zInstallModelVisuals();
    zCAICamera::ResetStatics();
    // The sim holds one reference to the figure itself, and AddTarget and AddOpponent add one for
    // each model they make.
    figure = zSimBuildFigure(0.0f);
}

// Runs before the members are destroyed, so the level's world, with the target and the opponents,
// is still there. The active camera is cleared only if it is this sim's own, as another may have
// been set since.
zCCameraSim::~zCCameraSim()
{
    if (zCRenderCamera::activeCam == &renderCamera)
        zCRenderCamera::activeCam = nullptr;
    delete cam;
    zCAICamera::ResetStatics();
    figure->Release();
}

const std::vector<std::string>& zCCameraSim::ScenarioNames()
{
    static const std::vector<std::string> names = [] {
        std::vector<std::string> out;
        for (const zTCamScenario& s : kScenarios)
            out.push_back(s.name);
        return out;
    }();
    return names;
}

bool zCCameraSim::NeedsBoard(const std::string& scenario)
{
    const zTCamScenario* s = FindScenario(scenario);
    // An unknown name needs no board; Run finds out about it when Setup fails.
    return s && s->board;
}

bool zCCameraSim::Setup(const std::string& scenario)
{
    const zTCamScenario* s = FindScenario(scenario);
    if (!s)
        return false;
    // Read before the build, because the build ends in AddTarget, which already sets the camera to
    // a mode of the script.
    if (!zSimReadCameraScript(dataDir))
        return false;
    // Placed before the build, which compiles the level; blocks added later would miss that step.
    AddClutter();
    s->build(*this);
    if (zCView::s_screen)
        level.world.ComputeStaticVertexLight();                 // lit for the pictures; the rays see no light
    return true;
}

void zCCameraSim::AddClutter()
{
    // A square grid over the ground of 8,000 by 8,000; the paths run within
    // 800 of the origin across x and from -800 to 1,600 along z.
    const int perSide = int(std::ceil(std::sqrt(double(clutterBlocks) * 1.2)));
    // For no blocks perSide is 0; the 1 avoids a division by zero, and the loop below then ends
    // before its first remainder.
    const float span = 8000.0f / float(perSide > 0 ? perSide : 1);
    // The limit of two rounds over the grid ends the loop even if too few cells are free; in the
    // second round the remainders lead back to the same centres.
    for (int i = 0, placed = 0; placed < clutterBlocks && i < perSide * perSide * 2; i++) {
        const float x = -4000.0f + (float(i % perSide) + 0.5f) * span;
        const float z = -4000.0f + (float((i / perSide) % perSide) + 0.5f) * span;
        if (std::fabs(x) < 800.0f && z > -800.0f && z < 1600.0f)
            continue;
        // The heights run through seven values, 40 to 160 in steps of 20.
        level.Block(zVEC3(x - 10, -10, z - 10), zVEC3(x + 10, 40.0f + float(i % 7) * 20.0f, z + 10));
        placed++;
    }
}

// Ends in Rewind, which creates the camera and calls start, so the opponents and start must be in
// place before this.
void zCCameraSim::AddTarget(const zVEC3& feet)
{
    // Counted for the new model, on top of the sim's own reference, which the destructor gives
    // back.
    figure->refCtr++;
    target = new zCVob;
    target->SetVisual(new zCModel(figure));
    level.world.InsertVob(target);
    camVob = new zCVob;
    level.world.InsertVob(camVob);
    renderCamera.SetVob(camVob);
    if (zCView::s_screen)
        renderCamera.SetTargetView(zCView::s_screen);
    renderCamera.SetFarClipZ(5000.0f);
    startFeet = feet;
    Rewind();
}

zCVob* zCCameraSim::AddOpponent(const zVEC3& feet)
{
    figure->refCtr++;
    zCVob* vob = new zCVob;
    vob->SetVisual(new zCModel(figure));
    level.world.InsertVob(vob);
    // A vob's position lies 100 units above the feet of the figure; Rewind adds the same offset
    // for the target.
    vob->SetWorldPosition(feet + zVEC3(0, 100, 0));
    vob->FaceDirection(zVEC3(0, 0, -1));
    opponents.push_back(vob);
    return vob;
}

void zCCameraSim::Rewind()
{
    if (!target)
        return;
    target->SetWorldPosition(startFeet + zVEC3(0, 100, 0));
    target->FaceDirection(zVEC3(0, 0, 1));
    camVob->SetWorldPosition(startFeet + zVEC3(0, 100, -150));
    // The old camera goes before zSimFollowCamera resets the statics and makes the new one. On the
    // first call there is none, and deleting null does nothing.
    delete cam;
    cam = zSimFollowCamera(level.world, renderCamera, camVob, target);
    // Run last, so that a mode chosen by the scenario replaces the normal mode just set.
    if (start)
        start(*this);
    frame = 0;
}

void zCCameraSim::Frame(float stepMs)
{
    // Set before the step, since the scenarios work out their distance from the clock's frame
    // time.
    zframeClock.SetFrameTime(stepMs);
    // The step gets the number before it is raised, so the first frame is 0.
    eventsOfFrame = step ? step(*this, frame) : 0;
    if (eventsOfFrame) {
        int code = eventsOfFrame;
        cam->SetEventFlags(code);
    }
    int done = 0;
    cam->DoAI(camVob, done);
    frame++;
}

std::vector<unsigned char> zCCameraSim::ShotFrame(float stepMs)
{
    zCRnd_Glide* rnd = dynamic_cast<zCRnd_Glide*>(zrenderer);
    if (!rnd || !zCView::s_screen) {
        // Without a picture the frame still runs, so the trace goes on just as it would with
        // Frame.
        Frame(stepMs);
        return {};
    }
    zTRGBA background{ 0, 0, 0, 255 };
    // Cleared before the frame and not after it, because the camera may already draw while it
    // runs.
    rnd->Vid_Clear(background);
    Frame(stepMs);
    // The boxes red, the target's and the opponents': drawn here in the
    // board's colour form rather than by the world (which the debug display
    // may have asked to), depth-tested like the world's lines.
    std::vector<zCVob*> fighters = opponents;
    fighters.push_back(target);
    std::vector<int> flags;
    // The world must not draw these boxes itself, so their switches are kept, turned off for the
    // render and put back below.
    for (zCVob* vob : fighters) {
        flags.push_back(vob->drawBBox3D);
        vob->drawBBox3D = 0;
    }
    level.world.Render(&renderCamera);
    // The level's drawing covers what the camera drew during its frame: the
    // control dots once more (nothing when they are off), over the level.
    cam->DrawControlDots();
    zlineCache.Flush(zCView::s_screen);
    constexpr int kRed565 = 0xF800;
    for (size_t i = 0; i < fighters.size(); i++) {
        zCRenderCamera::DrawBBox3D(fighters[i]->bbox3DWS, kRed565);
        fighters[i]->drawBBox3D = flags[i] & 1;
    }
    // FrontBufferTga reads the front buffer, so the finished picture has to be brought there
    // first.
    rnd->Vid_Blit();
    return zCSimBoard::FrontBufferTga();
}

std::vector<unsigned char> zCSimBoard::FrontBufferTga()
{
    const std::vector<uint16_t> pixels = zRndHeadless_ReadBuffer(GR_BUFFER_FRONTBUFFER);
    const int w = kWidth, h = kHeight;
    if (pixels.size() < size_t(w) * size_t(h))
        return {};
    // The 18-byte TGA header: type 2 is uncompressed true colour, sizes are low byte first (640 is
    // 128, 2 and 480 is 224, 1), then 24 bits a pixel, and 0x20 puts the first row at the top.
    std::vector<unsigned char> out = { 0, 0, 2, 0, 0, 0, 0, 0, 0, 0, 0, 0,
                                       w & 255, w >> 8, h & 255, h >> 8, 24, 0x20 };
    out.reserve(out.size() + size_t(w) * size_t(h) * 3);
    for (size_t i = 0; i < size_t(w) * size_t(h); i++) {
        const uint16_t v = pixels[i];
        // TGA wants blue, green, red. The bits are shifted up without filling the low ones: the
        // red 0xF800 becomes 0, 0, 248, and full white 248, 252, 248.
        out.insert(out.end(), { (unsigned char)((v & 31) << 3), (unsigned char)(((v >> 5) & 63) << 2),
                                (unsigned char)((v >> 11) << 3) });
    }
    return out;
}

// The index comes from the caller, since Frame has already raised the sim's own counter. Values
// are read after the camera's DoAI, so they show the state the frame ended in.
std::string zCCameraSim::TraceLine(int index) const
{
    if (!cam)
        return "";
    char flags[16];
    std::snprintf(flags, sizeof flags, "%x", unsigned(cam->moveFlags));
    return std::to_string(index) + " " + cam->GetMode().c_str() + " flags " + flags + " focus " + Vec(cam->focusPos)
           + " cam " + Vec(camVob->GetWorldPosition()) + " azi " + Num(cam->prevAzimuth) + " elev "
           + Num(cam->prevElevation) + " range " + Num(cam->distance) + " rays " + std::to_string(cam->rayTestCount)
           + " look " + std::to_string(cam->lookActive) + " fallback " + std::to_string(cam->fallbackActive)
           + " move " + std::to_string(zCAICamera::moveState);
}

std::vector<std::string> zCCameraSim::Run(const std::string& dataDir, const std::string& scenario, int frames,
                                          float stepMs, int shotFrame, std::vector<unsigned char>* shot)
{
    std::vector<std::string> lines;
    // The clock is shared by the whole process; starting it anew keeps one run from carrying over
    // into the next.
    zframeClock.Reset();
    // Declared before the sim and so destroyed after it: the camera and the world are gone before
    // the board is taken down. It must also be up before Setup, which looks for the screen view.
    std::optional<zCSimBoard> board;
    if (NeedsBoard(scenario) || (shot && shotFrame >= 0))
        board.emplace();
    zCCameraSim sim(dataDir);
    if (!sim.Setup(scenario))
        return lines;
    for (int i = 0; i < frames; i++) {
        // ShotFrame runs the frame itself, so calling Frame as well would advance the scenario
        // twice.
        if (i == shotFrame && shot)
            *shot = sim.ShotFrame(stepMs);
        else
            sim.Frame(stepMs);
        lines.push_back(sim.TraceLine(i));
    }
    return lines;
}
