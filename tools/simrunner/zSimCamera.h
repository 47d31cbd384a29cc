// ============================================================================
//  zSimCamera.h - the runner's camera mode: the camera AI following a target
//  through a level built in code
//
//  zCCameraSim sets the camera up as the game session does for the player
//  (the target list cleared, SetTarget, the cut event, SetMode with an empty
//  list) in the modes of the shipped camera script, with a render camera on
//  its vob. The target is the runner's figure (a model prototype built in
//  code) moved along a scripted path; each frame the scenario reports the
//  player's key events (codes 2 to 256 and the look bits 0x80000 to
//  0x800000) before the camera's DoAI. One trace line per frame: frame, mode,
//  event flags, focus, camera position, azimuth, elevation, range, rays,
//  look, fallback and move state.
//
//  With the board up (zCSimBoard: the software board headless at 640 x 480,
//  the render camera on the screen view) a frame can be taken as a picture:
//  ShotFrame draws the level (lit by its sun once, at Setup) as the camera
//  sees it, the boxes of the target and its opponents in red over it, and
//  the camera's control dots when they are on. The melee scenario needs the
//  board in every frame (its pose checks project through the screen), so
//  Run brings it up there.
// ============================================================================
#pragma once

#include "zAlgebra.h"
#include "zCamera.h"
#include "zSimLevel.h"

#include <functional>
#include <string>
#include <vector>

class zCAICamera;
class zCModelPrototype;
class zCVob;
class zCWorld;

// The software board brought up headless for the life of the object.
class zCSimBoard {
public:
                    zCSimBoard();
                    ~zCSimBoard();
                    zCSimBoard(const zCSimBoard&) = delete;
    zCSimBoard&     operator=(const zCSimBoard&) = delete;
    static constexpr int kWidth = 640, kHeight = 480;
    // The front buffer as a 24-bit TGA picture, top row first; empty when
    // the board has no frame of the size.
    static std::vector<unsigned char> FrontBufferTga();
};

// The shipped camera modes: dataDir/scripts/camera.src read into the camera
// AI's script parser (its statics reset first); false when it is unreadable.
bool                zSimReadCameraScript(const std::string& dataDir);
// A new camera AI on `camVob` following `target` as the game session sets it
// up for the player (the target list cleared, SetTarget, the cut event,
// SetMode CAMMODNORMAL with an empty list), looking through `renderCamera`.
// The camera AI's other statics are reset first; the modes read stay.
zCAICamera*         zSimFollowCamera(zCWorld& world, zCRenderCamera& renderCamera, zCVob* camVob, zCVob* target);

class zCCameraSim {
public:
    // The camera script is read from `dataDir`/scripts/camera.src.
    explicit        zCCameraSim(const std::string& dataDir);
                    ~zCCameraSim();
                    zCCameraSim(const zCCameraSim&) = delete;
    zCCameraSim&    operator=(const zCCameraSim&) = delete;

    static const std::vector<std::string>& ScenarioNames();
    // Builds the named scenario; false (and nothing built) for an unknown name
    // or a camera script that could not be read.
    bool            Setup(const std::string& scenario);
    // Whether the named scenario runs only with the board up.
    static bool     NeedsBoard(const std::string& scenario);

    // The target with its feet at `feet` facing +z, and the camera behind it.
    void            AddTarget(const zVEC3& feet);
    // An opponent showing the figure with its feet at `feet` (after AddTarget).
    zCVob*          AddOpponent(const zVEC3& feet);
    // The target back at its start and a new camera AI set up again, frame 0.
    void            Rewind();
    void            Frame(float stepMs);                        // the scenario's step, then the camera's frame
    std::string     TraceLine(int frame) const;
    // Frame() drawn (the board up): the bytes of a 24-bit TGA file of 640 by
    // 480, top row first; empty without the board.
    std::vector<unsigned char> ShotFrame(float stepMs);

    // A whole run: the trace lines of `frames` frames; empty for an unknown
    // scenario. With shotFrame >= 0 that frame is drawn into *shot (the board
    // brought up for the run).
    static std::vector<std::string> Run(const std::string& dataDir, const std::string& scenario, int frames,
                                        float stepMs, int shotFrame = -1, std::vector<unsigned char>* shot = nullptr);

    zCSimLevel      level;
    zCAICamera*     cam = nullptr;
    zCVob*          target = nullptr;                           // the world owns it
    std::vector<zCVob*> opponents;                              // plain vobs showing the figure; the world owns them
    zCVob*          camVob = nullptr;
    zCRenderCamera  renderCamera;
    int             frame = 0;                                  // frames run so far
    // Blocks of 12 polygons that Setup spreads over the ground before the
    // scenario's own pieces, clear of the scenarios' paths (benchmarks).
    int             clutterBlocks = 0;
    // The scenario's step: moves the target and gives the frame's events.
    std::function<int(zCCameraSim& sim, int frame)> step;
    // Run after the player's set-up on every (re)start: the scenario's own mode.
    std::function<void(zCCameraSim& sim)> start;

private:
    std::string     dataDir;
    zCModelPrototype* figure = nullptr;
    int             eventsOfFrame = 0;
    zVEC3           startFeet = zVEC3(0.0f);
    void            AddClutter();
};
